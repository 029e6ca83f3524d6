// Direct and private expenses as posting cases. A direct expense ("AC-01",
// "CA-01") debits the expense account of its only line and credits the bank
// account its draft payment was made from; a private expense ("AC-07",
// "CA-07") credits the clearing account that owes the amount to the person
// who paid it. The builders only read, inside the engine's transaction.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "posting/posting_cases.h"
#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt::posting {

inline constexpr std::string_view kAccrualDirectExpenseDescription = "AC-01 Direkt bezahlte Ausgabe";
inline constexpr std::string_view kCashDirectExpenseDescription = "CA-01 Direkt bezahlte Ausgabe";
inline constexpr std::string_view kAccrualPrivateExpenseDescription = "AC-07 Private Auslage für das Unternehmen";
inline constexpr std::string_view kCashPrivateExpenseDescription = "CA-07 Private Auslage";

// The document and its draft payment must belong together and both be
// drafts of the year; the payment account must carry "bank".
Outcome<PostingCasePlan> build_accrual_direct_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view fiscal_year_id,
                                                              std::string_view document_id,
                                                              std::string_view payment_id);
// The same; the payment's live allocations are counted before the tests.
Outcome<PostingCasePlan> build_cash_direct_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view fiscal_year_id,
                                                           std::string_view document_id, std::string_view payment_id);

// A draft of the year with one coding line and a clearing account carrying a
// clearing role, without a live reimbursement allocation.
Outcome<PostingCasePlan> build_accrual_private_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view document_id);
// The same without the reimbursement allocation test.
Outcome<PostingCasePlan> build_cash_private_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view fiscal_year_id,
                                                            std::string_view document_id);

inline constexpr std::string_view kAccrualReimbursementDescription = "AC-08 Rückzahlung privater Auslagen";
inline constexpr std::string_view kCashReimbursementDescription = "CA-08 Rückzahlung privater Auslagen";

// What a reimbursement booking posts: the payment's date and amount, the
// clearing account all its allocations share, the year's default bank
// account (the payment's own) and the allocations with their documents.
struct ReimbursementPostingLines {
  std::string payment_date;
  std::string bank_account_id;
  std::string clearing_account_id;
  std::int64_t amount_minor = 0;
  std::vector<std::pair<std::string, std::string>> allocations;  // (allocation id, document id)
};

// Every allocated private expense must be posted in the year by
// `realization_code` ("AC-07" or "CA-07").
Outcome<ReimbursementPostingLines> build_reimbursement_posting_lines(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view fiscal_year_id,
                                                                     std::string_view reimbursement_payment_id,
                                                                     std::string_view realization_code);

Outcome<PostingCasePlan> build_accrual_reimbursement_posting(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view fiscal_year_id,
                                                             std::string_view reimbursement_payment_id);
Outcome<PostingCasePlan> build_cash_reimbursement_posting(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id,
                                                          std::string_view reimbursement_payment_id);

}  // namespace vt::posting
