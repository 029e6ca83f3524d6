// The figures of the start page: revenue, expense, result and the number of
// counted entries for each month of the working year, the chosen month and
// the whole year, the drafts and entries by status, the expense accounts by
// their expense, and the five latest entries. Computed afresh from the
// journal and the chart on every call; nothing is written.
//
// The working year is the tenant's active fiscal year, which must be open;
// without one every entry of the tenant counts and each month sums that
// month of every calendar year. Only posted and reversed entries count in
// the figures (a reversed entry and its counter-entry both, so they cancel);
// drafts count as drafts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_records.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/encode_text.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct DashboardPeriodTotals {
  std::int64_t revenue_minor = 0;
  std::int64_t expense_minor = 0;
  std::int64_t result_minor = 0;  // revenue − expense
  std::int64_t entry_count = 0;

  bool operator==(const DashboardPeriodTotals&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using T = DashboardPeriodTotals;
    return decode::record<T>("DashboardPeriodTotals", decode::UnknownKeys::Reject,
                             field("revenueMinor", &T::revenue_minor), field("expenseMinor", &T::expense_minor),
                             field("resultMinor", &T::result_minor), field("entryCount", &T::entry_count));
  }
};

struct DashboardMonthTotals {
  std::uint8_t month = 1;  // 1 to 12
  std::int64_t revenue_minor = 0;
  std::int64_t expense_minor = 0;
  std::int64_t result_minor = 0;
  std::int64_t entry_count = 0;

  bool operator==(const DashboardMonthTotals&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using T = DashboardMonthTotals;
    return decode::record<T>("DashboardMonthTotals", decode::UnknownKeys::Reject, field("month", &T::month),
                             field("revenueMinor", &T::revenue_minor), field("expenseMinor", &T::expense_minor),
                             field("resultMinor", &T::result_minor), field("entryCount", &T::entry_count));
  }
};

struct DashboardExpenseAccount {
  std::string account_id;
  std::string account_number;
  std::string account_name;
  std::int64_t amount_minor = 0;  // debit − credit in the working year, above 0

  bool operator==(const DashboardExpenseAccount&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using T = DashboardExpenseAccount;
    return decode::record<T>("DashboardExpenseAccount", decode::UnknownKeys::Reject,
                             field("accountId", &T::account_id), field("accountNumber", &T::account_number),
                             field("accountName", &T::account_name), field("amountMinor", &T::amount_minor));
  }
};

struct DashboardStatusCounts {
  std::int64_t draft_count = 0;
  std::int64_t posted_count = 0;
  std::int64_t reversed_count = 0;

  bool operator==(const DashboardStatusCounts&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using T = DashboardStatusCounts;
    return decode::record<T>("DashboardStatusCounts", decode::UnknownKeys::Reject,
                             field("draftCount", &T::draft_count), field("postedCount", &T::posted_count),
                             field("reversedCount", &T::reversed_count));
  }
};

struct LocalAccountingDashboard {
  std::int32_t year = 0;  // the working year's calendar year of its start, else the caller's
  DashboardPeriodTotals current_month;
  DashboardPeriodTotals current_year;
  std::vector<DashboardMonthTotals> months;  // always twelve, months 1 to 12
  std::int64_t open_draft_count = 0;
  std::vector<LocalJournalEntry> recent_entries;  // at most five, newest first
  std::vector<DashboardExpenseAccount> expense_structure;  // largest expense first
  DashboardStatusCounts status_counts;
  bool has_no_posted_entries = true;

  static constexpr auto decoding() {
    using decode::field;
    using D = LocalAccountingDashboard;
    return decode::record<D>("LocalAccountingDashboard", decode::UnknownKeys::Reject, field("year", &D::year),
                             field("currentMonth", &D::current_month), field("currentYear", &D::current_year),
                             field("months", &D::months), field("openDraftCount", &D::open_draft_count),
                             field("recentEntries", &D::recent_entries),
                             field("expenseStructure", &D::expense_structure),
                             field("statusCounts", &D::status_counts),
                             field("hasNoPostedEntries", &D::has_no_posted_entries));
  }
};

namespace reporting {

// The dashboard of the tenant for the caller's calendar `year` and `month`.
// A month outside 1..12 is refused before the store is read. A failed
// statement answers the engine's text alone; the loaders' failures pass
// unchanged. Six statements and at most five entry loads, whatever the
// size of the journal.
Outcome<LocalAccountingDashboard> build_accounting_dashboard(sql::Connection& db, std::string_view tenant_id,
                                                             std::int32_t year, std::uint8_t month);

// A month text of the journal ("03", "+3"): an unsigned decimal number with
// at most one leading "+", from 1 to 12; nothing for any other text.
std::optional<std::uint8_t> read_journal_month(std::string_view text);

}  // namespace reporting

template <>
inline constexpr bool decode::answer_written_in_one_pass<LocalAccountingDashboard> = true;

}  // namespace vt
