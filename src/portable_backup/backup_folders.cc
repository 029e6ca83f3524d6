#include "portable_backup/backup_folders.h"

#include <sys/stat.h>

#include <cerrno>

#include "portable_backup/backup_files.h"

namespace vt::backup {

Outcome<std::filesystem::path> require_local_data_directory(const std::filesystem::path& data_dir) {
  if (!is_absolute_path(data_dir)) return std::unexpected(std::string(kDataDirectoryUnavailableText));
  std::filesystem::path dir = data_dir.lexically_normal();
  if (dir.filename().empty()) dir = dir.parent_path();  // a trailing separator
  if (dir == dir.root_path() || dir.filename().empty() || dir.filename() == "." || dir.filename() == "..")
    return std::unexpected(std::string(kDataDirectoryUnavailableText));
  return dir.parent_path();
}

Outcome<bool> require_plain_directory(const std::filesystem::path& folder) {
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return std::unexpected(std::string(kRestoreFolderUnavailableText));
  }
  if (S_ISLNK(st.st_mode)) return std::unexpected(std::string(kRestoreFolderInvalidText));
  if (S_ISDIR(st.st_mode)) return true;
  return std::unexpected(std::string(kRestoreFolderInvalidText));
}

}  // namespace vt::backup
