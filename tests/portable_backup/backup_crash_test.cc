// A backup killed at its crash points: no file under the target name, the
// temporary files stay where they were (the writer sweeps nothing), and the
// store opens unchanged; a killed safety backup is written anew at the next
// start.
#include <gtest/gtest.h>

#include "fixtures/backup_store.h"
#include "fixtures/crash_harness.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/migration_safety.h"
#include "portable_backup/restore_leftovers.h"
#include "shared/plaintext_temporaries.h"

#include <fstream>
#include "shared/crash_point.h"

namespace vt::backup {
namespace {

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void prepare(const vt::testing::TempHome& home) {
  vt::testing::BackupStore s(vt::testing::open_fresh_store(home));
  s.add_tenant("tenant-a", "Muster AG");
  s.add_fiscal_year("tenant-a", "fy-a", "2026-01-01", "2026-12-31");
  s.add_entry("tenant-a", "entry-a", "fy-a");
  s.add_journal_receipt("tenant-a", "entry-a", "eins.pdf", vt::testing::receipt_bytes(2'000, 'e'));
  s.add_journal_receipt("tenant-a", "entry-a", "zwei.pdf", vt::testing::receipt_bytes(3'000, 'z'));
}

std::string store_digest(const vt::testing::TempHome& home) {
  auto store = open_encrypted_store(vt::testing::test_data_dir(home));
  EXPECT_TRUE(store);
  if (!store) return {};
  auto rows = sql::query_text(store->db,
                              "SELECT (SELECT COUNT(*) FROM local_accounting_journal_entries) || '/' || "
                              "(SELECT COUNT(*) FROM local_journal_entry_attachments WHERE storage_status = 'ready') "
                              "|| '/' || (SELECT group_concat(name) FROM pragma_database_list)");
  return rows.value_or("unreadable");
}

TEST(BackupCrash, KilledBackupLeavesNoTargetAndAnUnchangedStore) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  const struct {
    const char* point;
    std::vector<std::string> temporaries;  // suffixes of the files left beside the target
  } cases[] = {
      {"backup-after-export", {".snapshot.sqlite"}},
      {"backup-after-receipt", {".partial", ".snapshot.sqlite"}},
      {"backup-before-verify", {".partial", ".snapshot.sqlite"}},
      {"backup-before-rename", {".partial", ".snapshot.sqlite"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    vt::testing::TempHome home;
    vt::testing::TempDir out;
    prepare(home);
    const std::string before = store_digest(home);
    const auto target = out.path() / "Sicherung.vtbackup";
    const int status = vt::testing::run_until_crash_point(c.point, [&] {
      auto store = open_encrypted_store(vt::testing::test_data_dir(home));
      if (!store) ::_exit(2);
      const auto config = attachments::configure_attachment_store(store->data_dir);
      (void)write_migration_safety_backup(*store, config, "tenant-a", target);
    });
    EXPECT_EQ(status, kCrashPointExitStatus);
    auto left = names_in(out.path());
    ASSERT_EQ(left.size(), c.temporaries.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      EXPECT_TRUE(left[i].starts_with(".vantorine-backup-")) << left[i];
      EXPECT_TRUE(left[i].ends_with(c.temporaries[i])) << left[i];
    }
    EXPECT_EQ(store_digest(home), before);
  }
}

// The snapshot and zip a killed backup left beside its target hold the books
// in plain form: the next start's sweep removes them (a journal beside the
// snapshot too) by the record the backup kept in the data folder, and a
// backup that ends keeps no record.
TEST(BackupCrash, TheNextStartRemovesWhatAKilledBackupLeftBesideItsTarget) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  for (const char* point : {"backup-after-export", "backup-after-receipt", "backup-before-verify", "backup-before-rename"}) {
    SCOPED_TRACE(point);
    vt::testing::TempHome home;
    vt::testing::TempDir out;
    prepare(home);
    const auto data_dir = vt::testing::test_data_dir(home);
    const auto target = out.path() / "Sicherung.vtbackup";
    const int status = vt::testing::run_until_crash_point(point, [&] {
      auto store = open_encrypted_store(data_dir);
      if (!store) ::_exit(2);
      const auto config = attachments::configure_attachment_store(store->data_dir);
      (void)write_migration_safety_backup(*store, config, "tenant-a", target);
    });
    EXPECT_EQ(status, kCrashPointExitStatus);
    auto left = names_in(out.path());
    ASSERT_FALSE(left.empty());
    for (const auto& name : left)
      if (name.ends_with(".snapshot.sqlite")) std::ofstream(out.path() / (name + "-journal")) << "journal";
    const auto swept = sweep_restore_leftovers(data_dir);
    EXPECT_GE(swept.recorded_temporaries, static_cast<std::int64_t>(left.size()));
    EXPECT_TRUE(names_in(out.path()).empty());
    EXPECT_TRUE(names_in(data_dir / kPlaintextRecordFolderName).empty());
  }
  vt::testing::TempHome home;
  vt::testing::TempDir out;
  prepare(home);
  auto store = open_encrypted_store(vt::testing::test_data_dir(home));
  ASSERT_TRUE(store);
  const auto config = attachments::configure_attachment_store(store->data_dir);
  ASSERT_TRUE(write_migration_safety_backup(*store, config, "tenant-a", out.path() / "Sicherung.vtbackup"));
  EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"Sicherung.vtbackup"});
  EXPECT_TRUE(names_in(store->data_dir / kPlaintextRecordFolderName).empty());
}

TEST(BackupCrash, AKilledSafetyBackupIsWrittenAnewAtTheNextStart) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  vt::testing::TempHome home;
  prepare(home);
  {
    auto store = open_encrypted_store(vt::testing::test_data_dir(home));
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->db.exec("DROP TABLE local_chart_template_selections"));
  }
  auto start = [&] {
    auto store = open_encrypted_store(vt::testing::test_data_dir(home));
    EXPECT_TRUE(store);
    const auto config = attachments::configure_attachment_store(store->data_dir);
    return run_startup_migrations_with_safety_backup(*store, config);
  };
  EXPECT_EQ(vt::testing::run_until_crash_point("backup-before-rename", [&] { (void)start(); }), kCrashPointExitStatus);
  const auto folder = vt::testing::test_data_dir(home).parent_path() / "automatic-migration-backups";
  for (const auto& name : names_in(folder)) EXPECT_TRUE(name.starts_with(".vantorine-backup-")) << name;
  auto notice = start();
  ASSERT_TRUE(notice) << notice.error().text;
  ASSERT_TRUE(notice->has_value());
  EXPECT_EQ((*notice)->backup_count, 1u);
  std::vector<std::string> finished;
  for (const auto& name : names_in(folder))
    if (name.starts_with("Vantorine-Migrationsschutz-")) finished.push_back(name);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_TRUE(verify_portable_backup_file(folder / finished[0], "tenant-a"));
}

}  // namespace
}  // namespace vt::backup
