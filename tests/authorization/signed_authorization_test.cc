#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <string>

#include "authorization/base64url.h"
#include "authorization/signed_authorization.h"
#include "config/login_settings.h"
#include "fixtures/login_tokens.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::TokenClaims;
using testing::TokenTenant;
using Json = nlohmann::ordered_json;

// 2026-01-15T10:00:00Z
const SystemTime kNow = SystemTime{std::chrono::seconds{1768471200}};

class SignedAuthorizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_for_tests([] { return kNow; });
    auto k = embedded_verifying_key();
    ASSERT_TRUE(k.has_value()) << k.error().text;
    key = *k;
    claims.user_id = "u1";
    claims.tenants = {TokenTenant{"t1", "bookkeeper", {"read", "book"}, "Muster AG"},
                      TokenTenant{"t2", "admin", {"review", "close"}, "Beispiel GmbH"}};
  }
  void TearDown() override { set_clock_for_tests({}); }

  std::expected<DesktopAuthorization, AuthorizationRejection> verify(const std::string& token) {
    return verify_desktop_authorization(token, key, configured_login_origin(), kNow);
  }
  std::string sign(const Json& header, const Json& payload) { return testing::sign_token(header, payload); }
  std::string b64(const std::string& s) { return base64url_encode(as_bytes(s)); }

  VerifyingKey key;
  TokenClaims claims;
};

TEST_F(SignedAuthorizationTest, ValidTokenGivesItsClaims) {
  claims.name = "Anna Muster";
  auto r = verify(testing::mint_token(claims));
  ASSERT_TRUE(r.has_value()) << rejection_code(r.error());
  EXPECT_EQ(r->user_id, "u1");
  ASSERT_EQ(r->tenants.size(), 2u);
  EXPECT_EQ(r->tenants[0].tenant_id, "t1");
  EXPECT_EQ(r->tenants[0].display_name, "Muster AG");
  EXPECT_EQ(r->tenants[1].role, "admin");
  EXPECT_EQ(r->tenants[1].accounting_permissions, (std::vector<std::string>{"review", "close"}));
  EXPECT_EQ(r->name, std::optional<std::string>("Anna Muster"));
  EXPECT_FALSE(r->email.has_value());
  EXPECT_EQ(r->expires_at, 1768471200 + 3600);
}

