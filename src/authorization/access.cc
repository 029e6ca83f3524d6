#include "authorization/access.h"

#include <algorithm>

#include "authorization/active_workspace.h"
#include "authorization/desktop_session.h"
#include "authorization/signed_authorization.h"

namespace vt {

Outcome<VerifiedWorkspace> verify_active_workspace(sql::Connection& db) {
  auto row = load_active_workspace_authorization(db);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(Failure::refused(kSignInRequiredText));
  auto verified = verify_desktop_authorization((*row)->authorization);
  if (!verified) return std::unexpected(Failure::refused(rejection_text(verified.error())));
  if (verified->user_id != (*row)->user_id) return std::unexpected(Failure::refused(kWorkspaceInvalidText));
  const auto* tenant = verified->tenant((*row)->tenant_id);
  if (tenant == nullptr) return std::unexpected(Failure::refused(kWorkspaceInvalidText));
  const auto index = static_cast<std::size_t>(tenant - verified->tenants.data());
  return VerifiedWorkspace{(*row)->tenant_id, std::move(*verified), index};
}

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

}  // namespace vt
