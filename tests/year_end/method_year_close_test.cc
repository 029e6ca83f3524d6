// The year of a tenant whose records stay outside the journal, booked
// through vantorine-headless and closed: a sole proprietor on the
// income/expense method and a club on the cash book. The reports, the start
// page, the close preview, the close, the successor's opening, its cash book
// and the archived report files all count the method's records; the grouped
// snapshot answers as the one built account by account.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "creditors/creditor_lifecycle.h"
#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/book_rows.h"
#include "phase6_cash_book/cash_book_calls.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/payment_book.h"
#include "phase6_cash_book/cash_book_reversal.h"
#include "reporting/method_postings.h"
#include "reporting/reporting_balances.h"
#include "reporting/reporting_snapshot.h"
#include "shared/time.h"
#include "year_end/close_start.h"
#include "year_end/reopen.h"
#include "year_end_archive/year_archive_contents.h"
#include "year_end_archive/year_archive_paths.h"
#include "year_end/method_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;
using testing::method_book::account;
using testing::method_book::admin;
using testing::method_book::archived;
using testing::method_book::brief;
using testing::method_book::closing_of;
using testing::method_book::expect_builds_agree;
using testing::method_book::Figures;
using testing::method_book::FixedClock;
using testing::method_book::journal_entry;
using testing::method_book::opening_lines;
using testing::method_book::ready_for_close;
using testing::method_book::request;
using testing::method_book::review_workpaper;
using testing::method_book::year_row;

