// Prepares the store of the browser test of the fiscal-year screen
// (tests/e2e/fiscal_years.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=BrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, one tenant whose active year 2025
// is completely configured and a signed-in reviewer for it. Disabled in
// ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "database/store.h"
#include "fixtures/login_tokens.h"
#include "main/app.h"
#include "platform/app_data.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

TEST(BrowserTestStore, DISABLED_Prepare) {
  ASSERT_NE(std::getenv("VANTORINE_E2E_STORE"), nullptr) << "only for the browser test's own HOME";
  auto app_data = platform::local_app_data_dir();
  ASSERT_TRUE(app_data) << app_data.error();
  auto store = open_and_migrate_store(*app_data / std::string(kConfiguredAppIdentifier));
  ASSERT_TRUE(store) << store.error().text;
  auto& db = store->db;
  const char* rows[] = {
      "INSERT INTO local_tenant_profiles (tenant_id, display_name, created_at, updated_at) "
      "VALUES ('e2e-tenant', 'Muster Treuhand AG', '1', '1')",
      "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
      "updated_at) VALUES ('e2e-year-2025', 'e2e-tenant', '2025-01-01', '2025-12-31', 'open', '1', '1')",
      "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) "
      "VALUES ('e2e-tenant', 'e2e-year-2025', '1')",
      "INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, accounting_method, profile_version, "
      "approval_state, created_at, updated_at) VALUES ('e2e-tenant', 'e2e-year-2025', 'accrual', 1, 'approved', "
      "'1', '1')",
      "INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, created_at, updated_by, "
      "updated_at, variant_id, source_version) VALUES ('e2e-chart', 'e2e-tenant', 'local_setup', 'system', '1', "
      "'system', '1', 'local_starter', '2024.1')",
      "INSERT INTO local_fiscal_year_chart_configurations (tenant_id, fiscal_year_id, chart_version_id, "
      "confirmed_by, confirmed_at, updated_by, updated_at) VALUES ('e2e-tenant', 'e2e-year-2025', 'e2e-chart', "
      "'system', '1', 'system', '1')",
  };
  for (const char* row : rows) ASSERT_TRUE(db.exec(row)) << row;
  int n = 0;
  for (const char* key : {"accounts_payable", "cash", "bank", "owner_clearing"}) {
    const std::string account = std::string("e2e-") + key;
    ASSERT_TRUE(sql::execute(db,
                             "INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, "
                             "is_standard, created_at, updated_at, chart_version_id, is_directly_bookable) "
                             "VALUES (?1, 'e2e-tenant', ?2, ?3, 'asset', 1, 1, '1', '1', 'e2e-chart', 1)",
                             account, std::to_string(1000 + 10 * n++), key));
    ASSERT_TRUE(sql::execute(db,
                             "INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, "
                             "chart_version_id, account_id, role_id, source, created_by, created_at, updated_by, "
                             "updated_at) VALUES (?1, 'e2e-tenant', 'e2e-year-2025', 'e2e-chart', ?2, ?3, "
                             "'starter_template', 'system', '1', 'system', '1')",
                             "a-" + account, account, std::string("role:") + key));
    ASSERT_TRUE(sql::execute(db,
                             "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, "
                             "default_key, account_id, created_by, created_at, updated_by, updated_at) "
                             "VALUES ('e2e-tenant', 'e2e-year-2025', ?1, ?2, 'system', '1', 'system', '1')",
                             key, account));
  }
  testing::sign_in(*store, "e2e-tenant", "admin", {"read", "review"}, "e2e-reviewer");
}

}  // namespace
}  // namespace vt
