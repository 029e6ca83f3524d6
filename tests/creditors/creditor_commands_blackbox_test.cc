// The supplier, draft and document commands through vantorine-headless, on
// stores written by the creditor fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/creditor_book.h"
#include "fixtures/headless_app.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using testing::CreditorBook;
using testing::CreditorDocumentRow;
using testing::Headless;
using Json = nlohmann::ordered_json;

constexpr const char* kNotDeletable = "err Gebuchte oder stornierte Belege können nicht gelöscht werden.";
constexpr const char* kFailed = "err Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kForeign = "err Die angeforderten Daten gehören nicht zum aktiven Mandanten.";

// A creditor tenant in the headless program's store; `start` signs in and
// runs the program on it.
class CreditorCommands : public ::testing::Test {
 protected:
  CreditorCommands() : book_(CreditorBook::Placement::HeadlessApp) { book_.creditor_tenant(); }

  void start(const std::vector<std::string>& permissions = {"read", "book"}) {
    book_.sign_in(permissions);
    app_ = std::make_unique<Headless>(book_.home());
  }

  void TearDown() override {
    if (app_) {
      EXPECT_EQ(app_->finish(), 0) << app_->stderr_text();
    }
  }

  // "ok <result>" or "err <text>".
  std::string call(const std::string& command, const Json& args = Json::object()) {
    const Json answer = app_->call(command, args);
    if (answer.contains("ok")) return "ok " + answer["ok"].dump();
    if (answer.contains("err") && answer["err"].is_string()) return "err " + answer["err"].get<std::string>();
    return "no answer: " + answer.dump() + "\n" + app_->stderr_text();
  }

  std::string delete_draft(const std::string& document_id) {
    return call("delete_local_creditor_draft", {{"request", {{"documentId", document_id}}}});
  }

  std::int64_t count(const std::string& sql) { return book_.count(sql); }

  CreditorBook book_;
  std::unique_ptr<Headless> app_;
};

TEST_F(CreditorCommands, DocumentRequestRejectsUnknownKeysAndAcceptsTheArrayForm) {
  book_.add_document({.document_id = "d1", .status = "posted"});
  start();
  const char* document =
      R"(ok {"documentId":"d1","tenantId":"t1","supplierId":"s-muster","invoiceNumber":"R-100","totalMinor":10000,)"
      R"("documentType":"supplier_invoice","documentStatus":"posted","reviewStatus":"not_reviewed","reviewedAt":null,)"
      R"("reviewedBy":null,"reviewComment":null,"archivedAt":null,"archivedBy":null})";
  struct Case {
    Json request;
    std::string answer;
  };
  const Case cases[] = {
      {{{"documentId", "d1"}, {"note", "x"}},
       "err invalid args `request` for command `get_local_creditor_document`: unknown field `note`, expected "
       "`documentId`"},
      {Json::array({"d1"}), document},
      {{{"documentId", "d1"}}, document},
      {Json::array({"d1", "d2"}),
       "err invalid args `request` for command `get_local_creditor_document`: invalid length 2, expected fewer "
       "elements in array"},
      {{{"documentId", "unknown"}}, kForeign},
  };
  for (const auto& c : cases) EXPECT_EQ(call("get_local_creditor_document", {{"request", c.request}}), c.answer);
}

