#include <gtest/gtest.h>

#include <fstream>

#include "commands/command.h"
#include "fake_app.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "commands/app_state.h"
#include "phase6_attachments/journal_attachment_commands.h"
#include "phase6_attachments/attachment_recovery.h"

namespace vt::attachments {
namespace {

using testing::FakeApp;

class JournalAttachmentCommands : public testing::ReceiptCommandsTest {
 protected:
  void SetUp() override {
    LocalStore store = vt::testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    vt::testing::sign_in(store, "tenant-1");
    for (const auto& [id, status] : {std::pair{"draft", "draft"}, {"posted", "posted"}}) {
      ASSERT_TRUE(store.db.exec("PRAGMA foreign_keys = OFF"));
      ASSERT_TRUE(sql::execute(store.db,
                               "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, "
                               "status, created_at) VALUES (?1, 'tenant-1', '2026-03-01', 'x', ?2, '0')",
                               id, status));
      ASSERT_TRUE(store.db.exec("PRAGMA foreign_keys = ON"));
      ASSERT_TRUE(sql::execute(store.db,
                               "INSERT INTO local_accounting_audit_events (id, tenant_id, entry_id, actor_id, "
                               "event_type, occurred_at) VALUES (?1, 'tenant-1', ?2, 'user-1', 'journal.drafted', '0')",
                               std::string("ev-") + id, id));
    }
    start(std::move(store), register_journal_attachment_commands);
  }

  std::string imported_id(const std::string& answer) {
    return nlohmann::json::parse(answer.substr(3))["attachmentId"].get<std::string>();
  }
};

TEST_F(JournalAttachmentCommands, ImportListReadRemove) {
  const std::string args = R"({"request":{"journalEntryId":"draft","originalFileName":"Quittung.pdf","bytes":)" +
                           bytes_json(pdf_) + "}}";
  const std::string imported = run("import_local_journal_attachment", args);
  ASSERT_TRUE(imported.starts_with("ok {\"attachmentId\":\"")) << imported;
  EXPECT_NE(imported.find(R"("journalEntryId":"draft","originalFileName":"Quittung.pdf","mediaType":"application/pdf","plaintextSize":11,"storageStatus":"ready"})"),
            std::string::npos)
      << imported;
  const std::string id = imported_id(imported);
  // The same file again is a second receipt.
  EXPECT_NE(imported_id(run("import_local_journal_attachment", args)), id);

  const std::string list = run("list_local_journal_attachments", R"({"request":{"journalEntryId":"draft"}})");
  EXPECT_NE(list.find(id), std::string::npos);
  EXPECT_EQ(run("read_local_journal_attachment", R"({"request":["draft",")" + id + "\"]}"),
            "ok " + bytes_json(pdf_));
  EXPECT_EQ(run("remove_local_journal_draft_attachment",
                R"({"request":{"journalEntryId":"draft","attachmentId":")" + id + "\"}}"),
            "ok null");
  EXPECT_EQ(run("list_local_journal_attachments", R"({"request":["draft"]})").find(id), std::string::npos);
}

