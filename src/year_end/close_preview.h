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
#include "shared/decode.h"
#include "shared/encode.h"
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

  static constexpr auto decoding() {
    using decode::field;
    using L = YearEndClosingLine;
    return decode::record<L>("YearEndClosingLine", decode::UnknownKeys::Reject, field("accountId", &L::account_id),
                             field("accountNumber", &L::account_number), field("accountName", &L::account_name),
                             field("debitMinor", &L::debit_minor), field("creditMinor", &L::credit_minor));
  }
};

// Also the preview command's answer, written in one pass: the snapshot (a
// whole year, 100 MB and more) is given up as it is written.
struct YearEndClosePreview {
  std::string fiscal_year_id;
  YearEndAccountOption closing_account;
  std::vector<YearEndClosingLine> closing_lines;  // revenue and expense by snapshot order, the closing account last
  std::int64_t result_minor = 0;                  // above 0 a profit
  LocalReportingSnapshot report_snapshot;         // the whole year

  static constexpr auto decoding() {
    using decode::field;
    using P = YearEndClosePreview;
    return decode::record<P>("YearEndClosePreview", decode::UnknownKeys::Reject,
                             field("fiscalYearId", &P::fiscal_year_id), field("closingAccount", &P::closing_account),
                             field("closingLines", &P::closing_lines), field("resultMinor", &P::result_minor),
                             field("reportSnapshot", &P::report_snapshot));
  }
};

template <>
inline constexpr bool decode::answer_written_in_one_pass<YearEndClosePreview> = true;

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
// figures are read once per command. A preflight made for the entries
// outside the year's dates is completed from the snapshot's entries first.
Outcome<YearEndClosePreview> build_year_end_close_preview_after(sql::Connection& db, const AccessContext& access,
                                                                YearEndPreflight preflight,
                                                                const std::string& closing_account_id);

}  // namespace vt
