#include "phase6_cash_book/wbs_cash_receipt.h"

#include <string>
#include <utility>

#include "shared/text_rules.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_movements.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/money.h"

namespace vt {

CashBookResult<CashBookMovementRecord> record_wbs_cash_receipt(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view payment_account_id,
                                                               std::string_view sales_document_id,
                                                               std::string_view payment_id,
                                                               std::string_view payment_date,
                                                               std::int64_t amount_minor) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (!is_cash_book_context(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  if (trim_unicode_white_space(sales_document_id).empty() || trim_unicode_white_space(payment_id).empty() ||
      !positive_amount(amount_minor))
    return std::unexpected(kAmbiguousCashReference);
  auto year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id);
  if (!year) return std::unexpected(year.error());
  if (auto ok = check_cash_book_date(*year, payment_date); !ok) return std::unexpected(ok.error());
  auto account = require_cash_book_account(db, access, method, std::string(payment_account_id));
  if (!account) return std::unexpected(account.error());
  auto balance = compute_cash_book_balance(db, access, method, account->account_id);
  if (!balance) return std::unexpected(balance.error());
  auto after = cash_book_add(*balance, amount_minor);
  if (!after) return std::unexpected(after.error());

  const std::string created_at = rfc3339_millis_utc();
  const std::string movement_id = new_uuid_v4();
  const std::string key = "wbs-receipt:" + account->account_id + ":" + std::string(sales_document_id) + ":" +
                          std::string(payment_id);
  NewCashBookMovement movement{kWbsCashReceiptCase,
                               account->account_id,
                               "in",
                               amount_minor,
                               *after,
                               std::string(payment_date),
                               "wbs_sales_payment",
                               std::string(sales_document_id),
                               std::string(payment_id),
                               "WBS Barzahlung",
                               std::nullopt,
                               std::nullopt,
                               std::nullopt};
  return insert_cash_book_movement(db, access, method, std::move(movement), key, movement_id, created_at);
}

AccountingError wbs_cash_receipt_accounting_error(const CashBookError& error) {
  if (error.kind == CashBookErrorKind::CashAccountNotConfigured)
    return AccountingError::AccountingProfileConfigurationRequired;
  if (error.kind == CashBookErrorKind::Accounting) return error.accounting;
  return AccountingError::InvalidDoubleEntry;
}

}  // namespace vt
