// Prepares the store of the browser tests that take bookings back and pay
// in batches on the expenses page (tests/e2e/expenses_roads.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=ExpenseRoadsBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes the expenses
// page's store (the set-up accrual tenant "t1" with its expense, bank,
// payables and clearing accounts, the supplier "Lieferant AG" and a signed-in
// admin with read, book and review), with the year reaching to the end of
// the current one, so that a reversal dated today lies in it. Disabled in
// ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "shared/time.h"

namespace vt {
namespace {

TEST(ExpenseRoadsBrowserTestStore, DISABLED_Prepare) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  testing::seed_posting_tenant(store->db, "accrual");
  testing::seed_exec(store->db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(store->db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(store->db, "UPDATE local_tenant_fiscal_years SET ends_on = '" + local_date_text().substr(0, 4) +
                                    "-12-31' WHERE fiscal_year_id = 'fy1'");
  for (const char* row : {"UPDATE local_accounting_accounts SET name = 'Büromaterial' WHERE id = 'a6000'",
                          "UPDATE local_accounting_accounts SET name = 'Verwaltungsaufwand' WHERE id = 'a6500'",
                          "UPDATE local_accounting_accounts SET name = 'Bank' WHERE id = 'a1020'",
                          "UPDATE local_accounting_accounts SET name = 'Kreditoren' WHERE id = 'a2000'"}) {
    testing::seed_exec(store->db, row);
  }
  testing::seed_employee_clearing_account(store->db);
  testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace
}  // namespace vt
