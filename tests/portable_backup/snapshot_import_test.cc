// Snapshot export and import: a snapshot taken from one store becomes a new
// encrypted store with a key of its own, old snapshots are migrated, and
// snapshots whose schema the chain did not make are refused before anything
// is created.
#include <gtest/gtest.h>

#include "fixtures/backup_store.h"
#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/snapshot_export.h"
#include "portable_backup/snapshot_import.h"
#include "shared/files.h"

namespace vt::backup {
namespace {

class SnapshotImportTest : public ::testing::Test {
 protected:
  std::filesystem::path export_snapshot(LocalStore& store, const std::string& name = "snap.sqlite") {
    const auto path = dir_.path() / name;
    auto ok = export_portable_snapshot(store, "tenant-a", path);
    EXPECT_TRUE(ok) << (ok ? "" : ok.error().text);
    return path;
  }
  void fill(vt::testing::BackupStore& s) {
    s.add_tenant("tenant-a", "Muster AG");
    s.add_fiscal_year("tenant-a", "fy-a", "2026-01-01", "2026-12-31");
    s.add_entry("tenant-a", "entry-a", "fy-a");
  }
  vt::testing::TempHome home_;
  vt::testing::TempDir dir_;
};

TEST_F(SnapshotImportTest, ImportMakesAnEncryptedStoreWithAFreshKeyEachTime) {
  vt::testing::BackupStore s(vt::testing::open_fresh_store(home_));
  fill(s);
  const auto snapshot = export_snapshot(s.store());
  auto first = import_snapshot_into_staging(snapshot, dir_.path() / "staging-1", " tenant-a ");
  ASSERT_TRUE(first) << first.error().text;
  auto second = import_snapshot_into_staging(snapshot, dir_.path() / "staging-2", "tenant-a");
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(sql::query_text(first->db, "SELECT description FROM local_accounting_journal_entries").value_or(""),
            "Buchung");
  auto key1 = read_file_bytes(dir_.path() / "staging-1" / kDatabaseKeyFileName);
  auto key2 = read_file_bytes(dir_.path() / "staging-2" / kDatabaseKeyFileName);
  ASSERT_TRUE(key1 && key2);
  EXPECT_NE(*key1, *key2);
  auto plain = sql::Connection::open(dir_.path() / "staging-1" / kDatabaseFileName);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(sql::query_int64(*plain, "SELECT COUNT(*) FROM sqlite_master"));
}

TEST_F(SnapshotImportTest, AnOlderSnapshotIsMigrated) {
  vt::testing::BackupStore s(vt::testing::open_store_at_version(home_, 20));
  vt::testing::rows::insert_tenant(s.db(), {.tenant_id = "tenant-a", .display_name = "Alt AG", .stamp = "0"});
  const auto snapshot = export_snapshot(s.store());
  auto store = import_snapshot_into_staging(snapshot, dir_.path() / "staging", "tenant-a");
  ASSERT_TRUE(store) << store.error().text;
  EXPECT_EQ(sql::query_int64(store->db, "SELECT MAX(version) FROM local_schema_migrations").value_or(0),
            kCurrentSchemaVersion);
}

TEST_F(SnapshotImportTest, RefusalsCreateNothing) {
  vt::testing::BackupStore s(vt::testing::open_fresh_store(home_));
  fill(s);
  const auto good = export_snapshot(s.store());
  auto tampered = [&](const std::string& name, const std::string& sql) {
    const auto path = export_snapshot(s.store(), name);
    auto db = sql::Connection::open(path);
    EXPECT_TRUE(db && db->exec(sql)) << sql;
    return path;
  };
  struct Case {
    std::string name;
    std::filesystem::path snapshot;
    std::filesystem::path staging;
    std::string tenant;
    std::string text;
  };
  std::filesystem::create_directory(dir_.path() / "exists");
  const auto not_sqlite = dir_.path() / "not-sqlite.sqlite";
  ASSERT_TRUE(write_file_atomically(not_sqlite, as_bytes(std::string(64, 'x')), ReplaceMode::NoReplace));
  const std::vector<Case> cases = {
      {"not plain SQLite", not_sqlite, dir_.path() / "s", "tenant-a", "Die portable Sicherungsdatenbank ist nicht lesbar."},
      {"blank tenant", good, dir_.path() / "s", "  ", "Der Mandant für die Sicherungsprüfung fehlt."},
      {"other tenant", good, dir_.path() / "s", "tenant-b", "Die Sicherung enthält Daten eines anderen Mandanten."},
      {"relative staging", good, "staging", "tenant-a", "Das Wiederherstellungs-Staging ist nicht verfügbar."},
      {"existing staging", good, dir_.path() / "exists", "tenant-a", "Das Wiederherstellungs-Staging ist nicht verfügbar."},
      {"missing parent", good, dir_.path() / "no" / "s", "tenant-a", "Das Wiederherstellungs-Staging ist nicht verfügbar."},
      {"extra trigger",
       tampered("trigger.sqlite",
                "CREATE TRIGGER planted AFTER INSERT ON local_accounting_journal_lines BEGIN "
                "UPDATE local_accounting_journal_lines SET debit_minor = 0; END"),
       dir_.path() / "s", "tenant-a", "Die Sicherungsdatenbank ist beschädigt."},
      {"extra view", tampered("view.sqlite", "CREATE VIEW planted AS SELECT 1"), dir_.path() / "s", "tenant-a",
       "Die Sicherungsdatenbank ist beschädigt."},
      {"changed table",
       tampered("changed.sqlite", "ALTER TABLE local_contacts ADD COLUMN planted TEXT"), dir_.path() / "s",
       "tenant-a", "Die Sicherungsdatenbank ist beschädigt."},
      {"amount beyond the bound",
       tampered("amount.sqlite", "UPDATE local_accounting_journal_lines SET debit_minor = 9223372036854775807 "
                                 "WHERE debit_minor > 0"),
       dir_.path() / "s", "tenant-a", "Die Sicherung enthält einen Betrag ausserhalb des zulässigen Bereichs."},
      {"amount just beyond the bound",
       tampered("beyond.sqlite", "UPDATE local_accounting_journal_lines SET credit_minor = 1000000000000001 "
                                 "WHERE credit_minor > 0"),
       dir_.path() / "s", "tenant-a", "Die Sicherung enthält einen Betrag ausserhalb des zulässigen Bereichs."},
      {"newer version",
       tampered("newer.sqlite", "INSERT INTO local_schema_migrations (version, applied_at) VALUES (99, '0')"),
       dir_.path() / "s", "tenant-a", "Die Sicherungsdatenbank ist beschädigt."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = import_snapshot_into_staging(c.snapshot, c.staging, c.tenant);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.text);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "s"));
  }
}

}  // namespace
}  // namespace vt::backup
