// The first start ended abruptly while it wrote the user's secret or the
// store's key file: the next start succeeds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "database/store.h"
#include "fixtures/crash_harness.h"
#include "fixtures/store_fixture.h"
#include "shared/crash_point.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::size_t entries_starting_with(const fs::path& folder, const std::string& prefix) {
  std::size_t n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(prefix)) ++n;
  return n;
}

void age(const fs::path& p) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST(CrashRestart, SecretKilledMidWriteThenAStartThatSucceeds) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  const auto secret_folder = home.config_home() / "vantorine";
  const int status = testing::run_until_crash_point("before-rename:user-protection.key", [&] {
    (void)open_and_migrate_store(dir);
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  // Only the temporary file was written; the secret's name was never taken.
  EXPECT_FALSE(fs::exists(secret_folder / "user-protection.key"));
  ASSERT_EQ(entries_starting_with(secret_folder, ".user-protection.key.tmp-"), 1u);
  for (const auto& e : fs::directory_iterator(secret_folder)) age(e.path());

  auto store = open_and_migrate_store(dir);
  ASSERT_TRUE(store) << store.error().text;
  EXPECT_EQ(fs::file_size(secret_folder / "user-protection.key"), 32u);
  EXPECT_EQ(entries_starting_with(secret_folder, ".user-protection.key.tmp-"), 0u);
  store->db.close();
  EXPECT_TRUE(open_and_migrate_store(dir));
}

TEST(CrashRestart, SecretCutShortBeforeAnyKeyExistsIsMadeAnew) {
  testing::TempHome home;
  const auto secret_folder = home.config_home() / "vantorine";
  fs::create_directories(secret_folder);
  std::ofstream(secret_folder / "user-protection.key").write("abc", 3);  // what a crash left before
  auto store = open_and_migrate_store(testing::test_data_dir(home));
  ASSERT_TRUE(store) << store.error().text;
  EXPECT_EQ(fs::file_size(secret_folder / "user-protection.key"), 32u);
}

TEST(CrashRestart, KeyFileKilledBeforeItsMoveLeavesNoTemporaryAfterTheNextStart) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  const int status = testing::run_until_crash_point("before-rename:vantorine.db.key.dpapi", [&] {
    (void)open_and_migrate_store(dir);
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  EXPECT_FALSE(fs::exists(dir / kDatabaseKeyFileName));
  EXPECT_EQ(entries_starting_with(dir, ".vantorine.db.key.dpapi.tmp-"), 1u);

  auto store = open_and_migrate_store(dir);
  ASSERT_TRUE(store) << store.error().text;
  EXPECT_TRUE(fs::exists(dir / kDatabaseKeyFileName));
  EXPECT_EQ(entries_starting_with(dir, ".vantorine.db.key.dpapi.tmp-"), 0u);
}

TEST(CrashRestart, StoreFilesArePrivateWhateverTheUmask) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  const mode_t saved = ::umask(0);
  auto store = open_and_migrate_store(dir);
  ::umask(saved);
  ASSERT_TRUE(store) << store.error().text;
  auto mode = [](const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(dir), 0700u);
  EXPECT_EQ(mode(dir / kDatabaseFileName), 0600u);
  EXPECT_EQ(mode(dir / kDatabaseKeyFileName), 0600u);
  EXPECT_EQ(mode(home.config_home() / "vantorine/user-protection.key"), 0600u);
}

}  // namespace
}  // namespace vt
