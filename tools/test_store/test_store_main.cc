// vantorine-test-store <name>: writes the store of one browser test (see
// test_stores.h and README.md).
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "main/register_commands.h"
#include "test_stores.h"

namespace vt::test_store {
namespace {

struct Store {
  std::string_view name;
  void (*prepare)();
};

constexpr Store kStores[] = {
    {"cash-book", prepare_cash_book_store},
    {"chart", prepare_chart_store},
    {"closed-cash-book-year", prepare_closed_cash_book_year_store},
    {"command-contract", prepare_command_contract_store},
    {"expense-roads", prepare_expense_roads_store},
    {"expenses", prepare_expenses_store},
    {"fiscal-years", prepare_fiscal_years_store},
    {"income-expense", prepare_income_expense_store},
    {"journal", prepare_journal_store},
    {"long-expense-worklist", prepare_long_expense_worklist_store},
    {"long-journal", prepare_long_journal_store},
    {"portable-backup", prepare_portable_backup_store},
    {"portable-restore", prepare_portable_restore_store},
    {"reporting", prepare_reporting_store},
    {"reversal-dates", prepare_reversal_dates_store},
    {"wbs", prepare_wbs_store},
    {"wbs-bookkeeper", prepare_wbs_bookkeeper_store},
    {"wbs-income", prepare_wbs_income_store},
    {"year-end-close", prepare_year_end_close_store},
    {"year-end-cash-book", prepare_year_end_cash_book_store},
    {"year-end-workpaper", prepare_year_end_workpaper_store},
};

}  // namespace

}  // namespace vt::test_store

int main(int argc, char** argv) {
  using vt::test_store::kStores;
  const vt::test_store::Store* chosen = nullptr;
  if (argc == 2) {
    for (const auto& store : kStores) {
      if (store.name == argv[1]) chosen = &store;
    }
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "usage: vantorine-test-store <name>, with HOME/XDG_* at the browser test's folders\nnames:");
    for (const auto& store : kStores)
      std::fprintf(stderr, " %.*s", static_cast<int>(store.name.size()), store.name.data());
    std::fprintf(stderr, "\n");
    return 2;
  }
  // As in the application and the test binaries: each subsystem's display of
  // the journal entries it books is registered before anything runs.
  vt::register_source_displays();
  chosen->prepare();
  // The fixtures report a failed step as a failure of the (absent) test.
  return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0;
}
