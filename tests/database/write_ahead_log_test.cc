// The store's write-ahead log: a commit is in the log at once, a copy of the
// database file taken after a checkpoint holds it, and a process killed right
// after a commit leaves it to the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/crash_harness.h"
#include "fixtures/store_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

bool add_tenant(sql::Connection& db, const std::string& id) {
  auto tx = sql::Transaction::begin(db);
  if (!tx) return false;
  return testing::rows::insert_tenant(db, {.tenant_id = id, .display_name = "Logbuch AG", .base_currency = "CHF"}) &&
         tx->commit().has_value();
}

std::int64_t tenants_named(sql::Connection& db, const std::string& id) {
  return sql::query_int64(db, "SELECT COUNT(*) FROM local_tenant_profiles WHERE tenant_id = ?1", id).value_or(-1);
}

TEST(WriteAheadLog, CopyOfTheFileAfterACheckpointHoldsWhatTheLogHeld) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  auto store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  ASSERT_TRUE(add_tenant(store.db, "t-copied"));
  ASSERT_GT(fs::file_size(dir / "vantorine.db-wal"), 0u);  // the commit is still only in the log

  const auto before = home.root() / "copy-before";
  const auto after = home.root() / "copy-after";
  for (const auto& folder : {before, after}) fs::create_directories(folder);
  fs::copy_file(dir / kDatabaseFileName, before / kDatabaseFileName);
  ASSERT_TRUE(checkpoint_store(store.db));
  EXPECT_EQ(fs::file_size(dir / "vantorine.db-wal"), 0u);
  fs::copy_file(dir / kDatabaseFileName, after / kDatabaseFileName);
  for (const auto& folder : {before, after}) fs::copy_file(dir / kDatabaseKeyFileName, folder / kDatabaseKeyFileName);

  // The file alone, copied without a checkpoint, lacks the commit.
  auto stale = open_encrypted_store(before);
  ASSERT_TRUE(stale) << stale.error().text;
  EXPECT_EQ(tenants_named(stale->db, "t-copied"), 0);
  auto copied = open_encrypted_store(after);
  ASSERT_TRUE(copied) << copied.error().text;
  EXPECT_EQ(tenants_named(copied->db, "t-copied"), 1);
}

TEST(WriteAheadLog, CheckpointWithAReaderInTheMiddleFailsInsteadOfLeavingPagesBehind) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  auto store = testing::open_fresh_store(home);
  ASSERT_TRUE(add_tenant(store.db, "t-read"));
  auto reader = open_encrypted_store(dir);
  ASSERT_TRUE(reader) << reader.error().text;
  auto tx = sql::Transaction::begin(reader->db, sql::Transaction::Mode::Deferred);
  ASSERT_TRUE(tx);
  ASSERT_EQ(tenants_named(reader->db, "t-read"), 1);  // holds its read snapshot
  ASSERT_TRUE(add_tenant(store.db, "t-later"));
  ASSERT_TRUE(sql::execute(store.db, "PRAGMA busy_timeout = 0"));
  auto checkpointed = checkpoint_store(store.db);
  ASSERT_FALSE(checkpointed);
  EXPECT_TRUE(checkpointed.error().text.starts_with(kStoreCheckpointFailedText)) << checkpointed.error().text;
  tx->rollback();
  EXPECT_TRUE(checkpoint_store(store.db));
}

TEST(WriteAheadLog, KilledRightAfterACommitTheNextStartHasTheEntry) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  { auto store = testing::open_fresh_store(home); }
  const int status = testing::run_until_crash_point("none", [&] {
    auto store = open_and_migrate_store(dir);
    if (!store || !add_tenant(store->db, "t-kept")) ::_exit(1);
    ::kill(::getpid(), SIGKILL);
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  ASSERT_GT(fs::file_size(dir / "vantorine.db-wal"), 0u);  // nothing was checkpointed at a close

  auto store = open_and_migrate_store(dir);
  ASSERT_TRUE(store) << store.error().text;
  EXPECT_EQ(tenants_named(store->db, "t-kept"), 1);
  EXPECT_EQ(sql::query_text(store->db, "PRAGMA integrity_check").value_or("?"), "ok");
}

}  // namespace
}  // namespace vt
