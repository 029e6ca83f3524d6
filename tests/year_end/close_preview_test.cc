// The close preview: the lines that take the year's revenue and expense
// balances back onto the closing account, the year's result, and its
// refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "close_book.h"
#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "fixtures/command_harness.h"
#include "main/headless_shell.h"
#include "year_end/close_preview.h"
#include "year_end/year_end_commands.h"

namespace vt {
namespace {

using testing::CloseBook;

std::vector<std::string> lines_of(const YearEndClosePreview& preview) {
  std::vector<std::string> shown;
  for (const auto& l : preview.closing_lines)
    shown.push_back(l.account_number + " " + std::to_string(l.debit_minor) + "/" + std::to_string(l.credit_minor));
  return shown;
}

TEST(YearEndClosePreview, ProfitLossAndZeroOnTheClosingAccount) {
  struct Case {
    const char* name;
    std::int64_t revenue;
    std::int64_t expense;
    std::vector<std::string> lines;
    std::int64_t result;
  };
  const std::vector<Case> cases = {
      {"profit", 100000, 40000, {"3400 100000/0", "6000 0/40000", "2800 0/60000"}, 60000},
      {"loss", 30000, 42345, {"3400 30000/0", "6000 0/42345", "2800 12345/0"}, -12345},
      {"zero", 5000, 5000, {"3400 5000/0", "6000 0/5000"}, 0},
      {"nothing", 0, 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseBook book;
    if (c.revenue) book.post("r", {{"a1020", c.revenue, 0}, {"a3400", 0, c.revenue}});
    if (c.expense) book.post("x", {{"a6000", c.expense, 0}, {"a1020", 0, c.expense}});
    // Another year's entry changes no balance (a year before: a year after
    // with bookings of its own could not take the opening); a reversed entry
    // and its counter-entry add nothing together.
    testing::rows::insert_fiscal_year(book.db(), {"fy0", "t1", "2024-01-01", "2024-12-31"});
    book.post("other", {{"a6000", 999, 0}, {"a1020", 0, 999}}, "fy0", "posted", "2024-03-01");
    book.post("rev", {{"a6500", 700, 0}, {"a1020", 0, 700}}, "fy1", "reversed");
    book.post("counter", {{"a1020", 700, 0}, {"a6500", 0, 700}});
    auto preview = build_year_end_close_preview(book.db(), CloseBook::access(), "fy1", " a2800 ");
    ASSERT_TRUE(preview) << preview.error().text;
    EXPECT_EQ(lines_of(*preview), c.lines);
    EXPECT_EQ(preview->result_minor, c.result);
    EXPECT_EQ(preview->closing_account.account_id, "a2800");
    EXPECT_EQ(preview->report_snapshot.fiscal_year_id, "fy1");
    auto text = write_json(result_json(*preview));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind(R"({"fiscalYearId":"fy1","closingAccount":{"accountId":"a2800","number":"2800",)"
                          R"("name":"Eigenkapital"},"closingLines":[)",
                          0),
              0u);
    EXPECT_NE(text->find(R"(,"reportSnapshot":{"fiscalYearId":"fy1",)"), std::string::npos);
  }
}

TEST(YearEndClosePreview, InactiveResultAccountsGetNoLine) {
  CloseBook book;
  book.post("r", {{"a1020", 1000, 0}, {"a3000", 0, 1000}});
  book.exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a3000'");
  auto preview = build_year_end_close_preview(book.db(), CloseBook::access(), "fy1", "a2800");
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->closing_lines.empty());
  EXPECT_EQ(preview->result_minor, 0);
}

// An entry of the year booked outside its dates still closes with the year:
// after its end (which the whole-year snapshot leaves out) as before its start.
TEST(YearEndClosePreview, EntriesOfTheYearBookedOutsideItsDatesAreClosedToo) {
  for (const char* booked_on : {"2026-01-10", "2024-12-20"}) {
    SCOPED_TRACE(booked_on);
    CloseBook book;
    book.post("in", {{"a6000", 400, 0}, {"a1020", 0, 400}});
    book.post("out", {{"a1020", 1000, 0}, {"a3400", 0, 1000}}, "fy1", "posted", booked_on);
    auto preview = build_year_end_close_preview(book.db(), CloseBook::access(), "fy1", "a2800");
    ASSERT_TRUE(preview) << preview.error().text;
    EXPECT_EQ(lines_of(*preview), (std::vector<std::string>{"3400 1000/0", "6000 0/400", "2800 0/600"}));
    EXPECT_EQ(preview->result_minor, 600);
  }
}

TEST(YearEndClosePreview, Refusals) {
  CloseBook book;
  const auto text = [&](const std::string& year, const std::string& account) {
    auto r = build_year_end_close_preview(book.db(), CloseBook::access(), year, account);
    return r ? std::string("ok") : r.error().text;
  };
  EXPECT_EQ(text("fy1", "a6000"), "Das gewählte Konto ist nicht direkt buchbar.");
  EXPECT_EQ(text("fy1", ""), "Das gewählte Konto ist nicht direkt buchbar.");
  EXPECT_EQ(text(" fy1 ", "a2800"), "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  EXPECT_EQ(text("nope", "a2800"), "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  // An open blocking check refuses the preview.
  book.post("d", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "fy1", "draft");
  EXPECT_EQ(text("fy1", "a2800"), "Die Kreditorenaktion konnte nicht ausgeführt werden.");
}

// Two monthly budgets whose sum leaves int64, as an older store could take them.
void budget_beyond_the_report(CloseBook& book) {
  book.exec(
      "INSERT INTO local_accounting_monthly_budgets (tenant_id, fiscal_year_id, account_id, month_key, amount_minor, "
      "created_by, created_at, updated_by, updated_at) VALUES "
      "('t1', 'fy1', 'a3400', '2025-01', 9223372036854775807, 'u', '0', 'u', '0'), "
      "('t1', 'fy1', 'a3400', '2025-02', 9223372036854775807, 'u', '0', 'u', '0')");
}

// An unbalanced entry of the year refuses the preview wherever it is booked
// (those within the year's dates are counted from the snapshot, the others
// apart), as the preflight refuses it: before a closing account that is no
// option, and before a snapshot that cannot be built.
TEST(YearEndClosePreview, AnUnbalancedEntryRefusesItWhereverItIsBooked) {
  constexpr const char* kRefused = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
  for (const char* booked_on : {"2024-12-31", "2025-01-01", "2025-06-30", "2025-12-31", "2026-01-01"}) {
    for (const char* account : {"a2800", "a6000"}) {
      SCOPED_TRACE(std::string(booked_on) + " " + account);
      CloseBook book;
      book.post("r", {{"a1020", 1000, 0}, {"a3400", 0, 1000}});
      book.post("u", {{"a6000", 100, 0}, {"a1020", 0, 60}, {"a1020", 0, 30}}, "fy1", "reversed", booked_on);
      auto preview = build_year_end_close_preview(book.db(), CloseBook::access(), "fy1", account);
      ASSERT_FALSE(preview);
      EXPECT_EQ(preview.error().text, kRefused);
      // Balanced, the entry closes with the year.
      book.exec("UPDATE local_accounting_journal_lines SET credit_minor = 70 WHERE entry_id = 'u' AND line_index = 1");
      auto balanced = build_year_end_close_preview(book.db(), CloseBook::access(), "fy1", account);
      EXPECT_EQ(balanced ? std::string("ok") : balanced.error().text,
                std::string(account) == "a2800" ? "ok" : "Das gewählte Konto ist nicht direkt buchbar.");
    }
  }
  CloseBook book;
  book.post("u", {{"a6000", 100, 0}, {"a1020", 0, 90}});
  budget_beyond_the_report(book);
  auto preview = build_year_end_close_preview(book.db(), CloseBook::access(), "fy1", "a2800");
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().text, kRefused);
}

// A budget an older store took beyond what the report can sum: the preview
// names the report's overflow, not another subsystem's action.
TEST(YearEndClosePreview, AReportThatCannotSumAnOldStoresBudgetSaysSo) {
  CloseBook book;
  book.post("r", {{"a1020", 1000, 0}, {"a3400", 0, 1000}});
  budget_beyond_the_report(book);
  auto preview = build_year_end_close_preview(book.db(), CloseBook::access(), "fy1", "a2800");
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().text, "Budgetbetrag ist zu gross.");
}

