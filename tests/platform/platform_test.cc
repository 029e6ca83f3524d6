#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "fixtures/temp_home.h"
#include "platform/app_data.h"
#include "platform/secret_protection.h"
#include "shared/files.h"

namespace vt {
namespace {

TEST(Dpapi, RoundTripsUnderTheSameUser) {
  testing::TempHome home;
  const Bytes secret{1, 2, 3, 250, 0, 7};
  auto blob = protect_with_dpapi(ByteView{secret});
  ASSERT_TRUE(blob);
  EXPECT_NE(*blob, secret);
  EXPECT_EQ(unprotect_with_dpapi(ByteView{*blob}).value(), secret);
  auto empty = protect_with_dpapi(ByteView{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(unprotect_with_dpapi(ByteView{*empty}).value().empty());
}

TEST(Dpapi, SecretFileIsPrivate) {
  testing::TempHome home;
  ASSERT_TRUE(protect_with_dpapi(as_bytes("x")));
  struct stat folder{}, file{};
  ASSERT_EQ(::stat((home.config_home() / "vantorine").c_str(), &folder), 0);
  ASSERT_EQ(::stat((home.config_home() / "vantorine/user-protection.key").c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
}

TEST(Dpapi, RefusesBadBlobsWithTheGermanText) {
  testing::TempHome home;
  auto blob = protect_with_dpapi(as_bytes("database key material"));
  ASSERT_TRUE(blob);

  Bytes truncated(blob->begin(), blob->end() - 1);
  Bytes flipped = *blob;
  flipped[flipped.size() / 2] ^= 0x01;
  const Bytes garbage{'n', 'o', 't', ' ', 'a', ' ', 'b', 'l', 'o', 'b'};
  for (const Bytes& bad : {truncated, flipped, garbage, Bytes{}}) {
    auto r = unprotect_with_dpapi(ByteView{bad});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Windows konnte den lokalen Datenbankschlüssel nicht öffnen.");
  }
}

TEST(Dpapi, AnotherUserCannotOpen) {
  testing::TempHome home;
  auto blob = protect_with_dpapi(as_bytes("mine"));
  ASSERT_TRUE(blob);
  home.switch_user("other");
  auto r = unprotect_with_dpapi(ByteView{*blob});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Windows konnte den lokalen Datenbankschlüssel nicht öffnen.");
  home.switch_user("home");
  EXPECT_TRUE(unprotect_with_dpapi(ByteView{*blob}));
}

TEST(Dpapi, ProtectWithoutUserFolderFails) {
  testing::TempHome home;
  ::unsetenv("HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  auto r = protect_with_dpapi(as_bytes("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Windows konnte den Datenbankschlüssel nicht schützen.");
}

TEST(LocalAppData, FollowsXdgThenHome) {
  testing::TempHome home;
  EXPECT_EQ(platform::local_app_data_dir().value(), home.data_home());
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::local_app_data_dir().value(), home.home() / ".local/share");
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(platform::local_app_data_dir().value(), home.home() / ".local/share");
  ::unsetenv("HOME");
  auto r = platform::local_app_data_dir();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unknown path");
}

TEST(WriteFileAtomically, NoReplaceLeavesAnExistingTargetUntouched) {
  testing::TempDir dir;
  const auto target = dir.path() / "out.bin";
  ASSERT_TRUE(write_file_atomically(target, as_bytes("first"), ReplaceMode::NoReplace));
  auto again = write_file_atomically(target, as_bytes("second"), ReplaceMode::NoReplace);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), WriteFileError::TargetExists);
  EXPECT_EQ(read_file_bytes(target).value(), Bytes(as_bytes("first").begin(), as_bytes("first").end()));
  ASSERT_TRUE(write_file_atomically(target, as_bytes("third"), ReplaceMode::Replace));
  EXPECT_EQ(read_file_bytes(target).value().size(), 5u);
  // No temporary files are left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace vt
