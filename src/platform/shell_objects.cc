#include "platform/shell_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <new>
#include <set>
#include <tuple>

namespace vt::platform {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kMaxImageSide = kMaxShellImageSide;
constexpr const char* kTooLargeText = "Das Bild ist leer oder grösser als 1024 × 1024 Pixel.";
constexpr const char* kPredefinedKeysText = "Ein vorgegebener Menüeintrag behält seine eigene Tastenkombination.";

std::string expects(std::string_view op, std::string_view key, std::string_view kind) {
  return "Die Shell-Operation " + std::string(op) + " erwartet `" + std::string(key) + "` als " + std::string(kind) +
         ".";
}

std::optional<std::int64_t> integer(const json::Value* v) {
  if (v == nullptr) return std::nullopt;
  if (const auto* n = std::get_if<std::int64_t>(&v->v)) return *n;
  if (const auto* u = std::get_if<std::uint64_t>(&v->v); u && *u <= INT64_MAX) return static_cast<std::int64_t>(*u);
  return std::nullopt;
}

bool absent(const json::Value* v) { return v == nullptr || v->is_null(); }

std::string long_text(std::string_view op, std::string_view key) {
  return expects(op, key, "Text von höchstens " + std::to_string(kMaxShellText) + " Bytes");
}

std::expected<std::string, std::string> text(std::string_view op, const json::Object& body, std::string_view key) {
  const json::Value* v = body.find(key);
  if (v == nullptr || v->string() == nullptr) return std::unexpected(expects(op, key, "Text"));
  if (v->string()->size() > kMaxShellText) return std::unexpected(long_text(op, key));
  return *v->string();
}

// A text, or nothing when the key is absent or null.
std::expected<std::optional<std::string>, std::string> optional_text(std::string_view op, const json::Object& body,
                                                                     std::string_view key) {
  const json::Value* v = body.find(key);
  if (absent(v)) return std::optional<std::string>{};
  if (v->string() == nullptr) return std::unexpected(expects(op, key, "Text"));
  if (v->string()->size() > kMaxShellText) return std::unexpected(long_text(op, key));
  return std::optional<std::string>(*v->string());
}

std::expected<bool, std::string> flag(std::string_view op, const json::Object& body, std::string_view key,
                                      std::optional<bool> fallback = std::nullopt) {
  const json::Value* v = body.find(key);
  if (absent(v) && fallback) return *fallback;
  if (v == nullptr || std::get_if<bool>(&v->v) == nullptr) return std::unexpected(expects(op, key, "Wahrheitswert"));
  return std::get<bool>(v->v);
}

std::expected<std::int64_t, std::string> whole(std::string_view op, const json::Object& body, std::string_view key) {
  auto n = integer(body.find(key));
  if (!n) return std::unexpected(expects(op, key, "ganze Zahl"));
  return *n;
}

// A list of bytes 0..255 (the strict reader keeps such a list as raw bytes).
std::expected<Bytes, std::string> bytes(std::string_view op, const json::Object& body, std::string_view key) {
  const json::Value* v = body.find(key);
  const json::Array* list = v ? v->array() : nullptr;
  if (list == nullptr || !list->rest.empty()) return std::unexpected(expects(op, key, "Liste von Bytes (0 bis 255)"));
  return list->leading;
}

std::string unknown_resource(std::string_view op, std::int64_t rid) {
  return "Die Shell-Operation " + std::string(op) + " kennt die Ressource " + std::to_string(rid) + " nicht.";
}

// The one answer for a file that cannot be used as an image, whatever the
// reason: the page learns nothing about the files it names.
std::string unreadable_file(std::string_view path) {
  return "Die Bilddatei " + std::string(path) + " kann nicht gelesen werden.";
}

// The bytes of a regular file named by an absolute path, at most
// kMaxShellImageFileBytes of them; nothing for any failure. Read with plain
// system calls: nothing here throws for a read error (EIO, a /proc file that
// refuses the read), a FIFO never blocks the opening, and a file that grows
// while it is read is cut off at the cap and refused.
std::optional<Bytes> read_image_file(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos || !std::filesystem::path(path).is_absolute()) {
    return std::nullopt;
  }
  struct stat info {};
  // Only regular files are opened at all: opening a device can act on it.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > kMaxShellImageFileBytes) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The file opened may not be the one looked at.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  constexpr std::size_t kChunk = 64 * 1024;
  Bytes data;
  std::size_t have = 0;
  for (;;) {
    data.resize(have + kChunk);
    const ssize_t got = ::read(fd, data.data() + have, kChunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
    if (have > kMaxShellImageFileBytes) return std::nullopt;
  }
  data.resize(have);
  return data;
}

std::uint32_t big_endian32(ByteView bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

Json size_json(const ShellImage& image) { return Json{{"width", image.width}, {"height", image.height}}; }

Json image_json(std::int64_t rid, const ShellImage& image) {
  return Json{{"rid", rid}, {"width", image.width}, {"height", image.height}};
}

struct Predefined {
  std::string_view name;
  std::string_view text;
  std::string_view accelerator;
};

// The items the shell offers ready-made, with their German labels.
constexpr std::array<Predefined, 11> kPredefined{{
    {"undo", "Rückgängig", "CmdOrCtrl+Z"},
    {"redo", "Wiederholen", "CmdOrCtrl+Shift+Z"},
    {"cut", "Ausschneiden", "CmdOrCtrl+X"},
    {"copy", "Kopieren", "CmdOrCtrl+C"},
    {"paste", "Einfügen", "CmdOrCtrl+V"},
    {"select_all", "Alles auswählen", "CmdOrCtrl+A"},
    {"minimize", "Minimieren", ""},
    {"maximize", "Maximieren", ""},
    {"fullscreen", "Vollbild", "F11"},
    {"close_window", "Fenster schliessen", "CmdOrCtrl+W"},
    {"quit", "Beenden", "CmdOrCtrl+Q"},
}};

const Predefined* predefined(std::string_view name) {
  for (const Predefined& p : kPredefined) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::optional<MenuKind> kind_of(std::string_view name) {
  for (MenuKind kind : {MenuKind::Menu, MenuKind::Submenu, MenuKind::Item, MenuKind::Check, MenuKind::Icon,
                        MenuKind::Separator, MenuKind::Predefined}) {
    if (menu_kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

bool is_container(MenuKind kind) { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string_view menu_kind_name(MenuKind kind) {
  switch (kind) {
    case MenuKind::Menu: return "menu";
    case MenuKind::Submenu: return "submenu";
    case MenuKind::Item: return "item";
    case MenuKind::Check: return "check";
    case MenuKind::Icon: return "icon";
    case MenuKind::Separator: return "separator";
    case MenuKind::Predefined: return "predefined";
  }
  return "item";
}

std::optional<std::string> gtk_accelerator_text(std::string_view accelerator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t plus = accelerator.find('+', from);
    // "Ctrl++" names the plus key itself.
    if (plus != std::string_view::npos && plus + 1 == accelerator.size() && plus == from) {
      parts.emplace_back("+");
      break;
    }
    parts.emplace_back(accelerator.substr(from, plus == std::string_view::npos ? std::string_view::npos : plus - from));
    if (plus == std::string_view::npos) break;
    from = plus + 1;
  }
  if (parts.empty() || parts.back().empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string m = lower(parts[i]);
    std::string_view gtk;
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") gtk = "<Control>";
    else if (m == "shift") gtk = "<Shift>";
    else if (m == "alt" || m == "option") gtk = "<Alt>";
    else if (m == "super" || m == "cmd" || m == "command" || m == "meta") gtk = "<Super>";
    else return std::nullopt;
    if (out.find(gtk) != std::string::npos) return std::nullopt;
    out += gtk;
  }
  const std::string& key = parts.back();
  const std::string k = lower(key);
  static const std::map<std::string, std::string, std::less<>> kNamed = {
      {"enter", "Return"},   {"return", "Return"},       {"tab", "Tab"},         {"space", "space"},
      {"backspace", "BackSpace"}, {"delete", "Delete"},  {"escape", "Escape"},   {"esc", "Escape"},
      {"home", "Home"},      {"end", "End"},             {"pageup", "Page_Up"},  {"pagedown", "Page_Down"},
      {"up", "Up"},          {"down", "Down"},           {"left", "Left"},       {"right", "Right"},
      {"insert", "Insert"},  {"plus", "plus"},           {"+", "plus"},          {"minus", "minus"},
      {"-", "minus"},        {"=", "equal"},             {",", "comma"},         {".", "period"},
      {"/", "slash"},
  };
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    out += k;
  } else if (auto named = kNamed.find(k); named != kNamed.end()) {
    out += named->second;
  } else if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' &&
             std::all_of(k.begin() + 1, k.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
             std::stoi(k.substr(1)) >= 1 && std::stoi(k.substr(1)) <= 24) {
    out += "F" + k.substr(1);
  } else {
    return std::nullopt;
  }
  return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> png_declared_size(ByteView bytes) {
  // The signature, then the first chunk: length 13, type IHDR, width and height.
  static constexpr std::array<std::uint8_t, 16> kStart{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (bytes.size() < 24 || !std::equal(kStart.begin(), kStart.end(), bytes.begin())) return std::nullopt;
  return std::pair<std::uint32_t, std::uint32_t>(big_endian32(bytes, 16), big_endian32(bytes, 20));
}

std::int64_t ShellObjects::add(Resource resource) {
  const std::int64_t rid = next_rid_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

const MenuEntry* ShellObjects::menu(std::int64_t rid) const {
  auto found = resources_.find(rid);
  return found == resources_.end() ? nullptr : std::get_if<MenuEntry>(&found->second);
}

const TrayIcon* ShellObjects::tray(std::int64_t rid) const {
  auto found = resources_.find(rid);
  return found == resources_.end() ? nullptr : std::get_if<TrayIcon>(&found->second);
}

const ShellImage* ShellObjects::image(std::int64_t rid) const {
  auto found = resources_.find(rid);
  if (found == resources_.end()) return nullptr;
  const Image* image = std::get_if<Image>(&found->second);
  return image != nullptr ? image->get() : nullptr;
}

std::vector<std::int64_t> ShellObjects::trays() const {
  std::vector<std::int64_t> out;
  for (const auto& [rid, resource] : resources_) {
    if (std::holds_alternative<TrayIcon>(resource)) out.push_back(rid);
  }
  return out;
}

std::optional<MenuPopup> ShellObjects::take_popup() {
  auto out = popup_;
  popup_.reset();
  return out;
}

void ShellObjects::set_checked_natively(std::int64_t rid, bool checked) {
  auto found = resources_.find(rid);
  if (found == resources_.end()) return;
  if (auto* entry = std::get_if<MenuEntry>(&found->second); entry && entry->kind == MenuKind::Check) {
    entry->checked = checked;
  }
}

bool ShellObjects::close(std::int64_t rid) {
  auto found = resources_.find(rid);
  if (found == resources_.end()) return false;
  resources_.erase(found);
  if (window_menu_ == rid) window_menu_.reset();
  for (auto& [other, resource] : resources_) {
    if (auto* entry = std::get_if<MenuEntry>(&resource)) std::erase(entry->items, rid);
    if (auto* icon = std::get_if<TrayIcon>(&resource); icon && icon->menu == rid) icon->menu.reset();
  }
  return true;
}

std::optional<std::string> ShellObjects::room_for(std::size_t objects) const {
  if (resources_.size() + objects <= kMaxShellObjects) return std::nullopt;
  return "Eine Seite kann höchstens " + std::to_string(kMaxShellObjects) +
         " Bilder, Menüs, Menüeinträge und Symbole im Infobereich zugleich halten; resources.close gibt nicht mehr "
         "gebrauchte frei.";
}

// Every image counts once, however many items and tray icons share it.
std::int64_t ShellObjects::held_pixels() const {
  std::set<const ShellImage*> counted;
  std::int64_t total = 0;
  auto count = [&](const Image& image) {
    if (image && counted.insert(image.get()).second) {
      total += static_cast<std::int64_t>(image->width) * static_cast<std::int64_t>(image->height);
    }
  };
  for (const auto& [rid, resource] : resources_) {
    if (const auto* image = std::get_if<Image>(&resource)) count(*image);
    if (const auto* entry = std::get_if<MenuEntry>(&resource)) count(entry->icon);
    if (const auto* icon = std::get_if<TrayIcon>(&resource)) count(icon->icon);
  }
  return total;
}

std::optional<std::string> ShellObjects::pixels_fit(std::int64_t more) const {
  if (more <= kMaxShellPixels - held_pixels()) return std::nullopt;
  return std::string(
      "Die Bilder einer Seite halten zusammen höchstens 8 × 1024 × 1024 Pixel; resources.close gibt nicht mehr "
      "gebrauchte frei.");
}

// Without recursion and without passing a menu twice: a page's menus may
// share submenus, so a walk along every path could take exponential time.
bool ShellObjects::reaches(std::int64_t from, std::int64_t wanted) const {
  std::vector<std::int64_t> open{from};
  std::set<std::int64_t> seen{from};
  while (!open.empty()) {
    const MenuEntry* entry = menu(open.back());
    open.pop_back();
    if (entry == nullptr) continue;
    for (std::int64_t item : entry->items) {
      if (item == wanted) return true;
      if (seen.insert(item).second) open.push_back(item);
    }
  }
  return false;
}

std::optional<std::string> ShellObjects::menu_shape_fault() const {
  // Per menu: the levels its entries nest and the entries it shows, found
  // bottom-up in one pass without recursion; counts stop just above the
  // bound, so nothing overflows however the menus share submenus.
  struct Shape {
    int depth = 0;
    std::int64_t entries = 0;
  };
  std::map<std::int64_t, Shape> shapes;
  std::set<std::int64_t> on_path;
  std::size_t links = 0;
  for (const auto& [root, resource] : resources_) {
    const auto* top = std::get_if<MenuEntry>(&resource);
    if (top == nullptr || !is_container(top->kind) || shapes.contains(root)) continue;
    // (menu, how many of its entries are done)
    std::vector<std::pair<std::int64_t, std::size_t>> path{{root, 0}};
    on_path.insert(root);
    while (!path.empty()) {
      auto& [rid, next] = path.back();
      const MenuEntry& entry = *menu(rid);
      if (next < entry.items.size()) {
        const std::int64_t item = entry.items[next++];
        const MenuEntry* child = menu(item);
        if (child == nullptr || !is_container(child->kind) || shapes.contains(item)) continue;
        if (on_path.contains(item)) return std::string("Ein Menü kann sich nicht selbst enthalten.");
        on_path.insert(item);
        path.emplace_back(item, 0);
        continue;
      }
      Shape shape;
      for (std::int64_t item : entry.items) {
        const MenuEntry* child = menu(item);
        if (child == nullptr) continue;
        const Shape below = is_container(child->kind) ? shapes[item] : Shape{};
        shape.depth = std::max(shape.depth, below.depth + 1);
        shape.entries = std::min(kMaxMenuEntries + 1, shape.entries + 1 + below.entries);
      }
      links += entry.items.size();
      if (shape.depth > kMaxMenuDepth) {
        return "Menüs können höchstens " + std::to_string(kMaxMenuDepth) + " Ebenen tief geschachtelt werden.";
      }
      if (shape.entries > kMaxMenuEntries) {
        return "Ein Menü kann mit seinen Untermenüs höchstens " + std::to_string(kMaxMenuEntries) +
               " Einträge zeigen.";
      }
      shapes[rid] = shape;
      on_path.erase(rid);
      path.pop_back();
    }
  }
  if (links > kMaxMenuLinks) {
    return "Die Menüs einer Seite können zusammen höchstens " + std::to_string(kMaxMenuLinks) + " Einträge halten.";
  }
  return std::nullopt;
}

Json ShellObjects::item_json(std::int64_t rid) const {
  const MenuEntry* entry = menu(rid);
  if (entry == nullptr) return nullptr;
  return Json{{"rid", rid}, {"id", entry->id}, {"kind", std::string(menu_kind_name(entry->kind))}};
}

std::expected<MenuEntry*, std::string> ShellObjects::menu_of(std::string_view op, const json::Object& body,
                                                             std::string_view key, bool container) {
  auto rid = whole(op, body, key);
  if (!rid) return std::unexpected(rid.error());
  auto found = resources_.find(*rid);
  if (found == resources_.end()) return std::unexpected(unknown_resource(op, *rid));
  auto* entry = std::get_if<MenuEntry>(&found->second);
  if (entry == nullptr) return std::unexpected("Die Ressource " + std::to_string(*rid) + " ist kein Menüeintrag.");
  if (container && !is_container(entry->kind)) {
    return std::unexpected("Die Ressource " + std::to_string(*rid) + " ist kein Menü.");
  }
  return entry;
}

std::expected<TrayIcon*, std::string> ShellObjects::tray_of(std::string_view op, const json::Object& body) {
  auto rid = whole(op, body, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto found = resources_.find(*rid);
  if (found == resources_.end()) return std::unexpected(unknown_resource(op, *rid));
  auto* icon = std::get_if<TrayIcon>(&found->second);
  if (icon == nullptr) return std::unexpected("Die Ressource " + std::to_string(*rid) + " ist kein Infobereich-Symbol.");
  return icon;
}

// An image named by its rid (shared, so that closing it later changes
// nothing), or nothing for null.
std::expected<ShellObjects::Image, std::string> ShellObjects::icon_of(std::string_view op, const json::Object& body,
                                                                      std::string_view key) {
  const json::Value* v = body.find(key);
  if (absent(v)) return Image{};
  auto rid = integer(v);
  if (!rid) return std::unexpected(expects(op, key, "Bildressource"));
  auto found = resources_.find(*rid);
  if (found == resources_.end()) return std::unexpected(unknown_resource(op, *rid));
  const Image* image = std::get_if<Image>(&found->second);
  if (image == nullptr) return std::unexpected("Die Ressource " + std::to_string(*rid) + " ist kein Bild.");
  return *image;
}

// The entries to put into menu `into`: existing items or submenus, never a
// top-level menu, and never one that holds `into` itself.
std::expected<std::vector<std::int64_t>, std::string> ShellObjects::items_of(std::string_view op,
                                                                             const json::Object& body,
                                                                             std::int64_t into) {
  const json::Value* v = body.find("items");
  const json::Array* list = v ? v->array() : nullptr;
  if (list == nullptr) return std::unexpected(expects(op, "items", "Liste von Ressourcen"));
  if (list->size() > kMaxMenuLinks) {
    return std::unexpected("Die Menüs einer Seite können zusammen höchstens " + std::to_string(kMaxMenuLinks) +
                           " Einträge halten.");
  }
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json::Value element = json::array_element(*list, i);
    auto rid = integer(&element);
    if (!rid) return std::unexpected(expects(op, "items", "Liste von Ressourcen"));
    const MenuEntry* entry = menu(*rid);
    if (entry == nullptr) {
      if (resources_.contains(*rid)) {
        return std::unexpected("Die Ressource " + std::to_string(*rid) + " ist kein Menüeintrag.");
      }
      return std::unexpected(unknown_resource(op, *rid));
    }
    if (entry->kind == MenuKind::Menu) {
      return std::unexpected("Ein Menü kann nur als Untermenü in ein anderes Menü gestellt werden.");
    }
    if (*rid == into || reaches(*rid, into)) return std::unexpected(std::string("Ein Menü kann sich nicht selbst enthalten."));
    out.push_back(*rid);
  }
  return out;
}

std::optional<ShellObjects::Answer> ShellObjects::run(std::string_view op, const json::Object& body) {
  const std::size_t dot = op.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view module = op.substr(0, dot);
  if (module != "image" && module != "menu" && module != "tray") return std::nullopt;
  // Whatever fails inside (memory, above all) is the page's refusal, never
  // an exception on the caller's event loop.
  try {
    return dispatch(op, body);
  } catch (const std::bad_alloc&) {
    return Answer(std::unexpected("Für die Shell-Operation " + std::string(op) + " reicht der Speicher nicht."));
  } catch (...) {
    return Answer(std::unexpected("Die Shell-Operation " + std::string(op) + " ist fehlgeschlagen."));
  }
}

ShellObjects::Answer ShellObjects::dispatch(std::string_view op, const json::Object& body) {
  const std::size_t dot = op.find('.');
  const std::string_view module = op.substr(0, dot);
  const std::string_view name = op.substr(dot + 1);
  if (module == "image") return image_op(op, name, body);
  if (module == "menu") return menu_op(op, name, body);
  return tray_op(op, name, body);
}

std::expected<ShellObjects::Image, std::string> ShellObjects::decoded(ByteView data,
                                                                      const std::optional<std::string>& file) {
  // For a file every failure reads the same; for the page's own bytes the
  // reason is told.
  auto refused = [&](std::string reason) -> std::expected<Image, std::string> {
    return std::unexpected(file ? unreadable_file(*file) : std::move(reason));
  };
  if (data.empty()) return refused("Die Bilddaten sind leer.");
  if (data.size() > kMaxShellImageFileBytes) return refused("Die Bilddaten sind grösser als 8 MiB.");
  // A PNG tells its size before any pixel: one above the cap is never decoded.
  if (auto declared = png_declared_size(data)) {
    const auto [width, height] = *declared;
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return refused(kTooLargeText);
    if (auto over = pixels_fit(static_cast<std::int64_t>(width) * height)) return std::unexpected(*over);
  }
  if (!decode_) return refused("Bilddateien können hier nicht gelesen werden.");
  auto pixels = decode_(data);
  if (!pixels) return refused(pixels.error());
  if (pixels->width < 1 || pixels->height < 1 || pixels->width > kMaxImageSide || pixels->height > kMaxImageSide) {
    return refused(kTooLargeText);
  }
  const std::int64_t count = static_cast<std::int64_t>(pixels->width) * pixels->height;
  if (pixels->rgba.size() != static_cast<std::size_t>(count) * 4) {
    return refused("Die Bilddaten können nicht gelesen werden.");
  }
  if (auto over = pixels_fit(count)) return std::unexpected(*over);
  return std::make_shared<const ShellImage>(std::move(*pixels));
}

ShellObjects::Answer ShellObjects::image_op(std::string_view op, std::string_view name, const json::Object& body) {
  auto stored = [&](Image image) -> Answer {
    const std::int64_t rid = add(image);
    return image_json(rid, *image);
  };
  if (name == "new") {
    auto rgba = bytes(op, body, "rgba");
    if (!rgba) return std::unexpected(rgba.error());
    auto width = whole(op, body, "width");
    if (!width) return std::unexpected(width.error());
    auto height = whole(op, body, "height");
    if (!height) return std::unexpected(height.error());
    if (*width < 1 || *height < 1 || *width > kMaxImageSide || *height > kMaxImageSide) {
      return std::unexpected(std::string(kTooLargeText));
    }
    if (static_cast<std::int64_t>(rgba->size()) != *width * *height * 4) {
      return std::unexpected("Die Bilddaten passen nicht zur Grösse: " + std::to_string(*width) + " × " +
                             std::to_string(*height) + " Pixel brauchen " + std::to_string(*width * *height * 4) +
                             " Bytes, nicht " + std::to_string(rgba->size()) + ".");
    }
    if (auto full = room_for(1)) return std::unexpected(*full);
    if (auto over = pixels_fit(*width * *height)) return std::unexpected(*over);
    return stored(std::make_shared<const ShellImage>(
        ShellImage{static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)}));
  }
  if (name == "from_bytes" || name == "from_path") {
    // Decided before any file is looked at.
    if (auto full = room_for(1)) return std::unexpected(*full);
    if (name == "from_bytes") {
      auto given = bytes(op, body, "bytes");
      if (!given) return std::unexpected(given.error());
      auto image = decoded(ByteView(given->data(), given->size()), std::nullopt);
      if (!image) return std::unexpected(image.error());
      return stored(std::move(*image));
    }
    auto path = text(op, body, "path");
    if (!path) return std::unexpected(path.error());
    auto data = read_image_file(*path);
    if (!data) return std::unexpected(unreadable_file(*path));
    auto image = decoded(ByteView(data->data(), data->size()), *path);
    if (!image) return std::unexpected(image.error());
    return stored(std::move(*image));
  }
  if (name == "rgba" || name == "size") {
    auto rid = whole(op, body, "rid");
    if (!rid) return std::unexpected(rid.error());
    const ShellImage* found = image(*rid);
    if (found == nullptr) {
      if (resources_.contains(*rid)) return std::unexpected("Die Ressource " + std::to_string(*rid) + " ist kein Bild.");
      return std::unexpected(unknown_resource(op, *rid));
    }
    if (name == "size") return size_json(*found);
    Json pixels = Json::array();
    for (std::uint8_t b : found->rgba) pixels.push_back(b);
    return pixels;
  }
  return std::unexpected("Die Shell-Operation " + std::string(op) + " ist nicht bekannt.");
}

ShellObjects::Answer ShellObjects::menu_op(std::string_view op, std::string_view name, const json::Object& body) {
  if (name == "new") {
    if (auto full = room_for(1)) return std::unexpected(*full);
    auto kind_text = text(op, body, "kind");
    if (!kind_text) return std::unexpected(kind_text.error());
    auto kind = kind_of(*kind_text);
    if (!kind) return std::unexpected("Die Menüart " + *kind_text + " ist nicht bekannt.");
    MenuEntry entry;
    entry.kind = *kind;
    auto id = optional_text(op, body, "id");
    if (!id) return std::unexpected(id.error());
    auto label = optional_text(op, body, "text");
    if (!label) return std::unexpected(label.error());
    auto enabled = flag(op, body, "enabled", true);
    if (!enabled) return std::unexpected(enabled.error());
    entry.enabled = *enabled;
    if (entry.kind == MenuKind::Check) {
      auto checked = flag(op, body, "checked", false);
      if (!checked) return std::unexpected(checked.error());
      entry.checked = *checked;
    }
    if (entry.kind == MenuKind::Predefined) {
      auto item = text(op, body, "item");
      if (!item) return std::unexpected(item.error());
      const Predefined* p = predefined(*item);
      if (p == nullptr) return std::unexpected("Der vorgegebene Menüeintrag " + *item + " ist nicht bekannt.");
      entry.predefined = std::string(p->name);
      entry.text = std::string(p->text);
      if (!p->accelerator.empty()) {
        entry.accelerator = std::string(p->accelerator);
        entry.gtk_accelerator = *gtk_accelerator_text(p->accelerator);
      }
    }
    if (*label) entry.text = **label;
    const bool labelled = entry.kind != MenuKind::Menu && entry.kind != MenuKind::Separator &&
                          entry.kind != MenuKind::Predefined;
    if (labelled && entry.text.empty()) return std::unexpected(expects(op, "text", "Text"));
    if (auto accelerator = optional_text(op, body, "accelerator"); !accelerator) {
      return std::unexpected(accelerator.error());
    } else if (*accelerator && entry.kind == MenuKind::Predefined) {
      // "quit" and "close_window" close the window, which a page may not do
      // by a call of its own; no key of the page's choosing may do it either.
      return std::unexpected(std::string(kPredefinedKeysText));
    } else if (*accelerator) {
      auto gtk = gtk_accelerator_text(**accelerator);
      if (!gtk) return std::unexpected("Die Tastenkombination " + **accelerator + " ist nicht gültig.");
      entry.accelerator = **accelerator;
      entry.gtk_accelerator = *gtk;
    }
    if (entry.kind == MenuKind::Icon) {
      auto icon = icon_of(op, body, "icon");
      if (!icon) return std::unexpected(icon.error());
      entry.icon = std::move(*icon);
    }
    const std::int64_t rid = next_rid_;
    if (is_container(entry.kind) && body.find("items") != nullptr && !body.find("items")->is_null()) {
      auto items = items_of(op, body, rid);
      if (!items) return std::unexpected(items.error());
      entry.items = std::move(*items);
    }
    entry.id = *id ? **id : std::string(menu_kind_name(entry.kind)) + "-" + std::to_string(rid);
    // Tried in place, taken back when a bound does not hold (only a menu's
    // entries can break one).
    const bool filled = !entry.items.empty();
    resources_.emplace(rid, std::move(entry));
    if (auto fault = filled ? menu_shape_fault() : std::nullopt) {
      resources_.erase(rid);
      return std::unexpected(*fault);
    }
    next_rid_++;
    return Json{{"rid", rid}, {"id", menu(rid)->id}};
  }
  if (name == "create_default") {
    if (auto full = room_for(17)) return std::unexpected(*full);
    const std::int64_t first = next_rid_;
    auto item = [&](std::string_view action) {
      MenuEntry entry;
      entry.kind = MenuKind::Predefined;
      const Predefined* p = predefined(action);
      entry.predefined = std::string(p->name);
      entry.text = std::string(p->text);
      if (!p->accelerator.empty()) {
        entry.accelerator = std::string(p->accelerator);
        entry.gtk_accelerator = *gtk_accelerator_text(p->accelerator);
      }
      entry.id = "predefined-" + std::to_string(next_rid_);
      return add(std::move(entry));
    };
    auto separator = [&] {
      MenuEntry entry;
      entry.kind = MenuKind::Separator;
      entry.id = "separator-" + std::to_string(next_rid_);
      return add(std::move(entry));
    };
    auto submenu = [&](std::string_view label, std::vector<std::int64_t> items) {
      MenuEntry entry;
      entry.kind = MenuKind::Submenu;
      entry.text = std::string(label);
      entry.items = std::move(items);
      entry.id = "submenu-" + std::to_string(next_rid_);
      return add(std::move(entry));
    };
    std::vector<std::int64_t> file{item("close_window"), separator(), item("quit")};
    std::vector<std::int64_t> edit{item("undo"), item("redo"), separator(), item("cut"), item("copy"), item("paste"),
                                   item("select_all")};
    std::vector<std::int64_t> window{item("minimize"), item("maximize"), item("fullscreen")};
    MenuEntry top;
    top.kind = MenuKind::Menu;
    top.items = {submenu("Datei", std::move(file)), submenu("Bearbeiten", std::move(edit)),
                 submenu("Fenster", std::move(window))};
    top.id = "menu-" + std::to_string(next_rid_);
    const std::int64_t rid = add(std::move(top));
    if (auto fault = menu_shape_fault()) {
      for (std::int64_t made = first; made < next_rid_; ++made) resources_.erase(made);
      next_rid_ = first;
      return std::unexpected(*fault);
    }
    return Json{{"rid", rid}, {"id", menu(rid)->id}};
  }
  if (name == "append" || name == "prepend" || name == "insert") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    const std::int64_t target_rid = *integer(body.find("rid"));
    auto items = items_of(op, body, target_rid);
    if (!items) return std::unexpected(items.error());
    std::vector<std::int64_t>& into = (*target)->items;
    std::size_t at = name == "append" ? into.size() : 0;
    if (name == "insert") {
      auto position = whole(op, body, "position");
      if (!position) return std::unexpected(position.error());
      if (*position < 0 || *position > static_cast<std::int64_t>(into.size())) {
        return std::unexpected("Die Position " + std::to_string(*position) + " liegt ausserhalb des Menüs (0 bis " +
                               std::to_string(into.size()) + ").");
      }
      at = static_cast<std::size_t>(*position);
    }
    const std::vector<std::int64_t> before = into;
    into.insert(into.begin() + static_cast<std::ptrdiff_t>(at), items->begin(), items->end());
    if (auto fault = menu_shape_fault()) {
      (*target)->items = before;
      return std::unexpected(*fault);
    }
    return nullptr;
  }
  if (name == "remove") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    auto item = whole(op, body, "item");
    if (!item) return std::unexpected(item.error());
    auto& items = (*target)->items;
    auto found = std::find(items.begin(), items.end(), *item);
    if (found == items.end()) {
      return std::unexpected("Der Menüeintrag " + std::to_string(*item) + " steht nicht in diesem Menü.");
    }
    items.erase(found);
    return nullptr;
  }
  if (name == "remove_at") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    auto position = whole(op, body, "position");
    if (!position) return std::unexpected(position.error());
    auto& items = (*target)->items;
    if (*position < 0 || *position >= static_cast<std::int64_t>(items.size())) return nullptr;
    const std::int64_t removed = items[static_cast<std::size_t>(*position)];
    items.erase(items.begin() + *position);
    return item_json(removed);
  }
  if (name == "items") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    Json list = Json::array();
    for (std::int64_t rid : (*target)->items) list.push_back(item_json(rid));
    return list;
  }
  if (name == "get") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    auto id = text(op, body, "id");
    if (!id) return std::unexpected(id.error());
    // Depth first, so that an item in a submenu is found too, in the order
    // a recursive walk would find it; a submenu met again (menus share them)
    // holds nothing new.
    std::vector<std::pair<const MenuEntry*, std::size_t>> path{{*target, 0}};
    std::set<std::int64_t> walked;
    while (!path.empty()) {
      auto& [in, next] = path.back();
      if (next == in->items.size()) {
        path.pop_back();
        continue;
      }
      const std::int64_t rid = in->items[next++];
      const MenuEntry* entry = menu(rid);
      if (entry == nullptr) continue;
      if (entry->id == *id) return item_json(rid);
      if (is_container(entry->kind) && walked.insert(rid).second) path.emplace_back(entry, 0);
    }
    return Json(nullptr);
  }
  if (name == "popup") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    MenuPopup popup{*integer(body.find("rid")), std::nullopt};
    if (const json::Value* at = body.find("at"); !absent(at)) {
      const json::Object* point = at->object();
      auto x = point ? integer(point->find("x")) : std::nullopt;
      auto y = point ? integer(point->find("y")) : std::nullopt;
      if (!x || !y || *x < INT32_MIN || *x > INT32_MAX || *y < INT32_MIN || *y > INT32_MAX) {
        return std::unexpected(expects(op, "at", "Punkt {x, y} aus ganzen Zahlen"));
      }
      popup.at = std::pair<int, int>(static_cast<int>(*x), static_cast<int>(*y));
    }
    popup_ = popup;
    return nullptr;
  }
  if (name == "set_as_app_menu" || name == "set_as_window_menu") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    if ((*target)->kind != MenuKind::Menu) {
      return std::unexpected(std::string("Nur ein Menü, kein Untermenü, kann die Menüleiste des Fensters sein."));
    }
    Json before = window_menu_ ? item_json(*window_menu_) : Json(nullptr);
    window_menu_ = *integer(body.find("rid"));
    return before;
  }
  if (name == "set_as_windows_menu" || name == "set_as_help_menu") {
    auto target = menu_of(op, body, "rid", true);
    if (!target) return std::unexpected(target.error());
    if ((*target)->kind != MenuKind::Submenu) return std::unexpected(std::string("Die Ressource ist kein Untermenü."));
    const std::string role = name == "set_as_help_menu" ? "help" : "windows";
    // One submenu holds each role.
    for (auto& [rid, resource] : resources_) {
      if (auto* entry = std::get_if<MenuEntry>(&resource); entry && entry->role == role) entry->role.clear();
    }
    (*target)->role = role;
    return nullptr;
  }
  // The item's own state.
  auto entry = menu_of(op, body, "rid", false);
  if (!entry) return std::unexpected(entry.error());
  MenuEntry& e = **entry;
  const bool labelled = e.kind != MenuKind::Menu && e.kind != MenuKind::Separator;
  if (name == "text" || name == "set_text") {
    if (!labelled) return std::unexpected(std::string("Dieser Menüeintrag hat keinen Text."));
    if (name == "text") return e.text;
    auto label = text(op, body, "text");
    if (!label) return std::unexpected(label.error());
    if (label->empty()) return std::unexpected(expects(op, "text", "Text"));
    e.text = *label;
    return nullptr;
  }
  if (name == "is_enabled") return e.enabled;
  if (name == "set_enabled") {
    auto enabled = flag(op, body, "enabled");
    if (!enabled) return std::unexpected(enabled.error());
    e.enabled = *enabled;
    return nullptr;
  }
  if (name == "is_checked" || name == "set_checked") {
    if (e.kind != MenuKind::Check) return std::unexpected(std::string("Dieser Menüeintrag ist kein Auswahleintrag."));
    if (name == "is_checked") return e.checked;
    auto checked = flag(op, body, "checked");
    if (!checked) return std::unexpected(checked.error());
    e.checked = *checked;
    return nullptr;
  }
  if (name == "set_accelerator") {
    if (is_container(e.kind) || e.kind == MenuKind::Separator) {
      return std::unexpected(std::string("Dieser Menüeintrag hat keine Tastenkombination."));
    }
    if (e.kind == MenuKind::Predefined) return std::unexpected(std::string(kPredefinedKeysText));
    auto accelerator = optional_text(op, body, "accelerator");
    if (!accelerator) return std::unexpected(accelerator.error());
    if (!*accelerator) {
      e.accelerator.reset();
      e.gtk_accelerator.clear();
      return nullptr;
    }
    auto gtk = gtk_accelerator_text(**accelerator);
    if (!gtk) return std::unexpected("Die Tastenkombination " + **accelerator + " ist nicht gültig.");
    e.accelerator = **accelerator;
    e.gtk_accelerator = *gtk;
    return nullptr;
  }
  if (name == "set_icon") {
    if (e.kind != MenuKind::Icon) return std::unexpected(std::string("Dieser Menüeintrag ist kein Eintrag mit Symbol."));
    auto icon = icon_of(op, body, "icon");
    if (!icon) return std::unexpected(icon.error());
    e.icon = std::move(*icon);
    return nullptr;
  }
  return std::unexpected("Die Shell-Operation " + std::string(op) + " ist nicht bekannt.");
}

