// The cipher and key derivation under every receipt blob: XChaCha20-Poly1305
// with associated data, and HKDF-SHA-256 (RFC 5869) built on HMAC-SHA-256.
// These functions never change their inputs; each result is a new buffer.
#pragma once

#include <cstddef>
#include <expected>

#include "shared/bytes.h"

namespace vt::attachments {

inline constexpr std::size_t kXChaChaKeyBytes = 32;
inline constexpr std::size_t kXChaChaNonceBytes = 24;
inline constexpr std::size_t kPoly1305TagBytes = 16;

enum class CipherError { InvalidKey, InvalidNonce, MessageTooLong, Unauthentic };

// Ciphertext followed by the 16-byte tag (16 bytes longer than plaintext).
std::expected<Bytes, CipherError> seal_xchacha20poly1305(ByteView key, ByteView nonce,
                                                         ByteView plaintext, ByteView aad);
// Fails on sealed input shorter than the tag or a tag that does not verify.
std::expected<Bytes, CipherError> open_xchacha20poly1305(ByteView key, ByteView nonce,
                                                         ByteView sealed, ByteView aad);

// HKDF-SHA-256 extract-and-expand. An empty salt means HashLen zero bytes.
// Fails only when length exceeds 255 * 32.
std::expected<SecretBytes, CipherError> hkdf_sha256(ByteView salt, ByteView ikm, ByteView info,
                                                    std::size_t length);

}  // namespace vt::attachments
