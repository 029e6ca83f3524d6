#include "portable_backup/restore_notice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "portable_backup/backup_folders.h"
#include "portable_backup/restore_state_files.h"
#include "shared/files.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordKey = "backupCreatedAt";
// A date-time and its key fit many times over; anything larger is not ours.
constexpr off_t kRecordMaxBytes = 4096;

bool holds_store_entries(const fs::path& folder) {
  for (const auto name : kLocalStoreEntries) {
    struct stat st{};
    if (::lstat((folder / name).c_str(), &st) == 0 || errno != ENOENT) return true;
  }
  return false;
}

std::optional<std::string> read_small_plain_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<std::string> text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kRecordMaxBytes) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    if (got == bytes.size()) text = std::move(bytes);
  }
  ::close(fd);
  return text;
}

}  // namespace

Outcome<void> write_staged_backup_record(const fs::path& staging, std::string_view backup_created_at) {
  if (!is_restore_date_time(backup_created_at)) return std::unexpected(kRestoreMarkerNotCreatedText);
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j[kRecordKey] = std::string(backup_created_at);
  const std::string text = j.dump();
  const auto path = staging / kStagedBackupRecordName;
  switch (create_new_file_with(path, as_bytes(text))) {
    case NewFile::Written: return {};
    case NewFile::WriteFailed: (void)::unlink(path.c_str()); [[fallthrough]];
    case NewFile::NotCreated: break;
  }
  return std::unexpected(kRestoreMarkerNotCreatedText);
}

std::optional<std::string> read_staged_backup_record(const fs::path& staging) {
  auto text = read_small_plain_file(staging / kStagedBackupRecordName);
  if (!text) return std::nullopt;
  const auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.size() != 1 || !j.contains(kRecordKey) || !j[kRecordKey].is_string())
    return std::nullopt;
  auto created_at = j[kRecordKey].get<std::string>();
  if (!is_restore_date_time(created_at)) return std::nullopt;
  return created_at;
}

std::optional<PreparedRestoreLook> look_at_prepared_restore(const fs::path& data_dir) {
  auto parent = require_local_data_directory(data_dir);
  if (!parent) return std::nullopt;
  const auto marker_path = *parent / kPendingRestoreMarkerName;
  struct stat st{};
  if (::lstat(marker_path.c_str(), &st) != 0) return std::nullopt;
  auto marker = read_pending_restore_marker(marker_path);
  if (!marker) return std::nullopt;
  PreparedRestoreLook look;
  look.staging = *parent / marker->staging_directory_name;
  look.staged_store_present = holds_store_entries(look.staging);
  look.backup_created_at = read_staged_backup_record(look.staging);
  return look;
}

std::optional<PortableRestoreNotice> applied_restore_notice(const std::optional<PreparedRestoreLook>& before,
                                                            PortableRestoreOutcome outcome, std::string applied_at) {
  if (outcome != PortableRestoreOutcome::Activated || !before || !before->staged_store_present ||
      holds_store_entries(before->staging))
    return std::nullopt;
  return PortableRestoreNotice{std::move(applied_at), before->backup_created_at};
}

}  // namespace vt::backup
