#include "main/state_commands.h"

namespace vt {

void to_json(Json& j, const StartupMigrationSafetyNotice& notice) {
  j = Json::object();
  j["backupCount"] = notice.backup_count;
  j["directoryLabel"] = notice.directory_label;
}

std::expected<std::optional<StartupMigrationSafetyNotice>, std::string> take_local_startup_migration_safety_notice(
    AppState& state) {
  auto notice = state.migration_notice.lock();
  if (!notice) return std::unexpected(notice.error());
  return std::exchange(**notice, std::nullopt);
}

void backup::to_json(Json& j, const PortableRestoreNotice& notice) {
  j = Json::object();
  j["appliedAt"] = notice.applied_at;
  if (notice.backup_created_at)
    j["backupCreatedAt"] = *notice.backup_created_at;
  else
    j["backupCreatedAt"] = nullptr;
}

std::expected<std::optional<backup::PortableRestoreNotice>, std::string> take_local_portable_restore_notice(
    AppState& state) {
  auto notice = state.restore_notice.lock();
  if (!notice) return std::unexpected(notice.error());
  return std::exchange(**notice, std::nullopt);
}

void register_state_commands(CommandRegistry& registry) {
  registry.add("take_local_startup_migration_safety_notice",
               state_command<>({}, [](AppState& state) { return take_local_startup_migration_safety_notice(state); }));
  registry.add("take_local_portable_restore_notice",
               state_command<>({}, [](AppState& state) { return take_local_portable_restore_notice(state); }));
}

}  // namespace vt
