// Per-user folders of the platform.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vt::platform {

// Per-user local application data: $XDG_DATA_HOME, else $HOME/.local/share.
// Neither set (or empty) fails with "unknown path".
std::expected<std::filesystem::path, std::string> local_app_data_dir();

// Per-user configuration folder: $XDG_CONFIG_HOME, else $HOME/.config.
std::expected<std::filesystem::path, std::string> user_config_dir();

}  // namespace vt::platform
