// The browser login and the stored sign-in through vantorine-headless, as
// the web interface drives them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "fixtures/login_tokens.h"
#include "fixtures/temp_home.h"
#include "fixtures/headless_app.h"
#include "login_fixture.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

int port_of(const std::map<std::string, std::string>& query) {
  const std::string prefix = "http%3A%2F%2F127.0.0.1%3A";
  return std::stoi(query.at("redirect_uri").substr(prefix.size()));
}

TEST(HeadlessLogin, CallbackIsTakenOnceWithTheRightState) {
  testing::TempHome home;
  Headless app(home);
  auto opened = app.call("begin_desktop_login");
  ASSERT_TRUE(opened.contains("openUrl")) << opened.dump();
  EXPECT_EQ(app.line(), (Json{{"id", 1}, {"ok", nullptr}}));
  const auto query = testing::query_of(opened["openUrl"].get<std::string>());
  EXPECT_EQ(query.at("response_type"), "code");
  EXPECT_EQ(query.at("code_challenge").size(), 43u);
  const int port = port_of(query);

  EXPECT_TRUE(app.call("take_desktop_login_callback")["ok"].is_null());
  httplib::Client browser("127.0.0.1", port);
  auto wrong = browser.Get("/callback?code=abc&state=WRONG");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 400);
  EXPECT_TRUE(app.call("take_desktop_login_callback")["ok"].is_null());

  auto right = browser.Get(("/callback?code=abc&state=" + query.at("state")).c_str());
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 200);
  auto taken = app.call("take_desktop_login_callback");
  ASSERT_TRUE(taken.contains("ok")) << taken.dump();
  EXPECT_EQ(taken["ok"]["code"], "abc");
  EXPECT_EQ(taken["ok"]["codeVerifier"].get<std::string>().size(), 43u);
  EXPECT_TRUE(taken["ok"]["error"].is_null());
  EXPECT_TRUE(app.call("take_desktop_login_callback")["ok"].is_null());
  EXPECT_FALSE(testing::port_accepts(port));

  // The other-account variant, then cancel.
  auto other = app.call("begin_desktop_login_for_other_account");
  EXPECT_EQ(testing::query_of(other["openUrl"].get<std::string>()).at("prompt"), "select_account");
  app.line();
  const int other_port = port_of(testing::query_of(other["openUrl"].get<std::string>()));
  EXPECT_TRUE(app.call("cancel_desktop_login")["ok"].is_null());
  EXPECT_FALSE(testing::port_accepts(other_port));
  EXPECT_EQ(app.finish(), 0);

  // Nothing of the exchange reaches standard error.
  const std::string err = app.stderr_text();
  for (const auto& secret : {query.at("state"), query.at("code_challenge"), taken["ok"]["codeVerifier"].get<std::string>()}) {
    EXPECT_EQ(err.find(secret), std::string::npos);
  }
}

TEST(HeadlessLogin, SignInThroughTheCommandsAndTrace) {
  testing::TempHome home;
  Headless app(home);
  testing::TokenClaims claims;
  claims.user_id = "u1";
  claims.tenants = {testing::TokenTenant{"t1", "bookkeeper", {"read", "book"}, "Muster AG"}};
  const std::string token = testing::mint_token(claims);
  EXPECT_EQ(app.call("store_desktop_authorization", {{"input", {{"entitlement", token}, {"tenantId", "t1"}}}}),
            (Json{{"id", 1}, {"ok", nullptr}}));
  auto status = app.call("get_desktop_authorization_status")["ok"];
  EXPECT_EQ(status["valid"], true);
  EXPECT_EQ(status["role"], "bookkeeper");
  EXPECT_EQ(app.call("desktop_login_trace", {{"marker", "LOGIN a\nb"}}), (Json{{"id", 3}, {"ok", nullptr}}));
  EXPECT_EQ(app.call("end_local_desktop_session")["ok"], nullptr);
  EXPECT_EQ(app.call("get_desktop_authorization_status")["ok"]["valid"], false);
  EXPECT_EQ(app.finish(), 0);

  const std::string err = app.stderr_text();
  EXPECT_NE(err.find("\nLOGIN a b\n"), std::string::npos) << err;
  EXPECT_EQ(err.find(token), std::string::npos);
  // Build line between the login-state markers; status markers in order.
  const auto start = err.find("VANTORINE_STARTUP START desktop login state\nVANTORINE_DESKTOP build=");
  EXPECT_NE(start, std::string::npos) << err;
  const auto build = err.find("VANTORINE_DESKTOP build=");
  EXPECT_LT(build, err.find("VANTORINE_STARTUP END desktop login state"));
  std::size_t at = 0;
  for (const char* m : {"START authorization status", "START authorization load", "END authorization load",
                        "START authorization public key", "END authorization public key",
                        "START authorization signature verification", "Authorization done"}) {
    at = err.find(std::string("VANTORINE_STARTUP ") + m + "\n", at);
    ASSERT_NE(at, std::string::npos) << m;
  }
}

}  // namespace
}  // namespace vt
