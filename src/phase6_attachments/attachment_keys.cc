#include "phase6_attachments/attachment_keys.h"

#include "phase6_attachments/attachment_crypto.h"
#include "platform/random.h"

namespace vt::attachments {
namespace {

void put_u64(Bytes& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_field(Bytes& out, std::string_view text) {
  put_u64(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

void put_integer(Bytes& out, std::int64_t v) {
  put_u64(out, 8);
  put_u64(out, static_cast<std::uint64_t>(v));
}

}  // namespace

Outcome<std::optional<Bytes>> load_wrapped_attachment_master_key(sql::Connection& db,
                                                                std::string_view tenant_id,
                                                                std::int64_t key_version) {
  auto st = db.prepare(
      "SELECT wrapped_master_key FROM local_attachment_key_envelopes "
      "WHERE tenant_id = ?1 AND key_version = ?2 AND wrapping_provider = 'dpapi_current_user'");
  if (!st) return std::unexpected(receipt_store_failure());
  st->bind_all(tenant_id, key_version);
  auto has = st->step();
  if (!has) return std::unexpected(receipt_store_failure());
  if (!*has) return std::optional<Bytes>{};
  auto wrapped = sql::blob_column(*st, 0);
  if (!wrapped) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  return std::optional<Bytes>{std::move(*wrapped)};
}

Outcome<SecretBytes> ensure_attachment_master_key(const AttachmentKeyProvider& provider,
                                                 sql::Connection& db, std::string_view tenant_id,
                                                 std::int64_t key_version) {
  if (key_version < 1) return std::unexpected(AccountingError::AttachmentUnknownKeyVersion);
  auto wrapped = load_wrapped_attachment_master_key(db, tenant_id, key_version);
  if (!wrapped) return std::unexpected(std::move(wrapped.error()));
  if (*wrapped) {
    auto key = provider.unwrap_master_key(**wrapped);
    if (!key) return std::unexpected(std::move(key.error()));
    if (key->size() != 32) return std::unexpected(AccountingError::AttachmentStorageInvalid);
    return std::move(*key);
  }

  SecretBytes key(32);
  platform::fill_random(key.span());
  auto sealed = provider.wrap_master_key(key.view());
  if (!sealed) return std::unexpected(std::move(sealed.error()));
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(receipt_store_failure());
  auto version_row = sql::execute(
      db,
      "INSERT INTO local_attachment_key_versions (tenant_id, key_version, created_at) "
      "VALUES (?1, ?2, ?3) ON CONFLICT(tenant_id, key_version) DO NOTHING",
      tenant_id, key_version, rfc3339_utc_now());
  if (!version_row) return std::unexpected(receipt_store_failure());
  auto envelope = sql::execute(
      db,
      "INSERT INTO local_attachment_key_envelopes "
      "(tenant_id, key_version, envelope_id, wrapping_provider, wrapped_master_key, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      tenant_id, key_version, kEnvelopeId, provider.provider_name(),
      sql::Blob{ByteView{sealed->data(), sealed->size()}}, rfc3339_utc_now());
  if (!envelope) return std::unexpected(receipt_store_failure());
  if (!tx->commit()) return std::unexpected(receipt_store_failure());
  return key;
}

Outcome<SecretBytes> derive_attachment_data_key(const SecretBytes& master_key) {
  auto key = hkdf_sha256({}, master_key.view(), as_bytes(kKeyPurposeLabel), 32);
  if (!key) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  return std::move(*key);
}

Bytes build_creditor_attachment_aad(std::string_view tenant_id, std::string_view document_id,
                                    std::string_view attachment_id, std::string_view blob_id,
                                    std::int64_t key_version) {
  Bytes out(kCreditorAadLabel.begin(), kCreditorAadLabel.end());
  put_integer(out, kCryptoVersion);
  put_field(out, tenant_id);
  put_field(out, document_id);
  put_field(out, attachment_id);
  put_field(out, blob_id);
  put_integer(out, key_version);
  return out;
}

Bytes build_journal_attachment_aad(std::string_view tenant_id, std::string_view journal_entry_id,
                                   std::string_view attachment_id, std::string_view blob_id,
                                   std::int64_t key_version) {
  Bytes out(kJournalAadLabel.begin(), kJournalAadLabel.end());
  put_integer(out, kCryptoVersion);
  put_field(out, tenant_id);
  put_field(out, "journal_entry");
  put_field(out, journal_entry_id);
  put_field(out, attachment_id);
  put_field(out, blob_id);
  put_integer(out, key_version);
  return out;
}

}  // namespace vt::attachments
