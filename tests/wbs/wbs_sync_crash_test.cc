// A sync killed at its crash points: after the lease was taken, inside the
// revision store's transaction after the revisions and after the first
// observation (both before its one COMMIT), and right after the COMMIT. The
// next start finds the store as before or as after the COMMIT; with the
// lease left held a plain run is busy and a restarted one completes; no
// revision or observation is ever stored twice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "database/store.h"
#include "fixtures/crash_harness.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fixtures/wbs_fake_service.h"
#include "shared/crash_point.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_sync.h"

namespace vt {
namespace {

using testing::WbsFakeDocument;
using testing::WbsFakeService;
using testing::wbs_fake_bill;

class WbsSyncCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
    documents({"PAID", "PAID", "OPEN"});
    LocalStore store = testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    auto client = client_of();
    const auto a = fake_.account();
    auto credentials = build_wbs_credentials(a.company_id, a.app_key, a.app_secret, a.username, a.password);
    ASSERT_TRUE(save_wbs_credentials(store.db, "t1", "user-1", client, std::move(*credentials)));
  }

  void documents(const std::vector<std::string>& statuses) {
    std::vector<WbsFakeDocument> docs;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      const std::string id = std::to_string(101 + i);
      docs.push_back({id, wbs_fake_bill("R-" + id, "D", "Kunde " + id, "2025-03-0" + std::to_string(i + 1),
                                        statuses[i], 10'000 * static_cast<long long>(i + 1)),
                      ""});
    }
    fake_.set_documents(std::move(docs));
  }

  WbsClient client_of() { return std::move(*build_wbs_client(WbsEndpoint{fake_.origin(), WbsFakeService::ca_file()})); }

  LocalStore open() {
    auto store = open_encrypted_store(testing::test_data_dir(home_));
    EXPECT_TRUE(store);
    return std::move(*store);
  }

  std::expected<WbsSyncResult, WbsSyncErrorCode> sync(LocalStore& store, bool restart) {
    auto client = client_of();
    return run_wbs_sync(store.db, client, "user-1", "t1", restart, [](std::string_view) {});
  }

  int killed_at(const std::string& point, bool restart = false) {
    return testing::run_until_crash_point(point, [&] {
      auto store = open_encrypted_store(testing::test_data_dir(home_));
      if (!store) ::_exit(2);
      auto client = client_of();
      (void)run_wbs_sync(store->db, client, "user-1", "t1", restart, [](std::string_view) {});
    });
  }

  std::string revisions(LocalStore& store) {
    return sql::query_text(store.db,
                           "SELECT ifnull(group_concat(revision_id || ':' || content_sha256 || ':' || is_current || "
                           "':' || imported_at, ','), '') FROM (SELECT * FROM local_wbs_document_revisions ORDER BY "
                           "wbs_document_id, revision_id)")
        .value_or("<unreadable>");
  }
  std::int64_t count(LocalStore& store, const std::string& sql) { return sql::query_int64(store.db, sql).value_or(-1); }
  bool lease_held(LocalStore& store) {
    return count(store, "SELECT COUNT(*) FROM local_wbs_connections WHERE sync_locked_at IS NOT NULL") == 1;
  }

  testing::TempHome home_;
  WbsFakeService fake_;
};

TEST_F(WbsSyncCrash, KilledAfterTheLeaseWasTaken) {
  EXPECT_EQ(killed_at("wbs-sync-lease-taken"), kCrashPointExitStatus);
  LocalStore store = open();
  EXPECT_EQ(revisions(store), "");
  EXPECT_TRUE(lease_held(store));
  auto busy = sync(store, false);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), WbsSyncErrorCode::SyncBusy);
  auto done = sync(store, true);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->imported, 3);
  EXPECT_FALSE(lease_held(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_document_revisions"), 3);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_payment_observations"), 2);
}

TEST_F(WbsSyncCrash, KilledBeforeTheRevisionsWereCommitted) {
  {
    LocalStore store = open();
    ASSERT_TRUE(sync(store, false));
  }
  LocalStore before = open();
  const std::string first = revisions(before);
  documents({"PAID", "PARTIAL_PAID", "CLOSED"});
  EXPECT_EQ(killed_at("wbs-sync-revisions-written"), kCrashPointExitStatus);
  LocalStore store = open();
  EXPECT_EQ(revisions(store), first);
  EXPECT_TRUE(lease_held(store));
  EXPECT_EQ(sync(store, false).error(), WbsSyncErrorCode::SyncBusy);
  auto done = sync(store, true);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->updated, 2);
  EXPECT_EQ(done->unchanged, 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_document_revisions"), 5);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_document_revisions WHERE is_current = 1"), 3);
  // The unchanged document kept its revision id.
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_document_revisions WHERE wbs_document_id = '101'"), 1);
}

// The observations are written inside the revision store's transaction: a
// kill after the first of them leaves neither the run's revisions nor any
// of its observations, and the lease held.
TEST_F(WbsSyncCrash, KilledAfterTheFirstObservation) {
  EXPECT_EQ(killed_at("wbs-sync-observation"), kCrashPointExitStatus);
  {
    LocalStore store = open();
    EXPECT_EQ(revisions(store), "");
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_payment_observations"), 0);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 0);
    EXPECT_TRUE(lease_held(store));
    EXPECT_EQ(sync(store, false).error(), WbsSyncErrorCode::SyncBusy);
    auto done = sync(store, true);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->imported, 3);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_payment_observations"), 2);
  }
  // The same in a later run that changes two documents: the store is as the
  // first run left it.
  LocalStore before = open();
  const std::string first = revisions(before);
  documents({"PAID", "PARTIAL_PAID", "PAID"});
  EXPECT_EQ(killed_at("wbs-sync-observation"), kCrashPointExitStatus);
  LocalStore store = open();
  EXPECT_EQ(revisions(store), first);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_payment_observations"), 2);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 2);
  EXPECT_TRUE(lease_held(store));
  auto done = sync(store, true);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->updated, 2);
  EXPECT_EQ(done->unchanged, 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_payment_observations"), 4);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 4);
}

// A kill right after the one commit: every revision and every observation
// stored, the lease free; the next run adds nothing twice.
TEST_F(WbsSyncCrash, KilledAfterTheCommit) {
  EXPECT_EQ(killed_at("wbs-sync-committed"), kCrashPointExitStatus);
  LocalStore store = open();
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_document_revisions WHERE is_current = 1"), 3);
  EXPECT_FALSE(lease_held(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_payment_observations"), 2);
  auto done = sync(store, false);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->unchanged, 3);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_document_revisions"), 3);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_payment_observations"), 2);
  EXPECT_EQ(count(store, "SELECT COUNT(DISTINCT wbs_document_id) FROM local_wbs_payment_observations"), 2);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 2);
}

}  // namespace
}  // namespace vt
