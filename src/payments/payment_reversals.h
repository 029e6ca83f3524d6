// Reversing a posted supplier payment or refund: the payment's entry gets
// its counter-entry in the entry's own year, dated today held within it
// (counter_booking_day), its allocations (or its refund allocation) are
// voided with the reason (and the counter-entry), the payment becomes
// 'reversed'; one transaction. The method of the payment's year picks the
// accepted entries: AC-03/AC-04 and AC-06 for a refund (accrual),
// CA-03/CA-04 and CA-06 (cash).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authorization/access.h"
#include "authorization/session.h"
#include "fiscal_years/accounting_method_guards.h"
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

// The date and year of a payment's counter-entry.
struct ReversalDay {
  std::string date;  // "YYYY-MM-DD"
  std::string fiscal_year_id;
};

// The opening of every reversal of a payment: book permission, the year
// the reversal lands in (reversal_fiscal_year_id: the open active year, then
// the payment's own year, which must be open; a payment the tenant does not
// have goes on in the active year and is refused by the reversal's own
// steps) and that year's method, accrual, cash or income/expense; no profile
// AccountingProfileConfigurationRequired; no method or the cash book
// UnsupportedAccountingOperation. Under income/expense the route carries the
// method context of that year, for the method's own reversals.
enum class ReversedPayment { Supplier, Reimbursement };
struct ReversalRoute {
  bool accrual = false;
  std::optional<AccountingMethodContext> income_expense;
};
Outcome<ReversalRoute> open_reversal_route(sql::Connection& db, const AccessContext& access,
                                          ReversedPayment payment, std::string_view payment_id);

// The steps every journal reversal of a payment begins with, before its
// transaction: the trimmed reason (blank DocumentNotReversible), the
// payment's posted entry linked as `source_kind` with one of the accepted
// references (none DocumentNotReversible; store failures
// InvalidDoubleEntry), and the day of its counter-entry: the entry's open
// year and today's local date held within it (counter_booking_day).
struct PaymentReversalStart {
  std::string reason;
  ReversalDay day;
  std::string entry_id;
};
Outcome<PaymentReversalStart> start_payment_reversal(sql::Connection& db, const AccessContext& access,
                                                     std::string_view payment_id, std::string_view reason,
                                                     const std::vector<std::string>& accepted,
                                                     std::string_view source_kind);

// The counter-entry of the started reversal's entry on the started day, as
// the acting user; inside the caller's transaction (failures InvalidDoubleEntry).
Outcome<std::string> reversal_counter_entry(sql::Connection& db, const AccessContext& access,
                                            const PaymentReversalStart& start);

// Inside a reversal's transaction: the first row of `statement` read into
// Row by its declared columns, nothing when there is none; a failed
// statement or a column of another type InvalidDoubleEntry.
template <class Row, class... A>
Outcome<std::optional<Row>> read_reversal_row(sql::Connection& db, std::string_view statement, A&&... args) {
  auto st = db.prepare(statement);
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (!*has) return std::optional<Row>{};
  auto row = sql::read_row<Row>(*st);
  if (!row) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::optional<Row>{std::move(*row)};
}

// The count and sum of the live allocations a reversal voids, as its
// consistency statements read them.
struct LiveAllocationTotals {
  std::int64_t count = 0;
  std::int64_t sum = 0;
  static constexpr auto columns() { return sql::columns(&LiveAllocationTotals::count, &LiveAllocationTotals::sum); }
};

// Refusals in order: blank reason DocumentNotReversible; no posted
// `creditor_payment` entry with an accepted reference DocumentNotReversible;
// the entry's year not open AccountingPeriodClosed;
// then in the transaction: no such supplier payment CrossTenantReference;
// not posted or without live allocation DocumentNotReversible; neither the
// creator with one allocation nor a reviewer PermissionReviewRequired; a
// live credit allocation on one of the paid documents DocumentNotReversible;
// store failures InvalidDoubleEntry.
Outcome<void> reverse_posted_supplier_payment(sql::Connection& db, const AccessContext& access,
                                              std::string_view payment_id, std::string_view reason,
                                              const std::vector<std::string>& accepted);

// The refund's reversal: the same opening (reason, a posted
// `creditor_payment` entry with the accepted reference, its open year); then in the
// transaction: no such refund in CHF CrossTenantReference; not posted
// DocumentNotReversible; not exactly one live refund allocation, on a
// posted credit of the refund's supplier for its whole amount,
// AccountingReferenceInvalid; neither the creator nor a reviewer
// PermissionReviewRequired; store failures InvalidDoubleEntry. The credit
// regains the refunded amount.
Outcome<void> reverse_posted_supplier_refund(sql::Connection& db, const AccessContext& access,
                                             std::string_view payment_id, std::string_view reason,
                                             const std::string& accepted);

// Book permission, the open active year, the payment's open year and its
// method (open_reversal_route); then the
// method's reversal of the payment or refund. The cash book is refused.
Outcome<void> route_supplier_payment_reversal(sql::Connection& db, const AccessContext& access,
                                              std::string_view payment_id, std::string_view reason);

Outcome<std::monostate> reverse_local_supplier_payment(Session& session, ReverseLocalSupplierPaymentCommand request);

}  // namespace vt
