// Who acts in one command, and what a command requires of them.
//
// A guarded command opens one `Session` under the store lock: the active
// workspace with its stored authorization verified now, the signed-in user's
// access to the active tenant, and (when the requirement asks for it) the
// tenant's open active fiscal year. The `Requirement` the command declares is
// applied in one fixed order: verification, then each permission check in
// its declared order with its own refusal text, then the open year.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "authorization/active_workspace.h"
#include "database/store.h"
#include "database/fiscal_year_row.h"
#include "shared/failure.h"

namespace vt {

// One permission test on the verified tenant entry.
enum class PermissionRule : std::uint8_t {
  ReadOrReview,  // "read" or "review" granted
  Book,          // "book" granted (review does not stand in for it)
  Review,        // "review" granted
  Close,         // "close" granted
  Admin,         // the tenant access role is exactly "admin"
};

// "read or review", "book", "review", "close", "admin".
std::string_view permission_rule_text(PermissionRule rule);

struct PermissionCheck {
  PermissionRule rule = PermissionRule::ReadOrReview;
  std::string_view refusal;
};

// What a command requires before its body runs. Build one with
// `Requirement::signed_in(label)` and chain `.permission(...)` and
// `.open_year(...)`; the label names it in the registry's listing.
struct Requirement {
  static constexpr std::size_t kMaxChecks = 4;

  std::string_view label;
  std::array<PermissionCheck, kMaxChecks> checks{};
  std::size_t check_count = 0;
  bool needs_open_year = false;
  std::string_view open_year_refusal;

  // Only the verified workspace (no permission).
  static constexpr Requirement signed_in(std::string_view label) {
    Requirement r;
    r.label = label;
    return r;
  }
  constexpr Requirement permission(PermissionRule rule, std::string_view refusal) const {
    Requirement r = *this;
    r.checks[r.check_count++] = PermissionCheck{rule, refusal};
    return r;
  }
  // The same checks under another label.
  constexpr Requirement named(std::string_view name) const {
    Requirement r = *this;
    r.label = name;
    return r;
  }
  // The active fiscal year must exist, be the tenant's and be "open".
  constexpr Requirement open_year(std::string_view refusal) const {
    Requirement r = *this;
    r.needs_open_year = true;
    r.open_year_refusal = refusal;
    return r;
  }
};

// Whether the verified tenant entry meets the rule.
bool meets_permission(const VerifiedWorkspace& workspace, PermissionRule rule);

struct Session {
  LocalStore& store;
  VerifiedWorkspace workspace;
  AccessContext access;  // tenant, user and permission texts of the verified entry
  std::optional<TenantFiscalYear> fiscal_year;  // present when the requirement asked for the open year

  sql::Connection& db() const { return store.db; }
  const std::string& tenant_id() const { return access.tenant_id; }
  const std::string& user_id() const { return access.user_id; }
  // The open active year (only under a requirement with `open_year`).
  const TenantFiscalYear& year() const { return *fiscal_year; }
};

// Verifies the workspace and applies the requirement. Failures are the
// verification's text or the failing check's own refusal text.
std::expected<Session, Failure> open_session(LocalStore& store, const Requirement& requirement);

}  // namespace vt
