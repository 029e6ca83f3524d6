// The verification of a year archive on arbitrary files: whatever the bytes
// (a damaged central directory, lying sizes, deflate bombs, a database that
// is none), it answers one of its texts without crashing, without holding
// more than the limits allow, and without leaving its check copy of
// "archive.sqlite" in the temporary folder. A file that verifies reads its
// report entries back.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "year_end_archive/year_archive_paths.h"
#include "year_end_archive/year_archive_verification.h"

namespace {

[[noreturn]] void fail(const char* what) {
  __builtin_trap();
  (void)what;
}

// A private temporary folder for the run: the archive file and the
// verification's check copies; removed when the run ends normally.
const std::filesystem::path& scratch() {
  // Never destroyed: the exit handler still needs it after static destructors ran.
  static const std::filesystem::path* dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "vantorine-archive-fuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) fail("no scratch folder");
    ::setenv("TMPDIR", templ.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch(), ec);
    });
    return new std::filesystem::path(templ);
  }();
  return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::year_archive;
  const auto path = scratch() / "fuzz.vtarchive";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto summary = verify_year_archive(path, "tenant-a", "fy-2025", 1);
  if (summary) {
    if (summary->manifest_sha256.size() != 64 || summary->archive_sha256.size() != 64) fail("summary digests");
    for (std::string_view report : kRequiredReportPaths)
      if (!read_archived_depreciation_workpaper(path, "tenant-a", "fy-2025", 1, report)) fail("report of a verified file");
  }
  for (const auto& entry : std::filesystem::directory_iterator(scratch()))
    if (entry.path().filename().string().starts_with(kCheckFilePrefix)) fail("check copy left behind");
  return 0;
}
