#include "phase6_attachments/attachment_recovery.h"

#include "phase6_attachments/attachment_export.h"

#include <chrono>
#include <system_error>

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_rows.h"
#include "phase6_attachments/journal_attachments.h"
#include "shared/time.h"

namespace vt::attachments {
namespace {

constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;

// 'cleanup_pending' creditor receipts that no finishable clean-up item covers.
Outcome<std::int64_t> count_unfinishable_creditor_cleanups(sql::Connection& db) {
  auto n = sql::query_int64(db, R"(
    SELECT COUNT(*) FROM local_creditor_attachments a
    WHERE a.storage_status = 'cleanup_pending' AND NOT EXISTS (
      SELECT 1 FROM local_creditor_attachment_cleanup_items i
      JOIN local_creditor_attachment_cleanup_pending p
        ON p.cleanup_id = i.cleanup_id AND p.tenant_id = i.tenant_id AND p.document_id = i.document_id
      LEFT JOIN local_creditor_documents d
        ON d.tenant_id = i.tenant_id AND d.document_id = i.document_id
      WHERE i.attachment_id = a.attachment_id AND i.tenant_id = a.tenant_id
        AND i.document_id = a.document_id AND i.blob_id = a.blob_id
        AND length(trim(p.requested_by)) > 0
        AND ((p.reason = 'draft_deleted' AND d.document_id IS NULL)
          OR p.reason = 'draft_attachment_removed')))");
  if (!n) return std::unexpected(receipt_store_failure());
  return *n;
}

// A receipt appended to a posted or reversed entry whose store step finished
// (row and its "appended after posting, staged" event share one time stamp)
// but whose commit did not. Left staged it would stay invisible and block
// every backup of the tenant.
Outcome<bool> is_interrupted_append_after_posting(sql::Connection& db, const JournalAttachmentRow& row) {
  auto v = sql::query_int64(db, R"(
    SELECT EXISTS(
      SELECT 1 FROM local_journal_entry_attachments a
      JOIN local_accounting_journal_entries e ON e.tenant_id = a.tenant_id AND e.id = a.journal_entry_id
      JOIN local_accounting_audit_events ev
        ON ev.tenant_id = a.tenant_id AND ev.entry_id = a.journal_entry_id AND ev.occurred_at = a.created_at
      WHERE a.attachment_id = ?1 AND a.tenant_id = ?2 AND a.storage_status = 'staged'
        AND e.status IN ('posted', 'reversed')
        AND ev.event_type = 'journal_attachment.appended_after_posting.staged'))",
                            row.attachment_id, row.tenant_id);
  if (!v) return std::unexpected(receipt_store_failure());
  return *v != 0;
}

// Completes one staged receipt from its blob file (already moved) or its
// staging file. True when the row is now ready.
template <class Row, class Verify, class MarkReady, class Promote>
Outcome<bool> complete_staged(const AttachmentStoreConfig& config, sql::Connection& db, const Row& row,
                             Verify verify, MarkReady mark_ready, Promote promote) {
  auto blob = attachment_blob_path(config.root, row.blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  auto staging = attachment_staging_path(config.root, row.blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  if (is_existing_regular_file(*blob)) {
    // A blob that does not verify is never replaced by a staging file.
    if (!verify(*config.key_provider, db, row, *blob)) return false;
    return mark_ready(db, row.attachment_id).has_value();
  }
  if (is_existing_regular_file(*staging)) {
    if (!verify(*config.key_provider, db, row, *staging)) return false;
    return promote(db, row, *staging, *blob).has_value();
  }
  return false;
}

// A staged row whose receipt has neither its staging file nor its blob: the
// import that wrote it failed after the file was gone (its take-back could
// not finish), and nothing can complete it. Left, it would block every
// backup of the tenant; it is dropped. True when dropped.
template <class Row>
Outcome<bool> drop_staged_without_files(const AttachmentStoreConfig& config, sql::Connection& db, const Row& row,
                                        std::string_view table) {
  auto blob = attachment_blob_path(config.root, row.blob_id);
  if (!blob) return std::unexpected(std::move(blob.error()));
  auto staging = attachment_staging_path(config.root, row.blob_id);
  if (!staging) return std::unexpected(std::move(staging.error()));
  if (path_entry_exists(*blob) || path_entry_exists(*staging)) return false;
  auto deleted = sql::execute(db,
                              "DELETE FROM " + std::string(table) +
                                  " WHERE attachment_id = ?1 AND tenant_id = ?2 AND blob_id = ?3 "
                                  "AND storage_status = 'staged'",
                              row.attachment_id, row.tenant_id, row.blob_id);
  if (!deleted) return std::unexpected(receipt_store_failure());
  return *deleted == 1;
}

}  // namespace

Outcome<AttachmentSweepSummary> sweep_pending_attachment_cleanups(const AttachmentStoreConfig& config,
                                                                 sql::Connection& db) {
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = ensure_attachment_store_directories(config.root); !ok) return std::unexpected(std::move(ok.error()));

  auto creditor_items = load_creditor_cleanup_items(db, std::nullopt, std::nullopt);
  if (!creditor_items) return std::unexpected(std::move(creditor_items.error()));
  // A committed removal whose draft was finalized or deleted before it
  // finished: the receipt is gone from view, and its row would block every
  // backup for good.
  auto finalized_removals = load_creditor_removals_of_finalized_documents(db);
  if (!finalized_removals) return std::unexpected(std::move(finalized_removals.error()));
  for (auto& item : *finalized_removals) creditor_items->push_back(std::move(item));
  auto journal_items = load_journal_cleanup_items(db, std::nullopt, std::nullopt);
  if (!journal_items) return std::unexpected(std::move(journal_items.error()));
  auto staged_creditor = load_creditor_attachments_by_status(db, kStaged);
  if (!staged_creditor) return std::unexpected(std::move(staged_creditor.error()));
  auto staged_journal = load_staged_journal_attachments(db);
  if (!staged_journal) return std::unexpected(std::move(staged_journal.error()));
  auto unfinishable = count_unfinishable_creditor_cleanups(db);
  if (!unfinishable) return std::unexpected(std::move(unfinishable.error()));

  AttachmentSweepSummary summary;
  summary.unresolved = *unfinishable;

  auto remove_files = [&](const std::string& blob_id) -> Outcome<void> {
    auto staging = attachment_staging_path(config.root, blob_id);
    if (!staging) return std::unexpected(std::move(staging.error()));
    if (auto ok = remove_file_ignoring_missing(*staging); !ok) return ok;
    auto blob = attachment_blob_path(config.root, blob_id);
    if (!blob) return std::unexpected(std::move(blob.error()));
    return remove_file_ignoring_missing(*blob);
  };

  for (const auto& item : *creditor_items) {
    if (auto ok = remove_files(item.row.blob_id); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = finish_creditor_attachment_cleanup(db, item); !ok) return std::unexpected(std::move(ok.error()));
    ++summary.cleaned;
  }
  for (const auto& item : *journal_items) {
    if (auto ok = remove_files(item.row.blob_id); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = finish_journal_attachment_cleanup(db, item); !ok) return std::unexpected(std::move(ok.error()));
    ++summary.cleaned;
  }

  for (const auto& row : *staged_creditor) {
    auto dropped = drop_staged_without_files(config, db, row, "local_creditor_attachments");
    if (!dropped) return std::unexpected(std::move(dropped.error()));
    if (*dropped) {
      ++summary.dropped;
      continue;
    }
    auto done = complete_staged(config, db, row, verify_creditor_attachment_file, mark_creditor_attachment_ready,
                                promote_staged_creditor_attachment);
    if (!done) return std::unexpected(std::move(done.error()));
    ++(*done ? summary.completed : summary.unresolved);
  }

  for (const auto& row : *staged_journal) {
    auto dropped = drop_staged_without_files(config, db, row, "local_journal_entry_attachments");
    if (!dropped) return std::unexpected(std::move(dropped.error()));
    if (*dropped) {
      ++summary.dropped;
      continue;
    }
    auto draft = journal_entry_is_draft(db, row.tenant_id, row.owner_id);
    if (!draft) return std::unexpected(std::move(draft.error()));
    if (!*draft) {
      auto appended = is_interrupted_append_after_posting(db, row);
      if (!appended) return std::unexpected(std::move(appended.error()));
      if (!*appended) {
        ++summary.unresolved;
        continue;
      }
    }
    auto done = complete_staged(config, db, row, verify_journal_attachment_file, mark_journal_attachment_ready,
                                promote_staged_journal_attachment);
    if (!done) return std::unexpected(std::move(done.error()));
    ++(*done ? summary.completed : summary.unresolved);
    // The trail shows the completed receipt as the interrupted command would
    // have, in the name of the user who imported it.
    if (*done) {
      auto importer = sql::query_optional_text(
          db, "SELECT created_by FROM local_journal_entry_attachments WHERE attachment_id = ?1 AND tenant_id = ?2",
          row.attachment_id, row.tenant_id);
      if (importer && *importer)
        (void)insert_journal_event(db, row.tenant_id, row.owner_id, **importer,
                                   *draft ? "journal_attachment.ready" : "journal_attachment.appended_after_posting",
                                   rfc3339_utc_now());
    }
  }

  auto ready = load_creditor_attachments_by_status(db, kReady);
  if (!ready) return std::unexpected(std::move(ready.error()));
  for (const auto& row : *ready) {
    auto blob = attachment_blob_path(config.root, row.blob_id);
    if (!blob || !is_existing_regular_file(*blob)) ++summary.missing_ready_blobs;
  }
  return summary;
}

namespace {

// Deletes the files of one folder named <blob id><suffix> that no row names
// and that were last written at or before the cut-off. A file that cannot be
// deleted stays for the next sweep.
Outcome<std::int64_t> sweep_unreferenced_files(const std::filesystem::path& folder, std::string_view suffix,
                                              std::chrono::system_clock::time_point cutoff, sql::Statement& referenced) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(kInvalid);
  std::int64_t deleted = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(kInvalid);
    const auto& entry = *it;
    const auto status = entry.symlink_status(ec);
    if (ec) return std::unexpected(kInvalid);
    if (!std::filesystem::is_regular_file(status)) continue;
    const std::string name = entry.path().filename().string();
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string blob_id = name.substr(0, name.size() - suffix.size());
    if (!validate_blob_id(blob_id)) continue;

