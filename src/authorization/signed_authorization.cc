#include "authorization/signed_authorization.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "authorization/base64url.h"
#include "config/login_settings.h"
#include "shared/bytes.h"
#include "shared/json_strict.h"

namespace vt {

namespace {

using Rejection = AuthorizationRejection;

bool is_blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// A strict JSON object; duplicate keys refuse it.
std::optional<json::Value> parse_object(const Bytes& bytes) {
  auto value = json::parse(as_chars(bytes));
  if (!value || !value->is_object()) return std::nullopt;
  if (json::first_duplicate_key(*value)) return std::nullopt;
  return std::move(*value);
}

const json::Value* member(const json::Value& object, std::string_view key) { return object.object()->find(key); }

const std::string* string_member(const json::Value& object, std::string_view key) {
  const auto* v = member(object, key);
  return v ? v->string() : nullptr;
}

// `ok` false when present with another kind than an integer.
std::optional<std::int64_t> integer_member(const json::Value& object, std::string_view key, bool& ok) {
  const auto* v = member(object, key);
  if (!v) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return *i;
  ok = false;
  return std::nullopt;
}

// An optional text claim: absent and null are absent; any other kind is invalid.
bool optional_text(const json::Value& object, std::string_view key, std::optional<std::string>& out) {
  const auto* v = member(object, key);
  if (!v || v->is_null()) return true;
  const auto* s = v->string();
  if (!s) return false;
  out = *s;
  return true;
}

bool is_known_permission(std::string_view p) {
  return p == kPermissionRead || p == kPermissionBook || p == kPermissionReview || p == kPermissionClose;
}

std::optional<DesktopTenantAccess> read_tenant(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const auto* id = string_member(value, "tenantId");
  const auto* display_name = string_member(value, "displayName");
  const auto* role = string_member(value, "role");
  const auto* permissions = member(value, "accountingPermissions");
  if (!id || is_blank(*id) || !display_name || !role || !permissions) return std::nullopt;
  const auto* list = permissions->array();
  if (!list) return std::nullopt;
  DesktopTenantAccess access{*id, *display_name, *role, {}};
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto element = json::array_element(*list, i);
    const auto* text = element.string();
    if (!text) return std::nullopt;
    // Unknown permission texts grant nothing; a repeated one counts once.
    if (!is_known_permission(*text)) continue;
    if (std::find(access.accounting_permissions.begin(), access.accounting_permissions.end(), *text) ==
        access.accounting_permissions.end()) {
      access.accounting_permissions.push_back(*text);
    }
  }
  return access;
}

bool audience_matches(const json::Value* aud) {
  if (!aud) return false;
  if (const auto* s = aud->string()) return *s == kDesktopAudience;
  if (const auto* list = aud->array()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const auto element = json::array_element(*list, i);
      if (const auto* s = element.string(); s && *s == kDesktopAudience) return true;
    }
  }
  return false;
}

}  // namespace

Outcome<VerifyingKey> parse_verifying_key(std::string_view base64url) {
  auto bytes = base64url_decode(base64url);
  if (base64url.empty() || !bytes || bytes->size() != 32)
    return std::unexpected(Failure::refused(kVerifyingKeyMissingText));
  VerifyingKey key;
  std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
  return key;
}

Outcome<VerifyingKey> embedded_verifying_key() {
  return parse_verifying_key(configured_desktop_public_key());
}

std::string verifying_key_fingerprint(const VerifyingKey& key) { return sha256_hex(ByteView(key.bytes)); }

const DesktopTenantAccess* DesktopAuthorization::tenant(std::string_view tenant_id) const {
  for (const auto& t : tenants) {
    if (t.tenant_id == tenant_id) return &t;
  }
  return nullptr;
}

std::string_view rejection_code(AuthorizationRejection reason) {
  switch (reason) {
    case Rejection::Format: return "format";
    case Rejection::Header: return "header";
    case Rejection::Signature: return "signature";
    case Rejection::Claims: return "claims";
    case Rejection::Issuer: return "issuer";
    case Rejection::Audience: return "audience";
    case Rejection::Expired: return "expired";
    case Rejection::NotYetValid: return "not_yet_valid";
  }
  return "format";
}

std::string rejection_text(AuthorizationRejection reason) {
  return reason == Rejection::Expired ? kAuthorizationExpiredText : kAuthorizationInvalidText;
}

namespace {

// Everything of the verification that does not depend on the time: format,
// header, signature, claims, issuer and audience.
std::expected<DesktopAuthorization, AuthorizationRejection> verify_signed_claims(std::string_view token,
                                                                                 const VerifyingKey& key,
                                                                                 std::string_view issuer) {
  if (token.empty() || token.size() > kMaxAuthorizationLength) return std::unexpected(Rejection::Format);
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::unexpected(Rejection::Format);
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return std::unexpected(Rejection::Format);
  }
  const auto header_part = token.substr(0, first);
  const auto payload_part = token.substr(first + 1, second - first - 1);
  const auto signature_part = token.substr(second + 1);
  const auto header_bytes = base64url_decode(header_part);
  const auto payload_bytes = base64url_decode(payload_part);
  const auto signature = base64url_decode(signature_part);
  if (header_part.empty() || payload_part.empty() || signature_part.empty() || !header_bytes || !payload_bytes ||
      !signature) {
    return std::unexpected(Rejection::Format);
  }

