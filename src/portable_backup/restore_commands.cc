#include "portable_backup/restore_commands.h"

#include <unistd.h>

#include <cerrno>

#include "commands/app_state.h"
#include "commands/store_command.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/backup_folders.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/restore_notice.h"
#include "portable_backup/restore_staging_fill.h"
#include "portable_backup/restore_staging_folders.h"
#include "portable_backup/restore_state_files.h"
#include "portable_backup/restore_tokens.h"
#include "shared/files.h"
#include "shared/storage_cause_answer.h"
#include "shared/store_write_gate.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

constexpr const char* kDialogTitle = "Vantorine-Sicherung auswählen";
// The bound of the backup's save dialog: the longest path the platform's
// dialogs hand over.
constexpr std::size_t kMaxChosenPathBytes = 32'768;
constexpr const char* kDialogFilterName = "Vantorine-Sicherungen (*.vtbackup)";
constexpr const char* kDialogFailedText = "Der native Sicherungsdialog konnte nicht geöffnet werden.";
constexpr const char* kPathInvalidText = "Der gewählte Sicherungspfad ist ungültig.";
constexpr const char* kExtensionText = "Bitte eine vorhandene Sicherungsdatei mit der Endung .vtbackup wählen.";
constexpr const char* kReplaceNotConfirmedText =
    "Vorhandene lokale Buchhaltungsdaten müssen vor der Wiederherstellung ausdrücklich ersetzt werden.";
constexpr const char* kDiscardFailedText = "Die vorbereitete Wiederherstellung konnte nicht verworfen werden.";
constexpr const char* kTenantChangedText =
    "Der aktive Mandant hat sich geändert. Bitte die Sicherung erneut auswählen.";

struct TenantAndData {
  std::string tenant_id;
  bool has_local_data = false;
};

// The signed-in user must hold the review permission of the active tenant.
constexpr Requirement kRestoreAccess = requirement::kReviewMember.named("portable restore");

// The access check and the local-data test under the store lock, released
// before returning.
Outcome<TenantAndData> tenant_and_data(AppState& state) {
  auto found = with_session(state, kRestoreAccess, [](Session& session) -> Outcome<TenantAndData> {
    auto has_data = tenant_has_local_accounting_data(session.db(), session.tenant_id());
    if (!has_data) return std::unexpected(std::move(has_data.error()));
    return TenantAndData{session.tenant_id(), *has_data};
  });
  return found;
}

Outcome<std::filesystem::path> look_up(AppState& state, const std::string& token, const std::string& tenant_id,
                                       bool consume) {
  auto map = state.chosen_backups.lock();
  if (!map) return std::unexpected(std::move(map.error()));
  auto path = lookup_chosen_portable_backup(**map, token, tenant_id, steady_now());
  if (path && consume) (*map)->erase(token);
  return path;
}

