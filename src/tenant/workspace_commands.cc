#include "tenant/workspace_commands.h"

#include "authorization/active_workspace.h"
#include "authorization/signed_authorization.h"
#include "shared/accounting_error.h"
#include "commands/store_command.h"
#include "tenant/workspace.h"

namespace vt {

namespace {

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Before any local profile exists the authorization's name is all there is;
// it is also the name the user knows the tenant by.
Outcome<std::string> tenant_display_name(sql::Connection& db, const DesktopTenantAccess& tenant) {
  if (!is_blank(tenant.display_name)) return tenant.display_name;
  auto stored =
      sql::query_optional_text(db, "SELECT display_name FROM local_tenant_profiles WHERE tenant_id = ?1", tenant.tenant_id);
  if (!stored) return std::unexpected(stored.error());
  if (*stored && !is_blank(**stored)) return **stored;
  return tenant.tenant_id;
}

Outcome<LocalWorkspaceStatus> get_local_workspace_status(Session& session) {
  const auto& tenant = session.workspace.tenant();
  auto name = tenant_display_name(session.db(), tenant);
  if (!name) return std::unexpected(std::move(name.error()));
  return LocalWorkspaceStatus{session.workspace.tenant_id,           std::move(*name),
                              tenant.role,                           tenant.accounting_permissions,
                              session.workspace.authorization.name, session.workspace.authorization.email};
}

Outcome<std::vector<LocalWorkspaceChoice>> list_local_workspace_choices(Session& session) {
  std::vector<LocalWorkspaceChoice> choices;
  for (const auto& tenant : session.workspace.authorization.tenants) {
    auto name = tenant_display_name(session.db(), tenant);
    if (!name) return std::unexpected(std::move(name.error()));
    choices.push_back(
        {tenant.tenant_id, std::move(*name), tenant.role, tenant.tenant_id == session.workspace.tenant_id});
  }
  return choices;
}

Outcome<tenant::TenantSetupStatus> get_local_tenant_setup_status(Session& session) {
  return tenant::load_tenant_setup_status(session.db(), session.workspace.tenant_id);
}

}  // namespace

Outcome<std::monostate> select_local_workspace(AppState& state, SelectLocalWorkspaceInput input) {
  {
    auto store = state.store.lock();
    if (!store) return std::unexpected(std::move(store.error()));
    auto& db = (*store)->db;
    auto token = sql::query_optional_text(db, "SELECT entitlement FROM desktop_authorization WHERE tenant_id = ?1",
                                          input.tenant_id);
    if (!token) return std::unexpected(token.error());
    if (!*token) return std::unexpected(std::string(kTenantNotAuthorizedText));
    auto verified = verify_desktop_authorization(**token);
    if (!verified) return std::unexpected(rejection_text(verified.error()));
    if (verified->tenant(input.tenant_id) == nullptr) return std::unexpected(std::string(kTenantNotAuthorizedText));
    if (auto set = set_active_workspace(db, verified->user_id, input.tenant_id); !set) {
      return std::unexpected(std::move(set.error()));
    }
  }
  // A backup chosen for the previous workspace must not be restored into this one.
  clear_chosen_portable_backups(state);
  return std::monostate{};
}

void register_workspace_commands(CommandRegistry& registry) {
  using requirement::kSignedIn;
  registry.add("get_local_workspace_status", store_command<>(kSignedIn, get_local_workspace_status));
  registry.add("list_local_workspace_choices", store_command<>(kSignedIn, list_local_workspace_choices));
  registry.add("get_local_tenant_setup_status", store_command<>(kSignedIn, get_local_tenant_setup_status));
  registry.add("select_local_workspace", state_command<SelectLocalWorkspaceInput>({"input"}, select_local_workspace));
}

}  // namespace vt
