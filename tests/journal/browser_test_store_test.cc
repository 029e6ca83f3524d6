// Prepares the store of the journal screen's browser test
// (tests/e2e/journal.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=JournalBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, one tenant with the open active
// year 2025, two bookable accounts and a signed-in bookkeeper. Disabled in
// ordinary runs: it writes where HOME points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

namespace rows = testing::rows;

TEST(JournalBrowserTestStore, DISABLED_Prepare) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  testing::add_browser_test_tenant(
      db, {.tenant_id = "e2e-tenant", .display_name = "Muster Treuhand AG", .base_currency = "CHF"});
  rows::insert_chart_version(db, {.chart_version_id = "e2e-chart",
                                  .tenant_id = "e2e-tenant",
                                  .source = "local_setup",
                                  .variant_id = "local_starter",
                                  .source_version = "2024.1"});
  for (const auto& [id, number, name] :
       {std::tuple{"e2e-cash", "1000", "Kasse"}, std::tuple{"e2e-bank", "1020", "Bank"}})
    rows::insert_account(db, {.id = id,
                              .tenant_id = "e2e-tenant",
                              .number = number,
                              .name = name,
                              .is_standard = 1,
                              .chart_version_id = "e2e-chart"});
  testing::sign_in(*store, "e2e-tenant", "bookkeeper", {"read", "book"}, "e2e-bookkeeper");
}

// The store of the command contract's browser test
// (tests/e2e/command_contract.e2e.mjs): an empty, migrated store with a
// signed-in administrator holding every accounting permission for two
// tenants that are not set up yet (the test sets them up and books through
// commands), and the same entitlement in "contract-entitlement.txt" in HOME
// for the test's own call of store_desktop_authorization.
TEST(CommandContractStore, DISABLED_Prepare) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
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
