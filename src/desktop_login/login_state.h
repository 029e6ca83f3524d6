// The login-state part of the application state: where the maker's login
// service lives and the one browser login that may be running. Guarded by its
// own lock in AppState ("Desktop-Anmeldung ist gesperrt." when poisoned).
#pragma once

#include <memory>
#include <string>

namespace vt {

// One running browser login: PKCE verifier, state, the loopback listener and,
// once it arrived, the callback. Defined in desktop_login/browser_login.h.
class BrowserLogin;

struct DesktopLoginState {
  DesktopLoginState();
  explicit DesktopLoginState(std::string origin);
  DesktopLoginState(DesktopLoginState&&) noexcept;
  DesktopLoginState& operator=(DesktopLoginState&&) noexcept;
  ~DesktopLoginState();  // stops a running listener

  // https origin of the login service without path ("https://login.example");
  // also the issuer that signed authorizations must name.
  std::string login_origin;
  // At most one browser login; nothing at start and after it ended.
  std::unique_ptr<BrowserLogin> pending;
};

// The state of a fresh start: the configured login origin, no pending login.
DesktopLoginState new_desktop_login_state();

}  // namespace vt
