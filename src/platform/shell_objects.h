// The objects a page makes through the window's shell: images, native menus
// and their items, tray icons. Each is a resource with a number (`rid`) that
// the page names in later calls and gives back with resources.close.
//
// This is the window-free half: the objects, their arguments and answers.
// The window (src/platform/gtk/) draws them with GTK after every call that
// changed them, and decodes image files through GdkPixbuf.
//
// Operations, by the page's arguments (absent optional keys or null keep
// the default):
//   image.new {rgba, width, height}   image.from_bytes {bytes}
//   image.from_path {path}            -> {rid, width, height}
//   image.rgba {rid} -> [bytes]       image.size {rid} -> {width, height}
//   menu.new {kind, id?, text?, enabled?, checked?, accelerator?, icon?,
//             item?, items?}          -> {rid, id}
//       kind: "menu", "submenu", "item", "check", "icon", "separator",
//       "predefined" (with `item`: "undo", "redo", "cut", "copy", "paste",
//       "select_all", "minimize", "maximize", "fullscreen", "close_window",
//       "quit"; it keeps its own accelerator); `items` (rids) fill a menu or
//       submenu.
//   menu.create_default {} -> {rid, id}
//   menu.append/prepend {rid, items}  menu.insert {rid, items, position}
//   menu.remove {rid, item}           menu.remove_at {rid, position}
//   menu.items {rid} -> [{rid, id, kind}]   menu.get {rid, id} -> {..}|null
//   menu.popup {rid, at?: {x, y}}     menu.set_as_app_menu/set_as_window_menu
//       {rid} -> the menu shown before, or null (both are the window's menu
//       bar on this platform)
//   menu.set_as_windows_menu/set_as_help_menu {rid}  (a submenu)
//   menu.text/set_text {rid, text}    menu.is_enabled/set_enabled {rid, enabled}
//   menu.is_checked/set_checked {rid, checked}
//   menu.set_accelerator {rid, accelerator}   menu.set_icon {rid, icon}
//   tray.new {id?, icon?, menu?, tooltip?, title?, visible?,
//             menuOnLeftClick?, iconAsTemplate?, tempDirPath?} -> {rid, id}
//   tray.get_by_id {id} -> {rid, id}|null   tray.remove_by_id {id} -> bool
//   tray.set_icon {rid, icon}  tray.set_icon_from_path {rid, path}
//   tray.set_icon_as_template {rid, asTemplate}  tray.set_menu {rid, menu}
//   tray.set_show_menu_on_left_click {rid, onLeft}
//   tray.set_tooltip {rid, tooltip}  tray.set_title {rid, title}
//   tray.set_visible {rid, visible}  tray.set_temp_dir_path {rid, path}
// A wrong or missing argument, an unknown resource or one of another kind
// fails with a German sentence and changes nothing; so does a call that would
// take a page beyond the bounds below. No call throws.
//
// Image files are read as the page names them, so every file that cannot be
// used as an image (absent, not a regular file, unreadable, too large, not an
// image, above the size cap) is refused with the one sentence "Die Bilddatei
// PATH kann nicht gelesen werden.": the answer tells nothing about which
// files exist or how large they are.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/bytes.h"
#include "shared/json_strict.h"

