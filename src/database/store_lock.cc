#include "database/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "shared/files.h"

namespace vt {

Outcome<void> lock_store_for_this_process(const std::filesystem::path& data_dir) {
  // The descriptors stay open (and the locks held) for the process's life.
  static std::mutex mutex;
  static std::map<std::filesystem::path, int> held;
  std::lock_guard guard(mutex);
  const auto key = data_dir.lexically_normal();
  if (held.contains(key)) return {};

  if (auto made = create_private_directories(data_dir); !made)
    return std::unexpected(Failure::store("Lokaler Datenordner konnte nicht erstellt werden: " + made.error()));
  const auto path = data_dir / kStoreLockFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(Failure::store(storage_cause_text(errno)));
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::unexpected(Failure::refused(kStoreInUseText));
    return std::unexpected(Failure::store(storage_cause_text(err)));
  }
  held.emplace(key, fd);
  return {};
}

}  // namespace vt
