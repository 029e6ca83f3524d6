// The accrual posting of a supplier credit (AC-05): payables debited with
// the credit's total, expense credited. A standalone credit credits its own
// coding line; a credit against a posted invoice credits each allocated
// invoice's coding account with the allocation and the credited invoice's
// account with the rest. The follow-up posts the credit's document. Reads
// only, inside the engine's transaction.
#pragma once

#include <expected>
#include <string_view>

#include "posting/posting_cases.h"

namespace vt::posting {

std::expected<PostingCasePlan, AccountingError> build_accrual_supplier_credit_posting(sql::Connection& db,
                                                                                      std::string_view tenant_id,
                                                                                      std::string_view fiscal_year_id,
                                                                                      std::string_view supplier_credit_id);

}  // namespace vt::posting
