// Finishing the clean-up of a deleted creditor draft's receipts: the draft
// deletion queued them in the database; this removes their files and rows.
#pragma once

#include <cstdint>
#include <string_view>

#include "phase6_attachments/attachment_access.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// "book"; the document must be gone (else PostedDocumentNotDeletable, nothing
// changed) and every 'cleanup_pending' receipt of it covered by a finishable
// item (else AttachmentStorageInvalid, nothing changed). Each item's staging
// and blob files are removed, then its rows; items finished before a failure
// stay finished. Finally the emptied 'draft_deleted' requests are deleted.
Outcome<void> check_creditor_attachment_owner(const AttachmentStoreConfig& config, sql::Connection& db,
                                             const AttachmentAccess& access, std::string_view document_id);

// The document's receipts in state 'cleanup_pending'.
Outcome<std::int64_t> count_cleanup_pending_creditor_attachments(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view document_id);

// Deletes the document's 'draft_deleted' requests that have no item left.
Outcome<void> delete_finished_draft_deleted_cleanup_requests(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view document_id);

}  // namespace vt::attachments
