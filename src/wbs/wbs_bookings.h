// The local bookings of WBS invoices and their payments.
//
// A revenue draft splits the current revision's amount over revenue accounts
// and creates the revision's one local sales document ("booking_draft");
// finalizing it posts the invoice (WBS-AC-01 under the accrual method, no
// journal entry under the others) and marks document and draft "posted". A
// payment draft reserves part of a posted invoice's open amount; finalizing
// it books the payment by the method of the year its date lies in: WBS-AC-02
// (receivable cleared), WBS-CA-01 (revenue split over the invoice's lines),
// a cash-book receipt, or an income/expense revenue record. The direct
// bookings save and finalize in one call and remove their own draft again
// when the finalize refuses.
//
// Every writer takes its time stamp once, runs in one transaction and writes
// nothing when it refuses; refusals are AccountingError kinds. A document
// marked historical is refused by every save and finalize. Only unreversed
// payments count as booked wherever an open amount is computed.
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
#include "shared/sqlite.h"

namespace vt {

// ---- requests ----

struct WbsRevenueLineCommand {
  std::string account_id;
  std::int64_t amount_cents = 0;
  std::optional<std::string> text;
  static constexpr auto decoding() {
    return decode::record<WbsRevenueLineCommand>("WbsRevenueLineCommand", decode::UnknownKeys::Reject,
                                                 decode::field("accountId", &WbsRevenueLineCommand::account_id),
                                                 decode::field("amountCents", &WbsRevenueLineCommand::amount_cents),
                                                 decode::field("text", &WbsRevenueLineCommand::text));
  }
};

struct SaveLocalWbsRevenueDraftCommand {
  std::string wbs_document_id;
  std::string booking_date;
  std::vector<WbsRevenueLineCommand> lines;
  static constexpr auto decoding() {
    return decode::record<SaveLocalWbsRevenueDraftCommand>(
        "SaveLocalWbsRevenueDraftCommand", decode::UnknownKeys::Reject,
        decode::field("wbsDocumentId", &SaveLocalWbsRevenueDraftCommand::wbs_document_id),
        decode::field("bookingDate", &SaveLocalWbsRevenueDraftCommand::booking_date),
        decode::field("lines", &SaveLocalWbsRevenueDraftCommand::lines));
  }
};

struct LocalWbsRevenueDraftHandleCommand {
  std::string revenue_draft_id;
  static constexpr auto decoding() {
    return decode::record<LocalWbsRevenueDraftHandleCommand>(
        "LocalWbsRevenueDraftHandleCommand", decode::UnknownKeys::Reject,
        decode::field("revenueDraftId", &LocalWbsRevenueDraftHandleCommand::revenue_draft_id));
  }
};

struct SaveLocalWbsPaymentDraftCommand {
  std::string sales_document_id;
  std::string payment_date;
  std::int64_t amount_cents = 0;
  std::string payment_account_id;
  std::optional<std::string> reference;
  static constexpr auto decoding() {
    return decode::record<SaveLocalWbsPaymentDraftCommand>(
        "SaveLocalWbsPaymentDraftCommand", decode::UnknownKeys::Reject,
        decode::field("salesDocumentId", &SaveLocalWbsPaymentDraftCommand::sales_document_id),
        decode::field("paymentDate", &SaveLocalWbsPaymentDraftCommand::payment_date),
        decode::field("amountCents", &SaveLocalWbsPaymentDraftCommand::amount_cents),
        decode::field("paymentAccountId", &SaveLocalWbsPaymentDraftCommand::payment_account_id),
        decode::field("reference", &SaveLocalWbsPaymentDraftCommand::reference));
  }
};

struct LocalWbsPaymentDraftHandleCommand {
  std::string payment_draft_id;
  static constexpr auto decoding() {
    return decode::record<LocalWbsPaymentDraftHandleCommand>(
        "LocalWbsPaymentDraftHandleCommand", decode::UnknownKeys::Reject,
        decode::field("paymentDraftId", &LocalWbsPaymentDraftHandleCommand::payment_draft_id));
  }
};

// ---- answers ----

struct WbsRevenueDraftView {
  std::string revenue_draft_id;
  std::string sales_document_id;
  std::string wbs_document_id;
  std::int64_t amount_cents = 0;
  std::string currency;
  std::string draft_status;
  static constexpr auto decoding() {
    using V = WbsRevenueDraftView;
    return decode::record<V>("WbsRevenueDraftView", decode::UnknownKeys::Reject,
                             decode::field("revenueDraftId", &V::revenue_draft_id),
                             decode::field("salesDocumentId", &V::sales_document_id),
                             decode::field("wbsDocumentId", &V::wbs_document_id),
                             decode::field("amountCents", &V::amount_cents), decode::field("currency", &V::currency),
                             decode::field("draftStatus", &V::draft_status));
  }
};

struct WbsPaymentDraftView {
  std::string payment_draft_id;
  std::string sales_document_id;
  std::int64_t amount_cents = 0;
  std::string payment_date;
  std::string payment_account_id;
  std::string draft_status;
  static constexpr auto decoding() {
    using V = WbsPaymentDraftView;
    return decode::record<V>("WbsPaymentDraftView", decode::UnknownKeys::Reject,
                             decode::field("paymentDraftId", &V::payment_draft_id),
                             decode::field("salesDocumentId", &V::sales_document_id),
                             decode::field("amountCents", &V::amount_cents),
                             decode::field("paymentDate", &V::payment_date),
                             decode::field("paymentAccountId", &V::payment_account_id),
                             decode::field("draftStatus", &V::draft_status));
  }
};

struct WbsRevenueBookingResult {
  std::string revenue_draft_id;
  std::string sales_document_id;
  std::string accounting_method;
  std::int64_t amount_cents = 0;
  std::int64_t remaining_amount_cents = 0;
  std::optional<std::string> journal_entry_id;
  static constexpr auto decoding() {
    using V = WbsRevenueBookingResult;
    return decode::record<V>("WbsRevenueBookingResult", decode::UnknownKeys::Reject,
                             decode::field("revenueDraftId", &V::revenue_draft_id),
                             decode::field("salesDocumentId", &V::sales_document_id),
                             decode::field("accountingMethod", &V::accounting_method),
                             decode::field("amountCents", &V::amount_cents),
                             decode::field("remainingAmountCents", &V::remaining_amount_cents),
                             decode::field("journalEntryId", &V::journal_entry_id));
  }
};

struct WbsPaymentBookingResult {
  std::string payment_draft_id;
  std::string payment_id;
  std::string sales_document_id;
  std::string accounting_method;
  std::int64_t amount_cents = 0;
  std::int64_t remaining_amount_cents = 0;
  std::optional<std::string> journal_entry_id;
  static constexpr auto decoding() {
    using V = WbsPaymentBookingResult;
    return decode::record<V>("WbsPaymentBookingResult", decode::UnknownKeys::Reject,
                             decode::field("paymentDraftId", &V::payment_draft_id),
                             decode::field("paymentId", &V::payment_id),
                             decode::field("salesDocumentId", &V::sales_document_id),
                             decode::field("accountingMethod", &V::accounting_method),
                             decode::field("amountCents", &V::amount_cents),
                             decode::field("remainingAmountCents", &V::remaining_amount_cents),
                             decode::field("journalEntryId", &V::journal_entry_id));
  }
};

// ---- revenue ----

// The split of a current invoice revision: creates its sales document, the
// draft and its lines, or gives the revision's open draft unchanged (the
// request's date and lines are then not applied and no audit row written).
std::expected<WbsRevenueDraftView, AccountingError> save_wbs_revenue_draft(
    sql::Connection& db, const AccessContext& access, std::string_view wbs_document_id,
    std::string_view booking_date, const std::vector<WbsRevenueLineCommand>& lines);

// Posts an open draft whose revision is still current. A document is booked
// once at a time: another posted sales document of the same WBS document, or
// an invoice link of the sales document whose entry still stands, refuses
// the booking with InvalidDoubleEntry. A draft reopened by a reversal is
// posted again: the reversed entry gives up its invoice link (kept under
// the kind "wbs_sales_document_reversed") and the new entry carries it.
std::expected<WbsRevenueBookingResult, AccountingError> finalize_wbs_revenue_draft(sql::Connection& db,
                                                                                  const AccessContext& access,
                                                                                  std::string_view revenue_draft_id);

// Save and finalize in one call; a refused finalize removes what the save
// wrote. An open draft of the document's current revision (left by a
// booking interrupted between its two steps, or reopened by a reversal) is
// booked instead, with the request's date and split, in one transaction
// that a refusal rolls back; an open draft of an earlier revision (which can
// be posted no more) is left as it is.
std::expected<WbsRevenueBookingResult, AccountingError> book_wbs_revenue_direct(
    sql::Connection& db, const AccessContext& access, std::string_view wbs_document_id,
    std::string_view booking_date, const std::vector<WbsRevenueLineCommand>& lines);

// The text of a revenue booking of `wbs_document_id` refused without a text
// of its own (InvalidDoubleEntry) when the cause is the document's amount:
// its current invoice revision holds none the books take (the WBS total was
// missing, unreadable or beyond the bound of an amount when it was
// imported). Nothing for any other cause.
inline constexpr std::string_view kWbsAmountNotBookableText =
    "Der Betrag dieses WBS-Dokuments fehlt oder liegt ausserhalb des zulässigen Bereichs (höchstens CHF "
    "10'000'000'000'000.00). Das Dokument kann so nicht gebucht werden.";
std::optional<std::string_view> wbs_amount_refusal_text(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view wbs_document_id, AccountingError error);

// The sum of positive line amounts whose accounts are bookable revenue
// accounts of the tenant, in order: a line of 0 or below or an overflow
// InvalidDoubleEntry, an account that fails AccountNotDirectlyBookable.
std::expected<std::int64_t, AccountingError> sum_wbs_revenue_lines(sql::Connection& db, std::string_view tenant_id,
                                                                   const std::vector<std::string>& account_ids,
                                                                   const std::vector<std::int64_t>& amounts);

// ---- payments ----

std::expected<WbsPaymentDraftView, AccountingError> save_wbs_payment_draft(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          const SaveLocalWbsPaymentDraftCommand& request);

std::expected<WbsPaymentBookingResult, AccountingError> finalize_wbs_payment_draft(sql::Connection& db,
                                                                                  const AccessContext& access,
                                                                                  std::string_view payment_draft_id);

// Gives up an open payment draft (one that can no longer be booked as it
// stands, or was saved by mistake): it is marked 'discarded', so it reserves
// nothing of the invoice's open amount any more, leaves the booking state
// and no longer holds up the year-end close. The row and its creation audit
// row stay; the discard writes "wbs_payment_draft_discarded". Refusals: the
// book right; no draft of the tenant (CrossTenantReference); a draft no
// longer open (its text below); a failed statement (InvalidDoubleEntry).
std::expected<WbsPaymentDraftView, Failure> discard_wbs_payment_draft(sql::Connection& db, const AccessContext& access,
                                                                      std::string_view payment_draft_id);
inline constexpr std::string_view kWbsPaymentDraftNotOpenText =
    "Dieser Zahlungsentwurf ist nicht mehr offen: Er wurde bereits gebucht oder verworfen.";

// Refused while the sales document has an open payment draft, unless it is
// the one open draft and holds exactly this payment (left by a booking
// interrupted between its two steps): that draft is then posted. A refused
// finalize of the call's own draft removes it and its creation audit row
// again.
std::expected<WbsPaymentBookingResult, AccountingError> book_wbs_payment_direct(
    sql::Connection& db, const AccessContext& access, const SaveLocalWbsPaymentDraftCommand& request);

// The payment's share of each revenue line (`line_index` order): the
// rounded-down proportion of the running line total minus that of the total
// before it; the last line takes the rest, so the shares add up to the
// payment. Refused (nothing) unless there is a line, every line is at least
// 1, the lines add up to the total and 0 < payment <= total, and on any
// overflow.
std::optional<std::vector<std::int64_t>> split_wbs_payment_over_revenue_lines(const std::vector<std::int64_t>& lines,
                                                                              std::int64_t total,
                                                                              std::int64_t payment);

}  // namespace vt
