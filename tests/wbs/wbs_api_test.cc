// The wire side of the WBS connection: the form encoder, the token rules of
// the login replies, and one request or login against the stand-in service
// for each way a request fails.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/wbs_fake_service.h"
#include "shared/json_strict.h"
#include "wbs/wbs_api.h"

namespace vt {
namespace {

using testing::WbsFakeReply;
using testing::WbsFakeService;

std::string encoded(std::string_view text) {
  SecretText out;
  append_wbs_form_encoded(out, text);
  return std::string(out.view());
}

TEST(WbsFormEncoding, KeepsTheUnreservedFewAndEscapesTheRest) {
  struct Case {
    const char* text;
    const char* form;
  };
  const Case cases[] = {
      {"Sécret 1", "S%C3%A9cret+1"},
      {"~", "%7E"},
      {"&", "%26"},
      {"=", "%3D"},
      {"+", "%2B"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a/b?c#d%", "a%2Fb%3Fc%23d%25"},
      {"  ", "++"},
      {"\n", "%0A"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(encoded(c.text), c.form) << c.text;
}

TEST(WbsOrigin, OnlySchemeHostAndPort) {
  for (const char* ok : {"https://wbs.example.ch", "https://127.0.0.1:47616", "https://a:1", "https://h-1.x:65535"}) {
    EXPECT_TRUE(is_wbs_origin(ok)) << ok;
  }
  for (const char* bad : {"http://wbs.example.ch", "https://", "https://wbs.example.ch/", "https://h:0",
                          "https://h:65536", "https://h:080", "https://user@h", "https://h?x=1", "https://-h",
                          "https://h.", "https://h:", " https://h", "https://h:1 "}) {
    EXPECT_FALSE(is_wbs_origin(bad)) << bad;
  }
}

std::string token_of(const std::string& reply, const char* member = "app_token") {
  auto value = parse_wbs_reply(reply);
  if (!value) return "<not json>";
  auto token = extract_wbs_response_token(*value, member);
  return token ? std::string(token->view()) : "<refused>";
}

TEST(WbsLoginReply, TokenRules) {
  struct Case {
    const char* reply;
    const char* token;
  };
  const Case cases[] = {
      {R"({"error":false,"app_token":"t1"})", "t1"},
      {R"({"error":"true","app_token":"t1"})", "t1"},
      {R"({"error":true,"app_token":"t1"})", "<refused>"},
      {R"({"error_msg":"   ","app_token":"t1"})", "t1"},
      {R"({"error_msg":"gesperrt","app_token":"t1"})", "<refused>"},
      {R"({"error_msg":5,"app_token":"t1"})", "t1"},
      {R"({"data":{"app_token":"d1"}})", "d1"},
      {R"({"result":{"app_token":"r1"}})", "r1"},
      {R"({"data":{"app_token":"d1"},"result":{"app_token":"r1"}})", "d1"},
      {R"({"app_token":" ","data":{"app_token":"d1"}})", "<refused>"},
      {R"({"app_token":7,"data":{"app_token":"d1"}})", "d1"},
      {R"({"app_token":null,"data":"x","result":{"app_token":"r1"}})", "r1"},
      {R"({"app_token":"  t 1 "})", "  t 1 "},
      {R"({"app_token":"a","app_token":"b"})", "b"},
      {R"({"token":"t"})", "<refused>"},
      {R"(["app_token"])", "<refused>"},
      {R"("app_token")", "<refused>"},
      {R"({})", "<refused>"},
  };
  for (const auto& c : cases) EXPECT_EQ(token_of(c.reply), c.token) << c.reply;
}

TEST(WbsReplyReader, OneValueWithinTheNestingCap) {
  EXPECT_TRUE(parse_wbs_reply("  {\"a\":[1,2.5,\"x\"]}\n"));
  EXPECT_FALSE(parse_wbs_reply("{\"a\":1} x"));
  EXPECT_FALSE(parse_wbs_reply(""));
  EXPECT_FALSE(parse_wbs_reply("<html>"));
  EXPECT_FALSE(parse_wbs_reply("\"\xC3\x28\""));
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_wbs_reply(nested(json::kMaxNesting)));
  EXPECT_FALSE(parse_wbs_reply(nested(json::kMaxNesting + 1)));
}

class WbsRequestTest : public ::testing::Test {
 protected:
  WbsClient client() {
    auto c = build_wbs_client(WbsEndpoint{fake_.origin(), WbsFakeService::ca_file()});
    EXPECT_TRUE(c);
    return std::move(*c);
  }
  std::expected<nlohmann::json, WbsSyncErrorCode> call(WbsClient& c, std::string_view path = "/BillingDocs/getBill") {
    return call_wbs_api(c, path, {{"id", "7"}});
  }
  static WbsCredentials credentials(const testing::WbsFakeAccount& a) {
    return WbsCredentials{SecretText(a.company_id), SecretText(a.app_key), SecretText(a.app_secret),
                          SecretText(a.username), SecretText(a.password)};
  }
  WbsFakeService fake_;
};

TEST_F(WbsRequestTest, EachFailureOfARequestHasItsKind) {
  struct Case {
    const char* name;
    WbsFakeReply reply;
    WbsSyncErrorCode kind;
  };
  std::vector<Case> cases;
  cases.push_back({"404", WbsFakeReply::of(404, "{}"), WbsSyncErrorCode::RemoteReadFailed});
  cases.push_back({"401", WbsFakeReply::of(401, R"({"token":"x"})"), WbsSyncErrorCode::RemoteReadFailed});
  cases.push_back({"500", WbsFakeReply::of(500, "{}"), WbsSyncErrorCode::RemoteReadFailed});
  cases.push_back({"204 no body", WbsFakeReply::of(204, ""), WbsSyncErrorCode::UnexpectedResponse});
  cases.push_back({"not json", WbsFakeReply::of(200, "<html>Wartung</html>"), WbsSyncErrorCode::UnexpectedResponse});
  cases.push_back({"too deep",
                   WbsFakeReply::of(200, std::string(129, '[') + std::string(129, ']')),
                   WbsSyncErrorCode::UnexpectedResponse});
  cases.push_back({"too large",
                   WbsFakeReply::of(200, "\"" + std::string(kWbsMaxReplyBytes, 'a') + "\""),
                   WbsSyncErrorCode::RemoteReadFailed});
  cases.push_back({"dropped", WbsFakeReply::of(200, "{}").dropped(), WbsSyncErrorCode::RemoteReadFailed});
  auto c = client();
  for (auto& k : cases) {
    fake_.script("/BillingDocs/getBill", k.reply);
    auto answer = call(c);
    ASSERT_FALSE(answer) << k.name;
    EXPECT_EQ(answer.error(), k.kind) << k.name;
  }
  // After all of them the same client still works.
  fake_.script("/BillingDocs/getBill", WbsFakeReply::of(200, R"( {"bill":{"nr":"1"}} )"));
  auto ok = call(c);
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["bill"]["nr"], "1");
}

TEST_F(WbsRequestTest, SendsTheFieldsInOrderFormEncoded) {
  auto c = client();
  fake_.script("/BillingDocs/search", WbsFakeReply::of(200, "{}"));
  ASSERT_TRUE(call_wbs_api(c, "/BillingDocs/search", {{"app_token", "a b"}, {"token", "ä&="}, {"type", "all"}}));
  const auto log = fake_.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/BillingDocs/search");
  EXPECT_EQ(log[0].query, "app_token=a+b&token=%C3%A4%26%3D&type=all");
}

TEST_F(WbsRequestTest, ARedirectIsNotFollowed) {
  auto c = client();
  fake_.script("/BillingDocs/getBill", WbsFakeReply::of(302, "{}").redirected(fake_.origin() + "/elsewhere"));
  auto answer = call(c);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), WbsSyncErrorCode::RemoteReadFailed);
  EXPECT_EQ(fake_.paths(), std::vector<std::string>{"/BillingDocs/getBill"});
}

TEST_F(WbsRequestTest, AServiceWithAnUntrustedCertificateHearsNothing) {
  WbsFakeService untrusted(WbsFakeService::Certificate::Untrusted);
  auto c = build_wbs_client(WbsEndpoint{untrusted.origin(), WbsFakeService::ca_file()});
  ASSERT_TRUE(c);
  auto answer = call(*c);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), WbsSyncErrorCode::RemoteReadFailed);
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(WbsRequestTest, NoServiceIsRemoteReadFailed) {
  int port = 0;
  {
    WbsFakeService gone;
    port = gone.port();
  }
  auto c = build_wbs_client(WbsEndpoint{"https://127.0.0.1:" + std::to_string(port), WbsFakeService::ca_file()});
  ASSERT_TRUE(c);
  auto answer = call(*c);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), WbsSyncErrorCode::RemoteReadFailed);
}

