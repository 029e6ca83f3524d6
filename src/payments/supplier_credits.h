// Supplier credits as the credit list and the refunds read them: a credit's
// remaining amount, the list of posted credits that still have one, and the
// realized expense documents a refund of a standalone credit may be
// attributed to.
//
// Remaining amount: the credit's total minus its realized allocations to
// open items (live, the credit's document posted, and booked by a posted
// AC-05 entry, the CA-05 marker or an unreversed IE-05 record) minus its
// realized refunds (live, the refund posted, and booked by a posted AC-06 or
// CA-06 entry or an unreversed IE-06 record). Live allocations that are not
// booked yet do not lower it.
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
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct RefundOrigin {
  std::string document_id;
  std::string label;  // "<invoice number> · <invoice date>"

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<RefundOrigin>("RefundOrigin", decode::UnknownKeys::Reject,
                                        field("documentId", &RefundOrigin::document_id),
                                        field("label", &RefundOrigin::label));
  }
};

struct SupplierCreditRow {
  std::string supplier_credit_id;
  std::string document_id;
  std::string supplier_name;
  std::string credit_number;
  std::string credit_date;
  std::int64_t total_minor = 0;
  std::int64_t remaining_supplier_credit_minor = 0;
  bool is_standalone = false;
  bool can_refund = false;
  std::optional<std::string> refund_block_reason;
  std::vector<RefundOrigin> refund_origins;
  std::optional<std::string> archived_at;

  static constexpr auto decoding() {
    using decode::field;
    using R = SupplierCreditRow;
    return decode::record<R>(
        "SupplierCreditRow", decode::UnknownKeys::Reject, field("supplierCreditId", &R::supplier_credit_id),
        field("documentId", &R::document_id), field("supplierName", &R::supplier_name),
        field("creditNumber", &R::credit_number), field("creditDate", &R::credit_date),
        field("totalMinor", &R::total_minor),
        field("remainingSupplierCreditMinor", &R::remaining_supplier_credit_minor),
        field("isStandalone", &R::is_standalone), field("canRefund", &R::can_refund),
        field("refundBlockReason", &R::refund_block_reason), field("refundOrigins", &R::refund_origins),
        field("archivedAt", &R::archived_at));
  }
};

// The tenant's credit (its document of type 'supplier_credit') as the
// allocation steps read it; nothing when there is none or the read fails.
struct SupplierCreditForAllocation {
  std::string supplier_id;
  std::string currency;
  std::int64_t total_minor = 0;
  std::string document_id;
  std::string document_status;
  static constexpr auto columns() {
    using C = SupplierCreditForAllocation;
    return sql::columns(&C::supplier_id, &C::currency, &C::total_minor, &C::document_id, &C::document_status);
  }
};
std::optional<SupplierCreditForAllocation> load_supplier_credit_for_allocation(sql::Connection& db,
                                                                               std::string_view tenant_id,
                                                                               std::string_view supplier_credit_id);

// What a new allocation or refund may still take of the credit: `total_minor`
// minus every live credit allocation and live refund allocation, drafts
// included. A failed sum or an overflow: InvalidDoubleEntry.
Outcome<std::int64_t> remaining_supplier_credit_amount(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view supplier_credit_id, std::int64_t total_minor);

// Whether the tenant's credit has no credited document; nothing when there
// is no such credit. Failure: as it arose.
Outcome<std::optional<bool>> is_standalone_supplier_credit(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view supplier_credit_id);

// The open item of the credit's credited document; nothing when there is
// none. Failure: as it arose.
Outcome<std::optional<std::string>> find_credit_origin_open_item(sql::Connection& db, std::string_view tenant_id,
                                                                 std::string_view supplier_credit_id);

// SQL condition on an income/expense method record `record`: it is no
// reversal, and no record of its tenant and year reverses it.
inline constexpr std::string_view kUnreversedIncomeExpenseRecordSql =
    "record.reversal_of_record_id IS NULL AND NOT EXISTS (SELECT 1 FROM local_income_expense_method_records AS undo "
    "WHERE undo.tenant_id = record.tenant_id AND undo.fiscal_year_id = record.fiscal_year_id "
    "AND undo.reversal_of_record_id = record.record_id)";

