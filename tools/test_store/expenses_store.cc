// Prepares the store of the expenses page's browser tests
// (tests/e2e/expenses_private.e2e.mjs,
// tests/e2e/expenses_supplier_invoice.e2e.mjs): `vantorine-test-store expenses`
// with HOME/XDG_* pointing at the test's own folders writes, in the data
// directory the application itself opens, the set-up accrual tenant "t1"
// ("Muster GmbH") with the open active year 2025, its expense, bank, payables
// and clearing accounts with their roles, the supplier "Lieferant AG" and a
// signed-in admin with read, book and review.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"

namespace vt::test_store {

void prepare_expenses_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  seed_set_up_posting_tenant(store->db, "accrual");
  // Names as a user's chart has them.
  rename_accounts(store->db, {{"a6000", "Büromaterial"},
                              {"a6500", "Verwaltungsaufwand"},
                              {"a1500", "Mobiliar"},
                              {"a1020", "Bank"},
                              {"a2000", "Kreditoren"},
                              {"a3000", "Dienstleistungserlöse"}});
  testing::seed_employee_clearing_account(store->db);
  testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace vt::test_store
