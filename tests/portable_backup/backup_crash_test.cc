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
