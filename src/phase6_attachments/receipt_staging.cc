#include "phase6_attachments/receipt_staging.h"

#include <cerrno>

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"
#include "shared/storage_cause.h"

namespace vt::attachments {

Outcome<StagedReceipt> seal_and_stage_receipt(const std::filesystem::path& root, SecretBytes& data_key,
                                             ReceiptOwner owner, std::string_view tenant_id,
                                             std::string_view owner_id, ByteView bytes) {
  StagedReceipt out;
  out.attachment_id = new_attachment_identifier();
  out.blob_id = new_attachment_identifier();
  const auto aad_of =
      owner == ReceiptOwner::JournalEntry ? build_journal_attachment_aad : build_creditor_attachment_aad;
  const Bytes aad = aad_of(tenant_id, owner_id, out.attachment_id, out.blob_id, kCurrentKeyVersion);
  auto sealed = seal_receipt(data_key, bytes, aad);
  data_key.clear();
  if (!sealed) return std::unexpected(std::move(sealed.error()));

  auto staging = attachment_staging_path(root, out.blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  if (auto ok = create_new_file_with(*staging, sealed->sealed); !ok) {
    note_storage_cause_from_errno(errno);  // still the failed call's
    return std::unexpected(std::move(ok.error()));
  }
  out.staging = std::move(*staging);
  out.nonce = std::move(sealed->nonce);
  out.sha256 = sealed->sha256;
  return out;
}

Outcome<void> insert_staged_receipt_row(sql::Connection& db, ReceiptOwner owner, const AttachmentAccess& access,
                                       std::string_view owner_id, const StagedReceipt& receipt,
                                       std::string_view file_name, std::string_view media_type,
                                       std::int64_t plaintext_size, std::string_view stamp) {
  const std::string_view insert =
      owner == ReceiptOwner::JournalEntry
          ? "INSERT INTO local_journal_entry_attachments (attachment_id, tenant_id, journal_entry_id, blob_id, "
            "original_file_name, media_type, plaintext_size, crypto_version, key_version, nonce, plaintext_sha256, "
            "storage_status, created_by, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, 'staged', ?11, ?12, ?12)"
          : "INSERT INTO local_creditor_attachments (attachment_id, tenant_id, document_id, blob_id, "
            "original_file_name, media_type, plaintext_size, crypto_version, key_version, nonce, plaintext_sha256, "
            "storage_status, created_by, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, 'staged', ?11, ?12, ?12)";
  auto inserted = sql::execute(db, insert, receipt.attachment_id, access.tenant_id, owner_id, receipt.blob_id,
                               file_name, media_type, plaintext_size, kCurrentKeyVersion,
                               sql::Blob{ByteView{receipt.nonce.data(), receipt.nonce.size()}},
                               sql::Blob{ByteView{receipt.sha256.data(), receipt.sha256.size()}}, access.user_id,
                               stamp);
  if (!inserted) return std::unexpected(receipt_store_failure());
  return {};
}

}  // namespace vt::attachments
