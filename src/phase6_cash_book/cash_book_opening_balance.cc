#include "phase6_cash_book/cash_book_opening_balance.h"

#include "creditor_records/creditor_documents.h"
#include "fiscal_years/fiscal_year.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "shared/time.h"
#include "shared/money.h"
#include "tenant/opening_booking.h"

namespace vt {
namespace {

constexpr const char* kMissingButLockedText =
    "Eröffnungsbestand fehlt, kann aber nicht mehr normal gesetzt werden, da bereits definitive Kassenbewegungen "
    "vorhanden sind.";
constexpr const char* kReviewRightText = "Zum Ändern des Eröffnungsbestands ist ein Review-Recht erforderlich.";

// Whether the year holds any movement: any case, direction, account, reversed
// or not. Each one counts as definitive.
CashBookResult<bool> year_has_movements(sql::Connection& db, const AccessContext& access,
                                        const AccountingMethodContext& method) {
  auto found = cash_book_integer(db,
                                 "SELECT EXISTS(SELECT 1 FROM local_cash_book_method_records WHERE tenant_id=?1 AND "
                                 "fiscal_year_id=?2)",
                                 access.tenant_id, method.fiscal_year_id);
  if (!found) return std::unexpected(found.error());
  return *found != 0;
}

CashBookResult<void> check_method_and_tenant(const AccessContext& access, const AccountingMethodContext& method) {
  if (!is_cash_book_context(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  return {};
}

}  // namespace

CashBookResult<CashBookOpeningBalanceSettings> load_cash_book_opening_balance_settings(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method) {
  if (auto allowed = check_accounting_permission(access, kPermissionRead); !allowed)
    return std::unexpected(allowed.error());
  if (auto ok = check_method_and_tenant(access, method); !ok) return std::unexpected(ok.error());
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id);
  if (!year) return std::unexpected(year.error());
  auto account = load_cash_book_account(db, access, method, std::nullopt);
  if (!account) return std::unexpected(account.error());
  auto opening = load_cash_book_opening_balance(db, access, method, account->account_id);
  if (!opening) return std::unexpected(opening.error());
  auto locked = year_has_movements(db, access, method);
  if (!locked) return std::unexpected(locked.error());
  const auto start = parse_calendar_date(year->starts_on);
  if (!start) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);

  CashBookOpeningBalanceSettings settings;
  settings.cash_account_label = std::move(account->label);
  settings.fiscal_year_label = std::to_string(static_cast<int>(start->year()));
  settings.opening_date = year->starts_on;
  settings.opening_balance_minor = *opening;
  if (*locked) {
    settings.block_reason = *opening ? kOpeningBalanceLockedText : kMissingButLockedText;
  } else if (!has_accounting_permission(access, kPermissionReview)) {
    settings.block_reason = kReviewRightText;
  } else {
    settings.can_edit = true;
  }
  if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
  return settings;
}

CashBookResult<void> set_cash_book_opening_balance(sql::Connection& db, const AccessContext& access,
                                                   const AccountingMethodContext& method, std::int64_t amount_minor) {
  if (!has_accounting_permission(access, kPermissionReview))
    return std::unexpected(AccountingError::PermissionReviewRequired);
  if (auto ok = check_method_and_tenant(access, method); !ok) return std::unexpected(ok.error());
  if (amount_minor < 0 || !amount_within_bound(amount_minor)) return std::unexpected(kAmbiguousCashReference);
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id);
  if (!year) return std::unexpected(year.error());
  auto account = load_cash_book_account(db, access, method, std::nullopt);
  if (!account) return std::unexpected(account.error());
  auto locked = year_has_movements(db, access, method);
  if (!locked) return std::unexpected(locked.error());
  if (*locked) return std::unexpected(CashBookErrorKind::OpeningBalanceLocked);
  auto previous = load_cash_book_opening_balance(db, access, method, account->account_id);
  if (!previous) return std::unexpected(previous.error());

  const std::string stamp = rfc3339_millis_utc();
  const char* event = nullptr;
  if (*previous) {
    event = "cash_book.opening_balance_updated";
    if (auto r = cash_book_execute(db,
                                   "UPDATE local_cash_book_opening_balances SET opening_balance_minor=?1, "
                                   "occurred_on=?2 WHERE tenant_id=?3 AND fiscal_year_id=?4 AND cash_account_id=?5",
                                   amount_minor, year->starts_on, access.tenant_id, method.fiscal_year_id,
                                   account->account_id);
        !r)
      return std::unexpected(r.error());
  } else {
    event = "cash_book.opening_balance_created";
    if (auto r = cash_book_execute(db,
                                   "INSERT INTO local_cash_book_opening_balances (tenant_id, fiscal_year_id, "
                                   "cash_account_id, opening_balance_minor, occurred_on, created_by, created_at) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                                   access.tenant_id, method.fiscal_year_id, account->account_id, amount_minor,
                                   year->starts_on, access.user_id, stamp);
        !r)
      return std::unexpected(r.error());
  }
  const std::string details = "fiscal_year_id=" + method.fiscal_year_id + ";cash_account_id=" + account->account_id +
                              ";opening_date=" + year->starts_on + ";previous_amount_minor=" +
                              (*previous ? std::to_string(**previous) : std::string("none")) +
                              ";new_amount_minor=" + std::to_string(amount_minor);
  if (!insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id, event, details, stamp))
    return std::unexpected(kCashBookStorageInvalid);
  // The balance is the opening of a tenant set up "with opening balances".
  if (!complete_cash_book_opening_setup(db, access.tenant_id)) return std::unexpected(kCashBookStorageInvalid);
  return finish_cash_book_transaction(db, *transaction);
}

}  // namespace vt
