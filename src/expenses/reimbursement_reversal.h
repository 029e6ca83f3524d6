// Reversing a posted reimbursement payment (single or batch): its
// AC-08/CA-08 entry gets its counter-entry in the entry's own year, dated
// today held within it (counter_booking_day), every live allocation
// is voided with the reason and the counter-entry, the payment becomes
// 'reversed'; one transaction. The private expenses it had reimbursed are
// outstanding again by the voided amounts.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "authorization/access.h"
#include "authorization/session.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct ReverseLocalReimbursementPaymentCommand {
  std::string reimbursement_payment_id;
  std::string reason;

  static constexpr auto decoding() {
    using decode::field;
    using C = ReverseLocalReimbursementPaymentCommand;
    return decode::record<C>("ReverseLocalReimbursementPaymentCommand", decode::UnknownKeys::Reject,
                             field("reimbursementPaymentId", &C::reimbursement_payment_id),
                             field("reason", &C::reason));
  }
};

// The journal reversal with the expected case code ("AC-08" or "CA-08").
// Refusals in order: blank reason DocumentNotReversible; no posted
// `reimbursement_payment` entry, or one of another case
// DocumentNotReversible; the entry's year not open AccountingPeriodClosed;
// then in the transaction: no such payment in CHF
// CrossTenantReference; not posted, amount below 1 or no live allocation
// DocumentNotReversible; allocations not all on posted private expenses
// with their clearing account or not covering the payment exactly
// AccountingReferenceInvalid; neither the creator with one allocation nor a
// reviewer PermissionReviewRequired; a guarded update that changes no row
// DocumentNotReversible; store failures InvalidDoubleEntry.
Outcome<void> reverse_posted_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                                   std::string_view payment_id, std::string_view reason,
                                                   std::string_view expected_case);

// Book permission, the open active year, the payment's open year and its
// method (open_reversal_route); then the
// method's reversal. The cash book is refused before anything is written.
Outcome<void> route_reimbursement_payment_reversal(sql::Connection& db, const AccessContext& access,
                                                   std::string_view payment_id, std::string_view reason);

Outcome<std::monostate> reverse_local_reimbursement_payment(Session& session,
                                                            ReverseLocalReimbursementPaymentCommand request);

}  // namespace vt
