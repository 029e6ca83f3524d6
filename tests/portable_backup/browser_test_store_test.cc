// Prepares the store of the browser test of the backup page
// (tests/e2e/portable_backup.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=PortableBackupBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, one set-up tenant with the open
// active year 2026, two journal entries with three receipts and a signed-in
// admin with the review permission. Disabled in ordinary runs: it writes
// where HOME points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "database/store.h"
#include "fixtures/backup_store.h"
#include "fixtures/login_tokens.h"
#include "main/app.h"
#include "platform/app_data.h"

namespace vt {
namespace {

TEST(PortableBackupBrowserTestStore, DISABLED_Prepare) {
  ASSERT_NE(std::getenv("VANTORINE_E2E_STORE"), nullptr) << "only for the browser test's own HOME";
  auto app_data = platform::local_app_data_dir();
  ASSERT_TRUE(app_data) << app_data.error();
  auto store = open_and_migrate_store(*app_data / std::string(kConfiguredAppIdentifier));
  ASSERT_TRUE(store) << store.error();
  testing::BackupStore s(std::move(*store));
  s.add_tenant("e2e-tenant", "Muster Treuhand AG");
  s.add_fiscal_year("e2e-tenant", "e2e-year-2026", "2026-01-01", "2026-12-31");
  s.exec("UPDATE local_tenant_profiles SET setup_status = 'ready', base_currency = 'CHF'");
  s.exec("INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) "
         "VALUES ('e2e-tenant', 'e2e-year-2026', '1')");
  s.add_entry("e2e-tenant", "e2e-entry-1", "e2e-year-2026");
  s.add_entry("e2e-tenant", "e2e-entry-2", "e2e-year-2026", "draft");
  s.add_journal_receipt("e2e-tenant", "e2e-entry-1", "Rechnung März.pdf", testing::receipt_bytes(40'000, 'a'));
  s.add_journal_receipt("e2e-tenant", "e2e-entry-1", "Quittung.pdf", testing::receipt_bytes(12'000, 'b'));
  s.add_journal_receipt("e2e-tenant", "e2e-entry-2", "Beleg.pdf", testing::receipt_bytes(8'000, 'c'));
  testing::sign_in(s.store(), "e2e-tenant", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace
}  // namespace vt
