// Posting makes a manual booking definitive: a draft becomes "posted", or a
// new entry is written as posted at once (with the receipts that the
// attachment store has already encrypted for it). Manual entries never get a
// document number.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "authorization/session.h"
#include "database/store.h"
#include "journal/journal_records.h"
#include "journal/prepared_journal_attachment.h"
#include "shared/failure.h"

namespace vt {

Outcome<LocalJournalEntry> post_journal_entry(const Session& session, const std::string& entry_id);

// `on_committed` runs on the line right after the COMMIT succeeded, before
// anything else can fail: the receipts' owner marks their files kept there.
Outcome<LocalJournalEntry> post_new_journal_entry(const Session& session, const std::string& entry_id,
                                                  const JournalDraftInput& input,
                                                  const std::vector<attachments::PreparedJournalAttachment>& receipts,
                                                  const std::function<void()>& on_committed = {});

// post_new_journal_entry with a fresh id and no receipts.
Outcome<LocalJournalEntry> post_new_journal_entry_with_new_id(const Session& session, const JournalDraftInput& input);

// The lines of a loaded entry as inputs, in line order.
std::vector<JournalLineInput> journal_line_inputs_from_entry(const std::vector<LocalJournalLine>& lines);

}  // namespace vt
