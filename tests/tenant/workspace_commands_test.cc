#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "authorization/access.h"
#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "commands/app_state.h"
#include "shared/json_strict.h"
#include "tenant/workspace_commands.h"

namespace vt {
namespace {

using testing::TokenClaims;
using testing::TokenTenant;

TokenClaims anna(std::vector<std::string> permissions = {"read", "book", "review", "close"}) {
  TokenClaims claims;
  claims.user_id = "u1";
  claims.name = "Anna Muster";
  claims.email = "anna@example.ch";
  claims.tenants = {TokenTenant{"t1", "admin", std::move(permissions), "Muster GmbH"},
                    TokenTenant{"t2", "reader", {"read"}, "Beispiel AG"}};
  return claims;
}

class WorkspaceCommands : public ::testing::Test {
 protected:
  void start(const std::optional<TokenClaims>& claims) {
    LocalStore store = testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    if (claims) testing::sign_in(store, *claims);
    register_workspace_commands(registry_);
    app_.emplace(std::move(store), registry_);
  }

  std::string run(const std::string& name, const std::string& args = "{}") { return app_->run(name, args); }
  void sql(const std::string& text) {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(store);
    auto done = sql::execute((*store)->db, text);
    ASSERT_TRUE(done) << done.error().message;
  }
  std::string workspace_rows() {
    auto store = app_->state().store.lock();
    std::string out;
    auto st = (*store)->db.prepare("SELECT user_id || '/' || tenant_id FROM local_active_workspace ORDER BY user_id");
    while (st && st->step().value_or(false)) out += st->text(0) + ";";
    return out;
  }
  void choose_backup(const std::string& token) {
    auto backups = app_->state().chosen_backups.lock();
    ASSERT_TRUE(backups);
    (*backups)->emplace(token, ChosenPortableBackup{"/tmp/x.vtbackup", "t1", steady_now() + kChosenBackupLifetime});
  }
  std::size_t chosen_backups() { return (*app_->state().chosen_backups.lock())->size(); }

