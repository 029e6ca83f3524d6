// Manual drafts: balanced lines with date and texts, stored with status
// "draft", without document number or posting time.
#pragma once

#include <expected>
#include <string>

#include "authorization/session.h"
#include "database/store.h"
#include "journal/journal_records.h"
#include "shared/failure.h"

namespace vt {

Outcome<LocalJournalEntry> create_journal_draft(const Session& session, const JournalDraftInput& input);

// Replaces date, texts and lines of a draft; refuses drafts that a year-end
// workpaper links, and every entry that is no longer a draft.
Outcome<LocalJournalEntry> update_journal_draft(const Session& session, const std::string& entry_id,
                                                const JournalDraftInput& input);

}  // namespace vt
