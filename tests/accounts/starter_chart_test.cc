// The starter chart, the account list and account creation and editing.
#include <gtest/gtest.h>

#include <set>

#include "accounts/account_editing.h"
#include "accounts/chart_fixture.h"
#include "fixtures/command_harness.h"
#include "fixtures/test_session.h"
#include "accounts/starter_chart.h"
#include "database/store.h"

namespace vt {
namespace {

class StarterChart : public testing::ChartStore {};

TEST_F(StarterChart, TableHasSixtyFiveAccountsWithUniqueNumbers) {
  auto rows = starter_chart_accounts();
  ASSERT_EQ(rows.size(), 65u);
  std::set<std::string_view> numbers;
  for (const auto& row : rows) numbers.insert(row.number);
  EXPECT_EQ(numbers.size(), 65u);
  EXPECT_EQ(rows.front().number, "1000");
  EXPECT_EQ(rows.back().number, "9200");
  EXPECT_EQ(rows.back().kind, "liability");
  EXPECT_EQ(rows[29].number, "2800");
  EXPECT_EQ(rows[29].kind, "equity");
}

TEST_F(StarterChart, FirstListingSeedsANewVersionOnceForATenantWithoutAnything) {
  auto first = list_chart_accounts(store_, "t2");
  ASSERT_TRUE(first) << first.error().text;
  ASSERT_EQ(first->size(), 65u);
  for (const auto& a : *first) {
    EXPECT_TRUE(a.is_active && a.is_directly_bookable && a.is_standard) << a.number;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_chart_versions WHERE tenant_id = 't2' AND source = "
                  "'local_starter_chart' AND created_by = 'system' AND variant_id = 'legacy_local_chart'"),
            1);
  auto second = list_chart_accounts(store_, "t2");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_chart_versions WHERE tenant_id = 't2'"), 1);
}

TEST_F(StarterChart, ExistingNumbersStayAndTheFirstVersionIsUsed) {
  version("cv0", "0");  // older than cv1: the tenant's first version
  account("mine", "1000", "expense", "cv1", 0, 0, "t1", "Eigene Kasse");
  auto listed = list_chart_accounts(store_, "t1");
  ASSERT_TRUE(listed) << listed.error().text;
  EXPECT_EQ(listed->size(), 65u);
  EXPECT_EQ(text("SELECT name || '/' || kind || '/' || is_active FROM local_accounting_accounts WHERE number = '1000'"),
            "Eigene Kasse/expense/0");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE chart_version_id = 'cv0'"), 64);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_chart_versions WHERE tenant_id = 't1'"), 2);
}

TEST_F(StarterChart, AdoptedTemplateStopsTheStarterChartAndListsTextOrder) {
  exec("INSERT INTO local_chart_template_selections (chart_version_id, tenant_id, template_id, template_version, "
       "selection_json, resolved_json, created_by, created_at) VALUES ('cv1', 't1', 'x', '1', '{}', '{}', 'u', '1')");
  account("a", "2000");
  account("b", "10000");
  account("c", "1000");
  account("d", "1020");
  auto listed = list_chart_accounts(store_, "t1");
  ASSERT_TRUE(listed);
  std::vector<std::string> numbers;
  for (const auto& a : *listed) numbers.push_back(a.number);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1000", "10000", "1020", "2000"}));
}

// Every posting asks for the starter chart; a tenant's complete chart is not
// read again until a row of the chart tables changes, on this connection or
// on another one.
TEST_F(StarterChart, CompleteChartIsReadAgainOnceTheChartChanges) {
  const auto starter_accounts = [&] {
    return count("SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't2'");
  };
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  ASSERT_EQ(starter_accounts(), 65);
  const auto compiled = db().compiled_statement_total();
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  EXPECT_EQ(db().compiled_statement_total(), compiled);

  // An account deleted, then one renumbered: each comes back at the next call.
  exec("DELETE FROM local_accounting_accounts WHERE tenant_id = 't2' AND number = '1045'");
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't2' AND number = '1045'"), 1);
  exec("UPDATE local_accounting_accounts SET number = '1101' WHERE tenant_id = 't2' AND number = '1100'");
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  EXPECT_EQ(starter_accounts(), 66);

  // An adopted template, recorded after the chart was found complete, is seen:
  // a starter account deleted then stays deleted.
  exec("INSERT INTO local_chart_template_selections (chart_version_id, tenant_id, template_id, template_version, "
       "selection_json, resolved_json, created_by, created_at) "
       "SELECT chart_version_id, 't2', 'x', '1', '{}', '{}', 'u', '1' FROM local_chart_versions WHERE tenant_id = 't2'");
  exec("DELETE FROM local_accounting_accounts WHERE tenant_id = 't2' AND number = '1140'");
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  EXPECT_EQ(starter_accounts(), 65);
}

