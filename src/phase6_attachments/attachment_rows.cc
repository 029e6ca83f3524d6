#include "phase6_attachments/attachment_rows.h"

#include "phase6_attachments/attachment_files.h"

namespace vt::attachments {
namespace {

constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;

std::string row_columns(std::string_view prefix, std::string_view owner) {
  std::string p(prefix);
  std::string out;
  for (std::string_view c : {std::string_view("attachment_id"), std::string_view("tenant_id"), owner,
                             std::string_view("blob_id"), std::string_view("original_file_name"),
                             std::string_view("media_type"), std::string_view("plaintext_size"),
                             std::string_view("crypto_version"), std::string_view("key_version"),
                             std::string_view("nonce"), std::string_view("plaintext_sha256"),
                             std::string_view("storage_status")}) {
    if (!out.empty()) out += ", ";
    out += p;
    out += c;
  }
  return out;
}

template <class Row>
Outcome<Row> load_one(sql::Connection& db, const std::string& sql, std::string_view tenant_id,
                     std::string_view attachment_id) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(tenant_id, attachment_id);
  auto has = st->step();
  if (!has) return std::unexpected(receipt_store_failure());
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto fields = read_attachment_row(*st, 0);
  if (!fields) return std::unexpected(std::move(fields.error()));
  return Row{std::move(*fields)};
}

// The link rule between creditor receipts (alias a) and a journal entry (?3):
// a source reference of the entry, or of the entry it reverses, that names
// the receipt's document directly or through a live payment allocation.
constexpr std::string_view kLinkedCondition = R"(
  a.tenant_id = ?1 AND a.storage_status = 'ready' AND EXISTS (
    SELECT 1 FROM local_journal_source_references r
    WHERE r.tenant_id = a.tenant_id
      AND r.entry_id = COALESCE(
        (SELECT NULLIF(e.reversal_of_id, '') FROM local_accounting_journal_entries e
          WHERE e.tenant_id = ?1 AND e.id = ?3), ?3)
      AND (
        (r.source_kind IN ('creditor_document', 'payment_origin_document')
          AND r.source_reference = a.document_id)
        OR (r.source_kind = 'payment_allocation' AND EXISTS (
          SELECT 1 FROM local_payment_allocations pa
          JOIN local_supplier_open_items oi
            ON oi.tenant_id = pa.tenant_id AND oi.open_item_id = pa.open_item_id
          WHERE pa.tenant_id = a.tenant_id AND pa.payment_allocation_id = r.source_reference
            AND pa.voided_at IS NULL AND oi.document_id = a.document_id))
        OR (r.source_kind = 'creditor_payment' AND EXISTS (
          SELECT 1 FROM local_payments p
          JOIN local_payment_allocations pa
            ON pa.tenant_id = p.tenant_id AND pa.payment_id = p.payment_id
          JOIN local_supplier_open_items oi
            ON oi.tenant_id = pa.tenant_id AND oi.open_item_id = pa.open_item_id
          WHERE p.tenant_id = a.tenant_id AND p.payment_id = r.source_reference
            AND pa.voided_at IS NULL AND oi.document_id = a.document_id))
      ))
)";

Outcome<void> expect_one_change(const sql::Result<int>& changed) {
  if (!changed) return std::unexpected(receipt_store_failure());
  if (*changed != 1) return std::unexpected(kInvalid);
  return {};
}

}  // namespace

std::string creditor_row_columns(std::string_view prefix) { return row_columns(prefix, "document_id"); }
std::string journal_row_columns(std::string_view prefix) { return row_columns(prefix, "journal_entry_id"); }

Outcome<AttachmentRowFields> read_attachment_row(const sql::Statement& st, int first) {
  AttachmentRowFields r;
  if (!sql::read_columns(st, AttachmentRowFields::columns(), r, first)) return std::unexpected(kInvalid);
  return r;
}

