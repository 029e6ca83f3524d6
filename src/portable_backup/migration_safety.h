// Safety backups before a production start migrates an existing store: one
// verified ".vtbackup" per tenant with data, in the folder
// "automatic-migration-backups" beside the data directory, written by the
// backup writer without events before the chain changes anything.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "database/store.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/failure.h"

namespace vt::backup {

inline constexpr const char* kMigrationBackupFolderName = "automatic-migration-backups";

// The full path of a new, not yet existing file
// "Vantorine-Migrationsschutz-<date>-<uuid>.vtbackup" in the folder, which is
// created when missing.
Outcome<std::filesystem::path> prepare_migration_backup_folder(const std::filesystem::path& data_dir);

// The backup side of the production start, for run_startup_migrations_with_safety_backup.
// The configuration must outlive the returned functions.
MigrationSafetyBackups migration_safety_backups(const attachments::AttachmentStoreConfig& config);

// The production start's migration step with its safety backups.
Outcome<std::optional<StartupMigrationSafetyNotice>> run_startup_migrations_with_safety_backup(
    LocalStore& store, const attachments::AttachmentStoreConfig& config);

}  // namespace vt::backup
