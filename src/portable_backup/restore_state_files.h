// The files that carry a staged restore across the restart: the pending
// marker, its temporary file and the failure notes, all in the parent folder
// of the data directory, and the rule for staging and recovery folder names.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shared/failure.h"

namespace vt::backup {

inline constexpr std::string_view kPendingRestoreMarkerName = ".vantorine-portable-restore-pending.json";
inline constexpr std::string_view kRestoreMarkerTempPrefix = ".vantorine-portable-restore-marker-";
inline constexpr std::string_view kRestoreStagePrefix = ".vantorine-portable-restore-stage-";
inline constexpr std::string_view kRestoreRecoveryPrefix = ".vantorine-portable-restore-recovery-";
inline constexpr std::string_view kRestoreFailureNotePrefix = ".vantorine-portable-restore-failed-";
inline constexpr std::string_view kPortableBackupFormat = "vantorine-portable-backup";

inline constexpr const char* kRestoreMarkerInvalidText = "Der Wiederherstellungsmarker ist ungültig.";
inline constexpr const char* kRestoreMarkerUnreadableText = "Der Wiederherstellungsmarker konnte nicht gelesen werden.";
inline constexpr const char* kRestoreMarkerUnavailableText = "Der Wiederherstellungsmarker ist nicht verfügbar.";
inline constexpr const char* kRestoreMarkerNotCreatedText =
    "Der Wiederherstellungsmarker konnte nicht erstellt werden.";
inline constexpr const char* kRestoreMarkerNotActivatedText =
    "Der Wiederherstellungsmarker konnte nicht aktiviert werden.";

struct PendingPortableRestore {
  std::string format;
  std::uint32_t format_version = 0;
  std::string activation_id;
  std::string tenant_id;
  std::string staging_directory_name;
  std::string recovery_directory_name;
  std::string created_at;
  bool operator==(const PendingPortableRestore&) const = default;
};

// A staging or recovery folder name for its prefix: the prefix, then a UUID
// in canonical form; no slash, backslash or "..". Else the invalid-marker text.
Outcome<void> validate_restore_directory_name(std::string_view name, std::string_view prefix);

// The marker as one compact JSON object, keys in declaration order.
std::string pending_restore_marker_json(const PendingPortableRestore& marker);

// Writes the marker whole or not at all: an exclusive 0600 temporary file in
// the marker's folder, flushed, renamed onto the marker path, then the folder
// flushed. The folder must exist (links followed).
Outcome<void> write_pending_restore_marker(const std::filesystem::path& marker_path,
                                           const PendingPortableRestore& marker);

// Parses the marker bytes strictly: exactly the seven keys in any order (or
// an array of the seven values in order), white space around, nothing else;
// then checks the content. Every failure is the invalid-marker text.
Outcome<PendingPortableRestore> parse_pending_restore_marker(std::string_view bytes);

// Reads the marker at the path (which must be a plain file, not followed if a
// link) and parses it.
Outcome<PendingPortableRestore> read_pending_restore_marker(const std::filesystem::path& marker_path);

// An RFC 3339 date-time as the marker's createdAt accepts it: date, "T", "t"
// or a space, time with seconds, an optional fraction, "Z", "z" or ±hh:mm.
bool is_restore_date_time(std::string_view text);

// Writes ".vantorine-portable-restore-failed-<activation id>.json" beside the
// marker, unless something is there already. Never fails.
void write_restore_failure_note(const PendingPortableRestore& marker, const std::filesystem::path& marker_path,
                                std::string_view message);

}  // namespace vt::backup
