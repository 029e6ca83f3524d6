// What the pages of the window may ask of the shell itself (window, events,
// updater, process). The application's own commands are not governed here:
// every page of the main window may call them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vt::config {

// Shell operations, by the names the script bridge sends.
inline constexpr std::string_view kOpEventListen = "event.listen";
inline constexpr std::string_view kOpEventUnlisten = "event.unlisten";
inline constexpr std::string_view kOpWindowSetTitle = "window.set_title";
inline constexpr std::string_view kOpUpdaterCheck = "updater.check";
inline constexpr std::string_view kOpUpdaterDownloadAndInstall = "updater.download_and_install";
inline constexpr std::string_view kOpProcessRestart = "process.restart";

// Where the calling page came from: only pages served from the embedded
// assets count as local; nothing is granted to a remote origin.
enum class PageOrigin { Local, Remote };

struct PermissionCollection {
  std::string name;                     // "window", "event", "updater", "process"
  std::vector<std::string> operations;  // every operation the shell offers there
};

struct Grant {
  PageOrigin context = PageOrigin::Local;
  std::vector<std::string> window_patterns;  // glob patterns of window labels
};

struct PermissionTables {
  std::vector<PermissionCollection> catalogue;
  std::map<std::string, Grant, std::less<>> granted;

  // An operation that is not granted, a window whose label matches none of
  // the grant's patterns, or a remote page are refused.
  bool allows(std::string_view operation, std::string_view window_label, PageOrigin origin) const;
};

// The one grant of this program: the operations the web interface uses, for
// the window "main" and local pages only.
PermissionTables permission_tables();

// Glob match with "*" (any run) and "?" (one character).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace vt::config
