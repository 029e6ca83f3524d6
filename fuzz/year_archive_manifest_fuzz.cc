// The reader of a year archive's "manifest.json" on any bytes, with the
// manifest rules and the path rule behind it. Beyond not crashing: an
// accepted manifest, written again, reads back equal and is the compact
// form; the rules give the same answer for both.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "year_end_archive/year_archive_manifest.h"
#include "year_end_archive/year_archive_paths.h"

namespace {

[[noreturn]] void fail(const char* what) {
  __builtin_trap();
  (void)what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::year_archive;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)validate_year_archive_entry_path(text);
  auto manifest = parse_year_archive_manifest(text);
  if (!manifest) return 0;
  const auto verdict = validate_year_archive_manifest(*manifest);
  auto written = encode_year_archive_manifest(*manifest);
  if (!written) fail("accepted manifest not writable");
  auto again = parse_year_archive_manifest(*written);
  if (!again || !(*again == *manifest)) fail("manifest round trip");
  auto twice = encode_year_archive_manifest(*again);
  if (!twice || *twice != *written) fail("manifest not compact-stable");
  if (validate_year_archive_manifest(*again) != verdict) fail("rules differ on the same manifest");
  auto sorted = manifest->entries;
  sort_year_archive_file_digests(sorted);
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].relative_path < sorted[i - 1].relative_path) fail("manifest order");
  return 0;
}
