// The local mark "historical" of a WBS invoice: it takes the invoice out of
// the accounting work (the worklist no longer offers it, no revenue or
// payment booking accepts it) until it is reactivated. The mark belongs to
// the WBS document id, not to a revision or a company: a sync never changes
// it, and it is never sent to WBS. "active" is never stored.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/sqlite.h"

namespace vt {

struct SetLocalWbsDocumentHistoryCommand {
  std::string document_id;
  bool historical = false;
  static constexpr auto decoding() {
    return decode::record<SetLocalWbsDocumentHistoryCommand>(
        "SetLocalWbsDocumentHistoryCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &SetLocalWbsDocumentHistoryCommand::document_id),
        decode::field("historical", &SetLocalWbsDocumentHistoryCommand::historical));
  }
};

struct WbsHistoricalMarkResult {
  std::int64_t marked_count = 0;
  static constexpr auto decoding() {
    return decode::record<WbsHistoricalMarkResult>("WbsHistoricalMarkResult", decode::UnknownKeys::Reject,
                                                   decode::field("markedCount", &WbsHistoricalMarkResult::marked_count));
  }
};

// Marks (or, with `historical` false, reactivates) the invoice of the
// trimmed id: the book right; its current revision must exist
// (CrossTenantReference) and be an invoice; the status row and its audit row
// in one transaction. Other failures: InvalidDoubleEntry.
std::expected<void, AccountingError> set_wbs_document_historical(sql::Connection& db, const AccessContext& access,
                                                                 std::string_view document_id, bool historical);

// Marks, in one statement, every current invoice dated (a real day,
// "YYYY-MM-DD") before the start of the open active year that has no status
// yet, each id once; writes "wbs_documents_marked_historical" with the count,
// also 0. No usable active year: FiscalYearAssignmentRequired.
std::expected<std::int64_t, AccountingError> mark_wbs_invoices_historical(sql::Connection& db,
                                                                          const AccessContext& access);

}  // namespace vt
