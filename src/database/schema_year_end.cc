// Monthly budgets, year-end close runs, archive versions, reopenings and workpapers.
#include "shared/accounting_error.h"
#include "database/migration_bodies.h"

namespace vt::migrations {

StepResult v43_reporting_budgets(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_accounting_monthly_budgets (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  month_key TEXT NOT NULL CHECK(month_key GLOB '????-??' AND substr(month_key, 6, 2) BETWEEN '01' AND '12'),
  amount_minor INTEGER NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id, account_id, month_key),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(account_id) REFERENCES local_accounting_accounts(id)
);
CREATE INDEX local_accounting_monthly_budgets_lookup
  ON local_accounting_monthly_budgets(tenant_id, fiscal_year_id, month_key, account_id);
CREATE TABLE local_accounting_accounts_v43 (
  id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  number TEXT NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL CHECK(kind IN ('asset', 'liability', 'equity', 'revenue', 'expense')),
  is_active INTEGER NOT NULL CHECK(is_active IN (0, 1)),
  is_standard INTEGER NOT NULL CHECK(is_standard IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  chart_version_id TEXT,
  is_directly_bookable INTEGER NOT NULL DEFAULT 0 CHECK(is_directly_bookable IN (0, 1)),
  UNIQUE(tenant_id, number)
);
INSERT INTO local_accounting_accounts_v43 (
  id, tenant_id, number, name, kind, is_active, is_standard, created_at, updated_at, chart_version_id,
  is_directly_bookable)
SELECT
  id, tenant_id, number, name, kind, is_active, is_standard, created_at, updated_at, chart_version_id,
  is_directly_bookable
FROM local_accounting_accounts;
DROP TABLE local_accounting_accounts;
ALTER TABLE local_accounting_accounts_v43 RENAME TO local_accounting_accounts;
CREATE INDEX local_accounting_accounts_tenant_number ON local_accounting_accounts(tenant_id, number);
)sql",
               "Reporting-Budget-Migration konnte nicht anwenden: ");
}

StepResult v45_pre_check(sql::Connection& db) {
  auto status = sql::query_optional_text(db,
                                         "SELECT status FROM local_tenant_fiscal_years WHERE status NOT IN "
                                         "('open', 'closing', 'closed', 'reopening') ORDER BY status ASC LIMIT 1");
  if (!status)
    return std::unexpected(Failure::store("Jahresabschluss-Migration konnte Geschäftsjahre nicht prüfen: " +
                                          sqlite_error_text(status.error())));
  if (*status)
    return std::unexpected(Failure::refused(
        "Jahresabschluss-Migration kann den unbekannten Geschäftsjahrstatus nicht sicher übernehmen: " + **status));
  return {};
}

StepResult v45_year_end_close(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_tenant_fiscal_years_v45 (
  fiscal_year_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  starts_on TEXT NOT NULL,
  ends_on TEXT NOT NULL,
  status TEXT NOT NULL CHECK(status IN ('open', 'closing', 'closed', 'reopening')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  CHECK(starts_on < ends_on),
  UNIQUE(tenant_id, fiscal_year_id),
  UNIQUE(tenant_id, starts_on, ends_on),
  FOREIGN KEY(tenant_id) REFERENCES local_tenant_profiles(tenant_id)
);
INSERT INTO local_tenant_fiscal_years_v45
  (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, updated_at)
SELECT fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, updated_at
FROM local_tenant_fiscal_years;
DROP TABLE local_tenant_fiscal_years;
ALTER TABLE local_tenant_fiscal_years_v45 RENAME TO local_tenant_fiscal_years;
CREATE INDEX local_tenant_fiscal_years_tenant_starts_idx ON local_tenant_fiscal_years(tenant_id, starts_on DESC);
CREATE TABLE local_year_end_close_runs (
  close_run_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  source_fiscal_year_id TEXT NOT NULL,
  successor_fiscal_year_id TEXT,
  closing_account_id TEXT NOT NULL,
  closing_journal_entry_id TEXT,
  opening_journal_entry_id TEXT,
  status TEXT NOT NULL CHECK(status IN ('prepared', 'archive_pending', 'sealed', 'superseded')),
  archive_version INTEGER NOT NULL CHECK(archive_version >= 1),
  archive_path TEXT,
  archive_manifest_sha256 TEXT,
  started_by TEXT NOT NULL,
  started_at TEXT NOT NULL,
  sealed_at TEXT,
  superseded_at TEXT,
  UNIQUE(tenant_id, source_fiscal_year_id, archive_version),
  FOREIGN KEY(tenant_id, source_fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(tenant_id, successor_fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(closing_account_id) REFERENCES local_accounting_accounts(id),
  FOREIGN KEY(closing_journal_entry_id) REFERENCES local_accounting_journal_entries(id),
  FOREIGN KEY(opening_journal_entry_id) REFERENCES local_accounting_journal_entries(id)
);
CREATE INDEX local_year_end_close_runs_source_idx
  ON local_year_end_close_runs(tenant_id, source_fiscal_year_id, status, archive_version DESC);
CREATE INDEX local_year_end_close_runs_successor_idx
  ON local_year_end_close_runs(tenant_id, successor_fiscal_year_id, status);
CREATE TABLE local_year_end_archive_versions (
  archive_version_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  close_run_id TEXT NOT NULL UNIQUE,
  version INTEGER NOT NULL CHECK(version >= 1),
  status TEXT NOT NULL CHECK(status IN ('pending', 'sealed', 'superseded')),
  archive_path TEXT,
  manifest_sha256 TEXT,
  created_at TEXT NOT NULL,
  sealed_at TEXT,
  superseded_at TEXT,
  UNIQUE(tenant_id, fiscal_year_id, version),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(close_run_id) REFERENCES local_year_end_close_runs(close_run_id)
);
CREATE INDEX local_year_end_archive_versions_scope_idx
  ON local_year_end_archive_versions(tenant_id, fiscal_year_id, status, version DESC);
CREATE TABLE local_year_end_reopen_events (
  reopen_event_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  source_fiscal_year_id TEXT NOT NULL,
  successor_fiscal_year_id TEXT NOT NULL,
  close_run_id TEXT NOT NULL,
  archive_version_id TEXT NOT NULL,
  reason TEXT NOT NULL CHECK(length(trim(reason)) > 0),
  status TEXT NOT NULL CHECK(status IN ('requested', 'completed')),
  closing_reversal_journal_entry_id TEXT,
  opening_reversal_journal_entry_id TEXT,
  requested_by TEXT NOT NULL,
  requested_at TEXT NOT NULL,
  completed_at TEXT,
  UNIQUE(close_run_id),
  FOREIGN KEY(tenant_id, source_fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(tenant_id, successor_fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(close_run_id) REFERENCES local_year_end_close_runs(close_run_id),
  FOREIGN KEY(archive_version_id) REFERENCES local_year_end_archive_versions(archive_version_id),
  FOREIGN KEY(closing_reversal_journal_entry_id) REFERENCES local_accounting_journal_entries(id),
  FOREIGN KEY(opening_reversal_journal_entry_id) REFERENCES local_accounting_journal_entries(id)
);
CREATE INDEX local_year_end_reopen_events_source_idx
  ON local_year_end_reopen_events(tenant_id, source_fiscal_year_id, status, requested_at DESC);
)sql",
               "Jahresabschluss-Migration konnte nicht angewendet werden: ");
}

StepResult v47_workpapers(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_year_end_workpapers (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  revision INTEGER NOT NULL CHECK(revision > 0),
  body TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id)
);
)sql",
               "");
}

}  // namespace vt::migrations
