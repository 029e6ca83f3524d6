#include "expenses/expense_posting.h"

#include <utility>

#include "fiscal_years/accounting_method_guards.h"
#include "creditor_records/creditor_documents.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "posting/posting_cases.h"

namespace vt {
namespace {

using Kind = AccountingError;

// The tenant's document of `type`: no row CrossTenantReference, a failed
// read or another type AccountingReferenceInvalid.
Outcome<void> require_document_of_type(sql::Connection& db, const AccessContext& access, std::string_view document_id,
                                       CreditorDocumentType type) {
  auto document = load_creditor_document(db, access.tenant_id, document_id);
  if (!document) return std::unexpected(Kind::AccountingReferenceInvalid);
  if (!*document) return std::unexpected(Kind::CrossTenantReference);
  if ((*document)->document_type != type) return std::unexpected(Kind::AccountingReferenceInvalid);
  return {};
}

// Runs the accrual or cash case of `event`, or records its income/expense
// case (IE-01 for the direct expense with its payment, IE-07 for the
// private expense); the cash book is not booked here.
Outcome<CreditorFinalizeResult> run_expense_case(sql::Connection& db, const AccessContext& access,
                                                 AccountingMethod method, const AccountingMethodContext& context,
                                                 posting::PostingCaseEvent event) {
  if (method == AccountingMethod::Accrual) {
    posting::AccrualPostingCase posting_case{std::move(event)};
    const std::string code = posting::accrual_posting_case_code(posting_case);
    auto posted = posting::run_accrual_posting_case(db, access, context, posting_case);
    if (!posted) return std::unexpected(posted.error());
    return CreditorFinalizeResult{code, std::string(kOutcomeJournal), posted->entry_id};
  }
  if (method == AccountingMethod::Cash) {
    posting::CashPostingCase posting_case{std::move(event)};
    const std::string code = posting::cash_posting_case_code(posting_case);
    auto posted = posting::run_cash_posting_case(db, access, context, posting_case);
    if (!posted) return std::unexpected(posted.error());
    const auto* entry = std::get_if<posting::JournalEntryPosted>(&*posted);
    if (!entry) return std::unexpected(Kind::InvalidDoubleEntry);
    return CreditorFinalizeResult{code, std::string(kOutcomeJournal), entry->entry.entry_id};
  }
  if (method == AccountingMethod::IncomeExpense) {
    std::optional<IncomeExpenseReferenceCase> reference_case;
    if (const auto* direct = std::get_if<posting::DirectExpenseCase>(&event))
      reference_case = Ie01DirectPaidExpense{direct->document_id, direct->payment_id};
    else if (const auto* private_expense = std::get_if<posting::PrivateExpenseCase>(&event))
      reference_case = Ie07PrivateExpense{private_expense->document_id};
    if (!reference_case) return std::unexpected(Kind::UnsupportedAccountingOperation);
    auto recorded = record_income_expense_case(db, access, context, *reference_case);
    if (!recorded) return std::unexpected(recorded.error());
    return CreditorFinalizeResult{recorded->reference_case_id, std::string(kOutcomeMethodRecord), std::nullopt};
  }
  return std::unexpected(Kind::UnsupportedAccountingOperation);
}

}  // namespace

Outcome<std::string> find_direct_expense_payment(sql::Connection& db, std::string_view tenant_id,
                                                 std::string_view document_id) {
  auto id = sql::query_text(db,
                            "SELECT payment_id FROM local_payments WHERE tenant_id = ?1 AND external_source_id = ?2 "
                            "AND source = 'direct_expense' AND direction = 'supplier_payment'",
                            tenant_id, document_id);
  if (!id) return std::unexpected(Kind::AccountingReferenceInvalid);
  return std::move(*id);
}

Outcome<CreditorFinalizeResult> finalize_private_expense_posting(sql::Connection& db, const AccessContext& access,
                                                                 std::string_view document_id) {
  auto method = load_active_accounting_method(db, access);
  if (!method) return std::unexpected(std::move(method.error().text));
  if (auto ok = require_document_of_type(db, access, document_id, CreditorDocumentType::PrivateExpense); !ok)
    return std::unexpected(std::move(ok.error()));
  return run_expense_case(db, access, method->first, method->second,
                          posting::PrivateExpenseCase{std::string(document_id)});
}

Outcome<CreditorFinalizeResult> finalize_direct_expense_posting(sql::Connection& db, const AccessContext& access,
                                                                std::string_view document_id) {
  auto method = load_active_accounting_method(db, access);
  if (!method) return std::unexpected(std::move(method.error().text));
  if (auto ok = require_document_of_type(db, access, document_id, CreditorDocumentType::DirectExpense); !ok)
    return std::unexpected(std::move(ok.error()));
  // The payment is looked up before the method is: a direct expense without
  // its payment is refused as such under every method.
  auto payment = find_direct_expense_payment(db, access.tenant_id, document_id);
  if (!payment) return std::unexpected(payment.error());
  return run_expense_case(db, access, method->first, method->second,
                          posting::DirectExpenseCase{std::string(document_id), std::move(*payment)});
}

}  // namespace vt
