// The shared kinds of expected refusals and their German texts. A kind carries
// no data; the command layer turns it into its sentence when it answers.
#pragma once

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
