// The active workspace with its stored authorization verified now: the step
// every access loader and guard starts with.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "authorization/signed_authorization.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct VerifiedWorkspace {
  std::string tenant_id;
  DesktopAuthorization authorization;
  std::size_t tenant_index = 0;  // the active tenant's entry in authorization.tenants

  const DesktopTenantAccess& tenant() const { return authorization.tenants[tenant_index]; }
};

// The workspace row only names the user and the tenant; both must be
// confirmed by the verified token ("Die lokale Arbeitsumgebung ist nicht
// gültig."). Other failures: nothing stored, the token's rejection text
// (refusals), or the database's failure (kind Store).
Outcome<VerifiedWorkspace> verify_active_workspace(sql::Connection& db);

}  // namespace vt
