// "manifest.json", the last entry of a year archive: the tenant, fiscal year,
// close run and archive version the file seals, every other entry with its
// size and SHA-256, and the records of the year's receipts. Its strict
// reading, the six rules every manifest passes (in the writer before it is
// written, in the verification after it is read), its compact JSON form and
// the order of its entries. Also the summary a verified archive gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_format.h"
#include "shared/failure.h"

namespace vt::year_archive {

inline constexpr std::string_view kArchiveFormat = "vantorine-year-archive";
inline constexpr std::uint32_t kArchiveFormatVersion = 1;
// Written whatever version the application itself carries.
inline constexpr std::string_view kArchiveApplicationVersion = "0.1.0";

// One entry of the zip other than "manifest.json": `relativePath`,
// `plaintextSize`, `sha256` (the same record a backup's manifest lists).
using YearEndArchiveFileDigest = backup::PortableBackupFileDigest;

struct YearEndArchiveManifest {
  std::string format;
  std::uint32_t format_version = 0;
  bool encrypted = false;
  std::string created_at;
  std::string application_version;
  std::string tenant_id;
  std::string tenant_display_name;
  std::string fiscal_year_id;
  std::string fiscal_year_starts_on;
  std::string fiscal_year_ends_on;
  std::string close_run_id;
  std::int64_t archive_version = 0;
  std::vector<YearEndArchiveFileDigest> entries;
  std::vector<backup::PortableAttachmentRecord> attachments;
  bool operator==(const YearEndArchiveManifest&) const = default;
};

inline constexpr const char* kInvalidClosingDataText = "Jahresarchiv enthält ungültige Abschlussdaten.";
inline constexpr const char* kEntryTooLargeText = "Jahresarchiv enthält einen zu grossen Eintrag.";
inline constexpr const char* kTotalTooLargeText = "Jahresarchiv überschreitet die Grössengrenze.";
inline constexpr const char* kInvalidFileListText = "Jahresarchiv enthält eine unvollständige oder ungültige Dateiliste.";
inline constexpr const char* kInvalidReceiptRecordsText = "Jahresarchiv enthält ungültige Belegmetadaten.";
inline constexpr const char* kIncompleteReceiptRecordsText = "Jahresarchiv enthält unvollständige Belegmetadaten.";

// The bytes as one JSON value (UTF-8, no byte-order mark, only space, tab,
// line feed and carriage return around it): an object with each of the
// fourteen keys exactly once and no other, or an array of the fourteen
// values in declaration order; the digests with their three keys and the
// receipt records with their eight likewise. Nothing when anything deviates;
// the caller names the failure.
std::optional<YearEndArchiveManifest> parse_year_archive_manifest(std::string_view bytes);

// The manifest rules in order; the text of the first that fails.
Outcome<void> validate_year_archive_manifest(const YearEndArchiveManifest& manifest);

// Compact JSON, keys in declaration order; fails only on text that is not
// UTF-8.
Outcome<std::string> encode_year_archive_manifest(const YearEndArchiveManifest& manifest);

// Manifest order: by `relativePath`, byte by byte, a path before every longer
// path it begins; stable.
void sort_year_archive_file_digests(std::vector<YearEndArchiveFileDigest>& digests);

// The entries under "attachments/", one per receipt.
std::uint64_t count_archive_attachment_entries(const std::vector<YearEndArchiveFileDigest>& entries);

// What a verified archive is: from its manifest, the count of its receipts,
// and the SHA-256 of "manifest.json" and of the whole file.
struct YearEndArchiveSummary {
  std::string tenant_display_name;
  std::string fiscal_year_id;
  std::string fiscal_year_starts_on;
  std::string fiscal_year_ends_on;
  std::string close_run_id;
  std::int64_t archive_version = 0;
  std::uint64_t attachment_count = 0;
  std::string manifest_sha256;
  std::string archive_sha256;
  bool operator==(const YearEndArchiveSummary&) const = default;
};

// `tenantDisplayName`, `fiscalYearId`, `fiscalYearStartsOn`,
// `fiscalYearEndsOn`, `closeRunId`, `archiveVersion`, `attachmentCount`,
// `manifestSha256`, `archiveSha256`.
nlohmann::ordered_json year_end_archive_summary_json(const YearEndArchiveSummary& summary);

}  // namespace vt::year_archive
