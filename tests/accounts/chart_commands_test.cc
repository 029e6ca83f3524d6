// The chart commands through the dispatcher: guards, strict requests and
// answers.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "accounts/chart_commands.h"
#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "commands/app_state.h"
#include "shared/json_strict.h"

namespace vt {
namespace {

namespace rows = testing::rows;

constexpr const char* kSelection =
    R"({"templateId":"ch_gmbh_v1","templateVersion":"2026-09-22.1","organizationForm":"gmbh",)"
    R"("accountingMethod":"accrual","vatMethod":"none","vatTiming":null,"partnerAccounts":[]})";

class ChartCommands : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& permissions) {
    LocalStore store = testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    rows::insert_tenant(store.db,
                        {.tenant_id = "tenant-1", .display_name = "Muster GmbH", .organization_form = "gmbh"});
    rows::insert_fiscal_year(
        store.db,
        {.fiscal_year_id = "y25", .tenant_id = "tenant-1", .starts_on = "2025-01-01", .ends_on = "2025-12-31"});
    rows::activate_fiscal_year(store.db, "tenant-1", "y25");
    rows::insert_chart_version(store.db, {.chart_version_id = "cv1", .tenant_id = "tenant-1", .source = "local_setup"});
    rows::insert_chart_configuration(store.db, "tenant-1", "y25", "cv1");
    rows::insert_accounting_profile(store.db, "tenant-1", "y25", "accrual");
    testing::sign_in(store, "tenant-1", "admin", permissions, "user-1");
    register_chart_commands(registry_);
    app_.emplace(std::move(store), registry_);
  }

  std::string run(const std::string& name, const std::string& args = "{}") { return app_->run(name, args); }
  std::int64_t count(const std::string& sql) { return app_->count(sql); }
  std::string text(const std::string& sql) { return app_->text(sql); }
  std::string account_id(const std::string& number) {
    return text("SELECT id FROM local_accounting_accounts WHERE number = '" + number + "'");
  }

  testing::TempHome home_;
  CommandRegistry registry_;
  std::optional<testing::CommandHarness> app_;
};

TEST_F(ChartCommands, SeventeenCommandsAreRegistered) {
  start({"read"});
  const std::set<std::string> expected{
      "get_local_chart_accounts", "create_local_account", "update_local_account", "get_local_account_usage",
      "delete_or_replace_local_account", "set_account_directly_bookable", "get_local_account_configuration",
      "assign_account_role", "remove_account_role", "set_tenant_fiscal_year_account_default",
      "get_local_supplier_invoice_coding_accounts", "get_local_chart_templates", "preview_local_chart_template",
      "get_local_chart_provenance", "compare_local_chart_template", "adopt_local_chart_template",
      "get_local_fiscal_year_chart_options"};
  auto names = registry_.names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

TEST_F(ChartCommands, AReaderReadsButMayNotWrite) {
  start({"read"});
  const std::string listed = run("get_local_chart_accounts");
  ASSERT_EQ(listed.rfind("ok [", 0), 0u) << listed;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), 65);
  for (const char* reading : {"get_local_chart_templates", "get_local_chart_provenance",
                              "get_local_supplier_invoice_coding_accounts"}) {
    EXPECT_EQ(run(reading).rfind("ok ", 0), 0u) << reading;
  }
  EXPECT_EQ(run("preview_local_chart_template", std::string(R"({"request":)") + kSelection + "}").rfind("ok {", 0), 0u);
  EXPECT_EQ(run("compare_local_chart_template", std::string(R"({"request":)") + kSelection + "}").rfind("ok {", 0), 0u);

  const std::string refused = "err \"Für diese Aktion fehlt die Prüfberechtigung.\"";
  const std::string id = account_id("1000");
  const std::pair<const char*, std::string> writes[] = {
      {"create_local_account", R"({"request":{"number":"4711","name":"Neu","kind":"expense"}})"},
      {"update_local_account", R"({"request":[")" + id + R"(","1000","X","asset",true]})"},
      {"get_local_account_usage", R"({"request":{"accountId":")" + id + R"("}})"},
      {"delete_or_replace_local_account", R"({"request":{"accountId":")" + id +
                                              R"(","defaultKeysToReplace":[],"roleKeysToRemove":[]}})"},
      {"set_account_directly_bookable", R"({"request":{"accountId":")" + id + R"(","isDirectlyBookable":false}})"},
      {"get_local_account_configuration", "{}"},
      {"assign_account_role", R"({"request":[")" + id + R"(","cash"]})"},
      {"remove_account_role", R"({"request":[")" + id + R"(","cash"]})"},
      {"set_tenant_fiscal_year_account_default", R"({"request":["cash",")" + id + R"("]})"},
      {"adopt_local_chart_template", std::string(R"({"request":)") + kSelection + "}"},
      {"get_local_fiscal_year_chart_options", "{}"},
  };
  for (const auto& [command, args] : writes) EXPECT_EQ(run(command, args), refused) << command;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), 65);
  EXPECT_EQ(text("SELECT name FROM local_accounting_accounts WHERE number = '1000'"), "Kasse");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_chart_template_selections"), 0);
}

TEST_F(ChartCommands, TheAccountListNeedsTheReadPermission) {
  start({"book"});
  EXPECT_EQ(run("get_local_chart_accounts"), "err \"Für diese Aktion fehlt die Leseberechtigung.\"");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), 0);
}

