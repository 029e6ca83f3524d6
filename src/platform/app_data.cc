#include "platform/app_data.h"

#include <cstdlib>

namespace vt::platform {
namespace {

std::expected<std::filesystem::path, std::string> xdg_dir(const char* var, const char* home_suffix) {
  const char* xdg = std::getenv(var);
  if (xdg != nullptr && xdg[0] != '\0') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / home_suffix;
  return std::unexpected(std::string("unknown path"));
}

}  // namespace

std::expected<std::filesystem::path, std::string> local_app_data_dir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> user_config_dir() {
  return xdg_dir("XDG_CONFIG_HOME", ".config");
}

}  // namespace vt::platform
