#include "portable_backup/restore_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include "portable_backup/backup_folders.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/migration_safety.h"
#include "portable_backup/restore_staging_folders.h"
#include "portable_backup/restore_state_files.h"
#include "shared/plaintext_temporaries.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRestoreSnapshotPrefix = ".vantorine-restore-";
constexpr std::string_view kSnapshotSuffix = ".snapshot.sqlite";
constexpr std::string_view kBackupTemporaryPrefix = ".vantorine-backup-";
constexpr std::string_view kYearArchiveDatabasePrefix = ".vantorine-year-archive-";

bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// The staging folder a marker that is still in place names.
std::optional<std::string> named_staging(const fs::path& parent) {
  const auto marker = parent / kPendingRestoreMarkerName;
  struct stat st{};
  if (::lstat(marker.c_str(), &st) != 0) return std::nullopt;
  auto read = read_pending_restore_marker(marker);
  // An unreadable marker still protects every staging folder.
  if (!read) return std::string();
  return read->staging_directory_name;
}

// A check file that no running check holds (its lock is free), of this
// user, written more than a minute ago.
bool abandoned_check_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st{};
  bool abandoned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                   std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime) >
                       std::chrono::minutes(1) &&
                   ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (abandoned) abandoned = ::unlink(path.c_str()) == 0;
  ::close(fd);
  return abandoned;
}

}  // namespace

RestoreLeftoverSweep sweep_restore_leftovers(const fs::path& data_dir) {
  RestoreLeftoverSweep done;
  auto parent = require_local_data_directory(data_dir);
  if (parent) {
    const auto kept = named_staging(*parent);
    const bool protect_all = kept && kept->empty();
    std::error_code ec;
    for (fs::directory_iterator it(*parent, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code status_ec;
      const auto status = it->symlink_status(status_ec);
      if (status_ec) continue;
      if (name.starts_with(kRestoreSnapshotPrefix) && ends_with(name, kSnapshotSuffix) &&
          fs::is_regular_file(status)) {
        if (::unlink(it->path().c_str()) == 0) ++done.snapshots;
      } else if (name.starts_with(kRestoreStagePrefix) && fs::is_directory(status) && !protect_all &&
                 (!kept || *kept != name) && validate_restore_directory_name(name, kRestoreStagePrefix)) {
        std::error_code removed;
        if (fs::remove_all(it->path(), removed) > 0 && !removed) ++done.staging_folders;
      }
    }
  }
  // The rescue copies and the safety backups are written by this
  // application into folders of its own: a killed one leaves its plain
  // snapshot and its unverified zip there.
  if (parent) {
    for (const fs::path folder : {*parent / kRescueFolderName, *parent / kMigrationBackupFolderName}) {
      std::error_code ec;
      if (!fs::is_directory(fs::symlink_status(folder, ec))) continue;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code status_ec;
        if (!name.starts_with(kBackupTemporaryPrefix) || !fs::is_regular_file(it->symlink_status(status_ec))) continue;
        if ((ends_with(name, kSnapshotSuffix) || ends_with(name, ".partial")) && ::unlink(it->path().c_str()) == 0)
          ++done.snapshots;
      }
    }
  }
  // The year archive builds its database as a plain file in the data
  // folder; the plain files written beside a chosen target are recorded.
  {
    std::error_code ec;
    for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code status_ec;
      if (!name.starts_with(kYearArchiveDatabasePrefix) || !fs::is_regular_file(it->symlink_status(status_ec)))
        continue;
      const bool database = ends_with(name, ".sqlite") || ends_with(name, ".sqlite-journal") ||
                            ends_with(name, ".sqlite-wal") || ends_with(name, ".sqlite-shm");
      if (database && ::unlink(it->path().c_str()) == 0) ++done.archive_databases;
    }
  }
  done.recorded_temporaries = sweep_plaintext_temporaries(data_dir);
  std::error_code ec;
  const auto temp = temporary_folder();
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kBackupCheckFilePrefix) && ends_with(name, ".sqlite") && abandoned_check_file(it->path()))
      ++done.check_files;
  }
  return done;
}

}  // namespace vt::backup
