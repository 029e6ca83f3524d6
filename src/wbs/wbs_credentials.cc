#include "wbs/wbs_credentials.h"

#include <array>
#include <utility>

#include "phase6_attachments/attachment_crypto.h"
#include "platform/random.h"
#include "shared/crash_point.h"
#include "platform/secret_protection.h"
#include "shared/json_strict.h"
#include "shared/time.h"

namespace vt {
namespace {

// Every text of a parsed tree that held plaintext.
void wipe_value(json::Value& value) {
  if (auto* s = std::get_if<std::string>(&value.v)) {
    wipe_string(*s);
  } else if (auto* a = std::get_if<json::Array>(&value.v)) {
    if (!a->leading.empty()) wipe(a->leading.data(), a->leading.size());
    for (auto& e : a->rest) wipe_value(e);
  } else if (auto* o = std::get_if<json::Object>(&value.v)) {
    for (auto& m : o->members) {
      wipe_string(m.key);
      wipe_value(m.value);
    }
  }
}

void wipe_payload(WbsCredentialPayload& p) {
  for (std::string* s : {&p.company_id, &p.app_key, &p.app_secret, &p.username, &p.password}) wipe_string(*s);
}

void append_be64(Bytes& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void append_json_string(SecretText& out, std::string_view text) {
  static constexpr char kHexLower[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(kHexLower[c >> 4]);
          out.push_back(kHexLower[c & 0x0F]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

bool blank_or_empty(std::string_view text) { return is_wbs_blank(text); }

}  // namespace

std::optional<WbsCredentials> build_wbs_credentials(std::string_view company_id, std::string_view app_key,
                                                    std::string_view app_secret, std::string_view username,
                                                    std::string_view password) {
  for (std::string_view field : {company_id, app_key, app_secret, username, password}) {
    if (blank_or_empty(field)) return std::nullopt;
  }
  return WbsCredentials{SecretText(company_id), SecretText(app_key), SecretText(app_secret), SecretText(username),
                        SecretText(password)};
}

std::optional<WbsCredentials> build_wbs_credentials(WbsCredentialPayload&& payload) {
  auto credentials =
      build_wbs_credentials(payload.company_id, payload.app_key, payload.app_secret, payload.username, payload.password);
  wipe_payload(payload);
  return credentials;
}

SecretText write_wbs_credential_payload(const WbsCredentials& c) {
  const std::pair<std::string_view, const SecretText*> members[] = {
      {"company_id", &c.company_id}, {"app_key", &c.app_key},   {"app_secret", &c.app_secret},
      {"username", &c.username},     {"password", &c.password},
  };
  // Room for the longest escaping up front, so that the text never moves.
  std::size_t room = 2;
  for (const auto& [key, value] : members) room += key.size() + 4 + 6 * value->size() + 2;
  SecretText out;
  out.reserve(room);
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : members) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, key);
    out.push_back(':');
    append_json_string(out, value->view());
  }
  out.push_back('}');
  return out;
}

std::optional<WbsCredentialPayload> read_wbs_credential_payload(std::string_view plaintext) {
  auto parsed = json::parse(plaintext);
  if (!parsed) return std::nullopt;
  auto payload = decode::decode_value<WbsCredentialPayload>(*parsed);
  wipe_value(*parsed);
  if (!payload) return std::nullopt;
  return std::move(*payload);
}

std::optional<SecretBytes> derive_wbs_credential_key(ByteView master_key) {
  auto key = attachments::hkdf_sha256({}, master_key, as_bytes(kWbsCredentialKeyLabel), 32);
  if (!key) return std::nullopt;
  return std::move(*key);
}

Bytes build_wbs_credential_aad(std::string_view tenant_id, std::string_view company_id) {
  Bytes aad;
  aad.reserve(88 + tenant_id.size() + company_id.size());
  aad.insert(aad.end(), kWbsCredentialAadLabel.begin(), kWbsCredentialAadLabel.end());
  append_be64(aad, 8);
  append_be64(aad, static_cast<std::uint64_t>(kWbsCryptoVersion));
  append_be64(aad, tenant_id.size());
  aad.insert(aad.end(), tenant_id.begin(), tenant_id.end());
  append_be64(aad, company_id.size());
  aad.insert(aad.end(), company_id.begin(), company_id.end());
  append_be64(aad, 8);
  append_be64(aad, static_cast<std::uint64_t>(kWbsKeyVersion));
  return aad;
}

std::expected<void, WbsSyncErrorCode> save_wbs_credentials(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view actor_id, WbsClient& client,
                                                           WbsCredentials credentials) {
  {
    auto session = authenticate_wbs_session(client, credentials);
    if (!session) return std::unexpected(session.error());
    // The tokens only proved the fields; they go at once.
  }
  const auto unavailable = std::unexpected(WbsSyncErrorCode::CredentialsUnavailable);
  SecretBytes master(32);
  platform::fill_random(master.span());
  auto wrapped = protect_with_dpapi(master.view());
  if (!wrapped) return unavailable;
  auto data_key = derive_wbs_credential_key(master.view());
  master.clear();
  if (!data_key) return unavailable;
  Bytes nonce(attachments::kXChaChaNonceBytes);
  platform::fill_random(nonce);
  SecretText payload = write_wbs_credential_payload(credentials);
  const Bytes aad = build_wbs_credential_aad(tenant_id, credentials.company_id.view());
  auto sealed = attachments::seal_xchacha20poly1305(data_key->view(), nonce, as_bytes(payload.view()), aad);
  payload.clear();
  data_key->clear();
  if (!sealed) return unavailable;

  WbsConnectionSecret secret;
  secret.wbs_company_id = std::string(credentials.company_id.view());
  secret.encrypted_credentials = std::move(*sealed);
  secret.nonce = std::move(nonce);
  secret.wrapped_master_key = std::move(*wrapped);
  if (!store_wbs_connection(db, tenant_id, actor_id, std::move(secret))) {
    return std::unexpected(WbsSyncErrorCode::LocalStorageFailed);
  }
  return {};
}

Outcome<void> store_wbs_connection(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                   WbsConnectionSecret secret) {
  if (is_wbs_blank(tenant_id) || is_wbs_blank(actor_id) || is_wbs_blank(secret.wbs_company_id) ||
      secret.wrapped_master_key.empty() || secret.encrypted_credentials.empty() ||
      secret.nonce.size() != attachments::kXChaChaNonceBytes || secret.crypto_version != kWbsCryptoVersion ||
      secret.key_version != kWbsKeyVersion || secret.wrapping_provider != kWbsWrappingProvider) {
    return std::unexpected(Failure::refused(kWbsConnectionNotStorableText));
  }
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  auto key = sql::execute(db,
                          "INSERT INTO local_wbs_connection_keys (tenant_id, key_version, wrapped_master_key, "
                          "wrapping_provider, created_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                          "ON CONFLICT (tenant_id, key_version) DO UPDATE SET "
                          "wrapped_master_key = excluded.wrapped_master_key, "
                          "wrapping_provider = excluded.wrapping_provider, created_at = excluded.created_at",
                          tenant_id, secret.key_version, sql::Blob{secret.wrapped_master_key},
                          secret.wrapping_provider, now);
  if (!key) return std::unexpected(std::move(key.error()));
  auto connection = sql::execute(
      db,
      "INSERT INTO local_wbs_connections (tenant_id, wbs_company_id, encrypted_credentials, nonce, crypto_version, "
      "key_version, verified_at, last_synced_at, last_error_code, last_error_message, sync_locked_at, "
      "sync_lock_token, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, NULL, NULL, NULL, NULL, ?7) "
      "ON CONFLICT (tenant_id) DO UPDATE SET wbs_company_id = excluded.wbs_company_id, "
      "encrypted_credentials = excluded.encrypted_credentials, nonce = excluded.nonce, "
      "crypto_version = excluded.crypto_version, key_version = excluded.key_version, "
      "verified_at = excluded.verified_at, last_error_code = NULL, last_error_message = NULL, "
      "sync_locked_at = NULL, sync_lock_token = NULL, updated_at = excluded.updated_at",
      tenant_id, secret.wbs_company_id, sql::Blob{secret.encrypted_credentials}, sql::Blob{secret.nonce},
      secret.crypto_version, secret.key_version, now);
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (auto audit = insert_wbs_audit_event(db, tenant_id, actor_id, "wbs_connection_replaced", R"({"configured":true})",
                                          now);
      !audit) {
    return std::unexpected(std::move(audit.error()));
  }
  crash_point("wbs-connection-before-commit");
  if (auto committed = tx->commit(); !committed) return std::unexpected(std::move(committed.error()));
  return {};
}

std::optional<WbsConnectionSecret> validate_wbs_connection_secret(std::string company_id, Bytes encrypted_credentials,
                                                                  Bytes nonce, Bytes wrapped_master_key,
                                                                  std::int64_t crypto_version,
                                                                  std::int64_t key_version,
                                                                  std::string_view wrapping_provider) {
  if (is_wbs_blank(company_id) || encrypted_credentials.empty() || nonce.size() != attachments::kXChaChaNonceBytes ||
      key_version != kWbsKeyVersion || crypto_version != kWbsCryptoVersion || wrapped_master_key.empty() ||
      wrapping_provider != kWbsWrappingProvider) {
    return std::nullopt;
  }
  WbsConnectionSecret secret;
  secret.wbs_company_id = std::move(company_id);
  secret.encrypted_credentials = std::move(encrypted_credentials);
  secret.nonce = std::move(nonce);
  secret.wrapped_master_key = std::move(wrapped_master_key);
  secret.wrapping_provider = std::string(kWbsWrappingProvider);
  secret.crypto_version = crypto_version;
  secret.key_version = key_version;
  return secret;
}

std::expected<WbsCredentials, WbsSyncErrorCode> unlock_wbs_credentials(const WbsConnectionSecret& secret,
                                                                       std::string_view tenant_id,
                                                                       std::string_view company_id) {
  const auto unavailable = std::unexpected(WbsSyncErrorCode::CredentialsUnavailable);
  if (secret.crypto_version != kWbsCryptoVersion || secret.key_version != kWbsKeyVersion ||
      secret.wrapping_provider != kWbsWrappingProvider || secret.nonce.size() != attachments::kXChaChaNonceBytes) {
    return unavailable;
  }
  auto unwrapped = unprotect_with_dpapi(secret.wrapped_master_key);
  if (!unwrapped) return unavailable;
  SecretBytes master(std::move(*unwrapped));
  if (master.size() != 32) return unavailable;
  auto data_key = derive_wbs_credential_key(master.view());
  master.clear();
  if (!data_key) return unavailable;
  const Bytes aad = build_wbs_credential_aad(tenant_id, company_id);
  auto opened = attachments::open_xchacha20poly1305(data_key->view(), secret.nonce, secret.encrypted_credentials, aad);
  data_key->clear();
  if (!opened) return unavailable;
  SecretBytes plaintext(std::move(*opened));
  auto payload = read_wbs_credential_payload(as_chars(plaintext.view()));
  plaintext.clear();
  if (!payload) return unavailable;
  if (payload->company_id != secret.wbs_company_id) {
    wipe_payload(*payload);
    return unavailable;
  }
  auto credentials = build_wbs_credentials(std::move(*payload));
  if (!credentials) return unavailable;
  return std::move(*credentials);
}

}  // namespace vt
