#include "shared/accounting_error.h"

#include <array>
#include <utility>

namespace vt {
namespace {

struct KindInfo {
  AccountingError kind;
  std::string_view name;
  std::string_view text;  // empty: the fallback text
};

constexpr std::array<KindInfo, 32> kKinds{{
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

const KindInfo* find(AccountingError kind) {
  const auto index = static_cast<std::size_t>(kind);
  if (index < kKinds.size() && kKinds[index].kind == kind) return &kKinds[index];
  return nullptr;
}

}  // namespace

std::string accounting_error_text(AccountingError kind) {
  const KindInfo* info = find(kind);
  if (info == nullptr || info->text.empty()) return std::string(kAccountingFallbackText);
  return std::string(info->text);
}

std::string_view accounting_error_name(AccountingError kind) {
  const KindInfo* info = find(kind);
  return info != nullptr ? info->name : std::string_view{};
}

std::optional<AccountingError> accounting_error_from_name(std::string_view name) {
  for (const auto& k : kKinds)
    if (k.name == name) return k.kind;
  return std::nullopt;
}

std::string sqlite_error_text(sql::Error error) { return std::move(error.message); }

}  // namespace vt
