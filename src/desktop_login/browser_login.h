// One browser login: the authorize address with its PKCE challenge and
// state, and the loopback listener that waits for the login service to send
// the browser back. The listener binds 127.0.0.1 only, answers only
// "GET /callback" with the right Host and state, and lives at most
// kBrowserLoginLimit; a request with a missing or wrong state is refused and
// ignored, so a stray local request cannot end the login.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shared/failure.h"
#include "shared/time.h"

namespace httplib {
class Server;
}

namespace vt {

inline constexpr std::chrono::seconds kBrowserLoginLimit{180};
inline constexpr std::string_view kDesktopClientId = "vantorine-desktop";

inline constexpr const char* kListenerStartFailedText =
    "Die lokale Anmeldeverbindung konnte nicht gestartet werden.";
inline constexpr const char* kLoginRejectedText = "Die Browser-Anmeldung wurde vom Anmeldedienst abgelehnt.";
inline constexpr const char* kLoginTimedOutText = "Die Browser-Anmeldung wurde nicht rechtzeitig abgeschlossen.";

// What the browser brought back: the authorization code with everything the
// web interface needs to exchange it, or only a terminal error.
struct LoginCallback {
  std::optional<std::string> code;
  std::optional<std::string> code_verifier;
  std::optional<std::string> redirect_uri;
  std::optional<std::string> token_endpoint;
  std::optional<std::string> error;
};

class BrowserLogin {
 public:
  // Binds the listener and starts its thread. `other_account` asks the login
  // page to offer another account.
  static Outcome<std::unique_ptr<BrowserLogin>> start(std::string_view origin, bool other_account);
  BrowserLogin(const BrowserLogin&) = delete;
  BrowserLogin& operator=(const BrowserLogin&) = delete;
  ~BrowserLogin();  // stops the listener and waits for its thread

  const std::string& authorize_url() const { return authorize_url_; }
  const std::string& redirect_uri() const { return redirect_uri_; }
  std::uint16_t port() const { return port_; }

  // The callback once it arrived; the time-out error once the limit passed
  // at `at`; otherwise nothing.
  std::optional<LoginCallback> result(SystemTime at) const;

  // Ends the listener (idempotent); waits for its thread.
  void stop();

 private:
  BrowserLogin() = default;
  void listen();
  bool limit_passed() const;

  std::string origin_;
  std::string verifier_;
  std::string state_;
  std::string redirect_uri_;
  std::string authorize_url_;
  std::uint16_t port_ = 0;
  SystemTime started_{};
  std::chrono::steady_clock::time_point started_steady_{};

  mutable std::mutex mutex_;
  std::optional<LoginCallback> callback_;  // under mutex_

  std::atomic<bool> stop_requested_{false};
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

// PKCE pieces, exposed for the tests of the login service and the listener.
std::string new_pkce_verifier();
std::string pkce_challenge(std::string_view verifier);
std::string percent_encode(std::string_view text);

}  // namespace vt
