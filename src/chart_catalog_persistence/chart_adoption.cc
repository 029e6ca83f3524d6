#include "chart_catalog_persistence/chart_adoption.h"

#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"
#include "shared/accounting_error.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

std::unexpected<Failure> refuse(std::string text) { return std::unexpected(Failure(std::move(text))); }

Json accounts_json(const std::vector<chart::ChartAccount>& accounts) {
  Json out = Json::array();
  for (const auto& a : accounts) out.push_back(chart::to_json(a));
  return out;
}

std::string normalized_form(std::string_view form) {
  return form == "individual" ? std::string("sole_proprietorship") : std::string(form);
}

}  // namespace

void to_json(Json& out, const ChartAccountConflict& c) {
  out = Json::object();
  out["number"] = c.number;
  out["existingName"] = c.existing_name;
  out["proposedName"] = c.proposed_name;
  out["reason"] = c.reason;
}

void to_json(Json& out, const ChartComparison& c) {
  out = Json::object();
  out["unchanged"] = c.unchanged;
  out["additions"] = accounts_json(c.additions);
  Json conflicts = Json::array();
  for (const auto& conflict : c.conflicts) conflicts.push_back(Json(conflict));
  out["conflicts"] = std::move(conflicts);
  out["retainedExisting"] = c.retained_existing;
}

void to_json(Json& out, const ChartProvenance& p) {
  out = Json::object();
  out["selection"] = chart::to_json(p.selection);
  out["label"] = p.label;
  out["customAccounts"] = accounts_json(p.custom_accounts);
}

Outcome<std::vector<chart::ChartAccount>> load_chart_version_accounts(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view chart_version_id) {
  auto st = db.prepare(
      "SELECT number,name,kind,is_directly_bookable FROM local_accounting_accounts WHERE tenant_id=?1 AND "
      "chart_version_id=?2 ORDER BY number");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, chart_version_id);
  struct Row {
    std::string number;
    std::string name;
    std::string kind;
    std::int64_t is_directly_bookable = 0;
    static constexpr auto columns() {
      return sql::columns(&Row::number, &Row::name, &Row::kind, &Row::is_directly_bookable);
    }
  };
  std::vector<chart::ChartAccount> out;
  auto done = sql::for_each_row<Row>(*st, [&](Row row) {
    out.push_back({std::move(row.number), std::move(row.name), std::move(row.kind), "Bestehende Konten",
                   flag_is_set(row.is_directly_bookable)});
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

Outcome<ChartComparison> compare_chart_template(LocalStore& store, const std::string& tenant_id,
                                                const chart::ChartSelection& selection) {
  auto resolved = chart::resolve_chart_template(selection);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  sql::Connection& db = store.db;
  auto version = sql::query_optional_text(
      db,
      "SELECT c.chart_version_id FROM local_fiscal_year_chart_configurations c JOIN local_active_fiscal_years y ON "
      "y.tenant_id=c.tenant_id AND y.fiscal_year_id=c.fiscal_year_id WHERE c.tenant_id=?1",
      tenant_id);
  if (!version || !*version) return refuse(kActiveChartMissingText);
  auto existing = load_chart_version_accounts(db, tenant_id, **version);
  if (!existing) return std::unexpected(std::move(existing.error()));
  ChartComparison out;
  for (const auto& proposed : resolved->accounts) {
    const chart::ChartAccount* found = nullptr;
    for (const auto& a : *existing) {
      if (a.number == proposed.number) {
        found = &a;
        break;
      }
    }
    if (found == nullptr) {
      out.additions.push_back(proposed);
    } else if (found->name == proposed.name && found->kind == proposed.kind) {
      out.unchanged.push_back(proposed.number);
    } else {
      out.conflicts.push_back({proposed.number, found->name, proposed.name, kChartConflictReasonText});
    }
  }
  for (const auto& a : *existing) {
    bool in_template = false;
    for (const auto& proposed : resolved->accounts) {
      if (proposed.number == a.number) {
        in_template = true;
        break;
      }
    }
    if (!in_template) out.retained_existing.push_back(a.number + " \u2013 " + a.name);
  }
  return out;
}

Outcome<void> adopt_chart_template(const Session& session, const std::string& fiscal_year_id,
                                   const chart::ChartSelection& selection) {
  LocalStore& store = session.store;
  const AccessContext& actor = session.access;
  auto resolved = chart::resolve_chart_template(selection);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  if (!resolved->activation_blockers.empty()) {
    std::string joined;
    for (const auto& b : resolved->activation_blockers) {
      if (!joined.empty()) joined += ' ';
      joined += b;
    }
    return refuse(std::move(joined));
  }
  sql::Connection& db = store.db;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());

  auto st = db.prepare(
      "SELECT c.chart_version_id, profile.organization_form, accounting.accounting_method FROM "
      "local_fiscal_year_chart_configurations c JOIN local_tenant_fiscal_years year ON year.tenant_id = c.tenant_id "
      "AND year.fiscal_year_id = c.fiscal_year_id JOIN local_tenant_profiles profile ON profile.tenant_id = "
      "c.tenant_id JOIN local_accounting_profiles accounting ON accounting.tenant_id = c.tenant_id AND "
      "accounting.fiscal_year_id = c.fiscal_year_id WHERE c.tenant_id = ?1 AND c.fiscal_year_id = ?2 AND "
      "year.status = 'open'");
  if (!st) return refuse(kActiveChartMissingText);
  st->bind_all(actor.tenant_id, fiscal_year_id);
  auto has = st->step();
  if (!has || !*has) return refuse(kActiveChartMissingText);
  struct Active {
    std::string chart_version;
    std::string form;
    std::string method;
    static constexpr auto columns() { return sql::columns(&Active::chart_version, &Active::form, &Active::method); }
  };
  auto active = sql::read_row<Active>(*st);
  if (!active) return refuse(kActiveChartMissingText);
  const std::string chart_version = std::move(active->chart_version);
  const std::string form = std::move(active->form);
  const std::string method = std::move(active->method);
  st = sql::Statement{};

  if (normalized_form(form) != normalized_form(selection.organization_form) ||
      method != selection.accounting_method) {
    return refuse("Die Vorlage muss zur Rechtsform und Buchhaltungsart des bestehenden Mandanten passen.");
  }
  auto bound = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_chart_template_selections WHERE tenant_id = ?1 AND chart_version_id = ?2)",
      actor.tenant_id, chart_version);
  if (!bound) return std::unexpected(bound.error());
  if (*bound != 0) return refuse("Dieser Kontenplan hat bereits eine gespeicherte Vorlage.");

  const std::string now = unix_seconds_text();
  for (const auto& account : resolved->accounts) {
    auto exists = sql::query_int64(db,
                                   "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND "
                                   "chart_version_id = ?2 AND number = ?3)",
                                   actor.tenant_id, chart_version, account.number);
    if (!exists) return std::unexpected(exists.error());
    if (*exists != 0) continue;
    auto inserted = sql::execute(
        db,
        "INSERT INTO local_accounting_accounts (id,tenant_id,chart_version_id,number,name,kind,is_active,"
        "is_directly_bookable,is_standard,created_at,updated_at) VALUES (?1,?2,?3,?4,?5,?6,1,?7,1,?8,?8)",
        new_uuid_v4(), actor.tenant_id, chart_version, account.number, account.name, account.kind,
        account.directly_bookable ? 1 : 0, now);
    if (!inserted) return std::unexpected(inserted.error());
  }
  const std::string selection_json = chart::write_json(selection);
  const std::string resolved_json = chart::write_json(*resolved);
  auto stored = sql::execute(
      db,
      "INSERT INTO local_chart_template_selections (chart_version_id,tenant_id,template_id,template_version,"
      "selection_json,resolved_json,created_by,created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
      chart_version, actor.tenant_id, selection.template_id, selection.template_version, selection_json,
      resolved_json, actor.user_id, now);
  if (!stored) return std::unexpected(stored.error());
  FiscalYearAuditEvent event;
  event.tenant_id = actor.tenant_id;
  event.fiscal_year_id = fiscal_year_id;
  event.actor_id = actor.user_id;
  event.action = "chart_catalog_adopted";
  event.detail = selection.template_id + "@" + selection.template_version;
  if (auto r = insert_fiscal_year_audit_event(db, event); !r) return std::unexpected(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return {};
}

