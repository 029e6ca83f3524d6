// Receipts in plain form for portable backups: every receipt of a tenant,
// checked against its row and owner, named by its backup entry path and
// described by its record. Listing reads only the rows; each receipt's plain
// bytes are decrypted (and checked against the row) when they are read, one
// at a time, so that a backup never holds more than one receipt in memory.
// Only reads.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "phase6_attachments/attachment_rows.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/attachment_records.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// One receipt of the tenant as its row describes it: the record (size and
// digest are the row's) and the row its plain bytes are read from.
struct BackupReceipt {
  backup::PortableAttachmentRecord record;
  std::variant<CreditorAttachmentRow, JournalAttachmentRow> row;
};

// Every receipt row of the tenant (creditor rows first, then journal rows,
// each by attachment_id), whatever its owner's or its own state; a row not
// 'ready', an owner that is missing, a size out of range or two receipts on
// one entry path fail the whole call. Nothing is decrypted.
Outcome<std::vector<BackupReceipt>> list_backup_receipts(const AttachmentStoreConfig& config, sql::Connection& db,
                                                         std::string_view tenant_id);

// The receipt's plain bytes, decrypted and checked against its row (digest
// and size).
Outcome<Bytes> read_backup_receipt(const AttachmentStoreConfig& config, sql::Connection& db,
                                   const BackupReceipt& receipt);

// The listing with every receipt read and checked. With Drop, each
// receipt's plain bytes are dropped as soon as it is checked and the files
// carry their records only; with Keep they are all held (small stores only:
// tests and the restore's read-back of single receipts).
enum class ReceiptBytes { Keep, Drop };
Outcome<std::vector<backup::PortableAttachmentFile>> collect_backup_attachments(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id,
    ReceiptBytes bytes = ReceiptBytes::Keep);

// The receipt rows of an export in attachment_id order: every row of the
// tenant, or with a fiscal year those of the year's creditor documents
// (whatever their status) and of its posted and reversed journal entries.
Outcome<std::vector<CreditorAttachmentRow>> load_export_creditor_attachment_rows(
    sql::Connection& db, std::string_view tenant_id, std::optional<std::string_view> fiscal_year_id = std::nullopt);
Outcome<std::vector<JournalAttachmentRow>> load_export_journal_attachment_rows(
    sql::Connection& db, std::string_view tenant_id, std::optional<std::string_view> fiscal_year_id = std::nullopt);

// The rows' receipts checked as a backup's are and decrypted, every one held
// in memory: the configuration first (also without rows), then each row in
// order; the first failure drops everything gathered.
Outcome<std::vector<backup::PortableAttachmentFile>> decrypt_attachments_for_export(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id,
    std::vector<CreditorAttachmentRow> creditor_rows, std::vector<JournalAttachmentRow> journal_rows);

// The receipts of one fiscal year for its year archive (ids trimmed).
Outcome<std::vector<backup::PortableAttachmentFile>> collect_archive_attachments(const AttachmentStoreConfig& config,
                                                                                 sql::Connection& db,
                                                                                 std::string_view tenant_id,
                                                                                 std::string_view fiscal_year_id);

}  // namespace vt::attachments