  // Only the one algorithm and key this build knows; "none", HMAC and any
  // extension the verifier would have to understand are refused.
  const auto header = parse_object(*header_bytes);
  if (!header) return std::unexpected(Rejection::Header);
  const auto* alg = string_member(*header, "alg");
  const auto* kid = string_member(*header, "kid");
  const auto* typ = member(*header, "typ");
  if (!alg || *alg != "EdDSA" || !kid || *kid != kDesktopKeyId || member(*header, "crit") ||
      (typ && (!typ->string() || *typ->string() != "JWT"))) {
    return std::unexpected(Rejection::Header);
  }

  if (signature->size() != crypto_sign_BYTES) return std::unexpected(Rejection::Signature);
  const auto signed_part = token.substr(0, second);
  if (crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(signed_part.data()),
                                  signed_part.size(), key.bytes.data()) != 0) {
    return std::unexpected(Rejection::Signature);
  }

  // The payload is read only once it is known to come from the key holder.
  auto payload = parse_object(*payload_bytes);
  if (!payload) return std::unexpected(Rejection::Claims);
  DesktopAuthorization out;
  const auto* sub = string_member(*payload, "sub");
  if (!sub || is_blank(*sub)) return std::unexpected(Rejection::Claims);
  out.user_id = *sub;

  const auto* tenants = member(*payload, "tenants");
  const auto* tenant_list = tenants ? tenants->array() : nullptr;
  if (!tenant_list || tenant_list->size() == 0) return std::unexpected(Rejection::Claims);
  for (std::size_t i = 0; i < tenant_list->size(); ++i) {
    auto access = read_tenant(json::array_element(*tenant_list, i));
    if (!access || out.tenant(access->tenant_id)) return std::unexpected(Rejection::Claims);
    out.tenants.push_back(std::move(*access));
  }
  if (!optional_text(*payload, "name", out.name) || !optional_text(*payload, "email", out.email)) {
    return std::unexpected(Rejection::Claims);
  }

  bool times_ok = true;
  const auto iat = integer_member(*payload, "iat", times_ok);
  const auto exp = integer_member(*payload, "exp", times_ok);
  out.not_before = integer_member(*payload, "nbf", times_ok);
  if (!times_ok || !iat || !exp || *iat >= *exp) return std::unexpected(Rejection::Claims);
  // Times are later held as clock values: one the clock cannot hold would
  // wrap into another date (an expiry far in the future into the past).
  constexpr std::int64_t kLatest = std::chrono::duration_cast<std::chrono::seconds>(SystemTime::duration::max()).count();
  constexpr std::int64_t kEarliest = std::chrono::duration_cast<std::chrono::seconds>(SystemTime::duration::min()).count();
  for (const std::optional<std::int64_t>& t : {iat, exp, out.not_before})
    if (t && (*t > kLatest || *t < kEarliest)) return std::unexpected(Rejection::Claims);
  out.issued_at = *iat;
  out.expires_at = *exp;

  const auto* iss = string_member(*payload, "iss");
  if (!iss || issuer.empty() || *iss != issuer) return std::unexpected(Rejection::Issuer);
  if (!audience_matches(member(*payload, "aud"))) return std::unexpected(Rejection::Audience);
  return out;
}

// The validity period of verified claims at time `at`.
std::expected<void, AuthorizationRejection> check_validity_period(const DesktopAuthorization& out, SystemTime at) {
  const std::int64_t now_s = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  const std::int64_t skew = kAuthorizationClockSkew.count();
  if (out.expires_at <= now_s) return std::unexpected(Rejection::Expired);
  if (out.issued_at > now_s + skew || (out.not_before && *out.not_before > now_s + skew)) {
    return std::unexpected(Rejection::NotYetValid);
  }
  return {};
}

}  // namespace

std::expected<DesktopAuthorization, AuthorizationRejection> verify_desktop_authorization(std::string_view token,
                                                                                         const VerifyingKey& key,
                                                                                         std::string_view issuer,
                                                                                         SystemTime at) {
  auto claims = verify_signed_claims(token, key, issuer);
  if (!claims) return claims;
  if (auto period = check_validity_period(*claims, at); !period) return std::unexpected(period.error());
  return claims;
}

std::expected<DesktopAuthorization, AuthorizationRejection> verify_desktop_authorization(std::string_view token) {
  // Every command verifies the stored token again. The key and the issuer are
  // fixed for the build, so the time-independent part of the verification of
  // one token text always has the same outcome: the claims of the last token
  // that passed it are kept, and only their validity period is tested again.
  static std::mutex mutex;
  static std::string verified_token;
  static std::optional<DesktopAuthorization> verified_claims;
  {
    std::lock_guard lock(mutex);
    if (verified_claims && verified_token == token) {
      if (auto period = check_validity_period(*verified_claims, now()); !period) return std::unexpected(period.error());
      return *verified_claims;
    }
  }
  auto key = embedded_verifying_key();
  if (!key) return std::unexpected(Rejection::Signature);
  auto claims = verify_signed_claims(token, *key, configured_login_origin());
  if (!claims) return claims;
  {
    std::lock_guard lock(mutex);
    verified_token.assign(token);
    verified_claims = *claims;
  }
  if (auto period = check_validity_period(*claims, now()); !period) return std::unexpected(period.error());
  return claims;
}

}  // namespace vt
