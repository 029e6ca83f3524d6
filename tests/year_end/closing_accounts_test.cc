// The closing-account options of a fiscal year: the active, directly
// bookable equity accounts of the year's chart version, in numeric order of
// their numbers.
#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "year_end_workpaper/closing_accounts.h"

namespace vt {
namespace {

namespace rows = testing::rows;

TEST(ClosingAccountOptions, ActiveBookableEquityAccountsOfTheYearsChartInNumericOrder) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  testing::seed_posting_tenant(store.db, "accrual");
  rows::insert_chart_version(store.db, {.chart_version_id = "cv2", .tenant_id = "t1", .source = "test:cv2"});
  const auto equity = [&](const char* id, const char* number, const char* name, int active = 1, int bookable = 1,
                          const char* chart = "cv1") {
    rows::Account account{.id = id, .tenant_id = "t1", .number = number, .name = name, .kind = "equity"};
    account.is_active = active;
    account.is_directly_bookable = bookable;
    account.chart_version_id = chart;
    rows::insert_account(store.db, account);
  };
  equity("e28000", "28000", "Gewinnvortrag");
  equity("e2850", "2850", "Reserven");
  equity("e2800", "2800", "Eigenkapital");
  equity("e2801", "2801", "Inaktiv", 0);
  equity("e2802", "2802", "Nicht direkt", 1, 0);
  equity("e2803", "2803", "Anderer Kontenplan", 1, 1, "cv2");

  auto options = list_closing_account_options(store.db, "t1", "fy1");
  ASSERT_TRUE(options);
  std::vector<std::string> shown;
  for (const auto& option : *options) shown.push_back(option.account_id + " " + option.number + " " + option.name);
  EXPECT_EQ(shown, (std::vector<std::string>{"e2800 2800 Eigenkapital", "e2850 2850 Reserven",
                                             "e28000 28000 Gewinnvortrag"}));
  EXPECT_TRUE(has_closing_account_option(*options, "e2850"));
  EXPECT_FALSE(has_closing_account_option(*options, "e2850 "));
  EXPECT_FALSE(has_closing_account_option(*options, "e2801"));

  // Another tenant's year, or a year without chart: no options.
  EXPECT_TRUE(list_closing_account_options(store.db, "t2", "fy1")->empty());
  EXPECT_TRUE(list_closing_account_options(store.db, "t1", "fy-none")->empty());

  // A statement that cannot run is InvalidDoubleEntry.
  ASSERT_TRUE(store.db.exec("DROP TABLE local_fiscal_year_chart_configurations"));
  const auto failed = list_closing_account_options(store.db, "t1", "fy1");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().accounting, AccountingError::InvalidDoubleEntry);
}

}  // namespace
}  // namespace vt
