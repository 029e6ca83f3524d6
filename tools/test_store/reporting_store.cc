// Prepares the store of the reports page's browser test
// (tests/e2e/reports.e2e.mjs): `vantorine-test-store reporting` with HOME/XDG_*
// pointing at the test's own folders writes, in the data directory the
// application itself opens, the set-up accrual tenant "t1" ("Muster GmbH") with
// the open active year 2025 on its chart version, its bank, revenue, expense,
// asset and payables accounts and no entries yet; nobody is signed in (the test
// signs in through the frame).
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/posting_store.h"

namespace vt::test_store {

void prepare_reporting_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  seed_set_up_posting_tenant(store->db, "accrual");
  rename_accounts(store->db, {{"a6000", "Büromaterial"}, {"a6500", "Verwaltungsaufwand"}, {"a1500", "Mobiliar"},
                              {"a1020", "Bank"}, {"a2000", "Kreditoren"}, {"a3000", "Dienstleistungserlöse"}});
  testing::seed_exec(store->db, "UPDATE local_accounting_accounts SET is_directly_bookable = 1");
}

}  // namespace vt::test_store
