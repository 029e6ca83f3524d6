// Supplier invoices: drafts with their duplicate test and its justified
// override, the drafts list, finalizing by the accounting method of the
// active year (AC-02 or CA-02), and the one-step direct booking with receipts.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "fiscal_years/accounting_method_guards.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/creditor_inputs.h"
#include "creditor_records/supplier_contacts.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// The supplier invoice as the dialog sends it.
struct SaveCreditorDraftRequest {
  SupplierReference supplier;
  std::string invoice_number;
  std::string invoice_date;
  std::optional<std::string> due_date;
  std::int64_t total_minor = 0;
  std::vector<CreditorDocumentLineInput> lines;
  static constexpr auto decoding() {
    return decode::record<SaveCreditorDraftRequest>(
        "SaveCreditorDraftRequest", decode::UnknownKeys::Reject,
        decode::field("supplier", &SaveCreditorDraftRequest::supplier),
        decode::field("invoiceNumber", &SaveCreditorDraftRequest::invoice_number),
        decode::field("invoiceDate", &SaveCreditorDraftRequest::invoice_date),
        decode::field("dueDate", &SaveCreditorDraftRequest::due_date),
        decode::field("totalMinor", &SaveCreditorDraftRequest::total_minor),
        decode::field("lines", &SaveCreditorDraftRequest::lines));
  }
};

struct SaveLocalCreditorDraftCommand {
  SaveCreditorDraftRequest input;
  std::optional<std::string> planned_payment_date;
  static constexpr auto decoding() {
    return decode::record<SaveLocalCreditorDraftCommand>(
        "SaveLocalCreditorDraftCommand", decode::UnknownKeys::Reject,
        decode::field("input", &SaveLocalCreditorDraftCommand::input),
        decode::field("plannedPaymentDate", &SaveLocalCreditorDraftCommand::planned_payment_date));
  }
};

struct UpdateLocalSupplierInvoiceDraftCommand {
  std::string document_id;
  SaveCreditorDraftRequest input;
  std::optional<std::string> planned_payment_date;
  static constexpr auto decoding() {
    return decode::record<UpdateLocalSupplierInvoiceDraftCommand>(
        "UpdateLocalSupplierInvoiceDraftCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &UpdateLocalSupplierInvoiceDraftCommand::document_id),
        decode::field("input", &UpdateLocalSupplierInvoiceDraftCommand::input),
        decode::field("plannedPaymentDate", &UpdateLocalSupplierInvoiceDraftCommand::planned_payment_date));
  }
};

struct ConfirmLocalCreditorDuplicateOverrideCommand {
  SaveCreditorDraftRequest input;
  std::optional<std::string> planned_payment_date;
  std::string reason;
  static constexpr auto decoding() {
    return decode::record<ConfirmLocalCreditorDuplicateOverrideCommand>(
        "ConfirmLocalCreditorDuplicateOverrideCommand", decode::UnknownKeys::Reject,
        decode::field("input", &ConfirmLocalCreditorDuplicateOverrideCommand::input),
        decode::field("plannedPaymentDate", &ConfirmLocalCreditorDuplicateOverrideCommand::planned_payment_date),
        decode::field("reason", &ConfirmLocalCreditorDuplicateOverrideCommand::reason));
  }
};

struct BookLocalSupplierInvoiceDirectCommand {
  SaveCreditorDraftRequest input;
  std::optional<std::string> planned_payment_date;
  std::vector<DirectCreditorAttachmentInput> attachments;
  static constexpr auto decoding() {
    return decode::record<BookLocalSupplierInvoiceDirectCommand>(
        "BookLocalSupplierInvoiceDirectCommand", decode::UnknownKeys::Reject,
        decode::field("input", &BookLocalSupplierInvoiceDirectCommand::input),
        decode::field("plannedPaymentDate", &BookLocalSupplierInvoiceDirectCommand::planned_payment_date),
        decode::field("attachments", &BookLocalSupplierInvoiceDirectCommand::attachments));
  }
};