TEST_F(ChartCommands, RequestsAreReadStrictly) {
  start({"read", "review"});
  struct Case {
    const char* command;
    const char* args;
    const char* answer;
  };
  const Case cases[] = {
      {"assign_account_role", R"({"request":["a"]})",
       "err \"invalid args `request` for command `assign_account_role`: invalid length 1, expected struct "
       "AccountRoleConfigurationCommand with 2 elements\""},
      {"set_tenant_fiscal_year_account_default", R"({"request":["cash","a","b"]})",
       "err \"invalid args `request` for command `set_tenant_fiscal_year_account_default`: invalid length 3, "
       "expected fewer elements in array\""},
      {"create_local_account", R"({"request":{"number":"1","name":"N","kind":"asset","x":1}})",
       "err \"invalid args `request` for command `create_local_account`: unknown field `x`, expected one of "
       "`number`, `name`, `kind`\""},
      {"remove_account_role", R"({"request":{"accountId":7,"roleKey":"cash"}})",
       "err \"invalid args `request` for command `remove_account_role`: invalid type: integer `7`, expected a "
       "string\""},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.command, c.args), c.answer);
}

TEST_F(ChartCommands, AReviewerMaintainsAccountsRolesAndDefaults) {
  start({"read", "review"});
  ASSERT_EQ(run("get_local_chart_accounts").rfind("ok [", 0), 0u);
  const std::string created = run("create_local_account", R"({"request":{"number":" 4711 ","name":"Neu","kind":"expense"}})");
  ASSERT_EQ(created.rfind("ok \"", 0), 0u) << created;
  const std::string id = account_id("4711");
  EXPECT_EQ(created, "ok \"" + id + "\"");
  EXPECT_EQ(run("update_local_account", R"({"request":{"accountId":")" + id +
                                            R"(","number":"4712","name":"Neuer","kind":"expense","isDirectlyBookable":true}})"),
            "ok null");
  const std::string cash = account_id("1000");
  const std::string assigned = run("assign_account_role", R"({"request":[")" + cash + R"(","cash"]})");
  EXPECT_NE(assigned.find(R"("role_key":"cash","source":"desktop_native_configuration","created_by":"user-1")"),
            std::string::npos)
      << assigned;
  const std::string set = run("set_tenant_fiscal_year_account_default", R"({"request":["cash",")" + cash + R"("]})");
  EXPECT_NE(set.find(R"("default_key":"cash")"), std::string::npos) << set;
  EXPECT_EQ(run("set_account_directly_bookable", R"({"request":[")" + cash + R"(",false]})"),
            R"(ok {"applied":false,"warningDefaultKey":"cash"})");
  EXPECT_EQ(run("remove_account_role", R"({"request":[")" + cash + R"(","cash"]})"),
            R"(ok {"applied":false,"warningDefaultKey":"cash"})");
  EXPECT_EQ(run("set_account_directly_bookable", R"({"request":[")" + id + R"(",false]})"),
            R"(ok {"applied":true,"warningDefaultKey":null})");
  EXPECT_EQ(run("assign_account_role", R"({"request":["nobody","cash"]})"),
            "err \"Die angeforderten Daten gehören nicht zum aktiven Mandanten.\"");
  const std::string usage = run("get_local_account_usage", R"({"request":{"accountId":")" + cash + R"("}})");
  EXPECT_EQ(usage, R"(ok {"postedEntryCount":0,"draftEntryCount":0,"openDocumentCount":0,"defaultKeys":["cash"],)"
                   R"("assignedRoleKeys":["cash"]})");
  // A missing replacement key reads as none.
  EXPECT_EQ(run("delete_or_replace_local_account",
                R"({"request":{"accountId":")" + cash + R"(","defaultKeysToReplace":["cash"],"roleKeysToRemove":["cash"]}})"),
            "err \"Verwendete Konten benötigen ein Ersatzkonto.\"");
  EXPECT_EQ(run("delete_or_replace_local_account", R"({"request":[")" + id + R"(",null,[],[]]})"), "ok null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE number = '4712'"), 0);
  const std::string configuration = run("get_local_account_configuration");
  EXPECT_NE(configuration.find(R"("number":"1000","name":"Kasse","kind":"asset","isActive":true,"isDirectlyBookable":true,"assignedRoleKeys":["cash"],"defaultKeys":["cash"]})"),
            std::string::npos);
  EXPECT_EQ(run("get_local_fiscal_year_chart_options"), R"(ok [{"chartVersionId":"cv1","label":"Schweizer KMU-Kontenplan"}])");
}

TEST_F(ChartCommands, AdoptionAnswersNullAndProvenanceFollows) {
  start({"read", "review"});
  EXPECT_EQ(run("get_local_chart_provenance"), "ok null");
  EXPECT_EQ(run("adopt_local_chart_template", std::string(R"({"request":)") + kSelection + "}"), "ok null");
  const std::string provenance = run("get_local_chart_provenance");
  EXPECT_EQ(provenance.rfind(R"(ok {"selection":{"templateId":"ch_gmbh_v1")", 0), 0u) << provenance;
  EXPECT_NE(provenance.find(R"("customAccounts":[])"), std::string::npos);
}

}  // namespace
}  // namespace vt
