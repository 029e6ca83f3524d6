#include "authorization/access.h"

#include <algorithm>

#include "authorization/active_workspace.h"
#include "authorization/desktop_session.h"
#include "authorization/signed_authorization.h"

namespace vt {

std::expected<VerifiedWorkspace, std::string> verify_active_workspace(sql::Connection& db) {
  auto row = load_active_workspace_authorization(db);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(std::string(kSignInRequiredText));
  auto verified = verify_desktop_authorization((*row)->authorization);
  if (!verified) return std::unexpected(rejection_text(verified.error()));
  if (verified->user_id != (*row)->user_id) return std::unexpected(std::string(kWorkspaceInvalidText));
  const auto* tenant = verified->tenant((*row)->tenant_id);
  if (tenant == nullptr) return std::unexpected(std::string(kWorkspaceInvalidText));
  const auto index = static_cast<std::size_t>(tenant - verified->tenants.data());
  return VerifiedWorkspace{(*row)->tenant_id, std::move(*verified), index};
}

namespace {

std::uint8_t permission_code(std::string_view permission) {
  if (permission == kPermissionRead) return kPermissionCodeRead;
  if (permission == kPermissionBook) return kPermissionCodeBook;
  if (permission == kPermissionReview) return kPermissionCodeReview;
  return kPermissionCodeClose;
}

}  // namespace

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

std::expected<AccessContext, std::string> load_access_context(sql::Connection& db) {
  auto workspace = verify_active_workspace(db);
  if (!workspace) return std::unexpected(std::move(workspace.error()));
  AccessContext context{workspace->tenant_id, workspace->authorization.user_id, {}};
  for (const auto& p : workspace->tenant().accounting_permissions) context.accounting_permissions.insert(p);
  return context;
}

std::expected<AccessContext, std::string> load_access_context(LocalStore& store) {
  return load_access_context(store.db);
}

std::expected<VerifiedWorkspaceAccess, std::string> load_verified_workspace_access(sql::Connection& db) {
  auto workspace = verify_active_workspace(db);
  if (!workspace) return std::unexpected(std::move(workspace.error()));
  const auto& granted = workspace->tenant().accounting_permissions;
  const auto grants = [&](std::string_view p) { return std::find(granted.begin(), granted.end(), p) != granted.end(); };
  if (!grants(kPermissionRead) && !grants(kPermissionReview)) {
    return std::unexpected(std::string(kTenantReadRequiredText));
  }
  VerifiedWorkspaceAccess access{workspace->authorization.user_id, workspace->tenant_id, workspace->tenant(),
                                 workspace->authorization.name, workspace->authorization.email};
  return access;
}

std::expected<VerifiedWorkspaceAccess, std::string> load_verified_workspace_access(LocalStore& store) {
  return load_verified_workspace_access(store.db);
}

std::expected<WorkspaceAccess, std::string> load_workspace_access(sql::Connection& db) {
  auto verified = load_verified_workspace_access(db);
  if (!verified) return std::unexpected(std::move(verified.error()));
  WorkspaceAccess access{verified->user_id, verified->tenant_id, {}};
  for (const auto& p : verified->tenant.accounting_permissions) access.accounting_permissions.push_back(permission_code(p));
  return access;
}

std::expected<WorkspaceAccess, std::string> load_workspace_access(LocalStore& store) {
  return load_workspace_access(store.db);
}

}  // namespace vt
