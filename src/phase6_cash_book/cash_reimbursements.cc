#include <limits>
#include <utility>

#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_movements.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/money.h"

namespace vt {
namespace {

// The live allocations of posted reimbursement payments on the document.
CashBookResult<std::int64_t> load_cash_reimbursed_amount(sql::Connection& db, std::string_view tenant_id,
                                                         std::string_view document_id) {
  return cash_book_integer(db,
                           "SELECT COALESCE(SUM(allocation.amount_minor),0) FROM local_reimbursement_allocations "
                           "allocation JOIN local_reimbursement_payments payment ON "
                           "payment.tenant_id=allocation.tenant_id AND "
                           "payment.reimbursement_payment_id=allocation.reimbursement_payment_id WHERE "
                           "allocation.tenant_id=?1 AND allocation.private_expense_document_id=?2 AND "
                           "allocation.voided_at IS NULL AND payment.posting_status='posted'",
                           tenant_id, document_id);
}

std::int64_t saturating_subtract(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

CashBookResult<CashBookMovementRecord> record_cash_book_private_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view private_expense_document_id, std::string_view payment_date, std::int64_t amount_minor,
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
  auto document = load_cash_book_document(db, access, private_expense_document_id);
  if (!document) return std::unexpected(document.error());
  if (!document->clearing_account_id || document->fiscal_year_id != method.fiscal_year_id ||
      document->document_type != "private_expense" || document->document_status != "posted")
    return std::unexpected(kAmbiguousCashReference);
  auto reimbursed = load_cash_reimbursed_amount(db, access.tenant_id, private_expense_document_id);
  if (!reimbursed) return std::unexpected(reimbursed.error());
  if (amount_minor > saturating_subtract(document->total_minor, *reimbursed))
    return std::unexpected(kAmbiguousCashReference);
  auto account = require_cash_book_account(db, access, method, std::nullopt);
  if (!account) return std::unexpected(account.error());

  const std::string payment_id = new_uuid_v4();
  const std::string allocation_id = new_uuid_v4();
  const std::string stamp = rfc3339_millis_utc();
  if (auto r = cash_book_execute(db,
                                 "INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, "
                                 "fiscal_year_id, payment_date, currency, amount_minor, payment_account_id, source, "
                                 "posting_status, created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, "
                                 "?4, 'CHF', ?5, ?6, 'cash_book', 'draft', ?7, ?8, ?7, ?8)",
                                 payment_id, access.tenant_id, method.fiscal_year_id, payment_date, amount_minor,
                                 account->account_id, access.user_id, stamp);
      !r)
    return std::unexpected(r.error());
  if (auto r = cash_book_execute(db,
                                 "INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, tenant_id, "
                                 "reimbursement_payment_id, private_expense_document_id, clearing_account_id, "
                                 "amount_minor, created_by, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                                 allocation_id, access.tenant_id, payment_id, private_expense_document_id,
                                 *document->clearing_account_id, amount_minor, access.user_id, stamp);
      !r)
    return std::unexpected(r.error());
  const CashBookMovementSource source = ReimbursementInCashSource{
      account->account_id, payment_id, cash_book_receipt_text(receipt_reference, "Bar zurückerstattet")};
  auto movement = build_cash_book_movement(db, access, method, source);
  if (!movement) return std::unexpected(movement.error());
  auto record = insert_cash_book_movement(db, access, method, std::move(*movement), cash_book_idempotency_key(source),
                                          new_uuid_v4(), stamp);
  if (!record) return std::unexpected(record.error());
  if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
  return std::move(*record);
}

}  // namespace vt
