#include <memory>
#include <string>

#include "creditors/direct_booking.h"
#include "database/store.h"
#include "database/store_lock.h"
#include "desktop_login/build_marker.h"
#include "expenses/interrupted_reimbursements.h"
#include "main/app.h"
#include "main/register_commands.h"
#include "main/restore_outcome.h"
#include "shared/startup_trace.h"
#include "shared/time.h"
#include "phase6_attachments/attachment_recovery.h"
#include "phase6_attachments/attachment_error_text.h"
#include "payments/interrupted_payments.h"
#include "platform/app_data.h"
#include "platform/dpapi.h"
#include "portable_backup/migration_safety.h"
#include "portable_backup/restore_activation.h"
#include "portable_backup/restore_leftovers.h"
#include "portable_backup/restore_notice.h"
#include "tenant/workspace.h"

namespace vt {
namespace {

constexpr const char* kRecoveryFailedText =
    "Unterbrochene Buchungsvorgänge konnten beim Start nicht bereinigt werden.";

std::expected<void, std::string> recover_interrupted_commands(LocalStore& store) {
  if (!recover_interrupted_supplier_payments(store.db)) return std::unexpected(kRecoveryFailedText);
  if (!recover_interrupted_reimbursements(store.db)) return std::unexpected(kRecoveryFailedText);
  if (!recover_interrupted_direct_bookings(store.db)) return std::unexpected(kRecoveryFailedText);
  return {};
}

}  // namespace

std::expected<std::unique_ptr<AppState>, std::string> setup_application(const SetupConfig& config) {
  startup_trace("START " + config.shell_name + " setup");
  register_source_displays();
  startup_trace("START database");

  // The data directory is not created here; the store opening does that.
  auto app_data = platform::local_app_data_dir();
  if (!app_data) return std::unexpected(app_data.error());
  const std::filesystem::path data_dir = *app_data / config.app_identifier;

  // One process per store: a second one would post under the first one's
  // session into whichever tenant signed in last. Taken before a staged
  // restore is activated, so that no second start moves store entries too.
  if (auto locked = lock_store_for_this_process(data_dir); !locked)
    return std::unexpected(std::move(locked.error().text));

  // A restore staged before the last exit is activated, found in force,
  // rolled back or rejected here, before anything opens the store. Only an
  // error stops the start; the marker then stays for the next start.
  // What the prepared restore holds is looked at first: once the swap has
  // run, only the emptied staging folder tells that this start applied it.
  const auto prepared = backup::look_at_prepared_restore(data_dir);
  auto restored = backup::activate_pending_portable_restore(data_dir);
  if (!restored) return std::unexpected(std::move(restored.error().text));
  write_restore_outcome_line(static_cast<int>(*restored));
  auto restore_notice = backup::applied_restore_notice(prepared, *restored, rfc3339_millis_utc());
  // Plain copies of the books and half-made secrets that killed processes
  // left behind: nothing outside the encrypted store keeps them.
  (void)backup::sweep_restore_leftovers(data_dir);
  platform::sweep_user_secret_temporaries();

  std::optional<LocalStore> store;
  std::optional<StartupMigrationSafetyNotice> notice;
  if (is_production_identifier(config.app_identifier)) {
    auto opened = open_encrypted_store(data_dir);
    if (!opened) return std::unexpected(std::move(opened.error().text));
    store.emplace(std::move(*opened));
    // Every tenant with data gets a verified safety backup, receipts
    // included, before the chain changes anything.
    const auto attachment_config = attachments::configure_attachment_store(store->data_dir);
    auto migrated = backup::run_startup_migrations_with_safety_backup(*store, attachment_config);
    if (!migrated) return std::unexpected(std::move(migrated.error().text));
    notice = std::move(*migrated);
    if (auto logged = use_write_ahead_log(*store); !logged) return std::unexpected(std::move(logged.error().text));
  } else {
    auto opened = open_and_migrate_store(data_dir);
    if (!opened) return std::unexpected(std::move(opened.error().text));
    store.emplace(std::move(*opened));
  }

  // Once per store, before the attachment store finishes interrupted
  // removals and staged receipts.
  if (auto normalized = normalize_legacy_workspace(*store); !normalized)
    return std::unexpected(std::move(normalized.error().text));
  // Commands interrupted between their transactions are taken back before
  // the first command runs: no draft payment keeps money of an open item,
  // no half-made direct booking stays as a draft. The receipts such a
  // draft had are removed by the attachment store's sweep right after.
  if (auto ok = recover_interrupted_commands(*store); !ok) return std::unexpected(std::move(ok.error()));
  attachments::begin_storage_step();
  if (auto recovered = attachments::run_attachment_startup_recovery(store->data_dir, store->db); !recovered)
    return std::unexpected(attachments::attachment_error_text(recovered.error()));

  startup_trace("END database");
  startup_trace("START desktop login state");
  DesktopLoginState login = new_desktop_login_state();
  if (auto marker = print_desktop_build_marker(login); !marker) return std::unexpected(std::move(marker.error().text));
  startup_trace("END desktop login state");

  startup_trace("START state registration");
  auto state = std::make_unique<AppState>(std::move(*store), std::move(login), std::move(notice),
                                            std::move(restore_notice));
  startup_trace("END state registration");
  return state;
}

}  // namespace vt
