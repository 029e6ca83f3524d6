// The sync run on a real store against the stand-in service, for what the
// headless tests do not reach cheaply: a reply later than the client's
// time-out (a client of one second here), an account without documents, one
// bad document among many, and an observation that fails after the
// revisions were stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fixtures/wbs_fake_service.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_sync.h"

namespace vt {
namespace {

using testing::WbsFakeReply;
using testing::WbsFakeService;
using testing::wbs_fake_bill;

class WbsSyncRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    auto client = client_of();
    const auto a = fake_.account();
    auto credentials = build_wbs_credentials(a.company_id, a.app_key, a.app_secret, a.username, a.password);
    ASSERT_TRUE(save_wbs_credentials(store_.db, "t1", "user-1", client, std::move(*credentials)));
  }
  WbsClient client_of(long timeout = kWbsRequestTimeoutSeconds) {
    return std::move(*build_wbs_client(WbsEndpoint{fake_.origin(), WbsFakeService::ca_file()}, timeout));
  }
  std::expected<WbsSyncResult, WbsSyncErrorCode> sync(long timeout = kWbsRequestTimeoutSeconds) {
    lines_.clear();
    auto client = client_of(timeout);
    return run_wbs_sync(store_.db, client, "user-1", "t1", false,
                        [this](std::string_view line) { lines_.emplace_back(line); });
  }
  std::string text(const std::string& sql) { return sql::query_text(store_.db, sql).value_or("<none>"); }
  std::int64_t count(const std::string& sql) { return sql::query_int64(store_.db, sql).value_or(-1); }

  testing::TempHome home_;
  LocalStore store_;
  WbsFakeService fake_;
  std::vector<std::string> lines_;
};

TEST_F(WbsSyncRunTest, AnAccountWithoutDocuments) {
  auto result = sync();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->imported + result->updated + result->unchanged + result->failed, 0);
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "start", "phase=connection_loaded", "phase=lock_acquired", "phase=credentials_unlocking",
                        "phase=credentials_unlocked", "phase=authentication_accepted",
                        "phase=document_list_response offset=0 root=object source=root aaData=array total=valid",
                        "phase=document_list_accepted count=0", "phase=document_details_accepted count=0",
                        "phase=document_types ", "phase=local_cache_written imported=0 updated=0 unchanged=0",
                        "complete"}));
  EXPECT_EQ(text("SELECT ifnull(sync_locked_at, '-') || (last_synced_at IS NOT NULL) FROM local_wbs_connections"), "-1");
}

TEST_F(WbsSyncRunTest, AReplyLaterThanTheTimeOut) {
  fake_.set_documents({{"1", wbs_fake_bill("R-1", "D", "K", "2025-01-01", "OPEN", 100), ""}});
  fake_.script("/BillingDocs/getBill", WbsFakeReply::of(200, "{}").delayed(5'000));
  auto result = sync(1);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WbsSyncErrorCode::RemoteReadFailed);
  EXPECT_EQ(lines_.end()[-2], "failed phase=document_detail_fetch batch=0 error=remote_read_failed");
  EXPECT_EQ(text("SELECT last_error_code || ifnull(sync_locked_at, '-') FROM local_wbs_connections"),
            "remote_read_failed-");
}

TEST_F(WbsSyncRunTest, OneBadDocumentAmongManyStoresNothing) {
  std::vector<testing::WbsFakeDocument> docs;
  for (int i = 1; i <= 9; ++i) {
    docs.push_back({std::to_string(i), wbs_fake_bill("R-" + std::to_string(i), "D", "K", "2025-01-01", "OPEN", 100), ""});
  }
  docs[5].detail = R"({"bill":{"nr":"R-6","type":"D","company":"K","currency":"CHF"}})";
  fake_.set_documents(std::move(docs));
  auto result = sync();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WbsSyncErrorCode::UnexpectedResponse);
  // The sixth document is in the second batch of four.
  EXPECT_EQ(lines_.end()[-2], "failed phase=document_detail_normalize batch=1 error=unexpected_response");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_revisions"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_audit_events WHERE event_type = 'wbs_sync_failed'"), 1);
}

TEST_F(WbsSyncRunTest, AFailedObservationIsStoredWhileTheRevisionsStay) {
  fake_.set_documents({{"1", wbs_fake_bill("R-1", "D", "K", "2025-01-01", "PAID", 100), ""}});
  ASSERT_TRUE(store_.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON local_wbs_payment_observations "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  auto result = sync();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WbsSyncErrorCode::LocalStorageFailed);
  EXPECT_EQ(std::vector<std::string>(lines_.end() - 3, lines_.end()),
            (std::vector<std::string>{"phase=local_cache_written imported=1 updated=0 unchanged=0",
                                      "failed phase=payment_observation error=local_storage_failed",
                                      "failed phase=sync error=local_storage_failed"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_revisions WHERE is_current = 1"), 1);
  EXPECT_EQ(text("SELECT last_error_code || '|' || ifnull(sync_locked_at, '-') || '|' || (last_synced_at IS NOT NULL) "
                 "FROM local_wbs_connections"),
            "local_storage_failed|-|1");
  EXPECT_EQ(text("SELECT group_concat(event_type) FROM (SELECT event_type FROM local_wbs_audit_events WHERE "
                 "event_type LIKE 'wbs_sync%' ORDER BY rowid)"),
            "wbs_sync_started,wbs_sync_completed,wbs_sync_failed");
  // The next run records the observation the failure skipped.
  ASSERT_TRUE(store_.db.exec("DROP TRIGGER refuse"));
  ASSERT_TRUE(sync());
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_payment_observations"), 1);
}

// The observations share the revisions' commit, each undone on its own: the
// one that fails leaves nothing (not its audit row either), those before it
// stay, those after it are not made.
TEST_F(WbsSyncRunTest, AFailedObservationUndoesOnlyItself) {
  fake_.set_documents({{"1", wbs_fake_bill("R-1", "D", "K", "2025-01-01", "PAID", 100), ""},
                       {"2", wbs_fake_bill("R-2", "D", "K", "2025-01-02", "PAID", 200), ""},
                       {"3", wbs_fake_bill("R-3", "D", "K", "2025-01-03", "PAID", 300), ""}});
  ASSERT_TRUE(store_.db.exec("CREATE TRIGGER refuse AFTER INSERT ON local_wbs_sales_audit_events "
                             "WHEN (SELECT COUNT(*) FROM local_wbs_payment_observations) = 2 "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  auto result = sync();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WbsSyncErrorCode::LocalStorageFailed);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_revisions WHERE is_current = 1"), 3);
  EXPECT_EQ(text("SELECT group_concat(wbs_document_id) FROM local_wbs_payment_observations"), "1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 1);
  ASSERT_TRUE(store_.db.exec("DROP TRIGGER refuse"));
  ASSERT_TRUE(sync());
  EXPECT_EQ(text("SELECT group_concat(wbs_document_id) FROM (SELECT wbs_document_id FROM "
                 "local_wbs_payment_observations ORDER BY wbs_document_id)"),
            "1,2,3");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 3);
}

}  // namespace
}  // namespace vt
