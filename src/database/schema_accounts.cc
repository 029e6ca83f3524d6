// Accounts, chart versions, account roles and fiscal-year default accounts.
#include <string>
#include <vector>

#include "database/chart_versions.h"
#include "database/system_default_accounts.h"
#include "shared/accounting_error.h"
#include "database/migration_bodies.h"
#include "shared/time.h"

namespace vt::migrations {
namespace {

struct Role {
  const char* key;
  const char* display_name;
};

// The roles an account can play; global, seeded once, never changed.
constexpr Role kAccountRoles[] = {
    {"cash", "Kasse"},
    {"bank", "Bank"},
    {"accounts_payable", "Kreditoren"},
    {"owner_clearing", "Inhaber-Verrechnung"},
    {"shareholder_clearing", "Gesellschafter-Verrechnung"},
    {"employee_clearing", "Mitarbeitenden-Verrechnung"},
    {"private_equity", "Privatkapital"},
    {"accounts_receivable", "Debitoren"},
    {"payment_provider_clearing", "Zahlungsanbieter-Verrechnung"},
    {"credit_card_clearing", "Kreditkarten-Verrechnung"},
    {"input_tax", "Vorsteuer"},
    {"output_tax", "Umsatzsteuer"},
    {"revenue", "Ertrag"},
    {"expense", "Aufwand"},
    {"fixed_asset", "Anlagevermögen"},
};

std::unexpected<Failure> fail(std::string_view text, const sql::Error& e) {
  return std::unexpected(Failure::store(std::string(text) + sqlite_error_text(e)));
}

constexpr const char* kVariantAccountsSql = R"sql(
CREATE TABLE IF NOT EXISTS local_chart_variant_accounts (
  chart_variant_account_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  chart_version_id TEXT NOT NULL,
  number TEXT NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL CHECK(kind IN ('asset', 'liability', 'revenue', 'expense')),
  is_directly_bookable INTEGER NOT NULL DEFAULT 0 CHECK(is_directly_bookable IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(tenant_id, chart_version_id, number),
  FOREIGN KEY(chart_version_id) REFERENCES local_chart_versions(chart_version_id)
);
CREATE INDEX IF NOT EXISTS local_chart_variant_accounts_tenant_chart_number_idx
  ON local_chart_variant_accounts(tenant_id, chart_version_id, number);
)sql";

struct StarterYear {
  std::string tenant_id, fiscal_year_id, chart_version_id;
};

// The active fiscal year, with its chart version, of every tenant set up
// with the starter template.
Outcome<std::vector<StarterYear>> read_starter_years(sql::Connection& db, std::string_view read_failure) {
  auto st = db.prepare(
      "SELECT active.tenant_id, active.fiscal_year_id, configuration.chart_version_id "
      "FROM local_active_fiscal_years active "
      "JOIN local_tenant_setup setup ON setup.tenant_id = active.tenant_id "
      "JOIN local_fiscal_year_chart_configurations configuration "
      "ON configuration.tenant_id = active.tenant_id AND configuration.fiscal_year_id = active.fiscal_year_id "
      "WHERE setup.chart_template_id = 'swiss_kmu_standard_v1'");
  if (!st) return fail(read_failure, st.error());
  // Older stores may hold NULL where today's schema forbids it: it reads as
  // an empty text, as it always has.
  struct Row {
    std::optional<std::string> tenant_id, fiscal_year_id, chart_version_id;
    static constexpr auto columns() {
      return sql::columns(&Row::tenant_id, &Row::fiscal_year_id, &Row::chart_version_id);
    }
  };
  std::vector<StarterYear> rows;
  auto done = sql::for_each_row<Row>(*st, [&](Row row) {
    rows.push_back({row.tenant_id.value_or(""), row.fiscal_year_id.value_or(""), row.chart_version_id.value_or("")});
  });
  if (!done) return fail(read_failure, done.error());
  return rows;
}

StepResult backfill_defaults(sql::Connection& db, std::string_view read_failure, const std::string& source) {
  auto years = read_starter_years(db, read_failure);
  if (!years) return std::unexpected(std::move(years.error()));
  for (const StarterYear& y : *years)
    if (auto r = assign_system_default_accounts(db, y.tenant_id, y.fiscal_year_id, y.chart_version_id, source); !r)
      return r;
  return {};
}

}  // namespace

StepResult v8_chart_versions_and_roles(sql::Connection& db) {
  if (auto r = batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_chart_versions (
  chart_version_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  source TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS local_chart_versions_tenant_idx
  ON local_chart_versions(tenant_id, created_at, chart_version_id);
ALTER TABLE local_accounting_accounts ADD COLUMN chart_version_id TEXT;
ALTER TABLE local_accounting_accounts ADD COLUMN is_directly_bookable INTEGER NOT NULL DEFAULT 0 CHECK(is_directly_bookable IN (0, 1));
CREATE TABLE IF NOT EXISTS account_roles (
  role_id TEXT PRIMARY KEY NOT NULL,
  role_key TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  is_active INTEGER NOT NULL CHECK(is_active IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS account_role_assignments (
  assignment_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  chart_version_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  role_id TEXT NOT NULL,
  source TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(tenant_id, fiscal_year_id, account_id, role_id),
  FOREIGN KEY(chart_version_id) REFERENCES local_chart_versions(chart_version_id),
  FOREIGN KEY(role_id) REFERENCES account_roles(role_id)
);
CREATE INDEX IF NOT EXISTS account_role_assignments_lookup_idx
  ON account_role_assignments(tenant_id, fiscal_year_id, account_id, role_id);
CREATE TABLE IF NOT EXISTS local_tenant_fiscal_year_account_defaults (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  default_key TEXT NOT NULL CHECK(default_key IN ('accounts_payable', 'accounts_receivable', 'cash', 'bank', 'owner_clearing')),
  account_id TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id, default_key),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)
);
)sql",
                     "Phase-6-Kontenplanmigration fehlgeschlagen: ");
      !r)
    return r;

