#include "phase6_attachments/journal_attachments.h"

#include <cerrno>

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_export.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"
#include "phase6_attachments/attachment_media.h"
#include "phase6_attachments/creditor_attachment_read.h"
#include "phase6_attachments/receipt_staging.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/storage_cause.h"

namespace vt::attachments {
namespace {

constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;

}  // namespace

Outcome<void> insert_journal_event(sql::Connection& db, std::string_view tenant_id, std::string_view entry_id,
                                  std::string_view actor_id, std::string_view event_type,
                                  std::string_view occurred_at) {
  auto r = sql::execute(db,
                        "INSERT INTO local_accounting_audit_events "
                        "(id, tenant_id, entry_id, actor_id, event_type, details, occurred_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6)",
                        new_attachment_identifier(), tenant_id, entry_id, actor_id, event_type, occurred_at);
  if (!r) return std::unexpected(receipt_store_failure());
  return {};
}

namespace {

// The data key of the tenant's current key version; created on first use.
Outcome<SecretBytes> current_data_key(const AttachmentStoreConfig& config, sql::Connection& db,
                                     std::string_view tenant_id) {
  auto master = ensure_attachment_master_key(*config.key_provider, db, tenant_id, kCurrentKeyVersion);
  if (!master) return std::unexpected(std::move(master.error()));
  return derive_attachment_data_key(*master);
}

}  // namespace

Outcome<void> check_journal_draft_attachment_access(sql::Connection& db, const AttachmentAccess& access,
                                                   std::string_view journal_entry_id) {
  auto status = read_journal_entry_status(db, access.tenant_id, journal_entry_id);
  if (!status) return std::unexpected(std::move(status.error()));
  if (*status != "draft") return std::unexpected(AccountingError::DocumentAlreadyPosted);
  auto creator = sql::query_optional_text(db,
                                          "SELECT actor_id FROM local_accounting_audit_events "
                                          "WHERE tenant_id = ?1 AND entry_id = ?2 AND event_type = 'journal.drafted' "
                                          "ORDER BY occurred_at ASC, id ASC LIMIT 1",
                                          access.tenant_id, journal_entry_id);
  if (!creator) return std::unexpected(receipt_store_failure());
  if (!*creator) return std::unexpected(kInvalid);
  return require_attachment_permission(access, **creator == access.user_id ? "book" : "review");
}

Outcome<void> check_journal_attachment_change_access(sql::Connection& db, const AttachmentAccess& access,
                                                    std::string_view journal_entry_id, bool after_posting) {
  if (!after_posting) return check_journal_draft_attachment_access(db, access, journal_entry_id);
  if (auto ok = require_attachment_permission(access, "book"); !ok) return ok;
  auto status = read_journal_entry_status(db, access.tenant_id, journal_entry_id);
  if (!status) return std::unexpected(std::move(status.error()));
  if (*status != "posted" && *status != "reversed")
    return std::unexpected(AccountingError::JournalAttachmentAppendNotAllowed);
  return {};
}

Outcome<void> require_journal_entry_for_attachments(sql::Connection& db, const AttachmentAccess& access,
                                                   std::string_view journal_entry_id, bool require_draft) {
  auto status = read_journal_entry_status(db, access.tenant_id, journal_entry_id);
  if (!status) return std::unexpected(std::move(status.error()));
  if (require_draft && *status != "draft") return std::unexpected(AccountingError::DocumentAlreadyPosted);
  return {};
}

Outcome<JournalAttachmentRow> store_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                      const AttachmentAccess& access,
                                                      std::string_view journal_entry_id,
                                                      std::string_view original_file_name, ByteView bytes,
                                                      bool after_posting) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = check_journal_attachment_change_access(db, access, journal_entry_id, after_posting); !ok)
    return std::unexpected(std::move(ok.error()));
  auto media_type = detect_attachment_media_type(bytes);
  if (!media_type) return std::unexpected(std::move(media_type.error()));
  auto name = sanitize_attachment_file_name(original_file_name);
  if (!name) return std::unexpected(std::move(name.error()));
  if (auto ok = ensure_attachment_store_directories(config.root); !ok) return std::unexpected(std::move(ok.error()));
  auto data_key = current_data_key(config, db, access.tenant_id);
  if (!data_key) return std::unexpected(std::move(data_key.error()));

  auto staged = seal_and_stage_receipt(config.root, *data_key, ReceiptOwner::JournalEntry, access.tenant_id,
                                       journal_entry_id, bytes);
  if (!staged) return std::unexpected(std::move(staged.error()));

  const std::string_view event_type =
      after_posting ? "journal_attachment.appended_after_posting.staged" : "journal_attachment.staged";
  const std::string stamp = rfc3339_utc_now();
  {
    auto tx = begin_attachment_transaction(db);
    if (!tx) return std::unexpected(std::move(tx.error()));  // the staging file stays for the start-up sweep
    auto inserted = insert_staged_receipt_row(db, ReceiptOwner::JournalEntry, access, journal_entry_id, *staged,
                                              *name, *media_type, static_cast<std::int64_t>(bytes.size()), stamp);
    if (inserted) inserted = insert_journal_event(db, access.tenant_id, journal_entry_id, access.user_id, event_type, stamp);
    if (inserted && !tx->commit()) inserted = std::unexpected(receipt_store_failure());
    if (!inserted) {
      tx->rollback();
      (void)remove_file_ignoring_missing(staged->staging);
      return std::unexpected(std::move(inserted.error()));
    }
  }
  auto row = load_journal_attachment_row(db, access.tenant_id, staged->attachment_id);
  if (!row)
    (void)take_back_journal_attachment(config.root, db, access.tenant_id, staged->attachment_id, staged->blob_id);
  return row;
}

