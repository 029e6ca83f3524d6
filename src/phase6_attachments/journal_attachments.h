// Receipts of journal entries: stored for a draft (creator rule), appended to
// a posted or reversed entry, committed from staging into the blob folder,
// listed and read together with the creditor receipts the entry was booked
// from, exported to a chosen file, removed from a draft, and prepared for a
// new entry that the journal posts in one step.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "phase6_attachments/attachment_access.h"
#include "phase6_attachments/attachment_rows.h"
#include "phase6_attachments/attachment_store_config.h"
#include "phase6_attachments/prepared_journal_attachments.h"
#include "shared/sqlite.h"

namespace vt::attachments {

inline constexpr std::string_view kLinkedCreditorPrefix = "creditor:";

// Access rules. On a draft its creator (earliest "journal.drafted" actor)
// needs book and everyone else review; an appended receipt needs book and a
// posted or reversed entry.
Outcome<void> check_journal_draft_attachment_access(sql::Connection& db, const AttachmentAccess& access,
                                                   std::string_view journal_entry_id);
Outcome<void> check_journal_attachment_change_access(sql::Connection& db, const AttachmentAccess& access,
                                                    std::string_view journal_entry_id, bool after_posting);
Outcome<void> require_journal_entry_for_attachments(sql::Connection& db, const AttachmentAccess& access,
                                                   std::string_view journal_entry_id, bool require_draft);

// Seals the receipt into a new staging file and inserts its 'staged' row.
Outcome<JournalAttachmentRow> store_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                      const AttachmentAccess& access,
                                                      std::string_view journal_entry_id,
                                                      std::string_view original_file_name, ByteView bytes,
                                                      bool after_posting);
// Verifies the staging file, moves it into "blobs" and marks the row ready.
Outcome<JournalAttachmentRow> commit_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                                       const AttachmentAccess& access,
                                                       std::string_view attachment_id, bool after_posting);
// Own id or "creditor:" + a linked creditor receipt's id.
Outcome<Bytes> read_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                      const AttachmentAccess& access, std::string_view journal_entry_id,
                                      std::string_view attachment_id);
// The entry's own ready receipts, then the linked creditor receipts.
Outcome<std::vector<AttachmentSummary>> list_journal_attachments(const AttachmentStoreConfig& config,
                                                                sql::Connection& db, const AttachmentAccess& access,
                                                                std::string_view journal_entry_id);
// Takes back a receipt whose import or append answers an error: deletes its
// staging and blob files, then its row unless a removal already holds it.
Outcome<void> take_back_journal_attachment(const std::filesystem::path& root, sql::Connection& db,
                                          std::string_view tenant_id, std::string_view attachment_id,
                                          std::string_view blob_id);

// One row of the accounting audit trail for an entry's receipts.
Outcome<void> insert_journal_event(sql::Connection& db, std::string_view tenant_id, std::string_view entry_id,
                                  std::string_view actor_id, std::string_view event_type,
                                  std::string_view occurred_at);

Outcome<void> request_journal_attachment_removal(const AttachmentStoreConfig& config, sql::Connection& db,
                                                const AttachmentAccess& access, std::string_view journal_entry_id,
                                                std::string_view attachment_id);
Outcome<void> finish_journal_attachment_removal(const std::filesystem::path& root, sql::Connection& db,
                                               const AttachmentAccess& access, const JournalAttachmentRow& row,
                                               std::string_view cleanup_id);
// Writes the plain receipt to `target`, which must not exist; never
// overwrites anything. Audited in local_journal_attachment_export_audit.

Outcome<void> export_journal_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                       const AttachmentAccess& access, std::string_view journal_entry_id,
                                       std::string_view attachment_id, const std::filesystem::path& target);

struct NewJournalReceipt {
  std::string original_file_name;
  Bytes bytes;
};

// Receipts of an entry that does not exist yet (id: 32 hexadecimal digits).
// All are checked before any is written; on failure no file is left.
Outcome<PreparedJournalAttachments> store_new_journal_entry_attachments(const AttachmentStoreConfig& config,
                                                                       sql::Connection& db,
                                                                       const AttachmentAccess& access,
                                                                       std::string_view journal_entry_id,
                                                                       const std::vector<NewJournalReceipt>& receipts);

}  // namespace vt::attachments
