#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "phase6_attachments/attachment_media.h"
#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {
namespace {

Bytes with_prefix(std::initializer_list<std::uint8_t> prefix, std::size_t total) {
  Bytes b(total, 0x20);
  std::copy(prefix.begin(), prefix.end(), b.begin());
  return b;
}

TEST(MediaType, RecognisedByFirstBytesWithinSizeBounds) {
  struct Case {
    const char* name;
    Bytes file;
    Outcome<std::string_view> expected;
  };
  const Case cases[] = {
      {"pdf of exactly 25 MiB", with_prefix({'%', 'P', 'D', 'F', '-'}, kMaxReceiptBytes), kMediaPdf},
      {"one byte more", with_prefix({'%', 'P', 'D', 'F', '-'}, kMaxReceiptBytes + 1),
       std::unexpected(AccountingError::AttachmentTooLarge)},
      {"empty", {}, std::unexpected(AccountingError::AttachmentInvalidFileType)},
      {"jpeg signature alone", {0xFF, 0xD8, 0xFF}, kMediaJpeg},
      {"pdf without hyphen", {'%', 'P', 'D', 'F'}, std::unexpected(AccountingError::AttachmentInvalidFileType)},
      {"png 7 bytes", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A},
       std::unexpected(AccountingError::AttachmentInvalidFileType)},
      {"png 8 bytes", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, kMediaPng},
      {"two bytes", {0xFF, 0xD8}, std::unexpected(AccountingError::AttachmentInvalidFileType)},
      {"text", with_prefix({'h', 'e', 'l', 'l', 'o'}, 10), std::unexpected(AccountingError::AttachmentInvalidFileType)},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_attachment_media_type(c.file), c.expected) << c.name;
}

TEST(FileName, LastWindowsComponentTrimmed) {
  struct Case {
    std::string in;
    std::optional<std::string> out;  // nullopt: refused
  };
  const Case cases[] = {
      {"Quittung.pdf", "Quittung.pdf"},
      {"C:\\Users\\anna\\Belege/  März 2026.pdf \t", "März 2026.pdf"},
      {"\\\\server\\share\\scan.png", "scan.png"},
      {"folder/./", "folder"},
      {"C:Quittung.pdf", "Quittung.pdf"},  // drive-relative
      {"a\\.\\b.jpg\\.", "b.jpg"},
      {"\u00a0\u2003Beleg.png\u3000", "Beleg.png"},  // Unicode white space
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"C:\\", std::nullopt},
      {"C:", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"dir/..", std::nullopt},
      {" .. ", std::nullopt},
      {"/", std::nullopt},
      {"bad\xff.pdf", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = sanitize_attachment_file_name(c.in);
    if (c.out) {
      ASSERT_TRUE(r) << c.in;
      EXPECT_EQ(*r, *c.out) << c.in;
    } else {
      EXPECT_EQ(r, std::unexpected(AccountingError::AttachmentInvalidFileType)) << c.in;
    }
  }
}

// Names that an archive entry may not carry are made safe at import, so a
// receipt can never block later backups of its tenant.
TEST(FileName, CharactersRefusedInArchivesBecomeUnderscore) {
  EXPECT_EQ(sanitize_attachment_file_name("Beleg a:b?c*d<e>f|g\"h.pdf"), std::string("Beleg a_b_c_d_e_f_g_h.pdf"));
  EXPECT_EQ(sanitize_attachment_file_name(std::string("tab\tnul") + '\0' + "x\x7f.pdf"), std::string("tab_nul_x_.pdf"));
  EXPECT_EQ(sanitize_attachment_file_name("c1\u0085end.pdf"), std::string("c1_end.pdf"));
  // Letters beyond ASCII stay as they are.
  EXPECT_EQ(sanitize_attachment_file_name("Rechnung Zürich €.pdf"), std::string("Rechnung Zürich €.pdf"));
}

