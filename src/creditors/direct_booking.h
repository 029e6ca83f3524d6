// The one-step direct booking of a creditor document whose draft was just
// committed: each receipt is stored and made ready, then the draft is
// finalized; when a receipt or the booking fails, the draft is deleted with
// its receipts and the first failure's text is answered (with the undo's
// text appended when the undo fails too).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "creditor_records/creditor_inputs.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

using CreditorFinalize = std::function<Outcome<CreditorFinalizeResult>()>;

Outcome<CreditorFinalizeResult> finish_direct_booking(const std::filesystem::path& data_dir, sql::Connection& db,
                                                      const AccessContext& access, std::string_view document_id,
                                                      const std::vector<DirectCreditorAttachmentInput>& attachments,
                                                      const CreditorFinalize& finalize);

struct InterruptedDirectBookingRecovery {
  std::int64_t drafts = 0;   // undone
  std::int64_t skipped = 0;  // refused by the deletion; tried again at the next start
};

// At start, before any command: every draft a direct booking left behind
// when its process ended between the draft and the booking (or the undo) is
// deleted as the booking's undo deletes it. Failure: only when the drafts
// cannot be read.
Outcome<InterruptedDirectBookingRecovery> recover_interrupted_direct_bookings(sql::Connection& db);

}  // namespace vt
