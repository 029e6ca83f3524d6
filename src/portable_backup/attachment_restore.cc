#include "portable_backup/attachment_restore.h"

#include <cstdio>

#include "shared/text_rules.h"
#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"
#include "phase6_attachments/attachment_media.h"
#include "phase6_attachments/attachment_rows.h"

namespace vt::attachments {
namespace {

using backup::PortableAttachmentOwnerKind;
using backup::PortableAttachmentRecord;

constexpr const char* kTenantMissingText = "Der Mandant für die Belegwiederherstellung fehlt.";
constexpr const char* kConfigInvalidText = "Die Belegsicherheit des Wiederherstellungs-Stagings ist ungültig.";
constexpr const char* kInvalidReceiptText = "Die Sicherung enthält einen ungültigen Beleg.";
constexpr const char* kInvalidNameText = "Die Sicherung enthält einen ungültigen Belegnamen.";
constexpr const char* kOwnerQueryText = "Die Belegverknüpfung der Sicherung ist ungültig.";
constexpr const char* kOwnerMissingText = "Die Sicherung enthält eine fehlende Belegverknüpfung.";
constexpr const char* kIdQueryText = "Die Belegkennung der Sicherung ist ungültig.";
constexpr const char* kDuplicateText = "Die Sicherung enthält einen doppelten Beleg.";
constexpr const char* kStorageText = "Die Belegablage im Wiederherstellungs-Staging ist nicht verfügbar.";
constexpr const char* kKeyText = "Der lokale Belegschlüssel konnte nicht erzeugt werden.";
constexpr const char* kSealText = "Der Beleg konnte nicht lokal verschlüsselt werden.";
constexpr const char* kNotStoredText = "Der wiederhergestellte Beleg konnte nicht gespeichert werden.";
constexpr const char* kNotCheckedText = "Der wiederhergestellte Beleg konnte nicht geprüft werden.";
constexpr const char* kNotFinishedText = "Der wiederhergestellte Beleg konnte nicht abgeschlossen werden.";

constexpr std::string_view kRestoreActor = "portable-restore";
constexpr std::string_view kRehydratedEvent = "portable_restore.attachment_rehydrated";

bool is_creditor(const PortableAttachmentRecord& r) { return r.owner_kind == PortableAttachmentOwnerKind::CreditorDocument; }

sql::Blob blob(ByteView b) { return sql::Blob{b}; }

struct RestoredFile {
  std::filesystem::path staging;
  std::filesystem::path blob;
  std::string blob_id;
  std::string stamp;
};

Outcome<void> finish_restored_attachment(const PortableAttachmentRecord& record, const AttachmentStoreConfig& config,
                                         sql::Connection& db, const std::string& tenant_id, const RestoredFile& file,
                                         const KnownPlaintext& sealed_plain) {
  // The staged file must open under the row just written before it becomes
  // the blob. Its plaintext is checked against the row's SHA-256 through the
  // bytes that were sealed: opened bytes equal to them have their digest.
  bool verified = false;
  if (is_creditor(record)) {
    auto row = load_creditor_attachment_row(db, tenant_id, record.attachment_id);
    verified =
        row && verify_creditor_attachment_file_against(*config.key_provider, db, *row, file.staging, sealed_plain);
  } else {
    auto row = load_journal_attachment_row(db, tenant_id, record.attachment_id);
    verified =
        row && verify_journal_attachment_file_against(*config.key_provider, db, *row, file.staging, sealed_plain);
  }
  if (!verified) return std::unexpected(kNotCheckedText);

  // The ciphertext reached the disk when the staging file was written. The
  // blob folder and the renamed files' metadata are flushed once, with the
  // whole staging folder, before the pending marker names it; here the
  // rename needs no folder flush and the blob only its data flushed.
  if (::rename(file.staging.c_str(), file.blob.c_str()) != 0 || !sync_file_data_to_disk(file.blob) ||
      !is_existing_directory(file.blob.parent_path()))
    return std::unexpected(kNotFinishedText);

  auto tx = begin_attachment_transaction(db);
  if (!tx) return std::unexpected(Failure::store(kNotFinishedText));
  const bool creditor = is_creditor(record);
  auto updated = sql::execute(
      db,
      creditor ? "UPDATE local_creditor_attachments SET storage_status = 'ready', updated_at = ?1 "
                 "WHERE attachment_id = ?2 AND tenant_id = ?3 AND document_id = ?4 AND blob_id = ?5 "
                 "AND storage_status = 'staged'"
               : "UPDATE local_journal_entry_attachments SET storage_status = 'ready', updated_at = ?1 "
                 "WHERE attachment_id = ?2 AND tenant_id = ?3 AND journal_entry_id = ?4 AND blob_id = ?5 "
                 "AND storage_status = 'staged'",
      file.stamp, record.attachment_id, tenant_id, record.owner_id, file.blob_id);
  if (!updated) return std::unexpected(Failure::store(kNotFinishedText));
  if (db.changes() != 1) return std::unexpected(kNotFinishedText);
  const std::string audit_id = new_attachment_identifier();
  auto audited = sql::execute(
      db,
      creditor ? "INSERT INTO local_creditor_document_audit_events "
                 "(audit_id, tenant_id, document_id, actor_id, event_type, details, occurred_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
               : "INSERT INTO local_accounting_audit_events "
                 "(id, tenant_id, entry_id, actor_id, event_type, details, occurred_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      audit_id, tenant_id, record.owner_id, kRestoreActor, kRehydratedEvent, record.attachment_id, file.stamp);
  if (!audited || !tx->commit()) return std::unexpected(Failure::store(kNotFinishedText));
  return {};
}

}  // namespace

sql::Result<bool> creditor_document_exists(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view document_id) {
  auto found = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2)",
      tenant_id, document_id);
  if (!found) return std::unexpected(std::move(found.error()));
  return *found != 0;
}