TEST(FileName, OverlongNameCutAtCharacterBoundary) {
  const std::string ascii(500, 'a');
  auto r = sanitize_attachment_file_name(ascii);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), kMaxStoredFileNameBytes);

  // 466 ASCII bytes then a two-byte letter: the letter would pass 467 bytes.
  auto cut = sanitize_attachment_file_name(std::string(466, 'b') + "ü.pdf");
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, std::string(466, 'b'));
  // Exactly 467 bytes stay whole.
  const std::string exact = std::string(465, 'c') + "ü";
  EXPECT_EQ(sanitize_attachment_file_name(exact), exact);
}

TEST(BlobId, OnlyThirtyTwoHexDigitsNamePaths) {
  const std::filesystem::path root = "/data/phase6-attachments";
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  auto p = attachment_blob_path(root, upper);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, root / "blobs" / (upper + ".blob"));
  EXPECT_EQ(attachment_staging_path(root, upper).value(), root / "staging" / (upper + ".stage"));
  for (std::string bad : {upper.substr(1), upper + "0", std::string("0123456789abcdef0123456789abcde/"),
                          std::string("0123456789abcdef0123456789abcdeg"), std::string()}) {
    EXPECT_EQ(attachment_blob_path(root, bad), std::unexpected(AccountingError::AttachmentStorageInvalid)) << bad;
    EXPECT_EQ(attachment_staging_path(root, bad), std::unexpected(AccountingError::AttachmentStorageInvalid)) << bad;
  }
}

TEST(Identifiers, FreshLowerHexAndNonces) {
  const std::string a = new_attachment_identifier();
  const std::string b = new_attachment_identifier();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(new_attachment_nonce().size(), 24u);
  EXPECT_NE(new_attachment_nonce(), new_attachment_nonce());
}

TEST(TimeStamp, NumericOffsetAndFractionInGroupsOfThree) {
  using namespace std::chrono;
  const sys_days day = 2026y / January / 31;
  const auto base = day + 12h + 34min + 56s;
  EXPECT_EQ(rfc3339_utc(base), "2026-01-31T12:34:56+00:00");
  EXPECT_EQ(rfc3339_utc(base + 789ms), "2026-01-31T12:34:56.789+00:00");
  EXPECT_EQ(rfc3339_utc(base + 100ms), "2026-01-31T12:34:56.100+00:00");
  EXPECT_EQ(rfc3339_utc(base + 1us), "2026-01-31T12:34:56.000001+00:00");
  EXPECT_EQ(rfc3339_utc(base + 123456789ns), "2026-01-31T12:34:56.123456789+00:00");
}

class RenamedProvider final : public AttachmentKeyProvider {
 public:
  Outcome<Bytes> wrap_master_key(ByteView) const override { return Bytes{}; }
  Outcome<SecretBytes> unwrap_master_key(ByteView) const override { return SecretBytes{}; }
  std::string provider_name() const override { return "dpapi_current_usr"; }
};

TEST(StoreConfig, FixedValuesValidateAndAnyDeviationIsRefused) {
  auto config = configure_attachment_store("/data");
  EXPECT_EQ(config.root, std::filesystem::path("/data/phase6-attachments"));
  EXPECT_TRUE(validate_attachment_store_config(config));
  const auto missing = std::unexpected(AccountingError::AttachmentSecurityConfigurationMissing);
  auto changed = [](auto mutate) {
    auto c = configure_attachment_store("/data");
    mutate(c);
    return validate_attachment_store_config(c);
  };
  EXPECT_EQ(changed([](auto& c) { c.crypto_version = 2; }), missing);
  EXPECT_EQ(changed([](auto& c) { c.algorithm = "chacha20poly1305"; }), missing);
  EXPECT_EQ(changed([](auto& c) { c.key_length = 16; }), missing);
  EXPECT_EQ(changed([](auto& c) { c.nonce_length = 12; }), missing);
  EXPECT_EQ(changed([](auto& c) { c.key_purpose += "x"; }), missing);
  EXPECT_EQ(changed([](auto& c) { c.wrapping_provider = "other"; }), missing);
  EXPECT_EQ(changed([](auto& c) { c.key_provider = std::make_unique<RenamedProvider>(); }), missing);
}

}  // namespace
}  // namespace vt::attachments
