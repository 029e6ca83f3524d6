#include "config/login_settings.h"

#if __has_include("desktop_build_id.h")
#include "desktop_build_id.h"
#endif

#ifndef VANTORINE_LOGIN_ORIGIN
#define VANTORINE_LOGIN_ORIGIN ""
#endif
#ifndef VANTORINE_DESKTOP_PUBLIC_KEY
#define VANTORINE_DESKTOP_PUBLIC_KEY ""
#endif
#ifndef VANTORINE_BUILD_ID
#define VANTORINE_BUILD_ID "0"
#endif

namespace vt {

std::string_view configured_login_origin() { return VANTORINE_LOGIN_ORIGIN; }
std::string_view configured_desktop_public_key() { return VANTORINE_DESKTOP_PUBLIC_KEY; }
std::string_view desktop_build_id() { return VANTORINE_BUILD_ID; }

}  // namespace vt
