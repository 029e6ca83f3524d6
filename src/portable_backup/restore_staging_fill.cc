#include "portable_backup/restore_staging_fill.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "shared/text_rules.h"
#include "phase6_attachments/attachment_files.h"
#include "portable_backup/attachment_restore.h"
#include "portable_backup/backup_attachments.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/snapshot_check.h"
#include "portable_backup/snapshot_import.h"
#include "shared/crash_point.h"
#include "shared/storage_cause.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTenantMissingText = "Der Mandant für die Wiederherstellung fehlt.";
constexpr const char* kStagingUnavailableText = "Das Wiederherstellungs-Staging ist nicht verfügbar.";
constexpr const char* kStagedStoreInvalidText = "Die lokale Belegablage für die Wiederherstellung ist ungültig.";
constexpr const char* kOtherTenantText = "Sicherungsdatei gehört nicht zum aktiven Mandanten.";
constexpr const char* kUnlinkedReceiptText = "Sicherungsdatei beschädigt – ein Beleg fehlt oder ist nicht verknüpft.";
constexpr const char* kSnapshotMissingText = "Sicherungsdatei beschädigt – snapshot.sqlite fehlt in der Dateiliste.";
constexpr const char* kSnapshotDigestText = "Sicherungsdatei beschädigt – Prüfsumme für snapshot.sqlite stimmt nicht.";
constexpr const char* kInconsistentText = "Die Sicherungsdatei konnte nicht konsistent geprüft werden.";
constexpr const char* kSnapshotNotPreparedText = "Die Sicherungsdatenbank konnte nicht vorbereitet werden.";
constexpr const char* kReceiptNotListedText = "Sicherungsdatei beschädigt – ein Beleg fehlt in der Dateiliste.";
constexpr const char* kTooLargeText = "Die Wiederherstellung überschreitet die Grössengrenze.";
constexpr const char* kReadBackText = "Die wiederhergestellten Belege konnten nicht vollständig geprüft werden.";

std::string_view text_of(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Outcome<void> write_temporary_snapshot(const fs::path& path, const Bytes& bytes) {
  auto fd = create_exclusive_file(path);
  if (!fd) return std::unexpected(kSnapshotNotPreparedText);
  if (!write_all(fd->get(), bytes) || ::fsync(fd->get()) != 0 || !fd->reset())
    return std::unexpected(kSnapshotNotPreparedText);
  return {};
}

void sort_by_id(std::vector<PortableAttachmentRecord>& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.attachment_id < b.attachment_id; });
}

// The file opened anew for one receipt: what is sealed is what the file
// holds at this moment, checked against the manifest once more. The local
// headers of the other entries were compared with the central directory by
// the full checks before; this entry's own header and data are read here, so
// the archive is opened on its central directory alone. The file is closed
// again on return.
Outcome<HashedBackupEntry> read_receipt_again(const fs::path& backup_path, const PortableBackupFileDigest& entry) {
  auto archive = BackupArchive::open(backup_path, BackupArchive::Consistency::Plain);
  if (!archive) return std::unexpected(std::move(archive.error()));
  if (auto listing = read_backup_listing(archive->get(), kBackupEntryLimits); !listing)
    return std::unexpected(std::move(listing.error()));
  std::uint64_t own_total = 0;
  auto hashed = hash_backup_entry(archive->get(), entry.relative_path, true, own_total);
  if (!hashed) return std::unexpected(std::move(hashed.error()));
  if (hashed->size != entry.plaintext_size || hashed->sha256 != entry.sha256)
    return std::unexpected("Sicherungsdatei beschädigt – Prüfsumme für " + entry.relative_path + " stimmt nicht.");
  return hashed;
}

// One receipt read for the loop: the outcome of the steps before its
// restore, in their order (its manifest entry, its size bound, the file
// read again and checked), with the bytes when all of them passed.
using ReadReceipt = Outcome<HashedBackupEntry>;

