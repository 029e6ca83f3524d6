// Prepares the store of the browser tests that take bookings back and pay in
// batches on the expenses page (tests/e2e/expenses_roads.e2e.mjs):
// `vantorine-test-store expense-roads` with HOME/XDG_* pointing at the test's
// own folders writes the expenses page's store (the set-up accrual tenant "t1"
// with its expense, bank, payables and clearing accounts, the supplier
// "Lieferant AG" and a signed-in admin with read, book and review), with the
// year reaching to the end of the current one, so that a reversal dated today
// lies in it.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "shared/time.h"

namespace vt::test_store {

void prepare_expense_roads_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  seed_set_up_posting_tenant(store->db, "accrual");
  testing::seed_exec(store->db, "UPDATE local_tenant_fiscal_years SET ends_on = '" + local_date_text().substr(0, 4) +
                                    "-12-31' WHERE fiscal_year_id = 'fy1'");
  rename_accounts(
      store->db,
      {{"a6000", "Büromaterial"}, {"a6500", "Verwaltungsaufwand"}, {"a1020", "Bank"}, {"a2000", "Kreditoren"}});
  testing::seed_employee_clearing_account(store->db);
  testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace vt::test_store
