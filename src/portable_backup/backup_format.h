// The ".vtbackup" container: a ZIP archive holding "snapshot.sqlite",
// "attachments.json", one entry per receipt under "attachments/<id>/<name>"
// and, last, "manifest.json". This header owns the entry-name rule, the entry
// limits, the manifest and its two record types with their compact JSON form
// and their strict reading, and the manifest checks the writer and every
// reader run.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/bytes.h"
#include "shared/failure.h"

namespace vt::backup {

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kSnapshotEntry = "snapshot.sqlite";
inline constexpr std::string_view kAttachmentsEntry = "attachments.json";
inline constexpr std::string_view kAttachmentsPrefix = "attachments/";
inline constexpr std::string_view kBackupFormat = "vantorine-portable-backup";
inline constexpr std::uint32_t kBackupFormatVersion = 1;
inline constexpr std::string_view kBackupApplicationVersion = "0.1.0";
inline constexpr std::string_view kBackupExtension = "vtbackup";

struct EntryLimits {
  std::uint64_t most_entries = 0;
  std::uint64_t largest_entry = 0;
  std::uint64_t largest_total = 0;
};
inline constexpr std::uint64_t kMaxEntries = 25'000;
inline constexpr std::uint64_t kMaxEntryBytes = 536'870'912;        // 512 MiB
inline constexpr std::uint64_t kMaxTotalBytes = 10'737'418'240ULL;  // 10 GiB
inline constexpr std::uint64_t kMaxJsonEntryBytes = 16'777'216;     // 16 MiB
inline constexpr std::size_t kPieceBytes = 65'536;
inline constexpr EntryLimits kBackupEntryLimits{kMaxEntries, kMaxEntryBytes, kMaxTotalBytes};

inline constexpr const char* kUnsafePathText = "Sicherungsdatei enthält einen unsicheren Archivpfad";
inline constexpr const char* kUnsupportedPathText = "Sicherungsdatei enthält einen nicht unterstützten Archivpfad";
inline constexpr const char* kTooManyEntriesText = "Sicherungsdatei enthält zu viele Einträge";
inline constexpr const char* kTotalTooLargeText = "Sicherungsdatei überschreitet die Grössengrenze";
inline constexpr const char* kEntryTooLargePrefix = "Sicherungsdatei enthält einen zu grossen Eintrag ";
inline constexpr const char* kDuplicateEntryPrefix = "Sicherungsdatei enthält einen doppelten Eintrag ";

enum class FiscalYearStatus { Open, Closed };
std::string_view fiscal_year_status_text(FiscalYearStatus status);

struct PortableBackupFiscalYear {
  std::string fiscal_year_id;
  std::string starts_on;
  std::string ends_on;
  FiscalYearStatus status = FiscalYearStatus::Open;
  bool operator==(const PortableBackupFiscalYear&) const = default;
};

struct PortableBackupFileDigest {
  std::string relative_path;
  std::uint64_t plaintext_size = 0;
  std::string sha256;
  bool operator==(const PortableBackupFileDigest&) const = default;
};

struct PortableBackupManifest {
  std::string format;
  std::uint32_t format_version = 0;
  std::string created_at;
  std::string application_version;
  std::string tenant_id;
  std::string tenant_display_name;
  std::vector<PortableBackupFiscalYear> fiscal_years;
  std::vector<PortableBackupFileDigest> entries;
};

// One path component: not empty, not "." or "..", no control character
// (below U+0020, U+007F..U+009F) and none of " * / : < > ? \ |.
bool is_safe_path_component(std::string_view component);

// The rule every entry name passes (1..512 bytes, safe components, and one of
// the shapes "manifest.json", "snapshot.sqlite", "attachments.json" or
// "attachments/<component>/<component>").
Outcome<void> validate_archive_entry_path(std::string_view path);

// Entry count, then per entry: path rule, entry size, running total, repeated
// path. The texts carry no full stop.
Outcome<void> check_manifest_entries(const std::vector<std::pair<std::string, std::uint64_t>>& entries,
                                     const EntryLimits& limits);

// Equal length and, position by position, equal fields.
bool same_portable_fiscal_years(const std::vector<PortableBackupFiscalYear>& a,
                                const std::vector<PortableBackupFiscalYear>& b);

// Format, version, non-blank texts, the entry checks, the digests' form.
Outcome<void> validate_portable_backup_manifest(const PortableBackupManifest& manifest);
// Strict reading (object or array form, every key exactly once, no other),
// then validate_portable_backup_manifest.
Outcome<PortableBackupManifest> read_portable_backup_manifest(std::string_view bytes);
// Validates, then writes the compact JSON.
Outcome<std::string> encode_portable_backup_manifest(const PortableBackupManifest& manifest);

// The record as a compact JSON object (keys in field order).
nlohmann::ordered_json portable_fiscal_year_json(const PortableBackupFiscalYear& year);

// 64 characters 0-9, a-f.
bool is_lower_sha256_hex(std::string_view text);

}  // namespace vt::backup
