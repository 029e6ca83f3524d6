// The day a counter-booking is written on and the fiscal year it lands in.
// A reversal belongs to the year of what it reverses: that year must be the
// tenant's and still open, and the counter-booking is dated today held
// between the original's date and the year's last day (vt::reversal_date).
// So a year closed after its end (the usual time) takes its corrections on
// its last day, and a booking of a successor opened before it began is
// reversed on its own date. Only reads, on the caller's connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/fiscal_year_row.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct CounterBookingDay {
  TenantFiscalYear year;  // the original's year
  std::string date;       // "YYYY-MM-DD", inside that year
};

// `fiscal_year_id` and `original_date` are the original's; `today` is the
// reversing road's own today ("YYYY-MM-DD"). Refusals: no such year of the
// tenant, or a date that does not lie in it, FiscalYearAssignmentRequired;
// a year that is not open AccountingPeriodClosed; a failed read
// InvalidDoubleEntry.
Outcome<CounterBookingDay> counter_booking_day(sql::Connection& db, std::string_view tenant_id,
                                               std::string_view fiscal_year_id, std::string_view original_date,
                                               std::string_view today);

// The fiscal year a reversal of the creditor area lands in, as each of them
// opens: the tenant's active year must be open (require_open_active_fiscal_year
// and its refusals), then the original's own year must be the tenant's
// (FiscalYearAssignmentRequired) and open (AccountingPeriodClosed); a failed
// read InvalidDoubleEntry. Its id decides the method. When the tenant has no
// such original (`original_year_id` absent) the active year stands in, so
// that the reversal refuses the unknown original where its own steps do.
Outcome<std::string> reversal_fiscal_year_id(sql::Connection& db, std::string_view tenant_id,
                                             std::optional<std::string_view> original_year_id);

}  // namespace vt
