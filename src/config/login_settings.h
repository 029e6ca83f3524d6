// Build settings of the desktop login (cmake/settings/login.cmake).
#pragma once

#include <string_view>

namespace vt {

// The login service's origin; also the issuer of signed authorizations.
std::string_view configured_login_origin();
// The verifying public key as unpadded base64url of its 32 bytes; empty when
// the build was given none.
std::string_view configured_desktop_public_key();
// "1.2.1" or "1.2.1+<short commit>".
std::string_view desktop_build_id();

}  // namespace vt
