// Creditor drafts and finalized documents as lists, and the deletion of a
// draft together with the queuing of its receipts for clean-up.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "creditor_records/creditor_documents.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// "book" (PermissionBookRequired), then delete_creditor_draft.
Outcome<void> guarded_delete_creditor_draft(sql::Connection& db, const AccessContext& access,
                                            std::string_view document_id);

// In one transaction: the tenant's document (CrossTenantReference) must be a
// draft without an open item (a cash-method invoice stays a draft once it has
// one; PostedDocumentNotDeletable), not under legal hold
// (DocumentRetentionProtected), of an open fiscal year (AccountingPeriodClosed),
// and the user its creator or a holder of "review" (PermissionReviewRequired).
// A supplier-credit draft whose credit any allocation names is refused with
// PostedDocumentNotDeletable. Its 'staged' and 'ready' receipts are queued
// under one 'draft_deleted' clean-up request and set 'cleanup_pending'; a
// direct expense's draft payment without live allocations, the credit row,
// the lines and the document are deleted; audit "creditor.draft_deleted".
// The receipt files go afterwards (check_creditor_attachment_owner).
Outcome<void> delete_creditor_draft(sql::Connection& db, const AccessContext& access, std::string_view document_id);

struct CreditorDraftLine {
  std::string account_id;
  std::int64_t amount_minor = 0;
  static constexpr auto decoding() {
    using decode::field;
    using L = CreditorDraftLine;
    return decode::record<L>("CreditorDraftLine", decode::UnknownKeys::Reject, field("accountId", &L::account_id),
                             field("amountMinor", &L::amount_minor));
  }
};

// One draft of the drafts list.
struct CreditorDraftSummary {
  std::string document_id;
  std::string document_type;
  std::optional<std::string> supplier_id;
  std::optional<std::string> supplier_display_name;  // the snapshot, else the contact's name
  std::string reference;                             // the invoice number
  std::optional<std::string> description;
  std::optional<std::string> note;
  std::string document_date;
  std::int64_t total_minor = 0;
  std::optional<std::string> clearing_account_id;
  std::optional<std::string> payment_account_id;  // a direct expense's draft payment
  std::vector<CreditorDraftLine> lines;
  // The stored columns, in the order the draft list selects them.
  static constexpr auto columns() {
    using D = CreditorDraftSummary;
    return sql::columns(&D::document_id, &D::document_type, &D::supplier_id, &D::supplier_display_name,
                        &D::reference, &D::description, &D::note, &D::document_date, &D::total_minor,
                        &D::clearing_account_id, &D::payment_account_id);
  }
  static constexpr auto decoding() {
    using decode::field;
    using D = CreditorDraftSummary;
    return decode::record<D>(
        "CreditorDraftSummary", decode::UnknownKeys::Reject, field("documentId", &D::document_id),
        field("documentType", &D::document_type), field("supplierId", &D::supplier_id),
        field("supplierDisplayName", &D::supplier_display_name), field("reference", &D::reference),
        field("description", &D::description), field("note", &D::note), field("documentDate", &D::document_date),
        field("totalMinor", &D::total_minor), field("clearingAccountId", &D::clearing_account_id),
        field("paymentAccountId", &D::payment_account_id), field("lines", &D::lines));
  }
};

// The drafts of the fiscal year (drafts with an open item are finalized and
// not listed), newest document date first, then by id descending.
Outcome<std::vector<CreditorDraftSummary>> list_creditor_drafts(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view fiscal_year_id);

// A finalized document with at least one ready receipt.
struct FinalizedAttachmentOwner {
  std::string document_id;
  std::string title;          // "Lieferantenrechnung – R-100"
  std::string document_date;  // the invoice date
  std::string status;         // "posted" or "reversed"
  std::optional<std::string> archived_at;
  static constexpr auto decoding() {
    using decode::field;
    using O = FinalizedAttachmentOwner;
    return decode::record<O>("FinalizedAttachmentOwner", decode::UnknownKeys::Reject,
                             field("documentId", &O::document_id), field("title", &O::title),
                             field("documentDate", &O::document_date), field("status", &O::status),
                             field("archivedAt", &O::archived_at));
  }
};

// The label of the type, " – " and the invoice number, else the
// description, else "Beleg".
std::string creditor_document_title(std::string_view document_type, std::string_view invoice_number,
                                    std::string_view description);

// Posted and reversed documents of the fiscal year with a ready receipt,
// newest document date first; the database's text on failure.
Outcome<std::vector<FinalizedAttachmentOwner>> list_finalized_creditor_attachment_owners(
    sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id);

}  // namespace vt
