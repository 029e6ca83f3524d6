#include "portable_backup/restore_staging_fill.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>

#include "fixtures/backup_store.h"
#include "fixtures/temp_home.h"
#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_writer.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

// Records the events; may act on one of them (to change the file meanwhile).
class RecordingApp : public AppHandle {
 public:
  void emit(std::string_view, const nlohmann::ordered_json& payload) override {
    events.push_back(payload);
    if (on_event) on_event(payload);
  }
  FileDialogResult file_dialog(const FileDialogRequest&) override { return FileDialogResult::cancelled(); }
  bool open_url(std::string_view) override { return false; }
  std::vector<nlohmann::ordered_json> events;
  std::function<void(const nlohmann::ordered_json&)> on_event;
  std::string phases() const {
    std::string out;
    for (const auto& e : events) {
      out += e["phase"].get<std::string>() + " " + std::to_string(e["completedItems"].get<std::uint64_t>()) + "/" +
             std::to_string(e["totalItems"].get<std::uint64_t>()) + ";";
    }
    return out;
  }
};

// Replaces the bytes of one entry of a ZIP file with others of the same size.
void replace_entry(const fs::path& file, const std::string& name, const Bytes& bytes) {
  int error = 0;
  zip_t* za = zip_open(file.c_str(), 0, &error);
  ASSERT_NE(za, nullptr);
  const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
  ASSERT_GE(index, 0) << name;
  zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
  ASSERT_EQ(zip_file_replace(za, static_cast<zip_uint64_t>(index), src, 0), 0);
  ASSERT_EQ(zip_close(za), 0);
}

class StagingFill : public ::testing::Test {
 protected:
  StagingFill() : parent(home.root() / "parent"), staging(parent / ".vantorine-portable-restore-stage-6f1d2c3b-4a59-4e87-a6b5-c4d3e2f1a0b9") {
    fs::create_directories(parent);
  }
  void make_backup(bool receipts, int more_receipts = 0) {
    auto opened = open_and_migrate_store(home.root() / "live");
    ASSERT_TRUE(opened) << opened.error().text;
    testing::BackupStore s(std::move(*opened));
    s.add_tenant("t1", "Muster AG");
    s.add_fiscal_year("t1", "fy1", "2026-01-01", "2026-12-31");
    s.add_entry("t1", "e1", "fy1");
    if (receipts) {
      receipt_id = s.add_journal_receipt("t1", "e1", "beleg.pdf", testing::receipt_bytes(2000, 'a'));
      s.add_journal_receipt("t1", "e1", "zweiter.pdf", testing::receipt_bytes(500, 'z'));
    }
    for (int i = 0; i < more_receipts; ++i)
      s.add_journal_receipt("t1", "e1", "weiterer-" + std::to_string(i) + ".pdf",
                            testing::receipt_bytes(700 + static_cast<std::size_t>(i), static_cast<std::uint8_t>('b' + i)));
    // The backup is taken while the live store's log holds these commits.
    EXPECT_GT(fs::file_size(home.root() / "live/vantorine.db-wal"), 0u);
    auto written = write_migration_safety_backup(s.store(), s.config(), "t1", backup);
    ASSERT_TRUE(written) << written.error().text;
  }
  Outcome<LocalStore> stage() {
    const auto config = attachments::configure_attachment_store(staging);
    return verify_and_stage_portable_backup(backup, " t1 ", staging, config, BackupProgressTarget{&app, "op-1"});
  }
  std::size_t leftovers() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(parent)) {
      (void)e;
      ++n;
    }
    return n;
  }

  testing::TempHome home;
  fs::path parent, staging, backup = home.root() / "b.vtbackup";
  std::string receipt_id;
  RecordingApp app;
};

TEST_F(StagingFill, BackupWithoutReceipts) {
  make_backup(false);
  auto staged = stage();
  ASSERT_TRUE(staged) << staged.error().text;
  EXPECT_EQ(app.phases(), "preflight 0/0;database 0/0;complete 0/0;");
  EXPECT_EQ(staged->data_dir, staging);
  EXPECT_TRUE(fs::exists(staging / "vantorine.db"));
  EXPECT_TRUE(fs::exists(staging / "vantorine.db.key.dpapi"));
  EXPECT_EQ(leftovers(), 1u) << "no temporary snapshot beside the staging folder";
}

