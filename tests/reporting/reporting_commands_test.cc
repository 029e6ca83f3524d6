// The four reporting commands through the dispatcher: their request records
// in both JSON forms and their refusals, the permissions as the signed
// authorization grants them, and the compact answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "main/headless_shell.h"
#include "reporting/reporting_commands.h"
#include "reporting/reporting_snapshot.h"
#include "reporting_book.h"

namespace vt {
namespace {

using testing::ReportingBook;

class ReportingCommands : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& permissions = {"read", "book"}) {
    book_.entry({.booked_on = "2025-02-03", .lines = {{"a1020", 50000, 0}, {"a3000", 0, 50000}}, .id = "x1"});
    book_.entry({.booked_on = "2025-03-03", .lines = {{"a6000", 12000, 0}, {"a2000", 0, 12000}}, .reference = "R-7",
                 .id = "x2"});
    book_.sign_in(permissions);
    register_reporting_commands(registry_);
    // The expected snapshot answer, built before the book's store moves.
    auto built = reporting::build_reporting_snapshot(book_.db(), "t1", book_.year(), "2025-01-01", "2025-03-31");
    ASSERT_TRUE(built);
    quarter_ = *reporting::write_reporting_snapshot_json(*built);
    app_ = std::make_unique<testing::CommandHarness>(std::move(book_.store()), registry_);
  }

  std::string run(const std::string& name, const std::string& request) {
    return app_->run(name, R"({"request":)" + request + "}");
  }
  void sign_in_again(const std::vector<std::string>& permissions) {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(store);
    testing::sign_in(**store, "t1", "bookkeeper", permissions);
  }
  std::int64_t budgets() { return app_->count("SELECT COUNT(*) FROM local_accounting_monthly_budgets"); }

  ReportingBook book_;
  CommandRegistry registry_;
  std::unique_ptr<testing::CommandHarness> app_;
  std::string quarter_;
};

bool invalid_args(const std::string& answer, const std::string& command) {
  return answer.starts_with("err \"invalid args `request` for command `" + command + "`");
}

TEST_F(ReportingCommands, SnapshotAnswersTheCompactSnapshotInBothForms) {
  start();
  const std::string answer = run("get_local_reporting_snapshot", R"({"from":"2025-01-01","to":"2025-03-31"})");
  EXPECT_EQ(answer, "ok " + quarter_);
  EXPECT_EQ(answer.find_first_of(" \n", 3), std::string::npos);
  EXPECT_TRUE(quarter_.starts_with(R"({"fiscalYearId":"fy2025","fiscalYearStartsOn":"2025-01-01","fiscalYearEndsOn":"2025-12-31",)"
                                   R"("from":"2025-01-01","to":"2025-03-31","accounts":[{"accountId":"a1000","number":"1000",)"
                                   R"("name":"Kasse","kind":"asset","openingBalanceMinor":0,"debitMinor":0,"creditMinor":0,)"
                                   R"("closingBalanceMinor":0,"actualMinor":0,"budgetMinor":0,"varianceMinor":0,"hasBudget":false},)"));
  EXPECT_NE(quarter_.find(R"({"accountId":"a2000","number":"2000","name":"Kreditoren","kind":"liability","openingBalanceMinor":0,)"
                          R"("debitMinor":0,"creditMinor":12000,"closingBalanceMinor":-12000,"actualMinor":-12000,)"),
            std::string::npos);
  EXPECT_NE(quarter_.find(R"("reference":"R-7","debitMinor":12000,"creditMinor":0,"runningBalanceMinor":12000})"),
            std::string::npos);
  EXPECT_NE(quarter_.find(R"("reference":null,"debitMinor":0,"creditMinor":50000,"runningBalanceMinor":-50000})"),
            std::string::npos);
  EXPECT_TRUE(quarter_.ends_with(R"(],"monthlyBudgets":[]})"));
  EXPECT_EQ(run("get_local_reporting_snapshot", R"(["2025-01-01","2025-03-31"])"), answer);
  // The period texts are the snapshot's to test.
  EXPECT_EQ(run("get_local_reporting_snapshot", R"({"from":"2025-1-01","to":"2025-03-31"})"),
            R"(err "Der Berichtsanfang muss als YYYY-MM-DD angegeben werden.")");
}

