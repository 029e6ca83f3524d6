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

Outcome<std::vector<CreditorAttachmentRow>> load_export_creditor_attachment_rows(
    sql::Connection& db, std::string_view tenant_id);
Outcome<std::vector<JournalAttachmentRow>> load_export_journal_attachment_rows(
    sql::Connection& db, std::string_view tenant_id);

}  // namespace vt::attachments
