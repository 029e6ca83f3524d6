// A new journal entry posted at once together with its receipts: the receipts
// are encrypted into the blob folder first, the journal then inserts the entry,
// its lines and one ready receipt row each in one transaction. The blob files
// stay exactly when that transaction committed.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "authorization/session.h"
#include "database/store.h"
#include "journal/journal_records.h"
#include "phase6_attachments/journal_attachments.h"
#include "shared/failure.h"

namespace vt::attachments {

// The receipts as (original file name, bytes) in request order; none given
// means the journal's own posting with a fresh id and nothing of the store.
// The entry id of a posting with receipts is a UUID v4 as 32 lower-case
// hexadecimal digits (the receipt store's id rule).
Outcome<LocalJournalEntry> post_new_journal_entry_with_receipts(const Session& session, const JournalDraftInput& input,
                                                                const std::vector<NewJournalReceipt>& receipts);

}  // namespace vt::attachments
