#include "platform/dpapi.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstring>

#include "platform/app_data.h"
#include "platform/random.h"
#include "shared/files.h"

namespace vt::platform {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'V', 'T', 'D', '1'};
constexpr std::string_view kLabel = "vantorine-user-protection-v1";
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

bool read_exact(int fd, std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  // The file must hold exactly the key.
  std::uint8_t extra;
  return ::read(fd, &extra, 1) == 0;
}

std::expected<SecretBytes, DpapiError> read_secret(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(DpapiError::SecretUnavailable);
  SecretBytes key(kKeySize);
  const bool ok = read_exact(fd, key.data(), kKeySize);
  ::close(fd);
  if (!ok) return std::unexpected(DpapiError::SecretUnavailable);
  return key;
}

// Loads the user's secret; when create is set and the file is absent, makes
// a new one exclusively (a concurrent creator wins and its file is read).
std::expected<SecretBytes, DpapiError> user_secret(bool create) {
  auto config = user_config_dir();
  if (!config) return std::unexpected(DpapiError::NoUserFolder);
  const auto folder = *config / "vantorine";
  const auto file = folder / "user-protection.key";

  struct stat st{};
  if (::stat(file.c_str(), &st) == 0) return read_secret(file);
  if (errno != ENOENT || !create) return std::unexpected(DpapiError::SecretUnavailable);

  std::error_code ec;
  std::filesystem::create_directories(*config, ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(DpapiError::SecretUnavailable);

  // Written whole and flushed under a temporary name, then moved into place
  // without replacing: a crash leaves no partial secret, and a concurrent
  // creator's secret wins and is read.
  SecretBytes key(kKeySize);
  fill_random(key.span());
  auto written = write_file_atomically(file, key.view(), ReplaceMode::NoReplace, 0600);
  if (!written) {
    if (written.error() == WriteFileError::TargetExists) return read_secret(file);
    return std::unexpected(DpapiError::SecretUnavailable);
  }
  return key;
}

}  // namespace

void discard_incomplete_user_secret() {
  auto config = user_config_dir();
  if (!config) return;
  const auto folder = *config / "vantorine";
  const auto file = folder / "user-protection.key";
  struct stat st{};
  if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) < kKeySize)
    ::unlink(file.c_str());
  sweep_user_secret_temporaries();
}

void sweep_user_secret_temporaries() {
  auto config = user_config_dir();
  if (!config) return;
  const auto folder = *config / "vantorine";
  const std::string prefix = ".user-protection.key.tmp-";
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    std::error_code time_ec;
    const auto written = std::filesystem::last_write_time(it->path(), time_ec);
    if (!time_ec && now - written > std::chrono::minutes(1)) ::unlink(it->path().c_str());
  }
}

std::expected<Bytes, DpapiError> dpapi_protect(ByteView plain) {
  if (sodium_init() < 0) return std::unexpected(DpapiError::SecretUnavailable);
  auto key = user_secret(/*create=*/true);
  if (!key) return std::unexpected(key.error());

  Bytes blob(kMagic.size() + kNonceSize + plain.size() + kTagSize);
  std::memcpy(blob.data(), kMagic.data(), kMagic.size());
  std::uint8_t* nonce = blob.data() + kMagic.size();
  fill_random({nonce, kNonceSize});
  unsigned long long clen = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      nonce + kNonceSize, &clen, plain.data(), plain.size(),
      reinterpret_cast<const unsigned char*>(kLabel.data()), kLabel.size(), nullptr, nonce,
      key->data());
  blob.resize(kMagic.size() + kNonceSize + static_cast<std::size_t>(clen));
  return blob;
}

std::expected<Bytes, DpapiError> dpapi_unprotect(ByteView blob) {
  if (sodium_init() < 0) return std::unexpected(DpapiError::SecretUnavailable);
  if (blob.size() < kMagic.size() + kNonceSize + kTagSize ||
      std::memcmp(blob.data(), kMagic.data(), kMagic.size()) != 0)
    return std::unexpected(DpapiError::Malformed);
  auto key = user_secret(/*create=*/false);
  if (!key) return std::unexpected(key.error());

  const std::uint8_t* nonce = blob.data() + kMagic.size();
  const std::uint8_t* cipher = nonce + kNonceSize;
  const std::size_t clen = blob.size() - kMagic.size() - kNonceSize;
  Bytes plain(clen - kTagSize);
  unsigned long long plen = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          plain.data(), &plen, nullptr, cipher, clen,
          reinterpret_cast<const unsigned char*>(kLabel.data()), kLabel.size(), nonce,
          key->data()) != 0) {
    wipe(plain.data(), plain.size());
    return std::unexpected(DpapiError::Unauthentic);
  }
  plain.resize(static_cast<std::size_t>(plen));
  return plain;
}

}  // namespace vt::platform
