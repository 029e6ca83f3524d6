#include "portable_backup/backup_attachments.h"

#include <type_traits>
#include <unordered_set>

#include "shared/text_rules.h"
#include "phase6_attachments/attachment_blob.h"

namespace vt::attachments {
namespace {

constexpr std::string_view kRowsUnreadableText = "Die lokalen Belege konnten nicht gelesen werden.";
constexpr std::string_view kUnreadableReceiptText = "Ein lokaler Beleg konnte nicht sicher gelesen werden.";
constexpr std::string_view kBadSizeText = "Ein lokaler Beleg hat eine ungültige Grösse.";

template <class Row>
Outcome<std::vector<Row>> load_rows(sql::Connection& db, const std::string& sql, std::string_view tenant_id,
                                    std::optional<std::string_view> fiscal_year_id = std::nullopt) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(Failure::store(std::string(kRowsUnreadableText)));
  st->bind(1, tenant_id);
  if (fiscal_year_id) st->bind(2, *fiscal_year_id);
  auto rows = collect_rows<Row>(*st, 0);
  if (!rows) {
    if (rows.error().kind == FailureKind::Store) return std::unexpected(Failure::store(std::string(kRowsUnreadableText)));
    return std::unexpected(Failure::refused(kRowsUnreadableText));
  }
  return std::move(*rows);
}

// One receipt's row; appends it or answers the text that ends the export.
template <class Row>
Outcome<void> list_one(const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id,
                       const Row& row,
                       backup::PortableAttachmentOwnerKind kind, std::string_view owner_query,
                       std::unordered_set<std::string>& paths, std::vector<BackupReceipt>& out) {
  if (row.storage_status != kReady) return fail("Ein lokaler Beleg ist noch nicht vollständig gespeichert.");
  auto owner = sql::query_int64(db, owner_query, tenant_id, row.owner_id);
  if (!owner) return fail(Failure::store("Die Belegverknüpfung konnte nicht geprüft werden."));
  if (*owner == 0) return fail("Ein lokaler Beleg hat keine gültige Verknüpfung.");
  if (auto blob = attachment_blob_path(config.root, row.blob_id); !blob)
    return fail("Ein lokaler Beleg ist nicht verfügbar.");
  if (row.plaintext_size < 1 || static_cast<std::uint64_t>(row.plaintext_size) > kMaxReceiptBytes ||
      row.plaintext_sha256.size() != 32)
    return fail(kBadSizeText);
  auto path = backup::portable_attachment_path(row.attachment_id, row.original_file_name);
  if (!path) return fail(std::move(path.error()));
  if (!paths.insert(*path).second) return fail("Mehrere lokale Belege haben denselben Archivpfad.");
  // Reading the receipt checks its plain bytes against the row's SHA-256 and
  // size, so the row's values are those of the bytes the backup carries.
  BackupReceipt receipt;
  receipt.record = {row.attachment_id,
                    kind,
                    row.owner_id,
                    row.original_file_name,
                    row.media_type,
                    *path,
                    static_cast<std::uint64_t>(row.plaintext_size),
                    to_lower_hex(row.plaintext_sha256)};
  receipt.row = row;
  out.push_back(std::move(receipt));
  return {};
}

// Every row's checks in order (creditor rows, then journal rows); the
// first failure ends the listing.
Outcome<std::vector<BackupReceipt>> list_receipt_rows(const AttachmentStoreConfig& config, sql::Connection& db,
                                                      const std::string& tenant,
                                                      const std::vector<CreditorAttachmentRow>& creditor_rows,
                                                      const std::vector<JournalAttachmentRow>& journal_rows) {
  std::unordered_set<std::string> paths;
  std::vector<BackupReceipt> out;
  out.reserve(creditor_rows.size() + journal_rows.size());
  for (const auto& row : creditor_rows) {
    auto ok = list_one(config, db, tenant, row, backup::PortableAttachmentOwnerKind::CreditorDocument,
                       "SELECT EXISTS(SELECT 1 FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2)",
                       paths, out);
    if (!ok) return std::unexpected(std::move(ok.error()));
  }
  for (const auto& row : journal_rows) {
    auto ok = list_one(config, db, tenant, row, backup::PortableAttachmentOwnerKind::JournalEntry,
                       "SELECT EXISTS(SELECT 1 FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND id = ?2)",
                       paths, out);
    if (!ok) return std::unexpected(std::move(ok.error()));
  }
  return out;
}

}  // namespace

