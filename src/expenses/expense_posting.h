// Finalizing private and direct expense drafts by the accounting method of
// the active year: accrual AC-07 / AC-01, cash CA-07 / CA-01. The other
// methods are refused before anything is written. Each opens no
// transaction of its own; the case runs one.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "creditor_records/creditor_inputs.h"
#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// The first draft payment row of the direct expense (source
// "direct_expense", direction "supplier_payment"), whatever its status; none
// or a failed read: AccountingReferenceInvalid.
Outcome<std::string> find_direct_expense_payment(sql::Connection& db, std::string_view tenant_id,
                                                 std::string_view document_id);

Outcome<CreditorFinalizeResult> finalize_private_expense_posting(sql::Connection& db, const AccessContext& access,
                                                                 std::string_view document_id);

Outcome<CreditorFinalizeResult> finalize_direct_expense_posting(sql::Connection& db, const AccessContext& access,
                                                                std::string_view document_id);

}  // namespace vt
