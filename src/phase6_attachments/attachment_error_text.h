// The German text a receipt command answers for a refusal kind. A generic
// storage failure names the cause its failed step noted (a full disk, a
// read-only folder, a locked store, a damaged database) when there is one.
#pragma once

#include <string>

#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

// Forgets causes noted before the step whose failure is to be named.
void begin_storage_step();
// The kind's text, or the noted cause's sentence for AttachmentStorageInvalid.
// Clears the noted cause.
std::string attachment_error_text(AccountingError kind);

}  // namespace vt::attachments
