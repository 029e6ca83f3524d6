// Receipts of creditor documents: storing in two steps, listing, removal from
// a draft, export, and what the start-up sweep finishes afterwards.
#include <gtest/gtest.h>

#include <fstream>

#include "attachment_fixture.h"
#include "fixtures/temp_home.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_recovery.h"
#include "phase6_attachments/creditor_attachment_read.h"
#include "phase6_attachments/creditor_attachments.h"

namespace vt::attachments::testing {
namespace {

constexpr std::size_t kLimit = 26'214'400;

class CreditorAttachments : public AttachmentStoreTest {
 protected:
  CreditorAttachmentRow stored_ready(const std::string& document, const Bytes& plain, const std::string& name = "a.pdf") {
    auto staged = store_creditor_attachment(config_, db(), booker(), document, name, plain);
    EXPECT_TRUE(staged);
    if (!staged) return {};
    auto ready = commit_creditor_attachment(config_, db(), booker(), staged->attachment_id);
    EXPECT_TRUE(ready);
    return ready ? *ready : CreditorAttachmentRow{};
  }
  std::int64_t receipt_rows() { return count("SELECT COUNT(*) FROM local_creditor_attachments"); }
  std::size_t files_in(const std::string& folder) {
    std::size_t n = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root() / folder, ec)) ++n;
    return n;
  }
};

TEST_F(CreditorAttachments, StoreTestsInOrderAndLeavesNothingOnRefusal) {
  add_creditor_document("draft", "draft");
  add_creditor_document("posted", "posted");
  add_creditor_document("foreign", "draft", "tenant-b");
  const Bytes too_large = pdf_bytes(kLimit + 1);
  struct Case {
    const char* name;
    AttachmentAccess access;
    std::string document;
    std::string file_name;
    Bytes bytes;
    AccountingError expected;
  };
  const std::vector<Case> cases{
      {"reader only", reader(), "draft", "a.pdf", pdf_bytes(10), AccountingError::PermissionBookRequired},
      {"unknown document", booker(), "nope", "a.pdf", pdf_bytes(10), AccountingError::CrossTenantReference},
      {"other tenant's document", booker(), "foreign", "a.pdf", pdf_bytes(10), AccountingError::CrossTenantReference},
      // The draft state is tested before any content.
      {"finalized document", booker(), "posted", "", Bytes{}, AccountingError::DocumentAlreadyPosted},
      {"empty content", booker(), "draft", "a.pdf", Bytes{}, AccountingError::AttachmentInvalidFileType},
      // The size is tested before the name.
      {"too large and nameless", booker(), "draft", "   ", too_large, AccountingError::AttachmentTooLarge},
      {"text file", booker(), "draft", "a.txt", Bytes{'h', 'e', 'l', 'l', 'o'}, AccountingError::AttachmentInvalidFileType},
      {"unusable name", booker(), "draft", " /dir/ ", pdf_bytes(10), AccountingError::AttachmentInvalidFileType},
  };
  for (const auto& c : cases) {
    auto r = store_creditor_attachment(config_, db(), c.access, c.document, c.file_name, c.bytes);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name;
  }
  EXPECT_EQ(receipt_rows(), 0);
  EXPECT_EQ(files_in("staging"), 0u);

  // Exactly the limit passes; the name keeps its trimmed last component.
  auto at_limit = store_creditor_attachment(config_, db(), booker(), "draft", "  C:\\Scans\\sub/Rechnung 7.pdf  ",
                                            pdf_bytes(kLimit));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->storage_status, "staged");
  EXPECT_EQ(at_limit->original_file_name, "Rechnung 7.pdf");
  EXPECT_EQ(at_limit->plaintext_size, static_cast<std::int64_t>(kLimit));
  EXPECT_TRUE(is_existing_regular_file(staging_of(at_limit->blob_id)));
}

TEST_F(CreditorAttachments, CommitTwiceListReadAndFinalizedDocuments) {
  add_creditor_document("draft", "draft");
  add_creditor_document("other", "draft");
  auto staged = store_creditor_attachment(config_, db(), booker(), "draft", "b.png", png_bytes(40));
  ASSERT_TRUE(staged);
  // Not listed while staged.
  auto listed = list_creditor_attachments(config_, db(), reader(), "draft");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());

  auto ready = commit_creditor_attachment(config_, db(), booker(), staged->attachment_id);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->storage_status, "ready");
  EXPECT_FALSE(path_entry_exists(staging_of(ready->blob_id)));
  EXPECT_TRUE(is_existing_regular_file(blob_of(ready->blob_id)));
  auto again = commit_creditor_attachment(config_, db(), booker(), staged->attachment_id);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->storage_status, "ready");
  EXPECT_EQ(again->nonce, ready->nonce);
  EXPECT_EQ(commit_creditor_attachment(config_, db(), booker(), "unknown").error(),
            AccountingError::CrossTenantReference);

  // A staged receipt of a document finalized meanwhile is still committed.
  auto late = store_creditor_attachment(config_, db(), booker(), "draft", "c.pdf", pdf_bytes(30));
  ASSERT_TRUE(late);
  exec_unchecked("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'draft'");
  EXPECT_TRUE(commit_creditor_attachment(config_, db(), booker(), late->attachment_id));

  listed = list_creditor_attachments(config_, db(), reader(), "draft");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].media_type, "image/png");
  EXPECT_EQ((*listed)[0].storage_status, "ready");
  auto empty = list_creditor_attachments(config_, db(), reader(), "other");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto plain = read_creditor_attachment(config_, db(), reader(), "draft", ready->attachment_id);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, png_bytes(40));
  EXPECT_EQ(read_creditor_attachment(config_, db(), reader(), "other", ready->attachment_id).error(),
            AccountingError::CrossTenantReference);
}

