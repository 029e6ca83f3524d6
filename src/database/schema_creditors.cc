// Contacts, their roles, creditor documents with lines and audit events.
#include "shared/accounting_error.h"
#include "database/migration_bodies.h"

namespace vt::migrations {
namespace {

std::unexpected<Failure> fail(std::string_view text, const sql::Error& e) {
  return std::unexpected(Failure::store(std::string(text) + sqlite_error_text(e)));
}

}  // namespace

StepResult v12_creditors(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_contacts (
  contact_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  display_name TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS local_contacts_tenant_name_idx ON local_contacts(tenant_id, display_name, contact_id);
CREATE TABLE IF NOT EXISTS local_contact_roles (
  tenant_id TEXT NOT NULL,
  contact_id TEXT NOT NULL,
  role_key TEXT NOT NULL CHECK(role_key IN ('customer', 'supplier')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, contact_id, role_key),
  FOREIGN KEY(contact_id) REFERENCES local_contacts(contact_id)
);
CREATE TABLE IF NOT EXISTS local_creditor_documents (
  document_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  supplier_id TEXT NOT NULL,
  invoice_number TEXT NOT NULL,
  invoice_date TEXT NOT NULL,
  due_date TEXT,
  currency TEXT NOT NULL CHECK(currency = 'CHF'),
  total_minor INTEGER NOT NULL CHECK(total_minor > 0),
  document_status TEXT NOT NULL CHECK(document_status IN ('draft', 'posted', 'reversed')),
  duplicate_override_reason TEXT,
  duplicate_override_by TEXT,
  duplicate_override_at TEXT,
  archived_at TEXT,
  archived_by TEXT,
  retention_until TEXT,
  legal_hold INTEGER NOT NULL DEFAULT 0 CHECK(legal_hold IN (0, 1)),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(supplier_id) REFERENCES local_contacts(contact_id)
);
CREATE INDEX IF NOT EXISTS local_creditor_documents_supplier_invoice_idx
  ON local_creditor_documents(tenant_id, supplier_id, invoice_number);
CREATE INDEX IF NOT EXISTS local_creditor_documents_tenant_status_idx
  ON local_creditor_documents(tenant_id, document_status, invoice_date);
CREATE TABLE IF NOT EXISTS local_creditor_document_lines (
  creditor_document_line_id TEXT PRIMARY KEY NOT NULL,
  document_id TEXT NOT NULL,
  tenant_id TEXT NOT NULL,
  line_index INTEGER NOT NULL,
  account_id TEXT NOT NULL,
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(document_id, line_index),
  FOREIGN KEY(document_id) REFERENCES local_creditor_documents(document_id),
  FOREIGN KEY(account_id) REFERENCES local_accounting_accounts(id)
);
CREATE TABLE IF NOT EXISTS local_creditor_document_audit_events (
  audit_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  document_id TEXT,
  actor_id TEXT NOT NULL,
  event_type TEXT NOT NULL,
  details TEXT,
  occurred_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS local_creditor_document_audit_document_idx
  ON local_creditor_document_audit_events(tenant_id, document_id, occurred_at);
CREATE TABLE IF NOT EXISTS local_creditor_attachment_cleanup_pending (
  cleanup_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  document_id TEXT NOT NULL,
  requested_by TEXT NOT NULL,
  requested_at TEXT NOT NULL,
  reason TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS local_creditor_attachment_cleanup_document_idx
  ON local_creditor_attachment_cleanup_pending(tenant_id, document_id);
)sql",
               "Phase-6-Kreditorenmigration fehlgeschlagen: ");
}

StepResult v18_document_lifecycle(sql::Connection& db) {
  return batch(db, R"sql(
ALTER TABLE local_creditor_documents ADD COLUMN review_status TEXT NOT NULL DEFAULT 'not_reviewed' CHECK(review_status IN ('not_reviewed', 'in_review', 'reviewed', 'returned_for_correction'));
ALTER TABLE local_creditor_documents ADD COLUMN reviewed_at TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN reviewed_by TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN review_comment TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN reversal_reason TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN reversal_requested_at TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN reversal_requested_by TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN reversal_of_document_id TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN reversed_by_document_id TEXT;
CREATE INDEX IF NOT EXISTS local_creditor_documents_lifecycle_idx
  ON local_creditor_documents(tenant_id, document_status, review_status, archived_at);
)sql",
               "Phase-6-Lifecyclemigration fehlgeschlagen: ");
}

StepResult v26_private_expenses(sql::Connection& db) {
  return batch(db, R"sql(
ALTER TABLE local_creditor_documents RENAME TO local_creditor_documents_v25;
CREATE TABLE local_creditor_documents (
  document_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  supplier_id TEXT,
  invoice_number TEXT NOT NULL,
  invoice_date TEXT NOT NULL,
  due_date TEXT,
  currency TEXT NOT NULL CHECK(currency = 'CHF'),
  total_minor INTEGER NOT NULL CHECK(total_minor > 0),
  document_status TEXT NOT NULL CHECK(document_status IN ('draft', 'posted', 'reversed')),
  duplicate_override_reason TEXT,
  duplicate_override_by TEXT,
  duplicate_override_at TEXT,
  archived_at TEXT,
  archived_by TEXT,
  retention_until TEXT,
  legal_hold INTEGER NOT NULL DEFAULT 0 CHECK(legal_hold IN (0, 1)),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  document_type TEXT NOT NULL DEFAULT 'supplier_invoice',
  clearing_account_id TEXT,
  review_status TEXT NOT NULL DEFAULT 'not_reviewed' CHECK(review_status IN ('not_reviewed', 'in_review', 'reviewed', 'returned_for_correction')),
  reviewed_at TEXT,
  reviewed_by TEXT,
  review_comment TEXT,
  reversal_reason TEXT,
  reversal_requested_at TEXT,
  reversal_requested_by TEXT,
  reversal_of_document_id TEXT,
  reversed_by_document_id TEXT,
  CHECK(document_type = 'private_expense' OR supplier_id IS NOT NULL),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(supplier_id) REFERENCES local_contacts(contact_id)
);
INSERT INTO local_creditor_documents (
  document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, invoice_date, due_date, currency,
  total_minor, document_status, duplicate_override_reason, duplicate_override_by, duplicate_override_at,
  archived_at, archived_by, retention_until, legal_hold, created_by, created_at, updated_by, updated_at,
  document_type, clearing_account_id, review_status, reviewed_at, reviewed_by, review_comment, reversal_reason,
  reversal_requested_at, reversal_requested_by, reversal_of_document_id, reversed_by_document_id)
SELECT
  document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, invoice_date, due_date, currency,
  total_minor, document_status, duplicate_override_reason, duplicate_override_by, duplicate_override_at,
  archived_at, archived_by, retention_until, legal_hold, created_by, created_at, updated_by, updated_at,
  document_type, clearing_account_id, review_status, reviewed_at, reviewed_by, review_comment, reversal_reason,
  reversal_requested_at, reversal_requested_by, reversal_of_document_id, reversed_by_document_id
FROM local_creditor_documents_v25;
DROP TABLE local_creditor_documents_v25;
CREATE INDEX local_creditor_documents_supplier_invoice_idx
  ON local_creditor_documents(tenant_id, supplier_id, invoice_number);
CREATE INDEX local_creditor_documents_tenant_status_idx
  ON local_creditor_documents(tenant_id, document_status, invoice_date);
CREATE INDEX local_creditor_documents_lifecycle_idx
  ON local_creditor_documents(tenant_id, document_status, review_status, archived_at);
)sql",
               "Private-Auslagenmigration fehlgeschlagen: ");
}

