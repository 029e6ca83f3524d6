#include <utility>

#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_movements.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "payments/payment_store.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/money.h"

namespace vt {
namespace {

// The open item as a cash payment reads it: its open amount counts the live
// allocations of posted payments only.
struct CashPaymentOpenItem {
  std::string document_id;
  std::string supplier_contact_id;
  std::int64_t open_minor = 0;
  std::string item_fiscal_year_id;
  std::string document_type;
  std::string document_status;
  std::string document_fiscal_year_id;
  static constexpr auto columns() {
    using I = CashPaymentOpenItem;
    return sql::columns(&I::document_id, &I::supplier_contact_id, &I::open_minor, &I::item_fiscal_year_id,
                        &I::document_type, &I::document_status, &I::document_fiscal_year_id);
  }
};

// A NULL in any text column fails the read (StorageInvalid); no row is none.
CashBookResult<std::optional<CashPaymentOpenItem>> load_open_item_for_cash_payment(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view open_item_id) {
  return cash_book_row<CashPaymentOpenItem>(
      db,
      "SELECT item.document_id, item.supplier_contact_id, item.original_amount_minor - COALESCE(SUM(CASE WHEN "
      "allocation.voided_at IS NULL AND payment.posting_status='posted' THEN allocation.amount_minor ELSE 0 END),0), "
      "item.fiscal_year_id, document.document_type, document.document_status, document.fiscal_year_id FROM "
      "local_supplier_open_items item JOIN local_creditor_documents document ON document.tenant_id=item.tenant_id AND "
      "document.document_id=item.document_id LEFT JOIN local_payment_allocations allocation ON "
      "allocation.tenant_id=item.tenant_id AND allocation.open_item_id=item.open_item_id LEFT JOIN local_payments "
      "payment ON payment.tenant_id=allocation.tenant_id AND payment.payment_id=allocation.payment_id WHERE "
      "item.tenant_id=?1 AND item.open_item_id=?2 GROUP BY item.open_item_id",
      tenant_id, open_item_id);
}

}  // namespace

CashBookResult<CashBookMovementRecord> record_cash_book_supplier_payment(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view open_item_id, std::string_view payment_date, std::int64_t amount_minor,
    const std::optional<std::string>& receipt_reference) {
  if (auto ok = check_cash_book_contexts(access, method, kPermissionBook, kAmbiguousCashReference); !ok)
    return std::unexpected(ok.error());
  if (!positive_amount(amount_minor)) return std::unexpected(kAmbiguousCashReference);
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id);
  if (!year) return std::unexpected(year.error());
  if (auto ok = check_cash_book_date(*year, payment_date); !ok) return std::unexpected(ok.error());
  auto item = load_open_item_for_cash_payment(db, access.tenant_id, open_item_id);
  if (!item) return std::unexpected(item.error());
  if (!*item) return std::unexpected(kAmbiguousCashReference);
  const CashPaymentOpenItem& open = **item;
  if (open.item_fiscal_year_id != method.fiscal_year_id || open.document_fiscal_year_id != method.fiscal_year_id ||
      open.document_type != "supplier_invoice" || open.document_status != "posted" ||
      open.supplier_contact_id.empty() || amount_minor > open.open_minor)
    return std::unexpected(kAmbiguousCashReference);
  auto account = require_cash_book_account(db, access, method, std::nullopt);
  if (!account) return std::unexpected(account.error());

  const std::string payment_id = new_uuid_v4();
  const std::string allocation_id = new_uuid_v4();
  const std::string stamp = rfc3339_millis_utc();
  // The whole payment goes to the one item: 'fully_allocated' also while the
  // item stays partly open.
  if (!insert_payment_draft(db, {.payment_id = payment_id,
                                 .tenant_id = access.tenant_id,
                                 .fiscal_year_id = method.fiscal_year_id,
                                 .payment_date = std::string(payment_date),
                                 .amount_minor = amount_minor,
                                 .payment_account_id = account->account_id,
                                 .supplier_contact_id = open.supplier_contact_id,
                                 .source = "cash_book",
                                 .external_source_id = open.document_id,
                                 .allocation_status = AllocationStatus::FullyAllocated,
                                 .created_by = access.user_id,
                                 .created_at = stamp}))
    return std::unexpected(kCashBookStorageInvalid);
  if (auto r = cash_book_execute(db,
                                 "INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, "
                                 "open_item_id, amount_minor, created_by, created_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                                 "?6, ?7)",
                                 allocation_id, access.tenant_id, payment_id, open_item_id, amount_minor,
                                 access.user_id, stamp);
      !r)
    return std::unexpected(r.error());
  const CashBookMovementSource source = SupplierPaymentInCashSource{
      account->account_id, open.document_id, payment_id, cash_book_receipt_text(receipt_reference, "Barzahlung")};
  auto movement = build_cash_book_movement(db, access, method, source);
  if (!movement) return std::unexpected(movement.error());
  auto record = insert_cash_book_movement(db, access, method, std::move(*movement), cash_book_idempotency_key(source),
                                          new_uuid_v4(), stamp);
  if (!record) return std::unexpected(record.error());
  if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
  return std::move(*record);
}

}  // namespace vt
