// The active workspace: which tenant the signed-in user works in. The row
// only names user and tenant; every reader confirms both with the verified
// authorization, so nothing written here grants anything.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "database/store.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kWorkspacePreparationFailedText =
    "Die lokale Arbeitsumgebung konnte nicht vorbereitet werden: ";

// Makes the tenant the user's active workspace (one row per user, time stamp
// now). Blank ids are refused before any SQL with
// "Die lokale Arbeitsumgebung ist nicht gültig."; else the database text.
Outcome<void> set_active_workspace(sql::Connection& db, std::string_view user_id, std::string_view tenant_id);
Outcome<void> set_active_workspace(LocalStore& store, std::string_view user_id, std::string_view tenant_id);

// Start-up, once per store (upgrade marker "legacy_workspace_normalized"):
// stores written before workspaces existed hold authorizations but no active
// workspace. When none is stored and exactly one tenant's stored token names
// a user, that tenant with that user becomes the active workspace; otherwise
// nothing changes. The token is only read here, not verified: every later use
// verifies it and refuses a workspace whose user the token does not confirm.
// Workspace and marker are written in one transaction. Failures: the marker
// operations' texts, else kWorkspacePreparationFailedText + the database text.
Outcome<void> normalize_legacy_workspace(LocalStore& store);

}  // namespace vt