Outcome<CreditorAttachmentRow> load_creditor_attachment_row(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view attachment_id) {
  static const std::string sql = "SELECT " + creditor_row_columns("") +
                                 " FROM local_creditor_attachments WHERE tenant_id = ?1 AND attachment_id = ?2";
  return load_one<CreditorAttachmentRow>(db, sql, tenant_id, attachment_id);
}

Outcome<JournalAttachmentRow> load_journal_attachment_row(sql::Connection& db, std::string_view tenant_id,
                                                         std::string_view attachment_id) {
  static const std::string sql = "SELECT " + journal_row_columns("") +
                                 " FROM local_journal_entry_attachments WHERE tenant_id = ?1 AND attachment_id = ?2";
  return load_one<JournalAttachmentRow>(db, sql, tenant_id, attachment_id);
}

Outcome<CreditorAttachmentRow> load_linked_creditor_attachment_for_journal_entry(
    sql::Connection& db, std::string_view tenant_id, std::string_view attachment_id,
    std::string_view journal_entry_id) {
  static const std::string sql = "SELECT " + creditor_row_columns("a.") +
                                 " FROM local_creditor_attachments a WHERE a.attachment_id = ?2 AND " +
                                 std::string(kLinkedCondition);
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(tenant_id, attachment_id, journal_entry_id);
  auto has = st->step();
  if (!has) return std::unexpected(receipt_store_failure());
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto fields = read_attachment_row(*st, 0);
  if (!fields) return std::unexpected(std::move(fields.error()));
  return CreditorAttachmentRow{std::move(*fields)};
}

Outcome<std::vector<CreditorAttachmentRow>> load_linked_creditor_attachments_for_journal_entry(
    sql::Connection& db, std::string_view tenant_id, std::string_view journal_entry_id) {
  // ?2 is unused here; the shared condition numbers the entry ?3.
  static const std::string sql = "SELECT " + creditor_row_columns("a.") +
                                 " FROM local_creditor_attachments a WHERE (?2 IS NULL) AND " +
                                 std::string(kLinkedCondition) + " ORDER BY a.created_at, a.attachment_id";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(tenant_id, nullptr, journal_entry_id);
  return collect_rows<CreditorAttachmentRow>(*st, 0);
}

Outcome<std::vector<CreditorAttachmentRow>> load_creditor_attachments_by_status(sql::Connection& db,
                                                                               std::string_view status) {
  static const std::string sql =
      "SELECT " + creditor_row_columns("") + " FROM local_creditor_attachments WHERE storage_status = ?1";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(status);
  return collect_rows<CreditorAttachmentRow>(*st, 0);
}

Outcome<std::vector<JournalAttachmentRow>> load_staged_journal_attachments(sql::Connection& db) {
  static const std::string sql = "SELECT " + journal_row_columns("") +
                                 " FROM local_journal_entry_attachments WHERE storage_status = 'staged'";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  return collect_rows<JournalAttachmentRow>(*st, 0);
}

namespace {

// Clean-up items of requests that `reasons` accepts, with their rows.
std::string creditor_cleanup_items_sql(std::string_view reasons) {
  return "SELECT i.cleanup_id, " + creditor_row_columns("a.") + R"(
    FROM local_creditor_attachment_cleanup_pending p
    JOIN local_creditor_attachment_cleanup_items i
      ON i.cleanup_id = p.cleanup_id AND i.tenant_id = p.tenant_id AND i.document_id = p.document_id
    JOIN local_creditor_attachments a
      ON a.attachment_id = i.attachment_id AND a.tenant_id = i.tenant_id
     AND a.document_id = i.document_id AND a.blob_id = i.blob_id
    LEFT JOIN local_creditor_documents d
      ON d.tenant_id = i.tenant_id AND d.document_id = i.document_id
    WHERE ()" + std::string(reasons) + R"()
      AND length(trim(p.requested_by)) > 0
      AND a.storage_status = 'cleanup_pending'
      AND (?1 IS NULL OR i.tenant_id = ?1)
      AND (?2 IS NULL OR i.document_id = ?2))";
}

