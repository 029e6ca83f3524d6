#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "authorization/base64url.h"
#include "desktop_login/browser_login.h"
#include "desktop_login/login_commands.h"
#include "login_fixture.h"
#include "shared/bytes.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::query_of;

class BrowserLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = testing::make_app_state(home);
    ASSERT_TRUE(state->store.lock().has_value());
  }
  void TearDown() override { set_clock_for_tests({}); }

  // Begins a login and reads port, state and challenge from the opened URL.
  void begin(bool other_account = false) {
    auto r = other_account ? begin_desktop_login_for_other_account(shell, *state) : begin_desktop_login(shell, *state);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    ASSERT_FALSE(shell.urls.empty());
    url = shell.urls.back();
    query = query_of(url);
    const std::string prefix = "http%3A%2F%2F127.0.0.1%3A";
    const std::string redirect = query["redirect_uri"];
    ASSERT_EQ(redirect.rfind(prefix, 0), 0u) << redirect;
    port = std::stoi(redirect.substr(prefix.size()));
    ASSERT_EQ(redirect, prefix + std::to_string(port) + "%2Fcallback");
  }

  httplib::Result get(const std::string& target, const std::string& host = "") {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    httplib::Headers headers;
    if (!host.empty()) headers.emplace("Host", host);
    return client.Get(target.c_str(), headers);
  }

  std::optional<LoginCallback> take() {
    auto r = take_desktop_login_callback(*state);
    EXPECT_TRUE(r.has_value());
    return r ? *r : std::nullopt;
  }

  testing::TempHome home;
  std::unique_ptr<AppState> state;
  testing::RecordingShell shell;
  std::string url;
  std::map<std::string, std::string> query;
  int port = 0;
};

TEST_F(BrowserLoginTest, AuthorizeAddressCarriesPkceAndState) {
  begin();
  EXPECT_EQ(url.rfind(std::string(configured_login_origin()) + "/api/desktop/authorize?", 0), 0u) << url;
  EXPECT_EQ(query["response_type"], "code");
  EXPECT_EQ(query["client_id"], "vantorine-desktop");
  EXPECT_EQ(query["code_challenge_method"], "S256");
  EXPECT_EQ(query["code_challenge"].size(), 43u);
  EXPECT_EQ(query["state"].size(), 43u);
  EXPECT_EQ(query.count("prompt"), 0u);
  EXPECT_TRUE(testing::port_accepts(port));
  ASSERT_TRUE(cancel_desktop_login(*state).has_value());
}

TEST_F(BrowserLoginTest, OnlyTheRightStateOnTheRightHostEndsTheLogin) {
  begin();
  const std::string state_value = query["state"];
  EXPECT_FALSE(take().has_value());

  // Wrong, missing or repeated state, a foreign Host, another path or
  // method: refused and ignored.
  auto wrong = get("/callback?code=abc&state=WRONG");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 400);
  EXPECT_EQ(get("/callback?code=abc")->status, 400);
  EXPECT_EQ(get("/callback?code=abc&state=" + state_value + "&state=WRONG")->status, 400);
  EXPECT_EQ(get("/callback?code=abc&state=WRONG&state=" + state_value)->status, 400);
  EXPECT_EQ(get("/callback?code=abc&state=" + state_value, "evil.example:" + std::to_string(port))->status, 400);
  EXPECT_EQ(get("/callback?code=abc&state=" + state_value, "localhost:" + std::to_string(port))->status, 400);
  EXPECT_EQ(get("/other?code=abc&state=" + state_value)->status, 404);
  {
    httplib::Client client("127.0.0.1", port);
    auto posted = client.Post(("/callback?code=abc&state=" + state_value).c_str(), "", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_NE(posted->status, 200);
  }
  EXPECT_FALSE(take().has_value());
  EXPECT_TRUE(testing::port_accepts(port));

  auto right = get("/callback?code=abc&state=" + state_value);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 200);
  EXPECT_NE(right->body.find("Anmeldung abgeschlossen."), std::string::npos);
  EXPECT_EQ(right->body.find("<script"), std::string::npos);

  auto callback = take();
  ASSERT_TRUE(callback.has_value());
  EXPECT_EQ(callback->code, std::optional<std::string>("abc"));
  ASSERT_TRUE(callback->code_verifier.has_value());
  EXPECT_EQ(callback->code_verifier->size(), 43u);
  EXPECT_EQ(pkce_challenge(*callback->code_verifier), query["code_challenge"]);
  EXPECT_EQ(base64url_encode(sha256(as_bytes(*callback->code_verifier))), query["code_challenge"]);
  EXPECT_EQ(callback->redirect_uri, "http://127.0.0.1:" + std::to_string(port) + "/callback");
  EXPECT_EQ(callback->token_endpoint, std::string(configured_login_origin()) + "/api/desktop/token");
  EXPECT_FALSE(callback->error.has_value());

  Json written = *callback;
  std::vector<std::string> keys;
  for (const auto& item : written.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "codeVerifier", "redirectUri", "tokenEndpoint", "error"}));
  EXPECT_TRUE(written["error"].is_null());

  // Consumed: the next take has nothing and the listener is gone.
  EXPECT_FALSE(take().has_value());
  EXPECT_FALSE(testing::port_accepts(port));
}

