#include "chart_catalog_data/chart_catalogue.h"

#include <array>

namespace vt::chart {
namespace {

// Rows in display order. Numbers repeat across groups of different legal
// forms (3000 is a business revenue and a membership fee), never within the
// lists of one form.
constexpr CatalogueRow kAssetsRows[] = {
    {"1000", "Kasse"},
    {"1020", "Bankguthaben"},
    {"1045", "Kartenabrechnungen"},
    {"1060", "Kurzfristige Wertschriften"},
    {"1100", "Forderungen aus Lieferungen und Leistungen"},
    {"1109", "Wertberichtigung Forderungen"},
    {"1140", "Vorschüsse und Darlehen"},
    {"1176", "Verrechnungssteuerguthaben"},
    {"1180", "Forderungen Sozialversicherungen"},
    {"1190", "Übrige kurzfristige Forderungen"},
    {"1200", "Vorräte"},
    {"1300", "Aktive Rechnungsabgrenzungen"},
    {"1400", "Langfristige Wertschriften"},
    {"1440", "Langfristige Darlehensforderungen"},
    {"1480", "Beteiligungen"},
    {"1500", "Maschinen und Apparate"},
    {"1509", "Wertberichtigung Maschinen und Apparate"},
    {"1510", "Mobiliar und Einrichtungen"},
    {"1519", "Wertberichtigung Mobiliar"},
    {"1520", "Informatik und Kommunikation"},
    {"1529", "Wertberichtigung Informatik"},
    {"1530", "Fahrzeuge"},
    {"1539", "Wertberichtigung Fahrzeuge"},
    {"1600", "Immobilien"},
    {"1609", "Wertberichtigung Immobilien"},
    {"1700", "Immaterielle Anlagen"},
};
constexpr CatalogueRow kLiabilitiesRows[] = {
    {"2000", "Verbindlichkeiten aus Lieferungen und Leistungen"},
    {"2030", "Erhaltene Anzahlungen"},
    {"2100", "Kurzfristige Bankverbindlichkeiten"},
    {"2210", "Übrige kurzfristige Verbindlichkeiten"},
    {"2270", "Verbindlichkeiten Sozialversicherungen"},
    {"2300", "Passive Rechnungsabgrenzungen"},
    {"2330", "Kurzfristige Rückstellungen"},
    {"2400", "Langfristige Bankverbindlichkeiten"},
    {"2450", "Darlehensverbindlichkeiten"},
    {"2451", "Hypotheken"},
    {"2600", "Langfristige Rückstellungen"},
};
constexpr CatalogueRow kOperatingRevenueRows[] = {
    {"3000", "Produktionserlöse"},
    {"3200", "Handelserlöse"},
    {"3400", "Dienstleistungserlöse"},
    {"3600", "Übrige Betriebserlöse"},
    {"3800", "Erlösminderungen"},
    {"3805", "Forderungsverluste"},
    {"3900", "Bestandesänderungen fertige Erzeugnisse"},
};
constexpr CatalogueRow kDirectExpenseRows[] = {
    {"4000", "Materialaufwand"},
    {"4200", "Handelswarenaufwand"},
    {"4400", "Bezogene Dienstleistungen"},
    {"4500", "Energie zur Leistungserstellung"},
    {"5800", "Übriger Personalaufwand"},
};
constexpr CatalogueRow kAssociationRevenueRows[] = {
    {"3000", "Mitgliederbeiträge"},
    {"3100", "Spenden"},
    {"3200", "Förderbeiträge"},
    {"3300", "Sponsoring"},
    {"3400", "Veranstaltungserlöse"},
    {"3500", "Verkaufserlöse"},
    {"3600", "Übrige Vereinserträge"},
};
constexpr CatalogueRow kAssociationExpenseRows[] = {
    {"4000", "Vereinsmaterial"},
    {"4100", "Veranstaltungsaufwand"},
    {"4200", "Projektaufwand"},
    {"4300", "Verbandsbeiträge"},
    {"4400", "Bezogene Dienstleistungen"},
    {"5800", "Spesen und übriger Personalaufwand"},
};
constexpr CatalogueRow kExpenseRows[] = {
    {"5000", "Löhne"},
    {"5700", "Sozialversicherungsaufwand"},
    {"6000", "Raumaufwand"},
    {"6100", "Unterhalt und Reparaturen"},
    {"6200", "Fahrzeug- und Transportaufwand"},
    {"6300", "Sachversicherungen und Abgaben"},
    {"6400", "Energie und Entsorgung"},
    {"6500", "Verwaltungsaufwand"},
    {"6570", "Informatikaufwand"},
    {"6600", "Werbung und Öffentlichkeitsarbeit"},
    {"6700", "Übriger Betriebsaufwand"},
    {"6800", "Abschreibungen"},
    {"6900", "Finanzaufwand"},
    {"7010", "Aufwand Nebenbetrieb"},
    {"7510", "Aufwand betriebliche Liegenschaft"},
    {"8000", "Betriebsfremder Aufwand"},
    {"8500", "Ausserordentlicher Aufwand"},
};
constexpr CatalogueRow kOtherRevenueRows[] = {
    {"6950", "Finanzertrag"},
    {"7000", "Ertrag Nebenbetrieb"},
    {"7500", "Ertrag betriebliche Liegenschaft"},
    {"8100", "Betriebsfremder Ertrag"},
    {"8510", "Ausserordentlicher Ertrag"},
};
constexpr CatalogueRow kTaxLiabilityRows[] = {
    {"2208", "Geschuldete direkte Steuern"},
};
constexpr CatalogueRow kTaxExpenseRows[] = {
    {"8900", "Direkte Steuern"},
};
constexpr CatalogueRow kHouseholdAssetsRows[] = {
    {"1000", "Kasse"},
    {"1020", "Bankguthaben"},
    {"1030", "Sparkonten"},
    {"1060", "Wertschriften"},
    {"1100", "Private Forderungen"},
    {"1600", "Wohneigentum"},
};
constexpr CatalogueRow kHouseholdDebtsRows[] = {
    {"2000", "Offene private Rechnungen"},
    {"2100", "Kreditkartenschulden"},
    {"2450", "Private Darlehensschulden"},
    {"2451", "Hypotheken"},
};
constexpr CatalogueRow kHouseholdIncomeRows[] = {
    {"3000", "Lohn"},
    {"3100", "Renten"},
    {"3200", "Unterhaltsbeiträge und Zulagen"},
    {"3300", "Übrige private Einnahmen"},
    {"6950", "Kapitalerträge"},
};
constexpr CatalogueRow kHouseholdSpendingRows[] = {
    {"4000", "Lebensmittel"},
    {"4100", "Haushalt und Kleidung"},
    {"4200", "Gesundheit"},
    {"4300", "Krankenkasse"},
    {"4400", "Mobilität"},
    {"4500", "Bildung"},
    {"4600", "Freizeit und Ferien"},
    {"4700", "Kinderbetreuung"},
    {"4800", "Unterhaltszahlungen"},
    {"6000", "Wohnen"},
    {"6300", "Private Versicherungen"},
    {"6400", "Energie und Kommunikation"},
    {"6500", "Übrige Haushaltsausgaben"},
    {"6900", "Schuldzinsen und Bankgebühren"},
    {"8900", "Private Steuern"},
};
constexpr CatalogueRow kSoleProprietorshipEquityRows[] = {
    {"2800", "Eigenkapital"},
    {"2820", "Kapitaleinlagen und Kapitalrückzüge"},
    {"2850", "Privat"},
    {"2891", "Jahresgewinn oder Jahresverlust"},
};
constexpr CatalogueRow kCorporationEquityRows[] = {
    {"2800", "Stammkapital"},
    {"2900", "Gesetzliche Kapitalreserve"},
    {"2950", "Gesetzliche Gewinnreserve"},
    {"2960", "Freiwillige Gewinnreserven"},
    {"2965", "Eigene Kapitalanteile (Minusposition)"},
    {"2970", "Gewinn- oder Verlustvortrag"},
    {"2979", "Jahresgewinn oder Jahresverlust"},
};
constexpr CatalogueRow kAssociationEquityRows[] = {
    {"2800", "Vereinskapital"},
    {"2970", "Ergebnisvortrag"},
    {"2979", "Jahresergebnis"},
};
constexpr CatalogueRow kHouseholdEquityRows[] = {
    {"2800", "Nettovermögen"},
};

constexpr ChartCatalogueGroup kAssets{kAssetsRows, "asset", "Aktiven"};
constexpr ChartCatalogueGroup kLiabilities{kLiabilitiesRows, "liability", "Fremdkapital"};
constexpr ChartCatalogueGroup kOperatingRevenue{kOperatingRevenueRows, "revenue", "Betriebsertrag"};
constexpr ChartCatalogueGroup kDirectExpense{kDirectExpenseRows, "expense", "Direkter Aufwand"};
constexpr ChartCatalogueGroup kAssociationRevenue{kAssociationRevenueRows, "revenue", "Vereinserträge"};
constexpr ChartCatalogueGroup kAssociationExpense{kAssociationExpenseRows, "expense", "Vereinsaufwand"};
constexpr ChartCatalogueGroup kExpense{kExpenseRows, "expense", "Aufwand"};
constexpr ChartCatalogueGroup kOtherRevenue{kOtherRevenueRows, "revenue", "Übriger Ertrag"};
constexpr ChartCatalogueGroup kTaxLiability{kTaxLiabilityRows, "liability", "Fremdkapital"};
constexpr ChartCatalogueGroup kTaxExpense{kTaxExpenseRows, "expense", "Steuern"};
constexpr ChartCatalogueGroup kHouseholdAssets{kHouseholdAssetsRows, "asset", "Vermögen"};
constexpr ChartCatalogueGroup kHouseholdDebts{kHouseholdDebtsRows, "liability", "Schulden"};
constexpr ChartCatalogueGroup kHouseholdIncome{kHouseholdIncomeRows, "revenue", "Einnahmen"};
constexpr ChartCatalogueGroup kHouseholdSpending{kHouseholdSpendingRows, "expense", "Ausgaben"};
constexpr ChartCatalogueGroup kSoleProprietorshipEquity{kSoleProprietorshipEquityRows, "equity", "Eigenkapital"};
constexpr ChartCatalogueGroup kCorporationEquity{kCorporationEquityRows, "equity", "Eigenkapital"};
constexpr ChartCatalogueGroup kAssociationEquity{kAssociationEquityRows, "equity", "Eigenkapital"};
constexpr ChartCatalogueGroup kHouseholdEquity{kHouseholdEquityRows, "equity", "Nettovermögen"};

struct TemplateRow {
  std::string_view organization_form;
  std::string_view label;
};

constexpr std::array<TemplateRow, 6> kTemplates{{
    {"household", "Privatperson / Haushalt"},
    {"association", "Verein"},
    {"sole_proprietorship", "Einzelfirma"},
    {"partnership", "Personengesellschaft"},
    {"gmbh", "GmbH"},
    {"ag", "AG"},
}};

void append_group(std::vector<ChartAccount>& accounts, const ChartCatalogueGroup& group) {
  for (const CatalogueRow& row : group.rows) {
    accounts.push_back(new_chart_account(row.number, row.name, group.kind, group.label));
  }
}

}  // namespace

std::vector<ChartTemplateSummary> chart_template_summaries() {
  std::vector<ChartTemplateSummary> summaries;
  summaries.reserve(kTemplates.size());
  for (const TemplateRow& row : kTemplates) {
    summaries.push_back({
        .id = "ch_" + std::string(row.organization_form) + "_v1",
        .version = std::string(kChartTemplateVersion),
        .label = std::string(row.label),
        .organization_form = std::string(row.organization_form),
    });
  }
  return summaries;
}

std::vector<ChartAccount> catalogue_accounts_for_form(std::string_view organization_form) {
  std::vector<ChartAccount> accounts;
  if (organization_form == "household") {
    append_group(accounts, kHouseholdAssets);
    append_group(accounts, kHouseholdDebts);
    append_group(accounts, kHouseholdIncome);
    append_group(accounts, kHouseholdSpending);
    return accounts;
  }
  append_group(accounts, kAssets);
  append_group(accounts, kLiabilities);
  if (organization_form == "association") {
    for (ChartAccount& account : accounts) {
      if (account.number == "1100") account.name = "Mitglieder- und Leistungsforderungen";
    }
    append_group(accounts, kAssociationRevenue);
    append_group(accounts, kAssociationExpense);
  } else {
    append_group(accounts, kOperatingRevenue);
    append_group(accounts, kDirectExpense);
  }
  append_group(accounts, kExpense);
  append_group(accounts, kOtherRevenue);
  if (organization_form == "gmbh" || organization_form == "ag" || organization_form == "association") {
    append_group(accounts, kTaxLiability);
    append_group(accounts, kTaxExpense);
  }
  return accounts;
}

std::vector<ChartAccount> catalogue_equity_accounts_for_form(std::string_view organization_form) {
  std::vector<ChartAccount> accounts;
  if (organization_form == "ag" || organization_form == "gmbh") {
    append_group(accounts, kCorporationEquity);
    // The corporation groups share every row but the name of the share capital.
    if (organization_form == "ag") accounts.front().name = "Aktienkapital";
  } else if (organization_form == "household") {
    append_group(accounts, kHouseholdEquity);
  } else if (organization_form == "association") {
    append_group(accounts, kAssociationEquity);
  } else if (organization_form == "sole_proprietorship") {
    append_group(accounts, kSoleProprietorshipEquity);
  }
  return accounts;
}

std::vector<ChartAccount> build_group_accounts(const ChartCatalogueGroup& group) {
  std::vector<ChartAccount> accounts;
  accounts.reserve(group.rows.size());
  append_group(accounts, group);
  return accounts;
}

ChartAccount new_chart_account(std::string_view number, std::string_view name, std::string_view kind,
                               std::string_view group) {
  return {
      .number = std::string(number),
      .name = std::string(name),
      .kind = std::string(kind),
      .group = std::string(group),
      .directly_bookable = true,
  };
}

std::vector<ChartDefault> build_chart_defaults(
    std::span<const std::pair<std::string_view, std::string_view>> pairs) {
  std::vector<ChartDefault> defaults;
  defaults.reserve(pairs.size());
  for (const auto& [number, key] : pairs) {
    defaults.push_back({
        .account_number = std::string(number),
        .role_key = std::string(key),
        .default_key = std::string(key),
    });
  }
  return defaults;
}

}  // namespace vt::chart
