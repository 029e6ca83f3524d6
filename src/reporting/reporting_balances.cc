#include "reporting/reporting_balances.h"

#include "reporting/reporting_dates.h"
#include "reporting/reporting_texts.h"
#include "shared/money.h"

namespace vt::reporting {
namespace {

namespace text = reporting_text;

constexpr const char* kAccountsOfYear =
    "SELECT account.id, account.number, account.name, account.kind FROM local_accounting_accounts account "
    "INNER JOIN local_fiscal_year_chart_configurations chart "
    "ON chart.tenant_id = account.tenant_id AND chart.chart_version_id = account.chart_version_id "
    "WHERE account.tenant_id = ?1 AND chart.fiscal_year_id = ?2 AND account.is_active = 1 "
    "ORDER BY CASE account.kind WHEN 'asset' THEN 0 WHEN 'liability' THEN 1 WHEN 'equity' THEN 2 "
    "WHEN 'revenue' THEN 3 WHEN 'expense' THEN 4 ELSE 5 END, CAST(account.number AS INTEGER), account.number";

constexpr const char* kBudgetRowsOfPeriod =
    "SELECT account_id, month_key, amount_minor FROM local_accounting_monthly_budgets "
    "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND month_key >= ?3 AND month_key <= ?4 "
    "ORDER BY month_key, account_id";

struct BudgetRow {
  std::string account_id, month_key;
  std::int64_t amount_minor = 0;
  static constexpr auto columns() {
    return sql::columns(&BudgetRow::account_id, &BudgetRow::month_key, &BudgetRow::amount_minor);
  }
};

struct Period {
  std::string first_month, last_month;
};

Outcome<Period> check_period(std::string_view tenant_id, const TenantFiscalYear& year, std::string_view from,
                             std::string_view to) {
  if (year.tenant_id != tenant_id) return fail(Failure(text::kYearOfOtherTenant));
  auto first = parse_report_date(from, text::kFromLabel);
  if (!first) return fail(std::move(first.error()));
  auto last = parse_report_date(to, text::kToLabel);
  if (!last) return fail(std::move(last.error()));
  if (*first > *last) return fail(Failure(text::kPeriodInvalid));
  auto start = parse_fiscal_year_date(year.starts_on);
  if (!start) return fail(std::move(start.error()));
  if (*first < *start) return fail(Failure(text::kPeriodOutsideYear));
  auto end = parse_fiscal_year_date(year.ends_on);
  if (!end) return fail(std::move(end.error()));
  if (*last > *end) return fail(Failure(text::kPeriodOutsideYear));
  return Period{month_key(*first), month_key(*last)};
}

}  // namespace

Outcome<AccountRows> prepare_account_rows(sql::Connection& db, std::string_view tenant_id,
                                          const TenantFiscalYear& year, std::string_view from, std::string_view to) {
  auto period = check_period(tenant_id, year, from, to);
  if (!period) return fail(std::move(period.error()));
  AccountRows out;
  {
    auto st = db.prepare(kAccountsOfYear);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, year.fiscal_year_id);
    auto rows = sql::read_rows<ReportingAccount>(*st);
    if (!rows) return fail(rows.error());
    out.accounts = std::move(*rows);
  }
  std::vector<BudgetRow> rows;
  {
    auto st = db.prepare(kBudgetRowsOfPeriod);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, year.fiscal_year_id, period->first_month, period->last_month);
    auto read = sql::read_rows<BudgetRow>(*st);
    if (!read) return fail(read.error());
    rows = std::move(*read);
  }
  std::unordered_map<std::string_view, std::string_view> kind_of;
  kind_of.reserve(out.accounts.size());
  for (const auto& account : out.accounts) kind_of.emplace(account.id, account.kind);
  // Rows of accounts outside the list (inactive, of another chart version)
  // are neither listed nor counted.
  for (auto& row : rows) {
    auto kind = kind_of.find(row.account_id);
    if (kind == kind_of.end()) continue;
    const bool counts = !is_balance_account_kind(kind->second) || row.month_key == period->last_month;
    if (counts) {
      auto [sum, inserted] = out.budgets.try_emplace(row.account_id, 0);
      auto added = checked_add(sum->second, row.amount_minor);
      if (!added) return fail(Failure(text::kBudgetTooLarge));
      sum->second = *added;
    }
    out.listed_budgets.push_back(
        MonthlyBudgetAmount{std::move(row.account_id), std::move(row.month_key), row.amount_minor});
  }
  return out;
}

Outcome<ReportingAccountBalance> account_balance(const ReportingAccount& account, const AccountPeriodTotals& totals,
                                                 const BudgetSums& budgets) {
  auto debited = checked_add(totals.opening_minor, totals.debit_minor);
  auto closing = debited ? checked_sub(*debited, totals.credit_minor) : std::nullopt;
  if (!closing) return fail(Failure(text::kBalanceTooLarge));
  std::optional<std::int64_t> actual = closing;
  if (account.kind == "revenue") actual = checked_sub(totals.credit_minor, totals.debit_minor);
  else if (account.kind == "expense") actual = checked_sub(totals.debit_minor, totals.credit_minor);
  if (!actual) return fail(Failure(text::kMovementTooLarge));
  const auto budget = budgets.find(account.id);
  const std::int64_t budget_minor = budget == budgets.end() ? 0 : budget->second;
  auto variance = checked_sub(*actual, budget_minor);
  if (!variance) return fail(Failure(text::kVarianceTooLarge));
  return ReportingAccountBalance{account.id,
                                 account.number,
                                 account.name,
                                 account.kind,
                                 totals.opening_minor,
                                 totals.debit_minor,
                                 totals.credit_minor,
                                 *closing,
                                 *actual,
                                 budget_minor,
                                 *variance,
                                 budget != budgets.end()};
}

}  // namespace vt::reporting