// Steps 1 to 4 of the loop for one record. The first two only look at lists
// in memory; the reading opens the file anew.
ReadReceipt read_receipt(const StagingInput& in, const PortableAttachmentRecord& record) {
  const auto entry = std::find_if(in.manifest_entries.begin(), in.manifest_entries.end(),
                                  [&](const auto& e) { return e.relative_path == record.relative_path; });
  if (entry == in.manifest_entries.end()) return std::unexpected(kReceiptNotListedText);
  // Read into memory one at a time, and never more than a receipt can be.
  if (entry->plaintext_size > attachments::kMaxReceiptBytes) return std::unexpected(kInvalidBackupReceiptText);
  return read_receipt_again(in.backup_path, *entry);
}

// Notes on this thread a cause that the reading thread noted.
void note_again(StorageCause cause) {
  switch (cause) {
    case StorageCause::DiskFull:
      note_storage_cause_from_errno(ENOSPC);
      break;
    case StorageCause::ReadOnly:
      note_storage_cause_from_errno(EROFS);
      break;
    case StorageCause::Locked:
      note_storage_cause_from_sqlite(SQLITE_BUSY);
      break;
    case StorageCause::Damaged:
      note_storage_cause_from_sqlite(SQLITE_CORRUPT);
      break;
    case StorageCause::None:
      break;
  }
}

// The receipts after the current one are read on threads of their own while
// the current one is encrypted and stored: each reading opens the file anew
// and reads its whole listing before the receipt's own bytes, so that reading
// mostly costs the processor, while storing mostly waits for the disk. Each
// receipt's outcome is taken in the loop's order, only after the receipt
// before it was restored, so the checks fail in the same order and with the
// same texts as when each receipt is read in its turn; what a reading noted
// of a failing disk or file reaches the loop's thread with the outcome, as if
// it had read there. Up to kReadsAhead receipts are read ahead, fewer where
// their declared sizes would pass kBytesAhead together (one always may be).
class ReceiptReader {
 public:
  static constexpr std::size_t kReadsAhead = 4;
  static constexpr std::uint64_t kBytesAhead = 32ull << 20;

  explicit ReceiptReader(const StagingInput& in) : in_(in) {}
  ReceiptReader(const ReceiptReader&) = delete;
  ReceiptReader& operator=(const ReceiptReader&) = delete;
  // Readings still under way end before the input they read goes (one that
  // was left to the taking is not done at all).
  ~ReceiptReader() {
    for (auto& pending : ahead_)
      if (pending.read.valid() && pending.read.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
        pending.read.wait();
  }

  // The outcome of the record at `index`, the first not taken yet; the
  // readings of the records after it are started as far as the bounds allow.
  ReadReceipt take(std::size_t index) {
    if (ahead_.empty()) start(index);
    Pending pending = std::move(ahead_.front());
    ahead_.pop_front();
    bytes_ahead_ -= pending.size;
    fill();
    Read read = pending.read.get();
    note_again(read.cause);
    return std::move(read.outcome);
  }

 private:
  struct Read {
    ReadReceipt outcome;
    StorageCause cause = StorageCause::None;
  };
  struct Pending {
    std::future<Read> read;
    std::uint64_t size = 0;
  };

  // The declared size a reading of the record may hold: its manifest entry's,
  // or none where there is no entry or it is above the receipt bound (the
  // reading then fails before it reads any bytes).
  std::uint64_t held_by(const PortableAttachmentRecord& record) const {
    const auto entry = std::find_if(in_.manifest_entries.begin(), in_.manifest_entries.end(),
                                    [&](const auto& e) { return e.relative_path == record.relative_path; });
    if (entry == in_.manifest_entries.end() || entry->plaintext_size > attachments::kMaxReceiptBytes) return 0;
    return entry->plaintext_size;
  }

  void fill() {
    while (next_ < in_.attachment_records.size() && ahead_.size() < kReadsAhead) {
      const std::uint64_t size = held_by(in_.attachment_records[next_]);
      if (!ahead_.empty() && bytes_ahead_ + size > kBytesAhead) return;
      start(next_);
    }
  }

  // Starts reading the record at `index`; where no thread can be started,
  // the record is read when it is taken.
  void start(std::size_t index) {
    const PortableAttachmentRecord* record = &in_.attachment_records[index];
    const auto read = [this, record] {
      auto outcome = read_receipt(in_, *record);
      return Read{std::move(outcome), take_storage_cause()};
    };
    Pending pending;
    pending.size = held_by(*record);
    try {
      pending.read = std::async(std::launch::async, read);
    } catch (const std::system_error&) {
      pending.read = std::async(std::launch::deferred, read);
    }
    bytes_ahead_ += pending.size;
    ahead_.push_back(std::move(pending));
    next_ = index + 1;
  }

  const StagingInput& in_;
  std::deque<Pending> ahead_;
  std::uint64_t bytes_ahead_ = 0;
  std::size_t next_ = 0;
};

}  // namespace

