#include "wbs/wbs_commands.h"

#include "commands/store_command.h"
#include "journal/journal_arguments.h"
#include "shared/json_text.h"
#include "wbs/wbs_api.h"
#include "wbs/wbs_booking_views.h"
#include "wbs/wbs_bookings.h"
#include "wbs/wbs_connection.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_documents.h"
#include "wbs/wbs_historical.h"
#include "wbs/wbs_invoice_reversal.h"
#include "wbs/wbs_observations.h"
#include "wbs/wbs_sync.h"
#include "wbs/wbs_types.h"

namespace vt {

namespace {

constexpr Requirement kReversal =
    requirement::kTenantRead.permission(PermissionRule::Book, kReversalNotAllowedText).named("reversal");

// The WBS access guard: the accounting read rule (read or review).
constexpr const Requirement& kWbsAccess = requirement::kAccountingRead;
// Saving a connection: the guard, then review itself.
constexpr const Requirement& kWbsConnectionSave = requirement::kAccountingReview;

Outcome<WbsInvoiceReversalDependencies> get_local_wbs_invoice_reversal_dependencies(Session& session,
                                                                                    LocalJournalActionInput request) {
  auto ids = list_wbs_invoice_payment_entries(session.db(), session.tenant_id(), request.entry_id);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return WbsInvoiceReversalDependencies{std::move(*ids)};
}

Outcome<WbsConnectionStatus> save_local_wbs_connection(Session& session, SaveLocalWbsConnectionCommand request) {
  // The decoded texts go into wiped buffers at once; blanks are refused
  // before any request.
  auto credentials = build_wbs_credentials(request.company_id, request.app_key, request.app_secret, request.username,
                                           request.password);
  for (std::string* field :
       {&request.company_id, &request.app_key, &request.app_secret, &request.username, &request.password}) {
    wipe_string(*field);
  }
  if (!credentials) return std::unexpected(Failure::refused(kWbsFieldsIncompleteText));
  auto client = build_wbs_client();
  if (!client) return std::unexpected(Failure::refused(kWbsLocalStorageFailedText));
  auto saved = save_wbs_credentials(session.db(), session.tenant_id(), session.user_id(), *client,
                                    std::move(*credentials));
  if (!saved) return std::unexpected(Failure::refused(wbs_error_user_text(saved.error())));
  auto status = load_wbs_connection_status(session.db(), session.tenant_id());
  if (!status) return std::unexpected(Failure::refused(kWbsStatusUnavailableText));
  return std::move(*status);
}

Outcome<WbsConnectionStatus> get_local_wbs_connection_status(Session& session) {
  auto status = load_wbs_connection_status(session.db(), session.tenant_id());
  if (!status) return std::unexpected(Failure::refused(kWbsStatusUnavailableText));
  return std::move(*status);
}

Outcome<WbsSyncResult> sync_local_wbs_documents(Session& session, SyncLocalWbsDocumentsCommand request) {
  auto client = build_wbs_client();
  if (!client) return std::unexpected(Failure::refused(kWbsLocalStorageFailedText));
  auto result = run_wbs_sync(session.db(), *client, session.user_id(), session.tenant_id(), request.restart);
  if (!result) return std::unexpected(Failure::refused(wbs_error_user_text(result.error())));
  return *result;
}

Outcome<std::vector<WbsDocumentSummary>> get_local_wbs_documents(Session& session) {
  auto list = list_wbs_documents(session.db(), session.tenant_id());
  if (!list) return std::unexpected(Failure::refused(kWbsDocumentsUnavailableText));
  return std::move(*list);
}

Outcome<WbsDocumentDetail> get_local_wbs_document_detail(Session& session, LocalWbsDocumentHandleCommand request) {
  auto detail = load_wbs_document_detail(session.db(), session.tenant_id(), request.document_id);
  if (!detail) return std::unexpected(Failure::refused(kWbsDocumentDetailUnavailableText));
  if (!*detail) return std::unexpected(Failure::refused(kWbsDocumentMissingText));
  return std::move(**detail);
}

Outcome<std::monostate> set_local_wbs_document_historical(Session& session, SetLocalWbsDocumentHistoryCommand request) {
  if (auto allowed = check_accounting_permission(session.access, "book"); !allowed) {
    return std::unexpected(allowed.error());
  }
  auto done = set_wbs_document_historical(session.db(), session.access, request.document_id, request.historical);
  if (!done) return std::unexpected(done.error());
  return std::monostate{};
}

Outcome<WbsHistoricalMarkResult> mark_local_wbs_invoices_before_active_fiscal_year_historical(Session& session) {
  if (auto allowed = check_accounting_permission(session.access, "book"); !allowed) {
    return std::unexpected(allowed.error());
  }
  auto count = mark_wbs_invoices_historical(session.db(), session.access);
  if (!count) return std::unexpected(count.error());
  return WbsHistoricalMarkResult{*count};
}

Outcome<std::vector<LocalJournalEntry>> reverse_local_wbs_invoice_and_payments(Session& session,
                                                                              ReverseLocalJournalInput request) {
  auto reversed = reverse_wbs_invoice_and_payments(session.db(), session.access, request.entry_id, request.reason);
  if (!reversed) return std::unexpected(std::move(reversed.error()));
  return std::move(*reversed);
}

// The reads test the read permission in their domain functions.
Outcome<WbsBookingState> get_local_wbs_booking_state(Session& session, LocalWbsDocumentHandleCommand request) {
  auto state = load_wbs_booking_state(session.db(), session.access, request.document_id);
  if (!state) return std::unexpected(state.error());
  return std::move(*state);
}

// The income view's read: every state it shows in one call.
Outcome<std::vector<WbsBookingState>> get_local_wbs_booking_states(Session& session,
                                                                   LocalWbsDocumentHandlesCommand request) {
  auto states = load_wbs_booking_states(session.db(), session.access, request.document_ids);
  if (!states) return std::unexpected(states.error());
  return std::move(*states);
}

namespace {

// One worklist item as the record's declaration writes it (its keys in
// their order, an undated item's date null), its keys written once here
// instead of escaped for every row. False when a text is not UTF-8.
bool append_worklist_item(std::string& out, const WbsWorklistRow& item) {
  using json_text::append_string;
  using namespace std::string_view_literals;
  out.append(R"({"documentId":)"sv);
  if (!append_string(out, item.document_id)) return false;
  out.append(R"(,"documentNumber":)"sv);
  if (!append_string(out, item.document_number)) return false;
  out.append(R"(,"customerName":)"sv);
  if (!append_string(out, item.customer_name)) return false;
  out.append(R"(,"documentDate":)"sv);
  if (!item.document_date) out.append("null"sv);
  else if (!append_string(out, *item.document_date)) return false;
  out.append(R"(,"amountCents":)"sv);
  json_text::append_integer(out, item.amount_cents);
  out.append(R"(,"currency":)"sv);
  if (!append_string(out, item.currency)) return false;
  out.append(R"(,"workflowStatus":)"sv);
  if (!append_string(out, item.workflow_status)) return false;
  out.push_back('}');
  return true;
}

}  // namespace

// The worklist's text written row by row as the statement steps, the same
// bytes the list of records gives, without holding the records. Should a
// text be refused, the list of records carries it to the writer's error.
Outcome<Json> get_local_wbs_accounting_worklist(Session& session) {
  detail::AnswerPieces pieces;
  pieces.scratch.push_back('[');
  bool first = true, written = true;
  auto listed = for_each_wbs_accounting_worklist_item(session.db(), session.access, [&](const WbsWorklistRow& item) {
    if (!first) pieces.scratch.push_back(',');
    first = false;
    written = append_worklist_item(pieces.scratch, item);
    pieces.cut_when_full();
    return written;
  });
  if (!listed) return std::unexpected(listed.error());
  if (!written) {
    auto list = list_wbs_accounting_worklist(session.db(), session.access);
    if (!list) return std::unexpected(list.error());
    return decode::Encoder<std::vector<WbsWorklistItem>>::write(*list);
  }
  pieces.scratch.push_back(']');
  return pieces.finish();
}

Outcome<std::vector<WbsAccountOption>> get_local_wbs_revenue_accounts(Session& session) {
  auto list = list_wbs_revenue_accounts(session.db(), session.access);
  if (!list) return std::unexpected(list.error());
  return std::move(*list);
}

Outcome<std::vector<WbsAccountOption>> get_local_wbs_payment_sources(Session& session) {
  auto list = list_wbs_payment_sources(session.db(), session.access);
  if (!list) return std::unexpected(list.error());
  return std::move(*list);
}

Outcome<std::optional<WbsAccountOption>> get_local_wbs_receivable_account(Session& session) {
  auto option = load_wbs_receivable_account(session.db(), session.access);
  if (!option) return std::unexpected(option.error());
  return std::move(*option);
}

// The writers: the book permission in the body, then the domain function
// (which tests it again, for the direct bookings' sake).
template <class Result, class Call>
Outcome<Result> booking(Session& session, Call call) {
  if (auto allowed = check_accounting_permission(session.access, "book"); !allowed) {
    return std::unexpected(allowed.error());
  }
  auto result = call();
  if (!result) return std::unexpected(result.error());
  return std::move(*result);
}

// A revision that WBS changed after its invoice was booked is booked only
// once that booking is reversed; the refusal of its booking says so.
constexpr const char* kChangedAfterBookingText =
    "Diese WBS-Rechnung ist bereits lokal gebucht; WBS hat sie seither geändert. Die geänderte Fassung kann erst "
    "gebucht werden, wenn die bisherige Buchung storniert ist: Buchung unter «Buchhaltung» im Journal öffnen und "
    "«Storno buchen» wählen, danach die Rechnung hier neu buchen.";

// Whether the document (by its id, or by the revenue draft's sales
// document) has a posted sales document of another revision than its
// current one. A failed read counts as no.
bool booked_on_earlier_revision(Session& session, std::optional<std::string_view> wbs_document_id,
                                std::optional<std::string_view> revenue_draft_id) {
  std::string id;
  if (wbs_document_id) {
    id = std::string(wbs_trim(*wbs_document_id));
  } else if (revenue_draft_id) {
    auto found = sql::query_optional_text(session.db(),
                                          "SELECT s.wbs_document_id FROM local_wbs_revenue_drafts d "
                                          "JOIN local_wbs_sales_documents s ON s.tenant_id = d.tenant_id "
                                          "AND s.sales_document_id = d.sales_document_id "
                                          "WHERE d.tenant_id = ?1 AND d.revenue_draft_id = ?2",
                                          session.tenant_id(), *revenue_draft_id);
    if (!found || !*found) return false;
    id = std::move(**found);
  }
  if (id.empty()) return false;
  static const std::string kCurrentHash = wbs_current_revision_select("r.content_sha256");
  auto current = sql::query_optional_text(session.db(), kCurrentHash, session.tenant_id(), id);
  if (!current || !*current) return false;
  auto booked = sql::query_int64(session.db(),
                                 "SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents WHERE tenant_id = ?1 "
                                 "AND wbs_document_id = ?2 AND lifecycle_status = 'posted' AND content_sha256 <> ?3)",
                                 session.tenant_id(), id, **current);
  return booked && *booked != 0;
}

// A revenue booking's refusal: the road after a change by WBS in place of
// the general refusal, which names no reason.
template <class Result>
Outcome<Result> revenue_refusal(Session& session, Outcome<Result> result,
                                std::optional<std::string_view> wbs_document_id,
                                std::optional<std::string_view> revenue_draft_id) {
  if (result || result.error().accounting != AccountingError::InvalidDoubleEntry) return result;
  if (booked_on_earlier_revision(session, wbs_document_id, revenue_draft_id))
    return std::unexpected(Failure::refused(kChangedAfterBookingText));
  return result;
}

// A revenue booking refused for the document's amount names it.
template <class Result>
Outcome<Result> naming_wbs_amount(Session& session, std::string_view wbs_document_id, Outcome<Result> result) {
  if (result || !result.error().accounting) return result;
  if (auto text = wbs_amount_refusal_text(session.db(), session.access.tenant_id, wbs_document_id,
                                          *result.error().accounting))
    return std::unexpected(Failure(*text));
  return result;
}

Outcome<WbsRevenueDraftView> save_local_wbs_revenue_draft(Session& session, SaveLocalWbsRevenueDraftCommand request) {
  return naming_wbs_amount(session, request.wbs_document_id, booking<WbsRevenueDraftView>(session, [&] {
    return save_wbs_revenue_draft(session.db(), session.access, request.wbs_document_id, request.booking_date,
                                  request.lines);
  }));
}

Outcome<WbsRevenueBookingResult> finalize_local_wbs_revenue_draft(Session& session,
                                                                  LocalWbsRevenueDraftHandleCommand request) {
  return revenue_refusal(session, booking<WbsRevenueBookingResult>(session, [&] {
    return finalize_wbs_revenue_draft(session.db(), session.access, request.revenue_draft_id);
  }), std::nullopt, request.revenue_draft_id);
}

Outcome<WbsRevenueBookingResult> book_local_wbs_revenue_direct(Session& session,
                                                               SaveLocalWbsRevenueDraftCommand request) {
  auto result = naming_wbs_amount(session, request.wbs_document_id, booking<WbsRevenueBookingResult>(session, [&] {
    return book_wbs_revenue_direct(session.db(), session.access, request.wbs_document_id, request.booking_date,
                                   request.lines);
  }));
  return revenue_refusal(session, std::move(result), request.wbs_document_id, std::nullopt);
}

Outcome<WbsPaymentDraftView> save_local_wbs_payment_draft(Session& session, SaveLocalWbsPaymentDraftCommand request) {
  return booking<WbsPaymentDraftView>(session,
                                      [&] { return save_wbs_payment_draft(session.db(), session.access, request); });
}

Outcome<WbsPaymentBookingResult> finalize_local_wbs_payment_draft(Session& session,
                                                                  LocalWbsPaymentDraftHandleCommand request) {
  return booking<WbsPaymentBookingResult>(
      session, [&] { return finalize_wbs_payment_draft(session.db(), session.access, request.payment_draft_id); });
}

Outcome<WbsPaymentDraftView> discard_local_wbs_payment_draft(Session& session,
                                                             LocalWbsPaymentDraftHandleCommand request) {
  return booking<WbsPaymentDraftView>(
      session, [&] { return discard_wbs_payment_draft(session.db(), session.access, request.payment_draft_id); });
}

Outcome<WbsPaymentBookingResult> book_local_wbs_payment_direct(Session& session,
                                                               SaveLocalWbsPaymentDraftCommand request) {
  return booking<WbsPaymentBookingResult>(
      session, [&] { return book_wbs_payment_direct(session.db(), session.access, request); });
}

}  // namespace

void register_wbs_commands(CommandRegistry& registry) {
  registry.add("get_local_wbs_invoice_reversal_dependencies",
               store_command<LocalJournalActionInput>(kReversal, get_local_wbs_invoice_reversal_dependencies));
  registry.add("reverse_local_wbs_invoice_and_payments",
               store_command<ReverseLocalJournalInput>(kReversal, reverse_local_wbs_invoice_and_payments));
  registry.add("save_local_wbs_connection",
               store_command<SaveLocalWbsConnectionCommand>(kWbsConnectionSave, save_local_wbs_connection));
  registry.add("get_local_wbs_connection_status", store_command<>(kWbsAccess, get_local_wbs_connection_status));
  registry.add("sync_local_wbs_documents",
               store_command<SyncLocalWbsDocumentsCommand>(kWbsAccess, sync_local_wbs_documents));
  registry.add("get_local_wbs_documents", store_command<>(kWbsAccess, get_local_wbs_documents));
  registry.add("get_local_wbs_document_detail",
               store_command<LocalWbsDocumentHandleCommand>(kWbsAccess, get_local_wbs_document_detail));
  registry.add("set_local_wbs_document_historical",
               store_command<SetLocalWbsDocumentHistoryCommand>(kWbsAccess, set_local_wbs_document_historical));
  registry.add("mark_local_wbs_invoices_before_active_fiscal_year_historical",
               store_command<>(kWbsAccess, mark_local_wbs_invoices_before_active_fiscal_year_historical));
  registry.add("get_local_wbs_booking_state",
               store_command<LocalWbsDocumentHandleCommand>(kWbsAccess, get_local_wbs_booking_state));
  registry.add("get_local_wbs_booking_states",
               store_command<LocalWbsDocumentHandlesCommand>(kWbsAccess, get_local_wbs_booking_states));
  registry.add("get_local_wbs_accounting_worklist", store_command<>(kWbsAccess, get_local_wbs_accounting_worklist));
  registry.add("get_local_wbs_revenue_accounts", store_command<>(kWbsAccess, get_local_wbs_revenue_accounts));
  registry.add("get_local_wbs_payment_sources", store_command<>(kWbsAccess, get_local_wbs_payment_sources));
  registry.add("get_local_wbs_receivable_account", store_command<>(kWbsAccess, get_local_wbs_receivable_account));
  registry.add("save_local_wbs_revenue_draft",
               store_command<SaveLocalWbsRevenueDraftCommand>(kWbsAccess, save_local_wbs_revenue_draft));
  registry.add("finalize_local_wbs_revenue_draft",
               store_command<LocalWbsRevenueDraftHandleCommand>(kWbsAccess, finalize_local_wbs_revenue_draft));
  registry.add("book_local_wbs_revenue_direct",
               store_command<SaveLocalWbsRevenueDraftCommand>(kWbsAccess, book_local_wbs_revenue_direct));
  registry.add("save_local_wbs_payment_draft",
               store_command<SaveLocalWbsPaymentDraftCommand>(kWbsAccess, save_local_wbs_payment_draft));
  registry.add("finalize_local_wbs_payment_draft",
               store_command<LocalWbsPaymentDraftHandleCommand>(kWbsAccess, finalize_local_wbs_payment_draft));
  registry.add("discard_local_wbs_payment_draft",
               store_command<LocalWbsPaymentDraftHandleCommand>(kWbsAccess, discard_local_wbs_payment_draft));
  registry.add("book_local_wbs_payment_direct",
               store_command<SaveLocalWbsPaymentDraftCommand>(kWbsAccess, book_local_wbs_payment_direct));
}

}  // namespace vt
