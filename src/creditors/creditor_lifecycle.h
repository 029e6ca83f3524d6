// The life of a finalized creditor document: its review status, its
// archiving, its reversal under the accrual and the cash method, the list of
// documents that can be reversed, the document's detail record and what rests
// on the document.
//
// Each service takes the store's one connection under the store lock and
// runs its change in one transaction of its own, with one audit row.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "creditor_records/creditor_documents.h"
#include "creditors/creditor_settlements.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct SetLocalCreditorReviewStatusCommand {
  std::string document_id;
  std::string review_status;
  std::optional<std::string> review_comment;
  static constexpr auto decoding() {
    using decode::field;
    using C = SetLocalCreditorReviewStatusCommand;
    return decode::record<C>("SetLocalCreditorReviewStatusCommand", decode::UnknownKeys::Reject,
                             field("documentId", &C::document_id), field("reviewStatus", &C::review_status),
                             field("reviewComment", &C::review_comment));
  }
};

struct ReverseLocalCreditorDocumentCommand {
  std::string document_id;
  std::string reason;
  static constexpr auto decoding() {
    using decode::field;
    using C = ReverseLocalCreditorDocumentCommand;
    return decode::record<C>("ReverseLocalCreditorDocumentCommand", decode::UnknownKeys::Reject,
                             field("documentId", &C::document_id), field("reason", &C::reason));
  }
};

// "review" (PermissionReviewRequired); the status one of "not_reviewed",
// "in_review", "reviewed", "returned_for_correction" (else
// InvalidDoubleEntry); the tenant's document (CrossTenantReference). Sets the
// status, who and when, the trimmed comment or NULL; audit
// "creditor.review_status_set" with the status.
Outcome<CreditorDocument> set_creditor_review_status(sql::Connection& db, const AccessContext& access,
                                                     const SetLocalCreditorReviewStatusCommand& request);

// Why the document may not be archived now, or nothing when it may: only a
// posted or reversed document, or a draft with an open item (a cash-method
// invoice stays a draft once finalized), and, unless reversed, none with money
// still open on its open item or its settlement. Runs in the caller's
// transaction or outside one.
Outcome<std::optional<AccountingError>> creditor_archive_block(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view document_id, std::string_view status);

// "book"; the archive test above (DocumentArchiveNotAllowed); archive time
// and actor set once; audit "creditor.document_archived".
Outcome<CreditorDocument> archive_creditor_document(sql::Connection& db, const AccessContext& access,
                                                    std::string_view document_id);

// The reversal in the document's own fiscal year, which must be open, by
// that year's method, in one transaction; a counter-entry lands in its
// entry's year, dated today held within it (counter_booking_day). Accrual
// and cash: a supplier invoice (the
// AC-02 counter-entry, or the CA-02 invoice without an entry) while no live
// payment or credit rests on its open item; a direct expense with its
// counter-entry and its payment; a private expense without live
// reimbursements; a supplier credit without live refunds, whose live
// allocations are voided. Under income/expense the method's own reversal
// of the document's record. Errors are the texts the user sees.
Outcome<void> reverse_creditor_document(sql::Connection& db, const AccessContext& access,
                                        const ReverseLocalCreditorDocumentCommand& request);

struct CreditorReversalTarget {
  std::string document_id;
  std::string document_type;
  std::string document_status;
  std::string title;
  std::string document_date;
  std::int64_t total_minor = 0;
  std::optional<std::string> supplier_display_name;
  static constexpr auto decoding() {
    using decode::field;
    using T = CreditorReversalTarget;
    return decode::record<T>("CreditorReversalTarget", decode::UnknownKeys::Reject,
                             field("documentId", &T::document_id), field("documentType", &T::document_type),
                             field("documentStatus", &T::document_status), field("title", &T::title),
                             field("documentDate", &T::document_date), field("totalMinor", &T::total_minor),
                             field("supplierDisplayName", &T::supplier_display_name));
  }
};

// "read"; the active year's documents whose reversal checks pass, newest
// document date first. Empty unless the year keeps accrual or cash books.
Outcome<std::vector<CreditorReversalTarget>> list_creditor_reversal_targets(sql::Connection& db,
                                                                            const AccessContext& access,
                                                                            std::string_view fiscal_year_id);

