// The upgrade of income/expense records copied from their first form to the
// native evidence and idempotency key of their case.
#include "shared/accounting_error.h"
#include "database/migration_bodies.h"

namespace vt::migrations {
namespace {

// Computes, per non-reversal record, the native values of its case from the
// record, its origin record and the payment and document tables of the same
// tenant; the oldest record of a key keeps it, later ones are preserved under
// a key of their own.
constexpr const char* kUpgradeSql = R"sql(
CREATE TEMP TABLE phase6_income_expense_v22_upgrade (
  record_id TEXT PRIMARY KEY NOT NULL,
  canonical_key TEXT NOT NULL,
  identity_rank INTEGER NOT NULL,
  source_record_id TEXT NOT NULL,
  payment_id TEXT,
  category_account_id TEXT,
  payment_account_id TEXT,
  clearing_account_id TEXT,
  correction_reason TEXT,
  allocations_json TEXT NOT NULL
);
WITH native AS (
  SELECT
    old.record_id, old.tenant_id, old.fiscal_year_id, old.reference_case_id AS case_id, old.amount_minor,
    old.expense_effect_minor, old.origin_record_id, old.created_at, old.allocations_json AS old_allocations,
    CASE old.reference_case_id
      WHEN 'IE-04' THEN old.payment_id
      WHEN 'IE-09' THEN COALESCE(origin.source_record_id, old.source_record_id)
      ELSE old.source_record_id
    END AS native_source,
    CASE old.reference_case_id
      WHEN 'IE-09' THEN COALESCE(origin.payment_id, old.payment_id)
      ELSE old.payment_id
    END AS native_payment,
    COALESCE(old.category_account_id, CASE
      WHEN old.reference_case_id IN ('IE-01','IE-03','IE-06','IE-07')
        THEN json_extract(old.allocations_json,'$[0].categoryId')
      WHEN old.reference_case_id = 'IE-02'
        THEN (SELECT line.account_id FROM local_creditor_document_lines line
              WHERE line.tenant_id = old.tenant_id AND line.document_id = old.source_record_id
              ORDER BY line.line_index LIMIT 1)
      WHEN old.reference_case_id = 'IE-05'
        THEN (SELECT line.account_id FROM local_creditor_document_lines line
              WHERE line.tenant_id = old.tenant_id AND line.document_id = origin.source_record_id
              ORDER BY line.line_index LIMIT 1)
      WHEN old.reference_case_id = 'IE-09'
        THEN json_extract(old.allocations_json,'$[1].categoryId')
    END) AS category_account,
    COALESCE(old.payment_account_id, CASE
      WHEN old.reference_case_id = 'IE-08'
        THEN (SELECT reimbursement.payment_account_id FROM local_reimbursement_payments reimbursement
              WHERE reimbursement.tenant_id = old.tenant_id AND reimbursement.reimbursement_payment_id = old.payment_id)
      WHEN old.reference_case_id = 'IE-09'
        THEN (SELECT payment.payment_account_id FROM local_payments payment
              WHERE payment.tenant_id = old.tenant_id AND payment.payment_id = origin.payment_id)
      ELSE (SELECT payment.payment_account_id FROM local_payments payment
            WHERE payment.tenant_id = old.tenant_id AND payment.payment_id = old.payment_id)
    END) AS payment_account,
    COALESCE(old.clearing_account_id, CASE
      WHEN old.reference_case_id = 'IE-07'
        THEN (SELECT document.clearing_account_id FROM local_creditor_documents document
              WHERE document.tenant_id = old.tenant_id AND document.document_id = old.source_record_id)
      WHEN old.reference_case_id = 'IE-08'
        THEN (SELECT allocation.clearing_account_id FROM local_reimbursement_allocations allocation
              WHERE allocation.tenant_id = old.tenant_id AND allocation.reimbursement_payment_id = old.payment_id
                AND allocation.voided_at IS NULL LIMIT 1)
    END) AS clearing_account,
    COALESCE(old.correction_reason, CASE old.reference_case_id
      WHEN 'IE-06' THEN 'Verknüpfte Aufwandsrückerstattung'
      WHEN 'IE-09' THEN 'Legacy-Fachgrund aus Version 20'
    END) AS reason,
    CASE WHEN old.reference_case_id = 'IE-04' THEN COALESCE(json_extract(old.allocations_json,'$[0].documentId'),
      CASE WHEN instr(old.source_record_id,'|') > 0
        THEN substr(old.source_record_id, 1, instr(old.source_record_id,'|') - 1) END) END AS document_a,
    CASE WHEN old.reference_case_id = 'IE-04' THEN COALESCE(json_extract(old.allocations_json,'$[1].documentId'),
      CASE WHEN instr(old.source_record_id,'|') > 0
        THEN substr(old.source_record_id, instr(old.source_record_id,'|') + 1) END) END AS document_b,
    CASE WHEN old.reference_case_id = 'IE-04' THEN json_extract(old.allocations_json,'$[0].amountMinor') END AS amount_a,
    CASE WHEN old.reference_case_id = 'IE-04' THEN json_extract(old.allocations_json,'$[1].amountMinor') END AS amount_b
  FROM local_income_expense_method_records old
  LEFT JOIN local_income_expense_method_records origin
    ON origin.record_id = old.origin_record_id AND origin.tenant_id = old.tenant_id
  WHERE old.reversal_of_record_id IS NULL
),
keyed AS (
  SELECT native.*,
    CASE case_id
      WHEN 'IE-01' THEN json_array(json_object('categoryId', category_account, 'documentId', NULL, 'amountMinor', amount_minor))
      WHEN 'IE-02' THEN json_array(json_object('categoryId', category_account, 'documentId', native_source, 'amountMinor', 0))
      WHEN 'IE-03' THEN json_array(json_object('categoryId', category_account, 'documentId', native_source, 'amountMinor', amount_minor))
      WHEN 'IE-04' THEN json_array(
        json_object('categoryId', json_extract(old_allocations,'$[0].categoryId'), 'documentId', document_a, 'amountMinor', amount_a),
        json_object('categoryId', json_extract(old_allocations,'$[1].categoryId'), 'documentId', document_b, 'amountMinor', amount_b))
      WHEN 'IE-05' THEN json_array()
      WHEN 'IE-06' THEN json_array(json_object('categoryId', category_account, 'documentId', NULL, 'amountMinor', expense_effect_minor))
      WHEN 'IE-07' THEN json_array(json_object('categoryId', category_account, 'documentId', native_source, 'amountMinor', amount_minor))
      WHEN 'IE-08' THEN json_array()
      WHEN 'IE-09' THEN json_array(
        json_object('categoryId', json_extract(old_allocations,'$[0].categoryId'), 'documentId', NULL, 'amountMinor', -amount_minor),
        json_object('categoryId', category_account, 'documentId', NULL, 'amountMinor', amount_minor))
    END AS new_allocations,
    CASE case_id
      WHEN 'IE-01' THEN 'direct:' || native_source || ':' || native_payment
      WHEN 'IE-02' THEN 'administrative:' || native_source
      WHEN 'IE-03' THEN 'partial:' || origin_record_id || ':' || native_payment
      WHEN 'IE-04' THEN 'batch:' || native_payment || ':' || CASE
        WHEN amount_b < amount_a THEN document_b || '=' || amount_b || '|' || document_a || '=' || amount_a
        ELSE document_a || '=' || amount_a || '|' || document_b || '=' || amount_b END
      WHEN 'IE-05' THEN 'credit:' || origin_record_id || ':' || native_source
      WHEN 'IE-06' THEN 'refund:' || origin_record_id || ':' || native_payment
      WHEN 'IE-07' THEN 'private:' || native_source
      WHEN 'IE-08' THEN 'reimbursement:' || origin_record_id || ':' || native_payment
      WHEN 'IE-09' THEN 'reclass:' || origin_record_id || ':' || category_account || ':' || reason
    END AS canonical_key
  FROM native
)
INSERT INTO phase6_income_expense_v22_upgrade (
  record_id, canonical_key, identity_rank, source_record_id, payment_id, category_account_id, payment_account_id,
  clearing_account_id, correction_reason, allocations_json)
SELECT record_id, canonical_key,
  row_number() OVER (PARTITION BY tenant_id, fiscal_year_id, canonical_key ORDER BY created_at, record_id),
  native_source, native_payment, category_account, payment_account, clearing_account, reason, new_allocations
FROM keyed;
UPDATE local_income_expense_method_records SET idempotency_key = 'migration22:' || record_id
WHERE record_id IN (SELECT record_id FROM phase6_income_expense_v22_upgrade);
UPDATE local_income_expense_method_records AS record SET
  source_record_id = upgrade.source_record_id,
  payment_id = upgrade.payment_id,
  category_account_id = upgrade.category_account_id,
  payment_account_id = upgrade.payment_account_id,
  clearing_account_id = upgrade.clearing_account_id,
  correction_reason = upgrade.correction_reason,
  allocations_json = upgrade.allocations_json,
  idempotency_key = CASE WHEN upgrade.identity_rank = 1 THEN upgrade.canonical_key
                         ELSE 'preserved-duplicate:' || upgrade.record_id END
FROM phase6_income_expense_v22_upgrade AS upgrade
WHERE upgrade.record_id = record.record_id;
UPDATE local_payments SET posting_status = 'posted'
WHERE posting_status = 'draft' AND EXISTS (
  SELECT 1 FROM local_income_expense_method_records record
  WHERE record.tenant_id = local_payments.tenant_id AND record.reversal_of_record_id IS NULL
    AND record.reference_case_id IN ('IE-01','IE-03','IE-04','IE-06')
    AND record.payment_id = local_payments.payment_id);
UPDATE local_creditor_documents SET document_status = 'posted'
WHERE document_status = 'draft' AND (
  EXISTS (
    SELECT 1 FROM local_income_expense_method_records record
    WHERE record.tenant_id = local_creditor_documents.tenant_id AND record.reversal_of_record_id IS NULL
      AND record.reference_case_id IN ('IE-01','IE-07')
      AND record.source_record_id = local_creditor_documents.document_id)
  OR EXISTS (
    SELECT 1 FROM local_income_expense_method_records record, json_each(record.allocations_json) allocation
    WHERE record.tenant_id = local_creditor_documents.tenant_id AND record.reversal_of_record_id IS NULL
      AND record.reference_case_id = 'IE-04'
      AND json_extract(allocation.value, '$.documentId') = local_creditor_documents.document_id));
UPDATE local_reimbursement_payments SET posting_status = 'posted'
WHERE posting_status = 'draft' AND EXISTS (
  SELECT 1 FROM local_income_expense_method_records record
  WHERE record.tenant_id = local_reimbursement_payments.tenant_id AND record.reversal_of_record_id IS NULL
    AND record.reference_case_id = 'IE-08'
    AND record.payment_id = local_reimbursement_payments.reimbursement_payment_id);
DROP TABLE phase6_income_expense_v22_upgrade;
)sql";

constexpr const char* kValidationSql = R"sql(
SELECT COUNT(*) FROM local_income_expense_method_records
WHERE substr(idempotency_key, 1, 7) = 'legacy:'
   OR json_valid(allocations_json) = 0
   OR (reversal_of_record_id IS NULL AND reference_case_id IN ('IE-01','IE-02','IE-03','IE-05','IE-06','IE-07','IE-09')
       AND category_account_id IS NULL)
   OR (reversal_of_record_id IS NULL AND reference_case_id IN ('IE-01','IE-03','IE-04','IE-06','IE-08','IE-09')
       AND payment_account_id IS NULL)
   OR (reversal_of_record_id IS NULL AND reference_case_id IN ('IE-07','IE-08') AND clearing_account_id IS NULL)
)sql";

}  // namespace

StepResult v22_income_expense_upgrade(sql::Connection& db) {
  if (auto r = batch(db, kUpgradeSql, "Einnahmen-Ausgaben-Upgrade fehlgeschlagen: "); !r) return r;
  auto incomplete = sql::query_int64(db, kValidationSql);
  if (!incomplete)
    return std::unexpected(Failure::store("Einnahmen-Ausgaben-Upgrade konnte nicht validiert werden: " +
                                          sqlite_error_text(incomplete.error())));
  if (*incomplete > 0)
    return std::unexpected(Failure::refused("Einnahmen-Ausgaben-Upgrade enthält unvollständige native Evidenz"));
  return {};
}

}  // namespace vt::migrations
