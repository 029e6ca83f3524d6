#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "authorization/access.h"
#include "authorization/base64url.h"
#include "authorization/desktop_session.h"
#include "authorization/requirements.h"
#include "authorization/session.h"
#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::TokenClaims;
using testing::TokenTenant;

// The text the requirement refuses with, or "" when the session opens.
std::string refusal(LocalStore& store, const Requirement& requirement) {
  auto session = open_session(store, requirement);
  return session ? std::string() : session.error().text;
}

// 2026-01-15T10:00:00Z
const SystemTime kNow = SystemTime{std::chrono::seconds{1768471200}};

class SessionAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_for_tests([] { return kNow; });
    store = testing::open_fresh_store(home);
    ASSERT_TRUE(store.db.is_open());
    claims.user_id = "u1";
    claims.tenants = {TokenTenant{"t1", "bookkeeper", {"read", "book"}, "Muster AG"},
                      TokenTenant{"t2", "admin", {"read", "close"}, "Beispiel GmbH"}};
  }
  void TearDown() override { set_clock_for_tests({}); }

  std::int64_t count(const char* table) {
    return *sql::query_int64(store.db, std::string("SELECT COUNT(*) FROM ") + table);
  }
  void store_token(const std::string& token, const std::string& active = "t1") {
    ASSERT_TRUE(store_desktop_session(store.db, "u1", active, token, {"t1", "t2"}).has_value());
  }

  testing::TempHome home;
  LocalStore store;
  TokenClaims claims;
};

TEST_F(SessionAccessTest, StoringReplacesTheSignInInOneStep) {
  const std::string first = testing::mint_token(claims);
  store_token(first, "t2");
  EXPECT_EQ(count("desktop_authorization"), 2);
  EXPECT_EQ(*sql::query_text(store.db, "SELECT user_id || '/' || tenant_id FROM local_active_workspace"), "u1/t2");
  EXPECT_EQ(*sql::query_int64(store.db, "SELECT COUNT(*) FROM desktop_authorization WHERE entitlement = ?1", first), 2);

  // An active tenant the authorization does not grant changes nothing.
  auto refused = store_desktop_session(store.db, "u9", "t3", "other", {"t3x"});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "Desktop-Berechtigung enthält keinen gültigen aktiven Mandanten.");
  EXPECT_EQ(refused.error().kind, FailureKind::Refused);
  EXPECT_EQ(count("desktop_authorization"), 2);
  EXPECT_EQ(*sql::query_text(store.db, "SELECT user_id || '/' || tenant_id FROM local_active_workspace"), "u1/t2");

  // A failure half-way (the same tenant twice) rolls everything back.
  auto failed = store_desktop_session(store.db, "u1", "t1", "x", {"t1", "t1"});
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().text.find("UNIQUE"), std::string::npos) << failed.error().text;
  EXPECT_EQ(failed.error().kind, FailureKind::Store);
  EXPECT_EQ(*sql::query_int64(store.db, "SELECT COUNT(*) FROM desktop_authorization WHERE entitlement = ?1", first), 2);
  EXPECT_FALSE(store.db.in_transaction());

  ASSERT_TRUE(clear_desktop_session(store.db).has_value());
  EXPECT_EQ(count("desktop_authorization"), 0);
  EXPECT_EQ(count("local_active_workspace"), 0);
}

TEST_F(SessionAccessTest, CurrentWorkspaceIsTheLatestRowJoinedWithItsAuthorization) {
  auto none = load_active_workspace_authorization(store.db);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  ASSERT_TRUE(sql::execute(store.db, "INSERT INTO desktop_authorization VALUES ('t1','A1'), ('t2','A2'), ('t3','A3')"));
  // "10" is later than "9" although it sorts first as text; equal times go
  // to the later row.
  ASSERT_TRUE(sql::execute(store.db,
                           "INSERT INTO local_active_workspace VALUES ('a','t1','9'), ('b','t2','10'), ('c','t3','10')"));
  auto current = load_active_workspace_authorization(store.db);
  ASSERT_TRUE(current.has_value() && current->has_value());
  EXPECT_EQ((*current)->user_id, "c");
  EXPECT_EQ((*current)->tenant_id, "t3");
  EXPECT_EQ((*current)->authorization, "A3");

  // A current workspace without an authorization is no sign-in; an older
  // workspace does not stand in for it.
  ASSERT_TRUE(sql::execute(store.db, "DELETE FROM desktop_authorization WHERE tenant_id = 't3'"));
  current = load_active_workspace_authorization(store.db);
  ASSERT_TRUE(current.has_value());
  EXPECT_FALSE(current->has_value());
}

