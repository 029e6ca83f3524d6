// The postings of a batch payment: one draft supplier payment with one live
// allocation per paid invoice becomes one entry.
//
//   AC-04 (accrual): every invoice is posted (AC-02); one debit of the
//         year's default accounts payable per allocation.
//   CA-04 (cash):    every invoice is an administrative draft (CA-02) with
//         one coding line; one debit of that line's expense account per
//         allocation, with the allocated amount only.
//
// Both credit the payment's amount to the year's default bank account, which
// must be the payment account. Debit lines follow the allocations in
// ascending amount and are never merged. Source references: the payment
// (`creditor_payment`), then per allocation its invoice
// (`payment_origin_document`) and the allocation (`payment_allocation`).
// The builders only read, inside the engine's transaction.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "posting/posting_cases.h"
#include "shared/failure.h"

namespace vt::posting {

Outcome<PostingCasePlan> build_accrual_batch_payment_posting(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view fiscal_year_id,
                                                             std::string_view payment_id);
Outcome<PostingCasePlan> build_cash_batch_payment_posting(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id, std::string_view payment_id);

// The expense account of one cash-method invoice in a batch: exactly one
// line of at least 1 whose account passes the expense-coding test
// (AccountingReferenceInvalid); a failed line read its kind.
Outcome<std::string> load_batch_invoice_expense_account(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view fiscal_year_id, std::string_view document_id);

}  // namespace vt::posting
