// The one path by which every cash movement is checked, built, stored and
// audited.
//
// A recording path writes its own draft payment, names the business event
// as a `CashBookMovementSource` and has `build_cash_book_movement` check it
// against the stored rows and the current cash balance; the built movement
// is then stored with its idempotency key by `insert_cash_book_movement`,
// which also posts the linked payment (and a cash expense's document) and
// writes the audit row. Reversals and WBS cash receipts build their
// movements themselves and store them the same way.
//
// Everything runs inside the caller's transaction, under the store lock:
// the balance read and the insert see no other movement in between, so
// `balance_after_minor` is exact. No key is looked up before the insert: a
// second movement of one event fails at the table's unique key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "phase6_cash_book/cash_book_records.h"
#include "shared/sqlite.h"

namespace vt {

// The business event of a new movement; texts as given (not trimmed).
struct CashExpenseSource {  // CB-01, out
  std::string cash_account_id;
  std::string document_id;
  std::string payment_id;
  std::string receipt_reference;
};
struct CashRefundSource {  // CB-02, in
  std::string cash_account_id;
  std::string refunded_movement_id;
  std::string payment_id;
  std::string receipt_reference;
};
struct SupplierPaymentInCashSource {  // CB-05, out
  std::string cash_account_id;
  std::string document_id;
  std::string payment_id;
  std::string receipt_reference;
};
struct ReimbursementInCashSource {  // CB-07, out
  std::string cash_account_id;
  std::string reimbursement_payment_id;
  std::string receipt_reference;
};
using CashBookMovementSource =
    std::variant<CashExpenseSource, CashRefundSource, SupplierPaymentInCashSource, ReimbursementInCashSource>;

// Checks the source against its stored rows (read inside the transaction)
// and against the current balance of its cash account, and builds the
// movement; writes nothing. Mismatches AmbiguousCashReference, another cash
// account than the year's or no opening balance CashAccountNotConfigured,
// an out-movement below zero NegativeCashBalance (exactly zero passes).
CashBookResult<NewCashBookMovement> build_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                             const AccountingMethodContext& method,
                                                             const CashBookMovementSource& source);

// The CB-01 variant of the builder.
CashBookResult<NewCashBookMovement> build_cash_book_document_payment_movement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view cash_account_id, std::string_view document_id, std::string_view payment_id,
    std::string_view receipt_reference);

// The text trimmed at both ends (Unicode white space); nothing left is
// AmbiguousCashReference.
CashBookResult<std::string> trimmed_receipt_reference(std::string_view text);

// "expense:…", "refund:…", "partial:…" or "reimbursement:…" from the
// source's ids as given.
std::string cash_book_idempotency_key(const CashBookMovementSource& source);

// Appends the movement with the given id, key and time stamp, posts its
// draft payment ('payment' or 'reimbursement' sources) and, for CB-01, its
// draft document, all with `created_at` as `updated_at`, and writes its
// audit row (WBS receipts into the WBS audit table). Any failure is
// StorageInvalid; the caller rolls back.
CashBookResult<CashBookMovementRecord> insert_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                                 const AccountingMethodContext& method,
                                                                 NewCashBookMovement movement,
                                                                 std::string_view idempotency_key,
                                                                 std::string_view movement_id,
                                                                 std::string_view created_at);

// The insert with a new movement id and time stamp, then the commit of the
// caller's transaction; on any failure the transaction is rolled back and
// nothing of the event remains (a failed COMMIT is StorageInvalid).
CashBookResult<CashBookMovementRecord> commit_cash_book_movement(sql::Connection& db, sql::Transaction& transaction,
                                                                 const AccessContext& access,
                                                                 const AccountingMethodContext& method,
                                                                 NewCashBookMovement movement,
                                                                 std::string_view idempotency_key);

}  // namespace vt