// Steps 12 to 20 of the restore: the tenant's data tested again, the file
// verified again, the rescue copy when there is data, the staging and the
// marker. The caller holds the store lock throughout.
Outcome<PortableRestoreResult> stage_under_store_lock(LocalStore& live, const std::string& tenant_id,
                                                      const std::filesystem::path& path, bool replace_existing,
                                                      const BackupProgressTarget& progress) {
  auto has_data = tenant_has_local_accounting_data(live.db, tenant_id);
  if (!has_data) return std::unexpected(std::move(has_data.error()));
  if (*has_data && !replace_existing) return std::unexpected(kReplaceNotConfirmedText);
  if (auto verified = verify_portable_backup_file(path, tenant_id); !verified)
    return std::unexpected(std::move(verified.error()));
  const std::filesystem::path data_dir = live.data_dir;

  if (*has_data) {
    emit_portable_backup_progress(progress, "recovery", "Vorhandene lokale Daten werden als Rettungskopie gesichert.",
                                  0, 0, 0, 0);
    auto rescue = prepare_rescue_backup_folder(data_dir);
    if (!rescue) return std::unexpected(std::move(rescue.error()));
    const auto live_attachments = attachments::configure_attachment_store(data_dir);
    if (auto written = write_portable_backup(live, live_attachments, tenant_id, *rescue, progress); !written)
      return std::unexpected(std::move(written.error()));
  }

  auto staging = prepare_restore_staging_directory(data_dir);
  if (!staging) return std::unexpected(std::move(staging.error()));
  const auto staged_config = attachments::configure_attachment_store(*staging);
  {
    auto staged = verify_and_stage_portable_backup(path, tenant_id, *staging, staged_config, progress);
    if (!staged) return std::unexpected(std::move(staged.error()));
  }  // the staged store's connection is closed here
  // The backup's own time goes with the staged store, so that the start that
  // applies it can say which backup is now in force.
  {
    auto info = read_portable_backup_creation_info(path);
    if (!info) return std::unexpected(std::move(info.error()));
    if (auto recorded = write_staged_backup_record(*staging, info->created_at); !recorded)
      return std::unexpected(std::move(recorded.error()));
  }
  if (auto marked = stage_portable_restore(data_dir, *staging, tenant_id); !marked)
    return std::unexpected(std::move(marked.error()));
  // From here the next start replaces this store: nothing may be booked
  // into it any more until the restore is discarded.
  refuse_main_store_writes(live.db);
  return PortableRestoreResult{true, *has_data};
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const PortableRestoreChoice& c) {
  j = export_summary_json(c.summary);
  j["restoreToken"] = c.restore_token;
  j["createdAt"] = c.created_at;
  j["applicationVersion"] = c.application_version;
  j["targetHasLocalData"] = c.target_has_local_data;
  j["targetTenantMatches"] = c.target_tenant_matches;
}

void to_json(nlohmann::ordered_json& j, const PortableRestoreResult& r) {
  j = nlohmann::ordered_json::object();
  j["restartRequired"] = r.restart_required;
  j["recoveryBackupCreated"] = r.recovery_backup_created;
}

Outcome<std::optional<PortableRestoreChoice>> choose_local_portable_backup_for_restore(AppHandle& app,
                                                                                       AppState& state) {
  auto target = tenant_and_data(state);
  if (!target) return std::unexpected(std::move(target.error()));

  // Everything from here on runs without the store lock.
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::Open;
  request.title = kDialogTitle;
  request.filters = {{kDialogFilterName, {std::string(kBackupExtension)}}};
  const auto dialog = app.file_dialog(request);
  if (dialog.outcome == FileDialogResult::Outcome::Cancelled) return std::optional<PortableRestoreChoice>{};
  if (dialog.outcome == FileDialogResult::Outcome::Failed) return std::unexpected(kDialogFailedText);
  const std::filesystem::path* chosen = &dialog.path;
  if (chosen->native().empty() || chosen->native().size() >= kMaxChosenPathBytes ||
      chosen->native().find('\0') != std::string::npos)
    return std::unexpected(kPathInvalidText);
  if (!is_absolute_path(*chosen) || !has_extension(*chosen, kBackupExtension)) return std::unexpected(kExtensionText);

  auto summary = verify_portable_backup_file(*chosen, target->tenant_id);
  if (!summary) return std::unexpected(std::move(summary.error()));
  auto info = read_portable_backup_creation_info(*chosen);
  if (!info) return std::unexpected(std::move(info.error()));

  PortableRestoreChoice choice{std::move(*summary), new_uuid_v4(), std::move(info->created_at),
                               std::move(info->application_version), target->has_local_data, true};
  auto map = state.chosen_backups.lock();
  if (!map) return std::unexpected(std::move(map.error()));
  remember_chosen_portable_backup(**map, choice.restore_token, *chosen, target->tenant_id, steady_now());
  return std::optional<PortableRestoreChoice>{std::move(choice)};
}

