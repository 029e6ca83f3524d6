// The German messages of the dashboard, byte for byte as the web interface
// receives them.
#pragma once

#include <string_view>

namespace vt::dashboard_text {

inline constexpr std::string_view kMonthInvalid = "Dashboard-Monat ist ungültig.";
inline constexpr std::string_view kYearNotOpen =
    "Das aktive Geschäftsjahr ist geschlossen und kann nicht im Dashboard angezeigt werden.";
inline constexpr std::string_view kYearStartInvalid = "Das aktive Geschäftsjahr hat ein ungültiges Anfangsdatum.";
inline constexpr std::string_view kJournalMonthInvalid = "Lokaler Journalmonat ist ungültig.";
inline constexpr std::string_view kResultTooLarge = "Dashboard-Ergebnis ist zu gross.";
inline constexpr std::string_view kRevenueTooLarge = "Dashboard-Ertrag ist zu gross.";
inline constexpr std::string_view kExpenseTooLarge = "Dashboard-Aufwand ist zu gross.";
inline constexpr std::string_view kEntryCountTooLarge = "Dashboard-Buchungszahl ist zu gross.";

inline constexpr std::string_view kPreferencesInvalid = "Dashboard-Konfiguration ist ungültig.";

}  // namespace vt::dashboard_text
