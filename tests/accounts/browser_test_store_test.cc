// Prepares the store of the browser test of the chart section
// (tests/e2e/chart.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=ChartBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, one GmbH tenant whose open active
// year 2025 uses a chart version with three accounts, one of them renamed
// against the GmbH template and one of the tenant's own, and a signed-in
// reviewer. Disabled in ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "database/store.h"
#include "fixtures/login_tokens.h"
#include "main/app.h"
#include "platform/app_data.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

TEST(ChartBrowserTestStore, DISABLED_Prepare) {
  ASSERT_NE(std::getenv("VANTORINE_E2E_STORE"), nullptr) << "only for the browser test's own HOME";
  auto app_data = platform::local_app_data_dir();
  ASSERT_TRUE(app_data) << app_data.error();
  auto store = open_and_migrate_store(*app_data / std::string(kConfiguredAppIdentifier));
  ASSERT_TRUE(store) << store.error().text;
  const char* rows[] = {
      "INSERT INTO local_tenant_profiles (tenant_id, display_name, organization_form, created_at, updated_at) "
      "VALUES ('e2e-tenant', 'Muster GmbH', 'gmbh', '1', '1')",
      "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
      "updated_at) VALUES ('e2e-year-2025', 'e2e-tenant', '2025-01-01', '2025-12-31', 'open', '1', '1')",
      "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) "
      "VALUES ('e2e-tenant', 'e2e-year-2025', '1')",
      "INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, accounting_method, profile_version, "
      "approval_state, created_at, updated_at) VALUES ('e2e-tenant', 'e2e-year-2025', 'accrual', 1, 'approved', "
      "'1', '1')",
      "INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, created_at, updated_by, "
      "updated_at) VALUES ('e2e-chart', 'e2e-tenant', 'legacy_local_chart', 'system', '1', 'system', '1')",
      "INSERT INTO local_fiscal_year_chart_configurations (tenant_id, fiscal_year_id, chart_version_id, "
      "confirmed_by, confirmed_at, updated_by, updated_at) VALUES ('e2e-tenant', 'e2e-year-2025', 'e2e-chart', "
      "'system', '1', 'system', '1')",
      "INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, is_standard, created_at, "
      "updated_at, chart_version_id, is_directly_bookable) VALUES "
      "('e2e-1000', 'e2e-tenant', '1000', 'Hauptkasse', 'asset', 1, 0, '1', '1', 'e2e-chart', 1), "
      "('e2e-9990', 'e2e-tenant', '9990', 'Eigenes Projektkonto', 'expense', 1, 0, '1', '1', 'e2e-chart', 1)",
  };
  for (const char* row : rows) ASSERT_TRUE(store->db.exec(row)) << row;
  testing::sign_in(*store, "e2e-tenant", "admin", {"read", "review"}, "e2e-reviewer");
}

}  // namespace
}  // namespace vt