// A year large enough that its answer is written in several pieces, with
// every kind of row: entries with and without reference, texts to escape,
// drafts, reversal pairs, entries of the previous year, budgets. The answer
// line of the shell and the dispatcher's written answer are the library's
// dump of the snapshot's value, byte for byte.
TEST_F(ReportingCommands, ALargeSnapshotIsAnsweredAsTheDumpOfItsValue) {
  book_.exec("BEGIN");
  const std::string texts = "Rechnung \"Grüezi\" \\ – € 𝄞 \t\x01\x1f\x7f ";
  for (int n = 0; n < 1500; ++n) {
    char date[16];
    std::snprintf(date, sizeof date, "%s-%02d-%02d", n % 5 == 0 ? "2024" : "2025", 1 + n % 12, 1 + n % 28);
    const std::int64_t amount = 100 + n;
    const std::string id = book_.entry({.booked_on = date,
                                        .lines = {{"a1020", amount, 0}, {"a3000", 0, amount - 1}, {"a2000", 0, 1}},
                                        .status = n % 11 == 0 ? "draft" : "posted",
                                        .description = texts + std::string(150, 'x') + std::to_string(n),
                                        .reference = n % 3 == 0 ? std::optional<std::string>("R-" + std::to_string(n))
                                                                : std::nullopt,
                                        .created_at = std::to_string(1700000000 + n % 7),
                                        .fiscal_year_id = n % 5 == 0 ? "fy2024" : "fy2025"});
    if (n % 13 == 1) {
      book_.exec("UPDATE local_accounting_journal_entries SET status = 'reversed' WHERE id = '" + id + "'");
      book_.entry({.booked_on = date,
                   .lines = {{"a3000", amount, 0}, {"a1020", 0, amount}},
                   .description = "Storno " + std::to_string(n),
                   .created_at = "1700000009",
                   .fiscal_year_id = n % 5 == 0 ? "fy2024" : "fy2025",
                   .reversal_of_id = id});
    }
  }
  book_.exec("COMMIT");
  book_.budget("a6000", "2025-02", 40000);
  book_.budget("a3000", "2025-03", -5000);
  start();
  std::string dump;
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(store);
    auto year = reporting::load_open_active_fiscal_year((*store)->db, "t1");
    ASSERT_TRUE(year);
    auto built = reporting::build_reporting_snapshot((*store)->db, "t1", *year, "2025-01-01", "2025-12-31");
    ASSERT_TRUE(built);
    dump = decode::Encoder<LocalReportingSnapshot>::write(*built).dump();
  }
  ASSERT_GT(dump.size(), 2 * detail::kAnswerPieceBytes);
  const std::string request = R"({"from":"2025-01-01","to":"2025-12-31"})";
  EXPECT_TRUE(run("get_local_reporting_snapshot", request) == "ok " + dump);

  std::istringstream in(R"({"id":7,"cmd":"get_local_reporting_snapshot","args":{"request":)" + request + "}}\n");
  std::ostringstream out;
  HeadlessShell shell(in, out, registry_, &app_->state());
  shell.run();
  EXPECT_TRUE(out.str() == R"({"id":7,"ok":)" + dump + "}\n") << out.str().substr(0, 300);

  // A text that is not UTF-8 late in the answer: nothing of the answer goes
  // out, the line is the library's description of the value's text.
  std::string refused;
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->db.exec("UPDATE local_accounting_journal_entries SET description = 'x' || char(65533) || "
                                  "CAST(X'FF' AS TEXT) WHERE booked_on = '2025-12-28'"));
    auto year = reporting::load_open_active_fiscal_year((*store)->db, "t1");
    ASSERT_TRUE(year);
    auto built = reporting::build_reporting_snapshot((*store)->db, "t1", *year, "2025-01-01", "2025-12-31");
    ASSERT_TRUE(built);
    try {
      (void)decode::Encoder<LocalReportingSnapshot>::write(*built).dump();
    } catch (const std::exception& e) {
      refused = e.what();
    }
  }
  ASSERT_FALSE(refused.empty());
  std::istringstream again(R"({"id":8,"cmd":"get_local_reporting_snapshot","args":{"request":)" + request + "}}\n");
  std::ostringstream refusal;
  HeadlessShell second(again, refusal, registry_, &app_->state());
  second.run();
  EXPECT_EQ(refusal.str(), R"({"id":8,"err":)" + Json(refused).dump() + "}\n");
}