TEST_F(BrowserLoginTest, RefusalOfTheLoginServiceIsATerminalError) {
  begin();
  auto r = get("/callback?error=access_denied&state=" + query["state"]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("Anmeldung fehlgeschlagen."), std::string::npos);
  auto callback = take();
  ASSERT_TRUE(callback.has_value());
  EXPECT_FALSE(callback->code.has_value());
  EXPECT_FALSE(callback->code_verifier.has_value());
  EXPECT_EQ(callback->error, std::optional<std::string>("Die Browser-Anmeldung wurde vom Anmeldedienst abgelehnt."));
  EXPECT_FALSE(take().has_value());
}

TEST_F(BrowserLoginTest, LoginEndsAfterTheTimeLimit) {
  const SystemTime start = now();
  set_clock_for_tests([start] { return start; });
  begin();
  set_clock_for_tests([start] { return start + std::chrono::seconds(179); });
  EXPECT_FALSE(take().has_value());
  set_clock_for_tests([start] { return start + std::chrono::seconds(180); });
  auto callback = take();
  ASSERT_TRUE(callback.has_value());
  EXPECT_FALSE(callback->code.has_value());
  EXPECT_EQ(callback->error, std::optional<std::string>("Die Browser-Anmeldung wurde nicht rechtzeitig abgeschlossen."));
  EXPECT_FALSE(testing::port_accepts(port));
  EXPECT_FALSE(take().has_value());
}

TEST_F(BrowserLoginTest, CancelAndNewBeginEndTheRunningListener) {
  EXPECT_TRUE(cancel_desktop_login(*state).has_value());  // nothing running

  begin();
  const int first_port = port;
  const std::string first_state = query["state"];
  begin(true);
  EXPECT_EQ(query["prompt"], "select_account");
  EXPECT_NE(query["state"], first_state);
  EXPECT_FALSE(testing::port_accepts(first_port));
  EXPECT_TRUE(testing::port_accepts(port));

  ASSERT_TRUE(cancel_desktop_login(*state).has_value());
  EXPECT_FALSE(testing::port_accepts(port));
  EXPECT_FALSE(take().has_value());
}

// Another process that binds the listener's port with SO_REUSEPORT would be
// handed part of the connections, among them perhaps the browser's return.
TEST_F(BrowserLoginTest, NoOtherSocketCanJoinTheListenersPort) {
  begin();
  for (const bool reuse_port : {true, false}) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, reuse_port ? SO_REUSEPORT : SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int bound = ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(sock);
    EXPECT_EQ(bound, -1) << (reuse_port ? "SO_REUSEPORT" : "SO_REUSEADDR");
    EXPECT_EQ(error, EADDRINUSE);
  }
  EXPECT_TRUE(testing::port_accepts(port));
}

TEST_F(BrowserLoginTest, BrowserThatCannotOpenLeavesNoLoginRunning) {
  shell.opens = false;
  auto r = begin_desktop_login(shell, *state);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Der Browser für die Desktop-Anmeldung konnte nicht geöffnet werden.");
  auto redirect = query_of(shell.urls.at(0))["redirect_uri"];
  port = std::stoi(redirect.substr(std::string("http%3A%2F%2F127.0.0.1%3A").size()));
  EXPECT_FALSE(testing::port_accepts(port));
  auto login = state->login.lock();
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ((*login)->pending, nullptr);
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(percent_encode("http://127.0.0.1:5/callback"), "http%3A%2F%2F127.0.0.1%3A5%2Fcallback");
  EXPECT_EQ(percent_encode("a b&c=d~_-."), "a%20b%26c%3Dd~_-.");
  EXPECT_EQ(percent_encode("ä"), "%C3%A4");
}

}  // namespace
}  // namespace vt
