#include "platform/updater.h"

#include <curl/curl.h>
#include <sodium.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "shared/json_strict.h"

namespace vt::platform {
namespace {

constexpr std::size_t kMaxDownloadBytes = 512u * 1024 * 1024;
constexpr const char* kBadSignatureText = "Die Signatur des Updates ist ungültig.";
constexpr const char* kBadKeyText = "Der öffentliche Schlüssel des Update-Dienstes ist ungültig.";

std::optional<std::string> from_base64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace

namespace {

// The transfer library keeps its own copies of what a request carries (the
// address with a login's query, headers, bodies): every block it frees is
// wiped first, so no typed secret outlives its request in freed memory.
void* curl_block(std::size_t size) { return std::malloc(size); }

void curl_release(void* block) {
  if (block == nullptr) return;
  sodium_memzero(block, malloc_usable_size(block));
  std::free(block);
}

void* curl_resize(void* block, std::size_t size) {
  if (block == nullptr) return std::malloc(size);
  const std::size_t held = malloc_usable_size(block);
  void* moved = std::malloc(size == 0 ? 1 : size);
  if (moved == nullptr) return nullptr;  // the old block stays the caller's
  std::memcpy(moved, block, std::min(held, size));
  curl_release(block);
  return moved;
}

char* curl_copy_text(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

void* curl_zeroed(std::size_t count, std::size_t size) { return std::calloc(count, size); }

}  // namespace

void ensure_curl_global_init() {
  // Once per process, before the first handle; thread-safe by static init.
  static const bool done = (curl_global_init_mem(CURL_GLOBAL_DEFAULT, curl_block, curl_release, curl_resize,
                                                 curl_copy_text, curl_zeroed),
                            true);
  (void)done;
}

std::string_view platform_key() { return "linux-x86_64"; }

std::expected<void, std::string> verify_minisign_signature(ByteView data, std::string_view signature_base64,
                                                           std::string_view public_key_base64) {
  if (sodium_init() < 0) return std::unexpected(std::string(kBadSignatureText));
  auto key_file = from_base64(public_key_base64);
  if (!key_file) return std::unexpected(std::string(kBadKeyText));
  auto key_lines = lines_of(*key_file);
  if (key_lines.size() < 2) return std::unexpected(std::string(kBadKeyText));
  auto key = from_base64(key_lines[1]);
  if (!key || key->size() != 42 || key->compare(0, 2, "Ed") != 0) return std::unexpected(std::string(kBadKeyText));
  const auto* key_id = reinterpret_cast<const unsigned char*>(key->data() + 2);
  const auto* public_key = reinterpret_cast<const unsigned char*>(key->data() + 10);

  auto sig_file = from_base64(signature_base64);
  if (!sig_file) return std::unexpected(std::string(kBadSignatureText));
  auto sig_lines = lines_of(*sig_file);
  if (sig_lines.size() < 4) return std::unexpected(std::string(kBadSignatureText));
  auto sig = from_base64(sig_lines[1]);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (!sig || sig->size() != 74 || !sig_lines[2].starts_with(kTrusted)) {
    return std::unexpected(std::string(kBadSignatureText));
  }
  auto global = from_base64(sig_lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return std::unexpected(std::string(kBadSignatureText));
  if (sodium_memcmp(sig->data() + 2, key_id, 8) != 0) {
    return std::unexpected(std::string("Das Update ist mit einem anderen Schlüssel signiert."));
  }
  const auto* signature = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  int verified = -1;
  if (sig->compare(0, 2, "Ed") == 0) {
    verified = crypto_sign_verify_detached(signature, data.data(), data.size(), public_key);
  } else if (sig->compare(0, 2, "ED") == 0) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature, digest, sizeof digest, public_key);
  }
  if (verified != 0) return std::unexpected(std::string(kBadSignatureText));
  // The trusted comment is bound to the signature by the global signature.
  std::string signed_comment(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
  signed_comment += sig_lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  public_key) != 0) {
    return std::unexpected(std::string(kBadSignatureText));
  }
  return {};
}

std::expected<std::optional<UpdateRelease>, std::string> parse_release_description(
    std::string_view text, const config::SemanticVersion& current, std::string_view platform) {
  const std::string invalid = "Die Update-Beschreibung ist ungültig.";
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object() || json::first_duplicate_key(*parsed)) return std::unexpected(invalid);
  const nlohmann::ordered_json doc = json::to_nlohmann(*parsed);
  if (!doc.contains("version") || !doc["version"].is_string()) return std::unexpected(invalid);
  std::string version_text = doc["version"].get<std::string>();
  if (version_text.starts_with('v')) version_text.erase(0, 1);
  auto version = config::SemanticVersion::parse(version_text);
  if (!version) return std::unexpected(invalid);
  if (!(*version > current)) return std::optional<UpdateRelease>{};
  UpdateRelease release;
  release.version = version->text();
  if (doc.contains("notes") && doc["notes"].is_string()) release.notes = doc["notes"].get<std::string>();
  if (doc.contains("pub_date") && doc["pub_date"].is_string()) release.published_at = doc["pub_date"].get<std::string>();
  const std::string key(platform);
  if (!doc.contains("platforms") || !doc["platforms"].is_object() || !doc["platforms"].contains(key)) {
    return std::unexpected(std::string("Für dieses System ist kein Update-Paket angegeben."));
  }
  const auto& entry = doc["platforms"][key];
  if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string() || !entry.contains("signature") ||
      !entry["signature"].is_string()) {
    return std::unexpected(invalid);
  }
  release.url = entry["url"].get<std::string>();
  release.signature = entry["signature"].get<std::string>();
  if (!release.url.starts_with("https://")) return std::unexpected(invalid);
  return std::optional<UpdateRelease>(std::move(release));
}

