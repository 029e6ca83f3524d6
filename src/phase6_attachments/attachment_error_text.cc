#include "phase6_attachments/attachment_error_text.h"

#include "shared/storage_cause.h"

namespace vt::attachments {

void begin_storage_step() { (void)take_storage_cause(); }

std::string attachment_error_text(AccountingError kind) {
  const char* cause = storage_cause_sentence(take_storage_cause());
  if (kind == AccountingError::AttachmentStorageInvalid && cause != nullptr) return cause;
  return accounting_error_text(kind);
}

}  // namespace vt::attachments
