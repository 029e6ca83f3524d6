// Receipts of creditor documents and journal entries, their per-tenant keys,
// the two-phase clean-up and the export record.
#include "database/migration_bodies.h"

namespace vt::migrations {

StepResult v13_attachments(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_attachment_key_versions (
  tenant_id TEXT NOT NULL,
  key_version INTEGER NOT NULL CHECK(key_version > 0),
  created_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, key_version)
);
CREATE TABLE IF NOT EXISTS local_attachment_key_envelopes (
  tenant_id TEXT NOT NULL,
  key_version INTEGER NOT NULL CHECK(key_version > 0),
  envelope_id TEXT NOT NULL,
  wrapping_provider TEXT NOT NULL,
  wrapped_master_key BLOB NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, key_version, envelope_id),
  UNIQUE(tenant_id, key_version, wrapping_provider),
  FOREIGN KEY(tenant_id, key_version) REFERENCES local_attachment_key_versions(tenant_id, key_version)
);
CREATE TABLE IF NOT EXISTS local_creditor_attachments (
  attachment_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  document_id TEXT NOT NULL,
  blob_id TEXT NOT NULL UNIQUE,
  original_file_name TEXT NOT NULL,
  media_type TEXT NOT NULL CHECK(media_type IN ('application/pdf', 'image/jpeg', 'image/png')),
  plaintext_size INTEGER NOT NULL CHECK(plaintext_size > 0 AND plaintext_size <= 26214400),
  crypto_version INTEGER NOT NULL CHECK(crypto_version = 1),
  key_version INTEGER NOT NULL CHECK(key_version > 0),
  nonce BLOB NOT NULL CHECK(length(nonce) = 24),
  plaintext_sha256 BLOB NOT NULL CHECK(length(plaintext_sha256) = 32),
  storage_status TEXT NOT NULL CHECK(storage_status IN ('staged', 'ready', 'cleanup_pending')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(tenant_id, key_version, nonce),
  FOREIGN KEY(tenant_id, key_version) REFERENCES local_attachment_key_versions(tenant_id, key_version)
);
CREATE INDEX IF NOT EXISTS local_creditor_attachments_document_idx
  ON local_creditor_attachments(tenant_id, document_id, storage_status);
CREATE TABLE IF NOT EXISTS local_attachment_export_audit (
  audit_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  document_id TEXT NOT NULL,
  attachment_id TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  event_type TEXT NOT NULL CHECK(event_type = 'attachment.exported'),
  export_status TEXT NOT NULL CHECK(export_status IN ('prepared', 'completed', 'failed')),
  occurred_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE INDEX IF NOT EXISTS local_attachment_export_audit_attachment_idx
  ON local_attachment_export_audit(tenant_id, attachment_id, occurred_at);
)sql",
               "Phase-6-Anhangmigration fehlgeschlagen: ");
}

StepResult v14_attachment_cleanup(sql::Connection& db) {
  return batch(db, R"sql(
CREATE UNIQUE INDEX IF NOT EXISTS local_creditor_attachment_cleanup_binding_idx
  ON local_creditor_attachment_cleanup_pending(cleanup_id, tenant_id, document_id);
CREATE UNIQUE INDEX IF NOT EXISTS local_creditor_attachment_identity_binding_idx
  ON local_creditor_attachments(attachment_id, tenant_id, document_id, blob_id);
CREATE TABLE IF NOT EXISTS local_creditor_attachment_cleanup_items (
  cleanup_id TEXT NOT NULL,
  tenant_id TEXT NOT NULL,
  document_id TEXT NOT NULL,
  attachment_id TEXT NOT NULL,
  blob_id TEXT NOT NULL,
  PRIMARY KEY(cleanup_id, attachment_id),
  UNIQUE(attachment_id),
  FOREIGN KEY(cleanup_id, tenant_id, document_id)
    REFERENCES local_creditor_attachment_cleanup_pending(cleanup_id, tenant_id, document_id),
  FOREIGN KEY(attachment_id, tenant_id, document_id, blob_id)
    REFERENCES local_creditor_attachments(attachment_id, tenant_id, document_id, blob_id)
);
CREATE INDEX IF NOT EXISTS local_creditor_attachment_cleanup_items_document_idx
  ON local_creditor_attachment_cleanup_items(tenant_id, document_id);
)sql",
               "Phase-6-Anhang-Cleanup-Migration fehlgeschlagen: ");
}