Outcome<std::vector<CreditorCleanupItem>> read_creditor_cleanup_items(sql::Connection& db, const std::string& sql,
                                                                     std::optional<std::string_view> tenant_id,
                                                                     std::optional<std::string_view> document_id) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(tenant_id, document_id);
  std::vector<CreditorCleanupItem> items;
  for (;;) {
    auto has = st->step();
    if (!has) return std::unexpected(receipt_store_failure());
    if (!*has) break;
    auto cleanup_id = sql::text_column(*st, 0);
    if (!cleanup_id) return std::unexpected(kInvalid);
    auto fields = read_attachment_row(*st, 1);
    if (!fields) return std::unexpected(std::move(fields.error()));
    items.push_back({std::move(*cleanup_id), CreditorAttachmentRow{std::move(*fields)}});
  }
  return items;
}

}  // namespace

Outcome<std::vector<CreditorCleanupItem>> load_creditor_cleanup_items(sql::Connection& db,
                                                                     std::optional<std::string_view> tenant_id,
                                                                     std::optional<std::string_view> document_id) {
  static const std::string sql = creditor_cleanup_items_sql(
      "(p.reason = 'draft_deleted' AND d.document_id IS NULL) "
      "OR (p.reason = 'draft_attachment_removed' AND d.document_status = 'draft')");
  return read_creditor_cleanup_items(db, sql, tenant_id, document_id);
}

Outcome<std::vector<CreditorCleanupItem>> load_creditor_removals_of_finalized_documents(sql::Connection& db) {
  static const std::string sql = creditor_cleanup_items_sql(
      "p.reason = 'draft_attachment_removed' AND (d.document_id IS NULL OR d.document_status <> 'draft')");
  return read_creditor_cleanup_items(db, sql, std::nullopt, std::nullopt);
}

Outcome<std::vector<JournalCleanupItem>> load_journal_cleanup_items(sql::Connection& db,
                                                                   std::optional<std::string_view> tenant_id,
                                                                   std::optional<std::string_view> journal_entry_id) {
  static const std::string sql = "SELECT i.cleanup_id, " + journal_row_columns("a.") + R"(
    FROM local_journal_attachment_cleanup_pending p
    JOIN local_journal_attachment_cleanup_items i
      ON i.cleanup_id = p.cleanup_id AND i.tenant_id = p.tenant_id
     AND i.journal_entry_id = p.journal_entry_id
    JOIN local_journal_entry_attachments a
      ON a.attachment_id = i.attachment_id AND a.tenant_id = i.tenant_id
     AND a.journal_entry_id = i.journal_entry_id AND a.blob_id = i.blob_id
    JOIN local_accounting_journal_entries e
      ON e.id = i.journal_entry_id AND e.tenant_id = i.tenant_id
    WHERE p.reason = 'draft_attachment_removed'
      AND length(trim(p.requested_by)) > 0
      AND a.storage_status = 'cleanup_pending'
      AND e.status = 'draft'
      AND (?1 IS NULL OR i.tenant_id = ?1)
      AND (?2 IS NULL OR i.journal_entry_id = ?2))";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(tenant_id, journal_entry_id);
  std::vector<JournalCleanupItem> items;
  for (;;) {
    auto has = st->step();
    if (!has) return std::unexpected(receipt_store_failure());
    if (!*has) break;
    auto cleanup_id = sql::text_column(*st, 0);
    if (!cleanup_id) return std::unexpected(kInvalid);
    auto fields = read_attachment_row(*st, 1);
    if (!fields) return std::unexpected(std::move(fields.error()));
    items.push_back({std::move(*cleanup_id), JournalAttachmentRow{std::move(*fields)}});
  }
  return items;
}

