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

#include "authorization/access.h"
#include "database/fiscal_year_row.h"
#include "fiscal_years/fiscal_year_management.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end/preflight.h"

namespace vt {

struct YearEndReopenEligibility {
  FiscalYearPeriod fiscal_year;
  std::vector<YearEndReadinessIssue> checks;
  bool can_reopen = false;

  static constexpr auto decoding() {
    using decode::field;
    using E = YearEndReopenEligibility;
    return decode::record<E>("YearEndReopenEligibility", decode::UnknownKeys::Reject,
                             field("fiscalYear", &E::fiscal_year), field("checks", &E::checks),
                             field("canReopen", &E::can_reopen));
  }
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

  static constexpr auto decoding() {
    using decode::field;
    using R = YearEndReopenResult;
    return decode::record<R>("YearEndReopenResult", decode::UnknownKeys::Reject,
                             field("reopenEventId", &R::reopen_event_id), field("fiscalYearId", &R::fiscal_year_id),
                             field("successorFiscalYearId", &R::successor_fiscal_year_id),
                             field("archiveVersion", &R::archive_version),
                             field("closingReversalJournalEntryId", &R::closing_reversal_journal_entry_id),
                             field("openingReversalJournalEntryId", &R::opening_reversal_journal_entry_id));
  }
};

Outcome<YearEndReopenResult> reopen_year_end(sql::Connection& db, const AccessContext& access,
                                             const std::string& fiscal_year_id, const std::string& reason);

}  // namespace vt
