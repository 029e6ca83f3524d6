#include "journal/journal_commands.h"

#include "commands/store_command.h"
#include "journal/journal_arguments.h"
#include "journal/journal_correction.h"
#include "journal/journal_drafts.h"
#include "journal/journal_listing.h"
#include "journal/journal_posting.h"
#include "journal/journal_records.h"
#include "journal/journal_reversal.h"
#include "journal/journal_texts.h"
#include "phase6_attachments/journal_posting_with_receipts.h"

namespace vt {
namespace {

using EntryResult = Outcome<LocalJournalEntry>;

// The journal's writers test the book code alone; the refusal names manual
// booking, except for the correction of posted texts.
constexpr Requirement kManualBooking =
    requirement::kTenantRead.permission(PermissionRule::Book, journal_text::kManualBookingNotAllowed)
        .named("manual booking");
constexpr Requirement kPostedCorrection =
    requirement::kTenantRead.permission(PermissionRule::Book, journal_text::kPermissionMissing)
        .named("posted correction");

Outcome<std::vector<LocalJournalEntry>> get_local_journal(Session& session, JournalFilter filter) {
  return list_journal_entries(session.store, session.tenant_id(), filter);
}

EntryResult create_local_journal_draft(Session& session, CreateLocalJournalDraftInput request) {
  return create_journal_draft(session, request.input);
}

EntryResult update_local_journal_draft(Session& session, UpdateLocalJournalDraftInput request) {
  return update_journal_draft(session, request.entry_id, request.input);
}

EntryResult post_local_journal_entry(Session& session, LocalJournalActionInput request) {
  return post_journal_entry(session, request.entry_id);
}

// Receipts go through the one posting that marks their files kept right
// after the COMMIT, so that a failure after it cannot remove committed files.
EntryResult post_new_local_journal_entry(Session& session, PostNewLocalJournalEntryInput request) {
  std::vector<attachments::NewJournalReceipt> receipts;
  receipts.reserve(request.attachments.size());
  for (auto& a : request.attachments) receipts.push_back({std::move(a.original_file_name), std::move(a.bytes)});
  return attachments::post_new_journal_entry_with_receipts(session, request.input, receipts);
}

EntryResult update_local_posted_journal_metadata(Session& session, UpdateLocalPostedJournalMetadataInput request) {
  return correct_posted_journal_metadata(session, request.entry_id, request.input.description, request.input.reference,
                                         request.input.note);
}

EntryResult reverse_local_journal_entry(Session& session, ReverseLocalJournalInput request) {
  return reverse_journal_entry(session, request.entry_id, request.reason);
}

}  // namespace

void register_journal_commands(CommandRegistry& r) {
  r.add("get_local_journal", store_command<JournalFilter>(requirement::kTenantRead, "filter", get_local_journal));
  r.add("create_local_journal_draft", store_command<CreateLocalJournalDraftInput>(kManualBooking, create_local_journal_draft));
  r.add("update_local_journal_draft", store_command<UpdateLocalJournalDraftInput>(kManualBooking, update_local_journal_draft));
  r.add("post_local_journal_entry", store_command<LocalJournalActionInput>(kManualBooking, post_local_journal_entry));
  r.add("post_new_local_journal_entry",
        store_command<PostNewLocalJournalEntryInput>(kManualBooking, post_new_local_journal_entry));
  r.add("update_local_posted_journal_metadata",
        store_command<UpdateLocalPostedJournalMetadataInput>(kPostedCorrection, update_local_posted_journal_metadata));
  r.add("reverse_local_journal_entry", store_command<ReverseLocalJournalInput>(kManualBooking, reverse_local_journal_entry));
}

}  // namespace vt
