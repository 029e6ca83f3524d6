// The storage operations of supplier payments and their allocations to open
// items. Payments are rows of local_payments ('draft' -> 'posted' ->
// 'reversed'); an allocation ties part of a payment to one open item and is
// voided, never deleted.
//
// Two views of an open item's remaining amount exist:
//   - the realized open amount (open_balances.h): only booked allocations
//     count; what the user owes and what status and worklists show;
//   - the allocation remainder (`open_item_allocation_remainder`): every live
//     allocation of a payment that is not reversed and of a credit whose
//     document is not reversed counts, drafts included; the limit for a new
//     allocation, so that no two drafts can promise the same money.
//
// The operations that write open and commit their own transaction (one
// each); a command that chains them holds the store lock across them and
// compensates itself when a later one fails. The helpers marked "inside the
// caller's transaction" never begin one.
//
// Reads are in payment_store.cc, writes in payment_allocations.cc; the record
// readers (payment summary, payment with allocations, credit reversals) in
// record_readers.h and the realized rule in open_balances.h. Batch payments,
// reversals, supplier credits and refunds build on these.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "creditor_records/open_balances.h"
#include "creditor_records/record_readers.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// The reason of the allocation a refused (or interrupted) payment posting
// leaves voided.
inline constexpr const char* kPaymentPostingFailedReason = "Definitive Zahlung konnte nicht gebucht werden";

// An open item with its realized open amount.
struct OpenItemBalance {
  std::string open_item_id;
  std::string tenant_id;
  std::string document_id;
  std::string supplier_contact_id;
  std::int64_t open_amount_minor = 0;
  std::int64_t original_amount_minor = 0;
};

// Nothing when the tenant has no such open item. Failure: as it arose
// (not meant for the user; see invalid_booking_data_error).
Outcome<std::optional<OpenItemBalance>> load_open_item_balance(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view open_item_id);

// What a new allocation may still take of the item: its original amount
// minus the live allocations of payments that are not reversed and of
// credits whose document is not reversed (drafts included). The item is
// read with load_open_item (its kind); a failed sum or an overflow:
// InvalidDoubleEntry.
Outcome<std::int64_t> open_item_allocation_remainder(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view open_item_id);

struct SupplierPaymentDraftInput {
  std::string payment_date;  // "YYYY-MM-DD", a real day
  std::string currency;      // "CHF"
  std::string payment_account_id;
  std::string supplier_contact_id;
  std::string source;  // stored trimmed; "manual", "batch", a reference ...
  std::optional<std::string> external_source_id;
  std::int64_t amount_minor = 0;
  PaymentDirection direction = PaymentDirection::SupplierPayment;
};

// Inserts a 'draft', 'unallocated' payment in the fiscal year of its date
// and the audit event creditor.payment_draft_created; commits; answers the
// row read back. Refusals: malformed input (date, amount below 1, currency,
// blank account, supplier or source) InvalidDoubleEntry; the date outside
// the open active year FiscalYearAssignmentRequired; the supplier not an
// active supplier contact of the tenant CrossTenantReference; the account
// of another tenant CrossTenantReference, missing or not bookable
// AccountNotDirectlyBookable; any store failure InvalidDoubleEntry.
Outcome<SupplierPaymentResult> create_supplier_payment_draft(sql::Connection& db, const AccessContext& access,
                                                             const SupplierPaymentDraftInput& input);

// One new payment as every writer of a payment stores it: in CHF, a
// 'draft' without journal entry, created and last changed by the same actor
// at the same time.
struct PaymentDraftRow {
  std::string payment_id;
  std::string tenant_id;
  std::string fiscal_year_id;
  PaymentDirection direction = PaymentDirection::SupplierPayment;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string supplier_contact_id;
  std::string source;
  std::optional<std::string> external_source_id;
  AllocationStatus allocation_status = AllocationStatus::Unallocated;
  std::string created_by;
  std::string created_at;
};

// The one writer of local_payments rows, inside the caller's transaction;
// the values are stored as given (the caller has checked them). Failure: as
// it arose.
Outcome<void> insert_payment_draft(sql::Connection& db, const PaymentDraftRow& row);