namespace vt::platform {

// What one page (one window's objects) may hold. A tray or menu icon is
// small; the pixels are held in memory and image.rgba answers each byte as a
// JSON number.
// The largest image side (pixels) the shell keeps.
inline constexpr int kMaxShellImageSide = 1024;
// The largest image file (or byte list) read; an image at the side cap needs
// far less in any format the window decodes.
inline constexpr std::size_t kMaxShellImageFileBytes = 8u << 20;
// The pixels of all images a page holds together (images, and the icons its
// menu items and tray icons keep), eight images at the side cap.
inline constexpr std::int64_t kMaxShellPixels = 8 * 1024 * 1024;
// Images, menus, menu items and tray icons a page holds at once.
inline constexpr std::size_t kMaxShellObjects = 4096;
// Levels a menu's entries nest (a menu's own entries are level 1).
inline constexpr int kMaxMenuDepth = 16;
// Entries one menu shows, those of its submenus included (a submenu that
// stands in two places counts twice, as the window draws it twice).
inline constexpr std::int64_t kMaxMenuEntries = 4096;
// Entries all menus list together.
inline constexpr std::size_t kMaxMenuLinks = 16384;
// The longest text (id, label, tooltip, title, accelerator, folder) a page
// stores in an object, in bytes.
inline constexpr std::size_t kMaxShellText = 4096;

// Pixels as four bytes each (red, green, blue, alpha), row after row.
struct ShellImage {
  int width = 0;
  int height = 0;
  Bytes rgba;
};

enum class MenuKind { Menu, Submenu, Item, Check, Icon, Separator, Predefined };
std::string_view menu_kind_name(MenuKind kind);

struct MenuEntry {
  MenuKind kind = MenuKind::Item;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  // As the page wrote it ("CmdOrCtrl+Shift+S") and in GTK's form ("<Control><Shift>s").
  // A predefined item keeps its own.
  std::optional<std::string> accelerator;
  std::string gtk_accelerator;
  // Shared with the image it was made from: closing that image, or changing
  // the icon, leaves the other holders as they were.
  std::shared_ptr<const ShellImage> icon;
  std::string predefined;         // the predefined item's action
  std::vector<std::int64_t> items;  // a menu's or submenu's entries, in order
  std::string role;               // a submenu marked "windows" or "help"
};

struct TrayIcon {
  std::string id;
  std::shared_ptr<const ShellImage> icon;
  bool icon_as_template = false;
  std::optional<std::int64_t> menu;
  bool menu_on_left_click = true;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  bool visible = true;
  std::optional<std::string> temp_dir_path;
};

// A popup the window is to show: a menu at a point of the window (logical
// pixels), or where the pointer is.
struct MenuPopup {
  std::int64_t menu = 0;
  std::optional<std::pair<int, int>> at;
};

// Turns "CmdOrCtrl+Shift+S" into GTK's "<Control><Shift>s"; nothing when the
// text is not an accelerator (modifiers, then one key).
std::optional<std::string> gtk_accelerator_text(std::string_view accelerator);

// The size a PNG's header declares, read before anything is decoded; nothing
// when `bytes` is no PNG with a header.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_declared_size(ByteView bytes);

class ShellObjects {
 public:
  using Answer = std::expected<nlohmann::ordered_json, std::string>;
  // Decodes an image file's bytes (PNG, JPEG, ...) into pixels. It refuses
  // an image whose sides exceed kMaxShellImageSide before it decodes it.
  using Decoder = std::function<std::expected<ShellImage, std::string>(ByteView bytes)>;

  explicit ShellObjects(Decoder decode) : decode_(std::move(decode)) {}

  // One image.*, menu.* or tray.* operation; nothing when `op` is none of
  // them. Never throws: a failure (memory, say) is a refusal.
  std::optional<Answer> run(std::string_view op, const json::Object& body);
  // resources.close: the resource goes, with every use of it (a closed item
  // leaves its menus, a closed menu the window and the trays). True when
  // there was one.
  bool close(std::int64_t rid);

  const MenuEntry* menu(std::int64_t rid) const;
  const TrayIcon* tray(std::int64_t rid) const;
  const ShellImage* image(std::int64_t rid) const;
  std::vector<std::int64_t> trays() const;
  std::optional<std::int64_t> window_menu() const { return window_menu_; }
  // The popup the last call asked for (taken once).
  std::optional<MenuPopup> take_popup();
  // A check item the user toggled in the window.
  void set_checked_natively(std::int64_t rid, bool checked);

 private:
  using Image = std::shared_ptr<const ShellImage>;
  using Resource = std::variant<Image, MenuEntry, TrayIcon>;
  Answer dispatch(std::string_view op, const json::Object& body);
  Answer image_op(std::string_view op, std::string_view name, const json::Object& body);
  Answer menu_op(std::string_view op, std::string_view name, const json::Object& body);
  Answer tray_op(std::string_view op, std::string_view name, const json::Object& body);
  std::expected<MenuEntry*, std::string> menu_of(std::string_view op, const json::Object& body, std::string_view key,
                                                 bool container);
  std::expected<TrayIcon*, std::string> tray_of(std::string_view op, const json::Object& body);
  std::expected<Image, std::string> icon_of(std::string_view op, const json::Object& body, std::string_view key);
  std::expected<std::vector<std::int64_t>, std::string> items_of(std::string_view op, const json::Object& body,
                                                                 std::int64_t into);
  // An image file's or byte list's pixels, within the caps and the page's
  // pixel budget; `file` names the file the bytes came from.
  std::expected<Image, std::string> decoded(ByteView data, const std::optional<std::string>& file);
  std::optional<std::string> room_for(std::size_t objects) const;
  std::int64_t held_pixels() const;
  std::optional<std::string> pixels_fit(std::int64_t more) const;
  // What keeps every menu within its bounds: no menu inside itself, no
  // deeper nesting and no more entries than allowed. Names the first fault.
  std::optional<std::string> menu_shape_fault() const;
  bool reaches(std::int64_t from, std::int64_t wanted) const;
  nlohmann::ordered_json item_json(std::int64_t rid) const;
  std::int64_t add(Resource resource);

  Decoder decode_;
  std::map<std::int64_t, Resource> resources_;
  std::int64_t next_rid_ = 1;
  std::optional<std::int64_t> window_menu_;
  std::optional<MenuPopup> popup_;
};

}  // namespace vt::platform
