// The reader of stored workpaper bodies on any bytes (a body can arrive in a
// restored backup). Beyond not crashing: an accepted body, written compactly
// and read again, is the same workpaper, and its compact form is a fixed
// point (the calculation keys hash these bytes).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "year_end_workpaper/workpaper_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto stored = vt::parse_stored_workpaper(text);
  if (!stored) return 0;
  auto written = vt::write_stored_workpaper(*stored);
  if (!written) __builtin_trap();
  auto again = vt::parse_stored_workpaper(*written);
  if (!again || !(*again == *stored)) __builtin_trap();
  auto rewritten = vt::write_stored_workpaper(*again);
  if (!rewritten || *rewritten != *written) __builtin_trap();
  for (const auto& item : stored->input.items) (void)vt::write_calculation_input(item.calculation);
  return 0;
}
