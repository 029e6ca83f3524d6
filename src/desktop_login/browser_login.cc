#include "desktop_login/browser_login.h"

#include <httplib.h>
#include <sodium.h>

#include <array>
#include <functional>
#include <utility>

#include "authorization/base64url.h"
#include "platform/random.h"
#include "shared/bytes.h"

namespace vt {

namespace {

constexpr const char* kCallbackPath = "/callback";

constexpr const char* kDonePage =
    "<!DOCTYPE html><html lang=\"de-CH\"><head><meta charset=\"utf-8\"><title>Vantorine</title></head>"
    "<body><p>Anmeldung abgeschlossen. Sie können dieses Fenster schliessen.</p></body></html>";
constexpr const char* kFailedPage =
    "<!DOCTYPE html><html lang=\"de-CH\"><head><meta charset=\"utf-8\"><title>Vantorine</title></head>"
    "<body><p>Anmeldung fehlgeschlagen. Bitte kehren Sie zu Vantorine zurück.</p></body></html>";

std::string random_token() {
  std::array<std::uint8_t, 32> bytes{};
  platform::fill_random(bytes);
  std::string out = base64url_encode(bytes);
  wipe(bytes.data(), bytes.size());
  return out;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Requests are handled on the listener's own thread, one connection at a
// time; the idle callback, run between connections, ends the listener when
// asked to or when the time limit passed.
class InlineQueue : public httplib::TaskQueue {
 public:
  explicit InlineQueue(std::function<void()> idle) : idle_(std::move(idle)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
  void on_idle() override { idle_(); }

 private:
  std::function<void()> idle_;
};

}  // namespace

std::string new_pkce_verifier() { return random_token(); }

std::string pkce_challenge(std::string_view verifier) { return base64url_encode(sha256(as_bytes(verifier))); }

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

Outcome<std::unique_ptr<BrowserLogin>> BrowserLogin::start(std::string_view origin, bool other_account) {
  std::unique_ptr<BrowserLogin> login(new BrowserLogin());
  login->origin_ = std::string(origin);
  login->verifier_ = new_pkce_verifier();
  login->state_ = random_token();
  login->started_ = now();
  login->started_steady_ = std::chrono::steady_clock::now();

  auto server = std::make_unique<httplib::Server>();
  BrowserLogin* self = login.get();
  server->new_task_queue = [self] { return new InlineQueue([self] { self->listen(); }); };
  server->set_keep_alive_max_count(1);
  server->set_read_timeout(2, 0);
  server->set_write_timeout(2, 0);
  server->set_idle_interval(0, 200000);
  server->set_payload_max_length(4096);
  // The HTTP library's default options set SO_REUSEPORT, which lets any
  // other process of this user bind the listener's port as well and take
  // part of its connections: the browser's return could reach that process
  // instead. The listener's port is its own.
  server->set_socket_options([](socket_t) {});

  server->Get(kCallbackPath, [self](const httplib::Request& request, httplib::Response& response) {
    const std::string expected_host = "127.0.0.1:" + std::to_string(self->port_);
    const bool host_ok = request.get_header_value_count("Host") == 1 && request.get_header_value("Host") == expected_host;
    const bool state_ok = request.get_param_value_count("state") == 1 &&
                          equal_in_constant_time(request.get_param_value("state"), self->state_);
    std::lock_guard lock(self->mutex_);
    if (!host_ok || !state_ok || self->callback_ || self->stop_requested_) {
      response.status = 400;
      response.set_content(kFailedPage, "text/html; charset=utf-8");
      return;
    }
    LoginCallback callback;
    const std::string code = request.get_param_value_count("code") == 1 ? request.get_param_value("code") : "";
    if (!code.empty() && !request.has_param("error")) {
      callback.code = code;
      callback.code_verifier = self->verifier_;
      callback.redirect_uri = self->redirect_uri_;
      callback.token_endpoint = self->origin_ + "/api/desktop/token";
      response.set_content(kDonePage, "text/html; charset=utf-8");
    } else {
      callback.error = kLoginRejectedText;
      response.set_content(kFailedPage, "text/html; charset=utf-8");
    }
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    self->callback_ = std::move(callback);
    // One callback per login: the listening socket closes now; this
    // connection still gets its answer.
    self->stop_requested_ = true;
  });

  const int port = server->bind_to_any_port("127.0.0.1");
  if (port <= 0 || port > 65535) return std::unexpected(Failure::refused(kListenerStartFailedText));
  login->port_ = static_cast<std::uint16_t>(port);
  login->redirect_uri_ = "http://127.0.0.1:" + std::to_string(port) + kCallbackPath;
  login->authorize_url_ = login->origin_ + "/api/desktop/authorize?response_type=code&client_id=" +
                          std::string(kDesktopClientId) + "&redirect_uri=" + percent_encode(login->redirect_uri_) +
                          "&code_challenge=" + pkce_challenge(login->verifier_) +
                          "&code_challenge_method=S256&state=" + login->state_;
  if (other_account) login->authorize_url_ += "&prompt=select_account";

  login->server_ = std::move(server);
  try {
    login->thread_ = std::thread([self] { self->server_->listen_after_bind(); });
  } catch (...) {
    return std::unexpected(Failure::refused(kListenerStartFailedText));
  }
  return login;
}

// Runs on the listener thread between connections.
void BrowserLogin::listen() {
  if (stop_requested_ || limit_passed()) server_->stop();
}

bool BrowserLogin::limit_passed() const {
  return std::chrono::steady_clock::now() - started_steady_ >= kBrowserLoginLimit ||
         now() - started_ >= kBrowserLoginLimit;
}

std::optional<LoginCallback> BrowserLogin::result(SystemTime at) const {
  {
    std::lock_guard lock(mutex_);
    if (callback_) return callback_;
  }
  if (at - started_ >= kBrowserLoginLimit ||
      std::chrono::steady_clock::now() - started_steady_ >= kBrowserLoginLimit) {
    LoginCallback timed_out;
    timed_out.error = kLoginTimedOutText;
    return timed_out;
  }
  return std::nullopt;
}

void BrowserLogin::stop() {
  stop_requested_ = true;
  if (thread_.joinable()) thread_.join();
}

BrowserLogin::~BrowserLogin() {
  stop();
  wipe(verifier_.data(), verifier_.size());
  wipe(state_.data(), state_.size());
}

}  // namespace vt
