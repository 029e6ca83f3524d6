// The record readers of supplier payments: one prepared statement, values
// bound to ?1, ?2, ... in order, a fixed list of columns read by position
// into a record. Column types are strict: a text column must hold text, an
// integer column an integer, a boolean an integer; NULL only where the
// column is optional. Status and direction texts are decoded; any other
// text is a failure. "No row" is told apart from a failure, and each caller
// maps both to its own kind. The readers never write.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/accounting_error.h"
#include "creditor_records/open_balances.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

enum class PaymentDirection : std::uint8_t { SupplierPayment, SupplierRefund };
// "supplier_payment", "supplier_refund".
std::string_view payment_direction_text(PaymentDirection direction);
std::optional<PaymentDirection> payment_direction_from_text(std::string_view text);

// One supplier payment or refund as the payment commands answer it. The
// allocated amount behind the last three fields counts only journal
// bookings (AC-03, AC-04, CA-03, CA-04), so posted income/expense and
// cash-book payments read "unallocated".
struct SupplierPaymentResult {
  std::string payment_id;
  std::string tenant_id;
  PaymentDirection direction = PaymentDirection::SupplierPayment;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string currency;
  std::string payment_account_id;
  std::string supplier_contact_id;
  PostingStatus posting_status = PostingStatus::Draft;
  AllocationStatus allocation_status = AllocationStatus::Unallocated;
  std::int64_t unallocated_amount_minor = 0;

  static constexpr auto decoding() {
    using decode::field;
    using P = SupplierPaymentResult;
    return decode::record<P>("SupplierPaymentResult", decode::UnknownKeys::Reject, field("paymentId", &P::payment_id),
                             field("tenantId", &P::tenant_id), field("direction", &P::direction),
                             field("paymentDate", &P::payment_date), field("amountMinor", &P::amount_minor),
                             field("currency", &P::currency), field("paymentAccountId", &P::payment_account_id),
                             field("supplierContactId", &P::supplier_contact_id),
                             field("postingStatus", &P::posting_status),
                             field("allocationStatus", &P::allocation_status),
                             field("unallocatedAmountMinor", &P::unallocated_amount_minor));
  }
};

// Nothing when the tenant has no such payment. Failure: as it arose (a
// failed statement, a column of the wrong type, an unknown direction or
// status text, an overflow).
Outcome<std::optional<SupplierPaymentResult>> load_supplier_payment_summary(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view payment_id);

// One live allocation of a payment with its open item and that item's
// document, as the payment postings read them.
struct SupplierPaymentAllocationLine {
  std::string payment_allocation_id;
  std::string open_item_id;
  std::int64_t amount_minor = 0;
  std::string document_id;
  std::int64_t original_amount_minor = 0;
  std::string supplier_contact_id;
  PostingStatus document_status = PostingStatus::Draft;
  std::string document_type;
};

struct SupplierPaymentWithAllocations {
  std::string payment_id;
  std::string tenant_id;
  std::string fiscal_year_id;
  std::int64_t amount_minor = 0;
  std::string supplier_contact_id;
  PostingStatus posting_status = PostingStatus::Draft;
  // Live allocations in payment_allocation_id order; allocations on items
  // whose document is reversed are left out.
  std::vector<SupplierPaymentAllocationLine> allocations;
};

// Reads only. Refusals: no payment, or it, an allocation, an item or a
// document of another tenant CrossTenantReference; payment, item or
// document of another fiscal year FiscalYearAssignmentRequired; a reversed
// payment, an allocated document that is not a supplier invoice of the
// payment's supplier, or an allocation above its item's original amount
// AccountingReferenceInvalid; the live payment and credit allocations of an
// item above its original amount, or the allocations above the payment's
// amount AllocationExceedsAvailableAmount; a failed statement, a missing
// joined row or an overflow InvalidDoubleEntry.
Outcome<SupplierPaymentWithAllocations> load_supplier_payment_with_allocations(sql::Connection& db,
                                                                               std::string_view tenant_id,
                                                                               std::string_view fiscal_year_id,
                                                                               std::string_view payment_id);

// Readers of the supplier credit reversals. Each answers nothing for "no
// row" and InvalidDoubleEntry for a failure; the reversal maps "no row" to
// its own kind (DocumentNotReversible or CrossTenantReference).

// The posted AC-05 entry linked to the credit's document as
// `creditor_document`.
Outcome<std::optional<std::string>> find_posted_ac05_entry_of_credit_document(sql::Connection& db,
                                                                              std::string_view tenant_id,
                                                                              std::string_view credit_document_id);
// The CHF supplier credit whose own document is the given one.
Outcome<std::optional<std::string>> find_supplier_credit_of_document(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view credit_document_id);
// The same, only while the document is a posted 'supplier_credit'.
Outcome<std::optional<std::string>> find_posted_supplier_credit_of_document(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view credit_document_id);
// Whether the credit has a live refund allocation.
Outcome<bool> supplier_credit_has_live_refund_allocation(sql::Connection& db, std::string_view tenant_id,
                                                         std::string_view supplier_credit_id);
// The number of the credit's live allocations to open items.
Outcome<std::int64_t> count_live_supplier_credit_allocations(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view supplier_credit_id);

}  // namespace vt

// Status and direction texts in results.
template <>
struct vt::decode::Encoder<vt::PaymentDirection> {
  static nlohmann::ordered_json write(vt::PaymentDirection v) { return std::string(vt::payment_direction_text(v)); }
};
template <>
struct vt::decode::Encoder<vt::PostingStatus> {
  static nlohmann::ordered_json write(vt::PostingStatus v) { return std::string(vt::posting_status_text(v)); }
};
template <>
struct vt::decode::Encoder<vt::AllocationStatus> {
  static nlohmann::ordered_json write(vt::AllocationStatus v) { return std::string(vt::allocation_status_text(v)); }
};
