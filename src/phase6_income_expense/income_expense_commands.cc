#include "phase6_income_expense/income_expense_commands.h"

#include "authorization/requirements.h"
#include "commands/store_command.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_cases.h"
#include "phase6_income_expense/income_expense_entry_view.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "phase6_income_expense/income_expense_reversal.h"

namespace vt {

namespace {

// The method context of the active year, for every command of the method.
// Its refusals need the read right, an open active year and a profile on
// income_expense.
Outcome<AccountingMethodContext> income_expense_context(Session& session) {
  return load_accounting_method_context(session.db(), session.access, AccountingMethod::IncomeExpense);
}

Outcome<IncomeExpenseMethodRecord> submit_local_income_expense_entry(Session& session,
                                                                     IncomeExpenseReferenceCase request) {
  auto method = income_expense_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  auto record = record_income_expense_case(session.db(), session.access, *method, request);
  if (!record) return std::unexpected(record.error());
  return std::move(*record);
}

Outcome<IncomeExpenseMethodRecord> reverse_local_income_expense_entry(Session& session,
                                                                      IncomeExpenseReversalRequest request) {
  auto method = income_expense_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  auto record = reverse_native_income_expense_record(session.db(), session.access, *method, request);
  if (!record) return std::unexpected(record.error());
  return std::move(*record);
}

Outcome<IncomeExpenseEntryViewModel> get_local_income_expense_entry_view_model(Session& session) {
  auto method = income_expense_context(session);
  if (!method) return std::unexpected(std::move(method.error()));
  auto view = build_income_expense_entry_view_model(session.db(), session.access, *method);
  if (!view) return std::unexpected(view.error());
  return std::move(*view);
}

}  // namespace

void register_income_expense_commands(CommandRegistry& registry) {
  // Recording and reversal test the book right themselves, after the
  // method context's read right.
  registry.add("submit_local_income_expense_entry",
               store_command<IncomeExpenseReferenceCase>(requirement::kSignedIn, submit_local_income_expense_entry));
  registry.add("reverse_local_income_expense_entry",
               store_command<IncomeExpenseReversalRequest>(requirement::kSignedIn, reverse_local_income_expense_entry));
  registry.add("get_local_income_expense_entry_view_model",
               store_command<>(requirement::kReceiptsRead, get_local_income_expense_entry_view_model));
}

}  // namespace vt