TEST_F(CreditorCommands, SuppliersAreCreatedListedRenamedAndArchived) {
  // Archived once before, by another user: archiving again keeps that.
  book_.add_supplier("s-old", "Alt AG", "t1", "1700000000");
  start();
  const Json created = app_->call(
      "create_local_creditor_contact",
      {{"request", {{"request", {{"displayName", "  Beispiel GmbH "}, {"roles", {"supplier", "supplier"}}}}}}});
  ASSERT_TRUE(created.contains("ok")) << created.dump();
  const std::string id = created["ok"]["contactId"];
  EXPECT_TRUE(is_uuid_v4_hyphenated(id)) << id;
  EXPECT_EQ(created["ok"].dump(),
            R"({"contactId":")" + id + R"(","displayName":"Beispiel GmbH","roles":["supplier"],"archivedAt":null})");

  EXPECT_EQ(call("get_local_supplier_contacts"),
            R"(ok [{"contactId":")" + id + R"(","displayName":"Beispiel GmbH"},{"contactId":"s-muster","displayName":"Muster AG"}])");
  EXPECT_EQ(call("update_local_supplier_contact", {{"request", {{"contactId", id}, {"displayName", " Beispiel AG "}}}}),
            R"(ok {"contactId":")" + id + R"(","displayName":"Beispiel AG","archivedAt":null,"archivedBy":null,"inUse":false})");

  const std::string archived = call("archive_local_supplier_contact", {{"request", {{"contactId", id}}}});
  EXPECT_TRUE(archived.find(R"("archivedBy":"user-1","inUse":false})") != std::string::npos) << archived;
  EXPECT_EQ(call("archive_local_supplier_contact", {{"request", {{"contactId", id}}}}), archived);
  EXPECT_EQ(call("archive_local_supplier_contact", {{"request", {{"contactId", "s-old"}}}}),
            R"(ok {"contactId":"s-old","displayName":"Alt AG","archivedAt":"1700000000","archivedBy":"user-1","inUse":false})");
  EXPECT_EQ(call("get_local_supplier_contacts"), R"(ok [{"contactId":"s-muster","displayName":"Muster AG"}])");

  const Json management = app_->call("get_local_supplier_management")["ok"];
  ASSERT_EQ(management.size(), 3u) << management.dump();
  EXPECT_EQ(management[0]["contactId"], "s-muster");  // active ones first
  EXPECT_EQ(management[1]["contactId"], "s-old");     // then by archiving time
  EXPECT_EQ(management[2]["contactId"], id);
  EXPECT_TRUE(management[2]["archivedAt"].is_string());

  // Refusals change nothing.
  struct Case {
    std::string command;
    Json request;
    std::string answer;
  };
  const Case refusals[] = {
      {"create_local_creditor_contact", {{"request", {{"displayName", "   "}, {"roles", {"supplier"}}}}}, kFailed},
      {"create_local_creditor_contact", {{"request", {{"displayName", "X"}, {"roles", Json::array()}}}}, kFailed},
      {"create_local_creditor_contact", {{"request", {{"displayName", "X"}, {"roles", {"vendor"}}}}}, kFailed},
      {"update_local_supplier_contact", {{"contactId", "s-muster"}, {"displayName", " "}}, kFailed},
      {"update_local_supplier_contact", {{"contactId", "unknown"}, {"displayName", "Y"}}, kForeign},
      {"archive_local_supplier_contact", {{"contactId", "unknown"}}, kForeign},
  };
  for (const auto& c : refusals) EXPECT_EQ(call(c.command, {{"request", c.request}}), c.answer) << c.command;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contacts"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type IN "
                  "('creditor.contact_created', 'creditor.supplier_updated', 'creditor.supplier_archived')"),
            5);
}

TEST_F(CreditorCommands, OnlyUnusedSuppliersAreDeleted) {
  book_.add_supplier("s-unused", "Leer AG");
  book_.add_document({.document_id = "d1"});  // names s-muster
  start();
  EXPECT_EQ(call("delete_unused_local_supplier_contact", {{"request", {{"contactId", "s-muster"}}}}),
            "err Verwendete Lieferanten können nicht gelöscht werden. Archivieren Sie den Lieferanten stattdessen.");
  EXPECT_EQ(call("delete_unused_local_supplier_contact", {{"request", {{"contactId", "s-unused"}}}}), "ok null");
  EXPECT_EQ(call("delete_unused_local_supplier_contact", {{"request", {{"contactId", "s-unused"}}}}), kForeign);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contacts WHERE contact_id = 's-unused'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contact_roles WHERE contact_id = 's-unused'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contacts WHERE contact_id = 's-muster'"), 1);
}

TEST_F(CreditorCommands, ChangesNeedTheBookPermission) {
  start({"read"});
  const char* book_required = "err Für diese Aktion fehlt die Buchungsberechtigung.";
  EXPECT_EQ(call("create_local_creditor_contact",
                 {{"request", {{"request", {{"displayName", "X"}, {"roles", {"supplier"}}}}}}}),
            book_required);
  EXPECT_EQ(call("archive_local_supplier_contact", {{"request", {{"contactId", "s-muster"}}}}), book_required);
  EXPECT_EQ(delete_draft("d1"), book_required);
  EXPECT_EQ(call("get_local_supplier_contacts"), R"(ok [{"contactId":"s-muster","displayName":"Muster AG"}])");
}