Outcome<PortableRestoreResult> restore_local_portable_backup(AppHandle& app, AppState& state,
                                                             RestoreLocalPortableBackupInput request) {
  // Stage 1: checks before the token is used; the token survives them all.
  auto first = tenant_and_data(state);
  if (!first) return std::unexpected(std::move(first.error()));
  const std::string tenant_id = first->tenant_id;
  if (first->has_local_data && !request.replace_existing) return std::unexpected(kReplaceNotConfirmedText);
  auto looked_up = look_up(state, request.restore_token, tenant_id, false);
  if (!looked_up) return std::unexpected(std::move(looked_up.error()));
  if (auto verified = verify_portable_backup_file(*looked_up, tenant_id); !verified)
    return std::unexpected(std::move(verified.error()));

  // Stage 2: the token is consumed; any later failure needs a new choice.
  auto path = look_up(state, request.restore_token, tenant_id, true);
  if (!path) return std::unexpected(std::move(path.error()));

  // Stage 3: under the store lock until the end.
  const BackupProgressTarget progress{&app, new_uuid_v4()};
  auto result = with_session(state, kRestoreAccess, [&](Session& session) -> Outcome<PortableRestoreResult> {
    if (session.tenant_id() != tenant_id) return std::unexpected(kTenantChangedText);
    return stage_under_store_lock(session.store, tenant_id, *path, request.replace_existing, progress);
  });
  return result;
}

void to_json(nlohmann::ordered_json& j, const PortableRestoreStatus& status) {
  j = nlohmann::ordered_json::object();
  j["restorePending"] = status.restore_pending;
}

bool portable_restore_pending(const std::filesystem::path& data_dir) {
  auto parent = require_local_data_directory(data_dir);
  return parent && path_entry_exists(*parent / kPendingRestoreMarkerName);
}

Outcome<PortableRestoreStatus> get_local_portable_restore_status(Session& session) {
  return PortableRestoreStatus{portable_restore_pending(session.store.data_dir)};
}

Outcome<void> discard_local_portable_restore(Session& session) {
  LocalStore& live = session.store;
  auto parent = require_local_data_directory(live.data_dir);
  if (!parent) return std::unexpected(std::move(parent.error()));
  const auto marker_path = *parent / kPendingRestoreMarkerName;
  if (!path_entry_exists(marker_path)) {
    allow_main_store_writes(live.db);
    return {};
  }
  auto marker = read_pending_restore_marker(marker_path);
  if (!marker) return std::unexpected(std::move(marker.error()));
  const auto staging = *parent / marker->staging_directory_name;
  if (auto plain = require_plain_directory(staging); !plain) return std::unexpected(std::move(plain.error()));
  // The marker goes first: once it is gone (and its folder flushed) the next
  // start leaves the live store alone, whatever happens to the staging
  // folder, which a start sweeps when no marker names it.
  if (::unlink(marker_path.c_str()) != 0 && errno != ENOENT) return std::unexpected(kDiscardFailedText);
  if (!sync_directory(*parent)) return std::unexpected(kDiscardFailedText);
  allow_main_store_writes(live.db);
  std::error_code ec;
  std::filesystem::remove_all(staging, ec);
  (void)sync_directory(*parent);
  return {};
}

void register_portable_restore_commands(CommandRegistry& registry) {
  // Both show a dialog or verify a file without the store lock, so they open
  // their sessions themselves; the registry lists the requirement they apply.
  registry.add("choose_local_portable_backup_for_restore",
               GuardedCommand{app_state_command<>({}, naming_storage_cause(choose_local_portable_backup_for_restore,
                                                                            kRestoreStorageRule)),
                              kRestoreAccess});
  registry.add("restore_local_portable_backup",
               GuardedCommand{app_state_command<RestoreLocalPortableBackupInput>(
                                 {"request"}, naming_storage_cause(restore_local_portable_backup, kRestoreStorageRule)),
                              kRestoreAccess});
  registry.add("discard_local_portable_restore", store_command<>(kRestoreAccess, discard_local_portable_restore));
  registry.add("get_local_portable_restore_status",
               store_command<>(requirement::kSignedIn, get_local_portable_restore_status));
}

}  // namespace vt::backup