ShellObjects::Answer ShellObjects::tray_op(std::string_view op, std::string_view name, const json::Object& body) {
  auto find_id = [&](const std::string& id) -> std::optional<std::int64_t> {
    for (const auto& [rid, resource] : resources_) {
      if (const auto* icon = std::get_if<TrayIcon>(&resource); icon && icon->id == id) return rid;
    }
    return std::nullopt;
  };
  auto menu_ref = [&](const json::Object& b) -> std::expected<std::optional<std::int64_t>, std::string> {
    const json::Value* v = b.find("menu");
    if (absent(v)) return std::optional<std::int64_t>{};
    auto rid = integer(v);
    if (!rid) return std::unexpected(expects(op, "menu", "Menüressource"));
    const MenuEntry* entry = menu(*rid);
    if (entry == nullptr && !resources_.contains(*rid)) return std::unexpected(unknown_resource(op, *rid));
    if (entry == nullptr || !is_container(entry->kind)) {
      return std::unexpected("Die Ressource " + std::to_string(*rid) + " ist kein Menü.");
    }
    return std::optional<std::int64_t>(*rid);
  };
  auto folder = [&](std::string_view key) -> std::expected<std::optional<std::string>, std::string> {
    auto path = optional_text(op, body, key);
    if (!path) return path;
    if (*path && !std::filesystem::path(**path).is_absolute()) {
      return std::unexpected("Der Ordner " + **path + " ist kein absoluter Pfad.");
    }
    return path;
  };
  if (name == "new") {
    if (auto full = room_for(1)) return std::unexpected(*full);
    TrayIcon icon;
    auto id = optional_text(op, body, "id");
    if (!id) return std::unexpected(id.error());
    if (*id && find_id(**id)) return std::unexpected("Ein Symbol im Infobereich mit der Kennung " + **id + " besteht schon.");
    auto image = icon_of(op, body, "icon");
    if (!image) return std::unexpected(image.error());
    icon.icon = std::move(*image);
    auto menu_rid = menu_ref(body);
    if (!menu_rid) return std::unexpected(menu_rid.error());
    icon.menu = *menu_rid;
    for (auto [key, slot] : {std::pair<std::string_view, std::optional<std::string>*>{"tooltip", &icon.tooltip},
                             {"title", &icon.title}}) {
      auto value = optional_text(op, body, key);
      if (!value) return std::unexpected(value.error());
      *slot = *value;
    }
    auto temp = folder("tempDirPath");
    if (!temp) return std::unexpected(temp.error());
    icon.temp_dir_path = *temp;
    for (auto [key, slot, fallback] : {std::tuple<std::string_view, bool*, bool>{"visible", &icon.visible, true},
                                       {"menuOnLeftClick", &icon.menu_on_left_click, true},
                                       {"iconAsTemplate", &icon.icon_as_template, false}}) {
      auto value = flag(op, body, key, fallback);
      if (!value) return std::unexpected(value.error());
      *slot = *value;
    }
    const std::int64_t rid = next_rid_;
    icon.id = *id ? **id : "tray-" + std::to_string(rid);
    add(std::move(icon));
    return Json{{"rid", rid}, {"id", tray(rid)->id}};
  }
  if (name == "get_by_id" || name == "remove_by_id") {
    auto id = text(op, body, "id");
    if (!id) return std::unexpected(id.error());
    auto rid = find_id(*id);
    if (name == "remove_by_id") return rid ? close(*rid) : false;
    return rid ? Json{{"rid", *rid}, {"id", *id}} : Json(nullptr);
  }
  auto icon = tray_of(op, body);
  if (!icon) return std::unexpected(icon.error());
  TrayIcon& t = **icon;
  if (name == "set_icon") {
    auto image = icon_of(op, body, "icon");
    if (!image) return std::unexpected(image.error());
    t.icon = std::move(*image);
    return nullptr;
  }
  if (name == "set_icon_from_path") {
    auto path = optional_text(op, body, "path");
    if (!path) return std::unexpected(path.error());
    if (!*path) {
      t.icon.reset();
      return nullptr;
    }
    auto data = read_image_file(**path);
    if (!data) return std::unexpected(unreadable_file(**path));
    auto loaded = decoded(ByteView(data->data(), data->size()), **path);
    if (!loaded) return std::unexpected(loaded.error());
    t.icon = std::move(*loaded);
    return nullptr;
  }
  if (name == "set_icon_as_template") {
    auto value = flag(op, body, "asTemplate");
    if (!value) return std::unexpected(value.error());
    t.icon_as_template = *value;
    return nullptr;
  }
  if (name == "set_menu") {
    auto menu_rid = menu_ref(body);
    if (!menu_rid) return std::unexpected(menu_rid.error());
    t.menu = *menu_rid;
    return nullptr;
  }
  if (name == "set_show_menu_on_left_click") {
    auto value = flag(op, body, "onLeft");
    if (!value) return std::unexpected(value.error());
    t.menu_on_left_click = *value;
    return nullptr;
  }
  if (name == "set_tooltip" || name == "set_title") {
    const std::string_view key = name == "set_tooltip" ? "tooltip" : "title";
    auto value = optional_text(op, body, key);
    if (!value) return std::unexpected(value.error());
    (name == "set_tooltip" ? t.tooltip : t.title) = *value;
    return nullptr;
  }
  if (name == "set_visible") {
    auto value = flag(op, body, "visible");
    if (!value) return std::unexpected(value.error());
    t.visible = *value;
    return nullptr;
  }
  if (name == "set_temp_dir_path") {
    auto path = folder("path");
    if (!path) return std::unexpected(path.error());
    t.temp_dir_path = *path;
    return nullptr;
  }
  return std::unexpected("Die Shell-Operation " + std::string(op) + " ist nicht bekannt.");
}

}  // namespace vt::platform
