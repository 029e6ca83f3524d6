#include "creditors/supplier_invoice_commands.h"

#include "commands/store_command.h"
#include "creditors/direct_booking.h"
#include "creditors/supplier_invoices.h"
#include "shared/storage_cause_answer.h"

namespace vt {
namespace {

// The supplier invoice commands need the signed-in user alone; each
// operation tests the permission it needs (review stands in for book).
constexpr const Requirement& kSupplierInvoices = requirement::kSignedIn;

Outcome<CreditorDocument> save_local_creditor_draft(Session& session, SaveLocalCreditorDraftCommand request) {
  if (auto ok = supplier_invoice_draft_method(session.db(), session.access); !ok) return std::unexpected(ok.error());
  auto draft = create_supplier_invoice_draft(session.db(), session.access, request.input, request.planned_payment_date,
                                             std::nullopt);
  if (!draft) return std::unexpected(draft.error());
  return std::move(*draft);
}

Outcome<CreditorDocument> update_local_supplier_invoice_draft(Session& session,
                                                              UpdateLocalSupplierInvoiceDraftCommand request) {
  auto draft = update_supplier_invoice_draft(session.db(), session.access, request.document_id, request.input,
                                             request.planned_payment_date);
  if (!draft) return std::unexpected(draft.error());
  return std::move(*draft);
}

Outcome<CreditorDocument> confirm_local_creditor_duplicate_override(Session& session,
                                                                    ConfirmLocalCreditorDuplicateOverrideCommand request) {
  if (auto ok = supplier_invoice_draft_method(session.db(), session.access); !ok) return std::unexpected(ok.error());
  auto draft = create_supplier_invoice_draft(session.db(), session.access, request.input, request.planned_payment_date,
                                             request.reason);
  if (!draft) return std::unexpected(draft.error());
  return std::move(*draft);
}

Outcome<CreditorFinalizeResult> finalize_local_supplier_invoice(Session& session,
                                                                LocalCreditorDocumentActionCommand request) {
  auto result = finalize_supplier_invoice(session.db(), session.access, request.document_id);
  if (!result) return std::unexpected(std::move(result.error()));
  return std::move(*result);
}

Outcome<CreditorFinalizeResult> book_local_supplier_invoice_direct(Session& session,
                                                                   BookLocalSupplierInvoiceDirectCommand request) {
  sql::Connection& db = session.db();
  const AccessContext& access = session.access;
  if (auto method = supplier_invoice_method(db, access); !method) return std::unexpected(std::move(method.error()));
  auto draft = create_supplier_invoice_draft(db, access, request.input, request.planned_payment_date, std::nullopt,
                                             DraftOrigin::DirectBooking);
  if (!draft) return std::unexpected(draft.error());
  const std::string document_id = draft->document_id;
  auto booked = finish_direct_booking(session.store.data_dir, db, access, document_id, request.attachments,
                                      [&] { return finalize_supplier_invoice(db, access, document_id); });
  if (!booked) return std::unexpected(std::move(booked.error()));
  return std::move(*booked);
}

Outcome<std::vector<SupplierInvoiceDraftRow>> get_local_supplier_invoice_drafts(Session& session) {
  auto rows = list_supplier_invoice_drafts(session.db(), session.tenant_id(), session.year().fiscal_year_id);
  if (!rows) return std::unexpected(rows.error());
  return std::move(*rows);
}

}  // namespace

void register_supplier_invoice_commands(CommandRegistry& r) {
  r.add("save_local_creditor_draft",
        store_command<SaveLocalCreditorDraftCommand>(kSupplierInvoices, naming_storage_cause(save_local_creditor_draft)));
  r.add("update_local_supplier_invoice_draft",
        store_command<UpdateLocalSupplierInvoiceDraftCommand>(kSupplierInvoices, naming_storage_cause(update_local_supplier_invoice_draft)));
  r.add("confirm_local_creditor_duplicate_override",
        store_command<ConfirmLocalCreditorDuplicateOverrideCommand>(kSupplierInvoices,
                                                                    naming_storage_cause(confirm_local_creditor_duplicate_override)));
  r.add("finalize_local_supplier_invoice",
        store_command<LocalCreditorDocumentActionCommand>(kSupplierInvoices, naming_storage_cause(finalize_local_supplier_invoice)));
  r.add("book_local_supplier_invoice_direct",
        store_command<BookLocalSupplierInvoiceDirectCommand>(kSupplierInvoices, naming_storage_cause(book_local_supplier_invoice_direct)));
  r.add("get_local_supplier_invoice_drafts",
        store_command<>(requirement::kReceiptsRead, naming_storage_cause(get_local_supplier_invoice_drafts)));
}

}  // namespace vt