TEST(MethodYearClose, TheIncomeExpenseYearIsCountedClosedAndCarriedForward) {
  PaymentBook book("income_expense");
  book.income_expense_roles();
  account(book, "a1000", "1000", "Kasse", "asset");
  account(book, "a4000", "4000", "Materialaufwand", "expense", true);
  account(book, "a6500", "6500", "Büroaufwand", "expense", true);
  ready_for_close(book);
  journal_entry(book, "open-2025", "fy2025", "2025-01-01", "ERÖFFNUNG-2025",
                {{"a1000", 60000, 0}, {"a1020", 800000, 0}, {"a2800", 0, 860000}});
  book.add_invoice({.document_id = "d1", .total_minor = 138000, .status = "draft", .number = "R-1", .open_item = false});
  book.add_invoice({.document_id = "d2", .total_minor = 22000, .status = "draft", .number = "R-2", .open_item = false});
  book.exec("UPDATE local_creditor_document_lines SET account_id = 'a4000' WHERE document_id = 'd1'");
  book.exec("UPDATE local_creditor_document_lines SET account_id = 'a6500' WHERE document_id = 'd2'");
  book.close();
  {
    Headless app(book.home());
    review_workpaper(app);
    for (const char* doc : {"d1", "d2"})
      ASSERT_TRUE(app.call("finalize_local_supplier_invoice", request({{"documentId", doc}})).contains("ok")) << doc;
    const Json items = app.call("get_local_supplier_open_items", request(Json::object()));
    ASSERT_TRUE(items.contains("ok")) << items.dump();
    std::string item;
    for (const auto& row : items["ok"]["items"])
      if (row["totalMinor"] == 138000 || row.dump().find("R-1") != std::string::npos) item = row["openItemId"];
    ASSERT_FALSE(item.empty()) << items.dump();
    const Json paid = app.call("record_local_supplier_payment",
                               request({{"openItemId", item},
                                        {"paymentDate", "2025-03-10"},
                                        {"amountMinor", 138000},
                                        {"paymentAccountId", "a1020"},
                                        {"reference", nullptr}}));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump();
    const Json credit = app.call("create_local_supplier_credit_draft",
                                 request(Json::array({nullptr, "s1", "GS-1", "2025-04-01", 8000, "a4000"})));
    ASSERT_TRUE(credit.contains("ok")) << credit.dump();
    const std::string credit_id = credit["ok"]["supplierCreditId"];
    ASSERT_TRUE(app.call("finalize_local_supplier_credit",
                         request({{"supplierCreditId", credit_id}, {"allocations", Json::array()}}))
                    .contains("ok"));
    const Json refunded = app.call("record_local_supplier_refund",
                                   request({{"supplierCreditId", credit_id},
                                            {"paymentDate", "2025-04-10"},
                                            {"amountMinor", 8000},
                                            {"paymentAccountId", "a1020"},
                                            {"reference", nullptr},
                                            {"realizedOriginDocumentId", "d1"}}));
    ASSERT_TRUE(refunded.contains("ok")) << refunded.dump();
    const Json direct = app.call(
        "book_local_direct_expense_direct",
        request({{"input",
                  {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                   {"documentDate", "2025-05-06"},
                   {"description", "Druckerpapier"},
                   {"reference", nullptr},
                   {"note", nullptr},
                   {"totalMinor", 3890},
                   {"paymentAccountId", "a1020"},
                   {"lines", Json::array({{{"accountId", "a4000"}, {"amountMinor", 3890}}})}}},
                 {"attachments", Json::array()}}));
    ASSERT_TRUE(direct.contains("ok")) << direct.dump();
    const Json private_expense =
        app.call("book_local_private_expense_direct",
                 request({{"input",
                           {{"reference", "Q-1"},
                            {"documentDate", "2025-05-20"},
                            {"totalMinor", 8950},
                            {"clearingAccountId", "a2850"},
                            {"lines", Json::array({{{"accountId", "a4000"}, {"amountMinor", 8950}}})}}},
                          {"attachments", Json::array()}}));
    ASSERT_TRUE(private_expense.contains("ok")) << private_expense.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  {
    // The second invoice is reversed (dated today: the clock stands in the year).
    FixedClock clock{std::chrono::sys_days{std::chrono::year{2025} / 6 / 20}};
    auto reversed = reverse_creditor_document(book.db(), admin(), {"d2", "Doppelt erfasst"});
    ASSERT_TRUE(reversed.has_value()) << reversed.error().text;
  }
  expect_builds_agree(book, "fy2025", "2025-01-01", "2025-12-31");
  expect_builds_agree(book, "fy2025", "2025-04-05", "2025-09-30");
  const std::vector<std::string> numbers{"1000", "1020", "2800", "2850", "4000", "6500"};
  const Figures year_end{{"1000", 60000}, {"1020", 666110}, {"2800", -860000},
                         {"2850", -8950}, {"4000", 142840}, {"6500", 0}};
  book.close();
  std::string close_run;
  {
    Headless app(book.home());
    const Json snapshot = app.call("get_local_reporting_snapshot", request({{"from", "2025-01-01"}, {"to", "2025-12-31"}}));
    ASSERT_TRUE(snapshot.contains("ok")) << snapshot.dump();
    EXPECT_EQ(closing_of(snapshot["ok"]["accounts"], numbers), year_end);
    // The opening entry and five records: IE-03, IE-06, IE-01, IE-07 (the
    // invoices and the credit are administrative, the reversed one not at all).
    EXPECT_EQ(snapshot["ok"]["journalEntries"].size(), 5u) << snapshot["ok"]["journalEntries"].dump();
    const Json dashboard = app.call("get_local_accounting_dashboard", {{"year", 2025}, {"month", 5}});
    ASSERT_TRUE(dashboard.contains("ok")) << dashboard.dump();
    EXPECT_EQ(dashboard["ok"]["currentYear"]["expenseMinor"], 142840);
    EXPECT_EQ(dashboard["ok"]["currentYear"]["resultMinor"], -142840);
    EXPECT_EQ(dashboard["ok"]["currentMonth"]["expenseMinor"], 3890 + 8950);
    EXPECT_EQ(dashboard["ok"]["hasNoPostedEntries"], false);
    ASSERT_EQ(dashboard["ok"]["expenseStructure"].size(), 1u) << dashboard["ok"]["expenseStructure"].dump();
    EXPECT_EQ(dashboard["ok"]["expenseStructure"][0]["accountNumber"], "4000");
    EXPECT_EQ(dashboard["ok"]["expenseStructure"][0]["amountMinor"], 142840);

    const Json close = request({{"fiscalYearId", "fy2025"}, {"closingAccountId", "a2800"}});
    const Json preview = app.call("get_local_year_end_close_preview", close);
    ASSERT_TRUE(preview.contains("ok")) << preview.dump();
    EXPECT_EQ(preview["ok"]["resultMinor"], -142840);
    EXPECT_EQ(brief(preview["ok"]["closingLines"]), "a4000:0:142840,a2800:142840:0");
    const Json started = app.call("start_local_year_end_close", close);
    ASSERT_TRUE(started.contains("ok")) << started.dump();
    close_run = started["ok"]["closeRunId"];
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  // The successor opens the bank at the year's closing balance.
  EXPECT_EQ(opening_lines(book, "ERÖFFNUNG-2026-v1"),
            (Figures{{"1000", 60000}, {"1020", 666110}, {"2800", -717160}, {"2850", -8950}}));
  const auto [trial, postings] = archived(book, numbers);
  // Closed: the result went to the equity account.
  EXPECT_EQ(trial, (Figures{{"1000", 60000}, {"1020", 666110}, {"2800", -717160},
                            {"2850", -8950}, {"4000", 0}, {"6500", 0}}));
  EXPECT_EQ(postings, 4);
  ASSERT_TRUE(testing::rows::seal_year_end_close(book.db(), "t1", close_run));
  const std::string successor =
      book.text("SELECT successor_fiscal_year_id FROM local_year_end_close_runs WHERE close_run_id = '" + close_run + "'");
  auto next = reporting::build_reporting_snapshot(book.db(), "t1", year_row(book, successor), "2026-01-01", "2026-12-31");
  ASSERT_TRUE(next.has_value()) << next.error().text;
  EXPECT_EQ(closing_of(next->accounts, numbers),
            (Figures{{"1000", 60000}, {"1020", 666110}, {"2800", -717160}, {"2850", -8950}, {"4000", 0}, {"6500", 0}}));
}

TEST(MethodYearClose, TheCashBookYearIsCountedClosedReopenedAndClosedAgain) {
  using namespace testing::cash_calls;
  testing::CashBook book;
  account(book, "a4000", "4000", "Material", "expense");
  account(book, "a4100", "4100", "Spesen", "expense");
  ready_for_close(book);
  book.close();
  std::string first, reversed_one;
  {
    Headless app(book.home());
    review_workpaper(app);
    ASSERT_TRUE(app.call("set_local_cash_book_opening_balance", opening(125000)).contains("ok"));
    const auto spend = [&](std::int64_t amount, const std::string& date, const std::string& category) {
      const Json drafted = app.call("create_local_cash_book_expense_draft",
                                    draft(amount, nullptr, date, "Beleg " + category, "s1", category));
      EXPECT_TRUE(drafted.contains("ok")) << drafted.dump();
      if (!drafted.contains("ok")) return std::string();
      const Json done = app.call("finalize_local_cash_book_expense", finalize(drafted["ok"]["documentId"]));
      EXPECT_TRUE(done.contains("ok")) << done.dump();
      return done.contains("ok") ? done["ok"]["movementId"].get<std::string>() : std::string();
    };
    first = spend(4280, "2025-03-10", "a4000");
    spend(30000, "2025-04-05", "a6000");
    reversed_one = spend(2500, "2025-04-12", "a4100");
    const Json refunded = app.call("record_local_cash_book_refund", refund(first, 1000, "R-10", "2025-04-20"));
    ASSERT_TRUE(refunded.contains("ok")) << refunded.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  {
    FixedClock clock{std::chrono::sys_days{std::chrono::year{2025} / 4 / 30}};
    const AccountingMethodContext method{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::CashBook};
    auto reversed = reverse_cash_book_movement(book.db(), admin(), method, reversed_one, "Falsch erfasst");
    ASSERT_TRUE(reversed.has_value());
  }
  expect_builds_agree(book, "fy2025", "2025-01-01", "2025-12-31");
  expect_builds_agree(book, "fy2025", "2025-04-01", "2025-12-31");
  const std::vector<std::string> numbers{"1000", "2800", "4000", "4100", "6000"};
  {
    // Before the period: the opening of April holds the opening balance and
    // the March expense.
    auto april = reporting::build_reporting_snapshot(book.db(), "t1", year_row(book, "fy2025"), "2025-04-01",
                                                     "2025-12-31");
    ASSERT_TRUE(april.has_value());
    for (const auto& row : april->accounts)
      if (row.number == "1000") EXPECT_EQ(row.opening_balance_minor, 125000 - 4280);
  }
  book.close();
  std::string close_run;
  {
    Headless app(book.home());
    const Json snapshot = app.call("get_local_reporting_snapshot", request({{"from", "2025-01-01"}, {"to", "2025-12-31"}}));
    ASSERT_TRUE(snapshot.contains("ok")) << snapshot.dump();
    EXPECT_EQ(closing_of(snapshot["ok"]["accounts"], numbers),
              (Figures{{"1000", 91720}, {"2800", -125000}, {"4000", 3280}, {"4100", 0}, {"6000", 30000}}));
    // The opening balance, two expenses and the refund.
    EXPECT_EQ(snapshot["ok"]["journalEntries"].size(), 4u) << snapshot["ok"]["journalEntries"].dump();
    const Json dashboard = app.call("get_local_accounting_dashboard", {{"year", 2025}, {"month", 4}});
    ASSERT_TRUE(dashboard.contains("ok")) << dashboard.dump();
    EXPECT_EQ(dashboard["ok"]["currentYear"]["expenseMinor"], 33280);
    EXPECT_EQ(dashboard["ok"]["currentYear"]["resultMinor"], -33280);
    EXPECT_EQ(dashboard["ok"]["currentMonth"]["expenseMinor"], 30000 - 1000);

    const Json close = request({{"fiscalYearId", "fy2025"}, {"closingAccountId", "a2800"}});
    const Json preview = app.call("get_local_year_end_close_preview", close);
    ASSERT_TRUE(preview.contains("ok")) << preview.dump();
    EXPECT_EQ(preview["ok"]["resultMinor"], -33280);
    EXPECT_EQ(brief(preview["ok"]["closingLines"]), "a4000:0:3280,a6000:0:30000,a2800:33280:0");
    const Json started = app.call("start_local_year_end_close", close);
    ASSERT_TRUE(started.contains("ok")) << started.dump();
    close_run = started["ok"]["closeRunId"];
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  const std::string successor =
      book.text("SELECT successor_fiscal_year_id FROM local_year_end_close_runs WHERE close_run_id = '" + close_run + "'");
  const auto successor_cash = [&] {
    return book.text("SELECT group_concat(cash_account_id || ':' || opening_balance_minor || ':' || occurred_on) FROM "
                     "local_cash_book_opening_balances WHERE fiscal_year_id = '" + successor + "'");
  };
  const auto successor_figures = [&] {
    auto next =
        reporting::build_reporting_snapshot(book.db(), "t1", year_row(book, successor), "2026-01-01", "2026-12-31");
    EXPECT_TRUE(next.has_value());
    return next ? closing_of(next->accounts, {"1000", "2800"}) : Figures{};
  };
  EXPECT_EQ(opening_lines(book, "ERÖFFNUNG-2026-v1"), (Figures{{"1000", 91720}, {"2800", -91720}}));
  EXPECT_EQ(successor_cash(), "a1000:91720:2026-01-01");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'cash_book.opening_balance_created' AND details LIKE 'fiscal_year_id=" + successor +
                       ";cash_account_id=a1000;opening_date=2026-01-01;previous_amount_minor=none;new_amount_minor=91720'"),
            1);
  // The journal's opening carries the cash: the cash book's opening is not counted twice.
  EXPECT_EQ(successor_figures(), (Figures{{"1000", 91720}, {"2800", -91720}}));
  const auto [trial, postings] = archived(book, numbers);
  EXPECT_EQ(trial, (Figures{{"1000", 91720}, {"2800", -91720}, {"4000", 0}, {"4100", 0}, {"6000", 0}}));
  EXPECT_EQ(postings, 4);
  ASSERT_TRUE(testing::rows::seal_year_end_close(book.db(), "t1", close_run));

  // Reopened: the successor's opening and its cash book's opening go back.
  auto reopened = reopen_year_end(book.db(), admin(), "fy2025", "Beleg nachgetragen");
  ASSERT_TRUE(reopened.has_value()) << reopened.error().text;
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_opening_balances WHERE fiscal_year_id = '" + successor +
                       "'"),
            0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'cash_book.opening_balance_removed'"),
            1);
  EXPECT_EQ(successor_figures(), (Figures{{"1000", 0}, {"2800", 0}}));

  // Closed again: the same successor opens with the same cash once more.
  auto again = start_year_end_close(book.db(), admin(), "fy2025", "a2800");
  ASSERT_TRUE(again.has_value()) << again.error().text;
  EXPECT_EQ(opening_lines(book, "ERÖFFNUNG-2026-v2"), (Figures{{"1000", 91720}, {"2800", -91720}}));
  EXPECT_EQ(successor_cash(), "a1000:91720:2026-01-01");
  EXPECT_EQ(successor_figures(), (Figures{{"1000", 91720}, {"2800", -91720}}));
  ASSERT_TRUE(testing::rows::seal_year_end_close(book.db(), "t1", again->close_run_id));
  book.close();

  // The club's second year records cash from the carried balance.
  Headless app(book.home());
  const Json drafted = app.call("create_local_cash_book_expense_draft",
                                draft(5000, nullptr, "2026-02-03", "Porto", "s1", "a4000"));
  ASSERT_TRUE(drafted.contains("ok")) << drafted.dump();
  const Json done = app.call("finalize_local_cash_book_expense", finalize(drafted["ok"]["documentId"]));
  ASSERT_TRUE(done.contains("ok")) << done.dump();
  EXPECT_EQ(done["ok"]["balanceAfterMinor"], 91720 - 5000);
  EXPECT_EQ(app.finish(), 0);
}

