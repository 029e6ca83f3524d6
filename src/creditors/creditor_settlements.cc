#include "creditors/creditor_settlements.h"

#include <utility>

#include "shared/accounting_error.h"

namespace vt {
namespace {

using Kind = AccountingError;

// A payment's source is its reference, or the word the payment commands
// store when none was given; the word is nothing the user typed.
#define VT_REFERENCE_OF(SOURCE) "CASE WHEN " SOURCE " IN ('manual', 'batch') THEN NULL ELSE " SOURCE " END"

// Tenant ?1, document ?2. Each part lists what still counts (a live
// allocation of a payment that is not reversed, of a credit in any state)
// and what a reversal took back; a voided allocation of a booking that
// never happened is left out.
constexpr const char* kSettlementsOfDocument =
    // Payments on the invoice's open item.
    "SELECT 'supplier_payment' AS kind, p.payment_id AS id, NULL, " VT_REFERENCE_OF("p.source") ", "
    "p.payment_date AS day, a.amount_minor, p.amount_minor, p.posting_status, a.voided_at IS NULL, "
    "a.created_at AS recorded, a.rowid AS seq FROM local_payment_allocations a "
    "JOIN local_payments p ON p.tenant_id = a.tenant_id AND p.payment_id = a.payment_id "
    "JOIN local_supplier_open_items i ON i.tenant_id = a.tenant_id AND i.open_item_id = a.open_item_id "
    "WHERE a.tenant_id = ?1 AND i.document_id = ?2 AND p.direction = 'supplier_payment' "
    "AND ((a.voided_at IS NULL AND p.posting_status <> 'reversed') OR p.posting_status = 'reversed') "
    "UNION ALL "
    // Credits set against the invoice's open item.
    "SELECT 'credit_allocation', c.supplier_credit_id, c.document_id, credit.invoice_number, credit.invoice_date, "
    "a.amount_minor, NULL, credit.document_status, a.voided_at IS NULL, a.created_at, a.rowid "
    "FROM local_credit_allocations a "
    "JOIN local_supplier_credits c ON c.tenant_id = a.tenant_id AND c.supplier_credit_id = a.supplier_credit_id "
    "JOIN local_creditor_documents credit ON credit.tenant_id = c.tenant_id AND credit.document_id = c.document_id "
    "JOIN local_supplier_open_items i ON i.tenant_id = a.tenant_id AND i.open_item_id = a.open_item_id "
    "WHERE a.tenant_id = ?1 AND i.document_id = ?2 "
    "AND (a.voided_at IS NULL OR credit.document_status = 'reversed') "
    "UNION ALL "
    // The credit's own allocations to invoices.
    "SELECT 'credit_allocation', c.supplier_credit_id, invoice.document_id, invoice.invoice_number, "
    "invoice.invoice_date, a.amount_minor, NULL, credit.document_status, a.voided_at IS NULL, a.created_at, a.rowid "
    "FROM local_credit_allocations a "
    "JOIN local_supplier_credits c ON c.tenant_id = a.tenant_id AND c.supplier_credit_id = a.supplier_credit_id "
    "JOIN local_creditor_documents credit ON credit.tenant_id = c.tenant_id AND credit.document_id = c.document_id "
    "JOIN local_supplier_open_items i ON i.tenant_id = a.tenant_id AND i.open_item_id = a.open_item_id "
    "JOIN local_creditor_documents invoice ON invoice.tenant_id = i.tenant_id AND invoice.document_id = i.document_id "
    "WHERE a.tenant_id = ?1 AND c.document_id = ?2 "
    "AND (a.voided_at IS NULL OR credit.document_status = 'reversed') "
    "UNION ALL "
    // Refunds of the credit.
    "SELECT 'supplier_refund', p.payment_id, c.document_id, " VT_REFERENCE_OF("p.source") ", p.payment_date, "
    "r.amount_minor, p.amount_minor, p.posting_status, r.voided_at IS NULL, r.created_at, r.rowid "
    "FROM local_credit_refund_allocations r "
    "JOIN local_payments p ON p.tenant_id = r.tenant_id AND p.payment_id = r.refund_payment_id "
    "JOIN local_supplier_credits c ON c.tenant_id = r.tenant_id AND c.supplier_credit_id = r.supplier_credit_id "
    "WHERE r.tenant_id = ?1 AND c.document_id = ?2 "
    "AND ((r.voided_at IS NULL AND p.posting_status <> 'reversed') OR p.posting_status = 'reversed') "
    "UNION ALL "
    // Reimbursements of the private expense.
    "SELECT 'reimbursement', rp.reimbursement_payment_id, NULL, " VT_REFERENCE_OF("rp.source") ", rp.payment_date, "
    "ra.amount_minor, rp.amount_minor, rp.posting_status, ra.voided_at IS NULL, ra.created_at, ra.rowid "
    "FROM local_reimbursement_allocations ra "
    "JOIN local_reimbursement_payments rp ON rp.tenant_id = ra.tenant_id "
    "AND rp.reimbursement_payment_id = ra.reimbursement_payment_id "
    "WHERE ra.tenant_id = ?1 AND ra.private_expense_document_id = ?2 "
    "AND ((ra.voided_at IS NULL AND rp.posting_status <> 'reversed') OR rp.posting_status = 'reversed') "
    "ORDER BY day, recorded, kind, seq, id";

#undef VT_REFERENCE_OF

}  // namespace

Outcome<std::vector<CreditorSettlement>> list_document_settlements(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view document_id) {
  auto st = db.prepare(kSettlementsOfDocument);
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, document_id);
  struct Row {
    std::string kind, id;
    std::optional<std::string> related, reference;
    std::string date;
    std::int64_t amount = 0;
    std::optional<std::int64_t> payment_amount;
    std::string status;
    std::int64_t live = 0;
    std::string recorded;
    std::int64_t seq = 0;
    static constexpr auto columns() {
      return sql::columns(&Row::kind, &Row::id, &Row::related, &Row::reference, &Row::date, &Row::amount,
                          &Row::payment_amount, &Row::status, &Row::live, &Row::recorded, &Row::seq);
    }
  };
  auto rows = sql::read_rows<Row>(*st);
  if (!rows) return std::unexpected(Kind::InvalidDoubleEntry);
  std::vector<CreditorSettlement> settlements;
  settlements.reserve(rows->size());
  for (auto& r : *rows) {
    settlements.push_back({std::move(r.kind), std::move(r.id), std::move(r.related), std::move(r.reference),
                           std::move(r.date), r.amount, r.payment_amount, std::move(r.status), r.live != 0});
  }
  return settlements;
}

}  // namespace vt
