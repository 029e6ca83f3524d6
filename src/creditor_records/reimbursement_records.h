// Reimbursement payments and their allocations to private expenses, and the
// reads the rest of the system relies on. Three measures of one private
// expense are kept apart:
//   available   total less every live allocation, whatever its payment's
//               status: the bound of a new allocation;
//   unreversed  live allocations of unreversed payments on an unreversed
//               expense: the bound tested before a booking;
//   realized    live allocations whose booking exists: the outstanding
//               amount of the worklist.
// None of these reads opens a transaction; each runs inside the caller's
// when one is open.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// The payment as the reimbursement commands answer it.
struct ReimbursementPaymentResult {
  std::string reimbursement_payment_id;
  std::string tenant_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  static constexpr auto columns() {
    using R = ReimbursementPaymentResult;
    return sql::columns(&R::reimbursement_payment_id, &R::tenant_id, &R::payment_date, &R::amount_minor,
                        &R::payment_account_id);
  }
};
// {reimbursementPaymentId, tenantId, paymentDate, amountMinor, paymentAccountId}
void to_json(nlohmann::ordered_json& j, const ReimbursementPaymentResult& r);

struct ReimbursementPaymentAmounts {
  std::int64_t amount_minor = 0;
  std::string currency;
  std::string posting_status;  // "draft", "posted", "reversed"
};

struct PrivateExpenseDocumentState {
  std::string fiscal_year_id;
  std::string currency;
  std::int64_t total_minor = 0;
  std::string document_status;  // "draft", "posted", "reversed"
  std::optional<std::string> clearing_account_id;
};

struct ReimbursementAllocationRecord {
  std::string reimbursement_allocation_id;
  std::string tenant_id;
  std::string reimbursement_payment_id;
  std::string private_expense_document_id;
  std::string clearing_account_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> voided_at;
  std::optional<std::string> voided_by;
  std::optional<std::string> void_reason;
  static constexpr auto columns() {
    using R = ReimbursementAllocationRecord;
    return sql::columns(&R::reimbursement_allocation_id, &R::tenant_id, &R::reimbursement_payment_id,
                        &R::private_expense_document_id, &R::clearing_account_id, &R::amount_minor, &R::voided_at,
                        &R::voided_by, &R::void_reason);
  }
};

// The tenant's payment, nothing when there is none, or the database's text.
Outcome<std::optional<ReimbursementPaymentResult>> load_reimbursement_payment(sql::Connection& db,
                                                                              std::string_view tenant_id,
                                                                              std::string_view payment_id);
// No row, a failed read or an unknown status: CrossTenantReference.
Outcome<ReimbursementPaymentAmounts> load_reimbursement_payment_amounts(sql::Connection& db, std::string_view tenant_id,
                                                                        std::string_view payment_id);
// The tenant's private expense; no row, a failed read or an unknown status:
// CrossTenantReference.
Outcome<PrivateExpenseDocumentState> load_private_expense_document(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view document_id);
// The same by document id alone; every failure InvalidDoubleEntry.
Outcome<PrivateExpenseDocumentState> load_private_expense_document_by_id(sql::Connection& db,
                                                                         std::string_view document_id);
// Live or voided; no row or a failed read: CrossTenantReference.
Outcome<ReimbursementAllocationRecord> load_reimbursement_allocation(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view allocation_id);
// The same statement; nothing when there is none, or the database's text.
Outcome<std::optional<ReimbursementAllocationRecord>> read_reimbursement_allocation(sql::Connection& db,
                                                                                    std::string_view tenant_id,
                                                                                    std::string_view allocation_id);

// The payment's live allocations; InvalidDoubleEntry on failure.
Outcome<std::int64_t> sum_live_reimbursement_payment_allocations(sql::Connection& db, std::string_view payment_id);
// Total less every live allocation; InvalidDoubleEntry on any failure.
Outcome<std::int64_t> available_private_expense_amount(sql::Connection& db, std::string_view document_id);
// Live allocations of unreversed payments on the unreversed expense.
Outcome<std::int64_t> sum_unreversed_private_expense_allocations(sql::Connection& db, std::string_view document_id);

// The live allocations a booking of the payment may post, ascending by id;
// allocations on reversed private expenses are left out.
Outcome<std::vector<std::string>> load_reimbursement_payment_with_allocations(sql::Connection& db,
                                                                              std::string_view tenant_id,
                                                                              std::string_view fiscal_year_id,
                                                                              std::string_view payment_id);

}  // namespace vt
