// A save of the WBS connection killed before its COMMIT: the next start
// finds the earlier connection and its key row, or (after a save that ran
// through) both new ones, never the connection of one save with the key of
// the other; and what it finds unlocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "fixtures/crash_harness.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fixtures/wbs_fake_service.h"
#include "database/store.h"
#include "shared/crash_point.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_sync_store.h"

namespace vt {
namespace {

using testing::WbsFakeService;

struct Rows {
  std::string nonce;
  std::string wrapped_key;
  bool operator==(const Rows&) const = default;
};

Rows rows_of(LocalStore& store) {
  Rows r;
  r.nonce = sql::query_text(store.db, "SELECT hex(nonce) FROM local_wbs_connections WHERE tenant_id = 't1'")
                .value_or("-");
  r.wrapped_key =
      sql::query_text(store.db, "SELECT hex(wrapped_master_key) FROM local_wbs_connection_keys WHERE tenant_id = 't1'")
          .value_or("-");
  return r;
}

std::string unlocked_password(LocalStore& store) {
  auto secret = load_wbs_connection_secret(store.db, "t1");
  if (!secret || !*secret) return "<no connection>";
  auto credentials = unlock_wbs_credentials(**secret, "t1", (*secret)->wbs_company_id);
  return credentials ? std::string(credentials->password.view()) : "<locked>";
}

TEST(WbsConnectionCrash, AKilledSaveLeavesTheEarlierConnectionWhole) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  testing::TempHome home;
  WbsFakeService fake;
  // The service runs in this process: its account is changed here, never in
  // the child.
  auto accept = [&](const std::string& password) {
    auto account = fake.account();
    account.password = password;
    fake.set_account(account);
  };
  auto save = [&](LocalStore& store, const std::string& password) {
    auto account = fake.account();
    auto client = build_wbs_client(WbsEndpoint{fake.origin(), WbsFakeService::ca_file()});
    if (!client) return false;
    auto credentials =
        build_wbs_credentials(account.company_id, account.app_key, account.app_secret, account.username, password);
    return save_wbs_credentials(store.db, "t1", "user-1", *client, std::move(*credentials)).has_value();
  };
  Rows first;
  {
    LocalStore store = testing::open_fresh_store(home);
    accept("erstes");
    ASSERT_TRUE(save(store, "erstes"));
    first = rows_of(store);
  }
  accept("zweites");
  const int status = testing::run_until_crash_point("wbs-connection-before-commit", [&] {
    auto store = open_encrypted_store(testing::test_data_dir(home));
    if (!store) ::_exit(2);
    (void)save(*store, "zweites");
  });
  EXPECT_EQ(status, kCrashPointExitStatus);
  {
    auto store = open_encrypted_store(testing::test_data_dir(home));
    ASSERT_TRUE(store);
    EXPECT_EQ(rows_of(*store), first);
    EXPECT_EQ(unlocked_password(*store), "erstes");
  }
  // The same save, not killed, replaces both rows together.
  {
    auto store = open_encrypted_store(testing::test_data_dir(home));
    ASSERT_TRUE(store);
    ASSERT_TRUE(save(*store, "zweites"));
  }
  auto store = open_encrypted_store(testing::test_data_dir(home));
  ASSERT_TRUE(store);
  const Rows second = rows_of(*store);
  EXPECT_NE(second.nonce, first.nonce);
  EXPECT_NE(second.wrapped_key, first.wrapped_key);
  EXPECT_EQ(unlocked_password(*store), "zweites");
}

}  // namespace
}  // namespace vt
