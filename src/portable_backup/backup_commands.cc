#include "portable_backup/backup_commands.h"

#include <chrono>

#include "authorization/access.h"
#include "authorization/guards.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/backup_writer.h"
#include "shared/file_name.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

using U = std::unexpected<std::string>;

std::string utc_date_text() {
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

}  // namespace

std::string local_database_locked_error() { return "Lokale Datenbank ist gesperrt."; }

std::string default_backup_file_name(std::string_view tenant_display_name) {
  return sanitize_file_name_component(tenant_display_name, utc_date_text());
}

std::expected<Json, std::string> create_local_portable_backup(AppHandle& app, AppState& state,
                                                              CreateLocalPortableBackupInput request) {
  if (!request.acknowledge_unencrypted) return U(kAcknowledgeUnencryptedText);
  std::string tenant_id;
  std::string display_name;
  {
    auto store = state.store.lock();
    if (!store) return U(store.error());
    auto access = require_backup_access(**store);
    if (!access) return U(access.error());
    tenant_id = access->tenant_id;
    auto workspace = load_verified_workspace_access(**store);
    if (!workspace) return U(workspace.error());
    display_name = workspace->tenant.display_name;
  }
  // The dialog waits for the user: never while the store lock is held.
  FileDialogRequest dialog;
  dialog.kind = FileDialogRequest::Kind::Save;
  dialog.title = "Vantorine-Sicherung speichern";
  dialog.default_file_name = default_backup_file_name(display_name);
  dialog.filters = {{"Vantorine-Sicherungen (*.vtbackup)", {"vtbackup"}}};
  dialog.confirm_overwrite = false;
  const FileDialogResult chosen = app.file_dialog(dialog);
  if (chosen.is_failed()) return U(kBackupDialogFailedText);
  if (!chosen.is_chosen()) return Json(nullptr);
  const std::string& text = chosen.path.native();
  if (text.size() >= kMaxDialogPathBytes || text.find('\0') != std::string::npos) return U(kBackupPathInvalidText);
  if (!is_absolute_path(chosen.path) || !has_extension(chosen.path, kBackupExtension)) return U(kBackupExtensionText);
  const std::string operation_id = new_uuid_v4();

  auto store = state.store.lock();
  if (!store) return U(local_database_locked_error());
  auto access = require_backup_access(**store);
  if (!access) return U(access.error());
  if (access->tenant_id != tenant_id) return U(kTenantChangedText);
  const auto config = attachments::configure_attachment_store((*store)->data_dir);
  auto summary = write_portable_backup(**store, config, tenant_id, chosen.path, {&app, operation_id});
  if (!summary) return U(summary.error());
  return Json(export_summary_json(*summary));
}

std::expected<Json, std::string> get_local_portable_backup_export_summary(AppState& state) {
  auto store = state.store.lock();
  if (!store) return U(store.error());
  auto access = require_backup_access(**store);
  if (!access) return U(access.error());
  const auto config = attachments::configure_attachment_store((*store)->data_dir);
  auto summary = load_portable_backup_export_summary(**store, config, access->tenant_id);
  if (!summary) return U(summary.error());
  return Json(export_summary_json(*summary));
}

void register_backup_commands(CommandRegistry& registry) {
  registry.add("create_local_portable_backup",
               app_state_command<CreateLocalPortableBackupInput>({"request"}, create_local_portable_backup));
  registry.add("get_local_portable_backup_export_summary",
               state_command<>({}, [](AppState& state) { return get_local_portable_backup_export_summary(state); }));
}

}  // namespace vt::backup
