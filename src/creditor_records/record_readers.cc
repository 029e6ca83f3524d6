#include "creditor_records/record_readers.h"

#include <utility>

#include "shared/money.h"

namespace vt {

std::string_view payment_direction_text(PaymentDirection direction) {
  return direction == PaymentDirection::SupplierRefund ? "supplier_refund" : "supplier_payment";
}

std::optional<PaymentDirection> payment_direction_from_text(std::string_view text) {
  if (text == "supplier_payment") return PaymentDirection::SupplierPayment;
  if (text == "supplier_refund") return PaymentDirection::SupplierRefund;
  return std::nullopt;
}

Outcome<std::optional<SupplierPaymentResult>> load_supplier_payment_summary(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view payment_id) {
  auto st = db.prepare(
      "SELECT payment.payment_id, payment.tenant_id, payment.direction, payment.payment_date, payment.amount_minor, "
      "payment.currency, payment.payment_account_id, payment.supplier_contact_id, payment.posting_status, "
      "(SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_payment_allocations AS allocation "
      "WHERE allocation.payment_id = payment.payment_id AND allocation.tenant_id = payment.tenant_id "
      "AND allocation.voided_at IS NULL AND " +
      journal_confirmed_payment_sql() +
      ") FROM local_payments AS payment WHERE payment.tenant_id = ?1 AND payment.payment_id = ?2");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, payment_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<SupplierPaymentResult>{};
  SupplierPaymentResult out;
  sql::Result<std::string> texts[9] = {sql::text_column(*st, 0), sql::text_column(*st, 1), sql::text_column(*st, 2),
                                       sql::text_column(*st, 3), {},                  sql::text_column(*st, 5),
                                       sql::text_column(*st, 6), sql::text_column(*st, 7), sql::text_column(*st, 8)};
  for (int i = 0; i < 9; ++i)
    if (i != 4 && !texts[i]) return std::unexpected(texts[i].error());
  auto amount = sql::integer_column(*st, 4);
  if (!amount) return std::unexpected(amount.error());
  auto allocated = sql::integer_column(*st, 9);
  if (!allocated) return std::unexpected(allocated.error());
  auto direction = payment_direction_from_text(*texts[2]);
  if (!direction) return std::unexpected("Ungültige Zahlungsrichtung: " + *texts[2]);
  auto status = posting_status_from_text(*texts[8]);
  if (!status) return std::unexpected("Ungültiger Buchungsstatus: " + *texts[8]);
  auto unallocated = checked_sub(*amount, *allocated);
  if (!unallocated) return std::unexpected(std::string("Betragsüberlauf"));
  out.payment_id = std::move(*texts[0]);
  out.tenant_id = std::move(*texts[1]);
  out.direction = *direction;
  out.payment_date = std::move(*texts[3]);
  out.amount_minor = *amount;
  out.currency = std::move(*texts[5]);
  out.payment_account_id = std::move(*texts[6]);
  out.supplier_contact_id = std::move(*texts[7]);
  out.posting_status = *status;
  out.allocation_status = allocation_status_of(*allocated, *amount);
  out.unallocated_amount_minor = *unallocated;
  return std::optional<SupplierPaymentResult>{std::move(out)};
}

namespace {

// The allocation list row: four required values, then ten of the joined
// item and document that must all be present.
struct AllocationRow {
  std::string allocation_id, allocation_tenant, open_item_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> item_tenant, item_year, item_document;
  std::optional<std::int64_t> item_original;
  std::optional<std::string> item_supplier, document_tenant, document_year, document_status, document_type,
      document_supplier;
  static constexpr auto columns() {
    using R = AllocationRow;
    return sql::columns(&R::allocation_id, &R::allocation_tenant, &R::open_item_id, &R::amount_minor, &R::item_tenant,
                        &R::item_year, &R::item_document, &R::item_original, &R::item_supplier, &R::document_tenant,
                        &R::document_year, &R::document_status, &R::document_type, &R::document_supplier);
  }
};

}  // namespace

Outcome<SupplierPaymentWithAllocations> load_supplier_payment_with_allocations(sql::Connection& db,
                                                                               std::string_view tenant_id,
                                                                               std::string_view fiscal_year_id,
                                                                               std::string_view payment_id) {
  auto head = db.prepare(
      "SELECT tenant_id, fiscal_year_id, amount_minor, supplier_contact_id, posting_status FROM local_payments "
      "WHERE payment_id = ?1");
  if (!head) return std::unexpected(AccountingError::InvalidDoubleEntry);
  head->bind_all(payment_id);
  auto has = head->step();
  if (!has) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto payment_tenant = sql::text_column(*head, 0);
  auto payment_year = sql::text_column(*head, 1);
  auto amount = sql::integer_column(*head, 2);
  auto supplier = sql::text_column(*head, 3);
  auto status_text = sql::text_column(*head, 4);
  if (!payment_tenant || !payment_year || !amount || !supplier || !status_text)
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*payment_tenant != tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  if (*payment_year != fiscal_year_id) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  auto status = posting_status_from_text(*status_text);
  if (!status) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*status == PostingStatus::Reversed) return std::unexpected(AccountingError::AccountingReferenceInvalid);

