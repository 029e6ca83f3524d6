// The whole sign-in without a browser: the headless program opens the
// authorize page of the development login service, the test plays the
// browser (form, redirect to the loopback listener) and the web interface
// (token exchange, storing), and the status turns valid.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "authorization/base64url.h"
#include "config/login_settings.h"
#include "fixtures/headless_app.h"
#include "login_fixture.h"
#include "shared/bytes.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

class DevLoginService {
 public:
  DevLoginService() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string path = std::string(VANTORINE_BINARY_DIR) + "/tools/vantorine-dev-login";
    std::string port_flag = "--port", port_value = "0";
    char* argv[] = {path.data(), port_flag.data(), port_value.data(), nullptr};
    if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.rfind(prefix, 0) == 0) port = std::stoi(line.substr(prefix.size()));
  }
  ~DevLoginService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  int port = 0;

 private:
  pid_t pid_ = -1;
};

std::string path_and_query(const std::string& url) {
  const auto scheme = url.find("://");
  return url.substr(url.find('/', scheme + 3));
}

class DevLoginFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Release builds have no development tools.
    if (!std::filesystem::exists(std::string(VANTORINE_BINARY_DIR) + "/tools/vantorine-dev-login")) {
      GTEST_SKIP() << "vantorine-dev-login is not built";
    }
    ASSERT_GT(service.port, 0) << "development login service did not start";
  }

  // Begins the login and fills in the authorize form; the location the
  // service sends the browser to.
  std::string approve(testing::Headless& app, const httplib::Params& choice) {
    auto opened = app.call("begin_desktop_login");
    EXPECT_TRUE(opened.contains("openUrl")) << opened.dump();
    app.line();
    const std::string target = path_and_query(opened["openUrl"].get<std::string>());
    httplib::Client login("127.0.0.1", service.port);
    auto page = login.Get(target.c_str());
    EXPECT_TRUE(page && page->status == 200);
    if (!page) return "";
    EXPECT_NE(page->body.find("Vantorine Anmeldung"), std::string::npos);
    httplib::Params form = choice;
    for (const auto& [k, v] : testing::query_of(opened["openUrl"].get<std::string>())) {
      form.emplace(k, httplib::detail::decode_url(v, true));
    }
    auto decided = login.Post("/api/desktop/authorize", form);
    EXPECT_TRUE(decided && decided->status == 302);
    return decided ? decided->get_header_value("Location") : "";
  }

  Json exchange(const Json& callback, const std::string& verifier) {
    httplib::Client login("127.0.0.1", service.port);
    Json body = {{"grant_type", "authorization_code"},
                 {"code", callback["code"]},
                 {"code_verifier", verifier},
                 {"redirect_uri", callback["redirectUri"]},
                 {"client_id", "vantorine-desktop"}};
    auto r = login.Post("/api/desktop/token", body.dump(), "application/json");
    if (!r) return Json();
    return Json{{"status", r->status}, {"body", Json::parse(r->body, nullptr, false)}};
  }

  testing::TempHome home;
  DevLoginService service;
};

TEST_F(DevLoginFlowTest, NewUserSignsInThroughTheDevelopmentService) {
  testing::Headless app(home);
  const std::string location = approve(app, {{"decision", "approve"},
                                             {"user", "beat.beispiel"},
                                             {"tenant_id", "mandant-7"},
                                             {"display_name", "Beispiel GmbH"},
                                             {"more_tenants", "mandant-8"},
                                             {"role", "admin"},
                                             {"permission", "read"},
                                             {"permission", "close"}});
  ASSERT_EQ(location.rfind("http://127.0.0.1:", 0), 0u) << location;
  const int port = std::stoi(location.substr(17));
  httplib::Client browser("127.0.0.1", port);
  auto back = browser.Get(path_and_query(location).c_str());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 200);

  auto callback = app.call("take_desktop_login_callback")["ok"];
  ASSERT_TRUE(callback.is_object()) << callback.dump();
  EXPECT_EQ(callback["tokenEndpoint"], std::string(configured_login_origin()) + "/api/desktop/token");

  // A wrong verifier is refused, and the code is used up by the attempt.
  auto wrong = exchange(callback, std::string(43, 'A'));
  EXPECT_EQ(wrong["status"], 400);
  EXPECT_EQ(wrong["body"]["message"], "Der PKCE-Nachweis stimmt nicht.");
  auto again = exchange(callback, callback["codeVerifier"].get<std::string>());
  EXPECT_EQ(again["status"], 400);
  EXPECT_EQ(again["body"]["message"], "Der Anmeldecode ist unbekannt oder abgelaufen.");
  app.finish();
}

