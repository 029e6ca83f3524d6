// File operations of backup and restore on Linux: new files are created
// exclusively (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, mode 0600, since the
// temporary folder is shared), flushed with fsync, and removed quietly.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shared/bytes.h"

namespace vt::backup {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes; false when close reported an error.
  bool reset();

 private:
  int fd_ = -1;
};

// A new file, failing when anything exists at the path.
std::expected<UniqueFd, int> create_exclusive_file(const std::filesystem::path& path);
bool write_all(int fd, ByteView bytes);
// True when the file system reports an entry at the path (links not followed).
bool path_entry_exists(const std::filesystem::path& path);
// Removes a file; errors (a missing file included) are ignored.
void remove_file_quietly(const std::filesystem::path& path);
// A leading "/" (the Linux form of an absolute path).
bool is_absolute_path(const std::filesystem::path& path);
// The extension equals `extension` without regard to ASCII case; a file name
// whose only "." is its first character has none.
bool has_extension(const std::filesystem::path& path, std::string_view extension);

// Well-formed UTF-8 (paths handed to SQL as text parameters must be).
bool is_valid_utf8(std::string_view text);

}  // namespace vt::backup
