// The reports' four commands: the snapshot of a period, the two budget
// saves and the budget comparison of a month. Each holds the store lock for
// its whole run and requires the accounting read rule (read or review); the
// saves then need the book rule and, inside the save, the granted book
// permission itself. Their requests refuse keys they do not list, repeated
// keys and missing keys, at every level.
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"
#include "reporting/budgets.h"
#include "shared/decode.h"

namespace vt {

struct LocalReportingPeriodRequest {
  std::string from;
  std::string to;
  static constexpr auto decoding() {
    using R = LocalReportingPeriodRequest;
    return decode::record<R>("LocalReportingPeriodRequest", decode::UnknownKeys::Reject,
                             decode::field("from", &R::from), decode::field("to", &R::to));
  }
};

struct SaveLocalMonthlyBudgetsRequest {
  std::vector<BudgetMonthInput> values;
  static constexpr auto decoding() {
    using R = SaveLocalMonthlyBudgetsRequest;
    return decode::record<R>("SaveLocalMonthlyBudgetsRequest", decode::UnknownKeys::Reject,
                             decode::field("values", &R::values));
  }
};

struct SaveLocalAnnualBudgetsRequest {
  std::vector<AnnualBudgetInput> values;
  static constexpr auto decoding() {
    using R = SaveLocalAnnualBudgetsRequest;
    return decode::record<R>("SaveLocalAnnualBudgetsRequest", decode::UnknownKeys::Reject,
                             decode::field("values", &R::values));
  }
};

struct LocalBudgetComparisonRequest {
  std::string month_key;
  static constexpr auto decoding() {
    using R = LocalBudgetComparisonRequest;
    return decode::record<R>("LocalBudgetComparisonRequest", decode::UnknownKeys::Reject,
                             decode::field("monthKey", &R::month_key));
  }
};

void register_reporting_commands(CommandRegistry& registry);

}  // namespace vt
