#include "platform/gtk/shell_widgets.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace vt::gtk {
namespace {

using Json = nlohmann::ordered_json;
using platform::MenuEntry;
using platform::MenuKind;

// GtkStatusIcon is the tray icon GTK 3 offers (deprecated there, gone in
// GTK 4); a desktop without a tray host simply does not show it.
#define VT_STATUS_ICON(x) reinterpret_cast<GtkStatusIcon*>(x)

// `slot` follows `widget` and is cleared when GTK finalises it (a popup or
// the menu bar may go with the window before these widgets do).
void hold(GtkWidget*& slot, GtkWidget* widget) {
  slot = widget;
  g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&slot));
}

void destroy_held(GtkWidget*& slot) {
  if (slot == nullptr) return;
  GtkWidget* widget = slot;
  g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&slot));
  slot = nullptr;
  gtk_widget_destroy(widget);
}

// The loader for the formats the shell reads, told by their first bytes.
// Only loaders that stop at the declared size before they allocate the
// pixels are used; any other (GIF keeps every frame of an animation, SVG,
// TIFF, ...) is never handed a page's bytes.
const char* loader_type(ByteView bytes) {
  auto starts = [&](std::initializer_list<std::uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
  };
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) return "png";
  if (starts({0xff, 0xd8, 0xff})) return "jpeg";
  if (starts({'B', 'M'})) return "bmp";
  if (starts({0, 0, 1, 0})) return "ico";
  return nullptr;
}

}  // namespace

std::expected<platform::ShellImage, std::string> decode_image(ByteView bytes) {
  const std::string unknown = "Die Bilddaten können nicht gelesen werden (kein bekanntes Bildformat).";
  const char* type = loader_type(bytes);
  if (type == nullptr) return std::unexpected(unknown);
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
  g_clear_error(&error);
  if (loader == nullptr) return std::unexpected(unknown);
  // The loader tells the size its data declares before it makes room for
  // the pixels. Above the cap the size asked for becomes 0 × 0, which every
  // loader used here refuses at once instead of decoding.
  bool too_large = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int width, int height, gpointer flag) {
                     if (width < 1 || height < 1 || width > platform::kMaxShellImageSide ||
                         height > platform::kMaxShellImageSide) {
                       *static_cast<bool*>(flag) = true;
                       gdk_pixbuf_loader_set_size(l, 0, 0);
                     }
                   }),
                   &too_large);
  // In pieces, so that nothing after a refused header is looked at.
  constexpr std::size_t kPiece = 16 * 1024;
  bool wrote = true;
  for (std::size_t at = 0; wrote && !too_large && at < bytes.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    wrote = gdk_pixbuf_loader_write(loader, bytes.data() + at, n, &error) != FALSE;
    g_clear_error(&error);
  }
  // Closed once, whatever the writing gave.
  const bool closed = gdk_pixbuf_loader_close(loader, &error) != FALSE;
  g_clear_error(&error);
  if (too_large) {
    g_object_unref(loader);
    return std::unexpected(std::string("Das Bild ist leer oder grösser als 1024 × 1024 Pixel."));
  }
  GdkPixbuf* loaded = wrote && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (loaded == nullptr) {
    g_object_unref(loader);
    return std::unexpected(unknown);
  }
  // Always four bytes a pixel, without gaps between rows.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loader);
  if (rgba == nullptr) return std::unexpected(std::string("Die Bilddaten können nicht gelesen werden."));
  platform::ShellImage image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
  for (int y = 0; y < image.height; ++y) {
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    image.rgba.insert(image.rgba.end(), row, row + static_cast<std::ptrdiff_t>(image.width) * 4);
  }
  g_object_unref(rgba);
  return image;
}

// The data an item's or tray icon's signal carries.
struct ShellWidgets::Activation {
  ShellWidgets* owner;
  std::int64_t rid;
};

ShellWidgets::ShellWidgets(GtkWidget* window, GtkWidget* menu_slot, Hooks hooks)
    : window_(window), menu_slot_(menu_slot), hooks_(std::move(hooks)), objects_(decode_image) {}

