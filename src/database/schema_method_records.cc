// Append-only method records of the income/expense method and the cash book.
#include "shared/accounting_error.h"
#include "database/migration_bodies.h"

namespace vt::migrations {
namespace {

constexpr const char* kFinalIncomeExpenseTable = R"sql(
CREATE TABLE local_income_expense_method_records (
  record_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  reference_case_id TEXT NOT NULL CHECK(reference_case_id IN ('IE-01','IE-02','IE-03','IE-04','IE-05','IE-06','IE-07','IE-08','IE-09')),
  reference_version TEXT NOT NULL CHECK(reference_version = 'phase6-approved-v1.0'),
  record_kind TEXT NOT NULL,
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  expense_effect_minor INTEGER NOT NULL,
  bank_effect_minor INTEGER NOT NULL,
  cash_effect_minor INTEGER NOT NULL,
  administrative_open_item_effect_minor INTEGER NOT NULL,
  owner_clearing_effect_minor INTEGER NOT NULL,
  payment_source TEXT CHECK(payment_source IN ('bank','private')),
  occurred_on TEXT NOT NULL,
  source_record_id TEXT NOT NULL,
  payment_id TEXT,
  origin_record_id TEXT,
  category_account_id TEXT,
  payment_account_id TEXT,
  clearing_account_id TEXT,
  idempotency_key TEXT NOT NULL,
  correction_reason TEXT,
  reversal_of_record_id TEXT,
  allocations_json TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE(tenant_id, fiscal_year_id, idempotency_key),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)
);
)sql";

constexpr const char* kCashBookIndexes = R"sql(
CREATE UNIQUE INDEX local_cash_book_reversal_idx
  ON local_cash_book_method_records(tenant_id, reversal_of_movement_id) WHERE reversal_of_movement_id IS NOT NULL;
CREATE INDEX local_cash_book_scope_idx
  ON local_cash_book_method_records(tenant_id, fiscal_year_id, cash_account_id, created_at, movement_id);
)sql";

std::string cash_book_table(const char* cases, const char* versions, const char* source_kinds) {
  return std::string(R"sql(
CREATE TABLE local_cash_book_method_records (
  movement_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  reference_case_id TEXT NOT NULL CHECK(reference_case_id IN ()sql") +
         cases + R"sql()),
  reference_version TEXT NOT NULL CHECK()sql" + versions + R"sql(),
  cash_account_id TEXT NOT NULL,
  direction TEXT NOT NULL CHECK(direction IN ('in','out')),
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  balance_after_minor INTEGER NOT NULL CHECK(balance_after_minor >= 0),
  occurred_on TEXT NOT NULL,
  source_kind TEXT NOT NULL CHECK(source_kind IN ()sql" +
         source_kinds + R"sql()),
  source_record_id TEXT NOT NULL,
  payment_id TEXT,
  receipt_reference TEXT NOT NULL,
  origin_movement_id TEXT,
  reversal_of_movement_id TEXT,
  correction_reason TEXT,
  idempotency_key TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE(tenant_id, fiscal_year_id, idempotency_key),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(cash_account_id) REFERENCES local_accounting_accounts(id)
);
)sql";
}

}  // namespace

StepResult v20_income_expense_records(sql::Connection& db) {
  return batch(db, R"sql(
CREATE TABLE local_income_expense_method_records (
  record_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  reference_case_id TEXT NOT NULL CHECK(reference_case_id IN ('IE-01','IE-02','IE-03','IE-04','IE-05','IE-06','IE-07','IE-08','IE-09')),
  reference_version TEXT NOT NULL CHECK(reference_version = 'phase6-approved-v1.0'),
  record_kind TEXT NOT NULL,
  amount_minor INTEGER NOT NULL CHECK(amount_minor > 0),
  expense_effect_minor INTEGER NOT NULL,
  bank_effect_minor INTEGER NOT NULL,
  cash_effect_minor INTEGER NOT NULL,
  administrative_open_item_effect_minor INTEGER NOT NULL,
  owner_clearing_effect_minor INTEGER NOT NULL,
  payment_source TEXT CHECK(payment_source IN ('bank','private')),
  occurred_on TEXT NOT NULL,
  source_record_id TEXT NOT NULL,
  payment_id TEXT,
  origin_record_id TEXT,
  allocations_json TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE(tenant_id, fiscal_year_id, reference_case_id),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)
);
CREATE UNIQUE INDEX local_income_expense_method_payment_idx
  ON local_income_expense_method_records(tenant_id, payment_id) WHERE payment_id IS NOT NULL;
CREATE INDEX local_income_expense_method_scope_idx
  ON local_income_expense_method_records(tenant_id, fiscal_year_id, occurred_on);
)sql",
               "Einnahmen-Ausgaben-Migration fehlgeschlagen: ");
}