TEST_F(SignedAuthorizationTest, ValidityTimesAreTestedAgainstTheClock) {
  struct Case {
    std::int64_t iat, exp;
    std::optional<std::int64_t> nbf;
    std::optional<AuthorizationRejection> rejection;
  };
  const std::int64_t n = 1768471200;
  using R = AuthorizationRejection;
  const Case cases[] = {
      {n - 7200, n - 1, std::nullopt, R::Expired},
      {n - 7200, n, std::nullopt, R::Expired},  // exp must lie after now
      {n - 7200, n + 1, std::nullopt, std::nullopt},
      {n + 60, n + 3600, std::nullopt, std::nullopt},  // within the clock skew
      {n + 61, n + 3600, std::nullopt, R::NotYetValid},
      {n - 60, n + 3600, n + 61, R::NotYetValid},
      {n - 60, n + 3600, n + 60, std::nullopt},
      {n + 10, n + 10, std::nullopt, R::Claims},  // iat must lie before exp
      // Beyond what the clock holds (about the year 2262): refused, never
      // wrapped into a date in the past.
      {n - 60, 9'223'372'036, std::nullopt, std::nullopt},
      {n - 60, 9'223'372'037, std::nullopt, R::Claims},
      {n - 60, INT64_MAX, std::nullopt, R::Claims},
      {n - 60, n + 3600, INT64_MIN, R::Claims},
  };
  for (const auto& c : cases) {
    auto payload = testing::token_payload(claims);
    payload["iat"] = c.iat;
    payload["exp"] = c.exp;
    if (c.nbf) payload["nbf"] = *c.nbf;
    auto r = verify(sign(testing::token_header(), payload));
    SCOPED_TRACE("iat " + std::to_string(c.iat - n) + " exp " + std::to_string(c.exp - n));
    if (c.rejection) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(rejection_code(r.error()), rejection_code(*c.rejection));
    } else {
      EXPECT_TRUE(r.has_value()) << rejection_code(r.error());
    }
  }
}

// The embedded-key form keeps the last verified token's claims: repeated
// calls give what a full verification gives at each time, a token whose
// validity began later or ended meanwhile included, and another token text
// (a forged one with the same claims too) is verified on its own.
TEST_F(SignedAuthorizationTest, RepeatedVerificationFollowsTheClock) {
  const std::int64_t n = 1768471200;
  auto payload = testing::token_payload(claims);
  payload["iat"] = n + 100;
  payload["exp"] = n + 3600;
  const std::string token = sign(testing::token_header(), payload);
  std::string forged = token;
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  const std::int64_t offsets[] = {0, 40, 3599, 3600, 40, 7200};
  for (const std::int64_t offset : offsets) {
    const SystemTime at = kNow + std::chrono::seconds(offset);
    set_clock_for_tests([at] { return at; });
    for (const std::string& text : {token, token, forged, token}) {
      SCOPED_TRACE("at +" + std::to_string(offset) + (text == forged ? " forged" : ""));
      auto cached = verify_desktop_authorization(text);
      auto full = verify_desktop_authorization(text, key, configured_login_origin(), at);
      ASSERT_EQ(cached.has_value(), full.has_value());
      if (full) EXPECT_EQ(cached->user_id, full->user_id);
      else EXPECT_EQ(rejection_code(cached.error()), rejection_code(full.error()));
    }
  }
}

TEST_F(SignedAuthorizationTest, TamperedTokensAreRefused) {
  const std::string token = testing::mint_token(claims);
  const auto first = token.find('.');
  const auto second = token.rfind('.');

  // One flipped bit of the signature.
  std::string flipped = token;
  flipped[second + 5] = flipped[second + 5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(verify(flipped).error(), AuthorizationRejection::Signature);

  // Payload exchanged for one granting more, signature kept.
  auto payload = testing::token_payload(claims);
  payload["tenants"][0]["accountingPermissions"] = {"read", "book", "review", "close"};
  std::string swapped = token.substr(0, first + 1) + b64(payload.dump()) + token.substr(second);
  EXPECT_EQ(verify(swapped).error(), AuthorizationRejection::Signature);

  // Signed by another key.
  std::vector<std::uint8_t> other_seed(32, 7);
  EXPECT_EQ(verify(testing::sign_token(testing::token_header(), testing::token_payload(claims), other_seed)).error(),
            AuthorizationRejection::Signature);
}

TEST_F(SignedAuthorizationTest, OnlyTheOneAlgorithmAndKeyIdAreAccepted) {
  const auto payload = testing::token_payload(claims);
  // alg "none" with an empty signature, and with a valid-looking one.
  const std::string unsigned_token = b64(R"({"alg":"none","kid":"desktop-1"})") + "." + b64(payload.dump()) + ".";
  EXPECT_EQ(verify(unsigned_token).error(), AuthorizationRejection::Format);
  Json none = {{"alg", "none"}, {"kid", "desktop-1"}};
  EXPECT_EQ(verify(sign(none, payload)).error(), AuthorizationRejection::Header);
  const Json headers[] = {
      {{"alg", "HS256"}, {"kid", "desktop-1"}},
      {{"alg", "eddsa"}, {"kid", "desktop-1"}},
      {{"alg", "EdDSA"}, {"kid", "desktop-2"}},
      {{"alg", "EdDSA"}},
      {{"kid", "desktop-1"}},
      {{"alg", "EdDSA"}, {"kid", "desktop-1"}, {"crit", {"exp"}}},
      {{"alg", "EdDSA"}, {"kid", "desktop-1"}, {"typ", "JOSE+JSON"}},
  };
  for (const auto& h : headers) EXPECT_EQ(verify(sign(h, payload)).error(), AuthorizationRejection::Header) << h.dump();
  // A header that repeats a key.
  const std::string repeated = b64(R"({"alg":"EdDSA","kid":"desktop-1","alg":"none"})") + "." + b64(payload.dump());
  EXPECT_EQ(verify(repeated + ".AAAA").error(), AuthorizationRejection::Header);
}

TEST_F(SignedAuthorizationTest, MalformedTextsAreFormatErrors) {
  const std::string token = testing::mint_token(claims);
  const std::string cases[] = {
      "",
      "abc",
      "a.b",
      token + ".x",
      token + "=",
      token.substr(0, token.find('.')) + "=." + token.substr(token.find('.') + 1),
      "." + token.substr(token.find('.') + 1),
      token + " ",
      std::string(kMaxAuthorizationLength + 1, 'A'),
  };
  for (const auto& c : cases) {
    auto r = verify(c);
    ASSERT_FALSE(r.has_value()) << c;
    EXPECT_EQ(r.error(), AuthorizationRejection::Format) << c.substr(0, 40);
  }
}

TEST_F(SignedAuthorizationTest, IssuerAndAudienceMustNameThisProgram) {
  auto payload = testing::token_payload(claims);
  payload["iss"] = "https://evil.example";
  EXPECT_EQ(verify(sign(testing::token_header(), payload)).error(), AuthorizationRejection::Issuer);
  payload = testing::token_payload(claims);
  payload.erase("iss");
  EXPECT_EQ(verify(sign(testing::token_header(), payload)).error(), AuthorizationRejection::Issuer);

  payload = testing::token_payload(claims);
  payload["aud"] = "another-client";
  EXPECT_EQ(verify(sign(testing::token_header(), payload)).error(), AuthorizationRejection::Audience);
  payload["aud"] = Json::array({"another-client", "vantorine-desktop"});
  EXPECT_TRUE(verify(sign(testing::token_header(), payload)).has_value());
  payload.erase("aud");
  EXPECT_EQ(verify(sign(testing::token_header(), payload)).error(), AuthorizationRejection::Audience);
}

TEST_F(SignedAuthorizationTest, ClaimsAreReadStrictly) {
  const auto base = testing::token_payload(claims);
  auto refused = [&](auto edit, const char* what) {
    Json p = base;
    edit(p);
    auto r = verify(sign(testing::token_header(), p));
    ASSERT_FALSE(r.has_value()) << what;
    EXPECT_EQ(r.error(), AuthorizationRejection::Claims) << what;
  };
  refused([](Json& p) { p.erase("sub"); }, "no sub");
  refused([](Json& p) { p["sub"] = "  "; }, "blank sub");
  refused([](Json& p) { p["sub"] = 5; }, "numeric sub");
  refused([](Json& p) { p["tenants"] = Json::array(); }, "no tenants");
  refused([](Json& p) { p["tenants"][1]["tenantId"] = "t1"; }, "tenant twice");
  refused([](Json& p) { p["tenants"][0]["tenantId"] = ""; }, "blank tenant id");
  refused([](Json& p) { p["tenants"][0].erase("role"); }, "no role");
  refused([](Json& p) { p["tenants"][0].erase("displayName"); }, "no display name");
  refused([](Json& p) { p["tenants"][0]["accountingPermissions"] = "read"; }, "permissions not a list");
  refused([](Json& p) { p["tenants"][0]["accountingPermissions"] = {"read", 1}; }, "permission not a text");
  refused([](Json& p) { p["exp"] = 1768474800.5; }, "float exp");
  refused([](Json& p) { p["exp"] = "1768474800"; }, "text exp");
  refused([](Json& p) { p.erase("iat"); }, "no iat");
  refused([](Json& p) { p["email"] = 3; }, "numeric email");

  // A payload repeating a key, validly signed.
  std::string text = base.dump();
  text.insert(1, R"("sub":"admin-user",)");
  const std::string header = b64(testing::token_header().dump());
  // Signed by hand: the fixture writes JSON that never repeats a key.
  const auto seed = testing::test_login_seed();
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk, sk, seed.data());
  const std::string input = header + "." + b64(text);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(), sk);
  EXPECT_EQ(verify(input + "." + base64url_encode(ByteView(sig, sizeof sig))).error(), AuthorizationRejection::Claims);
}

