// What the shell's objects (images, menus, tray icons) look like in GTK: the
// window's menu bar, popup menus, GtkStatusIcon tray icons, and GdkPixbuf
// for image files. The objects themselves live in platform::ShellObjects;
// after every call that may have changed them the widgets are drawn anew
// from them. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/shell_objects.h"
#include "shared/json_strict.h"

namespace vt::gtk {

// What the user chose in a menu or did with a tray icon reaches the page as
// these events (the page listens to them like to any other).
inline constexpr const char* kMenuEvent = "vantorine-menu-event";
inline constexpr const char* kTrayEvent = "vantorine-tray-event";

// Pixels of an image file: PNG, JPEG, BMP or ICO. An image whose declared
// sides exceed platform::kMaxShellImageSide is refused before its pixels are
// decoded.
std::expected<platform::ShellImage, std::string> decode_image(ByteView bytes);

class ShellWidgets {
 public:
  struct Hooks {
    // An event for the page.
    std::function<void(std::string_view event, nlohmann::ordered_json payload)> emit;
    // A predefined item's action ("copy", "quit", ...).
    std::function<void(const std::string& action)> run_predefined;
  };

  // `menu_slot` is the box at the top of `window` that takes the menu bar.
  ShellWidgets(GtkWidget* window, GtkWidget* menu_slot, Hooks hooks);
  ~ShellWidgets();
  ShellWidgets(const ShellWidgets&) = delete;
  ShellWidgets& operator=(const ShellWidgets&) = delete;

  // One image.*, menu.* or tray.* operation; nothing when `op` is none of them.
  std::optional<platform::ShellObjects::Answer> run(std::string_view op, const json::Object& body);
  // resources.close for one of the objects (false when it is none of them).
  bool close(std::int64_t rid);

  // What GTK shows now: the menu bar with its items, the open popup, the
  // tray icons (and whether a tray host shows them). For the self-test.
  nlohmann::ordered_json native_state() const;
  // The self-test's click: the first item of the menu bar's first submenu
  // is activated as a user's choice would activate it.
  void activate_first_item();

 private:
  struct Activation;
  void redraw(const std::optional<platform::MenuPopup>& wanted);
  void sync();
  GtkWidget* build_item(std::int64_t rid, GtkAccelGroup* accel, int depth);
  GtkWidget* build_menu(std::int64_t rid, GtkAccelGroup* accel, bool bar);
  void popup(const platform::MenuPopup& request, GdkEvent* trigger);
  void activated(std::int64_t rid, GtkWidget* item);
  void tray_clicked(std::int64_t rid, bool left);
  GdkPixbuf* pixbuf_of(const platform::ShellImage& image) const;

  GtkWidget* window_;
  GtkWidget* menu_slot_;
  Hooks hooks_;
  platform::ShellObjects objects_;
  GtkWidget* menu_bar_ = nullptr;
  std::optional<std::int64_t> shown_menu_;
  GtkAccelGroup* accel_ = nullptr;
  GtkWidget* popup_ = nullptr;
  std::optional<std::int64_t> popup_menu_;
  std::map<std::int64_t, GObject*> trays_;  // GtkStatusIcon, by the tray's rid
  bool building_ = false;                   // no activation while widgets are set up
};

}  // namespace vt::gtk
