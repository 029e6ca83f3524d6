#include <gtest/gtest.h>

#include <fstream>

#include "attachment_fixture.h"
#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"
#include "phase6_attachments/journal_attachments.h"

namespace vt::attachments::testing {
namespace {

class BlobIntegrity : public AttachmentStoreTest {
 protected:
  void SetUp() override {
    AttachmentStoreTest::SetUp();
    add_entry("e1", "draft");
    add_entry("e2", "draft");
    auto stored = store_journal_attachment(config_, db(), booker(), "e1", "a.pdf", plain_, false);
    ASSERT_TRUE(stored);
    auto row = commit_journal_attachment(config_, db(), booker(), stored->attachment_id, false);
    ASSERT_TRUE(row);
    row_ = *row;
  }
  Outcome<Bytes> decrypt(const JournalAttachmentRow& row) {
    return decrypt_journal_attachment_blob(*config_.key_provider, db(), row, blob_of(row.blob_id));
  }
  void write_blob(const Bytes& content) {
    std::ofstream(blob_of(row_.blob_id), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }

  const Bytes plain_ = pdf_bytes(4096, 'q');
  JournalAttachmentRow row_;
};

TEST_F(BlobIntegrity, UntouchedBlobOpens) { EXPECT_EQ(decrypt(row_), plain_); }

TEST_F(BlobIntegrity, TamperingWithFileNonceOrRowFailsIntegrity) {
  const auto integrity = std::unexpected(AccountingError::AttachmentIntegrityFailed);
  auto original = *read_whole_file(blob_of(row_.blob_id));

  Bytes flipped = original;
  flipped[100] ^= 0x01;
  write_blob(flipped);
  EXPECT_EQ(decrypt(row_), integrity);
  write_blob(Bytes(original.begin(), original.begin() + 15));
  EXPECT_EQ(decrypt(row_), integrity);
  write_blob(original);

  auto other_nonce = row_;
  other_nonce.nonce[0] ^= 0x01;
  EXPECT_EQ(decrypt(other_nonce), integrity);
  auto other_entry = row_;
  other_entry.owner_id = "e2";
  EXPECT_EQ(decrypt(other_entry), integrity);
  auto other_id = row_;
  other_id.attachment_id = new_attachment_identifier();
  EXPECT_EQ(decrypt(other_id), integrity);
  // A blob id changed with the file moved to match.
  auto other_blob = row_;
  other_blob.blob_id = new_attachment_identifier();
  std::filesystem::copy_file(blob_of(row_.blob_id), blob_of(other_blob.blob_id));
  EXPECT_EQ(decrypt(other_blob), integrity);
  auto other_digest = row_;
  other_digest.plaintext_sha256[31] ^= 0x01;
  EXPECT_EQ(decrypt(other_digest), integrity);

  // The same through the stored row: reading refuses an edited owner.
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = OFF"));
  ASSERT_TRUE(sql::execute(db(), "UPDATE local_journal_entry_attachments SET journal_entry_id = 'e2'"));
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = ON"));
  EXPECT_EQ(read_journal_attachment(config_, db(), reader(), "e2", row_.attachment_id), integrity);
}

// The check of a file whose plaintext the caller holds (a receipt just
// sealed): held bytes stand in for a second digest only when the opened bytes
// equal them; every other check of the decryption stays.
TEST_F(BlobIntegrity, CheckAgainstHeldBytesKeepsEveryFailure) {
  const auto integrity = std::unexpected(AccountingError::AttachmentIntegrityFailed);
  const auto plain_digest = sha256(plain_);
  const auto verify = [&](const JournalAttachmentRow& row, const Bytes& held, const std::array<std::uint8_t, 32>& d) {
    return verify_journal_attachment_file_against(*config_.key_provider, db(), row, blob_of(row.blob_id),
                                                  KnownPlaintext{held, d});
  };
  EXPECT_TRUE(verify(row_, plain_, plain_digest));
  // Other held bytes: the opened bytes are hashed, whatever digest was given.
  const Bytes other = pdf_bytes(4096, 'r');
  EXPECT_TRUE(verify(row_, other, sha256(other)));
  EXPECT_TRUE(verify(row_, Bytes(plain_.begin(), plain_.end() - 1), plain_digest));
  // The row's digest is still compared.
  auto other_digest = row_;
  other_digest.plaintext_sha256[0] ^= 0x01;
  EXPECT_EQ(verify(other_digest, plain_, plain_digest), integrity);
  auto other_nonce = row_;
  other_nonce.nonce[0] ^= 0x01;
  EXPECT_EQ(verify(other_nonce, plain_, plain_digest), integrity);
  // A changed file fails authentication before any digest.
  auto original = *read_whole_file(blob_of(row_.blob_id));
  Bytes flipped = original;
  flipped[7] ^= 0x80;
  write_blob(flipped);
  EXPECT_EQ(verify(row_, plain_, plain_digest), integrity);
  std::filesystem::remove(blob_of(row_.blob_id));
  EXPECT_EQ(verify(row_, plain_, plain_digest), std::unexpected(AccountingError::AttachmentMissingBlob));
}

TEST_F(BlobIntegrity, RowFieldsKeyVersionsAndMissingFiles) {
  auto v0 = row_;
  v0.key_version = 0;
  EXPECT_EQ(decrypt(v0), std::unexpected(AccountingError::AttachmentStorageInvalid));
  auto short_nonce = row_;
  short_nonce.nonce.resize(12);
  EXPECT_EQ(decrypt(short_nonce), std::unexpected(AccountingError::AttachmentStorageInvalid));
  auto v2 = row_;
  v2.key_version = 2;
  EXPECT_EQ(decrypt(v2), std::unexpected(AccountingError::AttachmentUnknownKeyVersion));
  EXPECT_EQ(ensure_attachment_master_key(*config_.key_provider, db(), kTenant, 0),
            std::unexpected(AccountingError::AttachmentUnknownKeyVersion));
  std::filesystem::remove(blob_of(row_.blob_id));
  EXPECT_EQ(decrypt(row_), std::unexpected(AccountingError::AttachmentMissingBlob));
}

TEST_F(BlobIntegrity, MasterKeyIsStableAndBoundToTheUser) {
  auto first = ensure_attachment_master_key(*config_.key_provider, db(), kTenant, 1);
  auto second = ensure_attachment_master_key(*config_.key_provider, db(), kTenant, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(to_lower_hex(first->view()), to_lower_hex(second->view()));
  auto other_tenant = ensure_attachment_master_key(*config_.key_provider, db(), "tenant-b", 1);
  ASSERT_TRUE(other_tenant);
  EXPECT_NE(to_lower_hex(first->view()), to_lower_hex(other_tenant->view()));
  // The stored envelope is not the key itself.
  auto wrapped = load_wrapped_attachment_master_key(db(), kTenant, 1);
  ASSERT_TRUE(wrapped && *wrapped);
  EXPECT_EQ(to_lower_hex(**wrapped).find(to_lower_hex(first->view())), std::string::npos);

  // Another user of the machine cannot unwrap it.
  home_.switch_user("mallory");
  EXPECT_EQ(decrypt(row_), std::unexpected(AccountingError::AttachmentStorageInvalid));
}

}  // namespace
}  // namespace vt::attachments::testing