std::expected<HttpResponse, std::string> https_fetch(const std::string& url, const FetchProgress& progress) {
  ensure_curl_global_init();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::unexpected(std::string("Der Update-Dienst ist nicht erreichbar."));
  struct Sink {
    CURL* curl;
    const FetchProgress* progress;
    HttpResponse response;
    bool started = false;
    bool too_large = false;
  } sink{curl, &progress, {}, false, false};
  auto write = +[](char* data, size_t size, size_t count, void* user) -> size_t {
    auto* s = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (!s->started) {
      s->started = true;
      curl_off_t length = -1;
      curl_easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (s->progress->on_start) {
        s->progress->on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                          : std::nullopt);
      }
    }
    if (s->response.body.size() + n > kMaxDownloadBytes) {
      s->too_large = true;
      return 0;
    }
    s->response.body.insert(s->response.body.end(), data, data + n);
    if (s->progress->on_chunk) s->progress->on_chunk(n);
    return n;
  };
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vantorine-Updater");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &sink.response.status);
  curl_easy_cleanup(curl);
  if (sink.too_large) return std::unexpected(std::string("Das Update-Paket ist zu gross."));
  if (code != CURLE_OK) {
    return std::unexpected(std::string("Der Update-Dienst ist nicht erreichbar: ") + curl_easy_strerror(code));
  }
  return std::move(sink.response);
}

Updater::Updater(config::UpdaterSettings settings, config::SemanticVersion current, HttpFetch fetch)
    : settings_(std::move(settings)), current_(std::move(current)), fetch_(std::move(fetch)) {}

std::expected<std::optional<UpdateRelease>, std::string> Updater::check() {
  if (settings_.endpoints.empty()) return std::unexpected(std::string("Der Update-Dienst ist nicht eingerichtet."));
  auto response = fetch_(settings_.endpoints.front(), FetchProgress{});
  if (!response) return std::unexpected(response.error());
  if (response->status == 204) {
    found_.reset();
    return std::optional<UpdateRelease>{};
  }
  if (response->status < 200 || response->status > 299) {
    return std::unexpected("Die Update-Prüfung ist fehlgeschlagen (HTTP " + std::to_string(response->status) + ").");
  }
  auto release = parse_release_description(as_chars(response->body), current_, platform_key());
  if (!release) return std::unexpected(release.error());
  found_ = *release;
  return release;
}

std::expected<Bytes, std::string> Updater::download_verified(const FetchProgress& progress) {
  if (!found_) return std::unexpected(std::string(kNoUpdateCheckedText));
  auto response = fetch_(found_->url, progress);
  if (!response) return std::unexpected(response.error());
  if (response->status < 200 || response->status > 299) {
    return std::unexpected("Das Update konnte nicht heruntergeladen werden (HTTP " + std::to_string(response->status) +
                           ").");
  }
  auto verified = verify_minisign_signature(response->body, found_->signature, settings_.pubkey);
  if (!verified) return std::unexpected(verified.error());
  return std::move(response->body);
}

}  // namespace vt::platform
