// The recording paths of the cash book: a cash expense (draft, then
// finalized as CB-01), the refund of one (CB-02), the cash payment of a
// supplier invoice's open item (CB-05) and the cash reimbursement of a
// private expense (CB-07).
//
// Each runs in one transaction of its own ("BEGIN DEFERRED"): its own
// checks, its draft payment rows written column by column, then the
// movement checked, built and stored through cash_book_movements.h, which
// posts the payment (and a cash expense's document) in the same
// transaction. A refusal leaves nothing behind. The cash book calls none of
// the creditor, payment or expense recording functions and posts no journal
// entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "phase6_cash_book/cash_book_records.h"
#include "shared/sqlite.h"

namespace vt {

struct CashExpenseDraftInput {
  std::string supplier_id;
  std::optional<std::string> receipt_reference;  // blank or none: "Kasse-" and a new UUID
  std::string occurred_on;
  std::string description;
  std::int64_t amount_minor = 0;
  std::string category_account_id;
};

// A `direct_expense` draft with one line on the category account and its
// audit row; answers the new document id. Refusals in order: the book
// permission, not the cash book, another tenant's context, an amount not
// above 0 or a blank description AmbiguousCashReference; the method gate and
// the year; the date; a contact without the supplier role or an account not
// active and directly bookable AmbiguousCashReference.
CashBookResult<std::string> create_cash_book_expense_draft(sql::Connection& db, const AccessContext& access,
                                                           const AccountingMethodContext& method,
                                                           const CashExpenseDraftInput& input);

// Pays the draft in cash: a draft supplier payment from the cash account,
// then the CB-01 movement, which posts payment and document. A document that
// already has its CB-01 movement answers that movement again and writes
// nothing.
CashBookResult<CashBookMovementRecord> finalize_cash_book_expense(sql::Connection& db, const AccessContext& access,
                                                                  const AccountingMethodContext& method,
                                                                  std::string_view document_id);

// Cash a supplier handed back for a CB-01 expense: a draft supplier refund
// into the cash account, then the CB-02 movement. The refunds of one expense
// together never exceed its amount (refunds reversed later still count).
CashBookResult<CashBookMovementRecord> record_cash_book_refund(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view original_movement_id,
                                                               std::string_view occurred_on, std::int64_t amount_minor,
                                                               const std::optional<std::string>& receipt_reference);

// A posted supplier invoice's open item paid from the cash box, wholly or in
// part: a draft payment ('fully_allocated', never refreshed here) with its
// one allocation, then the CB-05 movement.
CashBookResult<CashBookMovementRecord> record_cash_book_supplier_payment(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view open_item_id, std::string_view payment_date, std::int64_t amount_minor,
    const std::optional<std::string>& receipt_reference);

// A posted private expense reimbursed from the cash box, wholly or in part:
// a draft reimbursement payment with its one allocation on the expense's
// clearing account, then the CB-07 movement.
CashBookResult<CashBookMovementRecord> record_cash_book_private_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view private_expense_document_id, std::string_view payment_date, std::int64_t amount_minor,
    const std::optional<std::string>& receipt_reference);

// "Kassenrückerstattung-" and a new UUID: the receipt text of a refund given
// without one.
std::string default_cash_refund_receipt_reference();

// The receipt text a recording stores: the reference trimmed, or `fallback`
// when it is none or blank.
std::string cash_book_receipt_text(const std::optional<std::string>& reference, std::string_view fallback);

}  // namespace vt
