#include "commands/app_state.h"

namespace vt {

namespace {

void roll_back_open_transaction(LocalStore& store) {
  if (store.db.is_open() && store.db.in_transaction()) (void)store.db.exec("ROLLBACK");
}

}  // namespace

AppState::AppState(LocalStore local_store, DesktopLoginState login_state,
                   std::optional<StartupMigrationSafetyNotice> notice,
                   std::optional<backup::PortableRestoreNotice> restored)
    : store(std::move(local_store), kStorePoisonedText, roll_back_open_transaction),
      login(std::move(login_state), kLoginStatePoisonedText),
      chosen_backups(ChosenPortableBackups{}, kChosenBackupsPoisonedText),
      migration_notice(std::move(notice), kMigrationNoticePoisonedText),
      restore_notice(std::move(restored), kRestoreNoticePoisonedText) {}

void clear_chosen_portable_backups(AppState& state) {
  if (auto backups = state.chosen_backups.lock()) (*backups)->clear();
}

}  // namespace vt
