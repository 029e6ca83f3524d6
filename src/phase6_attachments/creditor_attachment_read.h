// Reading a creditor document's receipt in plain form.
#pragma once

#include <string_view>

#include "phase6_attachments/attachment_access.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// Read permission; the document must exist in the tenant and own the ready
// receipt; the blob is decrypted and verified.
Outcome<Bytes> read_creditor_attachment(const AttachmentStoreConfig& config, sql::Connection& db,
                                       const AttachmentAccess& access, std::string_view document_id,
                                       std::string_view attachment_id);

}  // namespace vt::attachments