// The cash book's opening balance is the opening of the cash account unless
// the journal's own opening entry of the year carries that account already.
TEST(MethodYearClose, TheCashBookOpeningCountsOnceBesideAJournalOpening) {
  testing::CashBook book;
  ready_for_close(book);
  book.opening_balance(50000);
  const auto cash = [&] {
    auto snapshot = reporting::build_reporting_snapshot(book.db(), "t1", year_row(book, "fy2025"), "2025-01-01",
                                                        "2025-12-31");
    EXPECT_TRUE(snapshot.has_value());
    return snapshot ? closing_of(snapshot->accounts, {"1000", "1020", "2800"}) : Figures{};
  };
  EXPECT_EQ(cash(), (Figures{{"1000", 50000}, {"1020", 0}, {"2800", -50000}}));
  // An opening entry without the cash account leaves the cash book's opening standing.
  journal_entry(book, "open-bank", "fy2025", "2025-01-01", "ERÖFFNUNG-2025", {{"a1020", 20000, 0}, {"a2800", 0, 20000}});
  EXPECT_EQ(cash(), (Figures{{"1000", 50000}, {"1020", 20000}, {"2800", -70000}}));
  // One that carries it stands for it.
  journal_entry(book, "open-cash", "fy2025", "2025-01-01", "ERÖFFNUNG-2025-v1", {{"a1000", 50000, 0}, {"a2800", 0, 50000}});
  EXPECT_EQ(cash(), (Figures{{"1000", 50000}, {"1020", 20000}, {"2800", -70000}}));
  // Another method reads none of the cash book's rows.
  book.set_method("accrual");
  EXPECT_EQ(cash(), (Figures{{"1000", 50000}, {"1020", 20000}, {"2800", -70000}}));
  book.exec("DELETE FROM local_accounting_journal_lines WHERE entry_id = 'open-cash'");
  book.exec("DELETE FROM local_accounting_journal_entries WHERE id = 'open-cash'");
  EXPECT_EQ(cash(), (Figures{{"1000", 0}, {"1020", 20000}, {"2800", -20000}}));
}

TEST(MethodPostings, AnAmountIsSplitInProportionWithTheRemaindersToTheLargest) {
  struct Case {
    std::int64_t amount;
    std::vector<std::int64_t> weights;
    std::optional<std::vector<std::int64_t>> shares;
  };
  for (const auto& c : std::vector<Case>{
           {100, {1, 1, 1}, std::vector<std::int64_t>{34, 33, 33}},
           {1000, {3000, 7000}, std::vector<std::int64_t>{300, 700}},
           {5, {2, 2, 1}, std::vector<std::int64_t>{2, 2, 1}},
           {7, {1, 2}, std::vector<std::int64_t>{2, 5}},
           {0, {4, 5}, std::vector<std::int64_t>{0, 0}},
           {1, {1, 1}, std::vector<std::int64_t>{1, 0}},
           {999'999'999'999'999, {999'999'999'999'998, 1}, std::vector<std::int64_t>{999'999'999'999'998, 1}},
           {10, {}, std::nullopt},
           {10, {5, 0}, std::nullopt},
           {-1, {1}, std::nullopt},
       }) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(reporting::split_in_proportion(c.amount, c.weights), c.shares);
  }
}

}  // namespace
}  // namespace vt
