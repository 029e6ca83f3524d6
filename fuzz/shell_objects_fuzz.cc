// The window shell's objects on any sequence of a page's calls: one call a
// line, the operation's name, a blank, its JSON body. Beyond not crashing: an
// answer is JSON the writer can write, every menu's entries are resources of
// their own that lead back to no menu that holds them (no cycle), a tray's
// menu is a menu, and the objects hold no image larger than the cap. Calls
// that read files (the `*path*` operations) are left out.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/shell_objects.h"
#include "shared/json_strict.h"

namespace {

using vt::platform::ShellObjects;

[[noreturn]] void fail() { __builtin_trap(); }

void check_image(const vt::platform::ShellImage& image) {
  if (image.width < 0 || image.height < 0 || image.width > vt::platform::kMaxShellImageSide ||
      image.height > vt::platform::kMaxShellImageSide)
    fail();
  if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u) fail();
}

// Walks a menu's entries; a menu met again on its own path is a cycle.
void walk(const ShellObjects& objects, std::int64_t rid, std::set<std::int64_t>& path, int depth) {
  if (depth > 4096) fail();
  const auto* entry = objects.menu(rid);
  if (!entry) fail();
  if (entry->icon) check_image(*entry->icon);
  if (!path.insert(rid).second) fail();
  for (std::int64_t item : entry->items) walk(objects, item, path, depth + 1);
  path.erase(rid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ShellObjects objects([](vt::ByteView) -> std::expected<vt::platform::ShellImage, std::string> {
    return std::unexpected(std::string("Das Bild kann nicht gelesen werden."));
  });
  std::set<std::int64_t> seen;
  for (int calls = 0; !text.empty() && calls < 64; ++calls) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view op = line.substr(0, blank);
    if (op.find("path") != std::string_view::npos) continue;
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
    for (std::int64_t rid : seen) {
      if (objects.menu(rid)) {
        std::set<std::int64_t> path;
        walk(objects, rid, path, 0);
      }
      if (const auto* image = objects.image(rid)) check_image(*image);
      if (const auto* tray = objects.tray(rid)) {
        if (tray->icon) check_image(*tray->icon);
        if (tray->menu && !objects.menu(*tray->menu)) fail();
      }
    }
    if (const auto menu = objects.window_menu(); menu && !objects.menu(*menu)) fail();
  }
  return 0;
}
