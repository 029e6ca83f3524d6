#include "portable_backup/backup_writer.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "shared/text_rules.h"
#include "portable_backup/backup_attachments.h"
#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_zip.h"
#include "portable_backup/snapshot_export.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/plaintext_temporaries.h"
#include "shared/storage_cause.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

constexpr const char* kAttachmentsMessage = "Originalbelege werden in die Sicherung aufgenommen.";

void emit(const std::optional<BackupProgressTarget>& target, std::string_view phase, std::string_view message,
          std::uint64_t ci, std::uint64_t ti, std::uint64_t cb, std::uint64_t tb) {
  if (target) emit_portable_backup_progress(*target, phase, message, ci, ti, cb, tb);
}

struct Facts {
  PortableBackupExportSummary summary;
};

// Steps 12 and 13: the zip on the new temporary file. Each receipt is
// decrypted from its blob when its entry is written and dropped right after,
// so memory holds one receipt whatever the tenant's receipt volume.
Outcome<void> write_backup_zip(const BackupTargetPaths& paths, const attachments::AttachmentStoreConfig& config,
                               sql::Connection& db, const std::vector<attachments::BackupReceipt>& receipts,
                               const std::string& attachments_json, const std::optional<BackupProgressTarget>& progress,
                               std::uint64_t total_bytes, const std::string& tenant_id,
                               const PortableBackupExportSummary& facts) {
  auto file = create_exclusive_file(paths.partial_path);
  if (!file) return fail("Die Sicherungsdatei konnte nicht angelegt werden.");
  auto zip = BackupZipWriter::start(file->get());
  if (!zip) return fail(std::move(zip.error()));
  // The counters outlive the queueing: the entries are streamed by finish().
  const std::uint64_t n = receipts.size();
  std::uint64_t done_items = 0;
  std::uint64_t done_bytes = 0;
  auto queued = [&]() -> Outcome<void> {
    if (auto ok = zip->add_snapshot_entry(paths.snapshot_path); !ok) return ok;
    if (auto ok = zip->add_bytes_entry(std::string(kAttachmentsEntry), as_bytes(attachments_json)); !ok) return ok;
    for (const auto& receipt : receipts) {
      auto on_done = [&, size = receipt.record.plaintext_size](const PortableBackupFileDigest&) -> Outcome<void> {
        if (size > std::numeric_limits<std::uint64_t>::max() - done_bytes) return fail(kBackupTooLargeText);
        done_bytes += size;
        ++done_items;
        emit(progress, "attachments", kAttachmentsMessage, done_items, n, done_bytes, total_bytes);
        crash_point("backup-after-receipt");
        return {};
      };
      auto read = [&config, &db, &receipt]() { return attachments::read_backup_receipt(config, db, receipt); };
      if (auto ok = zip->add_read_entry(receipt.record.relative_path, receipt.record.plaintext_size, read, on_done);
          !ok)
        return ok;
    }
    return zip->add_manifest_entry([&](const std::vector<PortableBackupFileDigest>& digests) -> Outcome<std::string> {
      PortableBackupManifest manifest;
      manifest.format = std::string(kBackupFormat);
      manifest.format_version = kBackupFormatVersion;
      manifest.created_at = attachments::rfc3339_utc_now();
      manifest.application_version = std::string(kBackupApplicationVersion);
      manifest.tenant_id = tenant_id;
      manifest.tenant_display_name = facts.tenant_display_name;
      manifest.fiscal_years = facts.fiscal_years;
      manifest.entries = digests;
      std::stable_sort(manifest.entries.begin(), manifest.entries.end(),
                       [](const auto& a, const auto& b) { return a.relative_path < b.relative_path; });
      return encode_portable_backup_manifest(manifest);
    });
  }();
  if (!queued) {
    zip->discard();
    return fail(std::move(queued.error()));
  }
  auto written = zip->finish();
  if (!written) return fail(std::move(written.error()));
  if (!file->reset()) return fail(kFinishFailedText);
  return {};
}

