#include "phase6_attachments/attachment_store_config.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "platform/random.h"
#include "platform/secret_protection.h"
#include "shared/files.h"
#include "shared/storage_cause.h"
#include "shared/time.h"

namespace vt::attachments {

Failure receipt_store_failure() { return Failure::store(accounting_error_text(AccountingError::AttachmentStorageInvalid)); }

Outcome<Bytes> DpapiAttachmentKeyProvider::wrap_master_key(ByteView plain) const {
  auto r = protect_with_dpapi(plain);
  if (!r) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  return std::move(*r);
}

Outcome<SecretBytes> DpapiAttachmentKeyProvider::unwrap_master_key(ByteView wrapped) const {
  auto r = unprotect_with_dpapi(wrapped);
  if (!r) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  return SecretBytes(std::move(*r));
}

AttachmentStoreConfig configure_attachment_store(const std::filesystem::path& data_dir) {
  AttachmentStoreConfig c;
  c.root = data_dir / kAttachmentFolderName;
  c.algorithm = std::string(kAlgorithm);
  c.key_purpose = std::string(kKeyPurposeLabel);
  c.wrapping_provider = std::string(kWrappingProvider);
  c.crypto_version = kCryptoVersion;
  c.key_length = 32;
  c.nonce_length = 24;
  c.key_provider = std::make_unique<DpapiAttachmentKeyProvider>();
  return c;
}

Outcome<void> validate_attachment_store_config(const AttachmentStoreConfig& c) {
  const auto missing = std::unexpected(AccountingError::AttachmentSecurityConfigurationMissing);
  if (c.crypto_version != kCryptoVersion) return missing;
  if (c.algorithm != kAlgorithm) return missing;
  if (c.key_length != 32 || c.nonce_length != 24) return missing;
  if (c.key_purpose != kKeyPurposeLabel) return missing;
  if (c.wrapping_provider != kWrappingProvider) return missing;
  if (!c.key_provider) return missing;
  const std::string name = c.key_provider->provider_name();
  if (name.size() != kWrappingProvider.size() || name != c.wrapping_provider) return missing;
  return {};
}

Outcome<void> ensure_attachment_store_directories(const std::filesystem::path& root) {
  // Folders made here are the user's alone (0700), whatever the umask.
  for (const auto& dir : {root, root / "staging", root / "blobs"}) {
    if (!create_private_directories(dir)) {
      note_storage_cause_from_errno(errno);
      return std::unexpected(AccountingError::AttachmentStorageInvalid);
    }
  }
  for (const char* sub : {"staging", "blobs"}) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root / sub, ec))
      return std::unexpected(AccountingError::AttachmentStorageInvalid);
  }
  return {};
}

Outcome<void> validate_blob_id(std::string_view blob_id) {
  if (blob_id.size() != 32) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  for (const char ch : blob_id) {
    const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!hex) return std::unexpected(AccountingError::AttachmentStorageInvalid);
  }
  return {};
}

Outcome<std::filesystem::path> attachment_staging_path(const std::filesystem::path& root,
                                                      std::string_view blob_id) {
  if (auto ok = validate_blob_id(blob_id); !ok) return std::unexpected(std::move(ok.error()));
  return root / "staging" / (std::string(blob_id) + ".stage");
}

Outcome<std::filesystem::path> attachment_blob_path(const std::filesystem::path& root,
                                                   std::string_view blob_id) {
  if (auto ok = validate_blob_id(blob_id); !ok) return std::unexpected(std::move(ok.error()));
  return root / "blobs" / (std::string(blob_id) + ".blob");
}

std::string new_attachment_identifier() {
  std::array<std::uint8_t, 16> raw{};
  platform::fill_random(raw);
  return to_lower_hex(ByteView{raw.data(), raw.size()});
}

Bytes new_attachment_nonce() {
  Bytes nonce(24);
  platform::fill_random(nonce);
  return nonce;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns = floor<nanoseconds>(t);
  const auto day = floor<days>(ns);
  const year_month_day ymd{day};
  const hh_mm_ss hms{ns - day};
  char head[40];
  std::snprintf(head, sizeof head, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  std::string out = head;
  long long frac = hms.subseconds().count();  // 0 .. 999'999'999
  if (frac != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09lld", frac);
    std::string f = digits;
    // Shortest of 3, 6 or 9 digits that loses nothing.
    while (f.size() > 3 && f.compare(f.size() - 3, 3, "000") == 0) f.resize(f.size() - 3);
    out += "." + f;
  }
  out += "+00:00";
  return out;
}

std::string rfc3339_utc_now() { return rfc3339_utc(vt::now()); }

}  // namespace vt::attachments
