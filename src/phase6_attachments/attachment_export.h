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

// ".vantorine-export-<id>.partial" beside the target, moved into place. On
// failure the temporary file is removed and nothing is at the target.
Result<void> place_plain_export(const std::filesystem::path& target, ByteView plain);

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
// copy could not be placed). Never overwrites anything.
Result<void> export_plain_receipt(sql::Connection& db, const AttachmentAccess& access, const ExportAuditTable& audit,
                                  std::string_view owner_id, std::string_view attachment_id, ByteView plain,
                                  const std::filesystem::path& target);

}  // namespace vt::attachments
