#include "authorization/access.h"

#include <algorithm>

namespace vt {

std::expected<void, AccountingError> check_accounting_permission(const AccessContext& context,
                                                                 std::string_view action) {
  const auto has = [&](std::string_view p) { return has_accounting_permission(context, p); };
  const bool may_read = has(kPermissionRead) || has(kPermissionReview);
  if (action == kPermissionRead) {
    if (!may_read) return std::unexpected(AccountingError::PermissionReadRequired);
    return {};
  }
  if (action == kPermissionBook) {
    if (!may_read) return std::unexpected(AccountingError::PermissionReadRequired);
    if (!has(kPermissionBook) && !has(kPermissionReview)) return std::unexpected(AccountingError::PermissionBookRequired);
    return {};
  }
  if (action == kPermissionReview) {
    if (!has(kPermissionReview)) return std::unexpected(AccountingError::PermissionReviewRequired);
    return {};
  }
  if (action == kPermissionClose) {
    if (!has(kPermissionClose)) return std::unexpected(AccountingError::PermissionCloseRequired);
    return {};
  }
  return std::unexpected(AccountingError::PermissionReadRequired);
}

bool has_accounting_permission(const AccessContext& context, std::string_view name) {
  return context.accounting_permissions.find(name) != context.accounting_permissions.end();
}

bool WorkspaceAccess::grants(std::uint8_t code) const {
  return std::find(accounting_permissions.begin(), accounting_permissions.end(), code) != accounting_permissions.end();
}

}  // namespace vt
