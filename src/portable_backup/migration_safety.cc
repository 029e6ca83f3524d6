#include "portable_backup/migration_safety.h"

#include "portable_backup/backup_files.h"
#include "portable_backup/backup_folders.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/tenant_facts.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

}  // namespace

Outcome<std::filesystem::path> prepare_migration_backup_folder(const std::filesystem::path& data_dir) {
  auto parent = require_local_data_directory(data_dir);
  if (!parent) return fail(std::move(parent.error()));
  std::error_code ec;
  if (!std::filesystem::is_directory(*parent, ec)) return fail("Der lokale Sicherungsordner ist nicht verfügbar.");
  const auto folder = *parent / kMigrationBackupFolderName;
  if (path_entry_exists(folder)) {
    auto plain = require_plain_directory(folder);
    if (!plain) return fail(std::move(plain.error()));
    if (!*plain) return fail("Der lokale Sicherungsordner ist nicht verfügbar.");
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("Der lokale Sicherungsordner konnte nicht angelegt werden.");
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto path = folder / ("Vantorine-Migrationsschutz-" + utc_date_text(now()) + "-" + new_uuid_v4() + ".vtbackup");
    if (!path_entry_exists(path)) return path;
  }
  return fail("Der lokale Sicherungsordner konnte nicht vorbereitet werden.");
}

MigrationSafetyBackups migration_safety_backups(const attachments::AttachmentStoreConfig& config) {
  MigrationSafetyBackups b;
  b.tenant_has_local_accounting_data = [](LocalStore& store, const std::string& tenant_id) {
    return tenant_has_local_accounting_data(store.db, tenant_id);
  };
  b.prepare_migration_backup_folder = prepare_migration_backup_folder;
  b.write_migration_safety_backup = [&config](LocalStore& store, const std::string& tenant_id,
                                              const std::filesystem::path& target) -> Outcome<void> {
    auto written = write_migration_safety_backup(store, config, tenant_id, target);
    if (!written) return std::unexpected(std::move(written.error()));
    return {};
  };
  return b;
}

Outcome<std::optional<StartupMigrationSafetyNotice>> run_startup_migrations_with_safety_backup(
    LocalStore& store, const attachments::AttachmentStoreConfig& config) {
  return vt::run_startup_migrations_with_safety_backup(store, migration_safety_backups(config));
}

}  // namespace vt::backup
