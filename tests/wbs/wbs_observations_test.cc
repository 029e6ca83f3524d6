// The payment observations of one document: which statuses count, the link
// to the one posted sales document, the candidate amount against the
// unreversed local payments, the key that keeps a situation from being
// stored twice, and the failures.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "wbs/wbs_observations.h"
#include "wbs_test_rows.h"

namespace vt {
namespace {

namespace rows = testing::wbs_rows;

class WbsObservationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    rows::connection(store_.db);
  }
  void document(const std::string& status, const std::string& detail = "{}", const std::string& id = "17") {
    rows::Revision r;
    r.document_id = id;
    r.status = status;
    r.detail_json = detail;
    rows::revision(store_.db, r);
  }
  Outcome<void> observe(const std::string& id = "17") {
    return record_wbs_payment_observation(store_.db, "t1", "user-1", id);
  }
  // The stored observations, one line each: sales document, paid, candidate, date, kind and key.
  std::string observations() {
    auto st = store_.db.prepare(
        "SELECT ifnull(sales_document_id, '-') || ' ' || ifnull(observed_paid_cents, '-') || ' ' || "
        "ifnull(candidate_amount_cents, '-') || ' ' || ifnull(payment_date, '-') || ' ' || observation_kind || ' ' || "
        "observation_key FROM local_wbs_payment_observations ORDER BY rowid");
    std::string out;
    while (*st->step()) out += st->text(0) + "\n";
    return out;
  }
  std::string audits() {
    auto st = store_.db.prepare(
        "SELECT ifnull(sales_document_id, '-') || ' ' || event_type || ' ' || metadata_json FROM "
        "local_wbs_sales_audit_events ORDER BY rowid");
    std::string out;
    while (*st->step()) out += st->text(0) + "\n";
    return out;
  }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(WbsObservationTest, OnlyThePaidStatusesAreObserved) {
  for (const char* status : {"OPEN", "paid", "Partial_Paid", "PAID "}) {
    ASSERT_TRUE(store_.db.exec("DELETE FROM local_wbs_document_revisions"));
    document(status);
    ASSERT_TRUE(observe()) << status;
  }
  EXPECT_EQ(observations(), "");
  EXPECT_EQ(audits(), "");
}

TEST_F(WbsObservationTest, CandidatesAgainstTheUnreversedLocalPayments) {
  struct Case {
    const char* name;
    const char* status;
    const char* detail;
    std::vector<std::pair<std::int64_t, bool>> payments;  // amount, reversed
    const char* observation;  // sales document, paid, candidate, date, kind (the key follows)
  };
  const Case cases[] = {
      {"paid, 300 booked", "PAID", R"({"payment_date":"2025-04-02"})", {{300, false}}, "sd1 - 600 2025-04-02 candidate"},
      {"paid in full", "PAID", "{}", {{900, false}}, "sd1 - - - hint"},
      {"reversed payments do not count", "PAID", "{}", {{900, true}}, "sd1 - 900 - candidate"},
      {"partial 4.00, 150 booked", "PARTIAL_PAID", R"({"paid_amount":"4.00"})", {{150, false}}, "sd1 400 250 - candidate"},
      {"partial 4.00, 400 booked", "PARTIAL_PAID", R"({"paid_amount":"4.00"})", {{400, false}}, "sd1 400 - - hint"},
      {"partial above the invoice", "PARTIAL_PAID", R"({"paid_amount":"9.01"})", {}, "sd1 901 - - hint"},
      {"partial as a number", "PARTIAL_PAID", R"({"paid_amount":1.5})", {}, "sd1 150 150 - candidate"},
      {"partial with a comma", "PARTIAL_PAID", R"({"paid_amount":"1,50"})", {}, "sd1 - - - hint"},
      {"a date of another shape", "PAID", R"({"payment_date":"2.4.2025"})", {}, "sd1 - 900 - candidate"},
      {"a month 13 passes", "PAID", R"({"payment_date":"2025-13-01"})", {}, "sd1 - 900 2025-13-01 candidate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(store_.db.exec("DELETE FROM local_wbs_payment_observations; DELETE FROM local_wbs_sales_audit_events; "
                               "DELETE FROM local_wbs_payments; DELETE FROM local_wbs_sales_documents; "
                               "DELETE FROM local_wbs_document_revisions"));
    document(c.status, c.detail);
    rows::sales_document(store_.db, "sd1", "h1", "posted", "17", 900);
    int n = 0;
    for (const auto& [amount, reversed] : c.payments) {
      rows::payment(store_.db, "p" + std::to_string(++n), "sd1", amount,
                    reversed ? std::optional<std::string>("rev") : std::nullopt);
    }
    ASSERT_TRUE(observe());
    const std::string stored = observations();
    EXPECT_TRUE(stored.starts_with(std::string(c.observation) + " h1:" + c.status + ":")) << stored;
    const bool candidate = std::string(c.observation).ends_with("candidate");
    EXPECT_EQ(audits(), std::string("sd1 wbs_payment_observation_recorded {\"candidate_amount_present\":") +
                            (candidate ? "true" : "false") + ",\"observation_kind\":\"" +
                            (candidate ? "candidate" : "hint") + "\",\"wbs_status\":\"" + c.status + "\"}\n");
  }
}

