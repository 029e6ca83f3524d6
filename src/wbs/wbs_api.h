// The wire side of the WBS connection: the HTTP client of one command, how a
// request is formed and judged, and the two-step login.
//
// Every request is an HTTPS GET to the configured origin whose fields travel
// form-encoded in the query string (the service requires it, secrets
// included); every reply is one JSON value. The address, the reply bodies and
// the login replies' tokens live in buffers that are wiped when released;
// nothing of a request or a reply is ever written to a stream, an error text
// or the store.
#pragma once

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/https_client.h"
#include "wbs/wbs_secret.h"
#include "wbs/wbs_types.h"

namespace vt {

// Where the WBS API is: the build's origin (VANTORINE_WBS_ORIGIN), or, in a
// build with test overrides, the environment's VANTORINE_WBS_ORIGIN and
// VANTORINE_WBS_CA_FILE (a PEM bundle that replaces the system store).
struct WbsEndpoint {
  std::string origin;
  std::optional<std::string> ca_file;
};

// "https://" and a host, optionally ":" and a port from 1 to 65535; nothing
// else (no user, path, query or fragment).
bool is_wbs_origin(std::string_view text);

// Nothing when an override has another form (or names no readable file).
std::optional<WbsEndpoint> configured_wbs_endpoint();

inline constexpr long kWbsRequestTimeoutSeconds = 20;
inline constexpr std::size_t kWbsMaxReplyBytes = 32 * 1024 * 1024;

// The HTTP client of one command: the transport and the origin.
class WbsClient {
 public:
  WbsClient(platform::HttpsClient transport, std::string origin)
      : transport_(std::move(transport)), origin_(std::move(origin)) {}
  platform::HttpsClient& transport() { return transport_; }
  const std::string& origin() const { return origin_; }

 private:
  platform::HttpsClient transport_;
  std::string origin_;
};

// Nothing when the client cannot be built (an endpoint of another form, no
// request handle).
std::optional<WbsClient> build_wbs_client();
std::optional<WbsClient> build_wbs_client(const WbsEndpoint& endpoint, long timeout_seconds = kWbsRequestTimeoutSeconds);

// application/x-www-form-urlencoded: A-Z a-z 0-9 and "*-._" kept, a space as
// "+", every other byte of the UTF-8 text as "%" and two upper-case
// hexadecimal digits.
void append_wbs_form_encoded(SecretText& out, std::string_view text);

struct WbsField {
  std::string_view key;
  std::string_view value;
};

// Reads one JSON value (surrounding white space allowed). A member repeated
// in an object keeps its last value; nesting deeper than json::kMaxNesting,
// invalid UTF-8 and anything after the value are refused.
std::optional<nlohmann::json> parse_wbs_reply(std::string_view body);

// Overwrites every string value of the tree (login replies hold tokens).
void wipe_wbs_json(nlohmann::json& value);

// One request: the origin, the path (beginning with "/") and the fields in
// the given order. A request that cannot be formed, sent or completed, or
// that ends with a status outside 200 to 299 (redirects included), is
// RemoteReadFailed; a body that is not one JSON value UnexpectedResponse.
std::expected<nlohmann::json, WbsSyncErrorCode> call_wbs_api(WbsClient& client, std::string_view path,
                                                             std::initializer_list<WbsField> fields);

// The login's result: both tokens go with every document request. Never
// stored; wiped when released.
struct WbsSession {
  SecretText app_token;
  SecretText token;
};

// "/app/auth" with company id, app key and secret, then "/login/login" with
// user name, password and the app token.
std::expected<WbsSession, WbsSyncErrorCode> authenticate_wbs_session(WbsClient& client,
                                                                     const WbsCredentials& credentials);

// The token `member` of a login reply, or AuthenticationFailed: an "error"
// that is the boolean true, or a non-blank string "error_msg", refuses; the
// member is looked for at the top, in "data" and in "result" (objects), the
// first string wins (other types are passed over) and must not be blank.
std::expected<SecretText, WbsSyncErrorCode> extract_wbs_response_token(const nlohmann::json& reply,
                                                                       std::string_view member);

}  // namespace vt