  testing::TempHome home_;
  CommandRegistry registry_;
  std::optional<testing::CommandHarness> app_;
};

TEST_F(WorkspaceCommands, StatusAndChoicesOfTheVerifiedAuthorization) {
  start(anna());
  EXPECT_EQ(run("get_local_workspace_status"),
            R"(ok {"tenantId":"t1","displayName":"Muster GmbH","role":"admin","accountingPermissions":["read","book","review","close"],"profileDisplayName":"Anna Muster","profileEmail":"anna@example.ch"})");
  EXPECT_EQ(run("list_local_workspace_choices", R"({"unused":1})"),
            R"(ok [{"tenantId":"t1","displayName":"Muster GmbH","role":"admin","isActive":true},)"
            R"({"tenantId":"t2","displayName":"Beispiel AG","role":"reader","isActive":false}])");
  EXPECT_EQ(run("get_local_tenant_setup_status"),
            R"(ok {"setupStatus":"not_started","chartTemplateId":null,"accountingMethod":null,"openingRoute":null,"startsOn":null,"endsOn":null})");
}

TEST_F(WorkspaceCommands, AUserWithoutPermissionsStillSeesTheWorkspace) {
  auto claims = anna({});
  claims.name.reset();
  claims.email.reset();
  start(claims);
  EXPECT_EQ(run("get_local_workspace_status"),
            R"(ok {"tenantId":"t1","displayName":"Muster GmbH","role":"admin","accountingPermissions":[],"profileDisplayName":null,"profileEmail":null})");
  EXPECT_EQ(run("get_local_tenant_setup_status").substr(0, 31), R"(ok {"setupStatus":"not_started")");
  EXPECT_EQ(run("list_local_workspace_choices").substr(0, 3), "ok ");
}

TEST_F(WorkspaceCommands, NameFallsBackToTheLocalProfileThenTheId) {
  const auto claims = anna();
  start(claims);
  // The stored token carries blank names (the fixture would fill in its own).
  {
    auto payload = testing::token_payload(claims);
    payload["tenants"][0]["displayName"] = " ";
    payload["tenants"][1]["displayName"] = "";
    const auto token = testing::sign_token(testing::token_header(), payload);
    auto store = app_->state().store.lock();
    ASSERT_TRUE(sql::execute((*store)->db, "UPDATE desktop_authorization SET entitlement = ?1", token));
    testing::rows::insert_tenant((*store)->db, {.tenant_id = "t1", .display_name = "Muster GmbH lokal"});
  }
  EXPECT_EQ(run("list_local_workspace_choices"),
            R"(ok [{"tenantId":"t1","displayName":"Muster GmbH lokal","role":"admin","isActive":true},)"
            R"({"tenantId":"t2","displayName":"t2","role":"reader","isActive":false}])");
}

TEST_F(WorkspaceCommands, WithoutSignInEveryReadIsRefused) {
  start(std::nullopt);
  const std::string refused = std::string("err \"") + kSignInRequiredText + "\"";
  EXPECT_EQ(run("get_local_workspace_status"), refused);
  EXPECT_EQ(run("list_local_workspace_choices"), refused);
  EXPECT_EQ(run("get_local_tenant_setup_status"), refused);
  EXPECT_EQ(run("select_local_workspace", R"({"input":{"tenantId":"t1"}})"),
            "err \"Für diesen Mandanten liegt keine gültige Desktop-Berechtigung vor.\"");
}

TEST_F(WorkspaceCommands, SelectingAGrantedTenant) {
  start(anna());
  choose_backup("restore-token-1");
  EXPECT_EQ(run("select_local_workspace", R"({"input":{"tenantId":"t2","x":1}})"), "ok null");
  EXPECT_EQ(workspace_rows(), "u1/t2;");
  EXPECT_EQ(chosen_backups(), 0u);
  EXPECT_EQ(run("get_local_workspace_status"),
            R"(ok {"tenantId":"t2","displayName":"Beispiel AG","role":"reader","accountingPermissions":["read"],"profileDisplayName":"Anna Muster","profileEmail":"anna@example.ch"})");
  EXPECT_EQ(run("list_local_workspace_choices"),
            R"(ok [{"tenantId":"t1","displayName":"Muster GmbH","role":"admin","isActive":false},)"
            R"({"tenantId":"t2","displayName":"Beispiel AG","role":"reader","isActive":true}])");
  // Back again; choosing the active one is allowed as well.
  EXPECT_EQ(run("select_local_workspace", R"({"input":{"tenantId":"t1"}})"), "ok null");
  EXPECT_EQ(run("select_local_workspace", R"({"input":{"tenantId":"t1"}})"), "ok null");
  EXPECT_EQ(workspace_rows(), "u1/t1;");
}

TEST_F(WorkspaceCommands, ForeignTenantsAreRefusedAndNothingChanges) {
  start(anna());
  // t3 has a stored row, but the token stored there does not grant t3.
  sql("INSERT INTO desktop_authorization (tenant_id, entitlement) SELECT 't3', entitlement FROM desktop_authorization "
      "WHERE tenant_id = 't1'");
  sql("INSERT INTO desktop_authorization (tenant_id, entitlement) VALUES ('t4', 'forged.token.text')");
  choose_backup("restore-token-1");
  const std::string not_authorized = "err \"Für diesen Mandanten liegt keine gültige Desktop-Berechtigung vor.\"";
  struct Case {
    const char* args;
    std::string answer;
  };
  const Case cases[] = {
      {R"({"input":{"tenantId":"t9"}})", not_authorized},
      {R"({"input":{"tenantId":""}})", not_authorized},
      {R"({"input":{"tenantId":"T1"}})", not_authorized},
      {R"({"input":{"tenantId":"t3"}})", not_authorized},
      {R"({"input":{"tenantId":"t4"}})", std::string("err \"") + kAuthorizationInvalidText + "\""},
      {R"({"input":{}})",
       "err \"invalid args `input` for command `select_local_workspace`: missing field `tenantId`\""},
      {R"({"input":{"tenantId":7}})",
       "err \"invalid args `input` for command `select_local_workspace`: invalid type: integer `7`, expected a "
       "string\""},
      {R"({"tenantId":"t2"})",
       "err \"invalid args `input` for command `select_local_workspace`: command select_local_workspace missing "
       "required key input\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run("select_local_workspace", c.args), c.answer);
    EXPECT_EQ(workspace_rows(), "u1/t1;");
    EXPECT_EQ(chosen_backups(), 1u);
  }
}

TEST_F(WorkspaceCommands, AnExpiredAuthorizationIsNotSelected) {
  start(anna());
  auto claims = anna();
  claims.issued_offset = -7200;
  claims.expires_offset = -60;
  const auto expired = testing::mint_token(claims);
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(sql::execute((*store)->db, "UPDATE desktop_authorization SET entitlement = ?1 WHERE tenant_id = 't2'",
                             expired));
  }
  EXPECT_EQ(run("select_local_workspace", R"({"input":{"tenantId":"t2"}})"),
            std::string("err \"") + kAuthorizationExpiredText + "\"");
  EXPECT_EQ(workspace_rows(), "u1/t1;");
}

}  // namespace
}  // namespace vt
