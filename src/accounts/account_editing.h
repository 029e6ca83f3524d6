// Creation and editing of accounts in the chart version of an open fiscal
// year, each in one transaction with its configuration audit event.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "accounts/local_account.h"
#include "authorization/session.h"
#include "database/store.h"
#include "shared/failure.h"

namespace vt {

inline constexpr const char* kAccountNumberInvalidText = "Kontonummer muss 1 bis 32 Zeichen ohne Leerzeichen enthalten.";
inline constexpr const char* kAccountNameInvalidText = "Kontobezeichnung muss 1 bis 200 Zeichen enthalten.";
inline constexpr const char* kAccountKindInvalidText = "Bitte eine gültige Kontenart auswählen.";
inline constexpr const char* kOpenYearChartRequiredText =
    "Ein offenes Geschäftsjahr mit zugeordnetem Kontenplan ist erforderlich.";
inline constexpr const char* kAccountNumberTakenText = "Diese Kontonummer ist bereits vorhanden.";
inline constexpr const char* kAccountNotInChartText = "Das Konto gehört nicht zum aktiven Mandanten und Kontenplan.";

// The number trimmed: 1..32 characters without white space or control
// characters; else the number text.
Outcome<std::string> normalized_account_number(std::string_view number);
// The name trimmed: 1..200 characters without control characters.
Outcome<std::string> normalized_account_name(std::string_view name);

// A new active, directly bookable, non-standard account in the fiscal year's
// chart version. Gives its id.
Outcome<std::string> create_account(const Session& session, const std::string& fiscal_year_id, std::string_view number,
                                    std::string_view name, std::string_view kind);

// Edits number, name, kind and direct bookability of an account of the fiscal
// year's chart version. Number and kind are fixed once the year uses the
// account; a default account of the year stays directly bookable.
Outcome<void> update_account(const Session& session, const std::string& fiscal_year_id, const std::string& account_id,
                             std::string_view number, std::string_view name, std::string_view kind,
                             bool directly_bookable);

}  // namespace vt
