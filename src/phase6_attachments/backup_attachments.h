// Receipts in plain form for portable backups: every receipt of a tenant,
// decrypted, checked against its row and owner, named by its backup entry
// path and described by its record. Only reads.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phase6_attachments/attachment_rows.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/attachment_records.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// Every receipt row of the tenant (creditor rows first, then journal rows,
// each by attachment_id), whatever its owner's or its own state; a row not
// 'ready' fails the whole call.
// With Drop, every receipt is still decrypted and checked, but its plain
// bytes are dropped at once and the files carry their records only.
enum class ReceiptBytes { Keep, Drop };
Outcome<std::vector<backup::PortableAttachmentFile>> collect_backup_attachments(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id,
    ReceiptBytes bytes = ReceiptBytes::Keep);

Outcome<std::vector<CreditorAttachmentRow>> load_export_creditor_attachment_rows(
    sql::Connection& db, std::string_view tenant_id);
Outcome<std::vector<JournalAttachmentRow>> load_export_journal_attachment_rows(
    sql::Connection& db, std::string_view tenant_id);

Outcome<std::vector<backup::PortableAttachmentFile>> decrypt_attachments_for_export(
    const AttachmentStoreConfig& config, sql::Connection& db, std::string_view tenant_id,
    std::vector<CreditorAttachmentRow> creditor_rows, std::vector<JournalAttachmentRow> journal_rows,
    ReceiptBytes bytes = ReceiptBytes::Keep);

}  // namespace vt::attachments