// The live store holds its commits in the log when the backup is taken; the
// backup carries them, and the staged database file holds them on its own.
TEST_F(StagingFill, CommitsStillInTheLogReachTheBackupAndTheStagedFile) {
  make_backup(true);
  auto staged = stage();
  ASSERT_TRUE(staged) << staged.error().text;
  EXPECT_EQ(fs::file_size(staging / "vantorine.db-wal"), 0u);
  const auto copy = home.root() / "copy";
  fs::create_directories(copy);
  for (const char* name : {"vantorine.db", "vantorine.db.key.dpapi"}) fs::copy_file(staging / name, copy / name);
  auto copied = open_encrypted_store(copy);
  ASSERT_TRUE(copied) << copied.error().text;
  EXPECT_EQ(sql::query_int64(copied->db, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE id = 'e1'")
                .value_or(-1),
            1);
  // The receipts' rows are written by the staging itself.
  EXPECT_EQ(sql::query_int64(copied->db,
                             "SELECT COUNT(*) FROM local_journal_entry_attachments WHERE journal_entry_id = 'e1'")
                .value_or(-1),
            2);
}

TEST_F(StagingFill, ReceiptsAreReportedOneByOne) {
  make_backup(true);
  auto staged = stage();
  ASSERT_TRUE(staged) << staged.error().text;
  EXPECT_EQ(app.phases(), "preflight 0/0;database 0/2;attachments 1/2;attachments 2/2;complete 2/2;");
  const auto& last = app.events.back();
  EXPECT_EQ(last["completedBytes"], 2500);
  EXPECT_LT(last["completedBytes"].get<std::uint64_t>(), last["totalBytes"].get<std::uint64_t>());
  for (const auto& e : app.events) EXPECT_EQ(e["operationId"], "op-1");
}

TEST_F(StagingFill, AReceiptChangedAfterTheFirstVerificationStopsTheStaging) {
  make_backup(true);
  const std::string entry = "attachments/" + receipt_id + "/beleg.pdf";
  app.on_event = [&](const nlohmann::ordered_json& e) {
    if (e["phase"] == "database") replace_entry(backup, entry, testing::receipt_bytes(2000, 'x'));
  };
  auto staged = stage();
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().text, "Sicherungsdatei beschädigt – Prüfsumme für " + entry + " stimmt nicht.");
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(leftovers(), 0u);
}

// The receipts after the current one are read ahead: a receipt in the middle
// that changed after the first verification still stops the staging at its
// own turn, after the receipts before it were restored and before any after
// it, with the text naming it.
TEST_F(StagingFill, AReceiptChangedInTheMiddleStopsTheStagingInItsTurn) {
  make_backup(true, 8);
  std::vector<PortableAttachmentRecord> records;
  {
    auto archive = BackupArchive::open(backup);
    ASSERT_TRUE(archive);
    std::uint64_t total = 0;
    auto list = hash_backup_entry(archive->get(), kAttachmentsEntry, true, total);
    ASSERT_TRUE(list);
    auto read = read_portable_attachment_records(
        std::string_view(reinterpret_cast<const char*>(list->bytes.data()), list->bytes.size()));
    ASSERT_TRUE(read);
    records = std::move(*read);
  }
  ASSERT_EQ(records.size(), 10u);
  const auto& changed = records[4];
  app.on_event = [&](const nlohmann::ordered_json& e) {
    if (e["phase"] == "database")
      replace_entry(backup, changed.relative_path,
                    testing::receipt_bytes(static_cast<std::size_t>(changed.plaintext_size), 'x'));
  };
  auto staged = stage();
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().text, "Sicherungsdatei beschädigt – Prüfsumme für " + changed.relative_path + " stimmt nicht.");
  EXPECT_EQ(app.phases(),
            "preflight 0/0;database 0/10;attachments 1/10;attachments 2/10;attachments 3/10;attachments 4/10;");
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(StagingFill, StagingFolderAndConfigurationAreCheckedFirst) {
  make_backup(false);
  fs::create_directory(staging);
  EXPECT_EQ(stage().error().text, "Das Wiederherstellungs-Staging ist nicht verfügbar.");
  fs::remove(staging);
  const auto elsewhere = attachments::configure_attachment_store(parent);
  EXPECT_EQ(
      verify_and_stage_portable_backup(backup, "t1", staging, elsewhere, BackupProgressTarget{&app, "op"}).error().text,
      "Die lokale Belegablage für die Wiederherstellung ist ungültig.");
  EXPECT_EQ(
      verify_and_stage_portable_backup(backup, "  ", staging, elsewhere, BackupProgressTarget{&app, "op"}).error().text,
      "Der Mandant für die Wiederherstellung fehlt.");
  EXPECT_TRUE(app.events.empty());
}

}  // namespace
}  // namespace vt::backup
