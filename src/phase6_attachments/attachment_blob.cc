#include "phase6_attachments/attachment_blob.h"

#include <sodium.h>

#include <cstring>

#include "phase6_attachments/attachment_crypto.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"

namespace vt::attachments {
namespace {

template <class AadBuilder>
Outcome<Bytes> decrypt_blob(const AttachmentKeyProvider& provider, sql::Connection& db,
                           const AttachmentRowFields& row, const std::filesystem::path& file,
                           AadBuilder build_aad, const KnownPlaintext* known = nullptr) {
  if (row.key_version < 1 || row.crypto_version != kCryptoVersion || row.nonce.size() != 24 ||
      row.plaintext_sha256.size() != 32)
    return std::unexpected(AccountingError::AttachmentStorageInvalid);
  auto sealed = read_whole_file(file);
  if (!sealed) return std::unexpected(AccountingError::AttachmentMissingBlob);
  auto wrapped = load_wrapped_attachment_master_key(db, row.tenant_id, row.key_version);
  if (!wrapped) return std::unexpected(std::move(wrapped.error()));
  if (!*wrapped) return std::unexpected(AccountingError::AttachmentUnknownKeyVersion);
  auto master = provider.unwrap_master_key(**wrapped);
  if (!master || master->size() != 32) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  auto data_key = derive_attachment_data_key(*master);
  master->clear();
  if (!data_key) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  const Bytes aad = build_aad(row);
  auto plain = open_xchacha20poly1305(data_key->view(), row.nonce, *sealed, aad);
  if (!plain) return std::unexpected(AccountingError::AttachmentIntegrityFailed);
  // Bytes equal to plain bytes the caller holds have their digest: the
  // comparison below is the same as over a digest computed anew.
  const bool as_known = known && known->bytes.size() == plain->size() &&
                        (plain->empty() || std::memcmp(known->bytes.data(), plain->data(), plain->size()) == 0);
  const auto digest = as_known ? known->sha256 : sha256(*plain);
  if (sodium_memcmp(digest.data(), row.plaintext_sha256.data(), digest.size()) != 0)
    return std::unexpected(AccountingError::AttachmentIntegrityFailed);
  return std::move(*plain);
}

Bytes creditor_aad(const AttachmentRowFields& r) {
  return build_creditor_attachment_aad(r.tenant_id, r.owner_id, r.attachment_id, r.blob_id, r.key_version);
}
Bytes journal_aad(const AttachmentRowFields& r) {
  return build_journal_attachment_aad(r.tenant_id, r.owner_id, r.attachment_id, r.blob_id, r.key_version);
}

}  // namespace

Outcome<Bytes> decrypt_creditor_attachment_blob(const AttachmentKeyProvider& provider, sql::Connection& db,
                                               const CreditorAttachmentRow& row,
                                               const std::filesystem::path& file) {
  return decrypt_blob(provider, db, row, file, creditor_aad);
}

Outcome<Bytes> decrypt_journal_attachment_blob(const AttachmentKeyProvider& provider, sql::Connection& db,
                                              const JournalAttachmentRow& row, const std::filesystem::path& file) {
  return decrypt_blob(provider, db, row, file, journal_aad);
}

Outcome<void> verify_creditor_attachment_file(const AttachmentKeyProvider& provider, sql::Connection& db,
                                             const CreditorAttachmentRow& row, const std::filesystem::path& file) {
  auto plain = decrypt_creditor_attachment_blob(provider, db, row, file);
  if (!plain) return std::unexpected(std::move(plain.error()));
  return {};
}

Outcome<void> verify_journal_attachment_file(const AttachmentKeyProvider& provider, sql::Connection& db,
                                            const JournalAttachmentRow& row, const std::filesystem::path& file) {
  auto plain = decrypt_journal_attachment_blob(provider, db, row, file);
  if (!plain) return std::unexpected(std::move(plain.error()));
  return {};
}

Outcome<void> verify_creditor_attachment_file_against(const AttachmentKeyProvider& provider, sql::Connection& db,
                                                     const CreditorAttachmentRow& row,
                                                     const std::filesystem::path& file, const KnownPlaintext& known) {
  auto plain = decrypt_blob(provider, db, row, file, creditor_aad, &known);
  if (!plain) return std::unexpected(std::move(plain.error()));
  return {};
}

Outcome<void> verify_journal_attachment_file_against(const AttachmentKeyProvider& provider, sql::Connection& db,
                                                    const JournalAttachmentRow& row, const std::filesystem::path& file,
                                                    const KnownPlaintext& known) {
  auto plain = decrypt_blob(provider, db, row, file, journal_aad, &known);
  if (!plain) return std::unexpected(std::move(plain.error()));
  return {};
}

Outcome<SealedReceipt> seal_receipt(const SecretBytes& data_key, ByteView plain, ByteView aad) {
  return seal_receipt(data_key, plain, aad, sha256(plain));
}

Outcome<SealedReceipt> seal_receipt(const SecretBytes& data_key, ByteView plain, ByteView aad,
                                   const std::array<std::uint8_t, 32>& plain_sha256) {
  SealedReceipt out;
  out.nonce = new_attachment_nonce();
  out.sha256 = plain_sha256;
  auto sealed = seal_xchacha20poly1305(data_key.view(), out.nonce, plain, aad);
  if (!sealed) return std::unexpected(AccountingError::AttachmentIntegrityFailed);
  out.sealed = std::move(*sealed);
  return out;
}

}  // namespace vt::attachments
