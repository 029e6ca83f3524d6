#include "accounts/starter_chart.h"

#include <array>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "database/chart_versions.h"
#include "shared/text_rules.h"
#include "shared/accounting_error.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

constexpr StarterChartAccount kStarterChart[] = {
    {"1000", "Kasse", "asset"},
    {"1020", "Bankguthaben", "asset"},
    {"1045", "Kreditkarten / Debitkarten", "asset"},
    {"1100", "Forderungen aus Lieferungen und Leistungen (Debitoren)", "asset"},
    {"1140", "Vorschüsse und Darlehen", "asset"},
    {"1170", "Vorsteuer MWST Material, Waren, Dienstleistungen, Energie, Kl. 4", "asset"},
    {"1171", "Vorsteuer MWST Investitionen, übriger Betriebsaufwand, Kl. 1/5-8", "asset"},
    {"1200", "Vorräte", "asset"},
    {"1300", "Aktive Rechnungsabgrenzungen", "asset"},
    {"1400", "Wertschriften des Anlagevermögens", "asset"},
    {"1440", "Darlehen", "asset"},
    {"1500", "Maschinen und Apparate", "asset"},
    {"1510", "Mobiliar und Einrichtungen", "asset"},
    {"1520", "Büromaschinen, Informatik, Kommunikationstechnologie", "asset"},
    {"1530", "Fahrzeuge", "asset"},
    {"1600", "Immobilien", "asset"},
    {"1700", "Patente, Know-how, Lizenzen, Rechte, Entwicklungen", "asset"},
    {"2000", "Verbindlichkeiten aus Lieferungen und Leistungen (Kreditoren)", "liability"},
    {"2030", "Anzahlungen von Dritten", "liability"},
    {"2100", "Bankverbindlichkeiten", "liability"},
    {"2200", "Umsatzsteuer", "liability"},
    {"2201", "Abrechnungskonto MWST", "liability"},
    {"2208", "Direkte Steuern", "liability"},
    {"2210", "Übrige kurzfristige Verbindlichkeiten (unverzinslich)", "liability"},
    {"2270", "Sozialversicherungen und Vorsorgeeinrichtungen", "liability"},
    {"2300", "Passive Rechnungsabgrenzungen", "liability"},
    {"2400", "Bankverbindlichkeiten", "liability"},
    {"2450", "Darlehen", "liability"},
    {"2600", "Rückstellungen", "liability"},
    {"2800", "Eigenkapital", "equity"},
    {"3000", "Produktionserlöse", "revenue"},
    {"3200", "Handelserlöse", "revenue"},
    {"3400", "Dienstleistungserlöse", "revenue"},
    {"3600", "Übrige Erlöse aus Lieferungen und Leistungen", "revenue"},
    {"3700", "Eigenleistungen", "revenue"},
    {"3800", "Erlösminderungen", "revenue"},
    {"3900", "Bestandesänderungen fertige Erzeugnisse", "revenue"},
    {"4000", "Materialaufwand Produktion", "expense"},
    {"4200", "Handelswarenaufwand", "expense"},
    {"4400", "Aufwand für bezogene Dienstleistungen", "expense"},
    {"4500", "Energieaufwand zur Leistungserstellung", "expense"},
    {"5000", "Lohnaufwand", "expense"},
    {"5700", "Sozialversicherungsaufwand", "expense"},
    {"5800", "Übriger Personalaufwand", "expense"},
    {"5900", "Leistungen Dritter", "expense"},
    {"6000", "Raumaufwand", "expense"},
    {"6100", "Unterhalt, Reparaturen, Ersatz mobile Sachanlagen", "expense"},
    {"6200", "Fahrzeug- und Transportaufwand", "expense"},
    {"6300", "Sachversicherungen, Abgaben, Gebühren, Bewilligungen", "expense"},
    {"6400", "Energie- und Entsorgungsaufwand", "expense"},
    {"6500", "Verwaltungsaufwand", "expense"},
    {"6570", "Informatikaufwand inkl. Leasing", "expense"},
    {"6600", "Werbeaufwand", "expense"},
    {"6700", "Sonstiger betrieblicher Aufwand", "expense"},
    {"6800", "Abschreibungen und Wertberichtigungen auf Positionen des Anlagevermögens", "expense"},
    {"6900", "Finanzaufwand", "expense"},
    {"6950", "Finanzertrag", "revenue"},
    {"7000", "Ertrag Nebenbetrieb", "revenue"},
    {"7010", "Aufwand Nebenbetrieb", "expense"},
    {"8000", "Betriebsfremder Aufwand", "expense"},
    {"8100", "Betriebsfremder Ertrag", "revenue"},
    {"8500", "Ausserordentlicher, einmaliger oder periodenfremder Aufwand", "expense"},
    {"8510", "Ausserordentlicher, einmaliger oder periodenfremder Ertrag", "revenue"},
    {"8900", "Direkte Steuern", "expense"},
    {"9200", "Jahresgewinn oder Jahresverlust", "liability"},
};

