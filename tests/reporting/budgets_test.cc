// Budgets: month keys, the annual split, the months of a fiscal year, the
// checks before the one transaction, the stored rows and their time stamps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "database/store.h"
#include "fixtures/crash_harness.h"
#include "reporting/budgets.h"
#include "reporting/reporting_dates.h"
#include "reporting_book.h"
#include "shared/crash_point.h"
#include "shared/money.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::ReportingBook;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr const char* kPermissionMissing = "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.";

AccessContext booker(const std::string& user = "user-1") { return AccessContext{"t1", user, {"read", "book"}}; }

std::string failure(const Outcome<void>& r) { return r ? "ok" : r.error().text; }

// The stored rows of an account as "month=amount" in month order.
std::vector<std::string> months_of(ReportingBook& book, const std::string& account) {
  std::vector<std::string> out;
  auto st = book.db().prepare(
      "SELECT month_key, amount_minor FROM local_accounting_monthly_budgets WHERE account_id = ?1 ORDER BY month_key");
  st->bind(1, account);
  while (st->step().value_or(false)) out.push_back(st->text(0) + "=" + std::to_string(st->int64(1)));
  return out;
}

TEST(BudgetMonthKeys, OnlySevenBytesOfDigitsNamingAMonth) {
  for (const char* key : {"2025-1", "2025/01", "2025-00", "2025-13", " 2025-01", "2025-01 ", "2O25-01", "２025-01", ""}) {
    auto refused = reporting::parse_budget_month_key(key);
    ASSERT_FALSE(refused) << key;
    EXPECT_EQ(refused.error().text, "Der Budgetmonat ist ungültig.");
  }
  auto february = reporting::parse_budget_month_key("2024-02");
  ASSERT_TRUE(february);
  EXPECT_EQ(reporting::date_text(february->first), "2024-02-01");
  EXPECT_EQ(reporting::date_text(february->last), "2024-02-29");
  EXPECT_EQ(reporting::date_text(reporting::parse_budget_month_key("2025-12")->last), "2025-12-31");
}

TEST(AnnualSplit, FloorsAndAddsUpExactlyForEveryAmount) {
  struct Case {
    std::int64_t annual;
    std::vector<std::int64_t> first_months;  // the leading shares; the rest equal the last one given
  } cases[] = {
      {100, {9, 9, 9, 9, 8}}, {1200, {100}}, {-13, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -2}},
      {-1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}}, {5, {1, 1, 1, 1, 1, 0}}, {0, {0}},
  };
  for (const auto& c : cases) {
    const auto shares = reporting::split_annual_budget(c.annual);
    for (std::size_t k = 0; k < 12; ++k) {
      const std::int64_t want = k < c.first_months.size() ? c.first_months[k] : c.first_months.back();
      EXPECT_EQ(shares[k], want) << c.annual << " month " << k;
    }
  }
  for (std::int64_t annual : {kMin, kMin + 1, kMax, kMax - 11, std::int64_t{-12}, std::int64_t{11}}) {
    const auto shares = reporting::split_annual_budget(annual);
    __int128 sum = 0;
    for (auto s : shares) sum += s;
    EXPECT_EQ(sum, static_cast<__int128>(annual)) << annual;
    // Never more than one apart, the larger ones first.
    for (std::size_t k = 1; k < 12; ++k) {
      EXPECT_LE(shares[k], shares[k - 1]) << annual;
      EXPECT_LE(shares[0] - shares[k], 1) << annual;
    }
  }
}