TEST_F(JournalAttachmentCommands, RefusalsAnswerTheirTexts) {
  const auto body = [&](const std::string& entry, const std::string& bytes) {
    return R"({"request":{"journalEntryId":")" + entry + R"(","originalFileName":"a.pdf","bytes":)" + bytes + "}}";
  };
  EXPECT_TRUE(run("import_local_journal_attachment", body("draft", "\"JVBERi0=\"")).starts_with("err \"invalid args `request`"));
  EXPECT_TRUE(run("import_local_journal_attachment", body("draft", "[37,256]")).starts_with("err \"invalid args `request`"));
  EXPECT_TRUE(run("import_local_journal_attachment",
                  R"({"request":{"journalEntryId":"draft","originalFileName":"a.pdf","bytes":[],"extra":1}})")
                  .starts_with("err \"invalid args `request`"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(run("import_local_journal_attachment", body("draft", "[]")),
            "err \"Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.\"");
  EXPECT_EQ(run("import_local_journal_attachment", body("posted", bytes_json(pdf_))),
            "err \"Die Kreditorenaktion konnte nicht ausgeführt werden.\"");
  EXPECT_EQ(run("append_local_final_journal_attachment", body("draft", bytes_json(pdf_))),
            "err \"Ein Beleg kann nachträglich nur einer definitiv gebuchten oder stornierten Buchung hinzugefügt werden.\"");
  EXPECT_EQ(run("list_local_journal_attachments", R"({"request":{"journalEntryId":"other"}})"),
            "err \"Die angeforderten Daten gehören nicht zum aktiven Mandanten.\"");
  const std::string appended = run("append_local_final_journal_attachment", body("posted", bytes_json(pdf_)));
  EXPECT_NE(appended.find("\"storageStatus\":\"ready\""), std::string::npos) << appended;
}

TEST_F(JournalAttachmentCommands, ExportAsksFirstAndNeverOverwrites) {
  const std::string id = imported_id(run(
      "append_local_final_journal_attachment",
      R"({"request":{"journalEntryId":"posted","originalFileName":"a.pdf","bytes":)" + bytes_json(pdf_) + "}}"));
  const std::string args = R"({"request":{"journalEntryId":"posted","attachmentId":")" + id + "\"}}";

  app_->answer = std::nullopt;
  EXPECT_EQ(run("export_local_journal_attachment", args), "ok false");
  EXPECT_EQ(app_->dialogs, 1);
  EXPECT_TRUE(app_->lock_was_free);
  EXPECT_EQ(app_->last.kind, FileDialogRequest::Kind::Save);
  EXPECT_EQ(app_->last.title, "Vantorine-Beleg exportieren");
  EXPECT_EQ(app_->last.default_file_name, "Vantorine-Beleg");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_export_audit"), 0);

  vt::testing::TempDir out;
  app_->answer = "relative/name.pdf";
  EXPECT_EQ(run("export_local_journal_attachment", args), "err \"Der gewählte Exportpfad ist ungültig.\"");

  const auto existing = out.path() / "beleg.pdf";
  { std::ofstream(existing) << "older"; }
  app_->answer = existing;
  EXPECT_EQ(run("export_local_journal_attachment", args),
            "err \"Der sichere Belegspeicher befindet sich in einem ungültigen Zustand.\"");
  std::ifstream in(existing);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "older");

  app_->answer = out.path() / "neu";
  EXPECT_EQ(run("export_local_journal_attachment", args), "ok true");
  std::ifstream written(out.path() / "neu", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), {}), std::string(pdf_.begin(), pdf_.end()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_export_audit WHERE export_status = 'completed'"), 1);
}

TEST_F(JournalAttachmentCommands, StorageFailuresNameTheirCause) {
  const std::string import = R"({"request":{"journalEntryId":"draft","originalFileName":"a.pdf","bytes":)" +
                             bytes_json(pdf_) + "}}";
  auto db = [&]() -> sql::Connection& { return (*harness_->state().store.lock())->db; };
  // The store may not be written.
  ASSERT_TRUE(db().exec("PRAGMA query_only = ON"));
  EXPECT_EQ(run("import_local_journal_attachment", import), "err \"Der Datenordner ist schreibgeschützt.\"");
  ASSERT_TRUE(db().exec("PRAGMA query_only = OFF"));
  // Another connection holds the store longer than the busy timeout.
  auto other = open_and_migrate_store((*harness_->state().store.lock())->data_dir);
  ASSERT_TRUE(other) << other.error().text;
  ASSERT_TRUE(other->db.exec("BEGIN IMMEDIATE"));
  EXPECT_EQ(run("import_local_journal_attachment", import),
            "err \"Die Datenbank ist durch einen anderen Vorgang gesperrt. Bitte versuchen Sie es erneut.\"");
  ASSERT_TRUE(other->db.exec("ROLLBACK"));
  // A cause noted by an earlier command does not name a later failure.
  EXPECT_EQ(run("remove_local_journal_draft_attachment", R"({"request":{"journalEntryId":"draft","attachmentId":"nope"}})"),
            "err \"Die angeforderten Daten gehören nicht zum aktiven Mandanten.\"");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_TRUE(run("import_local_journal_attachment", import).starts_with("ok "));
}

