#include "authorization/authorization_commands.h"

#include <chrono>

#include "authorization/active_workspace.h"
#include "authorization/desktop_session.h"
#include "authorization/signed_authorization.h"
#include "desktop_login/browser_login.h"
#include "config/login_settings.h"
#include "desktop_login/login_trace.h"
#include "shared/startup_trace.h"
#include "shared/time.h"

namespace vt {

namespace {

std::string trimmed(const std::string& s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The failure of a step under the command's own sentence, its kind kept.
Failure under(const char* prefix, Failure failure) {
  failure.text.insert(0, prefix);
  return failure;
}

DesktopAuthorizationStatus not_valid(std::string message) {
  DesktopAuthorizationStatus status;
  status.message = std::move(message);
  return status;
}

}  // namespace

void to_json(Json& j, const DesktopAuthorizationStatus& s) {
  j = Json::object();
  j["valid"] = s.valid;
  j["userId"] = s.user_id ? Json(*s.user_id) : Json(nullptr);
  j["tenantId"] = s.tenant_id ? Json(*s.tenant_id) : Json(nullptr);
  j["role"] = s.role ? Json(*s.role) : Json(nullptr);
  j["expiresAt"] = s.expires_at ? Json(*s.expires_at) : Json(nullptr);
  j["message"] = s.message ? Json(*s.message) : Json(nullptr);
}

void to_json(Json& j, const EffectiveDesktopAccess& a) {
  j = Json::object();
  j["tenantId"] = a.tenant_id;
  j["role"] = a.role;
  j["accountingPermissions"] = a.accounting_permissions;
}

Outcome<std::monostate> store_desktop_authorization(AppState& state, AuthorizationInput input) {
  {
    auto store = state.store.lock();
    if (!store) return std::unexpected(std::move(store.error()));
    auto verified = verify_desktop_authorization(input.entitlement);
    if (!verified) return std::unexpected(Failure::refused(rejection_text(verified.error())));
    std::string active = input.tenant_id ? trimmed(*input.tenant_id) : std::string();
    if (active.empty()) active = verified->tenants.front().tenant_id;
    std::vector<std::string> granted;
    for (const auto& t : verified->tenants) granted.push_back(t.tenant_id);
    if (!verified->tenant(active)) return std::unexpected(Failure::refused(kActiveTenantNotGrantedText));
    auto stored = store_desktop_session((*store)->db, verified->user_id, active, input.entitlement, granted);
    wipe(input.entitlement.data(), input.entitlement.size());
    if (!stored) return std::unexpected(under(kStoreAuthorizationFailedPrefix, std::move(stored.error())));
  }
  // A new sign-in invalidates every backup chosen for a restore.
  clear_chosen_portable_backups(state);
  return std::monostate{};
}

Outcome<DesktopAuthorizationStatus> get_desktop_authorization_status(AppState& state) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  startup_trace("START authorization status");
  startup_trace("START authorization load");
  auto row = load_active_workspace_authorization((*store)->db);
  if (!row) return std::unexpected(std::move(row.error()));
  startup_trace("END authorization load");
  startup_trace("START authorization public key");
  if (!*row) {
    startup_trace("Authorization load: none");
    return not_valid(kSignInRequiredText);
  }
  auto key = embedded_verifying_key();
  startup_trace("END authorization public key");
  startup_trace("START authorization signature verification");
  std::expected<DesktopAuthorization, AuthorizationRejection> verified =
      key ? verify_desktop_authorization((*row)->authorization, *key, configured_login_origin(), now())
          : std::unexpected(AuthorizationRejection::Signature);
  startup_trace("Authorization done");
  if (!verified) {
    write_login_stderr_line("VERIFY desktop authorization rejected: " + std::string(rejection_code(verified.error())));
    return not_valid(rejection_text(verified.error()));
  }
  const auto* tenant = verified->tenant((*row)->tenant_id);
  if (verified->user_id != (*row)->user_id || tenant == nullptr) return not_valid(kWorkspaceInvalidText);
  DesktopAuthorizationStatus status;
  status.valid = true;
  status.user_id = verified->user_id;
  status.tenant_id = tenant->tenant_id;
  status.role = tenant->role;
  status.expires_at = rfc3339_millis_utc(SystemTime{std::chrono::seconds{verified->expires_at}});
  return status;
}

Outcome<EffectiveDesktopAccess> get_effective_desktop_access(Session& session) {
  const auto& workspace = session.workspace;
  return EffectiveDesktopAccess{workspace.tenant_id, workspace.tenant().role, workspace.tenant().accounting_permissions};
}

Outcome<std::monostate> end_local_desktop_session(AppState& state) {
  {
    auto login = state.login.lock();
    if (!login) return std::unexpected(std::move(login.error()));
    (*login)->pending.reset();
  }
  {
    auto store = state.store.lock();
    if (!store) return std::unexpected(std::move(store.error()));
    auto cleared = clear_desktop_session((*store)->db);
    if (!cleared) return std::unexpected(under(kEndSessionFailedPrefix, std::move(cleared.error())));
  }
  clear_chosen_portable_backups(state);
  return std::monostate{};
}

}  // namespace vt