// "book", the input rules and the fiscal year of the invoice date, then one
// transaction: supplier, line accounts, the duplicate test (skipped with an
// override reason, which is stored), document, lines, audit. The new draft.
Outcome<CreditorDocument> create_supplier_invoice_draft(sql::Connection& db, const AccessContext& access,
                                                        const SaveCreditorDraftRequest& input,
                                                        const std::optional<std::string>& planned_payment_date,
                                                        const std::optional<std::string>& override_reason,
                                                        DraftOrigin origin = DraftOrigin::Saved);

// "book", the same input rules, then one transaction: the tenant's supplier
// invoice draft without an open item, of the open active year, changed by its
// creator or a reviewer; the duplicate test runs when supplier or number
// change and no override is stored.
Outcome<CreditorDocument> update_supplier_invoice_draft(sql::Connection& db, const AccessContext& access,
                                                        std::string_view document_id,
                                                        const SaveCreditorDraftRequest& input,
                                                        const std::optional<std::string>& planned_payment_date);

// Finalizes a supplier invoice draft by the active year's method: AC-02
// (accrual), CA-02 (cash); other methods are refused before anything is
// written. A German text on refusal.
Outcome<CreditorFinalizeResult> finalize_supplier_invoice(sql::Connection& db, const AccessContext& access,
                                                          std::string_view document_id);

// One draft of the supplier invoice drafts list.
struct SupplierInvoiceDraftRow {
  std::string document_id;
  std::string supplier_id;
  std::optional<std::string> supplier_display_name;
  std::string invoice_number;
  std::string invoice_date;
  std::optional<std::string> due_date;
  std::optional<std::string> planned_payment_date;
  std::int64_t total_minor = 0;
  std::vector<CreditorDocumentLineInput> lines;
  std::string review_status;
  std::optional<std::string> review_comment;
  std::optional<std::string> duplicate_override_reason;
  std::string created_by;
  // The stored columns, in the order the draft list selects them.
  static constexpr auto columns() {
    using R = SupplierInvoiceDraftRow;
    return sql::columns(&R::document_id, &R::supplier_id, &R::supplier_display_name, &R::invoice_number,
                        &R::invoice_date, &R::due_date, &R::planned_payment_date, &R::total_minor, &R::review_status,
                        &R::review_comment, &R::duplicate_override_reason, &R::created_by);
  }
  static constexpr auto decoding() {
    using decode::field;
    using R = SupplierInvoiceDraftRow;
    return decode::record<R>(
        "SupplierInvoiceDraftRow", decode::UnknownKeys::Reject, field("documentId", &R::document_id),
        field("supplierId", &R::supplier_id), field("supplierDisplayName", &R::supplier_display_name),
        field("invoiceNumber", &R::invoice_number), field("invoiceDate", &R::invoice_date),
        field("dueDate", &R::due_date), field("plannedPaymentDate", &R::planned_payment_date),
        field("totalMinor", &R::total_minor), field("lines", &R::lines), field("reviewStatus", &R::review_status),
        field("reviewComment", &R::review_comment), field("duplicateOverrideReason", &R::duplicate_override_reason),
        field("createdBy", &R::created_by));
  }
};

// The year's supplier invoice drafts without an open item, newest first.
Outcome<std::vector<SupplierInvoiceDraftRow>> list_supplier_invoice_drafts(sql::Connection& db,
                                                                           std::string_view tenant_id,
                                                                           std::string_view fiscal_year_id);

// The method of the active year for finalizing and direct booking: accrual,
// cash and income/expense pass; the cash book is refused before anything is
// written.
Outcome<AccountingMethodContext> supplier_invoice_method(sql::Connection& db, const AccessContext& access);
// Drafts are saved under every method but the cash book.
Outcome<void> supplier_invoice_draft_method(sql::Connection& db, const AccessContext& access);

}  // namespace vt
