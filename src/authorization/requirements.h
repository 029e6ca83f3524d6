// The requirements most commands declare (see authorization/session.h). A
// command with a refusal text of its own declares its own requirement beside
// its registration instead.
#pragma once

#include "authorization/access.h"
#include "authorization/session.h"
#include "shared/accounting_error.h"

namespace vt {

inline constexpr const char* kNoValidFiscalYearText =
    "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.";
inline constexpr const char* kYearEndAdminRequiredText =
    "Nur ein Mandantenadministrator darf einen Jahresabschluss durchführen oder wiedereröffnen.";

}  // namespace vt

namespace vt::requirement {

// The verified workspace alone.
inline constexpr Requirement kSignedIn = Requirement::signed_in("signed in");

// Read or review, refused with "Für diesen Mandanten fehlt die Leseberechtigung.".
inline constexpr Requirement kTenantRead =
    Requirement::signed_in("tenant read").permission(PermissionRule::ReadOrReview, kTenantReadRequiredText);

// Read or review, refused with the PermissionReadRequired sentence.
inline constexpr Requirement kAccountingRead = Requirement::signed_in("accounting read").permission(
    PermissionRule::ReadOrReview, accounting_error_sentence(AccountingError::PermissionReadRequired));

// The accounting read rule, then review.
inline constexpr Requirement kAccountingReview =
    kAccountingRead.permission(PermissionRule::Review, accounting_error_sentence(AccountingError::PermissionReviewRequired))
                        .named("accounting review");

// Review alone (no read test before it).
inline constexpr Requirement kReviewMember = Requirement::signed_in("review").permission(
    PermissionRule::Review, accounting_error_sentence(AccountingError::PermissionReviewRequired));

// Review, then the open active fiscal year.
inline constexpr Requirement kChartConfiguration = kReviewMember.open_year(kNoValidFiscalYearText).named("chart configuration");

// The accounting read rule, then the open active fiscal year.
inline constexpr Requirement kReceiptsRead = kAccountingRead.open_year(kNoValidFiscalYearText).named("receipts read");

// The tenant access role "admin", then read, then close.
inline constexpr Requirement kYearEnd =
    Requirement::signed_in("year end")
        .permission(PermissionRule::Admin, kYearEndAdminRequiredText)
        .permission(PermissionRule::ReadOrReview, accounting_error_sentence(AccountingError::PermissionReadRequired))
        .permission(PermissionRule::Close, accounting_error_sentence(AccountingError::PermissionCloseRequired));

}  // namespace vt::requirement