TEST_F(WbsObservationTest, TheKeyAndItsRepetition) {
  document("PAID", R"({"payment_date":"2025-04-02"})");
  rows::sales_document(store_.db, "sd1", "h1", "posted", "17", 900);
  rows::payment(store_.db, "p1", "sd1", 300);
  ASSERT_TRUE(observe());
  ASSERT_TRUE(observe());
  EXPECT_EQ(observations(), "sd1 - 600 2025-04-02 candidate h1:PAID:none:2025-04-02:candidate\n");
  // A changed candidate amount alone adds nothing; a change of kind does.
  rows::payment(store_.db, "p2", "sd1", 100);
  ASSERT_TRUE(observe());
  EXPECT_EQ(observations(), "sd1 - 600 2025-04-02 candidate h1:PAID:none:2025-04-02:candidate\n");
  rows::payment(store_.db, "p3", "sd1", 500);
  ASSERT_TRUE(observe());
  EXPECT_EQ(observations(),
            "sd1 - 600 2025-04-02 candidate h1:PAID:none:2025-04-02:candidate\n"
            "sd1 - - 2025-04-02 hint h1:PAID:none:2025-04-02:hint\n");
  EXPECT_EQ(sql::query_int64(store_.db, "SELECT COUNT(*) FROM local_wbs_sales_audit_events").value_or(-1), 2);
}

TEST_F(WbsObservationTest, NoLinkWithoutExactlyOnePostedSalesDocument) {
  document("PAID");
  ASSERT_TRUE(observe());
  rows::sales_document(store_.db, "sd1", "h1", "posted", "17", 900);
  rows::sales_document(store_.db, "sd2", "h0", "posted", "17", 900);
  rows::sales_document(store_.db, "sd3", "h2", "booking_draft", "17", 900);
  ASSERT_TRUE(store_.db.exec("DELETE FROM local_wbs_payment_observations"));
  ASSERT_TRUE(observe());
  EXPECT_EQ(observations(), "- - - - hint h1:PAID:none:none:hint\n");
}

TEST_F(WbsObservationTest, FailuresAreOneTextAndLeaveNothing) {
  const std::string text = "WBS-Zahlungsstatus konnte nicht sicher geprüft werden.";
  // No current revision; a blank id, tenant or actor.
  EXPECT_EQ(observe("17").error().text, text);
  EXPECT_EQ(observe(" ").error().text, text);
  EXPECT_EQ(record_wbs_payment_observation(store_.db, " ", "user-1", "17").error().text, text);
  EXPECT_EQ(record_wbs_payment_observation(store_.db, "t1", "", "17").error().text, text);
  // A stored detail that is not one JSON value, or repeats a member.
  document("PAID", "{");
  EXPECT_EQ(observe().error().text, text);
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_document_revisions SET sanitized_detail_json = '{\"a\":1,\"a\":2}'"));
  EXPECT_EQ(observe().error().text, text);
  EXPECT_EQ(observations(), "");
  EXPECT_EQ(audits(), "");
}

TEST_F(WbsObservationTest, TheRevisionOfTheConnectedCompanyIsRead) {
  // After a change of company the tenant holds current rows of one id under
  // both; the connected company's row is the one observed.
  rows::Revision other;
  other.company_id = "firma-8";
  other.hash = "h-old";
  other.status = "PAID";
  other.imported_at = "1790000000";
  rows::revision(store_.db, other);
  document("PARTIAL_PAID", R"({"paid_amount":"2.00"})");
  ASSERT_TRUE(observe());
  EXPECT_EQ(observations(), "- 200 - - hint h1:PARTIAL_PAID:200:none:hint\n");
  // An id stored with blanks is read as stored; the observation keeps it trimmed.
  document("PAID", "{}", " 18 ");
  ASSERT_TRUE(observe(" 18 "));
  EXPECT_EQ(sql::query_int64(store_.db, "SELECT COUNT(*) FROM local_wbs_payment_observations WHERE "
                                        "wbs_document_id = '18'").value_or(-1),
            1);
}

}  // namespace
}  // namespace vt
