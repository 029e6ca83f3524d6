// The two guards every folder operation of backup and restore uses: the data
// directory's parent (where all backup and restore folders lie, beside the
// data directory) and a folder that must be a plain directory, never a link.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shared/failure.h"

namespace vt::backup {

inline constexpr const char* kDataDirectoryUnavailableText = "Der lokale Datenordner ist nicht verfügbar.";
inline constexpr const char* kRestoreFolderUnavailableText = "Der Wiederherstellungsordner ist nicht verfügbar.";
inline constexpr const char* kRestoreFolderInvalidText = "Der Wiederherstellungsordner ist ungültig.";

// The parent of an absolute data directory that has at least one component
// after the root. Pure path work.
Outcome<std::filesystem::path> require_local_data_directory(const std::filesystem::path& data_dir);

// Looks at the entry itself (links not followed): false when nothing is
// there, true for a directory, an error text for a link, a file or a failed
// inspection.
Outcome<bool> require_plain_directory(const std::filesystem::path& folder);

}  // namespace vt::backup
