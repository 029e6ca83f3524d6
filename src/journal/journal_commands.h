// The journal's seven commands. Each body holds the store lock for its whole
// run, establishes the signed-in user's access for the active workspace,
// tests the book code itself (review does not stand in for it) and calls one
// domain operation, which runs its own transaction.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "commands/command.h"
#include "journal/journal_arguments.h"
#include "journal/journal_records.h"
#include "commands/app_state.h"

namespace vt {

std::expected<std::vector<LocalJournalEntry>, std::string> get_local_journal(AppState& state, JournalFilter filter);
std::expected<LocalJournalEntry, std::string> create_local_journal_draft(AppState& state,
                                                                         CreateLocalJournalDraftInput request);
std::expected<LocalJournalEntry, std::string> update_local_journal_draft(AppState& state,
                                                                         UpdateLocalJournalDraftInput request);
std::expected<LocalJournalEntry, std::string> post_local_journal_entry(AppState& state,
                                                                       LocalJournalActionInput request);
std::expected<LocalJournalEntry, std::string> post_new_local_journal_entry(AppState& state,
                                                                           PostNewLocalJournalEntryInput request);
std::expected<LocalJournalEntry, std::string> update_local_posted_journal_metadata(
    AppState& state, UpdateLocalPostedJournalMetadataInput request);
std::expected<LocalJournalEntry, std::string> reverse_local_journal_entry(AppState& state,
                                                                          ReverseLocalJournalInput request);

void register_journal_commands(CommandRegistry& registry);

}  // namespace vt
