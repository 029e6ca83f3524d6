// Who acts on receipts: the signed-in user's context for the active tenant.
#pragma once

#include <string_view>

#include "authorization/access.h"
#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

using AttachmentAccess = vt::AccessContext;

// check_accounting_permission for "read", "book" or "review".
Outcome<void> require_attachment_permission(const AttachmentAccess& access, std::string_view action);

}  // namespace vt::attachments
