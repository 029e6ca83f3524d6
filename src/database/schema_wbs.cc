// The WBS connection, the mirror of its documents and their bookings.
#include "shared/accounting_error.h"
#include "database/migration_bodies.h"

namespace vt::migrations {

StepResult v35_wbs_connect(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_wbs_connection_keys (
  tenant_id TEXT NOT NULL,
  key_version INTEGER NOT NULL,
  wrapped_master_key BLOB NOT NULL,
  wrapping_provider TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, key_version)
);
CREATE INDEX local_wbs_connection_keys_tenant_idx ON local_wbs_connection_keys(tenant_id, key_version DESC);
CREATE TABLE local_wbs_connections (
  tenant_id TEXT PRIMARY KEY NOT NULL,
  wbs_company_id TEXT NOT NULL,
  encrypted_credentials BLOB NOT NULL,
  nonce BLOB NOT NULL,
  crypto_version INTEGER NOT NULL,
  key_version INTEGER NOT NULL,
  verified_at TEXT NOT NULL,
  last_synced_at TEXT,
  last_error_code TEXT,
  last_error_message TEXT,
  sync_locked_at TEXT,
  updated_at TEXT NOT NULL
);
CREATE INDEX local_wbs_connections_tenant_idx ON local_wbs_connections(tenant_id);
CREATE TABLE local_wbs_document_revisions (
  revision_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  wbs_company_id TEXT NOT NULL,
  wbs_document_id TEXT NOT NULL,
  content_sha256 TEXT NOT NULL,
  document_number TEXT NOT NULL,
  document_type TEXT NOT NULL,
  customer_name TEXT NOT NULL,
  document_date TEXT,
  due_date TEXT,
  amount_cents INTEGER,
  currency TEXT NOT NULL,
  wbs_status TEXT NOT NULL,
  sanitized_detail_json TEXT NOT NULL,
  imported_at TEXT NOT NULL,
  is_current INTEGER NOT NULL CHECK(is_current IN (0, 1)),
  UNIQUE(tenant_id, wbs_company_id, wbs_document_id, content_sha256)
);
CREATE INDEX local_wbs_documents_current_idx
  ON local_wbs_document_revisions(tenant_id, is_current, document_date DESC, imported_at DESC);
CREATE TABLE local_wbs_audit_events (
  audit_event_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  actor_id TEXT,
  event_type TEXT NOT NULL,
  metadata_json TEXT NOT NULL,
  occurred_at TEXT NOT NULL
);
CREATE INDEX local_wbs_audit_events_tenant_idx ON local_wbs_audit_events(tenant_id, occurred_at DESC);
)sql",
               "WBS-Connect-Migration konnte nicht anwenden: ");
}

StepResult v36_wbs_sales(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_wbs_sales_documents (
  sales_document_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  wbs_document_id TEXT NOT NULL,
  content_sha256 TEXT NOT NULL,
  document_number TEXT NOT NULL,
  document_type TEXT NOT NULL,
  customer_name TEXT NOT NULL,
  document_date TEXT NOT NULL,
  due_date TEXT,
  amount_cents INTEGER NOT NULL CHECK(amount_cents > 0),
  currency TEXT NOT NULL,
  wbs_status TEXT NOT NULL,
  lifecycle_status TEXT NOT NULL CHECK(lifecycle_status IN ('booking_draft', 'posted', 'reversed')),
  wbs_change_requires_review INTEGER NOT NULL DEFAULT 0 CHECK(wbs_change_requires_review IN (0, 1)),
  posted_at TEXT,
  reversed_at TEXT,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(tenant_id, wbs_document_id, content_sha256)
);
CREATE INDEX local_wbs_sales_documents_tenant_status_idx
  ON local_wbs_sales_documents(tenant_id, fiscal_year_id, lifecycle_status, document_date DESC);
CREATE UNIQUE INDEX local_wbs_sales_documents_final_source_idx
  ON local_wbs_sales_documents(tenant_id, wbs_document_id, content_sha256) WHERE lifecycle_status = 'posted';
CREATE TABLE local_wbs_revenue_drafts (
  revenue_draft_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  sales_document_id TEXT NOT NULL,
  booking_date TEXT NOT NULL,
  description TEXT,
  draft_status TEXT NOT NULL CHECK(draft_status IN ('draft', 'posted', 'discarded')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(sales_document_id) REFERENCES local_wbs_sales_documents(sales_document_id)
);
CREATE INDEX local_wbs_revenue_drafts_tenant_document_idx
  ON local_wbs_revenue_drafts(tenant_id, sales_document_id, draft_status);
CREATE TABLE local_wbs_revenue_draft_lines (
  revenue_draft_line_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  revenue_draft_id TEXT NOT NULL,
  line_index INTEGER NOT NULL CHECK(line_index >= 0),
  account_id TEXT NOT NULL,
  amount_cents INTEGER NOT NULL CHECK(amount_cents > 0),
  line_text TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(revenue_draft_id, line_index),
  FOREIGN KEY(revenue_draft_id) REFERENCES local_wbs_revenue_drafts(revenue_draft_id)
);
CREATE INDEX local_wbs_revenue_draft_lines_tenant_idx
  ON local_wbs_revenue_draft_lines(tenant_id, revenue_draft_id);
CREATE TABLE local_wbs_payment_drafts (
  payment_draft_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  sales_document_id TEXT NOT NULL,
  payment_date TEXT NOT NULL,
  amount_cents INTEGER NOT NULL CHECK(amount_cents > 0),
  payment_account_id TEXT NOT NULL,
  reference TEXT,
  observation_kind TEXT,
  draft_status TEXT NOT NULL CHECK(draft_status IN ('draft', 'posted', 'discarded')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(sales_document_id) REFERENCES local_wbs_sales_documents(sales_document_id)
);
CREATE INDEX local_wbs_payment_drafts_tenant_document_idx
  ON local_wbs_payment_drafts(tenant_id, sales_document_id, draft_status);
CREATE TABLE local_wbs_payments (
  payment_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  sales_document_id TEXT NOT NULL,
  payment_draft_id TEXT NOT NULL,
  amount_cents INTEGER NOT NULL CHECK(amount_cents > 0),
  payment_date TEXT NOT NULL,
  payment_account_id TEXT NOT NULL,
  reversal_payment_id TEXT,
  posted_at TEXT NOT NULL,
  posted_by TEXT NOT NULL,
  FOREIGN KEY(sales_document_id) REFERENCES local_wbs_sales_documents(sales_document_id),
  FOREIGN KEY(payment_draft_id) REFERENCES local_wbs_payment_drafts(payment_draft_id)
);
CREATE INDEX local_wbs_payments_tenant_document_idx
  ON local_wbs_payments(tenant_id, sales_document_id, posted_at);
CREATE TABLE local_wbs_sales_audit_events (
  audit_event_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  sales_document_id TEXT,
  actor_id TEXT NOT NULL,
  event_type TEXT NOT NULL,
  metadata_json TEXT NOT NULL,
  occurred_at TEXT NOT NULL
);
CREATE INDEX local_wbs_sales_audit_events_tenant_idx ON local_wbs_sales_audit_events(tenant_id, occurred_at DESC);
)sql",
               "WBS-Sales-Migration konnte nicht anwenden: ");
}