TEST_F(SignedAuthorizationTest, UnknownPermissionsGrantNothingAndRepeatsCountOnce) {
  auto payload = testing::token_payload(claims);
  payload["tenants"][0]["accountingPermissions"] = {"admin", "book", "read", "book", "Review"};
  payload["tenants"][0]["role"] = "owner";
  payload["extra"] = {{"anything", true}};
  auto r = verify(sign(testing::token_header(), payload));
  ASSERT_TRUE(r.has_value()) << rejection_code(r.error());
  EXPECT_EQ(r->tenants[0].accounting_permissions, (std::vector<std::string>{"book", "read"}));
  EXPECT_EQ(r->tenants[0].role, "owner");
}

TEST(VerifyingKey, KeyTestAndFingerprint) {
  EXPECT_EQ(parse_verifying_key("").error().text, kVerifyingKeyMissingText);
  EXPECT_EQ(parse_verifying_key("abc").error().text, kVerifyingKeyMissingText);
  EXPECT_EQ(parse_verifying_key(std::string(43, '*')).error().text, kVerifyingKeyMissingText);
  auto key = parse_verifying_key("Cql54QVJ4v18aSZW60jMxs2CAq4JN_O1jRhM6ENaQF8");
  ASSERT_TRUE(key.has_value());
  const auto fp = verifying_key_fingerprint(*key);
  EXPECT_EQ(fp.size(), 64u);
  EXPECT_EQ(fp, sha256_hex(ByteView(key->bytes)));
  EXPECT_EQ(fp.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(Base64url, RoundTripAndRefusals) {
  const std::string text = "any carnal pleas";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const auto encoded = base64url_encode(as_bytes(text.substr(0, n)));
    EXPECT_EQ(encoded.find('='), std::string::npos);
    auto decoded = base64url_decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(std::string(as_chars(*decoded)), text.substr(0, n));
  }
  EXPECT_FALSE(base64url_decode("YQ==").has_value());
  EXPECT_FALSE(base64url_decode("Y+8").has_value());
  EXPECT_FALSE(base64url_decode("Y/8").has_value());
  EXPECT_FALSE(base64url_decode("YWJjZ").has_value());
}

}  // namespace
}  // namespace vt
