// Safety backups of the production start on a real store: where they go,
// which tenants get one, and what stops the start.
#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/backup_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_folders.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/migration_safety.h"

namespace vt::backup {
namespace {

using vt::testing::BackupStore;

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
  return out;
}

class MigrationSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.emplace(vt::testing::open_fresh_store(home_));
    auto& s = *store_;
    for (const char* t : {"t1", "t2", "t3"}) s.add_tenant(t, std::string("Mandant ") + t);
    s.add_fiscal_year("t2", "fy-t2", "2026-01-01", "2026-12-31");
    s.add_document("t2", "doc-t2", "fy-t2");
    s.add_creditor_receipt("t2", "doc-t2", "Rechnung März.pdf", vt::testing::receipt_bytes(3'000));
    s.exec("DROP TABLE local_chart_template_selections");  // an older store: version 1 missing
  }
  std::filesystem::path folder() { return store_->store().data_dir.parent_path() / "automatic-migration-backups"; }

  vt::testing::TempHome home_;
  std::optional<BackupStore> store_;
};

TEST_F(MigrationSafetyTest, OneVerifiedFilePerTenantWithDataThenTheChainRuns) {
  auto notice = run_startup_migrations_with_safety_backup(store_->store(), store_->config());
  ASSERT_TRUE(notice) << notice.error().text;
  ASSERT_TRUE(notice->has_value());
  EXPECT_EQ((*notice)->backup_count, 1u);
  EXPECT_TRUE(inspect_schema_state(store_->store()).value().empty());
  auto files = files_in(folder());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_TRUE(name.starts_with("Vantorine-Migrationsschutz-")) << name;
  EXPECT_TRUE(name.ends_with(".vtbackup")) << name;
  auto summary = verify_portable_backup_file(files[0], "t2");
  ASSERT_TRUE(summary) << summary.error().text;
  EXPECT_EQ(summary->attachment_count, 1u);
  EXPECT_FALSE(std::filesystem::exists(store_->store().data_dir / "automatic-migration-backups"));
}

TEST_F(MigrationSafetyTest, AFileInPlaceOfTheFolderStopsTheStartUnmigrated) {
  ASSERT_TRUE(std::filesystem::create_directories(folder().parent_path()) || true);
  { std::ofstream(folder()) << "x"; }
  auto notice = run_startup_migrations_with_safety_backup(store_->store(), store_->config());
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error().text, "Der Wiederherstellungsordner ist ungültig.");
  EXPECT_EQ(inspect_schema_state(store_->store()).value(), std::vector<std::int64_t>{1});
}

TEST_F(MigrationSafetyTest, AFailingBackupStopsTheStartUnmigrated) {
  // A receipt the attachment store has not finished storing keeps the backup from being written.
  store_->add_creditor_receipt("t2", "doc-t2", "Halb.pdf", vt::testing::receipt_bytes(10), "staged");
  auto notice = run_startup_migrations_with_safety_backup(store_->store(), store_->config());
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error().text, "Ein lokaler Beleg ist noch nicht vollständig gespeichert.");
  EXPECT_EQ(inspect_schema_state(store_->store()).value(), std::vector<std::int64_t>{1});
  EXPECT_TRUE(files_in(folder()).empty());
}

TEST(BackupFolders, DataDirectoryAndPlainDirectoryGuards) {
  EXPECT_EQ(require_local_data_directory("/home/u/.local/share/app").value(), "/home/u/.local/share");
  EXPECT_EQ(require_local_data_directory("/home/u/app/").value(), "/home/u");
  for (const char* bad : {"relative/app", "/", "", "app"})
    EXPECT_EQ(require_local_data_directory(bad).error().text, "Der lokale Datenordner ist nicht verfügbar.") << bad;
  vt::testing::TempDir dir;
  EXPECT_FALSE(require_plain_directory(dir.path() / "missing").value());
  EXPECT_TRUE(require_plain_directory(dir.path()).value());
  { std::ofstream(dir.path() / "file") << "x"; }
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "link");
  EXPECT_EQ(require_plain_directory(dir.path() / "file").error().text, "Der Wiederherstellungsordner ist ungültig.");
  EXPECT_EQ(require_plain_directory(dir.path() / "link").error().text, "Der Wiederherstellungsordner ist ungültig.");
}

}  // namespace
}  // namespace vt::backup