StepResult v37_wbs_payment_observations(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_wbs_payment_observations (
  observation_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  wbs_document_id TEXT NOT NULL,
  sales_document_id TEXT,
  content_sha256 TEXT NOT NULL,
  wbs_status TEXT NOT NULL CHECK(wbs_status IN ('PARTIAL_PAID', 'PAID')),
  observed_paid_cents INTEGER CHECK(observed_paid_cents IS NULL OR observed_paid_cents >= 0),
  candidate_amount_cents INTEGER CHECK(candidate_amount_cents IS NULL OR candidate_amount_cents > 0),
  payment_date TEXT,
  observation_kind TEXT NOT NULL CHECK(observation_kind IN ('hint', 'candidate')),
  observation_key TEXT NOT NULL,
  observed_at TEXT NOT NULL,
  observed_by TEXT NOT NULL,
  UNIQUE(tenant_id, wbs_document_id, observation_key),
  FOREIGN KEY(sales_document_id) REFERENCES local_wbs_sales_documents(sales_document_id)
);
CREATE INDEX local_wbs_payment_observations_tenant_document_idx
  ON local_wbs_payment_observations(tenant_id, wbs_document_id, observed_at DESC);
)sql",
               "WBS-Zahlungsstatus-Migration konnte nicht anwenden: ");
}

StepResult v38_wbs_method_records(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_wbs_income_expense_revenue_records (
  record_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  sales_document_id TEXT NOT NULL,
  payment_id TEXT NOT NULL,
  amount_cents INTEGER NOT NULL CHECK(amount_cents > 0),
  payment_account_id TEXT NOT NULL,
  occurred_on TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE(tenant_id, payment_id),
  FOREIGN KEY(sales_document_id) REFERENCES local_wbs_sales_documents(sales_document_id),
  FOREIGN KEY(payment_id) REFERENCES local_wbs_payments(payment_id)
);
CREATE INDEX local_wbs_income_expense_revenue_records_tenant_year_idx
  ON local_wbs_income_expense_revenue_records(tenant_id, fiscal_year_id, occurred_on);
)sql",
               "WBS-Methodenrecord-Migration konnte nicht anwenden: ");
}

StepResult v40_wbs_sync_lock(sql::Connection& db) {
  return batch(db, "ALTER TABLE local_wbs_connections ADD COLUMN sync_lock_token TEXT;",
               "WBS-Sync-Lock-Migration konnte nicht anwenden: ");
}

StepResult v42_wbs_payment_reversals(sql::Connection& db) {
  auto r = db.prepare(R"sql(
UPDATE local_wbs_payments SET reversal_payment_id = (
  SELECT reversal.id
  FROM local_journal_source_references reference
  JOIN local_accounting_journal_entries reversal
    ON reversal.tenant_id = reference.tenant_id AND reversal.reversal_of_id = reference.entry_id
  WHERE reference.tenant_id = local_wbs_payments.tenant_id
    AND reference.source_kind = 'wbs_sales_payment'
    AND reference.source_reference = local_wbs_payments.payment_id
  LIMIT 1)
WHERE reversal_payment_id IS NULL
)sql");
  const std::string failure = "WBS-Zahlungsstorno-Migration konnte nicht anwenden: ";
  if (!r) return std::unexpected(Failure::store(failure + sqlite_error_text(r.error())));
  if (auto ran = r->run(); !ran) return std::unexpected(Failure::store(failure + sqlite_error_text(ran.error())));
  return {};
}

StepResult v44_wbs_history(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_wbs_document_local_statuses (
  tenant_id TEXT NOT NULL,
  wbs_document_id TEXT NOT NULL,
  local_status TEXT NOT NULL CHECK(local_status IN ('historical')),
  changed_by TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, wbs_document_id)
);
CREATE INDEX local_wbs_document_local_statuses_lookup
  ON local_wbs_document_local_statuses(tenant_id, local_status, wbs_document_id);
)sql",
               "WBS-Historien-Migration konnte nicht anwenden: ");
}

}  // namespace vt::migrations
