// Supplier invoices as posting cases. Under the accrual method ("AC-02") the
// invoice is booked on its invoice date against accounts payable and gets
// its open item; under the cash method ("CA-02") only the open item and an
// audit marker are recorded, and the invoice stays a draft until its open
// item is paid.
#pragma once

#include <expected>
#include <string_view>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "posting/posting_cases.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt::posting {

inline constexpr std::string_view kSupplierInvoiceDescription = "AC-02 Lieferantenrechnung / offener Posten";
inline constexpr std::string_view kCashInvoiceRecordedEvent = "creditor.cash_administrative_invoice_recorded";

// Reads only, inside the accrual engine's transaction.
Outcome<PostingCasePlan> build_accrual_supplier_invoice_posting(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view fiscal_year_id,
                                                                std::string_view document_id);

// The open item and the "CA-02" marker in one transaction of its own; every
// unmet condition is AccountingReferenceInvalid.
Outcome<void> record_cash_administrative_invoice(sql::Connection& db, const AccessContext& access,
                                                 std::string_view fiscal_year_id, std::string_view document_id);

}  // namespace vt::posting