Outcome<LocalStore> restore_into_staging(StagingInput& in) {
  if (auto written = write_temporary_snapshot(in.temporary_snapshot, in.snapshot_bytes); !written)
    return std::unexpected(std::move(written.error()));
  in.snapshot_bytes.clear();
  in.snapshot_bytes.shrink_to_fit();
  const std::uint64_t n = in.attachment_records.size();
  emit_portable_backup_progress(*in.progress, "database",
                                "Die lokale Buchhaltung wird im geschützten Staging wiederhergestellt.", 0, n, 0,
                                in.total_bytes);
  auto staged = import_snapshot_into_staging(in.temporary_snapshot, in.staging, in.tenant_id);
  if (!staged) return std::unexpected(std::move(staged.error()));
  crash_point("restore-staging-imported");
  // Nothing refers to the staging folder before the pending marker, and the
  // marker is written only after every file of the folder has been flushed
  // (stage_portable_restore): a commit per receipt need not wait for the disk.
  if (!sql::execute(staged->db, "PRAGMA synchronous = OFF"))
    return std::unexpected(Failure::store(kSnapshotNotPreparedText));

  std::uint64_t done = 0, bytes_done = 0;
  ReceiptReader reader(in);
  for (std::size_t index = 0; index < in.attachment_records.size(); ++index) {
    const auto& record = in.attachment_records[index];
    auto hashed = reader.take(index);
    if (!hashed) return std::unexpected(std::move(hashed.error()));
    if (auto restored = attachments::restore_attachments_from_backup(*in.staged_config, staged->db, in.tenant_id,
                                                                     record, hashed->bytes, hashed->sha256_raw);
        !restored)
      return std::unexpected(std::move(restored.error()));
    hashed->bytes = {};
    if (__builtin_add_overflow(bytes_done, record.plaintext_size, &bytes_done)) return std::unexpected(kTooLargeText);
    ++done;
    emit_portable_backup_progress(*in.progress, "attachments", "Originalbelege werden auf diesem PC neu verschlüsselt.",
                                  done, n, bytes_done, in.total_bytes);
    crash_point("restore-staging-receipt");
  }

  auto back = attachments::collect_backup_attachments(*in.staged_config, staged->db, in.tenant_id,
                                                      attachments::ReceiptBytes::Drop);
  if (!back) return std::unexpected(std::move(back.error()));
  std::vector<PortableAttachmentRecord> read_back;
  read_back.reserve(back->size());
  for (auto& file : *back) read_back.push_back(std::move(file.record));
  back->clear();
  auto expected = in.attachment_records;
  sort_by_id(expected);
  sort_by_id(read_back);
  if (expected != read_back) return std::unexpected(kReadBackText);

  if (auto checked = verify_staged_store(*staged, in.tenant_id); !checked)
    return std::unexpected(std::move(checked.error()));
  // Everything committed moves from the log into the database file before
  // the folder's files are flushed and the marker names them.
  if (!checkpoint_store(staged->db))
    return std::unexpected(Failure::store("Das Wiederherstellungs-Staging konnte nicht gesichert werden."));
  emit_portable_backup_progress(*in.progress, "complete", "Das Wiederherstellungs-Staging wurde vollständig geprüft.", n,
                                n, bytes_done, in.total_bytes);
  return std::move(*staged);
}

