// Prepares the stores of the WBS browser tests (tests/e2e/wbs_connection.e2e.mjs,
// tests/e2e/wbs_documents.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=WbsBrowserTestStore.DISABLED_Prepare
// (or WbsBookkeeperBrowserTestStore) and HOME/XDG_* pointing at the test's own
// folders, it writes, in the data directory the application itself opens, the
// set-up accrual tenant "t1" with the open active year 2025 and a signed-in
// admin with read, book and review (or a bookkeeper with read and book, who
// may not set up the connection). No WBS connection is stored: the tests save
// it through the settings. Disabled in ordinary runs: it writes where HOME
// points.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "database/store.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"

namespace vt {
namespace {

void prepare(const std::string& role, const std::vector<std::string>& permissions, const std::string& user) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  testing::seed_posting_tenant(store->db, "accrual");
  testing::seed_exec(store->db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(store->db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::sign_in(*store, "t1", role, permissions, user);
}

TEST(WbsBrowserTestStore, DISABLED_Prepare) { prepare("admin", {"read", "book", "review"}, "e2e-admin"); }

TEST(WbsBookkeeperBrowserTestStore, DISABLED_Prepare) { prepare("bookkeeper", {"read", "book"}, "e2e-bookkeeper"); }

}  // namespace
}  // namespace vt
