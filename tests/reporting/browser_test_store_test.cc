// Prepares the store of the reports page's browser test
// (tests/e2e/reports.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=ReportingBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, the set-up accrual tenant "t1"
// ("Muster GmbH") with the open active year 2025 on its chart version, its
// bank, revenue, expense, asset and payables accounts and no entries yet;
// nobody is signed in (the test signs in through the frame). Disabled in
// ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/posting_store.h"

namespace vt {
namespace {

TEST(ReportingBrowserTestStore, DISABLED_Prepare) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  testing::seed_posting_tenant(store->db, "accrual");
  testing::seed_exec(store->db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(store->db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
  for (const char* row : {"UPDATE local_accounting_accounts SET name = 'Büromaterial' WHERE id = 'a6000'",
                          "UPDATE local_accounting_accounts SET name = 'Verwaltungsaufwand' WHERE id = 'a6500'",
                          "UPDATE local_accounting_accounts SET name = 'Mobiliar' WHERE id = 'a1500'",
                          "UPDATE local_accounting_accounts SET name = 'Bank' WHERE id = 'a1020'",
                          "UPDATE local_accounting_accounts SET name = 'Kreditoren' WHERE id = 'a2000'",
                          "UPDATE local_accounting_accounts SET name = 'Dienstleistungserlöse' WHERE id = 'a3000'",
                          "UPDATE local_accounting_accounts SET is_directly_bookable = 1"}) {
    testing::seed_exec(store->db, row);
  }
}

}  // namespace
}  // namespace vt
