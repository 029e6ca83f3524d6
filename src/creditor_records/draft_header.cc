#include "creditor_records/draft_header.h"

namespace vt {

using Kind = AccountingError;

Outcome<void> check_draft_author(const AccessContext& access, std::string_view created_by) {
  if (access.user_id != created_by && !has_accounting_permission(access, kPermissionReview))
    return std::unexpected(Kind::PermissionReviewRequired);
  return {};
}

Outcome<CreditorDraftHeader> check_changeable_creditor_draft(sql::Connection& db, const AccessContext& access,
                                                             std::string_view document_id, CreditorDocumentType type,
                                                             std::string_view year_id, bool refuse_open_item) {
  auto document = load_creditor_document_tx(db, access.tenant_id, document_id);
  if (!document) return std::unexpected(document.error());
  if (document->document_type != type) return std::unexpected(Kind::CrossTenantReference);
  if (document->document_status != kDocumentDraft) return std::unexpected(Kind::PostedDocumentNotDeletable);
  if (refuse_open_item) {
    auto open_item = sql::query_int64(
        db, "SELECT EXISTS(SELECT 1 FROM local_supplier_open_items WHERE tenant_id = ?1 AND document_id = ?2)",
        access.tenant_id, document_id);
    if (!open_item) return std::unexpected(Kind::InvalidDoubleEntry);
    if (*open_item != 0) return std::unexpected(Kind::PostedDocumentNotDeletable);
  }
  if (auto ok = load_creditor_document_fiscal_year_status(db, access.tenant_id, document_id); !ok)
    return std::unexpected(ok.error());
  auto st = db.prepare(
      "SELECT fiscal_year_id, created_by, supplier_id, invoice_number, duplicate_override_reason "
      "FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2");
  if (!st) return std::unexpected(Kind::CrossTenantReference);
  st->bind_all(access.tenant_id, document_id);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(Kind::CrossTenantReference);
  auto header = sql::read_row<CreditorDraftHeader>(*st);
  if (!header) return std::unexpected(Kind::CrossTenantReference);
  if (header->fiscal_year_id != year_id) return std::unexpected(Kind::FiscalYearAssignmentRequired);
  if (auto ok = check_draft_author(access, header->created_by); !ok) return std::unexpected(ok.error());
  return std::move(*header);
}

}  // namespace vt
