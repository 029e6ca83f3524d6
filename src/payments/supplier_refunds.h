// Supplier refunds: money a supplier pays back on a posted supplier credit.
// A refund is a 'supplier_refund' payment with one refund allocation that
// ties it to the credit and, under the cash method for a standalone credit,
// to the realized expense document it is attributed to (its origin). The
// command commits the draft payment, then the allocation, then the booking
// (AC-06, CA-06), each in its own transaction under the one store lock;
// when the booking is refused the allocation is voided again ("Lieferanten-
// rückerstattung konnte nicht gebucht werden") and the draft stays.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "authorization/session.h"
#include "creditor_records/record_readers.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr std::string_view kRefundBookingFailedReason = "Lieferantenrückerstattung konnte nicht gebucht werden";

// One row of local_credit_refund_allocations. At most one live row exists
// per refund payment.
struct SupplierCreditRefundAllocation {
  std::string credit_refund_allocation_id;
  std::string tenant_id;
  std::string supplier_credit_id;
  std::string refund_payment_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> voided_at;
  std::optional<std::string> voided_by;
  std::optional<std::string> void_reason;
  std::optional<std::string> realized_origin_document_id;
  static constexpr auto columns() {
    using A = SupplierCreditRefundAllocation;
    return sql::columns(&A::credit_refund_allocation_id, &A::tenant_id, &A::supplier_credit_id, &A::refund_payment_id,
                        &A::amount_minor, &A::voided_at, &A::voided_by, &A::void_reason,
                        &A::realized_origin_document_id);
  }
};

// The tenant's allocation; nothing when there is none; InvalidDoubleEntry
// when the read fails.
Outcome<std::optional<SupplierCreditRefundAllocation>> load_supplier_credit_refund_allocation(
    sql::Connection& db, std::string_view tenant_id, std::string_view credit_refund_allocation_id);

// The live refund allocations of the payment; InvalidDoubleEntry on failure.
Outcome<std::int64_t> sum_refund_allocations_of_payment(sql::Connection& db, std::string_view refund_payment_id);

// Ties the draft refund payment to the posted credit for the whole payment
// amount; one transaction, with the audit event
// creditor.supplier_credit_refund_allocated on the credit's document.
// Refusals in order: amount below 1 InvalidDoubleEntry; credit or payment
// not the tenant's CrossTenantReference; the payment no longer a draft or
// the credit's document not posted DocumentAlreadyPosted; not a refund of
// the credit's supplier in CHF CrossTenantReference; an amount other than
// the payment's, a live refund allocation on the payment already, more
// than the credit's remaining amount (every live allocation and refund
// allocation counted) or a failed insert AllocationExceedsAvailableAmount.
Outcome<SupplierCreditRefundAllocation> allocate_supplier_credit_refund(
    sql::Connection& db, const AccessContext& access, std::string_view supplier_credit_id,
    std::string_view refund_payment_id, std::int64_t amount_minor,
    const std::optional<std::string>& realized_origin_document_id);

// Voids a live refund allocation with the trimmed reason; one already
// voided is answered unchanged. Refusals: not the tenant's
// CrossTenantReference; booked by a posted or reversed AC-06/CA-06 entry, or
// by an unreversed IE-06 record of its payment, AccountingReferenceInvalid.
Outcome<SupplierCreditRefundAllocation> void_supplier_credit_refund_allocation(
    sql::Connection& db, const AccessContext& access, std::string_view credit_refund_allocation_id,
    std::string_view reason);

// The guarded entries: the book permission first.
Outcome<SupplierCreditRefundAllocation> guarded_allocate_supplier_credit_refund(
    sql::Connection& db, const AccessContext& access, std::string_view supplier_credit_id,
    std::string_view refund_payment_id, std::int64_t amount_minor,
    const std::optional<std::string>& realized_origin_document_id);
Outcome<SupplierCreditRefundAllocation> guarded_void_supplier_credit_refund_allocation(
    sql::Connection& db, const AccessContext& access, std::string_view credit_refund_allocation_id,
    std::string_view reason);

struct RecordLocalSupplierRefundCommand {
  std::string supplier_credit_id;
  std::string payment_date;  // "YYYY-MM-DD"
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::optional<std::string> reference;  // blank or absent: source "manual"
  // A standalone credit under the cash method: the realized expense
  // document the refund is attributed to.
  std::optional<std::string> realized_origin_document_id;

  static constexpr auto decoding() {
    using decode::field;
    using C = RecordLocalSupplierRefundCommand;
    return decode::record<C>("RecordLocalSupplierRefundCommand", decode::UnknownKeys::Reject,
                             field("supplierCreditId", &C::supplier_credit_id),
                             field("paymentDate", &C::payment_date), field("amountMinor", &C::amount_minor),
                             field("paymentAccountId", &C::payment_account_id), field("reference", &C::reference),
                             field("realizedOriginDocumentId", &C::realized_origin_document_id));
  }
};

// The cash book and (not offered yet) the income/expense method are refused
// before anything is read or written. The origin: a standalone credit under
// the cash method needs a listed refund origin (RefundOriginRequired); a
// credit against an invoice takes the invoice (a given origin:
// AccountingReferenceInvalid); under the accrual method none is needed and
// a given one is ignored. Then draft, allocation and booking; answers the
// refund's SupplierPaymentResult.
Outcome<SupplierPaymentResult> record_local_supplier_refund(Session& session, RecordLocalSupplierRefundCommand request);

}  // namespace vt
