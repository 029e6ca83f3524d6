// A blocking HTTPS client for GET requests to one outside service (the WBS
// API), built anew by each command that talks to it: HTTPS only, the peer's
// certificate and host name always verified (against the system's store, or
// a PEM bundle that replaces it), redirects never followed, one time-out for
// the whole of each request, and a cap on the reply body. Requests run one
// after another on the calling thread and reuse the connection.
//
// The request address may carry secrets: the client keeps no copy of its
// own, writes nothing to any stream, asks the library for no error text, and
// grows the reply buffer by copying into a new one and wiping the old, so
// that the reply body the caller receives is the only copy this side of the
// library.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "shared/bytes.h"

namespace vt::platform {

struct HttpsClientSettings {
  // A PEM bundle that replaces the system's certificate store; none: the
  // system's store.
  std::optional<std::string> ca_file;
  long timeout_seconds = 20;
  std::size_t max_body_bytes = 32 * 1024 * 1024;
};

struct HttpsReply {
  long status = 0;
  SecretBytes body;
};

enum class HttpsFailure {
  NotSent,   // no connection, TLS refused, time-out, dropped before the reply ended
  TooLarge,  // the body passed the cap
};

class HttpsClient {
 public:
  // Nothing when the library cannot give a request handle.
  static std::optional<HttpsClient> create(HttpsClientSettings settings);

  HttpsClient(HttpsClient&&) noexcept;
  HttpsClient& operator=(HttpsClient&&) noexcept;
  ~HttpsClient();

  // GET of `url` (an https address, NUL-terminated) without a body. Any
  // status is a reply; the caller judges it.
  std::expected<HttpsReply, HttpsFailure> get(const char* url);

 private:
  struct Handle;
  explicit HttpsClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace vt::platform
