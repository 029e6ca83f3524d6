// Prepares the store of the workpaper's browser test
// (tests/e2e/year_end_workpaper.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=WorkpaperBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, the set-up accrual tenant "t1"
// ("Muster GmbH") with the open active year 2025 on chart version "cv1",
// its machinery, depreciation, cash, bank and equity accounts with the
// roles and defaults of a complete configuration, and a signed-in
// tenant administrator with read, book, review and close. Disabled in
// ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"

namespace vt {
namespace {

TEST(WorkpaperBrowserTestStore, DISABLED_Prepare) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  testing::seed_posting_tenant(db, "accrual");
  testing::seed_exec(db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
  for (const char* row : {"UPDATE local_accounting_accounts SET name = 'Maschinen' WHERE id = 'a1500'",
                          "UPDATE local_accounting_accounts SET name = 'Bank' WHERE id = 'a1020'",
                          "UPDATE local_accounting_accounts SET name = 'Kreditoren' WHERE id = 'a2000'",
                          "UPDATE local_accounting_accounts SET name = 'Dienstleistungserlöse' WHERE id = 'a3000'",
                          "UPDATE local_accounting_accounts SET name = 'Büromaterial' WHERE id = 'a6000'",
                          "UPDATE local_accounting_accounts SET name = 'Verwaltungsaufwand' WHERE id = 'a6500'"}) {
    testing::seed_exec(db, row);
  }
  testing::rows::insert_account(db, {.id = "a6800", .tenant_id = "t1", .number = "6800", .name = "Abschreibungen",
                                     .kind = "expense", .chart_version_id = "cv1"});
  testing::rows::insert_account(db, {.id = "a2800", .tenant_id = "t1", .number = "2800", .name = "Eigenkapital",
                                     .kind = "equity", .chart_version_id = "cv1"});
  // The cash and owner accounts the year's configuration asks for.
  testing::rows::insert_account(db, {.id = "a1000", .tenant_id = "t1", .number = "1000", .name = "Kasse",
                                     .kind = "asset", .chart_version_id = "cv1"});
  testing::rows::insert_account(db, {.id = "a2850", .tenant_id = "t1", .number = "2850", .name = "Privat",
                                     .kind = "equity", .chart_version_id = "cv1"});
  testing::seed_role_assignment(db, "a1000", "cash");
  testing::seed_role_assignment(db, "a2850", "owner_clearing");
  testing::rows::insert_account_default(db, "t1", "fy1", "cash", "a1000");
  testing::rows::insert_account_default(db, "t1", "fy1", "owner_clearing", "a2850");
  testing::rows::insert_account_default(db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review", "close"}, "e2e-admin");
}

}  // namespace
}  // namespace vt
