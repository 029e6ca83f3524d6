#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "authorization/authorization_commands.h"
#include "desktop_login/login_commands.h"
#include "fixtures/login_tokens.h"
#include "login_fixture.h"
#include "main/register_commands.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::TokenClaims;
using testing::TokenTenant;

// 2026-01-15T10:00:00Z
const SystemTime kNow = SystemTime{std::chrono::seconds{1768471200}};

const char* kInvalid = "Die gespeicherte Desktop-Berechtigung ist ungültig. Bitte melden Sie sich erneut an.";
const char* kExpired = "Die Desktop-Berechtigung ist abgelaufen. Bitte melden Sie sich erneut an.";
const char* kSignIn = "Für die lokale Buchhaltung ist eine frühere Desktop-Anmeldung erforderlich.";

class AuthorizationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_for_tests([] { return kNow; });
    state = testing::make_app_state(home);
    register_desktop_login_commands(registry);
    claims.user_id = "u1";
    claims.tenants = {TokenTenant{"t1", "reader", {"read"}, "Muster AG"},
                      TokenTenant{"t2", "bookkeeper", {"review", "read", "book"}, "Beispiel GmbH"}};
  }
  void TearDown() override { set_clock_for_tests({}); }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    auto payload = json::parse(args.dump());
    EXPECT_TRUE(payload.has_value());
    Invocation inv{name, *payload->object(), state.get(), &shell};
    auto answer = dispatch_command(registry, inv);
    EXPECT_TRUE(answer.has_value()) << name;
    return answer ? *answer : CommandAnswer(std::unexpected(Json("not registered")));
  }
  CommandAnswer store(const std::string& token, std::optional<std::string> tenant = std::nullopt) {
    Json input = {{"entitlement", token}};
    if (tenant) input["tenantId"] = *tenant;
    return call("store_desktop_authorization", {{"input", input}});
  }
  Json status() {
    auto s = call("get_desktop_authorization_status");
    EXPECT_TRUE(s.has_value());
    return s ? *s : Json();
  }
  std::int64_t rows(const char* table) {
    auto db = state->store.lock();
    return *sql::query_int64((*db)->db, std::string("SELECT COUNT(*) FROM ") + table);
  }
  void choose_backup() {
    auto backups = state->chosen_backups.lock();
    (**backups)["token-1"] = ChosenPortableBackup{"/tmp/x.vtbackup", "t1", steady_now() + kChosenBackupLifetime};
  }
  std::size_t chosen() { return (*state->chosen_backups.lock())->size(); }

  testing::TempHome home;
  std::unique_ptr<AppState> state;
  testing::RecordingShell shell;
  CommandRegistry registry;
  TokenClaims claims;
};

TEST_F(AuthorizationCommandsTest, AllNineCommandsAreServed) {
  CommandRegistry all;
  register_commands(all);
  for (const char* name : {"get_effective_desktop_access", "begin_desktop_login", "begin_desktop_login_for_other_account",
                           "cancel_desktop_login", "take_desktop_login_callback", "desktop_login_trace",
                           "store_desktop_authorization", "get_desktop_authorization_status",
                           "end_local_desktop_session"}) {
    EXPECT_NE(all.find(name), nullptr) << name;
  }
}

TEST_F(AuthorizationCommandsTest, StoreStatusAndEndOfSession) {
  EXPECT_EQ(status(), Json::parse(std::string(R"({"valid":false,"userId":null,"tenantId":null,"role":null,"expiresAt":null,"message":")") +
                                  kSignIn + "\"}"));
  const std::string token = testing::mint_token(claims);

  // A tenant the token does not grant: refused, nothing stored.
  choose_backup();
  auto refused = store(token, "t3");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Desktop-Berechtigung enthält keinen gültigen aktiven Mandanten.");
  EXPECT_EQ(rows("desktop_authorization"), 0);
  EXPECT_EQ(chosen(), 1u);

  auto stored = store(token, " t2 ");
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_TRUE(stored->is_null());
  EXPECT_EQ(rows("desktop_authorization"), 2);
  EXPECT_EQ(chosen(), 0u);  // a new sign-in drops chosen restore files
  EXPECT_EQ(status(), Json::parse(R"({"valid":true,"userId":"u1","tenantId":"t2","role":"bookkeeper",)"
                                  R"("expiresAt":"2026-01-15T11:00:00.000Z","message":null})"));
  auto access = call("get_effective_desktop_access");
  ASSERT_TRUE(access.has_value());
  EXPECT_EQ(*access, Json::parse(R"({"tenantId":"t2","role":"bookkeeper","accountingPermissions":["review","read","book"]})"));

  // Without a tenant the first one of the token becomes active.
  ASSERT_TRUE(store(token).has_value());
  EXPECT_EQ(status()["tenantId"], "t1");

  choose_backup();
  auto ended = call("end_local_desktop_session");
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(ended->is_null());
  EXPECT_EQ(rows("desktop_authorization"), 0);
  EXPECT_EQ(rows("local_active_workspace"), 0);
  EXPECT_EQ(chosen(), 0u);
  EXPECT_FALSE(status()["valid"].get<bool>());
  EXPECT_EQ(call("get_effective_desktop_access").error(), kSignIn);
}

