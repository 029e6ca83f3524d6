// What the start tells the user once about a prepared restore it applied:
// when it was applied and the creation time of the backup it came from.
// The backup's time is kept in a small record inside the staging folder,
// written before the pending marker names the folder, so it crosses the
// restart with the staged store and goes wherever the folder goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "portable_backup/restore_activation.h"
#include "shared/failure.h"

namespace vt::backup {

// Inside the staging folder; never one of the store entries, so the swap
// leaves it where it is.
inline constexpr std::string_view kStagedBackupRecordName = "restored-backup.json";

struct PortableRestoreNotice {
  std::string applied_at;                       // RFC 3339, UTC, milliseconds
  std::optional<std::string> backup_created_at;  // the backup manifest's createdAt; none for older stagings
  bool operator==(const PortableRestoreNotice&) const = default;
};

// Writes {"backupCreatedAt":"…"} as a new file in the staging folder and
// flushes it. The time must be an RFC 3339 date-time.
Outcome<void> write_staged_backup_record(const std::filesystem::path& staging, std::string_view backup_created_at);

// The backup's time from the staging folder's record; nothing when the
// record is missing, unreadable or not exactly that one key with a date-time.
std::optional<std::string> read_staged_backup_record(const std::filesystem::path& staging);

// A look at the prepared restore before it is activated: whether its staging
// folder still holds a staged store, and the backup's time. Nothing when no
// marker is there or it cannot be read (the activation reports that).
struct PreparedRestoreLook {
  std::filesystem::path staging;
  bool staged_store_present = false;
  std::optional<std::string> backup_created_at;
};
std::optional<PreparedRestoreLook> look_at_prepared_restore(const std::filesystem::path& data_dir);

// The notice for this start: only when the activation reports Activated and
// the staged store was moved into place by it (the staging folder held store
// entries before and holds none now). A restore found already in force, a
// rollback and a rejection give none.
std::optional<PortableRestoreNotice> applied_restore_notice(const std::optional<PreparedRestoreLook>& before,
                                                            PortableRestoreOutcome outcome,
                                                            std::string applied_at);

}  // namespace vt::backup
