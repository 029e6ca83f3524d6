// The one way a ".vtarchive" file comes into being: the input is checked
// whole before any file exists, the entries are written into a temporary
// ".partial" file beside the target ("archive.sqlite", the reports in byte
// order of their paths, the receipts in input order, "manifest.json" last,
// each through the zip layer the portable backup uses, its SHA-256 taken as
// it is streamed), the finished file is flushed, proven with
// verify_year_archive against the tenant, fiscal year and archive version of
// the input, and only then moved to the target without replacing anything.
// The temporary file goes after every failure; the target exists only once
// it is verified. Progress reaches the web interface as
// "year-end-archive-progress" events. The input is only read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_zip.h"
#include "shared/app_handle.h"
#include "shared/bytes.h"
#include "shared/failure.h"
#include "year_end_archive/year_archive_manifest.h"
#include "year_end_archive/year_archive_paths.h"

namespace vt::year_archive {

inline constexpr const char* kProgressEvent = "year-end-archive-progress";

// The writer's own texts.
inline constexpr const char* kIncompleteInputText = "Die Angaben für das Jahresarchiv sind unvollständig.";
inline constexpr const char* kIncompleteReportsText = "Die Abschlussauswertungen sind unvollständig.";
inline constexpr const char* kInvalidReceiptText = "Ein Jahresabschlussbeleg ist ungültig.";
inline constexpr const char* kWrongExtensionText = "Bitte einen Speicherort mit der Endung .vtarchive wählen.";
inline constexpr const char* kTargetExistsText = "Bitte einen neuen Namen für das Jahresarchiv wählen.";
inline constexpr const char* kFolderUnavailableText = "Der gewählte Archivordner ist nicht verfügbar.";
inline constexpr const char* kNotCreatedText = "Das Jahresarchiv konnte nicht angelegt werden.";
inline constexpr const char* kWriteFailedText = "Das Jahresarchiv konnte nicht geschrieben werden.";
inline constexpr const char* kNotPreparedText = "Das Jahresarchiv konnte nicht vorbereitet werden.";
inline constexpr const char* kNotFinishedText = "Das Jahresarchiv konnte nicht abgeschlossen werden.";
inline constexpr const char* kNotSavedText = "Das geprüfte Jahresarchiv konnte nicht gespeichert werden.";
inline constexpr std::string_view kArchiveExtension = "vtarchive";
// The temporary file: this prefix, a UUID and ".partial", in the target's folder.
inline constexpr std::string_view kPartialPrefix = ".vantorine-year-archive-";

// What a year archive's zip writer fixes: the archive's path rule and texts.
inline constexpr backup::ZipWriterFormat kYearArchiveZipFormat{validate_year_archive_entry_path,
                                                               kWriteFailedText,
                                                               kNotFinishedText,
                                                               kWriteFailedText,
                                                               "Jahresarchiv enthält einen zu grossen Eintrag ",
                                                               "."};

// One receipt: its record and its plain bytes.
using ExportedAttachment = backup::PortableAttachmentFile;

struct YearArchiveWriteInput {
  std::string tenant_id;
  std::string tenant_display_name;
  std::string fiscal_year_id;
  std::string fiscal_year_starts_on;
  std::string fiscal_year_ends_on;
  std::string close_run_id;
  Bytes database;                               // the archive database file
  std::vector<ExportedAttachment> attachments;  // written in this order
  std::int64_t archive_version = 0;
  std::map<std::string, Bytes> report_files;    // by path, in byte order
  // The database's or a report's bytes deflated ahead, by entry path: the
  // job of exactly those bytes is written as they stand (the same bytes in
  // the file as the writer's own deflating gives); any other entry is
  // deflated as it is written.
  std::map<std::string, std::shared_ptr<backup::DeflatedEntry>> deflated;
  // The data folder, where the writer records the plain ".partial" it writes
  // beside the target (swept at the next start after a crash) and the digest
  // of an archive it moves into place. Empty: no record is kept.
  std::filesystem::path data_dir;
};

// The payload of "year-end-archive-progress": `operationId`, `phase`
// ("prepare", "attachments", "verify", "complete"), `completedItems`,
// `totalItems`, `message`.
struct YearEndArchiveProgress {
  std::string operation_id;
  std::string phase;
  std::uint64_t completed_items = 0;
  std::uint64_t total_items = 0;
  std::string message;
};
nlohmann::ordered_json year_end_archive_progress_json(const YearEndArchiveProgress& progress);

// Sends the event with the operation id copied into the payload; without a
// handle nothing is sent, and a failure to send is dropped.
void emit_year_end_archive_progress(AppHandle* app, std::string_view operation_id, YearEndArchiveProgress payload);

// Queues one entry (any but "manifest.json") on a writer started with
// kYearArchiveZipFormat: the path rule (its text), at most 512 MiB ("…zu
// grossen Eintrag {path}."), then a Deflate entry with the fixed settings.
// The bytes must stay alive until the writer is finished. Once they have been
// written, `written` gets the entry's YearEndArchiveFileDigest (the path,
// their number, their SHA-256 as streamed); the manifest builder gets every
// entry's digest.
Outcome<void> write_year_archive_entry(backup::BackupZipWriter& zip, std::string_view path, ByteView content,
                                       backup::BackupZipWriter::EntryDone written = {},
                                       std::shared_ptr<backup::DeflatedEntry> deflated = {});

// `target` is the full path the user chose; `app` may be null (no events).
// A file at the target is never replaced, except the archive this close run
// itself moved there before a crash kept the run from being sealed: its
// digest, recorded before the move, still matches the file, and the new
// archive takes its place.
Outcome<YearEndArchiveSummary> write_year_archive(const YearArchiveWriteInput& input,
                                                  const std::filesystem::path& target, AppHandle* app,
                                                  std::string_view operation_id);

// Forgets the digests recorded for archives moved to `target` (called once
// the run that wrote it is sealed).
void forget_year_archive_move(const std::filesystem::path& data_dir, const std::filesystem::path& target);

}  // namespace vt::year_archive