  const std::string now = unix_seconds_text();
  for (const Role& role : kAccountRoles) {
    auto r = sql::execute(db,
                          "INSERT OR IGNORE INTO account_roles (role_id, role_key, display_name, is_active, "
                          "created_at, updated_at) VALUES (?1, ?2, ?3, 1, ?4, ?4)",
                          "role:" + std::string(role.key), role.key, role.display_name, now);
    if (!r) return fail("Phase-6-Kontenrollen konnten nicht vorbereitet werden: ", r.error());
  }

  std::vector<std::string> tenants;
  {
    const char* read_failure = "Phase-6-Kontenplanmigration konnte nicht lesen: ";
    auto st = db.prepare("SELECT DISTINCT tenant_id FROM local_accounting_accounts");
    if (!st) return fail(read_failure, st.error());
    auto ids = sql::read_column<std::optional<std::string>>(*st);
    if (!ids) return fail(read_failure, ids.error());
    for (auto& id : *ids) tenants.push_back(id.value_or(""));
  }
  for (const std::string& tenant : tenants) {
    auto version = ensure_chart_version(db, tenant, "legacy_local_chart", "migration:phase6_chart_roles");
    if (!version) return std::unexpected(std::move(version.error()));
    auto r = sql::execute(db,
                          "UPDATE local_accounting_accounts SET chart_version_id = ?1, is_directly_bookable = 0 "
                          "WHERE tenant_id = ?2 AND (chart_version_id IS NULL OR chart_version_id = '')",
                          *version, tenant);
    if (!r) return fail("Phase-6-Kontenplanmigration konnte nicht übernehmen: ", r.error());
  }
  return {};
}

StepResult v9_chart_variants(sql::Connection& db) {
  const std::string sql = std::string(R"sql(
ALTER TABLE local_chart_versions ADD COLUMN variant_id TEXT NOT NULL DEFAULT 'legacy_local_chart';
ALTER TABLE local_chart_versions ADD COLUMN source_version TEXT NOT NULL DEFAULT 'pre-phase6-v9';
CREATE UNIQUE INDEX IF NOT EXISTS local_chart_versions_variant_idx
  ON local_chart_versions(tenant_id, source, variant_id, source_version);
)sql") + kVariantAccountsSql;
  return batch(db, sql, "Phase-6-Kontenplanvariantenmigration fehlgeschlagen: ");
}

StepResult v10_chart_variant_repair(sql::Connection& db) {
  return batch(db, kVariantAccountsSql, "Phase-6-Kontenplanvariantenkorrektur konnte nicht vorbereitet werden: ");
}

StepResult chart_template_selections(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_chart_template_selections (
  chart_version_id TEXT PRIMARY KEY NOT NULL REFERENCES local_chart_versions(chart_version_id),
  tenant_id TEXT NOT NULL,
  template_id TEXT NOT NULL,
  template_version TEXT NOT NULL,
  selection_json TEXT NOT NULL,
  resolved_json TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS local_chart_template_selections_tenant ON local_chart_template_selections(tenant_id);
)sql",
               "");
}

StepResult v19_configuration_audit(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_phase6_configuration_audit_events (
  configuration_audit_event_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  action TEXT NOT NULL,
  account_id TEXT,
  subject_key TEXT,
  occurred_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS local_phase6_configuration_audit_scope_idx
  ON local_phase6_configuration_audit_events(tenant_id, fiscal_year_id, occurred_at);
)sql",
               "Phase-6-Kontenplan-Auditmigration fehlgeschlagen: ");
}

StepResult v34_payables_defaults(sql::Connection& db) {
  return backfill_defaults(db, "Kreditoren-Standardkonto-Migration konnte nicht lesen: ", "starter_template_backfill");
}

StepResult v41_receivables_defaults(sql::Connection& db) {
  if (auto r = batch(db, R"sql(
ALTER TABLE local_tenant_fiscal_year_account_defaults RENAME TO local_tenant_fiscal_year_account_defaults_v41;
CREATE TABLE local_tenant_fiscal_year_account_defaults (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  default_key TEXT NOT NULL CHECK(default_key IN ('accounts_payable', 'accounts_receivable', 'cash', 'bank', 'owner_clearing')),
  account_id TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id, default_key),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)
);
INSERT INTO local_tenant_fiscal_year_account_defaults
  (tenant_id, fiscal_year_id, default_key, account_id, created_by, created_at, updated_by, updated_at)
SELECT tenant_id, fiscal_year_id, default_key, account_id, created_by, created_at, updated_by, updated_at
FROM local_tenant_fiscal_year_account_defaults_v41;
DROP TABLE local_tenant_fiscal_year_account_defaults_v41;
)sql",
                     "Debitoren-Standardkonto-Migration konnte nicht anwenden: ");
      !r)
    return r;
  return backfill_defaults(db, "Debitoren-Standardkonto-Migration konnte nicht lesen: ",
                           "starter_template_debtor_backfill");
}

}  // namespace vt::migrations
