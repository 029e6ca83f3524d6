#include "phase6_attachments/attachment_export.h"

#include "phase6_attachments/attachment_files.h"
#include "shared/files.h"

namespace vt::attachments {

bool export_target_is_free(const std::filesystem::path& target) {
  return is_existing_directory(target.parent_path()) && !path_entry_exists(target);
}

Result<void> place_plain_export(const std::filesystem::path& target, ByteView plain) {
  const std::filesystem::path folder = target.parent_path();
  const std::filesystem::path temp = folder / (".vantorine-export-" + new_attachment_identifier() + ".partial");
  bool written = create_new_file_with(temp, plain).has_value();
  if (written) written = rename_no_replace(temp, target).has_value();
  if (!written) {
    (void)remove_file_ignoring_missing(temp);
    return std::unexpected(AccountingError::AttachmentStorageInvalid);
  }
  sync_directory(folder);
  return {};
}

Result<void> export_plain_receipt(sql::Connection& db, const AttachmentAccess& access, const ExportAuditTable& audit,
                                  std::string_view owner_id, std::string_view attachment_id, ByteView plain,
                                  const std::filesystem::path& target) {
  constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;
  const std::string audit_id = new_attachment_identifier();
  const std::string stamp = rfc3339_utc_now();
  if (!export_target_is_free(target)) return std::unexpected(kInvalid);
  const std::string table(audit.table);
  if (!sql::execute(db,
                    "INSERT INTO " + table + " (audit_id, tenant_id, " + std::string(audit.owner_column) +
                        ", attachment_id, actor_id, event_type, export_status, occurred_at, completed_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'prepared', ?7, NULL)",
                    audit_id, access.tenant_id, owner_id, attachment_id, access.user_id, audit.event_type, stamp))
    return std::unexpected(kInvalid);
  if (!place_plain_export(target, plain)) {
    (void)sql::execute(
        db, "UPDATE " + table + " SET export_status = 'failed' WHERE audit_id = ?1 AND export_status = 'prepared'",
        audit_id);
    return std::unexpected(kInvalid);
  }
  auto completed = sql::execute(db,
                                "UPDATE " + table + " SET export_status = 'completed', completed_at = ?1 "
                                "WHERE audit_id = ?2 AND export_status = 'prepared'",
                                rfc3339_utc_now(), audit_id);
  if (!completed || *completed != 1) {
    (void)remove_file_ignoring_missing(target);
    return std::unexpected(kInvalid);
  }
  return {};
}

}  // namespace vt::attachments
