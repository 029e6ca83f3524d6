// The clean-up of a deleted creditor draft's receipts.
#include <gtest/gtest.h>

#include "attachment_fixture.h"
#include "phase6_attachments/creditor_attachment_cleanup.h"

namespace vt::attachments::testing {
namespace {

class DeletedDraftCleanup : public AttachmentStoreTest {
 protected:
  // Queues the receipts as the draft deletion does and deletes the document.
  void delete_draft(const std::string& document_id, const std::vector<CreditorAttachmentRow>& rows) {
    ASSERT_TRUE(sql::execute(db(),
                             "INSERT INTO local_creditor_attachment_cleanup_pending (cleanup_id, tenant_id, "
                             "document_id, requested_by, requested_at, reason) VALUES ('c1', ?1, ?2, ?3, 'now', "
                             "'draft_deleted')",
                             kTenant, document_id, kUser));
    for (const auto& row : rows) {
      ASSERT_TRUE(sql::execute(db(),
                               "INSERT INTO local_creditor_attachment_cleanup_items (cleanup_id, tenant_id, "
                               "document_id, attachment_id, blob_id) VALUES ('c1', ?1, ?2, ?3, ?4)",
                               kTenant, document_id, row.attachment_id, row.blob_id));
      ASSERT_TRUE(sql::execute(db(),
                               "UPDATE local_creditor_attachments SET storage_status = 'cleanup_pending' "
                               "WHERE attachment_id = ?1",
                               row.attachment_id));
    }
    exec_unchecked("DELETE FROM local_creditor_documents WHERE document_id = '" + document_id + "'");
  }
  std::int64_t rows() {
    return count("SELECT (SELECT COUNT(*) FROM local_creditor_attachments) * 100 + "
                 "(SELECT COUNT(*) FROM local_creditor_attachment_cleanup_items) * 10 + "
                 "(SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending)");
  }
};

TEST_F(DeletedDraftCleanup, RemovesFilesRowsAndTheRequest) {
  add_creditor_document("d1", "draft");
  const auto ready = add_creditor_receipt("d1", pdf_bytes(64), kReady, true);
  const auto staged = add_creditor_receipt("d1", pdf_bytes(64), kStaged, false);
  delete_draft("d1", {ready, staged});
  ASSERT_EQ(rows(), 221);
  ASSERT_TRUE(check_creditor_attachment_owner(config_, db(), booker(), "d1"));
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(std::filesystem::exists(blob_of(ready.blob_id)));
  EXPECT_FALSE(std::filesystem::exists(staging_of(staged.blob_id)));
  // Once more: nothing left to do.
  EXPECT_TRUE(check_creditor_attachment_owner(config_, db(), booker(), "d1"));
}

TEST_F(DeletedDraftCleanup, RefusalsChangeNothing) {
  add_creditor_document("d-live", "draft");
  const auto live = add_creditor_receipt("d-live", pdf_bytes(64), kReady, true);
  // A receipt of a deleted draft that no clean-up item covers.
  add_creditor_document("d-gone", "draft");
  const auto stray = add_creditor_receipt("d-gone", pdf_bytes(64), kReady, true);
  exec_unchecked("UPDATE local_creditor_attachments SET storage_status = 'cleanup_pending' WHERE document_id = 'd-gone'");
  exec_unchecked("DELETE FROM local_creditor_documents WHERE document_id = 'd-gone'");
  const auto before = rows();
  EXPECT_EQ(check_creditor_attachment_owner(config_, db(), booker(), "d-live"),
            std::unexpected(AccountingError::PostedDocumentNotDeletable));
  EXPECT_EQ(check_creditor_attachment_owner(config_, db(), booker(), "d-gone"),
            std::unexpected(AccountingError::AttachmentStorageInvalid));
  EXPECT_EQ(check_creditor_attachment_owner(config_, db(), reader(), "d-gone"),
            std::unexpected(AccountingError::PermissionBookRequired));
  EXPECT_EQ(rows(), before);
  EXPECT_TRUE(std::filesystem::exists(blob_of(live.blob_id)));
  EXPECT_TRUE(std::filesystem::exists(blob_of(stray.blob_id)));
  // A deleted document that never had receipts.
  EXPECT_TRUE(check_creditor_attachment_owner(config_, db(), booker(), "d-never"));
  EXPECT_EQ(rows(), before);
}

}  // namespace
}  // namespace vt::attachments::testing
