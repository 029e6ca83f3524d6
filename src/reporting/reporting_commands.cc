#include "reporting/reporting_commands.h"

#include "commands/store_command.h"
#include "reporting/reporting_snapshot.h"

namespace vt {
namespace {

// The snapshot and the comparison read; the saves test "book" in their body
// (review stands in for it there) and then the granted book permission.
constexpr const Requirement& kReporting = requirement::kAccountingRead;

// The ledgers are written first: they hold more than their text (every line
// repeats its entry's texts), so the entries' text, written next, takes the
// room they free.
Outcome<Json> get_local_reporting_snapshot(Session& session, LocalReportingPeriodRequest request) {
  auto year = reporting::load_open_active_fiscal_year(session.db(), session.tenant_id());
  if (!year) return std::unexpected(std::move(year.error()));
  auto snapshot =
      reporting::build_reporting_snapshot(session.db(), session.tenant_id(), *year, request.from, request.to);
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return given_up_result_json_ahead(std::move(*snapshot), &LocalReportingSnapshot::ledgers);
}

Outcome<void> book_rule(const Session& session) {
  if (auto allowed = check_accounting_permission(session.access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  return {};
}

Outcome<void> save_local_monthly_budgets(Session& session, SaveLocalMonthlyBudgetsRequest request) {
  if (auto allowed = book_rule(session); !allowed) return allowed;
  return reporting::save_monthly_budgets(session.db(), session.access, request.values);
}

Outcome<void> save_local_annual_budgets(Session& session, SaveLocalAnnualBudgetsRequest request) {
  if (auto allowed = book_rule(session); !allowed) return allowed;
  return reporting::save_annual_budgets(session.db(), session.access, request.values);
}

Outcome<std::vector<BudgetComparisonRow>> get_local_budget_comparison(Session& session,
                                                                      LocalBudgetComparisonRequest request) {
  return reporting::build_budget_comparison(session.db(), session.tenant_id(), request.month_key);
}

}  // namespace

void register_reporting_commands(CommandRegistry& r) {
  r.add("get_local_reporting_snapshot",
        store_command<LocalReportingPeriodRequest>(kReporting, get_local_reporting_snapshot));
  r.add("save_local_monthly_budgets", store_command<SaveLocalMonthlyBudgetsRequest>(kReporting, save_local_monthly_budgets));
  r.add("save_local_annual_budgets", store_command<SaveLocalAnnualBudgetsRequest>(kReporting, save_local_annual_budgets));
  r.add("get_local_budget_comparison",
        store_command<LocalBudgetComparisonRequest>(kReporting, get_local_budget_comparison));
}

}  // namespace vt
