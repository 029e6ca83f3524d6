// Prepares the store of the browser test of the fiscal-year screen
// (tests/e2e/fiscal_years.e2e.mjs): `vantorine-test-store fiscal-years` with
// HOME/XDG_* pointing at the test's own folders writes, in the data directory
// the application itself opens, one tenant whose active year 2025 is completely
// configured and a signed-in reviewer for it.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "shared/sqlite.h"

namespace vt::test_store {

namespace rows = testing::rows;

void prepare_fiscal_years_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  testing::add_browser_test_tenant(db, {.tenant_id = "e2e-tenant", .display_name = "Muster Treuhand AG"});
  rows::insert_accounting_profile(db, "e2e-tenant", "e2e-year-2025", "accrual");
  rows::insert_chart_version(db, {.chart_version_id = "e2e-chart",
                                  .tenant_id = "e2e-tenant",
                                  .source = "local_setup",
                                  .variant_id = "local_starter",
                                  .source_version = "2024.1"});
  rows::insert_chart_configuration(db, "e2e-tenant", "e2e-year-2025", "e2e-chart", "system");
  int n = 0;
  for (const char* key : {"accounts_payable", "cash", "bank", "owner_clearing"}) {
    const std::string account = std::string("e2e-") + key;
    rows::insert_account(db, {.id = account,
                              .tenant_id = "e2e-tenant",
                              .number = std::to_string(1000 + 10 * n++),
                              .name = key,
                              .is_standard = 1,
                              .chart_version_id = "e2e-chart"});
    rows::insert_role_assignment(db, {.assignment_id = "a-" + account,
                                      .tenant_id = "e2e-tenant",
                                      .fiscal_year_id = "e2e-year-2025",
                                      .chart_version_id = "e2e-chart",
                                      .account_id = account,
                                      .role_key = key,
                                      .source = "starter_template",
                                      .actor = "system"});
    rows::insert_account_default(db, "e2e-tenant", "e2e-year-2025", key, account, "system");
  }
  testing::sign_in(*store, "e2e-tenant", "admin", {"read", "review"}, "e2e-reviewer");
}

}  // namespace vt::test_store
