// The places of one restore beside the data directory: the rescue backup's
// file, a free staging folder name, and the pending marker that announces a
// filled staging folder to the next start.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shared/failure.h"

namespace vt::backup {

inline constexpr std::string_view kRescueFolderName = "portable-backup-recovery";

// A new rescue backup path "portable-backup-recovery/Vantorine-Rettung-<date>-<uuid>.vtbackup"
// (the folder is created when missing; the file does not exist yet).
Outcome<std::filesystem::path> prepare_rescue_backup_folder(const std::filesystem::path& data_dir);

// A staging folder path that does not exist yet; nothing is created.
Outcome<std::filesystem::path> prepare_restore_staging_directory(const std::filesystem::path& data_dir);

// Flushes the filled staging folder and writes the pending marker for it.
Outcome<void> stage_portable_restore(const std::filesystem::path& data_dir, const std::filesystem::path& staging,
                                     std::string_view tenant_id);

}  // namespace vt::backup
