// The stored WBS credentials of a tenant: all five fields sealed with
// XChaCha20-Poly1305 under a data key derived (HKDF-SHA-256) from a random
// master key, the master key wrapped by DPAPI for the current user. The
// sealing is bound to the tenant and the company id (associated data) and
// the payload repeats the company id, so that a row copied to another
// tenant, a changed company id or another user's account cannot be
// unlocked. A connection is written only after a live login accepted the
// fields; saving again replaces it, nothing deletes it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shared/bytes.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "wbs/wbs_api.h"
#include "wbs/wbs_types.h"

namespace vt {

// Fixed labels of the key derivation (36 bytes) and the associated data
// (40 bytes); the receipt store uses labels of its own.
inline constexpr std::string_view kWbsCredentialKeyLabel = "vantorine-wbs-credential-data-key-v1";
inline constexpr std::string_view kWbsCredentialAadLabel = "vantorine-wbs-credential-associated-data";
inline constexpr std::string_view kWbsWrappingProvider = "dpapi_current_user";
inline constexpr std::int64_t kWbsCryptoVersion = 1;
inline constexpr std::int64_t kWbsKeyVersion = 1;

inline constexpr std::string_view kWbsConnectionNotStorableText = "WBS-Verbindung konnte nicht sicher gespeichert werden.";

// The five fields; none when one is empty or white space only. The texts
// are kept exactly as entered.
std::optional<WbsCredentials> build_wbs_credentials(std::string_view company_id, std::string_view app_key,
                                                    std::string_view app_secret, std::string_view username,
                                                    std::string_view password);

// The sealed plaintext as read back: an object with the five string members
// (any order, others skipped), or an array of the five strings in order.
struct WbsCredentialPayload {
  std::string company_id;
  std::string app_key;
  std::string app_secret;
  std::string username;
  std::string password;

  WbsCredentialPayload() = default;
  WbsCredentialPayload(const WbsCredentialPayload&) = default;
  WbsCredentialPayload(WbsCredentialPayload&&) noexcept = default;
  WbsCredentialPayload& operator=(const WbsCredentialPayload&) = default;
  // A moved-into string hands its old buffer to the source, whose
  // destructor wipes it.
  WbsCredentialPayload& operator=(WbsCredentialPayload&&) noexcept = default;
  // The opened texts are wiped wherever a copy ends (also a record the
  // decoder gave up on halfway).
  ~WbsCredentialPayload() {
    for (std::string* text : {&company_id, &app_key, &app_secret, &username, &password}) {
      wipe(text->data(), text->capacity());
    }
  }

  static constexpr auto decoding() {
    return decode::record<WbsCredentialPayload>(
        "WbsCredentialPayload", decode::UnknownKeys::Ignore,
        decode::field("company_id", &WbsCredentialPayload::company_id),
        decode::field("app_key", &WbsCredentialPayload::app_key),
        decode::field("app_secret", &WbsCredentialPayload::app_secret),
        decode::field("username", &WbsCredentialPayload::username),
        decode::field("password", &WbsCredentialPayload::password));
  }
};

// Consumes the payload (its texts are wiped) under the rule above.
std::optional<WbsCredentials> build_wbs_credentials(WbsCredentialPayload&& payload);

// {"company_id":…,"app_key":…,"app_secret":…,"username":…,"password":…},
// compact, standard string escapes.
SecretText write_wbs_credential_payload(const WbsCredentials& credentials);
// Nothing when the text is not one such value; every copy of the text made
// while reading is wiped.
std::optional<WbsCredentialPayload> read_wbs_credential_payload(std::string_view plaintext);

// HKDF-SHA-256 without salt, info the key label, 32 bytes.
std::optional<SecretBytes> derive_wbs_credential_key(ByteView master_key);
// The label, then (length, value) of the crypto version, the tenant id, the
// company id and the key version, lengths and integers as big-endian 64-bit.
Bytes build_wbs_credential_aad(std::string_view tenant_id, std::string_view company_id);

struct WbsConnectionSecret {
  std::string wbs_company_id;
  Bytes encrypted_credentials;  // payload + 16-byte tag
  Bytes nonce;                  // 24 bytes
  Bytes wrapped_master_key;     // the DPAPI blob
  std::string wrapping_provider = std::string(kWbsWrappingProvider);
  std::int64_t crypto_version = kWbsCryptoVersion;
  std::int64_t key_version = kWbsKeyVersion;
};

// Logs in with the credentials, then seals and stores them; takes them over
// and wipes them on every path. The login's own kind, CredentialsUnavailable
// (wrapping, derivation, payload, sealing) or LocalStorageFailed.
std::expected<void, WbsSyncErrorCode> save_wbs_credentials(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view actor_id, WbsClient& client,
                                                           WbsCredentials credentials);

// The key row and the connection row upserted and the audit row
// "wbs_connection_replaced" written in one transaction; the lease and the
// last sync error are cleared, `last_synced_at` stays. An input that fails
// the checks: kWbsConnectionNotStorableText, nothing written.
Outcome<void> store_wbs_connection(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                   WbsConnectionSecret secret);

// The seven columns as loaded: the secret, or nothing when one fails its
// check (company id blank, empty ciphertext or key, nonce not 24 bytes,
// versions not 1, another wrapping provider).
std::optional<WbsConnectionSecret> validate_wbs_connection_secret(std::string company_id, Bytes encrypted_credentials,
                                                                  Bytes nonce, Bytes wrapped_master_key,
                                                                  std::int64_t crypto_version,
                                                                  std::int64_t key_version,
                                                                  std::string_view wrapping_provider);

// The credentials of the secret for the tenant and company id of the run,
// or CredentialsUnavailable; key material and plaintext are wiped on every
// path.
std::expected<WbsCredentials, WbsSyncErrorCode> unlock_wbs_credentials(const WbsConnectionSecret& secret,
                                                                       std::string_view tenant_id,
                                                                       std::string_view company_id);

}  // namespace vt
