#include <gtest/gtest.h>

#include <memory>

#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fiscal_years/fiscal_year_commands.h"
#include "commands/app_state.h"
#include "shared/json_strict.h"

namespace vt {
namespace {

class FiscalYearCommands : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& permissions) {
    LocalStore store = testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    for (const char* tenant : {"tenant-1", "tenant-2"})
      testing::rows::insert_tenant(store.db, {.tenant_id = tenant, .display_name = "Mandant"});
    testing::rows::insert_fiscal_year(
        store.db,
        {.fiscal_year_id = "y25", .tenant_id = "tenant-1", .starts_on = "2025-01-01", .ends_on = "2025-12-31"});
    testing::sign_in(store, "tenant-1", "admin", permissions, "user-1");
    register_fiscal_year_commands(registry_);
    app_.emplace(std::move(store), registry_);
  }

  std::string run(const std::string& name, const std::string& args) { return app_->run(name, args); }
  std::int64_t count(const std::string& sql) { return app_->count(sql); }

  testing::TempHome home_;
  CommandRegistry registry_;
  std::optional<testing::CommandHarness> app_;
};

TEST_F(FiscalYearCommands, RequestsAreReadStrictlyBeforeTheBodyRuns) {
  start({"read", "review"});
  struct Case {
    const char* command;
    const char* args;
    const char* answer;
  };
  const Case cases[] = {
      {"create_local_fiscal_year_draft", R"({"request":{"startsOn":"2026-01-01","endsOn":"2026-12-31","x":"1"}})",
       "err \"invalid args `request` for command `create_local_fiscal_year_draft`: unknown field `x`, expected "
       "`startsOn` or `endsOn`\""},
      {"create_local_fiscal_year_draft", R"({"request":["2026-01-01","2026-12-31","2027-01-01"]})",
       "err \"invalid args `request` for command `create_local_fiscal_year_draft`: invalid length 3, expected "
       "fewer elements in array\""},
      {"create_local_fiscal_year_draft", R"({"request":{"startsOn":"2026-01-01","startsOn":"2026-01-02","endsOn":"x"}})",
       "err \"invalid args `request` for command `create_local_fiscal_year_draft`: duplicate field `startsOn`\""},
      {"create_local_fiscal_year_draft", R"({"request":{"startsOn":"2026-01-01"}})",
       "err \"invalid args `request` for command `create_local_fiscal_year_draft`: missing field `endsOn`\""},
      {"confirm_local_fiscal_year_accounting_method", R"({"request":["y25"]})",
       "err \"invalid args `request` for command `confirm_local_fiscal_year_accounting_method`: invalid length 1, "
       "expected struct FiscalYearMethodConfirmationCommand with 2 elements\""},
      {"confirm_local_fiscal_year_chart_context", R"({"request":{"fiscalYearId":"y25","chartVersionId":7}})",
       "err \"invalid args `request` for command `confirm_local_fiscal_year_chart_context`: invalid type: integer "
       "`7`, expected a string\""},
      {"activate_configured_local_fiscal_year", R"({"request":[]})",
       "err \"invalid args `request` for command `activate_configured_local_fiscal_year`: invalid length 0, expected "
       "struct ActivateConfiguredLocalFiscalYearCommand with 1 element\""},
      {"copy_local_fiscal_year_configuration", R"({})",
       "err \"invalid args `request` for command `copy_local_fiscal_year_configuration`: command "
       "copy_local_fiscal_year_configuration missing required key request\""},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.command, c.args), c.answer) << c.command << " " << c.args;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_years"), 1);
}

TEST_F(FiscalYearCommands, CreateAnswersNullAndTheViewListsTheDraft) {
  start({"read", "review"});
  EXPECT_EQ(run("create_local_fiscal_year_draft", R"({"request":["2026-01-01","2026-12-31"]})"), "ok null");
  EXPECT_EQ(run("create_local_fiscal_year_draft", R"({"request":{"startsOn":"2025-12-31","endsOn":"2026-06-30"}})"),
            "err \"Das Geschäftsjahr überschneidet sich mit einem bestehenden Geschäftsjahr dieses Mandanten.\"");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE actor_id = 'user-1' AND tenant_id = "
                  "'tenant-1'"),
            1);
  const auto view = run("get_local_fiscal_year_management", "{}");
  ASSERT_EQ(view.rfind("ok [", 0), 0u) << view;
  auto parsed = nlohmann::ordered_json::parse(view.substr(3));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["startsOn"], "2026-01-01");
  EXPECT_EQ(parsed[0]["status"], "open");
  EXPECT_EQ(parsed[0]["isActiveWorkingYear"], false);
  EXPECT_EQ(parsed[0]["configurationComplete"], false);
  EXPECT_EQ(run("activate_configured_local_fiscal_year", R"({"request":{"fiscalYearId":"nope"}})"),
            "err \"Das Geschäftsjahr gehört nicht zum aktiven Mandanten.\"");
  EXPECT_EQ(run("copy_local_fiscal_year_configuration",
                R"({"request":{"sourceFiscalYearId":"y25","targetFiscalYearId":"y25"}})"),
            "err \"Die Quell- und Zielgeschäftsjahre müssen verschieden sein.\"");
  EXPECT_EQ(run("confirm_local_fiscal_year_accounting_method",
                R"({"request":{"fiscalYearId":"y25","accountingMethod":"cash"}})"),
            "ok null");
}

TEST_F(FiscalYearCommands, WithoutReviewOnlyTheViewIsServed) {
  start({"read", "book"});
  const std::string refusal = "err \"Für diese Aktion fehlt die Prüfberechtigung.\"";
  EXPECT_EQ(run("create_local_fiscal_year_draft", R"({"request":["2026-01-01","2026-12-31"]})"), refusal);
  EXPECT_EQ(run("confirm_local_fiscal_year_accounting_method", R"({"request":["y25","cash"]})"), refusal);
  EXPECT_EQ(run("confirm_local_fiscal_year_chart_context", R"({"request":["y25","v"]})"), refusal);
  EXPECT_EQ(run("activate_configured_local_fiscal_year", R"({"request":["y25"]})"), refusal);
  EXPECT_EQ(run("copy_local_fiscal_year_configuration", R"({"request":["a","b"]})"), refusal);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_years"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"), 0);
  EXPECT_EQ(run("get_local_fiscal_year_management", "{}").substr(0, 25), "ok [{\"fiscalYearId\":\"y25\"");
}

TEST_F(FiscalYearCommands, TheViewNeedsRead) {
  start({"close"});
  EXPECT_EQ(run("get_local_fiscal_year_management", "{}"), "err \"Für diese Aktion fehlt die Leseberechtigung.\"");
}

TEST_F(FiscalYearCommands, TheViewHidesDatabaseTexts) {
  start({"read"});
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE((*store)->db.exec("DROP TABLE local_year_end_archive_versions"));
  }
  EXPECT_EQ(run("get_local_fiscal_year_management", "{}"),
            "err \"Die lokalen Geschäftsjahre konnten nicht geladen werden.\"");
}

}  // namespace
}  // namespace vt
