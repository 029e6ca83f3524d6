#include "reporting/budgets.h"

#include <optional>

#include "journal/journal_texts.h"
#include "reporting/reporting_dates.h"
#include "reporting/reporting_texts.h"
#include "shared/crash_point.h"
#include "shared/time.h"
#include "shared/money.h"

namespace vt::reporting {
namespace {

namespace text = reporting_text;

constexpr const char* kChartVersionOfYear =
    "SELECT chart_version_id FROM local_fiscal_year_chart_configurations WHERE tenant_id = ?1 AND fiscal_year_id = ?2";
constexpr const char* kActiveAccountOfChart =
    "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE id = ?1 AND tenant_id = ?2 "
    "AND chart_version_id = ?3 AND is_active = 1)";
constexpr const char* kDeleteBudget =
    "DELETE FROM local_accounting_monthly_budgets "
    "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND account_id = ?3 AND month_key = ?4";
// A row saved again keeps who created it and when.
constexpr const char* kUpsertBudget =
    "INSERT INTO local_accounting_monthly_budgets (tenant_id, fiscal_year_id, account_id, month_key, amount_minor, "
    "created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?6, ?7) "
    "ON CONFLICT(tenant_id, fiscal_year_id, account_id, month_key) DO UPDATE SET "
    "amount_minor = excluded.amount_minor, updated_by = excluded.updated_by, updated_at = excluded.updated_at";

// The month lies in the year only with its first and its last day.
Outcome<MonthSpan> month_inside_year(const TenantFiscalYear& year, std::string_view key) {
  auto month = parse_budget_month_key(key);
  if (!month) return fail(std::move(month.error()));
  auto start = parse_fiscal_year_date(year.starts_on);
  if (!start) return fail(std::move(start.error()));
  auto end = parse_fiscal_year_date(year.ends_on);
  if (!end) return fail(std::move(end.error()));
  if (month->first < *start || month->last > *end) return fail(Failure(text::kMonthOutsideYear));
  return *month;
}

Outcome<void> require_book_permission(const AccessContext& access) {
  if (!has_accounting_permission(access, kPermissionBook)) return fail(Failure(journal_text::kPermissionMissing));
  return {};
}

Outcome<std::string> chart_version_of_year(sql::Connection& db, const AccessContext& access,
                                           const TenantFiscalYear& year) {
  // No row, a null value and a failed read alike: the year has no chart.
  auto st = db.prepare(kChartVersionOfYear);
  if (!st) return fail(Failure(text::kNoChartForYear));
  st->bind_all(access.tenant_id, year.fiscal_year_id);
  auto has = st->step();
  if (!has || !*has) return fail(Failure(text::kNoChartForYear));
  auto version = sql::text_column(*st, 0);
  if (!version) return fail(Failure(text::kNoChartForYear));
  return std::move(*version);
}

}  // namespace

Outcome<void> save_monthly_budgets(sql::Connection& db, const AccessContext& access,
                                   const std::vector<BudgetMonthInput>& values) {
  if (auto allowed = require_book_permission(access); !allowed) return allowed;
  auto year = load_open_active_fiscal_year(db, access.tenant_id);
  if (!year) return fail(std::move(year.error()));
  auto chart = chart_version_of_year(db, access, *year);
  if (!chart) return fail(std::move(chart.error()));
  for (const auto& value : values) {
    if (!amount_within_bound(value.amount_minor)) return fail(Failure(text::kBudgetTooLarge));
    if (auto month = month_inside_year(*year, value.month_key); !month) return fail(std::move(month.error()));
    auto active = sql::query_int64(db, kActiveAccountOfChart, value.account_id, access.tenant_id, *chart);
    if (!active) return fail(active.error());
    if (*active == 0) return fail(Failure(text::kBudgetAccountInvalid));
  }
  const std::string stamp = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail(tx.error());
  for (const auto& value : values) {
    auto written = value.amount_minor == 0
                       ? sql::execute(db, kDeleteBudget, access.tenant_id, year->fiscal_year_id, value.account_id,
                                      value.month_key)
                       : sql::execute(db, kUpsertBudget, access.tenant_id, year->fiscal_year_id, value.account_id,
                                      value.month_key, value.amount_minor, access.user_id, stamp);
    if (!written) return fail(written.error());
    crash_point("monthly-budget-written");
  }
  if (auto committed = tx->commit(); !committed) return fail(committed.error());
  return {};
}

std::array<std::int64_t, 12> split_annual_budget(std::int64_t annual_minor) {
  // Integer division truncates towards zero; one step down floors it. Neither
  // step overflows, not even for INT64_MIN.
  std::int64_t q = annual_minor / 12;
  std::int64_t r = annual_minor % 12;
  if (r < 0) {
    q -= 1;
    r += 12;
  }
  std::array<std::int64_t, 12> shares{};
  for (std::int64_t k = 0; k < 12; ++k) shares[static_cast<std::size_t>(k)] = k < r ? q + 1 : q;
  return shares;
}

Outcome<void> save_annual_budgets(sql::Connection& db, const AccessContext& access,
                                  const std::vector<AnnualBudgetInput>& values) {
  if (auto allowed = require_book_permission(access); !allowed) return allowed;
  auto year = load_open_active_fiscal_year(db, access.tenant_id);
  if (!year) return fail(std::move(year.error()));
  auto start = parse_fiscal_year_date(year->starts_on);
  if (!start) return fail(std::move(start.error()));
  auto end = parse_fiscal_year_date(year->ends_on);
  if (!end) return fail(std::move(end.error()));
  auto end_month = parse_budget_month_key(month_key(*end));
  if (start->day() != std::chrono::day{1} || !end_month || end_month->last != *end)
    return fail(Failure(text::kAnnualNeedsWholeMonths));
  std::vector<std::string> months;
  for (std::chrono::year_month month = start->year() / start->month();
       Date{month / std::chrono::day{1}} <= *end; month += std::chrono::months{1}) {
    if (!month.ok()) return fail(Failure(text::kYearMisconfigured));
    months.push_back(month_key(Date{month / std::chrono::day{1}}));
    if (months.size() > 12) break;
  }
  if (months.size() != 12) return fail(Failure(text::kAnnualNeedsTwelveMonths));
  for (const auto& value : values)
    if (!amount_within_bound(value.amount_minor)) return fail(Failure(text::kBudgetTooLarge));
  std::vector<BudgetMonthInput> monthly;
  monthly.reserve(values.size() * 12);
  for (const auto& value : values) {
    const auto shares = split_annual_budget(value.amount_minor);
    for (std::size_t k = 0; k < 12; ++k) monthly.push_back(BudgetMonthInput{value.account_id, months[k], shares[k]});
  }
  return save_monthly_budgets(db, access, monthly);
}

Outcome<LocalReportingSnapshot> build_month_reporting_snapshot(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view from, std::string_view to) {
  auto year = load_open_active_fiscal_year(db, tenant_id);
  if (!year) return fail(std::move(year.error()));
  return build_reporting_snapshot(db, tenant_id, *year, from, to);
}

Outcome<std::vector<BudgetComparisonRow>> build_budget_comparison(sql::Connection& db, std::string_view tenant_id,
                                                                  std::string_view key) {
  auto year = load_open_active_fiscal_year(db, tenant_id);
  if (!year) return fail(std::move(year.error()));
  auto month = month_inside_year(*year, key);
  if (!month) return fail(std::move(month.error()));
  auto snapshot = build_month_reporting_snapshot(db, tenant_id, date_text(month->first), date_text(month->last));
  if (!snapshot) return fail(std::move(snapshot.error()));
  std::vector<BudgetComparisonRow> rows;
  rows.reserve(snapshot->accounts.size());
  for (const auto& account : snapshot->accounts)
    rows.push_back(BudgetComparisonRow{account.account_id, std::string(key), account.actual_minor,
                                       account.budget_minor, account.variance_minor, account.has_budget});
  return rows;
}

}  // namespace vt::reporting