TEST_F(DevLoginFlowTest, ExchangedTokenIsAcceptedByTheProgram) {
  testing::Headless app(home);
  const std::string location = approve(app, {{"decision", "approve"},
                                             {"user", "anna.muster"},
                                             {"tenant_id", "mandant-1"},
                                             {"display_name", "Muster AG"},
                                             {"role", "bookkeeper"},
                                             {"permission", "read"},
                                             {"permission", "book"}});
  httplib::Client browser("127.0.0.1", std::stoi(location.substr(17)));
  ASSERT_TRUE(browser.Get(path_and_query(location).c_str()));
  auto callback = app.call("take_desktop_login_callback")["ok"];
  ASSERT_TRUE(callback.is_object());
  auto exchanged = exchange(callback, callback["codeVerifier"].get<std::string>());
  ASSERT_EQ(exchanged["status"], 200) << exchanged.dump();
  EXPECT_EQ(exchanged["body"]["tenantId"], "mandant-1");

  EXPECT_TRUE(app.call("store_desktop_authorization", {{"input", exchanged["body"]}})["ok"].is_null());
  auto status = app.call("get_desktop_authorization_status")["ok"];
  EXPECT_EQ(status["valid"], true) << status.dump();
  EXPECT_EQ(status["userId"], "anna.muster");
  EXPECT_EQ(status["tenantId"], "mandant-1");
  EXPECT_EQ(status["role"], "bookkeeper");
  EXPECT_EQ(app.call("get_effective_desktop_access")["ok"]["accountingPermissions"], Json::array({"read", "book"}));
  app.finish();
}

TEST_F(DevLoginFlowTest, DeniedLoginEndsWithTheTerminalError) {
  testing::Headless app(home);
  const std::string location = approve(app, {{"decision", "deny"}});
  ASSERT_NE(location.find("error=access_denied"), std::string::npos) << location;
  httplib::Client browser("127.0.0.1", std::stoi(location.substr(17)));
  ASSERT_TRUE(browser.Get(path_and_query(location).c_str()));
  auto callback = app.call("take_desktop_login_callback")["ok"];
  EXPECT_EQ(callback["error"], "Die Browser-Anmeldung wurde vom Anmeldedienst abgelehnt.");
  EXPECT_TRUE(callback["code"].is_null());
  app.finish();
}

TEST_F(DevLoginFlowTest, AuthorizePageRefusesForeignRedirects) {
  httplib::Client login("127.0.0.1", service.port);
  const std::string challenge(43, 'c');
  for (const std::string redirect : {"https://evil.example/callback", "http://127.0.0.1:80/other",
                                     "http://127.0.0.1.evil.example:80/callback"}) {
    const std::string target = "/api/desktop/authorize?response_type=code&client_id=vantorine-desktop&redirect_uri=" +
                               httplib::detail::encode_query_param(redirect) + "&code_challenge=" + challenge +
                               "&code_challenge_method=S256&state=s";
    auto r = login.Get(target.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << redirect;
  }
  auto plain = login.Get(("/api/desktop/authorize?response_type=code&client_id=vantorine-desktop&redirect_uri=" +
                          httplib::detail::encode_query_param("http://127.0.0.1:5/callback") + "&code_challenge=" +
                          challenge + "&code_challenge_method=plain&state=s")
                             .c_str());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 400);
}

}  // namespace
}  // namespace vt
