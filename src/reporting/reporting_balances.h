// The account rows of a snapshot: the period's checks, the year's active
// accounts in report order, the budget rows of the period with the budget
// rule, and one account's balance from its totals. The snapshot
// (reporting/reporting_snapshot.h) adds ledgers and entries; the balances
// alone serve where only the account rows are needed.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reporting/reporting_snapshot.h"

namespace vt::reporting {

// One active account of the year's chart.
struct ReportingAccount {
  std::string id, number, name, kind;
  static constexpr auto columns() {
    return sql::columns(&ReportingAccount::id, &ReportingAccount::number, &ReportingAccount::name,
                        &ReportingAccount::kind);
  }
};

// The counted budget sum of each account that has one.
using BudgetSums = std::unordered_map<std::string, std::int64_t>;

struct AccountRows {
  std::vector<ReportingAccount> accounts;            // kind rank, number as integer, number as text
  std::vector<MonthlyBudgetAmount> listed_budgets;   // the period's rows of these accounts
  BudgetSums budgets;
};

// The snapshot's steps up to its accounts loop: tenant, period texts, order,
// year bounds, the accounts and the budget rows of the period's months. A
// balance kind counts only the rows of the period's last month.
Outcome<AccountRows> prepare_account_rows(sql::Connection& db, std::string_view tenant_id,
                                          const TenantFiscalYear& year, std::string_view from, std::string_view to);

// The account's row from its totals: closing, actual, budget and variance,
// each step tested for overflow.
Outcome<ReportingAccountBalance> account_balance(const ReportingAccount& account, const AccountPeriodTotals& totals,
                                                 const BudgetSums& budgets);

// The snapshot's `accounts` alone (no ledgers, no entries), by the grouped
// statement or one account at a time; the failures are those of the
// snapshot's steps up to its accounts, without the ledger's.
Outcome<std::vector<ReportingAccountBalance>> build_reporting_balances(sql::Connection& db, std::string_view tenant_id,
                                                                       const TenantFiscalYear& year,
                                                                       std::string_view from, std::string_view to);
Outcome<std::vector<ReportingAccountBalance>> build_reporting_balances_account_by_account(
    sql::Connection& db, std::string_view tenant_id, const TenantFiscalYear& year, std::string_view from,
    std::string_view to);

}  // namespace vt::reporting
