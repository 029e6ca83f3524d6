// The realized cash-method expense of a creditor document, which bounds
// what refunds may be attributed to it: over every posted CA-01, CA-03 or
// CA-04 entry of the fiscal year that reaches the document, the document's
// total for CA-01, otherwise the live allocations on the document's open
// item of the payment booked by that entry. An entry reaches the document
// when it links it as `creditor_document` or `payment_origin_document`, or
// (a single payment, CA-03) when it links a live allocation on the
// document's open item as `payment_allocation`. Each entry counts once.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "shared/accounting_error.h"
#include "shared/sqlite.h"

namespace vt::posting {

// 0 when nothing is realized; a failed statement AccountingReferenceInvalid.
std::expected<std::int64_t, AccountingError> sum_realized_cash_expense(sql::Connection& db,
                                                                       std::string_view tenant_id,
                                                                       std::string_view fiscal_year_id,
                                                                       std::string_view document_id);

// Whether such an entry exists; a failed statement AccountingReferenceInvalid.
std::expected<bool, AccountingError> has_realized_cash_expense_entry(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view fiscal_year_id,
                                                                     std::string_view document_id);

}  // namespace vt::posting