TEST_F(SessionAccessTest, ContextComesOnlyFromTheVerifiedToken) {
  store_token(testing::mint_token(claims), "t1");
  auto session = open_session(store, requirement::kSignedIn);
  ASSERT_TRUE(session.has_value()) << session.error().text;
  const AccessContext& context = session->access;
  EXPECT_EQ(context.tenant_id, "t1");
  EXPECT_EQ(context.user_id, "u1");
  EXPECT_EQ(context.accounting_permissions, (std::set<std::string, std::less<>>{"book", "read"}));

  // The tenant entry as the token grants it, in token order.
  EXPECT_EQ(session->workspace.tenant().accounting_permissions, (std::vector<std::string>{"read", "book"}));
  auto verified = open_session(store, requirement::kTenantRead);
  ASSERT_TRUE(verified.has_value());
  EXPECT_EQ(verified->workspace.tenant().display_name, "Muster AG");
}

TEST_F(SessionAccessTest, EveryLoaderRefusesWhatTheTokenDoesNotConfirm) {
  const std::string invalid = "Die gespeicherte Desktop-Berechtigung ist ungültig. Bitte melden Sie sich erneut an.";
  const std::string expired = "Die Desktop-Berechtigung ist abgelaufen. Bitte melden Sie sich erneut an.";
  const std::string workspace = "Die lokale Arbeitsumgebung ist nicht gültig.";

  EXPECT_EQ(refusal(store, requirement::kSignedIn),
            "Für die lokale Buchhaltung ist eine frühere Desktop-Anmeldung erforderlich.");

  const std::string valid = testing::mint_token(claims);
  std::string tampered = valid;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  TokenClaims old = claims;
  old.issued_offset = -7200;
  old.expires_offset = -1;
  auto none_payload = testing::token_payload(claims);
  const std::string alg_none =
      testing::sign_token({{"alg", "none"}, {"kid", "desktop-1"}}, none_payload);
  const std::string wrong_key =
      testing::sign_token(testing::token_header(), none_payload, std::vector<std::uint8_t>(32, 9));

  const std::pair<std::string, std::string> cases[] = {
      {testing::mint_token(old), expired}, {tampered, invalid}, {alg_none, invalid}, {wrong_key, invalid}};
  for (const auto& [token, text] : cases) {
    store_token(token);
    EXPECT_EQ(refusal(store, requirement::kSignedIn), text);
    EXPECT_EQ(refusal(store, requirement::kTenantRead), text);
    EXPECT_EQ(refusal(store, requirement::kAccountingRead), text);
  }

  // The workspace row names another user than the token.
  store_token(valid);
  ASSERT_TRUE(sql::execute(store.db, "UPDATE local_active_workspace SET user_id = 'u2'"));
  EXPECT_EQ(refusal(store, requirement::kSignedIn), workspace);
  EXPECT_EQ(refusal(store, requirement::kYearEnd), workspace);

  // The row of a tenant the token does not grant (a token of t1/t2 stored
  // under t3).
  ASSERT_TRUE(clear_desktop_session(store.db));
  ASSERT_TRUE(sql::execute(store.db, "INSERT INTO desktop_authorization VALUES ('t3', ?1)", valid));
  ASSERT_TRUE(sql::execute(store.db, "INSERT INTO local_active_workspace VALUES ('u1', 't3', '1')"));
  EXPECT_EQ(refusal(store, requirement::kSignedIn), workspace);
  EXPECT_EQ(refusal(store, requirement::kTenantRead), workspace);
}

