// One receipt of a new journal entry as the attachments subsystem prepared
// it (phase6_attachments/prepared_journal_attachments.h): its blob already
// encrypted under "blobs". Declared here, in that subsystem's namespace, so
// that the journal's posting writes its row without including the folder
// above it.
#pragma once

#include <cstdint>
#include <string>

#include "shared/bytes.h"

namespace vt::attachments {

struct PreparedJournalAttachment {
  std::string attachment_id;
  std::string blob_id;
  std::string original_file_name;
  std::string media_type;
  std::int64_t plaintext_size = 0;
  std::int64_t crypto_version = 1;
  std::int64_t key_version = 1;
  Bytes nonce;
  Bytes plaintext_sha256;
};

}  // namespace vt::attachments
