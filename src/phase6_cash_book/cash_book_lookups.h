// The read-only lookups every cash-book operation starts from: the method
// gate, the active year and its dates, the year's cash account with its
// opening balance and current balance, and single rows of a movement, a
// payment and a creditor document.
//
// Each runs inside the caller's transaction on the store's one connection
// (under the store lock) and reads only; the access context's tenant scopes
// every query, the method context's year those that name a year. A failed
// statement is StorageInvalid; each lookup names its other refusals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "phase6_cash_book/cash_book_records.h"
#include "shared/sqlite.h"

namespace vt {

// The opening every operation that receives the two contexts shares, before
// its transaction: `check_accounting_permission` with `action` (its kind as
// Accounting), then a method context that names the cash book with the
// current profile version (else UnsupportedAccountingOperation), then the
// same tenant in both contexts (else `tenant_mismatch`).
CashBookResult<void> check_cash_book_contexts(const AccessContext& access, const AccountingMethodContext& method,
                                              std::string_view action, CashBookError tenant_mismatch);

// A method context that names the cash book with the current profile version.
bool is_cash_book_context(const AccountingMethodContext& method);

// The year's profile must be on the cash book with the current profile
// version; else UnsupportedAccountingOperation.
CashBookResult<void> check_cash_book_method_profile(sql::Connection& db, const AccessContext& access,
                                                    const AccountingMethodContext& method);

// The tenant's active year, which must be `fiscal_year_id` (byte-wise) and
// exactly "open". Refusals in order: no active year
// FiscalYearAssignmentRequired, a failed read StorageInvalid, another year
// FiscalYearAssignmentRequired, not open AccountingPeriodClosed.
CashBookResult<CashBookFiscalYear> load_cash_book_fiscal_year(sql::Connection& db, const AccessContext& access,
                                                              std::string_view fiscal_year_id);

// The date must be exactly "YYYY-MM-DD" naming a real day and lie in the
// year, both ends included (the year's own dates must parse too); else
// FiscalYearAssignmentRequired.
CashBookResult<void> check_cash_book_date(const CashBookFiscalYear& year, std::string_view date);

// The year's default account under 'cash' that is active, directly bookable
// and carries the active role 'cash' under its own chart version in that
// year. None, or not the requested account: CashAccountNotConfigured.
CashBookResult<CashBookAccountLabel> load_cash_book_account(sql::Connection& db, const AccessContext& access,
                                                            const AccountingMethodContext& method,
                                                            const std::optional<std::string>& requested_account_id);

// The stored opening balance of the account in the year, none when unset.
CashBookResult<std::optional<std::int64_t>> load_cash_book_opening_balance(sql::Connection& db,
                                                                           const AccessContext& access,
                                                                           const AccountingMethodContext& method,
                                                                           std::string_view cash_account_id);

// The cash account with its opening balance; no opening balance is
// CashAccountNotConfigured (0 is one).
CashBookResult<CashBookAccount> require_cash_book_account(sql::Connection& db, const AccessContext& access,
                                                          const AccountingMethodContext& method,
                                                          const std::optional<std::string>& requested_account_id);

// The signed sum of every movement of the account in the year, reversals
// included; an overflow of the sum is StorageInvalid.
CashBookResult<std::int64_t> sum_cash_book_movements(sql::Connection& db, const AccessContext& access,
                                                     const AccountingMethodContext& method,
                                                     std::string_view cash_account_id);

// Opening balance plus the signed sum of every movement of the account in
// the year. No opening balance CashAccountNotConfigured; an overflow
// StorageInvalid.
CashBookResult<std::int64_t> compute_cash_book_balance(sql::Connection& db, const AccessContext& access,
                                                       const AccountingMethodContext& method,
                                                       std::string_view cash_account_id);

// The movement of the tenant's year; none (also another year's or another
// tenant's) AmbiguousCashReference.
CashBookResult<CashBookMovementRecord> load_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view movement_id);

// The tenant's payment of any year (callers compare the year); none
// AmbiguousCashReference.
CashBookResult<CashBookPaymentRow> load_cash_book_payment(sql::Connection& db, const AccessContext& access,
                                                          std::string_view payment_id);

// The tenant's creditor document of any year; none AmbiguousCashReference.
CashBookResult<CashBookDocumentRow> load_cash_book_document(sql::Connection& db, const AccessContext& access,
                                                            std::string_view document_id);

// Whether a movement of the tenant's year names `movement_id` as the one it
// reverses.
CashBookResult<bool> cash_book_movement_has_reversal(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id, std::string_view movement_id);

// Checked balance arithmetic of the cash book: an overflow is StorageInvalid.
CashBookResult<std::int64_t> cash_book_add(std::int64_t a, std::int64_t b);
CashBookResult<std::int64_t> cash_book_subtract(std::int64_t a, std::int64_t b);

// Inside the cash book's transactions: the first row of `statement` read by
// Row's declared columns; nothing when there is none; a failed statement or
// a column of another storage class StorageInvalid.
template <class Row, class... A>
CashBookResult<std::optional<Row>> cash_book_row(sql::Connection& db, std::string_view statement, A&&... args) {
  auto st = db.prepare(statement);
  if (!st) return std::unexpected(kCashBookStorageInvalid);
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has) return std::unexpected(kCashBookStorageInvalid);
  if (!*has) return std::optional<Row>{};
  auto row = sql::read_row<Row>(*st);
  if (!row) return std::unexpected(kCashBookStorageInvalid);
  return std::optional<Row>{std::move(*row)};
}

// One integer of the first row (an EXISTS, a COUNT, a SUM); a failed
// statement, no row or a value that is no integer StorageInvalid.
template <class... A>
CashBookResult<std::int64_t> cash_book_integer(sql::Connection& db, std::string_view statement, A&&... args) {
  auto st = db.prepare(statement);
  if (!st) return std::unexpected(kCashBookStorageInvalid);
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(kCashBookStorageInvalid);
  auto value = sql::integer_column(*st, 0);
  if (!value) return std::unexpected(kCashBookStorageInvalid);
  return *value;
}

// A statement that returns no rows; a failure StorageInvalid.
template <class... A>
CashBookResult<void> cash_book_execute(sql::Connection& db, std::string_view statement, A&&... args) {
  if (!sql::execute(db, statement, std::forward<A>(args)...)) return std::unexpected(kCashBookStorageInvalid);
  return {};
}

}  // namespace vt
