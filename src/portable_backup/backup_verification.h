// The complete check of a ".vtbackup" file that every writer runs on its
// temporary file and every restore runs on the chosen one: the ZIP listing
// within the entry limits, the manifest and the receipt list, every entry read
// to its end with its SHA-256 and size compared with the manifest, the
// snapshot checked as a database, and its facts compared with the manifest
// and the tenant asked for. Writes nothing but its own temporary check file,
// which it removes again.
#pragma once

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

typedef struct zip zip_t;

namespace vt::backup {

// The archive's entries in central-directory order: name and declared size.
using BackupListing = std::vector<std::pair<std::string, std::uint64_t>>;

struct HashedBackupEntry {
  Bytes bytes;  // only when asked to keep them
  std::string sha256;
  std::uint64_t size = 0;
};

std::expected<PortableBackupExportSummary, std::string> verify_portable_backup_file(const std::filesystem::path& path,
                                                                                    std::string_view tenant_id);

std::expected<BackupListing, std::string> read_backup_listing(zip_t* archive, const EntryLimits& limits);
std::expected<void, std::string> match_backup_listing(const std::vector<PortableBackupFileDigest>& manifest_entries,
                                                      const std::set<std::string, std::less<>>& listing_names);
std::expected<HashedBackupEntry, std::string> hash_backup_entry(zip_t* archive, std::string_view name, bool keep,
                                                                std::uint64_t& running_total);
// Writes the bytes to a check file in the temporary folder, checks it and
// reads the tenant's facts from it.
std::expected<PortableBackupExportSummary, std::string> verify_snapshot_entry(ByteView bytes,
                                                                              const std::string& tenant_id);

struct BackupCreationInfo {
  std::string created_at;
  std::string application_version;
};
std::expected<BackupCreationInfo, std::string> read_portable_backup_creation_info(const std::filesystem::path& path);

// An open archive read with consistency checks; closed when dropped.
class BackupArchive {
 public:
  static std::expected<BackupArchive, std::string> open(const std::filesystem::path& path);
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
