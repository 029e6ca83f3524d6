#include <gtest/gtest.h>

#include <functional>

#include "fiscal_year_fixture.h"
#include "fiscal_years/fiscal_year_activation.h"
#include "fiscal_years/fiscal_year_configuration_copy.h"
#include "fiscal_years/fiscal_year_confirmation.h"

namespace vt {
namespace {

constexpr const char* kTargetNotDraft = "Das Zielgeschäftsjahr ist kein offener Konfigurationsentwurf dieses Mandanten.";
constexpr const char* kConfigured = "Das Zielgeschäftsjahr enthält bereits eine Rollen- oder Standardkontenkonfiguration.";
constexpr const char* kRolesInvalid = "Die Rollen des Quellgeschäftsjahres sind nicht vollständig gültig.";
constexpr const char* kRoleAccount =
    "Eine Rollenreferenz des Quellgeschäftsjahres zeigt auf kein aktives, direkt buchbares Konto des bestätigten "
    "Kontenplans.";
constexpr const char* kSourceIncomplete =
    "Das Quellgeschäftsjahr ist selbst nicht vollständig konfiguriert (es fehlen Kontorollen oder Standardkonten); "
    "seine Konfiguration kann nicht übernommen werden.";

class ConfigurationCopy : public testing::FiscalYearStore {
 public:
  void SetUp() override {
    FiscalYearStore::SetUp();
    seed();
  }
  void seed() {
    chart_version("t1", "v1");
    chart_version("t1", "v2", "swiss_kmu", "desktop_catalog");
    year("t1", "y25", "2025-01-01", "2025-12-31");
    configure("t1", "y25", "v1", "10");
    activate("t1", "y25");
    year("t1", "y26", "2026-01-01", "2026-12-31");
    chart_context("t1", "y26", "v1");
  }
  // The copy opens its own transaction, so cases cannot be wrapped in one:
  // every case starts again from the seeded rows.
  void reseed() {
    ASSERT_TRUE(db().exec("DELETE FROM local_fiscal_year_audit_events; DELETE FROM "
                          "local_tenant_fiscal_year_account_defaults; DELETE FROM account_role_assignments; DELETE "
                          "FROM local_fiscal_year_chart_configurations; DELETE FROM local_accounting_profiles; DELETE "
                          "FROM local_active_fiscal_years; DELETE FROM local_tenant_fiscal_years; DELETE FROM "
                          "local_accounting_accounts; DELETE FROM local_chart_versions; UPDATE account_roles SET "
                          "is_active = 1"));
    seed();
  }
  std::int64_t rows_of(const std::string& year) {
    return count("SELECT (SELECT COUNT(*) FROM account_role_assignments WHERE fiscal_year_id = '" + year +
                 "') + (SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = '" +
                 year + "')");
  }
};

TEST_F(ConfigurationCopy, ConfirmThenCopyThenActivate) {
  year("t1", "y27", "2027-01-01", "2027-12-31");
  ASSERT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "y27", "accrual", "user-1"));
  EXPECT_EQ(activate_fiscal_year(db(), "t1", "y27", "user-1").error().text,
            "Das Geschäftsjahr ist nicht vollständig konfiguriert: chart_context_missing, account_roles_missing, "
            "standard_accounts_missing.");
  // Without a confirmed chart version the copy is refused.
  EXPECT_EQ(copy_fiscal_year_configuration(db(), "t1", "y25", "y27", "user-1").error().text,
            "Die Kontenplanversionen von Quelle und Ziel sind nicht kompatibel.");
  ASSERT_TRUE(confirm_fiscal_year_chart_context(db(), "t1", "y27", "v1", "user-1"));
  EXPECT_EQ(activate_fiscal_year(db(), "t1", "y27", "user-1").error().text,
            "Das Geschäftsjahr ist nicht vollständig konfiguriert: account_roles_missing, standard_accounts_missing.");
  ASSERT_TRUE(copy_fiscal_year_configuration(db(), "t1", "y25", "y27", " user-1 "));
  ASSERT_TRUE(activate_fiscal_year(db(), "t1", "y27", "user-1"));
  EXPECT_EQ(text("SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = 't1'"), "y27");