ShellWidgets::~ShellWidgets() {
  destroy_held(popup_);
  if (menu_bar_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(menu_bar_), reinterpret_cast<gpointer*>(&menu_bar_));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  for (auto& [rid, icon] : trays_) {
    gtk_status_icon_set_visible(VT_STATUS_ICON(icon), FALSE);
    g_object_unref(icon);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (accel_ != nullptr) g_object_unref(accel_);
}

std::optional<platform::ShellObjects::Answer> ShellWidgets::run(std::string_view op, const json::Object& body) {
  auto answer = objects_.run(op, body);
  if (!answer) return std::nullopt;
  if (*answer) redraw(objects_.take_popup());
  return answer;
}

bool ShellWidgets::close(std::int64_t rid) {
  if (!objects_.close(rid)) return false;
  redraw(std::nullopt);
  return true;
}

// The objects have changed already; a drawing that fails (memory) leaves
// the widgets as far as they got, and the next change draws them anew.
void ShellWidgets::redraw(const std::optional<platform::MenuPopup>& wanted) {
  try {
    sync();
    if (wanted) popup(*wanted, nullptr);
  } catch (...) {
    building_ = false;
  }
}

GdkPixbuf* ShellWidgets::pixbuf_of(const platform::ShellImage& image) const {
  GBytes* data = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* out = gdk_pixbuf_new_from_bytes(data, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                             image.width * 4);
  g_bytes_unref(data);
  return out;
}

GtkWidget* ShellWidgets::build_item(std::int64_t rid, GtkAccelGroup* accel, int depth) {
  const MenuEntry* entry = objects_.menu(rid);
  // The objects keep menus within this depth; the window holds to it too.
  if (entry == nullptr || depth > platform::kMaxMenuDepth) return nullptr;
  GtkWidget* item = nullptr;
  GtkWidget* label = nullptr;
  switch (entry->kind) {
    case MenuKind::Separator:
      return gtk_separator_menu_item_new();
    case MenuKind::Menu:
      return nullptr;
    case MenuKind::Check:
      item = gtk_check_menu_item_new_with_label(entry->text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry->checked);
      break;
    case MenuKind::Icon: {
      item = gtk_menu_item_new();
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      if (entry->icon) {
        GdkPixbuf* full = pixbuf_of(*entry->icon);
        GdkPixbuf* small = gdk_pixbuf_scale_simple(full, 16, 16, GDK_INTERP_BILINEAR);
        gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(small), FALSE, FALSE, 0);
        g_object_unref(small);
        g_object_unref(full);
      }
      label = gtk_accel_label_new(entry->text.c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
      gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
      gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
      gtk_container_add(GTK_CONTAINER(item), box);
      break;
    }
    case MenuKind::Submenu:
    case MenuKind::Item:
    case MenuKind::Predefined:
      item = gtk_menu_item_new_with_label(entry->text.c_str());
      break;
  }
  gtk_widget_set_sensitive(item, entry->enabled);
  if (entry->kind == MenuKind::Submenu) {
    GtkWidget* sub = gtk_menu_new();
    if (accel != nullptr) gtk_menu_set_accel_group(GTK_MENU(sub), accel);
    for (std::int64_t child : entry->items) {
      if (GtkWidget* w = build_item(child, accel, depth + 1)) gtk_menu_shell_append(GTK_MENU_SHELL(sub), w);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
    return item;
  }
  if (!entry->gtk_accelerator.empty()) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(entry->gtk_accelerator.c_str(), &key, &mods);
    if (key != 0) {
      if (accel != nullptr) {
        gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
      } else if (GtkWidget* child = label ? label : gtk_bin_get_child(GTK_BIN(item)); GTK_IS_ACCEL_LABEL(child)) {
        // A popup's items show their keys without owning them.
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
      }
    }
  }
  auto* data = new Activation{this, rid};
  const char* signal = entry->kind == MenuKind::Check ? "toggled" : "activate";
  g_signal_connect_data(
      item, signal, G_CALLBACK(+[](GtkWidget* widget, gpointer d) {
        auto* a = static_cast<Activation*>(d);
        // Nothing may unwind into GTK: a choice that cannot be passed on is lost.
        try {
          a->owner->activated(a->rid, widget);
        } catch (...) {
        }
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<Activation*>(d); }, GConnectFlags{});
  return item;
}

GtkWidget* ShellWidgets::build_menu(std::int64_t rid, GtkAccelGroup* accel, bool bar) {
  const MenuEntry* entry = objects_.menu(rid);
  GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
  if (entry == nullptr) return shell;
  if (!bar && accel != nullptr) gtk_menu_set_accel_group(GTK_MENU(shell), accel);
  for (std::int64_t child : entry->items) {
    if (GtkWidget* w = build_item(child, accel, 1)) gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
  }
  return shell;
}

void ShellWidgets::activated(std::int64_t rid, GtkWidget* item) {
  if (building_) return;
  const MenuEntry* entry = objects_.menu(rid);
  if (entry == nullptr) return;
  Json payload = Json{{"id", entry->id}, {"rid", rid}};
  if (entry->kind == MenuKind::Check) {
    const bool active = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != FALSE;
    objects_.set_checked_natively(rid, active);
    payload["checked"] = active;
  }
  const std::string action = entry->predefined;
  if (!action.empty()) {
    if (hooks_.run_predefined) hooks_.run_predefined(action);
    return;
  }
  if (hooks_.emit) hooks_.emit(kMenuEvent, std::move(payload));
}

void ShellWidgets::sync() {
  building_ = true;
  // The window's menu bar, drawn anew from the objects.
  destroy_held(menu_bar_);
  if (accel_ != nullptr) {
    gtk_window_remove_accel_group(GTK_WINDOW(window_), accel_);
    g_object_unref(accel_);
    accel_ = nullptr;
  }
  shown_menu_ = objects_.window_menu();
  if (shown_menu_) {
    accel_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel_);
    hold(menu_bar_, build_menu(*shown_menu_, accel_, true));
    gtk_box_pack_start(GTK_BOX(menu_slot_), menu_bar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar_);
  }
  // An open popup whose menu went is closed.
  if (popup_ != nullptr && (!popup_menu_ || objects_.menu(*popup_menu_) == nullptr)) {
    destroy_held(popup_);
    popup_menu_.reset();
  }

  // Tray icons: new ones made, gone ones removed, every one set as stored.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const std::vector<std::int64_t> wanted = objects_.trays();
  for (auto it = trays_.begin(); it != trays_.end();) {
    if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
      gtk_status_icon_set_visible(VT_STATUS_ICON(it->second), FALSE);
      g_object_unref(it->second);
      it = trays_.erase(it);
    } else {
      ++it;
    }
  }
  for (std::int64_t rid : wanted) {
    const platform::TrayIcon* tray = objects_.tray(rid);
    auto found = trays_.find(rid);
    if (found == trays_.end()) {
      GtkStatusIcon* icon = gtk_status_icon_new();
      auto connect = [&](const char* signal, GCallback callback) {
        g_signal_connect_data(icon, signal, callback, new Activation{this, rid},
                              +[](gpointer d, GClosure*) { delete static_cast<Activation*>(d); }, GConnectFlags{});
      };
      connect("activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer d) {
                auto* a = static_cast<Activation*>(d);
                try {
                  a->owner->tray_clicked(a->rid, true);
                } catch (...) {
                }
              }));
      connect("popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer d) {
                auto* a = static_cast<Activation*>(d);
                try {
                  a->owner->tray_clicked(a->rid, false);
                } catch (...) {
                }
              }));
      found = trays_.emplace(rid, G_OBJECT(icon)).first;
    }
    GtkStatusIcon* icon = VT_STATUS_ICON(found->second);
    if (tray->icon) {
      GdkPixbuf* pixbuf = pixbuf_of(*tray->icon);
      gtk_status_icon_set_from_pixbuf(icon, pixbuf);
      g_object_unref(pixbuf);
    } else if (GdkPixbuf* window_icon = gtk_window_get_icon(GTK_WINDOW(window_))) {
      // Without an icon of its own the tray shows the application's.
      gtk_status_icon_set_from_pixbuf(icon, window_icon);
    }
    gtk_status_icon_set_tooltip_text(icon, tray->tooltip ? tray->tooltip->c_str() : nullptr);
    gtk_status_icon_set_title(icon, tray->title ? tray->title->c_str() : "");
    gtk_status_icon_set_visible(icon, tray->visible);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  building_ = false;
}