StepResult v21_income_expense_integrity(sql::Connection& db) {
  const std::string sql = std::string(R"sql(
DROP INDEX IF EXISTS local_income_expense_method_payment_idx;
DROP INDEX IF EXISTS local_income_expense_method_scope_idx;
ALTER TABLE local_income_expense_method_records RENAME TO local_income_expense_method_records_v20;
)sql") + kFinalIncomeExpenseTable + R"sql(
INSERT INTO local_income_expense_method_records (
  record_id, tenant_id, fiscal_year_id, reference_case_id, reference_version, record_kind, amount_minor,
  expense_effect_minor, bank_effect_minor, cash_effect_minor, administrative_open_item_effect_minor,
  owner_clearing_effect_minor, payment_source, occurred_on, source_record_id, payment_id, origin_record_id,
  idempotency_key, allocations_json, created_by, created_at)
SELECT
  record_id, tenant_id, fiscal_year_id, reference_case_id, reference_version, record_kind, amount_minor,
  expense_effect_minor, bank_effect_minor, cash_effect_minor, administrative_open_item_effect_minor,
  owner_clearing_effect_minor, payment_source, occurred_on, source_record_id, payment_id, origin_record_id,
  'legacy:' || reference_case_id || ':' || source_record_id || ':' || COALESCE(payment_id,''),
  allocations_json, created_by, created_at
FROM local_income_expense_method_records_v20;
DROP TABLE local_income_expense_method_records_v20;
CREATE UNIQUE INDEX local_income_expense_method_payment_idx
  ON local_income_expense_method_records(tenant_id, payment_id)
  WHERE payment_id IS NOT NULL AND bank_effect_minor != 0 AND reversal_of_record_id IS NULL;
CREATE UNIQUE INDEX local_income_expense_method_reversal_idx
  ON local_income_expense_method_records(tenant_id, reversal_of_record_id) WHERE reversal_of_record_id IS NOT NULL;
CREATE INDEX local_income_expense_method_scope_idx
  ON local_income_expense_method_records(tenant_id, fiscal_year_id, occurred_on);
)sql";
  return batch(db, sql, "Einnahmen-Ausgaben-Integritätsmigration fehlgeschlagen: ");
}

StepResult v23_cash_book(sql::Connection& db) {
  const std::string sql = std::string(R"sql(
CREATE TABLE local_cash_book_opening_balances (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  cash_account_id TEXT NOT NULL,
  opening_balance_minor INTEGER NOT NULL CHECK(opening_balance_minor >= 0),
  occurred_on TEXT NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id, cash_account_id),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY(cash_account_id) REFERENCES local_accounting_accounts(id)
);
)sql") + cash_book_table("'CB-01','CB-02','CB-05','CB-07','CB-09'", "reference_version='phase6-approved-v1.0'",
                         "'payment','reimbursement','cash_book'") +
                          kCashBookIndexes;
  return batch(db, sql, "Kassenbuch-Migration fehlgeschlagen: ");
}

StepResult v39_wbs_cash_receipts(sql::Connection& db) {
  const std::string sql =
      std::string("ALTER TABLE local_cash_book_method_records RENAME TO local_cash_book_method_records_v39;\n") +
      cash_book_table("'CB-01','CB-02','CB-05','CB-07','CB-09','WBS-CB-01'",
                      "reference_version IN ('phase6-approved-v1.0','phase7-wbs-v1.0')",
                      "'payment','reimbursement','cash_book','wbs_sales_payment'") +
      R"sql(
INSERT INTO local_cash_book_method_records (
  movement_id, tenant_id, fiscal_year_id, reference_case_id, reference_version, cash_account_id, direction,
  amount_minor, balance_after_minor, occurred_on, source_kind, source_record_id, payment_id, receipt_reference,
  origin_movement_id, reversal_of_movement_id, correction_reason, idempotency_key, created_by, created_at)
SELECT
  movement_id, tenant_id, fiscal_year_id, reference_case_id, reference_version, cash_account_id, direction,
  amount_minor, balance_after_minor, occurred_on, source_kind, source_record_id, payment_id, receipt_reference,
  origin_movement_id, reversal_of_movement_id, correction_reason, idempotency_key, created_by, created_at
FROM local_cash_book_method_records_v39;
DROP TABLE local_cash_book_method_records_v39;
)sql" + kCashBookIndexes;
  return batch(db, sql, "WBS-Kassenreceipt-Migration konnte nicht anwenden: ");
}

}  // namespace vt::migrations
