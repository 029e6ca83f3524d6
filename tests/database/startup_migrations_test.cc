// The production start: what is missing, which tenants are backed up first,
// and the one-shot notice.
#include <gtest/gtest.h>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "portable_backup/migration_safety.h"
#include "portable_backup/tenant_facts.h"
#include "shared/time.h"

namespace vt {
namespace {

void exec(LocalStore& store, const std::string& sql) {
  auto r = store.db.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error().message;
}

std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> v;
  for (auto i = from; i <= to; ++i) v.push_back(i);
  return v;
}

void add_tenant(LocalStore& store, const std::string& id, bool with_entry) {
  testing::rows::insert_tenant(store.db, {.tenant_id = id, .display_name = "T"});
  if (with_entry)
    exec(store,
         "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, created_at) "
         "VALUES ('entry-" + id + "', '" + id + "', '2024-01-01', 'x', 'draft', '1')");
}

// The real start-up step (receipts of the data directory's attachment store).
Outcome<std::optional<StartupMigrationSafetyNotice>> run_with_real_backups(LocalStore& store) {
  const auto config = attachments::configure_attachment_store(store.data_dir);
  return backup::run_startup_migrations_with_safety_backup(store, config);
}

// A backup writer that records which tenants it was asked for.
struct RecordingBackups {
  std::vector<std::string> written;
  std::optional<std::size_t> fail_at;  // index of the call that fails
  MigrationSafetyBackups seam() {
    MigrationSafetyBackups b;
    b.tenant_has_local_accounting_data = [](LocalStore& store, const std::string& tenant) {
      return backup::tenant_has_local_accounting_data(store.db, tenant);
    };
    b.prepare_migration_backup_folder = [](const std::filesystem::path& dir)
        -> Outcome<std::filesystem::path> { return dir / "automatic-migration-backups" / "x"; };
    b.write_migration_safety_backup = [this](LocalStore&, const std::string& tenant,
                                             const std::filesystem::path&) -> Outcome<void> {
      if (fail_at && written.size() == *fail_at) return std::unexpected(Failure::refused("Der Mandant für die Sicherung fehlt."));
      written.push_back(tenant);
      return {};
    };
    return b;
  }
};

TEST(StartupMigrations, FreshStoreMigratesWithoutBackupOrNotice) {
  testing::TempHome home;
  auto store = open_encrypted_store(testing::test_data_dir(home));
  ASSERT_TRUE(store) << store.error().text;
  EXPECT_EQ(inspect_schema_state(*store).value(), range(2, 47));
  EXPECT_TRUE(list_tenant_ids(*store).value().empty());
  auto notice = run_with_real_backups(*store);
  ASSERT_TRUE(notice) << notice.error().text;
  EXPECT_FALSE(notice->has_value());
  EXPECT_TRUE(inspect_schema_state(*store).value().empty());
}

TEST(StartupMigrations, CurrentStoreDoesNotRunTheChain) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  add_tenant(store, "t1", true);
  ::setenv("VANTORINE_STARTUP_TRACE", "", 1);
  ::testing::internal::CaptureStderr();
  auto notice = run_with_real_backups(store);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("VANTORINE_STARTUP_TRACE");
  ASSERT_TRUE(notice) << notice.error().text;
  EXPECT_FALSE(notice->has_value());
  EXPECT_EQ(err.find("START migrations"), std::string::npos);
}

TEST(StartupMigrations, MissingUnversionedTablesCountAsVersionOneOnce) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  exec(store, "DROP TABLE bookings; DROP TABLE receipts;");
  EXPECT_EQ(inspect_schema_state(store).value(), std::vector<std::int64_t>{1});
  exec(store, "DELETE FROM local_schema_migrations WHERE version IN (3, 47)");
  EXPECT_EQ(inspect_schema_state(store).value(), (std::vector<std::int64_t>{1, 3, 47}));
}

TEST(StartupMigrations, TenantsWithDataAreBackedUpInOrderBeforeTheChainRuns) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  add_tenant(store, "t3", true);
  add_tenant(store, "t1", true);
  add_tenant(store, "t2", false);
  exec(store, "DROP TABLE local_chart_template_selections");
  EXPECT_EQ(list_tenant_ids(store).value(), (std::vector<std::string>{"t1", "t2", "t3"}));
  RecordingBackups backups;
  auto notice = run_startup_migrations_with_safety_backup(store, backups.seam());
  ASSERT_TRUE(notice) << notice.error().text;
  ASSERT_TRUE(notice->has_value());
  EXPECT_EQ((*notice)->backup_count, 2u);
  EXPECT_EQ((*notice)->directory_label, "Vantorine-Sicherungsordner");
  EXPECT_EQ(backups.written, (std::vector<std::string>{"t1", "t3"}));
  EXPECT_TRUE(inspect_schema_state(store).value().empty());
}

TEST(StartupMigrations, TenantsWithoutDataNeedNoBackup) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  add_tenant(store, "t1", false);
  exec(store, "DELETE FROM local_schema_migrations WHERE version = 47; DROP TABLE local_year_end_workpapers;");
  auto notice = run_with_real_backups(store);
  ASSERT_TRUE(notice) << notice.error().text;
  EXPECT_FALSE(notice->has_value());
  EXPECT_TRUE(inspect_schema_state(store).value().empty());
}

TEST(StartupMigrations, FailingBackupStopsBeforeAnyMigration) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  add_tenant(store, "t1", true);
  add_tenant(store, "t2", true);
  exec(store, "DELETE FROM local_schema_migrations WHERE version = 47; DROP TABLE local_year_end_workpapers;");
  RecordingBackups backups;
  backups.fail_at = 1;
  auto notice = run_startup_migrations_with_safety_backup(store, backups.seam());
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error(), Failure::refused("Der Mandant für die Sicherung fehlt."));  // forwarded whole
  EXPECT_EQ(backups.written, std::vector<std::string>{"t1"});
  EXPECT_EQ(inspect_schema_state(store).value(), std::vector<std::int64_t>{47});
}

TEST(StartupMigrations, WrongKeyFailsAtTheStructureCheck) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  { ASSERT_TRUE(open_and_migrate_store(dir)); }
  std::filesystem::remove(dir / "vantorine.db.key.dpapi");
  auto store = open_encrypted_store(dir);
  ASSERT_TRUE(store) << store.error().text;
  auto notice = run_with_real_backups(*store);
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error().text, "Lokale Datenbankstruktur konnte nicht geprüft werden: file is not a database");
  EXPECT_EQ(notice.error().kind, FailureKind::Store);
}

TEST(StartupMigrations, LegacyWorkspaceMarkerIsSetOnce) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  EXPECT_FALSE(is_legacy_workspace_normalized(store).value());
  set_clock_for_tests([] { return SystemTime{std::chrono::seconds{1000}}; });
  ASSERT_TRUE(mark_legacy_workspace_normalized(store));
  set_clock_for_tests([] { return SystemTime{std::chrono::seconds{2000}}; });
  ASSERT_TRUE(mark_legacy_workspace_normalized(store));
  set_clock_for_tests({});
  EXPECT_TRUE(is_legacy_workspace_normalized(store).value());
  EXPECT_EQ(sql::query_text(store.db, "SELECT completed_at FROM local_upgrade_markers").value(), "1000");
}

}  // namespace
}  // namespace vt