Outcome<std::vector<CreditorAttachmentRow>> load_export_creditor_attachment_rows(
    sql::Connection& db, std::string_view tenant_id, std::optional<std::string_view> fiscal_year_id) {
  if (!fiscal_year_id) {
    static const std::string sql = "SELECT " + creditor_row_columns("") +
                                   " FROM local_creditor_attachments WHERE tenant_id = ?1 ORDER BY attachment_id ASC";
    return load_rows<CreditorAttachmentRow>(db, sql, tenant_id);
  }
  // Every document assigned to the year, whatever its status.
  static const std::string sql = "SELECT " + creditor_row_columns("a.") +
                                 " FROM local_creditor_attachments a JOIN local_creditor_documents d"
                                 " ON d.tenant_id = a.tenant_id AND d.document_id = a.document_id"
                                 " WHERE a.tenant_id = ?1 AND d.fiscal_year_id = ?2 ORDER BY a.attachment_id ASC";
  return load_rows<CreditorAttachmentRow>(db, sql, tenant_id, fiscal_year_id);
}

Outcome<std::vector<JournalAttachmentRow>> load_export_journal_attachment_rows(
    sql::Connection& db, std::string_view tenant_id, std::optional<std::string_view> fiscal_year_id) {
  if (!fiscal_year_id) {
    static const std::string sql = "SELECT " + journal_row_columns("") +
                                   " FROM local_journal_entry_attachments WHERE tenant_id = ?1 ORDER BY attachment_id ASC";
    return load_rows<JournalAttachmentRow>(db, sql, tenant_id);
  }
  // Only the year's final journal: drafts stay out of an archive.
  static const std::string sql = "SELECT " + journal_row_columns("a.") +
                                 " FROM local_journal_entry_attachments a JOIN local_accounting_journal_entries e"
                                 " ON e.tenant_id = a.tenant_id AND e.id = a.journal_entry_id"
                                 " WHERE a.tenant_id = ?1 AND e.fiscal_year_id = ?2"
                                 " AND e.status IN ('posted', 'reversed') ORDER BY a.attachment_id ASC";
  return load_rows<JournalAttachmentRow>(db, sql, tenant_id, fiscal_year_id);
}

Outcome<std::vector<BackupReceipt>> list_backup_receipts(const AttachmentStoreConfig& config, sql::Connection& db,
                                                         std::string_view tenant_id) {
  std::string tenant(trim_unicode_white_space(tenant_id));
  if (tenant.empty()) return fail(Failure::refused("Der Mandant für den Belegexport fehlt."));
  if (!validate_attachment_store_config(config) || !config.key_provider)
    return fail(Failure::refused("Die lokale Belegsicherheit ist nicht verfügbar."));
  auto creditor = load_export_creditor_attachment_rows(db, tenant);
  if (!creditor) return std::unexpected(std::move(creditor.error()));
  auto journal = load_export_journal_attachment_rows(db, tenant);
  if (!journal) return std::unexpected(std::move(journal.error()));
  return list_receipt_rows(config, db, tenant, *creditor, *journal);
}

