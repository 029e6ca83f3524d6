// Prepares the store of the journal screen's browser test
// (tests/e2e/journal.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=JournalBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, one tenant with the open active
// year 2025, two bookable accounts and a signed-in bookkeeper. Disabled in
// ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "database/store.h"
#include "fixtures/login_tokens.h"
#include "main/app.h"
#include "platform/app_data.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

TEST(JournalBrowserTestStore, DISABLED_Prepare) {
  ASSERT_NE(std::getenv("VANTORINE_E2E_STORE"), nullptr) << "only for the browser test's own HOME";
  auto app_data = platform::local_app_data_dir();
  ASSERT_TRUE(app_data) << app_data.error();
  auto store = open_and_migrate_store(*app_data / std::string(kConfiguredAppIdentifier));
  ASSERT_TRUE(store) << store.error().text;
  const char* rows[] = {
      "INSERT INTO local_tenant_profiles (tenant_id, display_name, base_currency, created_at, updated_at) "
      "VALUES ('e2e-tenant', 'Muster Treuhand AG', 'CHF', '1', '1')",
      "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
      "updated_at) VALUES ('e2e-year-2025', 'e2e-tenant', '2025-01-01', '2025-12-31', 'open', '1', '1')",
      "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) "
      "VALUES ('e2e-tenant', 'e2e-year-2025', '1')",
      "INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, created_at, updated_by, "
      "updated_at, variant_id, source_version) VALUES ('e2e-chart', 'e2e-tenant', 'local_setup', 'system', '1', "
      "'system', '1', 'local_starter', '2024.1')",
      "INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, is_standard, created_at, "
      "updated_at, chart_version_id, is_directly_bookable) VALUES "
      "('e2e-cash', 'e2e-tenant', '1000', 'Kasse', 'asset', 1, 1, '1', '1', 'e2e-chart', 1), "
      "('e2e-bank', 'e2e-tenant', '1020', 'Bank', 'asset', 1, 1, '1', '1', 'e2e-chart', 1)",
  };
  for (const char* row : rows) ASSERT_TRUE(store->db.exec(row)) << row;
  testing::sign_in(*store, "e2e-tenant", "bookkeeper", {"read", "book"}, "e2e-bookkeeper");
}

// The store of the command contract's browser test
// (tests/e2e/command_contract.e2e.mjs): an empty, migrated store with a
// signed-in administrator holding every accounting permission for two
// tenants that are not set up yet (the test sets them up and books through
// commands), and the same entitlement in "contract-entitlement.txt" in HOME
// for the test's own call of store_desktop_authorization.
TEST(CommandContractStore, DISABLED_Prepare) {
  ASSERT_NE(std::getenv("VANTORINE_E2E_STORE"), nullptr) << "only for the browser test's own HOME";
  auto app_data = platform::local_app_data_dir();
  ASSERT_TRUE(app_data) << app_data.error();
  auto store = open_and_migrate_store(*app_data / std::string(kConfiguredAppIdentifier));
  ASSERT_TRUE(store) << store.error().text;
  const std::vector<std::string> all{"read", "book", "review", "close"};
  testing::TokenClaims claims;
  claims.user_id = "contract-user";
  claims.name = "Vera Vertrag";
  claims.tenants = {testing::TokenTenant{"contract-tenant", "admin", all, "Vertrag Muster GmbH"},
                    testing::TokenTenant{"contract-second", "admin", all, "Zweiter Mandant AG"}};
  testing::sign_in(*store, claims);
  std::ofstream(std::filesystem::path(std::getenv("HOME")) / "contract-entitlement.txt") << testing::mint_token(claims);
}

}  // namespace
}  // namespace vt
