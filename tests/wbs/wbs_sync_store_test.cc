// The sync lease and the revision store on a real store: the lease's states,
// the token checks, the upserts of revisions (unchanged, changed, changed
// back, two companies), the review flag of posted sales documents, and the
// failure record.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/time.h"
#include "wbs/wbs_sync_store.h"
#include "wbs_test_rows.h"

namespace vt {
namespace {

namespace rows = testing::wbs_rows;

class WbsSyncStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    at(1'750'000'000);
  }
  void TearDown() override { set_clock_for_tests({}); }

  void at(std::int64_t seconds) {
    set_clock_for_tests([seconds] { return SystemTime(std::chrono::seconds(seconds)); });
  }
  std::string text(const std::string& sql) { return sql::query_text(store_.db, sql).value_or("<none>"); }
  std::int64_t count(const std::string& sql) { return sql::query_int64(store_.db, sql).value_or(-1); }
  std::string lease() {
    return text("SELECT ifnull(sync_locked_at, '-') || '/' || ifnull(sync_lock_token, '-') FROM local_wbs_connections");
  }
  std::string audits() {
    auto st = store_.db.prepare("SELECT event_type || ' ' || metadata_json FROM local_wbs_audit_events ORDER BY rowid");
    std::string out;
    while (*st->step()) out += st->text(0) + "\n";
    return out;
  }
  Outcome<void> write(const std::string& token, const std::vector<WbsDocumentRevision>& docs,
                      WbsSyncCounts counts = {}, const std::string& company = "firma-7") {
    return sync_wbs_documents_store(store_.db, "t1", company, "user-1", docs, counts, token);
  }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(WbsSyncStoreTest, TheLeaseIsTakenHeldTakenOverAndReleased) {
  auto none = acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "WBS-Verbindung ist nicht eingerichtet.");

  rows::connection(store_.db);
  auto a = acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(a);
  EXPECT_EQ(lease(), "1750000000/" + *a);
  at(1'760'000'000);  // a lease never expires
  auto busy = acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().text, "Eine WBS-Synchronisation läuft bereits.");
  EXPECT_EQ(lease(), "1750000000/" + *a);

  auto b = acquire_wbs_sync_lock(store_.db, "t1", "user-1", true);
  ASSERT_TRUE(b);
  EXPECT_NE(*a, *b);
  // The run whose lease was taken over can neither store nor record its failure.
  auto stale = write(*a, {});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().text, "WBS-Synchronisation ist nicht mehr gültig.");
  ASSERT_TRUE(store_wbs_sync_failure(store_.db, "t1", "user-1", "remote_read_failed", "x", *a));
  EXPECT_EQ(lease(), "1760000000/" + *b);
  EXPECT_EQ(text("SELECT ifnull(last_error_code, '-') FROM local_wbs_connections"), "-");

  ASSERT_TRUE(write(*b, {}));
  EXPECT_EQ(lease(), "-/-");
  EXPECT_EQ(text("SELECT last_synced_at FROM local_wbs_connections"), "1760000000");
  // Restart on a free lease takes it too.
  auto c = acquire_wbs_sync_lock(store_.db, "t1", "user-1", true);
  ASSERT_TRUE(c);
  ASSERT_TRUE(store_wbs_sync_failure(store_.db, "t1", "user-1", "authentication_failed",
                                     "WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen.", *c));
  EXPECT_EQ(lease(), "-/-");
  EXPECT_EQ(text("SELECT last_error_code || '|' || last_error_message || '|' || last_synced_at FROM local_wbs_connections"),
            "authentication_failed|WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen.|1760000000");
  // A second record with the released token changes nothing.
  ASSERT_TRUE(store_wbs_sync_failure(store_.db, "t1", "user-1", "sync_busy", "y", *c));
  EXPECT_EQ(text("SELECT last_error_code FROM local_wbs_connections"), "authentication_failed");
  EXPECT_EQ(audits(),
            "wbs_sync_started {}\nwbs_sync_restarted {}\n"
            "wbs_sync_completed {\"imported\":0,\"unchanged\":0,\"updated\":0}\n"
            "wbs_sync_restarted {}\nwbs_sync_failed {\"code\":\"authentication_failed\"}\n");
}

TEST_F(WbsSyncStoreTest, RevisionsAreUpsertedOnTheirContent) {
  rows::connection(store_.db);
  const auto a = rows::normalized("17", "OPEN");
  const auto b = rows::normalized("17", "PAID");
  ASSERT_NE(a.content_sha256, b.content_sha256);
  auto token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {a}, {1, 0, 0}));
  const std::string id_a = text("SELECT revision_id FROM local_wbs_document_revisions");

  // Unchanged: the same row, current, a fresh import time.
  at(1'750'000'500);
  token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {a}, {0, 0, 1}));
  EXPECT_EQ(text("SELECT revision_id || '/' || imported_at || '/' || is_current FROM local_wbs_document_revisions"),
            id_a + "/1750000500/1");
  // A row of the same content whose columns differ from the document (as an
  // earlier reading of the content left them) takes the document's values.
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_document_revisions SET document_number = 'alt', amount_cents = NULL, "
                             "is_current = 0"));
  at(1'750'000'600);
  token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {a}, {0, 0, 1}));
  EXPECT_EQ(text("SELECT revision_id || '/' || imported_at || '/' || is_current || '/' || document_number || '/' || "
                 "ifnull(amount_cents, '-') FROM local_wbs_document_revisions"),
            id_a + "/1750000600/1/" + a.document_number + "/" +
                (a.amount_cents ? std::to_string(*a.amount_cents) : std::string("-")));

  // Changed to B, then back to A: A returns under its old id.
  token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {b}, {0, 1, 0}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_revisions WHERE is_current = 1 AND wbs_status = 'PAID'"), 1);
  EXPECT_EQ(count("SELECT is_current FROM local_wbs_document_revisions WHERE revision_id = '" + id_a + "'"), 0);
  token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {a}, {0, 1, 0}));
  EXPECT_EQ(text("SELECT group_concat(revision_id || ':' || is_current) FROM (SELECT * FROM "
                 "local_wbs_document_revisions ORDER BY wbs_status)"),
            id_a + ":1," + text("SELECT revision_id FROM local_wbs_document_revisions WHERE wbs_status = 'PAID'") +
                ":0");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_revisions"), 2);

  // Another company of the tenant keeps its own current row of the same id.
  token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {b}, {1, 0, 0}, "firma-8"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_revisions WHERE is_current = 1"), 2);
  auto hashes = load_current_wbs_revision_hashes(store_.db, "t1", "firma-7");
  ASSERT_TRUE(hashes);
  EXPECT_EQ(*hashes, (WbsRevisionHashes{{"17", a.content_sha256}}));
}

