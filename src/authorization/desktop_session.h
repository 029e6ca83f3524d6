// The stored sign-in: one `desktop_authorization` row (tenant id, token
// text) per tenant the authorization grants, all with the same token, and the
// active workspace in `local_active_workspace`. Both tables stay on this
// device; nothing in them is trusted without verifying the token again.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kActiveTenantNotGrantedText =
    "Desktop-Berechtigung enthält keinen gültigen aktiven Mandanten.";

// Replaces the stored sign-in in one transaction: both tables emptied, one
// row per granted tenant, then the active workspace (user, active tenant,
// now). The active tenant must be among the granted ones (tested before
// anything is written; refused with kActiveTenantNotGrantedText); a
// database failure is of kind Store. Rolled back on failure.
Outcome<void> store_desktop_session(sql::Connection& db, const std::string& user_id,
                                    const std::string& active_tenant_id, const std::string& authorization,
                                    const std::vector<std::string>& granted_tenant_ids);

// Deletes every row of both tables (ends the sign-in), in one transaction.
Outcome<void> clear_desktop_session(sql::Connection& db);

struct ActiveWorkspaceAuthorization {
  std::string user_id;
  std::string tenant_id;
  std::string authorization;  // the stored token text, not yet verified
  static constexpr auto columns() {
    return sql::columns(&ActiveWorkspaceAuthorization::user_id, &ActiveWorkspaceAuthorization::tenant_id,
                        &ActiveWorkspaceAuthorization::authorization);
  }
};

// The current workspace (latest `updated_at`, ties: the later row) joined
// with its tenant's stored authorization; nothing when there is none.
Outcome<std::optional<ActiveWorkspaceAuthorization>> load_active_workspace_authorization(sql::Connection& db);

}  // namespace vt