TEST_F(CreditorCommands, AttachmentOwnersAreFinalizedDocumentsWithAReadyReceipt) {
  book_.add_document({.document_id = "d-posted", .status = "posted"});
  book_.add_receipt("d-posted");
  book_.add_document({.document_id = "d-credit", .document_type = "supplier_credit", .status = "reversed",
                      .invoice_number = "", .invoice_date = "2026-04-02", .description = "Rabatt",
                      .archived_at = "1767300000"});
  book_.add_receipt("d-credit");
  book_.add_document({.document_id = "d-draft", .invoice_number = "R-101"});
  book_.add_receipt("d-draft");
  book_.add_document({.document_id = "d-staged", .status = "posted", .invoice_number = "R-102"});
  // Its file is gone: nothing can complete it, and the start drops the row.
  const auto staged = book_.add_receipt("d-staged", "staged");
  std::filesystem::remove(*attachments::attachment_staging_path(book_.attachment_config().root, staged.blob_id));
  start({"read"});
  EXPECT_EQ(call("get_local_finalized_creditor_attachment_owners"),
            "ok "
            R"([{"documentId":"d-credit","title":"Lieferantengutschrift – Rabatt","documentDate":"2026-04-02",)"
            R"("status":"reversed","archivedAt":"1767300000"},)"
            R"({"documentId":"d-posted","title":"Lieferantenrechnung – R-100","documentDate":"2026-03-01",)"
            R"("status":"posted","archivedAt":null}])");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments WHERE storage_status = 'staged'"), 0);
}

TEST_F(CreditorCommands, DeletingADraftRemovesItsReceiptsAndFiles) {
  book_.add_document({.document_id = "d1"});
  const auto first = book_.add_receipt("d1");
  const auto second = book_.add_receipt("d1");
  const auto staged = book_.add_receipt("d1", "staged");
  const auto& root = book_.attachment_config().root;
  start();
  EXPECT_EQ(delete_draft("d1"), "ok null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_lines"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_items"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
  for (const auto* row : {&first, &second, &staged}) {
    EXPECT_FALSE(std::filesystem::exists(*attachments::attachment_blob_path(root, row->blob_id)));
    EXPECT_FALSE(std::filesystem::exists(*attachments::attachment_staging_path(root, row->blob_id)));
  }
  EXPECT_EQ(book_.text("SELECT actor_id || ' ' || event_type FROM local_creditor_document_audit_events "
                       "WHERE document_id = 'd1'"),
            "user-1 creditor.draft_deleted");
  EXPECT_EQ(delete_draft("d1"), kForeign);
}

TEST_F(CreditorCommands, DraftDeletionRefusalsChangeNothing) {
  book_.add_document({.document_id = "d-posted", .status = "posted"});
  book_.add_document({.document_id = "d-reversed", .status = "reversed"});
  book_.add_document({.document_id = "d-other", .created_by = "user-2"});
  book_.add_document({.document_id = "d-hold", .legal_hold = 1});
  // A cash-method invoice stays a draft once its open item is recorded.
  book_.add_document({.document_id = "d-cash"});
  book_.add_open_item("d-cash");
  // A credit draft whose credit an allocation names, even a voided one.
  book_.add_document({.document_id = "d-invoice", .status = "posted"});
  const auto invoice_item = book_.add_open_item("d-invoice");
  book_.add_document({.document_id = "d-credit", .document_type = "supplier_credit", .invoice_number = "G-1"});
  book_.add_credit_allocation(book_.add_supplier_credit("d-credit"), invoice_item, 5000, true);
  book_.add_document({.document_id = "d-refunded", .document_type = "supplier_credit", .invoice_number = "G-2"});
  book_.add_payment("p-refund", 1000, "posted", "supplier_refund");
  book_.add_refund_allocation(book_.add_supplier_credit("d-refunded"), "p-refund", 1000);
  book_.add_receipt("d-cash");
  // A draft of a closed year.
  book_.add_year("t1", "fy2025", "2025-01-01", "2025-12-31", "closed", false);
  book_.add_document({.document_id = "d-closed", .invoice_date = "2025-05-01", .fiscal_year_id = "fy2025"});
  start();
  struct Case {
    const char* document;
    std::string answer;
  };
  const Case cases[] = {
      {"d-posted", kNotDeletable},
      {"d-reversed", kNotDeletable},
      {"d-other", "err Für diese Aktion fehlt die Prüfberechtigung."},
      {"d-hold", "err Der Beleg steht unter Legal Hold und kann nicht gelöscht werden."},
      {"d-cash", kNotDeletable},
      {"d-credit", kNotDeletable},
      {"d-refunded", kNotDeletable},
      {"d-closed", "err Das aktive Geschäftsjahr ist für diese Aktion geschlossen."},
  };
  for (const auto& c : cases) EXPECT_EQ(delete_draft(c.document), c.answer) << c.document;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents"), 9);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_lines"), 9);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_supplier_credits"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments WHERE storage_status = 'ready'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 0);
}

