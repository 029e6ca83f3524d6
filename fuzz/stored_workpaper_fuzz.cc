// The reader of stored workpaper bodies on any bytes (a body can arrive in a
// restored backup). Beyond not crashing: it accepts exactly what the strict
// JSON layer and the records' decoder accept, with the same records; an
// accepted body, written compactly and read again, is the same workpaper,
// and its compact form is a fixed point (the calculation keys hash these
// bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/decode.h"
#include "year_end_workpaper/workpaper_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string canonical;
  auto stored = vt::parse_stored_workpaper(text, &canonical);
  auto decoded = vt::decode::decode_text<vt::StoredWorkpaper>(text);
  if (stored.has_value() != decoded.has_value()) __builtin_trap();
  if (!stored) return 0;
  if (!(*stored == *decoded)) __builtin_trap();
  auto written = vt::write_stored_workpaper(*stored);
  if (!written) __builtin_trap();
  auto again = vt::parse_stored_workpaper(*written);
  if (!again || !(*again == *stored)) __builtin_trap();
  auto rewritten = vt::write_stored_workpaper(*again);
  if (!rewritten || *rewritten != *written) __builtin_trap();
  // The input's own bytes stand in for its compact form only when they are it.
  std::string input;
  if (!vt::decode::TextEncoder<vt::WorkpaperInput>::write(input, stored->input)) __builtin_trap();
  if (!canonical.empty() && canonical != input) __builtin_trap();
  for (const auto& item : stored->input.items) (void)vt::write_calculation_input(item.calculation);
  return 0;
}
