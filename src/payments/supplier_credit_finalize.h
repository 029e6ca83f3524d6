// Finalizing a supplier credit draft: its allocations to open items of the
// same supplier, each in a transaction of its own, then its posting. When
// an allocation is refused the ones made before it are voided ("Gutschrift-
// Allocation konnte nicht vorbereitet werden"); when the posting is refused
// all of them ("Definitive Gutschrift konnte nicht gebucht werden"). The
// accrual posting (AC-05) and the cash record (CA-05) are offered; the
// income/expense case is refused at the method step, before anything is
// written.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "authorization/session.h"
#include "creditor_records/creditor_inputs.h"
#include "payments/batch_payments.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The reason a credit's allocations are voided with when its posting did
// not happen (refused, or interrupted and taken back at the next start).
inline constexpr std::string_view kCreditPostingFailedReason = "Definitive Gutschrift konnte nicht gebucht werden";

struct SupplierCreditAllocation {
  std::string credit_allocation_id;
  std::string tenant_id;
  std::string supplier_credit_id;
  std::string open_item_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> voided_at;
  std::optional<std::string> voided_by;
  std::optional<std::string> void_reason;
  static constexpr auto columns() {
    using A = SupplierCreditAllocation;
    return sql::columns(&A::credit_allocation_id, &A::tenant_id, &A::supplier_credit_id, &A::open_item_id,
                        &A::amount_minor, &A::voided_at, &A::voided_by, &A::void_reason);
  }
};

// Reserves part of the draft credit for the open item; one transaction.
// Refusals in order: amount below 1 InvalidDoubleEntry; credit or item not
// the tenant's CrossTenantReference; credit no longer a draft
// DocumentAlreadyPosted; other supplier, not CHF or the item's document
// reversed CrossTenantReference; above the credit's or the item's remainder
// AllocationExceedsAvailableAmount.
Outcome<SupplierCreditAllocation> allocate_supplier_credit(sql::Connection& db, const AccessContext& access,
                                                           std::string_view supplier_credit_id,
                                                           std::string_view open_item_id, std::int64_t amount_minor);

// Voids a live allocation with the trimmed reason; one already voided is
// answered unchanged. A booked allocation (AC-05 entry, CA-05 marker, live
// IE-05 record) AccountingReferenceInvalid; not the tenant's
// CrossTenantReference.
Outcome<SupplierCreditAllocation> void_supplier_credit_allocation(sql::Connection& db, const AccessContext& access,
                                                                  std::string_view credit_allocation_id,
                                                                  std::string_view reason);

Outcome<SupplierCreditAllocation> guarded_allocate_supplier_credit(sql::Connection& db, const AccessContext& access,
                                                                   std::string_view supplier_credit_id,
                                                                   std::string_view open_item_id,
                                                                   std::int64_t amount_minor);
// Also refuses a blank reason (InvalidDoubleEntry).
Outcome<SupplierCreditAllocation> guarded_void_supplier_credit_allocation(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          std::string_view credit_allocation_id,
                                                                          std::string_view reason);

struct FinalizeLocalSupplierCreditCommand {
  std::string supplier_credit_id;
  std::vector<BatchAllocationCommand> allocations;

  static constexpr auto decoding() {
    using decode::field;
    using C = FinalizeLocalSupplierCreditCommand;
    return decode::record<C>("FinalizeLocalSupplierCreditCommand", decode::UnknownKeys::Reject,
                             field("supplierCreditId", &C::supplier_credit_id),
                             field("allocations", &C::allocations));
  }
};

Outcome<CreditorFinalizeResult> finalize_local_supplier_credit(Session& session,
                                                               FinalizeLocalSupplierCreditCommand request);

}  // namespace vt
