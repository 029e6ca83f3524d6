// The proof that a ".vtarchive" file is intact and seals the expected
// tenant, fiscal year and archive version (the close run is no part of that
// identity): the zip listing within the limits, the entry names, the manifest
// read strictly and checked, every listed entry read to its end with its size
// and SHA-256 compared, the archive database checked as a plain SQLite file,
// and the digest of the whole file. The writer runs it on its temporary file
// before the move, and every report read runs it on the sealed file, so a
// report is never read from a file that has not just been proven.
//
// Only reads the archive; the one file it writes is a check copy of
// "archive.sqlite" in the system's temporary folder, created exclusively with
// mode 0600 (the folder is shared) and deleted on every path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "portable_backup/backup_files.h"
#include "portable_backup/backup_verification.h"
#include "shared/bytes.h"
#include "shared/failure.h"
#include "shared/plaintext_temporaries.h"
#include "year_end_archive/year_archive_manifest.h"

namespace vt::year_archive {

inline constexpr const char* kCannotOpenText = "Das Jahresarchiv konnte nicht geöffnet werden.";
inline constexpr const char* kNotAZipText = "Jahresarchiv beschädigt – das ZIP-Archiv ist ungültig.";
inline constexpr const char* kInvalidEntryText = "Jahresarchiv enthält einen ungültigen Eintrag.";
inline constexpr const char* kUnsupportedEntryText = "Jahresarchiv enthält einen nicht unterstützten Eintrag.";
inline constexpr const char* kUnreadableEntryText = "Jahresarchiv enthält einen unlesbaren Eintrag.";
inline constexpr const char* kEntrySizeText = "Jahresarchiv enthält einen Eintrag mit ungültiger Grösse.";
inline constexpr const char* kManifestTooLargeText = "Jahresarchiv beschädigt – Manifest ist zu gross.";
inline constexpr const char* kManifestInvalidText = "Jahresarchiv beschädigt – Manifest ist ungültig.";
inline constexpr const char* kOtherCloseText = "Das Jahresarchiv gehört nicht zum ausgewählten Abschluss.";
inline constexpr const char* kListingMismatchText =
    "Jahresarchiv beschädigt – die Dateiliste stimmt nicht mit dem Archiv überein.";
inline constexpr const char* kNoDatabaseText = "Jahresarchiv enthält keine Archivdatenbank.";
inline constexpr const char* kDatabaseUncheckableText = "Die Archivdatenbank konnte nicht geprüft werden.";
inline constexpr const char* kDatabaseInvalidText = "Die Archivdatenbank ist ungültig.";
inline constexpr const char* kDatabaseDamagedText = "Die Archivdatenbank ist beschädigt.";
inline constexpr const char* kDatabaseSecurityDataText =
    "Die Archivdatenbank enthält nicht zulässige lokale Sicherheitsdaten.";
inline constexpr const char* kIncompleteReadText = "Das Jahresarchiv konnte nicht vollständig gelesen werden.";
inline constexpr const char* kUnknownReportText = "Die angeforderte Jahresauswertung ist ungültig.";

// "Jahresarchiv beschädigt – {} fehlt." and "… Prüfsumme für {} stimmt nicht."
std::string missing_entry_text(std::string_view name);
std::string digest_mismatch_text(std::string_view path);

// How year archives are opened: without waiting, regular files only.
inline constexpr backup::ZipReadFormat kYearArchiveReadFormat{kCannotOpenText, kNotAZipText, true};

// The check copies of "archive.sqlite": this prefix, a UUID and ".sqlite".
inline constexpr std::string_view kCheckFilePrefix = ".vantorine-year-archive-";

// An archive open for reading, with its entry names as stored (raw bytes,
// whatever the zip's name encoding) by position. Entries are opened by
// index; a name is looked up here, never by libzip's own name lookup.
class OpenYearArchive {
 public:
  // The file opened without blocking (a regular file only) and its central
  // directory read, by default with every local header compared with it: the
  // archive's texts for a file that does not open or is no zip. The names
  // come with read_year_archive_listing.
  static Outcome<OpenYearArchive> open(
      const std::filesystem::path& path,
      backup::BackupArchive::Consistency consistency = backup::BackupArchive::Consistency::Checked);
  zip_t* get() const { return archive_.get(); }
  std::uint64_t size() const { return names_.size(); }
  // The raw name of entry `index`, or nothing (index beyond the listing, or
  // a header libzip cannot read).
  const std::string* name(std::uint64_t index) const;
  // The first entry with exactly this name.
  std::optional<std::uint64_t> find(std::string_view name) const;
  // Another reader of the same open file with the same names, for reading
  // entries on another thread beside this one.
  Outcome<OpenYearArchive> beside() const;

