// Bodies of the commands that store, report and end the local sign-in.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/command.h"
#include "commands/app_state.h"

namespace vt {

// Argument `input` of store_desktop_authorization: the token service's
// answer, passed through as it came (unknown keys ignored).
struct AuthorizationInput {
  std::string entitlement;
  std::optional<std::string> tenant_id;
  static constexpr auto decoding() {
    return decode::record<AuthorizationInput>("AuthorizationInput", decode::UnknownKeys::Ignore,
                                              decode::field("entitlement", &AuthorizationInput::entitlement),
                                              decode::field("tenantId", &AuthorizationInput::tenant_id));
  }
};

struct DesktopAuthorizationStatus {
  bool valid = false;
  std::optional<std::string> user_id;
  std::optional<std::string> tenant_id;
  std::optional<std::string> role;
  std::optional<std::string> expires_at;  // rfc3339_millis_utc of `exp`
  std::optional<std::string> message;     // why not valid
};
void to_json(Json& j, const DesktopAuthorizationStatus& status);

struct EffectiveDesktopAccess {
  std::string tenant_id;
  std::string role;
  std::vector<std::string> accounting_permissions;  // token order
};
void to_json(Json& j, const EffectiveDesktopAccess& access);

inline constexpr const char* kStoreAuthorizationFailedPrefix = "Die Desktop-Berechtigung konnte nicht gespeichert werden: ";
inline constexpr const char* kEndSessionFailedPrefix = "Die lokale Desktop-Sitzung konnte nicht beendet werden: ";

// Each answers its failure with the text shown; a stored sign-in that could
// not be written or deleted keeps its kind behind the prefix above.

Outcome<std::monostate> store_desktop_authorization(AppState& state, AuthorizationInput input);
Outcome<DesktopAuthorizationStatus> get_desktop_authorization_status(AppState& state);
Outcome<EffectiveDesktopAccess> get_effective_desktop_access(Session& session);
Outcome<std::monostate> end_local_desktop_session(AppState& state);

}  // namespace vt
