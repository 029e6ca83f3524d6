// The complete check of a ".vtbackup" file that every writer runs on its
// temporary file and every restore runs on the chosen one: the ZIP listing
// within the entry limits, the manifest and the receipt list, every entry read
// to its end with its SHA-256 and size compared with the manifest, the
// snapshot checked as a database, and its facts compared with the manifest
// and the tenant asked for. Writes nothing but its own temporary check file,
// which it removes again.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "portable_backup/backup_format.h"
#include "portable_backup/tenant_facts.h"
#include "shared/bytes.h"
#include "shared/failure.h"

typedef struct zip zip_t;
struct zip_stat;

namespace vt::backup {

inline constexpr const char* kInvalidBackupReceiptText = "Die Sicherung enthält einen ungültigen Beleg.";

// The check files of the snapshot, in the temporary folder: the prefix, a
// UUID and ".sqlite". Each is locked (flock) while its check runs.
inline constexpr std::string_view kBackupCheckFilePrefix = "vantorine-vtbackup-preflight-";
// The temporary folder of this user's session.
std::filesystem::path temporary_folder();

// The archive's entries in central-directory order: name and declared size.
using BackupListing = std::vector<std::pair<std::string, std::uint64_t>>;

struct HashedBackupEntry {
  Bytes bytes;  // only when asked to keep them
  std::string sha256;
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> sha256_raw{};  // the same digest as 32 bytes
};

Outcome<PortableBackupExportSummary> verify_portable_backup_file(const std::filesystem::path& path,
                                                                 std::string_view tenant_id);

Outcome<BackupListing> read_backup_listing(zip_t* archive, const EntryLimits& limits);
Outcome<void> match_backup_listing(const std::vector<PortableBackupFileDigest>& manifest_entries,
                                   const std::set<std::string, std::less<>>& listing_names);
Outcome<HashedBackupEntry> hash_backup_entry(zip_t* archive, std::string_view name, bool keep,
                                             std::uint64_t& running_total);
// Writes the bytes to a check file in the temporary folder, checks it and
// reads the tenant's facts from it.
Outcome<PortableBackupExportSummary> verify_snapshot_entry(ByteView bytes, const std::string& tenant_id);

struct BackupCreationInfo {
  std::string created_at;
  std::string application_version;
};
Outcome<BackupCreationInfo> read_portable_backup_creation_info(const std::filesystem::path& path);

// What a file format fixes of opening its files for reading: the texts of a
// file that does not open and of one that is no ZIP archive, and whether the
// path is opened without waiting (a FIFO would hold the reader until someone
// writes to it) with anything but a regular file counted as not opening.
struct ZipReadFormat {
  const char* cannot_open;
  const char* not_a_zip;
  bool regular_files_only;
};
inline constexpr ZipReadFormat kBackupZipReadFormat{"Die Sicherungsdatei konnte nicht geöffnet werden.",
                                                    "Sicherungsdatei beschädigt – das ZIP-Archiv ist ungültig.", false};

// The entry tests both formats' readers share, on an entry's index and its
// status from zip_stat_index.
// Stored or deflated: libzip would also read other methods.
bool zip_entry_method_readable(const struct zip_stat& st);
// Opens and closes the entry's stored bytes: its local header is read, and an
// encrypted entry (or one libzip cannot open otherwise) is refused as on any
// opening, without starting the decompressor.
bool zip_entry_opens(zip_t* archive, std::uint64_t index);
bool zip_entry_encrypted(const struct zip_stat& st);
// A name ending in a slash or a backslash.
bool zip_entry_directory(std::string_view name);
// Made on a Unix host with a file mode of the symbolic-link type.
bool zip_entry_symbolic_link(zip_t* archive, std::uint64_t index);

// An open archive; closed when dropped.
class BackupArchive {
 public:
  // Checked: every entry's local header is compared with the central
  // directory as the archive opens (the full checks). Plain: only the central
  // directory is read; the reopen for one receipt, which then reads that
  // entry's own header and data and compares them with the manifest.
  enum class Consistency { Checked, Plain };
  static Outcome<BackupArchive> open(const std::filesystem::path& path, Consistency consistency = Consistency::Checked,
                                     const ZipReadFormat& format = kBackupZipReadFormat);
  // Another reader of the file this archive was opened on (the same open
  // file, even when its path names another file by now), with the central
  // directory read again; for reading entries beside this reader.
  Outcome<BackupArchive> beside() const;
  BackupArchive(BackupArchive&& o) noexcept
      : archive_(std::exchange(o.archive_, nullptr)), fd_(std::exchange(o.fd_, -1)) {}
  BackupArchive& operator=(BackupArchive&&) = delete;
  BackupArchive(const BackupArchive&) = delete;
  ~BackupArchive();
  zip_t* get() const { return archive_; }

 private:
  BackupArchive(zip_t* archive, int fd) : archive_(archive), fd_(fd) {}
  zip_t* archive_ = nullptr;
  int fd_ = -1;  // the archive's file, owned by its source
};

}  // namespace vt::backup
