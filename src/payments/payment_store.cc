// The reading half of the payment store; the writing operations are in
// payment_allocations.cc.
#include "payments/payment_store.h"

#include <utility>

#include "shared/money.h"

namespace vt {

Outcome<std::optional<OpenItemBalance>> load_open_item_balance(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view open_item_id) {
  auto st = db.prepare("SELECT item.open_item_id, item.tenant_id, item.document_id, item.supplier_contact_id, "
                       "item.original_amount_minor, " +
                       realized_allocation_sums_sql() +
                       " FROM local_supplier_open_items AS item WHERE item.tenant_id = ?1 AND item.open_item_id = ?2");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, open_item_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<OpenItemBalance>{};
  auto id = sql::text_column(*st, 0);
  auto tenant = sql::text_column(*st, 1);
  auto document = sql::text_column(*st, 2);
  auto supplier = sql::text_column(*st, 3);
  auto original = sql::integer_column(*st, 4);
  auto payments = sql::integer_column(*st, 5);
  auto credits = sql::integer_column(*st, 6);
  for (const auto* failed : {&id, &tenant, &document, &supplier})
    if (!*failed) return std::unexpected(failed->error());
  for (const auto* failed : {&original, &payments, &credits})
    if (!*failed) return std::unexpected(failed->error());
  auto open = open_amount_after(*original, *payments, *credits);
  if (!open) return std::unexpected(open.error());
  return std::optional<OpenItemBalance>{OpenItemBalance{std::move(*id), std::move(*tenant), std::move(*document),
                                                        std::move(*supplier), *open, *original}};
}

Outcome<std::int64_t> open_item_allocation_remainder(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view open_item_id) {
  auto item = load_open_item(db, open_item_id);
  if (!item) return std::unexpected(item.error());
  auto payments = sql::query_int64(
      db,
      "SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_payment_allocations AS allocation "
      "JOIN local_payments AS payment ON payment.payment_id = allocation.payment_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.open_item_id = ?2 AND allocation.voided_at IS NULL "
      "AND payment.posting_status != 'reversed'",
      tenant_id, open_item_id);
  if (!payments) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto credits = sql::query_int64(
      db,
      "SELECT COALESCE(SUM(credit_allocation.amount_minor), 0) FROM local_credit_allocations AS credit_allocation "
      "JOIN local_supplier_credits AS credit ON credit.supplier_credit_id = credit_allocation.supplier_credit_id "
      "JOIN local_creditor_documents AS credit_document ON credit_document.document_id = credit.document_id "
      "WHERE credit_allocation.tenant_id = ?1 AND credit_allocation.open_item_id = ?2 "
      "AND credit_allocation.voided_at IS NULL AND credit_document.document_status != 'reversed'",
      tenant_id, open_item_id);
  if (!credits) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return open_amount_after(item->original_amount_minor, *payments, *credits);
}

Outcome<std::optional<PaymentAllocationRecord>> load_payment_allocation(sql::Connection& db, std::string_view tenant_id,
                                                                        std::string_view payment_allocation_id) {
  auto st = db.prepare(
      "SELECT payment_allocation_id, tenant_id, payment_id, open_item_id, amount_minor, voided_at, voided_by, "
      "void_reason FROM local_payment_allocations WHERE tenant_id = ?1 AND payment_allocation_id = ?2");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, payment_allocation_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<PaymentAllocationRecord>{};
  PaymentAllocationRecord out;
  std::string* texts[] = {&out.payment_allocation_id, &out.tenant_id, &out.payment_id, &out.open_item_id};
  for (int i = 0; i < 4; ++i) {
    auto value = sql::text_column(*st, i);
    if (!value) return std::unexpected(value.error());
    *texts[i] = std::move(*value);
  }
  auto amount = sql::integer_column(*st, 4);
  if (!amount) return std::unexpected(amount.error());
  out.amount_minor = *amount;
  std::optional<std::string>* optionals[] = {&out.voided_at, &out.voided_by, &out.void_reason};
  for (int i = 0; i < 3; ++i) {
    auto value = sql::nullable_text_column(*st, 5 + i);
    if (!value) return std::unexpected(value.error());
    *optionals[i] = std::move(*value);
  }
  return std::optional<PaymentAllocationRecord>{std::move(out)};
}

Outcome<PaymentForAllocation> load_payment_for_allocation(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view payment_id) {
  auto st = db.prepare(
      "SELECT amount_minor, direction, supplier_contact_id, currency, posting_status FROM local_payments "
      "WHERE tenant_id = ?1 AND payment_id = ?2");
  if (!st) return std::unexpected(AccountingError::CrossTenantReference);
  st->bind_all(tenant_id, payment_id);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto amount = sql::integer_column(*st, 0);
  auto direction_text = sql::text_column(*st, 1);
  auto supplier = sql::text_column(*st, 2);
  auto currency = sql::text_column(*st, 3);
  auto status_text = sql::text_column(*st, 4);
  if (!amount || !direction_text || !supplier || !currency || !status_text)
    return std::unexpected(AccountingError::CrossTenantReference);
  auto direction = payment_direction_from_text(*direction_text);
  auto status = posting_status_from_text(*status_text);
  if (!direction || !status) return std::unexpected(AccountingError::CrossTenantReference);
  return PaymentForAllocation{*amount, *direction, std::move(*supplier), std::move(*currency), *status};
}

Outcome<bool> payment_is_direct_expense_payment(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view payment_id) {
  auto st = db.prepare(
      "SELECT EXISTS (SELECT 1 FROM local_payments AS payment JOIN local_creditor_documents AS document "
      "ON document.document_id = payment.external_source_id AND document.tenant_id = payment.tenant_id "
      "WHERE payment.tenant_id = ?1 AND payment.payment_id = ?2 AND document.document_type = 'direct_expense')");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, payment_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::unexpected(sql::no_rows_error());
  auto value = sql::integer_column(*st, 0);
  if (!value) return std::unexpected(value.error());
  return *value != 0;
}

Outcome<std::int64_t> sum_live_payment_allocations(sql::Connection& db, std::string_view payment_id) {
  auto sum = sql::query_int64(db,
                              "SELECT COALESCE(SUM(amount_minor), 0) FROM local_payment_allocations "
                              "WHERE payment_id = ?1 AND voided_at IS NULL",
                              payment_id);
  if (!sum) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return *sum;
}

}  // namespace vt
