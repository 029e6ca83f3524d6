// Prepares the store of the workpaper's browser test
// (tests/e2e/year_end_workpaper.e2e.mjs): `vantorine-test-store
// year-end-workpaper` with HOME/XDG_* pointing at the test's own folders
// writes, in the data directory the application itself opens, the set-up
// accrual tenant "t1" ("Muster GmbH") with the open active year 2025 on chart
// version "cv1", its machinery, depreciation, cash, bank and equity accounts
// with the roles and defaults of a complete configuration, and a signed-in
// tenant administrator with read, book, review and close.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"

namespace vt::test_store {

void prepare_year_end_workpaper_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  seed_year_end_tenant(db);
  testing::rows::insert_account(db, {.id = "a6800", .tenant_id = "t1", .number = "6800", .name = "Abschreibungen",
                                     .kind = "expense", .chart_version_id = "cv1"});
  seed_year_end_accounts(db);
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review", "close"}, "e2e-admin");
}

}  // namespace vt::test_store
