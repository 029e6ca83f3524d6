#include "posting/supplier_refund_posting.h"

namespace vt::posting {
namespace {

// The posted cash expense and payment entries of the fiscal year (?2) that
// reach the document (?3) of the tenant (?1), each once.
constexpr const char* kRealizedEntriesSql =
    "FROM local_accounting_journal_entries AS entry "
    "WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status = 'posted' "
    "AND entry.reference IN ('CA-01', 'CA-03', 'CA-04') AND entry.id IN ("
    "SELECT source.entry_id FROM local_journal_source_references AS source "
    "WHERE source.tenant_id = ?1 AND source.source_reference = ?3 "
    "AND source.source_kind IN ('creditor_document', 'payment_origin_document') "
    "UNION SELECT source.entry_id FROM local_supplier_open_items AS item "
    "JOIN local_payment_allocations AS allocation ON allocation.tenant_id = item.tenant_id "
    "AND allocation.open_item_id = item.open_item_id AND allocation.voided_at IS NULL "
    "JOIN local_journal_source_references AS source ON source.tenant_id = allocation.tenant_id "
    "AND source.source_kind = 'payment_allocation' AND source.source_reference = allocation.payment_allocation_id "
    "JOIN local_accounting_journal_entries AS single ON single.id = source.entry_id AND single.reference = 'CA-03' "
    "WHERE item.tenant_id = ?1 AND item.document_id = ?3)";

}  // namespace

std::expected<std::int64_t, AccountingError> sum_realized_cash_expense(sql::Connection& db,
                                                                       std::string_view tenant_id,
                                                                       std::string_view fiscal_year_id,
                                                                       std::string_view document_id) {
  auto sum = sql::query_int64(
      db,
      std::string("SELECT COALESCE(SUM(CASE entry.reference WHEN 'CA-01' THEN ("
                  "SELECT document.total_minor FROM local_creditor_documents AS document "
                  "WHERE document.tenant_id = ?1 AND document.document_id = ?3) ELSE ("
                  "SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_payments AS payment "
                  "JOIN local_payment_allocations AS allocation ON allocation.tenant_id = payment.tenant_id "
                  "AND allocation.payment_id = payment.payment_id AND allocation.voided_at IS NULL "
                  "JOIN local_supplier_open_items AS item ON item.tenant_id = allocation.tenant_id "
                  "AND item.open_item_id = allocation.open_item_id "
                  "WHERE payment.tenant_id = ?1 AND payment.journal_entry_id = entry.id AND item.document_id = ?3"
                  ") END), 0) ") +
          kRealizedEntriesSql,
      tenant_id, fiscal_year_id, document_id);
  if (!sum) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return *sum;
}

std::expected<bool, AccountingError> has_realized_cash_expense_entry(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view fiscal_year_id,
                                                                     std::string_view document_id) {
  auto found = sql::query_int64(db, std::string("SELECT EXISTS(SELECT 1 ") + kRealizedEntriesSql + ")", tenant_id,
                                fiscal_year_id, document_id);
  if (!found) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return *found != 0;
}

}  // namespace vt::posting
