#include "phase6_attachments/attachment_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "shared/files.h"
#include "shared/storage_cause.h"

namespace vt::attachments {

Outcome<void> create_new_file_with(const std::filesystem::path& path, ByteView bytes) {
  if (vt::create_new_file_with(path, bytes, 0600) != NewFile::Written)
    return std::unexpected(AccountingError::AttachmentStorageInvalid);
  return {};
}

Outcome<void> remove_file_ignoring_missing(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  const int err = errno;
  // A read-only folder refuses even the removal of a file it does not hold
  // (EROFS comes before the name is looked up): a file that is not there
  // is removed, whatever the refusal said.
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
  note_storage_cause_from_errno(err);
  return std::unexpected(AccountingError::AttachmentStorageInvalid);
}

namespace {

Outcome<void> flush_existing_file(const std::filesystem::path& path, bool data_only) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  const bool ok = (data_only ? ::fdatasync(fd) : ::fsync(fd)) == 0;
  const bool closed = ::close(fd) == 0;
  if (!ok || !closed) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  return {};
}

}  // namespace

Outcome<void> sync_file_to_disk(const std::filesystem::path& path) { return flush_existing_file(path, false); }

Outcome<void> sync_file_data_to_disk(const std::filesystem::path& path) { return flush_existing_file(path, true); }

Outcome<void> move_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    // A target folder on a read-only mount of its own refuses the move as a
    // move across mounts; the folder itself tells the cause.
    if (::access(to.parent_path().c_str(), W_OK) != 0 && errno == EROFS) note_storage_cause_from_errno(EROFS);
    else note_storage_cause_from_errno(err);
    return std::unexpected(AccountingError::AttachmentStorageInvalid);
  }
  if (!sync_directory(to.parent_path())) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  return {};
}

bool is_existing_regular_file(const std::filesystem::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_existing_directory(const std::filesystem::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_entry_exists(const std::filesystem::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

Outcome<Bytes> read_whole_file(const std::filesystem::path& path) {
  const auto missing = std::unexpected(AccountingError::AttachmentMissingBlob);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return missing;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return missing;
  }
  // One allocation of the final size: blobs are up to 25 MiB.
  Bytes out(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  std::uint8_t probe[4096];
  for (;;) {
    // Into the buffer while it has room; past its end (the file grew after
    // fstat) through a small probe that is appended.
    const bool room = done < out.size();
    const ssize_t r = room ? ::read(fd, out.data() + done, out.size() - done) : ::read(fd, probe, sizeof probe);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::close(fd);
      return missing;
    }
    if (r == 0) break;
    if (!room) out.insert(out.end(), probe, probe + r);
    done += static_cast<std::size_t>(r);
  }
  ::close(fd);
  out.resize(done);
  return out;
}

}  // namespace vt::attachments