Outcome<Bytes> read_backup_receipt(const AttachmentStoreConfig& config, sql::Connection& db,
                                   const BackupReceipt& receipt) {
  if (!config.key_provider) return fail(Failure::refused("Die lokale Belegsicherheit ist nicht verfügbar."));
  const auto& fields = std::visit([](const auto& row) -> const AttachmentRowFields& { return row; }, receipt.row);
  auto blob = attachment_blob_path(config.root, fields.blob_id);
  if (!blob) return fail("Ein lokaler Beleg ist nicht verfügbar.");
  auto plain = std::visit(
      [&](const auto& row) -> Outcome<Bytes> {
        if constexpr (std::is_same_v<std::decay_t<decltype(row)>, CreditorAttachmentRow>)
          return decrypt_creditor_attachment_blob(*config.key_provider, db, row, *blob);
        else
          return decrypt_journal_attachment_blob(*config.key_provider, db, row, *blob);
      },
      receipt.row);
  if (!plain)
    return fail(plain.error().kind == FailureKind::Store ? Failure::store(std::string(kUnreadableReceiptText))
                                                      : Failure::refused(kUnreadableReceiptText));
  if (plain->size() != receipt.record.plaintext_size) return fail(kBadSizeText);
  return std::move(*plain);
}

Outcome<std::vector<backup::PortableAttachmentFile>> collect_backup_attachments(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id, ReceiptBytes bytes) {
  auto receipts = list_backup_receipts(config, db, tenant_id);
  if (!receipts) return std::unexpected(std::move(receipts.error()));
  std::vector<backup::PortableAttachmentFile> out;
  out.reserve(receipts->size());
  for (const auto& receipt : *receipts) {
    auto plain = read_backup_receipt(config, db, receipt);
    if (!plain) return std::unexpected(std::move(plain.error()));
    backup::PortableAttachmentFile file;
    file.record = receipt.record;
    if (bytes == ReceiptBytes::Keep) file.bytes = std::move(*plain);
    out.push_back(std::move(file));
  }
  return out;
}

}  // namespace vt::attachments

namespace vt::attachments {

Outcome<std::vector<backup::PortableAttachmentFile>> decrypt_attachments_for_export(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id,
    std::vector<CreditorAttachmentRow> creditor_rows, std::vector<JournalAttachmentRow> journal_rows) {
  if (!validate_attachment_store_config(config) || !config.key_provider)
    return fail(Failure::refused("Die lokale Belegsicherheit ist nicht verfügbar."));
  const std::string tenant(tenant_id);
  auto receipts = list_receipt_rows(config, db, tenant, creditor_rows, journal_rows);
  if (!receipts) return std::unexpected(std::move(receipts.error()));
  creditor_rows.clear();
  journal_rows.clear();
  std::vector<backup::PortableAttachmentFile> out;
  out.reserve(receipts->size());
  for (auto& receipt : *receipts) {
    auto plain = read_backup_receipt(config, db, receipt);
    if (!plain) return std::unexpected(std::move(plain.error()));
    out.push_back({std::move(receipt.record), std::move(*plain)});
  }
  return out;
}

Outcome<std::vector<backup::PortableAttachmentFile>> collect_archive_attachments(const AttachmentStoreConfig& config,
                                                                                 sql::Connection& db,
                                                                                 std::string_view tenant_id,
                                                                                 std::string_view fiscal_year_id) {
  const std::string tenant(trim_unicode_white_space(tenant_id));
  const std::string year(trim_unicode_white_space(fiscal_year_id));
  if (tenant.empty() || year.empty())
    return fail(Failure::refused("Der Mandant oder das Geschäftsjahr für den Belegexport fehlt."));
  auto creditor = load_export_creditor_attachment_rows(db, tenant, year);
  if (!creditor) return std::unexpected(std::move(creditor.error()));
  auto journal = load_export_journal_attachment_rows(db, tenant, year);
  if (!journal) return std::unexpected(std::move(journal.error()));
  return decrypt_attachments_for_export(config, db, tenant, std::move(*creditor), std::move(*journal));
}

}  // namespace vt::attachments
