// Receipts of creditor documents: stored for a draft in two steps (staged,
// then ready), listed, removed from a draft, and exported as a plain file.
// Every operation runs while its caller holds the store lock and answers a
// Failure: an accounting kind, or kind Store when a database call failed.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "phase6_attachments/attachment_access.h"
#include "phase6_attachments/attachment_rows.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// Book permission, a draft of the tenant, PDF/JPEG/PNG of at most 25 MiB
// with a usable name; the sealed bytes go to a new staging file, then the
// row is inserted as 'staged'.
Outcome<CreditorAttachmentRow> store_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                        const AttachmentAccess& access, std::string_view document_id,
                                                        std::string_view original_file_name, ByteView bytes);

// Verifies the staging file, moves it into "blobs" and marks the row ready;
// a ready row is answered unchanged. The document is not consulted.
Outcome<CreditorAttachmentRow> commit_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                         const AttachmentAccess& access,
                                                         std::string_view attachment_id);

// The document's ready receipts, by created_at and attachment_id.
Outcome<std::vector<AttachmentSummary>> list_creditor_attachments(const AttachmentStoreConfig& config,
                                                                 sql::Connection& db, const AttachmentAccess& access,
                                                                 std::string_view document_id);

// Queues the ready receipt of a draft for removal, then removes its files
// and its row. A failure after the queueing leaves it for the start-up sweep.
Outcome<void> request_creditor_attachment_removal(const AttachmentStoreConfig& config, sql::Connection& db,
                                                 const AttachmentAccess& access, std::string_view document_id,
                                                 std::string_view attachment_id);

// Writes the plain receipt to `target`, which must not exist; never
// overwrites anything. Audited in local_attachment_export_audit.
Outcome<void> export_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                        const AttachmentAccess& access, std::string_view document_id,
                                        std::string_view attachment_id, const std::filesystem::path& target);

}  // namespace vt::attachments
