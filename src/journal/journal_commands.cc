#include "journal/journal_commands.h"

#include "authorization/access.h"
#include "journal/journal_common.h"
#include "journal/journal_correction.h"
#include "journal/journal_drafts.h"
#include "journal/journal_listing.h"
#include "journal/journal_posting.h"
#include "journal/journal_reversal.h"
#include "journal/journal_texts.h"
#include "phase6_attachments/attachment_store_config.h"
#include "phase6_attachments/journal_attachments.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using Failure = std::unexpected<std::string>;
using EntryResult = std::expected<LocalJournalEntry, std::string>;

// Locks the store, loads the access and tests the book code; then runs `op`.
template <class Op>
EntryResult with_booking_access(AppState& state, std::string_view refusal, Op&& op) {
  auto store = state.store.lock();
  if (!store) return Failure(std::move(store.error()));
  auto access = load_workspace_access(**store);
  if (!access) return Failure(std::move(access.error()));
  if (!journal::may_book(*access)) return Failure(std::string(refusal));
  return op(**store, *access);
}

}  // namespace

std::expected<std::vector<LocalJournalEntry>, std::string> get_local_journal(AppState& state, JournalFilter filter) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = load_verified_workspace_access(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  return list_journal_entries(**store, access->tenant_id, filter);
}

EntryResult create_local_journal_draft(AppState& state, CreateLocalJournalDraftInput request) {
  return with_booking_access(state, journal_text::kManualBookingNotAllowed,
                             [&](LocalStore& store, const WorkspaceAccess& access) {
                               return create_journal_draft(store, access, request.input);
                             });
}

EntryResult update_local_journal_draft(AppState& state, UpdateLocalJournalDraftInput request) {
  return with_booking_access(state, journal_text::kManualBookingNotAllowed,
                             [&](LocalStore& store, const WorkspaceAccess& access) {
                               return update_journal_draft(store, access, request.entry_id, request.input);
                             });
}

EntryResult post_local_journal_entry(AppState& state, LocalJournalActionInput request) {
  return with_booking_access(state, journal_text::kManualBookingNotAllowed,
                             [&](LocalStore& store, const WorkspaceAccess& access) {
                               return post_journal_entry(store, access, request.entry_id);
                             });
}

EntryResult post_new_local_journal_entry(AppState& state, PostNewLocalJournalEntryInput request) {
  return with_booking_access(
      state, journal_text::kManualBookingNotAllowed, [&](LocalStore& store, const WorkspaceAccess& access) -> EntryResult {
        if (request.attachments.empty()) return post_new_journal_entry_with_new_id(store, access, request.input);
        auto context = load_access_context(store);
        if (!context) return Failure(std::move(context.error()));
        if (context->tenant_id != access.tenant_id || context->user_id != access.user_id)
          return Failure(std::string(journal_text::kAccessInconsistent));
        // The receipt store names the entry before it exists; the posting uses the same id.
        const std::string entry_id = new_uuid_v4_simple();
        const auto config = attachments::configure_attachment_store(store.data_dir);
        std::vector<attachments::NewJournalReceipt> receipts;
        receipts.reserve(request.attachments.size());
        for (auto& a : request.attachments) receipts.push_back({std::move(a.original_file_name), std::move(a.bytes)});
        auto prepared = attachments::store_new_journal_entry_attachments(config, store.db, *context, entry_id, receipts);
        if (!prepared) return Failure(accounting_error_text(prepared.error()));
        auto posted = post_new_journal_entry(store, access, entry_id, request.input, prepared->records());
        // Kept only once the rows are committed; otherwise dropping removes the files.
        if (posted) prepared->mark_committed();
        return posted;
      });
}

EntryResult update_local_posted_journal_metadata(AppState& state, UpdateLocalPostedJournalMetadataInput request) {
  return with_booking_access(state, journal_text::kPermissionMissing,
                             [&](LocalStore& store, const WorkspaceAccess& access) {
                               return correct_posted_journal_metadata(store, access, request.entry_id,
                                                                      request.input.description,
                                                                      request.input.reference, request.input.note);
                             });
}

EntryResult reverse_local_journal_entry(AppState& state, ReverseLocalJournalInput request) {
  return with_booking_access(state, journal_text::kManualBookingNotAllowed,
                             [&](LocalStore& store, const WorkspaceAccess& access) {
                               return reverse_journal_entry(store, access, request.entry_id, request.reason);
                             });
}

void register_journal_commands(CommandRegistry& registry) {
  registry.add("get_local_journal", state_command<JournalFilter>({"filter"}, get_local_journal));
  registry.add("create_local_journal_draft",
               state_command<CreateLocalJournalDraftInput>({"request"}, create_local_journal_draft));
  registry.add("update_local_journal_draft",
               state_command<UpdateLocalJournalDraftInput>({"request"}, update_local_journal_draft));
  registry.add("post_local_journal_entry", state_command<LocalJournalActionInput>({"request"}, post_local_journal_entry));
  registry.add("post_new_local_journal_entry",
               state_command<PostNewLocalJournalEntryInput>({"request"}, post_new_local_journal_entry));
  registry.add("update_local_posted_journal_metadata",
               state_command<UpdateLocalPostedJournalMetadataInput>({"request"}, update_local_posted_journal_metadata));
  registry.add("reverse_local_journal_entry",
               state_command<ReverseLocalJournalInput>({"request"}, reverse_local_journal_entry));
}

}  // namespace vt
