#include "wbs/wbs_api.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "shared/json_strict.h"
#include "wbs_settings.h"

namespace vt {
namespace {

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}
bool is_alnum(char c) { return is_host_char(c) && c != '.' && c != '-'; }

bool readable_file(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, R_OK) == 0;
}

// The DOM of one reply, refusing nesting deeper than the strict reader's cap:
// the sanitiser, the canonical writer and the detail view walk the tree
// recursively.
class CappedDom : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

 public:
  explicit CappedDom(nlohmann::json& root) : Base(root, false) {}
  bool start_object(std::size_t n) { return ++depth_ <= json::kMaxNesting && Base::start_object(n); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t n) { return ++depth_ <= json::kMaxNesting && Base::start_array(n); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  std::size_t depth_ = 0;
};

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool is_wbs_origin(std::string_view text) {
  constexpr std::string_view kScheme = "https://";
  if (!text.starts_with(kScheme)) return false;
  text.remove_prefix(kScheme.size());
  const auto colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (host.empty() || !is_alnum(host.front()) || !is_alnum(host.back())) return false;
  for (char c : host) {
    if (!is_host_char(c)) return false;
  }
  if (colon == std::string_view::npos) return true;
  const std::string_view port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.front() == '0') return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

std::optional<WbsEndpoint> configured_wbs_endpoint() {
  WbsEndpoint endpoint{VANTORINE_WBS_ORIGIN, std::nullopt};
#if VANTORINE_WBS_TEST_OVERRIDES
  if (const char* origin = std::getenv("VANTORINE_WBS_ORIGIN")) endpoint.origin = origin;
  if (const char* ca_file = std::getenv("VANTORINE_WBS_CA_FILE")) {
    if (!readable_file(ca_file)) return std::nullopt;
    endpoint.ca_file = ca_file;
  }
#endif
  if (!is_wbs_origin(endpoint.origin)) return std::nullopt;
  return endpoint;
}

std::optional<WbsClient> build_wbs_client(const WbsEndpoint& endpoint, long timeout_seconds) {
  if (!is_wbs_origin(endpoint.origin)) return std::nullopt;
  platform::HttpsClientSettings settings;
  settings.ca_file = endpoint.ca_file;
  settings.timeout_seconds = timeout_seconds;
  settings.max_body_bytes = kWbsMaxReplyBytes;
  auto transport = platform::HttpsClient::create(std::move(settings));
  if (!transport) return std::nullopt;
  return WbsClient(std::move(*transport), endpoint.origin);
}

std::optional<WbsClient> build_wbs_client() {
  auto endpoint = configured_wbs_endpoint();
  if (!endpoint) return std::nullopt;
  return build_wbs_client(*endpoint);
}

void append_wbs_form_encoded(SecretText& out, std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
}

std::optional<nlohmann::json> parse_wbs_reply(std::string_view body) {
  nlohmann::json root;
  CappedDom dom(root);
  const bool parsed = nlohmann::json::sax_parse(body, &dom, nlohmann::json::input_format_t::json, true);
  if (!parsed || dom.is_errored()) {
    wipe_wbs_json(root);
    return std::nullopt;
  }
  return root;
}

void wipe_wbs_json(nlohmann::json& value) {
  if (value.is_string()) {
    wipe_string(value.get_ref<std::string&>());
  } else if (value.is_object() || value.is_array()) {
    for (auto& element : value) wipe_wbs_json(element);
  }
}

std::expected<nlohmann::json, WbsSyncErrorCode> call_wbs_api(WbsClient& client, std::string_view path,
                                                             std::initializer_list<WbsField> fields) {
  if (!path.starts_with('/')) return std::unexpected(WbsSyncErrorCode::RemoteReadFailed);
  SecretText url;
  std::size_t length = client.origin().size() + path.size() + 1;
  for (const auto& f : fields) length += 3 * (f.key.size() + f.value.size()) + 2;
  url.reserve(length);
  url.append(client.origin());
  url.append(path);
  char separator = '?';
  for (const auto& f : fields) {
    url.push_back(separator);
    separator = '&';
    append_wbs_form_encoded(url, f.key);
    url.push_back('=');
    append_wbs_form_encoded(url, f.value);
  }
  auto reply = client.transport().get(url.c_str());
  url.clear();
  if (!reply) return std::unexpected(WbsSyncErrorCode::RemoteReadFailed);
  if (reply->status < 200 || reply->status > 299) return std::unexpected(WbsSyncErrorCode::RemoteReadFailed);
  auto value = parse_wbs_reply(as_chars(reply->body.view()));
  if (!value) return std::unexpected(WbsSyncErrorCode::UnexpectedResponse);
  return std::move(*value);
}

std::expected<SecretText, WbsSyncErrorCode> extract_wbs_response_token(const nlohmann::json& reply,
                                                                       std::string_view member) {
  const auto refused = std::unexpected(WbsSyncErrorCode::AuthenticationFailed);
  if (!reply.is_object()) return refused;
  if (auto error = reply.find("error"); error != reply.end() && error->is_boolean() && error->get<bool>()) {
    return refused;
  }
  if (auto message = reply.find("error_msg");
      message != reply.end() && message->is_string() && !is_wbs_blank(message->get_ref<const std::string&>())) {
    return refused;
  }
  const nlohmann::json* places[3] = {&reply, nullptr, nullptr};
  if (auto data = reply.find("data"); data != reply.end() && data->is_object()) places[1] = &*data;
  if (auto result = reply.find("result"); result != reply.end() && result->is_object()) places[2] = &*result;
  const std::string key(member);
  for (const nlohmann::json* place : places) {
    if (place == nullptr) continue;
    auto found = place->find(key);
    if (found == place->end() || !found->is_string()) continue;
    const auto& token = found->get_ref<const std::string&>();
    if (is_wbs_blank(token)) return refused;
    return SecretText(token);
  }
  return refused;
}

std::expected<WbsSession, WbsSyncErrorCode> authenticate_wbs_session(WbsClient& client,
                                                                     const WbsCredentials& credentials) {
  WbsSession session;
  {
    auto reply = call_wbs_api(client, "/app/auth",
                              {{"company_id", credentials.company_id.view()},
                               {"key", credentials.app_key.view()},
                               {"secret", credentials.app_secret.view()}});
    if (!reply) return std::unexpected(reply.error());
    auto app_token = extract_wbs_response_token(*reply, "app_token");
    wipe_wbs_json(*reply);
    if (!app_token) return std::unexpected(app_token.error());
    session.app_token = std::move(*app_token);
  }
  auto reply = call_wbs_api(client, "/login/login",
                            {{"username", credentials.username.view()},
                             {"password", credentials.password.view()},
                             {"app_token", session.app_token.view()}});
  if (!reply) return std::unexpected(reply.error());
  auto token = extract_wbs_response_token(*reply, "token");
  wipe_wbs_json(*reply);
  if (!token) return std::unexpected(token.error());
  session.token = std::move(*token);
  return session;
}

}  // namespace vt
