// The technical close check of one open fiscal year: eleven checks in a
// fixed order (nine blocking counts of open work, two warnings on what the
// check does not cover), the accounts that may take the year's result and
// whether the year can be closed. It only reads. The preview and the start
// of a close run it again first; the reopen eligibility answers its issues
// in the same form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "database/fiscal_year_row.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end_workpaper/closing_accounts.h"

#include <nlohmann/json.hpp>

namespace vt {

inline constexpr std::string_view kSeverityBlocking = "blocking";
inline constexpr std::string_view kSeverityWarning = "warning";

struct YearEndReadinessIssue {
  std::string code;
  std::string severity;  // "blocking" or "warning"
  std::string message;
  std::optional<std::string> action_key;
  std::int64_t count = 0;  // open cases of a blocking check; 0 for a warning

  bool operator==(const YearEndReadinessIssue&) const = default;
};

YearEndReadinessIssue new_readiness_issue(std::string_view code, std::int64_t count, std::string_view severity,
                                          std::string_view message, std::optional<std::string_view> action_key);

struct YearEndPreflight {
  TenantFiscalYear fiscal_year;
  std::vector<YearEndReadinessIssue> checks;
  std::vector<YearEndAccountOption> closing_account_options;
  bool can_close = false;
};

// False as soon as one check is "blocking" with a count other than 0.
bool year_end_can_close(const std::vector<YearEndReadinessIssue>& checks);

// The read rule (read or review), then the literal "close".
Outcome<void> check_year_end_rights(const AccessContext& access);

// The tenant's year with the trimmed id, which must be "open": blank or
// unknown CrossTenantReference, another status AccountingPeriodClosed, a
// failing list InvalidDoubleEntry.
Outcome<TenantFiscalYear> load_open_fiscal_year_of_tenant(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id);

// One COUNT statement with ?1 the tenant and ?2 the year; InvalidDoubleEntry
// on any failure.
Outcome<std::int64_t> count_year_end_rows(sql::Connection& db, std::string_view sql, std::string_view tenant_id,
                                          std::string_view fiscal_year_id);

// The tenant's vat_status; nothing when the tenant has no setup row; the
// engine's failure otherwise.
Outcome<std::optional<std::string>> load_tenant_vat_status(sql::Connection& db, std::string_view tenant_id);

// The workpaper view is read with the id as received (a padded id fails
// there and ends the preflight with InvalidDoubleEntry).
Outcome<YearEndPreflight> get_year_end_preflight(sql::Connection& db, const AccessContext& access,
                                                 const std::string& fiscal_year_id);

// One case that a counted check counts, for the close screen to list and
// open: the row to open (`source_kind`, `source_id`), the creditor or sales
// document it belongs to, and what the user recognises it by.
struct YearEndPreflightCase {
  std::string code;
  std::string source_kind;  // "journal_entry", "supplier_payment", "creditor_document", ...
  std::string source_id;
  std::optional<std::string> document_id;
  std::optional<std::string> reference;
  std::optional<std::string> date;
  std::optional<std::int64_t> amount_minor;
  std::string description;  // a short German label
};

// Every case of the counted checks, in the checks' order: as many per code
// as the preflight counts. The same rights and year checks as the
// preflight; read-only.
Outcome<std::vector<YearEndPreflightCase>> list_year_end_preflight_cases(sql::Connection& db,
                                                                         const AccessContext& access,
                                                                         const std::string& fiscal_year_id);

nlohmann::ordered_json to_json(const YearEndPreflightCase& preflight_case);
nlohmann::ordered_json to_json(const YearEndReadinessIssue& issue);
nlohmann::ordered_json to_json(const YearEndAccountOption& option);
nlohmann::ordered_json to_json(const YearEndPreflight& preflight);

}  // namespace vt
