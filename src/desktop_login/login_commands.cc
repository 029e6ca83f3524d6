#include "desktop_login/login_commands.h"

#include "authorization/authorization_commands.h"
#include "commands/store_command.h"
#include "desktop_login/login_trace.h"
#include "shared/time.h"

namespace vt {

namespace {

Json optional_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

Outcome<std::monostate> begin_login(AppHandle& app, AppState& state, bool other_account) {
  auto login = state.login.lock();
  if (!login) return std::unexpected(std::move(login.error()));
  (*login)->pending.reset();
  auto started = BrowserLogin::start((*login)->login_origin, other_account);
  if (!started) return std::unexpected(std::move(started.error()));
  if (!app.open_url((*started)->authorize_url())) return std::unexpected(Failure::refused(kBrowserOpenFailedText));
  (*login)->pending = std::move(*started);
  return std::monostate{};
}

}  // namespace

void to_json(Json& j, const LoginCallback& c) {
  j = Json::object();
  j["code"] = optional_text(c.code);
  j["codeVerifier"] = optional_text(c.code_verifier);
  j["redirectUri"] = optional_text(c.redirect_uri);
  j["tokenEndpoint"] = optional_text(c.token_endpoint);
  j["error"] = optional_text(c.error);
}

Outcome<std::monostate> begin_desktop_login(AppHandle& app, AppState& state) {
  return begin_login(app, state, false);
}

Outcome<std::monostate> begin_desktop_login_for_other_account(AppHandle& app, AppState& state) {
  return begin_login(app, state, true);
}

Outcome<std::monostate> cancel_desktop_login(AppState& state) {
  auto login = state.login.lock();
  if (!login) return std::unexpected(std::move(login.error()));
  (*login)->pending.reset();
  return std::monostate{};
}

Outcome<std::optional<LoginCallback>> take_desktop_login_callback(AppState& state) {
  auto login = state.login.lock();
  if (!login) return std::unexpected(std::move(login.error()));
  if (!(*login)->pending) return std::optional<LoginCallback>{};
  auto result = (*login)->pending->result(now());
  if (result) (*login)->pending.reset();
  return result;
}

Outcome<std::monostate> desktop_login_trace(std::string marker) {
  write_login_stderr_line(login_trace_line(marker));
  return std::monostate{};
}

void register_desktop_login_commands(CommandRegistry& registry) {
  registry.add("get_effective_desktop_access",
               store_command<>(requirement::kSignedIn, get_effective_desktop_access));
  registry.add("begin_desktop_login",
               app_state_command<>({}, [](AppHandle& a, AppState& s) { return begin_desktop_login(a, s); }));
  registry.add("begin_desktop_login_for_other_account", app_state_command<>({}, [](AppHandle& a, AppState& s) {
                 return begin_desktop_login_for_other_account(a, s);
               }));
  registry.add("cancel_desktop_login", state_command<>({}, [](AppState& s) { return cancel_desktop_login(s); }));
  registry.add("take_desktop_login_callback",
               state_command<>({}, [](AppState& s) { return take_desktop_login_callback(s); }));
  registry.add("desktop_login_trace",
               stateless_command<std::string>({"marker"}, [](std::string m) { return desktop_login_trace(std::move(m)); }));
  registry.add("store_desktop_authorization",
               state_command<AuthorizationInput>({"input"}, [](AppState& s, AuthorizationInput i) {
                 return store_desktop_authorization(s, std::move(i));
               }));
  registry.add("get_desktop_authorization_status",
               state_command<>({}, [](AppState& s) { return get_desktop_authorization_status(s); }));
  registry.add("end_local_desktop_session",
               state_command<>({}, [](AppState& s) { return end_local_desktop_session(s); }));
}

}  // namespace vt