 private:
  friend Outcome<std::vector<std::string>> read_year_archive_listing(OpenYearArchive& archive);
  explicit OpenYearArchive(backup::BackupArchive archive) : archive_(std::move(archive)) {}
  backup::BackupArchive archive_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint64_t> index_;
};

// Steps 3 to 5 of the verification on an open archive: the entry count, each
// entry in central-directory order (opens, not a directory or link, declared
// size, running total), then the entry-list rule on the names. Answers the
// names in that order.
Outcome<std::vector<std::string>> read_year_archive_listing(OpenYearArchive& archive);

// One entry read: the bytes (when asked to keep them), their SHA-256 and
// their number.
struct HashedYearArchiveEntry {
  Bytes bytes;
  std::string sha256;
  std::uint64_t size = 0;
};

// Looks the entry up by its exact name, refuses a directory, a link or a
// declared size over 512 MiB, and decompresses it, the CRC-32 included, but
// never further than one byte past its declared size (a small entry that
// inflates to gigabytes is refused, not held).
// With `sink_fd` (not -1) the bytes are written to that file as they are
// read, a piece at a time, instead of being kept.
Outcome<HashedYearArchiveEntry> hash_year_archive_entry(const OpenYearArchive& archive, std::string_view name,
                                                        bool keep, int sink_fd = -1);

// The manifest's paths, none repeated, equal the zip's names without
// "manifest.json".
Outcome<void> match_year_archive_listing(const std::vector<YearEndArchiveFileDigest>& entries,
                                         const std::unordered_set<std::string>& names);

// The content of "archive.sqlite" as a plain SQLite database: integrity, at
// least one table and none named after local security data.
Outcome<void> verify_year_archive_database(ByteView content);

// The file in the temporary folder into which the archive database is
// written for that check; removed (with any journal beside it) when it goes.
// It holds the year's books in plain form: with a data folder given, its
// path is recorded there before it is created (shared/plaintext_temporaries.h),
// so that the next start removes what a killed process left.
class DatabaseCheckFile {
 public:
  static Outcome<DatabaseCheckFile> create(const std::filesystem::path& record_in = {});
  DatabaseCheckFile(DatabaseCheckFile&& o) noexcept
      : path_(std::exchange(o.path_, {})), file_(std::move(o.file_)), record_(std::move(o.record_)) {}
  DatabaseCheckFile& operator=(DatabaseCheckFile&& o) noexcept;
  DatabaseCheckFile(const DatabaseCheckFile&) = delete;
  DatabaseCheckFile& operator=(const DatabaseCheckFile&) = delete;
  ~DatabaseCheckFile() { remove(); }

  int fd() const { return file_.get(); }
  // Closes the file and checks it as verify_year_archive_database does.
  Outcome<void> check();

 private:
  DatabaseCheckFile() = default;
  void remove();
  std::filesystem::path path_;
  backup::UniqueFd file_;
  PlaintextTemporaryRecord record_;
};

// `record_in`: the data folder that records the plain check file of the
// archive database (none for a caller without one).
Outcome<YearEndArchiveSummary> verify_year_archive(const std::filesystem::path& path, std::string_view tenant_id,
                                                   std::string_view fiscal_year_id, std::int64_t archive_version,
                                                   const std::filesystem::path& record_in = {});

// The same proof, answering beside the summary the verified manifest's
// entries (what read_listed_report_entry holds a reread entry to).
struct VerifiedYearArchiveSummary {
  YearEndArchiveSummary summary;
  std::vector<YearEndArchiveFileDigest> entries;
};
Outcome<VerifiedYearArchiveSummary> verify_year_archive_entries(const std::filesystem::path& path,
                                                                std::string_view tenant_id,
                                                                std::string_view fiscal_year_id,
                                                                std::int64_t archive_version,
                                                                const std::filesystem::path& record_in = {});

// The bytes of one of the six report entries of an archive verified just
// before (the report reader's "read_archived_report_entry"): the report path
// is tested before the file is opened, the archive is verified, opened again
// and the entry read and compared with the manifest just verified, so that a
// file replaced in between gives no unverified content. A report the
// manifest does not list is missing.
Outcome<Bytes> read_archived_depreciation_workpaper(const std::filesystem::path& path, std::string_view tenant_id,
                                                    std::string_view fiscal_year_id, std::int64_t archive_version,
                                                    std::string_view report_path);

// The reread of a report after the verification: the file opened and listed
// again, the entry read whole and compared with its digest among the entries
// of the manifest just verified (a report not listed there is missing).
Outcome<Bytes> read_listed_report_entry(const std::filesystem::path& path,
                                        const std::vector<YearEndArchiveFileDigest>& verified_entries,
                                        std::string_view report_path);

}  // namespace vt::year_archive
