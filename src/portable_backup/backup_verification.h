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

// An open archive; closed when dropped.
class BackupArchive {
 public:
  // Checked: every entry's local header is compared with the central
  // directory as the archive opens (the full checks). Plain: only the central
  // directory is read; the reopen for one receipt, which then reads that
  // entry's own header and data and compares them with the manifest.
  enum class Consistency { Checked, Plain };
  static Outcome<BackupArchive> open(const std::filesystem::path& path, Consistency consistency = Consistency::Checked);
  BackupArchive(BackupArchive&& o) noexcept : archive_(std::exchange(o.archive_, nullptr)) {}
  BackupArchive& operator=(BackupArchive&&) = delete;
  BackupArchive(const BackupArchive&) = delete;
  ~BackupArchive();
  zip_t* get() const { return archive_; }

 private:
  explicit BackupArchive(zip_t* archive) : archive_(archive) {}
  zip_t* archive_ = nullptr;
};

}  // namespace vt::backup
