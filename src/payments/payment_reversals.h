// Reversing a posted supplier payment on today's date: the payment's entry
// gets its counter-entry, its allocations are voided with the reason (and
// the counter-entry), the payment becomes 'reversed'; one transaction. The
// method of the year that contains today picks the accepted entries:
// AC-03/AC-04 (accrual), CA-03/CA-04 (cash).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "authorization/session.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct ReverseLocalSupplierPaymentCommand {
  std::string payment_id;
  std::string reason;

  static constexpr auto decoding() {
    using decode::field;
    using C = ReverseLocalSupplierPaymentCommand;
    return decode::record<C>("ReverseLocalSupplierPaymentCommand", decode::UnknownKeys::Reject,
                             field("paymentId", &C::payment_id), field("reason", &C::reason));
  }
};

// Refusals in order: blank reason DocumentNotReversible; no open active
// year containing today FiscalYearAssignmentRequired (another tenant's
// CrossTenantReference, not open AccountingPeriodClosed); no posted
// `creditor_payment` entry with an accepted reference DocumentNotReversible;
// then in the transaction: no such supplier payment CrossTenantReference;
// not posted or without live allocation DocumentNotReversible; neither the
// creator with one allocation nor a reviewer PermissionReviewRequired; a
// live credit allocation on one of the paid documents DocumentNotReversible;
// store failures InvalidDoubleEntry.
std::expected<void, AccountingError> reverse_posted_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                                     std::string_view payment_id,
                                                                     std::string_view reason,
                                                                     const std::vector<std::string>& accepted);

// Book permission, the open active year, today's year and its method; then
// the method's reversal. Income/expense, the cash book and refunds (whose
// postings are not offered yet) are refused.
std::expected<void, AccountingError> route_supplier_payment_reversal(sql::Connection& db, const AccessContext& access,
                                                                     std::string_view payment_id,
                                                                     std::string_view reason);

std::expected<std::monostate, Failure> reverse_local_supplier_payment(Session& session,
                                                                      ReverseLocalSupplierPaymentCommand request);

}  // namespace vt
