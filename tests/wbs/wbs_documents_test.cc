// The document list and detail and the historical marking, through the
// command layer on a real store: order, local status and linked records of
// the list, the detail's texts and links, the arguments, the rights, and the
// single and the bulk marking with their audit rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/command_harness.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "wbs_test_rows.h"

namespace vt {
namespace {

namespace rows = testing::wbs_rows;
using Json = nlohmann::ordered_json;

const std::vector<std::string> kBook = {"read", "book"};

class WbsDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    testing::seed_posting_tenant(store_.db, "accrual");
    rows::connection(store_.db);
  }
  void revision(const std::string& id, const std::optional<std::string>& date, const std::string& imported,
                const std::string& type = "D", bool current = true, const std::string& hash = "h1") {
    rows::Revision r;
    r.document_id = id;
    r.number = "R-" + id;
    r.date = date;
    r.imported_at = imported;
    r.type = type;
    r.current = current;
    r.hash = hash;
    rows::revision(store_.db, r);
  }
  std::string run(const std::vector<std::string>& permissions, std::string_view name, std::string_view args = "{}") {
    return testing::run_signed_in(home_, "t1", permissions, name, args);
  }
  Json ok(std::string_view name, std::string_view args = "{}") {
    const std::string answer = run(kBook, name, args);
    EXPECT_TRUE(answer.starts_with("ok ")) << answer;
    return answer.starts_with("ok ") ? Json::parse(answer.substr(3)) : Json();
  }
  std::string err(std::string_view name, std::string_view args, const std::vector<std::string>& permissions = kBook) {
    return testing::error_text(run(permissions, name, args));
  }
  std::string text(const std::string& sql) { return sql::query_text(store_.db, sql).value_or("<none>"); }
  std::int64_t count(const std::string& sql) { return sql::query_int64(store_.db, sql).value_or(-1); }
  static std::string detail_args(const std::string& id) { return R"({"request":{"documentId":)" + Json(id).dump() + "}}"; }
  static std::string mark_args(const std::string& id, bool historical) {
    return R"({"request":{"documentId":)" + Json(id).dump() + R"(,"historical":)" + (historical ? "true" : "false") +
           "}}";
  }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(WbsDocumentsTest, TheListInItsOrderWithStatusAndLinks) {
  EXPECT_EQ(ok("get_local_wbs_documents"), Json::array());
  revision("a", "2025-03-01", "100");
  revision("b", "2025-03-01", "200");
  revision("c", std::nullopt, "300");
  revision("d", "2025-04-01", "50");
  revision("old", "2025-05-01", "10", "D", false);
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_document_revisions SET amount_cents = NULL, due_date = NULL "
                             "WHERE wbs_document_id = 'c'"));
  ASSERT_TRUE(store_.db.exec("INSERT INTO local_wbs_document_local_statuses VALUES ('t1', 'b', 'historical', 'u', '1')"));
  rows::sales_document(store_.db, "sd-a", "h1", "booking_draft", "a");
  rows::sales_document(store_.db, "sd-d", "h1", "posted", "d");
  rows::journal_link(store_.db, "e-d", "sd-d", "ready");
  rows::sales_document(store_.db, "sd-b", "h1", "posted", "b");
  rows::journal_link(store_.db, "e-b", "sd-b", "staged");

  const Json list = ok("get_local_wbs_documents");
  std::vector<std::string> order;
  for (const auto& d : list) {
    order.push_back(d["documentId"].get<std::string>() + ":" + d["localStatus"].get<std::string>() + ":" +
                    std::to_string(d["linkedRecordsCount"].get<int>()));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"d:active:3", "b:historical:2", "a:active:1", "c:active:0"}));
  EXPECT_EQ(list[3].dump(),
            R"({"documentId":"c","documentNumber":"R-c","documentType":"D","customerName":"Muster AG",)"
            R"("documentDate":null,"dueDate":null,"amountCents":null,"currency":"CHF","wbsStatus":"OPEN",)"
            R"("localStatus":"active","linkedRecordsCount":0})");
}

