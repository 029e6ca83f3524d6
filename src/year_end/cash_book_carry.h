// The cash book across a close: the close opens the successor year's cash
// book with the closing cash, and a reopening takes that opening back.
//
// Both run inside the caller's transaction and write one audit row of the
// cash book's own form (local_creditor_document_audit_events, no document):
// "cash_book.opening_balance_created" or "…_updated" when the close sets the
// balance, "cash_book.opening_balance_removed" when a reopening removes it.
#pragma once

#include <string>
#include <vector>

#include "reporting/reporting_snapshot.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// For a source year on the cash book: the successor's opening balance of the
// source year's cash account becomes that account's closing balance in
// `accounts` (the close's figures) when it is 0 or more and the successor
// holds no cash movement yet. Anything else (another method, no cash
// account, a balance below 0, movements already there) writes nothing.
Outcome<void> carry_cash_book_opening(sql::Connection& db, const std::string& tenant_id, const std::string& actor_id,
                                      const std::string& source_fiscal_year_id,
                                      const std::string& successor_fiscal_year_id,
                                      const std::string& successor_starts_on,
                                      const std::vector<ReportingAccountBalance>& accounts);

// The successor's cash-book opening balances removed again while it holds
// no cash movement (a reopening); nothing to remove writes nothing.
Outcome<void> take_back_cash_book_opening(sql::Connection& db, const std::string& tenant_id,
                                          const std::string& actor_id, const std::string& successor_fiscal_year_id);

}  // namespace vt
