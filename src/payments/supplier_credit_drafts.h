// Supplier credit drafts: a creditor document of type 'supplier_credit' in
// status 'draft' with its local_supplier_credits row, either against the
// invoice behind an open item (supplier and credited document from the
// item) or standalone (supplier, coding account as its one line, a note).
// Nothing is posted and no open item changes; finalizing allocates and
// posts the credit.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "authorization/session.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/supplier_contacts.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct SupplierCreditResult {
  std::string supplier_credit_id;
  std::string tenant_id;
  std::string document_id;
  std::string supplier_id;
  std::int64_t total_minor = 0;
  CreditorDocumentType document_type = CreditorDocumentType::SupplierCredit;

  static constexpr auto decoding() {
    using decode::field;
    using R = SupplierCreditResult;
    return decode::record<R>("SupplierCreditResult", decode::UnknownKeys::Reject,
                             field("supplierCreditId", &R::supplier_credit_id), field("tenantId", &R::tenant_id),
                             field("documentId", &R::document_id), field("supplierId", &R::supplier_id),
                             field("totalMinor", &R::total_minor), field("documentType", &R::document_type));
  }
};

struct SupplierCreditDraftInput {
  SupplierReference supplier;
  std::string credit_number;
  std::string credit_date;
  std::optional<std::string> original_document_id;
  std::int64_t amount_minor = 0;
};

struct StandaloneSupplierCreditDraftInput {
  SupplierReference supplier;
  std::string credit_number;
  std::string credit_date;
  std::string coding_account_id;
  std::optional<std::string> note;
  std::int64_t amount_minor = 0;
};

// The credit of the tenant with its document's type; nothing when there is
// none. Failure: as it arose (also for an unknown document type).
Outcome<std::optional<SupplierCreditResult>> load_supplier_credit_with_type(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view supplier_credit_id);

// One transaction each; refusals in order: blank number, malformed date or
// amount below 1 (standalone: blank coding account) InvalidDoubleEntry; the
// date outside the open active year FiscalYearAssignmentRequired; the
// supplier not an active supplier CrossTenantReference; the credited
// document missing, of another supplier or reversed CrossTenantReference
// (standalone: the coding account of another tenant CrossTenantReference,
// not bookable AccountNotDirectlyBookable); store failures
// InvalidDoubleEntry.
Outcome<SupplierCreditResult> create_supplier_credit_draft(sql::Connection& db, const AccessContext& access,
                                                           const SupplierCreditDraftInput& input);
Outcome<SupplierCreditResult> create_standalone_supplier_credit_draft(sql::Connection& db, const AccessContext& access,
                                                                      const StandaloneSupplierCreditDraftInput& input);

// The book permission first; the credit against a document also needs a
// non-blank credited document (InvalidDoubleEntry).
Outcome<SupplierCreditResult> guarded_create_supplier_credit_draft(sql::Connection& db, const AccessContext& access,
                                                                   SupplierCreditDraftInput input);
Outcome<SupplierCreditResult> guarded_create_standalone_supplier_credit_draft(sql::Connection& db,
                                                                              const AccessContext& access,
                                                                              StandaloneSupplierCreditDraftInput input);

struct CreateLocalSupplierCreditDraftCommand {
  std::optional<std::string> open_item_id;
  std::optional<std::string> supplier_id;
  std::string credit_number;
  std::string credit_date;  // "YYYY-MM-DD"
  std::int64_t amount_minor = 0;
  std::optional<std::string> coding_account_id;
  std::optional<std::string> note;

  static constexpr auto decoding() {
    using decode::field;
    using C = CreateLocalSupplierCreditDraftCommand;
    return decode::record<C>("CreateLocalSupplierCreditDraftCommand", decode::UnknownKeys::Reject,
                             field("openItemId", &C::open_item_id), field("supplierId", &C::supplier_id),
                             field("creditNumber", &C::credit_number), field("creditDate", &C::credit_date),
                             field("amountMinor", &C::amount_minor), decode::optional_field("codingAccountId", &C::coding_account_id),
                             decode::optional_field("note", &C::note));
  }
};

// Cash-book tenants are refused first; then the form by the trimmed ids: an
// open item alone, or supplier and coding account; anything else
// AccountingReferenceInvalid.
Outcome<SupplierCreditResult> create_local_supplier_credit_draft(Session& session,
                                                                 CreateLocalSupplierCreditDraftCommand request);

}  // namespace vt
