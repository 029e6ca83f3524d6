// Creditor documents as the other subsystems read them: the document record
// the creditor commands answer, its posting header and lines, its audit
// trail, the fiscal-year test of its year and the one-document request.
//
// One table holds every kind of creditor document (supplier invoices and
// credits, private and direct expenses). None of these services opens a
// transaction; the `_tx` variants and the audit insert run inside the
// caller's, on the store's one connection under the store lock.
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
#include "creditor_records/creditor_inputs.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "database/store.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// Why a draft is written. A direct booking's draft lives only for the rest
// of its command: booked, or deleted again. Its creation carries the event
// creditor.direct_booking_started in the same transaction, so that a start
// after an interrupted booking finds the draft and undoes it.
enum class DraftOrigin { Saved, DirectBooking };
inline constexpr std::string_view kDirectBookingStartedEvent = "creditor.direct_booking_started";

// The kinds of creditor document. Exactly these stored texts load; any other
// `document_type` is refused (the column carries no check).
enum class CreditorDocumentType : std::uint8_t {
  DirectExpense,
  SupplierInvoice,
  SupplierCredit,
  PrivateExpense,
  Reimbursement,
};

// "direct_expense", "supplier_invoice", "supplier_credit", "private_expense", "reimbursement".
std::string_view creditor_document_type_text(CreditorDocumentType type);
// Exact, case-sensitive; nothing for any other text.
std::optional<CreditorDocumentType> creditor_document_type_from_text(std::string_view text);

}  // namespace vt

// A document type is written as its stored text.
template <>
struct vt::decode::Encoder<vt::CreditorDocumentType> {
  static nlohmann::ordered_json write(vt::CreditorDocumentType type) {
    return std::string(vt::creditor_document_type_text(type));
  }
};

namespace vt {

inline constexpr std::string_view kDocumentDraft = "draft";
inline constexpr std::string_view kDocumentPosted = "posted";
inline constexpr std::string_view kDocumentReversed = "reversed";

// A creditor document as the creditor commands answer it.
struct CreditorDocument {
  std::string document_id;
  std::string tenant_id;
  std::optional<std::string> supplier_id;  // none only for private expenses
  std::string invoice_number;
  std::int64_t total_minor = 0;
  CreditorDocumentType document_type = CreditorDocumentType::SupplierInvoice;
  std::string document_status;  // "draft", "posted", "reversed"
  std::string review_status;    // "not_reviewed", "in_review", "reviewed", "returned_for_correction"
  std::optional<std::string> reviewed_at;
  std::optional<std::string> reviewed_by;
  std::optional<std::string> review_comment;
  std::optional<std::string> archived_at;
  std::optional<std::string> archived_by;

  bool operator==(const CreditorDocument&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using D = CreditorDocument;
    return decode::record<D>(
        "CreditorDocument", decode::UnknownKeys::Reject, field("documentId", &D::document_id),
        field("tenantId", &D::tenant_id), field("supplierId", &D::supplier_id),
        field("invoiceNumber", &D::invoice_number), field("totalMinor", &D::total_minor),
        field("documentType", &D::document_type), field("documentStatus", &D::document_status),
        field("reviewStatus", &D::review_status), field("reviewedAt", &D::reviewed_at),
        field("reviewedBy", &D::reviewed_by), field("reviewComment", &D::review_comment),
        field("archivedAt", &D::archived_at), field("archivedBy", &D::archived_by));
  }
};

// The tenant's document, outside any transaction: the document, nothing when
// the tenant has none of that id, or the database's text (an unknown stored
// document type gives "Die Kreditorenaktion konnte nicht ausgeführt werden.").
Outcome<std::optional<CreditorDocument>> load_creditor_document(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view document_id);
// The same read inside the caller's transaction: no such document, a failed
// read or an unknown type give CrossTenantReference.
Outcome<CreditorDocument> load_creditor_document_tx(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view document_id);

// "read" (check_accounting_permission), then the tenant's document: the
// document, nothing when there is none, CrossTenantReference when the read
// fails. Opens no transaction.
Outcome<std::optional<CreditorDocument>> require_creditor_document_access(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          std::string_view document_id);

// One CHF creditor document as the posting cases read it.
struct CreditorPostingHeader {
  std::string fiscal_year_id;
  std::string supplier_id;  // empty when the column is NULL
  std::string invoice_date;
  std::optional<std::string> due_date;
  std::int64_t total_minor = 0;
  std::string document_status;
  std::string document_type;
  std::optional<std::string> clearing_account_id;
  std::optional<std::string> reversal_reason;
  std::optional<std::string> reversal_of_document_id;