Outcome<void> check_creditor_document_for_attachment(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view document_id, bool draft_required) {
  auto status = sql::query_optional_text(
      db, "SELECT document_status FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2",
      tenant_id, document_id);
  if (!status) return std::unexpected(receipt_store_failure());
  if (!*status) return std::unexpected(AccountingError::CrossTenantReference);
  if (draft_required && **status != "draft") return std::unexpected(AccountingError::DocumentAlreadyPosted);
  return {};
}

Outcome<std::string> read_journal_entry_status(sql::Connection& db, std::string_view tenant_id,
                                              std::string_view journal_entry_id) {
  auto status = sql::query_optional_text(
      db, "SELECT status FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND id = ?2", tenant_id,
      journal_entry_id);
  if (!status) return std::unexpected(receipt_store_failure());
  if (!*status) return std::unexpected(AccountingError::CrossTenantReference);
  return **status;
}

Outcome<bool> journal_entry_is_draft(sql::Connection& db, std::string_view tenant_id,
                                    std::string_view journal_entry_id) {
  auto v = sql::query_int64(db,
                            "SELECT EXISTS(SELECT 1 FROM local_accounting_journal_entries "
                            "WHERE tenant_id = ?1 AND id = ?2 AND status = 'draft')",
                            tenant_id, journal_entry_id);
  if (!v) return std::unexpected(receipt_store_failure());
  return *v != 0;
}

// Only a row that is still staged moves: a 'cleanup_pending' row must never
// come back to 'ready'.
Outcome<void> mark_creditor_attachment_ready(sql::Connection& db, std::string_view attachment_id) {
  return expect_one_change(sql::execute(db,
                                        "UPDATE local_creditor_attachments SET storage_status = 'ready', "
                                        "updated_at = ?1 WHERE attachment_id = ?2 AND storage_status = 'staged'",
                                        rfc3339_utc_now(), attachment_id));
}

Outcome<void> mark_journal_attachment_ready(sql::Connection& db, std::string_view attachment_id) {
  return expect_one_change(sql::execute(db,
                                        "UPDATE local_journal_entry_attachments SET storage_status = 'ready', "
                                        "updated_at = ?1 WHERE attachment_id = ?2 AND storage_status = 'staged'",
                                        rfc3339_utc_now(), attachment_id));
}

