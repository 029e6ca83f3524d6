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

namespace vt {

inline constexpr const char* kMigrationSafetyDirectoryLabel = "Vantorine-Sicherungsordner";

// Shown once after sign-in; exists only when at least one backup was written.
struct StartupMigrationSafetyNotice {
  std::uint64_t backup_count = 0;  // JSON "backupCount"
  std::string directory_label;     // JSON "directoryLabel", always kMigrationSafetyDirectoryLabel
};

// What the portable-backup subsystem provides to the start (see
// portable_backup/migration_safety.h). Each function returns its German error
// text unchanged to the start.
struct MigrationSafetyBackups {
  std::function<std::expected<bool, std::string>(LocalStore&, const std::string& tenant_id)>
      tenant_has_local_accounting_data;
  // A new, not yet existing file path in the migration backup folder.
  std::function<std::expected<std::filesystem::path, std::string>(const std::filesystem::path& data_dir)>
      prepare_migration_backup_folder;
  // Writes and verifies one backup of the tenant at target.
  std::function<std::expected<void, std::string>(LocalStore&, const std::string& tenant_id,
                                                 const std::filesystem::path& target)>
      write_migration_safety_backup;
};

// True when a table of that name exists.
std::expected<bool, std::string> table_exists(LocalStore& store, const std::string& name);
// Ascending missing versions; 1 stands for the unversioned tables.
std::expected<std::vector<std::int64_t>, std::string> inspect_schema_state(LocalStore& store);
std::expected<std::vector<std::string>, std::string> list_tenant_ids(LocalStore& store);

std::expected<std::optional<StartupMigrationSafetyNotice>, std::string>
run_startup_migrations_with_safety_backup(LocalStore& store, const MigrationSafetyBackups& backups);

// One-time upgrade marker of the start-up workspace normalisation.
std::expected<bool, std::string> is_legacy_workspace_normalized(LocalStore& store);
std::expected<void, std::string> mark_legacy_workspace_normalized(LocalStore& store);

}  // namespace vt
