// Writing a backup's or a year archive's ZIP archive with libzip onto an
// already created file. Entries are queued first and streamed when the
// archive is finished: each entry's content passes through a source function
// in pieces of 64 KiB, SHA-256 runs over the same pieces, and the entry is
// written with the fixed options both formats share (Deflate level 6,
// 1980-01-01 00:00:00, Unix mode 0o100644, UTF-8 flag only for non-ASCII
// names, no ZIP64 mark of its own). The last entry, the manifest, is built
// once every earlier entry has been streamed, from their digests. The archive
// itself goes through a write source on the given file descriptor, so libzip
// never creates, renames or replaces a file of its own. Each format names its
// own entry-name rule and failure texts (ZipWriterFormat).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "portable_backup/backup_format.h"
#include "shared/bytes.h"
#include "shared/failure.h"

namespace vt::backup {

// Texts of the writer.
inline constexpr const char* kWriteFailedText = "Die Sicherungsdatei konnte nicht geschrieben werden.";
inline constexpr const char* kFinishFailedText = "Die Sicherungsdatei konnte nicht abgeschlossen werden.";
inline constexpr const char* kBackupTooLargeText = "Die Sicherung überschreitet die Grössengrenze.";
inline constexpr const char* kBackupEntryTooLargePrefix = "Die Sicherung enthält einen zu grossen Eintrag ";

// What a file format fixes of its writer: the rule every entry name passes
// when it is queued, and the texts of the writer's failures.
struct ZipWriterFormat {
  Outcome<void> (*check_entry_name)(std::string_view name);
  const char* write_failed;            // starting the archive or an entry, writing bytes
  const char* finish_failed;           // the central directory or the flush to the disk
  const char* source_unreadable;       // a snapshot file that cannot be read
  const char* entry_too_large_prefix;  // then the entry's name,
  const char* entry_too_large_suffix;  // then this
};
inline constexpr ZipWriterFormat kBackupZipFormat{
    validate_archive_entry_path, kWriteFailedText, kFinishFailedText,
    "Die lokalen Sicherungsdaten konnten nicht gelesen werden.", kBackupEntryTooLargePrefix, ""};

// An entry's bytes deflated ahead on a thread of its own from the moment it
// is made, exactly as the writer deflates an entry itself (raw Deflate,
// level 6, zlib's largest memory level, as libzip asks zlib for it), with
// the size, CRC-32 and SHA-256 of the plain bytes. The bytes must stay alive
// as long as the job; its destructor stops the thread and waits for it.
// Without a thread of its own the bytes are deflated when they are needed.
class DeflatedEntry {
 public:
  struct Result {
    bool ok = false;
    Bytes deflated;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha256;
  };
  static std::shared_ptr<DeflatedEntry> start(ByteView bytes);
  ~DeflatedEntry();
  DeflatedEntry(const DeflatedEntry&) = delete;
  DeflatedEntry& operator=(const DeflatedEntry&) = delete;
  // Waits for the job; `ok` false when zlib failed.
  const Result& wait();
  // The plain bytes the job deflates.
  ByteView bytes() const;

  struct Job;

 private:
  explicit DeflatedEntry(std::unique_ptr<Job> job);
  std::unique_ptr<Job> job_;
};

class BackupZipWriter {
 public:
  // Called after an entry has been streamed completely, with its digest.
  using EntryDone = std::function<Outcome<void>(const PortableBackupFileDigest&)>;
  // Builds the manifest's bytes from the digests of all earlier entries.
  using ManifestBuilder = std::function<Outcome<std::string>(const std::vector<PortableBackupFileDigest>&)>;

  // A writer on the open, empty file; the descriptor stays the caller's. The
  // format must outlive the writer.
  static Outcome<BackupZipWriter> start(int fd, const ZipWriterFormat& format = kBackupZipFormat);
  BackupZipWriter(BackupZipWriter&&) noexcept;
  BackupZipWriter& operator=(BackupZipWriter&&) noexcept;
  ~BackupZipWriter();

  // The snapshot file, opened now and read while the archive is written.
  Outcome<void> add_snapshot_entry(const std::filesystem::path& snapshot);
  // Bytes that must stay alive until finish() returns.
  Outcome<void> add_bytes_entry(std::string name, ByteView bytes, EntryDone done = {});
  // Bytes read only when the entry is written and dropped once it has been:
  // `read` must deliver exactly `size` bytes. Entries are written one after
  // another, so only one such entry's bytes are in memory at any time.
  using EntryReader = std::function<Outcome<Bytes>()>;
  Outcome<void> add_read_entry(std::string name, std::uint64_t size, EntryReader read, EntryDone done = {});
  // Bytes deflated ahead (the job must outlive finish()): the entry's bytes
  // in the file are those add_bytes_entry writes for the same bytes.
  Outcome<void> add_deflated_entry(std::string name, std::shared_ptr<DeflatedEntry> content, EntryDone done = {});
  Outcome<void> add_manifest_entry(ManifestBuilder build);

  // Writes every entry, the central directory and end records, and flushes
  // the file to the disk. Answers the digests of every entry but the
  // manifest, in the order added.
  Outcome<std::vector<PortableBackupFileDigest>> finish();

  // Ends the archive without writing it (after a failure while queueing).
  void discard();

  struct State;

 private:
  explicit BackupZipWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vt::backup