StepResult v25_journal_attachments(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_journal_entry_attachments (
  attachment_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL,
  blob_id TEXT NOT NULL UNIQUE,
  original_file_name TEXT NOT NULL,
  media_type TEXT NOT NULL CHECK(media_type IN ('application/pdf', 'image/jpeg', 'image/png')),
  plaintext_size INTEGER NOT NULL CHECK(plaintext_size > 0 AND plaintext_size <= 26214400),
  crypto_version INTEGER NOT NULL CHECK(crypto_version = 1),
  key_version INTEGER NOT NULL CHECK(key_version > 0),
  nonce BLOB NOT NULL CHECK(length(nonce) = 24),
  plaintext_sha256 BLOB NOT NULL CHECK(length(plaintext_sha256) = 32),
  storage_status TEXT NOT NULL CHECK(storage_status IN ('staged', 'ready', 'cleanup_pending')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(tenant_id, key_version, nonce),
  FOREIGN KEY(tenant_id, key_version) REFERENCES local_attachment_key_versions(tenant_id, key_version),
  FOREIGN KEY(journal_entry_id) REFERENCES local_accounting_journal_entries(id)
);
CREATE INDEX IF NOT EXISTS local_journal_entry_attachments_entry_idx
  ON local_journal_entry_attachments(tenant_id, journal_entry_id, storage_status);
CREATE UNIQUE INDEX IF NOT EXISTS local_journal_entry_attachment_identity_binding_idx
  ON local_journal_entry_attachments(attachment_id, tenant_id, journal_entry_id, blob_id);
CREATE TABLE IF NOT EXISTS local_journal_attachment_export_audit (
  audit_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL,
  attachment_id TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  event_type TEXT NOT NULL CHECK(event_type = 'journal_attachment.exported'),
  export_status TEXT NOT NULL CHECK(export_status IN ('prepared', 'completed', 'failed')),
  occurred_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE INDEX IF NOT EXISTS local_journal_attachment_export_audit_attachment_idx
  ON local_journal_attachment_export_audit(tenant_id, attachment_id, occurred_at);
CREATE TABLE IF NOT EXISTS local_journal_attachment_cleanup_pending (
  cleanup_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL,
  requested_by TEXT NOT NULL,
  requested_at TEXT NOT NULL,
  reason TEXT NOT NULL,
  UNIQUE(cleanup_id, tenant_id, journal_entry_id)
);
CREATE INDEX IF NOT EXISTS local_journal_attachment_cleanup_entry_idx
  ON local_journal_attachment_cleanup_pending(tenant_id, journal_entry_id);
CREATE TABLE IF NOT EXISTS local_journal_attachment_cleanup_items (
  cleanup_id TEXT NOT NULL,
  tenant_id TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL,
  attachment_id TEXT NOT NULL,
  blob_id TEXT NOT NULL,
  PRIMARY KEY(cleanup_id, attachment_id),
  UNIQUE(attachment_id),
  FOREIGN KEY(cleanup_id, tenant_id, journal_entry_id)
    REFERENCES local_journal_attachment_cleanup_pending(cleanup_id, tenant_id, journal_entry_id),
  FOREIGN KEY(attachment_id, tenant_id, journal_entry_id, blob_id)
    REFERENCES local_journal_entry_attachments(attachment_id, tenant_id, journal_entry_id, blob_id)
);
CREATE INDEX IF NOT EXISTS local_journal_attachment_cleanup_items_entry_idx
  ON local_journal_attachment_cleanup_items(tenant_id, journal_entry_id);
)sql",
               "Journal-Anhangmigration fehlgeschlagen: ");
}

}  // namespace vt::migrations