TEST_F(WbsDocumentsTest, TheDetailWithItsLinksReviewFlagAndTexts) {
  rows::Revision r;
  r.detail_json = R"({"bill":{"items":[{"name":"Pflege","qty":2}],"nr":"R-17"},"customerName":"x"})";
  rows::revision(store_.db, r);
  const Json plain = ok("get_local_wbs_document_detail", detail_args("17"));
  EXPECT_EQ(plain.dump(),
            R"({"documentId":"17","documentNumber":"R-17","documentType":"D","customerName":"Muster AG",)"
            R"("documentDate":"2025-03-01","dueDate":null,"amountCents":90000,"currency":"CHF","wbsStatus":"OPEN",)"
            R"("localStatus":"active","wbsChangeRequiresReview":false,)"
            R"("sanitizedDetail":{"bill":{"items":[{"name":"Pflege","qty":2}],"nr":"R-17"},"customerName":"x"},)"
            R"("linkedRecords":[]})");

  rows::sales_document(store_.db, "sd1", "h0", "booking_draft", "17", 90000, 1);
  EXPECT_EQ(ok("get_local_wbs_document_detail", detail_args("17"))["linkedRecords"].dump(),
            R"([{"label":"Lokale Einnahme","kind":"local_sales"}])");
  EXPECT_EQ(ok("get_local_wbs_document_detail", detail_args("17"))["wbsChangeRequiresReview"], false);
  rows::sales_document(store_.db, "sd2", "h1", "posted", "17", 90000, 1);
  rows::journal_link(store_.db, "e1", "sd2", "ready");
  const Json linked = ok("get_local_wbs_document_detail", detail_args("17"));
  EXPECT_EQ(linked["wbsChangeRequiresReview"], true);
  EXPECT_EQ(linked["linkedRecords"].dump(),
            R"([{"label":"Lokale Einnahme","kind":"local_sales"},{"label":"Journalbuchung","kind":"journal_entry"},)"
            R"({"label":"Lokaler Beleg","kind":"attachment"}])");

  const std::string missing = "Das WBS-Dokument ist im aktiven Mandanten nicht verfügbar.";
  EXPECT_EQ(err("get_local_wbs_document_detail", detail_args(" 17")), missing);
  EXPECT_EQ(err("get_local_wbs_document_detail", detail_args("99")), missing);
  revision("old", "2025-01-01", "1", "D", false);
  EXPECT_EQ(err("get_local_wbs_document_detail", detail_args("old")), missing);
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_document_revisions SET sanitized_detail_json = '{\"a\":1,\"a\":2}' "
                             "WHERE wbs_document_id = '17'"));
  EXPECT_EQ(err("get_local_wbs_document_detail", detail_args("17")), "WBS-Dokumentdetails konnten nicht geladen werden.");

  // The arguments: exactly `documentId`, a string, or an array of one.
  EXPECT_EQ(err("get_local_wbs_document_detail", R"({"request":["99"]})"), missing);
  for (const char* args : {R"({"request":{"documentId":"17","x":1}})", R"({"request":["17","18"]})",
                           R"({"request":{"documentId":17}})", R"({"request":{}})", "{}"}) {
    EXPECT_TRUE(err("get_local_wbs_document_detail", args).starts_with("invalid args")) << args;
  }
  // The read rule: read or review.
  EXPECT_EQ(err("get_local_wbs_documents", "{}", {"book"}), "Für diese Aktion fehlt die Leseberechtigung.");
  EXPECT_TRUE(run({"review"}, "get_local_wbs_documents").starts_with("ok ["));
}

