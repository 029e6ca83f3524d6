#include "phase6_attachments/backup_attachments.h"

#include <unordered_set>

#include "chart_catalog_data/text_rules.h"
#include "phase6_attachments/attachment_blob.h"

namespace vt::attachments {
namespace {

using Files = std::vector<backup::PortableAttachmentFile>;

template <class Row>
std::expected<std::vector<Row>, std::string> load_rows(sql::Connection& db, const std::string& sql,
                                                       std::string_view tenant_id) {
  const std::string failure = "Die lokalen Belege konnten nicht gelesen werden.";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(failure);
  st->bind(1, tenant_id);
  auto rows = collect_rows<Row>(*st, 0);
  if (!rows) return std::unexpected(failure);
  return std::move(*rows);
}

// One receipt; appends it or answers the text that ends the export.
template <class Row, class Decrypt>
std::expected<void, std::string> export_one(const AttachmentStoreConfig& config, sql::Connection& db,
                                            std::string_view tenant_id, const Row& row,
                                            backup::PortableAttachmentOwnerKind kind, std::string_view owner_query,
                                            Decrypt decrypt, ReceiptBytes keep, std::unordered_set<std::string>& paths,
                                            Files& out) {
  using U = std::unexpected<std::string>;
  if (row.storage_status != kReady) return U("Ein lokaler Beleg ist noch nicht vollständig gespeichert.");
  auto owner = sql::query_int64(db, owner_query, tenant_id, row.owner_id);
  if (!owner) return U("Die Belegverknüpfung konnte nicht geprüft werden.");
  if (*owner == 0) return U("Ein lokaler Beleg hat keine gültige Verknüpfung.");
  auto blob = attachment_blob_path(config.root, row.blob_id);
  if (!blob) return U("Ein lokaler Beleg ist nicht verfügbar.");
  auto plain = decrypt(*config.key_provider, db, row, *blob);
  if (!plain) return U("Ein lokaler Beleg konnte nicht sicher gelesen werden.");
  if (row.plaintext_size < 0 || plain->size() != static_cast<std::uint64_t>(row.plaintext_size))
    return U("Ein lokaler Beleg hat eine ungültige Grösse.");
  auto path = backup::portable_attachment_path(row.attachment_id, row.original_file_name);
  if (!path) return U(std::move(path.error().text));
  if (!paths.insert(*path).second) return U("Mehrere lokale Belege haben denselben Archivpfad.");
  // The decryption has checked the plain bytes against the row's SHA-256, so
  // the row's digest is the digest of these bytes (no second pass over them).
  backup::PortableAttachmentFile file;
  file.record = {row.attachment_id, kind,          row.owner_id,  row.original_file_name,
                 row.media_type,    *path,         plain->size(), to_lower_hex(row.plaintext_sha256)};
  if (keep == ReceiptBytes::Keep) file.bytes = std::move(*plain);
  out.push_back(std::move(file));
  return {};
}

}  // namespace

std::expected<std::vector<CreditorAttachmentRow>, std::string> load_export_creditor_attachment_rows(
    sql::Connection& db, std::string_view tenant_id) {
  static const std::string sql = "SELECT " + creditor_row_columns("") +
                                 " FROM local_creditor_attachments WHERE tenant_id = ?1 ORDER BY attachment_id ASC";
  return load_rows<CreditorAttachmentRow>(db, sql, tenant_id);
}

std::expected<std::vector<JournalAttachmentRow>, std::string> load_export_journal_attachment_rows(
    sql::Connection& db, std::string_view tenant_id) {
  static const std::string sql = "SELECT " + journal_row_columns("") +
                                 " FROM local_journal_entry_attachments WHERE tenant_id = ?1 ORDER BY attachment_id ASC";
  return load_rows<JournalAttachmentRow>(db, sql, tenant_id);
}

std::expected<std::vector<backup::PortableAttachmentFile>, std::string> decrypt_attachments_for_export(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id,
    std::vector<CreditorAttachmentRow> creditor_rows, std::vector<JournalAttachmentRow> journal_rows,
    ReceiptBytes bytes) {
  if (!validate_attachment_store_config(config) || !config.key_provider)
    return std::unexpected(std::string("Die lokale Belegsicherheit ist nicht verfügbar."));
  std::unordered_set<std::string> paths;
  Files out;
  out.reserve(creditor_rows.size() + journal_rows.size());
  for (const auto& row : creditor_rows) {
    auto ok = export_one(config, db, tenant_id, row, backup::PortableAttachmentOwnerKind::CreditorDocument,
                         "SELECT EXISTS(SELECT 1 FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2)",
                         decrypt_creditor_attachment_blob, bytes, paths, out);
    if (!ok) return std::unexpected(ok.error());
  }
  for (const auto& row : journal_rows) {
    auto ok = export_one(config, db, tenant_id, row, backup::PortableAttachmentOwnerKind::JournalEntry,
                         "SELECT EXISTS(SELECT 1 FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND id = ?2)",
                         decrypt_journal_attachment_blob, bytes, paths, out);
    if (!ok) return std::unexpected(ok.error());
  }
  return out;
}

std::expected<std::vector<backup::PortableAttachmentFile>, std::string> collect_backup_attachments(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id, ReceiptBytes bytes) {
  std::string tenant(chart::trim_unicode_white_space(tenant_id));
  if (tenant.empty()) return std::unexpected(std::string("Der Mandant für den Belegexport fehlt."));
  auto creditor = load_export_creditor_attachment_rows(db, tenant);
  if (!creditor) return std::unexpected(creditor.error());
  auto journal = load_export_journal_attachment_rows(db, tenant);
  if (!journal) return std::unexpected(journal.error());
  return decrypt_attachments_for_export(config, db, tenant, std::move(*creditor), std::move(*journal), bytes);
}

}  // namespace vt::attachments
