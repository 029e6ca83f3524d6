#include "expenses/settlement_state.h"

#include "payments/open_item_worklist.h"
#include "payments/supplier_credits.h"
#include "shared/money.h"

namespace vt {

Outcome<std::int64_t> compute_private_expense_outstanding(sql::Connection& db, std::string_view document_id,
                                                         const Failure& overflow) {
  auto total = sql::query_optional_int64(
      db,
      "SELECT total_minor FROM local_creditor_documents WHERE document_id = ?1 AND document_type = 'private_expense'",
      document_id);
  if (!total || !*total) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto realized = sql::query_int64(
      db,
      "SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_reimbursement_allocations AS allocation "
      "JOIN local_reimbursement_payments AS payment ON payment.reimbursement_payment_id = "
      "allocation.reimbursement_payment_id "
      // The document's own tenant, so that the allocations are found through
      // their (tenant, document) index rather than by a scan.
      "WHERE allocation.tenant_id = (SELECT document.tenant_id FROM local_creditor_documents AS document "
      "WHERE document.document_id = ?1) "
      "AND allocation.private_expense_document_id = ?1 AND allocation.voided_at IS NULL "
      "AND payment.posting_status = 'posted' AND ("
      "EXISTS (SELECT 1 FROM local_journal_source_references AS source "
      "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
      "WHERE source.tenant_id = allocation.tenant_id AND source.source_kind = 'reimbursement_payment' "
      "AND source.source_reference = payment.reimbursement_payment_id AND entry.status = 'posted' "
      "AND entry.reference IN ('AC-08', 'CA-08')) "
      "OR EXISTS (SELECT 1 FROM local_income_expense_method_records AS record "
      "WHERE record.tenant_id = allocation.tenant_id AND record.payment_id = payment.reimbursement_payment_id "
      "AND record.reference_case_id = 'IE-08' AND record.record_kind = 'owner_clearing_settlement' "
      "AND record.reversal_of_record_id IS NULL) "
      "OR EXISTS (SELECT 1 FROM local_cash_book_method_records AS movement "
      "WHERE movement.tenant_id = allocation.tenant_id AND movement.fiscal_year_id = payment.fiscal_year_id "
      "AND movement.reference_case_id = 'CB-07' AND movement.direction = 'out' "
      "AND movement.payment_id = payment.reimbursement_payment_id AND movement.reversal_of_movement_id IS NULL "
      "AND NOT EXISTS (SELECT 1 FROM local_cash_book_method_records AS undo WHERE undo.tenant_id = movement.tenant_id "
      "AND undo.fiscal_year_id = movement.fiscal_year_id AND undo.reversal_of_movement_id = movement.movement_id)))",
      document_id);
  if (!realized && is_sum_overflow(realized.error())) return std::unexpected(overflow);
  if (!realized) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto outstanding = checked_sub(**total, *realized);
  if (!outstanding) return std::unexpected(overflow);
  return *outstanding;
}

Outcome<bool> load_document_settlement_state(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view document_id) {
  auto credit = sql::query_optional_text(
      db, "SELECT supplier_credit_id FROM local_supplier_credits WHERE tenant_id = ?1 AND document_id = ?2",
      tenant_id, document_id);
  if (!credit) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*credit) {
    auto remaining = compute_supplier_credit_remaining(db, **credit);
    if (!remaining) return std::unexpected(remaining.error());
    return *remaining > 0;
  }
  auto private_expense = sql::query_int64(db,
                                          "SELECT EXISTS(SELECT 1 FROM local_creditor_documents WHERE tenant_id = ?1 "
                                          "AND document_id = ?2 AND document_type = 'private_expense')",
                                          tenant_id, document_id);
  if (!private_expense) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*private_expense == 0) return false;
  auto outstanding = compute_private_expense_outstanding(db, document_id);
  if (!outstanding) return std::unexpected(outstanding.error());
  return *outstanding > 0;
}

}  // namespace vt