TEST_F(StarterChart, CompleteChartIsReadAgainAfterAnotherConnectionChangedIt) {
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  {
    auto other = open_encrypted_store(store_.data_dir);
    ASSERT_TRUE(other) << other.error().text;
    ASSERT_TRUE(other->db.exec("DELETE FROM local_accounting_accounts WHERE tenant_id = 't2' AND number = '6570'"));
  }
  ASSERT_TRUE(ensure_starter_chart(store_, "t2"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't2' AND number = '6570'"), 1);
}

TEST_F(StarterChart, BlankTenantIsRefused) {
  auto r = ensure_starter_chart(store_, " \t");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Lokaler Mandant fehlt.");
}

TEST_F(StarterChart, AccountWithoutChartVersionFailsTheListing) {
  exec("INSERT INTO local_chart_template_selections (chart_version_id, tenant_id, template_id, template_version, "
       "selection_json, resolved_json, created_by, created_at) VALUES ('cv1', 't1', 'x', '1', '{}', '{}', 'u', '1')");
  testing::rows::insert_account(db(), {.id = "n", .tenant_id = "t1", .number = "1", .name = "N"});
  EXPECT_FALSE(list_chart_accounts(store_, "t1"));
}

class AccountEditing : public testing::ChartStore {
 protected:
  Session actor = vt::testing::test_session(store_, "t1", {"review"});
  Outcome<std::string> create(const std::string& number, const std::string& name = "Neu",
                              const std::string& kind = "expense") {
    return create_account(actor, "fy1", number, name, kind);
  }
  std::string update(const std::string& id, const std::string& number, const std::string& kind, bool bookable,
                     const std::string& name = "Neu") {
    auto r = update_account(actor, "fy1", id, number, name, kind, bookable);
    return r ? "ok" : r.error().text;
  }
};

TEST_F(AccountEditing, CreationValidatesInputInOrder) {
  const std::string name200 = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "ü";
    return s;
  }();
  struct Case {
    std::string number, name, kind, answer;
  };
  const Case cases[] = {
      {"12 3", "Neu", "expense", kAccountNumberInvalidText},
      {std::string(33, '1'), "Neu", "expense", kAccountNumberInvalidText},
      {"   ", "Neu", "expense", kAccountNumberInvalidText},
      {"1\x01", "Neu", "expense", kAccountNumberInvalidText},
      {"4711", name200 + "ü", "expense", kAccountNameInvalidText},
      {"4711", "  ", "expense", kAccountNameInvalidText},
      {"4711", "Zeile\nzwei", "expense", kAccountNameInvalidText},
      {"4711", "Neu", "Expense", kAccountKindInvalidText},
      {"4711", "Neu", " expense", kAccountKindInvalidText},
  };
  for (const auto& c : cases) {
    auto r = create(c.number, c.name, c.kind);
    ASSERT_FALSE(r) << c.number;
    EXPECT_EQ(r.error().text, c.answer) << c.number << " / " << c.name;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), 0);
  EXPECT_TRUE(create(std::string(32, '7'), name200));
}