Outcome<PortableBackupExportSummary> write_backup(LocalStore& store, const attachments::AttachmentStoreConfig& config,
                                                  std::string_view tenant_id_text, const std::filesystem::path& target,
                                                  const std::optional<BackupProgressTarget>& progress) {
  const std::string tenant_id(trim_unicode_white_space(tenant_id_text));
  if (tenant_id.empty()) return fail("Der Mandant für die Sicherung fehlt.");
  auto paths = prepare_backup_target(target);
  if (!paths) return fail(std::move(paths.error()));
  // The snapshot and the zip hold the books in plain form outside the data
  // folder: a record of their paths lets the next start remove what a killed
  // process left of them.
  auto record = PlaintextTemporaryRecord::keep(store.data_dir, {paths->snapshot_path, paths->partial_path});
  if (!record) {
    note_storage_cause_from_errno(record.error());
    return fail("Die Sicherungsdatei konnte nicht angelegt werden.");
  }
  emit(progress, "prepare", "Lokale Daten werden für die Sicherung vorbereitet.", 0, 0, 0, 0);
  auto result = [&]() -> Outcome<PortableBackupExportSummary> {
    if (auto ok = export_portable_snapshot(store, tenant_id, paths->snapshot_path); !ok)
      return fail(std::move(ok.error()));
    crash_point("backup-after-export");
    auto receipts = attachments::list_backup_receipts(config, store.db, tenant_id);
    if (!receipts) return fail(std::move(receipts.error()));
    std::stable_sort(receipts->begin(), receipts->end(), [](const auto& a, const auto& b) {
      return a.record.relative_path < b.record.relative_path;
    });
    std::uint64_t total = 0;
    for (const auto& r : *receipts) {
      const std::uint64_t size = r.record.plaintext_size;
      if (size > std::numeric_limits<std::uint64_t>::max() - total || total + size > kMaxTotalBytes)
        return fail(kBackupTooLargeText);
      total += size;
    }
    auto facts = read_backup_tenant_facts(paths->snapshot_path, tenant_id);
    if (!facts) return fail(std::move(facts.error()));
    const std::uint64_t n = receipts->size();
    emit(progress, "attachments", kAttachmentsMessage, 0, n, 0, total);
    std::vector<PortableAttachmentRecord> records;
    records.reserve(receipts->size());
    for (const auto& r : *receipts) records.push_back(r.record);
    if (auto ok = validate_portable_attachment_records(records, nullptr); !ok) return fail(std::move(ok.error()));
    auto attachments_json = encode_portable_attachment_records(records);
    if (!attachments_json) return fail("Die Belegliste der Sicherung konnte nicht erstellt werden.");
    if (auto ok = write_backup_zip(*paths, config, store.db, *receipts, *attachments_json, progress, total, tenant_id,
                                   *facts);
        !ok)
      return fail(std::move(ok.error()));
    emit(progress, "verify", "Die Sicherungsdatei wird geprüft.", n, n, total, total);
    crash_point("backup-before-verify");
    auto summary = verify_portable_backup_file(paths->partial_path, tenant_id);
    if (!summary) return fail(std::move(summary.error()));
    if (summary->tenant_display_name != facts->tenant_display_name ||
        !same_portable_fiscal_years(summary->fiscal_years, facts->fiscal_years) ||
        summary->journal_entry_count != facts->journal_entry_count || summary->draft_count != facts->draft_count ||
        summary->creditor_document_count != facts->creditor_document_count ||
        summary->wbs_document_count != facts->wbs_document_count || summary->attachment_count != n)
      return fail("Die Sicherungsdatei konnte nicht vollständig geprüft werden.");
    if (path_entry_exists(paths->target_path)) return fail("Bitte einen neuen Sicherungsnamen wählen.");
    crash_point("backup-before-rename");
    // A file that appeared at the target meanwhile is never replaced.
    if (auto moved = rename_no_replace(paths->partial_path, paths->target_path); !moved) {
      if (moved.error() == WriteFileError::TargetExists) return fail("Bitte einen neuen Sicherungsnamen wählen.");
      return fail("Die geprüfte Sicherungsdatei konnte nicht gespeichert werden.");
    }
    // The move must survive a power loss before success is answered.
    if (!sync_directory(paths->target_path.parent_path()))
      return fail("Die geprüfte Sicherungsdatei konnte nicht gespeichert werden.");
    emit(progress, "complete", "Die Sicherung wurde erstellt und geprüft.", n, n, total, total);
    return summary;
  }();
  remove_file_quietly(paths->snapshot_path);
  remove_file_quietly(paths->snapshot_path.string() + "-journal");
  if (!result) remove_file_quietly(paths->partial_path);
  record->release();
  return result;
}

}  // namespace

Outcome<BackupTargetPaths> prepare_backup_target(const std::filesystem::path& target) {
  if (!is_absolute_path(target) || !has_extension(target, kBackupExtension))
    return fail("Bitte einen Speicherort mit der Endung .vtbackup wählen.");
  if (path_entry_exists(target)) return fail("Bitte einen neuen Sicherungsnamen wählen.");
  const auto folder = target.parent_path();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec))
    return fail("Der gewählte Sicherungsordner ist nicht verfügbar.");
  const std::string id = new_uuid_v4();
  return BackupTargetPaths{target, folder / (".vantorine-backup-" + id + ".partial"),
                           folder / (".vantorine-backup-" + id + ".snapshot.sqlite")};
}

void emit_portable_backup_progress(const BackupProgressTarget& target, std::string_view phase,
                                   std::string_view message, std::uint64_t completed_items,
                                   std::uint64_t total_items, std::uint64_t completed_bytes,
                                   std::uint64_t total_bytes) {
  if (!target.app) return;
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["operationId"] = target.operation_id;
  payload["phase"] = std::string(phase);
  payload["completedItems"] = completed_items;
  payload["totalItems"] = total_items;
  payload["completedBytes"] = completed_bytes;
  payload["totalBytes"] = total_bytes;
  payload["message"] = std::string(message);
  target.app->emit(kBackupProgressEvent, payload);
}

Outcome<PortableBackupExportSummary> write_portable_backup(LocalStore& store,
                                                           const attachments::AttachmentStoreConfig& config,
                                                           std::string_view tenant_id,
                                                           const std::filesystem::path& target,
                                                           const BackupProgressTarget& progress) {
  return write_backup(store, config, tenant_id, target, progress);
}

Outcome<PortableBackupExportSummary> write_migration_safety_backup(LocalStore& store,
                                                                   const attachments::AttachmentStoreConfig& config,
                                                                   std::string_view tenant_id,
                                                                   const std::filesystem::path& target) {
  return write_backup(store, config, tenant_id, target, std::nullopt);
}

}  // namespace vt::backup
