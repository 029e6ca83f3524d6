// Prepares the store of the browser test
// tests/e2e/expenses_income_expense.e2e.mjs: run with
//   --gtest_also_run_disabled_tests --gtest_filter=IncomeExpenseBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, the set-up tenant "t1" ("Muster
// GmbH") on the income/expense method with the open active year 2025, its
// expense, bank and payables accounts with their roles, the supplier
// "Lieferant AG" and a signed-in admin with read, book and review. Disabled
// in ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"

namespace vt {
namespace {

TEST(IncomeExpenseBrowserTestStore, DISABLED_Prepare) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  testing::seed_posting_tenant(store->db, "income_expense");
  testing::seed_exec(store->db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(store->db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
  for (const char* row : {"UPDATE local_accounting_accounts SET name = 'Büromaterial' WHERE id = 'a6000'",
                          "UPDATE local_accounting_accounts SET name = 'Bank' WHERE id = 'a1020'",
                          "UPDATE local_accounting_accounts SET name = 'Kreditoren' WHERE id = 'a2000'"}) {
    testing::seed_exec(store->db, row);
  }
  testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace
}  // namespace vt
