// What the signed-in user may do in the active workspace, built afresh for
// every command from the stored signed authorization (verified against the
// current time), and the permission test every guarded entry applies.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shared/accounting_error.h"
#include "database/store.h"
#include "shared/sqlite.h"

namespace vt {

// The four accounting permission texts an authorization can grant.
inline constexpr std::string_view kPermissionRead = "read";
inline constexpr std::string_view kPermissionBook = "book";
inline constexpr std::string_view kPermissionReview = "review";
inline constexpr std::string_view kPermissionClose = "close";

// The signed-in user's access to the active tenant for one command. Every
// query of the command is restricted to `tenant_id`; `user_id` is the actor
// written into audit rows and `created_by`-style columns. Callers never
// change it.
struct AccessContext {
  std::string tenant_id;
  std::string user_id;
  std::set<std::string, std::less<>> accounting_permissions;  // subset of the four texts
};

// "read": read or review, else PermissionReadRequired.
// "book": the read rule first (its refusal returned), then book or review,
//         else PermissionBookRequired.
// "review": review, else PermissionReviewRequired.
// "close": close, else PermissionCloseRequired.
// Any other action text: PermissionReadRequired. No side effects.
std::expected<void, AccountingError> check_accounting_permission(const AccessContext& context,
                                                                 std::string_view action);

// Whether the set holds exactly that permission text (no implication).
bool has_accounting_permission(const AccessContext& context, std::string_view name);

// One tenant access of the signed authorization, as the token carries it.
struct DesktopTenantAccess {
  std::string tenant_id;
  std::string display_name;
  std::string role;  // "admin", "bookkeeper", "reader" (other texts pass through)
  std::vector<std::string> accounting_permissions;  // known texts, token order, each once
};

// Texts of the workspace verification (authorization/session.h opens the
// session with them).
inline constexpr const char* kSignInRequiredText =
    "Für die lokale Buchhaltung ist eine frühere Desktop-Anmeldung erforderlich.";
inline constexpr const char* kAuthorizationInvalidText =
    "Die gespeicherte Desktop-Berechtigung ist ungültig. Bitte melden Sie sich erneut an.";
inline constexpr const char* kAuthorizationExpiredText =
    "Die Desktop-Berechtigung ist abgelaufen. Bitte melden Sie sich erneut an.";
inline constexpr const char* kWorkspaceInvalidText = "Die lokale Arbeitsumgebung ist nicht gültig.";
inline constexpr const char* kTenantReadRequiredText = "Für diesen Mandanten fehlt die Leseberechtigung.";

}  // namespace vt
