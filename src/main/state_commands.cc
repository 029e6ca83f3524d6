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

void register_state_commands(CommandRegistry& registry) {
  registry.add("take_local_startup_migration_safety_notice",
               state_command<>({}, [](AppState& state) { return take_local_startup_migration_safety_notice(state); }));
}

}  // namespace vt
