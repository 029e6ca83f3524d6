#include "phase6_cash_book/cash_book_transaction.h"

#include "shared/crash_point.h"

namespace vt {

CashBookResult<sql::Transaction> begin_cash_book_transaction(sql::Connection& db) {
  auto transaction = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!transaction) return std::unexpected(kCashBookStorageInvalid);
  return std::move(*transaction);
}

CashBookResult<void> finish_cash_book_transaction(sql::Connection& db, sql::Transaction& transaction) {
  crash_point(kCashBookBeforeCommitCrashPoint);
  auto committed = transaction.commit();
  if (db.in_transaction()) (void)db.exec("ROLLBACK");
  if (!committed) return std::unexpected(kCashBookStorageInvalid);
  return {};
}

}  // namespace vt
