// The default accounts of a fiscal year by key, and the account role each
// requires: used by the account roles (accounts/) and by the copy of a
// year's configuration.
#pragma once

#include <optional>
#include <string_view>

namespace vt {

// The five default keys each require the role of the same name.
std::optional<std::string_view> required_role_for_default_key(std::string_view default_key);

}  // namespace vt
