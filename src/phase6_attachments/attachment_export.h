// The plain copy of an exported receipt: written under a temporary name in
// the target's folder, flushed, then moved to the target without replacing
// anything that appeared there meanwhile.
#pragma once

#include <filesystem>

#include "phase6_attachments/attachment_access.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// True when the target may be written: its folder exists and is a folder,
// and nothing is at the target.
bool export_target_is_free(const std::filesystem::path& target);


// Where an export is audited: the table, its owner column and its event
// type (fixed texts of the store, never outside input).
struct ExportAuditTable {
  std::string_view table;
  std::string_view owner_column;
  std::string_view event_type;
};
inline constexpr ExportAuditTable kCreditorExportAudit{"local_attachment_export_audit", "document_id",
                                                      "attachment.exported"};
inline constexpr ExportAuditTable kJournalExportAudit{"local_journal_attachment_export_audit", "journal_entry_id",
                                                     "journal_attachment.exported"};

// The plain receipt written to `target`, which must not exist: an audit row
// 'prepared', the plain copy, then the row 'completed' (or 'failed' when the
// copy could not be placed). Never overwrites anything. While the copy is
// written its folder is recorded under the receipt store's "exports" folder
// (`store_root`), so that a copy left by an export that ended abruptly is
// found and deleted by `sweep_interrupted_exports`.
Outcome<void> export_plain_receipt(const std::filesystem::path& store_root, sql::Connection& db, const AttachmentAccess& access, const ExportAuditTable& audit,
                                  std::string_view owner_id, std::string_view attachment_id, ByteView plain,
                                  const std::filesystem::path& target);

// Deletes the plain temporary copies of exports that ended abruptly (each
// recorded under the receipt store's "exports" folder) and marks their
// 'prepared' audit rows 'failed'. Runs before every export and at start; a
// copy that cannot be deleted is tried again next time. The number swept.
std::int64_t sweep_interrupted_exports(const std::filesystem::path& store_root, sql::Connection& db);

}  // namespace vt::attachments
