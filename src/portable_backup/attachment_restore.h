// Receipts of a portable backup taken into a staged store: each one checked
// against its record and the staged rows, sealed afresh under this PC's key
// for the tenant, stored as a blob and recorded with one audit event.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/attachment_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// Restores one receipt whose bytes the caller has checked against the
// backup's manifest. On failure nothing of this receipt remains but the
// tenant's master key and the store's folders.
Outcome<void> restore_attachments_from_backup(const AttachmentStoreConfig& config, sql::Connection& db,
                                              std::string_view tenant_id,
                                              const backup::PortableAttachmentRecord& record, ByteView bytes);
// The same for bytes whose SHA-256 the caller computed while reading them:
// that digest is compared with the record and stored, with no second pass.
Outcome<void> restore_attachments_from_backup(const AttachmentStoreConfig& config, sql::Connection& db,
                                              std::string_view tenant_id,
                                              const backup::PortableAttachmentRecord& record, ByteView bytes,
                                              const std::array<std::uint8_t, 32>& bytes_sha256);

// One SELECT EXISTS each.
sql::Result<bool> creditor_document_exists(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view document_id);
sql::Result<bool> journal_entry_exists(sql::Connection& db, std::string_view tenant_id, std::string_view entry_id);
sql::Result<bool> attachment_id_exists(sql::Connection& db, std::string_view tenant_id,
                                       std::string_view attachment_id);

}  // namespace vt::attachments