  bool operator==(const CreditorPostingHeader&) const = default;
  // The stored columns but the supplier, in the order the header's query
  // selects them (the supplier last).
  static constexpr auto columns() {
    using H = CreditorPostingHeader;
    return sql::columns(&H::fiscal_year_id, &H::invoice_date, &H::due_date, &H::total_minor, &H::document_status,
                        &H::document_type, &H::clearing_account_id, &H::reversal_reason, &H::reversal_of_document_id);
  }
};

// The tenant's CHF document of that id; no row or any failure:
// CrossTenantReference. Reads only.
Outcome<CreditorPostingHeader> load_creditor_posting_header(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view document_id);

struct CreditorDocumentLine {
  std::string account_id;
  std::int64_t amount_minor = 0;

  bool operator==(const CreditorDocumentLine&) const = default;
  static constexpr auto columns() {
    return sql::columns(&CreditorDocumentLine::account_id, &CreditorDocumentLine::amount_minor);
  }
};

// The document's lines in `line_index` order (empty when it has none); any
// failure: InvalidDoubleEntry. Reads only.
Outcome<std::vector<CreditorDocumentLine>> load_creditor_document_lines(sql::Connection& db, std::string_view tenant_id,
                                                                        std::string_view document_id);

// The four texts that a cash-method credit reads of the document it offsets.
struct CashCreditOriginRow {
  std::string supplier_id;
  std::string document_type;
  std::string document_status;
  std::string fiscal_year_id;
  static constexpr auto columns() {
    return sql::columns(&CashCreditOriginRow::supplier_id, &CashCreditOriginRow::document_type,
                        &CashCreditOriginRow::document_status, &CashCreditOriginRow::fiscal_year_id);
  }
};

// Runs `statement` (which selects supplier_id, document_type,
// document_status and fiscal_year_id of the tenant's CHF document, with the
// tenant as ?1 and the document as ?2) and reads its one row by position.
// No row, a column that is not text or a failed step give nothing.
std::optional<CashCreditOriginRow> check_cash_credit_origin_row(sql::Statement& statement, std::string_view tenant_id,
                                                                std::string_view document_id);

// Inside the caller's transaction: the status of the fiscal year the document
// belongs to must be 'open'; any other status, no row or a failed read give
// AccountingPeriodClosed.
Outcome<void> load_creditor_document_fiscal_year_status(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view document_id);

// One row of `local_creditor_document_audit_events` with a new UUID v4,
// inside the caller's transaction. The caller passes the time text: creditor
// and expense code `unix_seconds_text`, the cash book its millisecond stamp.
// A failed insert: InvalidDoubleEntry.
Outcome<void> insert_creditor_audit_event(sql::Connection& db, std::string_view tenant_id,
                                          std::optional<std::string_view> document_id, std::string_view actor_id,
                                          std::string_view event_type, std::optional<std::string_view> details,
                                          std::string_view occurred_at);

// The document's lines in list order, `line_index` from 0, each with a new
// id, inside the caller's transaction. A failed insert: InvalidDoubleEntry.
Outcome<void> insert_creditor_document_lines(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view document_id,
                                             const std::vector<CreditorDocumentLineInput>& lines, std::string_view now);

// Every line of the document deleted, then the new ones inserted as above.
Outcome<void> replace_creditor_document_lines(sql::Connection& db, std::string_view tenant_id,
                                              std::string_view document_id,
                                              const std::vector<CreditorDocumentLineInput>& lines,
                                              std::string_view now);

// The one-document request of the creditor commands: {"documentId": …} or a
// one-element array; any other key refused.
struct LocalCreditorDocumentActionCommand {
  std::string document_id;
  static constexpr auto decoding() {
    return decode::record<LocalCreditorDocumentActionCommand>(
        "LocalCreditorDocumentActionCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &LocalCreditorDocumentActionCommand::document_id));
  }
};

}  // namespace vt