// The two kinds of allocation a supplier credit makes.
enum class CreditAllocationKind : std::uint8_t { OpenItem, Refund };

// Inside the caller's transaction: the live allocation (of local_credit_
// allocations or local_credit_refund_allocations) gets voided_at = `now`,
// voided_by and the reason (trimmed), and the audit event
// creditor.supplier_credit_allocation_voided or
// creditor.supplier_credit_refund_allocation_voided with the reason as
// details. A failed statement: InvalidDoubleEntry.
Outcome<void> void_live_credit_allocation(sql::Connection& db, const AccessContext& access, CreditAllocationKind kind,
                                          std::string_view allocation_id, std::string_view reason,
                                          std::string_view now);

// The credit by id alone (its document of the same tenant, of type
// 'supplier_credit'); no row or any failure, overflow included:
// InvalidDoubleEntry. Runs in the caller's transaction, where it has one.
Outcome<std::int64_t> compute_supplier_credit_remaining(sql::Connection& db, std::string_view supplier_credit_id);

// The credit row of the list statement: texts 0-4, total, standalone flag,
// archived at; the remaining amount and the refund fields left empty.
sql::Result<SupplierCreditRow> read_supplier_credit_list_row(const sql::Statement& st);

// The posted credits of the year with a remaining amount of at least 1, by
// credit date, number and id; canRefund false, no origins. Failure: the
// text ("Ungültige Lieferantengutschrift.", `kStoredAmountTooLargeToSum`
// when a credit's stored amounts can't be summed, or the store's).
Outcome<std::vector<SupplierCreditRow>> list_supplier_credits(sql::Connection& db, const AccessContext& access,
                                                              std::string_view fiscal_year_id);

// The documents a refund of the credit may be attributed to under the
// method: cash, the supplier's invoices and direct expenses of the year
// with realized cash expense above what is already refunded against them;
// income/expense, those with a live IE-01 or IE-03 record of the year;
// otherwise none. Credit unreadable AccountingReferenceInvalid, absent
// CrossTenantReference; a failed statement AccountingReferenceInvalid.
Outcome<std::vector<RefundOrigin>> list_supplier_credit_refund_origins(sql::Connection& db, const AccessContext& access,
                                                                       std::string_view fiscal_year_id,
                                                                       std::string_view supplier_credit_id,
                                                                       AccountingMethod method);

// The same for the credits of one supplier (what the origins depend on).
Outcome<std::vector<RefundOrigin>> refund_origins_of_supplier(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view fiscal_year_id,
                                                              std::string_view supplier_id, AccountingMethod method);

// The list with each row's refund eligibility. A row whose refund is not
// possible (no book permission, the cash book, no origin left, origins
// that cannot be listed) is blocked with the kind's name; it never fails
// the list.
Outcome<std::vector<SupplierCreditRow>> list_supplier_credits_with_refund_origins(sql::Connection& db,
                                                                                  const AccessContext& access,
                                                                                  std::string_view fiscal_year_id,
                                                                                  AccountingMethod method);

Outcome<std::vector<SupplierCreditRow>> get_local_supplier_credits(Session& session);

// What finalizing and refunding a credit read first, in this order: the
// active year's method (the cash book, and the income/expense method whose
// cases are not offered yet, UnsupportedAccountingOperation), the tenant's
// credit and whether it is standalone (a failed read
// AccountingReferenceInvalid, no such credit CrossTenantReference).
struct SupplierCreditCommandStart {
  AccountingMethodContext method;
  std::string supplier_credit_id;
  std::string document_id;
  std::string supplier_id;
  std::int64_t total_minor = 0;
  bool standalone = false;
};
Outcome<SupplierCreditCommandStart> start_supplier_credit_command(Session& session,
                                                                  std::string_view supplier_credit_id);

}  // namespace vt
