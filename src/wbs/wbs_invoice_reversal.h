// What a reversal of a journal entry must take along when the entry books a
// WBS invoice that was paid locally: the journal entries of its active local
// WBS payments. The journal screen asks before every reversal and uses the
// journal's own reversal when the list is empty.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "authorization/access.h"
#include "journal/journal_records.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct LocalJournalActionInput;

inline constexpr const char* kReversalNotAllowedText = "Die effektive Berechtigung erlaubt keine Stornierung.";

struct WbsInvoiceReversalDependencies {
  std::vector<std::string> payment_journal_entry_ids;

  static constexpr auto decoding() {
    return decode::record<WbsInvoiceReversalDependencies>(
        "WbsInvoiceReversalDependencies", decode::UnknownKeys::Reject,
        decode::field("paymentJournalEntryIds", &WbsInvoiceReversalDependencies::payment_journal_entry_ids));
  }
};

// The posted, not reversed journal entries that carry a payment link to an
// active (not reversed) local WBS payment of a sales document booked by the
// entry, ordered by booking date, creation time and id. Any entry without an
// invoice link, also an unknown one, gives an empty list. Error: the
// database text.
Outcome<std::vector<std::string>> list_wbs_invoice_payment_entries(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view entry_id);

// Reverses a locally paid WBS invoice entry with the entries of all its
// active payments in one transaction, each counter-entry in its own entry's
// year and dated today by local time held within it (counter_entry_day): the
// payments' counter-entries first, in payment-entry order, then the
// invoice's; each reads "Storno: " and the description of the entry it
// reverses (the reason stays in the journal's audit). The payments get
// their counter-entry as `reversal_payment_id`, the sales document and its
// revenue draft return to their drafts. Needs the book permission itself
// (review alone does not do); every refusal is a German sentence or the
// database text, and nothing is written before the transaction.
Outcome<std::vector<LocalJournalEntry>> reverse_wbs_invoice_and_payments(sql::Connection& db,
                                                                         const AccessContext& access,
                                                                         const std::string& entry_id,
                                                                         const std::string& reason);

}  // namespace vt
