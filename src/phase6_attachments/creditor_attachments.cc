#include "phase6_attachments/creditor_attachments.h"

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_export.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"
#include "phase6_attachments/attachment_media.h"
#include "phase6_attachments/creditor_attachment_read.h"
#include "phase6_attachments/receipt_staging.h"

namespace vt::attachments {
namespace {

constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;

// A receipt event of the document's audit trail, with the store's own
// identifier and time stamp.
Outcome<void> insert_receipt_event(sql::Connection& db, const AttachmentAccess& access, std::string_view document_id,
                                  std::string_view event_type) {
  auto r = sql::execute(db,
                        "INSERT INTO local_creditor_document_audit_events "
                        "(audit_id, tenant_id, document_id, actor_id, event_type, details, occurred_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6)",
                        new_attachment_identifier(), access.tenant_id, document_id, access.user_id, event_type,
                        rfc3339_utc_now());
  if (!r) return std::unexpected(receipt_store_failure());
  return {};
}

Outcome<void> remove_receipt_files(const std::filesystem::path& root, std::string_view blob_id) {
  auto staging = attachment_staging_path(root, blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  if (auto ok = remove_file_ignoring_missing(*staging); !ok) return ok;
  auto blob = attachment_blob_path(root, blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  return remove_file_ignoring_missing(*blob);
}

// Files first: a row left behind without its file is never completed.
Outcome<void> take_back_creditor_attachment(const std::filesystem::path& root, sql::Connection& db,
                                           const CreditorAttachmentRow& row) {
  if (auto ok = remove_receipt_files(root, row.blob_id); !ok) return ok;
  if (!sql::execute(db,
                    "DELETE FROM local_creditor_attachments WHERE attachment_id = ?1 AND tenant_id = ?2 "
                    "AND blob_id = ?3 AND storage_status = 'staged'",
                    row.attachment_id, row.tenant_id, row.blob_id))
    return std::unexpected(receipt_store_failure());
  return {};
}

}  // namespace

Outcome<CreditorAttachmentRow> store_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                        const AttachmentAccess& access, std::string_view document_id,
                                                        std::string_view original_file_name, ByteView bytes) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_attachment_permission(access, "book"); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = check_creditor_document_for_attachment(db, access.tenant_id, document_id, true); !ok)
    return std::unexpected(std::move(ok.error()));
  auto media_type = detect_attachment_media_type(bytes);
  if (!media_type) return std::unexpected(std::move(media_type.error()));
  auto name = sanitize_attachment_file_name(original_file_name);
  if (!name) return std::unexpected(std::move(name.error()));
  if (auto ok = ensure_attachment_store_directories(config.root); !ok) return std::unexpected(std::move(ok.error()));
  auto master = ensure_attachment_master_key(*config.key_provider, db, access.tenant_id, kCurrentKeyVersion);
  if (!master) return std::unexpected(std::move(master.error()));
  auto data_key = derive_attachment_data_key(*master);
  master->clear();
  if (!data_key) return std::unexpected(std::move(data_key.error()));

  auto staged = seal_and_stage_receipt(config.root, *data_key, ReceiptOwner::CreditorDocument, access.tenant_id,
                                       document_id, bytes);
  if (!staged) return std::unexpected(std::move(staged.error()));

  const std::string stamp = rfc3339_utc_now();
  {
    auto tx = begin_attachment_transaction(db);
    if (!tx) return std::unexpected(std::move(tx.error()));  // the staging file stays for the start-up sweep
    auto inserted = insert_staged_receipt_row(db, ReceiptOwner::CreditorDocument, access, document_id, *staged, *name,
                                              *media_type, static_cast<std::int64_t>(bytes.size()), stamp);
    if (inserted && !tx->commit()) inserted = std::unexpected(receipt_store_failure());
    if (!inserted) {
      tx->rollback();
      (void)remove_file_ignoring_missing(staged->staging);
      return std::unexpected(std::move(inserted.error()));
    }
  }
  return load_creditor_attachment_row(db, access.tenant_id, staged->attachment_id);
}

