#include "shared/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "shared/crash_point.h"
#include "shared/random.h"
#include "shared/storage_cause.h"

namespace vt {
namespace {

std::filesystem::path temp_name_for(const std::filesystem::path& target) {
  std::array<std::uint8_t, 8> r{};
  fill_random(r);
  return target.parent_path() / ("." + target.filename().string() + ".tmp-" + to_lower_hex(ByteView{r.data(), r.size()}));
}

}  // namespace

std::expected<void, WriteFileError> sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(WriteFileError::Io);
  const bool synced = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!synced) {
    errno = err;  // the caller may name the cause
    return std::unexpected(WriteFileError::Io);
  }
  return {};
}

std::expected<void, WriteFileError> rename_no_replace(const std::filesystem::path& from,
                                                      const std::filesystem::path& to) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return {};
  if (errno == EEXIST) return std::unexpected(WriteFileError::TargetExists);
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(WriteFileError::Io);
#endif
  // File systems without renameat2: a hard link never replaces its target.
  if (::link(from.c_str(), to.c_str()) != 0)
    return std::unexpected(errno == EEXIST ? WriteFileError::TargetExists : WriteFileError::Io);
  ::unlink(from.c_str());
  return {};
}

NewFile create_new_file_with(const std::filesystem::path& path, ByteView bytes, unsigned permissions) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, permissions);
  if (fd < 0) return NewFile::NotCreated;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  const int err = errno;
  if (::close(fd) != 0) ok = false;
  errno = err;  // the caller may name the cause
  return ok ? NewFile::Written : NewFile::WriteFailed;
}

std::expected<void, WriteFileError> write_file_atomically(const std::filesystem::path& target,
                                                          ByteView bytes, ReplaceMode mode,
                                                          unsigned permissions) {
  if (mode == ReplaceMode::NoReplace) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) == 0) return std::unexpected(WriteFileError::TargetExists);
  }
  const auto tmp = temp_name_for(target);
  const auto written = create_new_file_with(tmp, bytes, permissions);
  if (written != NewFile::Written) {
    const int err = errno;
    if (written == NewFile::WriteFailed) ::unlink(tmp.c_str());
    errno = err;
    return std::unexpected(WriteFileError::Io);
  }
  crash_point("before-rename:" + target.filename().string());
  if (mode == ReplaceMode::NoReplace) {
    auto moved = rename_no_replace(tmp, target);
    if (!moved) {
      ::unlink(tmp.c_str());
      return moved;
    }
  } else if (::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return std::unexpected(WriteFileError::Io);
  }
  return sync_directory(target.parent_path());
}

std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    if (errno == EEXIST && std::filesystem::is_directory(dir, ec)) return {};
    return std::unexpected(std::string(std::strerror(errno)));
  }
  // The umask may have taken bits away; the owner keeps all three.
  if (::chmod(dir.c_str(), 0700) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

std::string storage_cause_text(int err) {
  (void)take_storage_cause();
  note_storage_cause_from_errno(err);
  if (const char* sentence = storage_cause_sentence(take_storage_cause())) return sentence;
  return std::strerror(err);
}

std::expected<Bytes, std::string> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  Bytes out;
  std::array<std::uint8_t, 65536> buf{};
  for (;;) {
    const ssize_t r = ::read(fd, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const std::string msg = std::strerror(errno);
      ::close(fd);
      return std::unexpected(msg);
    }
    if (r == 0) break;
    out.insert(out.end(), buf.data(), buf.data() + r);
  }
  ::close(fd);
  return out;
}

}  // namespace vt
