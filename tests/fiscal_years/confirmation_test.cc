#include <gtest/gtest.h>

#include "fiscal_year_fixture.h"
#include "fiscal_years/fiscal_year_confirmation.h"

namespace vt {
namespace {

constexpr const char* kNotDraft = "Das Geschäftsjahr ist nicht als offener Konfigurationsentwurf verfügbar.";
constexpr const char* kBound =
    "Diese Buchhaltungsart ist an die gespeicherte Kontenplanvorlage gebunden. Ein Methodenwechsel erfordert eine "
    "gesonderte Konfiguration.";
constexpr const char* kMismatch = "Kontenplanvorlage und Buchhaltungsart des Geschäftsjahres passen nicht zusammen.";
constexpr const char* kForeignVersion = "Die Kontenplanversion gehört nicht zum aktiven Mandanten.";

class Confirmation : public testing::FiscalYearStore {
 protected:
  void SetUp() override {
    FiscalYearStore::SetUp();
    year("t1", "active", "2025-01-01", "2025-12-31");
    activate("t1", "active");
    year("t1", "draft", "2026-01-01", "2026-12-31");
    year("t1", "closed", "2024-01-01", "2024-12-31", "closed");
    year("t2", "foreign", "2026-01-01", "2026-12-31");
    chart_version("t1", "v1");
    chart_version("t1", "v-accrual", "swiss_kmu", "desktop_catalog");
    stored_template("t1", "v-accrual", "accrual", {});
    chart_version("t2", "v-foreign");
  }
  std::int64_t events() { return count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"); }
};

TEST_F(Confirmation, RefusalsOfTheMethodConfirmationChangeNothing) {
  struct Case {
    const char* year;
    const char* method;
    const char* actor;
    const char* error;
  };
  const Case cases[] = {
      {"draft", "Accrual", "u", "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt."},
      {"draft", " cash", "u", "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt."},
      {"draft", "", "u", "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt."},
      {"unknown", "Cash", "u", "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt."},  // method first
      {"draft", "cash", " \t", "Der Akteur für die Buchhaltungsart fehlt."},
      {"unknown", "cash", "u", kNotDraft},
      {"foreign", "cash", "u", kNotDraft},
      {"closed", "cash", "u", kNotDraft},
      {"active", "cash", "u",
       "Die Buchhaltungsart eines aktiven Geschäftsjahres kann nicht über den Einrichtungsentwurf geändert werden."},
  };
  for (const auto& c : cases) {
    auto r = confirm_fiscal_year_accounting_method(db(), "t1", c.year, c.method, c.actor);
    ASSERT_FALSE(r) << c.year << " " << c.method;
    EXPECT_EQ(r.error().text, c.error) << c.year << " '" << c.method << "'";
    EXPECT_FALSE(db().in_transaction());
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_profiles"), 0);
  EXPECT_EQ(events(), 0);
}

TEST_F(Confirmation, ACompanyKeepsDoubleEntryBooksInEveryYear) {
  constexpr const char* kFullBookkeeping =
      "GmbH und AG benötigen eine ordentliche Buchführung. Die Einnahmen-Ausgaben-Rechnung und das Kassenbuch sind "
      "für diese Rechtsform nicht zulässig; wählen Sie die doppelte Buchhaltung.";
  for (const char* form : {"gmbh", "ag", "association"}) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(sql::execute(db(),
                             "INSERT INTO local_tenant_profiles (tenant_id, display_name, organization_form, "
                             "base_currency, setup_status, created_at, updated_at) VALUES ('t1', 'Muster', ?1, 'CHF', "
                             "'ready', '1', '1') ON CONFLICT(tenant_id) DO UPDATE SET organization_form = ?1",
                             std::string(form)));
    const bool company = std::string(form) != "association";
    for (const char* method : {"income_expense", "cash_book"}) {
      auto r = confirm_fiscal_year_accounting_method(db(), "t1", "draft", method, "u");
      if (company) {
        ASSERT_FALSE(r) << method;
        EXPECT_EQ(r.error().text, kFullBookkeeping);
        EXPECT_FALSE(db().in_transaction());
      } else {
        EXPECT_TRUE(r) << method;
      }
    }
    EXPECT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "draft", "cash", "u"));
  }
}

TEST_F(Confirmation, RefusalsOfTheChartConfirmationChangeNothing) {
  struct Case {
    const char* year;
    const char* version;
    const char* actor;
    const char* error;
  };
  const Case cases[] = {
      {"draft", "v1", "   ", "Der Akteur für den Kontenplan fehlt."},
      {"unknown", "v1", "u", kNotDraft},
      {"foreign", "v1", "u", kNotDraft},
      {"closed", "v1", "u", kNotDraft},
      {"active", "v1", "u",
       "Der Kontenplankontext eines aktiven Geschäftsjahres kann nicht über den Einrichtungsentwurf geändert "
       "werden."},
      {"draft", "v-foreign", "u", kForeignVersion},
      {"draft", "missing", "u", kForeignVersion},
  };
  for (const auto& c : cases) {
    auto r = confirm_fiscal_year_chart_context(db(), "t1", c.year, c.version, c.actor);
    ASSERT_FALSE(r) << c.year << " " << c.version;
    EXPECT_EQ(r.error().text, c.error) << c.year << " " << c.version;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_chart_configurations"), 0);
  EXPECT_EQ(events(), 0);
}

TEST_F(Confirmation, ATemplateBindsTheMethodWhicheverIsConfirmedSecond) {
  // Method first: a template of another method is refused as chart context.
  ASSERT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "draft", "cash", "u"));
  EXPECT_EQ(confirm_fiscal_year_chart_context(db(), "t1", "draft", "v-accrual", "u").error().text, kMismatch);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_chart_configurations"), 0);