  SupplierPaymentWithAllocations out{std::string(payment_id), std::move(*payment_tenant), std::move(*payment_year),
                                     *amount, std::move(*supplier), *status, {}};

  auto list = db.prepare(
      "SELECT allocation.payment_allocation_id, allocation.tenant_id, allocation.open_item_id, allocation.amount_minor, "
      "item.tenant_id, item.fiscal_year_id, item.document_id, item.original_amount_minor, item.supplier_contact_id, "
      "document.tenant_id, document.fiscal_year_id, document.document_status, document.document_type, "
      "document.supplier_id "
      "FROM local_payment_allocations AS allocation "
      "LEFT JOIN local_supplier_open_items AS item ON item.open_item_id = allocation.open_item_id "
      "LEFT JOIN local_creditor_documents AS document ON document.document_id = item.document_id "
      "WHERE allocation.payment_id = ?1 AND allocation.voided_at IS NULL "
      "ORDER BY allocation.payment_allocation_id");
  if (!list) return std::unexpected(AccountingError::InvalidDoubleEntry);
  list->bind_all(payment_id);
  auto used = db.prepare(
      "SELECT (SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_payment_allocations AS allocation "
      "JOIN local_payments AS payment ON payment.payment_id = allocation.payment_id "
      "JOIN local_supplier_open_items AS item ON item.open_item_id = allocation.open_item_id "
      "JOIN local_creditor_documents AS document ON document.document_id = item.document_id "
      "WHERE allocation.open_item_id = ?1 AND allocation.voided_at IS NULL AND payment.posting_status != 'reversed' "
      "AND document.document_status != 'reversed') + "
      "(SELECT COALESCE(SUM(credit_allocation.amount_minor), 0) FROM local_credit_allocations AS credit_allocation "
      "JOIN local_supplier_credits AS credit ON credit.supplier_credit_id = credit_allocation.supplier_credit_id "
      "JOIN local_creditor_documents AS credit_document ON credit_document.document_id = credit.document_id "
      "WHERE credit_allocation.open_item_id = ?1 AND credit_allocation.voided_at IS NULL "
      "AND credit_document.document_status != 'reversed')");
  if (!used) return std::unexpected(AccountingError::InvalidDoubleEntry);

