// A verified backup turned into a complete, checked store in a staging
// folder beside the live one: the file is verified once more, read again
// entry by entry, the snapshot becomes a new encrypted store, every receipt
// is sealed anew for this PC, read back and compared, and the staged store is
// checked. Either the folder ends up complete and checked, or it is gone.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/store.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_format.h"
#include "portable_backup/backup_writer.h"
#include "shared/failure.h"

namespace vt::backup {

// The staged configuration is configure_attachment_store(staging): the live
// one's fixed settings with the folder inside the staging folder.
Outcome<LocalStore> verify_and_stage_portable_backup(const std::filesystem::path& backup_path,
                                                     std::string_view tenant_id, const std::filesystem::path& staging,
                                                     const attachments::AttachmentStoreConfig& staged_config,
                                                     const BackupProgressTarget& progress);

struct StagingInput {
  std::filesystem::path temporary_snapshot;
  std::vector<PortableBackupFileDigest> manifest_entries;
  std::vector<PortableAttachmentRecord> attachment_records;
  Bytes snapshot_bytes;
  const BackupProgressTarget* progress = nullptr;
  std::uint64_t total_bytes = 0;
  std::filesystem::path staging;
  std::string tenant_id;  // trimmed
  std::filesystem::path backup_path;
  const attachments::AttachmentStoreConfig* staged_config = nullptr;
};

// Builds the staged store; removes nothing (its caller cleans up).
Outcome<LocalStore> restore_into_staging(StagingInput& input);

}  // namespace vt::backup
