// Batch supplier payments: one bank payment for several open items of one
// supplier. The draft with all its allocations is one transaction; the
// posting (AC-04, CA-04) a second; when the posting is refused, voiding all
// live allocations of the draft ("Sammelzahlung konnte nicht definitiv
// gebucht werden") a third. The draft payment stays behind.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "authorization/session.h"
#include "creditor_records/record_readers.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The reason of every allocation a batch payment's refused (or interrupted)
// posting leaves voided.
inline constexpr const char* kBatchVoidReason = "Sammelzahlung konnte nicht definitiv gebucht werden";

// One allocation of an amount to a target: an open item for batch payments
// and supplier credits. Object form {"targetId", "amountMinor"} or an array
// of the two; a list may mix both forms.
struct BatchAllocationCommand {
  std::string target_id;
  std::int64_t amount_minor = 0;

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<BatchAllocationCommand>("BatchAllocationCommand", decode::UnknownKeys::Reject,
                                                  field("targetId", &BatchAllocationCommand::target_id),
                                                  field("amountMinor", &BatchAllocationCommand::amount_minor));
  }
};

struct RecordLocalSupplierBatchPaymentCommand {
  std::string payment_date;  // "YYYY-MM-DD"
  std::string payment_account_id;
  std::optional<std::string> reference;  // blank or absent: source "batch"
  std::vector<BatchAllocationCommand> allocations;

  static constexpr auto decoding() {
    using decode::field;
    using R = RecordLocalSupplierBatchPaymentCommand;
    return decode::record<R>("RecordLocalSupplierBatchPaymentCommand", decode::UnknownKeys::Reject,
                             field("paymentDate", &R::payment_date),
                             field("paymentAccountId", &R::payment_account_id), field("reference", &R::reference),
                             field("allocations", &R::allocations));
  }
};

// The 'draft' payment over the sum of the allocations with one allocation
// per list entry (in list order), its allocation status and the audit
// event creditor.batch_payment_draft_created; one transaction, rolled back
// on any refusal. Refusals in order: malformed date, blank account, empty
// list InvalidDoubleEntry; date outside the open active year
// FiscalYearAssignmentRequired; account of another tenant
// CrossTenantReference, not bookable AccountNotDirectlyBookable; per entry
// a blank target, an amount below 1 or a target repeated in the list
// InvalidDoubleEntry; an open item that is not the tenant's, of another
// year, not in CHF, with a reversed document or of another supplier than
// the first CrossTenantReference; above the item's allocation remainder
// AllocationExceedsAvailableAmount; an overflowing total
// InvalidDoubleEntry; the common supplier not an active supplier contact
// CrossTenantReference.
Outcome<SupplierPaymentResult> create_supplier_batch_payment_draft(
    sql::Connection& db, const AccessContext& access, const RecordLocalSupplierBatchPaymentCommand& request);

// The payment must still be a draft (DocumentAlreadyPosted): voids all its
// live allocations with the fixed reason, refreshes its allocation status
// and writes creditor.batch_payment_voided_before_posting; commits.
Outcome<void> void_batch_payment_before_posting(sql::Connection& db, const AccessContext& access,
                                                std::string_view payment_id);

// The guarded flow: book permission, the method (accrual and cash only),
// the draft, the posting, the summary; a refused posting voids the draft's
// allocations and answers the posting's kind (or the voiding's own).
Outcome<SupplierPaymentResult> run_supplier_batch_payment(sql::Connection& db, const AccessContext& access,
                                                          const AccountingMethodContext& method,
                                                          const RecordLocalSupplierBatchPaymentCommand& request);

Outcome<SupplierPaymentResult> record_local_supplier_batch_payment(Session& session,
                                                                   RecordLocalSupplierBatchPaymentCommand request);

// The active year's method and its context, read as every payment command
// reads it: no active year, no valid method, or the context's kind.
Outcome<AccountingMethodContext> load_active_payment_method(Session& session);

}  // namespace vt
