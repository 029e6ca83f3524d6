#include "expenses/expense_commands.h"

#include <utility>

#include "commands/store_command.h"
#include "creditor_records/creditor_documents.h"
#include "creditors/direct_booking.h"
#include "creditors/supplier_invoices.h"
#include "expenses/expense_drafts.h"
#include "expenses/expense_inputs.h"
#include "expenses/expense_posting.h"
#include "expenses/expense_worklists.h"
#include "expenses/reimbursement_reversal.h"
#include "expenses/reimbursements.h"
#include "shared/storage_cause_answer.h"

namespace vt {
namespace {

// The expense commands need the signed-in user alone; each operation tests
// the permission it needs (review stands in for book).
constexpr const Requirement& kExpenses = requirement::kSignedIn;

Outcome<CreditorDocument> create_local_private_expense_draft(Session& session,
                                                             CreateLocalPrivateExpenseDraftCommand request) {
  return guarded_create_private_expense_draft(session.db(), session.access,
                                              private_expense_draft_input(std::move(request)));
}

Outcome<CreditorDocument> update_local_private_expense_draft(Session& session,
                                                             UpdateLocalPrivateExpenseDraftCommand request) {
  return guarded_update_private_expense_draft(session.db(), session.access, request.document_id, request.input);
}

Outcome<CreditorDocument> create_local_direct_expense_draft(Session& session,
                                                            CreateLocalDirectExpenseDraftCommand request) {
  if (auto ok = supplier_invoice_draft_method(session.db(), session.access); !ok)
    return std::unexpected(std::move(ok.error()));
  return guarded_create_direct_expense_draft(session.db(), session.access, request);
}

Outcome<CreditorDocument> update_local_direct_expense_draft(Session& session,
                                                            UpdateLocalDirectExpenseDraftCommand request) {
  return guarded_update_direct_expense_draft(session.db(), session.access, request.document_id, request.input);
}

Outcome<CreditorFinalizeResult> finalize_local_private_expense(Session& session,
                                                               LocalCreditorDocumentActionCommand request) {
  return finalize_private_expense_posting(session.db(), session.access, request.document_id);
}

Outcome<CreditorFinalizeResult> finalize_local_direct_expense(Session& session,
                                                              LocalCreditorDocumentActionCommand request) {
  return finalize_direct_expense_posting(session.db(), session.access, request.document_id);
}

// Both direct bookings: the method first (accrual and cash book here), then
// the draft in its own transaction, then receipts and booking.
Outcome<CreditorFinalizeResult> book_local_private_expense_direct(Session& session,
                                                                  BookLocalPrivateExpenseDirectCommand request) {
  sql::Connection& db = session.db();
  const AccessContext& access = session.access;
  if (auto method = supplier_invoice_method(db, access); !method) return std::unexpected(std::move(method.error()));
  auto draft = guarded_create_private_expense_draft(db, access, private_expense_draft_input(std::move(request.input)),
                                                    DraftOrigin::DirectBooking);
  if (!draft) return std::unexpected(draft.error());
  const std::string document_id = draft->document_id;
  return finish_direct_booking(session.store.data_dir, db, access, document_id, request.attachments,
                               [&] { return finalize_private_expense_posting(db, access, document_id); });
}

Outcome<CreditorFinalizeResult> book_local_direct_expense_direct(Session& session,
                                                                 BookLocalDirectExpenseDirectCommand request) {
  sql::Connection& db = session.db();
  const AccessContext& access = session.access;
  if (auto method = supplier_invoice_method(db, access); !method) return std::unexpected(std::move(method.error()));
  auto draft = guarded_create_direct_expense_draft(db, access, request.input, DraftOrigin::DirectBooking);
  if (!draft) return std::unexpected(draft.error());
  const std::string document_id = draft->document_id;
  return finish_direct_booking(session.store.data_dir, db, access, document_id, request.attachments,
                               [&] { return finalize_direct_expense_posting(db, access, document_id); });
}

Outcome<ReimbursementPaymentResult> record_local_private_expense_batch_reimbursement(
    Session& session, RecordLocalPrivateExpenseBatchReimbursementCommand request) {
  auto method = load_active_accounting_method(session.db(), session.access);
  if (!method) return std::unexpected(std::move(method.error()));
  return run_private_expense_batch_reimbursement(session.db(), session.access, method->second, request);
}

Outcome<ReimbursementPaymentResult> record_local_private_expense_reimbursement(
    Session& session, RecordLocalPrivateExpenseReimbursementCommand request) {
  auto method = load_active_accounting_method(session.db(), session.access);
  if (!method) return std::unexpected(std::move(method.error()));
  return record_private_expense_reimbursement(session.db(), session.access, method->second, request);
}

Outcome<std::vector<PrivateExpenseWorklistRow>> get_local_private_expense_worklist(Session& session) {
  return guarded_list_private_expenses(session.db(), session.access, session.year().fiscal_year_id);
}

Outcome<std::vector<DirectExpenseWorklistRow>> get_local_direct_expense_worklist(Session& session) {
  return guarded_list_direct_expenses(session.db(), session.access, session.year().fiscal_year_id);
}

Outcome<std::vector<DirectExpenseSupplierRow>> get_local_direct_expense_suppliers(Session& session) {
  return guarded_list_direct_expense_suppliers(session.db(), session.access, session.year().fiscal_year_id);
}

}  // namespace

void register_expense_commands(CommandRegistry& r) {
  r.add("create_local_private_expense_draft",
        store_command<CreateLocalPrivateExpenseDraftCommand>(kExpenses, naming_storage_cause(create_local_private_expense_draft)));
  r.add("update_local_private_expense_draft",
        store_command<UpdateLocalPrivateExpenseDraftCommand>(kExpenses, naming_storage_cause(update_local_private_expense_draft)));
  r.add("create_local_direct_expense_draft",
        store_command<CreateLocalDirectExpenseDraftCommand>(kExpenses, naming_storage_cause(create_local_direct_expense_draft)));
  r.add("update_local_direct_expense_draft",
        store_command<UpdateLocalDirectExpenseDraftCommand>(kExpenses, naming_storage_cause(update_local_direct_expense_draft)));
  r.add("finalize_local_private_expense",
        store_command<LocalCreditorDocumentActionCommand>(kExpenses, naming_storage_cause(finalize_local_private_expense)));
  r.add("book_local_private_expense_direct",
        store_command<BookLocalPrivateExpenseDirectCommand>(kExpenses, naming_storage_cause(book_local_private_expense_direct)));
  r.add("finalize_local_direct_expense",
        store_command<LocalCreditorDocumentActionCommand>(kExpenses, naming_storage_cause(finalize_local_direct_expense)));
  r.add("book_local_direct_expense_direct",
        store_command<BookLocalDirectExpenseDirectCommand>(kExpenses, naming_storage_cause(book_local_direct_expense_direct)));
  r.add("record_local_private_expense_reimbursement",
        store_command<RecordLocalPrivateExpenseReimbursementCommand>(kExpenses,
                                                                    naming_storage_cause(record_local_private_expense_reimbursement)));
  r.add("record_local_private_expense_batch_reimbursement",
        store_command<RecordLocalPrivateExpenseBatchReimbursementCommand>(
            kExpenses, naming_storage_cause(record_local_private_expense_batch_reimbursement)));
  r.add("reverse_local_reimbursement_payment",
        store_command<ReverseLocalReimbursementPaymentCommand>(kExpenses, naming_storage_cause(reverse_local_reimbursement_payment)));
  r.add("get_local_private_expense_worklist",
        store_command<>(requirement::kReceiptsRead, naming_storage_cause(get_local_private_expense_worklist)));
  r.add("get_local_direct_expense_worklist",
        store_command<>(requirement::kReceiptsRead, naming_storage_cause(get_local_direct_expense_worklist)));
  r.add("get_local_direct_expense_suppliers",
        store_command<>(requirement::kReceiptsRead, naming_storage_cause(get_local_direct_expense_suppliers)));
}

}  // namespace vt
