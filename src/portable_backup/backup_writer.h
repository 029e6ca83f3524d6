// The one way a ".vtbackup" file comes into being, for the user's backup, the
// rescue copy before a restore and the safety backup before migrations: the
// tenant's snapshot and receipts are written into a temporary ".partial" file
// beside the target, that file is verified completely and compared with what
// was meant to be written, and only then moved to the target without
// replacing anything. The snapshot and the temporary file are removed after
// every failure; the store and the attachment store are only read.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shared/app_handle.h"
#include "database/store.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/tenant_facts.h"
#include "shared/failure.h"

namespace vt::backup {

inline constexpr const char* kBackupProgressEvent = "portable-backup-progress";

struct BackupTargetPaths {
  std::filesystem::path target_path;
  std::filesystem::path partial_path;   // ".vantorine-backup-<uuid>.partial"
  std::filesystem::path snapshot_path;  // ".vantorine-backup-<uuid>.snapshot.sqlite"
};

// Where the events go: the shell and the operation id they carry.
struct BackupProgressTarget {
  AppHandle* app = nullptr;
  std::string operation_id;
};

Outcome<BackupTargetPaths> prepare_backup_target(const std::filesystem::path& target);

void emit_portable_backup_progress(const BackupProgressTarget& target, std::string_view phase,
                                   std::string_view message, std::uint64_t completed_items,
                                   std::uint64_t total_items, std::uint64_t completed_bytes,
                                   std::uint64_t total_bytes);

// The caller holds the store exclusively for the whole call.
Outcome<PortableBackupExportSummary> write_portable_backup(LocalStore& store,
                                                           const attachments::AttachmentStoreConfig& config,
                                                           std::string_view tenant_id,
                                                           const std::filesystem::path& target,
                                                           const BackupProgressTarget& progress);
// The same without any event.
Outcome<PortableBackupExportSummary> write_migration_safety_backup(LocalStore& store,
                                                                   const attachments::AttachmentStoreConfig& config,
                                                                   std::string_view tenant_id,
                                                                   const std::filesystem::path& target);

}  // namespace vt::backup
