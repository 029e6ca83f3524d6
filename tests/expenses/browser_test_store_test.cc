// Prepares the store of the expenses page's browser tests
// (tests/e2e/expenses_private.e2e.mjs, tests/e2e/expenses_supplier_invoice.e2e.mjs):
// run with
//   --gtest_also_run_disabled_tests --gtest_filter=ExpensesBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, the set-up accrual tenant "t1"
// ("Muster GmbH") with the open active year 2025, its expense, bank,
// payables and clearing accounts with their roles, the supplier
// "Lieferant AG" and a signed-in admin with read, book and review. Disabled
// in ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "database/store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "main/app.h"
#include "platform/app_data.h"

namespace vt {
namespace {

TEST(ExpensesBrowserTestStore, DISABLED_Prepare) {
  ASSERT_NE(std::getenv("VANTORINE_E2E_STORE"), nullptr) << "only for the browser test's own HOME";
  auto app_data = platform::local_app_data_dir();
  ASSERT_TRUE(app_data) << app_data.error();
  auto store = open_and_migrate_store(*app_data / std::string(kConfiguredAppIdentifier));
  ASSERT_TRUE(store) << store.error().text;
  testing::seed_posting_tenant(store->db, "accrual");
  testing::seed_exec(store->db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(store->db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
  // Names as a user's chart has them.
  for (const char* row : {"UPDATE local_accounting_accounts SET name = 'Büromaterial' WHERE id = 'a6000'",
                          "UPDATE local_accounting_accounts SET name = 'Verwaltungsaufwand' WHERE id = 'a6500'",
                          "UPDATE local_accounting_accounts SET name = 'Mobiliar' WHERE id = 'a1500'",
                          "UPDATE local_accounting_accounts SET name = 'Bank' WHERE id = 'a1020'",
                          "UPDATE local_accounting_accounts SET name = 'Kreditoren' WHERE id = 'a2000'",
                          "UPDATE local_accounting_accounts SET name = 'Dienstleistungserlöse' WHERE id = 'a3000'"}) {
    testing::seed_exec(store->db, row);
  }
  testing::seed_exec(store->db,
                     "INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, "
                     "is_standard, created_at, updated_at, chart_version_id, is_directly_bookable) VALUES ('a2100', "
                     "'t1', '2100', 'Verrechnung Mitarbeitende', 'liability', 1, 0, '1', '1', 'cv1', 1)");
  testing::seed_role_assignment(store->db, "a2100", "employee_clearing");
  testing::seed_exec(store->db,
                     "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, default_key, "
                     "account_id, created_by, created_at, updated_by, updated_at) "
                     "VALUES ('t1', 'fy1', 'bank', 'a1020', 'u', '1', 'u', '1')");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace
}  // namespace vt
