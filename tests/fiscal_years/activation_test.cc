#include <gtest/gtest.h>

#include <functional>

#include "fiscal_year_fixture.h"
#include "fiscal_years/fiscal_year_activation.h"

namespace vt {
namespace {

using Reasons = std::vector<std::string>;

class Activation : public testing::FiscalYearStore {
 protected:
  void SetUp() override {
    FiscalYearStore::SetUp();
    chart_version("t1", "v1");
    chart_version("t1", "v2", "swiss_kmu", "desktop_catalog");
    chart_version("t2", "v-foreign");
    year("t1", "y25", "2025-01-01", "2025-12-31");
    configure("t1", "y25", "v1", "10");
    activate("t1", "y25");
    year("t1", "y26", "2026-01-01", "2026-12-31");
  }
  Reasons reasons(const std::string& id) {
    auto check = check_fiscal_year_configuration(db(), "t1", id);
    EXPECT_TRUE(check) << check.error().text;
    if (!check) return {"<error>"};
    EXPECT_EQ(check->is_complete, check->reasons.empty());
    return check->reasons;
  }
};

TEST_F(Activation, ReasonsFollowTheOrderOfTheCheck) {
  struct Case {
    const char* name;
    std::function<void(Activation&)> arrange;  // on year y26
    Reasons expected;
  };
  const Case cases[] = {
      {"fresh draft", [](Activation&) {},
       {"accounting_method_missing", "chart_context_missing", "account_roles_missing", "standard_accounts_missing"}},
      {"complete", [](Activation& t) { t.configure("t1", "y26", "v1", "20"); }, {}},
      {"closed and unconfigured",
       [](Activation& t) { ASSERT_TRUE(t.db().exec("UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'y26'")); },
       {"fiscal_year_not_open", "accounting_method_missing", "chart_context_missing", "account_roles_missing",
        "standard_accounts_missing"}},
      {"reopening status is valid but not open",
       [](Activation& t) {
         t.configure("t1", "y26", "v1", "20");
         ASSERT_TRUE(t.db().exec("UPDATE local_tenant_fiscal_years SET status = 'reopening' WHERE fiscal_year_id = 'y26'"));
       },
       {"fiscal_year_not_open"}},
      {"one shared day with another year",
       [](Activation& t) {
         ASSERT_TRUE(t.db().exec("UPDATE local_tenant_fiscal_years SET starts_on = '2025-12-31', ends_on = "
                                 "'2026-12-30' WHERE fiscal_year_id = 'y26'"));
         t.configure("t1", "y26", "v1", "20");
       },
       {"fiscal_year_overlap"}},
      {"unpadded stored date",
       [](Activation& t) {
         ASSERT_TRUE(t.db().exec("UPDATE local_tenant_fiscal_years SET ends_on = '2026-12-9' WHERE fiscal_year_id = 'y26'"));
         t.configure("t1", "y26", "v1", "20");
       },
       {"fiscal_year_invalid"}},
      {"NULL method",
       [](Activation& t) {
         t.null_method("t1", "y26");
         t.chart_context("t1", "y26", "v1");
         t.roles_and_defaults("t1", "y26", "v1", "20");
       },
       {"accounting_method_missing"}},
      {"chart version of another tenant",
       [](Activation& t) {
         t.method("t1", "y26", "cash");
         t.chart_context("t1", "y26", "v-foreign");
       },
       {"chart_context_missing", "account_roles_missing", "standard_accounts_missing"}},
      {"only the owner_clearing default missing",
       [](Activation& t) {
         t.configure("t1", "y26", "v1", "20");
         ASSERT_TRUE(t.db().exec("DELETE FROM local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = 'y26' "
                                 "AND default_key = 'owner_clearing'"));
       },
       {"standard_accounts_missing"}},
      {"first pair lacks its default, a later pair its role",
       [](Activation& t) {
         t.configure("t1", "y26", "v1", "20");
         ASSERT_TRUE(t.db().exec("DELETE FROM local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = 'y26' "
                                 "AND default_key = 'accounts_payable'"));
         ASSERT_TRUE(t.db().exec("DELETE FROM account_role_assignments WHERE fiscal_year_id = 'y26' AND role_id = "
                                 "'role:bank'"));
       },
       {"standard_accounts_missing", "account_roles_missing"}},
      {"default account inactive",
       [](Activation& t) {
         t.configure("t1", "y26", "v1", "20");
         ASSERT_TRUE(t.db().exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'y26-cash'"));
       },
       {"standard_accounts_missing"}},
      {"default account not directly bookable",
       [](Activation& t) {
         t.configure("t1", "y26", "v1", "20");
         ASSERT_TRUE(t.db().exec("UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE id = 'y26-bank'"));
       },
       {"standard_accounts_missing"}},
      {"a deactivated role counts as missing",
       [](Activation& t) {
         t.configure("t1", "y26", "v1", "20");
         ASSERT_TRUE(t.db().exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'cash'"));
       },
       {"account_roles_missing", "standard_accounts_missing"}},
      {"roles and defaults under another chart version",
       [](Activation& t) {
         t.method("t1", "y26", "accrual");
         t.chart_context("t1", "y26", "v1");
         t.roles_and_defaults("t1", "y26", "v2", "20");
       },
       {"account_roles_missing", "standard_accounts_missing"}},
      {"default account without the matching role",
       [](Activation& t) {
         t.configure("t1", "y26", "v1", "20");
         ASSERT_TRUE(t.db().exec("UPDATE local_tenant_fiscal_year_account_defaults SET account_id = 'y26-bank' "
                                 "WHERE fiscal_year_id = 'y26' AND default_key = 'cash'"));
       },
       {"standard_accounts_missing"}},
      {"stored template with empty defaults needs no roles",
       [](Activation& t) {
         t.stored_template("t1", "v2", "cash", {});
         t.method("t1", "y26", "cash");
         t.chart_context("t1", "y26", "v2");
       },
       {}},
      {"stored template without a method on the year",
       [](Activation& t) {
         t.stored_template("t1", "v2", "cash", {});
         t.chart_context("t1", "y26", "v2");
       },
       {"accounting_method_missing", "accounting_method_invalid"}},
      {"stored template of another method; its own defaults are required",
       [](Activation& t) {
         t.stored_template("t1", "v2", "cash", {{"accounts_receivable", "accounts_receivable"}});
         t.method("t1", "y26", "accrual");
         t.chart_context("t1", "y26", "v2");
         t.roles_and_defaults("t1", "y26", "v2", "20");  // the fallback keys do not help
       },
       {"accounting_method_invalid", "account_roles_missing", "standard_accounts_missing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db().exec("SAVEPOINT arrange"));
    c.arrange(*this);
    EXPECT_EQ(reasons("y26"), c.expected);
    ASSERT_TRUE(db().exec("ROLLBACK TO arrange; RELEASE arrange"));
  }
}

TEST_F(Activation, ReadinessAddsWhatTheMethodTests) {
  struct Case {
    const char* name;
    std::function<void(Activation&)> arrange;
    Reasons readiness;  // the configuration check itself finds nothing missing in every case
  };
  const auto on_method = [](Activation& t, const char* method) {
    t.configure("t1", "y26", "v1", "20");
    ASSERT_TRUE(sql::execute(t.db(), "UPDATE local_accounting_profiles SET accounting_method = ?1 WHERE "
                             "fiscal_year_id = 'y26'", std::string(method)));
  };
  const Case cases[] = {
      {"income/expense without any expense account", [&](Activation& t) { on_method(t, "income_expense"); },
       {"account_roles_missing"}},
      {"income/expense with an expense account",
       [&](Activation& t) {
         on_method(t, "income_expense");
         t.account("t1", "y26-material", "4000", "v1");
         t.assign("t1", "y26", "v1", "y26-material", "expense");
       },
       {}},
      {"accrual needs no expense role", [&](Activation& t) { on_method(t, "accrual"); }, {}},
      {"a cash book whose template requires nothing still needs its cash account",
       [](Activation& t) {
         t.stored_template("t1", "v2", "cash_book", {});
         t.method("t1", "y26", "cash_book");
         t.chart_context("t1", "y26", "v2");
       },
       {"account_roles_missing", "standard_accounts_missing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db().exec("SAVEPOINT arrange"));
    c.arrange(*this);
    EXPECT_EQ(reasons("y26"), Reasons{});
    auto readiness = check_fiscal_year_readiness(db(), "t1", "y26");
    ASSERT_TRUE(readiness) << readiness.error().text;
    EXPECT_EQ(readiness->reasons, c.readiness);
    EXPECT_EQ(readiness->is_complete, c.readiness.empty());
    ASSERT_TRUE(db().exec("ROLLBACK TO arrange; RELEASE arrange"));
  }
}

TEST_F(Activation, TheCheckFailsOnlyForAYearThatIsNotTheTenants) {
  EXPECT_EQ(check_fiscal_year_configuration(db(), "t1", "unknown").error().text,
            "Das Geschäftsjahr gehört nicht zum aktiven Mandanten.");
  year("t2", "foreign", "2026-01-01", "2026-12-31");
  EXPECT_EQ(check_fiscal_year_configuration(db(), "t1", "foreign").error().text,
            "Das Geschäftsjahr gehört nicht zum aktiven Mandanten.");
  EXPECT_EQ(activate_fiscal_year(db(), "t1", "foreign", "u").error().text,
            "Das Geschäftsjahr gehört nicht zum aktiven Mandanten.");
}

TEST_F(Activation, RefusalsLeaveTheActiveYearAndTheAuditTrailUnchanged) {
  year("t1", "y24", "2024-01-01", "2024-12-31", "closed");
  configure("t1", "y24", "v1", "30");
  struct Case {
    const char* year;
    const char* actor;
    const char* error;
  };
  const Case cases[] = {
      {"y26", " \n ", "Der Akteur für den Aktivwechsel fehlt."},
      {"unknown", " ", "Der Akteur für den Aktivwechsel fehlt."},  // before any query
      {"unknown", "u", "Das Geschäftsjahr gehört nicht zum aktiven Mandanten."},
      {"y26", "u",
       "Das Geschäftsjahr ist nicht vollständig konfiguriert: accounting_method_missing, chart_context_missing, "
       "account_roles_missing, standard_accounts_missing."},
      {"y24", "u", "Das Geschäftsjahr ist nicht vollständig konfiguriert: fiscal_year_not_open."},
  };
  for (const auto& c : cases) {
    auto r = activate_fiscal_year(db(), "t1", c.year, c.actor);
    ASSERT_FALSE(r) << c.year;
    EXPECT_EQ(r.error().text, c.error) << c.year;
    EXPECT_FALSE(db().in_transaction());
  }
  EXPECT_EQ(text("SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = 't1'"), "y25");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"), 0);
}

TEST_F(Activation, ActivationReplacesTheActiveYearAndNamesThePreviousOne) {
  configure("t1", "y26", "v1", "20");
  ASSERT_TRUE(activate_fiscal_year(db(), "t1", "y26", " user-1"));
  EXPECT_EQ(text("SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = 't1'"), "y26");
  EXPECT_EQ(text("SELECT actor_id || '|' || previous_active_fiscal_year_id || '|' || (source_fiscal_year_id IS "
                 "NULL) || (starts_on IS NULL) || (ends_on IS NULL) || (detail IS NULL) FROM "
                 "local_fiscal_year_audit_events WHERE fiscal_year_id = 'y26' AND action = "
                 "'active_fiscal_year_changed'"),
            " user-1|y25|1111");
  // The former active year keeps its status: again a draft.
  EXPECT_EQ(text("SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'y25'"), "open");

  // Activating the active year again is accepted and names itself.
  ASSERT_TRUE(activate_fiscal_year(db(), "t1", "y26", "user-1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE previous_active_fiscal_year_id = "
                  "'y26' AND fiscal_year_id = 'y26'"),
            1);

  // A tenant without an active year gets one; the previous year is NULL.
  chart_version("t2", "v2b", "swiss_kmu", "local_setup");
  year("t2", "z26", "2026-01-01", "2026-12-31");
  configure("t2", "z26", "v2b", "50");
  ASSERT_TRUE(activate_fiscal_year(db(), "t2", "z26", "user-2"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE fiscal_year_id = 'z26' AND "
                  "previous_active_fiscal_year_id IS NULL"),
            1);
}

}  // namespace
}  // namespace vt
