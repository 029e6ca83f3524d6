// The configuration built into the program: product, version, identifier,
// the main window, the updater's settings, the permission tables and the
// embedded web assets, assembled once at start-up into one record that the
// window owns until exit. There is no settings file.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/asset_table.h"
#include "config/permissions.h"
#include "config/window_icon.h"

namespace vt::config {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the "-"
  std::string build;        // without the "+"; ignored when comparing

  static std::expected<SemanticVersion, std::string> parse(std::string_view text);
  std::string text() const;
  // Precedence as semantic versioning orders it (a pre-release sorts before
  // its release; build metadata does not count).
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

struct Url {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  std::string path;
  std::string text() const;
  static std::expected<Url, std::string> parse(std::string_view text);
};

struct LogicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct WindowConfig {
  std::string label;
  std::string start_page;  // path in the embedded assets
  std::string title;
  LogicalSize inner_size;
  LogicalSize min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  bool centered = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool file_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool javascript_enabled = true;
  bool private_browsing = false;
  bool autofill_enabled = true;
};

struct Configuration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  Url development_server;             // used only by a development build
  std::string frontend_dist;          // build-time source of the asset table
  std::vector<std::string> bundle_icons;
  nlohmann::ordered_json plugins;     // plug-in name -> settings; exactly "updater"
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct ApplicationContext {
  Configuration config;
  PackageInfo package;
  AssetTable assets;
  WindowIcon default_window_icon;
  bool tray_icon = false;
  PermissionTables permissions;

  const WindowConfig* window(std::string_view label) const;
};

inline constexpr std::string_view kProductName = "Vantorine";
inline constexpr std::string_view kMainWindowLabel = "main";

// The production application identifier compiled into the program.
std::string_view production_identifier();
// The identifier of this build's configuration.
std::string_view configured_identifier();
bool is_production_identifier(std::string_view identifier);
// True only in a build configured as a development build.
bool is_development_build();

// Builds the record from the built-in data and the given table; reads
// nothing from outside the program. Fails only if a built-in text does not
// parse (a build fault).
std::expected<ApplicationContext, std::string> application_context(AssetTable assets);

}  // namespace vt::config
