// The journal's German messages, byte for byte as the web interface shows them.
#pragma once

#include <string_view>

namespace vt::journal_text {

// Input validation.
inline constexpr std::string_view kDateInvalid = "Buchungsdatum ist ungültig.";
inline constexpr std::string_view kDescriptionMissing = "Buchungstext fehlt.";
inline constexpr std::string_view kTwoLinesRequired = "Mindestens zwei Buchungszeilen sind erforderlich.";
inline constexpr std::string_view kAccountMissing = "Konto fehlt.";
inline constexpr std::string_view kAmountsNegative = "Beträge müssen als nicht-negative ganze Rappen angegeben werden.";
inline constexpr std::string_view kOneSideRequired = "Jede Buchungszeile benötigt genau eine Soll- oder Haben-Seite.";
inline constexpr std::string_view kAmountTooLarge = "Buchungsbetrag ist zu gross.";
inline constexpr std::string_view kUnbalanced =
    "Buchung ist nicht ausgeglichen: Soll und Haben müssen exakt übereinstimmen.";
inline constexpr std::string_view kAccountNotBookable =
    "Mindestens ein Konto fehlt, ist inaktiv, nicht direkt buchbar oder gehört zu einem anderen Mandanten.";
inline constexpr std::string_view kNoFiscalYear = "Für den aktiven Mandanten ist kein Geschäftsjahr ausgewählt.";
inline constexpr std::string_view kFiscalYearClosedOrInvalid =
    "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.";
inline constexpr std::string_view kOtherFiscalYear =
    "Der Vorgang gehört nicht zum aktuell aktiven Geschäftsjahr und kann nicht gespeichert werden.";
inline constexpr std::string_view kFiscalYearMisconfigured = "Das aktive Geschäftsjahr ist ungültig konfiguriert.";
inline constexpr std::string_view kDateOutsideFiscalYear =
    "Das Buchungsdatum liegt nicht im aktiven offenen Geschäftsjahr.";

// Permissions (domain operations and command bodies).
inline constexpr std::string_view kPermissionMissing =
    "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.";
inline constexpr std::string_view kManualBookingNotAllowed =
    "Die effektive Berechtigung erlaubt keine manuelle Buchung.";
inline constexpr std::string_view kAccessInconsistent = "Die lokale Buchungsberechtigung ist nicht konsistent.";

// Shared by several operations.
inline constexpr std::string_view kEntryNotFound = "Buchung wurde für diesen Mandanten nicht gefunden.";

// Drafts.
inline constexpr std::string_view kWorkpaperDraft =
    "Dieser Entwurf gehört zur Abschluss-Arbeitsliste. Für Änderungen dort den Entwurf verwerfen und mit den "
    "korrigierten Werten neu erstellen.";
inline constexpr std::string_view kOnlyDraftsEditable =
    "Nur Entwürfe können bearbeitet werden; gebuchte Einträge werden nicht überschrieben.";
inline constexpr std::string_view kDraftStatusChanged =
    "Entwurf konnte nicht aktualisiert werden; sein Status hat sich geändert.";
inline constexpr std::string_view kDraftNotLoaded = "Lokaler Buchungsentwurf konnte nicht geladen werden.";
inline constexpr std::string_view kUpdatedDraftNotLoaded = "Aktualisierter Buchungsentwurf konnte nicht geladen werden.";

// Posting.
inline constexpr std::string_view kOnlyDraftsPostable =
    "Nur Entwürfe können gebucht werden; gebuchte Einträge werden nicht überschrieben.";
inline constexpr std::string_view kPostStatusChanged =
    "Buchung konnte nicht gebucht werden; ihr Status hat sich geändert.";
inline constexpr std::string_view kPostedNotLoaded = "Gebuchte lokale Buchung konnte nicht geladen werden.";
inline constexpr std::string_view kEntryIdInvalid = "Die Buchungskennung ist ungültig.";
inline constexpr std::string_view kPreparedAttachmentInvalid = "Ein vorbereiteter Buchungsanhang ist ungültig.";
inline constexpr std::string_view kDirectPostedNotLoaded =
    "Direkt gebuchte lokale Buchung konnte nicht geladen werden.";

// Listing.
inline constexpr std::string_view kListedEntryNotLoaded = "Lokale Buchung konnte nicht geladen werden.";

// Correction of posted texts.
inline constexpr std::string_view kOnlyPostedCorrectable = "Nur endgültig gebuchte Buchungen können korrigiert werden.";
inline constexpr std::string_view kReversalNotCorrectable =
    "Stornierte Buchungen und Gegenbuchungen können nicht korrigiert werden.";
inline constexpr std::string_view kCorrectionNeedsOpenYear =
    "Buchungsangaben können nur in einem offenen Geschäftsjahr korrigiert werden.";
inline constexpr std::string_view kCorrectionStatusChanged =
    "Buchungsangaben konnten nicht aktualisiert werden; Status oder Geschäftsjahr haben sich geändert.";
inline constexpr std::string_view kCorrectedNotLoaded = "Korrigierte Buchungsangaben konnten nicht geladen werden.";

// Reversal.
inline constexpr std::string_view kReasonRequired = "Für eine Stornobuchung ist ein Korrekturgrund erforderlich.";
inline constexpr std::string_view kAlreadyLinked =
    "Ein Eintrag mit bestehendem Stornobezug kann nicht erneut storniert werden.";
inline constexpr std::string_view kOnlyPostedReversible = "Nur gebuchte Einträge können storniert werden.";
inline constexpr std::string_view kCreditorProcess =
    "Dieser Kreditorenvorgang muss über seinen fachlichen Stornopfad korrigiert werden.";
inline constexpr std::string_view kWbsPaymentFirst =
    "Eine WBS-Rechnung mit bereits bestätigter lokaler Zahlung muss zuerst über den Zahlungs-Stornopfad "
    "korrigiert werden.";
inline constexpr std::string_view kReverseStatusChanged =
    "Buchung konnte nicht storniert werden; ihr Status hat sich geändert.";
inline constexpr std::string_view kReversalNotLoaded = "Stornobuchung konnte nicht geladen werden.";
inline constexpr std::string_view kReversalYearMissing =
    "Die Buchung gehört zu keinem Geschäftsjahr dieses Mandanten und kann nicht storniert werden.";
inline constexpr std::string_view kReversalYearClosed =
    "Das Geschäftsjahr dieser Buchung ist nicht mehr offen; sie kann nicht mehr storniert werden.";

}  // namespace vt::journal_text