  std::int64_t total = 0;
  while (true) {
    auto next = list->step();
    if (!next) return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (!*next) break;
    auto row = sql::read_row<AllocationRow>(*list);
    if (!row) return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (!row->item_tenant || !row->item_year || !row->item_document || !row->item_original || !row->item_supplier ||
        !row->document_tenant || !row->document_year || !row->document_status || !row->document_type ||
        !row->document_supplier)
      return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (row->allocation_tenant != tenant_id || *row->item_tenant != tenant_id || *row->document_tenant != tenant_id)
      return std::unexpected(AccountingError::CrossTenantReference);
    if (*row->item_year != fiscal_year_id || *row->document_year != fiscal_year_id)
      return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
    auto document_status = posting_status_from_text(*row->document_status);
    if (!document_status) return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (*document_status == PostingStatus::Reversed) continue;
    if (*row->document_type != "supplier_invoice" || *row->document_supplier != out.supplier_contact_id ||
        *row->item_supplier != out.supplier_contact_id || row->amount_minor > *row->item_original)
      return std::unexpected(AccountingError::AccountingReferenceInvalid);
    if (!used->reset()) return std::unexpected(AccountingError::InvalidDoubleEntry);
    used->bind_all(row->open_item_id);
    auto used_row = used->step();
    if (!used_row || !*used_row) return std::unexpected(AccountingError::InvalidDoubleEntry);
    auto item_used = sql::integer_column(*used, 0);
    if (!item_used) return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (*item_used > *row->item_original) return std::unexpected(AccountingError::AllocationExceedsAvailableAmount);
    auto next_total = checked_add(total, row->amount_minor);
    if (!next_total) return std::unexpected(AccountingError::InvalidDoubleEntry);
    total = *next_total;
    out.allocations.push_back(SupplierPaymentAllocationLine{row->allocation_id, row->open_item_id, row->amount_minor,
                                                            *row->item_document, *row->item_original,
                                                            *row->item_supplier, *document_status,
                                                            *row->document_type});
  }
  if (total > out.amount_minor) return std::unexpected(AccountingError::AllocationExceedsAvailableAmount);
  return out;
}

namespace {

Outcome<std::optional<std::string>> optional_text_row(sql::Connection& db, const char* sql, std::string_view a,
                                                      std::string_view b) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(a, b);
  auto has = st->step();
  if (!has) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (!*has) return std::optional<std::string>{};
  auto value = sql::text_column(*st, 0);
  if (!value) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::optional<std::string>{std::move(*value)};
}

Outcome<std::int64_t> integer_row(sql::Connection& db, const char* sql, std::string_view a, std::string_view b) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(a, b);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto value = sql::integer_column(*st, 0);
  if (!value) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return *value;
}

}  // namespace

Outcome<std::optional<std::string>> find_posted_ac05_entry_of_credit_document(sql::Connection& db,
                                                                              std::string_view tenant_id,
                                                                              std::string_view credit_document_id) {
  return optional_text_row(db,
                           "SELECT entry.id FROM local_journal_source_references AS source "
                           "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
                           "AND entry.tenant_id = source.tenant_id "
                           "WHERE source.tenant_id = ?1 AND source.source_kind = 'creditor_document' "
                           "AND source.source_reference = ?2 AND entry.status = 'posted' AND entry.reference = 'AC-05'",
                           tenant_id, credit_document_id);
}

Outcome<std::optional<std::string>> find_supplier_credit_of_document(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view credit_document_id) {
  return optional_text_row(db,
                           "SELECT supplier_credit_id FROM local_supplier_credits WHERE tenant_id = ?1 "
                           "AND document_id = ?2 AND currency = 'CHF'",
                           tenant_id, credit_document_id);
}

Outcome<std::optional<std::string>> find_posted_supplier_credit_of_document(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view credit_document_id) {
  return optional_text_row(db,
                           "SELECT credit.supplier_credit_id FROM local_supplier_credits AS credit "
                           "JOIN local_creditor_documents AS document ON document.document_id = credit.document_id "
                           "AND document.tenant_id = credit.tenant_id "
                           "WHERE credit.tenant_id = ?1 AND credit.document_id = ?2 AND credit.currency = 'CHF' "
                           "AND document.document_type = 'supplier_credit' AND document.document_status = 'posted'",
                           tenant_id, credit_document_id);
}

Outcome<bool> supplier_credit_has_live_refund_allocation(sql::Connection& db, std::string_view tenant_id,
                                                         std::string_view supplier_credit_id) {
  auto exists = integer_row(db,
                            "SELECT EXISTS (SELECT 1 FROM local_credit_refund_allocations WHERE tenant_id = ?1 "
                            "AND supplier_credit_id = ?2 AND voided_at IS NULL)",
                            tenant_id, supplier_credit_id);
  if (!exists) return std::unexpected(exists.error());
  return *exists != 0;
}

Outcome<std::int64_t> count_live_supplier_credit_allocations(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view supplier_credit_id) {
  return integer_row(db,
                     "SELECT COUNT(*) FROM local_credit_allocations WHERE tenant_id = ?1 AND supplier_credit_id = ?2 "
                     "AND voided_at IS NULL",
                     tenant_id, supplier_credit_id);
}

}  // namespace vt
