#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chart_catalog_data/chart_catalogue.h"
#include "shared/bytes.h"

namespace vt::chart {
namespace {

std::vector<ChartAccount> whole_chart(const std::string& form) {
  auto accounts = catalogue_accounts_for_form(form);
  for (auto& account : catalogue_equity_accounts_for_form(form)) accounts.push_back(account);
  return accounts;
}

const ChartAccount* find(const std::vector<ChartAccount>& accounts, std::string_view number) {
  for (const auto& account : accounts) {
    if (account.number == number) return &account;
  }
  return nullptr;
}

TEST(ChartCatalogue, TemplatesInCatalogueOrder) {
  const std::vector<ChartTemplateSummary> expected{
      {"ch_household_v1", "2026-09-22.1", "Privatperson / Haushalt", "household"},
      {"ch_association_v1", "2026-09-22.1", "Verein", "association"},
      {"ch_sole_proprietorship_v1", "2026-09-22.1", "Einzelfirma", "sole_proprietorship"},
      {"ch_partnership_v1", "2026-09-22.1", "Personengesellschaft", "partnership"},
      {"ch_gmbh_v1", "2026-09-22.1", "GmbH", "gmbh"},
      {"ch_ag_v1", "2026-09-22.1", "AG", "ag"},
  };
  EXPECT_EQ(chart_template_summaries(), expected);
}

// Every template's size, its numbers unique across its account and equity
// lists, and a fingerprint of every row (number, name, kind, group, in list
// order) so that any changed byte of a name shows.
TEST(ChartCatalogue, EveryTemplateHasItsRowsAndNoRepeatedNumber) {
  struct Case {
    std::string form;
    std::size_t accounts;
    std::size_t equity;
    std::string fingerprint;
  };
  const std::vector<Case> cases{
      {"household", 30, 1, "c59be19782853db788d3b8ff6a74b9987ac1ca8d7bfb89f9347b5797177a92f9"},
      {"association", 74, 3, "1b437c54699eaf7e83131af76388d04e4a4d9e4f2e6d09a0b3aadf15f9dcab4d"},
      {"sole_proprietorship", 71, 4, "60f81b1370f2e5a1c3bcf08819c62cd2a18d59adb7494155f935949f67116a43"},
      {"partnership", 71, 0, "25ec36535b54020c75bdd1512c74a81ceba585956b7a3d41d1655a354ad2bb8a"},
      {"gmbh", 73, 7, "4666a059b0781f18ff2980462462f0fa4d0f85a39c8d005e991cbe78a43242ee"},
      {"ag", 73, 7, "450b7b0ba40059799104ef0206477d5c5491d58fc337983fe8103b104444eb98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(catalogue_accounts_for_form(c.form).size(), c.accounts);
    EXPECT_EQ(catalogue_equity_accounts_for_form(c.form).size(), c.equity);
    const auto all = whole_chart(c.form);
    std::set<std::string> numbers;
    std::string listing;
    for (const auto& account : all) {
      EXPECT_TRUE(numbers.insert(account.number).second) << "repeated " << account.number;
      EXPECT_EQ(account.number.size(), 4u);
      EXPECT_TRUE(account.directly_bookable) << account.number;
      listing += account.number + "|" + account.name + "|" + account.kind + "|" + account.group + "\n";
    }
    EXPECT_EQ(sha256_hex(listing), c.fingerprint);
  }
}

TEST(ChartCatalogue, SelectedRowsByteForByte) {
  struct Case {
    std::string form;
    ChartAccount account;
  };
  const std::vector<Case> cases{
      {"sole_proprietorship", {"1100", "Forderungen aus Lieferungen und Leistungen", "asset", "Aktiven", true}},
      {"association", {"1100", "Mitglieder- und Leistungsforderungen", "asset", "Aktiven", true}},
      {"association", {"3000", "Mitgliederbeiträge", "revenue", "Vereinserträge", true}},
      {"association", {"5800", "Spesen und übriger Personalaufwand", "expense", "Vereinsaufwand", true}},
      {"gmbh", {"2208", "Geschuldete direkte Steuern", "liability", "Fremdkapital", true}},
      {"gmbh", {"2800", "Stammkapital", "equity", "Eigenkapital", true}},
      {"ag", {"2800", "Aktienkapital", "equity", "Eigenkapital", true}},
      {"ag", {"2965", "Eigene Kapitalanteile (Minusposition)", "equity", "Eigenkapital", true}},
      {"ag", {"8900", "Direkte Steuern", "expense", "Steuern", true}},
      {"partnership", {"6950", "Finanzertrag", "revenue", "Übriger Ertrag", true}},
      {"household", {"8900", "Private Steuern", "expense", "Ausgaben", true}},
      {"household", {"2800", "Nettovermögen", "equity", "Nettovermögen", true}},
      {"household", {"6950", "Kapitalerträge", "revenue", "Einnahmen", true}},
      {"sole_proprietorship", {"2820", "Kapitaleinlagen und Kapitalrückzüge", "equity", "Eigenkapital", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form + " " + c.account.number);
    const auto all = whole_chart(c.form);
    const ChartAccount* found = find(all, c.account.number);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, c.account);
  }
}

TEST(ChartCatalogue, OnlyTheAssociationRenamesReceivables) {
  for (const auto& summary : chart_template_summaries()) {
    if (summary.organization_form == "household") continue;
    const auto accounts = catalogue_accounts_for_form(summary.organization_form);
    const ChartAccount* receivables = find(accounts, "1100");
    ASSERT_NE(receivables, nullptr);
    EXPECT_EQ(receivables->name == "Mitglieder- und Leistungsforderungen",
              summary.organization_form == "association")
        << summary.organization_form;
  }
}

TEST(ChartCatalogue, PartnershipHasNoEquityAccount) {
  EXPECT_TRUE(catalogue_equity_accounts_for_form("partnership").empty());
  for (const auto& account : catalogue_accounts_for_form("partnership")) {
    EXPECT_NE(account.kind, "equity") << account.number;
  }
}

TEST(ChartCatalogue, CorporationsDifferOnlyInShareCapitalName) {
  auto gmbh = whole_chart("gmbh");
  auto ag = whole_chart("ag");
  ASSERT_EQ(gmbh.size(), ag.size());
  std::vector<std::string> differing;
  for (std::size_t i = 0; i < gmbh.size(); ++i) {
    if (!(gmbh[i] == ag[i])) differing.push_back(gmbh[i].number);
  }
  EXPECT_EQ(differing, std::vector<std::string>{"2800"});
}

TEST(ChartCatalogue, HouseholdHasNoTaxGroup) {
  for (const auto& account : whole_chart("household")) {
    EXPECT_NE(account.group, "Steuern") << account.number;
  }
}

TEST(ChartCatalogue, ListsKeepGroupOrderNotNumberOrder) {
  for (const std::string form : {"sole_proprietorship", "partnership", "gmbh", "ag", "association"}) {
    const auto accounts = catalogue_accounts_for_form(form);
    std::size_t at_5800 = accounts.size(), at_5000 = accounts.size();
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      if (accounts[i].number == "5800") at_5800 = i;
      if (accounts[i].number == "5000") at_5000 = i;
    }
    EXPECT_LT(at_5800, at_5000) << form;
  }
}

TEST(ChartCatalogue, UnknownFormGetsTheSoleProprietorshipAccountsAndNoEquity) {
  EXPECT_EQ(catalogue_accounts_for_form("other"), catalogue_accounts_for_form("sole_proprietorship"));
  EXPECT_TRUE(catalogue_equity_accounts_for_form("other").empty());
  EXPECT_TRUE(catalogue_equity_accounts_for_form("individual").empty());
}

TEST(ChartCatalogue, BuildersCopyTheirInputs) {
  EXPECT_EQ(new_chart_account("2201", "Abrechnungskonto MWST", "liability", "MWST"),
            (ChartAccount{"2201", "Abrechnungskonto MWST", "liability", "MWST", true}));

  const std::pair<std::string_view, std::string_view> pairs[] = {{"2000", "accounts_payable"},
                                                                 {"1100", "accounts_receivable"}};
  EXPECT_EQ(build_chart_defaults(pairs),
            (std::vector<ChartDefault>{{"2000", "accounts_payable", "accounts_payable"},
                                       {"1100", "accounts_receivable", "accounts_receivable"}}));

  const CatalogueRow rows[] = {{"9001", "Erstes"}, {"9000", "Zweites"}};
  EXPECT_EQ(build_group_accounts({rows, "asset", "Test"}),
            (std::vector<ChartAccount>{{"9001", "Erstes", "asset", "Test", true},
                                       {"9000", "Zweites", "asset", "Test", true}}));
}

}  // namespace
}  // namespace vt::chart