TEST_F(SessionAccessTest, GuardsApplyTheirPermissionRules) {
  struct Case {
    std::string role;
    std::vector<std::string> permissions;
    std::string read, review, backup, year_end, verified;  // "" = allowed
  };
  const std::string no_read = "Für diese Aktion fehlt die Leseberechtigung.";
  const std::string no_review = "Für diese Aktion fehlt die Prüfberechtigung.";
  const std::string no_close = "Für diese Aktion fehlt die Abschlussberechtigung.";
  const std::string no_admin =
      "Nur ein Mandantenadministrator darf einen Jahresabschluss durchführen oder wiedereröffnen.";
  const std::string tenant_no_read = "Für diesen Mandanten fehlt die Leseberechtigung.";
  const Case cases[] = {
      {"bookkeeper", {"book"}, no_read, no_read, no_review, no_admin, tenant_no_read},
      {"bookkeeper", {"read", "close"}, "", no_review, no_review, no_admin, ""},
      {"admin", {"read", "close"}, "", no_review, no_review, "", ""},
      {"admin", {"read"}, "", no_review, no_review, no_close, ""},
      {"admin", {"close"}, no_read, no_read, no_review, no_read, tenant_no_read},
      {"reader", {"review"}, "", "", "", no_admin, ""},
      {"Admin", {"read", "close"}, "", no_review, no_review, no_admin, ""},
  };
  for (const auto& c : cases) {
    testing::sign_in(store, "t1", c.role, c.permissions, "u1");
    SCOPED_TRACE(c.role + " " + std::to_string(c.permissions.size()));
    EXPECT_EQ(refusal(store, requirement::kAccountingRead), c.read);
    EXPECT_EQ(refusal(store, requirement::kAccountingReview), c.review);
    EXPECT_EQ(refusal(store, requirement::kReviewMember), c.backup);
    EXPECT_EQ(refusal(store, requirement::kYearEnd), c.year_end);
    EXPECT_EQ(refusal(store, requirement::kTenantRead), c.verified);
    // The bare session never tests a permission.
    EXPECT_TRUE(open_session(store, requirement::kSignedIn).has_value());
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

class FiscalYearGuardTest : public SessionAccessTest {
 protected:
  void add_year(const std::string& tenant, const std::string& id, const std::string& status, bool active) {
    testing::rows::insert_tenant_once(store.db, {.tenant_id = tenant, .display_name = "Mandant"});
    const std::string year = std::to_string(2000 + years_++);
    testing::rows::insert_fiscal_year(store.db, {id, tenant, year + "-01-01", year + "-12-31", status});
    if (active) testing::rows::activate_fiscal_year(store.db, tenant, id);
  }
  int years_ = 0;
};

TEST_F(FiscalYearGuardTest, RequireAnOpenActiveYearOfTheTenant) {
  const std::string no_year = "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.";
  auto text = [&](const Requirement& requirement) { return refusal(store, requirement); };
  testing::sign_in(store, "t1", "bookkeeper", {"read"}, "u1");
  EXPECT_EQ(text(requirement::kReceiptsRead), no_year);
  EXPECT_EQ(text(requirement::kChartConfiguration), "Für diese Aktion fehlt die Prüfberechtigung.");

  add_year("t1", "fy-1", "closed", true);
  EXPECT_EQ(text(requirement::kReceiptsRead), no_year);
  add_year("t1", "fy-2", "open", true);
  auto receipts = open_session(store, requirement::kReceiptsRead);
  ASSERT_TRUE(receipts.has_value()) << receipts.error().text;
  EXPECT_EQ(receipts->year().fiscal_year_id, "fy-2");
  EXPECT_EQ(receipts->tenant_id(), "t1");

  testing::sign_in(store, "t1", "reader", {"review"}, "u1");
  EXPECT_TRUE(open_session(store, requirement::kChartConfiguration).has_value());
  testing::sign_in(store, "t1", "reader", {"book"}, "u1");
  EXPECT_EQ(text(requirement::kReceiptsRead), "Für diese Aktion fehlt die Leseberechtigung.");
  // Another tenant's open year is none of this tenant's.
  add_year("t2", "fy-9", "open", true);
  testing::sign_in(store, "t3", "reader", {"read", "review"}, "u1");
  EXPECT_EQ(text(requirement::kReceiptsRead), no_year);
}

}  // namespace
}  // namespace vt
