#include "fiscal_years/counter_booking_day.h"

#include <utility>

#include "fiscal_years/accounting_method_guards.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"

namespace vt {

Outcome<CounterBookingDay> counter_booking_day(sql::Connection& db, std::string_view tenant_id,
                                               std::string_view fiscal_year_id, std::string_view original_date,
                                               std::string_view today) {
  auto loaded = load_fiscal_year(db, tenant_id, fiscal_year_id);
  if (!loaded) return fail(AccountingError::InvalidDoubleEntry);
  if (!*loaded) return fail(AccountingError::FiscalYearAssignmentRequired);
  TenantFiscalYear year = std::move(**loaded);
  if (year.status != kFiscalYearOpen) return fail(AccountingError::AccountingPeriodClosed);
  if (!parse_calendar_date(today) || !fiscal_year_contains_date(year, original_date))
    return fail(AccountingError::FiscalYearAssignmentRequired);
  // Held between the original's date and the year's end, the day lies in
  // the year because the original does.
  std::string date = reversal_date(std::string(today), std::string(original_date), year.ends_on);
  return CounterBookingDay{std::move(year), std::move(date)};
}

Outcome<std::string> reversal_fiscal_year_id(sql::Connection& db, std::string_view tenant_id,
                                             std::optional<std::string_view> original_year_id) {
  if (auto open = require_open_active_fiscal_year(db, tenant_id); !open) return std::unexpected(open.error());
  if (!original_year_id) {
    auto active = load_active_fiscal_year(db, tenant_id);
    if (!active || !*active) return fail(AccountingError::FiscalYearAssignmentRequired);
    return std::move((*active)->fiscal_year_id);
  }
  auto loaded = load_fiscal_year(db, tenant_id, *original_year_id);
  if (!loaded) return fail(AccountingError::InvalidDoubleEntry);
  if (!*loaded) return fail(AccountingError::FiscalYearAssignmentRequired);
  if ((*loaded)->status != kFiscalYearOpen) return fail(AccountingError::AccountingPeriodClosed);
  return std::move((*loaded)->fiscal_year_id);
}

}  // namespace vt
