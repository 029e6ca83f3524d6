// The German messages of the reports and budgets, byte for byte as the web
// interface shows them.
#pragma once

#include <string_view>

namespace vt::reporting_text {

// The period of a report.
inline constexpr std::string_view kFromLabel = "Der Berichtsanfang";
inline constexpr std::string_view kToLabel = "Das Berichtsende";
inline constexpr std::string_view kNotAnIsoDate = " ist kein gültiges ISO-Datum.";
inline constexpr std::string_view kNotCanonical = " muss als YYYY-MM-DD angegeben werden.";
inline constexpr std::string_view kPeriodInvalid = "Der Berichtszeitraum ist ungültig.";
inline constexpr std::string_view kPeriodOutsideYear = "Der Berichtszeitraum liegt nicht im aktiven offenen Geschäftsjahr.";
inline constexpr std::string_view kYearOfOtherTenant = "Das Geschäftsjahr gehört nicht zum aktiven Mandanten.";
inline constexpr std::string_view kYearMisconfigured = "Das aktive Geschäftsjahr ist ungültig konfiguriert.";

// Overflows of the snapshot's sums.
inline constexpr std::string_view kBudgetTooLarge = "Budgetbetrag ist zu gross.";
inline constexpr std::string_view kBalanceTooLarge = "Kontosaldo ist zu gross.";
inline constexpr std::string_view kMovementTooLarge = "Kontobewegung ist zu gross.";
inline constexpr std::string_view kVarianceTooLarge = "Budgetabweichung ist zu gross.";
inline constexpr std::string_view kLedgerLineTooLarge = "Kontolaufzeile ist zu gross.";

inline constexpr std::string_view kEntryNotLoaded = "Lokale Journalbuchung konnte nicht geladen werden.";

// Budgets.
inline constexpr std::string_view kMonthKeyInvalid = "Der Budgetmonat ist ungültig.";
inline constexpr std::string_view kMonthOutsideYear = "Der Budgetmonat liegt nicht im aktiven offenen Geschäftsjahr.";
inline constexpr std::string_view kNoChartForYear = "Für das aktive Geschäftsjahr ist kein Kontenplan konfiguriert.";
inline constexpr std::string_view kBudgetAccountInvalid =
    "Das Budgetkonto fehlt, ist inaktiv oder gehört nicht zum aktiven Kontenplan.";
inline constexpr std::string_view kAnnualNeedsWholeMonths =
    "Ein Jahresbudget setzt ein Geschäftsjahr mit vollständigen Kalendermonaten voraus.";
inline constexpr std::string_view kAnnualNeedsTwelveMonths =
    "Ein Jahresbudget setzt ein Geschäftsjahr mit zwölf Kalendermonaten voraus.";

}  // namespace vt::reporting_text