Outcome<LocalStore> verify_and_stage_portable_backup(const fs::path& backup_path, std::string_view tenant_id_in,
                                                     const fs::path& staging,
                                                     const attachments::AttachmentStoreConfig& staged_config,
                                                     const BackupProgressTarget& progress) {
  const std::string tenant_id(trim_unicode_white_space(tenant_id_in));
  if (tenant_id.empty()) return std::unexpected(kTenantMissingText);
  if (!staging.is_absolute() || !staging.has_relative_path() ||
      !attachments::is_existing_directory(staging.parent_path()) || path_entry_exists(staging))
    return std::unexpected(kStagingUnavailableText);
  if (staged_config.root != staging / attachments::kAttachmentFolderName) return std::unexpected(kStagedStoreInvalidText);

  emit_portable_backup_progress(progress, "preflight", "Die Sicherungsdatei wird vollständig geprüft.", 0, 0, 0, 0);
  auto summary = verify_portable_backup_file(backup_path, tenant_id);
  if (!summary) return std::unexpected(std::move(summary.error()));

  auto archive = BackupArchive::open(backup_path);
  if (!archive) return std::unexpected(std::move(archive.error()));
  auto listing = read_backup_listing(archive->get(), kBackupEntryLimits);
  if (!listing) return std::unexpected(std::move(listing.error()));
  std::set<std::string, std::less<>> names;
  for (const auto& [name, size] : *listing) names.insert(name);

  std::uint64_t total = 0;
  auto manifest_bytes = hash_backup_entry(archive->get(), kManifestEntry, true, total);
  if (!manifest_bytes) return std::unexpected(std::move(manifest_bytes.error()));
  auto manifest = read_portable_backup_manifest(text_of(manifest_bytes->bytes));
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  if (manifest->tenant_id != tenant_id) return std::unexpected(kOtherTenantText);
  if (auto matched = match_backup_listing(manifest->entries, names); !matched)
    return std::unexpected(std::move(matched.error()));

  auto records_bytes = hash_backup_entry(archive->get(), kAttachmentsEntry, true, total);
  if (!records_bytes) return std::unexpected(std::move(records_bytes.error()));
  auto records = read_portable_attachment_records(text_of(records_bytes->bytes));
  if (!records) return std::unexpected(std::move(records.error()));
  const auto lookup = manifest_entry_lookup(manifest->entries);
  if (auto valid = validate_portable_attachment_records(*records, &lookup); !valid)
    return std::unexpected(std::move(valid.error()));
  std::set<std::string, std::less<>> record_paths, receipt_names;
  for (const auto& r : *records) record_paths.insert(r.relative_path);
  for (const auto& name : names)
    if (name.starts_with(kAttachmentsPrefix)) receipt_names.insert(name);
  if (record_paths != receipt_names) return std::unexpected(kUnlinkedReceiptText);

  const auto snapshot_entry = lookup.find(kSnapshotEntry);
  if (snapshot_entry == lookup.end()) return std::unexpected(kSnapshotMissingText);
  auto snapshot = hash_backup_entry(archive->get(), kSnapshotEntry, true, total);
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  if (snapshot->size != snapshot_entry->second.plaintext_size || snapshot->sha256 != snapshot_entry->second.sha256)
    return std::unexpected(kSnapshotDigestText);
  if (manifest->tenant_id != tenant_id || records->size() != summary->attachment_count)
    return std::unexpected(kInconsistentText);

  StagingInput input{
      .temporary_snapshot = staging.parent_path() / (".vantorine-restore-" + new_uuid_v4() + ".snapshot.sqlite"),
      .manifest_entries = manifest->entries,
      .attachment_records = std::move(*records),
      .snapshot_bytes = std::move(snapshot->bytes),
      .progress = &progress,
      .total_bytes = summary->estimated_plaintext_bytes,
      .staging = staging,
      .tenant_id = tenant_id,
      .backup_path = backup_path,
      .staged_config = &staged_config,
  };
  auto staged = restore_into_staging(input);
  remove_file_quietly(input.temporary_snapshot);
  if (!staged) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return std::unexpected(std::move(staged.error()));
  }
  return staged;
}

}  // namespace vt::backup
