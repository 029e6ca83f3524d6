// Open items, supplier payments, credits, refunds and reimbursements with
// their allocations (voided, never deleted).
#include "shared/accounting_error.h"
#include "database/migration_bodies.h"

namespace vt::migrations {

StepResult v15_open_items_and_payments(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE IF NOT EXISTS local_supplier_open_items (
  open_item_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  document_id TEXT NOT NULL UNIQUE,
  supplier_contact_id TEXT NOT NULL,
  currency TEXT NOT NULL CHECK(currency = 'CHF'),
  original_amount_minor INTEGER NOT NULL CHECK(original_amount_minor > 0),
  invoice_date TEXT NOT NULL,
  due_date TEXT,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(document_id) REFERENCES local_creditor_documents(document_id),
  FOREIGN KEY(supplier_contact_id) REFERENCES local_contacts(contact_id)
);
CREATE INDEX IF NOT EXISTS local_supplier_open_items_worklist_idx
  ON local_supplier_open_items(tenant_id, supplier_contact_id, due_date, open_item_id);
CREATE TABLE IF NOT EXISTS local_payments (
  payment_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  direction TEXT NOT NULL CHECK(direction IN ('supplier_payment', 'supplier_refund')),
  payment_date TEXT NOT NULL,
  currency TEXT NOT NULL CHECK(currency = 'CHF'),
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  payment_account_id TEXT NOT NULL,
  supplier_contact_id TEXT NOT NULL,
  source TEXT NOT NULL,
  external_source_id TEXT,
  posting_status TEXT NOT NULL CHECK(posting_status IN ('draft', 'posted', 'reversed')),
  allocation_status TEXT NOT NULL CHECK(allocation_status IN ('unallocated', 'partial', 'fully_allocated')),
  journal_entry_id TEXT,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(payment_account_id) REFERENCES local_accounting_accounts(id),
  FOREIGN KEY(supplier_contact_id) REFERENCES local_contacts(contact_id)
);
CREATE INDEX IF NOT EXISTS local_payments_tenant_supplier_idx
  ON local_payments(tenant_id, supplier_contact_id, payment_date, payment_id);
CREATE TABLE IF NOT EXISTS local_payment_allocations (
  payment_allocation_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  payment_id TEXT NOT NULL,
  open_item_id TEXT NOT NULL,
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  voided_at TEXT,
  voided_by TEXT,
  void_reason TEXT,
  voided_by_journal_entry_id TEXT,
  FOREIGN KEY(payment_id) REFERENCES local_payments(payment_id),
  FOREIGN KEY(open_item_id) REFERENCES local_supplier_open_items(open_item_id)
);
CREATE INDEX IF NOT EXISTS local_payment_allocations_payment_idx
  ON local_payment_allocations(tenant_id, payment_id, voided_at);
CREATE INDEX IF NOT EXISTS local_payment_allocations_open_item_idx
  ON local_payment_allocations(tenant_id, open_item_id, voided_at);
)sql",
               "Phase-6-OP-/Zahlungsmigration fehlgeschlagen: ");
}