TEST(Budgets, MonthlySaveStoresRemovesAndKeepsTheCreatedPair) {
  ReportingBook book;
  using namespace std::chrono;
  set_clock_for_tests([] { return sys_days{year{2025} / 6 / 15} + hours{10}; });
  ASSERT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(),
                                                    {{"a3000", "2025-03", 1500}, {"a6000", "2025-03", 200},
                                                     {"a3000", "2025-04", 800}, {"a3000", "2025-04", 900}})),
            "ok");
  const std::string first_stamp = book.text("SELECT DISTINCT created_at FROM local_accounting_monthly_budgets");
  EXPECT_EQ(book.count("SELECT COUNT(DISTINCT created_at) FROM local_accounting_monthly_budgets"), 1);
  // The later value of one pair wins.
  EXPECT_EQ(months_of(book, "a3000"), (std::vector<std::string>{"2025-03=1500", "2025-04=900"}));

  set_clock_for_tests([] { return sys_days{year{2025} / 6 / 16} + hours{10}; });
  ASSERT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker("user-2"),
                                                    {{"a3000", "2025-03", 2500}, {"a6000", "2025-03", 0},
                                                     {"a4000", "2025-05", 0}})),
            "ok");
  EXPECT_EQ(months_of(book, "a3000"), (std::vector<std::string>{"2025-03=2500", "2025-04=900"}));
  EXPECT_TRUE(months_of(book, "a6000").empty());
  EXPECT_TRUE(months_of(book, "a4000").empty());
  EXPECT_EQ(book.text("SELECT created_by || ' ' || created_at || ' ' || updated_by || ' ' || updated_at "
                      "FROM local_accounting_monthly_budgets WHERE month_key = '2025-03'"),
            "user-1 " + first_stamp + " user-2 " + unix_seconds_text());
  EXPECT_NE(first_stamp, unix_seconds_text());
  // Nothing written, no audit row, for an empty list.
  ASSERT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(), {})), "ok");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_audit_events"), 0);
  set_clock_for_tests([] { return sys_days{year{2025} / 6 / 15} + hours{10}; });
}

TEST(Budgets, ARefusedValueStoresNothingOfTheList) {
  ReportingBook book;
  book.chart_account("b5000", "5000", "Fremd", "expense", 1, "cv-other");
  book.budget("a3000", "2025-01", 111);
  struct Case {
    BudgetMonthInput third;
    const char* text;
  } cases[] = {
      {{"a9999", "2025-03", 10}, "Das Budgetkonto fehlt, ist inaktiv oder gehört nicht zum aktiven Kontenplan."},
      {{"kein-konto", "2025-03", 10}, "Das Budgetkonto fehlt, ist inaktiv oder gehört nicht zum aktiven Kontenplan."},
      {{"b5000", "2025-03", 10}, "Das Budgetkonto fehlt, ist inaktiv oder gehört nicht zum aktiven Kontenplan."},
      {{"a3000", "2025-13", 10}, "Der Budgetmonat ist ungültig."},
      {{"a3000", "2026-01", 10}, "Der Budgetmonat liegt nicht im aktiven offenen Geschäftsjahr."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(),
                                                      {{"a3000", "2025-01", 0}, {"a6000", "2025-02", 5}, c.third})),
              c.text);
    EXPECT_EQ(months_of(book, "a3000"), (std::vector<std::string>{"2025-01=111"}));
    EXPECT_TRUE(months_of(book, "a6000").empty());
  }
  EXPECT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {{"a3000", 0}, {"a6000", 1200}, {"a9999", 5}})),
            "Das Budgetkonto fehlt, ist inaktiv oder gehört nicht zum aktiven Kontenplan.");
  EXPECT_EQ(months_of(book, "a3000"), (std::vector<std::string>{"2025-01=111"}));
}

TEST(Budgets, WritersNeedTheGrantedBookPermissionAndAnOpenYearWithAChart) {
  ReportingBook book;
  const std::vector<BudgetMonthInput> one = {{"a3000", "2025-03", 10}};
  for (const std::set<std::string, std::less<>>& granted :
       {std::set<std::string, std::less<>>{"read", "review"}, {"read"}, {"review", "close"}}) {
    const AccessContext access{"t1", "user-1", granted};
    EXPECT_EQ(failure(reporting::save_monthly_budgets(book.db(), access, one)), kPermissionMissing);
    EXPECT_EQ(failure(reporting::save_annual_budgets(book.db(), access, {{"a3000", 10}})), kPermissionMissing);
  }
  book.exec("DELETE FROM local_fiscal_year_chart_configurations WHERE fiscal_year_id = 'fy2025'");
  EXPECT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(), {})),
            "Für das aktive Geschäftsjahr ist kein Kontenplan konfiguriert.");
  book.set_year_status("t1", "fy2025", "closing");
  EXPECT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(), one)),
            "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.");
  EXPECT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {})),
            "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_monthly_budgets"), 0);
}

