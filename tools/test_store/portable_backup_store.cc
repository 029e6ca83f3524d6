// Prepares the store of the browser test of the backup page
// (tests/e2e/portable_backup.e2e.mjs): `vantorine-test-store portable-backup`
// with HOME/XDG_* pointing at the test's own folders writes, in the data
// directory the application itself opens, one set-up tenant with the open
// active year 2026, two journal entries with three receipts and a signed-in
// admin with the review permission.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>

#include "fixtures/backup_store.h"

namespace vt::test_store {

void prepare_portable_backup_store() {
  std::optional<testing::BackupStore> s;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_backup_store(s));
  s->add_entry("e2e-tenant", "e2e-entry-2", "e2e-year-2026", "draft");
  s->add_journal_receipt("e2e-tenant", "e2e-entry-1", "Quittung.pdf", testing::receipt_bytes(12'000, 'b'));
  s->add_journal_receipt("e2e-tenant", "e2e-entry-2", "Beleg.pdf", testing::receipt_bytes(8'000, 'c'));
  testing::sign_in_browser_test_admin(*s);
}

}  // namespace vt::test_store
