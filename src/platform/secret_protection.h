// The one protection of secrets kept on disk (database key, attachment master
// keys, WBS connection keys), bound to the current user.
#pragma once

#include <expected>
#include <string>

#include "shared/bytes.h"

namespace vt {

inline constexpr std::string_view kDpapiProtectFailed = "Windows konnte den Datenbankschlüssel nicht schützen.";
inline constexpr std::string_view kDpapiUnprotectFailed = "Windows konnte den lokalen Datenbankschlüssel nicht öffnen.";

std::expected<Bytes, std::string> protect_with_dpapi(ByteView plain);
std::expected<Bytes, std::string> unprotect_with_dpapi(ByteView blob);

}  // namespace vt
