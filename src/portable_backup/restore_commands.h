// The two commands of a restore: the choice of a backup file, verified and
// remembered under a restore token, and the restore proper, which stages the
// chosen file beside the live store for the next start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/session.h"
#include "commands/command.h"
#include "portable_backup/tenant_facts.h"
#include "shared/failure.h"

namespace vt {
struct AppState;
class AppHandle;
}  // namespace vt

namespace vt::backup {

struct PortableRestoreChoice {
  PortableBackupExportSummary summary;
  std::string restore_token;
  std::string created_at;
  std::string application_version;
  bool target_has_local_data = false;
  bool target_tenant_matches = true;
};
void to_json(nlohmann::ordered_json& j, const PortableRestoreChoice& choice);

struct RestoreLocalPortableBackupInput {
  std::string restore_token;
  bool replace_existing = false;
  static constexpr auto decoding() {
    return decode::record<RestoreLocalPortableBackupInput>(
        "RestoreLocalPortableBackupInput", decode::UnknownKeys::Reject,
        decode::field("restoreToken", &RestoreLocalPortableBackupInput::restore_token),
        decode::field("replaceExisting", &RestoreLocalPortableBackupInput::replace_existing));
  }
};

struct PortableRestoreResult {
  bool restart_required = true;
  bool recovery_backup_created = false;
};
void to_json(nlohmann::ordered_json& j, const PortableRestoreResult& result);

// Null when the user cancelled the open dialog.
Outcome<std::optional<PortableRestoreChoice>> choose_local_portable_backup_for_restore(AppHandle& app, AppState& state);
Outcome<PortableRestoreResult> restore_local_portable_backup(AppHandle& app, AppState& state,
                                                             RestoreLocalPortableBackupInput request);

// Whether a restore waits for the next start: its marker exists beside the
// data directory.
bool portable_restore_pending(const std::filesystem::path& data_dir);

struct PortableRestoreStatus {
  bool restore_pending = false;
};
void to_json(nlohmann::ordered_json& j, const PortableRestoreStatus& status);

Outcome<PortableRestoreStatus> get_local_portable_restore_status(Session& session);

// Takes a prepared restore back before the next start: the marker (flushed
// away), then its staging folder; the store takes writes again. The live
// store was never touched. Nothing prepared: nothing to do.
Outcome<void> discard_local_portable_restore(Session& session);

void register_portable_restore_commands(CommandRegistry& registry);

}  // namespace vt::backup
