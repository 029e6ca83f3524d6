// The close's five commands through vantorine-headless: their argument
// forms, answers and texts, the start and its repeat, the successor's
// activation while the close waits for its archive, and the reopening of a
// sealed close. Every refusal leaves the store as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "close_book.h"
#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"

namespace vt {
namespace {

using testing::CloseBook;
using testing::Headless;
using testing::Json;

std::string err(const Json& answer) {
  return answer.contains("err") && answer["err"].is_string() ? answer["err"].get<std::string>() : answer.dump();
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> shown;
  for (auto it = object.begin(); it != object.end(); ++it) shown.push_back(it.key());
  return shown;
}

TEST(YearEndCloseThroughHeadless, PreflightPreviewStartRepeatAndReopen) {
  CloseBook book;
  book.post("r1", {{"a1020", 100000, 0}, {"a3400", 0, 100000}});
  book.post("x1", {{"a6000", 40000, 0}, {"a1020", 0, 40000}});
  // A complete configuration, which the successor takes over: only the
  // waiting close keeps it from becoming the working year.
  testing::rows::insert_account(book.db(), {.id = "a1000", .tenant_id = "t1", .number = "1000", .name = "Kasse",
                                            .kind = "asset", .chart_version_id = "cv1"});
  testing::seed_role_assignment(book.db(), "a1000", "cash");
  testing::seed_role_assignment(book.db(), "a2850", "owner_clearing");
  testing::rows::insert_account_default(book.db(), "t1", "fy1", "cash", "a1000");
  testing::rows::insert_account_default(book.db(), "t1", "fy1", "owner_clearing", "a2850");
  testing::rows::insert_account_default(book.db(), "t1", "fy1", "bank", "a1020");
  book.sign_in({"read", "book", "review", "close"});
  book.close();
  Headless app(book.home());
  const auto snapshot = [&] {
    auto store = testing::written_headless_store(book.home());
    std::string all;
    for (const char* sql : {"SELECT count(*) FROM local_year_end_close_runs", "SELECT count(*) FROM "
                                                                             "local_accounting_journal_entries",
                            "SELECT count(*) FROM local_tenant_fiscal_years", "SELECT count(*) FROM "
                                                                              "local_fiscal_year_audit_events",
                            "SELECT group_concat(fiscal_year_id || status) FROM local_tenant_fiscal_years",
                            "SELECT fiscal_year_id FROM local_active_fiscal_years"}) {
      auto v = sql::query_optional_text(store.db, sql);
      all += (v && *v ? **v : "?") + "|";
    }
    return all;
  };

  const Json preflight = app.call("get_local_year_end_preflight", {{"request", Json::array({"fy1"})}});
  ASSERT_TRUE(preflight.contains("ok")) << preflight.dump();
  EXPECT_EQ(keys(preflight["ok"]), (std::vector<std::string>{"fiscalYear", "checks", "closingAccountOptions",
                                                             "canClose"}));
  EXPECT_EQ(preflight["ok"]["checks"].size(), 11u);
  EXPECT_EQ(preflight["ok"]["closingAccountOptions"][0],
            Json::parse(R"({"accountId":"a2800","number":"2800","name":"Eigenkapital"})"));
  EXPECT_TRUE(preflight["ok"]["canClose"].get<bool>());

  const Json preview =
      app.call("get_local_year_end_close_preview", {{"request", {{"fiscalYearId", "fy1"}, {"closingAccountId", "a2800"}}}});
  ASSERT_TRUE(preview.contains("ok")) << preview.dump();
  EXPECT_EQ(keys(preview["ok"]), (std::vector<std::string>{"fiscalYearId", "closingAccount", "closingLines",
                                                           "resultMinor", "reportSnapshot"}));
  EXPECT_EQ(preview["ok"]["resultMinor"], 60000);
  EXPECT_EQ(preview["ok"]["closingLines"].back(),
            Json::parse(R"({"accountId":"a2800","accountNumber":"2800","accountName":"Eigenkapital",)"
                        R"("debitMinor":0,"creditMinor":60000})"));
  EXPECT_EQ(preview["ok"]["reportSnapshot"]["fiscalYearId"], "fy1");

  // The argument forms.
  EXPECT_NE(err(app.call("start_local_year_end_close", {{"request", Json::array({"fy1"})}}))
                .find("struct StartLocalYearEndCloseCommand with 2 elements"),
            std::string::npos);
  EXPECT_NE(err(app.call("get_local_year_end_close_preview", {{"request", Json::array({"fy1"})}}))
                .find("struct LocalYearEndClosePreviewCommand with 2 elements"),
            std::string::npos);
  EXPECT_NE(err(app.call("reopen_local_year_end", {{"request", Json::array({"fy1", "x", "y"})}}))
                .find("fewer elements in array"),
            std::string::npos);
  EXPECT_TRUE(app.call("reopen_local_year_end", {{"request", {{"fiscalYearId", "fy1"}, {"reason", 1}}}}).contains("err"));
  const std::string untouched = snapshot();
  EXPECT_EQ(err(app.call("get_local_year_end_close_preview", {{"request", Json::array({"fy1", "a6000"})}})),
            "Das gewählte Konto ist nicht direkt buchbar.");
  EXPECT_EQ(snapshot(), untouched);

  const Json started = app.call("start_local_year_end_close", {{"request", Json::array({" fy1", "a2800 "})}});
  ASSERT_TRUE(started.contains("ok")) << started.dump();
  EXPECT_EQ(keys(started["ok"]), (std::vector<std::string>{"closeRunId", "status", "archiveVersion", "archiveStatus"}));
  EXPECT_EQ(started["ok"]["status"], "archive_pending");
  EXPECT_EQ(started["ok"]["archiveVersion"], 1);
  EXPECT_EQ(started["ok"]["archiveStatus"], "pending");
  const std::string after_start = snapshot();
  const Json repeated = app.call("start_local_year_end_close", {{"request", Json::array({"fy1", "a2800"})}});
  EXPECT_EQ(repeated["ok"], started["ok"]);
  EXPECT_EQ(err(app.call("start_local_year_end_close", {{"request", Json::array({"fy1", "a2850"})}})),
            "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  EXPECT_EQ(err(app.call("get_local_year_end_preflight", {{"request", Json::array({"fy1"})}})),
            "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.");

  // The year list shows the waiting run; the successor cannot be made the working year.
  const Json years = app.call("get_local_fiscal_year_management", Json::object());
  ASSERT_TRUE(years.contains("ok")) << years.dump();
  std::string successor;
  for (const auto& year : years["ok"]) {
    if (year["fiscalYearId"] == "fy1") EXPECT_EQ(year["closeRunSummary"], started["ok"]);
    else successor = year["fiscalYearId"].get<std::string>();
  }
  ASSERT_FALSE(successor.empty());
  EXPECT_EQ(err(app.call("activate_configured_local_fiscal_year", {{"request", {{"fiscalYearId", successor}}}})),
            "Das Folgejahr wird erst aktiv, wenn das Jahresarchiv des Vorjahres versiegelt ist.");
  EXPECT_EQ(snapshot(), after_start);

  // Sealed (as the archive will seal it): the reopening.
  {
    auto store = testing::written_headless_store(book.home());
    ASSERT_TRUE(testing::rows::seal_year_end_close(store.db, "t1", started["ok"]["closeRunId"].get<std::string>()));
  }
  const Json eligibility = app.call("get_local_year_end_reopen_eligibility", {{"request", {{"fiscalYearId", "fy1"}}}});
  ASSERT_TRUE(eligibility.contains("ok")) << eligibility.dump();
  EXPECT_EQ(keys(eligibility["ok"]), (std::vector<std::string>{"fiscalYear", "checks", "canReopen"}));
  EXPECT_TRUE(eligibility["ok"]["canReopen"].get<bool>());
  EXPECT_EQ(eligibility["ok"]["checks"][0]["code"], "counter_entries_required");
  const std::string sealed = snapshot();
  EXPECT_EQ(err(app.call("reopen_local_year_end", {{"request", Json::array({"fy1", "   "})}})),
            "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  EXPECT_EQ(snapshot(), sealed);
  const Json reopened = app.call("reopen_local_year_end", {{"request", {{"fiscalYearId", "fy1"}, {"reason", " Fehler "}}}});
  ASSERT_TRUE(reopened.contains("ok")) << reopened.dump();
  EXPECT_EQ(keys(reopened["ok"]), (std::vector<std::string>{"reopenEventId", "fiscalYearId", "successorFiscalYearId",
                                                            "archiveVersion", "closingReversalJournalEntryId",
                                                            "openingReversalJournalEntryId"}));
  EXPECT_EQ(reopened["ok"]["successorFiscalYearId"], successor);
  EXPECT_EQ(reopened["ok"]["archiveVersion"], 1);
}

TEST(YearEndCloseThroughHeadless, OnlyTheTenantsAdministratorWithCloseGetsIn) {
  CloseBook book;
  book.sign_in({"read", "book", "close"}, "bookkeeper");
  book.close();
  {
    Headless app(book.home());
    for (const char* command : {"get_local_year_end_preflight", "get_local_year_end_reopen_eligibility"})
      EXPECT_EQ(err(app.call(command, {{"request", Json::array({"fy1"})}})),
                "Nur ein Mandantenadministrator darf einen Jahresabschluss durchführen oder wiedereröffnen.");
  }
  book.reopen();
  book.sign_in({"read", "book"}, "admin");
  book.close();
  Headless app(book.home());
  EXPECT_EQ(err(app.call("start_local_year_end_close", {{"request", Json::array({"fy1", "a2800"})}})),
            "Für diese Aktion fehlt die Abschlussberechtigung.");
}

}  // namespace
}  // namespace vt