TEST_F(ReportingCommands, SnapshotRequestsOfAnyOtherShapeAreRefusedBeforeTheBody) {
  start({});  // no permission at all: a body that ran would refuse with its text
  for (const char* request :
       {R"(["2025-01-01"])", R"(["2025-01-01","2025-03-31","x"])", R"({"from":"2025-01-01","to":"2025-03-31","x":1})",
        R"({"from":"2025-01-01"})", R"({"from":20250101,"to":"2025-03-31"})", R"({"from":"2025-01-01","from":"2025-01-01","to":"2025-03-31"})",
        R"("2025-01-01")", "null", "5", R"([20250101,"2025-03-31"])"}) {
    const std::string answer = run("get_local_reporting_snapshot", request);
    EXPECT_TRUE(invalid_args(answer, "get_local_reporting_snapshot")) << request << ": " << answer;
  }
  EXPECT_TRUE(invalid_args(app_->run("get_local_reporting_snapshot", "{}"), "get_local_reporting_snapshot"));
}

TEST_F(ReportingCommands, ReadingNeedsReadOrReviewAndAnOpenYear) {
  start({"book", "close"});
  // No fiscal-year text before the permission's.
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE((*store)->db.exec("DELETE FROM local_active_fiscal_years"));
  }
  const std::string period = R"({"from":"2025-01-01","to":"2025-03-31"})";
  EXPECT_EQ(run("get_local_reporting_snapshot", period), R"(err "Für diese Aktion fehlt die Leseberechtigung.")");
  EXPECT_EQ(run("get_local_budget_comparison", R"({"monthKey":"2025-03"})"),
            R"(err "Für diese Aktion fehlt die Leseberechtigung.")");
  sign_in_again({"review"});
  EXPECT_EQ(run("get_local_reporting_snapshot", period),
            R"(err "Für den aktiven Mandanten ist kein Geschäftsjahr ausgewählt.")");
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE((*store)->db.exec("INSERT INTO local_active_fiscal_years SELECT tenant_id, fiscal_year_id, '1' "
                                  "FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy2025'"));
  }
  EXPECT_EQ(run("get_local_reporting_snapshot", period), "ok " + quarter_);
  for (const char* status : {"closing", "closed"}) {
    {
      auto store = app_->state().store.lock();
      ASSERT_TRUE(sql::execute((*store)->db,
                               "UPDATE local_tenant_fiscal_years SET status = ?1 WHERE fiscal_year_id = 'fy2025'",
                               std::string(status)));
    }
    EXPECT_EQ(run("get_local_reporting_snapshot", period),
              R"(err "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.")")
        << status;
  }
}

TEST_F(ReportingCommands, SavesNeedTheBookRuleAndThenTheGrantedBookPermission) {
  start({"read"});
  const std::string monthly = R"({"values":[{"accountId":"a3000","monthKey":"2025-03","amountMinor":150}]})";
  const std::string annual = R"({"values":[{"accountId":"a3000","amountMinor":1200}]})";
  EXPECT_EQ(run("save_local_monthly_budgets", monthly), R"(err "Für diese Aktion fehlt die Buchungsberechtigung.")");
  EXPECT_EQ(run("save_local_annual_budgets", annual), R"(err "Für diese Aktion fehlt die Buchungsberechtigung.")");
  sign_in_again({"read", "review"});
  EXPECT_EQ(run("save_local_monthly_budgets", monthly),
            R"(err "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.")");
  EXPECT_EQ(run("save_local_annual_budgets", annual),
            R"(err "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.")");
  EXPECT_EQ(budgets(), 0);
  sign_in_again({"read", "book"});
  EXPECT_EQ(run("save_local_annual_budgets", annual), "ok null");
  EXPECT_EQ(run("save_local_monthly_budgets", monthly), "ok null");
  EXPECT_EQ(budgets(), 12);
  EXPECT_EQ(app_->text("SELECT amount_minor FROM local_accounting_monthly_budgets WHERE month_key = '2025-03'"), "150");
  // The comparison reads those rows; it answers every caller with read.
  sign_in_again({"read"});
  const std::string comparison = run("get_local_budget_comparison", R"({"monthKey":"2025-03"})");
  EXPECT_TRUE(comparison.starts_with(R"(ok [{"accountId":"a1000","monthKey":"2025-03","actualMinor":0,"budgetMinor":0,)"
                                     R"("varianceMinor":0,"hasBudget":false},)"))
      << comparison;
  EXPECT_NE(comparison.find(R"({"accountId":"a3000","monthKey":"2025-03","actualMinor":0,"budgetMinor":150,)"
                            R"("varianceMinor":-150,"hasBudget":true})"),
            std::string::npos);
  EXPECT_EQ(run("get_local_budget_comparison", R"(["2025-13"])"), R"(err "Der Budgetmonat ist ungültig.")");
}