// 1 when nothing is left to add: the tenant adopted a template, or it has a
// chart version and every starter number. Built once from the fixed table.
const std::string& starter_chart_complete_query() {
  static const std::string query = [] {
    std::string numbers;
    for (const StarterChartAccount& row : kStarterChart) {
      if (!numbers.empty()) numbers += ", ";
      numbers += "'" + std::string(row.number) + "'";
    }
    return "SELECT EXISTS(SELECT 1 FROM local_chart_template_selections WHERE tenant_id = ?1) OR "
           "(EXISTS(SELECT 1 FROM local_chart_versions WHERE tenant_id = ?1) AND "
           // A tenant's numbers are unique (UNIQUE(tenant_id, number)): each row counts once.
           "(SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = ?1 AND number IN (" +
           numbers + ")) = " + std::to_string(std::size(kStarterChart)) + ")";
  }();
  return query;
}

// The tables whose rows decide whether a tenant's starter chart is complete.
constexpr std::array<std::string_view, 3> kChartTables = {"local_chart_template_selections", "local_chart_versions",
                                                          "local_accounting_accounts"};

// The state of the chart tables on one connection: equal states mean that no
// row of them changed in between, on this connection or (by the engine's
// data version) on any other.
struct ChartTablesState {
  std::uint64_t connection = 0;
  std::array<std::uint64_t, kChartTables.size()> row_changes{};
  std::int64_t data_version = 0;
  bool operator==(const ChartTablesState&) const = default;
};

std::optional<ChartTablesState> chart_tables_state(sql::Connection& db) {
  if (db.serial() == 0) return std::nullopt;
  auto version = db.data_version();
  if (!version) return std::nullopt;
  ChartTablesState state{db.serial(), {}, *version};
  for (std::size_t i = 0; i < kChartTables.size(); ++i) state.row_changes[i] = db.row_changes(kChartTables[i]);
  return state;
}

// The tenants whose starter chart was found complete, with the state of the
// chart tables at that reading. Every posting asks again; while the tables
// are as they were, the answer is the same and is not read again.
class CompleteCharts {
 public:
  bool known(const std::string& tenant_id, const ChartTablesState& state) {
    std::lock_guard lock(mutex_);
    for (const auto& [tenant, at] : entries_)
      if (tenant == tenant_id && at == state) return true;
    return false;
  }
  void remember(const std::string& tenant_id, const ChartTablesState& state) {
    std::lock_guard lock(mutex_);
    for (auto& [tenant, at] : entries_)
      if (tenant == tenant_id && at.connection == state.connection) {
        at = state;
        return;
      }
    if (entries_.size() >= kMostEntries) entries_.erase(entries_.begin());
    entries_.emplace_back(tenant_id, state);
  }

