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

template <class T>
std::unexpected<AccountingError> fail(const Result<T>& r) {
  return std::unexpected(r.error());
}

}  // namespace

Result<void> insert_journal_event(sql::Connection& db, std::string_view tenant_id, std::string_view entry_id,
                                  std::string_view actor_id, std::string_view event_type,
                                  std::string_view occurred_at) {
  auto r = sql::execute(db,
                        "INSERT INTO local_accounting_audit_events "
                        "(id, tenant_id, entry_id, actor_id, event_type, details, occurred_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6)",
                        new_attachment_identifier(), tenant_id, entry_id, actor_id, event_type, occurred_at);
  if (!r) return std::unexpected(kInvalid);
  return {};
}

namespace {

// The data key of the tenant's current key version; created on first use.
Result<SecretBytes> current_data_key(const AttachmentStoreConfig& config, sql::Connection& db,
                                     std::string_view tenant_id) {
  auto master = ensure_attachment_master_key(*config.key_provider, db, tenant_id, kCurrentKeyVersion);
  if (!master) return fail(master);
  return derive_attachment_data_key(*master);
}

}  // namespace

Result<void> check_journal_draft_attachment_access(sql::Connection& db, const AttachmentAccess& access,
                                                   std::string_view journal_entry_id) {
  auto status = read_journal_entry_status(db, access.tenant_id, journal_entry_id);
  if (!status) return fail(status);
  if (*status != "draft") return std::unexpected(AccountingError::DocumentAlreadyPosted);
  auto creator = sql::query_optional_text(db,
                                          "SELECT actor_id FROM local_accounting_audit_events "
                                          "WHERE tenant_id = ?1 AND entry_id = ?2 AND event_type = 'journal.drafted' "
                                          "ORDER BY occurred_at ASC, id ASC LIMIT 1",
                                          access.tenant_id, journal_entry_id);
  if (!creator || !*creator) return std::unexpected(kInvalid);
  return require_attachment_permission(access, **creator == access.user_id ? "book" : "review");
}

Result<void> check_journal_attachment_change_access(sql::Connection& db, const AttachmentAccess& access,
                                                    std::string_view journal_entry_id, bool after_posting) {
  if (!after_posting) return check_journal_draft_attachment_access(db, access, journal_entry_id);
  if (auto ok = require_attachment_permission(access, "book"); !ok) return ok;
  auto status = read_journal_entry_status(db, access.tenant_id, journal_entry_id);
  if (!status) return fail(status);
  if (*status != "posted" && *status != "reversed")
    return std::unexpected(AccountingError::JournalAttachmentAppendNotAllowed);
  return {};
}

Result<void> require_journal_entry_for_attachments(sql::Connection& db, const AttachmentAccess& access,
                                                   std::string_view journal_entry_id, bool require_draft) {
  auto status = read_journal_entry_status(db, access.tenant_id, journal_entry_id);
  if (!status) return fail(status);
  if (require_draft && *status != "draft") return std::unexpected(AccountingError::DocumentAlreadyPosted);
  return {};
}

