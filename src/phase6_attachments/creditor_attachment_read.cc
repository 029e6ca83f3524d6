#include "phase6_attachments/creditor_attachment_read.h"

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_rows.h"

namespace vt::attachments {

Outcome<Bytes> read_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                       const AttachmentAccess& access, std::string_view document_id,
                                       std::string_view attachment_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_attachment_permission(access, "read"); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = check_creditor_document_for_attachment(db, access.tenant_id, document_id, false); !ok)
    return std::unexpected(std::move(ok.error()));
  auto row = load_creditor_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (row->owner_id != document_id) return std::unexpected(AccountingError::CrossTenantReference);
  if (row->storage_status != kReady) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  auto blob = attachment_blob_path(config.root, row->blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  return decrypt_creditor_attachment_blob(*config.key_provider, db, *row, *blob);
}

}  // namespace vt::attachments
