// The one managed application state. Four independent parts, each behind its
// own lock; a command body locks the part it needs and never holds two at
// once. Created once by setup_application and kept until the process exits.
#pragma once

#include <optional>

#include "database/store.h"
#include "desktop_login/login_state.h"
#include "commands/guarded.h"
#include "portable_backup/restore_notice.h"
#include "portable_backup/restore_tokens.h"

namespace vt {

inline constexpr const char* kStorePoisonedText = "Lokale Datenbank ist gesperrt.";
inline constexpr const char* kLoginStatePoisonedText = "Desktop-Anmeldung ist gesperrt.";
inline constexpr const char* kChosenBackupsPoisonedText = "Die lokale Wiederherstellung ist gesperrt.";
inline constexpr const char* kMigrationNoticePoisonedText = "Der lokale Migrationsschutz ist gesperrt.";
inline constexpr const char* kRestoreNoticePoisonedText = "Die lokale Wiederherstellung ist gesperrt.";

struct AppState {
  AppState(LocalStore local_store, DesktopLoginState login_state,
           std::optional<StartupMigrationSafetyNotice> notice,
           std::optional<backup::PortableRestoreNotice> restored = std::nullopt);

  // Every database access of the system runs under this lock, on its one
  // connection. A body that ends abnormally while holding it leaves no
  // transaction open: the lock rolls it back as it becomes poisoned.
  Guarded<LocalStore> store;
  Guarded<DesktopLoginState> login;
  Guarded<ChosenPortableBackups> chosen_backups;
  // Present from a start that wrote migration safety backups until it is taken once.
  Guarded<std::optional<StartupMigrationSafetyNotice>> migration_notice;
  // Present from a start that applied a prepared restore until it is taken once.
  Guarded<std::optional<backup::PortableRestoreNotice>> restore_notice;
};

// Empties the chosen-backups map after a change of sign-in or workspace;
// does nothing when that lock is poisoned.
void clear_chosen_portable_backups(AppState& state);

}  // namespace vt
