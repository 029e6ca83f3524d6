#include "phase6_attachments/journal_posting_with_receipts.h"

#include "journal/journal_posting.h"
#include "shared/uuid.h"

namespace vt::attachments {
namespace {

// Whether the posting's transaction committed the entry. When this cannot be
// told, the files are kept: an orphan blob is harmless, a committed row
// without its blob is a lost receipt.
bool entry_was_committed(sql::Connection& db, const std::string& tenant_id, const std::string& entry_id) {
  auto found = sql::query_optional_int64(
      db, "SELECT 1 FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND id = ?2", tenant_id, entry_id);
  return !found || found->has_value();
}

}  // namespace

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
  auto prepared = store_new_journal_entry_attachments(config, store.db, access_context_of(access), entry_id, receipts);
  if (!prepared) return std::unexpected(accounting_error_text(prepared.error()));

  auto posted = post_new_journal_entry(store, access, entry_id, input, prepared->records());
  // A failure after the commit (the reload) must not take the committed
  // receipts' files with it.
  if (posted || entry_was_committed(store.db, access.tenant_id, entry_id)) prepared->mark_committed();
  return posted;  // an uncommitted set deletes its blob files here
}

}  // namespace vt::attachments
