// Prepares the store of the browser test of the chart section
// (tests/e2e/chart.e2e.mjs): `vantorine-test-store chart` with HOME/XDG_*
// pointing at the test's own folders writes, in the data directory the
// application itself opens, one GmbH tenant whose open active year 2025 uses a
// chart version with three accounts, one of them renamed against the GmbH
// template and one of the tenant's own, and a signed-in reviewer.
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

void prepare_chart_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  testing::add_browser_test_tenant(
      db, {.tenant_id = "e2e-tenant", .display_name = "Muster GmbH", .organization_form = "gmbh"});
  rows::insert_accounting_profile(db, "e2e-tenant", "e2e-year-2025", "accrual");
  rows::insert_chart_version(
      db, {.chart_version_id = "e2e-chart", .tenant_id = "e2e-tenant", .source = "legacy_local_chart"});
  rows::insert_chart_configuration(db, "e2e-tenant", "e2e-year-2025", "e2e-chart", "system");
  rows::insert_account(db, {.id = "e2e-1000",
                            .tenant_id = "e2e-tenant",
                            .number = "1000",
                            .name = "Hauptkasse",
                            .chart_version_id = "e2e-chart"});
  rows::insert_account(db, {.id = "e2e-9990",
                            .tenant_id = "e2e-tenant",
                            .number = "9990",
                            .name = "Eigenes Projektkonto",
                            .kind = "expense",
                            .chart_version_id = "e2e-chart"});
  testing::sign_in(*store, "e2e-tenant", "admin", {"read", "review"}, "e2e-reviewer");
}

}  // namespace vt::test_store
