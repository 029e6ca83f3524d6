#include "phase6_attachments/journal_posting_with_receipts.h"

#include "journal/journal_posting.h"
#include "phase6_attachments/attachment_error_text.h"
#include "shared/uuid.h"

namespace vt::attachments {

AccessContext access_context_of(const WorkspaceAccess& access) {
  AccessContext ctx{access.tenant_id, access.user_id, {}};
  if (access.grants(kPermissionCodeRead)) ctx.accounting_permissions.emplace(kPermissionRead);
  if (access.grants(kPermissionCodeBook)) ctx.accounting_permissions.emplace(kPermissionBook);
  if (access.grants(kPermissionCodeReview)) ctx.accounting_permissions.emplace(kPermissionReview);
  if (access.grants(kPermissionCodeClose)) ctx.accounting_permissions.emplace(kPermissionClose);
  return ctx;
}

std::expected<LocalJournalEntry, std::string> post_new_journal_entry_with_receipts(
    LocalStore& store, const WorkspaceAccess& access, const JournalDraftInput& input,
    const std::vector<NewJournalReceipt>& receipts) {
  if (receipts.empty()) return post_new_journal_entry_with_new_id(store, access, input);

  const std::string entry_id = new_uuid_v4_simple();
  const auto config = configure_attachment_store(store.data_dir);
  begin_storage_step();
  auto prepared = store_new_journal_entry_attachments(config, store.db, access_context_of(access), entry_id, receipts);
  if (!prepared) return std::unexpected(attachment_error_text(prepared.error()));

  // Marked kept right after the COMMIT: a failure after it (the reload) must
  // not take the committed receipts' files with it.
  auto posted = post_new_journal_entry(store, access, entry_id, input, prepared->records(),
                                       [&] { prepared->mark_committed(); });
  return posted;  // an uncommitted set deletes its blob files here
}

}  // namespace vt::attachments