Result<JournalAttachmentRow> store_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                      const AttachmentAccess& access,
                                                      std::string_view journal_entry_id,
                                                      std::string_view original_file_name, ByteView bytes,
                                                      bool after_posting) {
  if (auto ok = validate_attachment_store_config(config); !ok) return fail(ok);
  if (auto ok = check_journal_attachment_change_access(db, access, journal_entry_id, after_posting); !ok)
    return fail(ok);
  auto media_type = detect_attachment_media_type(bytes);
  if (!media_type) return fail(media_type);
  auto name = sanitize_attachment_file_name(original_file_name);
  if (!name) return fail(name);
  if (auto ok = ensure_attachment_store_directories(config.root); !ok) return fail(ok);
  auto data_key = current_data_key(config, db, access.tenant_id);
  if (!data_key) return fail(data_key);

  auto staged = seal_and_stage_receipt(config.root, *data_key, ReceiptOwner::JournalEntry, access.tenant_id,
                                       journal_entry_id, bytes);
  if (!staged) return fail(staged);

  const std::string_view event_type =
      after_posting ? "journal_attachment.appended_after_posting.staged" : "journal_attachment.staged";
  const std::string stamp = rfc3339_utc_now();
  {
    auto tx = begin_attachment_transaction(db);
    if (!tx) return fail(tx);  // the staging file stays for the start-up sweep
    bool ok = insert_staged_receipt_row(db, ReceiptOwner::JournalEntry, access, journal_entry_id, *staged, *name,
                                        *media_type, static_cast<std::int64_t>(bytes.size()), stamp)
                  .has_value();
    if (ok) ok = insert_journal_event(db, access.tenant_id, journal_entry_id, access.user_id, event_type, stamp).has_value();
    if (ok) ok = tx->commit().has_value();
    if (!ok) {
      tx->rollback();
      (void)remove_file_ignoring_missing(staged->staging);
      return std::unexpected(kInvalid);
    }
  }
  auto row = load_journal_attachment_row(db, access.tenant_id, staged->attachment_id);
  if (!row)
    (void)take_back_journal_attachment(config.root, db, access.tenant_id, staged->attachment_id, staged->blob_id);
  return row;
}

Result<void> take_back_journal_attachment(const std::filesystem::path& root, sql::Connection& db,
                                          std::string_view tenant_id, std::string_view attachment_id,
                                          std::string_view blob_id) {
  // Files first: a row left behind without its file is never completed.
  auto staging = attachment_staging_path(root, blob_id);
  if (!staging) return fail(staging);
  auto blob = attachment_blob_path(root, blob_id);
  if (!blob) return fail(blob);
  if (auto ok = remove_file_ignoring_missing(*staging); !ok) return ok;
  if (auto ok = remove_file_ignoring_missing(*blob); !ok) return ok;
  auto deleted = sql::execute(db,
                              "DELETE FROM local_journal_entry_attachments WHERE attachment_id = ?1 AND tenant_id = ?2 "
                              "AND blob_id = ?3 AND storage_status IN ('staged', 'ready')",
                              attachment_id, tenant_id, blob_id);
  if (!deleted) return std::unexpected(kInvalid);
  return {};
}

