#include "fiscal_years/accounting_method_guards.h"

#include <array>

#include "fiscal_years/accounting_method.h"

namespace vt {

namespace {

constexpr std::array<std::pair<AccountingMethod, std::string_view>, 4> kMethods{{
    {AccountingMethod::Accrual, "accrual"},
    {AccountingMethod::Cash, "cash"},
    {AccountingMethod::IncomeExpense, "income_expense"},
    {AccountingMethod::CashBook, "cash_book"},
}};

}  // namespace

std::string_view accounting_method_text(AccountingMethod method) {
  for (const auto& [m, text] : kMethods) {
    if (m == method) return text;
  }
  return "accrual";
}

std::optional<AccountingMethod> accounting_method_from_text(std::string_view text) {
  for (const auto& [m, t] : kMethods) {
    if (t == text) return m;
  }
  return std::nullopt;
}

Outcome<TenantFiscalYear> require_open_fiscal_year_for_date(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view date) {
  if (!parse_calendar_date(date)) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  auto year = load_active_fiscal_year(db, tenant_id);
  if (!year || !*year) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  if ((*year)->tenant_id != tenant_id || (*year)->status != kFiscalYearOpen ||
      !fiscal_year_contains_date(**year, date)) {
    return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  }
  return std::move(**year);
}

Outcome<void> require_open_active_fiscal_year(sql::Connection& db, std::string_view tenant_id) {
  auto year = load_active_fiscal_year(db, tenant_id);
  if (!year || !*year) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  if ((*year)->tenant_id != tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  if ((*year)->status != kFiscalYearOpen) return std::unexpected(AccountingError::AccountingPeriodClosed);
  return {};
}

Outcome<AccountingMethodContext> load_accounting_method_context(sql::Connection& db, const AccessContext& access,
                                                                AccountingMethod method) {
  if (!check_accounting_permission(access, kPermissionRead)) {
    return std::unexpected(AccountingError::PermissionReadRequired);
  }
  auto year = load_active_fiscal_year(db, access.tenant_id);
  if (!year || !*year || (*year)->tenant_id != access.tenant_id || (*year)->status != kFiscalYearOpen) {
    return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  }
  auto stored = load_fiscal_year_accounting_method(db, access.tenant_id, (*year)->fiscal_year_id);
  if (!stored || !*stored || **stored != accounting_method_text(method)) {
    return std::unexpected(AccountingError::AccountingProfileConfigurationRequired);
  }
  return AccountingMethodContext{access.tenant_id, (*year)->fiscal_year_id, kAccountingProfileVersion, method};
}

Outcome<std::pair<AccountingMethod, AccountingMethodContext>> load_active_accounting_method(
    sql::Connection& db, const AccessContext& access) {
  auto year = load_active_fiscal_year(db, access.tenant_id);
  if (!year || !*year) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  auto stored = load_fiscal_year_accounting_method(db, access.tenant_id, (*year)->fiscal_year_id);
  std::optional<AccountingMethod> method;
  if (stored && *stored) method = accounting_method_from_text(**stored);
  if (!method) return std::unexpected(AccountingError::AccountingProfileConfigurationRequired);
  auto context = load_accounting_method_context(db, access, *method);
  if (!context) return std::unexpected(std::move(context.error()));
  return std::pair{*method, std::move(*context)};
}

}  // namespace vt
