#include "phase6_attachments/creditor_attachment_cleanup.h"

#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_rows.h"

namespace vt::attachments {
namespace {

constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;

}  // namespace

Outcome<std::int64_t> count_cleanup_pending_creditor_attachments(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view document_id) {
  auto n = sql::query_int64(db,
                            "SELECT COUNT(*) FROM local_creditor_attachments WHERE tenant_id = ?1 AND document_id = ?2 "
                            "AND storage_status = 'cleanup_pending'",
                            tenant_id, document_id);
  if (!n) return std::unexpected(receipt_store_failure());
  return *n;
}

Outcome<void> delete_finished_draft_deleted_cleanup_requests(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view document_id) {
  if (!sql::execute(db,
                    "DELETE FROM local_creditor_attachment_cleanup_pending WHERE tenant_id = ?1 AND document_id = ?2 "
                    "AND reason = 'draft_deleted' AND NOT EXISTS (SELECT 1 FROM "
                    "local_creditor_attachment_cleanup_items AS cleanup "
                    "WHERE cleanup.cleanup_id = local_creditor_attachment_cleanup_pending.cleanup_id)",
                    tenant_id, document_id))
    return std::unexpected(receipt_store_failure());
  return {};
}

Outcome<void> check_creditor_attachment_owner(const AttachmentStoreConfig& config, sql::Connection& db,
                                             const AttachmentAccess& access, std::string_view document_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return ok;
  if (auto ok = require_attachment_permission(access, "book"); !ok) return ok;
  const auto& tenant = access.tenant_id;
  auto exists = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2)", tenant,
      document_id);
  if (!exists) return std::unexpected(receipt_store_failure());
  if (*exists != 0) return std::unexpected(AccountingError::PostedDocumentNotDeletable);
  auto requested = sql::query_int64(db,
                                    "SELECT EXISTS(SELECT 1 FROM local_creditor_attachment_cleanup_pending "
                                    "WHERE tenant_id = ?1 AND document_id = ?2 AND reason = 'draft_deleted' "
                                    "AND length(trim(requested_by)) > 0)",
                                    tenant, document_id);
  if (!requested) return std::unexpected(receipt_store_failure());
  auto items = load_creditor_cleanup_items(db, tenant, document_id);
  if (!items) return std::unexpected(std::move(items.error()));
  auto pending = count_cleanup_pending_creditor_attachments(db, tenant, document_id);
  if (!pending) return std::unexpected(std::move(pending.error()));
  if (*pending != static_cast<std::int64_t>(items->size())) return std::unexpected(kInvalid);
  if (*requested == 0) {
    if (*pending == 0) return {};
    return std::unexpected(kInvalid);
  }
  for (const auto& item : *items) {
    auto staging = attachment_staging_path(config.root, item.row.blob_id);
    if (!staging) return std::unexpected(std::move(staging.error()));
    if (auto ok = remove_file_ignoring_missing(*staging); !ok) return ok;
    auto blob = attachment_blob_path(config.root, item.row.blob_id);
    if (!blob) return std::unexpected(std::move(blob.error()));
    if (auto ok = remove_file_ignoring_missing(*blob); !ok) return ok;
    if (auto ok = finish_creditor_attachment_cleanup(db, item); !ok) return ok;
  }
  return delete_finished_draft_deleted_cleanup_requests(db, tenant, document_id);
}

}  // namespace vt::attachments
