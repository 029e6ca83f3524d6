// Prepares the stores of the WBS browser tests (tests/e2e/wbs_connection.e2e.mjs,
// tests/e2e/wbs_documents.e2e.mjs, wbs_income.e2e.mjs, wbs_rebook.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=WbsBrowserTestStore.DISABLED_Prepare
// (or WbsBookkeeperBrowserTestStore, WbsIncomeBrowserTestStore) and HOME/XDG_* pointing at the test's own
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
#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "shared/time.h"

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

// The income test's book: the admin's store with the receivable account
// "a1100" (1100 Debitoren, role accounts_receivable), a second revenue
// account "a3400" (3400 Beratungserlöse) and the active year
// reaching to the end of the current year, so that a reversal dated today
// lies in it.
TEST(WbsIncomeBrowserTestStore, DISABLED_Prepare) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  testing::seed_posting_tenant(store->db, "accrual");
  testing::seed_exec(store->db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(store->db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::rows::insert_account(store->db, {.id = "a1100", .tenant_id = "t1", .number = "1100", .name = "Debitoren",
                                            .kind = "asset", .chart_version_id = "cv1"});
  testing::seed_role_assignment(store->db, "a1100", "accounts_receivable");
  testing::rows::insert_account(store->db, {.id = "a3400", .tenant_id = "t1", .number = "3400",
                                            .name = "Beratungserlöse", .kind = "revenue", .chart_version_id = "cv1"});
  testing::seed_exec(store->db, "UPDATE local_accounting_accounts SET name = 'Dienstleistungserlöse' WHERE id = 'a3000'");
  testing::seed_exec(store->db, "UPDATE local_accounting_accounts SET name = 'Bank' WHERE id = 'a1020'");
  testing::seed_exec(store->db, "UPDATE local_tenant_fiscal_years SET ends_on = '" + local_date_text().substr(0, 4) +
                                    "-12-31' WHERE fiscal_year_id = 'fy1' AND ends_on < '" +
                                    local_date_text().substr(0, 4) + "-12-31'");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

TEST(WbsBrowserTestStore, DISABLED_Prepare) { prepare("admin", {"read", "book", "review"}, "e2e-admin"); }

TEST(WbsBookkeeperBrowserTestStore, DISABLED_Prepare) { prepare("bookkeeper", {"read", "book"}, "e2e-bookkeeper"); }

}  // namespace
}  // namespace vt
