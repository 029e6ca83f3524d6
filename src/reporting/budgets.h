// Monthly budgets of the open active fiscal year: one signed amount per
// account and calendar month, stored in local_accounting_monthly_budgets
// (written only here; the snapshot reads the same rows). A month without a
// row has no budget, and no writer stores 0: an amount of 0 removes the row.
//
// Every value of a save is checked before the one transaction begins, so a
// refused save changes nothing; the save writes no audit row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "reporting/reporting_snapshot.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct BudgetMonthInput {
  std::string account_id;
  std::string month_key;  // "YYYY-MM"
  std::int64_t amount_minor = 0;  // 0 removes the month's budget

  static constexpr auto decoding() {
    using decode::field;
    using B = BudgetMonthInput;
    return decode::record<B>("BudgetMonthInput", decode::UnknownKeys::Reject, field("accountId", &B::account_id),
                             field("monthKey", &B::month_key), field("amountMinor", &B::amount_minor));
  }
};

struct AnnualBudgetInput {
  std::string account_id;
  std::int64_t amount_minor = 0;

  static constexpr auto decoding() {
    using decode::field;
    using A = AnnualBudgetInput;
    return decode::record<A>("AnnualBudgetInput", decode::UnknownKeys::Reject, field("accountId", &A::account_id),
                             field("amountMinor", &A::amount_minor));
  }
};

// One account's figures of one month beside its budget.
struct BudgetComparisonRow {
  std::string account_id;
  std::string month_key;
  std::int64_t actual_minor = 0;
  std::int64_t budget_minor = 0;
  std::int64_t variance_minor = 0;
  bool has_budget = false;

  bool operator==(const BudgetComparisonRow&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using R = BudgetComparisonRow;
    return decode::record<R>("BudgetComparisonRow", decode::UnknownKeys::Reject, field("accountId", &R::account_id),
                             field("monthKey", &R::month_key), field("actualMinor", &R::actual_minor),
                             field("budgetMinor", &R::budget_minor), field("varianceMinor", &R::variance_minor),
                             field("hasBudget", &R::has_budget));
  }
};

namespace reporting {

// Stores or removes exactly the given (account, month) pairs of the open
// active year, in order (a later value for the same pair wins). Needs the
// granted book permission itself (review does not stand in for it here).
Outcome<void> save_monthly_budgets(sql::Connection& db, const AccessContext& access,
                                   const std::vector<BudgetMonthInput>& values);

// Spreads each annual amount exactly over the twelve months of a year made
// of twelve whole calendar months, and saves the months as above (a month
// whose share is 0 loses its row).
Outcome<void> save_annual_budgets(sql::Connection& db, const AccessContext& access,
                                  const std::vector<AnnualBudgetInput>& values);

// The twelve shares of an annual amount, the first month of the fiscal year
// first: q = floor(A / 12), r = A − 12q (0 ≤ r ≤ 11, for every A including
// INT64_MIN); the first r months get q + 1, the others q. They add up to A.
std::array<std::int64_t, 12> split_annual_budget(std::int64_t annual_minor);

// One row per active account of the open active year for one month inside
// it, from the snapshot of that month (every stored row of the month counts,
// balance accounts included).
Outcome<std::vector<BudgetComparisonRow>> build_budget_comparison(sql::Connection& db, std::string_view tenant_id,
                                                                  std::string_view month_key);

// The snapshot of `from` to `to` of the tenant's open active year.
Outcome<LocalReportingSnapshot> build_month_reporting_snapshot(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view from, std::string_view to);

}  // namespace reporting
}  // namespace vt
