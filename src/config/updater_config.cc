#include "config/updater_config.h"

#include "config/build_settings.h"

namespace vt::config {

UpdaterSettings updater_settings() {
  return UpdaterSettings{{VANTORINE_UPDATE_ENDPOINT}, VANTORINE_UPDATER_PUBKEY, "passive"};
}

nlohmann::ordered_json updater_settings_json(const UpdaterSettings& settings) {
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  entry["endpoints"] = settings.endpoints;
  entry["pubkey"] = settings.pubkey;
  entry["windows"] = {{"installMode", settings.windows_install_mode}};
  return entry;
}

std::expected<UpdaterSettings, std::string> read_updater_settings(const nlohmann::ordered_json& entry) {
  if (!entry.is_object() || entry.size() != 3) return std::unexpected(std::string("updater settings: not an object of three members"));
  auto endpoints = entry.find("endpoints");
  auto pubkey = entry.find("pubkey");
  auto windows = entry.find("windows");
  if (endpoints == entry.end() || !endpoints->is_array() || endpoints->empty()) {
    return std::unexpected(std::string("updater settings: endpoints missing"));
  }
  if (pubkey == entry.end() || !pubkey->is_string()) return std::unexpected(std::string("updater settings: pubkey missing"));
  if (windows == entry.end() || !windows->is_object() || !windows->contains("installMode") ||
      !windows->at("installMode").is_string()) {
    return std::unexpected(std::string("updater settings: windows.installMode missing"));
  }
  UpdaterSettings settings;
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string()) return std::unexpected(std::string("updater settings: endpoint is not a text"));
    settings.endpoints.push_back(endpoint.get<std::string>());
  }
  settings.pubkey = pubkey->get<std::string>();
  settings.windows_install_mode = windows->at("installMode").get<std::string>();
  return settings;
}

}  // namespace vt::config
