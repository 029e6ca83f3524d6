// Prepares the store of the browser test
// tests/e2e/expenses_income_expense.e2e.mjs: `vantorine-test-store
// income-expense` with HOME/XDG_* pointing at the test's own folders writes, in
// the data directory the application itself opens, the set-up tenant "t1"
// ("Muster GmbH") on the income/expense method with the open active year 2025,
// its expense, bank and payables accounts with their roles, the supplier
// "Lieferant AG" and a signed-in admin with read, book and review.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"

namespace vt::test_store {

void prepare_income_expense_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  seed_set_up_posting_tenant(store->db, "income_expense");
  rename_accounts(store->db, {{"a6000", "Büromaterial"}, {"a1020", "Bank"}, {"a2000", "Kreditoren"}});
  testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace vt::test_store
