#include "phase6_cash_book/cash_book_commands.h"

#include <utility>

#include "commands/store_command.h"
#include "creditor_records/creditor_documents.h"
#include "database/fiscal_year_row.h"
#include "expenses/fiscal_year_expense_documents.h"
#include "fiscal_years/accounting_method.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_opening_balance.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_reversal.h"
#include "phase6_cash_book/cash_book_view.h"
#include "shared/storage_cause_answer.h"
#include "shared/time.h"

namespace vt {
namespace {

// Every cash-book command needs the signed-in user alone: each operation
// tests the permission it needs after the year's cash-book context.
constexpr const Requirement& kCashBook = requirement::kSignedIn;

// The open active year on the cash book, or the guard's refusal.
Outcome<AccountingMethodContext> cash_book_context(Session& session) {
  return load_accounting_method_context(session.db(), session.access, AccountingMethod::CashBook);
}

template <class T>
Outcome<T> answer(CashBookResult<T> result) {
  if (!result) return std::unexpected(cash_book_failure(result.error()));
  if constexpr (std::is_void_v<T>) return {};
  else return std::move(*result);
}

Outcome<CashBookOpeningBalanceSettings> get_local_cash_book_opening_balance_settings(Session& session) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  return answer(load_cash_book_opening_balance_settings(session.db(), session.access, *method));
}

Outcome<std::monostate> set_local_cash_book_opening_balance(Session& session,
                                                            SetLocalCashBookOpeningBalanceCommand request) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  if (auto set = set_cash_book_opening_balance(session.db(), session.access, *method, request.amount_minor); !set)
    return std::unexpected(cash_book_failure(set.error()));
  return std::monostate{};
}

Outcome<CreditorDocument> create_local_cash_book_expense_draft(Session& session,
                                                               CreateLocalCashBookExpenseDraftCommand request) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  auto document_id = create_cash_book_expense_draft(
      session.db(), session.access, *method,
      CashExpenseDraftInput{std::move(request.supplier_id), std::move(request.receipt_reference),
                            std::move(request.occurred_on), std::move(request.description), request.amount_minor,
                            std::move(request.category_account_id)});
  if (!document_id) return std::unexpected(cash_book_failure(document_id.error()));
  // The draft is committed: a failure from here on leaves it stored.
  auto document = require_creditor_document_access(session.db(), session.access, *document_id);
  if (!document) return std::unexpected(std::move(document.error()));
  if (!*document) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return std::move(**document);
}

Outcome<CashBookMovementRecord> finalize_local_cash_book_expense(Session& session,
                                                                 FinalizeLocalCashBookExpenseCommand request) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  return answer(finalize_cash_book_expense(session.db(), session.access, *method, request.document_id));
}

Outcome<CashBookMovementRecord> record_local_cash_book_refund(Session& session,
                                                              RecordLocalCashBookRefundCommand request) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  return answer(record_cash_book_refund(session.db(), session.access, *method, request.original_movement_id,
                                        request.occurred_on, request.amount_minor, request.receipt_reference));
}

Outcome<CashBookMovementRecord> record_local_cash_book_supplier_payment(
    Session& session, RecordLocalCashBookSupplierPaymentCommand request) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  return answer(record_cash_book_supplier_payment(session.db(), session.access, *method, request.open_item_id,
                                                  request.payment_date, request.amount_minor,
                                                  request.receipt_reference));
}

Outcome<CashBookMovementRecord> record_local_cash_book_private_reimbursement(
    Session& session, RecordLocalCashBookPrivateReimbursementCommand request) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  return answer(record_cash_book_private_reimbursement(session.db(), session.access, *method,
                                                       request.private_expense_document_id, request.payment_date,
                                                       request.amount_minor, request.receipt_reference));
}

Outcome<CashBookMovementRecord> reverse_local_cash_book_movement(Session& session,
                                                                 ReverseLocalCashBookMovementCommand request) {
  auto method = cash_book_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  return answer(reverse_cash_book_movement(session.db(), session.access, *method, request.movement_id, request.reason));
}

