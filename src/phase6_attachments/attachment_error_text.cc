#include "phase6_attachments/attachment_error_text.h"

#include "shared/storage_cause.h"

namespace vt::attachments {

void begin_storage_step() { (void)take_storage_cause(); }

std::string attachment_error_text(const Failure& failure) {
  const char* cause = storage_cause_sentence(take_storage_cause());
  const bool storage =
      failure.kind == FailureKind::Store || failure.accounting == AccountingError::AttachmentStorageInvalid;
  if (storage && cause != nullptr) return cause;
  return failure.text;
}

Failure attachment_answer(Failure failure) {
  failure.text = attachment_error_text(failure);
  return failure;
}

}  // namespace vt::attachments
