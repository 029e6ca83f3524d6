#include "phase6_attachments/journal_posting_with_receipts.h"

#include "journal/journal_posting.h"
#include "phase6_attachments/attachment_error_text.h"
#include "shared/uuid.h"

namespace vt::attachments {

Outcome<LocalJournalEntry> post_new_journal_entry_with_receipts(const Session& session, const JournalDraftInput& input,
                                                                const std::vector<NewJournalReceipt>& receipts) {
  if (receipts.empty()) return post_new_journal_entry_with_new_id(session, input);

  const std::string entry_id = new_uuid_v4_simple();
  const auto config = configure_attachment_store(session.store.data_dir);
  begin_storage_step();
  auto prepared = store_new_journal_entry_attachments(config, session.db(), session.access, entry_id, receipts);
  if (!prepared) return std::unexpected(attachment_answer(std::move(prepared.error())));

  // Marked kept right after the COMMIT: a failure after it (the reload) must
  // not take the committed receipts' files with it.
  auto posted = post_new_journal_entry(session, entry_id, input, prepared->records(),
                                       [&] { prepared->mark_committed(); });
  return posted;  // an uncommitted set deletes its blob files here
}

}  // namespace vt::attachments