TEST_F(AuthorizationCommandsTest, StoringRefusesTokensThatDoNotVerify) {
  TokenClaims old = claims;
  old.issued_offset = -7200;
  old.expires_offset = -60;
  std::string tampered = testing::mint_token(claims);
  tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
  const auto payload = testing::token_payload(claims);
  const std::pair<std::string, const char*> cases[] = {
      {testing::mint_token(old), kExpired},
      {tampered, kInvalid},
      {testing::sign_token({{"alg", "none"}, {"kid", "desktop-1"}}, payload), kInvalid},
      {testing::sign_token(testing::token_header(), payload, std::vector<std::uint8_t>(32, 3)), kInvalid},
      {"not a token", kInvalid},
  };
  for (const auto& [token, text] : cases) {
    auto r = store(token, "t1");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), text);
  }
  EXPECT_EQ(rows("desktop_authorization"), 0);
  EXPECT_EQ(rows("local_active_workspace"), 0);

  // Unknown keys of the token service's answer are ignored; a missing token is not.
  EXPECT_TRUE(call("store_desktop_authorization",
                   {{"input", {{"entitlement", testing::mint_token(claims)}, {"tokenType", "desktop"}}}})
                  .has_value());
  EXPECT_EQ(call("store_desktop_authorization", {{"input", {{"tenantId", "t1"}}}}).error(),
            "invalid args `input` for command `store_desktop_authorization`: missing field `entitlement`");
}

TEST_F(AuthorizationCommandsTest, StatusVerifiesTheStoredTokenEveryTime) {
  ASSERT_TRUE(store(testing::mint_token(claims), "t2").has_value());
  EXPECT_TRUE(status()["valid"].get<bool>());

  // Time passes beyond `exp`.
  set_clock_for_tests([] { return kNow + std::chrono::hours(2); });
  auto later = status();
  EXPECT_FALSE(later["valid"].get<bool>());
  EXPECT_EQ(later["message"], kExpired);
  EXPECT_TRUE(later["role"].is_null());
  EXPECT_EQ(call("get_effective_desktop_access").error(), kExpired);
  set_clock_for_tests([] { return kNow; });

  // Rows changed behind the program's back.
  auto put = [&](const std::string& sql_text, const std::string& value) {
    auto db = state->store.lock();
    ASSERT_TRUE(sql::execute((*db)->db, sql_text, value));
  };
  std::string tampered = testing::mint_token(claims);
  tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
  put("UPDATE desktop_authorization SET entitlement = ?1", tampered);
  EXPECT_EQ(status()["message"], kInvalid);

  TokenClaims other = claims;
  other.tenants = {TokenTenant{"t9", "admin", {"read"}, "X"}};
  put("UPDATE desktop_authorization SET entitlement = ?1", testing::mint_token(other));
  EXPECT_EQ(status()["message"], "Die lokale Arbeitsumgebung ist nicht gültig.");

  put("UPDATE desktop_authorization SET entitlement = ?1", testing::mint_token(claims));
  put("UPDATE local_active_workspace SET user_id = ?1", "u2");
  EXPECT_EQ(status()["message"], "Die lokale Arbeitsumgebung ist nicht gültig.");
}

// A sign-in that cannot be written or deleted answers under the command's own
// sentence and stays a store failure.
TEST_F(AuthorizationCommandsTest, StoreFailuresKeepTheirKindUnderTheCommandsSentence) {
  {
    auto db = state->store.lock();
    ASSERT_TRUE((*db)->db.exec("PRAGMA foreign_keys = OFF; DROP TABLE desktop_authorization;"));
  }
  AuthorizationInput input{testing::mint_token(claims), std::string("t1")};
  auto stored = store_desktop_authorization(*state, std::move(input));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().text,
            std::string(kStoreAuthorizationFailedPrefix) + "no such table: desktop_authorization");
  EXPECT_EQ(stored.error().kind, FailureKind::Store);

  auto ended = end_local_desktop_session(*state);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().text, std::string(kEndSessionFailedPrefix) + "no such table: desktop_authorization");
  EXPECT_EQ(ended.error().kind, FailureKind::Store);
  // The command answers with the same text.
  EXPECT_EQ(call("end_local_desktop_session").error(), ended.error().text);
}

TEST_F(AuthorizationCommandsTest, PoisonedLocksAnswerTheirTexts) {
  try {
    auto login = state->login.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(call("begin_desktop_login").error(), "Desktop-Anmeldung ist gesperrt.");
  EXPECT_EQ(call("cancel_desktop_login").error(), "Desktop-Anmeldung ist gesperrt.");
  EXPECT_EQ(call("take_desktop_login_callback").error(), "Desktop-Anmeldung ist gesperrt.");
  EXPECT_EQ(call("end_local_desktop_session").error(), "Desktop-Anmeldung ist gesperrt.");
  EXPECT_TRUE(call("get_desktop_authorization_status").has_value());

  try {
    auto db = state->store.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(call("get_desktop_authorization_status").error(), "Lokale Datenbank ist gesperrt.");
  EXPECT_EQ(call("store_desktop_authorization", {{"input", {{"entitlement", "x"}}}}).error(),
            "Lokale Datenbank ist gesperrt.");
  // The trace needs no state at all.
  Invocation inv{"desktop_login_trace", *json::parse(R"({"marker":"LOGIN poisoned"})")->object(), nullptr, nullptr};
  auto traced = dispatch_command(registry, inv);
  ASSERT_TRUE(traced && traced->has_value());
  EXPECT_TRUE((*traced)->is_null());
}

}  // namespace
}  // namespace vt
