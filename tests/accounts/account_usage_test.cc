// Usage of an account in the active year, deletion or replacement, and the
// direct-bookability switch.
#include <gtest/gtest.h>

#include "accounts/account_editing.h"
#include "accounts/account_usage.h"
#include "accounts/chart_fixture.h"
#include "fixtures/command_harness.h"
#include "fixtures/test_session.h"

namespace vt {
namespace {

class AccountUsage : public testing::ChartStore {
 protected:
  void SetUp() override {
    ChartStore::SetUp();
    year("fy0", "t1", "closed", "2024-01-01", "2024-12-31");
    account("old", "1000");
    account("new", "1001");
  }
  Session actor = vt::testing::test_session(store_, "t1", {"review"});
  std::string replace(const std::string& account, std::optional<std::string> replacement,
                      std::vector<std::string> defaults = {}, std::vector<std::string> roles = {}) {
    auto r = delete_or_replace_account(actor, "fy1", account, replacement, defaults, roles);
    return r ? "ok" : r.error().text;
  }
  std::int64_t audits(const std::string& action) {
    return count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events WHERE action = '" + action + "'");
  }
};

TEST_F(AccountUsage, FiveMeasuresOfTheYearOnly) {
  entry("p1", "posted", "old");
  entry("r1", "reversed", "old");
  entry("d1", "draft", "old");
  entry("p0", "posted", "old", "fy0");
  document("doc1", "draft", "old");
  document("doc2", "posted", "old");
  assign("old", "cash");
  assign("old", "bank");
  assign("old", "expense", "fy0");
  set_default("cash", "old");
  auto usage = get_account_usage(actor, "fy1", "old");
  ASSERT_TRUE(usage) << usage.error().text;
  EXPECT_EQ(nlohmann::ordered_json(*usage).dump(),
            R"({"postedEntryCount":2,"draftEntryCount":1,"openDocumentCount":1,"defaultKeys":["cash"],)"
            R"("assignedRoleKeys":["bank","cash"]})");
}

TEST_F(AccountUsage, UsageIsRefusedOutsideTheYearsChart) {
  version("cv2", "2");
  account("elsewhere", "2000", "asset", "cv2");
  account("foreign", "3000", "asset", "cv1", 1, 1, "t2");
  for (const char* id : {"elsewhere", "foreign", "nobody"}) {
    auto r = get_account_usage(actor, "fy1", id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, kAccountNotInChartText);
    EXPECT_EQ(replace(id, std::nullopt), kAccountNotInChartText);
  }
  // Review is the command's declared requirement.
  EXPECT_EQ(testing::error_text(testing::run_signed_in(home_, "t1", {"read"}, "get_local_account_usage",
                                                       R"({"request":{"accountId":"old"}})")),
            "Für diese Aktion fehlt die Prüfberechtigung.");
}

TEST_F(AccountUsage, UnusedAccountIsDeletedAfterTheReplacementTests) {
  account("retired", "1002", "asset", "cv1", 0, 0);
  EXPECT_EQ(replace("old", "old"), "Das Ersatzkonto muss sich vom ursprünglichen Konto unterscheiden.");
  EXPECT_EQ(replace("old", "retired"), "Das Ersatzkonto muss im aktuellen Kontenplan aktiv und direkt buchbar sein.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE id = 'old'"), 1);
  EXPECT_EQ(replace("old", " new ", {"cash"}, {"bank"}), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE id = 'old'"), 0);
  EXPECT_EQ(audits("account_deleted"), 1);
  EXPECT_EQ(replace("new", "   "), "ok");
}

TEST_F(AccountUsage, UnusedHereButUsedElsewhere) {
  account("lined", "1003");
  entry("p0", "posted", "lined", "fy0");
  const std::string fk = replace("lined", std::nullopt);
  EXPECT_NE(fk, "ok");
  EXPECT_NE(fk.find("FOREIGN KEY"), std::string::npos) << fk;
  // Roles and defaults of another year have no foreign key of their own.
  assign("old", "cash", "fy0");
  EXPECT_EQ(replace("old", std::nullopt), "Das Konto konnte nicht gelöscht werden.");
  set_default("bank", "new", "fy0");
  EXPECT_EQ(replace("new", std::nullopt), "Das Konto konnte nicht gelöscht werden.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE id IN ('old', 'new', 'lined')"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events"), 0);
}

TEST_F(AccountUsage, ReplacementRefusalsInOrder) {
  assign("old", "cash");
  assign("old", "expense");
  set_default("cash", "old");
  struct Case {
    std::optional<std::string> replacement;
    std::vector<std::string> defaults, roles;
    std::string answer;
  };
  const Case cases[] = {
      {std::nullopt, {"cash"}, {"cash", "expense"}, "Verwendete Konten benötigen ein Ersatzkonto."},
      {"  ", {"cash"}, {"cash", "expense"}, "Verwendete Konten benötigen ein Ersatzkonto."},
      {"new", {"Cash"}, {"cash", "expense"}, "Die ausgewählten Standardkonten oder Rollen gehören nicht zum abzulösenden Konto."},
      {"new", {"cash"}, {"cash", "bank"}, "Die ausgewählten Standardkonten oder Rollen gehören nicht zum abzulösenden Konto."},
      {"new", {}, {"cash", "expense"}, "Jede Standardkonto-Zuordnung muss ausdrücklich auf das Ersatzkonto übertragen werden."},
      {"new", {"cash"}, {"cash"}, "Jede Kontorolle muss vor dem Ersetzen ausdrücklich entfernt werden."},
      {"new", {"cash"}, {"cash", "expense"}, "Das Ersatzkonto braucht zuerst die Kontorolle cash."},
  };
  for (const auto& c : cases) EXPECT_EQ(replace("old", c.replacement, c.defaults, c.roles), c.answer);
  // The role only in another year, another version or as an inactive role does not count.
  version("cv2", "2");
  assign("new", "cash", "fy0");
  EXPECT_EQ(replace("old", "new", {"cash"}, {"cash", "expense"}), "Das Ersatzkonto braucht zuerst die Kontorolle cash.");
  EXPECT_EQ(count("SELECT is_active FROM local_accounting_accounts WHERE id = 'old'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events"), 0);
}

TEST_F(AccountUsage, ReplacementMovesOpenWorkAndRetiresTheAccount) {
  entry("p1", "posted", "old");
  entry("d1", "draft", "old");
  entry("d0", "draft", "old", "fy0");
  document("doc1", "draft", "old");
  document("doc2", "posted", "old");
  assign("old", "cash");
  assign("new", "cash");
  set_default("cash", "old");
  EXPECT_EQ(replace("old", " new ", {" cash ", "", "cash"}, {"cash"}), "ok");
  EXPECT_EQ(text("SELECT account_id FROM local_accounting_journal_lines WHERE entry_id = 'd1'"), "new");
  EXPECT_EQ(text("SELECT account_id FROM local_accounting_journal_lines WHERE entry_id = 'p1'"), "old");
  EXPECT_EQ(text("SELECT account_id FROM local_accounting_journal_lines WHERE entry_id = 'd0'"), "old");
  EXPECT_EQ(text("SELECT account_id FROM local_creditor_document_lines WHERE document_id = 'doc1'"), "new");
  EXPECT_EQ(text("SELECT account_id FROM local_creditor_document_lines WHERE document_id = 'doc2'"), "old");
  EXPECT_EQ(text("SELECT account_id || '|' || updated_by FROM local_tenant_fiscal_year_account_defaults"),
            "new|user-1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_role_assignments WHERE account_id = 'old'"), 0);
  EXPECT_EQ(count("SELECT is_active + is_directly_bookable FROM local_accounting_accounts WHERE id = 'old'"), 0);
  EXPECT_EQ(text("SELECT group_concat(action || ':' || IFNULL(subject_key, '-'), ',') FROM "
                 "local_phase6_configuration_audit_events"),
            "account_replaced:new,account_deactivated:-");
  auto usage = get_account_usage(actor, "fy1", "old");
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->posted_entry_count, 1);
  EXPECT_EQ(usage->draft_entry_count + usage->open_document_count, 0);
  EXPECT_TRUE(usage->default_keys.empty() && usage->assigned_role_keys.empty());
  // The retired account no longer serves as a replacement.
  account("third", "1005");
  assign("third", "expense");
  EXPECT_EQ(replace("third", "old", {}, {"expense"}),
            "Das Ersatzkonto muss im aktuellen Kontenplan aktiv und direkt buchbar sein.");
}

TEST_F(AccountUsage, RoleOnlyUseNeedsAReplacement) {
  assign("old", "expense");
  EXPECT_EQ(replace("old", std::nullopt), "Verwendete Konten benötigen ein Ersatzkonto.");
  EXPECT_EQ(replace("old", "new", {}, {"expense"}), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE id = 'old' AND is_active = 0"), 1);
}

TEST_F(AccountUsage, DirectBookabilitySwitch) {
  account("inactive", "1009", "asset", "cv1", 0, 0);
  version("cv2", "2");
  account("other-version", "2000", "asset", "cv2", 1, 0);
  account("foreign", "3000", "asset", "cv1", 1, 1, "t2");
  set_default("cash", "old");
  set_default("bank", "old");
  using E = AccountingError;
  EXPECT_EQ(set_account_direct_bookability(db(), "t1", "fy1", "inactive", true, "u").error(),
            E::AccountNotDirectlyBookable);
  EXPECT_EQ(set_account_direct_bookability(db(), "t1", "fy1", "old", false, "u").error(),
            E::DefaultAccountWouldBecomeInvalid);
  EXPECT_EQ(set_account_direct_bookability(db(), "t1", "fy1", "foreign", true, "u").error(), E::CrossTenantReference);
  EXPECT_EQ(set_account_direct_bookability(db(), "t1", "nope", "new", true, "u").error(), E::CrossTenantReference);
  auto on = set_account_direct_bookability(db(), "t1", "fy1", "other-version", true, "u");
  ASSERT_TRUE(on);
  EXPECT_TRUE(on->is_directly_bookable);
  auto again = set_account_direct_bookability(db(), "t1", "fy1", "new", true, "u");
  ASSERT_TRUE(again);
  EXPECT_EQ(audits("account_direct_bookability_enabled"), 2);
  EXPECT_EQ(first_default_key_of_account(db(), "t1", "fy1", "old").value_or(std::nullopt), "bank");
  EXPECT_EQ(first_default_key_of_account(db(), "t1", "fy1", "new").value_or("x"), std::nullopt);
}

TEST(FindKeyNotInList, EmptyCases) {
  EXPECT_FALSE(find_key_not_in_list({}, {"a"}));
  EXPECT_FALSE(find_key_not_in_list({}, {}));
  EXPECT_TRUE(find_key_not_in_list({"a"}, {}));
  EXPECT_FALSE(find_key_not_in_list({"a", "a"}, {"b", "a"}));
  EXPECT_TRUE(find_key_not_in_list({"a", "A"}, {"a"}));
}

}  // namespace
}  // namespace vt
