// The one-step direct booking of a creditor document whose draft was just
// committed: each receipt is stored and made ready, then the draft is
// finalized; when a receipt or the booking fails, the draft is deleted with
// its receipts and the first failure's text is answered (with the undo's
// text appended when the undo fails too).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "creditors/creditor_inputs.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

using CreditorFinalize = std::function<Outcome<CreditorFinalizeResult>()>;

Outcome<CreditorFinalizeResult> finish_direct_booking(const std::filesystem::path& data_dir, sql::Connection& db,
                                                      const AccessContext& access, std::string_view document_id,
                                                      const std::vector<DirectCreditorAttachmentInput>& attachments,
                                                      const CreditorFinalize& finalize);

}  // namespace vt
