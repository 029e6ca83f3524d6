// Attachment rows as the store reads and writes them, their storage states
// ('staged' -> 'ready' -> 'cleanup_pending' -> deleted), the clean-up requests
// through which removals finish, and the list item shown to the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

inline constexpr std::string_view kStaged = "staged";
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kCleanupPending = "cleanup_pending";

// `owner_id` is document_id (creditor) or journal_entry_id (journal).
struct AttachmentRowFields {
  std::string attachment_id;
  std::string tenant_id;
  std::string owner_id;
  std::string blob_id;
  std::string original_file_name;
  std::string media_type;
  std::int64_t plaintext_size = 0;
  std::int64_t crypto_version = 0;
  std::int64_t key_version = 0;
  Bytes nonce;
  Bytes plaintext_sha256;
  std::string storage_status;

  // The twelve columns in the order creditor_row_columns and
  // journal_row_columns select them.
  static constexpr auto columns() {
    using R = AttachmentRowFields;
    return sql::columns(&R::attachment_id, &R::tenant_id, &R::owner_id, &R::blob_id, &R::original_file_name,
                        &R::media_type, &R::plaintext_size, &R::crypto_version, &R::key_version, &R::nonce,
                        &R::plaintext_sha256, &R::storage_status);
  }
};

struct CreditorAttachmentRow : AttachmentRowFields {
  const std::string& document_id() const { return owner_id; }
};
struct JournalAttachmentRow : AttachmentRowFields {
  const std::string& journal_entry_id() const { return owner_id; }
};

struct CreditorCleanupItem {
  std::string cleanup_id;
  CreditorAttachmentRow row;
};
struct JournalCleanupItem {
  std::string cleanup_id;
  JournalAttachmentRow row;
};

// The twelve columns in row order; `prefix` qualifies them ("a." or "").
std::string creditor_row_columns(std::string_view prefix);
std::string journal_row_columns(std::string_view prefix);
// Reads the twelve columns starting at `first`; a column of another storage class
// gives AttachmentStorageInvalid.
Outcome<AttachmentRowFields> read_attachment_row(const sql::Statement& st, int first);

// Every row of `st` read from column `first` into a Row (a creditor or a
// journal receipt row); a failed step is a store failure, a column of the
// wrong storage class gives AttachmentStorageInvalid.
template <class Row>
Outcome<std::vector<Row>> collect_rows(sql::Statement& st, int first) {
  std::vector<Row> rows;
  for (;;) {
    auto has = st.step();
    if (!has) return std::unexpected(receipt_store_failure());
    if (!*has) break;
    auto fields = read_attachment_row(st, first);
    if (!fields) return std::unexpected(std::move(fields.error()));
    rows.push_back(Row{std::move(*fields)});
  }
  return rows;
}

Outcome<CreditorAttachmentRow> load_creditor_attachment_row(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view attachment_id);
Outcome<JournalAttachmentRow> load_journal_attachment_row(sql::Connection& db, std::string_view tenant_id,
                                                         std::string_view attachment_id);
// A ready creditor receipt whose document the entry (or the entry it
// reverses) was booked from.
Outcome<CreditorAttachmentRow> load_linked_creditor_attachment_for_journal_entry(
    sql::Connection& db, std::string_view tenant_id, std::string_view attachment_id,
    std::string_view journal_entry_id);
// All ready creditor receipts linked to the entry, by created_at, attachment_id.
Outcome<std::vector<CreditorAttachmentRow>> load_linked_creditor_attachments_for_journal_entry(
    sql::Connection& db, std::string_view tenant_id, std::string_view journal_entry_id);
Outcome<std::vector<CreditorAttachmentRow>> load_creditor_attachments_by_status(sql::Connection& db,
                                                                               std::string_view status);
Outcome<std::vector<JournalAttachmentRow>> load_staged_journal_attachments(sql::Connection& db);
Outcome<std::vector<CreditorCleanupItem>> load_creditor_cleanup_items(sql::Connection& db,
                                                                     std::optional<std::string_view> tenant_id,
                                                                     std::optional<std::string_view> document_id);
// Receipt removals of a draft that was finalized or deleted before the
// removal finished. The removal was committed; only the start-up sweep
// finishes these (load_creditor_cleanup_items keeps drafts only).
Outcome<std::vector<CreditorCleanupItem>> load_creditor_removals_of_finalized_documents(sql::Connection& db);
Outcome<std::vector<JournalCleanupItem>> load_journal_cleanup_items(sql::Connection& db,
                                                                   std::optional<std::string_view> tenant_id,
                                                                   std::optional<std::string_view> journal_entry_id);

Outcome<void> check_creditor_document_for_attachment(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view document_id, bool draft_required);
Outcome<std::string> read_journal_entry_status(sql::Connection& db, std::string_view tenant_id,
                                              std::string_view journal_entry_id);
Outcome<bool> journal_entry_is_draft(sql::Connection& db, std::string_view tenant_id,
                                    std::string_view journal_entry_id);

// Sets a still 'staged' row 'ready'; no changed row is AttachmentStorageInvalid.
Outcome<void> mark_creditor_attachment_ready(sql::Connection& db, std::string_view attachment_id);
Outcome<void> mark_journal_attachment_ready(sql::Connection& db, std::string_view attachment_id);

// Delete item, row and (with its last item) the request in one transaction.
// The caller deletes the files first.
Outcome<void> finish_creditor_attachment_cleanup(sql::Connection& db, const CreditorCleanupItem& item);
Outcome<void> finish_journal_attachment_cleanup(sql::Connection& db, const JournalCleanupItem& item);

// Moves the staging file to the blob path, flushes it and marks the row ready.
Outcome<void> promote_staged_creditor_attachment(sql::Connection& db, const CreditorAttachmentRow& row,
                                                const std::filesystem::path& staging,
                                                const std::filesystem::path& blob);
Outcome<void> promote_staged_journal_attachment(sql::Connection& db, const JournalAttachmentRow& row,
                                               const std::filesystem::path& staging,
                                               const std::filesystem::path& blob);

Outcome<sql::Transaction> begin_attachment_transaction(sql::Connection& db);

struct AttachmentSummary {
  std::string attachment_id;
  std::string owner_id;
  bool journal_list = false;  // "journalEntryId" instead of "documentId"
  std::string original_file_name;
  std::string media_type;
  std::int64_t plaintext_size = 0;
  std::string storage_status;
};

AttachmentSummary summarize_journal_attachment(const JournalAttachmentRow& row);
AttachmentSummary summarize_creditor_attachment(const CreditorAttachmentRow& row);
std::vector<AttachmentSummary> summarize_linked_creditor_attachments(
    const std::vector<CreditorAttachmentRow>& rows, std::string_view journal_entry_id);
nlohmann::ordered_json attachment_summary_json(const AttachmentSummary& s);

}  // namespace vt::attachments
