#include <utility>

#include "shared/text_rules.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_movements.h"
#include "phase6_cash_book/cash_book_order.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "payments/payment_store.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/money.h"

namespace vt {

std::string default_cash_refund_receipt_reference() { return "Kassenrückerstattung-" + new_uuid_v4(); }

CashBookResult<CashBookMovementRecord> record_cash_book_refund(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view original_movement_id,
                                                               std::string_view occurred_on, std::int64_t amount_minor,
                                                               const std::optional<std::string>& receipt_reference) {
  if (auto ok = check_cash_book_contexts(access, method, kPermissionBook, kAmbiguousCashReference); !ok)
    return std::unexpected(ok.error());
  if (!positive_amount(amount_minor)) return std::unexpected(kAmbiguousCashReference);
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id);
  if (!year) return std::unexpected(year.error());
  if (auto ok = check_cash_book_date(*year, occurred_on); !ok) return std::unexpected(ok.error());
  auto refunded = load_cash_book_movement(db, access, method, original_movement_id);
  if (!refunded) return std::unexpected(refunded.error());
  if (refunded->reference_case_id != kCashExpenseCase || refunded->direction != "out" ||
      refunded->reversal_of_movement_id)
    return std::unexpected(kAmbiguousCashReference);
  auto reversed = cash_book_movement_has_reversal(db, access.tenant_id, method.fiscal_year_id, original_movement_id);
  if (!reversed) return std::unexpected(reversed.error());
  if (*reversed) return std::unexpected(kAmbiguousCashReference);
  auto document = load_cash_book_document(db, access, refunded->source_record_id);
  if (!document) return std::unexpected(document.error());
  if (document->fiscal_year_id != method.fiscal_year_id || document->document_type != "direct_expense" ||
      document->document_status == "reversed" || document->supplier_id.empty())
    return std::unexpected(kAmbiguousCashReference);
  auto account = require_cash_book_account(db, access, method, std::nullopt);
  if (!account) return std::unexpected(account.error());
  if (refunded->cash_account_id != account->account_id) return std::unexpected(kAmbiguousCashReference);
  // Both dates passed the year's date test, so the texts order as the days.
  if (occurred_on < std::string_view(refunded->occurred_on))
    return std::unexpected(CashBookError::refused("Die Rückerstattung vom " + cash_book_date_text(occurred_on) +
                                                  " kann nicht vor der Kassenausgabe vom " +
                                                  cash_book_date_text(refunded->occurred_on) + " erfasst werden."));

  // The refundable remainder is enforced by the builder, inside this
  // transaction, on the payment written below.
  std::string receipt = cash_book_receipt_text(receipt_reference, "");
  if (receipt.empty()) receipt = default_cash_refund_receipt_reference();
  const std::string payment_id = new_uuid_v4();
  const std::string stamp = rfc3339_millis_utc();
  if (!insert_payment_draft(db, {.payment_id = payment_id,
                                 .tenant_id = access.tenant_id,
                                 .fiscal_year_id = method.fiscal_year_id,
                                 .direction = PaymentDirection::SupplierRefund,
                                 .payment_date = std::string(occurred_on),
                                 .amount_minor = amount_minor,
                                 .payment_account_id = account->account_id,
                                 .supplier_contact_id = document->supplier_id,
                                 .source = "cash_book",
                                 .external_source_id = refunded->source_record_id,
                                 .created_by = access.user_id,
                                 .created_at = stamp}))
    return std::unexpected(kCashBookStorageInvalid);
  const CashBookMovementSource source =
      CashRefundSource{account->account_id, std::string(original_movement_id), payment_id, receipt};
  auto movement = build_cash_book_movement(db, access, method, source);
  if (!movement) return std::unexpected(movement.error());
  if (auto ok = check_cash_book_date(*year, movement->occurred_on); !ok) return std::unexpected(ok.error());
  return commit_cash_book_movement(db, *transaction, access, method, std::move(*movement),
                                   cash_book_idempotency_key(source));
}

}  // namespace vt
