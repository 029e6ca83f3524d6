#include "config/permissions.h"

#include <algorithm>

namespace vt::config {

bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool PermissionTables::allows(std::string_view operation, std::string_view window_label, PageOrigin origin) const {
  auto grant = granted.find(operation);
  if (grant == granted.end()) return false;
  if (origin != grant->second.context) return false;
  return std::any_of(grant->second.window_patterns.begin(), grant->second.window_patterns.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, window_label); });
}

PermissionTables permission_tables() {
  PermissionTables tables;
  // What this shell offers at all. Operations that no page needs (moving,
  // resizing, hiding or closing the window, exiting the process, emitting
  // events towards the back end) exist in the catalogue and stay ungranted.
  tables.catalogue = {
      {"event", {"event.listen", "event.unlisten", "event.emit"}},
      {"window", {"window.set_title", "window.set_size", "window.set_position", "window.hide", "window.close",
                  "window.set_decorations"}},
      {"updater", {"updater.check", "updater.download_and_install"}},
      {"process", {"process.restart", "process.exit"}},
  };
  for (std::string_view op : {kOpEventListen, kOpEventUnlisten, kOpWindowSetTitle, kOpUpdaterCheck,
                              kOpUpdaterDownloadAndInstall, kOpProcessRestart}) {
    tables.granted.emplace(std::string(op), Grant{PageOrigin::Local, {"main"}});
  }
  return tables;
}

}  // namespace vt::config
