#include "platform/https_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

#include "platform/updater.h"

namespace vt::platform {

struct HttpsClient::Handle {
  CURL* curl = nullptr;
  HttpsClientSettings settings;
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

namespace {

// The reply body as it arrives. A larger buffer is a new one: the old one is
// wiped before it is released, so that no part of a body stays behind.
struct Sink {
  CURL* curl = nullptr;
  std::size_t cap = 0;
  Bytes body;
  bool started = false;
  bool too_large = false;

  void reserve(std::size_t wanted) {
    if (wanted <= body.capacity()) return;
    Bytes larger;
    larger.reserve(wanted);
    larger.assign(body.begin(), body.end());
    if (!body.empty()) wipe(body.data(), body.size());
    body.swap(larger);
  }

  ~Sink() {
    if (!body.empty()) wipe(body.data(), body.size());
  }
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (!sink->started) {
    sink->started = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      if (static_cast<std::uint64_t>(length) > sink->cap) {
        sink->too_large = true;
        return 0;
      }
      sink->reserve(static_cast<std::size_t>(length));
    }
  }
  if (n > sink->cap - sink->body.size()) {
    sink->too_large = true;
    return 0;
  }
  if (sink->body.size() + n > sink->body.capacity()) {
    sink->reserve(std::min(sink->cap, std::max(sink->body.size() + n, sink->body.capacity() * 2 + 16 * 1024)));
  }
  sink->body.insert(sink->body.end(), data, data + n);
  return n;
}

}  // namespace

HttpsClient::HttpsClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpsClient::HttpsClient(HttpsClient&&) noexcept = default;
HttpsClient& HttpsClient::operator=(HttpsClient&&) noexcept = default;
HttpsClient::~HttpsClient() = default;

std::optional<HttpsClient> HttpsClient::create(HttpsClientSettings settings) {
  ensure_curl_global_init();
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  if (handle->curl == nullptr) return std::nullopt;
  handle->settings = std::move(settings);
  CURL* curl = handle->curl;
  bool ok = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT, handle->settings.timeout_seconds) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vantorine-WBS") == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body) == CURLE_OK;
  if (handle->settings.ca_file) {
    // The bundle replaces the system's store: no directory of further roots.
    ok = ok && curl_easy_setopt(curl, CURLOPT_CAINFO, handle->settings.ca_file->c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr)) == CURLE_OK;
  }
  if (!ok) return std::nullopt;
  return HttpsClient(std::move(handle));
}

std::expected<HttpsReply, HttpsFailure> HttpsClient::get(const char* url) {
  CURL* curl = handle_->curl;
  Sink sink;
  sink.curl = curl;
  sink.cap = handle_->settings.max_body_bytes;
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_setopt(curl, CURLOPT_URL, url);
  if (code == CURLE_OK) code = curl_easy_perform(curl);
  // The library's copy of the address goes at once, not with the next one.
  curl_easy_setopt(curl, CURLOPT_URL, "");
  if (sink.too_large) return std::unexpected(HttpsFailure::TooLarge);
  if (code != CURLE_OK) return std::unexpected(HttpsFailure::NotSent);
  HttpsReply reply;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.body = SecretBytes(std::move(sink.body));
  sink.body.clear();
  return reply;
}

}  // namespace vt::platform
