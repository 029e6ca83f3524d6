// Settings of the self-updater: the one "updater" entry of the plug-in
// settings in the built-in configuration.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt::config {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // exactly one: the stable release description
  std::string pubkey;                  // Base64 of a minisign public-key file
  std::string windows_install_mode;    // "passive"
};

// The settings of this build.
UpdaterSettings updater_settings();

// {"endpoints": [...], "pubkey": "...", "windows": {"installMode": "passive"}}
nlohmann::ordered_json updater_settings_json(const UpdaterSettings& settings);

// Reads the entry back; anything but that exact shape is refused.
std::expected<UpdaterSettings, std::string> read_updater_settings(const nlohmann::ordered_json& entry);

}  // namespace vt::config
