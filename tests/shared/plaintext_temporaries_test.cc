// The record of plain temporaries: written before the files, it names them
// for the next start, which removes them (and a database's journal files
// beside them) and then the record; it never removes what is not one of the
// program's temporaries.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/crash_harness.h"
#include "fixtures/temp_home.h"
#include "shared/plaintext_temporaries.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) { std::ofstream(p) << "Buchungen"; }

std::size_t entries(const fs::path& dir) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

TEST(PlaintextTemporaries, ACrashLeavesTheRecordAndTheNextStartRemovesWhatItNames) {
  testing::TempDir data;
  testing::TempDir beside;
  const auto snapshot = beside.path() / ".vantorine-backup-1.snapshot.sqlite";
  const auto partial = beside.path() / ".vantorine-backup-1.partial";
  // A process that writes the files and is killed before it removes them.
  const int status = testing::run_until_crash_point("none", [&] {
    auto record = PlaintextTemporaryRecord::keep(data.path(), {snapshot, partial});
    if (!record) ::_exit(2);
    touch(snapshot);
    touch(snapshot.string() + "-journal");
    touch(partial);
    ::_exit(0);
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(entries(data.path() / kPlaintextRecordFolderName), 1u);
  // The user's own file of the same folder, a link named like a temporary
  // and a record naming a path outside the rule stay.
  touch(beside.path() / "Sicherung.vtbackup");
  const auto victim = beside.path() / "Buchhaltung.xlsx";
  touch(victim);
  ASSERT_EQ(::symlink(victim.c_str(), (beside.path() / ".vantorine-backup-2.partial").c_str()), 0);
  {
    std::ofstream forged(data.path() / kPlaintextRecordFolderName / "forged.paths");
    forged << victim.string() << "\n" << (beside.path() / ".vantorine-backup-2.partial").string() << "\n";
  }
  EXPECT_EQ(sweep_plaintext_temporaries(data.path()), 3);
  EXPECT_FALSE(fs::exists(snapshot));
  EXPECT_FALSE(fs::exists(snapshot.string() + "-journal"));
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_TRUE(fs::exists(beside.path() / "Sicherung.vtbackup"));
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_TRUE(fs::is_symlink(beside.path() / ".vantorine-backup-2.partial"));
  EXPECT_EQ(entries(data.path() / kPlaintextRecordFolderName), 0u);
  EXPECT_EQ(sweep_plaintext_temporaries(data.path()), 0);
}

TEST(PlaintextTemporaries, ARecordIsRefusedForANameOutsideTheRuleAndKeptForNoDataFolder) {
  testing::TempDir data;
  EXPECT_FALSE(PlaintextTemporaryRecord::keep(data.path(), {data.path() / "Buchhaltung.sqlite"}));
  EXPECT_FALSE(PlaintextTemporaryRecord::keep(data.path(), {"relative/.vantorine-backup-1.partial"}));
  auto none = PlaintextTemporaryRecord::keep({}, {data.path() / ".vantorine-backup-1.partial"});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->path().empty());
  EXPECT_FALSE(fs::exists(data.path() / kPlaintextRecordFolderName));
}

std::int64_t peak_resident_kib() {
  struct rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A record is read a line at a time with a cap on the line: a line longer
// than any path (a damaged or planted record) names nothing and is passed
// over without being held, and the paths around it are still removed.
TEST(PlaintextTemporaries, AnOverlongRecordLineIsPassedOverWithoutBeingHeld) {
  testing::TempDir data;
  testing::TempDir beside;
  const auto first = beside.path() / ".vantorine-backup-1.partial";
  const auto last = beside.path() / ".vantorine-backup-2.partial";
  touch(first);
  touch(last);
  // A path of nearly 4 KiB (the system takes paths below 4096 bytes).
  const std::string deep_name = ".vantorine-" + std::string(200, 'x');
  fs::path deep = beside.path();
  while (deep.string().size() + deep_name.size() + 202 < 4000) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  touch(deep / deep_name);
  constexpr std::size_t kLong = 16u << 20;  // 16 MiB without a line break
  fs::create_directories(data.path() / kPlaintextRecordFolderName);
  {
    std::ofstream record(data.path() / kPlaintextRecordFolderName / "long.paths", std::ios::binary);
    record << first.string() << "\n";
    const std::string chunk(1u << 20, '/');
    for (std::size_t written = 0; written < kLong; written += chunk.size()) record << chunk;
    record << "\n" << (deep / deep_name).string() << "\n" << last.string();  // the last line unterminated
  }
  const std::int64_t before = peak_resident_kib();
  EXPECT_EQ(sweep_plaintext_temporaries(data.path()), 3);
  EXPECT_LT(peak_resident_kib() - before, static_cast<std::int64_t>(kLong / 1024 / 4));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(last));
  EXPECT_FALSE(fs::exists(deep / deep_name));
  EXPECT_EQ(entries(data.path() / kPlaintextRecordFolderName), 0u);
}

}  // namespace
}  // namespace vt
