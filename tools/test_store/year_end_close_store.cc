// Prepares the store of the close's browser test
// (tests/e2e/year_end_close.e2e.mjs): `vantorine-test-store year-end-close`
// with HOME/XDG_* pointing at the test's own folders writes, in the data
// directory the application itself opens, the set-up accrual tenant "t1"
// ("Muster GmbH") with the open active year 2025 on chart version "cv1" and a
// complete configuration, revenue of CHF 1'000.00 and expenses of CHF 400.00
// posted over the bank, the equity accounts 2800 and 2850, an empty workpaper
// not yet reviewed, and a signed-in tenant administrator with read, book,
// review and close.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"

namespace vt::test_store {

void prepare_year_end_close_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  seed_year_end_tenant(db);
  seed_year_end_accounts(db);
  for (const char* row :
       {"INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, fiscal_year_assignment_required, "
        "booked_on, description, reference, note, status, reversal_of_id, created_at, posted_at) VALUES "
        "('e-revenue', 't1', 'fy1', 0, '2025-03-31', 'Beratung März', 'R-1', NULL, 'posted', NULL, '1', '1'), "
        "('e-expense', 't1', 'fy1', 0, '2025-04-30', 'Büromaterial April', 'K-1', NULL, 'posted', NULL, '2', '2')",
        "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, credit_minor) "
        "VALUES ('l1', 'e-revenue', 0, 'a1020', 100000, 0), ('l2', 'e-revenue', 1, 'a3000', 0, 100000), "
        "('l3', 'e-expense', 0, 'a6000', 40000, 0), ('l4', 'e-expense', 1, 'a1020', 0, 40000)"}) {
    testing::seed_exec(db, row);
  }
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review", "close"}, "e2e-admin");
}

}  // namespace vt::test_store