// One reversed creditor document of the active year, as the worklist names
// it beside the live lists, which leave reversed private expenses and
// supplier credits out.
struct ReversedCreditorDocument {
  std::string document_id;
  std::string document_type;
  std::string reference;  // the invoice, credit or expense number as captured
  std::optional<std::string> description;
  std::string document_date;
  std::int64_t total_minor = 0;
  std::optional<std::string> supplier_display_name;
  std::optional<std::string> supplier_credit_id;  // a supplier credit's own id
  std::optional<std::string> reversal_reason;
  std::optional<std::string> archived_at;
  static constexpr auto decoding() {
    using decode::field;
    using T = ReversedCreditorDocument;
    return decode::record<T>("ReversedCreditorDocument", decode::UnknownKeys::Reject,
                             field("documentId", &T::document_id), field("documentType", &T::document_type),
                             field("reference", &T::reference), field("description", &T::description),
                             field("documentDate", &T::document_date), field("totalMinor", &T::total_minor),
                             field("supplierDisplayName", &T::supplier_display_name),
                             field("supplierCreditId", &T::supplier_credit_id),
                             field("reversalReason", &T::reversal_reason), field("archivedAt", &T::archived_at));
  }
  static constexpr auto columns() {
    using T = ReversedCreditorDocument;
    return sql::columns(&T::document_id, &T::document_type, &T::reference, &T::description, &T::document_date,
                        &T::total_minor, &T::supplier_display_name, &T::supplier_credit_id, &T::reversal_reason,
                        &T::archived_at);
  }
};

// "read"; the active year's reversed creditor documents of every type,
// newest document date first, then by id descending. Reads nothing else, so
// a reversed document stays listed whatever its payments did.
Outcome<std::vector<ReversedCreditorDocument>> list_reversed_creditor_documents(sql::Connection& db,
                                                                                const AccessContext& access,
                                                                                std::string_view fiscal_year_id);

struct CreditorDetailLine {
  std::string account_id;
  std::optional<std::string> account_number;
  std::optional<std::string> account_name;
  std::int64_t amount_minor = 0;
  static constexpr auto decoding() {
    using decode::field;
    using L = CreditorDetailLine;
    return decode::record<L>("CreditorDetailLine", decode::UnknownKeys::Reject, field("accountId", &L::account_id),
                             field("accountNumber", &L::account_number), field("accountName", &L::account_name),
                             field("amountMinor", &L::amount_minor));
  }
};

// What the details dialog shows and offers besides the document record.
struct CreditorDetailFields {
  std::string document_date;
  std::optional<std::string> due_date;
  std::optional<std::string> planned_payment_date;
  std::optional<std::string> description;
  std::optional<std::string> note;
  std::optional<std::string> supplier_display_name;
  std::optional<std::string> clearing_account_id;
  std::vector<CreditorDetailLine> lines;
  std::optional<std::string> open_item_id;
  std::optional<std::int64_t> open_minor;
  std::vector<std::string> journal_entry_ids;
  std::optional<std::string> duplicate_override_reason;
  std::optional<std::string> reversal_reason;
  bool can_archive = false;
  std::optional<std::string> archive_block_reason;
  bool can_reverse = false;
  static constexpr auto decoding() {
    using decode::field;
    using F = CreditorDetailFields;
    return decode::record<F>(
        "CreditorDetailFields", decode::UnknownKeys::Reject, field("documentDate", &F::document_date),
        field("dueDate", &F::due_date), field("plannedPaymentDate", &F::planned_payment_date),
        field("description", &F::description), field("note", &F::note),
        field("supplierDisplayName", &F::supplier_display_name), field("clearingAccountId", &F::clearing_account_id),
        field("lines", &F::lines), field("openItemId", &F::open_item_id), field("openMinor", &F::open_minor),
        field("journalEntryIds", &F::journal_entry_ids),
        field("duplicateOverrideReason", &F::duplicate_override_reason),
        field("reversalReason", &F::reversal_reason), field("canArchive", &F::can_archive),
        field("archiveBlockReason", &F::archive_block_reason), field("canReverse", &F::can_reverse));
  }
};

// The document record's keys, then the detail's.
struct CreditorDocumentDetail {
  CreditorDocument document;
  CreditorDetailFields fields;
};

// "read" then the tenant's document (CrossTenantReference when none).
Outcome<CreditorDocumentDetail> get_creditor_document_detail(sql::Connection& db, const AccessContext& access,
                                                             std::string_view document_id);

// What the details dialog reads beside the detail: what rests on the
// document (creditors/creditor_settlements.h), so that a payment blocking
// its reversal can be reversed first, and why a document that is not
// reversed cannot be reversed now (the refusal the reversal would give,
// told for the details; null when it can, and for a reversed document).
struct CreditorDocumentSettlements {
  std::vector<CreditorSettlement> settlements;
  std::optional<std::string> reversal_block_reason;
  static constexpr auto decoding() {
    using decode::field;
    using S = CreditorDocumentSettlements;
    return decode::record<S>("CreditorDocumentSettlements", decode::UnknownKeys::Reject,
                             field("settlements", &S::settlements),
                             field("reversalBlockReason", &S::reversal_block_reason));
  }
};

// "read" then the tenant's document (CrossTenantReference when none), as
// the detail; only reads.
Outcome<CreditorDocumentSettlements> get_creditor_document_settlements(sql::Connection& db,
                                                                       const AccessContext& access,
                                                                       std::string_view document_id);

}  // namespace vt

template <>
struct vt::decode::Encoder<vt::CreditorDocumentDetail> {
  static nlohmann::ordered_json write(const vt::CreditorDocumentDetail& detail);
};