    if (!referenced.reset()) return std::unexpected(receipt_store_failure());
    referenced.bind(1, blob_id);
    auto has = referenced.step();
    if (!has) return std::unexpected(receipt_store_failure());
    if (!*has) return std::unexpected(kInvalid);
    auto count = sql::integer_column(referenced, 0);
    if (!count) return std::unexpected(kInvalid);
    if (*count != 0) continue;

    const auto written = std::filesystem::last_write_time(entry.path(), ec);
    if (ec) return std::unexpected(kInvalid);
    const auto written_sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
    if (written_sys > cutoff) continue;
    if (!remove_file_ignoring_missing(entry.path())) continue;
    ++deleted;
  }
  return deleted;
}

}  // namespace

Outcome<std::int64_t> sweep_stale_attachment_staging_files(const AttachmentStoreConfig& config,
                                                          sql::Connection& db) {
  const auto now = vt::now();
  if (auto ok = validate_attachment_store_config(config); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = ensure_attachment_store_directories(config.root); !ok) return std::unexpected(std::move(ok.error()));
  const auto cutoff = now - std::chrono::seconds(86'400);

  auto referenced = db.prepare(
      "SELECT EXISTS(SELECT 1 FROM local_creditor_attachments WHERE blob_id = ?1) "
      "OR EXISTS(SELECT 1 FROM local_journal_entry_attachments WHERE blob_id = ?1)");
  if (!referenced) return std::unexpected(receipt_store_failure());
  auto staged = sweep_unreferenced_files(config.root / "staging", ".stage", cutoff, *referenced);
  if (!staged) return staged;
  // Sealed receipts of a posting that never committed (the process ended
  // between moving them into place and the posting's commit).
  auto orphaned = sweep_unreferenced_files(config.root / "blobs", ".blob", cutoff, *referenced);
  if (!orphaned) return orphaned;
  return *staged + *orphaned;
}

Outcome<void> run_attachment_startup_recovery(const std::filesystem::path& data_dir, sql::Connection& db) {
  const auto config = configure_attachment_store(data_dir);
  if (auto swept = sweep_pending_attachment_cleanups(config, db); !swept) return std::unexpected(std::move(swept.error()));
  if (auto swept = sweep_stale_attachment_staging_files(config, db); !swept) return std::unexpected(std::move(swept.error()));
  (void)sweep_interrupted_exports(config.root, db);
  return {};
}

}  // namespace vt::attachments
