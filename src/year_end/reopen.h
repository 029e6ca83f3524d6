// Reopening a sealed close: the eligibility check tells whether it is
// possible and why not; the reopening cancels the closing and opening
// entries by linked counter-entries, supersedes the run and its archive
// version (the archive file stays as a replaced version), records the reopen
// event and makes the year open and active again, in one transaction. The
// successor year stays open and is taken again by the next close.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "database/fiscal_year_row.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end/preflight.h"

namespace vt {

struct YearEndReopenEligibility {
  TenantFiscalYear fiscal_year;
  std::vector<YearEndReadinessIssue> checks;
  bool can_reopen = false;
};

// Read-only; the id is trimmed. Blank or unknown: CrossTenantReference; a
// failing statement or a run's successor that the tenant lacks:
// InvalidDoubleEntry.
Outcome<YearEndReopenEligibility> check_year_end_reopen_eligibility(sql::Connection& db, const AccessContext& access,
                                                                    const std::string& fiscal_year_id);

struct YearEndReopenResult {
  std::string reopen_event_id;
  std::string fiscal_year_id;
  std::string successor_fiscal_year_id;
  std::int64_t archive_version = 0;
  std::optional<std::string> closing_reversal_journal_entry_id;
  std::optional<std::string> opening_reversal_journal_entry_id;
};

Outcome<YearEndReopenResult> reopen_year_end(sql::Connection& db, const AccessContext& access,
                                             const std::string& fiscal_year_id, const std::string& reason);

nlohmann::ordered_json to_json(const YearEndReopenEligibility& eligibility);
nlohmann::ordered_json to_json(const YearEndReopenResult& result);

}  // namespace vt
