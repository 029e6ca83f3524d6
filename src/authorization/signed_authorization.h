// The signed desktop authorization ("entitlement") that the login service
// hands out: a compact JWS (header.payload.signature, unpadded base64url)
// signed with Ed25519 ("EdDSA", key id "desktop-1"). Nothing of it is
// trusted before the signature, algorithm, key id, issuer, audience and
// validity times have been verified against the embedded public key; user,
// tenants, roles and permissions come only from the verified claims.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/time.h"

namespace vt {

inline constexpr std::string_view kDesktopKeyId = "desktop-1";
inline constexpr std::string_view kDesktopAudience = "vantorine-desktop";
inline constexpr std::size_t kMaxAuthorizationLength = 16 * 1024;
// Clock difference tolerated for `iat` and `nbf`.
inline constexpr std::chrono::seconds kAuthorizationClockSkew{60};

inline constexpr const char* kVerifyingKeyMissingText =
    "Der Prüfschlüssel für Desktop-Berechtigungen ist nicht konfiguriert.";

struct VerifyingKey {
  std::array<std::uint8_t, 32> bytes{};
};

// The key from its unpadded base64url text; the key-test message when it is
// empty or not 32 bytes.
Outcome<VerifyingKey> parse_verifying_key(std::string_view base64url);
// The key this build embeds.
Outcome<VerifyingKey> embedded_verifying_key();
// SHA-256 of the 32 key bytes, 64 lower-case hex digits.
std::string verifying_key_fingerprint(const VerifyingKey& key);

// The verified claims.
struct DesktopAuthorization {
  std::string user_id;                      // `sub`
  std::vector<DesktopTenantAccess> tenants;  // token order, at least one, ids unique
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::int64_t issued_at = 0;   // `iat`, seconds since the epoch
  std::int64_t expires_at = 0;  // `exp`
  std::optional<std::int64_t> not_before;

  const DesktopTenantAccess* tenant(std::string_view tenant_id) const;
};

// Why a token was refused (for the VERIFY line and tests; never shown).
enum class AuthorizationRejection { Format, Header, Signature, Claims, Issuer, Audience, Expired, NotYetValid };

std::string_view rejection_code(AuthorizationRejection reason);
// "Die Desktop-Berechtigung ist abgelaufen. …" for Expired, the invalid text
// for every other reason.
std::string rejection_text(AuthorizationRejection reason);

// Verifies the token against `key`, requiring `iss` == `issuer`, at time `at`.
std::expected<DesktopAuthorization, AuthorizationRejection> verify_desktop_authorization(std::string_view token,
                                                                                         const VerifyingKey& key,
                                                                                         std::string_view issuer,
                                                                                         SystemTime at);

// With the embedded key and the configured login origin, at vt::now().
std::expected<DesktopAuthorization, AuthorizationRejection> verify_desktop_authorization(std::string_view token);

}  // namespace vt