  // Copies: new ids, the copy marker, the trimmed actor and one time stamp
  // shared with the defaults.
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_role_assignments a WHERE a.fiscal_year_id = 'y27' AND "
                  "a.source = 'fiscal_year_configuration_copy' AND a.chart_version_id = 'v1' AND a.created_by = "
                  "'user-1' AND a.updated_by = 'user-1' AND a.assignment_id NOT IN (SELECT assignment_id FROM "
                  "account_role_assignments WHERE fiscal_year_id = 'y25')"),
            4);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) FROM (SELECT created_at FROM account_role_assignments WHERE "
                  "fiscal_year_id = 'y27' UNION ALL SELECT created_at FROM "
                  "local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = 'y27')"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = 'y27' AND "
                  "account_id = 'y25-' || default_key"),
            4);
  EXPECT_EQ(text("SELECT actor_id || '|' || source_fiscal_year_id || '|' || (previous_active_fiscal_year_id IS "
                 "NULL) || (detail IS NULL) FROM local_fiscal_year_audit_events WHERE action = "
                 "'fiscal_year_configuration_copied'"),
            " user-1 |y25|11");
  // The source is unchanged.
  EXPECT_EQ(rows_of("y25"), 8);
}

TEST_F(ConfigurationCopy, RefusalsLeaveTheTargetEmpty) {
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    const char* actor;
    std::function<void(ConfigurationCopy&)> arrange;
    const char* error;
  };
  auto none = [](ConfigurationCopy&) {};
  const Case cases[] = {
      {"blank actor", "y25", "y26", "\t", none, "Der Akteur für die Konfigurationsübernahme fehlt."},
      {"same years, neither exists", "nope", "nope", "u", none,
       "Die Quell- und Zielgeschäftsjahre müssen verschieden sein."},
      {"target unknown", "y25", "nope", "u", none, kTargetNotDraft},
      {"target of another tenant", "y25", "foreign", "u",
       [](ConfigurationCopy& t) { t.year("t2", "foreign", "2026-01-01", "2026-12-31"); }, kTargetNotDraft},
      {"target closed", "y25", "y26", "u",
       [](ConfigurationCopy& t) {
         ASSERT_TRUE(t.db().exec("UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'y26'"));
       },
       kTargetNotDraft},
      {"target is the active year", "y26", "y25", "u", none,
       "Die Konfiguration eines aktiven Geschäftsjahres kann nicht durch eine Übernahme ersetzt werden."},
      {"source without chart context wins over the target's", "y24", "y26", "u",
       [](ConfigurationCopy& t) { t.year("t1", "y24", "2024-01-01", "2024-12-31"); },
       "Für das Quellgeschäftsjahr fehlt ein bestätigter Kontenplankontext."},
      {"other chart version", "y25", "y26", "u",
       [](ConfigurationCopy& t) {
         ASSERT_TRUE(t.db().exec("UPDATE local_fiscal_year_chart_configurations SET chart_version_id = 'v2' WHERE "
                                 "fiscal_year_id = 'y26'"));
       },
       "Die Kontenplanversionen von Quelle und Ziel sind nicht kompatibel."},
      {"target with one default and no roles", "y25", "y26", "u",
       [](ConfigurationCopy& t) { t.set_default("t1", "y26", "cash", "y25-cash"); }, kConfigured},
      {"one source assignment left over from another version", "y25", "y26", "u",
       [](ConfigurationCopy& t) {
         t.account("t1", "old", "9000", "v2");
         t.assign("t1", "y25", "v2", "old", "cash");
       },
       kRolesInvalid},
      {"one source assignment of a deactivated role", "y25", "y26", "u",
       [](ConfigurationCopy& t) {
         t.assign("t1", "y25", "v1", "y25-cash", "input_tax");
         ASSERT_TRUE(t.db().exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'input_tax'"));
       },
       kRolesInvalid},
      {"role account inactive", "y25", "y26", "u",
       [](ConfigurationCopy& t) {
         ASSERT_TRUE(t.db().exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'y25-bank'"));
       },
       kRoleAccount},
      {"role account not directly bookable", "y25", "y26", "u",
       [](ConfigurationCopy& t) {
         ASSERT_TRUE(t.db().exec("UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE id = 'y25-bank'"));
       },
       kRoleAccount},
      {"default account without its role", "y25", "y26", "u",
       [](ConfigurationCopy& t) {
         ASSERT_TRUE(t.db().exec("UPDATE local_tenant_fiscal_year_account_defaults SET account_id = 'y25-bank' WHERE "
                                 "fiscal_year_id = 'y25' AND default_key = 'cash'"));
       },
       "Ein Standardkonto des Quellgeschäftsjahres ist nicht gültig."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reseed();
    c.arrange(*this);
    const auto audit_before = count("SELECT COUNT(*) FROM local_fiscal_year_audit_events");
    auto r = copy_fiscal_year_configuration(db(), "t1", c.source, c.target, c.actor);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM account_role_assignments WHERE fiscal_year_id = 'y26'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"), audit_before);
    EXPECT_FALSE(db().in_transaction());
  }
}

TEST_F(ConfigurationCopy, AClosedSourceMayServeAndACopyIsNotRepeated) {
  ASSERT_TRUE(db().exec("UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'y25'"));
  ASSERT_TRUE(copy_fiscal_year_configuration(db(), "t1", "y25", "y26", "u"));
  EXPECT_EQ(rows_of("y26"), 8);
  EXPECT_EQ(copy_fiscal_year_configuration(db(), "t1", "y25", "y26", "u").error().text, kConfigured);
  EXPECT_EQ(rows_of("y26"), 8);

  year("t1", "y27", "2027-01-01", "2027-12-31");
  chart_context("t1", "y27", "v1");
  year("t1", "y28", "2028-01-01", "2028-12-31");
  chart_context("t1", "y28", "v1");
  // An empty or partly configured source would leave the target unfinished
  // for good (a second copy is refused): refused before anything is written.
  EXPECT_EQ(copy_fiscal_year_configuration(db(), "t1", "y28", "y27", "u").error().text, kSourceIncomplete);
  set_default("t1", "y28", "cash", "y25-cash");
  assign("t1", "y28", "v1", "y25-cash", "cash");
  EXPECT_EQ(copy_fiscal_year_configuration(db(), "t1", "y28", "y27", "u").error().text, kSourceIncomplete);
  EXPECT_EQ(rows_of("y27"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE fiscal_year_id = 'y27'"), 0);
  EXPECT_FALSE(db().in_transaction());
  // Once the source is complete, the copy completes the target.
  ASSERT_TRUE(copy_fiscal_year_configuration(db(), "t1", "y25", "y27", "u"));
  ASSERT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "y27", "accrual", "u"));
  auto check = check_fiscal_year_configuration(db(), "t1", "y27");
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->is_complete);
}

class SuccessorCopy : public ConfigurationCopy {};

TEST_F(SuccessorCopy, CopiesChartProfileRolesAndDefaultsInsideTheCallersTransaction) {
  year("t1", "succ", "2027-01-01", "2027-12-31");
  auto tx = sql::Transaction::begin(db(), sql::Transaction::Mode::Deferred);
  ASSERT_TRUE(tx);
  ASSERT_TRUE(copy_fiscal_year_setup_to_successor(db(), "t1", "y25", "succ", "closer", "777"));
  EXPECT_TRUE(db().in_transaction());
  ASSERT_TRUE(tx->commit());
  EXPECT_EQ(text("SELECT chart_version_id || confirmed_by || confirmed_at || updated_by || updated_at FROM "
                 "local_fiscal_year_chart_configurations WHERE fiscal_year_id = 'succ'"),
            "v1closer777closer777");
  EXPECT_EQ(text("SELECT accounting_method || profile_version || approval_state || created_at || updated_at FROM "
                 "local_accounting_profiles WHERE fiscal_year_id = 'succ'"),
            "accrual1approved777777");
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_role_assignments WHERE fiscal_year_id = 'succ' AND source = "
                  "'year_end_close' AND created_by = 'closer' AND created_at = '777'"),
            4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = 'succ' "
                  "AND created_at = '777'"),
            4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"), 0);
}