// One row of local_payment_allocations.
struct PaymentAllocationRecord {
  std::string payment_allocation_id;
  std::string tenant_id;
  std::string payment_id;
  std::string open_item_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> voided_at;
  std::optional<std::string> voided_by;
  std::optional<std::string> void_reason;
};

// Inside the caller's transaction: the allocation of the tenant; nothing
// when there is none. Failure: as it arose.
Outcome<std::optional<PaymentAllocationRecord>> load_payment_allocation(sql::Connection& db, std::string_view tenant_id,
                                                                        std::string_view payment_allocation_id);

// Allocates `amount_minor` of the draft payment to the open item, refreshes
// the payment's allocation status and writes creditor.payment_allocated on
// the item's document; commits. Refusals in order: amount below 1
// InvalidDoubleEntry; a direct-expense payment AccountingReferenceInvalid;
// payment or item not the tenant's CrossTenantReference; not a supplier
// payment of the item's supplier in CHF CrossTenantReference; payment no
// longer a draft DocumentAlreadyPosted; item's document reversed
// InvalidDoubleEntry; more than the payment's or the item's remainder
// AllocationExceedsAvailableAmount.
Outcome<PaymentAllocationRecord> allocate_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                           std::string_view payment_id, std::string_view open_item_id,
                                                           std::int64_t amount_minor);

// Voids a live allocation with the trimmed reason, refreshes the payment's
// allocation status and writes creditor.payment_allocation_voided; commits.
// An allocation already voided is answered unchanged. Refusals: not the
// tenant's CrossTenantReference; booked by a posted or reversed
// AC-03/AC-04/CA-03/CA-04 entry AccountingReferenceInvalid.
Outcome<PaymentAllocationRecord> void_supplier_payment_allocation(sql::Connection& db, const AccessContext& access,
                                                                  std::string_view allocation_id,
                                                                  std::string_view reason);

// A draft payment that holds nothing any more (every allocation to an open
// item or a credit voided by its command's compensation or by the start, or
// none made) is no payment: no command posts it, and no list or check may
// take it for open work. Removes it with its voided allocations in one
// transaction and writes creditor.payment_draft_discarded (details: the
// payment id and the trimmed reason); the audit events of its draft and of
// its voided allocations stay. Answers whether it was removed: a payment
// that is not such a draft (posted, holding a live allocation, a direct
// expense's or the cash book's payment, unknown) is left as it is. A failed
// statement: InvalidDoubleEntry, and nothing is removed.
Outcome<bool> discard_void_payment_draft(sql::Connection& db, const AccessContext& access,
                                        std::string_view payment_id, std::string_view reason);

// The guarded entries: the book permission first.// The guarded entries: the book permission first.
Outcome<SupplierPaymentResult> guarded_create_supplier_payment_draft(sql::Connection& db, const AccessContext& access,
                                                                     const SupplierPaymentDraftInput& input);
Outcome<PaymentAllocationRecord> guarded_allocate_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                                   std::string_view payment_id,
                                                                   std::string_view open_item_id,
                                                                   std::int64_t amount_minor);
// Also refuses a blank reason (InvalidDoubleEntry).
Outcome<PaymentAllocationRecord> guarded_void_supplier_payment_allocation(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          std::string_view allocation_id,
                                                                          std::string_view reason);

// Readers of the allocation step, inside the caller's transaction.
struct PaymentForAllocation {
  std::int64_t amount_minor = 0;
  PaymentDirection direction = PaymentDirection::SupplierPayment;
  std::string supplier_contact_id;
  std::string currency;
  PostingStatus posting_status = PostingStatus::Draft;
};
// No row or any failure (unknown texts included): CrossTenantReference.
Outcome<PaymentForAllocation> load_payment_for_allocation(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view payment_id);
// Whether the payment's external_source_id names a direct expense of the
// tenant. Failure: as it arose.
Outcome<bool> payment_is_direct_expense_payment(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view payment_id);
// The live allocations of the payment; InvalidDoubleEntry on failure.
Outcome<std::int64_t> sum_live_payment_allocations(sql::Connection& db, std::string_view payment_id);

}  // namespace vt
