#include "phase6_attachments/attachment_crypto.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace vt::attachments {
namespace {

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// ChaCha20's per-message limit under one (sub)key and nonce.
constexpr std::uint64_t kMaxMessageBytes = (std::uint64_t{1} << 38) - 64;

}  // namespace

std::expected<Bytes, CipherError> seal_xchacha20poly1305(ByteView key, ByteView nonce,
                                                         ByteView plaintext, ByteView aad) {
  if (key.size() != kXChaChaKeyBytes) return std::unexpected(CipherError::InvalidKey);
  if (nonce.size() != kXChaChaNonceBytes) return std::unexpected(CipherError::InvalidNonce);
  if (plaintext.size() >= kMaxMessageBytes) return std::unexpected(CipherError::MessageTooLong);
  if (!sodium_ready()) return std::unexpected(CipherError::InvalidKey);
  Bytes out(plaintext.size() + kPoly1305TagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &written, plaintext.data(),
                                                 plaintext.size(), aad.data(), aad.size(),
                                                 nullptr, nonce.data(), key.data()) != 0)
    return std::unexpected(CipherError::MessageTooLong);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::expected<Bytes, CipherError> open_xchacha20poly1305(ByteView key, ByteView nonce,
                                                         ByteView sealed, ByteView aad) {
  if (key.size() != kXChaChaKeyBytes) return std::unexpected(CipherError::InvalidKey);
  if (nonce.size() != kXChaChaNonceBytes) return std::unexpected(CipherError::InvalidNonce);
  if (sealed.size() < kPoly1305TagBytes) return std::unexpected(CipherError::Unauthentic);
  if (!sodium_ready()) return std::unexpected(CipherError::InvalidKey);
  Bytes out(sealed.size() - kPoly1305TagBytes);
  unsigned long long written = 0;
  // libsodium compares the tag in constant time and writes no plaintext
  // unless it verifies.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, sealed.data(),
                                                 sealed.size(), aad.data(), aad.size(),
                                                 nonce.data(), key.data()) != 0)
    return std::unexpected(CipherError::Unauthentic);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::expected<SecretBytes, CipherError> hkdf_sha256(ByteView salt, ByteView ikm, ByteView info,
                                                    std::size_t length) {
  constexpr std::size_t kHashLen = crypto_auth_hmacsha256_BYTES;
  if (length > 255 * kHashLen) return std::unexpected(CipherError::MessageTooLong);
  if (!sodium_ready()) return std::unexpected(CipherError::InvalidKey);

  std::array<std::uint8_t, kHashLen> zero_salt{};
  const ByteView extract_key = salt.empty() ? ByteView{zero_salt.data(), zero_salt.size()} : salt;

  SecretBytes prk(kHashLen);
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, extract_key.data(), extract_key.size());
  crypto_auth_hmacsha256_update(&st, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&st, prk.data());

  SecretBytes okm(length);
  SecretBytes block(kHashLen);
  std::size_t produced = 0;
  for (std::uint8_t counter = 1; produced < length; ++counter) {
    crypto_auth_hmacsha256_init(&st, prk.data(), prk.size());
    if (counter > 1) crypto_auth_hmacsha256_update(&st, block.data(), block.size());
    crypto_auth_hmacsha256_update(&st, info.data(), info.size());
    crypto_auth_hmacsha256_update(&st, &counter, 1);
    crypto_auth_hmacsha256_final(&st, block.data());
    const std::size_t take = std::min(kHashLen, length - produced);
    std::copy_n(block.data(), take, okm.data() + produced);
    produced += take;
  }
  sodium_memzero(&st, sizeof st);
  return okm;
}

}  // namespace vt::attachments
