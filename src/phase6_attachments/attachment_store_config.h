// The attachment store's configuration: where the encrypted receipts live and
// the fixed crypto settings every reader and writer must agree on. Also the
// identifiers, nonces, paths and time stamps shared by all receipt code.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "shared/accounting_error.h"
#include "shared/bytes.h"
#include "shared/failure.h"

namespace vt::attachments {

// A database call of the receipt store failed: kind Store, answered with the
// store's own sentence (a receipt command names a noted cause instead, see
// attachment_error_text), never with the engine's message.
Failure receipt_store_failure();

inline constexpr std::string_view kAttachmentFolderName = "phase6-attachments";
inline constexpr std::string_view kAlgorithm = "xchacha20poly1305";
inline constexpr std::string_view kWrappingProvider = "dpapi_current_user";
inline constexpr std::string_view kEnvelopeId = "local-dpapi-current-user";
// HKDF info of the per-tenant data key. Changing any of the three labels makes
// every existing blob unreadable.
inline constexpr std::string_view kKeyPurposeLabel = "vantorine-desktop/receipt-store/datakey/v1";
inline constexpr std::string_view kCreditorAadLabel = "vantorine/creditor-receipt/1";
inline constexpr std::string_view kJournalAadLabel = "vantorine-desktop/receipt-store/journal/v1";
static_assert(kKeyPurposeLabel.size() == 42);
static_assert(kCreditorAadLabel.size() == 28);
static_assert(kJournalAadLabel.size() == 42);

inline constexpr std::int64_t kCryptoVersion = 1;
inline constexpr std::int64_t kCurrentKeyVersion = 1;
inline constexpr std::size_t kMaxReceiptBytes = 26'214'400;  // 25 MiB

// Wraps and unwraps master keys for storage.
class AttachmentKeyProvider {
 public:
  virtual ~AttachmentKeyProvider() = default;
  virtual Outcome<Bytes> wrap_master_key(ByteView plain) const = 0;
  virtual Outcome<SecretBytes> unwrap_master_key(ByteView wrapped) const = 0;
  virtual std::string provider_name() const = 0;
};

// The current user's DPAPI (or its stand-in); its own messages are dropped in
// favour of AttachmentStorageInvalid.
class DpapiAttachmentKeyProvider final : public AttachmentKeyProvider {
 public:
  Outcome<Bytes> wrap_master_key(ByteView plain) const override;
  Outcome<SecretBytes> unwrap_master_key(ByteView wrapped) const override;
  std::string provider_name() const override { return std::string(kWrappingProvider); }
};

struct AttachmentStoreConfig {
  std::filesystem::path root;
  std::string algorithm;
  std::string key_purpose;
  std::string wrapping_provider;
  std::int64_t crypto_version = 0;
  std::int64_t key_length = 0;
  std::int64_t nonce_length = 0;
  std::unique_ptr<AttachmentKeyProvider> key_provider;
};

AttachmentStoreConfig configure_attachment_store(const std::filesystem::path& data_dir);
Outcome<void> validate_attachment_store_config(const AttachmentStoreConfig& config);
// Creates root/staging and root/blobs (with parents) when missing.
Outcome<void> ensure_attachment_store_directories(const std::filesystem::path& root);

// Exactly 32 ASCII hexadecimal digits of either case.
Outcome<void> validate_blob_id(std::string_view blob_id);
Outcome<std::filesystem::path> attachment_staging_path(const std::filesystem::path& root,
                                                      std::string_view blob_id);
Outcome<std::filesystem::path> attachment_blob_path(const std::filesystem::path& root,
                                                   std::string_view blob_id);

// 16 random bytes as 32 lower-case hexadecimal digits.
std::string new_attachment_identifier();
Bytes new_attachment_nonce();

// UTC time as RFC 3339 with "+00:00" and 0, 3, 6 or 9 fraction digits.
std::string rfc3339_utc_now();
std::string rfc3339_utc(std::chrono::system_clock::time_point t);

}  // namespace vt::attachments
