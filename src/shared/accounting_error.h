// The shared kinds of expected refusals and their German texts. A kind carries
// no data; the command layer turns it into its sentence when it answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/json_error.h"
#include "shared/sqlite.h"

namespace vt {

enum class AccountingError : std::uint8_t {
  PermissionReadRequired,
  PermissionBookRequired,
  PermissionReviewRequired,
  PermissionCloseRequired,
  AccountingProfileConfigurationRequired,
  AccountingReferenceInvalid,
  VatProcessingNotConfigured,
  UnsupportedAccountingOperation,
  FiscalYearAssignmentRequired,
  AccountNotDirectlyBookable,
  DefaultAccountWouldBecomeInvalid,
  CrossTenantReference,
  DuplicateInvoiceRequiresOverride,
  WbsDocumentHistorical,
  DocumentAlreadyPosted,
  PostedDocumentNotDeletable,
  DocumentArchiveNotAllowed,
  DocumentRetentionProtected,
  DocumentNotReversible,
  SupplierContactInUse,
  AllocationExceedsAvailableAmount,
  RefundOriginRequired,
  AccountingPeriodClosed,
  AttachmentSecurityConfigurationMissing,
  AttachmentInvalidFileType,
  AttachmentTooLarge,
  AttachmentMissingBlob,
  AttachmentUnknownKeyVersion,
  AttachmentIntegrityFailed,
  AttachmentStorageInvalid,
  JournalAttachmentAppendNotAllowed,
  InvalidDoubleEntry,
};

inline constexpr std::string_view kAccountingFallbackText =
    "Die Kreditorenaktion konnte nicht ausgeführt werden.";

// Every kind with its name and sentence, in the order of the enumeration.
struct AccountingErrorInfo {
  AccountingError kind;
  std::string_view name;
  std::string_view text;  // empty: the fallback text
};

inline constexpr std::array<AccountingErrorInfo, 32> kAccountingErrors{{
    {AccountingError::PermissionReadRequired, "PermissionReadRequired", "Für diese Aktion fehlt die Leseberechtigung."},
    {AccountingError::PermissionBookRequired, "PermissionBookRequired", "Für diese Aktion fehlt die Buchungsberechtigung."},
    {AccountingError::PermissionReviewRequired, "PermissionReviewRequired", "Für diese Aktion fehlt die Prüfberechtigung."},
    {AccountingError::PermissionCloseRequired, "PermissionCloseRequired", "Für diese Aktion fehlt die Abschlussberechtigung."},
    {AccountingError::AccountingProfileConfigurationRequired, "AccountingProfileConfigurationRequired", "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration."},
    {AccountingError::AccountingReferenceInvalid, "AccountingReferenceInvalid", "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig."},
    {AccountingError::VatProcessingNotConfigured, "VatProcessingNotConfigured", "Die native MWST-Verarbeitung ist für diesen Mandanten noch nicht eingerichtet. Die Lieferantenrechnung kann als Entwurf gespeichert, aber noch nicht definitiv gebucht werden."},
    {AccountingError::UnsupportedAccountingOperation, "UnsupportedAccountingOperation", "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt."},
    {AccountingError::FiscalYearAssignmentRequired, "FiscalYearAssignmentRequired", "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt."},
    {AccountingError::AccountNotDirectlyBookable, "AccountNotDirectlyBookable", "Das gewählte Konto ist nicht direkt buchbar."},
    {AccountingError::DefaultAccountWouldBecomeInvalid, "DefaultAccountWouldBecomeInvalid", "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig."},
    {AccountingError::CrossTenantReference, "CrossTenantReference", "Die angeforderten Daten gehören nicht zum aktiven Mandanten."},
    {AccountingError::DuplicateInvoiceRequiresOverride, "DuplicateInvoiceRequiresOverride", "Diese Lieferantenrechnung ist möglicherweise bereits vorhanden. Ein begründeter Override ist erforderlich."},
    {AccountingError::WbsDocumentHistorical, "WbsDocumentHistorical", "Dieses WBS-Dokument ist lokal als historisch markiert. Reaktivieren Sie es unter Dokumente, bevor Sie es buchen."},
    {AccountingError::DocumentAlreadyPosted, "DocumentAlreadyPosted", ""},
    {AccountingError::PostedDocumentNotDeletable, "PostedDocumentNotDeletable", "Gebuchte oder stornierte Belege können nicht gelöscht werden."},
    {AccountingError::DocumentArchiveNotAllowed, "DocumentArchiveNotAllowed", "Nur gebuchte oder stornierte Belege können archiviert werden."},
    {AccountingError::DocumentRetentionProtected, "DocumentRetentionProtected", "Der Beleg steht unter Legal Hold und kann nicht gelöscht werden."},
    {AccountingError::DocumentNotReversible, "DocumentNotReversible", "Dieser Beleg kann nicht storniert werden."},
    {AccountingError::SupplierContactInUse, "SupplierContactInUse", "Verwendete Lieferanten können nicht gelöscht werden. Archivieren Sie den Lieferanten stattdessen."},
    {AccountingError::AllocationExceedsAvailableAmount, "AllocationExceedsAvailableAmount", "Die Zuordnung überschreitet den noch verfügbaren Betrag."},
    {AccountingError::RefundOriginRequired, "RefundOriginRequired", "Für diese Rückerstattung fehlt ein bereits realisierter Ausgabenursprung."},
    {AccountingError::AccountingPeriodClosed, "AccountingPeriodClosed", "Das aktive Geschäftsjahr ist für diese Aktion geschlossen."},
    {AccountingError::AttachmentSecurityConfigurationMissing, "AttachmentSecurityConfigurationMissing", "Der sichere Anhangspeicher ist nicht korrekt konfiguriert."},
    {AccountingError::AttachmentInvalidFileType, "AttachmentInvalidFileType", "Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig."},
    {AccountingError::AttachmentTooLarge, "AttachmentTooLarge", "Der Beleganhang überschreitet die maximale Dateigrösse von 25 MiB."},
    {AccountingError::AttachmentMissingBlob, "AttachmentMissingBlob", "Der verschlüsselte Beleganhang fehlt."},
    {AccountingError::AttachmentUnknownKeyVersion, "AttachmentUnknownKeyVersion", "Der Beleganhang kann mit der gespeicherten Schlüsselversion nicht geöffnet werden."},
    {AccountingError::AttachmentIntegrityFailed, "AttachmentIntegrityFailed", "Die Integritätsprüfung des Beleganhangs ist fehlgeschlagen."},
    {AccountingError::AttachmentStorageInvalid, "AttachmentStorageInvalid", "Der sichere Belegspeicher befindet sich in einem ungültigen Zustand."},
    {AccountingError::JournalAttachmentAppendNotAllowed, "JournalAttachmentAppendNotAllowed", "Ein Beleg kann nachträglich nur einer definitiv gebuchten oder stornierten Buchung hinzugefügt werden."},
    {AccountingError::InvalidDoubleEntry, "InvalidDoubleEntry", ""},
}};

// The kind's sentence as a constant (for declarations such as a command's
// refusal text); kinds without one give the fallback text.
constexpr std::string_view accounting_error_sentence(AccountingError kind) {
  const auto index = static_cast<std::size_t>(kind);
  if (index < kAccountingErrors.size() && kAccountingErrors[index].kind == kind && !kAccountingErrors[index].text.empty())
    return kAccountingErrors[index].text;
  return kAccountingFallbackText;
}

// The kind's German sentence; kinds without one give the fallback text.
std::string accounting_error_text(AccountingError kind);

// The kind's name as text ("PermissionBookRequired"), used where a result
// carries a kind instead of its sentence.
std::string_view accounting_error_name(AccountingError kind);
std::optional<AccountingError> accounting_error_from_name(std::string_view name);

// Display text of a failed database call: the engine's message, or the
// binding's own description ("Query returned no rows").
std::string sqlite_error_text(sql::Error error);

}  // namespace vt
