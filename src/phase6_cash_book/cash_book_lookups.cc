#include "phase6_cash_book/cash_book_lookups.h"

#include "fiscal_years/fiscal_year.h"

namespace vt {
namespace {

struct FiscalYearRow {
  std::string fiscal_year_id;
  std::string status;
  std::string starts_on;
  std::string ends_on;
  static constexpr auto columns() {
    return sql::columns(&FiscalYearRow::fiscal_year_id, &FiscalYearRow::status, &FiscalYearRow::starts_on,
                        &FiscalYearRow::ends_on);
  }
};

struct AccountRow {
  std::string account_id;
  std::string label;
  static constexpr auto columns() { return sql::columns(&AccountRow::account_id, &AccountRow::label); }
};

struct OpeningRow {
  std::int64_t opening_balance_minor = 0;
  static constexpr auto columns() { return sql::columns(&OpeningRow::opening_balance_minor); }
};

struct SumRow {
  std::int64_t sum = 0;
  static constexpr auto columns() { return sql::columns(&SumRow::sum); }
};

struct DocumentRow {
  std::string fiscal_year_id;
  std::string document_type;
  std::string document_status;
  std::int64_t total_minor = 0;
  std::optional<std::string> supplier_id;
  std::optional<std::string> clearing_account_id;
  std::string created_by;
  std::string review_status;
  static constexpr auto columns() {
    using D = DocumentRow;
    return sql::columns(&D::fiscal_year_id, &D::document_type, &D::document_status, &D::total_minor,
                        &D::supplier_id, &D::clearing_account_id, &D::created_by, &D::review_status);
  }
};

}  // namespace

bool is_cash_book_context(const AccountingMethodContext& method) {
  return method.method == AccountingMethod::CashBook && method.profile_version == kAccountingProfileVersion;
}

CashBookResult<void> check_cash_book_contexts(const AccessContext& access, const AccountingMethodContext& method,
                                              std::string_view action, CashBookError tenant_mismatch) {
  if (auto allowed = check_accounting_permission(access, action); !allowed) return std::unexpected(allowed.error());
  if (!is_cash_book_context(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(tenant_mismatch);
  return {};
}

CashBookResult<void> check_cash_book_method_profile(sql::Connection& db, const AccessContext& access,
                                                    const AccountingMethodContext& method) {
  auto found = cash_book_integer(db,
                                 "SELECT EXISTS(SELECT 1 FROM local_accounting_profiles WHERE tenant_id=?1 AND "
                                 "fiscal_year_id=?2 AND accounting_method='cash_book' AND profile_version=?3)",
                                 access.tenant_id, method.fiscal_year_id,
                                 static_cast<std::int64_t>(kAccountingProfileVersion));
  if (!found) return std::unexpected(found.error());
  if (*found == 0) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  return {};
}

CashBookResult<CashBookFiscalYear> load_cash_book_fiscal_year(sql::Connection& db, const AccessContext& access,
                                                              std::string_view fiscal_year_id) {
  auto row = cash_book_row<FiscalYearRow>(
      db,
      "SELECT active.fiscal_year_id,fiscal_year.status,fiscal_year.starts_on,fiscal_year.ends_on FROM "
      "local_active_fiscal_years active JOIN local_tenant_fiscal_years fiscal_year ON "
      "fiscal_year.tenant_id=active.tenant_id AND fiscal_year.fiscal_year_id=active.fiscal_year_id WHERE "
      "active.tenant_id=?1",
      access.tenant_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  if ((*row)->fiscal_year_id != fiscal_year_id) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  if ((*row)->status != "open") return std::unexpected(AccountingError::AccountingPeriodClosed);
  return CashBookFiscalYear{std::move((*row)->starts_on), std::move((*row)->ends_on)};
}

CashBookResult<void> check_cash_book_date(const CashBookFiscalYear& year, std::string_view date) {
  const auto starts = parse_calendar_date(year.starts_on);
  const auto ends = parse_calendar_date(year.ends_on);
  const auto day = parse_calendar_date(date);
  if (!starts || !ends || !day || *day < *starts || *ends < *day)
    return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  return {};
}

CashBookResult<CashBookAccountLabel> load_cash_book_account(sql::Connection& db, const AccessContext& access,
                                                            const AccountingMethodContext& method,
                                                            const std::optional<std::string>& requested_account_id) {
  auto row = cash_book_row<AccountRow>(
      db,
      "SELECT account.id, account.number || ' – ' || account.name FROM local_tenant_fiscal_year_account_defaults "
      "defaults JOIN local_accounting_accounts account ON account.id=defaults.account_id AND "
      "account.tenant_id=defaults.tenant_id JOIN account_role_assignments assignment ON "
      "assignment.tenant_id=account.tenant_id AND assignment.fiscal_year_id=defaults.fiscal_year_id AND "
      "assignment.account_id=account.id AND assignment.chart_version_id=account.chart_version_id JOIN account_roles "
      "role ON role.role_id=assignment.role_id AND role.role_key='cash' AND role.is_active=1 WHERE "
      "defaults.tenant_id=?1 AND defaults.fiscal_year_id=?2 AND defaults.default_key='cash' AND "
      "account.is_active=1 AND account.is_directly_bookable=1",
      access.tenant_id, method.fiscal_year_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(kCashAccountNotConfigured);
  if (requested_account_id && *requested_account_id != (*row)->account_id)
    return std::unexpected(kCashAccountNotConfigured);
  return CashBookAccountLabel{std::move((*row)->account_id), std::move((*row)->label)};
}

CashBookResult<std::optional<std::int64_t>> load_cash_book_opening_balance(sql::Connection& db,
                                                                           const AccessContext& access,
                                                                           const AccountingMethodContext& method,
                                                                           std::string_view cash_account_id) {
  auto row = cash_book_row<OpeningRow>(db,
                                       "SELECT opening_balance_minor FROM local_cash_book_opening_balances WHERE "
                                       "tenant_id=?1 AND fiscal_year_id=?2 AND cash_account_id=?3",
                                       access.tenant_id, method.fiscal_year_id, cash_account_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{(*row)->opening_balance_minor};
}

CashBookResult<CashBookAccount> require_cash_book_account(sql::Connection& db, const AccessContext& access,
                                                          const AccountingMethodContext& method,
                                                          const std::optional<std::string>& requested_account_id) {
  auto account = load_cash_book_account(db, access, method, requested_account_id);
  if (!account) return std::unexpected(account.error());
  auto opening = load_cash_book_opening_balance(db, access, method, account->account_id);
  if (!opening) return std::unexpected(opening.error());
  if (!*opening) return std::unexpected(kCashAccountNotConfigured);
  return CashBookAccount{std::move(account->account_id), std::move(account->label), **opening};
}

CashBookResult<std::int64_t> sum_cash_book_movements(sql::Connection& db, const AccessContext& access,
                                                     const AccountingMethodContext& method,
                                                     std::string_view cash_account_id) {
  // SUM itself fails on an integer overflow, so an overflowing book is a
  // failed statement here.
  auto row = cash_book_row<SumRow>(db,
                                   "SELECT COALESCE(SUM(CASE direction WHEN 'in' THEN amount_minor ELSE "
                                   "-amount_minor END),0) FROM local_cash_book_method_records WHERE tenant_id=?1 AND "
                                   "fiscal_year_id=?2 AND cash_account_id=?3",
                                   access.tenant_id, method.fiscal_year_id, cash_account_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(kCashBookStorageInvalid);
  return (*row)->sum;
}

CashBookResult<std::int64_t> compute_cash_book_balance(sql::Connection& db, const AccessContext& access,
                                                       const AccountingMethodContext& method,
                                                       std::string_view cash_account_id) {
  auto opening = load_cash_book_opening_balance(db, access, method, cash_account_id);
  if (!opening) return std::unexpected(opening.error());
  if (!*opening) return std::unexpected(kCashAccountNotConfigured);
  auto sum = sum_cash_book_movements(db, access, method, cash_account_id);
  if (!sum) return std::unexpected(sum.error());
  return cash_book_add(**opening, *sum);
}

CashBookResult<CashBookMovementRecord> load_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view movement_id) {
  auto row = cash_book_row<CashBookMovementRecord>(
      db,
      "SELECT movement_id,reference_case_id,cash_account_id,direction,amount_minor,balance_after_minor,occurred_on,"
      "source_kind,source_record_id,payment_id,receipt_reference,origin_movement_id,reversal_of_movement_id,"
      "correction_reason FROM local_cash_book_method_records WHERE tenant_id=?1 AND fiscal_year_id=?2 AND "
      "movement_id=?3",
      access.tenant_id, method.fiscal_year_id, movement_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(kAmbiguousCashReference);
  return std::move(**row);
}

CashBookResult<CashBookPaymentRow> load_cash_book_payment(sql::Connection& db, const AccessContext& access,
                                                          std::string_view payment_id) {
  auto row = cash_book_row<CashBookPaymentRow>(
      db,
      "SELECT fiscal_year_id,payment_date,direction,amount_minor,payment_account_id,supplier_contact_id,source,"
      "external_source_id,posting_status FROM local_payments WHERE tenant_id=?1 AND payment_id=?2",
      access.tenant_id, payment_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(kAmbiguousCashReference);
  return std::move(**row);
}

CashBookResult<CashBookDocumentRow> load_cash_book_document(sql::Connection& db, const AccessContext& access,
                                                            std::string_view document_id) {
  auto row = cash_book_row<DocumentRow>(db,
                                        "SELECT fiscal_year_id,document_type,document_status,total_minor,supplier_id,"
                                        "clearing_account_id,created_by,review_status FROM local_creditor_documents "
                                        "WHERE tenant_id=?1 AND document_id=?2",
                                        access.tenant_id, document_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(kAmbiguousCashReference);
  DocumentRow& d = **row;
  return CashBookDocumentRow{std::move(d.fiscal_year_id), std::move(d.document_type),
                             std::move(d.document_status), d.total_minor,
                             d.supplier_id.value_or(""),  std::move(d.clearing_account_id),
                             std::move(d.created_by),     std::move(d.review_status)};
}

CashBookResult<bool> cash_book_movement_has_reversal(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id, std::string_view movement_id) {
  auto found = cash_book_integer(db,
                                 "SELECT EXISTS(SELECT 1 FROM local_cash_book_method_records WHERE tenant_id=?1 AND "
                                 "fiscal_year_id=?2 AND reversal_of_movement_id=?3)",
                                 tenant_id, fiscal_year_id, movement_id);
  if (!found) return std::unexpected(found.error());
  return *found != 0;
}

CashBookResult<std::int64_t> cash_book_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::unexpected(kCashBookStorageInvalid);
  return out;
}

CashBookResult<std::int64_t> cash_book_subtract(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return std::unexpected(kCashBookStorageInvalid);
  return out;
}

}  // namespace vt
