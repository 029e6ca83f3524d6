// The signed desktop authorization verifier with its claims reader, under a
// fixed key and clock. Input mode by first byte:
//   even: the rest is taken as a token, as stored or as sent by the service;
//   odd:  the rest is a payload that is signed correctly with the fixed key
//         under a valid header, so that the claims reader is explored deeply.
// Property beyond not crashing: an accepted token always carries a valid
// Ed25519 signature of its first two parts under the fixed key, and its
// claims name a user and at least one tenant.
#include <sodium.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "authorization/base64url.h"
#include "authorization/signed_authorization.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

constexpr std::string_view kIssuer = "http://127.0.0.1:47615";
const vt::SystemTime kAt{std::chrono::seconds{1'750'000'000}};

struct Keys {
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
  vt::VerifyingKey verifying;
  Keys() {
    if (sodium_init() < 0) fail();
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 3);
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
    verifying.bytes = pk;
  }
};

const Keys& keys() {
  static const Keys k;
  return k;
}

std::string sign(std::string_view signing_input) {
  std::array<std::uint8_t, crypto_sign_BYTES> sig{};
  crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(signing_input.data()),
                       signing_input.size(), keys().sk.data());
  return vt::base64url_encode(vt::ByteView{sig.data(), sig.size()});
}

bool signature_verifies(std::string_view token) {
  const auto first = token.find('.');
  const auto second = token.find('.', first == std::string_view::npos ? 0 : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  auto sig = vt::base64url_decode(token.substr(second + 1));
  if (!sig || sig->size() != crypto_sign_BYTES) return false;
  const auto input = token.substr(0, second);
  return crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                                     keys().pk.data()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string token;
  if ((data[0] & 1) == 0) {
    token = std::string(rest);
  } else {
    const std::string header = R"({"alg":"EdDSA","kid":"desktop-1","typ":"JWT"})";
    token = vt::base64url_encode(vt::as_bytes(header)) + "." + vt::base64url_encode(vt::as_bytes(rest));
    token += "." + sign(token);
  }
  auto verified = vt::verify_desktop_authorization(token, keys().verifying, kIssuer, kAt);
  if (!verified) {
    (void)vt::rejection_text(verified.error());
    return 0;
  }
  if (!signature_verifies(token)) fail();
  if (verified->user_id.empty() || verified->tenants.empty()) fail();
  return 0;
}