TEST_F(AccountEditing, CreationTrimsStoresAndAudits) {
  auto id = create("  1020 ", "  Bank  ");
  ASSERT_TRUE(id) << id.error().text;
  EXPECT_EQ(text("SELECT number || '|' || name || '|' || chart_version_id || is_active || is_directly_bookable || "
                 "is_standard FROM local_accounting_accounts"),
            "1020|Bank|cv1110");
  EXPECT_EQ(text("SELECT action || '|' || account_id || '|' || subject_key || '|' || actor_id FROM "
                 "local_phase6_configuration_audit_events"),
            "account_created|" + *id + "|1020|user-1");
  auto again = create("1020");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, kAccountNumberTakenText);
}

TEST_F(AccountEditing, NumberTakenInAnotherVersionIsRefused) {
  version("cv2", "2");
  account("old", "3000", "revenue", "cv2");
  auto r = create("3000");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, kAccountNumberTakenText);
}

TEST_F(AccountEditing, WithoutChartContextNothingIsWritten) {
  exec("DELETE FROM local_fiscal_year_chart_configurations");
  account("a", "1000");
  auto r = create("4711");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, kOpenYearChartRequiredText);
  EXPECT_EQ(update("a", "1001", "asset", true), kOpenYearChartRequiredText);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events"), 0);
  EXPECT_EQ(text("SELECT number FROM local_accounting_accounts WHERE id = 'a'"), "1000");
}

TEST_F(AccountEditing, ReviewIsRequired) {
  // The command's declared requirement: read and book do not stand in for review.
  EXPECT_EQ(testing::error_text(testing::run_signed_in(home_, "t1", {"read", "book"}, "create_local_account",
                                                       R"({"request":{"number":"4711","name":"Neu","kind":"expense"}})")),
            "Für diese Aktion fehlt die Prüfberechtigung.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE number = '4711'"), 0);
}

TEST_F(AccountEditing, UsedAccountKeepsNumberAndKindButTakesANewName) {
  account("a", "1000");
  account("b", "1001");
  year("fy0", "t1", "closed", "2024-01-01", "2024-12-31");
  entry("e1", "draft", "a");
  entry("e0", "posted", "b", "fy0");
  EXPECT_EQ(update("a", "1009", "asset", true), "Kontonummer und Kontenart können nach einer Verwendung nicht mehr geändert werden.");
  EXPECT_EQ(update("a", "1000", "expense", true), "Kontonummer und Kontenart können nach einer Verwendung nicht mehr geändert werden.");
  EXPECT_EQ(update("a", " 1000 ", "asset", true, "Kasse neu"), "ok");
  EXPECT_EQ(text("SELECT name FROM local_accounting_accounts WHERE id = 'a'"), "Kasse neu");
  // Use in an earlier year does not count.
  EXPECT_EQ(update("b", "1002", "asset", true), "ok");
  EXPECT_EQ(text("SELECT subject_key FROM local_phase6_configuration_audit_events WHERE account_id = 'b'"), "1002");
}

TEST_F(AccountEditing, BookabilityRules) {
  account("active", "1000");
  account("inactive", "1001", "asset", "cv1", 0, 0);
  account("cash", "1002");
  set_default("cash", "cash");
  EXPECT_EQ(update("inactive", "1001", "asset", true), "Ein inaktives Konto kann nicht direkt buchbar sein.");
  EXPECT_EQ(update("cash", "1002", "asset", false), "Ein Standardkonto muss aktiv und direkt buchbar bleiben.");
  EXPECT_EQ(update("cash", "1002", "asset", true), "ok");
  EXPECT_EQ(update("active", "1000", "asset", false), "ok");
  EXPECT_EQ(count("SELECT is_directly_bookable FROM local_accounting_accounts WHERE id = 'active'"), 0);
  EXPECT_EQ(update("active", "1002", "asset", false), kAccountNumberTakenText);
}

TEST_F(AccountEditing, AccountOfAnotherVersionOrTenantIsNotEditable) {
  version("cv2", "2");
  account("other-version", "1000", "asset", "cv2");
  account("other-tenant", "1000", "asset", "cv1", 1, 1, "t2");
  EXPECT_EQ(update("other-version", "1000", "asset", true), kAccountNotInChartText);
  EXPECT_EQ(update("other-tenant", "1000", "asset", true), kAccountNotInChartText);
}

}  // namespace
}  // namespace vt
