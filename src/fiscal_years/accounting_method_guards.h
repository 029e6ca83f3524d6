// The fiscal-year and accounting-method guards every booking command runs
// before it books: they tie work to the tenant's open active fiscal year and
// to the method of that year's accounting profile. They only read, on the
// store's connection, while the caller holds the store lock.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "authorization/access.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

enum class AccountingMethod : std::uint8_t { Accrual, Cash, IncomeExpense, CashBook };

// "accrual", "cash", "income_expense", "cash_book".
std::string_view accounting_method_text(AccountingMethod method);
// Exact, case-sensitive; nothing for any other text.
std::optional<AccountingMethod> accounting_method_from_text(std::string_view text);

inline constexpr std::uint32_t kAccountingProfileVersion = 1;

// Proof that the caller may work with `method` in the tenant's open active
// fiscal year. Code that receives one refuses it with CrossTenantReference
// when its tenant is not the signed-in user's, and with
// UnsupportedAccountingOperation when its profile version is not 1 or its
// method is not the one that code serves.
struct AccountingMethodContext {
  std::string tenant_id;
  std::string fiscal_year_id;
  std::uint32_t profile_version = kAccountingProfileVersion;
  AccountingMethod method = AccountingMethod::Accrual;
};

// The active year, when the date ("%Y-%m-%d", a real calendar day) lies in
// it, the year is the tenant's and its status is exactly "open"; else
// FiscalYearAssignmentRequired (a bad date without touching the database).
Outcome<TenantFiscalYear> require_open_fiscal_year_for_date(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view date);

// No active year (or a failed query): FiscalYearAssignmentRequired; another
// tenant's year: CrossTenantReference; a status other than "open":
// AccountingPeriodClosed.
Outcome<void> require_open_active_fiscal_year(sql::Connection& db, std::string_view tenant_id);

// The read permission (PermissionReadRequired), then the open active year of
// the context's tenant (FiscalYearAssignmentRequired), then a profile whose
// method is exactly the requested one (AccountingProfileConfigurationRequired).
Outcome<AccountingMethodContext> load_accounting_method_context(sql::Connection& db, const AccessContext& access,
                                                                AccountingMethod method);

// The method of the active year's profile and its context; refusals as
// German text.
Outcome<std::pair<AccountingMethod, AccountingMethodContext>> load_active_accounting_method(
    sql::Connection& db, const AccessContext& access);

}  // namespace vt