TEST_F(CreditorAttachments, RemovalOnceThenTheRowIsGone) {
  add_creditor_document("draft", "draft");
  add_creditor_document("other", "draft");
  const auto row = stored_ready("draft", pdf_bytes(20));
  EXPECT_EQ(request_creditor_attachment_removal(config_, db(), booker(), "other", row.attachment_id).error(),
            AccountingError::DocumentAlreadyPosted);
  ASSERT_TRUE(request_creditor_attachment_removal(config_, db(), booker(), "draft", row.attachment_id));
  EXPECT_EQ(receipt_rows(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_items"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
  EXPECT_FALSE(path_entry_exists(blob_of(row.blob_id)));
  EXPECT_EQ(text("SELECT group_concat(event_type, ',') FROM (SELECT event_type FROM "
                 "local_creditor_document_audit_events WHERE document_id = 'draft' AND details IS NULL "
                 "ORDER BY occurred_at, event_type DESC)"),
            "creditor_attachment.remove_requested,creditor_attachment.removed");
  EXPECT_EQ(request_creditor_attachment_removal(config_, db(), booker(), "draft", row.attachment_id).error(),
            AccountingError::CrossTenantReference);
}

TEST_F(CreditorAttachments, RemovalOfAFinalizedDocumentsReceiptChangesNothing) {
  add_creditor_document("doc", "draft");
  const auto row = stored_ready("doc", pdf_bytes(20));
  exec_unchecked("UPDATE local_creditor_documents SET document_status = 'posted'");
  EXPECT_EQ(request_creditor_attachment_removal(config_, db(), booker(), "doc", row.attachment_id).error(),
            AccountingError::DocumentAlreadyPosted);
  EXPECT_EQ(text("SELECT storage_status FROM local_creditor_attachments"), "ready");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
}

// A removal that stopped after its transaction: while the document is a
// draft, the command refuses the half-removed receipt and the sweep finishes
// it; once the document is finalized or deleted, only the sweep does.
TEST_F(CreditorAttachments, HalfDoneRemovalIsFinishedByTheSweepWhateverBecameOfTheDocument) {
  add_creditor_document("draft", "draft");
  add_creditor_document("finalized", "draft");
  add_creditor_document("deleted", "draft");
  std::vector<CreditorAttachmentRow> rows;
  for (const char* doc : {"draft", "finalized", "deleted"}) {
    rows.push_back(stored_ready(doc, pdf_bytes(20)));
    // The removal's transaction committed; its files and row stayed.
    exec_unchecked(std::string("INSERT INTO local_creditor_attachment_cleanup_pending (cleanup_id, tenant_id, "
                               "document_id, requested_by, requested_at, reason) VALUES ('c-") +
                   doc + "', '" + kTenant + "', '" + doc + "', '" + kUser + "', 'now', 'draft_attachment_removed')");
    exec_unchecked(std::string("INSERT INTO local_creditor_attachment_cleanup_items (cleanup_id, tenant_id, "
                               "document_id, attachment_id, blob_id) VALUES ('c-") +
                   doc + "', '" + kTenant + "', '" + doc + "', '" + rows.back().attachment_id + "', '" +
                   rows.back().blob_id + "')");
    exec_unchecked("UPDATE local_creditor_attachments SET storage_status = 'cleanup_pending' WHERE attachment_id = '" +
                   rows.back().attachment_id + "'");
  }
  EXPECT_EQ(request_creditor_attachment_removal(config_, db(), booker(), "draft", rows[0].attachment_id).error(),
            AccountingError::DocumentAlreadyPosted);
  exec_unchecked("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'finalized'");
  exec_unchecked("DELETE FROM local_creditor_documents WHERE document_id = 'deleted'");

  auto swept = sweep_pending_attachment_cleanups(config_, db());
  ASSERT_TRUE(swept);
  EXPECT_EQ(swept->cleaned, 3);
  EXPECT_EQ(swept->unresolved, 0);
  EXPECT_EQ(receipt_rows(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
  for (const auto& row : rows) EXPECT_FALSE(path_entry_exists(blob_of(row.blob_id)));
}

TEST_F(CreditorAttachments, ExportNeverOverwritesAndLeavesNoTemporaryFile) {
  add_creditor_document("doc", "draft");
  const auto row = stored_ready("doc", pdf_bytes(33));
  exec_unchecked("UPDATE local_creditor_documents SET document_status = 'posted'");
  vt::testing::TempDir out;

  const auto existing = out.path() / "beleg.pdf";
  { std::ofstream(existing) << "older"; }
  EXPECT_EQ(export_creditor_attachment(config_, db(), reader(), "doc", row.attachment_id, existing).error(),
            AccountingError::AttachmentStorageInvalid);
  EXPECT_EQ(export_creditor_attachment(config_, db(), reader(), "doc", row.attachment_id, out.path() / "no" / "x")
                .error(),
            AccountingError::AttachmentStorageInvalid);
  std::ifstream older(existing);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(older)), {}), "older");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_export_audit"), 0);

  const auto target = out.path() / "Vantorine-Beleg";
  ASSERT_TRUE(export_creditor_attachment(config_, db(), reader(), "doc", row.attachment_id, target));
  std::ifstream written(target, std::ios::binary);
  const Bytes expected = pdf_bytes(33);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), {}), std::string(expected.begin(), expected.end()));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // the older file and the export, no temporary file
  EXPECT_EQ(text("SELECT event_type || '|' || export_status || '|' || (completed_at IS NOT NULL) || '|' || actor_id "
                 "FROM local_attachment_export_audit"),
            std::string("attachment.exported|completed|1|") + kUser);
}

}  // namespace
}  // namespace vt::attachments::testing