// An active year that is closing or closed, on the cash book: its context
// for reading only. None for any other year.
std::optional<AccountingMethodContext> readable_cash_book_context(Session& session) {
  auto year = load_active_fiscal_year(session.db(), session.access.tenant_id);
  if (!year || !*year || (*year)->tenant_id != session.access.tenant_id) return std::nullopt;
  if ((*year)->status != "closing" && (*year)->status != "closed") return std::nullopt;
  auto stored = load_fiscal_year_accounting_method(session.db(), session.access.tenant_id, (*year)->fiscal_year_id);
  if (!stored || !*stored || **stored != accounting_method_text(AccountingMethod::CashBook)) return std::nullopt;
  return AccountingMethodContext{session.access.tenant_id, (*year)->fiscal_year_id, kAccountingProfileVersion,
                                 AccountingMethod::CashBook};
}

// The read right comes from the guard, then the open active year's
// cash-book context. A year being closed or closed stays readable: its cash
// book is listed as it stands, every row refused for reversal by the closed
// year ("Das aktive Geschäftsjahr ist geschlossen."), and nothing offered
// for a refund.
Outcome<CashBookMovementViewModel> get_local_cash_book_movement_view_model(Session& session) {
  auto method = cash_book_context(session);
  if (!method) {
    const auto readable = readable_cash_book_context(session);
    if (!readable) return std::unexpected(std::move(method.error()));
    auto model = build_cash_book_movement_view_model(session.db(), session.access, *readable);
    if (model) model->refund_candidates.clear();
    return answer(std::move(model));
  }
  return answer(build_cash_book_movement_view_model(session.db(), session.access, *method));
}

// Any year of the tenant, read only: its expense documents and, on the
// cash book, its cash book as it stands (no row reversible, nothing to
// refund). The read permission, no open year; writes nothing.
Outcome<FiscalYearExpenseDocuments> get_local_fiscal_year_expense_documents(
    Session& session, LocalFiscalYearExpenseDocumentsCommand request) {
  auto documents =
      read_fiscal_year_expense_documents(session.db(), session.access, request.fiscal_year_id, local_date_text());
  if (!documents) return documents;
  auto cash_book = build_fiscal_year_cash_book_view_model(session.db(), session.access, request.fiscal_year_id);
  if (!cash_book) return std::unexpected(cash_book_failure(cash_book.error()));
  if (*cash_book) documents->cash_book = decode::Encoder<CashBookMovementViewModel>::write(**cash_book);
  return documents;
}

}  // namespace

void register_cash_book_commands(CommandRegistry& r) {
  r.add("get_local_cash_book_opening_balance_settings",
        store_command<>(kCashBook, get_local_cash_book_opening_balance_settings));
  r.add("set_local_cash_book_opening_balance",
        store_command<SetLocalCashBookOpeningBalanceCommand>(kCashBook, set_local_cash_book_opening_balance));
  r.add("create_local_cash_book_expense_draft",
        store_command<CreateLocalCashBookExpenseDraftCommand>(kCashBook, create_local_cash_book_expense_draft));
  r.add("finalize_local_cash_book_expense",
        store_command<FinalizeLocalCashBookExpenseCommand>(kCashBook, finalize_local_cash_book_expense));
  r.add("record_local_cash_book_refund",
        store_command<RecordLocalCashBookRefundCommand>(kCashBook, record_local_cash_book_refund));
  r.add("record_local_cash_book_supplier_payment",
        store_command<RecordLocalCashBookSupplierPaymentCommand>(kCashBook, record_local_cash_book_supplier_payment));
  r.add("reverse_local_cash_book_movement",
        store_command<ReverseLocalCashBookMovementCommand>(kCashBook, reverse_local_cash_book_movement));
  r.add("get_local_cash_book_movement_view_model",
        store_command<>(requirement::kAccountingRead, get_local_cash_book_movement_view_model));
  r.add("get_local_fiscal_year_expense_documents",
        store_command<LocalFiscalYearExpenseDocumentsCommand>(
            requirement::kAccountingRead, naming_storage_cause(get_local_fiscal_year_expense_documents)));
  r.add("record_local_cash_book_private_reimbursement",
        store_command<RecordLocalCashBookPrivateReimbursementCommand>(kCashBook,
                                                                      record_local_cash_book_private_reimbursement));
}

}  // namespace vt
