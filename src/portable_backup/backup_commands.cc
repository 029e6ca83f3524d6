#include "portable_backup/backup_commands.h"

#include <chrono>

#include "commands/store_command.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/backup_writer.h"
#include "shared/file_name.h"
#include "shared/storage_cause_answer.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt::backup {

std::string local_database_locked_error() { return "Lokale Datenbank ist gesperrt."; }

std::string default_backup_file_name(std::string_view tenant_display_name) {
  return sanitize_file_name_component(tenant_display_name, utc_date_text(now()));
}

Outcome<Json> create_local_portable_backup(AppHandle& app, AppState& state, CreateLocalPortableBackupInput request) {
  if (!request.acknowledge_unencrypted) return std::unexpected(Failure(kAcknowledgeUnencryptedText));
  struct Chosen {
    std::string tenant_id;
    std::string display_name;
  };
  auto before = with_session(state, kBackupRequirement, [](Session& session) -> Outcome<Chosen> {
    return Chosen{session.tenant_id(), session.workspace.tenant().display_name};
  });
  if (!before) return std::unexpected(std::move(before.error()));
  // The dialog waits for the user: never while the store lock is held.
  FileDialogRequest dialog;
  dialog.kind = FileDialogRequest::Kind::Save;
  dialog.title = "Vantorine-Sicherung speichern";
  dialog.default_file_name = default_backup_file_name(before->display_name);
  dialog.filters = {{"Vantorine-Sicherungen (*.vtbackup)", {"vtbackup"}}};
  dialog.confirm_overwrite = false;
  const FileDialogResult chosen = app.file_dialog(dialog);
  if (chosen.is_failed()) return std::unexpected(Failure(kBackupDialogFailedText));
  if (!chosen.is_chosen()) return Json(nullptr);
  const std::string& text = chosen.path.native();
  if (text.size() >= kMaxDialogPathBytes || text.find('\0') != std::string::npos)
    return std::unexpected(Failure(kBackupPathInvalidText));
  if (!is_absolute_path(chosen.path) || !has_extension(chosen.path, kBackupExtension))
    return std::unexpected(Failure(kBackupExtensionText));
  const std::string operation_id = new_uuid_v4();
  return with_session(state, kBackupRequirement, [&](Session& session) -> Outcome<Json> {
    // The workspace may have changed while the dialog was open.
    if (session.tenant_id() != before->tenant_id) return std::unexpected(Failure(kTenantChangedText));
    const auto config = attachments::configure_attachment_store(session.store.data_dir);
    auto summary = write_portable_backup(session.store, config, session.tenant_id(), chosen.path, {&app, operation_id});
    if (!summary) return std::unexpected(std::move(summary.error()));
    return Json(export_summary_json(*summary));
  });
}

Outcome<Json> get_local_portable_backup_export_summary(Session& session) {
  const auto config = attachments::configure_attachment_store(session.store.data_dir);
  auto summary = load_portable_backup_export_summary(session.store, config, session.tenant_id());
  if (!summary) return std::unexpected(std::move(summary.error()));
  return Json(export_summary_json(*summary));
}

void register_backup_commands(CommandRegistry& registry) {
  registry.add("create_local_portable_backup",
               app_state_command<CreateLocalPortableBackupInput>(
                   {"request"}, naming_storage_cause(create_local_portable_backup, kBackupStorageRule)));
  registry.add("get_local_portable_backup_export_summary",
               store_command<>(kBackupRequirement,
                               naming_storage_cause(get_local_portable_backup_export_summary, kBackupStorageRule)));
}

}  // namespace vt::backup
