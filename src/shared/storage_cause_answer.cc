#include "shared/storage_cause_answer.h"

namespace vt {
namespace {

// The kinds the domain stores give for a failed statement.
bool is_storage_kind(const Failure& failure) {
  if (failure.kind == FailureKind::Store) return true;
  if (failure.kind != FailureKind::Accounting || !failure.accounting) return false;
  switch (*failure.accounting) {
    case AccountingError::InvalidDoubleEntry:
    case AccountingError::AccountingReferenceInvalid:
    case AccountingError::CrossTenantReference:
    case AccountingError::AttachmentStorageInvalid:
      return true;
    default:
      return false;
  }
}

}  // namespace

Failure name_storage_cause(Failure failure, const StorageCauseRule& rule) {
  StorageCause cause = take_storage_cause();
  if (cause == StorageCause::Damaged && !rule.damaged_is_the_store) cause = StorageCause::None;
  const bool refusal = failure.kind == FailureKind::Refused && rule.refusals_name_the_cause &&
                       !std::string_view(failure.text).starts_with("Sicherungsdatei ");
  if (cause != StorageCause::None && (is_storage_kind(failure) || refusal)) {
    failure.text = storage_cause_sentence(cause);
    return failure;
  }
  // The engine's texts ("no such table: ...", "database is locked") never
  // end in a full stop, the system's sentences do.
  if (failure.kind == FailureKind::Store && rule.store_failure_text != nullptr && !failure.text.ends_with('.'))
    failure.text = rule.store_failure_text;
  return failure;
}

}  // namespace vt
