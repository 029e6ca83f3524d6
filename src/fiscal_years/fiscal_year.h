// Fiscal-year rows and the small services nearly every subsystem calls: the
// active year (database/fiscal_year_row.h), one year, all years, existence, date and status validation,
// the date test, and the two audit trails. All run on the caller's one
// connection under the store lock and open no transaction of their own, so a
// caller's transaction holds their audit rows.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/fiscal_year_row.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kFiscalYearPeriodInvalidText = "Das Geschäftsjahr ist ungültig.";
inline constexpr const char* kFiscalYearStatusInvalidText = "Der Geschäftsjahrstatus ist ungültig.";

// A calendar date written exactly "YYYY-MM-DD" (ten bytes, ASCII digits),
// naming a real calendar day (no 30 February); nothing for any other text.
std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text);

// One year of the tenant; nothing when no row matches (also another tenant's
// year). Any database failure is InvalidDoubleEntry.
Outcome<std::optional<TenantFiscalYear>> load_fiscal_year(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id);

// All years of the tenant, newest start first, equal starts by id ascending.
// Error: the database text (no partial list).
Outcome<std::vector<TenantFiscalYear>> list_fiscal_years(sql::Connection& db, std::string_view tenant_id);

// Whether the year exists for this tenant, whatever its status. Any database
// failure is CrossTenantReference.
Outcome<bool> fiscal_year_exists(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id);

// The period must read as dates with the start strictly before the end
// ("Das Geschäftsjahr ist ungültig."), then the status must be one of the
// four texts ("Der Geschäftsjahrstatus ist ungültig.").
Outcome<void> validate_fiscal_year_dates(std::string_view starts_on, std::string_view ends_on, std::string_view status);

// True when the year's bounds and the date read as dates, the start is not
// after the end, and start <= date <= end (calendar comparison).
bool fiscal_year_contains_date(const TenantFiscalYear& year, std::string_view date);

// The one writer of a year's status: moves the tenant's year from `from`
// to `to` (updated_at = `stamp`) only while it still stands at `from`.
// AccountingPeriodClosed when no row changed (another status, or no such
// year); the database failure as it is otherwise. Inside the caller's
// transaction.
Outcome<void> move_fiscal_year_status(sql::Connection& db, std::string_view tenant_id,
                                      std::string_view fiscal_year_id, std::string_view from, std::string_view to,
                                      std::string_view stamp);

// The one writer of the tenant's active-year row: makes the year active
// (updated_at = `stamp`), adding the row when the tenant has none. Error:
// the database failure. Inside the caller's transaction.
Outcome<void> set_active_fiscal_year(sql::Connection& db, std::string_view tenant_id,
                                     std::string_view fiscal_year_id, std::string_view stamp);

struct FiscalYearAuditEvent {
  std::string tenant_id;
  std::string fiscal_year_id;
  std::string actor_id;  // stored as given
  std::string action;
  std::optional<std::string> source_fiscal_year_id;
  std::optional<std::string> previous_active_fiscal_year_id;
  std::optional<std::string> starts_on;
  std::optional<std::string> ends_on;
  std::optional<std::string> detail;
};

// Appends one row (new UUID id, occurred_at = unix seconds now). Error: the
// database text; the caller rolls its transaction back.
Outcome<void> insert_fiscal_year_audit_event(sql::Connection& db, const FiscalYearAuditEvent& event);

// Appends one row of the chart-configuration trail; the actor is stored
// trimmed of surrounding white space. Any database failure is
// DefaultAccountWouldBecomeInvalid.
Outcome<void> insert_configuration_audit_event(sql::Connection& db, std::string_view tenant_id,
                                               std::string_view fiscal_year_id, std::string_view actor_id,
                                               std::string_view action, std::optional<std::string_view> account_id,
                                               std::optional<std::string_view> subject_key);

}  // namespace vt