 private:
  static constexpr std::size_t kMostEntries = 16;
  std::mutex mutex_;
  std::vector<std::pair<std::string, ChartTablesState>> entries_;
};

CompleteCharts& complete_charts() {
  static CompleteCharts charts;
  return charts;
}

}  // namespace

std::span<const StarterChartAccount> starter_chart_accounts() { return kStarterChart; }

Outcome<void> insert_starter_chart_accounts(sql::Connection& db, const std::string& tenant_id,
                                            const std::string& chart_version_id, const std::string& now) {
  auto st = db.prepare(
      "INSERT INTO local_accounting_accounts (id, tenant_id, chart_version_id, number, name, kind, is_active, "
      "is_directly_bookable, is_standard, created_at, updated_at) SELECT ?1, ?2, ?3, ?4, ?5, ?6, 1, 1, 1, ?7, ?7 "
      "WHERE NOT EXISTS (SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?2 AND number = ?4)");
  if (!st) return std::unexpected(st.error());
  for (const StarterChartAccount& row : kStarterChart) {
    if (auto r = st->reset(); !r) return std::unexpected(r.error());
    st->bind_all(new_uuid_v4(), tenant_id, chart_version_id, row.number, row.name, row.kind, now);
    if (auto r = st->run(); !r) return std::unexpected(r.error());
  }
  return {};
}

namespace {

// Whether the tenant needs the guarded inserts of the starter chart.
Outcome<bool> starter_chart_wanted(sql::Connection& db, const std::string& tenant_id) {
  if (trim_unicode_white_space(tenant_id).empty()) return std::unexpected(std::string("Lokaler Mandant fehlt."));
  // Taken before the reading: a change during it moves the state on.
  const auto state = chart_tables_state(db);
  if (state && complete_charts().known(tenant_id, *state)) return false;
  // A tenant that has adopted a template keeps exactly its stored accounts;
  // one that has the whole starter chart needs none of the guarded inserts.
  auto complete = sql::query_int64(db, starter_chart_complete_query(), tenant_id);
  if (!complete) return std::unexpected(complete.error());
  if (*complete != 0) {
    if (state) complete_charts().remember(tenant_id, *state);
    return false;
  }
  return true;
}

Outcome<void> insert_starter_chart(sql::Connection& db, const std::string& tenant_id) {
  const std::string now = unix_seconds_text();
  auto version = ensure_chart_version(db, tenant_id, "local_starter_chart", "system");
  if (!version) return std::unexpected(std::move(version.error()));
  return insert_starter_chart_accounts(db, tenant_id, *version, now);
}

}  // namespace

Outcome<void> ensure_starter_chart(LocalStore& store, const std::string& tenant_id) {
  sql::Connection& db = store.db;
  auto wanted = starter_chart_wanted(db, tenant_id);
  if (!wanted) return std::unexpected(std::move(wanted.error()));
  if (!*wanted) return {};
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = insert_starter_chart(db, tenant_id); !r) return r;
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return {};
}

Outcome<void> ensure_starter_chart_in_transaction(sql::Connection& db, const std::string& tenant_id) {
  auto wanted = starter_chart_wanted(db, tenant_id);
  if (!wanted) return std::unexpected(std::move(wanted.error()));
  if (!*wanted) return {};
  return insert_starter_chart(db, tenant_id);
}

Outcome<std::vector<LocalAccount>> list_chart_accounts(LocalStore& store, const std::string& tenant_id) {
  if (auto r = ensure_starter_chart(store, tenant_id); !r) return std::unexpected(std::move(r.error()));
  auto st = store.db.prepare(
      "SELECT id, chart_version_id, number, name, kind, is_active, is_directly_bookable, is_standard "
      "FROM local_accounting_accounts WHERE tenant_id = ?1 ORDER BY number");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id);
  auto accounts = read_local_accounts(*st);
  if (!accounts) return std::unexpected(accounts.error());
  return std::move(*accounts);
}

}  // namespace vt
