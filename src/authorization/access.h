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

// The verified access of the signed-in user to the active tenant, with the
// profile the token carries (absent fields stay absent).
struct VerifiedWorkspaceAccess {
  std::string user_id;
  std::string tenant_id;
  DesktopTenantAccess tenant;
  std::optional<std::string> profile_display_name;
  std::optional<std::string> profile_email;
};

// Permission codes in the order the authorization grants them:
// 0 read, 1 book, 2 review, 3 close — exactly as granted, review implies
// nothing here.
inline constexpr std::uint8_t kPermissionCodeRead = 0;
inline constexpr std::uint8_t kPermissionCodeBook = 1;
inline constexpr std::uint8_t kPermissionCodeReview = 2;
inline constexpr std::uint8_t kPermissionCodeClose = 3;

struct WorkspaceAccess {
  std::string user_id;
  std::string tenant_id;
  std::vector<std::uint8_t> accounting_permissions;  // codes, authorization order

  bool grants(std::uint8_t code) const;
};

// Texts of the access loaders.
inline constexpr const char* kSignInRequiredText =
    "Für die lokale Buchhaltung ist eine frühere Desktop-Anmeldung erforderlich.";
inline constexpr const char* kAuthorizationInvalidText =
    "Die gespeicherte Desktop-Berechtigung ist ungültig. Bitte melden Sie sich erneut an.";
inline constexpr const char* kAuthorizationExpiredText =
    "Die Desktop-Berechtigung ist abgelaufen. Bitte melden Sie sich erneut an.";
inline constexpr const char* kWorkspaceInvalidText = "Die lokale Arbeitsumgebung ist nicht gültig.";
inline constexpr const char* kTenantReadRequiredText = "Für diesen Mandanten fehlt die Leseberechtigung.";

// The signed-in user's context for the active workspace, from the stored
// authorization verified now. Tests no permission. Failures are finished
// German texts, answered unchanged.
std::expected<AccessContext, std::string> load_access_context(sql::Connection& db);
std::expected<AccessContext, std::string> load_access_context(LocalStore& store);

// The same verification; then requires read or review for the active tenant
// ("Für diesen Mandanten fehlt die Leseberechtigung.").
std::expected<VerifiedWorkspaceAccess, std::string> load_verified_workspace_access(sql::Connection& db);
std::expected<VerifiedWorkspaceAccess, std::string> load_verified_workspace_access(LocalStore& store);

// load_verified_workspace_access, as permission codes.
std::expected<WorkspaceAccess, std::string> load_workspace_access(sql::Connection& db);
std::expected<WorkspaceAccess, std::string> load_workspace_access(LocalStore& store);

}  // namespace vt