TEST_F(CreditorCommands, ACreditDraftWithoutAllocationsGoesWithItsCredit) {
  book_.add_document({.document_id = "d-credit", .document_type = "supplier_credit", .invoice_number = "G-1"});
  book_.add_supplier_credit("d-credit");
  start();
  EXPECT_EQ(delete_draft("d-credit"), "ok null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_supplier_credits"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents"), 0);
}

TEST_F(CreditorCommands, AReviewerDeletesAnotherUsersDraft) {
  book_.add_document({.document_id = "d-other", .created_by = "user-2"});
  start({"read", "book", "review"});
  EXPECT_EQ(delete_draft("d-other"), "ok null");
}

TEST_F(CreditorCommands, DraftsListTheActiveYearsOpenDrafts) {
  book_.add_document({.document_id = "d-old", .invoice_number = " R-7", .invoice_date = "2026-02-01",
                      .total_minor = 3000, .lines = {{"a6000", 1000}, {"a1020", 2000}}});
  book_.add_document({.document_id = "d-private", .document_type = "private_expense", .supplier_id = std::nullopt,
                      .invoice_number = "Spesen", .invoice_date = "2026-05-01", .total_minor = 500,
                      .lines = {{"a6000", 500}}, .description = "Zugbillett", .clearing_account_id = "a2000"});
  book_.add_document({.document_id = "d-direct", .document_type = "direct_expense", .invoice_number = "Q-1",
                      .invoice_date = "2026-05-01"});
  book_.add_payment("p-direct", 10000, "draft", "supplier_payment", "d-direct");
  book_.add_document({.document_id = "d-posted", .status = "posted"});
  book_.add_document({.document_id = "d-cash"});
  book_.add_open_item("d-cash");
  book_.add_year("t1", "fy2025", "2025-01-01", "2025-12-31", "open", false);
  book_.add_document({.document_id = "d-2025", .invoice_date = "2025-05-01", .fiscal_year_id = "fy2025"});
  start({"read"});
  EXPECT_EQ(call("get_local_creditor_drafts"),
            "ok ["
            R"({"documentId":"d-private","documentType":"private_expense","supplierId":null,"supplierDisplayName":null,)"
            R"("reference":"Spesen","description":"Zugbillett","note":null,"documentDate":"2026-05-01","totalMinor":500,)"
            R"("clearingAccountId":"a2000","paymentAccountId":null,"lines":[{"accountId":"a6000","amountMinor":500}]},)"
            R"({"documentId":"d-direct","documentType":"direct_expense","supplierId":"s-muster",)"
            R"("supplierDisplayName":"Muster AG","reference":"Q-1","description":null,"note":null,)"
            R"("documentDate":"2026-05-01","totalMinor":10000,"clearingAccountId":null,"paymentAccountId":"a1020",)"
            R"("lines":[{"accountId":"a6000","amountMinor":10000}]},)"
            R"({"documentId":"d-old","documentType":"supplier_invoice","supplierId":"s-muster",)"
            R"("supplierDisplayName":"Muster AG","reference":" R-7","description":null,"note":null,)"
            R"("documentDate":"2026-02-01","totalMinor":3000,"clearingAccountId":null,"paymentAccountId":null,)"
            R"("lines":[{"accountId":"a6000","amountMinor":1000},{"accountId":"a1020","amountMinor":2000}]}])");
}

TEST_F(CreditorCommands, DeletingADirectExpenseDraftDeletesItsDraftPayment) {
  book_.add_document({.document_id = "d-direct", .document_type = "direct_expense", .invoice_number = "Q-1"});
  book_.add_payment("p-direct", 10000, "draft", "supplier_payment", "d-direct");
  start();
  EXPECT_EQ(delete_draft("d-direct"), "ok null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_payments"), 0);
}

}  // namespace
}  // namespace vt
