// What a reversal of a journal entry must take along when the entry books a
// WBS invoice that was paid locally: the journal entries of its active local
// WBS payments. The journal screen asks before every reversal and uses the
// journal's own reversal when the list is empty.
#pragma once

#include <expected>
#include <string>
#include <vector>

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

}  // namespace vt
