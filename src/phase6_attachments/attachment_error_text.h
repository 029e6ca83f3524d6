// The German text a receipt command answers for a failure. A storage failure
// (a failed database call or AttachmentStorageInvalid) names the cause its
// failed step noted (a full disk, a read-only folder, a locked store, a
// damaged database) when there is one.
#pragma once

#include <string>

#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

// Forgets causes noted before the step whose failure is to be named.
void begin_storage_step();
// The failure's text, or the noted cause's sentence for a storage failure.
// Clears the noted cause.
std::string attachment_error_text(const Failure& failure);
// The failure with the text a receipt command answers; its kind stays.
Failure attachment_answer(Failure failure);

}  // namespace vt::attachments