Outcome<std::optional<ChartProvenance>> load_chart_provenance(LocalStore& store, const std::string& tenant_id) {
  return load_chart_provenance(store.db, tenant_id);
}

Outcome<std::optional<ChartProvenance>> load_chart_provenance(sql::Connection& db, const std::string& tenant_id) {
  auto st = db.prepare(
      "SELECT s.chart_version_id,s.resolved_json FROM local_chart_template_selections s JOIN "
      "local_fiscal_year_chart_configurations c ON c.chart_version_id=s.chart_version_id AND c.tenant_id=s.tenant_id "
      "JOIN local_active_fiscal_years y ON y.fiscal_year_id=c.fiscal_year_id AND y.tenant_id=c.tenant_id WHERE "
      "s.tenant_id=?1");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<ChartProvenance>{};
  struct Selection {
    std::string version;
    std::string resolved_json;
    static constexpr auto columns() { return sql::columns(&Selection::version, &Selection::resolved_json); }
  };
  auto selection = sql::read_row<Selection>(*st);
  if (!selection) return std::unexpected(selection.error());
  const std::string version = std::move(selection->version);
  auto resolved = chart::parse_resolved_chart(selection->resolved_json);
  if (!resolved) return refuse("Die gespeicherte Kontenplanversion kann nicht gelesen werden.");
  auto accounts = load_chart_version_accounts(db, tenant_id, version);
  if (!accounts) return std::unexpected(std::move(accounts.error()));
  ChartProvenance out{resolved->selection, resolved->label, {}};
  for (const auto& a : *accounts) {
    bool from_template = false;
    for (const auto& t : resolved->accounts) {
      if (t.number == a.number && t.name == a.name && t.kind == a.kind) {
        from_template = true;
        break;
      }
    }
    if (!from_template) out.custom_accounts.push_back(a);
  }
  return std::optional<ChartProvenance>{std::move(out)};
}

}  // namespace vt