TEST_F(WbsDocumentsTest, MarkingOneInvoiceAndReactivatingIt) {
  revision("17", "2025-03-01", "1", " invoice ");
  revision("o", "2025-03-01", "1", "F");
  revision("old", "2025-03-01", "1", "D", false);
  const std::string general = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
  EXPECT_EQ(err("set_local_wbs_document_historical", mark_args("17", true), {"read"}),
            "Für diese Aktion fehlt die Buchungsberechtigung.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_local_statuses"), 0);
  EXPECT_EQ(run({"review"}, "set_local_wbs_document_historical", mark_args("  17 ", true)), "ok null");
  EXPECT_EQ(text("SELECT wbs_document_id || '/' || local_status FROM local_wbs_document_local_statuses"),
            "17/historical");
  EXPECT_EQ(ok("get_local_wbs_documents")[0]["localStatus"], "historical");
  EXPECT_EQ(run(kBook, "set_local_wbs_document_historical", mark_args("17", true)), "ok null");
  EXPECT_EQ(run(kBook, "set_local_wbs_document_historical", mark_args("17", false)), "ok null");
  EXPECT_EQ(run(kBook, "set_local_wbs_document_historical", mark_args("17", false)), "ok null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_local_statuses"), 0);
  EXPECT_EQ(text("SELECT group_concat(event_type || ' ' || metadata_json, '|') FROM local_wbs_audit_events"),
            "wbs_document_marked_historical {\"local_status\":\"historical\"}|"
            "wbs_document_marked_historical {\"local_status\":\"historical\"}|"
            "wbs_document_reactivated {\"local_status\":\"active\"}|"
            "wbs_document_reactivated {\"local_status\":\"active\"}");

  EXPECT_EQ(err("set_local_wbs_document_historical", mark_args("o", true)), general);
  EXPECT_EQ(err("set_local_wbs_document_historical", mark_args("  ", true)), general);
  EXPECT_EQ(err("set_local_wbs_document_historical", mark_args("old", true)),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(err("set_local_wbs_document_historical", mark_args("none", true)),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_document_local_statuses"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_audit_events"), 4);
  for (const char* args : {R"({"request":{"documentId":"17","historical":"true"}})",
                           R"({"request":{"documentId":"17","historical":1}})", R"({"request":["17"]})",
                           R"({"request":{"documentId":"17"}})"}) {
    EXPECT_TRUE(err("set_local_wbs_document_historical", args).starts_with("invalid args")) << args;
  }
  EXPECT_EQ(run(kBook, "set_local_wbs_document_historical", R"({"request":["17",true]})"), "ok null");
}

TEST_F(WbsDocumentsTest, MarkingEveryInvoiceBeforeTheActiveYear) {
  revision("dec", "2024-12-31", "1");
  revision("jan", "2025-01-01", "1");
  revision("undated", std::nullopt, "1");
  revision("spaced", "2024-06-01", "1", " invoice ");
  revision("lower", "2024-06-01", "1", "invoice");
  revision("offer", "2024-06-01", "1", "F");
  revision("marked", "2024-06-01", "1");
  revision("gone", "2024-06-01", "1", "D", false);
  revision("swiss", "01.01.2031", "1");
  revision("empty", "", "1");
  revision("impossible", "2024-02-30", "1");
  // After a company change one id is current under two companies.
  revision("twice", "2024-05-01", "1");
  rows::Revision other;
  other.company_id = "firma-8";
  other.document_id = "twice";
  other.hash = "h2";
  other.date = "2024-05-01";
  rows::revision(store_.db, other);
  ASSERT_TRUE(store_.db.exec("INSERT INTO local_wbs_document_local_statuses VALUES ('t1', 'marked', 'historical', 'u', '1')"));

  EXPECT_EQ(err("mark_local_wbs_invoices_before_active_fiscal_year_historical", "{}", {"read"}),
            "Für diese Aktion fehlt die Buchungsberechtigung.");
  const Json marked = ok("mark_local_wbs_invoices_before_active_fiscal_year_historical");
  EXPECT_EQ(marked.dump(), R"({"markedCount":3})");
  EXPECT_EQ(text("SELECT group_concat(wbs_document_id) FROM (SELECT wbs_document_id FROM "
                 "local_wbs_document_local_statuses ORDER BY wbs_document_id)"),
            "dec,lower,marked,twice");
  EXPECT_EQ(ok("mark_local_wbs_invoices_before_active_fiscal_year_historical").dump(), R"({"markedCount":0})");
  EXPECT_EQ(text("SELECT group_concat(metadata_json, '|') FROM local_wbs_audit_events WHERE event_type = "
                 "'wbs_documents_marked_historical'"),
            R"({"marked_count":3}|{"marked_count":0})");

  const std::string no_year = "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.";
  ASSERT_TRUE(store_.db.exec("UPDATE local_tenant_fiscal_years SET status = 'closed'"));
  EXPECT_EQ(err("mark_local_wbs_invoices_before_active_fiscal_year_historical", "{}"), no_year);
  ASSERT_TRUE(store_.db.exec("UPDATE local_tenant_fiscal_years SET status = 'open'; "
                             "DELETE FROM local_active_fiscal_years"));
  EXPECT_EQ(err("mark_local_wbs_invoices_before_active_fiscal_year_historical", "{}"), no_year);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_audit_events"), 2);
}

}  // namespace
}  // namespace vt
