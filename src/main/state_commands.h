// Commands that touch only the application state itself.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"
#include "commands/app_state.h"

namespace vt {

void to_json(Json& j, const StartupMigrationSafetyNotice& notice);

// The notice of this start's migration safety backups, once: nothing is left
// in its place. Needs no sign-in and no store.
std::expected<std::optional<StartupMigrationSafetyNotice>, std::string> take_local_startup_migration_safety_notice(
    AppState& state);

namespace backup {
void to_json(Json& j, const PortableRestoreNotice& notice);
}  // namespace backup

// The notice of the prepared restore this start applied, once: nothing is
// left in its place. Needs no sign-in and no store.
std::expected<std::optional<backup::PortableRestoreNotice>, std::string> take_local_portable_restore_notice(
    AppState& state);

// take_local_startup_migration_safety_notice, take_local_portable_restore_notice.
void register_state_commands(CommandRegistry& registry);

}  // namespace vt