Outcome<void> finish_creditor_attachment_cleanup(sql::Connection& db, const CreditorCleanupItem& item) {
  auto tx = begin_attachment_transaction(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  const auto& r = item.row;
  if (auto ok = expect_one_change(sql::execute(
          db,
          "DELETE FROM local_creditor_attachment_cleanup_items WHERE cleanup_id = ?1 AND tenant_id = ?2 "
          "AND document_id = ?3 AND attachment_id = ?4 AND blob_id = ?5",
          item.cleanup_id, r.tenant_id, r.owner_id, r.attachment_id, r.blob_id));
      !ok)
    return ok;
  if (auto ok = expect_one_change(sql::execute(
          db,
          "DELETE FROM local_creditor_attachments WHERE attachment_id = ?1 AND tenant_id = ?2 "
          "AND document_id = ?3 AND blob_id = ?4 AND storage_status = 'cleanup_pending'",
          r.attachment_id, r.tenant_id, r.owner_id, r.blob_id));
      !ok)
    return ok;
  if (!sql::execute(db,
                    "DELETE FROM local_creditor_attachment_cleanup_pending WHERE cleanup_id = ?1 AND NOT EXISTS "
                    "(SELECT 1 FROM local_creditor_attachment_cleanup_items WHERE cleanup_id = ?1)",
                    item.cleanup_id))
    return std::unexpected(receipt_store_failure());
  if (!tx->commit()) return std::unexpected(receipt_store_failure());
  return {};
}

Outcome<void> finish_journal_attachment_cleanup(sql::Connection& db, const JournalCleanupItem& item) {
  auto tx = begin_attachment_transaction(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  const auto& r = item.row;
  if (!sql::execute(db,
                    "DELETE FROM local_journal_attachment_cleanup_items WHERE cleanup_id = ?1 AND tenant_id = ?2 "
                    "AND journal_entry_id = ?3 AND attachment_id = ?4 AND blob_id = ?5",
                    item.cleanup_id, r.tenant_id, r.owner_id, r.attachment_id, r.blob_id))
    return std::unexpected(receipt_store_failure());
  if (auto ok = expect_one_change(sql::execute(
          db,
          "DELETE FROM local_journal_entry_attachments WHERE attachment_id = ?1 AND tenant_id = ?2 "
          "AND journal_entry_id = ?3 AND blob_id = ?4 AND storage_status = 'cleanup_pending'",
          r.attachment_id, r.tenant_id, r.owner_id, r.blob_id));
      !ok)
    return ok;
  if (!sql::execute(db,
                    "DELETE FROM local_journal_attachment_cleanup_pending WHERE cleanup_id = ?1 AND tenant_id = ?2 "
                    "AND journal_entry_id = ?3 AND NOT EXISTS "
                    "(SELECT 1 FROM local_journal_attachment_cleanup_items WHERE cleanup_id = ?1)",
                    item.cleanup_id, r.tenant_id, r.owner_id))
    return std::unexpected(receipt_store_failure());
  if (!tx->commit()) return std::unexpected(receipt_store_failure());
  return {};
}

namespace {

Outcome<void> place_staged_file(const std::filesystem::path& staging, const std::filesystem::path& blob) {
  if (auto ok = move_file_replacing(staging, blob); !ok) return ok;
  if (auto ok = sync_file_to_disk(blob); !ok) return ok;
  if (!is_existing_directory(blob.parent_path())) return std::unexpected(kInvalid);
  return {};
}

}  // namespace

Outcome<void> promote_staged_creditor_attachment(sql::Connection& db, const CreditorAttachmentRow& row,
                                                const std::filesystem::path& staging,
                                                const std::filesystem::path& blob) {
  if (auto ok = place_staged_file(staging, blob); !ok) return ok;
  return mark_creditor_attachment_ready(db, row.attachment_id);
}

Outcome<void> promote_staged_journal_attachment(sql::Connection& db, const JournalAttachmentRow& row,
                                               const std::filesystem::path& staging,
                                               const std::filesystem::path& blob) {
  if (auto ok = place_staged_file(staging, blob); !ok) return ok;
  return mark_journal_attachment_ready(db, row.attachment_id);
}

Outcome<sql::Transaction> begin_attachment_transaction(sql::Connection& db) {
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(receipt_store_failure());
  return std::move(*tx);
}

AttachmentSummary summarize_journal_attachment(const JournalAttachmentRow& row) {
  return {row.attachment_id, row.owner_id, true, row.original_file_name, row.media_type, row.plaintext_size,
          row.storage_status};
}

AttachmentSummary summarize_creditor_attachment(const CreditorAttachmentRow& row) {
  return {row.attachment_id, row.owner_id, false, row.original_file_name, row.media_type, row.plaintext_size,
          row.storage_status};
}

std::vector<AttachmentSummary> summarize_linked_creditor_attachments(
    const std::vector<CreditorAttachmentRow>& rows, std::string_view journal_entry_id) {
  std::vector<AttachmentSummary> out;
  out.reserve(rows.size());
  for (const auto& row : rows)
    out.push_back({"creditor:" + row.attachment_id, std::string(journal_entry_id), true, row.original_file_name,
                   row.media_type, row.plaintext_size, row.storage_status});
  return out;
}

nlohmann::ordered_json attachment_summary_json(const AttachmentSummary& s) {
  nlohmann::ordered_json j;
  j["attachmentId"] = s.attachment_id;
  j[s.journal_list ? "journalEntryId" : "documentId"] = s.owner_id;
  j["originalFileName"] = s.original_file_name;
  j["mediaType"] = s.media_type;
  j["plaintextSize"] = s.plaintext_size;
  j["storageStatus"] = s.storage_status;
  return j;
}

}  // namespace vt::attachments
