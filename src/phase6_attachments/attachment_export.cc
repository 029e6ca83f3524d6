#include "phase6_attachments/attachment_export.h"

#include <cerrno>
#include <string>

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_files.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/storage_cause.h"

namespace vt::attachments {
namespace {

constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;

// Where an export's plain temporary copy lies while it is written: the
// target folder is recorded under the export's audit id, the file's name is
// built from that id, so a sweep never deletes anything else.
std::filesystem::path export_records_folder(const std::filesystem::path& root) { return root / "exports"; }
std::filesystem::path export_temporary_path(const std::filesystem::path& folder, std::string_view audit_id) {
  return folder / (".vantorine-export-" + std::string(audit_id) + ".partial");
}

// Audit ids are random and unique across both export tables.
void mark_export_failed(sql::Connection& db, std::string_view table, std::string_view audit_id) {
  (void)sql::execute(db,
                     "UPDATE " + std::string(table) +
                         " SET export_status = 'failed' WHERE audit_id = ?1 AND export_status = 'prepared'",
                     audit_id);
}

}  // namespace

bool export_target_is_free(const std::filesystem::path& target) {
  return is_existing_directory(target.parent_path()) && !path_entry_exists(target);
}

Outcome<void> export_plain_receipt(const std::filesystem::path& store_root, sql::Connection& db,
                                  const AttachmentAccess& access, const ExportAuditTable& audit,
                                  std::string_view owner_id, std::string_view attachment_id, ByteView plain,
                                  const std::filesystem::path& target) {
  // A plain copy left by an export that ended abruptly goes first.
  (void)sweep_interrupted_exports(store_root, db);
  const std::string audit_id = new_attachment_identifier();
  const std::string stamp = rfc3339_utc_now();
  if (!export_target_is_free(target)) return std::unexpected(kInvalid);
  const std::string table(audit.table);
  if (!sql::execute(db,
                    "INSERT INTO " + table + " (audit_id, tenant_id, " + std::string(audit.owner_column) +
                        ", attachment_id, actor_id, event_type, export_status, occurred_at, completed_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'prepared', ?7, NULL)",
                    audit_id, access.tenant_id, owner_id, attachment_id, access.user_id, audit.event_type, stamp))
    return std::unexpected(receipt_store_failure());

  // The plain copy appears under the target name only whole and flushed, and
  // never replaces a file that appeared there meanwhile.
  const std::filesystem::path folder = target.parent_path();
  const std::filesystem::path temp = export_temporary_path(folder, audit_id);
  const std::filesystem::path record = export_records_folder(store_root) / audit_id;
  const std::string folder_text = folder.string();
  if (!create_private_directories(record.parent_path()) ||
      !write_file_atomically(record,
                             ByteView{reinterpret_cast<const std::uint8_t*>(folder_text.data()), folder_text.size()},
                             ReplaceMode::NoReplace)) {
    note_storage_cause_from_errno(errno);
    mark_export_failed(db, table, audit_id);
    return std::unexpected(kInvalid);
  }
  bool written = create_new_file_with(temp, plain).has_value();
  if (!written) note_storage_cause_from_errno(errno);
  crash_point("journal-attachment-export-copy-written");
  bool renamed = written && rename_no_replace(temp, target).has_value();
  // A copy whose folder entry is not on disk is no export.
  if (renamed && !sync_directory(folder)) {
    (void)remove_file_ignoring_missing(target);
    renamed = false;
  }
  if (!renamed) {
    (void)remove_file_ignoring_missing(temp);
    (void)remove_file_ignoring_missing(record);
    mark_export_failed(db, table, audit_id);
    return std::unexpected(kInvalid);
  }
  (void)remove_file_ignoring_missing(record);
  auto completed = sql::execute(db,
                                "UPDATE " + table + " SET export_status = 'completed', completed_at = ?1 "
                                "WHERE audit_id = ?2 AND export_status = 'prepared'",
                                rfc3339_utc_now(), audit_id);
  if (!completed || *completed != 1) {
    (void)remove_file_ignoring_missing(target);
    return completed ? std::unexpected(Failure(kInvalid)) : std::unexpected(receipt_store_failure());
  }
  return {};
}

std::int64_t sweep_interrupted_exports(const std::filesystem::path& store_root, sql::Connection& db) {
  std::int64_t swept = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(export_records_folder(store_root), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string audit_id = it->path().filename().string();
    if (!validate_blob_id(audit_id)) continue;
    auto folder = read_file_bytes(it->path());
    if (!folder) continue;
    const auto temp = export_temporary_path(std::string(folder->begin(), folder->end()), audit_id);
    if (!remove_file_ignoring_missing(temp)) continue;  // tried again next time
    mark_export_failed(db, kJournalExportAudit.table, audit_id);
    mark_export_failed(db, kCreditorExportAudit.table, audit_id);
    if (remove_file_ignoring_missing(it->path())) ++swept;
  }
  return swept;
}

}  // namespace vt::attachments