Result<JournalAttachmentRow> commit_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                       const AttachmentAccess& access,
                                                       std::string_view attachment_id, bool after_posting) {
  if (auto ok = validate_attachment_store_config(config); !ok) return fail(ok);
  auto row = load_journal_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return fail(row);
  if (auto ok = check_journal_attachment_change_access(db, access, row->owner_id, after_posting); !ok)
    return fail(ok);
  if (row->storage_status == kReady) return row;
  if (row->storage_status != kStaged) return std::unexpected(kInvalid);
  auto staging = attachment_staging_path(config.root, row->blob_id);
  if (!staging) return fail(staging);
  auto blob = attachment_blob_path(config.root, row->blob_id);
  if (!blob) return fail(blob);
  // From here on a failure answers an error, so it takes the receipt back:
  // left staged, the next start would complete it behind the caller's back
  // and a retry would make a duplicate.
  auto taken_back = [&](AccountingError kind) {
    (void)take_back_journal_attachment(config.root, db, access.tenant_id, row->attachment_id, row->blob_id);
    return std::unexpected(kind);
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

Result<Bytes> read_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                      const AttachmentAccess& access, std::string_view journal_entry_id,
                                      std::string_view attachment_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return fail(ok);
  if (auto ok = require_attachment_permission(access, "read"); !ok) return fail(ok);
  if (auto ok = require_journal_entry_for_attachments(db, access, journal_entry_id, false); !ok) return fail(ok);

  if (attachment_id.size() >= kLinkedCreditorPrefix.size() && attachment_id.starts_with(kLinkedCreditorPrefix)) {
    const std::string_view creditor_id = attachment_id.substr(kLinkedCreditorPrefix.size());
    auto linked = load_linked_creditor_attachment_for_journal_entry(db, access.tenant_id, creditor_id,
                                                                    journal_entry_id);
    if (!linked) return fail(linked);
    return read_creditor_attachment(config, db, access, linked->owner_id, creditor_id);
  }

  auto row = load_journal_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return fail(row);
  if (row->owner_id != journal_entry_id) return std::unexpected(AccountingError::CrossTenantReference);
  if (row->storage_status != kReady) return std::unexpected(kInvalid);
  auto blob = attachment_blob_path(config.root, row->blob_id);
  if (!blob) return fail(blob);
  return decrypt_journal_attachment_blob(*config.key_provider, db, *row, *blob);
}

Result<std::vector<AttachmentSummary>> list_journal_attachments(const AttachmentStoreConfig& config,
                                                                sql::Connection& db, const AttachmentAccess& access,
                                                                std::string_view journal_entry_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return fail(ok);
  if (auto ok = require_attachment_permission(access, "read"); !ok) return fail(ok);
  if (auto ok = require_journal_entry_for_attachments(db, access, journal_entry_id, false); !ok) return fail(ok);

  static const std::string own_sql = "SELECT " + journal_row_columns("") +
                                     " FROM local_journal_entry_attachments WHERE tenant_id = ?1 AND "
                                     "journal_entry_id = ?2 AND storage_status = 'ready' "
                                     "ORDER BY created_at, attachment_id";
  auto st = db.prepare(own_sql);
  if (!st) return std::unexpected(kInvalid);
  st->bind_all(access.tenant_id, journal_entry_id);
  auto rows = collect_rows<JournalAttachmentRow>(*st, 0);
  if (!rows) return fail(rows);
  std::vector<AttachmentSummary> out;
  for (const auto& row : *rows) out.push_back(summarize_journal_attachment(row));
  auto linked = load_linked_creditor_attachments_for_journal_entry(db, access.tenant_id, journal_entry_id);
  if (!linked) return fail(linked);
  for (auto& s : summarize_linked_creditor_attachments(*linked, journal_entry_id)) out.push_back(std::move(s));
  return out;
}

Result<void> request_journal_attachment_removal(const AttachmentStoreConfig& config, sql::Connection& db,
                                                const AttachmentAccess& access, std::string_view journal_entry_id,
                                                std::string_view attachment_id) {
  if (auto ok = validate_attachment_store_config(config); !ok) return ok;
  if (auto ok = check_journal_draft_attachment_access(db, access, journal_entry_id); !ok) return ok;
  auto row = load_journal_attachment_row(db, access.tenant_id, attachment_id);
  if (!row) return fail(row);
  if (row->owner_id != journal_entry_id || row->storage_status != kReady)
    return std::unexpected(AccountingError::DocumentAlreadyPosted);

  const std::string cleanup_id = new_attachment_identifier();
  const std::string stamp = rfc3339_utc_now();
  {
    auto tx = begin_attachment_transaction(db);
    if (!tx) return fail(tx);
    bool ok = sql::execute(db,
                           "INSERT INTO local_journal_attachment_cleanup_pending "
                           "(cleanup_id, tenant_id, journal_entry_id, requested_by, requested_at, reason) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, 'draft_attachment_removed')",
                           cleanup_id, access.tenant_id, journal_entry_id, access.user_id, stamp)
                  .has_value();
    if (ok)
      ok = sql::execute(db,
                        "INSERT INTO local_journal_attachment_cleanup_items "
                        "(cleanup_id, tenant_id, journal_entry_id, attachment_id, blob_id) VALUES (?1, ?2, ?3, ?4, ?5)",
                        cleanup_id, access.tenant_id, journal_entry_id, row->attachment_id, row->blob_id)
               .has_value();
    if (ok) {
      auto changed = sql::execute(db,
                                  "UPDATE local_journal_entry_attachments SET storage_status = 'cleanup_pending', "
                                  "updated_at = ?1 WHERE attachment_id = ?2 AND tenant_id = ?3 "
                                  "AND journal_entry_id = ?4 AND storage_status = 'ready'",
                                  stamp, row->attachment_id, access.tenant_id, journal_entry_id);
      ok = changed && *changed == 1;
    }
    if (ok)
      ok = insert_journal_event(db, access.tenant_id, journal_entry_id, access.user_id,
                                "journal_attachment.remove_requested", stamp)
               .has_value();
    if (ok) ok = tx->commit().has_value();
    if (!ok) return std::unexpected(kInvalid);
  }
  // The removal is decided: files and rows that cannot go now go at the next
  // start, whose sweep finishes every pending clean-up.
  (void)finish_journal_attachment_removal(config.root, db, access, *row, cleanup_id);
  return {};
}

Result<void> finish_journal_attachment_removal(const std::filesystem::path& root, sql::Connection& db,
                                               const AttachmentAccess& access, const JournalAttachmentRow& row,
                                               std::string_view cleanup_id) {
  auto staging = attachment_staging_path(root, row.blob_id);
  if (!staging) return fail(staging);
  if (auto ok = remove_file_ignoring_missing(*staging); !ok) return ok;
  auto blob = attachment_blob_path(root, row.blob_id);
  if (!blob) return fail(blob);
  if (auto ok = remove_file_ignoring_missing(*blob); !ok) return ok;

  auto tx = begin_attachment_transaction(db);
  if (!tx) return fail(tx);
  if (!sql::execute(db,
                    "DELETE FROM local_journal_attachment_cleanup_items "
                    "WHERE cleanup_id = ?1 AND attachment_id = ?2 AND blob_id = ?3",
                    cleanup_id, row.attachment_id, row.blob_id))
    return std::unexpected(kInvalid);
  auto deleted = sql::execute(db,
                              "DELETE FROM local_journal_entry_attachments WHERE attachment_id = ?1 AND tenant_id = ?2 "
                              "AND journal_entry_id = ?3 AND blob_id = ?4 AND storage_status = 'cleanup_pending'",
                              row.attachment_id, row.tenant_id, row.owner_id, row.blob_id);
  if (!deleted || *deleted != 1) return std::unexpected(kInvalid);
  if (!sql::execute(db,
                    "DELETE FROM local_journal_attachment_cleanup_pending WHERE cleanup_id = ?1 AND tenant_id = ?2 "
                    "AND journal_entry_id = ?3 AND NOT EXISTS "
                    "(SELECT 1 FROM local_journal_attachment_cleanup_items WHERE cleanup_id = ?1)",
                    cleanup_id, row.tenant_id, row.owner_id))
    return std::unexpected(kInvalid);
  if (auto ok = insert_journal_event(db, row.tenant_id, row.owner_id, access.user_id, "journal_attachment.removed",
                                     rfc3339_utc_now());
      !ok)
    return ok;
  if (!tx->commit()) return std::unexpected(kInvalid);
  return {};
}

Result<void> export_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                       const AttachmentAccess& access, std::string_view journal_entry_id,
                                       std::string_view attachment_id, const std::filesystem::path& target) {
  auto plain = read_journal_attachment(config, db, access, journal_entry_id, attachment_id);
  if (!plain) return fail(plain);
  return export_plain_receipt(config.root, db, access, kJournalExportAudit, journal_entry_id, attachment_id, *plain,
                              target);
}

Result<PreparedJournalAttachments> store_new_journal_entry_attachments(const AttachmentStoreConfig& config,
                                                                       sql::Connection& db,
                                                                       const AttachmentAccess& access,
                                                                       std::string_view journal_entry_id,
                                                                       const std::vector<NewJournalReceipt>& receipts) {
  if (auto ok = validate_attachment_store_config(config); !ok) return fail(ok);
  if (auto ok = require_attachment_permission(access, "book"); !ok) return fail(ok);
  if (auto ok = validate_blob_id(journal_entry_id); !ok) return fail(ok);
  if (receipts.empty()) return PreparedJournalAttachments{};
  for (const auto& r : receipts) {
    if (auto ok = detect_attachment_media_type(r.bytes); !ok) return fail(ok);
    if (auto ok = sanitize_attachment_file_name(r.original_file_name); !ok) return fail(ok);
  }
  if (auto ok = ensure_attachment_store_directories(config.root); !ok) return fail(ok);
  auto data_key = current_data_key(config, db, access.tenant_id);
  if (!data_key) return fail(data_key);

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
      return fail(sealed);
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
