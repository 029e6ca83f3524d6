// The self-updater of this platform: fetches the release description,
// compares versions, downloads the announced package and verifies its
// minisign signature against the configured key. It never runs what it
// downloads; installing is left to the system's package management.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/application_context.h"
#include "config/updater_config.h"
#include "shared/bytes.h"

namespace vt::platform {

struct UpdateRelease {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> published_at;
  std::string url;        // the package for this platform
  std::string signature;  // Base64 of its minisign signature file
};

struct HttpResponse {
  long status = 0;
  Bytes body;
};

struct FetchProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
};

// GET over HTTPS only, certificate and host checks on.
using HttpFetch = std::function<std::expected<HttpResponse, std::string>(const std::string& url, const FetchProgress&)>;
std::expected<HttpResponse, std::string> https_fetch(const std::string& url, const FetchProgress& progress);

// libcurl's process-wide set-up, done once here for every client of the
// library (the updater and the other HTTPS clients).
void ensure_curl_global_init();

// The platform's key in a release description's "platforms" map.
std::string_view platform_key();

// Reads a release description: {"version", "notes"?, "pub_date"?,
// "platforms": {KEY: {"url", "signature"}}}. Nothing when the version is not
// newer than `current`.
std::expected<std::optional<UpdateRelease>, std::string> parse_release_description(
    std::string_view text, const config::SemanticVersion& current, std::string_view platform);

// Verifies a minisign signature (Base64 of the signature file) of `data`
// against a public key (Base64 of the public-key file): key id, the
// signature over the data (plain or BLAKE2b-prehashed Ed25519) and the
// global signature over the trusted comment.
std::expected<void, std::string> verify_minisign_signature(ByteView data, std::string_view signature_base64,
                                                           std::string_view public_key_base64);

class Updater {
 public:
  Updater(config::UpdaterSettings settings, config::SemanticVersion current, HttpFetch fetch = https_fetch);

  // Nothing when there is no newer version (or the server answers 204).
  std::expected<std::optional<UpdateRelease>, std::string> check();
  // Downloads the package of the release last found by check() and verifies
  // it. The bytes are returned for inspection only; they are never run.
  std::expected<Bytes, std::string> download_verified(const FetchProgress& progress);

 private:
  config::UpdaterSettings settings_;
  config::SemanticVersion current_;
  HttpFetch fetch_;
  std::optional<UpdateRelease> found_;
};

// German texts shown by the interface.
inline constexpr const char* kNoUpdateCheckedText = "Kein Update wurde zuvor geprüft.";
inline constexpr const char* kInstallUnavailableText =
    "Das Update wurde heruntergeladen und seine Signatur geprüft; die Installation ist auf diesem System nicht "
    "verfügbar. Bitte installieren Sie das Update über die Paketverwaltung.";

}  // namespace vt::platform
