// Production start: inspects which schema versions are missing and, before the
// chain changes anything, has every tenant with local data backed up.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/store.h"
#include "shared/failure.h"

namespace vt {

inline constexpr const char* kMigrationSafetyDirectoryLabel = "Vantorine-Sicherungsordner";

// Shown once after sign-in; exists only when at least one backup was written.
struct StartupMigrationSafetyNotice {
  std::uint64_t backup_count = 0;  // JSON "backupCount"
  std::string directory_label;     // JSON "directoryLabel", always kMigrationSafetyDirectoryLabel
};

// What the portable-backup subsystem provides to the start (see
// portable_backup/migration_safety.h). Each function's failure reaches the
// start unchanged.
struct MigrationSafetyBackups {
  std::function<Outcome<bool>(LocalStore&, const std::string& tenant_id)>
      tenant_has_local_accounting_data;
  // A new, not yet existing file path in the migration backup folder.
  std::function<Outcome<std::filesystem::path>(const std::filesystem::path& data_dir)>
      prepare_migration_backup_folder;
  // Writes and verifies one backup of the tenant at target.
  std::function<Outcome<void>(LocalStore&, const std::string& tenant_id, const std::filesystem::path& target)>
      write_migration_safety_backup;
};

// True when a table of that name exists.
Outcome<bool> table_exists(LocalStore& store, const std::string& name);
// Ascending missing versions; 1 stands for the unversioned tables.
Outcome<std::vector<std::int64_t>> inspect_schema_state(LocalStore& store);
Outcome<std::vector<std::string>> list_tenant_ids(LocalStore& store);

Outcome<std::optional<StartupMigrationSafetyNotice>> run_startup_migrations_with_safety_backup(
    LocalStore& store, const MigrationSafetyBackups& backups);

// One-time upgrade marker of the start-up workspace normalisation.
Outcome<bool> is_legacy_workspace_normalized(LocalStore& store);
Outcome<void> mark_legacy_workspace_normalized(LocalStore& store);

}  // namespace vt
