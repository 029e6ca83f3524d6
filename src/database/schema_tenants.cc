// Tenants, setup, workspaces, fiscal years and dashboard preferences.
#include "database/migration_bodies.h"

#include "shared/time.h"

namespace vt::migrations {

const char* const kBaseTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS bookings (
  id TEXT PRIMARY KEY NOT NULL,
  booked_on TEXT NOT NULL,
  description TEXT NOT NULL,
  amount_minor INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS receipts (
  id TEXT PRIMARY KEY NOT NULL,
  file_name TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  content BLOB NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS desktop_authorization (
  tenant_id TEXT PRIMARY KEY NOT NULL,
  entitlement TEXT NOT NULL
);
)sql";

StepResult v2_accounting_tables(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_accounting_accounts (
  id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  number TEXT NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL CHECK(kind IN ('asset', 'liability', 'revenue', 'expense')),
  is_active INTEGER NOT NULL CHECK(is_active IN (0, 1)),
  is_standard INTEGER NOT NULL CHECK(is_standard IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(tenant_id, number)
);
CREATE TABLE IF NOT EXISTS local_accounting_journal_entries (
  id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  booked_on TEXT NOT NULL,
  description TEXT NOT NULL,
  reference TEXT,
  note TEXT,
  status TEXT NOT NULL CHECK(status IN ('draft', 'posted', 'reversed')),
  reversal_of_id TEXT,
  created_at TEXT NOT NULL,
  posted_at TEXT,
  FOREIGN KEY(reversal_of_id) REFERENCES local_accounting_journal_entries(id)
);
CREATE TABLE IF NOT EXISTS local_accounting_journal_lines (
  id TEXT PRIMARY KEY NOT NULL,
  entry_id TEXT NOT NULL,
  line_index INTEGER NOT NULL,
  account_id TEXT NOT NULL,
  debit_minor INTEGER NOT NULL CHECK(debit_minor >= 0),
  credit_minor INTEGER NOT NULL CHECK(credit_minor >= 0),
  CHECK((debit_minor > 0 AND credit_minor = 0) OR (debit_minor = 0 AND credit_minor > 0)),
  UNIQUE(entry_id, line_index),
  FOREIGN KEY(entry_id) REFERENCES local_accounting_journal_entries(id),
  FOREIGN KEY(account_id) REFERENCES local_accounting_accounts(id)
);
CREATE TABLE IF NOT EXISTS local_accounting_audit_events (
  id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  entry_id TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  event_type TEXT NOT NULL,
  details TEXT,
  occurred_at TEXT NOT NULL,
  FOREIGN KEY(entry_id) REFERENCES local_accounting_journal_entries(id)
);
CREATE INDEX IF NOT EXISTS local_accounting_accounts_tenant_number
  ON local_accounting_accounts(tenant_id, number);
CREATE INDEX IF NOT EXISTS local_accounting_entries_tenant_date
  ON local_accounting_journal_entries(tenant_id, booked_on DESC, created_at DESC);
CREATE INDEX IF NOT EXISTS local_accounting_lines_entry
  ON local_accounting_journal_lines(entry_id, line_index);
CREATE UNIQUE INDEX IF NOT EXISTS local_accounting_one_reversal_per_entry
  ON local_accounting_journal_entries(reversal_of_id) WHERE reversal_of_id IS NOT NULL;
)sql",
               "Lokale Buchhaltungsmigration fehlgeschlagen: ");
}

StepResult v3_dashboard_preferences(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_dashboard_widget_preferences (
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  widget_id TEXT NOT NULL,
  visible INTEGER NOT NULL CHECK(visible IN (0, 1)),
  position INTEGER NOT NULL CHECK(position >= 0),
  size TEXT NOT NULL CHECK(size IN ('small', 'medium', 'wide')),
  period TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, user_id, widget_id)
);
)sql",
               "Lokale Dashboardmigration fehlgeschlagen: ");
}

