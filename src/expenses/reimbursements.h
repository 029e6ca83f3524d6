// Reimbursing private expenses: a draft payment, its allocations, the
// booking by the accounting method (AC-08, CA-08) and, when the booking is
// refused, the voiding of the allocations with a fixed reason. Each step is
// one transaction; the calling command holds the store lock throughout.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "creditor_records/reimbursement_records.h"
#include "payments/batch_payments.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

inline constexpr std::string_view kReimbursementVoidReason = "Private Auslagenrückzahlung konnte nicht gebucht werden";
inline constexpr std::string_view kBatchReimbursementVoidReason =
    "Sammelrückerstattung konnte nicht definitiv gebucht werden";

struct ReimbursementPaymentDraftInput {
  std::string payment_date;
  std::string payment_account_id;
  std::string source;
  std::int64_t amount_minor = 0;
};

// "book", then create_reimbursement_payment_draft.
Outcome<ReimbursementPaymentResult> guarded_create_reimbursement_payment_draft(
    sql::Connection& db, const AccessContext& access, const ReimbursementPaymentDraftInput& input);
// A real date, an amount of at least 1, account and source not blank, the
// open active year of the date; then one transaction: the bookable payment
// account, the draft row and its audit event.
Outcome<ReimbursementPaymentResult> create_reimbursement_payment_draft(sql::Connection& db, const AccessContext& access,
                                                                       const ReimbursementPaymentDraftInput& input);

// "book", then allocate_reimbursement_payment.
Outcome<ReimbursementAllocationRecord> guarded_allocate_reimbursement_payment(
    sql::Connection& db, const AccessContext& access, std::string_view payment_id, std::string_view document_id,
    std::string_view clearing_account_id, std::int64_t amount_minor);
// One transaction: a draft payment, an unreversed CHF private expense with
// that clearing account, and an amount within both the payment's remainder
// and the expense's available amount.
Outcome<ReimbursementAllocationRecord> allocate_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                                                      std::string_view payment_id,
                                                                      std::string_view document_id,
                                                                      std::string_view clearing_account_id,
                                                                      std::int64_t amount_minor);

// "book", a reason that is not blank, then void_reimbursement_allocation.
Outcome<ReimbursementAllocationRecord> guarded_void_reimbursement_allocation(sql::Connection& db,
                                                                             const AccessContext& access,
                                                                             std::string_view allocation_id,
                                                                             std::string_view reason);
// One transaction; a booked allocation is refused (only the reversal undoes
// it), an allocation voided before is answered unchanged.
Outcome<ReimbursementAllocationRecord> void_reimbursement_allocation(sql::Connection& db, const AccessContext& access,
                                                                     std::string_view allocation_id,
                                                                     std::string_view reason);

// Books a draft reimbursement payment by the context's method: AC-08 or
// CA-08 with a posted entry, or IE-08 (for a single reimbursement against
// the private expense's latest IE-07 record, none or a failed read
// AccountingReferenceInvalid; for a batch through its allocations); any
// other method UnsupportedAccountingOperation.
Outcome<void> book_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                         const AccountingMethodContext& method, std::string_view payment_id,
                                         std::optional<std::string_view> private_expense_document_id);

struct RecordLocalPrivateExpenseReimbursementCommand {
  std::string private_expense_document_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::optional<std::string> reference;  // blank or absent: source "manual"
  static constexpr auto decoding() {
    using R = RecordLocalPrivateExpenseReimbursementCommand;
    return decode::record<R>("RecordLocalPrivateExpenseReimbursementCommand", decode::UnknownKeys::Reject,
                             decode::field("privateExpenseDocumentId", &R::private_expense_document_id),
                             decode::field("paymentDate", &R::payment_date),
                             decode::field("amountMinor", &R::amount_minor),
                             decode::field("paymentAccountId", &R::payment_account_id),
                             decode::field("reference", &R::reference));
  }
};

// The single reimbursement after the method context: the expense must be on
// the year's private worklist and the amount within its outstanding amount;
// then draft, allocation and booking, and after a refused booking the
// allocation is voided. A German text on failure.
Outcome<ReimbursementPaymentResult> record_private_expense_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const RecordLocalPrivateExpenseReimbursementCommand& request);

struct RecordLocalPrivateExpenseBatchReimbursementCommand {
  std::string payment_date;
  std::string payment_account_id;
  std::optional<std::string> reference;  // blank or absent: source "batch"
  std::vector<BatchAllocationCommand> allocations;
  static constexpr auto decoding() {
    using R = RecordLocalPrivateExpenseBatchReimbursementCommand;
    return decode::record<R>("RecordLocalPrivateExpenseBatchReimbursementCommand", decode::UnknownKeys::Reject,
                             decode::field("paymentDate", &R::payment_date),
                             decode::field("paymentAccountId", &R::payment_account_id),
                             decode::field("reference", &R::reference),
                             decode::field("allocations", &R::allocations));
  }
};

// "book", the cash book refused, the draft with all its allocations, the
// booking, and after a refused booking the voiding of the allocations.
Outcome<ReimbursementPaymentResult> run_private_expense_batch_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const RecordLocalPrivateExpenseBatchReimbursementCommand& request);
// One transaction: the payment and one allocation per private expense, all
// posted expenses of the payment's year on one clearing account.
Outcome<ReimbursementPaymentResult> create_batch_reimbursement_draft(
    sql::Connection& db, const AccessContext& access,
    const RecordLocalPrivateExpenseBatchReimbursementCommand& request);
// One transaction: every live allocation of the draft voided with the batch
// reason, and its audit event.
Outcome<void> void_batch_reimbursement_before_posting(sql::Connection& db, const AccessContext& access,
                                                      std::string_view payment_id);

}  // namespace vt
