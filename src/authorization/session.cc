#include "authorization/session.h"

#include <algorithm>
#include <utility>

namespace vt {

std::string_view permission_rule_text(PermissionRule rule) {
  switch (rule) {
    case PermissionRule::ReadOrReview: return "read or review";
    case PermissionRule::Book: return "book";
    case PermissionRule::Review: return "review";
    case PermissionRule::Close: return "close";
    case PermissionRule::Admin: return "admin";
  }
  return "read or review";
}

bool meets_permission(const VerifiedWorkspace& workspace, PermissionRule rule) {
  const auto& granted = workspace.tenant().accounting_permissions;
  const auto grants = [&](std::string_view p) { return std::find(granted.begin(), granted.end(), p) != granted.end(); };
  switch (rule) {
    case PermissionRule::ReadOrReview: return grants(kPermissionRead) || grants(kPermissionReview);
    case PermissionRule::Book: return grants(kPermissionBook);
    case PermissionRule::Review: return grants(kPermissionReview);
    case PermissionRule::Close: return grants(kPermissionClose);
    case PermissionRule::Admin: return workspace.tenant().role == "admin";
  }
  return false;
}

std::expected<Session, Failure> open_session(LocalStore& store, const Requirement& requirement) {
  auto workspace = verify_active_workspace(store.db);
  if (!workspace) return std::unexpected(std::move(workspace.error()));
  for (std::size_t i = 0; i < requirement.check_count; ++i) {
    const auto& check = requirement.checks[i];
    if (!meets_permission(*workspace, check.rule)) return std::unexpected(Failure::refused(check.refusal));
  }
  AccessContext access{workspace->tenant_id, workspace->authorization.user_id, {}};
  for (const auto& p : workspace->tenant().accounting_permissions) access.accounting_permissions.insert(p);
  std::optional<TenantFiscalYear> year;
  if (requirement.needs_open_year) {
    auto active = load_active_fiscal_year(store.db, access.tenant_id);
    if (!active || !*active || (*active)->tenant_id != access.tenant_id || (*active)->status != kFiscalYearOpen) {
      return std::unexpected(Failure::refused(requirement.open_year_refusal));
    }
    year = std::move(**active);
  }
  return Session{store, std::move(*workspace), std::move(access), std::move(year)};
}

}  // namespace vt