StepResult v27_cash_book_description(sql::Connection& db) {
  return batch(db, "ALTER TABLE local_creditor_documents ADD COLUMN description TEXT;",
               "Kassenbuch-Beschreibungsmigration fehlgeschlagen: ");
}

StepResult v28_direct_expense_note(sql::Connection& db) {
  return batch(db, "ALTER TABLE local_creditor_documents ADD COLUMN note TEXT;",
               "Direktausgaben-Notizmigration fehlgeschlagen: ");
}

StepResult v32_supplier_management(sql::Connection& db) {
  return batch(db, R"sql(
ALTER TABLE local_contacts ADD COLUMN archived_at TEXT;
ALTER TABLE local_contacts ADD COLUMN archived_by TEXT;
ALTER TABLE local_creditor_documents ADD COLUMN supplier_display_name TEXT;
ALTER TABLE local_payments ADD COLUMN supplier_display_name TEXT;
ALTER TABLE local_supplier_open_items ADD COLUMN supplier_display_name TEXT;
ALTER TABLE local_supplier_credits ADD COLUMN supplier_display_name TEXT;
CREATE INDEX IF NOT EXISTS local_contacts_tenant_supplier_archive_idx
  ON local_contacts(tenant_id, archived_at, display_name, contact_id);
UPDATE local_creditor_documents SET supplier_display_name = (
  SELECT contact.display_name FROM local_contacts contact
  WHERE contact.tenant_id = local_creditor_documents.tenant_id AND contact.contact_id = local_creditor_documents.supplier_id)
WHERE supplier_id IS NOT NULL AND supplier_display_name IS NULL;
UPDATE local_payments SET supplier_display_name = (
  SELECT contact.display_name FROM local_contacts contact
  WHERE contact.tenant_id = local_payments.tenant_id AND contact.contact_id = local_payments.supplier_contact_id)
WHERE supplier_contact_id IS NOT NULL AND supplier_display_name IS NULL;
UPDATE local_supplier_open_items SET supplier_display_name = (
  SELECT contact.display_name FROM local_contacts contact
  WHERE contact.tenant_id = local_supplier_open_items.tenant_id
    AND contact.contact_id = local_supplier_open_items.supplier_contact_id)
WHERE supplier_display_name IS NULL;
UPDATE local_supplier_credits SET supplier_display_name = (
  SELECT contact.display_name FROM local_contacts contact
  WHERE contact.tenant_id = local_supplier_credits.tenant_id AND contact.contact_id = local_supplier_credits.supplier_id)
WHERE supplier_display_name IS NULL;
CREATE TRIGGER IF NOT EXISTS local_creditor_documents_supplier_name_snapshot
AFTER INSERT ON local_creditor_documents
WHEN NEW.supplier_id IS NOT NULL AND NEW.supplier_display_name IS NULL
BEGIN
  UPDATE local_creditor_documents SET supplier_display_name = (
    SELECT contact.display_name FROM local_contacts contact
    WHERE contact.tenant_id = NEW.tenant_id AND contact.contact_id = NEW.supplier_id)
  WHERE document_id = NEW.document_id;
END;
CREATE TRIGGER IF NOT EXISTS local_payments_supplier_name_snapshot
AFTER INSERT ON local_payments
WHEN NEW.supplier_contact_id IS NOT NULL AND NEW.supplier_display_name IS NULL
BEGIN
  UPDATE local_payments SET supplier_display_name = (
    SELECT contact.display_name FROM local_contacts contact
    WHERE contact.tenant_id = NEW.tenant_id AND contact.contact_id = NEW.supplier_contact_id)
  WHERE payment_id = NEW.payment_id;
END;
CREATE TRIGGER IF NOT EXISTS local_supplier_open_items_supplier_name_snapshot
AFTER INSERT ON local_supplier_open_items
WHEN NEW.supplier_display_name IS NULL
BEGIN
  UPDATE local_supplier_open_items SET supplier_display_name = (
    SELECT contact.display_name FROM local_contacts contact
    WHERE contact.tenant_id = NEW.tenant_id AND contact.contact_id = NEW.supplier_contact_id)
  WHERE open_item_id = NEW.open_item_id;
END;
CREATE TRIGGER IF NOT EXISTS local_supplier_credits_supplier_name_snapshot
AFTER INSERT ON local_supplier_credits
WHEN NEW.supplier_display_name IS NULL
BEGIN
  UPDATE local_supplier_credits SET supplier_display_name = (
    SELECT contact.display_name FROM local_contacts contact
    WHERE contact.tenant_id = NEW.tenant_id AND contact.contact_id = NEW.supplier_id)
  WHERE supplier_credit_id = NEW.supplier_credit_id;
END;
)sql",
               "Lieferantenverwaltungs-Migration fehlgeschlagen: ");
}

StepResult v46_planned_payment_date(sql::Connection& db) {
  auto present = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM pragma_table_info('local_creditor_documents') WHERE name = 'planned_payment_date')");
  if (!present) return fail("Zahldatum-Spalte konnte nicht geprüft werden: ", present.error());
  if (*present == 0)
    if (auto r = db.exec("ALTER TABLE local_creditor_documents ADD COLUMN planned_payment_date TEXT;"); !r)
      return fail("Zahldatum-Spalte konnte nicht ergänzt werden: ", r.error());
  if (auto r = db.exec("UPDATE local_creditor_documents SET planned_payment_date = due_date "
                       "WHERE document_type = 'supplier_invoice' AND planned_payment_date IS NULL AND due_date IS NOT NULL");
      !r)
    return fail("Bisherige Fälligkeiten konnten nicht übernommen werden: ", r.error());
  return {};
}

}  // namespace vt::migrations