TEST_F(WbsSyncStoreTest, PostedSalesDocumentsOfAChangedContentAreFlaggedOnce) {
  rows::connection(store_.db);
  const auto a = rows::normalized("17", "OPEN");
  const auto b = rows::normalized("17", "PAID");
  const auto c = rows::normalized("17", "CLOSED");
  rows::sales_document(store_.db, "sd-posted", a.content_sha256);
  rows::sales_document(store_.db, "sd-draft", "older", "booking_draft");
  rows::sales_document(store_.db, "sd-same", "x", "posted", "18");
  rows::sales_document(store_.db, "sd-same-hash", b.content_sha256);
  auto token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {a}));
  // The first write flags the posted row of the other content (hash B) only.
  EXPECT_EQ(text("SELECT group_concat(sales_document_id) FROM local_wbs_sales_documents WHERE "
                 "wbs_change_requires_review = 1"),
            "sd-same-hash");
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_sales_documents SET wbs_change_requires_review = 0, "
                             "updated_at = '1740000100'"));

  at(1'750'000'700);
  token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {b}, {}, "firma-8"));  // the company is not looked at
  EXPECT_EQ(text("SELECT group_concat(sales_document_id || ':' || wbs_change_requires_review || ':' || updated_at) "
                 "FROM (SELECT * FROM local_wbs_sales_documents ORDER BY sales_document_id)"),
            "sd-draft:0:1740000100,sd-posted:1:1750000700,sd-same:0:1740000100,sd-same-hash:0:1740000100");
  at(1'750'000'900);
  token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  ASSERT_TRUE(write(token, {c}));
  EXPECT_EQ(text("SELECT updated_at FROM local_wbs_sales_documents WHERE sales_document_id = 'sd-posted'"),
            "1750000700");
}

// A list that names a document more than once: each reading is written in
// its turn, the last one stays current, and every posted sales document of
// another content is flagged.
TEST_F(WbsSyncStoreTest, ADocumentTwiceInOneRunEndsWithItsLastReading) {
  rows::connection(store_.db);
  const auto a = rows::normalized("17", "OPEN");
  const auto b = rows::normalized("17", "PAID");
  rows::sales_document(store_.db, "sd-a", a.content_sha256);
  rows::sales_document(store_.db, "sd-b", b.content_sha256);
  for (const WbsSyncCounts counts : {WbsSyncCounts{3, 0, 0}, WbsSyncCounts{0, 1, 2}}) {
    ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_sales_documents SET wbs_change_requires_review = 0"));
    auto token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
    ASSERT_TRUE(write(token, {a, b, a}, counts));
    EXPECT_EQ(text("SELECT group_concat(wbs_status || ':' || is_current) FROM (SELECT * FROM "
                   "local_wbs_document_revisions ORDER BY wbs_status)"),
              "OPEN:1,PAID:0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_sales_documents WHERE wbs_change_requires_review = 1"), 2);
  }
}

TEST_F(WbsSyncStoreTest, OneInvalidDocumentWritesNothingAndKeepsTheLease) {
  rows::connection(store_.db);
  auto good = rows::normalized("17");
  auto bad = rows::normalized("18");
  bad.sanitized_detail_json = R"({"sessionToken":"x"})";
  const auto token = *acquire_wbs_sync_lock(store_.db, "t1", "user-1", false);
  auto refused = write(token, {good, bad});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "WBS-Dokumente enthalten ungültige Daten.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_revisions"), 0);
  EXPECT_EQ(lease(), "1750000000/" + token);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_audit_events WHERE event_type = 'wbs_sync_completed'"), 0);
}

TEST_F(WbsSyncStoreTest, AFailureAfterTheReleaseGoesOnAFreeRowOnly) {
  rows::connection(store_.db, "t1", "firma-7", "someone");
  ASSERT_TRUE(store_wbs_sync_failure_after_release(store_.db, "t1", "user-1", "local_storage_failed", "x"));
  EXPECT_EQ(text("SELECT ifnull(last_error_code, '-') FROM local_wbs_connections"), "-");
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_connections SET sync_locked_at = NULL, sync_lock_token = NULL, "
                             "last_synced_at = '5'"));
  ASSERT_TRUE(store_wbs_sync_failure_after_release(store_.db, "t1", "user-1", "local_storage_failed",
                                                   "WBS-Dokumente konnten nicht sicher gespeichert werden."));
  EXPECT_EQ(text("SELECT last_error_code || '|' || last_synced_at FROM local_wbs_connections"), "local_storage_failed|5");
  EXPECT_EQ(audits(), "wbs_sync_failed {\"code\":\"local_storage_failed\"}\n");
}

}  // namespace
}  // namespace vt
