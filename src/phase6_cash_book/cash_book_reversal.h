// Reversal of a cash movement by a CB-09 counter-movement: the opposite
// direction and the same amount on the same cash account, with the user's
// trimmed reason. It is dated today (UTC), but never before the movement it
// reverses and never after the last day of the movement's year
// (`reversal_date`): a year still open after its end (the usual time of its
// close) is corrected on its last day, and a movement of a year opened
// before it began is reversed on its own date. So the counter-movement
// always lands in the year of the movement it reverses. A movement is reversed at most
// once; a reversal is never reversed. Reversing a cash supplier payment
// (CB-05) voids its allocation, so the invoice is open again; reversing a
// cash reimbursement (CB-07) voids its allocation, so the private expense is
// outstanding again; a cash expense (CB-01) or refund (CB-02) gets the
// counter-movement only. No reversal changes a document's status, and the
// payments stay 'posted'.
//
// Whether a movement may be reversed is decided once, by
// `decide_cash_book_reversal`, from facts read in the transaction: the
// command reads them for its one movement, the movement view reads them for
// all rows at once (cash_book_view.h). Either way the facts of the call (the
// book right, the year, the cash account, the current balance, today) are
// the same for every movement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "phase6_cash_book/cash_book_records.h"
#include "shared/decode.h"
#include "shared/sqlite.h"

namespace vt {

struct ReverseLocalCashBookMovementCommand {
  std::string movement_id;
  std::string reason;
  static constexpr auto decoding() {
    using decode::field;
    using C = ReverseLocalCashBookMovementCommand;
    return decode::record<C>("ReverseLocalCashBookMovementCommand", decode::UnknownKeys::Reject,
                             field("movementId", &C::movement_id), field("reason", &C::reason))
        .short_array_by_length_first();
  }
};

// The facts of one call, the same for every movement of the year's cash
// account: the book right, the year (its last day bounds the reversal
// date), the cash account the trial build names, its current balance and
// today's UTC date.
struct CashBookReversalCallFacts {
  CashBookResult<void> book_right;
  CashBookResult<CashBookFiscalYear> year;
  std::string cash_account_id;  // the account the two facts below are of
  CashBookResult<CashBookAccount> account;
  CashBookResult<std::int64_t> balance;
  std::string today;
};

// Reads the call facts for movements of `cash_account_id`.
CashBookReversalCallFacts load_cash_book_reversal_call_facts(sql::Connection& db, const AccessContext& access,
                                                             const AccountingMethodContext& method,
                                                             std::string_view cash_account_id);

// The first live allocation of a CB-05 payment with its open item.
struct CashPaymentAllocationFact {
  std::string payment_allocation_id;
  std::string tenant_id;
  std::string document_id;  // the open item's
  std::string fiscal_year_id;  // the open item's
  std::int64_t amount_minor = 0;
  std::string open_item_id;
};

// The first live allocation of a CB-07 reimbursement with its payment.
struct CashReimbursementAllocationFact {
  std::string reimbursement_allocation_id;
  std::string tenant_id;
  std::string private_expense_document_id;
  std::string clearing_account_id;
  std::int64_t amount_minor = 0;
  std::string payment_tenant_id;
  std::string payment_fiscal_year_id;
  std::int64_t payment_amount_minor = 0;
  std::string payment_account_id;
  std::string payment_posting_status;
};

// A refund of a CB-01 expense that stands (is not reversed): the expense
// is reversed only after it.
struct CashLiveRefundFact {
  std::string movement_id;
  std::string occurred_on;
  std::int64_t amount_minor = 0;
};

// The facts of one movement. A later fact is only read once the earlier
// ones it depends on exist; `decide_cash_book_reversal` consults them in
// the order of its checks and stops at the first refusal, so a fact never
// reached does not matter.
struct CashBookReversalRowFacts {
  CashBookResult<bool> reversed = false;
  CashBookResult<CashBookDocumentRow> document = std::unexpected(kAmbiguousCashReference);
  CashBookResult<bool> document_has_dependants = false;

  struct PaymentDependency {
    CashBookResult<std::optional<CashPaymentAllocationFact>> first;
    CashBookResult<std::int64_t> live_count = 0;
    CashBookResult<CashBookPaymentRow> payment = std::unexpected(kAmbiguousCashReference);
    CashBookResult<bool> live_credit = false;
  };
  struct ReimbursementDependency {
    CashBookResult<std::optional<CashReimbursementAllocationFact>> first;
    CashBookResult<std::int64_t> live_count = 0;
    CashBookResult<CashBookDocumentRow> document = std::unexpected(kAmbiguousCashReference);
    CashBookResult<bool> other_live = false;
  };
  std::optional<PaymentDependency> payment;              // CB-05 with a 'payment' source and a payment id
  std::optional<ReimbursementDependency> reimbursement;  // CB-07 with a 'reimbursement' source and a payment id
  // CB-01 only: its first refund that is not reversed, if any.
  CashBookResult<std::optional<CashLiveRefundFact>> live_refund = std::optional<CashLiveRefundFact>{};
};

// The sentence that refuses reversing a cash expense whose refund stands.
std::string cash_expense_refund_first_text(const CashLiveRefundFact& refund);

// Reads the facts of one movement with one query each.
CashBookResult<CashBookReversalRowFacts> load_cash_book_reversal_row_facts(sql::Connection& db,
                                                                           const AccessContext& access,
                                                                           const AccountingMethodContext& method,
                                                                           const CashBookMovementRecord& movement);

// What a reversal voids: nothing (CB-01, CB-02) or one allocation.
struct CashBookReversalPlan {
  std::optional<std::string> payment_allocation_id;
  std::optional<std::string> reimbursement_allocation_id;
};

// The decision, in this order: the book right; the open active year; not a
// reversal, not reversed (ReversalNotAllowed); the review rule (review
// needed for another creator's document, a review status other than
// 'not_reviewed', or a document with an open item, a credit or a live
// reimbursement; a refund is judged by its expense's document); a CB-01 expense whose refund
// stands (Refused: the refund is reversed first); the dependants by case (CB-05,
// CB-07; any case but CB-01, CB-02, CB-05, CB-07 AmbiguousCashReference);
// the trial counter-movement on the movement's own cash account with the
// current balance (NegativeCashBalance below zero); the reversal date in
// the year.
CashBookResult<CashBookReversalPlan> decide_cash_book_reversal(const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               const CashBookReversalCallFacts& call,
                                                               const CashBookMovementRecord& movement,
                                                               const CashBookReversalRowFacts& row);

// The decision for one movement, its facts read now; writes nothing.
CashBookResult<void> check_cash_book_movement_reversible(sql::Connection& db, const AccessContext& access,
                                                         const AccountingMethodContext& method,
                                                         const CashBookMovementRecord& movement);

// The counter-movement of `movement` with the balance after it, from the
// call facts (the configured cash account, its current balance, today and
// the year's last day).
CashBookResult<NewCashBookMovement> build_cash_book_reversal_movement(const CashBookReversalCallFacts& call,
                                                                      const CashBookMovementRecord& movement,
                                                                      std::string_view reason);

// Reverses the movement in one transaction and answers the CB-09 movement.
// A tenant mismatch of the two contexts or a blank reason is
// ReversalNotAllowed before any transaction; a movement of another year is
// not found (AmbiguousCashReference).
CashBookResult<CashBookMovementRecord> reverse_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                                  const AccountingMethodContext& method,
                                                                  std::string_view movement_id,
                                                                  std::string_view reason);

// The movement view's block reason for a refusal of the decision.
std::string cash_book_reversal_block_text(const CashBookError& error);

}  // namespace vt