  // Chart first: once bound, only the template's method passes.
  year("t1", "draft2", "2027-01-01", "2027-12-31");
  ASSERT_TRUE(confirm_fiscal_year_chart_context(db(), "t1", "draft2", "v-accrual", "u"));
  EXPECT_EQ(confirm_fiscal_year_accounting_method(db(), "t1", "draft2", "cash", "u").error().text, kBound);
  ASSERT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "draft2", "accrual", "u"));

  // A NULL method is no method: the bound chart is accepted.
  year("t1", "draft3", "2028-01-01", "2028-12-31");
  null_method("t1", "draft3");
  EXPECT_TRUE(confirm_fiscal_year_chart_context(db(), "t1", "draft3", "v-accrual", "u"));
  // Without template the two are independent.
  EXPECT_TRUE(confirm_fiscal_year_chart_context(db(), "t1", "draft", "v1", "u"));
}

TEST_F(Confirmation, ReconfirmingOverwritesOnlyTheValueAndAddsAnAuditRow) {
  method("t1", "draft", "accrual", "awaiting_external_approval");
  ASSERT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "draft", "cash_book", "user-1"));
  ASSERT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "draft", "cash_book", "user-1"));
  EXPECT_EQ(text("SELECT accounting_method || ' ' || profile_version || ' ' || approval_state || ' ' || created_at "
                 "|| ' ' || (updated_at != '1') FROM local_accounting_profiles"),
            "cash_book 1 awaiting_external_approval 1 1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE action = "
                  "'accounting_method_confirmed' AND detail = 'cash_book' AND fiscal_year_id = 'draft'"),
            2);

  year("t1", "fresh", "2027-01-01", "2027-12-31");
  ASSERT_TRUE(confirm_fiscal_year_accounting_method(db(), "t1", "fresh", "income_expense", "u"));
  EXPECT_EQ(text("SELECT profile_version || ' ' || approval_state || ' ' || (created_at = updated_at) FROM "
                 "local_accounting_profiles WHERE fiscal_year_id = 'fresh'"),
            "1 approved 1");
}

TEST_F(Confirmation, TheChartActorIsStoredTrimmedButAuditedAsGiven) {
  ASSERT_TRUE(confirm_fiscal_year_chart_context(db(), "t1", "draft", "v1", "  user-1 "));
  EXPECT_EQ(text("SELECT chart_version_id || '|' || confirmed_by || '|' || updated_by || '|' || (confirmed_at = "
                 "updated_at) FROM local_fiscal_year_chart_configurations"),
            "v1|user-1|user-1|1");
  ASSERT_TRUE(confirm_fiscal_year_chart_context(db(), "t1", "draft", "v-accrual", "user-2"));
  EXPECT_EQ(text("SELECT chart_version_id || '|' || confirmed_by FROM local_fiscal_year_chart_configurations"),
            "v-accrual|user-2");
  EXPECT_EQ(text("SELECT group_concat(actor_id || '=' || detail, ';') FROM (SELECT * FROM "
                 "local_fiscal_year_audit_events WHERE action = 'chart_context_confirmed' ORDER BY detail DESC)"),
            "  user-1 =v1;user-2=v-accrual");
}

TEST_F(Confirmation, AnUnreadableStoredTemplateIsAnswered) {
  chart_version("t1", "v-broken", "swiss_kmu", "desktop_catalog", "2");
  ASSERT_TRUE(sql::execute(db(),
                           "INSERT INTO local_chart_template_selections (chart_version_id, tenant_id, template_id, "
                           "template_version, selection_json, resolved_json, created_by, created_at) "
                           "VALUES ('v-broken', 't1', 'x', '1', '{}', '{\"selection\":', 'u', '1')"));
  EXPECT_EQ(confirm_fiscal_year_chart_context(db(), "t1", "draft", "v-broken", "u").error().text,
            "Die gespeicherte Kontenplanversion ist ungültig.");
}

}  // namespace
}  // namespace vt
