#include "phase6_attachments/attachment_access.h"

namespace vt::attachments {

Outcome<void> require_attachment_permission(const AttachmentAccess& access, std::string_view action) {
  return check_accounting_permission(access, action);
}

}  // namespace vt::attachments
