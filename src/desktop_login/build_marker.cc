#include "desktop_login/build_marker.h"

#include "authorization/signed_authorization.h"
#include "config/login_settings.h"
#include "desktop_login/login_trace.h"

namespace vt {

Outcome<std::string> desktop_build_line(const DesktopLoginState& login, std::string_view public_key_text) {
  auto key = parse_verifying_key(public_key_text);
  if (!key) return std::unexpected(std::move(key.error()));
  if (login.login_origin.empty()) return std::unexpected(Failure::refused(kLoginOriginMissingText));
  return "VANTORINE_DESKTOP build=" + std::string(desktop_build_id()) + " keyId=" + std::string(kDesktopKeyId) +
         " publicKeyFingerprint=" + verifying_key_fingerprint(*key) + " loginOrigin=" + login.login_origin;
}

Outcome<void> print_desktop_build_marker(const DesktopLoginState& login) {
  auto line = desktop_build_line(login, configured_desktop_public_key());
  if (!line) return std::unexpected(std::move(line.error()));
  write_login_stderr_line(*line);
  return {};
}

}  // namespace vt
