// The activation of a staged restore at start-up, before the store is opened:
// the staged store entries replace the live ones, or the previous entries are
// moved back, or the staging is rejected. Everything moves by renames inside
// the parent folder of the data directory; nothing is copied.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "portable_backup/restore_state_files.h"
#include "shared/failure.h"

namespace vt::backup {

enum class PortableRestoreOutcome : std::uint8_t {
  NoRestorePending = 0,
  Activated = 1,
  PreviousStoreReactivated = 2,
  StagingRejected = 3,
};

// The entries that make up a local store in a folder, always handled in this order.
inline constexpr std::array<std::string_view, 5> kLocalStoreEntries = {
    "vantorine.db", "vantorine.db.key.dpapi", "vantorine.db-wal", "vantorine.db-shm", "phase6-attachments"};

struct PortableRestorePaths {
  std::filesystem::path marker;
  std::filesystem::path staging;
  std::filesystem::path recovery;
};

inline constexpr const char* kStagingInvalidText = "Das Wiederherstellungs-Staging ist ungültig.";

// Runs once per start with the data directory that is opened afterwards.
Outcome<PortableRestoreOutcome> activate_pending_portable_restore(const std::filesystem::path& data_dir);

// Moves every store entry present in `source` to `target` (created when
// missing) without replacing anything; entries moved before a failure stay.
Outcome<void> move_local_store_files(const std::filesystem::path& source, const std::filesystem::path& target);

// A staged store (never started): both store files, opens and migrates, and
// holds exactly the tenant's portable data. Its detail is dropped: the
// staging-invalid text, or the folder guard's text.
Outcome<void> verify_store_directory(const std::filesystem::path& folder, std::string_view tenant_id);

// A store that may have been in use (it carries start-up rows of its own):
// both store files, opens without migration, passes the integrity and
// foreign-key checks.
Outcome<void> verify_used_store_directory(const std::filesystem::path& folder);

// Whether a plain folder (not a link) is empty.
Outcome<bool> check_restore_state_directory(const std::filesystem::path& folder);

Outcome<PortableRestoreOutcome> roll_back_portable_restore(const std::filesystem::path& data_dir,
                                                           const PendingPortableRestore& marker,
                                                           const PortableRestorePaths& paths,
                                                           std::string_view note_text);

// Deletes the marker and answers the outcome, whatever happens.
PortableRestoreOutcome remove_pending_restore_marker(const PendingPortableRestore& marker,
                                                     const std::filesystem::path& marker_path,
                                                     PortableRestoreOutcome outcome);

PortableRestoreOutcome reject_staged_restore(const PendingPortableRestore& marker,
                                             const std::filesystem::path& marker_path, std::string_view note_text);

}  // namespace vt::backup
