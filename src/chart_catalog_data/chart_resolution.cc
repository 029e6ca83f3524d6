#include "chart_catalog_data/chart_resolution.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "chart_catalog_data/chart_catalogue.h"
#include "shared/text_rules.h"

namespace vt::chart {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kVatGroup = "MWST";
constexpr std::string_view kPartnerGroup = "Eigenkapital";
constexpr std::size_t kMaxPartnerNameLength = 120;

// Errors.
constexpr std::string_view kUnknownTemplate = "Diese Kontenplanvorlage oder Version ist nicht verfügbar.";
constexpr std::string_view kFormMismatch = "Kontenplan und Organisationsform passen nicht zusammen.";
constexpr std::string_view kInvalidMethod = "Die Buchhaltungsart ist ungültig.";
constexpr std::string_view kVatMethodNotOffered =
    "Diese MWST-Methode ist für diese Vorlage nicht vorgesehen. Besondere Einrichtungen benötigen eine "
    "fachliche Prüfung.";
constexpr std::string_view kVatTimingMismatch = "Die MWST-Abrechnungsart passt nicht zum MWST-Profil.";
constexpr std::string_view kPartnersOutsidePartnership =
    "Gesellschafterkonten gehören nur in die Vorlage Personengesellschaft.";
constexpr std::string_view kInvalidPartnerRole = "Die Gesellschafterrolle ist ungültig.";
constexpr std::string_view kInvalidPartner =
    "Gesellschafter benötigen einen Namen und eine vierstellige, eindeutige Kontonummer.";
constexpr std::string_view kRepeatedPartnerRole = "Eine Gesellschafterrolle wurde doppelt zugeordnet.";

// Notices.
constexpr std::string_view kNoticeProposals =
    "Kontonummern und Bezeichnungen sind anpassbare Vantorine-Vorschläge. Eine Vorlage ersetzt keine "
    "Prüfung der Buchführungspflichten.";
constexpr std::string_view kNoticeNoVat =
    "Ohne MWST-Registrierung. Besondere Pflichten wie Bezugsteuer sind gesondert zu prüfen.";
constexpr std::string_view kNoticeRateMethod =
    "Kein gewöhnlicher separater Vorsteuerabzug. Der Abrechnungssatz muss für die Tätigkeit von der ESTV "
    "bewilligt sein; auf Rechnungen gelten die gesetzlichen Steuersätze.";
constexpr std::string_view kNoticeReceivedTiming =
    "Abrechnung nach vereinnahmten Entgelten setzt die entsprechende Bewilligung voraus.";
constexpr std::string_view kNoticeCashMethod =
    "Zahlungsgesteuerte doppelte Erfassung. Erforderliche Abschlussbuchungen und Abgrenzungen bleiben "
    "bestehen; dies ist keine MWST-Abrechnungsart.";
constexpr std::string_view kNoticeCashBook =
    "Das Kassenbuch ist ein Teilbuch für Bargeldbewegungen und ersetzt keine vollständige vorgeschriebene "
    "Buchführung oder Vermögensübersicht.";
constexpr std::string_view kNoticeIncomeExpense =
    "Einnahmen und Ausgaben einschliesslich Vermögen und Schulden erfassen. Bei "
    "Einzelfirmen/Personengesellschaften ist die Grenze von CHF 500\u2019000 im letzten Geschäftsjahr, bei "
    "Vereinen insbesondere die Handelsregisterpflicht zu prüfen.";
constexpr std::string_view kNoticeAssociation =
    "Beiträge, Spenden, Förderbeiträge und Sponsoring haben unterschiedliche Voraussetzungen. "
    "Steuerbehandlung und gebundene Vereinsmittel müssen anhand des Einzelfalls geprüft werden.";
constexpr std::string_view kNoticePrivateExpenses =
    "Private Steuern und private Auslagen gehören nicht in den geschäftlichen Betriebsaufwand.";

// Activation blockers.
constexpr std::string_view kBlockerPartners =
    "Bitte Kapital-, Privat- und Ergebniskonten für die tatsächlichen Gesellschafter vollständig zuordnen.";
constexpr std::string_view kBlockerVatPreview =
    "MWST-Vorlage nur zur Vorschau: Die native MWST-Verarbeitung ist noch nicht verfügbar. Der Mandant wird "
    "nicht als nicht pflichtig umgestellt.";
constexpr std::string_view kBlockerSimplifiedCorporation =
    "GmbH und AG benötigen eine ordentliche Buchführung. Diese vereinfachte Vorlage ist kein vollständiger "
    "Unternehmensabschluss.";

constexpr std::array<std::string_view, 3> kSources{
    "https://www.fedlex.admin.ch/eli/cc/27/317_321_377/de#art_957",
    "https://www.kmu.admin.ch/de/buchhaltungspflicht-fuer-handelsgesellschaften",
    "https://www.estv.admin.ch/de/mwst-saldosteuersaetze-pauschalsteuersaetze",
};

struct PartnerRole {
  std::string_view role;
  std::string_view label;
};

constexpr std::array<PartnerRole, 4> kPartnerRoles{{
    {"capital", "Kapital"},
    {"private", "Privat"},
    {"result", "Jahresergebnis"},
    {"contribution", "Einlagen / Entnahmen"},
}};

// Roles every partner needs for the chart to be complete.
constexpr std::array<std::string_view, 3> kRequiredPartnerRoles{"capital", "private", "result"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kReceivablesDefaults{{
    {"2000", "accounts_payable"},
    {"1100", "accounts_receivable"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kMoneyDefaults{{
    {"1000", "cash"},
    {"1020", "bank"},
}};

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> choices) {
  return std::find(choices.begin(), choices.end(), value) != choices.end();
}

bool vat_method_offered(std::string_view form, std::string_view vat_method) {
  if (form == "household") return vat_method == "none";
  if (form == "association") return is_one_of(vat_method, {"none", "effective", "flat_rate"});
  return is_one_of(vat_method, {"none", "effective", "net_rate"});
}

const PartnerRole* find_partner_role(std::string_view role) {
  for (const PartnerRole& entry : kPartnerRoles) {
    if (entry.role == role) return &entry;
  }
  return nullptr;
}

bool is_four_ascii_digits(std::string_view text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A partner name is shown as part of an account name; control characters in
// it would corrupt every list and export that shows the account, so they are
// refused like an empty or overlong name.
bool is_valid_partner_name(std::string_view name) {
  return !name.empty() && unicode_length(name) <= kMaxPartnerNameLength && !contains_control_character(name);
}

// Appends the partners' equity accounts; answers an error text or whether
// every partner holds the required roles.
Outcome<bool> append_partner_accounts(const std::vector<PartnerAccount>& partners,
                                      std::vector<ChartAccount>& accounts) {
  std::map<std::string, std::set<std::string_view>, std::less<>> roles_by_partner;
  for (const PartnerAccount& partner : partners) {
    const std::string_view name = trim_unicode_white_space(partner.partner_name);
    const std::string_view number = trim_unicode_white_space(partner.account_number);
    const PartnerRole* role = find_partner_role(partner.role);
    if (role == nullptr) return std::unexpected(std::string(kInvalidPartnerRole));
    if (!is_valid_partner_name(name) || !is_four_ascii_digits(number)) {
      return std::unexpected(std::string(kInvalidPartner));
    }
    auto& roles = roles_by_partner[std::string(name)];
    if (!roles.insert(role->role).second) return std::unexpected(std::string(kRepeatedPartnerRole));
    accounts.push_back(new_chart_account(number, std::string(role->label) + " \u2013 " + std::string(name),
                                         "equity", kPartnerGroup));
  }
  if (roles_by_partner.empty()) return false;
  for (const auto& [name, roles] : roles_by_partner) {
    for (std::string_view required : kRequiredPartnerRoles) {
      if (!roles.contains(required)) return false;
    }
  }
  return true;
}

void append_vat_accounts(std::string_view vat_method, std::vector<ChartAccount>& accounts) {
  if (vat_method == "effective") {
    accounts.push_back(new_chart_account("1170", "Vorsteuer Material, Waren und Dienstleistungen", "asset", kVatGroup));
    accounts.push_back(new_chart_account("1171", "Vorsteuer Investitionen und übriger Aufwand", "asset", kVatGroup));
    accounts.push_back(new_chart_account("2200", "Geschuldete MWST", "liability", kVatGroup));
    accounts.push_back(new_chart_account("2201", "Abrechnungskonto MWST", "liability", kVatGroup));
  } else if (vat_method == "net_rate") {
    accounts.push_back(new_chart_account("2201", "Abrechnungskonto MWST", "liability", kVatGroup));
    accounts.push_back(new_chart_account("3809", "MWST Saldosteuersatz", "revenue", kVatGroup));
  } else if (vat_method == "flat_rate") {
    accounts.push_back(new_chart_account("2201", "Abrechnungskonto MWST", "liability", kVatGroup));
    accounts.push_back(new_chart_account("3809", "MWST Pauschalsteuersatz", "revenue", kVatGroup));
  }
}

// A cash book records only cash movements: it keeps the cash account, the
// income statement and the VAT accounts.
void keep_cash_book_accounts(std::vector<ChartAccount>& accounts) {
  std::erase_if(accounts, [](const ChartAccount& account) {
    return !(account.number == "1000" || account.kind == "revenue" || account.kind == "expense" ||
             account.group == kVatGroup);
  });
}

}  // namespace

Outcome<ResolvedChart> resolve_chart_template(const ChartSelection& selection) {
  const auto templates = chart_template_summaries();
  auto chosen = std::find_if(templates.begin(), templates.end(), [&](const ChartTemplateSummary& t) {
    return t.id == selection.template_id && t.version == selection.template_version;
  });
  if (chosen == templates.end()) return std::unexpected(std::string(kUnknownTemplate));

  const std::string_view given_form =
      selection.organization_form == "individual" ? "sole_proprietorship"sv : selection.organization_form;
  if (given_form != chosen->organization_form) return std::unexpected(std::string(kFormMismatch));
  const std::string_view form = chosen->organization_form;
  const std::string_view method = selection.accounting_method;

  if (!is_one_of(method, {"accrual", "cash", "cash_book", "income_expense"})) {
    return std::unexpected(std::string(kInvalidMethod));
  }
  if (!vat_method_offered(form, selection.vat_method)) return std::unexpected(std::string(kVatMethodNotOffered));
  const bool with_vat = selection.vat_method != "none";
  const bool timing_fits =
      with_vat ? (selection.vat_timing == "agreed" || selection.vat_timing == "received")
               : !selection.vat_timing.has_value();
  if (!timing_fits) return std::unexpected(std::string(kVatTimingMismatch));
  if (form != "partnership" && !selection.partner_accounts.empty()) {
    return std::unexpected(std::string(kPartnersOutsidePartnership));
  }

  ResolvedChart chart;
  chart.selection = selection;
  chart.label = chosen->label;
  chart.accounts = catalogue_accounts_for_form(form);
  for (ChartAccount& account : catalogue_equity_accounts_for_form(form)) chart.accounts.push_back(std::move(account));
  chart.notices.emplace_back(kNoticeProposals);

  if (form == "partnership") {
    auto complete = append_partner_accounts(selection.partner_accounts, chart.accounts);
    if (!complete) return std::unexpected(std::move(complete.error()));
    if (!*complete) chart.activation_blockers.emplace_back(kBlockerPartners);
  }

  if (with_vat) {
    append_vat_accounts(selection.vat_method, chart.accounts);
    if (selection.vat_method != "effective") chart.notices.emplace_back(kNoticeRateMethod);
    // VAT charts are shown but not yet booked: their VAT accounts stay closed
    // to direct postings until VAT processing exists.
    chart.activation_blockers.emplace_back(kBlockerVatPreview);
    for (ChartAccount& account : chart.accounts) {
      if (account.group == kVatGroup) account.directly_bookable = false;
    }
    if (selection.vat_timing == "received") chart.notices.emplace_back(kNoticeReceivedTiming);
  } else {
    chart.notices.emplace_back(kNoticeNoVat);
  }

  if ((form == "gmbh" || form == "ag") && (method == "cash_book" || method == "income_expense")) {
    chart.activation_blockers.emplace_back(kBlockerSimplifiedCorporation);
  }
  if (method == "cash") {
    chart.notices.emplace_back(kNoticeCashMethod);
  } else if (method == "cash_book") {
    keep_cash_book_accounts(chart.accounts);
    chart.notices.emplace_back(kNoticeCashBook);
  } else if (method == "income_expense") {
    chart.notices.emplace_back(kNoticeIncomeExpense);
  }

  if (form == "association") {
    chart.notices.emplace_back(kNoticeAssociation);
  } else if (form == "partnership" || form == "sole_proprietorship") {
    chart.notices.emplace_back(kNoticePrivateExpenses);
  }

  std::set<std::string_view> numbers;
  for (const ChartAccount& account : chart.accounts) {
    if (!numbers.insert(account.number).second) {
      return std::unexpected("Kontonummer " + account.number + " ist mehrfach vergeben.");
    }
  }
  std::stable_sort(chart.accounts.begin(), chart.accounts.end(),
                   [](const ChartAccount& a, const ChartAccount& b) { return a.number < b.number; });

  if ((method == "accrual" || method == "cash") && form != "household") {
    chart.defaults = build_chart_defaults(kReceivablesDefaults);
  }
  for (const auto& [number, key] : kMoneyDefaults) {
    const bool present = std::any_of(chart.accounts.begin(), chart.accounts.end(),
                                     [&](const ChartAccount& account) { return account.number == number; });
    if (present) {
      const std::pair<std::string_view, std::string_view> pair[] = {{number, key}};
      chart.defaults.push_back(build_chart_defaults(pair).front());
    }
  }

  for (std::string_view source : kSources) chart.sources.emplace_back(source);
  return chart;
}

}  // namespace vt::chart
