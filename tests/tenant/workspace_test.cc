#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/startup_migrations.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/time.h"
#include "tenant/workspace.h"

namespace vt {
namespace {

testing::TokenTenant tenant_named(const std::string& id) {
  testing::TokenTenant tenant;
  tenant.tenant_id = id;
  return tenant;
}

using testing::TokenClaims;
using testing::TokenTenant;

class Workspace : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
  }

  void authorization(const std::string& tenant_id, const std::string& token) {
    ASSERT_TRUE(
        sql::execute(store_.db, "INSERT INTO desktop_authorization (tenant_id, entitlement) VALUES (?1, ?2)", tenant_id, token));
  }
  static std::string token_for(const std::string& user, const std::vector<std::string>& tenants) {
    TokenClaims claims;
    claims.user_id = user;
    for (const auto& t : tenants) claims.tenants.push_back(tenant_named(t));
    return testing::mint_token(claims);
  }
  void workspace(const std::string& user, const std::string& tenant, const std::string& at = "100") {
    ASSERT_TRUE(sql::execute(store_.db,
                             "INSERT INTO local_active_workspace (user_id, tenant_id, updated_at) VALUES (?1, ?2, ?3)",
                             user, tenant, at));
  }
  void mark() { ASSERT_TRUE(mark_legacy_workspace_normalized(store_)); }

  // "user/tenant" of every workspace row, by user.
  std::vector<std::string> workspaces() {
    std::vector<std::string> out;
    auto st = store_.db.prepare("SELECT user_id, tenant_id FROM local_active_workspace ORDER BY user_id");
    EXPECT_TRUE(st);
    if (!st) return out;
    while (st->step().value_or(false)) out.push_back(st->text(0) + "/" + st->text(1));
    return out;
  }
  bool marked() { return is_legacy_workspace_normalized(store_).value_or(false); }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(Workspace, NormalisationTable) {
  struct Case {
    const char* name;
    std::function<void(Workspace&)> arrange;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"no workspace, one authorization", [](Workspace& w) { w.authorization("t1", token_for("u1", {"t1"})); },
       {"u1/t1"}},
      {"two authorizations",
       [](Workspace& w) {
         const auto token = token_for("u1", {"t1", "t2"});
         w.authorization("t1", token);
         w.authorization("t2", token);
       },
       {}},
      {"marker present",
       [](Workspace& w) {
         w.mark();
         w.authorization("t1", token_for("u1", {"t1"}));
       },
       {}},
      {"workspace present",
       [](Workspace& w) {
         w.authorization("t1", token_for("u1", {"t1"}));
         w.workspace("u9", "t2");
       },
       {"u9/t2"}},
      {"no authorization", [](Workspace&) {}, {}},
      {"a token that names no user",
       [](Workspace& w) {
         TokenClaims claims;
         claims.tenants = {tenant_named("t1")};
         auto payload = testing::token_payload(claims);
         payload["sub"] = "  ";
         w.authorization("t1", testing::sign_token(testing::token_header(), payload));
       },
       {}},
      {"text that is no token", [](Workspace& w) { w.authorization("t1", "not-a-token"); }, {}},
      {"one token naming a user among unreadable ones",
       [](Workspace& w) {
         w.authorization("t1", "a.b.c");
         w.authorization("t2", token_for("u2", {"t2"}));
       },
       {"u2/t2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM desktop_authorization"));
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_active_workspace"));
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_upgrade_markers"));
    c.arrange(*this);
    auto done = normalize_legacy_workspace(store_);
    ASSERT_TRUE(done) << done.error().text;
    EXPECT_EQ(workspaces(), c.expected);
    EXPECT_TRUE(marked());
  }
}

TEST_F(Workspace, ExpiredTokenStillNamesItsUserTheCheckComesLater) {
  TokenClaims claims;
  claims.user_id = "u1";
  claims.tenants = {tenant_named("t1")};
  claims.issued_offset = -7200;
  claims.expires_offset = -3600;
  authorization("t1", testing::mint_token(claims));
  ASSERT_TRUE(normalize_legacy_workspace(store_));
  EXPECT_EQ(workspaces(), std::vector<std::string>{"u1/t1"});
}

TEST_F(Workspace, SecondStartChangesNothing) {
  authorization("t1", token_for("u1", {"t1"}));
  ASSERT_TRUE(normalize_legacy_workspace(store_));
  ASSERT_EQ(workspaces(), std::vector<std::string>{"u1/t1"});
  const auto first_mark =
      sql::query_text(store_.db, "SELECT completed_at FROM local_upgrade_markers WHERE marker = 'legacy_workspace_normalized'");
  ASSERT_TRUE(first_mark);

  // The user signs out; a later start must not bring the workspace back.
  ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_active_workspace"));
  const auto later = now() + std::chrono::hours(1);
  set_clock_for_tests([later] { return later; });
  auto again = normalize_legacy_workspace(store_);
  set_clock_for_tests({});
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_TRUE(workspaces().empty());
  EXPECT_EQ(sql::query_text(store_.db,
                            "SELECT completed_at FROM local_upgrade_markers WHERE marker = 'legacy_workspace_normalized'")
                .value(),
            *first_mark);
}

TEST_F(Workspace, FailedReadEndsTheStartAndWritesNothing) {
  authorization("t1", token_for("u1", {"t1"}));
  ASSERT_TRUE(sql::execute(store_.db, "ALTER TABLE local_active_workspace RENAME TO moved_away"));
  auto done = normalize_legacy_workspace(store_);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text,
            "Die lokale Arbeitsumgebung konnte nicht vorbereitet werden: no such table: local_active_workspace");
  EXPECT_EQ(done.error().kind, FailureKind::Store);
  EXPECT_FALSE(marked());
}

TEST_F(Workspace, SetActiveWorkspaceKeepsOneRowPerUser) {
  const SystemTime at{std::chrono::seconds(1767225600)};
  set_clock_for_tests([at] { return at; });
  ASSERT_TRUE(set_active_workspace(store_, "u1", "t1"));
  ASSERT_TRUE(set_active_workspace(store_, "u2", "t1"));
  ASSERT_TRUE(set_active_workspace(store_, "u1", "t2"));
  EXPECT_EQ(workspaces(), (std::vector<std::string>{"u1/t2", "u2/t1"}));
  EXPECT_EQ(sql::query_text(store_.db, "SELECT updated_at FROM local_active_workspace WHERE user_id = 'u1'").value(),
            "1767225600");
  set_clock_for_tests({});

  for (auto [user, tenant] : {std::pair{"", "t1"}, std::pair{"u1", " "}, std::pair{"\t", ""}}) {
    auto refused = set_active_workspace(store_, user, tenant);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Die lokale Arbeitsumgebung ist nicht gültig.");
  }
  EXPECT_EQ(workspaces(), (std::vector<std::string>{"u1/t2", "u2/t1"}));
}

}  // namespace
}  // namespace vt