void ShellWidgets::tray_clicked(std::int64_t rid, bool left) {
  const platform::TrayIcon* tray = objects_.tray(rid);
  if (tray == nullptr) return;
  if (hooks_.emit) hooks_.emit(kTrayEvent, Json{{"id", tray->id}, {"rid", rid}, {"button", left ? "left" : "right"}});
  if (tray->menu && (!left || tray->menu_on_left_click)) popup(platform::MenuPopup{*tray->menu, std::nullopt}, nullptr);
}

void ShellWidgets::popup(const platform::MenuPopup& request, GdkEvent* trigger) {
  destroy_held(popup_);
  building_ = true;
  hold(popup_, build_menu(request.menu, nullptr, false));
  building_ = false;
  popup_menu_ = request.menu;
  gtk_menu_attach_to_widget(GTK_MENU(popup_), window_, nullptr);
  gtk_widget_show_all(popup_);
  GdkWindow* native = gtk_widget_get_window(window_);
  // A popup asked for by the page has no click of its own to follow: it
  // opens as if the pointer had pressed in the window now.
  GdkEvent* current = trigger == nullptr ? gtk_get_current_event() : nullptr;
  GdkEvent* made = nullptr;
  if (trigger == nullptr && current == nullptr && native != nullptr) {
    made = gdk_event_new(GDK_BUTTON_PRESS);
    made->button.window = GDK_WINDOW(g_object_ref(native));
    made->button.send_event = TRUE;
    made->button.time = GDK_CURRENT_TIME;
    made->button.button = GDK_BUTTON_SECONDARY;
    if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_))) {
      gdk_event_set_device(made, gdk_seat_get_pointer(seat));
    }
  }
  if (trigger == nullptr) trigger = current != nullptr ? current : made;
  if (request.at && native != nullptr) {
    const GdkRectangle point{request.at->first, request.at->second, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup_), native, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(popup_), trigger);
  }
  if (current != nullptr) gdk_event_free(current);
  if (made != nullptr) gdk_event_free(made);
}

