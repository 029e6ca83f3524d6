// The restore reads every archive entry's date through libzip, which turns
// the stored local wall-clock time into a point in time with the C
// library's local-time conversion. The process fixes its time zone once at
// start (pin_process_time_zone): entry dates on both sides of a
// daylight-saving change must read back exactly as with the zone looked up
// for every conversion.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/temp_home.h"
#include "main/app.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr const char* kZoneFile = "/usr/share/zoneinfo/Europe/Zurich";

// 2026: clocks go forward on 29 March at 01:00 UTC and back on 25 October at
// 01:00 UTC; 00:30 and 01:30 UTC on 25 October are both 02:30 on the wall.
const std::vector<std::time_t> kInstants = {
    1774744200,  // 2026-03-29 00:30 UTC, 01:30 CET
    1774747800,  // 2026-03-29 01:30 UTC, 03:30 CEST
    1777000000,  // 2026-04-24, summer time
    1792888200,  // 2026-10-25 00:30 UTC, 02:30 CEST
    1792891800,  // 2026-10-25 01:30 UTC, 02:30 CET
    1792895400,  // 2026-10-25 02:30 UTC, 03:30 CET
};

void set_zone(const std::optional<std::string>& tz) {
  if (tz) ::setenv("TZ", tz->c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// Puts the process's TZ back as it was.
struct ZoneRestorer {
  std::optional<std::string> saved = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
  ~ZoneRestorer() { set_zone(saved); }
};

// An archive with one entry per instant, dated under the current zone.
void write_archive(const fs::path& path) {
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(za, nullptr);
  for (std::size_t i = 0; i < kInstants.size(); ++i) {
    static const char kText[] = "Beleg";
    zip_source_t* source = zip_source_buffer(za, kText, sizeof kText - 1, 0);
    ASSERT_NE(source, nullptr);
    const std::string name = "attachments/beleg-" + std::to_string(i) + ".pdf";
    const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), kInstants[i], 0), 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

// Every entry's date as libzip reads it under the current zone.
std::vector<std::time_t> read_dates(const fs::path& path) {
  std::vector<std::time_t> dates;
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (za == nullptr) return dates;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME))
      dates.push_back(st.mtime);
  }
  zip_discard(za);
  return dates;
}

TEST(RestoreTimeZone, EntryDatesAcrossDaylightSavingReadBackAsWithTheZoneLookedUpEachTime) {
  if (!fs::exists(kZoneFile)) GTEST_SKIP() << "no zone data for Europe/Zurich";
  ZoneRestorer restorer;
  testing::TempHome home;
  const fs::path archive = home.root() / "Sicherung.vtbackup";

  // Before: the zone named, as a system names it, found for every conversion.
  set_zone("Europe/Zurich");
  write_archive(archive);
  const auto before = read_dates(archive);
  ASSERT_EQ(before.size(), kInstants.size());
  // Away from the hour that the change back repeats, the stored wall-clock
  // time names one point in time; DOS dates have two-second steps.
  for (std::size_t i : {0u, 1u, 2u, 5u}) EXPECT_EQ(before[i], kInstants[i]) << "entry " << i;

  // The zone matters: read in UTC the summer dates move by two hours.
  set_zone("UTC");
  const auto in_utc = read_dates(archive);
  ASSERT_EQ(in_utc.size(), kInstants.size());
  EXPECT_EQ(in_utc[2] - before[2], 2 * 3600);

  // After: TZ unset, the process pins the system's zone file once.
  set_zone(std::nullopt);
  pin_process_time_zone(kZoneFile);
  ASSERT_NE(std::getenv("TZ"), nullptr);
  EXPECT_EQ(std::string(std::getenv("TZ")), std::string(":") + kZoneFile);
  EXPECT_EQ(read_dates(archive), before);
}

TEST(RestoreTimeZone, AZoneTheProcessWasGivenStays) {
  ZoneRestorer restorer;
  set_zone("UTC");
  pin_process_time_zone(kZoneFile);
  ASSERT_NE(std::getenv("TZ"), nullptr);
  EXPECT_EQ(std::string(std::getenv("TZ")), "UTC");
}

}  // namespace
}  // namespace vt
