// What a reversal of a journal entry must take along when the entry books a
// WBS invoice that was paid locally: the journal entries of its active local
// WBS payments. The journal screen asks before every reversal and uses the
// journal's own reversal when the list is empty.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "authorization/access.h"
#include "commands/command.h"
#include "shared/sqlite.h"

namespace vt {

struct LocalJournalActionInput;

struct WbsInvoiceReversalDependencies {
  std::vector<std::string> payment_journal_entry_ids;
};

void to_json(Json& j, const WbsInvoiceReversalDependencies& dependencies);

// The posted, not reversed journal entries that carry a payment link to an
// active (not reversed) local WBS payment of a sales document booked by the
// entry, ordered by booking date, creation time and id. Any entry without an
// invoice link, also an unknown one, gives an empty list. Error: the
// database text.
std::expected<std::vector<std::string>, std::string> list_wbs_invoice_payment_entries(sql::Connection& db,
                                                                                      std::string_view tenant_id,
                                                                                      std::string_view entry_id);

// Needs the book permission code.
std::expected<std::vector<std::string>, std::string> check_wbs_invoice_reversal_dependencies(
    sql::Connection& db, const WorkspaceAccess& access, std::string_view entry_id);

// `get_local_wbs_invoice_reversal_dependencies`: the book code (refused with
// kReversalNotAllowedText), then the dependencies above.
void register_wbs_commands(CommandRegistry& registry);

}  // namespace vt
