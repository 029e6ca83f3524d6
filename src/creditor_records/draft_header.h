// The tests a change of a creditor draft makes on the stored draft before it
// writes anything: the same for supplier invoices and private and direct
// expenses, run inside the change's own transaction.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "creditor_records/creditor_documents.h"
#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// What a change reads of the stored draft.
struct CreditorDraftHeader {
  std::string fiscal_year_id;
  std::string created_by;
  std::optional<std::string> supplier_id;
  std::string invoice_number;
  std::optional<std::string> duplicate_override_reason;
  static constexpr auto columns() {
    return sql::columns(&CreditorDraftHeader::fiscal_year_id, &CreditorDraftHeader::created_by,
                        &CreditorDraftHeader::supplier_id, &CreditorDraftHeader::invoice_number,
                        &CreditorDraftHeader::duplicate_override_reason);
  }
};

// In this order: the tenant's document of `type` (else
// CrossTenantReference), still a draft (else PostedDocumentNotDeletable),
// without an open item when `refuse_open_item` (a cash-method invoice keeps
// its draft status once its open item exists), its fiscal year open to
// changes, assigned to `year_id` (else FiscalYearAssignmentRequired), and
// changed by its creator or a reviewer.
Outcome<CreditorDraftHeader> check_changeable_creditor_draft(sql::Connection& db, const AccessContext& access,
                                                             std::string_view document_id, CreditorDocumentType type,
                                                             std::string_view year_id, bool refuse_open_item);

// A draft is changed or deleted by its creator or by a user with the review
// permission (else PermissionReviewRequired).
Outcome<void> check_draft_author(const AccessContext& access, std::string_view created_by);

}  // namespace vt
