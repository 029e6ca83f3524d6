#include "reporting/dashboard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "database/fiscal_year_row.h"
#include "journal/journal_loader.h"
#include "journal/journal_store.h"
#include "reporting/dashboard_texts.h"
#include "reporting/method_postings.h"
#include "reporting/reporting_dates.h"
#include "reporting/reporting_texts.h"
#include "shared/money.h"

namespace vt::reporting {
namespace {

namespace text = dashboard_text;

// ?1 the tenant, ?2 the working year's id or NULL (no active year: every
// entry of the tenant).
#define VT_DASHBOARD_ENTRIES "entry.tenant_id = ?1 AND (?2 IS NULL OR entry.fiscal_year_id = ?2) "
#define VT_COUNTED_LINES                                                                   \
  "FROM local_accounting_journal_entries entry "                                            \
  "INNER JOIN local_accounting_journal_lines line ON line.entry_id = entry.id "             \
  "INNER JOIN local_accounting_accounts account ON account.id = line.account_id "           \
  "WHERE " VT_DASHBOARD_ENTRIES "AND entry.status IN ('posted', 'reversed') "

constexpr const char* kMonthFigures =
    "SELECT substr(entry.booked_on, 6, 2), "
    "COALESCE(SUM(CASE WHEN account.kind = 'revenue' THEN line.credit_minor - line.debit_minor END), 0), "
    "COALESCE(SUM(CASE WHEN account.kind = 'expense' THEN line.debit_minor - line.credit_minor END), 0), "
    "COUNT(DISTINCT entry.id) " VT_COUNTED_LINES "GROUP BY substr(entry.booked_on, 6, 2)";
// The revenue of the months alone: tells which sum of kMonthFigures left
// int64.
constexpr const char* kMonthRevenues =
    "SELECT COALESCE(SUM(CASE WHEN account.kind = 'revenue' THEN line.credit_minor - line.debit_minor END), 0) "
    VT_COUNTED_LINES "GROUP BY substr(entry.booked_on, 6, 2)";
constexpr const char* kOpenDrafts =
    "SELECT COUNT(*) FROM local_accounting_journal_entries entry WHERE " VT_DASHBOARD_ENTRIES
    "AND entry.status = 'draft'";
constexpr const char* kStatusCounts =
    "SELECT entry.status, COUNT(*) FROM local_accounting_journal_entries entry WHERE " VT_DASHBOARD_ENTRIES
    "GROUP BY entry.status";
constexpr const char* kExpenseStructure =
    "SELECT account.id, account.number, account.name, SUM(line.debit_minor - line.credit_minor) AS amount_minor "
    VT_COUNTED_LINES "AND account.kind = 'expense' GROUP BY account.id, account.number, account.name "
    "HAVING amount_minor > 0 ORDER BY amount_minor DESC, account.number ASC";
// Every expense account's sum, for a year whose method postings are added.
constexpr const char* kExpenseSums =
    "SELECT account.id, account.number, account.name, SUM(line.debit_minor - line.credit_minor) AS amount_minor "
    VT_COUNTED_LINES "AND account.kind = 'expense' GROUP BY account.id, account.number, account.name";
// Booking date and creation time compare as stored text; the id breaks the
// ties of entries created in the same second, as the journal's list does.
constexpr const char* kRecentEntryIds =
    "SELECT entry.id FROM local_accounting_journal_entries entry WHERE " VT_DASHBOARD_ENTRIES
    "ORDER BY entry.booked_on DESC, entry.created_at DESC, entry.id DESC LIMIT 5";

#undef VT_COUNTED_LINES
#undef VT_DASHBOARD_ENTRIES

struct WorkingYear {
  std::int32_t year = 0;
  std::optional<std::string> fiscal_year_id;  // nothing: no filter
};

Outcome<WorkingYear> working_year(sql::Connection& db, std::string_view tenant_id, std::int32_t caller_year) {
  auto active = load_active_fiscal_year(db, tenant_id);
  if (!active) return fail(std::move(active.error()));
  if (!*active) return WorkingYear{caller_year, std::nullopt};
  if ((*active)->status != kFiscalYearOpen) return fail(Failure(text::kYearNotOpen));
  auto start = read_date((*active)->starts_on);
  if (!start) return fail(Failure(text::kYearStartInvalid));
  return WorkingYear{static_cast<std::int32_t>(static_cast<int>(start->year())), (*active)->fiscal_year_id};
}

// A sum of the engine that leaves int64 (an old store's amounts, from before
// amounts were bounded where they enter) fails with the engine's English
// text; the dashboard names the cause instead.
bool is_sum_overflow(const sql::Error& error) { return error.message == "integer overflow"; }

// Which of a month's sums overflowed: the revenue when its sums alone do,
// else the expense.
Failure month_sum_too_large(sql::Connection& db, std::string_view tenant_id, const std::optional<std::string>& filter) {
  auto st = db.prepare(kMonthRevenues);
  if (!st) return Failure(text::kExpenseTooLarge);
  st->bind_all(tenant_id, filter);
  for (;;) {
    auto has = st->step();
    if (!has) return Failure(is_sum_overflow(has.error()) ? text::kRevenueTooLarge : text::kExpenseTooLarge);
    if (!*has) return Failure(text::kExpenseTooLarge);
  }
}

Outcome<std::vector<DashboardMonthTotals>> load_months(sql::Connection& db, std::string_view tenant_id,
                                                       const std::optional<std::string>& filter) {
  std::vector<DashboardMonthTotals> months(12);
  for (std::size_t i = 0; i < months.size(); ++i) months[i].month = static_cast<std::uint8_t>(i + 1);
  auto st = db.prepare(kMonthFigures);
  if (!st) return fail(st.error());
  st->bind_all(tenant_id, filter);
  for (;;) {
    auto has = st->step();
    if (!has && is_sum_overflow(has.error())) return fail(month_sum_too_large(db, tenant_id, filter));
    if (!has) return fail(has.error());
    if (!*has) break;
    auto month_text = sql::text_view_column(*st, 0);
    if (!month_text) return fail(month_text.error());
    std::int64_t sums[3];
    for (int c = 0; c < 3; ++c) {
      auto v = sql::integer_column(*st, c + 1);
      if (!v) return fail(v.error());
      sums[c] = *v;
    }
    auto month = read_journal_month(*month_text);
    if (!month) return fail(Failure(text::kJournalMonthInvalid));
    auto result = checked_sub(sums[0], sums[1]);
    if (!result) return fail(Failure(text::kResultTooLarge));
    months[*month - 1] = DashboardMonthTotals{*month, sums[0], sums[1], *result, sums[2]};
  }
  return months;
}

Outcome<DashboardPeriodTotals> sum_year(const std::vector<DashboardMonthTotals>& months) {
  DashboardPeriodTotals total;
  for (const auto& m : months) {
    auto revenue = checked_add(total.revenue_minor, m.revenue_minor);
    if (!revenue) return fail(Failure(text::kRevenueTooLarge));
    auto expense = checked_add(total.expense_minor, m.expense_minor);
    if (!expense) return fail(Failure(text::kExpenseTooLarge));
    auto count = checked_add(total.entry_count, m.entry_count);
    if (!count) return fail(Failure(text::kEntryCountTooLarge));
    total.revenue_minor = *revenue;
    total.expense_minor = *expense;
    total.entry_count = *count;
  }
  auto result = checked_sub(total.revenue_minor, total.expense_minor);
  if (!result) return fail(Failure(text::kResultTooLarge));
  total.result_minor = *result;
  return total;
}

Outcome<DashboardStatusCounts> load_status_counts(sql::Connection& db, std::string_view tenant_id,
                                                  const std::optional<std::string>& filter) {
  DashboardStatusCounts counts;
  auto st = db.prepare(kStatusCounts);
  if (!st) return fail(st.error());
  st->bind_all(tenant_id, filter);
  for (;;) {
    auto has = st->step();
    if (!has) return fail(has.error());
    if (!*has) break;
    auto status = sql::text_view_column(*st, 0);
    if (!status) return fail(status.error());
    auto count = sql::integer_column(*st, 1);
    if (!count) return fail(count.error());
    if (*status == "draft") counts.draft_count = *count;
    else if (*status == "posted") counts.posted_count = *count;
    else if (*status == "reversed") counts.reversed_count = *count;
  }
  return counts;
}

struct ExpenseRow {
  std::string id, number, name;
  std::int64_t amount_minor = 0;
  static constexpr auto columns() {
    return sql::columns(&ExpenseRow::id, &ExpenseRow::number, &ExpenseRow::name, &ExpenseRow::amount_minor);
  }
};

Outcome<std::vector<DashboardExpenseAccount>> load_expense_structure(sql::Connection& db, std::string_view tenant_id,
                                                                     const std::optional<std::string>& filter,
                                                                     const MethodPostings* method = nullptr) {
  auto st = db.prepare(method ? kExpenseSums : kExpenseStructure);
  if (!st) return fail(st.error());
  st->bind_all(tenant_id, filter);
  std::vector<DashboardExpenseAccount> out;
  auto read = sql::for_each_row<ExpenseRow>(*st, [&](ExpenseRow row) {
    out.push_back(DashboardExpenseAccount{std::move(row.id), std::move(row.number), std::move(row.name),
                                          row.amount_minor});
  });
  if (!read && is_sum_overflow(read.error())) return fail(Failure(text::kExpenseTooLarge));
  if (!read) return fail(read.error());
  if (!method) return out;
  for (const auto& entry : method->entries)
    for (const auto& line : entry.lines) {
      auto kind = method->account_kinds.find(line.account_id);
      if (kind == method->account_kinds.end() || kind->second != "expense") continue;
      auto at = std::find_if(out.begin(), out.end(),
                             [&](const DashboardExpenseAccount& row) { return row.account_id == line.account_id; });
      if (at == out.end()) {
        out.push_back(DashboardExpenseAccount{line.account_id, line.account_number, line.account_name, 0});
        at = out.end() - 1;
      }
      auto moved = checked_sub(line.debit_minor, line.credit_minor);
      auto sum = moved ? checked_add(at->amount_minor, *moved) : std::nullopt;
      if (!sum) return fail(Failure(text::kExpenseTooLarge));
      at->amount_minor = *sum;
    }
  std::erase_if(out, [](const DashboardExpenseAccount& row) { return row.amount_minor <= 0; });
  std::stable_sort(out.begin(), out.end(), [](const DashboardExpenseAccount& a, const DashboardExpenseAccount& b) {
    if (a.amount_minor != b.amount_minor) return a.amount_minor > b.amount_minor;
    return a.account_number < b.account_number;
  });
  return out;
}

// The method postings counted into the months: revenue, expense, result
// and one entry each, by the month of their booking date.
Outcome<void> add_method_months(const MethodPostings& method, std::vector<DashboardMonthTotals>& months) {
  for (const auto& entry : method.entries) {
    auto month = entry.booked_on.size() >= 7 ? read_journal_month(std::string_view(entry.booked_on).substr(5, 2))
                                             : std::nullopt;
    if (!month) return fail(Failure(text::kJournalMonthInvalid));
    auto& totals = months[*month - 1];
    for (const auto& line : entry.lines) {
      auto kind = method.account_kinds.find(line.account_id);
      if (kind == method.account_kinds.end()) continue;
      if (kind->second == "revenue") {
        auto moved = checked_sub(line.credit_minor, line.debit_minor);
        auto sum = moved ? checked_add(totals.revenue_minor, *moved) : std::nullopt;
        if (!sum) return fail(Failure(text::kRevenueTooLarge));
        totals.revenue_minor = *sum;
      } else if (kind->second == "expense") {
        auto moved = checked_sub(line.debit_minor, line.credit_minor);
        auto sum = moved ? checked_add(totals.expense_minor, *moved) : std::nullopt;
        if (!sum) return fail(Failure(text::kExpenseTooLarge));
        totals.expense_minor = *sum;
      }
    }
    auto result = checked_sub(totals.revenue_minor, totals.expense_minor);
    if (!result) return fail(Failure(text::kResultTooLarge));
    totals.result_minor = *result;
    auto count = checked_add(totals.entry_count, 1);
    if (!count) return fail(Failure(text::kEntryCountTooLarge));
    totals.entry_count = *count;
  }
  return {};
}

Outcome<std::vector<LocalJournalEntry>> load_recent_entries(sql::Connection& db, std::string_view tenant_id,
                                                            const std::optional<std::string>& filter) {
  std::vector<std::string> ids;
  {
    auto st = db.prepare(kRecentEntryIds);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, filter);
    auto read = sql::read_column<std::string>(*st);
    if (!read) return fail(read.error());
    ids = std::move(*read);
  }
  auto entries = journal::load_journal_entries(db, std::string(tenant_id), ids);
  if (!entries) return fail(std::move(entries.error()));
  if (entries->size() != ids.size()) return fail(Failure(reporting_text::kEntryNotLoaded));
  return std::move(*entries);
}

}  // namespace

