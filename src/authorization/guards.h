// The access guards as functions: each opens a session under one of the
// requirements of authorization/requirements.h on the locked store (reads
// only) and answers the signed-in user's AccessContext for the active tenant
// or the German text a command answers unchanged. Commands declare the
// requirement itself (commands/store_command.h).
#pragma once

#include <expected>
#include <string>

#include "authorization/access.h"
#include "database/store.h"
#include "fiscal_years/fiscal_year.h"

namespace vt {

inline constexpr const char* kNoValidFiscalYearText =
    "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.";
inline constexpr const char* kYearEndAdminRequiredText =
    "Nur ein Mandantenadministrator darf einen Jahresabschluss durchführen oder wiedereröffnen.";

// "read" (met by read or review).
std::expected<AccessContext, std::string> require_accounting_read_access(LocalStore& store);
// The read guard, then the set must hold "review".
std::expected<AccessContext, std::string> require_accounting_review_access(LocalStore& store);
// "read", for the reporting commands.
std::expected<AccessContext, std::string> require_reporting_access(LocalStore& store);
// The set must hold "review" (no read test before it).
std::expected<AccessContext, std::string> require_backup_access(LocalStore& store);
// The tenant access role must be exactly "admin"; then "read" and "close".
std::expected<AccessContext, std::string> require_year_end_access(LocalStore& store);

// The context with the tenant's open active fiscal year.
struct AccessWithFiscalYear {
  AccessContext context;
  TenantFiscalYear fiscal_year;
};

// The set must hold "review"; then the active fiscal year must exist, be the
// context tenant's and be "open" (any other case, a failed load included:
// "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.").
std::expected<AccessWithFiscalYear, std::string> require_chart_configuration_access(LocalStore& store);
// "read" (met by read or review), then the open active fiscal year as above.
std::expected<AccessWithFiscalYear, std::string> require_receipts_read_access(LocalStore& store);

}  // namespace vt
