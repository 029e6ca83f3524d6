// The reporting snapshot of a period: its period checks, which lines count
// and how, the budget rule, the ledgers, the overflow texts, and the grouped
// build held byte for byte to the build one account at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "reporting/reporting_balances.h"
#include "reporting/reporting_snapshot.h"
#include "reporting_book.h"

namespace vt {
namespace {

using testing::BookEntry;
using testing::ReportingBook;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

const ReportingAccountBalance& row(const LocalReportingSnapshot& s, const std::string& account_id) {
  for (const auto& a : s.accounts)
    if (a.account_id == account_id) return a;
  ADD_FAILURE() << "no row " << account_id;
  static const ReportingAccountBalance none;
  return none;
}

const AccountLedger& ledger(const LocalReportingSnapshot& s, const std::string& account_id) {
  for (const auto& l : s.ledgers)
    if (l.account_id == account_id) return l;
  ADD_FAILURE() << "no ledger " << account_id;
  static const AccountLedger none;
  return none;
}

std::vector<std::string> entry_ids(const LocalReportingSnapshot& s) {
  std::vector<std::string> out;
  for (const auto& e : s.journal_entries) out.push_back(e.id);
  return out;
}

std::vector<std::string> ledger_entry_ids(const AccountLedger& l) {
  std::vector<std::string> out;
  for (const auto& line : l.lines) out.push_back(line.entry_id);
  return out;
}

TEST(ReportingSnapshot, PeriodTextsAndBoundsAnswerTheFirstFailure) {
  ReportingBook book;
  struct Case {
    const char* from;
    const char* to;
    const char* answer;  // "ok" or the failure text
  } cases[] = {
      {"2025-03-15", "2025-03-15", "ok"},
      {"2025-01-01", "2025-12-31", "ok"},
      {"2025-03-02", "2025-03-01", "Der Berichtszeitraum ist ungültig."},
      // The order comes before the year's bounds.
      {"2026-02-02", "2026-02-01", "Der Berichtszeitraum ist ungültig."},
      {"2024-12-31", "2025-03-01", "Der Berichtszeitraum liegt nicht im aktiven offenen Geschäftsjahr."},
      {"2025-03-01", "2026-01-01", "Der Berichtszeitraum liegt nicht im aktiven offenen Geschäftsjahr."},
      {"2025-1-01", "2025-03-01", "Der Berichtsanfang muss als YYYY-MM-DD angegeben werden."},
      {"25-01-01", "2025-03-01", "Der Berichtsanfang muss als YYYY-MM-DD angegeben werden."},
      {"2025-02-30", "2025-03-01", "Der Berichtsanfang ist kein gültiges ISO-Datum."},
      {"2025-1-01", "kein Datum", "Der Berichtsanfang muss als YYYY-MM-DD angegeben werden."},
      {"2025-01-01", "2025-3-1", "Das Berichtsende muss als YYYY-MM-DD angegeben werden."},
      {"2025-01-01", "2025-13-01", "Das Berichtsende ist kein gültiges ISO-Datum."},
      {"", "2025-03-01", "Der Berichtsanfang ist kein gültiges ISO-Datum."},
      {" 2025-01-01", "2025-03-01", "Der Berichtsanfang ist kein gültiges ISO-Datum."},
      {"+2025-01-01", "2025-03-01", "Der Berichtsanfang ist kein gültiges ISO-Datum."},
      {"2025/01/01", "2025-03-01", "Der Berichtsanfang ist kein gültiges ISO-Datum."},
      {"02025-01-01", "2025-03-01", "Der Berichtsanfang ist kein gültiges ISO-Datum."},
      {"2025-01-01T00", "2025-03-01", "Der Berichtsanfang ist kein gültiges ISO-Datum."},
  };
  for (const auto& c : cases) {
    const std::string answer = book.answer(c.from, c.to);
    if (std::string(c.answer) == "ok") EXPECT_TRUE(answer.starts_with("ok ")) << c.from << " " << c.to << ": " << answer;
    else EXPECT_EQ(answer, std::string("err ") + c.answer) << c.from << " " << c.to;
  }
}

TEST(ReportingSnapshot, YearOfAnotherTenantOrWithUnreadableBoundsIsRefused) {
  ReportingBook book;
  TenantFiscalYear other = book.year();
  other.tenant_id = "t2";
  // The tenant is tested before the dates.
  auto refused = reporting::build_reporting_snapshot(book.db(), "t1", other, "kein", "Datum");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Das Geschäftsjahr gehört nicht zum aktiven Mandanten.");
  for (auto [starts_on, ends_on] : {std::pair{"2025-13-01", "2025-12-31"}, std::pair{"2025-01-01", "31.12.2025"}}) {
    TenantFiscalYear broken = book.year();
    broken.starts_on = starts_on;
    broken.ends_on = ends_on;
    auto misconfigured = reporting::build_reporting_snapshot(book.db(), "t1", broken, "2025-02-01", "2025-02-28");
    ASSERT_FALSE(misconfigured);
    EXPECT_EQ(misconfigured.error().text, "Das aktive Geschäftsjahr ist ungültig konfiguriert.");
  }
  // Stored bounds are read without the written-form test.
  TenantFiscalYear loose = book.year();
  loose.starts_on = "2025-1-1";
  EXPECT_TRUE(reporting::build_reporting_snapshot(book.db(), "t1", loose, "2025-01-01", "2025-01-31"));
}

TEST(ReportingSnapshot, CountedLinesKindsAndOrders) {
  ReportingBook book;
  // Before the period: the opening balances.
  book.entry({.booked_on = "2025-01-10", .lines = {{"a1020", 100000, 0}, {"a2800", 0, 100000}}});
  // Inside: revenue 50000 credit / 20000 debit, expense 12000 debit / 2000 credit.
  book.entry({.booked_on = "2025-02-03", .lines = {{"a1020", 50000, 0}, {"a3000", 0, 50000}}, .reference = "R-1"});
  book.entry({.booked_on = "2025-02-04", .lines = {{"a3000", 20000, 0}, {"a1020", 0, 20000}}});
  book.entry({.booked_on = "2025-02-05", .lines = {{"a4000", 12000, 0}, {"a1000", 0, 12000}}});
  book.entry({.booked_on = "2025-02-06", .lines = {{"a1000", 2000, 0}, {"a4000", 0, 2000}}});
  // A draft, an entry of the other year inside the period's dates, an entry after the period.
  book.entry({.booked_on = "2025-02-07", .lines = {{"a1000", 777, 0}, {"a3000", 0, 777}}, .status = "draft"});
  book.entry({.booked_on = "2025-02-08", .lines = {{"a1000", 555, 0}, {"a3000", 0, 555}}, .fiscal_year_id = "fy2024"});
  book.entry({.booked_on = "2025-03-01", .lines = {{"a1000", 333, 0}, {"a3000", 0, 333}}});
  // A reversed entry and its reversal, both inside.
  book.entry({.booked_on = "2025-02-10", .lines = {{"a6000", 9000, 0}, {"a1020", 0, 9000}}, .status = "reversed",
              .id = "rev-a"});
  book.entry({.booked_on = "2025-02-11", .lines = {{"a1020", 9000, 0}, {"a6000", 0, 9000}}, .reversal_of_id = "rev-a",
              .id = "rev-b"});

  const auto s = book.snapshot("2025-02-01", "2025-02-28");
  EXPECT_EQ(s.fiscal_year_id, "fy2025");
  EXPECT_EQ(s.from, "2025-02-01");
  EXPECT_EQ(s.to, "2025-02-28");
  // Kind, then the number as an integer; the inactive account is left out.
  std::vector<std::string> order;
  for (const auto& a : s.accounts) order.push_back(a.number);
  EXPECT_EQ(order, (std::vector<std::string>{"1000", "1020", "2000", "2800", "3000", "4000", "6000"}));
  ASSERT_EQ(s.ledgers.size(), s.accounts.size());
  for (std::size_t i = 0; i < s.accounts.size(); ++i) {
    EXPECT_EQ(s.ledgers[i].account_id, s.accounts[i].account_id);
    EXPECT_EQ(s.ledgers[i].opening_balance_minor, s.accounts[i].opening_balance_minor);
    const std::int64_t last = s.ledgers[i].lines.empty() ? s.ledgers[i].opening_balance_minor
                                                         : s.ledgers[i].lines.back().running_balance_minor;
    EXPECT_EQ(last, s.accounts[i].closing_balance_minor) << s.accounts[i].number;
  }
  const auto& revenue = row(s, "a3000");
  EXPECT_EQ(revenue.debit_minor, 20000);
  EXPECT_EQ(revenue.credit_minor, 50000);
  EXPECT_EQ(revenue.closing_balance_minor, -30000);
  EXPECT_EQ(revenue.actual_minor, 30000);
  const auto& expense = row(s, "a4000");
  EXPECT_EQ(expense.actual_minor, 10000);
  EXPECT_EQ(expense.closing_balance_minor, 10000);
  const auto& bank = row(s, "a1020");
  EXPECT_EQ(bank.opening_balance_minor, 100000);
  EXPECT_EQ(bank.debit_minor, 59000);
  EXPECT_EQ(bank.credit_minor, 29000);
  EXPECT_EQ(bank.closing_balance_minor, 130000);
  EXPECT_EQ(bank.actual_minor, bank.closing_balance_minor);
  EXPECT_EQ(row(s, "a2800").closing_balance_minor, -100000);
  // The reversal pair cancels out and both sides are listed.
  const auto& rent = row(s, "a6000");
  EXPECT_EQ(rent.debit_minor, 9000);
  EXPECT_EQ(rent.credit_minor, 9000);
  EXPECT_EQ(rent.actual_minor, 0);
  EXPECT_EQ(ledger_entry_ids(ledger(s, "a6000")), (std::vector<std::string>{"rev-a", "rev-b"}));
  // No draft, no other year, nothing after the period.
  EXPECT_EQ(entry_ids(s), (std::vector<std::string>{"e2", "e3", "e4", "e5", "rev-a", "rev-b"}));
  const auto& cash = ledger(s, "a1000");
  EXPECT_EQ(ledger_entry_ids(cash), (std::vector<std::string>{"e4", "e5"}));
  EXPECT_EQ(row(s, "a2000").closing_balance_minor, 0);
  EXPECT_TRUE(ledger(s, "a2000").lines.empty());
  // The reference of a ledger line is the entry's, or none.
  EXPECT_EQ(ledger(s, "a3000").lines.front().reference, std::optional<std::string>("R-1"));
  EXPECT_EQ(ledger(s, "a3000").lines.back().reference, std::nullopt);
  EXPECT_EQ(book.answer("2025-02-01", "2025-02-28"), book.answer("2025-02-01", "2025-02-28", true));
}

TEST(ReportingSnapshot, FromTheYearsFirstDayEveryOpeningIsZeroAndThatDayCounts) {
  ReportingBook book;
  book.entry({.booked_on = "2025-01-01", .lines = {{"a1020", 5000, 0}, {"a2800", 0, 5000}}, .description = "Eröffnung"});
  const auto s = book.snapshot("2025-01-01", "2025-01-01");
  for (const auto& a : s.accounts) EXPECT_EQ(a.opening_balance_minor, 0) << a.number;
  EXPECT_EQ(row(s, "a1020").debit_minor, 5000);
  EXPECT_EQ(ledger(s, "a1020").lines.size(), 1u);
}

TEST(ReportingSnapshot, LinesOfOneDayFollowCreationTimeThenLineThenEntry) {
  ReportingBook book;
  // Two lines of one entry on one account: two ledger lines in line order.
  book.entry({.booked_on = "2025-04-02", .lines = {{"a1000", 300, 0}, {"a1000", 0, 100}, {"a3000", 0, 200}},
              .created_at = "1700000005", .id = "b"});
  // Same day, earlier creation time.
  book.entry({.booked_on = "2025-04-02", .lines = {{"a3000", 0, 50}, {"a1000", 50, 0}}, .created_at = "1700000001",
              .id = "c"});
  // Same day and creation time as "c": the line index first, then the id.
  book.entry({.booked_on = "2025-04-02", .lines = {{"a1000", 70, 0}, {"a3000", 0, 70}}, .created_at = "1700000001",
              .id = "a"});
  const auto s = book.snapshot("2025-04-01", "2025-04-30");
  EXPECT_EQ(entry_ids(s), (std::vector<std::string>{"a", "c", "b"}));
  const auto& cash = ledger(s, "a1000");
  EXPECT_EQ(ledger_entry_ids(cash), (std::vector<std::string>{"a", "c", "b", "b"}));
  std::vector<std::int64_t> running;
  for (const auto& line : cash.lines) running.push_back(line.running_balance_minor);
  EXPECT_EQ(running, (std::vector<std::int64_t>{70, 120, 420, 320}));
  EXPECT_EQ(row(s, "a1000").closing_balance_minor, 320);
  EXPECT_EQ(book.answer("2025-04-01", "2025-04-30"), book.answer("2025-04-01", "2025-04-30", true));
}

TEST(ReportingSnapshot, BalanceKindsCountTheBudgetOfThePeriodsLastMonthOnly) {
  ReportingBook book;
  for (const char* month : {"2025-01", "2025-02", "2025-03"}) {
    book.budget("a3000", month, 1000);
    book.budget("a1020", month, 700);
  }
  book.budget("a2000", "2025-01", 400);  // a balance account with rows before the last month only
  book.budget("a9999", "2025-03", 999);  // inactive: neither listed nor counted
  book.budget("a4000", "2025-04", 250);
  const auto quarter = book.snapshot("2025-01-01", "2025-03-31");
  EXPECT_EQ(row(quarter, "a3000").budget_minor, 3000);
  EXPECT_TRUE(row(quarter, "a3000").has_budget);
  EXPECT_EQ(row(quarter, "a3000").variance_minor, -3000);
  EXPECT_EQ(row(quarter, "a1020").budget_minor, 700);
  EXPECT_EQ(row(quarter, "a2000").budget_minor, 0);
  EXPECT_FALSE(row(quarter, "a2000").has_budget);
  EXPECT_FALSE(row(quarter, "a6000").has_budget);
  ASSERT_EQ(quarter.monthly_budgets.size(), 7u);
  // Month, then account.
  EXPECT_EQ(quarter.monthly_budgets.front(), (MonthlyBudgetAmount{"a1020", "2025-01", 700}));
  EXPECT_EQ(quarter.monthly_budgets[1], (MonthlyBudgetAmount{"a2000", "2025-01", 400}));
  EXPECT_EQ(quarter.monthly_budgets.back(), (MonthlyBudgetAmount{"a3000", "2025-03", 1000}));
  // A period inside two months takes both months whole.
  const auto across = book.snapshot("2025-02-15", "2025-03-10");
  EXPECT_EQ(row(across, "a3000").budget_minor, 2000);
  EXPECT_EQ(row(across, "a1020").budget_minor, 700);
  EXPECT_EQ(across.monthly_budgets.size(), 4u);
}

TEST(ReportingSnapshot, WithoutChartConfigurationNoAccountsButTheEntries) {
  ReportingBook book;
  book.entry({.booked_on = "2025-05-05", .lines = {{"a1000", 10, 0}, {"a3000", 0, 10}}});
  book.budget("a3000", "2025-05", 10);
  book.exec("DELETE FROM local_fiscal_year_chart_configurations WHERE fiscal_year_id = 'fy2025'");
  const auto s = book.snapshot("2025-05-01", "2025-05-31");
  EXPECT_TRUE(s.accounts.empty());
  EXPECT_TRUE(s.ledgers.empty());
  EXPECT_TRUE(s.monthly_budgets.empty());
  EXPECT_EQ(entry_ids(s), (std::vector<std::string>{"e1"}));
}

TEST(ReportingSnapshot, OverflowsAnswerTheTextOfTheFirstAccountThatFails) {
  struct Case {
    const char* name;
    std::vector<BookEntry> entries;
    std::vector<std::tuple<std::string, std::string, std::int64_t>> budgets;
    std::string answer;  // the failure text, or "ok"
  };
  const std::vector<Case> cases = {
      {"closing balance", {{"2025-01-05", {{"a1000", kMax, 0}}}, {"2025-03-05", {{"a1000", 1, 0}}}}, {},
       "Kontosaldo ist zu gross."},
      // The engine's own sum leaving int64 (an old store) names the cause.
      {"sum inside the database", {{"2025-03-05", {{"a1000", kMax, 0}}}, {"2025-03-06", {{"a1000", kMax, 0}}}}, {},
       "Kontosaldo ist zu gross."},
      {"opening sum inside the database",
       {{"2025-01-05", {{"a1000", kMax, 0}}}, {"2025-01-06", {{"a1000", kMax, 0}}}, {"2025-03-05", {{"a1000", 1, 0}}}},
       {},
       "Kontosaldo ist zu gross."},
      // The grouped statement fails on 6000; the walk one account at a time
      // meets 1000's closing balance first.
      {"earlier account first",
       {{"2025-01-05", {{"a1000", kMax, 0}}},
        {"2025-03-05", {{"a1000", 1, 0}}},
        {"2025-03-06", {{"a6000", kMax, 0}}},
        {"2025-03-07", {{"a6000", kMax, 0}}}},
       {},
       "Kontosaldo ist zu gross."},
      {"database sum of the earlier account",
       {{"2025-03-06", {{"a1000", kMax, 0}}},
        {"2025-03-07", {{"a1000", kMax, 0}}},
        {"2025-01-05", {{"a6000", kMax, 0}}},
        {"2025-03-05", {{"a6000", 1, 0}}}},
       {},
       "Kontosaldo ist zu gross."},
      // A running balance beyond the range whose closing balance is not.
      {"running balance",
       {{"2025-01-05", {{"a1000", 0, 10}}}, {"2025-03-05", {{"a1000", 0, kMax - 5}}}, {"2025-03-06", {{"a1000", 100, 0}}}},
       {},
       "Kontolaufzeile ist zu gross."},
      {"budget sum", {}, {{"a3000", "2025-03", kMax}, {"a3000", "2025-04", 1}}, "Budgetbetrag ist zu gross."},
      {"variance", {{"2025-03-05", {{"a1000", 100, 0}}}}, {{"a1000", "2025-04", kMin}}, "Budgetabweichung ist zu gross."},
      // An account outside the year's chart is never summed.
      {"inactive account", {{"2025-03-05", {{"a9999", kMax, 0}}}, {"2025-03-06", {{"a9999", kMax, 0}}}}, {}, "ok"},
  };
  ReportingBook book;
  for (const auto& c : cases) {
    book.exec("DELETE FROM local_accounting_journal_lines; DELETE FROM local_accounting_journal_entries; "
              "DELETE FROM local_accounting_monthly_budgets;");
    for (const auto& e : c.entries) book.entry(e);
    for (const auto& [account, month, amount] : c.budgets) book.budget(account, month, amount);
    const std::string grouped = book.answer("2025-03-01", "2025-04-30");
    EXPECT_EQ(grouped, book.answer("2025-03-01", "2025-04-30", true)) << c.name;
    if (c.answer == "ok") EXPECT_TRUE(grouped.starts_with("ok ")) << c.name << ": " << grouped;
    else EXPECT_EQ(grouped, "err " + c.answer) << c.name;
  }
}

TEST(ReportingSnapshot, AnEntryWhoseTotalOverflowsFailsAsLoadingItAlone) {
  ReportingBook book;
  book.entry({.booked_on = "2025-03-05", .lines = {{"a1000", kMax, 0}, {"a1020", 1, 0}, {"a3000", 0, 1}}});
  const std::string answer = book.answer("2025-03-01", "2025-03-31");
  EXPECT_EQ(answer, "err Buchungsbetrag ist zu gross.");
  EXPECT_EQ(answer, book.answer("2025-03-01", "2025-03-31", true));
  // The same entry as a draft is not loaded at all.
  book.exec("UPDATE local_accounting_journal_entries SET status = 'draft'");
  EXPECT_TRUE(book.answer("2025-03-01", "2025-03-31").starts_with("ok "));
}

// A generated book: many entries over both years in every status, reversal
// pairs, several lines of one account in one entry, equal days and creation
// times, references or none, budgets of every kind.
TEST(ReportingSnapshot, GroupedBuildEqualsTheBuildOneAccountAtATime) {
  ReportingBook book;
  const std::vector<std::string> accounts = {"a1000", "a1020", "a2000", "a2800", "a3000", "a4000", "a6000", "a9999"};
  for (int i = 0; i < 40; ++i) {
    const std::string number = std::to_string(5000 + i * 7);
    const char* kinds[] = {"asset", "liability", "equity", "revenue", "expense"};
    book.chart_account("g" + std::to_string(i), number, "Konto " + number, kinds[i % 5], i % 9 == 0 ? 0 : 1);
  }
  std::vector<std::string> all = accounts;
  for (int i = 0; i < 40; ++i) all.push_back("g" + std::to_string(i));
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  book.exec("BEGIN");
  for (int n = 0; n < 600; ++n) {
    const bool this_year = next(5) != 0;
    char date[16];
    std::snprintf(date, sizeof date, "%s-%02u-%02u", this_year ? "2025" : "2024", 1 + next(12), 1 + next(28));
    const std::int64_t amount = 1 + static_cast<std::int64_t>(next(100000));
    const std::string a = all[next(static_cast<std::uint32_t>(all.size()))];
    const std::string b = all[next(static_cast<std::uint32_t>(all.size()))];
    BookEntry e{.booked_on = date,
                .lines = {{a, amount, 0}, {b, 0, amount / 2}, {b, 0, amount - amount / 2}},
                .status = next(7) == 0 ? "draft" : "posted",
                .description = "Buchung " + std::to_string(n),
                .created_at = std::to_string(1700000000 + next(20)),
                .fiscal_year_id = this_year ? "fy2025" : "fy2024"};
    if (next(3) == 0) e.reference = "R-" + std::to_string(n);
    const std::string id = book.entry(e);
    if (e.status == "posted" && next(6) == 0) {
      book.exec("UPDATE local_accounting_journal_entries SET status = 'reversed' WHERE id = '" + id + "'");
      book.entry({.booked_on = e.booked_on,
                  .lines = {{b, amount, 0}, {a, 0, amount}},
                  .description = "Storno " + std::to_string(n),
                  .created_at = e.created_at,
                  .fiscal_year_id = e.fiscal_year_id,
                  .reversal_of_id = id});
    }
  }
  book.exec("COMMIT");
  // Line indexes with gaps that differ between entries (the ledger orders a
  // day's lines by them, not by their place), and an automatic posting whose
  // journal text is its source's while its ledger lines keep the stored text.
  book.exec("UPDATE local_accounting_journal_lines SET line_index = -1 - line_index;"
            "UPDATE local_accounting_journal_lines SET line_index = (-1 - line_index) * 3 + length(entry_id) % 3");
  const std::string wbs = book.entry({.booked_on = "2025-05-02",
                                      .lines = {{"a1000", 700, 0}, {"a3000", 0, 700}},
                                      .description = "WBS Rechnung",
                                      .reference = "WBS-AC-01",
                                      .created_at = "1700000003"});
  book.exec("PRAGMA foreign_keys = OFF;"
            "INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
            "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
            "wbs_status, lifecycle_status, created_by, created_at, updated_by, updated_at) VALUES "
            "('sd-1', 't1', 'fy2025', 'w1', 'h', '2025-17', 'invoice', 'Kunde Meier', '2025-05-01', 700, 'CHF', "
            "'open', 'posted', 'u', '1', 'u', '1');"
            "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, "
            "source_kind, source_reference, created_at) VALUES ('link-1', 't1', '" + wbs +
            "', 'wbs_sales_document', 'sd-1', '1');"
            "PRAGMA foreign_keys = ON;");
  {
    const auto s = book.snapshot("2025-05-01", "2025-05-31");
    bool shown = false;
    for (const auto& e : s.journal_entries)
      if (e.id == wbs) shown = e.description == "WBS Rechnung Nr. 2025-17";
    EXPECT_TRUE(shown);
    bool kept = false;
    for (const auto& line : ledger(s, "a3000").lines)
      if (line.entry_id == wbs) kept = line.description == "WBS Rechnung";
    EXPECT_TRUE(kept);
  }
  for (int m = 1; m <= 12; ++m) {
    char key[8];
    std::snprintf(key, sizeof key, "2025-%02d", m);
    for (const auto& account : all)
      if (next(3) == 0) book.budget(account, key, static_cast<std::int64_t>(next(50000)) - 10000);
  }
  for (auto [from, to] : {std::pair{"2025-01-01", "2025-12-31"}, std::pair{"2025-03-01", "2025-05-31"},
                          std::pair{"2025-06-15", "2025-06-15"}, std::pair{"2025-11-20", "2025-12-31"}}) {
    const std::string grouped = book.answer(from, to);
    ASSERT_TRUE(grouped.starts_with("ok ")) << grouped.substr(0, 200);
    EXPECT_EQ(grouped, book.answer(from, to, true)) << from << " " << to;
  }
  auto balances = reporting::build_reporting_balances(book.db(), "t1", book.year(), "2025-03-01", "2025-05-31");
  ASSERT_TRUE(balances);
  EXPECT_EQ(*balances, book.snapshot("2025-03-01", "2025-05-31").accounts);
}

TEST(ReportingSnapshot, WritersGiveTheCompactJsonOfEveryRecord) {
  ReportingBook book;
  book.entry({.booked_on = "2025-03-05", .lines = {{"a1000", 500, 0}, {"a2000", 0, 500}}, .id = "x1"});
  const auto s = book.snapshot("2025-03-01", "2025-03-31");
  auto ledgers = reporting::write_account_ledgers_json({ledger(s, "a2000")});
  ASSERT_TRUE(ledgers);
  EXPECT_EQ(*ledgers,
            R"([{"accountId":"a2000","openingBalanceMinor":0,"lines":[{"entryId":"x1","bookedOn":"2025-03-05",)"
            R"("description":"Buchung","reference":null,"debitMinor":0,"creditMinor":500,"runningBalanceMinor":-500}]}])");
  auto rows = reporting::write_account_balances_json({row(s, "a2000")});
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows,
            R"([{"accountId":"a2000","number":"2000","name":"Kreditoren","kind":"liability","openingBalanceMinor":0,)"
            R"("debitMinor":0,"creditMinor":500,"closingBalanceMinor":-500,"actualMinor":-500,"budgetMinor":0,)"
            R"("varianceMinor":-500,"hasBudget":false}])");
  auto whole = reporting::write_reporting_snapshot_json(s);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->starts_with(R"({"fiscalYearId":"fy2025","fiscalYearStartsOn":"2025-01-01",)"
                                 R"("fiscalYearEndsOn":"2025-12-31","from":"2025-03-01","to":"2025-03-31","accounts":[)"));
  EXPECT_NE(whole->find(R"(],"journalEntries":[{"id":"x1",)"), std::string::npos);
  auto entries = reporting::write_journal_entries_json(s.journal_entries);
  ASSERT_TRUE(entries);
  EXPECT_NE(whole->find(*entries), std::string::npos);
  // A text that is not UTF-8 is refused with the library's description.
  auto broken = s;
  broken.accounts.front().name = "\xff";
  EXPECT_FALSE(reporting::write_reporting_snapshot_json(broken));
}

TEST(ReportingSnapshot, OpenActiveYearIsTheTenantsOpenOne) {
  ReportingBook book;
  EXPECT_EQ(reporting::load_open_active_fiscal_year(book.db(), "t1")->fiscal_year_id, "fy2025");
  for (const char* status : {"closing", "closed", "reopening"}) {
    book.set_year_status("t1", "fy2025", status);
    auto refused = reporting::load_open_active_fiscal_year(book.db(), "t1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.");
  }
  auto none = reporting::load_open_active_fiscal_year(book.db(), "t-none");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "Für den aktiven Mandanten ist kein Geschäftsjahr ausgewählt.");
}

}  // namespace
}  // namespace vt