TEST(Budgets, MonthsOfTheYearDecideWhatCanBeBudgeted) {
  struct Case {
    const char* starts_on;
    const char* ends_on;
    const char* month;
    const char* monthly;  // answer of a monthly save of `month`
    const char* annual;   // answer of an annual save
  } cases[] = {
      {"2025-07-01", "2026-06-30", "2026-06", "ok", "ok"},
      {"2025-07-01", "2026-06-30", "2025-06", "Der Budgetmonat liegt nicht im aktiven offenen Geschäftsjahr.", "ok"},
      {"2025-01-15", "2025-12-31", "2025-01", "Der Budgetmonat liegt nicht im aktiven offenen Geschäftsjahr.",
       "Ein Jahresbudget setzt ein Geschäftsjahr mit vollständigen Kalendermonaten voraus."},
      {"2025-01-01", "2025-12-30", "2025-12", "Der Budgetmonat liegt nicht im aktiven offenen Geschäftsjahr.",
       "Ein Jahresbudget setzt ein Geschäftsjahr mit vollständigen Kalendermonaten voraus."},
      {"2025-01-01", "2025-06-30", "2025-06", "ok",
       "Ein Jahresbudget setzt ein Geschäftsjahr mit zwölf Kalendermonaten voraus."},
      {"2025-01-01", "2026-03-31", "2026-03", "ok",
       "Ein Jahresbudget setzt ein Geschäftsjahr mit zwölf Kalendermonaten voraus."},
      {"2025-01-01", "31.12.2025", "2025-03", "Das aktive Geschäftsjahr ist ungültig konfiguriert.",
       "Das aktive Geschäftsjahr ist ungültig konfiguriert."},
  };
  ReportingBook book;
  for (const auto& c : cases) {
    book.exec("DELETE FROM local_accounting_monthly_budgets");
    book.exec(std::string("UPDATE local_tenant_fiscal_years SET starts_on = '") + c.starts_on + "', ends_on = '" +
              c.ends_on + "' WHERE fiscal_year_id = 'fy2025'");
    EXPECT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(), {{"a3000", c.month, 10}})), c.monthly)
        << c.starts_on << " " << c.month;
    // The year's shape is tested also for an empty list.
    EXPECT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {})), c.annual) << c.starts_on;
  }
}

TEST(Budgets, AnnualAmountsReplaceTheTwelveMonthsFromTheYearsFirstMonth) {
  ReportingBook book;
  book.exec("UPDATE local_tenant_fiscal_years SET starts_on = '2025-07-01', ends_on = '2026-06-30' "
            "WHERE fiscal_year_id = 'fy2025'");
  ASSERT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(), {{"a6000", "2026-05", 999}})), "ok");
  // Listed twice: the second amount's split stands.
  ASSERT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {{"a6000", 1200}, {"a6000", 5}, {"a3000", 100}})),
            "ok");
  EXPECT_EQ(months_of(book, "a6000"),
            (std::vector<std::string>{"2025-07=1", "2025-08=1", "2025-09=1", "2025-10=1", "2025-11=1"}));
  EXPECT_EQ(months_of(book, "a3000"),
            (std::vector<std::string>{"2025-07=9", "2025-08=9", "2025-09=9", "2025-10=9", "2025-11=8", "2025-12=8",
                                      "2026-01=8", "2026-02=8", "2026-03=8", "2026-04=8", "2026-05=8", "2026-06=8"}));
  ASSERT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {{"a3000", 0}, {"a6000", -13}})), "ok");
  EXPECT_TRUE(months_of(book, "a3000").empty());
  EXPECT_EQ(months_of(book, "a6000").size(), 12u);
  EXPECT_EQ(months_of(book, "a6000").back(), "2026-06=-2");
  // An amount beyond the bound every amount of the books keeps is refused,
  // the months stay as they were; the bound itself is taken.
  EXPECT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {{"a6000", kMin}})),
            "Budgetbetrag ist zu gross.");
  EXPECT_EQ(months_of(book, "a6000").back(), "2026-06=-2");
  ASSERT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {{"a6000", -kMaxAmountMinor}})), "ok");
  EXPECT_EQ(book.text("SELECT CAST(SUM(amount_minor) AS TEXT) FROM local_accounting_monthly_budgets"),
            std::to_string(-kMaxAmountMinor));
}