TEST_F(SuccessorCopy, RefusalsAndTheirKinds) {
  year("t1", "succ", "2027-01-01", "2027-12-31");
  year("t1", "bare", "2028-01-01", "2028-12-31");
  // Source without chart configuration.
  EXPECT_EQ(copy_fiscal_year_setup_to_successor(db(), "t1", "bare", "succ", "c", "1").error(),
            AccountingError::AccountingProfileConfigurationRequired);
  // An assignment on an inactive account: nothing inserted.
  ASSERT_TRUE(db().exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'y25-cash'"));
  EXPECT_EQ(copy_fiscal_year_setup_to_successor(db(), "t1", "y25", "succ", "c", "1").error(),
            AccountingError::AccountingProfileConfigurationRequired);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_chart_configurations WHERE fiscal_year_id = 'succ'"), 0);
  ASSERT_TRUE(db().exec("UPDATE local_accounting_accounts SET is_active = 1 WHERE id = 'y25-cash'"));
  // A target that already has a chart configuration.
  EXPECT_EQ(copy_fiscal_year_setup_to_successor(db(), "t1", "y25", "y26", "c", "1").error(),
            AccountingError::InvalidDoubleEntry);
  // A source without profile: everything else is copied, no profile row.
  ASSERT_TRUE(db().exec("DELETE FROM local_accounting_profiles WHERE fiscal_year_id = 'y25'"));
  ASSERT_TRUE(copy_fiscal_year_setup_to_successor(db(), "t1", "y25", "succ", "c", "1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_profiles WHERE fiscal_year_id = 'succ'"), 0);
  EXPECT_EQ(rows_of("succ"), 8);
}

}  // namespace
}  // namespace vt
