#include "portable_backup/restore_tokens.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using std::chrono::seconds;

const SteadyTime kT0 = SteadyTime{} + std::chrono::hours(5);

TEST(RestoreTokens, TokenLivesStrictlyBeforeItsExpiry) {
  struct Case {
    seconds after;
    bool alive;
  };
  for (const Case c : {Case{seconds(0), true}, Case{seconds(299), true}, Case{seconds(300), false},
                       Case{seconds(301), false}}) {
    ChosenPortableBackups map;
    remember_chosen_portable_backup(map, "tok", "/b/x.vtbackup", "t1", kT0);
    auto found = lookup_chosen_portable_backup(map, "tok", "t1", kT0 + c.after);
    EXPECT_EQ(found.has_value(), c.alive) << c.after.count();
    if (c.alive) {
      EXPECT_EQ(*found, std::filesystem::path("/b/x.vtbackup"));
      EXPECT_EQ(map.size(), 1u) << "the lookup never removes a live entry";
    } else {
      EXPECT_EQ(found.error().text, kChosenBackupUnavailableText);
      EXPECT_TRUE(map.empty()) << "the expired entry is dropped by the lookup";
    }
  }
}

TEST(RestoreTokens, TwoTokensEachKeepTheirOwnLifetime) {
  ChosenPortableBackups map;
  remember_chosen_portable_backup(map, "a", "/b/a.vtbackup", "t1", kT0);
  remember_chosen_portable_backup(map, "b", "/b/b.vtbackup", "t1", kT0 + seconds(100));
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(*lookup_chosen_portable_backup(map, "a", "t1", kT0 + seconds(299)), "/b/a.vtbackup");
  EXPECT_EQ(*lookup_chosen_portable_backup(map, "b", "t1", kT0 + seconds(299)), "/b/b.vtbackup");
  EXPECT_FALSE(lookup_chosen_portable_backup(map, "a", "t1", kT0 + seconds(300)));
  EXPECT_EQ(*lookup_chosen_portable_backup(map, "b", "t1", kT0 + seconds(399)), "/b/b.vtbackup");
  // A new choice purges what has expired and never touches a live token.
  remember_chosen_portable_backup(map, "c", "/b/c.vtbackup", "t1", kT0 + seconds(350));
  EXPECT_EQ(map.count("a"), 0u);
  EXPECT_EQ(map.count("b"), 1u);
  EXPECT_EQ(map.at("c").expires_at, kT0 + seconds(650));
}

TEST(RestoreTokens, AnotherTenantsLookupIsRefusedAndKeepsTheEntry) {
  ChosenPortableBackups map;
  remember_chosen_portable_backup(map, "tok", "/b/x.vtbackup", "t1", kT0);
  auto other = lookup_chosen_portable_backup(map, "tok", "t2", kT0 + seconds(1));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text, kChosenBackupOtherTenantText);
  EXPECT_EQ(map.size(), 1u);
  // Byte-exact: neither letter case nor blanks make a match.
  EXPECT_FALSE(lookup_chosen_portable_backup(map, "tok", "T1", kT0));
  EXPECT_FALSE(lookup_chosen_portable_backup(map, "tok", " t1", kT0));
  EXPECT_EQ(lookup_chosen_portable_backup(map, "TOK", "t1", kT0).error().text, kChosenBackupUnavailableText);
  EXPECT_TRUE(lookup_chosen_portable_backup(map, "tok", "t1", kT0));
}

TEST(RestoreTokens, ATokenConsumedOnceIsGoneTheSecondTime) {
  ChosenPortableBackups map;
  remember_chosen_portable_backup(map, "tok", "/b/x.vtbackup", "t1", kT0);
  ASSERT_TRUE(lookup_chosen_portable_backup(map, "tok", "t1", kT0));
  ASSERT_TRUE(lookup_chosen_portable_backup(map, "tok", "t1", kT0)) << "looking up twice consumes nothing";
  map.erase("tok");  // what the restore does when it consumes the token
  EXPECT_EQ(lookup_chosen_portable_backup(map, "tok", "t1", kT0).error().text, kChosenBackupUnavailableText);
}

TEST(RestoreTokens, InjectedMonotonicClock) {
  SteadyTime fake = kT0;
  set_steady_clock_for_tests([&] { return fake; });
  EXPECT_EQ(steady_now(), kT0);
  fake += seconds(300);
  EXPECT_EQ(steady_now(), kT0 + seconds(300));
  set_steady_clock_for_tests({});
  EXPECT_NE(steady_now(), kT0 + seconds(300));
}

}  // namespace
}  // namespace vt
