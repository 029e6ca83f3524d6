// Prepares the store of the browser test of the restore part
// (tests/e2e/portable_restore.e2e.mjs): `vantorine-test-store portable-restore`
// with HOME/XDG_* pointing at the test's own folders writes, in the data
// directory the application itself opens, one set-up tenant with an entry and a
// receipt, a signed-in admin with the review permission, and a backup of that
// tenant at $VANTORINE_E2E_BACKUP.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "fixtures/backup_store.h"
#include "portable_backup/backup_writer.h"

namespace vt::test_store {

void prepare_portable_restore_store() {
  const char* backup = std::getenv("VANTORINE_E2E_BACKUP");
  ASSERT_NE(backup, nullptr) << "where the backup file goes";
  std::optional<testing::BackupStore> s;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_backup_store(s));
  auto written = backup::write_migration_safety_backup(s->store(), s->config(), "e2e-tenant", backup);
  ASSERT_TRUE(written) << written.error().text;
  s->add_entry("e2e-tenant", "e2e-entry-2", "e2e-year-2026", "draft");
  testing::sign_in_browser_test_admin(*s);
}

}  // namespace vt::test_store
