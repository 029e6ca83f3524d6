// The closing entry a close of an open year would post, computed without
// writing: one line per revenue and expense account of the whole-year
// snapshot that takes its balance back, and one line on the chosen closing
// account for the year's result. The start of a close computes it again
// under the same store lock and posts exactly these lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "reporting/reporting_snapshot.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end_workpaper/closing_accounts.h"
#include "year_end/preflight.h"

namespace vt {

struct YearEndClosingLine {
  std::string account_id;
  std::string account_number;
  std::string account_name;
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;

  bool operator==(const YearEndClosingLine&) const = default;
};

struct YearEndClosePreview {
  TenantFiscalYear fiscal_year;  // the loaded year (the start needs its dates)
  YearEndAccountOption closing_account;
  std::vector<YearEndClosingLine> closing_lines;  // revenue and expense by snapshot order, the closing account last
  std::int64_t result_minor = 0;                  // above 0 a profit
  LocalReportingSnapshot report_snapshot;         // the whole year
};

// Debit minus credit of an account's lines in posted and reversed entries
// of the year, for every revenue and expense account of the year's chart.
struct YearEndAccountBalance {
  std::string account_id;
  std::int64_t balance_minor = 0;
};

const YearEndAccountBalance* find_account_balance(const std::vector<YearEndAccountBalance>& rows,
                                                  std::string_view account_id);

// The preflight's errors unchanged; its canClose false InvalidDoubleEntry; a
// closing account (trimmed) that is not an option AccountNotDirectlyBookable;
// a snapshot, statement, overflow or balance failure InvalidDoubleEntry.
Outcome<YearEndClosePreview> build_year_end_close_preview(sql::Connection& db, const AccessContext& access,
                                                          const std::string& fiscal_year_id,
                                                          const std::string& closing_account_id);

// The same on the preflight the caller has just computed under the same
// store lock for `fiscal_year_id` (its year, options and canClose): the
// figures are read once per command.
Outcome<YearEndClosePreview> build_year_end_close_preview_after(sql::Connection& db, const AccessContext& access,
                                                                YearEndPreflight preflight,
                                                                const std::string& closing_account_id);

// The compact answer: fiscalYearId, closingAccount, closingLines,
// resultMinor, reportSnapshot (the snapshot in its own writer's bytes).
Outcome<std::string> write_year_end_close_preview(const YearEndClosePreview& preview);

// Its text up to the snapshot: the head's object with its closing brace
// given way to ,"reportSnapshot": (the answer's writer puts the snapshot
// and the brace after it).
Outcome<std::string> write_year_end_close_preview_head(const YearEndClosePreview& preview);

}  // namespace vt
