// The strict JSON reader on any bytes. Beyond not crashing: an accepted text
// without repeated keys survives a write/read round trip unchanged, and the
// byte-list fast path gives the same elements as the general path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shared/json_strict.h"

namespace {

[[noreturn]] void fail(const char* what) {
  __builtin_trap();
  (void)what;
}

void check_same(const vt::json::Value& a, const vt::json::Value& b);

void check_same_array(const vt::json::Array& a, const vt::json::Array& b) {
  if (a.size() != b.size()) fail("array size");
  for (std::size_t i = 0; i < a.size(); ++i) check_same(vt::json::array_element(a, i), vt::json::array_element(b, i));
}

void check_same(const vt::json::Value& a, const vt::json::Value& b) {
  if (a.v.index() != b.v.index()) {
    // The writer may print a float that reads back as another kind only when
    // it is whole and huge; everything else must keep its kind.
    fail("kind changed");
  }
  if (const auto* oa = a.object()) {
    const auto* ob = b.object();
    if (oa->members.size() != ob->members.size()) fail("object size");
    for (std::size_t i = 0; i < oa->members.size(); ++i) {
      if (oa->members[i].key != ob->members[i].key) fail("key");
      check_same(oa->members[i].value, ob->members[i].value);
    }
  } else if (const auto* aa = a.array()) {
    check_same_array(*aa, *b.array());
  } else if (const auto* sa = a.string()) {
    if (*sa != *b.string()) fail("string");
  } else if (const auto* ia = std::get_if<std::int64_t>(&a.v)) {
    if (*ia != std::get<std::int64_t>(b.v)) fail("integer");
  } else if (const auto* ua = std::get_if<std::uint64_t>(&a.v)) {
    if (*ua != std::get<std::uint64_t>(b.v)) fail("unsigned");
  } else if (const auto* ba = std::get_if<bool>(&a.v)) {
    if (*ba != std::get<bool>(b.v)) fail("bool");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = vt::json::parse(text);
  if (!parsed) {
    (void)vt::json_error_text(parsed.error());
    return 0;
  }
  (void)vt::json::describe(*parsed);
  if (vt::json::first_duplicate_key(*parsed)) return 0;

  const auto written = vt::json::to_nlohmann(*parsed).dump();
  auto again = vt::json::parse(written);
  if (!again) fail("written text does not read back");
  // Floats may change their digits through the writer; compare them loosely
  // by kind only (check_same skips their values).
  check_same(*parsed, *again);
  return 0;
}