TEST_F(ReportingCommands, BudgetRequestsAreReadStrictlyAtEveryLevel) {
  start();
  struct Case {
    const char* command;
    const char* request;
    bool accepted;
  } cases[] = {
      {"save_local_monthly_budgets", R"({"values":[]})", true},
      {"save_local_annual_budgets", R"({"values":[]})", true},
      {"save_local_monthly_budgets", R"([[["a3000","2025-03",150],{"accountId":"a6000","monthKey":"2025-03","amountMinor":5}]])", true},
      {"save_local_annual_budgets", R"([[["a3000",1200]]])", true},
      {"save_local_monthly_budgets", R"({"values":[{"accountId":"a3000","monthKey":"2025-03","amountMinor":1,"note":"x"}]})", false},
      {"save_local_monthly_budgets", R"({"values":[{"accountId":"a3000","monthKey":"2025-03"}]})", false},
      {"save_local_monthly_budgets", R"({"values":[{"accountId":"a3000","accountId":"a3000","monthKey":"2025-03","amountMinor":1}]})", false},
      {"save_local_monthly_budgets", R"({"values":[{"accountId":"a3000","monthKey":"2025-03","amountMinor":100.0}]})", false},
      {"save_local_monthly_budgets", R"({"values":[{"accountId":"a3000","monthKey":"2025-03","amountMinor":"100"}]})", false},
      {"save_local_monthly_budgets", R"({"values":[{"accountId":"a3000","monthKey":"2025-03","amountMinor":1e2}]})", false},
      {"save_local_monthly_budgets", R"({"values":[{"accountId":"a3000","monthKey":"2025-03","amountMinor":9223372036854775808}]})", false},
      {"save_local_monthly_budgets", R"({"values":[["a3000","2025-03"]]})", false},
      {"save_local_monthly_budgets", R"({"values":[["a3000","2025-03",1,2]]})", false},
      {"save_local_monthly_budgets", R"({"values":[["a3000",202503,1]]})", false},
      {"save_local_monthly_budgets", R"({"values":{}})", false},
      {"save_local_monthly_budgets", R"({"values":[],"extra":true})", false},
      {"save_local_monthly_budgets", R"([])", false},
      {"save_local_monthly_budgets", R"([[],[]])", false},
      {"save_local_annual_budgets", R"({"values":[["a3000",1200,3]]})", false},
      {"save_local_annual_budgets", R"({"values":[{"accountId":"a3000","amountMinor":12.5}]})", false},
      {"get_local_budget_comparison", R"({"monthKey":"2025-03","x":1})", false},
      {"get_local_budget_comparison", R"({"monthKey":202503})", false},
      {"get_local_budget_comparison", R"([])", false},
  };
  for (const auto& c : cases) {
    const std::string answer = run(c.command, c.request);
    if (c.accepted) EXPECT_EQ(answer, "ok null") << c.request;
    else EXPECT_TRUE(invalid_args(answer, c.command)) << c.request << ": " << answer;
  }
  // Only the two accepted saves wrote: the monthly pair and twelve months.
  EXPECT_EQ(budgets(), 12 + 1);
  EXPECT_EQ(app_->text("SELECT amount_minor FROM local_accounting_monthly_budgets WHERE account_id = 'a3000' "
                       "AND month_key = '2025-03'"),
            "100");
}

// What the readers accept they write back in the object form, which reads
// again to the same record (the property the argument fuzzer holds every
// command to).
TEST(ReportingRequests, AcceptedRequestsAreWrittenBackAndReadAgainUnchanged) {
  CommandRegistry registry;
  register_reporting_commands(registry);
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"get_local_reporting_snapshot", R"({"request":["2025-01-01","2025-03-31"]})"},
      {"save_local_monthly_budgets", R"({"request":[[["a3000","2025-03",-9223372036854775808]]]})"},
      {"save_local_annual_budgets", R"({"request":{"values":[{"amountMinor":9223372036854775807,"accountId":"a"}]}})"},
      {"get_local_budget_comparison", R"({"request":["2025-03"]})"},
  };
  const std::vector<std::string> written = {
      R"({"request":{"from":"2025-01-01","to":"2025-03-31"}})",
      R"({"request":{"values":[{"accountId":"a3000","monthKey":"2025-03","amountMinor":-9223372036854775808}]}})",
      R"({"request":{"values":[{"accountId":"a","amountMinor":9223372036854775807}]}})",
      R"({"request":{"monthKey":"2025-03"}})",
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto first = testing::decode_arguments(registry, calls[i].first, calls[i].second);
    ASSERT_TRUE(first) << calls[i].first << ": " << first.error().dump();
    EXPECT_EQ(first->dump(), written[i]);
    auto again = testing::decode_arguments(registry, calls[i].first, first->dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dump(), written[i]);
  }
}

}  // namespace
}  // namespace vt
