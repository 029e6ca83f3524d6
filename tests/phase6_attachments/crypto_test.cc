#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "phase6_attachments/attachment_crypto.h"
#include "phase6_attachments/attachment_keys.h"

namespace vt::attachments {
namespace {

Bytes from_hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

Bytes range_bytes(std::uint8_t first, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

TEST(Hkdf, Rfc5869Vectors) {
  struct Case {
    const char* name;
    Bytes salt, ikm, info;
    std::size_t length;
    const char* okm;
  };
  const Case cases[] = {
      {"basic", from_hex("000102030405060708090a0b0c"), Bytes(22, 0x0b), from_hex("f0f1f2f3f4f5f6f7f8f9"), 42,
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      // No salt and no info: the extract step keys HMAC with 32 zero bytes.
      {"no salt", {}, Bytes(22, 0x0b), {}, 42,
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
      {"long inputs", range_bytes(0x60, 80), range_bytes(0x00, 80), range_bytes(0xb0, 80), 82,
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09"
       "da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
  };
  for (const auto& c : cases) {
    auto okm = hkdf_sha256(c.salt, c.ikm, c.info, c.length);
    ASSERT_TRUE(okm) << c.name;
    EXPECT_EQ(to_lower_hex(okm->view()), c.okm) << c.name;
  }
  EXPECT_FALSE(hkdf_sha256({}, Bytes(32, 1), {}, 255 * 32 + 1));
}

// The XChaCha20-Poly1305 AEAD test vector of the IETF XChaCha draft (A.3.1).
TEST(XChaCha20Poly1305, DraftVectorSealsAndOpens) {
  const std::string plain =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
      "sunscreen would be it.";
  const Bytes aad = from_hex("50515253c0c1c2c3c4c5c6c7");
  const Bytes key = range_bytes(0x80, 32);
  const Bytes nonce = range_bytes(0x40, 24);
  const std::string expected =
      "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39"
      "ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
      "21f9664c97637da9768812f615c68b13b52e"
      "c0875924c1c7987947deafd8780acf49";

  auto sealed = seal_xchacha20poly1305(key, nonce, as_bytes(plain), aad);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->size(), plain.size() + 16);
  EXPECT_EQ(to_lower_hex(*sealed), expected);

  auto opened = open_xchacha20poly1305(key, nonce, *sealed, aad);
  ASSERT_TRUE(opened);
  EXPECT_EQ(as_chars(*opened), plain);
}

TEST(XChaCha20Poly1305, RefusesAnyChangeAndShortInput) {
  const Bytes key = range_bytes(0x80, 32);
  const Bytes nonce = range_bytes(0x40, 24);
  const Bytes aad = {'r', 'o', 'w'};
  auto sealed = seal_xchacha20poly1305(key, nonce, as_bytes(std::string_view("%PDF-1.7 receipt")), aad);
  ASSERT_TRUE(sealed);

  Bytes flipped = *sealed;
  flipped[3] ^= 1;
  EXPECT_FALSE(open_xchacha20poly1305(key, nonce, flipped, aad));
  Bytes tag_flipped = *sealed;
  tag_flipped.back() ^= 0x80;
  EXPECT_FALSE(open_xchacha20poly1305(key, nonce, tag_flipped, aad));
  Bytes other_nonce = nonce;
  other_nonce[23] ^= 1;
  EXPECT_FALSE(open_xchacha20poly1305(key, other_nonce, *sealed, aad));
  EXPECT_FALSE(open_xchacha20poly1305(key, nonce, *sealed, as_bytes(std::string_view("rox"))));
  EXPECT_FALSE(open_xchacha20poly1305(key, nonce, Bytes(15, 0), aad));
  EXPECT_FALSE(open_xchacha20poly1305(key, nonce, Bytes{}, aad));
  // An empty plaintext seals to the bare tag and opens again.
  auto empty = seal_xchacha20poly1305(key, nonce, {}, aad);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 16u);
  EXPECT_TRUE(open_xchacha20poly1305(key, nonce, *empty, aad));
  EXPECT_FALSE(seal_xchacha20poly1305(Bytes(31, 0), nonce, {}, aad));
  EXPECT_FALSE(seal_xchacha20poly1305(key, Bytes(12, 0), {}, aad));
}

TEST(AssociatedData, LayoutsDifferOnlyInLabelAndOwnerKind) {
  const Bytes creditor = build_creditor_attachment_aad("t1", "owner", "a1", "b1", 1);
  const Bytes journal = build_journal_attachment_aad("t1", "owner", "a1", "b1", 1);
  // label + (8+8) + 4 fields of (8+n) + (8+8)
  EXPECT_EQ(creditor.size(), 28u + 16 + (8 + 2) + (8 + 5) + (8 + 2) + (8 + 2) + 16);
  EXPECT_EQ(journal.size(), creditor.size() - 28 + 42 + 21);
  // After the label: length 8, then crypto version 1, big-endian.
  const Bytes version_field = from_hex("00000000000000080000000000000001");
  EXPECT_TRUE(std::equal(version_field.begin(), version_field.end(), creditor.begin() + 28));
  EXPECT_TRUE(std::equal(version_field.begin(), version_field.end(), journal.begin() + 42));
  // Journal: the owner kind follows the tenant field.
  const std::size_t kind_at = 42 + 16 + 8 + 2;
  EXPECT_EQ(from_hex("000000000000000d"), Bytes(journal.begin() + kind_at, journal.begin() + kind_at + 8));
  EXPECT_EQ(as_chars(ByteView{journal.data() + kind_at + 8, 13}), "journal_entry");
  // The tails (owner id onwards) are identical.
  EXPECT_TRUE(std::equal(creditor.begin() + 28 + 16 + 10, creditor.end(), journal.begin() + kind_at + 21));
  // The key version is bound: version 2 changes the last byte only.
  Bytes v2 = build_creditor_attachment_aad("t1", "owner", "a1", "b1", 2);
  EXPECT_EQ(v2.back(), 2);
  EXPECT_TRUE(std::equal(creditor.begin(), creditor.end() - 1, v2.begin()));
}

}  // namespace
}  // namespace vt::attachments