// Files under the receipt folders, staged and sealed alike.
std::size_t receipt_files(const std::filesystem::path& data_dir) {
  std::size_t n = 0;
  for (const char* folder : {"phase6-attachments/staging", "phase6-attachments/blobs"}) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(data_dir / folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  }
  return n;
}

TEST_F(JournalAttachmentCommands, FailedPromotionAnswersAnErrorAndNoReceiptAppearsAfterARestart) {
  const auto data_dir = (*harness_->state().store.lock())->data_dir;
  for (const char* failing : {
           // the status update of the promotion (the file already lies under "blobs")
           "CREATE TRIGGER fail_now BEFORE UPDATE OF storage_status ON local_journal_entry_attachments "
           "WHEN NEW.storage_status = 'ready' BEGIN SELECT RAISE(ABORT, 'disk gone'); END",
           // the audit row after the promotion (the row is already 'ready')
           "CREATE TRIGGER fail_now BEFORE INSERT ON local_accounting_audit_events "
           "WHEN NEW.event_type LIKE 'journal_attachment.%' AND NEW.event_type NOT LIKE '%staged' "
           "BEGIN SELECT RAISE(ABORT, 'disk gone'); END",
       }) {
    ASSERT_TRUE((*harness_->state().store.lock())->db.exec(failing));
    for (const char* command : {"import_local_journal_attachment", "append_local_final_journal_attachment"}) {
      const std::string entry = std::string(command).starts_with("import") ? "draft" : "posted";
      EXPECT_EQ(run(command, R"({"request":{"journalEntryId":")" + entry +
                                 R"(","originalFileName":"a.pdf","bytes":)" + bytes_json(pdf_) + "}}"),
                "err \"Der sichere Belegspeicher befindet sich in einem ungültigen Zustand.\"");
      EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0) << failing;
      EXPECT_EQ(receipt_files(data_dir), 0u) << failing;
    }
    ASSERT_TRUE((*harness_->state().store.lock())->db.exec("DROP TRIGGER fail_now"));
  }
  // The next start finds nothing to complete: a retry cannot make a duplicate.
  ASSERT_TRUE(run_attachment_startup_recovery(data_dir, (*harness_->state().store.lock())->db));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(run("list_local_journal_attachments", R"({"request":["draft"]})"), "ok []");
}

TEST_F(JournalAttachmentCommands, CommittedRemovalAnswersSuccessAndItsFileGoesAtTheNextStart) {
  const auto data_dir = (*harness_->state().store.lock())->data_dir;
  const std::string id = imported_id(run(
      "import_local_journal_attachment",
      R"({"request":{"journalEntryId":"draft","originalFileName":"a.pdf","bytes":)" + bytes_json(pdf_) + "}}"));
  ASSERT_EQ(receipt_files(data_dir), 1u);
  // The finishing transaction fails after the removal request was committed.
  ASSERT_TRUE((*harness_->state().store.lock())->db.exec(
      "CREATE TRIGGER fail_now BEFORE DELETE ON local_journal_entry_attachments "
      "BEGIN SELECT RAISE(ABORT, 'disk gone'); END"));
  EXPECT_EQ(run("remove_local_journal_draft_attachment",
                R"({"request":{"journalEntryId":"draft","attachmentId":")" + id + "\"}}"),
            "ok null");
  EXPECT_EQ(run("list_local_journal_attachments", R"({"request":["draft"]})"), "ok []");
  ASSERT_TRUE((*harness_->state().store.lock())->db.exec("DROP TRIGGER fail_now"));
  ASSERT_TRUE(run_attachment_startup_recovery(data_dir, (*harness_->state().store.lock())->db));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_cleanup_pending"), 0);
  EXPECT_EQ(receipt_files(data_dir), 0u);
}

}  // namespace
}  // namespace vt::attachments
