// Opening a stored receipt: the file at the given path (blob or staging file)
// is decrypted under the tenant's data key and the row's associated data, and
// its SHA-256 checked against the row.
#pragma once

#include <array>
#include <filesystem>

#include "phase6_attachments/attachment_rows.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

Outcome<Bytes> decrypt_creditor_attachment_blob(const AttachmentKeyProvider& provider, sql::Connection& db,
                                               const CreditorAttachmentRow& row,
                                               const std::filesystem::path& file);
Outcome<Bytes> decrypt_journal_attachment_blob(const AttachmentKeyProvider& provider, sql::Connection& db,
                                              const JournalAttachmentRow& row, const std::filesystem::path& file);
Outcome<void> verify_creditor_attachment_file(const AttachmentKeyProvider& provider, sql::Connection& db,
                                             const CreditorAttachmentRow& row, const std::filesystem::path& file);
Outcome<void> verify_journal_attachment_file(const AttachmentKeyProvider& provider, sql::Connection& db,
                                            const JournalAttachmentRow& row, const std::filesystem::path& file);

// Plain bytes the caller holds together with their SHA-256 (computed over
// exactly these bytes).
struct KnownPlaintext {
  ByteView bytes;
  const std::array<std::uint8_t, 32>& sha256;
};
// The verify operations for a file whose plaintext the caller holds, such as
// a file it has just sealed: every check of the decryption, and opened bytes
// equal to `known` are compared with the row through `known.sha256`, so they
// are not hashed a second time. Other bytes are hashed as always.
Outcome<void> verify_creditor_attachment_file_against(const AttachmentKeyProvider& provider, sql::Connection& db,
                                                     const CreditorAttachmentRow& row,
                                                     const std::filesystem::path& file, const KnownPlaintext& known);
Outcome<void> verify_journal_attachment_file_against(const AttachmentKeyProvider& provider, sql::Connection& db,
                                                    const JournalAttachmentRow& row, const std::filesystem::path& file,
                                                    const KnownPlaintext& known);

// The sealed content of one receipt under the row's ids (sealing recipe).
struct SealedReceipt {
  Bytes sealed;
  Bytes nonce;
  std::array<std::uint8_t, 32> sha256{};
};
Outcome<SealedReceipt> seal_receipt(const SecretBytes& data_key, ByteView plain, ByteView aad);
// The same with the plain bytes' SHA-256 already computed by the caller.
Outcome<SealedReceipt> seal_receipt(const SecretBytes& data_key, ByteView plain, ByteView aad,
                                   const std::array<std::uint8_t, 32>& plain_sha256);

}  // namespace vt::attachments
