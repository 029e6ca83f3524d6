#include "config/window_icon.h"

#include <array>
#include <cstdint>

namespace vt::config {
namespace {

constexpr int kSide = 32;

// A rounded square in the product's blue with a white "V".
constexpr std::array<std::uint8_t, kSide * kSide * 4> make_icon() {
  std::array<std::uint8_t, kSide * kSide * 4> px{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      auto* p = &px[static_cast<std::size_t>((y * kSide + x) * 4)];
      int dx = x < 4 ? 4 - x : (x > 27 ? x - 27 : 0);
      int dy = y < 4 ? 4 - y : (y > 27 ? y - 27 : 0);
      if (dx * dx + dy * dy > 16) continue;  // transparent corner
      // The two strokes of the V meet at the bottom centre (x 15.5, y 25).
      int left = 2 * (x - 6) - (y - 6);    // rises from (6,6) towards (15,25)
      int right = 2 * (25 - x) - (y - 6);  // mirrored
      bool stroke = y >= 6 && y <= 25 && ((left >= -2 && left <= 3) || (right >= -2 && right <= 3));
      p[0] = stroke ? 255 : 30;
      p[1] = stroke ? 255 : 78;
      p[2] = stroke ? 255 : 140;
      p[3] = 255;
    }
  }
  return px;
}

constexpr auto kIcon = make_icon();

}  // namespace

WindowIcon default_window_icon() { return WindowIcon{kSide, kSide, ByteView(kIcon.data(), kIcon.size())}; }

}  // namespace vt::config
