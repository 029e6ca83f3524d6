// The workspace commands through the headless program: a store written
// before workspaces existed gets its workspace at start-up, and a chosen
// workspace survives a restart.
#include <gtest/gtest.h>

#include <string>

#include "database/store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "main/app.h"
#include "fixtures/headless_app.h"

namespace vt {
namespace {

using testing::Headless;
using Json = nlohmann::ordered_json;
using testing::TokenClaims;
using testing::TokenTenant;

std::string token() {
  TokenClaims claims;
  claims.user_id = "u1";
  claims.name = "Anna Muster";
  claims.email = "anna@example.ch";
  claims.tenants = {TokenTenant{"t1", "admin", {"read", "book", "review", "close"}, "Muster GmbH"},
                    TokenTenant{"t2", "reader", {}, "Beispiel AG"}};
  return testing::mint_token(claims);
}

const char* kAnnaInT1 =
    R"({"tenantId":"t1","displayName":"Muster GmbH","role":"admin","accountingPermissions":["read","book","review","close"],"profileDisplayName":"Anna Muster","profileEmail":"anna@example.ch"})";
const char* kAnnaInT2 =
    R"({"tenantId":"t2","displayName":"Beispiel AG","role":"reader","accountingPermissions":[],"profileDisplayName":"Anna Muster","profileEmail":"anna@example.ch"})";

TEST(WorkspaceBlackBox, AStoreWithOneAuthorizationAndNoWorkspaceStartsInThatTenant) {
  testing::TempHome home;
  {
    // The store as an earlier version left it: the authorization, nothing else.
    auto store = open_and_migrate_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store) << store.error().text;
    ASSERT_TRUE(sql::execute(store->db, "INSERT INTO desktop_authorization (tenant_id, entitlement) VALUES ('t1', ?1)",
                             token()));
  }
  Headless app(home);
  EXPECT_EQ(app.call("get_local_workspace_status")["ok"].dump(), kAnnaInT1) << app.stderr_text();
  EXPECT_EQ(app.call("list_local_workspace_choices")["ok"].dump(),
            R"([{"tenantId":"t1","displayName":"Muster GmbH","role":"admin","isActive":true},)"
            R"({"tenantId":"t2","displayName":"Beispiel AG","role":"reader","isActive":false}])");
  EXPECT_EQ(app.call("get_local_tenant_setup_status")["ok"].dump(),
            R"({"setupStatus":"not_started","chartTemplateId":null,"accountingMethod":null,"openingRoute":null,"startsOn":null,"endsOn":null})");
  // The token grants t2, but no authorization is stored for it on this device.
  EXPECT_EQ(app.call("select_local_workspace", Json{{"input", {{"tenantId", "t2"}}}}).dump(),
            R"({"id":4,"err":"Für diesen Mandanten liegt keine gültige Desktop-Berechtigung vor."})");
  EXPECT_EQ(app.call("get_local_workspace_status")["ok"].dump(), kAnnaInT1);
  EXPECT_EQ(app.finish(), 0);
}

TEST(WorkspaceBlackBox, ChosenWorkspaceOutlivesARestart) {
  testing::TempHome home;
  {
    Headless app(home);
    EXPECT_EQ(app.call("get_local_workspace_status").dump(),
              R"({"id":1,"err":"Für die lokale Buchhaltung ist eine frühere Desktop-Anmeldung erforderlich."})");
    EXPECT_EQ(app.call("store_desktop_authorization", Json{{"input", {{"entitlement", token()}}}}).dump(),
              R"({"id":2,"ok":null})")
        << app.stderr_text();
    EXPECT_EQ(app.call("get_local_workspace_status")["ok"].dump(), kAnnaInT1);
    EXPECT_EQ(app.call("select_local_workspace", Json{{"input", {{"tenantId", "t2"}, {"x", 1}}}}).dump(),
              R"({"id":4,"ok":null})");
    EXPECT_EQ(app.call("get_local_workspace_status")["ok"].dump(), kAnnaInT2);
    EXPECT_EQ(app.call("select_local_workspace", Json{{"input", {{"tenantId", "t9"}}}}).dump(),
              R"({"id":6,"err":"Für diesen Mandanten liegt keine gültige Desktop-Berechtigung vor."})");
    EXPECT_EQ(app.finish(), 0);
  }
  Headless again(home);
  EXPECT_EQ(again.call("get_local_workspace_status")["ok"].dump(), kAnnaInT2) << again.stderr_text();
  EXPECT_EQ(again.finish(), 0);
}

}  // namespace
}  // namespace vt
