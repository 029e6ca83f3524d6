// The start-up step after the login state exists: tests the embedded key
// that verifies signed authorizations and writes the build line
//   VANTORINE_DESKTOP build=<id> keyId=desktop-1 publicKeyFingerprint=<hex> loginOrigin=<origin>
// to standard error. Without a usable key the start ends with the key test's
// message and no line is written.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "desktop_login/login_state.h"
#include "shared/failure.h"

namespace vt {

inline constexpr const char* kLoginOriginMissingText =
    "Der Anmeldedienst für Desktop-Berechtigungen ist nicht konfiguriert.";

// The line for that key text (unpadded base64url), or the key test's message.
Outcome<std::string> desktop_build_line(const DesktopLoginState& login, std::string_view public_key_text);

// With the embedded key; writes the line on success.
Outcome<void> print_desktop_build_marker(const DesktopLoginState& login);

}  // namespace vt