std::optional<std::uint8_t> read_journal_month(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 12) return std::nullopt;  // also keeps a long text from overflowing
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

Outcome<LocalAccountingDashboard> build_accounting_dashboard(sql::Connection& db, std::string_view tenant_id,
                                                             std::int32_t year, std::uint8_t month) {
  if (month < 1 || month > 12) return fail(Failure(text::kMonthInvalid));
  auto working = working_year(db, tenant_id, year);
  if (!working) return fail(std::move(working.error()));
  const auto& filter = working->fiscal_year_id;

  LocalAccountingDashboard out;
  out.year = working->year;
  // The records a year on the income/expense method or the cash book keeps
  // outside the journal count as posted entries.
  std::optional<MethodPostings> method;
  if (filter) {
    auto postings = load_method_postings(db, tenant_id, *filter);
    if (!postings) return fail(std::move(postings.error()));
    if (!postings->entries.empty()) method = std::move(*postings);
  }
  auto months = load_months(db, tenant_id, filter);
  if (!months) return fail(std::move(months.error()));
  out.months = std::move(*months);
  if (method)
    if (auto added = add_method_months(*method, out.months); !added) return fail(std::move(added.error()));
  auto total = sum_year(out.months);
  if (!total) return fail(std::move(total.error()));
  out.current_year = *total;
  const auto& chosen = out.months[month - 1];
  out.current_month = DashboardPeriodTotals{chosen.revenue_minor, chosen.expense_minor, chosen.result_minor,
                                            chosen.entry_count};

  auto drafts = sql::query_int64(db, kOpenDrafts, tenant_id, filter);
  if (!drafts) return fail(drafts.error());
  out.open_draft_count = *drafts;
  auto counts = load_status_counts(db, tenant_id, filter);
  if (!counts) return fail(std::move(counts.error()));
  out.status_counts = *counts;
  if (method) {
    auto posted = checked_add(out.status_counts.posted_count, static_cast<std::int64_t>(method->entries.size()));
    if (!posted) return fail(Failure(text::kEntryCountTooLarge));
    out.status_counts.posted_count = *posted;
  }
  auto expenses = load_expense_structure(db, tenant_id, filter, method ? &*method : nullptr);
  if (!expenses) return fail(std::move(expenses.error()));
  out.expense_structure = std::move(*expenses);
  auto recent = load_recent_entries(db, tenant_id, filter);
  if (!recent) return fail(std::move(recent.error()));
  out.recent_entries = std::move(*recent);
  if (method) {
    // The latest five of both, in the journal list's order.
    auto& recent_entries = out.recent_entries;
    for (auto& entry : method->entries) recent_entries.push_back(std::move(entry));
    std::stable_sort(recent_entries.begin(), recent_entries.end(),
                     [](const LocalJournalEntry& a, const LocalJournalEntry& b) {
                       if (a.booked_on != b.booked_on) return a.booked_on > b.booked_on;
                       if (a.created_at != b.created_at) return a.created_at > b.created_at;
                       return a.id > b.id;
                     });
    if (recent_entries.size() > 5) recent_entries.resize(5);
  }
  out.has_no_posted_entries = out.status_counts.posted_count == 0 && out.status_counts.reversed_count == 0;
  return out;
}

}  // namespace vt::reporting