void ShellWidgets::activate_first_item() {
  if (menu_bar_ == nullptr) return;
  GList* tops = gtk_container_get_children(GTK_CONTAINER(menu_bar_));
  GtkWidget* sub = tops != nullptr ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(tops->data)) : nullptr;
  g_list_free(tops);
  if (sub == nullptr) return;
  GList* items = gtk_container_get_children(GTK_CONTAINER(sub));
  if (items != nullptr && GTK_IS_MENU_ITEM(items->data)) gtk_menu_item_activate(GTK_MENU_ITEM(items->data));
  g_list_free(items);
}

Json ShellWidgets::native_state() const {
  std::function<Json(GtkWidget*)> shell_items = [&](GtkWidget* shell) {
    Json items = Json::array();
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* c = children; c != nullptr; c = c->next) {
      GtkWidget* w = GTK_WIDGET(c->data);
      if (GTK_IS_SEPARATOR_MENU_ITEM(w)) {
        items.push_back("—");
        continue;
      }
      Json item = Json::object();
      const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
      if (label == nullptr || *label == '\0') {
        // An icon item carries its label inside a box.
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
        if (GTK_IS_BOX(child)) {
          GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
          for (GList* p = parts; p != nullptr; p = p->next) {
            if (GTK_IS_LABEL(p->data)) label = gtk_label_get_text(GTK_LABEL(p->data));
            if (GTK_IS_IMAGE(p->data)) item["icon"] = true;
          }
          g_list_free(parts);
        }
      }
      item["text"] = label ? label : "";
      item["enabled"] = gtk_widget_get_sensitive(w) != FALSE;
      if (GTK_IS_CHECK_MENU_ITEM(w)) item["checked"] = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)) != FALSE;
      if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) item["items"] = shell_items(sub);
      items.push_back(std::move(item));
    }
    g_list_free(children);
    return items;
  };
  Json out = Json::object();
  out["menuBar"] = menu_bar_ != nullptr && gtk_widget_get_visible(menu_bar_) ? shell_items(menu_bar_) : Json(nullptr);
  out["popup"] = popup_ != nullptr ? shell_items(popup_) : Json(nullptr);
  Json trays = Json::array();
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  for (const auto& [rid, object] : trays_) {
    GtkStatusIcon* icon = VT_STATUS_ICON(object);
    gchar* tooltip = gtk_status_icon_get_tooltip_text(icon);
    const gchar* title = gtk_status_icon_get_title(icon);
    GdkPixbuf* pixbuf = gtk_status_icon_get_storage_type(icon) == GTK_IMAGE_PIXBUF ? gtk_status_icon_get_pixbuf(icon)
                                                                                    : nullptr;
    Json tray = Json::object();
    tray["rid"] = rid;
    tray["tooltip"] = tooltip ? Json(tooltip) : Json(nullptr);
    tray["title"] = title ? Json(title) : Json(nullptr);
    tray["visible"] = gtk_status_icon_get_visible(icon) != FALSE;
    tray["iconSize"] = pixbuf ? Json{{"width", gdk_pixbuf_get_width(pixbuf)}, {"height", gdk_pixbuf_get_height(pixbuf)}}
                              : Json(nullptr);
    // Shown only where the desktop has a tray host.
    tray["embedded"] = gtk_status_icon_is_embedded(icon) != FALSE;
    g_free(tooltip);
    trays.push_back(std::move(tray));
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  out["trays"] = std::move(trays);
  return out;
}

}  // namespace vt::gtk
