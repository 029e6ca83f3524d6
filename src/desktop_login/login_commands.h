// The nine commands of the desktop login and access control.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "commands/command.h"
#include "desktop_login/browser_login.h"
#include "commands/app_state.h"

namespace vt {

inline constexpr const char* kBrowserOpenFailedText = "Der Browser für die Desktop-Anmeldung konnte nicht geöffnet werden.";

void to_json(Json& j, const LoginCallback& callback);

// Ends any running login first, then opens the system browser at the
// authorize page and starts the listener.
Outcome<std::monostate> begin_desktop_login(AppHandle& app, AppState& state);
Outcome<std::monostate> begin_desktop_login_for_other_account(AppHandle& app, AppState& state);
Outcome<std::monostate> cancel_desktop_login(AppState& state);
// Nothing while no callback arrived; else the callback, which ends the login.
Outcome<std::optional<LoginCallback>> take_desktop_login_callback(AppState& state);
Outcome<std::monostate> desktop_login_trace(std::string marker);

void register_desktop_login_commands(CommandRegistry& registry);

}  // namespace vt
