#include "config/permissions.h"

#include <algorithm>
#include <initializer_list>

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

const PermissionCollection* PermissionTables::collection(std::string_view name) const {
  auto found = std::find_if(catalogue.begin(), catalogue.end(), [&](const auto& c) { return c.name == name; });
  return found == catalogue.end() ? nullptr : &*found;
}

bool PermissionTables::allows(std::string_view operation, std::string_view window_label, PageOrigin origin) const {
  auto grants = granted.find(operation);
  if (grants == granted.end()) return false;
  return std::any_of(grants->second.begin(), grants->second.end(), [&](const Grant& grant) {
    return grant.context == origin &&
           std::any_of(grant.window_patterns.begin(), grant.window_patterns.end(),
                       [&](const std::string& pattern) { return glob_match(pattern, window_label); });
  });
}

namespace {

// One module of the shell: the operations of its default set, then the
// others it offers (granted to nobody unless named below).
struct Module {
  std::string_view name;
  std::initializer_list<std::string_view> defaults;
  std::initializer_list<std::string_view> others;
};

// The nine core modules, in the order of the grant.
const Module kCoreModules[] = {
    {"app",
     {"name", "version", "identifier", "packaging_type", "shell_version", "register_listener", "remove_listener",
      "supports_multiple_windows"},
     {"show", "hide", "set_theme", "default_window_icon", "data_store_identifiers", "remove_data_store"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}, {}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
    {"menu",
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
      "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
      "set_as_windows_menu", "set_as_help_menu", "is_checked", "set_checked", "set_icon"},
     {}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}, {}},
    {"resources", {"close"}, {}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_from_path", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_tooltip", "set_title", "set_visible", "set_temp_dir_path"},
     {}},
    {"webview",
     {"get_all", "position", "size", "toggle_devtools"},
     {"create", "close", "set_size", "set_position", "set_focus", "hide", "show", "set_zoom", "print", "reparent",
      "set_background_color", "clear_browsing_data"}},
    {"window",
     {"get_all", "inner_size", "outer_size", "inner_position", "outer_position", "scale_factor", "current_monitor",
      "primary_monitor", "available_monitors", "monitor_from_point", "cursor_position", "is_fullscreen",
      "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
      "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title", "theme",
      "activity_name", "scene_identifier", "toggle_maximize"},
     {"set_title", "set_size", "set_position", "set_min_size", "set_max_size", "center", "hide", "show", "close",
      "destroy", "set_decorations", "set_shadow", "minimize", "unminimize", "maximize", "unmaximize",
      "set_fullscreen", "set_focus", "set_resizable", "set_maximizable", "set_minimizable", "set_closable",
      "set_enabled", "set_always_on_top", "set_always_on_bottom", "set_visible_on_all_workspaces",
      "set_skip_taskbar", "set_icon", "set_theme", "set_content_protected", "set_cursor_icon",
      "set_cursor_position", "set_cursor_visible", "set_cursor_grab", "set_ignore_cursor_events",
      "start_dragging", "start_resize_dragging", "request_user_attention", "set_progress_bar", "set_badge_count",
      "create"}},
};

const Module kProcess{"process", {"exit", "restart"}, {}};
const Module kUpdater{"updater", {"check", "download", "install", "download_and_install"}, {}};

std::string operation_name(std::string_view module, std::string_view op) {
  return std::string(module) + "." + std::string(op);
}

std::string permission_suffix(std::string_view op) {
  std::string out(op);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

PermissionCollection collection_of(const Module& module) {
  PermissionCollection c;
  c.name = std::string(module.name);
  c.permissions.push_back(c.name + ":default");
  auto add = [&](std::string_view op, bool in_default) {
    c.operations.push_back(operation_name(module.name, op));
    if (in_default) c.default_set.push_back(c.operations.back());
    c.permissions.push_back(c.name + ":allow-" + permission_suffix(op));
    c.permissions.push_back(c.name + ":deny-" + permission_suffix(op));
  };
  for (std::string_view op : module.defaults) add(op, true);
  for (std::string_view op : module.others) add(op, false);
  return c;
}

}  // namespace

const std::vector<GrantedSet>& granted_sets() {
  static const std::vector<GrantedSet> sets = {
      {"app", "default", 8},    {"event", "default", 4},   {"image", "default", 5},
      {"menu", "default", 22},  {"path", "default", 8},    {"resources", "default", 1},
      {"tray", "default", 12},  {"webview", "default", 4}, {"window", "default", 28},
      {"window", "allow-set-title", 1}, {"process", "default", 2}, {"updater", "default", 4},
  };
  return sets;
}

PermissionTables permission_tables() {
  PermissionTables tables;
  PermissionCollection core;
  core.name = "core";
  core.permissions.push_back("core:default");
  for (const Module& module : kCoreModules) {
    tables.catalogue.push_back(collection_of(module));
    const auto& defaults = tables.catalogue.back().default_set;
    core.default_set.insert(core.default_set.end(), defaults.begin(), defaults.end());
  }
  tables.catalogue.push_back(std::move(core));
  tables.catalogue.push_back(collection_of(kProcess));
  tables.catalogue.push_back(collection_of(kUpdater));

  auto grant = [&](const std::string& op) {
    tables.granted[op].push_back(Grant{PageOrigin::Local, {"main"}, {}, false});
  };
  for (const GrantedSet& set : granted_sets()) {
    const PermissionCollection* c = tables.collection(set.collection);
    if (set.permission == "default") {
      for (const std::string& op : c->default_set) grant(op);
    } else {
      // "allow-<op>": the one operation that permission names.
      const std::string op = operation_name(set.collection, set.permission.substr(6));
      std::string wanted(op);
      std::replace(wanted.begin() + static_cast<std::ptrdiff_t>(set.collection.size()) + 1, wanted.end(), '-', '_');
      grant(wanted);
    }
  }
  return tables;
}

}  // namespace vt::config