// A preview of several MiB goes out through the shell in pieces: its line is
// the writer's whole text, and a text that is not UTF-8 late in the snapshot
// is refused with the writer's own description before any of it goes out.
TEST(YearEndClosePreview, ALargeAnswerThroughTheShellIsTheWritersText) {
  CloseBook book;
  book.exec("BEGIN");
  for (int n = 0; n < 6000; ++n)
    book.post("e" + std::to_string(n), {{"a1020", 100 + n, 0}, {"a3400", 0, 100 + n}}, "fy1", "posted",
              "2025-" + std::string(n % 12 < 9 ? "0" : "") + std::to_string(n % 12 + 1) + "-15");
  book.exec("COMMIT");
  // The library's own text of the answer's value form, or its description
  // of the text it cannot write.
  const auto expected = [&](sql::Connection& db) -> std::string {
    auto preview = build_year_end_close_preview(db, CloseBook::access(), "fy1", "a2800");
    EXPECT_TRUE(preview);
    try {
      return "ok " + decode::Encoder<YearEndClosePreview>::write(*preview).dump();
    } catch (const std::exception& e) {
      return "err " + std::string(e.what());
    }
  };
  const std::string whole = expected(book.db());
  ASSERT_TRUE(whole.starts_with("ok {"));
  ASSERT_GT(whole.size(), 2 * detail::kAnswerPieceBytes);
  book.sign_in();
  CommandRegistry registry;
  register_year_end_commands(registry);
  testing::CommandHarness app(std::move(book.store()), registry);
  const auto through_shell = [&](int id) {
    std::istringstream in(R"({"id":)" + std::to_string(id) +
                          R"(,"cmd":"get_local_year_end_close_preview","args":{"request":)"
                          R"({"fiscalYearId":"fy1","closingAccountId":"a2800"}}})"
                          "\n");
    std::ostringstream out;
    HeadlessShell shell(in, out, registry, &app.state());
    shell.run();
    return out.str();
  };
  EXPECT_TRUE(through_shell(7) == R"({"id":7,"ok":)" + whole.substr(3) + "}\n") << through_shell(7).substr(0, 300);

  std::string refused;
  {
    auto store = app.state().store.lock();
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->db.exec("UPDATE local_accounting_journal_entries SET description = 'x' || char(65533) || "
                                  "CAST(X'FF' AS TEXT) WHERE id = 'e5999'"));
    refused = expected((*store)->db);
  }
  ASSERT_TRUE(refused.starts_with("err ")) << refused.substr(0, 100);
  EXPECT_EQ(through_shell(8), R"({"id":8,"err":)" + Json(refused.substr(4)).dump() + "}\n");

  // Of two texts that cannot be written, the snapshot's is the one refused,
  // although the head (the closing account's name) comes first.
  std::string snapshot_refused, head_refused;
  {
    auto store = app.state().store.lock();
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->db.exec("UPDATE local_accounting_accounts SET name = 'Ba' || CAST(X'FF' AS TEXT) "
                                  "WHERE id = 'a1020'"));
    ASSERT_TRUE((*store)->db.exec("UPDATE local_accounting_accounts SET name = 'E' || CAST(X'FE' AS TEXT) "
                                  "WHERE id = 'a2800'"));
    auto preview = build_year_end_close_preview((*store)->db, CloseBook::access(), "fy1", "a2800");
    ASSERT_TRUE(preview);
    auto snapshot = reporting::write_reporting_snapshot_json(preview->report_snapshot);
    ASSERT_FALSE(snapshot);
    snapshot_refused = snapshot.error().text;
    try {
      (void)Json(preview->closing_account).dump();
    } catch (const std::exception& e) {
      head_refused = e.what();
    }
  }
  ASSERT_FALSE(head_refused.empty());
  ASSERT_NE(snapshot_refused, head_refused);
  EXPECT_EQ(through_shell(9), R"({"id":9,"err":)" + Json(snapshot_refused).dump() + "}\n");
}

}  // namespace
}  // namespace vt
