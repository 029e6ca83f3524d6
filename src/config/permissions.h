// What the pages of the window may ask of the shell itself (application
// information, events, images, menus, paths, resources, tray, web view,
// window, the process service and the self-updater). The application's own
// commands are not governed here: every page of the main window may call
// them, and the tables name none of them.
//
// Two tables, built once with the application context and never changed:
//   - the catalogue: one collection per shell module, one for the shell core
//     as a whole (the union of the nine modules' default sets), one for the
//     process service and one for the self-updater; each with its default
//     set and, for every operation, one allowing and one denying permission;
//   - the granted operations: operation name -> its grant records (exactly
//     one each: local pages, the window pattern "main", no web view named, no
//     scope). Nothing is denied and there are no scopes.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vt::config {

// Shell operations, by the names the script bridge sends ("<module>.<name>").
inline constexpr std::string_view kOpEventListen = "event.listen";
inline constexpr std::string_view kOpEventUnlisten = "event.unlisten";
inline constexpr std::string_view kOpEventEmit = "event.emit";
inline constexpr std::string_view kOpEventEmitTo = "event.emit_to";
inline constexpr std::string_view kOpWindowSetTitle = "window.set_title";
inline constexpr std::string_view kOpWindowToggleMaximize = "window.toggle_maximize";
inline constexpr std::string_view kOpUpdaterCheck = "updater.check";
inline constexpr std::string_view kOpUpdaterDownload = "updater.download";
inline constexpr std::string_view kOpUpdaterInstall = "updater.install";
inline constexpr std::string_view kOpUpdaterDownloadAndInstall = "updater.download_and_install";
inline constexpr std::string_view kOpProcessExit = "process.exit";
inline constexpr std::string_view kOpProcessRestart = "process.restart";
inline constexpr std::string_view kOpResourcesClose = "resources.close";

// Where the calling page came from: only pages served from the embedded
// assets count as local; nothing is granted to a remote origin.
enum class PageOrigin { Local, Remote };

struct PermissionCollection {
  std::string name;                      // "app", "event", ..., "core", "process", "updater"
  std::vector<std::string> default_set;  // operation names
  std::vector<std::string> operations;   // every operation of the collection (empty for "core")
  // "<name>:default", then "<name>:allow-<op>" and "<name>:deny-<op>" for
  // every operation (the operation's name after the module, '_' as '-').
  std::vector<std::string> permissions;
};

struct Grant {
  PageOrigin context = PageOrigin::Local;
  std::vector<std::string> window_patterns;  // glob patterns of window labels
  std::vector<std::string> webviews;         // none named: every web view of a matching window
  bool scoped = false;                       // no scope
};

struct PermissionTables {
  std::vector<PermissionCollection> catalogue;
  std::map<std::string, std::vector<Grant>, std::less<>> granted;

  const PermissionCollection* collection(std::string_view name) const;
  // An operation that is not granted, a window whose label matches none of
  // the grant's patterns, or a remote page are refused.
  bool allows(std::string_view operation, std::string_view window_label, PageOrigin origin) const;
};

// One row of the grant: a permission set and how many operations it brings.
struct GrantedSet {
  std::string_view collection;
  std::string_view permission;  // "default" or "allow-set-title"
  std::size_t operations;
};
// The twelve granted sets in their order (99 operations together).
const std::vector<GrantedSet>& granted_sets();

// The one grant of this program, for the window "main" and local pages only.
PermissionTables permission_tables();

// Glob match with "*" (any run) and "?" (one character).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace vt::config
