// Prepares the store of the browser test of the restore part
// (tests/e2e/portable_restore.e2e.mjs): run with
//   --gtest_also_run_disabled_tests --gtest_filter=PortableRestoreBrowserTestStore.DISABLED_Prepare
// and HOME/XDG_* pointing at the test's own folders, it writes, in the data
// directory the application itself opens, one set-up tenant with an entry and
// a receipt, a signed-in admin with the review permission, and a backup of
// that tenant at $VANTORINE_E2E_BACKUP. Disabled in ordinary runs: it writes
// where HOME points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "database/store.h"
#include "fixtures/backup_store.h"
#include "fixtures/login_tokens.h"
#include "main/app.h"
#include "platform/app_data.h"
#include "portable_backup/backup_writer.h"

namespace vt {
namespace {

TEST(PortableRestoreBrowserTestStore, DISABLED_Prepare) {
  ASSERT_NE(std::getenv("VANTORINE_E2E_STORE"), nullptr) << "only for the browser test's own HOME";
  const char* backup = std::getenv("VANTORINE_E2E_BACKUP");
  ASSERT_NE(backup, nullptr) << "where the backup file goes";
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
  s.add_journal_receipt("e2e-tenant", "e2e-entry-1", "Rechnung März.pdf", testing::receipt_bytes(40'000, 'a'));
  auto written = backup::write_migration_safety_backup(s.store(), s.config(), "e2e-tenant", backup);
  ASSERT_TRUE(written) << written.error();
  s.add_entry("e2e-tenant", "e2e-entry-2", "e2e-year-2026", "draft");
  testing::sign_in(s.store(), "e2e-tenant", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace
}  // namespace vt
