#include "reporting/dashboard_commands.h"

#include <cstdint>

#include "commands/store_command.h"
#include "reporting/dashboard.h"

namespace vt {
namespace {

// The verified workspace with read or review on the tenant: a reviewer sees
// the dashboard, and the save tests the read permission itself.
constexpr const Requirement& kDashboard = requirement::kTenantRead;

Outcome<LocalAccountingDashboard> get_local_accounting_dashboard(Session& session, std::int32_t year,
                                                                 std::uint8_t month) {
  return reporting::build_accounting_dashboard(session.db(), session.tenant_id(), year, month);
}

Outcome<std::vector<LocalDashboardWidgetPreference>> get_local_dashboard_preferences(Session& session) {
  return reporting::load_dashboard_preferences(session.db(), session.tenant_id(), session.user_id());
}

Outcome<void> save_local_dashboard_preferences(Session& session, SaveDashboardPreferencesInput input) {
  return reporting::replace_dashboard_preferences(session.db(), session.access, input.preferences);
}

}  // namespace

void register_dashboard_commands(CommandRegistry& r) {
  r.add("get_local_accounting_dashboard",
        store_command<std::int32_t, std::uint8_t>(kDashboard, {"year", "month"}, get_local_accounting_dashboard));
  r.add("get_local_dashboard_preferences", store_command<>(kDashboard, get_local_dashboard_preferences));
  r.add("save_local_dashboard_preferences",
        store_command<SaveDashboardPreferencesInput>(kDashboard, "input", save_local_dashboard_preferences));
}

}  // namespace vt
