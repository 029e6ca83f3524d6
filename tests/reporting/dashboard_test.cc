// The dashboard figures on one small book: the month check before any read,
// the working year (open, July start, none), which entries count and how,
// the expense accounts' order, the latest entries and the overflow texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "reporting/dashboard.h"
#include "reporting_book.h"

namespace vt {
namespace {

using testing::BookEntry;
using testing::ReportingBook;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

LocalAccountingDashboard built(ReportingBook& book, std::int32_t year = 2025, std::uint8_t month = 3) {
  auto d = reporting::build_accounting_dashboard(book.db(), "t1", year, month);
  EXPECT_TRUE(d) << d.error().text;
  return d.value_or(LocalAccountingDashboard{});
}

std::string failure(ReportingBook& book, std::int32_t year, std::uint8_t month) {
  auto d = reporting::build_accounting_dashboard(book.db(), "t1", year, month);
  return d ? "ok" : d.error().text;
}

std::vector<std::string> ids(const std::vector<LocalJournalEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

std::vector<std::string> expense_rows(const LocalAccountingDashboard& d) {
  std::vector<std::string> out;
  for (const auto& a : d.expense_structure)
    out.push_back(a.account_number + " " + a.account_name + " " + std::to_string(a.amount_minor));
  return out;
}

// Revenue r on 3000 against the bank, expense x on 6000 against the bank.
BookEntry sale(const std::string& date, std::int64_t r) { return {.booked_on = date, .lines = {{"a1020", r, 0}, {"a3000", 0, r}}}; }
BookEntry rent(const std::string& date, std::int64_t x) { return {.booked_on = date, .lines = {{"a6000", x, 0}, {"a1020", 0, x}}}; }

TEST(DashboardMonthCheck, MonthsOutsideOneToTwelveAreRefusedBeforeTheStoreIsRead) {
  ReportingBook book;
  book.close();  // a statement would fail now with the engine's text
  for (std::uint8_t month : {0, 13, 255}) EXPECT_EQ(failure(book, 2025, month), "Dashboard-Monat ist ungültig.") << int(month);
  EXPECT_NE(failure(book, 2025, 12), "Dashboard-Monat ist ungültig.");
}

TEST(DashboardFigures, MonthsYearAndChosenMonthFromTheCountedEntriesOfTheOpenYear) {
  ReportingBook book;
  book.entry(sale("2025-03-03", 50000));
  book.entry(rent("2025-03-10", 12000));
  book.entry(sale("2025-11-30", 7000));
  // Lines on balance accounts only: counted, no revenue or expense.
  book.entry({.booked_on = "2025-03-12", .lines = {{"a1000", 300, 0}, {"a1020", 0, 300}}});
  // Left out of every figure while fy2025 is active: drafts count only as drafts,
  // entries of another year or of none count nowhere, drafts included.
  book.entry({.booked_on = "2025-03-04", .lines = {{"a1020", 99, 0}, {"a3000", 0, 99}}, .status = "draft"});
  book.entry({.booked_on = "2024-03-04", .lines = {{"a1020", 1, 0}, {"a3000", 0, 1}}, .fiscal_year_id = "fy2024"});
  book.entry({.booked_on = "2024-03-05", .lines = {{"a1020", 1, 0}, {"a3000", 0, 1}}, .status = "draft",
              .fiscal_year_id = "fy2024"});
  book.exec("UPDATE local_accounting_journal_entries SET fiscal_year_id = NULL WHERE id = 'e7'");

  const auto d = built(book, 1999, 3);
  EXPECT_EQ(d.year, 2025);
  ASSERT_EQ(d.months.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(d.months[i].month, i + 1);
  EXPECT_EQ(d.months[2], (DashboardMonthTotals{3, 50000, 12000, 38000, 3}));
  EXPECT_EQ(d.months[10], (DashboardMonthTotals{11, 7000, 0, 7000, 1}));
  EXPECT_EQ(d.months[0], (DashboardMonthTotals{1, 0, 0, 0, 0}));
  EXPECT_EQ(d.current_month, (DashboardPeriodTotals{50000, 12000, 38000, 3}));
  EXPECT_EQ(d.current_year, (DashboardPeriodTotals{57000, 12000, 45000, 4}));
  EXPECT_EQ(d.open_draft_count, 1);
  EXPECT_EQ(d.status_counts, (DashboardStatusCounts{1, 4, 0}));
  EXPECT_FALSE(d.has_no_posted_entries);
  EXPECT_EQ(expense_rows(d), (std::vector<std::string>{"6000 Miete 12000"}));
  EXPECT_EQ(ids(d.recent_entries), (std::vector<std::string>{"e3", "e4", "e2", "e5", "e1"}));
  EXPECT_EQ(built(book, 2025, 11).current_month, (DashboardPeriodTotals{7000, 0, 7000, 1}));
}

TEST(DashboardFigures, WorkingYearCases) {
  struct Case {
    const char* name;
    void (*prepare)(ReportingBook&);
    std::int32_t caller_year;
    std::int32_t year;                 // answered
    DashboardPeriodTotals march;       // of month 3
    std::int64_t drafts;
  } cases[] = {
      // A year from July: its March lies in the next calendar year.
      {"july year",
       [](ReportingBook& b) {
         b.add_year("t1", "fy2526", "2025-07-01", "2026-06-30");
         b.entry({.booked_on = "2026-03-02", .lines = {{"a1020", 800, 0}, {"a3000", 0, 800}}, .fiscal_year_id = "fy2526"});
         b.entry({.booked_on = "2025-09-02", .lines = {{"a6000", 200, 0}, {"a1020", 0, 200}}, .fiscal_year_id = "fy2526"});
       },
       2031, 2025, {800, 0, 800, 1}, 0},
      // No active year: every entry of the tenant, each month number summing
      // all years, and the caller's year.
      {"no active year",
       [](ReportingBook& b) {
         b.exec("DELETE FROM local_active_fiscal_years");
         b.entry({.booked_on = "2024-03-02", .lines = {{"a1020", 100, 0}, {"a3000", 0, 100}}, .fiscal_year_id = "fy2024"});
         b.entry({.booked_on = "2026-03-31", .lines = {{"a6000", 30, 0}, {"a1020", 0, 30}}});
         b.entry({.booked_on = "2025-03-09", .lines = {{"a1020", 5, 0}, {"a3000", 0, 5}}, .status = "draft"});
         b.entry({.booked_on = "2025-03-10", .lines = {{"a1020", 7, 0}, {"a3000", 0, 7}}});
         b.exec("UPDATE local_accounting_journal_entries SET fiscal_year_id = NULL WHERE id = 'e4'");
       },
       2031, 2031, {107, 30, 77, 3}, 1},
      // A reversed entry and its counter-entry both count, and cancel.
      {"reversal pair",
       [](ReportingBook& b) {
         b.entry({.booked_on = "2025-03-02", .lines = {{"a6000", 900, 0}, {"a1020", 0, 900}}, .status = "reversed", .id = "r1"});
         b.entry({.booked_on = "2025-03-20", .lines = {{"a1020", 900, 0}, {"a6000", 0, 900}}, .reversal_of_id = "r1", .id = "r2"});
       },
       2025, 2025, {0, 0, 0, 2}, 0},
  };
  for (const auto& c : cases) {
    ReportingBook book;
    c.prepare(book);
    const auto d = built(book, c.caller_year, 3);
    EXPECT_EQ(d.year, c.year) << c.name;
    EXPECT_EQ(d.current_month, c.march) << c.name;
    EXPECT_EQ(d.months[2].revenue_minor, c.march.revenue_minor) << c.name;
    EXPECT_EQ(d.open_draft_count, c.drafts) << c.name;
  }
}

TEST(DashboardFigures, AReversalPairInTwoMonthsCancelsInTheYearOnly) {
  ReportingBook book;
  book.entry({.booked_on = "2025-02-02", .lines = {{"a6000", 900, 0}, {"a1020", 0, 900}}, .status = "reversed", .id = "r1"});
  book.entry({.booked_on = "2025-04-20", .lines = {{"a1020", 900, 0}, {"a6000", 0, 900}}, .reversal_of_id = "r1", .id = "r2"});
  const auto d = built(book);
  EXPECT_EQ(d.months[1].expense_minor, 900);
  EXPECT_EQ(d.months[3].expense_minor, -900);
  EXPECT_EQ(d.current_year, (DashboardPeriodTotals{0, 0, 0, 2}));
  EXPECT_EQ(d.status_counts, (DashboardStatusCounts{0, 1, 1}));
  EXPECT_FALSE(d.has_no_posted_entries);
  EXPECT_TRUE(d.expense_structure.empty());  // its credits equal its debits
}

TEST(DashboardFigures, DraftsOnlyGiveZeroFiguresButShowAsDrafts) {
  ReportingBook book;
  for (const char* date : {"2025-03-01", "2025-05-01", "2025-04-01"})
    book.entry({.booked_on = date, .lines = {{"a6000", 10, 0}, {"a1020", 0, 10}}, .status = "draft"});
  const auto d = built(book);
  for (const auto& m : d.months) EXPECT_EQ(m, (DashboardMonthTotals{m.month, 0, 0, 0, 0}));
  EXPECT_EQ(d.current_year, DashboardPeriodTotals{});
  EXPECT_TRUE(d.expense_structure.empty());
  EXPECT_TRUE(d.has_no_posted_entries);
  EXPECT_EQ(d.open_draft_count, 3);
  EXPECT_EQ(d.status_counts, (DashboardStatusCounts{3, 0, 0}));
  EXPECT_EQ(ids(d.recent_entries), (std::vector<std::string>{"e2", "e3", "e1"}));
  EXPECT_EQ(d.recent_entries[0].status, "draft");
}

TEST(DashboardFigures, ExpenseAccountsByAmountThenNumberAsText) {
  ReportingBook book;
  book.chart_account("a600", "600", "Büro", "expense");
  book.chart_account("a7000", "7000", "Gutschrift", "expense");
  book.entry({.booked_on = "2025-01-05", .lines = {{"a600", 500, 0}, {"a4000", 500, 0}, {"a6000", 800, 0}, {"a1020", 0, 1800}}});
  // Credits above debits: not listed.
  book.entry({.booked_on = "2025-01-06", .lines = {{"a7000", 10, 0}, {"a1020", 0, 10}}});
  book.entry({.booked_on = "2025-01-07", .lines = {{"a1020", 25, 0}, {"a7000", 0, 25}}});
  EXPECT_EQ(expense_rows(built(book)),
            (std::vector<std::string>{"6000 Miete 800", "4000 Material 500", "600 Büro 500"}));
}

TEST(DashboardFigures, LatestEntriesByDateThenCreationThenId) {
  ReportingBook book;
  book.entry({.booked_on = "2025-03-01", .lines = {{"a1000", 1, 0}, {"a1020", 0, 1}}, .created_at = "1700000300", .id = "a"});
  book.entry({.booked_on = "2025-03-05", .lines = {{"a1000", 1, 0}, {"a1020", 0, 1}}, .created_at = "1700000100", .id = "b"});
  book.entry({.booked_on = "2025-03-05", .lines = {{"a1000", 1, 0}, {"a1020", 0, 1}}, .created_at = "1700000200", .id = "c"});
  book.entry({.booked_on = "2025-03-05", .lines = {{"a1000", 1, 0}, {"a1020", 0, 1}}, .created_at = "1700000100", .id = "d"});
  book.entry({.booked_on = "2025-02-01", .lines = {{"a1000", 1, 0}, {"a1020", 0, 1}}, .status = "draft", .id = "e"});
  book.entry({.booked_on = "2025-01-01", .lines = {{"a1000", 1, 0}, {"a1020", 0, 1}}, .id = "f"});
  const auto d = built(book);
  EXPECT_EQ(ids(d.recent_entries), (std::vector<std::string>{"c", "d", "b", "a", "e"}));
  // Loaded whole, in the journal's form.
  EXPECT_EQ(d.recent_entries[0].booked_on, "2025-03-05");
  EXPECT_EQ(d.recent_entries[0].lines.size(), 2u);
}

TEST(DashboardFigures, RefusalsOfTheYearTheMonthTextAndTheSums) {
  struct Case {
    const char* name;
    void (*prepare)(ReportingBook&);
    const char* answer;
  } cases[] = {
      {"closing year", [](ReportingBook& b) { b.set_year_status("t1", "fy2025", "closing"); },
       "Das aktive Geschäftsjahr ist geschlossen und kann nicht im Dashboard angezeigt werden."},
      {"closed year", [](ReportingBook& b) { b.activate_year("t1", "fy2024"); },
       "Das aktive Geschäftsjahr ist geschlossen und kann nicht im Dashboard angezeigt werden."},
      {"start not a date",
       [](ReportingBook& b) { b.exec("UPDATE local_tenant_fiscal_years SET starts_on = '2025-00-01' WHERE fiscal_year_id = 'fy2025'"); },
       "Das aktive Geschäftsjahr hat ein ungültiges Anfangsdatum."},
      {"month text unreadable", [](ReportingBook& b) { b.entry(sale("2025-3-01", 5)); }, "Lokaler Journalmonat ist ungültig."},
      {"month text zero", [](ReportingBook& b) { b.entry(sale("2025-00-01", 5)); }, "Lokaler Journalmonat ist ungültig."},
      {"month result", [](ReportingBook& b) {
         b.entry(sale("2025-01-01", kMax));
         b.entry({.booked_on = "2025-01-02", .lines = {{"a1020", 1, 0}, {"a6000", 0, 1}}});
       }, "Dashboard-Ergebnis ist zu gross."},
      {"year revenue", [](ReportingBook& b) { b.entry(sale("2025-01-01", kMax)); b.entry(sale("2025-02-01", 1)); },
       "Dashboard-Ertrag ist zu gross."},
      {"year expense", [](ReportingBook& b) { b.entry(rent("2025-01-01", kMax)); b.entry(rent("2025-02-01", 1)); },
       "Dashboard-Aufwand ist zu gross."},
      {"year result", [](ReportingBook& b) {
         b.entry(sale("2025-01-01", kMax));
         b.entry({.booked_on = "2025-02-01", .lines = {{"a1020", 1, 0}, {"a6000", 0, 1}}});
       }, "Dashboard-Ergebnis ist zu gross."},
      // A sum that overflows inside the engine (an old store's amounts)
      // names the sum that could not be formed.
      {"engine revenue sum", [](ReportingBook& b) { b.entry(sale("2025-01-01", kMax)); b.entry(sale("2025-01-02", 1)); },
       "Dashboard-Ertrag ist zu gross."},
      {"engine expense sum", [](ReportingBook& b) { b.entry(rent("2025-01-01", kMax)); b.entry(rent("2025-01-02", 1)); },
       "Dashboard-Aufwand ist zu gross."},
  };
  for (const auto& c : cases) {
    ReportingBook book;
    c.prepare(book);
    EXPECT_EQ(failure(book, 2025, 3), c.answer) << c.name;
  }
}

TEST(DashboardMonthText, AnUnsignedNumberFromOneToTwelveWithOneLeadingPlus) {
  for (const char* text : {"01", "1", "+3", "12", "+12", "007"})
    EXPECT_TRUE(reporting::read_journal_month(text)) << text;
  EXPECT_EQ(reporting::read_journal_month("+3"), std::uint8_t{3});
  for (const char* text : {"", "+", "00", "13", "-1", "++3", "3-", " 3", "3 ", "1a", "99999999999999999999"})
    EXPECT_FALSE(reporting::read_journal_month(text)) << text;
}

}  // namespace
}  // namespace vt