Outcome<void> take_back_journal_attachment(const std::filesystem::path& root, sql::Connection& db,
                                          std::string_view tenant_id, std::string_view attachment_id,
                                          std::string_view blob_id) {
  // Files first: a row left behind without its file is never completed.
  auto staging = attachment_staging_path(root, blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  auto blob = attachment_blob_path(root, blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  if (auto ok = remove_file_ignoring_missing(*staging); !ok) return ok;
  if (auto ok = remove_file_ignoring_missing(*blob); !ok) return ok;
  auto deleted = sql::execute(db,
                              "DELETE FROM local_journal_entry_attachments WHERE attachment_id = ?1 AND tenant_id = ?2 "
                              "AND blob_id = ?3 AND storage_status IN ('staged', 'ready')",
                              attachment_id, tenant_id, blob_id);
  if (!deleted) return std::unexpected(receipt_store_failure());
  return {};
}

Outcome<JournalAttachmentRow> commit_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                       const AttachmentAccess& access,
                                                       std::string_view attachment_id, bool after_posting) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  auto row = load_journal_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (auto ok = check_journal_attachment_change_access(db, access, row->owner_id, after_posting); !ok)
    return std::unexpected(std::move(ok.error()));
  if (row->storage_status == kReady) return row;
  if (row->storage_status != kStaged) return std::unexpected(kInvalid);
  auto staging = attachment_staging_path(config.root, row->blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  auto blob = attachment_blob_path(config.root, row->blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  // From here on a failure answers an error, so it takes the receipt back:
  // left staged, the next start would complete it behind the caller's back
  // and a retry would make a duplicate.
  auto taken_back = [&](Failure failure) {
    (void)take_back_journal_attachment(config.root, db, access.tenant_id, row->attachment_id, row->blob_id);
    return std::unexpected(std::move(failure));
  };
  if (auto ok = verify_journal_attachment_file(*config.key_provider, db, *row, *staging); !ok)
    return taken_back(ok.error());
  if (auto ok = promote_staged_journal_attachment(db, *row, *staging, *blob); !ok) return taken_back(ok.error());
  auto ready = load_journal_attachment_row(db, access.tenant_id, attachment_id);
  if (!ready) return taken_back(ready.error());
  if (auto ok = insert_journal_event(db, access.tenant_id, ready->owner_id, access.user_id,
                                     after_posting ? "journal_attachment.appended_after_posting"
                                                   : "journal_attachment.ready",
                                     rfc3339_utc_now());
      !ok)
    return taken_back(ok.error());
  return ready;
}

Outcome<Bytes> read_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                      const AttachmentAccess& access, std::string_view journal_entry_id,
                                      std::string_view attachment_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_attachment_permission(access, "read"); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_journal_entry_for_attachments(db, access, journal_entry_id, false); !ok) return std::unexpected(std::move(ok.error()));

  if (attachment_id.size() >= kLinkedCreditorPrefix.size() && attachment_id.starts_with(kLinkedCreditorPrefix)) {
    const std::string_view creditor_id = attachment_id.substr(kLinkedCreditorPrefix.size());
    auto linked = load_linked_creditor_attachment_for_journal_entry(db, access.tenant_id, creditor_id,
                                                                    journal_entry_id);
    if (!linked) return std::unexpected(std::move(linked.error()));
    return read_creditor_attachment(config, db, access, linked->owner_id, creditor_id);
  }

  auto row = load_journal_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (row->owner_id != journal_entry_id) return std::unexpected(AccountingError::CrossTenantReference);
  if (row->storage_status != kReady) return std::unexpected(kInvalid);
  auto blob = attachment_blob_path(config.root, row->blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  return decrypt_journal_attachment_blob(*config.key_provider, db, *row, *blob);
}

Outcome<std::vector<AttachmentSummary>> list_journal_attachments(const AttachmentStoreConfig& config,
                                                                sql::Connection& db, const AttachmentAccess& access,
                                                                std::string_view journal_entry_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_attachment_permission(access, "read"); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_journal_entry_for_attachments(db, access, journal_entry_id, false); !ok) return std::unexpected(std::move(ok.error()));

  static const std::string own_sql = "SELECT " + journal_row_columns("") +
                                     " FROM local_journal_entry_attachments WHERE tenant_id = ?1 AND "
                                     "journal_entry_id = ?2 AND storage_status = 'ready' "
                                     "ORDER BY created_at, attachment_id";
  auto st = db.prepare(own_sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(access.tenant_id, journal_entry_id);
  auto rows = collect_rows<JournalAttachmentRow>(*st, 0);
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<AttachmentSummary> out;
  for (const auto& row : *rows) out.push_back(summarize_journal_attachment(row));
  auto linked = load_linked_creditor_attachments_for_journal_entry(db, access.tenant_id, journal_entry_id);
  if (!linked) return std::unexpected(std::move(linked.error()));
  for (auto& s : summarize_linked_creditor_attachments(*linked, journal_entry_id)) out.push_back(std::move(s));
  return out;
}

Outcome<void> request_journal_attachment_removal(const AttachmentStoreConfig& config, sql::Connection& db,
                                                const AttachmentAccess& access, std::string_view journal_entry_id,
                                                std::string_view attachment_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return ok;
  if (auto ok = check_journal_draft_attachment_access(db, access, journal_entry_id); !ok) return ok;
  auto row = load_journal_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (row->owner_id != journal_entry_id || row->storage_status != kReady)
    return std::unexpected(AccountingError::DocumentAlreadyPosted);

  const std::string cleanup_id = new_attachment_identifier();
  const std::string stamp = rfc3339_utc_now();
  {
    auto tx = begin_attachment_transaction(db);
    if (!tx) return std::unexpected(std::move(tx.error()));
    if (!sql::execute(db,
                      "INSERT INTO local_journal_attachment_cleanup_pending "
                      "(cleanup_id, tenant_id, journal_entry_id, requested_by, requested_at, reason) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, 'draft_attachment_removed')",
                      cleanup_id, access.tenant_id, journal_entry_id, access.user_id, stamp))
      return std::unexpected(receipt_store_failure());
    if (!sql::execute(db,
                      "INSERT INTO local_journal_attachment_cleanup_items "
                      "(cleanup_id, tenant_id, journal_entry_id, attachment_id, blob_id) VALUES (?1, ?2, ?3, ?4, ?5)",
                      cleanup_id, access.tenant_id, journal_entry_id, row->attachment_id, row->blob_id))
      return std::unexpected(receipt_store_failure());
    auto changed = sql::execute(db,
                                "UPDATE local_journal_entry_attachments SET storage_status = 'cleanup_pending', "
                                "updated_at = ?1 WHERE attachment_id = ?2 AND tenant_id = ?3 "
                                "AND journal_entry_id = ?4 AND storage_status = 'ready'",
                                stamp, row->attachment_id, access.tenant_id, journal_entry_id);
    if (!changed) return std::unexpected(receipt_store_failure());
    if (*changed != 1) return std::unexpected(kInvalid);
    if (auto ok = insert_journal_event(db, access.tenant_id, journal_entry_id, access.user_id,
                                       "journal_attachment.remove_requested", stamp);
        !ok)
      return ok;
    if (!tx->commit()) return std::unexpected(receipt_store_failure());
  }
  // The removal is decided: files and rows that cannot go now go at the next
  // start, whose sweep finishes every pending clean-up.
  (void)finish_journal_attachment_removal(config.root, db, access, *row, cleanup_id);
  return {};
}

Outcome<void> finish_journal_attachment_removal(const std::filesystem::path& root, sql::Connection& db,
                                               const AttachmentAccess& access, const JournalAttachmentRow& row,
                                               std::string_view cleanup_id) {
  auto staging = attachment_staging_path(root, row.blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  if (auto ok = remove_file_ignoring_missing(*staging); !ok) return ok;
  auto blob = attachment_blob_path(root, row.blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  if (auto ok = remove_file_ignoring_missing(*blob); !ok) return ok;

  auto tx = begin_attachment_transaction(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  if (!sql::execute(db,
                    "DELETE FROM local_journal_attachment_cleanup_items "
                    "WHERE cleanup_id = ?1 AND attachment_id = ?2 AND blob_id = ?3",
                    cleanup_id, row.attachment_id, row.blob_id))
    return std::unexpected(receipt_store_failure());
  auto deleted = sql::execute(db,
                              "DELETE FROM local_journal_entry_attachments WHERE attachment_id = ?1 AND tenant_id = ?2 "
                              "AND journal_entry_id = ?3 AND blob_id = ?4 AND storage_status = 'cleanup_pending'",
                              row.attachment_id, row.tenant_id, row.owner_id, row.blob_id);
  if (!deleted) return std::unexpected(receipt_store_failure());
  if (*deleted != 1) return std::unexpected(kInvalid);
  if (!sql::execute(db,
                    "DELETE FROM local_journal_attachment_cleanup_pending WHERE cleanup_id = ?1 AND tenant_id = ?2 "
                    "AND journal_entry_id = ?3 AND NOT EXISTS "
                    "(SELECT 1 FROM local_journal_attachment_cleanup_items WHERE cleanup_id = ?1)",
                    cleanup_id, row.tenant_id, row.owner_id))
    return std::unexpected(receipt_store_failure());
  if (auto ok = insert_journal_event(db, row.tenant_id, row.owner_id, access.user_id, "journal_attachment.removed",
                                     rfc3339_utc_now());
      !ok)
    return ok;
  if (!tx->commit()) return std::unexpected(receipt_store_failure());
  return {};
}

Outcome<void> export_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                       const AttachmentAccess& access, std::string_view journal_entry_id,
                                       std::string_view attachment_id, const std::filesystem::path& target) {
  auto plain = read_journal_attachment(config, db, access, journal_entry_id, attachment_id);
  if (!plain) return std::unexpected(std::move(plain.error()));
  return export_plain_receipt(config.root, db, access, kJournalExportAudit, journal_entry_id, attachment_id, *plain,
                              target);
}

Outcome<PreparedJournalAttachments> store_new_journal_entry_attachments(const AttachmentStoreConfig& config,
                                                                       sql::Connection& db,
                                                                       const AttachmentAccess& access,
                                                                       std::string_view journal_entry_id,
                                                                       const std::vector<NewJournalReceipt>& receipts) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = require_attachment_permission(access, "book"); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = validate_blob_id(journal_entry_id); !ok) return std::unexpected(std::move(ok.error()));
  if (receipts.empty()) return PreparedJournalAttachments{};
  for (const auto& r : receipts) {
    if (auto ok = detect_attachment_media_type(r.bytes); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = sanitize_attachment_file_name(r.original_file_name); !ok) return std::unexpected(std::move(ok.error()));
  }
  if (auto ok = ensure_attachment_store_directories(config.root); !ok) return std::unexpected(std::move(ok.error()));
  auto data_key = current_data_key(config, db, access.tenant_id);
  if (!data_key) return std::unexpected(std::move(data_key.error()));

  std::vector<PreparedJournalAttachment> records;
  std::vector<std::filesystem::path> staging_paths, blob_paths;
  auto delete_all = [&] {
    for (const auto& p : staging_paths) (void)remove_file_ignoring_missing(p);
    for (const auto& p : blob_paths) (void)remove_file_ignoring_missing(p);
  };

  for (const auto& r : receipts) {
    auto media_type = detect_attachment_media_type(r.bytes);
    auto name = sanitize_attachment_file_name(r.original_file_name);
    if (!media_type || !name) {
      delete_all();
      return std::unexpected(!media_type ? media_type.error() : name.error());
    }
    PreparedJournalAttachment rec;
    rec.attachment_id = new_attachment_identifier();
    rec.blob_id = new_attachment_identifier();
    const Bytes aad = build_journal_attachment_aad(access.tenant_id, journal_entry_id, rec.attachment_id,
                                                   rec.blob_id, kCurrentKeyVersion);
    auto sealed = seal_receipt(*data_key, r.bytes, aad);
    if (!sealed) {
      delete_all();
      return std::unexpected(std::move(sealed.error()));
    }
    auto staging = attachment_staging_path(config.root, rec.blob_id);
    auto blob = attachment_blob_path(config.root, rec.blob_id);
    if (!staging || !blob) {
      delete_all();
      return std::unexpected(kInvalid);
    }
    if (!create_new_file_with(*staging, sealed->sealed)) {
      note_storage_cause_from_errno(errno);  // still the failed call's
      (void)remove_file_ignoring_missing(*staging);
      delete_all();
      return std::unexpected(kInvalid);
    }
    rec.original_file_name = std::move(*name);
    rec.media_type = std::string(*media_type);
    rec.plaintext_size = static_cast<std::int64_t>(r.bytes.size());
    rec.crypto_version = kCryptoVersion;
    rec.key_version = kCurrentKeyVersion;
    rec.nonce = std::move(sealed->nonce);
    rec.plaintext_sha256.assign(sealed->sha256.begin(), sealed->sha256.end());
    records.push_back(std::move(rec));
    staging_paths.push_back(std::move(*staging));
    blob_paths.push_back(std::move(*blob));
  }
  data_key->clear();

  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!move_file_replacing(staging_paths[i], blob_paths[i]) || !sync_file_to_disk(blob_paths[i])) {
      delete_all();
      return std::unexpected(kInvalid);
    }
  }
  if (!is_existing_directory(config.root / "blobs")) {
    delete_all();
    return std::unexpected(kInvalid);
  }
  crash_point("journal-posting-receipts-moved");
  return PreparedJournalAttachments(std::move(records), std::move(blob_paths));
}

}  // namespace vt::attachments
