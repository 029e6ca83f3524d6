// Comparison, adoption and provenance of a chart template against the active
// year's chart, and the chart options of a tenant.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounts/chart_fixture.h"
#include "fixtures/command_harness.h"
#include "fixtures/test_session.h"
#include "chart_catalog_data/chart_resolution.h"
#include "chart_catalog_persistence/chart_adoption.h"
#include "chart_catalog_persistence/chart_options.h"

namespace vt {
namespace {

chart::ChartSelection gmbh() {
  return {"ch_gmbh_v1", "2026-09-22.1", "gmbh", "accrual", "none", std::nullopt, {}};
}

class ChartAdoption : public testing::ChartStore {
 protected:
  Session actor = vt::testing::test_session(store_, "t1", {"review"});
  std::vector<chart::ChartAccount> template_accounts() {
    auto resolved = chart::resolve_chart_template(gmbh());
    EXPECT_TRUE(resolved);
    return resolved ? resolved->accounts : std::vector<chart::ChartAccount>{};
  }
  std::string adopt(const chart::ChartSelection& selection = gmbh()) {
    auto r = adopt_chart_template(actor, "fy1", selection);
    return r ? "ok" : r.error().text;
  }
};

TEST_F(ChartAdoption, EmptyChartTakesEveryTemplateAccount) {
  const auto proposed = template_accounts();
  ASSERT_FALSE(proposed.empty());
  auto comparison = compare_chart_template(store_, "t1", gmbh());
  ASSERT_TRUE(comparison) << comparison.error().text;
  EXPECT_EQ(comparison->additions, proposed);
  EXPECT_TRUE(comparison->unchanged.empty() && comparison->conflicts.empty() && comparison->retained_existing.empty());
  EXPECT_EQ(adopt(), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts WHERE chart_version_id = 'cv1' AND is_standard = 1 "
                  "AND is_active = 1"),
            static_cast<std::int64_t>(proposed.size()));
  EXPECT_EQ(text("SELECT template_id || '|' || template_version || '|' || created_by FROM "
                 "local_chart_template_selections"),
            "ch_gmbh_v1|2026-09-22.1|user-1");
  EXPECT_EQ(text("SELECT action || '|' || detail FROM local_fiscal_year_audit_events"),
            "chart_catalog_adopted|ch_gmbh_v1@2026-09-22.1");
  auto provenance = load_chart_provenance(store_, "t1");
  ASSERT_TRUE(provenance) << provenance.error().text;
  ASSERT_TRUE(*provenance);
  EXPECT_EQ((*provenance)->selection, gmbh());
  EXPECT_TRUE((*provenance)->custom_accounts.empty());
  // Bound for good: a second adoption changes nothing.
  const auto accounts = count("SELECT COUNT(*) FROM local_accounting_accounts");
  EXPECT_EQ(adopt(), "Dieser Kontenplan hat bereits eine gespeicherte Vorlage.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), accounts);
}

TEST_F(ChartAdoption, EditedAccountsStayAndShowAsConflictsAndCustomAccounts) {
  const auto proposed = template_accounts();
  ASSERT_GE(proposed.size(), 3u);
  const auto& renamed = proposed[0];
  const auto& retyped = proposed[1];
  const auto& same = proposed[2];
  account("renamed", renamed.number, renamed.kind, "cv1", 1, 1, "t1", "Meine Kasse");
  account("retyped", retyped.number, retyped.kind == "asset" ? "expense" : "asset", "cv1", 1, 1, "t1", retyped.name);
  account("same", same.number, same.kind, "cv1", 0, 0, "t1", same.name);
  account("own", "99999", "expense", "cv1", 0, 1, "t1", "Eigenes Konto");

  auto comparison = compare_chart_template(store_, "t1", gmbh());
  ASSERT_TRUE(comparison) << comparison.error().text;
  EXPECT_EQ(comparison->unchanged, std::vector<std::string>{same.number});
  ASSERT_EQ(comparison->conflicts.size(), 2u);
  EXPECT_EQ(nlohmann::ordered_json(comparison->conflicts[0]).dump(),
            nlohmann::ordered_json({{"number", renamed.number},
                                    {"existingName", "Meine Kasse"},
                                    {"proposedName", renamed.name},
                                    {"reason", kChartConflictReasonText}})
                .dump());
  EXPECT_EQ(comparison->additions.size(), proposed.size() - 3);
  EXPECT_EQ(comparison->retained_existing, std::vector<std::string>{"99999 \u2013 Eigenes Konto"});

  EXPECT_EQ(adopt(), "ok");
  EXPECT_EQ(text("SELECT name FROM local_accounting_accounts WHERE id = 'renamed'"), "Meine Kasse");
  EXPECT_EQ(count("SELECT is_active FROM local_accounting_accounts WHERE id = 'same'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), static_cast<std::int64_t>(proposed.size()) + 1);
  auto provenance = load_chart_provenance(store_, "t1");
  ASSERT_TRUE(provenance && *provenance);
  std::vector<std::string> custom;
  for (const auto& a : (*provenance)->custom_accounts) custom.push_back(a.number);
  std::vector<std::string> expected{renamed.number, retyped.number, "99999"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(custom, expected);
  // The comparison still runs after adoption and now finds the additions in place.
  auto after = compare_chart_template(store_, "t1", gmbh());
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->additions.empty());
}

TEST_F(ChartAdoption, RefusalsLeaveNothingBehind) {
  auto sole = gmbh();
  sole.template_id = "ch_sole_proprietorship_v1";
  sole.organization_form = "sole_proprietorship";
  auto cash = gmbh();
  cash.accounting_method = "cash";
  auto vat = gmbh();
  vat.vat_method = "effective";
  vat.vat_timing = "agreed";
  auto unknown = gmbh();
  unknown.template_version = "1";
  EXPECT_EQ(adopt(sole), "Die Vorlage muss zur Rechtsform und Buchhaltungsart des bestehenden Mandanten passen.");
  EXPECT_EQ(adopt(cash), "Die Vorlage muss zur Rechtsform und Buchhaltungsart des bestehenden Mandanten passen.");
  const std::string blocked = adopt(vat);
  EXPECT_NE(blocked.find("MWST-Vorlage nur zur Vorschau"), std::string::npos) << blocked;
  EXPECT_EQ(adopt(unknown), "Diese Kontenplanvorlage oder Version ist nicht verfügbar.");
  EXPECT_TRUE(compare_chart_template(store_, "t1", vat));  // the comparison still answers
  // Review is the command's declared requirement.
  EXPECT_EQ(testing::error_text(testing::run_signed_in(
                home_, "t1", {"read"}, "adopt_local_chart_template",
                R"({"request":{"templateId":"ch_gmbh_v1","templateVersion":"2026-09-22.1","organizationForm":"gmbh",)"
                R"("accountingMethod":"accrual","vatMethod":"none","vatTiming":null,"partnerAccounts":[]}})")),
            "Für diese Aktion fehlt die Prüfberechtigung.");
  exec("UPDATE local_tenant_fiscal_years SET status = 'closing'");
  EXPECT_EQ(adopt(), kActiveChartMissingText);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_chart_template_selections"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"), 0);
}

TEST_F(ChartAdoption, NumberOfAnotherVersionFailsTheWholeAdoption) {
  const auto proposed = template_accounts();
  version("cv2", "2");
  account("elsewhere", proposed.back().number, "asset", "cv2");
  const std::string answer = adopt();
  EXPECT_NE(answer.find("UNIQUE"), std::string::npos) << answer;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_accounts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_chart_template_selections"), 0);
}

TEST_F(ChartAdoption, IndividualCountsAsSoleProprietorship) {
  exec("UPDATE local_tenant_profiles SET organization_form = 'individual' WHERE tenant_id = 't1'");
  auto sole = gmbh();
  sole.template_id = "ch_sole_proprietorship_v1";
  sole.organization_form = "sole_proprietorship";
  EXPECT_EQ(adopt(sole), "ok");
}

TEST_F(ChartAdoption, ProvenanceAndMethodBinding) {
  auto none = load_chart_provenance(store_, "t1");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_TRUE(ensure_method_matches_chart_template(db(), "t1", "fy1", "cash"));
  ASSERT_EQ(adopt(), "ok");
  EXPECT_TRUE(ensure_method_matches_chart_template(db(), "t1", "fy1", "accrual"));
  auto bound = ensure_method_matches_chart_template(db(), "t1", "fy1", "cash");
  ASSERT_FALSE(bound);
  EXPECT_NE(bound.error().text.find("an die gespeicherte Kontenplanvorlage gebunden"), std::string::npos);
  EXPECT_TRUE(ensure_method_matches_chart_template(db(), "t1", "no-context", "cash"));
  exec("UPDATE local_chart_template_selections SET resolved_json = '{\"selection\":'");
  EXPECT_EQ(load_chart_provenance(store_, "t1").error().text,
            "Die gespeicherte Kontenplanversion kann nicht gelesen werden.");
  EXPECT_EQ(load_resolved_chart(db(), "t1", "cv1").error().text, "Die gespeicherte Kontenplanversion ist ungültig.");
}

TEST_F(ChartAdoption, ChartOptionsInCreationOrderWithLabels) {
  run("INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, created_at, updated_by, "
      "updated_at, variant_id, source_version) VALUES ('cv0', 't1', 'desktop_catalog', 'u', '1', 'u', '1', "
      "'ch_gmbh_v1', '2026-09-22.1')");
  auto options = list_fiscal_year_chart_options(db(), "t1");
  ASSERT_TRUE(options) << options.error().text;
  ASSERT_EQ(options->size(), 2u);
  EXPECT_EQ((*options)[0].chart_version_id, "cv0");  // same created_at: by id
  EXPECT_EQ((*options)[0].label, "GmbH (2026-09-22.1)");
  EXPECT_EQ((*options)[1].label, "Vorhandene Kontenplanversion");
  auto empty = list_fiscal_year_chart_options(db(), "t2");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace vt
