// How far supplier debts are settled. An allocation of a payment or a credit
// to an open item counts ("is realized") only once the payment or credit
// behind it is booked under the tenant's method:
//
//   payment allocation: live, its payment 'posted', and one of
//     - a posted journal entry AC-03/AC-04/CA-03/CA-04 that is the payment's
//       journal_entry_id and links the payment as `creditor_payment`;
//     - an unreversed income/expense record of the payment: IE-03
//       'expense_flow' or IE-04 'batch_expense_flow';
//     - a CB-05 'out' cash-book movement of the payment in the payment's
//       fiscal year that is no reversal and that no movement reverses;
//   credit allocation: live, its credit's own document 'posted', and one of
//     - a posted AC-05 entry linking the credit as `supplier_credit`;
//     - the cash-method marker (audit event
//       'creditor.cash_administrative_credit_recorded', details 'CA-05') on
//       the credit's document;
//     - an IE-05 record with the credit as source that is no reversal and
//       that no record of its year reverses.
//
// The open amount of an item is its original amount minus its realized
// payment and credit allocations; it falls below zero when more is realized
// than the item's amount. The rule exists once, as the SQL below, and every
// evaluation (open-balance test, worklist, open-item read) uses it.
//
// The allocation status of a payment is narrower: journal bookings only.
//
// Nothing here begins or commits a transaction: it runs in the caller's.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// Status of a creditor document or a payment: "draft", "posted", "reversed".
enum class PostingStatus : std::uint8_t { Draft, Posted, Reversed };
std::string_view posting_status_text(PostingStatus status);
std::optional<PostingStatus> posting_status_from_text(std::string_view text);

// "unallocated", "partial", "fully_allocated".
enum class AllocationStatus : std::uint8_t { Unallocated, Partial, FullyAllocated };
std::string_view allocation_status_text(AllocationStatus status);
// 0 gives unallocated, the amount fully_allocated, anything else partial
// (also more than the amount).
AllocationStatus allocation_status_of(std::int64_t allocated_minor, std::int64_t amount_minor);

// One open item with its document's status, as `load_open_item` and
// `load_open_item_for_allocation` read it.
struct SupplierOpenItemRecord {
  std::string document_id;
  std::string supplier_contact_id;
  std::string fiscal_year_id;
  std::string currency;
  std::int64_t original_amount_minor = 0;
  PostingStatus document_status = PostingStatus::Draft;
};

// The item joined with its document of the same tenant, by id alone. No row,
// an unreadable row or a failed statement: InvalidDoubleEntry.
Outcome<SupplierOpenItemRecord> load_open_item(sql::Connection& db, std::string_view open_item_id);

// The open item of the tenant with its document (the record of
// load_open_item). No row or any failure: CrossTenantReference.
Outcome<SupplierOpenItemRecord> load_open_item_for_allocation(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view open_item_id);

// SQL of the realized rule, for statements that bind the tenant id as ?1 and
// name the open item `item` (a row of local_supplier_open_items of that
// tenant): two integer select-list expressions, the sum of the item's
// realized payment allocations and the sum of its realized credit
// allocations (0 when none). The sums fail on integer overflow.
const std::string& realized_allocation_sums_sql();

// original minus payments minus credits, each step overflow-tested
// (InvalidDoubleEntry).
Outcome<std::int64_t> open_amount_after(std::int64_t original_amount_minor, std::int64_t realized_payments_minor,
                                        std::int64_t realized_credits_minor);

// SQL condition that the payment `payment`, for its allocation `allocation`,
// is booked by a journal entry: posted, and its journal_entry_id a posted
// AC-03/AC-04/CA-03/CA-04 entry linked to it as `creditor_payment` by a
// source reference of the allocation's tenant. What the allocation status
// and the payment summary count.
const std::string& journal_confirmed_payment_sql();

// Recomputes local_payments.allocation_status of the payment from its live
// allocations counted by the journal rule, and sets updated_at. Runs after
// every change of a payment's allocations or booking, in that change's
// transaction. A missing payment, an unreadable row or a failed statement:
// InvalidDoubleEntry, and nothing written.
Outcome<void> refresh_payment_allocation_status(sql::Connection& db, std::string_view payment_id,
                                                std::string_view updated_at);

// Whether the document's open item still has a realized open amount above
// zero; no for a document without open item. InvalidDoubleEntry on failure
// or overflow.
Outcome<bool> compute_document_open_balance(sql::Connection& db, std::string_view tenant_id,
                                            std::string_view document_id);

// The live refund allocations of credits whose own document lies in the
// fiscal year, attributed to the origin document: the allocation's
// realized_origin_document_id, else the credit's original document. Posted
// or not. A failed statement: AccountingReferenceInvalid.
Outcome<std::int64_t> sum_credit_refunds_for_origin(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view fiscal_year_id,
                                                    std::string_view origin_document_id);

// The same sums for every origin of the year at once, by origin document id
// (origins without live refund allocations are left out). A failed
// statement, an overflow included: AccountingReferenceInvalid.
Outcome<std::map<std::string, std::int64_t>> credit_refunds_by_origin(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view fiscal_year_id);

// A storage failure text not meant for the user becomes "Die Buchungsdaten
// oder ihre Verknüpfungen sind ungültig." (the text is dropped).
std::string invalid_booking_data_error(std::string_view failure_text);

}  // namespace vt