sql::Result<bool> journal_entry_exists(sql::Connection& db, std::string_view tenant_id, std::string_view entry_id) {
  auto found = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND id = ?2)",
      tenant_id, entry_id);
  if (!found) return std::unexpected(std::move(found.error()));
  return *found != 0;
}

sql::Result<bool> attachment_id_exists(sql::Connection& db, std::string_view tenant_id,
                                       std::string_view attachment_id) {
  auto found = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM ("
                                "SELECT attachment_id FROM local_creditor_attachments "
                                "WHERE tenant_id = ?1 AND attachment_id = ?2 "
                                "UNION ALL SELECT attachment_id FROM local_journal_entry_attachments "
                                "WHERE tenant_id = ?1 AND attachment_id = ?2))",
                                tenant_id, attachment_id);
  if (!found) return std::unexpected(std::move(found.error()));
  return *found != 0;
}

namespace {

Outcome<void> restore_one(const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id_in,
                          const PortableAttachmentRecord& record, ByteView bytes,
                          const std::array<std::uint8_t, 32>* known_sha256) {
  const std::string tenant_id(trim_unicode_white_space(tenant_id_in));
  if (tenant_id.empty()) return std::unexpected(kTenantMissingText);
  if (!validate_attachment_store_config(config)) return std::unexpected(kConfigInvalidText);
  if (auto valid = backup::validate_portable_attachment_records({record}, nullptr); !valid)
    return std::unexpected(std::move(valid.error()));
  if (bytes.empty() || bytes.size() > kMaxReceiptBytes) return std::unexpected(kInvalidReceiptText);
  auto media_type = detect_attachment_media_type(bytes);
  if (!media_type) return std::unexpected(kInvalidReceiptText);
  auto name = sanitize_attachment_file_name(record.original_file_name);
  if (!name) return std::unexpected(kInvalidNameText);
  if (*name != record.original_file_name || *media_type != record.media_type ||
      bytes.size() != record.plaintext_size)
    return std::unexpected(kInvalidReceiptText);
  // One digest of the bytes: compared here as text, stored with the row raw.
  const auto digest = known_sha256 ? *known_sha256 : sha256(bytes);
  if (to_lower_hex(ByteView(digest.data(), digest.size())) != record.sha256)
    return std::unexpected(kInvalidReceiptText);

  const bool creditor = is_creditor(record);
  auto owner = creditor ? creditor_document_exists(db, tenant_id, record.owner_id)
                        : journal_entry_exists(db, tenant_id, record.owner_id);
  if (!owner) return std::unexpected(Failure::store(kOwnerQueryText));
  if (!*owner) return std::unexpected(kOwnerMissingText);
  auto taken = attachment_id_exists(db, tenant_id, record.attachment_id);
  if (!taken) return std::unexpected(Failure::store(kIdQueryText));
  if (*taken) return std::unexpected(kDuplicateText);

  if (!ensure_attachment_store_directories(config.root)) return std::unexpected(kStorageText);
  // Both keys are wiped when they go out of scope, on every path.
  auto master = ensure_attachment_master_key(*config.key_provider, db, tenant_id, kCurrentKeyVersion);
  if (!master) return std::unexpected(kKeyText);
  auto data_key = derive_attachment_data_key(*master);
  if (!data_key) return std::unexpected(kKeyText);

  RestoredFile file;
  file.blob_id = new_attachment_identifier();
  const Bytes aad = creditor ? build_creditor_attachment_aad(tenant_id, record.owner_id, record.attachment_id,
                                                             file.blob_id, kCurrentKeyVersion)
                             : build_journal_attachment_aad(tenant_id, record.owner_id, record.attachment_id,
                                                            file.blob_id, kCurrentKeyVersion);
  auto sealed = seal_receipt(*data_key, bytes, aad, digest);
  if (!sealed) return std::unexpected(kSealText);
  auto staging = attachment_staging_path(config.root, file.blob_id);
  auto blob_path = attachment_blob_path(config.root, file.blob_id);
  if (!staging || !blob_path) return std::unexpected(kStorageText);
  file.staging = *staging;
  file.blob = *blob_path;
  file.stamp = rfc3339_utc_now();

  if (path_entry_exists(file.staging)) return std::unexpected(kStorageText);
  if (!create_new_file_with(file.staging, sealed->sealed)) {
    if (!path_entry_exists(file.staging)) return std::unexpected(kStorageText);
    (void)remove_file_ignoring_missing(file.staging);
    return std::unexpected(kSealText);
  }

  auto inserted = sql::execute(
      db,
      creditor ? "INSERT INTO local_creditor_attachments (attachment_id, tenant_id, document_id, blob_id, "
                 "original_file_name, media_type, plaintext_size, crypto_version, key_version, nonce, "
                 "plaintext_sha256, storage_status, created_by, created_at, updated_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'staged', 'portable-restore', ?12, ?12)"
               : "INSERT INTO local_journal_entry_attachments (attachment_id, tenant_id, journal_entry_id, blob_id, "
                 "original_file_name, media_type, plaintext_size, crypto_version, key_version, nonce, "
                 "plaintext_sha256, storage_status, created_by, created_at, updated_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'staged', 'portable-restore', ?12, ?12)",
      record.attachment_id, tenant_id, record.owner_id, file.blob_id, *name, std::string(*media_type),
      static_cast<std::int64_t>(bytes.size()), kCryptoVersion, kCurrentKeyVersion,
      blob(ByteView{sealed->nonce.data(), sealed->nonce.size()}),
      blob(ByteView{sealed->sha256.data(), sealed->sha256.size()}), file.stamp);
  if (!inserted || db.changes() != 1) {
    (void)remove_file_ignoring_missing(file.staging);
    return std::unexpected(inserted ? Failure::refused(kNotStoredText) : Failure::store(kNotStoredText));
  }

  if (auto finished = finish_restored_attachment(record, config, db, tenant_id, file, KnownPlaintext{bytes, digest});
      !finished) {
    (void)remove_file_ignoring_missing(file.staging);
    (void)remove_file_ignoring_missing(file.blob);
    (void)sql::execute(db, "DELETE FROM local_creditor_attachments WHERE tenant_id = ?1 AND attachment_id = ?2",
                       tenant_id, record.attachment_id);
    (void)sql::execute(db,
                       "DELETE FROM local_journal_entry_attachments WHERE tenant_id = ?1 AND attachment_id = ?2",
                       tenant_id, record.attachment_id);
    return finished;
  }
  return {};
}

}  // namespace

Outcome<void> restore_attachments_from_backup(const AttachmentStoreConfig& config, sql::Connection& db,
                                              std::string_view tenant_id, const PortableAttachmentRecord& record,
                                              ByteView bytes) {
  return restore_one(config, db, tenant_id, record, bytes, nullptr);
}

Outcome<void> restore_attachments_from_backup(const AttachmentStoreConfig& config, sql::Connection& db,
                                              std::string_view tenant_id, const PortableAttachmentRecord& record,
                                              ByteView bytes, const std::array<std::uint8_t, 32>& bytes_sha256) {
  return restore_one(config, db, tenant_id, record, bytes, &bytes_sha256);
}

}  // namespace vt::attachments
