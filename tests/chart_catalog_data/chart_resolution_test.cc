#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "chart_catalog_data/chart_catalogue.h"
#include "chart_catalog_data/chart_resolution.h"

namespace vt::chart {
namespace {

const std::string kUnknownTemplate = "Diese Kontenplanvorlage oder Version ist nicht verfügbar.";
const std::string kFormMismatch = "Kontenplan und Organisationsform passen nicht zusammen.";
const std::string kInvalidMethod = "Die Buchhaltungsart ist ungültig.";
const std::string kVatMethod =
    "Diese MWST-Methode ist für diese Vorlage nicht vorgesehen. Besondere Einrichtungen benötigen eine "
    "fachliche Prüfung.";
const std::string kVatTiming = "Die MWST-Abrechnungsart passt nicht zum MWST-Profil.";
const std::string kPartnersElsewhere = "Gesellschafterkonten gehören nur in die Vorlage Personengesellschaft.";
const std::string kPartnerRole = "Die Gesellschafterrolle ist ungültig.";
const std::string kPartner = "Gesellschafter benötigen einen Namen und eine vierstellige, eindeutige Kontonummer.";
const std::string kRoleTwice = "Eine Gesellschafterrolle wurde doppelt zugeordnet.";

const std::string kN1 =
    "Kontonummern und Bezeichnungen sind anpassbare Vantorine-Vorschläge. Eine Vorlage ersetzt keine Prüfung "
    "der Buchführungspflichten.";
const std::string kN2 = "Ohne MWST-Registrierung. Besondere Pflichten wie Bezugsteuer sind gesondert zu prüfen.";
const std::string kN3 =
    "Kein gewöhnlicher separater Vorsteuerabzug. Der Abrechnungssatz muss für die Tätigkeit von der ESTV "
    "bewilligt sein; auf Rechnungen gelten die gesetzlichen Steuersätze.";
const std::string kN4 = "Abrechnung nach vereinnahmten Entgelten setzt die entsprechende Bewilligung voraus.";
const std::string kN5 =
    "Zahlungsgesteuerte doppelte Erfassung. Erforderliche Abschlussbuchungen und Abgrenzungen bleiben bestehen; "
    "dies ist keine MWST-Abrechnungsart.";
const std::string kN6 =
    "Das Kassenbuch ist ein Teilbuch für Bargeldbewegungen und ersetzt keine vollständige vorgeschriebene "
    "Buchführung oder Vermögensübersicht.";
const std::string kN7 =
    "Einnahmen und Ausgaben einschliesslich Vermögen und Schulden erfassen. Bei "
    "Einzelfirmen/Personengesellschaften ist die Grenze von CHF 500\xE2\x80\x99"
    "000 im letzten Geschäftsjahr, bei Vereinen insbesondere die Handelsregisterpflicht zu prüfen.";
const std::string kN8 =
    "Beiträge, Spenden, Förderbeiträge und Sponsoring haben unterschiedliche Voraussetzungen. Steuerbehandlung "
    "und gebundene Vereinsmittel müssen anhand des Einzelfalls geprüft werden.";
const std::string kN9 = "Private Steuern und private Auslagen gehören nicht in den geschäftlichen Betriebsaufwand.";
const std::string kB1 =
    "Bitte Kapital-, Privat- und Ergebniskonten für die tatsächlichen Gesellschafter vollständig zuordnen.";
const std::string kB2 =
    "MWST-Vorlage nur zur Vorschau: Die native MWST-Verarbeitung ist noch nicht verfügbar. Der Mandant wird "
    "nicht als nicht pflichtig umgestellt.";
const std::string kB3 =
    "GmbH und AG benötigen eine ordentliche Buchführung. Diese vereinfachte Vorlage ist kein vollständiger "
    "Unternehmensabschluss.";

ChartSelection selection(const std::string& form, const std::string& method = "accrual",
                         const std::string& vat = "none", std::optional<std::string> timing = std::nullopt,
                         std::vector<PartnerAccount> partners = {}) {
  const std::string template_form = form == "individual" ? "sole_proprietorship" : form;
  return {"ch_" + template_form + "_v1", "2026-09-22.1", form, method, vat, std::move(timing), std::move(partners)};
}

std::vector<PartnerAccount> complete_partners() {
  return {{"Anna Muster", "capital", "2800"}, {"Anna Muster", "private", "2850"},
          {"Anna Muster", "result", "2891"},  {"Beat Beispiel", "capital", "2801"},
          {"Beat Beispiel", "private", "2851"}, {"Beat Beispiel", "result", "2892"}};
}

const ChartAccount* find(const ResolvedChart& chart, std::string_view number) {
  for (const auto& account : chart.accounts) {
    if (account.number == number) return &account;
  }
  return nullptr;
}

TEST(ChartResolution, ErrorsInCheckOrder) {
  auto other_version = selection("gmbh");
  other_version.template_version = "2026-09-22.2";
  auto version_case = selection("gmbh");
  version_case.template_id = "CH_GMBH_V1";
  auto unknown_id = selection("gmbh");
  unknown_id.template_id = "ch_other_v1";
  auto wrong_form = selection("gmbh");
  wrong_form.organization_form = "ag";
  auto other_form = selection("sole_proprietorship");
  other_form.organization_form = "other";
  auto individual_for_partnership = selection("partnership");
  individual_for_partnership.organization_form = "individual";
  // The first failing check decides, even when later ones fail too.
  auto everything_wrong = selection("household", "bogus", "effective", "agreed", {{"A", "capital", "2800"}});
  everything_wrong.template_version = "x";

  struct Case {
    const char* name;
    ChartSelection selection;
    std::string error;
  };
  const std::vector<Case> cases{
      {"other version", other_version, kUnknownTemplate},
      {"id differs in case", version_case, kUnknownTemplate},
      {"unknown id", unknown_id, kUnknownTemplate},
      {"first failure wins", everything_wrong, kUnknownTemplate},
      {"form of another template", wrong_form, kFormMismatch},
      {"form without template", other_form, kFormMismatch},
      {"individual only fits sole proprietorship", individual_for_partnership, kFormMismatch},
      {"unknown method", selection("gmbh", "Accrual"), kInvalidMethod},
      {"household with VAT", selection("household", "accrual", "effective", "agreed"), kVatMethod},
      {"association with net rate", selection("association", "accrual", "net_rate", "agreed"), kVatMethod},
      {"company with flat rate", selection("gmbh", "accrual", "flat_rate", "agreed"), kVatMethod},
      {"unknown VAT method", selection("ag", "accrual", "None"), kVatMethod},
      {"no VAT but a timing", selection("gmbh", "accrual", "none", "agreed"), kVatTiming},
      {"VAT without timing", selection("gmbh", "accrual", "effective"), kVatTiming},
      {"VAT with unknown timing", selection("gmbh", "accrual", "effective", "Agreed"), kVatTiming},
      {"partners on a GmbH", selection("gmbh", "accrual", "none", std::nullopt, {{"A", "capital", "2800"}}),
       kPartnersElsewhere},
      {"unknown partner role",
       selection("partnership", "accrual", "none", std::nullopt, {{"A", "Capital", "2800"}}), kPartnerRole},
      {"role is checked before the name",
       selection("partnership", "accrual", "none", std::nullopt, {{"", "owner", "1"}}), kPartnerRole},
      {"blank partner name",
       selection("partnership", "accrual", "none", std::nullopt, {{" \t ", "capital", "2800"}}), kPartner},
      {"partner name of 121 characters",
       selection("partnership", "accrual", "none", std::nullopt, {{std::string(121, 'a'), "capital", "2800"}}),
       kPartner},
      {"partner number of three digits",
       selection("partnership", "accrual", "none", std::nullopt, {{"A", "capital", "280"}}), kPartner},
      {"partner number with a letter",
       selection("partnership", "accrual", "none", std::nullopt, {{"A", "capital", "28a0"}}), kPartner},
      {"partner number of full-width digits",
       selection("partnership", "accrual", "none", std::nullopt, {{"A", "capital", "２８００"}}), kPartner},
      {"partner name with a NUL",
       selection("partnership", "accrual", "none", std::nullopt, {{std::string("A\0B", 3), "capital", "2800"}}),
       kPartner},
      {"partner name with an escape character",
       selection("partnership", "accrual", "none", std::nullopt, {{"A\x1B[31mB", "capital", "2800"}}), kPartner},
      {"partner name with a line break inside",
       selection("partnership", "accrual", "none", std::nullopt, {{"Anna\nMuster", "capital", "2800"}}), kPartner},
      {"partner name with DEL",
       selection("partnership", "accrual", "none", std::nullopt, {{"Anna\x7F", "capital", "2800"}}), kPartner},
      {"partner name with a C1 control",
       selection("partnership", "accrual", "none", std::nullopt, {{"Anna\xC2\x9B", "capital", "2800"}}), kPartner},
      {"same role twice for one partner",
       selection("partnership", "accrual", "none", std::nullopt,
                 {{"Anna", "capital", "2800"}, {" Anna ", "capital", "2801"}}),
       kRoleTwice},
      {"partner number equals a catalogue number",
       selection("partnership", "accrual", "none", std::nullopt, {{"Anna", "capital", "1020"}}),
       "Kontonummer 1020 ist mehrfach vergeben."},
      {"two partners on one number",
       selection("partnership", "accrual", "none", std::nullopt,
                 {{"Anna", "capital", "2800"}, {"Beat", "capital", " 2800"}}),
       "Kontonummer 2800 ist mehrfach vergeben."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = resolve_chart_template(c.selection);
    ASSERT_FALSE(chart.has_value());
    EXPECT_EQ(chart.error().text, c.error);
  }
}

TEST(ChartResolution, BlockersAndNotices) {
  struct Case {
    const char* name;
    ChartSelection selection;
    std::vector<std::string> blockers;
    std::vector<std::string> notices;
  };
  std::vector<PartnerAccount> contribution_only = complete_partners();
  contribution_only.push_back({"Carla", "contribution", "2860"});
  const std::vector<Case> cases{
      {"household accrual", selection("household"), {}, {kN1, kN2}},
      {"sole proprietorship accrual", selection("sole_proprietorship"), {}, {kN1, kN2, kN9}},
      {"association flat rate received", selection("association", "accrual", "flat_rate", "received"), {kB2},
       {kN1, kN3, kN4, kN8}},
      {"gmbh effective agreed", selection("gmbh", "accrual", "effective", "agreed"), {kB2}, {kN1}},
      {"ag net rate cash", selection("ag", "cash", "net_rate", "agreed"), {kB2}, {kN1, kN3, kN5}},
      {"gmbh cash", selection("gmbh", "cash"), {}, {kN1, kN2, kN5}},
      {"gmbh income and expense", selection("gmbh", "income_expense"), {kB3}, {kN1, kN2, kN7}},
      {"ag cash book with VAT", selection("ag", "cash_book", "effective", "received"), {kB2, kB3},
       {kN1, kN4, kN6}},
      {"association cash book", selection("association", "cash_book"), {}, {kN1, kN2, kN6, kN8}},
      {"partnership without partners", selection("partnership"), {kB1}, {kN1, kN2, kN9}},
      {"partnership complete", selection("partnership", "accrual", "none", std::nullopt, complete_partners()), {},
       {kN1, kN2, kN9}},
      {"partnership with a contribution-only partner",
       selection("partnership", "accrual", "none", std::nullopt, contribution_only), {kB1}, {kN1, kN2, kN9}},
      {"partnership missing a result account, with VAT and income-expense",
       selection("partnership", "income_expense", "effective", "agreed",
                 {{"Anna", "capital", "2800"}, {"Anna", "private", "2850"}}),
       {kB1, kB2}, {kN1, kN7, kN9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = resolve_chart_template(c.selection);
    ASSERT_TRUE(chart.has_value()) << chart.error().text;
    EXPECT_EQ(chart->activation_blockers, c.blockers);
    EXPECT_EQ(chart->notices, c.notices);
    EXPECT_EQ(chart->sources,
              (std::vector<std::string>{"https://www.fedlex.admin.ch/eli/cc/27/317_321_377/de#art_957",
                                        "https://www.kmu.admin.ch/de/buchhaltungspflicht-fuer-handelsgesellschaften",
                                        "https://www.estv.admin.ch/de/mwst-saldosteuersaetze-pauschalsteuersaetze"}));
  }
}

TEST(ChartResolution, IndividualResolvesAsSoleProprietorshipAndKeepsTheSelection) {
  const auto input = selection("individual");
  auto chart = resolve_chart_template(input);
  ASSERT_TRUE(chart.has_value()) << chart.error().text;
  EXPECT_EQ(chart->selection, input);
  EXPECT_EQ(chart->selection.organization_form, "individual");
  EXPECT_EQ(chart->label, "Einzelfirma");
  EXPECT_EQ(chart->accounts.size(), 75u);
}

TEST(ChartResolution, AccountsAreTheCatalogueSortedByNumber) {
  for (const auto& summary : chart_template_summaries()) {
    SCOPED_TRACE(summary.organization_form);
    auto chart = resolve_chart_template(selection(summary.organization_form));
    ASSERT_TRUE(chart.has_value()) << chart.error().text;
    EXPECT_EQ(chart->label, summary.label);
    auto expected = catalogue_accounts_for_form(summary.organization_form);
    for (auto& account : catalogue_equity_accounts_for_form(summary.organization_form)) expected.push_back(account);
    std::sort(expected.begin(), expected.end(),
              [](const ChartAccount& a, const ChartAccount& b) { return a.number < b.number; });
    EXPECT_EQ(chart->accounts, expected);
  }
}

TEST(ChartResolution, VatAccountsArePreviewOnly) {
  auto chart = resolve_chart_template(selection("sole_proprietorship", "accrual", "effective", "received"));
  ASSERT_TRUE(chart.has_value()) << chart.error().text;
  const std::vector<ChartAccount> expected{
      {"1170", "Vorsteuer Material, Waren und Dienstleistungen", "asset", "MWST", false},
      {"1171", "Vorsteuer Investitionen und übriger Aufwand", "asset", "MWST", false},
      {"2200", "Geschuldete MWST", "liability", "MWST", false},
      {"2201", "Abrechnungskonto MWST", "liability", "MWST", false},
  };
  for (const auto& account : expected) {
    const ChartAccount* found = find(*chart, account.number);
    ASSERT_NE(found, nullptr) << account.number;
    EXPECT_EQ(*found, account);
  }
  EXPECT_EQ(chart->accounts.size(), 79u);
  for (const auto& account : chart->accounts) {
    EXPECT_EQ(account.directly_bookable, account.group != "MWST") << account.number;
  }

  auto net = resolve_chart_template(selection("gmbh", "accrual", "net_rate", "agreed"));
  ASSERT_TRUE(net.has_value()) << net.error().text;
  EXPECT_EQ(*find(*net, "3809"), (ChartAccount{"3809", "MWST Saldosteuersatz", "revenue", "MWST", false}));
  EXPECT_EQ(find(*net, "1170"), nullptr);
  auto flat = resolve_chart_template(selection("association", "accrual", "flat_rate", "agreed"));
  ASSERT_TRUE(flat.has_value()) << flat.error().text;
  EXPECT_EQ(*find(*flat, "3809"), (ChartAccount{"3809", "MWST Pauschalsteuersatz", "revenue", "MWST", false}));
  EXPECT_EQ(*find(*flat, "2201"), (ChartAccount{"2201", "Abrechnungskonto MWST", "liability", "MWST", false}));
}

TEST(ChartResolution, PartnerAccountsAreTrimmedNamedAndSorted) {
  auto chart = resolve_chart_template(selection(
      "partnership", "accrual", "none", std::nullopt,
      {{"\u00A0Anna Muster ", "capital", " 2800\t"}, {"Anna Muster", "contribution", "2805"},
       {"Beat", "capital", "2801"}, {std::string(120, 'x'), "private", "2890"}}));
  ASSERT_TRUE(chart.has_value()) << chart.error().text;
  EXPECT_EQ(*find(*chart, "2800"),
            (ChartAccount{"2800", "Kapital \u2013 Anna Muster", "equity", "Eigenkapital", true}));
  EXPECT_EQ(*find(*chart, "2805"),
            (ChartAccount{"2805", "Einlagen / Entnahmen \u2013 Anna Muster", "equity", "Eigenkapital", true}));
  EXPECT_EQ(find(*chart, "2890")->name, "Privat \u2013 " + std::string(120, 'x'));
  EXPECT_TRUE(std::is_sorted(chart->accounts.begin(), chart->accounts.end(),
                             [](const ChartAccount& a, const ChartAccount& b) { return a.number < b.number; }));
  EXPECT_EQ(chart->accounts.size(), 75u);
  EXPECT_EQ(chart->activation_blockers, std::vector<std::string>{kB1});

  // 120 characters are counted as characters: umlauts take two bytes each.
  std::string umlauts;
  for (int i = 0; i < 120; ++i) umlauts += "ä";
  auto long_name = resolve_chart_template(
      selection("partnership", "accrual", "none", std::nullopt, {{umlauts, "result", "2891"}}));
  EXPECT_TRUE(long_name.has_value());
}

TEST(ChartResolution, CashBookKeepsCashIncomeStatementAndVat) {
  auto chart = resolve_chart_template(
      selection("partnership", "cash_book", "effective", "agreed", complete_partners()));
  ASSERT_TRUE(chart.has_value()) << chart.error().text;
  for (const auto& account : chart->accounts) {
    EXPECT_TRUE(account.number == "1000" || account.kind == "revenue" || account.kind == "expense" ||
                account.group == "MWST")
        << account.number;
  }
  EXPECT_NE(find(*chart, "1000"), nullptr);
  EXPECT_EQ(find(*chart, "1020"), nullptr);
  EXPECT_EQ(find(*chart, "2800"), nullptr);
  EXPECT_NE(find(*chart, "2200"), nullptr);
  EXPECT_NE(find(*chart, "1170"), nullptr);
  EXPECT_EQ(chart->defaults, (std::vector<ChartDefault>{{"1000", "cash", "cash"}}));
  // 1000 + 12 revenue + 22 expense + 4 VAT accounts.
  EXPECT_EQ(chart->accounts.size(), 39u);
}

TEST(ChartResolution, DefaultsByMethodAndForm) {
  const std::vector<ChartDefault> business{{"2000", "accounts_payable", "accounts_payable"},
                                           {"1100", "accounts_receivable", "accounts_receivable"},
                                           {"1000", "cash", "cash"},
                                           {"1020", "bank", "bank"}};
  const std::vector<ChartDefault> money_only{{"1000", "cash", "cash"}, {"1020", "bank", "bank"}};
  struct Case {
    const char* name;
    ChartSelection selection;
    std::vector<ChartDefault> defaults;
  };
  const std::vector<Case> cases{
      {"ag accrual", selection("ag"), business},
      {"association cash", selection("association", "cash"), business},
      {"gmbh income and expense", selection("gmbh", "income_expense"), money_only},
      {"household accrual", selection("household"), money_only},
      {"household cash book", selection("household", "cash_book"), {{"1000", "cash", "cash"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = resolve_chart_template(c.selection);
    ASSERT_TRUE(chart.has_value()) << chart.error().text;
    EXPECT_EQ(chart->defaults, c.defaults);
  }
}

TEST(ChartResolution, SameSelectionSameChart) {
  const auto input = selection("partnership", "cash", "net_rate", "received", complete_partners());
  auto first = resolve_chart_template(input);
  auto second = resolve_chart_template(input);
  ASSERT_TRUE(first.has_value()) << first.error().text;
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
}

}  // namespace
}  // namespace vt::chart
