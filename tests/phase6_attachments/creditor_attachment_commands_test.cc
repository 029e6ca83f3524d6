// The creditor receipt commands as the web interface calls them.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/command.h"
#include "fake_app.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "commands/app_state.h"
#include "phase6_attachments/creditor_attachment_commands.h"

namespace vt::attachments {
namespace {

using testing::FakeApp;

class CreditorAttachmentCommands : public testing::ReceiptCommandsTest {
 protected:
  void SetUp() override {
    LocalStore store = vt::testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    vt::testing::sign_in(store, "tenant-1");
    ASSERT_TRUE(store.db.exec("PRAGMA foreign_keys = OFF"));
    for (const auto& [id, status] : {std::pair{"draft", "draft"}, {"posted", "posted"}}) {
      ASSERT_TRUE(sql::execute(store.db,
                               "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, "
                               "supplier_id, invoice_number, invoice_date, currency, total_minor, document_status, "
                               "created_by, created_at, updated_by, updated_at) VALUES (?1, 'tenant-1', 'fy', 's', "
                               "'R-1', '2026-03-01', 'CHF', 1000, ?2, 'user-1', '0', 'user-1', '0')",
                               id, status));
    }
    ASSERT_TRUE(store.db.exec("PRAGMA foreign_keys = ON"));
    start(std::move(store), register_creditor_attachment_commands);
  }

  std::string import(const std::string& document, const std::string& bytes) {
    return run("import_local_creditor_attachment", R"({"request":{"documentId":")" + document +
                                                       R"(","originalFileName":"Rechnung.pdf","bytes":)" + bytes + "}}");
  }
  static std::string id_of(const std::string& answer) {
    return nlohmann::json::parse(answer.substr(3))["attachmentId"].get<std::string>();
  }
};

TEST_F(CreditorAttachmentCommands, ImportReadRemove) {
  const std::string imported = import("draft", bytes_json(pdf_));
  ASSERT_TRUE(imported.starts_with("ok {\"attachmentId\":\"")) << imported;
  EXPECT_NE(imported.find(R"("documentId":"draft","originalFileName":"Rechnung.pdf","mediaType":"application/pdf","plaintextSize":11,"storageStatus":"ready"})"),
            std::string::npos)
      << imported;
  const std::string id = id_of(imported);
  EXPECT_EQ(run("read_local_creditor_attachment", R"({"request":["draft",")" + id + "\"]}"), "ok " + bytes_json(pdf_));
  EXPECT_EQ(run("remove_local_creditor_draft_attachment",
                R"({"request":{"documentId":"draft","attachmentId":")" + id + "\"}}"),
            "ok null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments"), 0);
  EXPECT_EQ(run("read_local_creditor_attachment", R"({"request":["draft",")" + id + "\"]}"),
            "err \"Die angeforderten Daten gehören nicht zum aktiven Mandanten.\"");
}

TEST_F(CreditorAttachmentCommands, RefusalsAnswerTheirTexts) {
  EXPECT_TRUE(import("draft", "[37,256]").starts_with("err \"invalid args `request`"));
  EXPECT_TRUE(run("import_local_creditor_attachment",
                  R"({"request":{"documentId":"draft","originalFileName":"a.pdf","bytes":[],"note":1}})")
                  .starts_with("err \"invalid args `request`"));
  EXPECT_EQ(import("draft", "[]"), "err \"Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.\"");
  EXPECT_EQ(import("posted", bytes_json(pdf_)), "err \"Die Kreditorenaktion konnte nicht ausgeführt werden.\"");
  EXPECT_EQ(import("unknown", bytes_json(pdf_)), "err \"Die angeforderten Daten gehören nicht zum aktiven Mandanten.\"");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments"), 0);
}

TEST_F(CreditorAttachmentCommands, ExportAsksFirstAndNeverOverwrites) {
  const std::string id = id_of(import("draft", bytes_json(pdf_)));
  const std::string args = R"({"request":{"documentId":"draft","attachmentId":")" + id + "\"}}";

  app_->answer = std::nullopt;
  EXPECT_EQ(run("export_local_creditor_attachment", args), "ok false");
  EXPECT_EQ(app_->dialogs, 1);
  EXPECT_TRUE(app_->lock_was_free);
  EXPECT_EQ(app_->last.title, "Vantorine-Beleg exportieren");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_export_audit"), 0);

  vt::testing::TempDir out;
  const auto existing = out.path() / "beleg.pdf";
  { std::ofstream(existing) << "older"; }
  app_->answer = existing;
  EXPECT_EQ(run("export_local_creditor_attachment", args),
            "err \"Der sichere Belegspeicher befindet sich in einem ungültigen Zustand.\"");
  std::ifstream in(existing);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "older");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_export_audit"), 0);

  app_->answer = out.path() / "ohne-endung";
  EXPECT_EQ(run("export_local_creditor_attachment", args), "ok true");
  std::ifstream written(out.path() / "ohne-endung", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), {}), std::string(pdf_.begin(), pdf_.end()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_export_audit WHERE export_status = 'completed'"), 1);
}

}  // namespace
}  // namespace vt::attachments
