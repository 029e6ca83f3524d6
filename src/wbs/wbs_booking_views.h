// What stands open for WBS invoices and which accounts their bookings may
// use: the booking state of one document, the accounting worklist, the
// revenue accounts, the payment sources of the active year's method and its
// receivable account. Read only: no transaction, no audit row. Each begins
// with the read permission (PermissionReadRequired); the booking commands
// test their inputs again on their own.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/encode_text.h"
#include "shared/sqlite.h"
#include "wbs/wbs_bookings.h"

namespace vt {

struct WbsPostedInvoiceView {
  std::string sales_document_id;
  std::string accounting_method;
  std::int64_t amount_cents = 0;
  std::int64_t remaining_amount_cents = 0;  // not clamped: an overpaid invoice is negative
  static constexpr auto decoding() {
    using V = WbsPostedInvoiceView;
    return decode::record<V>("WbsPostedInvoiceView", decode::UnknownKeys::Reject,
                             decode::field("salesDocumentId", &V::sales_document_id),
                             decode::field("accountingMethod", &V::accounting_method),
                             decode::field("amountCents", &V::amount_cents),
                             decode::field("remainingAmountCents", &V::remaining_amount_cents));
  }
};

struct WbsPaymentObservationView {
  std::string wbs_status;
  std::optional<std::int64_t> candidate_amount_cents;
  std::optional<std::string> payment_date;
  std::string observation_kind;
  static constexpr auto decoding() {
    using V = WbsPaymentObservationView;
    return decode::record<V>("WbsPaymentObservationView", decode::UnknownKeys::Reject,
                             decode::field("wbsStatus", &V::wbs_status),
                             decode::field("candidateAmountCents", &V::candidate_amount_cents),
                             decode::field("paymentDate", &V::payment_date),
                             decode::field("observationKind", &V::observation_kind));
  }
};

struct WbsBookingState {
  std::optional<WbsRevenueDraftView> revenue_draft;
  std::optional<WbsPostedInvoiceView> posted_invoice;
  std::optional<WbsPaymentDraftView> payment_draft;
  std::optional<WbsPaymentObservationView> payment_observation;
  static constexpr auto decoding() {
    using V = WbsBookingState;
    return decode::record<V>("WbsBookingState", decode::UnknownKeys::Reject,
                             decode::field("revenueDraft", &V::revenue_draft),
                             decode::field("postedInvoice", &V::posted_invoice),
                             decode::field("paymentDraft", &V::payment_draft),
                             decode::field("paymentObservation", &V::payment_observation));
  }
};

struct WbsWorklistItem {
  std::string document_id;
  std::string document_number;
  std::string customer_name;
  std::optional<std::string> document_date;
  std::int64_t amount_cents = 0;
  std::string currency;
  std::string workflow_status;  // "needs_account", "revenue_draft" or "wbs_change_review"
  static constexpr auto decoding() {
    using V = WbsWorklistItem;
    return decode::record<V>("WbsWorklistItem", decode::UnknownKeys::Reject,
                             decode::field("documentId", &V::document_id),
                             decode::field("documentNumber", &V::document_number),
                             decode::field("customerName", &V::customer_name),
                             decode::field("documentDate", &V::document_date),
                             decode::field("amountCents", &V::amount_cents), decode::field("currency", &V::currency),
                             decode::field("workflowStatus", &V::workflow_status));
  }
  static constexpr auto columns() {
    using V = WbsWorklistItem;
    return sql::columns(&V::document_id, &V::document_number, &V::customer_name, &V::document_date, &V::amount_cents,
                        &V::currency, &V::workflow_status);
  }
};

struct WbsAccountOption {
  std::string account_id;
  std::string label;  // number, " – ", name
  std::string kind;
  static constexpr auto decoding() {
    using V = WbsAccountOption;
    return decode::record<V>("WbsAccountOption", decode::UnknownKeys::Reject,
                             decode::field("accountId", &V::account_id), decode::field("label", &V::label),
                             decode::field("kind", &V::kind));
  }
  static constexpr auto columns() { return sql::columns(&WbsAccountOption::account_id, &WbsAccountOption::label, &WbsAccountOption::kind); }
};

// The current revision's open revenue draft or posted invoice (with its open
// amount, the latest open payment draft and the latest observation of the
// revision), read in one read transaction of its own (the caller holds
// none). A blank id: UnsupportedAccountingOperation; no current revision:
// CrossTenantReference.
std::expected<WbsBookingState, AccountingError> load_wbs_booking_state(sql::Connection& db,
                                                                      const AccessContext& access,
                                                                      std::string_view document_id);

// The request of `get_local_wbs_booking_states`: exactly `documentIds`, the
// ids the income view shows.
struct LocalWbsDocumentHandlesCommand {
  std::vector<std::string> document_ids;
  static constexpr auto decoding() {
    return decode::record<LocalWbsDocumentHandlesCommand>(
        "LocalWbsDocumentHandlesCommand", decode::UnknownKeys::Reject,
        decode::field("documentIds", &LocalWbsDocumentHandlesCommand::document_ids));
  }
};

// The states of several documents, in the order of `document_ids`, each as
// load_wbs_booking_state answers it, all read in one read transaction. The
// first id that is blank or whose state cannot be read refuses the whole
// read with that refusal (a blank id is refused before anything is read).
std::expected<std::vector<WbsBookingState>, AccountingError> load_wbs_booking_states(
    sql::Connection& db, const AccessContext& access, const std::vector<std::string>& document_ids);

// The worklist's read of the current revisions in its order (the tenant as
// ?1); the document type, the sales documents and the historical marks it
// filters by are told apart as the rows come.
const char* wbs_accounting_worklist_statement();

// One worklist item as the statement's row holds it: the views last until
// the next item is handed on.
struct WbsWorklistRow {
  std::string_view document_id;
  std::string_view document_number;
  std::string_view customer_name;
  std::optional<std::string_view> document_date;
  std::int64_t amount_cents = 0;
  std::string_view currency;
  std::string_view workflow_status;
  WbsWorklistItem item() const;
};

// Current invoice revisions, not historical and not posted, that have no
// sales document or an open draft on it; newest document date first,
// undated last.
// Each item is handed to `visit` in the list's order as a view of the row
// (copy what is kept); `visit` answering false ends the list there.
std::expected<void, AccountingError> for_each_wbs_accounting_worklist_item(
    sql::Connection& db, const AccessContext& access, const std::function<bool(const WbsWorklistRow&)>& visit);
std::expected<std::vector<WbsWorklistItem>, AccountingError> list_wbs_accounting_worklist(sql::Connection& db,
                                                                                         const AccessContext& access);

std::expected<std::vector<WbsAccountOption>, AccountingError> list_wbs_revenue_accounts(sql::Connection& db,
                                                                                       const AccessContext& access);

// Cash book: exactly the year's default cash account. Otherwise every
// bookable account with a payment role in the active year, each once.
std::expected<std::vector<WbsAccountOption>, AccountingError> list_wbs_payment_sources(sql::Connection& db,
                                                                                      const AccessContext& access);

// Nothing unless the active year books by accrual; then its one receivable
// account (none or several: AccountingProfileConfigurationRequired).
std::expected<std::optional<WbsAccountOption>, AccountingError> load_wbs_receivable_account(
    sql::Connection& db, const AccessContext& access);

}  // namespace vt

// The worklist is answered as text written in one pass, as the document list is.
template <>
inline constexpr bool vt::decode::answer_written_in_one_pass<vt::WbsWorklistItem> = true;
