// The workspace commands of the web interface: the active workspace, the
// tenants the authorization offers, the set-up state and the choice of
// another tenant. None needs an accounting permission: a user without read
// must still see where they are. Each takes the store lock and holds it
// through verification and reading.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/app_state.h"
#include "commands/command.h"
#include "shared/decode.h"
#include "shared/failure.h"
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

struct LocalWorkspaceStatus {
  std::string tenant_id;
  std::string display_name;
  std::string role;
  std::vector<std::string> accounting_permissions;  // as granted, token order
  std::optional<std::string> profile_display_name;
  std::optional<std::string> profile_email;

  static constexpr auto decoding() {
    using decode::field;
    using S = LocalWorkspaceStatus;
    return decode::record<S>("LocalWorkspaceStatus", decode::UnknownKeys::Reject, field("tenantId", &S::tenant_id),
                             field("displayName", &S::display_name), field("role", &S::role),
                             field("accountingPermissions", &S::accounting_permissions),
                             field("profileDisplayName", &S::profile_display_name),
                             field("profileEmail", &S::profile_email));
  }
};

struct LocalWorkspaceChoice {
  std::string tenant_id;
  std::string display_name;
  std::string role;
  bool is_active = false;

  static constexpr auto decoding() {
    using decode::field;
    using C = LocalWorkspaceChoice;
    return decode::record<C>("LocalWorkspaceChoice", decode::UnknownKeys::Reject, field("tenantId", &C::tenant_id),
                             field("displayName", &C::display_name), field("role", &C::role),
                             field("isActive", &C::is_active));
  }
};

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
Outcome<std::monostate> select_local_workspace(AppState& state, SelectLocalWorkspaceInput input);

void register_workspace_commands(CommandRegistry& registry);

}  // namespace vt