Outcome<CreditorAttachmentRow> commit_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                         const AttachmentAccess& access,
                                                         std::string_view attachment_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_attachment_permission(access, "book"); !ok) return std::unexpected(std::move(ok.error()));
  auto row = load_creditor_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (row->storage_status == kReady) return row;
  if (row->storage_status != kStaged) return std::unexpected(kInvalid);
  auto staging = attachment_staging_path(config.root, row->blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  auto blob = attachment_blob_path(config.root, row->blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  // From here on a failure answers an error, so it takes the receipt back:
  // left staged, it would block every backup until the next start completed
  // it behind the caller's back.
  auto taken_back = [&](Failure failure) {
    (void)take_back_creditor_attachment(config.root, db, *row);
    return std::unexpected(std::move(failure));
  };
  if (auto ok = verify_creditor_attachment_file(*config.key_provider, db, *row, *staging); !ok)
    return taken_back(std::move(ok.error()));
  if (auto ok = promote_staged_creditor_attachment(db, *row, *staging, *blob); !ok)
    return taken_back(std::move(ok.error()));
  return load_creditor_attachment_row(db, access.tenant_id, attachment_id);
}

Outcome<std::vector<AttachmentSummary>> list_creditor_attachments(const AttachmentStoreConfig& config,
                                                                 sql::Connection& db, const AttachmentAccess& access,
                                                                 std::string_view document_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_attachment_permission(access, "read"); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = check_creditor_document_for_attachment(db, access.tenant_id, document_id, false); !ok)
    return std::unexpected(std::move(ok.error()));
  static const std::string sql = "SELECT " + creditor_row_columns("") +
                                 " FROM local_creditor_attachments WHERE tenant_id = ?1 AND document_id = ?2 "
                                 "AND storage_status = 'ready' ORDER BY created_at, attachment_id";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(access.tenant_id, document_id);
  auto rows = collect_rows<CreditorAttachmentRow>(*st, 0);
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<AttachmentSummary> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) out.push_back(summarize_creditor_attachment(row));
  return out;
}

Outcome<void> request_creditor_attachment_removal(const AttachmentStoreConfig& config, sql::Connection& db,
                                                 const AttachmentAccess& access, std::string_view document_id,
                                                 std::string_view attachment_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return ok;
  if (auto ok = require_attachment_permission(access, "book"); !ok) return ok;
  if (auto ok = check_creditor_document_for_attachment(db, access.tenant_id, document_id, true); !ok) return ok;
  auto row = load_creditor_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (row->owner_id != document_id || row->storage_status != kReady)
    return std::unexpected(AccountingError::DocumentAlreadyPosted);

  const CreditorCleanupItem item{new_attachment_identifier(), *row};
  {
    auto tx = begin_attachment_transaction(db);
    if (!tx) return std::unexpected(std::move(tx.error()));
    const std::string stamp = rfc3339_utc_now();
    if (!sql::execute(db,
                      "INSERT INTO local_creditor_attachment_cleanup_pending "
                      "(cleanup_id, tenant_id, document_id, requested_by, requested_at, reason) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, 'draft_attachment_removed')",
                      item.cleanup_id, access.tenant_id, document_id, access.user_id, stamp))
      return std::unexpected(receipt_store_failure());
    if (!sql::execute(db,
                      "INSERT INTO local_creditor_attachment_cleanup_items "
                      "(cleanup_id, tenant_id, document_id, attachment_id, blob_id) VALUES (?1, ?2, ?3, ?4, ?5)",
                      item.cleanup_id, access.tenant_id, document_id, row->attachment_id, row->blob_id))
      return std::unexpected(receipt_store_failure());
    auto changed = sql::execute(db,
                                "UPDATE local_creditor_attachments SET storage_status = 'cleanup_pending', "
                                "updated_at = ?1 WHERE attachment_id = ?2 AND tenant_id = ?3 "
                                "AND document_id = ?4 AND storage_status = 'ready'",
                                rfc3339_utc_now(), row->attachment_id, access.tenant_id, document_id);
    if (!changed) return std::unexpected(receipt_store_failure());
    if (*changed != 1) return std::unexpected(kInvalid);
    if (auto ok = insert_receipt_event(db, access, document_id, "creditor_attachment.remove_requested"); !ok)
      return ok;
    if (!tx->commit()) return std::unexpected(receipt_store_failure());
  }
  if (auto ok = remove_receipt_files(config.root, row->blob_id); !ok) return ok;
  if (auto ok = finish_creditor_attachment_cleanup(db, item); !ok) return ok;
  return insert_receipt_event(db, access, document_id, "creditor_attachment.removed");
}

Outcome<void> export_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                        const AttachmentAccess& access, std::string_view document_id,
                                        std::string_view attachment_id, const std::filesystem::path& target) {
  auto plain = read_creditor_attachment(config, db, access, document_id, attachment_id);
  if (!plain) return std::unexpected(std::move(plain.error()));
  return export_plain_receipt(config.root, db, access, kCreditorExportAudit, document_id, attachment_id, *plain, target);
}

}  // namespace vt::attachments