StepResult v4_tenants_and_workspaces(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_tenant_profiles (
  tenant_id TEXT PRIMARY KEY NOT NULL,
  display_name TEXT NOT NULL,
  organization_form TEXT,
  address TEXT,
  postal_code TEXT,
  locality TEXT,
  country TEXT,
  base_currency TEXT,
  setup_status TEXT NOT NULL DEFAULT 'not_started',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS local_tenant_fiscal_years (
  tenant_id TEXT PRIMARY KEY NOT NULL,
  starts_on TEXT NOT NULL,
  ends_on TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  CHECK(starts_on < ends_on)
);
CREATE TABLE IF NOT EXISTS local_tenant_setup (
  tenant_id TEXT PRIMARY KEY NOT NULL,
  chart_template_id TEXT NOT NULL,
  vat_status TEXT NOT NULL,
  opening_route TEXT NOT NULL,
  setup_status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS local_active_workspace (
  user_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS local_active_workspace_tenant_idx ON local_active_workspace(tenant_id);
)sql",
               "Lokale Workspace-Migration fehlgeschlagen: ");
}

StepResult v5_many_fiscal_years(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_tenant_fiscal_years_next (
  fiscal_year_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  starts_on TEXT NOT NULL,
  ends_on TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  CHECK(starts_on < ends_on),
  UNIQUE(tenant_id, fiscal_year_id),
  UNIQUE(tenant_id, starts_on, ends_on),
  FOREIGN KEY(tenant_id) REFERENCES local_tenant_profiles(tenant_id)
);
INSERT INTO local_tenant_fiscal_years_next
  (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, updated_at)
SELECT 'legacy-fiscal-year-' || tenant_id, tenant_id, starts_on, ends_on, 'open', created_at, updated_at
FROM local_tenant_fiscal_years;
DROP TABLE local_tenant_fiscal_years;
ALTER TABLE local_tenant_fiscal_years_next RENAME TO local_tenant_fiscal_years;
CREATE INDEX local_tenant_fiscal_years_tenant_starts_idx
  ON local_tenant_fiscal_years(tenant_id, starts_on DESC);
CREATE TABLE local_active_fiscal_years (
  tenant_id TEXT PRIMARY KEY NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)
);
INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at)
SELECT tenant_id, fiscal_year_id, updated_at FROM local_tenant_fiscal_years;
)sql",
               "Lokale Geschäftsjahrsmigration fehlgeschlagen: ");
}

StepResult v6_upgrade_markers(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_upgrade_markers (
  marker TEXT PRIMARY KEY NOT NULL,
  completed_at TEXT NOT NULL
);
)sql",
               "Lokale Berechtigungsmigration fehlgeschlagen: ");
}

namespace {

StepResult run_with_now(sql::Connection& db, std::string_view sql, std::string_view failure_text) {
  if (auto r = sql::execute(db, sql, unix_seconds_text()); !r)
    return std::unexpected(Failure::store(std::string(failure_text) + sqlite_error_text(r.error())));
  return {};
}

}  // namespace

StepResult v24_neutral_profiles(sql::Connection& db) {
  return run_with_now(db,
                      "UPDATE local_accounting_profiles SET approval_state = 'approved', updated_at = ?1 "
                      "WHERE approval_state = 'awaiting_external_approval'",
                      "Profilmetadaten konnten nicht neutralisiert werden: ");
}

StepResult v30_fiscal_year_management(sql::Connection& db) {
  if (auto created = batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_fiscal_year_chart_configurations (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  chart_version_id TEXT NOT NULL,
  confirmed_by TEXT NOT NULL,
  confirmed_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, fiscal_year_id),
  FOREIGN KEY(fiscal_year_id) REFERENCES local_tenant_fiscal_years(fiscal_year_id),
  FOREIGN KEY(chart_version_id) REFERENCES local_chart_versions(chart_version_id)
);
CREATE INDEX IF NOT EXISTS local_fiscal_year_chart_configurations_chart_idx
  ON local_fiscal_year_chart_configurations(tenant_id, chart_version_id);
CREATE TABLE IF NOT EXISTS local_fiscal_year_audit_events (
  fiscal_year_audit_event_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  action TEXT NOT NULL,
  source_fiscal_year_id TEXT,
  previous_active_fiscal_year_id TEXT,
  starts_on TEXT,
  ends_on TEXT,
  detail TEXT,
  occurred_at TEXT NOT NULL,
  FOREIGN KEY(fiscal_year_id) REFERENCES local_tenant_fiscal_years(fiscal_year_id)
);
CREATE INDEX IF NOT EXISTS local_fiscal_year_audit_events_scope_idx
  ON local_fiscal_year_audit_events(tenant_id, fiscal_year_id, occurred_at);
)sql",
                           "Geschäftsjahrverwaltungs-Migration fehlgeschlagen: ");
      !created)
    return created;
  return run_with_now(db, R"sql(
INSERT OR IGNORE INTO local_fiscal_year_chart_configurations
  (tenant_id, fiscal_year_id, chart_version_id, confirmed_by, confirmed_at, updated_by, updated_at)
SELECT fiscal_year.tenant_id, fiscal_year.fiscal_year_id, MIN(account.chart_version_id),
       'migration-30', ?1, 'migration-30', ?1
FROM local_tenant_fiscal_years fiscal_year
JOIN local_accounting_accounts account ON account.tenant_id = fiscal_year.tenant_id
GROUP BY fiscal_year.tenant_id, fiscal_year.fiscal_year_id
HAVING COUNT(DISTINCT account.chart_version_id) = 1
)sql",
                      "Geschäftsjahrverwaltungs-Chartkontext konnte nicht übernommen werden: ");
}

StepResult v33_vat_gate(sql::Connection& db) {
  return run_with_now(db,
                      "UPDATE local_tenant_setup SET vat_status = 'not_liable', updated_at = ?1 "
                      "WHERE vat_status <> 'not_liable'",
                      "MWST-Feature-Gate-Migration konnte nicht anwenden: ");
}

}  // namespace vt::migrations
