// The transaction of a cash-book operation: "BEGIN DEFERRED" on the store's
// connection, rolled back by its guard unless committed. Beginning and
// committing failures are StorageInvalid.
#pragma once

#include "phase6_cash_book/cash_book_error.h"
#include "shared/sqlite.h"

namespace vt {

// A test build can end the process here, after an operation's writes and
// before its COMMIT (shared/crash_point.h).
inline constexpr const char* kCashBookBeforeCommitCrashPoint = "cash-book-before-commit";

CashBookResult<sql::Transaction> begin_cash_book_transaction(sql::Connection& db);

// COMMIT; a failed one rolls back and is StorageInvalid, and a connection
// still inside a transaction afterwards is rolled back too.
CashBookResult<void> finish_cash_book_transaction(sql::Connection& db, sql::Transaction& transaction);

}  // namespace vt