TEST(Budgets, AmountsBeyondTheBoundAreRefusedAndTheReportsSumWhatIsTaken) {
  ReportingBook book;
  book.budget("a3000", "2025-01", 111);
  struct Case {
    std::int64_t amount;
    const char* text;
  } cases[] = {
      {kMax, "Budgetbetrag ist zu gross."},
      {kMin, "Budgetbetrag ist zu gross."},
      {kMaxAmountMinor + 1, "Budgetbetrag ist zu gross."},
      {-kMaxAmountMinor - 1, "Budgetbetrag ist zu gross."},
      {kMaxAmountMinor, "ok"},
      {-kMaxAmountMinor, "ok"},
      {-1, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    const bool taken = std::string_view(c.text) == "ok";
    EXPECT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(), {{"a3000", "2025-02", 7}, {"a3000", "2025-03", c.amount}})),
              c.text);
    EXPECT_EQ(failure(reporting::save_annual_budgets(book.db(), booker(), {{"a6000", c.amount}})), c.text);
    if (!taken) {
      EXPECT_EQ(months_of(book, "a3000"), (std::vector<std::string>{"2025-01=111"}));
      EXPECT_TRUE(months_of(book, "a6000").empty());
    }
  }
  // Every month of two accounts at the bound: the year's report still sums.
  std::vector<BudgetMonthInput> full;
  for (int m = 1; m <= 12; ++m) {
    const std::string key = std::string("2025-") + (m < 10 ? "0" : "") + std::to_string(m);
    full.push_back({"a3000", key, kMaxAmountMinor});
    full.push_back({"a6000", key, -kMaxAmountMinor});
  }
  ASSERT_EQ(failure(reporting::save_monthly_budgets(book.db(), booker(), full)), "ok");
  auto snapshot = reporting::build_month_reporting_snapshot(book.db(), "t1", "2025-01-01", "2025-12-31");
  EXPECT_TRUE(snapshot) << snapshot.error().text;
}

TEST(Budgets, ComparisonOfOneMonthCountsEveryRowOfIt) {
  ReportingBook book;
  book.entry({.booked_on = "2025-03-05", .lines = {{"a1020", 8000, 0}, {"a3000", 0, 8000}}});
  book.budget("a3000", "2025-03", 10000);
  book.budget("a1020", "2025-03", 5000);
  auto rows = reporting::build_budget_comparison(book.db(), "t1", "2025-03");
  ASSERT_TRUE(rows) << rows.error().text;
  ASSERT_EQ(rows->size(), 7u);  // every active account
  EXPECT_EQ((*rows)[1], (BudgetComparisonRow{"a1020", "2025-03", 8000, 5000, 3000, true}));
  EXPECT_EQ((*rows)[4], (BudgetComparisonRow{"a3000", "2025-03", 8000, 10000, -2000, true}));
  EXPECT_EQ((*rows)[6], (BudgetComparisonRow{"a6000", "2025-03", 0, 0, 0, false}));
  for (auto [key, text] : {std::pair{"2025-3", "Der Budgetmonat ist ungültig."},
                           std::pair{"2026-01", "Der Budgetmonat liegt nicht im aktiven offenen Geschäftsjahr."}}) {
    auto refused = reporting::build_budget_comparison(book.db(), "t1", key);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, text);
  }
}

// Killed inside the save's transaction after its first row: the next start
// finds none of the save's rows and the earlier rows as they were.
TEST(Budgets, ACrashInsideTheSaveLeavesAllOrNothing) {
  ReportingBook book;
  book.budget("a3000", "2025-01", 111);
  const auto dir = book.store().data_dir;
  book.close();
  const int status = testing::run_until_crash_point("monthly-budget-written", [&] {
    auto child = open_and_migrate_store(dir);
    if (child)
      (void)reporting::save_monthly_budgets(child->db, booker(),
                                            {{"a3000", "2025-01", 0}, {"a3000", "2025-02", 5}, {"a6000", "2025-02", 7}});
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  auto reopened = open_and_migrate_store(dir);
  ASSERT_TRUE(reopened) << reopened.error().text;
  EXPECT_EQ(sql::query_text(reopened->db, "SELECT group_concat(account_id || month_key || '=' || amount_minor) "
                                          "FROM local_accounting_monthly_budgets")
                .value_or(""),
            "a30002025-01=111");
  ASSERT_EQ(failure(reporting::save_monthly_budgets(reopened->db, booker(),
                                                    {{"a3000", "2025-01", 0}, {"a3000", "2025-02", 5}})),
            "ok");
  EXPECT_EQ(sql::query_text(reopened->db, "SELECT group_concat(account_id || month_key || '=' || amount_minor) "
                                          "FROM local_accounting_monthly_budgets")
                .value_or(""),
            "a30002025-02=5");
}

}  // namespace
}  // namespace vt
