// The first step of storing one receipt, the same for journal entries and
// creditor documents: the bytes sealed under the tenant's current data key
// and the row's associated data, written to a new staging file, then the row
// inserted as 'staged' in its own transaction.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "phase6_attachments/attachment_access.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

enum class ReceiptOwner { JournalEntry, CreditorDocument };

struct StagedReceipt {
  std::string attachment_id;
  std::string blob_id;
  std::filesystem::path staging;
  Bytes nonce;
  std::array<std::uint8_t, 32> sha256{};
};

// Fresh attachment and blob ids, the sealed bytes in a new staging file (a
// partly written file is left to the start-up sweep of stale staging files;
// a failed write notes its cause). The data key is cleared once used.
Outcome<StagedReceipt> seal_and_stage_receipt(const std::filesystem::path& root, SecretBytes& data_key,
                                             ReceiptOwner owner, std::string_view tenant_id,
                                             std::string_view owner_id, ByteView bytes);

// Inserts the staged row of the receipt inside the caller's transaction.
Outcome<void> insert_staged_receipt_row(sql::Connection& db, ReceiptOwner owner, const AttachmentAccess& access,
                                       std::string_view owner_id, const StagedReceipt& receipt,
                                       std::string_view file_name, std::string_view media_type,
                                       std::int64_t plaintext_size, std::string_view stamp);

}  // namespace vt::attachments
