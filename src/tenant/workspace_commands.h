// The workspace commands of the web interface: the active workspace, the
// tenants the authorization offers, the set-up state and the choice of
// another tenant. None needs an accounting permission: a user without read
// must still see where they are. Each takes the store lock and holds it
// through verification and reading.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command.h"
#include "shared/decode.h"
#include "commands/app_state.h"
#include "tenant/setup_status.h"

namespace vt {

inline constexpr const char* kTenantNotAuthorizedText =
    "Für diesen Mandanten liegt keine gültige Desktop-Berechtigung vor.";

struct SelectLocalWorkspaceInput {
  std::string tenant_id;

  static constexpr auto decoding() {
    return decode::record<SelectLocalWorkspaceInput>("SelectLocalWorkspaceInput", decode::UnknownKeys::Ignore,
                                                     decode::field("tenantId", &SelectLocalWorkspaceInput::tenant_id));
  }
};

// JSON {tenantId, displayName, role, accountingPermissions, profileDisplayName, profileEmail}.
struct LocalWorkspaceStatus {
  std::string tenant_id;
  std::string display_name;
  std::string role;
  std::vector<std::string> accounting_permissions;  // as granted, token order
  std::optional<std::string> profile_display_name;
  std::optional<std::string> profile_email;
};
void to_json(nlohmann::ordered_json& out, const LocalWorkspaceStatus& status);

// JSON {tenantId, displayName, role, isActive}.
struct LocalWorkspaceChoice {
  std::string tenant_id;
  std::string display_name;
  std::string role;
  bool is_active = false;
};
void to_json(nlohmann::ordered_json& out, const LocalWorkspaceChoice& choice);

// Registered: the active workspace verified now (`get_local_workspace_status`:
// the tenant's name is the one the authorization gives, else the local
// profile's, else the tenant id), every tenant of the verified authorization
// in its order (`list_local_workspace_choices`), the active tenant's set-up
// state (`get_local_tenant_setup_status`), and the choice of a workspace:
//
// Verifies the chosen tenant's stored authorization now and makes that
// tenant the token user's active workspace; afterwards (store released) the
// chosen restore backups are dropped. A tenant without a stored
// authorization, or one its token does not grant: kTenantNotAuthorizedText;
// an invalid or expired token: its rejection text. Nothing changes then.
std::expected<std::monostate, std::string> select_local_workspace(AppState& state, SelectLocalWorkspaceInput input);

void register_workspace_commands(CommandRegistry& registry);

}  // namespace vt
