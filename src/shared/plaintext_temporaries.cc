#include "shared/plaintext_temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "shared/files.h"
#include "shared/uuid.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordSuffix = ".paths";
constexpr const char* kDatabaseCompanions[] = {"", "-journal", "-wal", "-shm"};

bool may_name(const fs::path& path) {
  return path.is_absolute() && path.filename().string().starts_with(kPlaintextTemporaryPrefix) &&
         path.string().find('\n') == std::string::npos;
}

// A regular file of this user, removed without following a link.
bool remove_own_file(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) return false;
  return ::unlink(path.c_str()) == 0;
}

// A recorded path is shorter than kMaxRecordedPathBytes (paths of the
// system are below 4 KiB). A longer line names nothing: it is skipped
// without being held, whatever its length.
constexpr std::streamsize kMaxRecordedPathBytes = 4096;

// The next line of a record into `line` (empty for a line that is too
// long); false at the end of the record.
bool read_recorded_path(std::istream& in, std::string& line) {
  char buffer[kMaxRecordedPathBytes + 1];
  in.getline(buffer, sizeof buffer);
  if (in.gcount() == 0 && (in.eof() || in.fail())) return false;
  if (in.fail() && !in.eof()) {
    // The line did not fit: the rest of it up to its end is passed over.
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    line.clear();
    return !in.bad();
  }
  line.assign(buffer);
  return true;
}

}  // namespace

PlaintextTemporaryRecord& PlaintextTemporaryRecord::operator=(PlaintextTemporaryRecord&& o) noexcept {
  if (this != &o) {
    release();
    record_ = std::exchange(o.record_, {});
  }
  return *this;
}

std::expected<PlaintextTemporaryRecord, int> PlaintextTemporaryRecord::keep(const fs::path& data_dir,
                                                                              const std::vector<fs::path>& paths) {
  PlaintextTemporaryRecord record;
  if (data_dir.empty()) return record;
  std::string text;
  for (const auto& p : paths) {
    if (!may_name(p)) return std::unexpected(EINVAL);
    text += p.string();
    text += '\n';
  }
  const fs::path folder = data_dir / kPlaintextRecordFolderName;
  if (auto made = create_private_directories(folder); !made) return std::unexpected(errno != 0 ? errno : EIO);
  const fs::path path = folder / (new_uuid_v4() + std::string(kRecordSuffix));
  errno = 0;
  switch (create_new_file_with(path, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
    case NewFile::Written:
      break;
    case NewFile::WriteFailed:
      ::unlink(path.c_str());
      [[fallthrough]];
    case NewFile::NotCreated:
      return std::unexpected(errno != 0 ? errno : EIO);
  }
  // The record must be found after a crash before the first file exists.
  if (!sync_directory(folder)) {
    const int err = errno != 0 ? errno : EIO;
    ::unlink(path.c_str());
    return std::unexpected(err);
  }
  record.record_ = path;
  return record;
}

void PlaintextTemporaryRecord::release() {
  if (record_.empty()) return;
  ::unlink(record_.c_str());
  record_.clear();
}

std::int64_t sweep_plaintext_temporaries(const fs::path& data_dir) {
  std::int64_t removed = 0;
  const fs::path folder = data_dir / kPlaintextRecordFolderName;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path record = it->path();
    std::error_code status_ec;
    if (!record.filename().string().ends_with(kRecordSuffix) || !fs::is_regular_file(it->symlink_status(status_ec)))
      continue;
    std::ifstream in(record);
    if (!in) continue;
    bool all_gone = true;
    std::string line;
    while (read_recorded_path(in, line)) {
      if (line.empty() || !may_name(fs::path(line))) continue;
      for (const char* companion : kDatabaseCompanions) {
        const std::string path = line + companion;
        if (remove_own_file(path)) ++removed;
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) all_gone = false;
      }
    }
    in.close();
    // A record whose files could not all be removed stays for the next start.
    if (all_gone) ::unlink(record.c_str());
  }
  return removed;
}

}  // namespace vt
