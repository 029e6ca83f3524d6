#include "shared/uuid.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "shared/bytes.h"
#include "shared/random.h"

namespace vt {
namespace {

std::mutex& source_mutex() {
  static std::mutex m;
  return m;
}
std::function<std::string()>& source_override() {
  static std::function<std::string()> f;
  return f;
}

std::string random_simple() {
  std::array<std::uint8_t, 16> b{};
  fill_random(b);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return to_lower_hex(ByteView{b.data(), b.size()});
}

std::string hyphenate(const std::string& s) {
  return s.substr(0, 8) + "-" + s.substr(8, 4) + "-" + s.substr(12, 4) + "-" + s.substr(16, 4) +
         "-" + s.substr(20, 12);
}

}  // namespace

std::string new_uuid_v4() {
  {
    std::lock_guard lock(source_mutex());
    if (source_override()) return source_override()();
  }
  return hyphenate(random_simple());
}

std::string new_uuid_v4_simple() {
  std::string id = new_uuid_v4();
  std::string out;
  out.reserve(32);
  for (char c : id)
    if (c != '-') out.push_back(c);
  return out;
}

bool is_canonical_uuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

bool is_uuid_v4_hyphenated(std::string_view t) {
  if (!is_canonical_uuid(t)) return false;
  if (t[14] != '4') return false;
  const char v = t[19];
  return v == '8' || v == '9' || v == 'a' || v == 'b';
}

void set_uuid_source_for_tests(std::function<std::string()> source) {
  std::lock_guard lock(source_mutex());
  source_override() = std::move(source);
}

}  // namespace vt
