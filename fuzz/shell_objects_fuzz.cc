// The window shell's objects on any sequence of a page's calls: one call a
// line, the operation's name, a blank, its JSON body. Beyond not crashing: an
// answer is JSON the writer can write, every menu's entries are resources of
// their own that lead back to no menu that holds them (no cycle), no menu
// nests deeper or shows more entries than its bounds, a tray's menu is a
// menu, the objects hold no image larger than the cap and no more pixels
// than the page's budget, and the decoder is never handed a PNG whose header
// declares more than the cap. Calls that read files (image.from_path,
// tray.set_icon_from_path) read what the input names: reading is bounded and
// never writes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/shell_objects.h"
#include "shared/json_strict.h"

namespace {

using vt::platform::MenuEntry;
using vt::platform::ShellImage;
using vt::platform::ShellObjects;

[[noreturn]] void fail() { __builtin_trap(); }

void check_image(const ShellImage& image) {
  if (image.width < 1 || image.height < 1 || image.width > vt::platform::kMaxShellImageSide ||
      image.height > vt::platform::kMaxShellImageSide)
    fail();
  if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u) fail();
}

// A decoder that trusts a PNG's header: it gives an image of the declared
// size, so the objects' own checks are what keeps the sizes bounded.
std::expected<ShellImage, std::string> decode(vt::ByteView bytes) {
  auto declared = vt::platform::png_declared_size(bytes);
  if (!declared) return std::unexpected(std::string("Die Bilddaten können nicht gelesen werden."));
  const auto [width, height] = *declared;
  if (width < 1 || height < 1 || width > vt::platform::kMaxShellImageSide ||
      height > vt::platform::kMaxShellImageSide)
    fail();
  ShellImage image{static_cast<int>(width), static_cast<int>(height), {}};
  image.rgba.assign(static_cast<std::size_t>(width) * height * 4u, 0x7f);
  return image;
}

struct Shape {
  int depth = 0;
  std::int64_t entries = 0;
};

// A menu's depth and the entries it shows, each menu visited once (menus
// share submenus); a menu met again on its own path is a cycle.
Shape shape_of(const ShellObjects& objects, std::int64_t rid, std::map<std::int64_t, Shape>& known,
               std::set<std::int64_t>& path, std::set<const ShellImage*>& images) {
  if (auto found = known.find(rid); found != known.end()) return found->second;
  const MenuEntry* entry = objects.menu(rid);
  if (entry == nullptr) fail();
  if (entry->icon) {
    check_image(*entry->icon);
    images.insert(entry->icon.get());
  }
  if (!path.insert(rid).second) fail();
  if (path.size() > static_cast<std::size_t>(vt::platform::kMaxMenuDepth) + 2) fail();
  Shape shape;
  for (std::int64_t item : entry->items) {
    // An item's shape is empty; its icon is counted all the same.
    const Shape below = shape_of(objects, item, known, path, images);
    shape.depth = std::max(shape.depth, below.depth + 1);
    shape.entries += 1 + below.entries;
  }
  path.erase(rid);
  if (shape.depth > vt::platform::kMaxMenuDepth || shape.entries > vt::platform::kMaxMenuEntries) fail();
  known[rid] = shape;
  return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ShellObjects objects(decode);
  std::set<std::int64_t> seen;
  for (int calls = 0; !text.empty() && calls < 64; ++calls) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view op = line.substr(0, blank);
    if (op == "resources.close") {
      for (char c : line.substr(blank + 1)) (void)objects.close(static_cast<unsigned char>(c) % 16);
      continue;
    }
    auto body = vt::json::parse(line.substr(blank + 1));
    if (!body || !body->object()) continue;
    auto answer = objects.run(op, *body->object());
    if (answer && *answer) {
      (void)answer->value().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      if (answer->value().is_object() && answer->value().contains("rid") && answer->value()["rid"].is_number_integer())
        seen.insert(answer->value()["rid"].get<std::int64_t>());
    }
    (void)objects.take_popup();
    std::map<std::int64_t, Shape> known;
    std::set<const ShellImage*> images;
    for (std::int64_t rid : seen) {
      if (objects.menu(rid)) {
        std::set<std::int64_t> path;
        shape_of(objects, rid, known, path, images);
      }
      if (const auto* image = objects.image(rid)) {
        check_image(*image);
        images.insert(image);
      }
      if (const auto* tray = objects.tray(rid)) {
        if (tray->icon) {
          check_image(*tray->icon);
          images.insert(tray->icon.get());
        }
        if (tray->menu && !objects.menu(*tray->menu)) fail();
      }
    }
    std::int64_t pixels = 0;
    for (const ShellImage* image : images) pixels += static_cast<std::int64_t>(image->width) * image->height;
    if (pixels > vt::platform::kMaxShellPixels) fail();
    if (const auto menu = objects.window_menu(); menu && !objects.menu(*menu)) fail();
  }
  return 0;
}
