#include "phase6_attachments/attachment_access.h"

namespace vt::attachments {

Result<void> require_attachment_permission(const AttachmentAccess& a, std::string_view action) {
  const bool readable = a.read || a.review;
  if (action == "read") {
    if (!readable) return std::unexpected(AccountingError::PermissionReadRequired);
    return {};
  }
  if (action == "book") {
    if (!readable) return std::unexpected(AccountingError::PermissionReadRequired);
    if (!(a.book || a.review)) return std::unexpected(AccountingError::PermissionBookRequired);
    return {};
  }
  if (action == "close") {
    if (!a.close) return std::unexpected(AccountingError::PermissionCloseRequired);
    return {};
  }
  if (!a.review) return std::unexpected(AccountingError::PermissionReviewRequired);
  return {};
}

}  // namespace vt::attachments
