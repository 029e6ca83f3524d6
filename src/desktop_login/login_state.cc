#include "desktop_login/login_state.h"

#include <utility>

#include "desktop_login/browser_login.h"
#include "config/login_settings.h"

namespace vt {

DesktopLoginState::DesktopLoginState() = default;
DesktopLoginState::DesktopLoginState(std::string origin) : login_origin(std::move(origin)) {}
DesktopLoginState::DesktopLoginState(DesktopLoginState&&) noexcept = default;
DesktopLoginState& DesktopLoginState::operator=(DesktopLoginState&&) noexcept = default;
DesktopLoginState::~DesktopLoginState() = default;

DesktopLoginState new_desktop_login_state() { return DesktopLoginState(std::string(configured_login_origin())); }

}  // namespace vt
