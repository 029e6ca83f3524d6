// One row of local_tenant_fiscal_years and the tenant's active year: the
// record a session opens with (authorization/session.h) and the fiscal-year
// services build on (fiscal_years/fiscal_year.h).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// One row of local_tenant_fiscal_years, each column the stored text unchanged.
struct TenantFiscalYear {
  std::string fiscal_year_id;
  std::string tenant_id;
  std::string starts_on;  // "%Y-%m-%d", first day
  std::string ends_on;    // "%Y-%m-%d", last day, inclusive
  std::string status;     // "open", "closing", "closed" or "reopening"
  std::string created_at;
  std::string updated_at;

  static constexpr auto columns() {
    return sql::columns(&TenantFiscalYear::fiscal_year_id, &TenantFiscalYear::tenant_id, &TenantFiscalYear::starts_on,
                        &TenantFiscalYear::ends_on, &TenantFiscalYear::status, &TenantFiscalYear::created_at,
                        &TenantFiscalYear::updated_at);
  }

  bool operator==(const TenantFiscalYear&) const = default;
};

inline constexpr std::string_view kFiscalYearOpen = "open";
inline constexpr std::string_view kFiscalYearClosing = "closing";
inline constexpr std::string_view kFiscalYearClosed = "closed";
inline constexpr std::string_view kFiscalYearReopening = "reopening";

// The seven columns of a year row under the alias "fiscal", in field order.
inline constexpr const char* kFiscalYearColumns =
    "fiscal.fiscal_year_id, fiscal.tenant_id, fiscal.starts_on, fiscal.ends_on, fiscal.status, fiscal.created_at, "
    "fiscal.updated_at";

// Reads the seven columns of the current row by position (the declared
// columns); a column that is not text fails.
std::expected<TenantFiscalYear, sql::Error> read_fiscal_year_row(const sql::Statement& st);

// The tenant's active working year; nothing when the tenant has none. The
// status is not filtered. A failure is of kind Store.
Outcome<std::optional<TenantFiscalYear>> load_active_fiscal_year(sql::Connection& db, std::string_view tenant_id);

}  // namespace vt