TEST_F(WbsRequestTest, LoginTakesBothTokensAndJudgesEachReply) {
  const auto account = fake_.account();
  {
    auto c = client();
    auto session = authenticate_wbs_session(c, credentials(account));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->app_token.view(), account.app_token);
    EXPECT_EQ(session->token.view(), account.token);
  }
  EXPECT_EQ(fake_.paths(), (std::vector<std::string>{"/app/auth", "/login/login"}));
  const auto log = fake_.requests();
  EXPECT_EQ(log[0].query, "company_id=firma-7&key=app-key-7&secret=app-secret-7");
  EXPECT_EQ(log[1].query, "username=anna.muster&password=Passwort+7&app_token=fake-app-token");

  struct Case {
    const char* name;
    const char* path;
    WbsFakeReply reply;
    WbsSyncErrorCode kind;
    std::size_t requests;
  };
  const Case cases[] = {
      {"app refused", "/app/auth", WbsFakeReply::of(200, R"({"error":true,"app_token":"x"})"), WbsSyncErrorCode::AuthenticationFailed, 1},
      {"app 401", "/app/auth", WbsFakeReply::of(401, "{}"), WbsSyncErrorCode::RemoteReadFailed, 1},
      {"app not json", "/app/auth", WbsFakeReply::of(200, "nein"), WbsSyncErrorCode::UnexpectedResponse, 1},
      {"user refused", "/login/login", WbsFakeReply::of(200, R"({"error_msg":"Passwort falsch"})"), WbsSyncErrorCode::AuthenticationFailed, 2},
      {"user 401", "/login/login", WbsFakeReply::of(401, "{}"), WbsSyncErrorCode::RemoteReadFailed, 2},
  };
  for (const auto& k : cases) {
    fake_.clear_log();
    fake_.script(k.path, k.reply);
    auto c = client();
    auto session = authenticate_wbs_session(c, credentials(account));
    ASSERT_FALSE(session) << k.name;
    EXPECT_EQ(session.error(), k.kind) << k.name;
    EXPECT_EQ(fake_.requests().size(), k.requests) << k.name;
  }
}

// A reply later than the client's time-out ends the request; the client
// of a command waits 20 seconds.
TEST_F(WbsRequestTest, AReplyLaterThanTheTimeOutIsRemoteReadFailed) {
  static_assert(kWbsRequestTimeoutSeconds == 20);
  auto c = build_wbs_client(WbsEndpoint{fake_.origin(), WbsFakeService::ca_file()}, 1);
  ASSERT_TRUE(c);
  fake_.script("/BillingDocs/getBill", WbsFakeReply::of(200, "{}").delayed(3'000));
  auto answer = call(*c);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), WbsSyncErrorCode::RemoteReadFailed);
}

}  // namespace
}  // namespace vt