StepResult v16_credits_and_reimbursements(sql::Connection& db) {
  return batch(db, R"sql(
ALTER TABLE local_creditor_documents ADD COLUMN document_type TEXT NOT NULL DEFAULT 'supplier_invoice';
ALTER TABLE local_creditor_documents ADD COLUMN clearing_account_id TEXT;
CREATE TABLE IF NOT EXISTS local_supplier_credits (
  supplier_credit_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  document_id TEXT NOT NULL UNIQUE,
  supplier_id TEXT NOT NULL,
  original_document_id TEXT,
  currency TEXT NOT NULL CHECK(currency = 'CHF'),
  total_minor INTEGER NOT NULL CHECK(total_minor > 0),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(document_id) REFERENCES local_creditor_documents(document_id),
  FOREIGN KEY(original_document_id) REFERENCES local_creditor_documents(document_id),
  FOREIGN KEY(supplier_id) REFERENCES local_contacts(contact_id)
);
CREATE INDEX IF NOT EXISTS local_supplier_credits_tenant_supplier_idx
  ON local_supplier_credits(tenant_id, supplier_id, supplier_credit_id);
CREATE TABLE IF NOT EXISTS local_credit_allocations (
  credit_allocation_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  supplier_credit_id TEXT NOT NULL,
  open_item_id TEXT NOT NULL,
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  voided_at TEXT,
  voided_by TEXT,
  void_reason TEXT,
  voided_by_journal_entry_id TEXT,
  FOREIGN KEY(supplier_credit_id) REFERENCES local_supplier_credits(supplier_credit_id),
  FOREIGN KEY(open_item_id) REFERENCES local_supplier_open_items(open_item_id)
);
CREATE INDEX IF NOT EXISTS local_credit_allocations_credit_idx
  ON local_credit_allocations(tenant_id, supplier_credit_id, voided_at);
CREATE INDEX IF NOT EXISTS local_credit_allocations_open_item_idx
  ON local_credit_allocations(tenant_id, open_item_id, voided_at);
CREATE TABLE IF NOT EXISTS local_credit_refund_allocations (
  credit_refund_allocation_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  supplier_credit_id TEXT NOT NULL,
  refund_payment_id TEXT NOT NULL,
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  voided_at TEXT,
  voided_by TEXT,
  void_reason TEXT,
  voided_by_journal_entry_id TEXT,
  FOREIGN KEY(supplier_credit_id) REFERENCES local_supplier_credits(supplier_credit_id),
  FOREIGN KEY(refund_payment_id) REFERENCES local_payments(payment_id)
);
CREATE INDEX IF NOT EXISTS local_credit_refund_allocations_credit_idx
  ON local_credit_refund_allocations(tenant_id, supplier_credit_id, voided_at);
CREATE INDEX IF NOT EXISTS local_credit_refund_allocations_payment_idx
  ON local_credit_refund_allocations(tenant_id, refund_payment_id, voided_at);
CREATE TABLE IF NOT EXISTS local_reimbursement_payments (
  reimbursement_payment_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  payment_date TEXT NOT NULL,
  currency TEXT NOT NULL CHECK(currency = 'CHF'),
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  payment_account_id TEXT NOT NULL,
  source TEXT NOT NULL,
  posting_status TEXT NOT NULL CHECK(posting_status IN ('draft', 'posted', 'reversed')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(payment_account_id) REFERENCES local_accounting_accounts(id)
);
CREATE TABLE IF NOT EXISTS local_reimbursement_allocations (
  reimbursement_allocation_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  reimbursement_payment_id TEXT NOT NULL,
  private_expense_document_id TEXT NOT NULL,
  clearing_account_id TEXT NOT NULL,
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  voided_at TEXT,
  voided_by TEXT,
  void_reason TEXT,
  voided_by_journal_entry_id TEXT,
  FOREIGN KEY(reimbursement_payment_id) REFERENCES local_reimbursement_payments(reimbursement_payment_id),
  FOREIGN KEY(private_expense_document_id) REFERENCES local_creditor_documents(document_id),
  FOREIGN KEY(clearing_account_id) REFERENCES local_accounting_accounts(id)
);
CREATE INDEX IF NOT EXISTS local_reimbursement_allocations_payment_idx
  ON local_reimbursement_allocations(tenant_id, reimbursement_payment_id, voided_at);
CREATE INDEX IF NOT EXISTS local_reimbursement_allocations_document_idx
  ON local_reimbursement_allocations(tenant_id, private_expense_document_id, voided_at);
)sql",
               "Phase-6-Gutschrift-/Auslagenmigration fehlgeschlagen: ");
}

StepResult v17_refund_integrity(sql::Connection& db) {
  auto duplicate = sql::query_optional_text(db,
                                            "SELECT refund_payment_id FROM local_credit_refund_allocations "
                                            "WHERE voided_at IS NULL GROUP BY refund_payment_id "
                                            "HAVING COUNT(*) > 1 LIMIT 1");
  if (!duplicate)
    return std::unexpected(Failure::store("Phase-6-Rückerstattungsintegrität konnte nicht validiert werden: " +
                                          sqlite_error_text(duplicate.error())));
  if (*duplicate)
    return std::unexpected(Failure::refused(
        "Phase-6-Rückerstattungsintegrität erfordert eine kontrollierte Korrektur mehrfach aktiver "
        "Rückerstattungszuordnungen."));
  return batch(db,
               "CREATE UNIQUE INDEX IF NOT EXISTS local_credit_refund_allocations_one_active_payment_idx "
               "ON local_credit_refund_allocations(refund_payment_id) WHERE voided_at IS NULL;",
               "Phase-6-Rückerstattungsintegrität konnte nicht angelegt werden: ");
}

StepResult v29_cash_book_reversal_links(sql::Connection& db) {
  return batch(db, R"sql(
ALTER TABLE local_payment_allocations ADD COLUMN voided_by_cash_movement_id TEXT;
ALTER TABLE local_reimbursement_allocations ADD COLUMN voided_by_cash_movement_id TEXT;
CREATE INDEX IF NOT EXISTS local_payment_allocations_cash_reversal_idx
  ON local_payment_allocations(tenant_id, voided_by_cash_movement_id);
CREATE INDEX IF NOT EXISTS local_reimbursement_allocations_cash_reversal_idx
  ON local_reimbursement_allocations(tenant_id, voided_by_cash_movement_id);
)sql",
               "Kassenbuch-Stornoverknüpfung fehlgeschlagen: ");
}

StepResult v31_refund_origin(sql::Connection& db) {
  return batch(db, R"sql(
ALTER TABLE local_credit_refund_allocations ADD COLUMN realized_origin_document_id TEXT;
CREATE INDEX IF NOT EXISTS local_credit_refund_allocations_origin_idx
  ON local_credit_refund_allocations(tenant_id, realized_origin_document_id, voided_at);
)sql",
               "Lieferanten-Refund-Ursprungsmigration fehlgeschlagen: ");
}

}  // namespace vt::migrations
