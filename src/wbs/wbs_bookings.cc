#include "wbs/wbs_bookings.h"

#include "accounts/posting_account_tests.h"
#include "fiscal_years/accounting_method_guards.h"
#include "fiscal_years/fiscal_year.h"
#include "journal/double_entry.h"
#include "phase6_cash_book/wbs_cash_receipt.h"
#include "shared/crash_point.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "fiscal_years/accounting_method.h"
#include "tenant/chf_without_vat.h"
#include "wbs/wbs_observations.h"
#include "wbs/wbs_source_display.h"
#include "wbs/wbs_types.h"

namespace vt {

namespace {

constexpr AccountingError kInvalid = AccountingError::InvalidDoubleEntry;

// The kind a failure of a neighbouring service carries, else the general one.
AccountingError kind_of(const Failure& failure) { return failure.accounting.value_or(kInvalid); }

std::expected<void, AccountingError> refuse_historical(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view wbs_document_id) {
  auto marked = sql::query_int64(db,
                                 "SELECT EXISTS (SELECT 1 FROM local_wbs_document_local_statuses WHERE tenant_id = ?1 "
                                 "AND wbs_document_id = ?2 AND local_status = 'historical')",
                                 tenant_id, wbs_document_id);
  if (!marked) return fail<AccountingError>(kInvalid);
  if (*marked != 0) return fail<AccountingError>(AccountingError::WbsDocumentHistorical);
  return {};
}

// The year of the date and its method, proved by the method context of that
// same year.
struct MethodOfYear {
  std::string fiscal_year_id;
  std::string method;
  AccountingMethodContext context;
};

std::expected<MethodOfYear, AccountingError> method_of_year_for_date(sql::Connection& db, const AccessContext& access,
                                                                     std::string_view date) {
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, date);
  if (!year) return fail<AccountingError>(AccountingError::FiscalYearAssignmentRequired);
  auto stored = load_fiscal_year_accounting_method(db, access.tenant_id, year->fiscal_year_id);
  if (!stored || !*stored) return fail<AccountingError>(AccountingError::AccountingProfileConfigurationRequired);
  auto method = accounting_method_from_text(**stored);
  if (!method) return fail<AccountingError>(AccountingError::AccountingProfileConfigurationRequired);
  auto context = load_accounting_method_context(db, access, *method);
  if (!context) return fail<AccountingError>(kind_of(context.error()));
  if (context->fiscal_year_id != year->fiscal_year_id) return fail<AccountingError>(AccountingError::FiscalYearAssignmentRequired);
  return MethodOfYear{year->fiscal_year_id, **stored, std::move(*context)};
}

// The sum of the unreversed payments of a sales document.
std::expected<std::int64_t, AccountingError> booked_payments(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view sales_document_id) {
  auto st = db.prepare(
      "SELECT amount_cents FROM local_wbs_payments WHERE tenant_id = ?1 AND sales_document_id = ?2 "
      "AND reversal_payment_id IS NULL");
  if (!st) return fail<AccountingError>(kInvalid);
  st->bind_all(tenant_id, sales_document_id);
  auto amounts = sql::read_column<std::int64_t>(*st);
  if (!amounts) return fail<AccountingError>(kInvalid);
  auto sum = checked_sum(*amounts);
  if (!sum) return fail<AccountingError>(AccountingError::AllocationExceedsAvailableAmount);
  return *sum;
}

struct StoredLine {
  std::string account_id;
  std::int64_t amount_cents = 0;
};

std::expected<std::vector<StoredLine>, AccountingError> read_lines(sql::Connection& db, const std::string& sql,
                                                                   std::string_view tenant_id, std::string_view id) {
  auto st = db.prepare(sql);
  if (!st) return fail<AccountingError>(kInvalid);
  st->bind_all(tenant_id, id);
  std::vector<StoredLine> lines;
  while (true) {
    auto has = st->step();
    if (!has) return fail<AccountingError>(kInvalid);
    if (!*has) break;
    if (st->column_type(1) != SQLITE_INTEGER) return fail<AccountingError>(kInvalid);
    lines.push_back({st->text(0), st->int64(1)});
  }
  return lines;
}

std::expected<std::int64_t, AccountingError> sum_stored_lines(sql::Connection& db, std::string_view tenant_id,
                                                              const std::vector<StoredLine>& lines) {
  std::vector<std::string> ids;
  std::vector<std::int64_t> amounts;
  for (const auto& line : lines) {
    ids.push_back(line.account_id);
    amounts.push_back(line.amount_cents);
  }
  return sum_wbs_revenue_lines(db, tenant_id, ids, amounts);
}

std::string json_bool(bool v) { return v ? "true" : "false"; }

}  // namespace

std::expected<std::int64_t, AccountingError> sum_wbs_revenue_lines(sql::Connection& db, std::string_view tenant_id,
                                                                   const std::vector<std::string>& account_ids,
                                                                   const std::vector<std::int64_t>& amounts) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < account_ids.size() && i < amounts.size(); ++i) {
    if (amounts[i] <= 0) return fail<AccountingError>(kInvalid);
    if (!is_bookable_revenue_account(db, tenant_id, account_ids[i])) {
      return fail<AccountingError>(AccountingError::AccountNotDirectlyBookable);
    }
    auto next = checked_add(total, amounts[i]);
    if (!next) return fail<AccountingError>(kInvalid);
    total = *next;
  }
  return total;
}

// ---- revenue ----

namespace {

// A revenue request tested before its transaction: the trimmed document id,
// its current revision's hash, the open year of the booking date and the
// line total.
struct RevenueRequest {
  std::string id;
  std::string hash;
  std::string fiscal_year_id;
  std::int64_t total = 0;
};

std::expected<RevenueRequest, AccountingError> check_revenue_request(sql::Connection& db, const AccessContext& access,
                                                                     std::string_view wbs_document_id,
                                                                     std::string_view booking_date,
                                                                     const std::vector<WbsRevenueLineCommand>& lines) {
  const std::string id(wbs_trim(wbs_document_id));
  auto current = sql::query_text(db, wbs_current_revision_select("r.content_sha256"), access.tenant_id, id);
  if (!current) return fail<AccountingError>(AccountingError::CrossTenantReference);
  if (auto allowed = check_accounting_permission(access, "book"); !allowed) return fail<AccountingError>(allowed.error());
  const std::string hash(wbs_trim(*current));
  if (id.empty() || hash.empty() || !parse_calendar_date(booking_date) || lines.empty()) return fail<AccountingError>(kInvalid);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, booking_date);
  if (!year) return fail<AccountingError>(AccountingError::FiscalYearAssignmentRequired);
  std::int64_t total = 0;
  for (const auto& line : lines) {
    if (wbs_trim(line.account_id).empty() || line.amount_cents < 1) return fail<AccountingError>(kInvalid);
    auto next = checked_add(total, line.amount_cents);
    if (!next) return fail<AccountingError>(kInvalid);
    total = *next;
  }
  return RevenueRequest{id, hash, year->fiscal_year_id, total};
}

// The revision a request books, read again inside the transaction, with the
// tests the request must pass against it.
struct RequestRevision {
  std::string number, type, customer;
  std::optional<std::string> document_date, due_date;
  std::int64_t amount = 0;
  std::string currency, wbs_status;
};

std::expected<RequestRevision, AccountingError> read_request_revision(sql::Connection& db, const AccessContext& access,
                                                                      const RevenueRequest& request,
                                                                      const std::vector<WbsRevenueLineCommand>& lines) {
  auto st = db.prepare(
      "SELECT document_number, document_type, customer_name, document_date, due_date, amount_cents, currency, "
      "wbs_status FROM local_wbs_document_revisions WHERE tenant_id = ?1 AND wbs_document_id = ?2 "
      "AND content_sha256 = ?3 AND is_current = 1 ORDER BY CAST(imported_at AS INTEGER) DESC, revision_id DESC "
      "LIMIT 1");
  if (!st) return fail<AccountingError>(AccountingError::CrossTenantReference);
  st->bind_all(access.tenant_id, request.id, request.hash);
  auto has = st->step();
  if (!has || !*has) return fail<AccountingError>(AccountingError::CrossTenantReference);
  RequestRevision revision{st->text(0), st->text(1), st->text(2), st->opt_text(3), st->opt_text(4), 0,
                           st->text(6),  st->text(7)};
  const bool amount_is_integer = st->column_type(5) == SQLITE_INTEGER;
  const std::optional<std::int64_t> amount = st->opt_int64(5);
  st = sql::Statement();

  if (auto ok = refuse_historical(db, access.tenant_id, request.id); !ok) return fail<AccountingError>(ok.error());
  // An amount beyond the bound of the books is none (the sync stores none such).
  if (!amount || !amount_is_integer || !amount_within_bound(*amount) || !revision.document_date)
    return fail<AccountingError>(kInvalid);
  if (!is_wbs_invoice_type(revision.type) || revision.currency != "CHF" || *amount != request.total || *amount <= 0) {
    return fail<AccountingError>(kInvalid);
  }
  for (const auto& line : lines) {
    if (!is_bookable_revenue_account(db, access.tenant_id, line.account_id)) {
      return fail<AccountingError>(AccountingError::AccountNotDirectlyBookable);
    }
  }
  revision.amount = *amount;
  return revision;
}

std::optional<std::string> line_text_of(const WbsRevenueLineCommand& line) {
  if (line.text && !is_wbs_blank(*line.text)) return std::string(wbs_trim(*line.text));
  return std::nullopt;
}

std::expected<void, AccountingError> insert_draft_lines(sql::Connection& db, const AccessContext& access,
                                                        const std::string& draft_id,
                                                        const std::vector<WbsRevenueLineCommand>& lines,
                                                        const std::string& now) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!sql::execute(db,
                      "INSERT INTO local_wbs_revenue_draft_lines (revenue_draft_line_id, tenant_id, revenue_draft_id, "
                      "line_index, account_id, amount_cents, line_text, created_at, updated_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                      new_uuid_v4(), access.tenant_id, draft_id, static_cast<std::int64_t>(i),
                      std::string(wbs_trim(lines[i].account_id)), lines[i].amount_cents, line_text_of(lines[i]), now)) {
      return fail<AccountingError>(kInvalid);
    }
  }
  return {};
}

// A first posting of the sales document whose entry the journal has since
// reversed gives up its invoice link, so that the document can be linked to
// a new posting (the journal keeps one link per source). The link stays with
// the reversed entry under the kind "wbs_sales_document_reversed", its
// reference the sales document id, ":" and the entry id (unique per
// posting); the counter-entry names the reversed entry. A link whose entry
// still stands refuses the posting: the document is booked.
std::expected<void, AccountingError> release_reversed_invoice_links(sql::Connection& db, const AccessContext& access,
                                                                    const std::string& sales_document_id) {
  auto standing = sql::query_int64(
      db,
      "SELECT EXISTS (SELECT 1 FROM local_journal_source_references link WHERE link.tenant_id = ?1 "
      "AND link.source_kind = 'wbs_sales_document' AND link.source_reference = ?2 AND NOT EXISTS ("
      "SELECT 1 FROM local_accounting_journal_entries entry JOIN local_accounting_journal_entries counter "
      "ON counter.tenant_id = entry.tenant_id AND counter.reversal_of_id = entry.id "
      "WHERE entry.tenant_id = ?1 AND entry.id = link.entry_id AND entry.status = 'reversed'))",
      access.tenant_id, sales_document_id);
  if (!standing || *standing != 0) return fail<AccountingError>(kInvalid);
  if (!sql::execute(db,
                    "UPDATE local_journal_source_references SET source_kind = 'wbs_sales_document_reversed', "
                    "source_reference = source_reference || ':' || entry_id "
                    "WHERE tenant_id = ?1 AND source_kind = 'wbs_sales_document' AND source_reference = ?2",
                    access.tenant_id, sales_document_id)) {
    return fail<AccountingError>(kInvalid);
  }
  return {};
}

// The posting of an open draft inside the caller's transaction: the draft
// and its sales document tested again, the invoice posted by the year's
// method, both marked posted and the audit row written.
std::expected<WbsRevenueBookingResult, AccountingError> post_revenue_draft(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          const std::string& draft_id,
                                                                          const std::string& booking_date,
                                                                          const MethodOfYear& year,
                                                                          const std::string& now) {
  auto st = db.prepare(
      "SELECT s.sales_document_id, s.fiscal_year_id, s.wbs_document_id, s.content_sha256, s.amount_cents, "
      "s.currency, s.lifecycle_status, s.document_number, d.booking_date, d.draft_status "
      "FROM local_wbs_revenue_drafts d JOIN local_wbs_sales_documents s ON s.tenant_id = d.tenant_id "
      "AND s.sales_document_id = d.sales_document_id WHERE d.tenant_id = ?1 AND d.revenue_draft_id = ?2");
  if (!st) return fail<AccountingError>(kInvalid);
  st->bind_all(access.tenant_id, draft_id);
  auto has = st->step();
  if (!has) return fail<AccountingError>(kInvalid);
  if (!*has) return fail<AccountingError>(AccountingError::CrossTenantReference);
  const std::string sales_document_id = st->text(0), fiscal_year_id = st->text(1), wbs_document_id = st->text(2),
                    hash = st->text(3);
  const std::int64_t amount = st->int64(4);
  const std::string currency = st->text(5), lifecycle = st->text(6), number = st->text(7), date = st->text(8),
                    draft_status = st->text(9);
  st = sql::Statement();
  if (fiscal_year_id != year.fiscal_year_id || date != booking_date || currency != "CHF" || amount <= 0 ||
      lifecycle != "booking_draft" || draft_status != "draft") {
    return fail<AccountingError>(kInvalid);
  }
  auto current = sql::query_int64(db,
                                  "SELECT EXISTS (SELECT 1 FROM local_wbs_document_revisions WHERE tenant_id = ?1 "
                                  "AND wbs_document_id = ?2 AND content_sha256 = ?3 AND is_current = 1)",
                                  access.tenant_id, wbs_document_id, hash);
  if (!current || *current == 0) return fail<AccountingError>(AccountingError::CrossTenantReference);
  if (auto ok = refuse_historical(db, access.tenant_id, wbs_document_id); !ok) return fail<AccountingError>(ok.error());
  // A WBS document's revenue is booked once: while another revision's sales
  // document stands posted the user reverses it first.
  auto booked = sql::query_int64(db,
                                 "SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents WHERE tenant_id = ?1 "
                                 "AND wbs_document_id = ?2 AND lifecycle_status = 'posted' AND sales_document_id <> ?3)",
                                 access.tenant_id, wbs_document_id, sales_document_id);
  if (!booked || *booked != 0) return fail<AccountingError>(kInvalid);
  if (auto released = release_reversed_invoice_links(db, access, sales_document_id); !released) {
    return fail<AccountingError>(released.error());
  }

  auto lines = read_lines(db,
                          "SELECT account_id, amount_cents FROM local_wbs_revenue_draft_lines "
                          "WHERE tenant_id = ?1 AND revenue_draft_id = ?2 ORDER BY line_index",
                          access.tenant_id, draft_id);
  if (!lines) return fail<AccountingError>(lines.error());
  auto sum = sum_stored_lines(db, access.tenant_id, *lines);
  if (!sum) return fail<AccountingError>(sum.error());
  if (lines->empty() || *sum != amount) return fail<AccountingError>(kInvalid);
  const std::string description = numbered_description("WBS Rechnung", number);

  std::optional<std::string> journal_entry_id;
  if (year.method == "accrual") {
    auto receivable = find_receivable_account(db, access.tenant_id, year.fiscal_year_id);
    if (!receivable) return fail<AccountingError>(AccountingError::AccountingProfileConfigurationRequired);
    DoubleEntryPosting posting{booking_date, description, {}, {{"wbs_sales_document", sales_document_id}}};
    posting.lines.push_back({*receivable, amount, 0});
    for (const auto& line : *lines) posting.lines.push_back({line.account_id, 0, line.amount_cents});
    auto posted = post_double_entry(db, access, year.fiscal_year_id, "WBS-AC-01", posting);
    if (!posted) return fail<AccountingError>(kind_of(posted.error()));
    journal_entry_id = posted->entry_id;
  }
  auto document = sql::execute(db,
                               "UPDATE local_wbs_sales_documents SET lifecycle_status = 'posted', posted_at = ?3, "
                               "updated_by = ?4, updated_at = ?3 WHERE tenant_id = ?1 AND sales_document_id = ?2 "
                               "AND lifecycle_status = 'booking_draft'",
                               access.tenant_id, sales_document_id, now, access.user_id);
  if (!document) return fail<AccountingError>(kInvalid);
  auto draft = sql::execute(db,
                            "UPDATE local_wbs_revenue_drafts SET draft_status = 'posted', updated_by = ?4, "
                            "updated_at = ?3 WHERE tenant_id = ?1 AND revenue_draft_id = ?2 AND draft_status = 'draft'",
                            access.tenant_id, draft_id, now, access.user_id);
  if (!draft) return fail<AccountingError>(kInvalid);
  if (*document != 1 || *draft != 1) return fail<AccountingError>(AccountingError::DocumentAlreadyPosted);
  const std::string metadata = "{\"accounting_method\":\"" + year.method +
                               "\",\"journal_posted\":" + json_bool(journal_entry_id.has_value()) + "}";
  if (auto audit = insert_wbs_sales_audit_event(db, access.tenant_id, sales_document_id, access.user_id,
                                                "wbs_revenue_draft_finalized", metadata, now);
      !audit) {
    return fail<AccountingError>(audit.error());
  }
  return WbsRevenueBookingResult{draft_id, sales_document_id, year.method, amount, amount, journal_entry_id};
}

struct StoredSplitLine {
  std::string account_id;
  std::int64_t amount_cents = 0;
  std::optional<std::string> text;
  static constexpr auto columns() {
    return sql::columns(&StoredSplitLine::account_id, &StoredSplitLine::amount_cents, &StoredSplitLine::text);
  }
};

// A direct booking that meets an open draft of the document's current
// revision (one left by a booking interrupted between its save and its
// finalize, or one a reversal reopened) books that draft, with the request's
// date and split, in one transaction: a refusal leaves the draft as it was.
// A changed split or date replaces the draft's and writes
// "wbs_revenue_draft_updated".
std::expected<WbsRevenueBookingResult, AccountingError> resume_revenue_draft(
    sql::Connection& db, const AccessContext& access, const std::string& open_draft_id,
    const std::string& open_hash, std::string_view wbs_document_id, std::string_view booking_date,
    const std::vector<WbsRevenueLineCommand>& lines) {
  auto request = check_revenue_request(db, access, wbs_document_id, booking_date, lines);
  if (!request) return fail<AccountingError>(request.error());
  // A draft of an earlier revision cannot be posted any more.
  if (open_hash != request->hash) return fail<AccountingError>(kInvalid);
  if (auto gate = is_chf_tenant_without_vat(db, access.tenant_id); !gate) return fail<AccountingError>(kind_of(gate.error()));
  auto year = method_of_year_for_date(db, access, booking_date);
  if (!year) return fail<AccountingError>(year.error());
  const std::string now = unix_seconds_text();
  const std::string date(booking_date);

  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail<AccountingError>(kInvalid);
  auto revision = read_request_revision(db, access, *request, lines);
  if (!revision) return fail<AccountingError>(revision.error());
  auto st = db.prepare(
      "SELECT d.booking_date, s.sales_document_id FROM local_wbs_revenue_drafts d JOIN local_wbs_sales_documents s "
      "ON s.tenant_id = d.tenant_id AND s.sales_document_id = d.sales_document_id "
      "WHERE d.tenant_id = ?1 AND d.revenue_draft_id = ?2 AND d.draft_status = 'draft' "
      "AND s.lifecycle_status = 'booking_draft' AND s.wbs_document_id = ?3 AND s.content_sha256 = ?4");
  if (!st) return fail<AccountingError>(kInvalid);
  st->bind_all(access.tenant_id, open_draft_id, request->id, request->hash);
  auto has = st->step();
  if (!has || !*has) return fail<AccountingError>(kInvalid);
  const std::string stored_date = st->text(0), sales_document_id = st->text(1);
  st = sql::Statement();

  auto lst = db.prepare(
      "SELECT account_id, amount_cents, line_text FROM local_wbs_revenue_draft_lines "
      "WHERE tenant_id = ?1 AND revenue_draft_id = ?2 ORDER BY line_index");
  if (!lst) return fail<AccountingError>(kInvalid);
  lst->bind_all(access.tenant_id, open_draft_id);
  std::vector<StoredSplitLine> stored;
  if (!sql::for_each_row<StoredSplitLine>(*lst, [&](StoredSplitLine line) { stored.push_back(std::move(line)); })) {
    return fail<AccountingError>(kInvalid);
  }
  lst = sql::Statement();
  bool same = stored_date == date && stored.size() == lines.size();
  for (std::size_t i = 0; same && i < lines.size(); ++i) {
    same = stored[i].account_id == wbs_trim(lines[i].account_id) && stored[i].amount_cents == lines[i].amount_cents &&
           stored[i].text == line_text_of(lines[i]);
  }
  if (!same) {
    if (!sql::execute(db,
                      "UPDATE local_wbs_revenue_drafts SET booking_date = ?3, updated_by = ?4, updated_at = ?5 "
                      "WHERE tenant_id = ?1 AND revenue_draft_id = ?2 AND draft_status = 'draft'",
                      access.tenant_id, open_draft_id, date, access.user_id, now) ||
        !sql::execute(db, "DELETE FROM local_wbs_revenue_draft_lines WHERE tenant_id = ?1 AND revenue_draft_id = ?2",
                      access.tenant_id, open_draft_id)) {
      return fail<AccountingError>(kInvalid);
    }
    if (auto inserted = insert_draft_lines(db, access, open_draft_id, lines, now); !inserted) {
      return fail<AccountingError>(inserted.error());
    }
    if (auto audit = insert_wbs_sales_audit_event(db, access.tenant_id, sales_document_id, access.user_id,
                                                  "wbs_revenue_draft_updated", "{}", now);
        !audit) {
      return fail<AccountingError>(audit.error());
    }
  }
  auto posted = post_revenue_draft(db, access, open_draft_id, date, *year, now);
  if (!posted) return fail<AccountingError>(posted.error());
  if (!tx->commit()) return fail<AccountingError>(kInvalid);
  return posted;
}

}  // namespace

std::expected<WbsRevenueDraftView, AccountingError> save_wbs_revenue_draft(
    sql::Connection& db, const AccessContext& access, std::string_view wbs_document_id,
    std::string_view booking_date, const std::vector<WbsRevenueLineCommand>& lines) {
  auto request = check_revenue_request(db, access, wbs_document_id, booking_date, lines);
  if (!request) return fail<AccountingError>(request.error());
  const std::string& id = request->id;
  const std::string& hash = request->hash;

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail<AccountingError>(kInvalid);
  auto revision = read_request_revision(db, access, *request, lines);
  if (!revision) return fail<AccountingError>(revision.error());

  auto open = db.prepare(
      "SELECT d.revenue_draft_id, s.sales_document_id, s.amount_cents, s.currency FROM local_wbs_sales_documents s "
      "JOIN local_wbs_revenue_drafts d ON d.tenant_id = s.tenant_id AND d.sales_document_id = s.sales_document_id "
      "AND d.draft_status = 'draft' WHERE s.tenant_id = ?1 AND s.wbs_document_id = ?2 AND s.content_sha256 = ?3 "
      "AND s.lifecycle_status = 'booking_draft' ORDER BY d.created_at, d.revenue_draft_id LIMIT 1");
  if (!open) return fail<AccountingError>(kInvalid);
  open->bind_all(access.tenant_id, id, hash);
  auto found = open->step();
  if (!found) return fail<AccountingError>(kInvalid);
  if (*found) {
    WbsRevenueDraftView existing{open->text(0), open->text(1), id, open->int64(2), open->text(3), "draft"};
    open = sql::Statement();
    if (!tx->commit()) return fail<AccountingError>(kInvalid);
    return existing;
  }
  open = sql::Statement();

  const std::string sales_document_id = new_uuid_v4();
  const std::string draft_id = new_uuid_v4();
  if (!sql::execute(db,
                    "INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, "
                    "wbs_document_id, content_sha256, document_number, document_type, customer_name, document_date, "
                    "due_date, amount_cents, currency, wbs_status, lifecycle_status, created_by, created_at, "
                    "updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                    "'booking_draft', ?14, ?15, ?14, ?15)",
                    sales_document_id, access.tenant_id, request->fiscal_year_id, id, hash, revision->number,
                    revision->type, revision->customer, *revision->document_date, revision->due_date, revision->amount,
                    revision->currency, revision->wbs_status, access.user_id, now)) {
    return fail<AccountingError>(kInvalid);
  }
  if (!sql::execute(db,
                    "INSERT INTO local_wbs_revenue_drafts (revenue_draft_id, tenant_id, sales_document_id, "
                    "booking_date, description, draft_status, created_by, created_at, updated_by, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, NULL, 'draft', ?5, ?6, ?5, ?6)",
                    draft_id, access.tenant_id, sales_document_id, booking_date, access.user_id, now)) {
    return fail<AccountingError>(kInvalid);
  }
  if (auto inserted = insert_draft_lines(db, access, draft_id, lines, now); !inserted) return fail<AccountingError>(inserted.error());
  if (auto audit = insert_wbs_sales_audit_event(db, access.tenant_id, sales_document_id, access.user_id,
                                                "wbs_revenue_draft_created", "{}", now);
      !audit) {
    return fail<AccountingError>(audit.error());
  }
  if (!tx->commit()) return fail<AccountingError>(kInvalid);
  return WbsRevenueDraftView{draft_id, sales_document_id, id, request->total, revision->currency, "draft"};
}

std::expected<WbsRevenueBookingResult, AccountingError> finalize_wbs_revenue_draft(sql::Connection& db,
                                                                                  const AccessContext& access,
                                                                                  std::string_view revenue_draft_id) {
  if (auto allowed = check_accounting_permission(access, "book"); !allowed) return fail<AccountingError>(allowed.error());
  const std::string draft_id(wbs_trim(revenue_draft_id));
  if (draft_id.empty()) return fail<AccountingError>(kInvalid);
  auto booking_date = sql::query_text(
      db, "SELECT booking_date FROM local_wbs_revenue_drafts WHERE tenant_id = ?1 AND revenue_draft_id = ?2",
      access.tenant_id, draft_id);
  if (!booking_date) return fail<AccountingError>(AccountingError::CrossTenantReference);
  if (auto gate = is_chf_tenant_without_vat(db, access.tenant_id); !gate) return fail<AccountingError>(kind_of(gate.error()));
  auto year = method_of_year_for_date(db, access, *booking_date);
  if (!year) return fail<AccountingError>(year.error());
  const std::string now = unix_seconds_text();

  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail<AccountingError>(kInvalid);
  auto posted = post_revenue_draft(db, access, draft_id, *booking_date, *year, now);
  if (!posted) return fail<AccountingError>(posted.error());
  if (!tx->commit()) return fail<AccountingError>(kInvalid);
  return posted;
}

std::optional<std::string_view> wbs_amount_refusal_text(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view wbs_document_id, AccountingError error) {
  if (error != kInvalid) return std::nullopt;
  auto st = db.prepare(wbs_current_revision_select("r.document_type, r.amount_cents, typeof(r.amount_cents)"));
  if (!st) return std::nullopt;
  st->bind_all(tenant_id, std::string(wbs_trim(wbs_document_id)));
  auto has = st->step();
  if (!has || !*has) return std::nullopt;
  if (!is_wbs_invoice_type(st->text(0))) return std::nullopt;
  const std::optional<std::int64_t> amount = st->opt_int64(1);
  if (st->text(2) == "integer" && amount && *amount > 0 && amount_within_bound(*amount)) return std::nullopt;
  return kWbsAmountNotBookableText;
}

std::expected<WbsRevenueBookingResult, AccountingError> book_wbs_revenue_direct(
    sql::Connection& db, const AccessContext& access, std::string_view wbs_document_id,
    std::string_view booking_date, const std::vector<WbsRevenueLineCommand>& lines) {
  // The clean-up below may remove only what this call saved: with an open
  // draft of the current revision the save would hand back that draft
  // instead, so that draft is booked in place. An open draft of an earlier
  // revision can be posted no more and is left as it is: the save creates
  // the current revision's own sales document beside it.
  const std::string id(wbs_trim(wbs_document_id));
  auto current = sql::query_text(db, wbs_current_revision_select("r.content_sha256"), access.tenant_id, id);
  if (current) {
    auto open = db.prepare(
        "SELECT d.revenue_draft_id FROM local_wbs_sales_documents s JOIN local_wbs_revenue_drafts d "
        "ON d.tenant_id = s.tenant_id AND d.sales_document_id = s.sales_document_id AND d.draft_status = 'draft' "
        "WHERE s.tenant_id = ?1 AND s.wbs_document_id = ?2 AND s.content_sha256 = ?3 "
        "AND s.lifecycle_status = 'booking_draft' ORDER BY d.created_at, d.revenue_draft_id");
    if (!open) return fail<AccountingError>(kInvalid);
    open->bind_all(access.tenant_id, id, std::string(wbs_trim(*current)));
    auto open_drafts = sql::read_column<std::string>(*open);
    open = sql::Statement();
    if (!open_drafts || open_drafts->size() > 1) return fail<AccountingError>(kInvalid);
    if (open_drafts->size() == 1) {
      return resume_revenue_draft(db, access, open_drafts->front(), std::string(wbs_trim(*current)), wbs_document_id,
                                  booking_date, lines);
    }
  }
  auto saved = save_wbs_revenue_draft(db, access, wbs_document_id, booking_date, lines);
  if (!saved) return fail<AccountingError>(saved.error());
  crash_point("wbs-direct-booking-draft-saved");
  auto booked = finalize_wbs_revenue_draft(db, access, saved->revenue_draft_id);
  if (booked) return booked;

  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail<AccountingError>(kInvalid);
  auto sales_document_id = sql::query_text(db,
                                           "SELECT sales_document_id FROM local_wbs_revenue_drafts WHERE tenant_id = ?1 "
                                           "AND revenue_draft_id = ?2 AND draft_status = 'draft'",
                                           access.tenant_id, saved->revenue_draft_id);
  if (!sales_document_id) return fail<AccountingError>(kInvalid);
  if (!sql::execute(db, "DELETE FROM local_wbs_revenue_draft_lines WHERE tenant_id = ?1 AND revenue_draft_id = ?2",
                    access.tenant_id, saved->revenue_draft_id) ||
      !sql::execute(db, "DELETE FROM local_wbs_sales_audit_events WHERE tenant_id = ?1 AND sales_document_id = ?2",
                    access.tenant_id, *sales_document_id)) {
    return fail<AccountingError>(kInvalid);
  }
  auto draft = sql::execute(db,
                            "DELETE FROM local_wbs_revenue_drafts WHERE tenant_id = ?1 AND revenue_draft_id = ?2 "
                            "AND draft_status = 'draft'",
                            access.tenant_id, saved->revenue_draft_id);
  auto document = sql::execute(db,
                               "DELETE FROM local_wbs_sales_documents WHERE tenant_id = ?1 AND sales_document_id = ?2 "
                               "AND lifecycle_status = 'booking_draft'",
                               access.tenant_id, *sales_document_id);
  if (!draft || !document || *draft != 1 || *document != 1) return fail<AccountingError>(kInvalid);
  if (!tx->commit()) return fail<AccountingError>(kInvalid);
  return fail<AccountingError>(booked.error());
}

// ---- payments ----

std::optional<std::vector<std::int64_t>> split_wbs_payment_over_revenue_lines(const std::vector<std::int64_t>& lines,
                                                                              std::int64_t total,
                                                                              std::int64_t payment) {
  if (lines.empty() || total <= 0 || payment <= 0 || payment > total) return std::nullopt;
  for (std::int64_t line : lines) {
    if (line < 1) return std::nullopt;
  }
  auto sum = checked_sum(lines);
  if (!sum || *sum != total) return std::nullopt;
  std::vector<std::int64_t> shares;
  shares.reserve(lines.size());
  std::int64_t running = 0, allocated = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    running += lines[i];  // bounded by the checked sum
    auto product = checked_mul(running, payment);
    if (!product) return std::nullopt;
    const std::int64_t floor = *product / total;  // both positive: rounds down
    shares.push_back(floor - allocated);
    allocated = floor;
  }
  shares.push_back(payment - allocated);
  return shares;
}

namespace {

struct SavedPaymentDraft {
  WbsPaymentDraftView view;
  std::string audit_event_id;  // of its "wbs_payment_draft_created" row
};

std::expected<SavedPaymentDraft, AccountingError> save_payment_draft(sql::Connection& db, const AccessContext& access,
                                                                     const SaveLocalWbsPaymentDraftCommand& request) {
  if (auto allowed = check_accounting_permission(access, "book"); !allowed) return fail<AccountingError>(allowed.error());
  const std::string sales_document_id(wbs_trim(request.sales_document_id));
  const std::string account_id(wbs_trim(request.payment_account_id));
  if (sales_document_id.empty() || account_id.empty() || request.amount_cents < 1) return fail<AccountingError>(kInvalid);
  auto year = method_of_year_for_date(db, access, request.payment_date);
  if (!year) return fail<AccountingError>(year.error());
  const std::string now = unix_seconds_text();

  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail<AccountingError>(kInvalid);
  auto st = db.prepare(
      "SELECT wbs_document_id, fiscal_year_id, amount_cents, lifecycle_status FROM local_wbs_sales_documents "
      "WHERE tenant_id = ?1 AND sales_document_id = ?2");
  if (!st) return fail<AccountingError>(kInvalid);
  st->bind_all(access.tenant_id, sales_document_id);
  auto has = st->step();
  if (!has) return fail<AccountingError>(kInvalid);
  if (!*has) return fail<AccountingError>(AccountingError::CrossTenantReference);
  const std::string wbs_document_id = st->text(0), fiscal_year_id = st->text(1), lifecycle = st->text(3);
  const std::int64_t amount = st->int64(2);
  st = sql::Statement();
  if (auto ok = refuse_historical(db, access.tenant_id, wbs_document_id); !ok) return fail<AccountingError>(ok.error());
  if (fiscal_year_id != year->fiscal_year_id || lifecycle != "posted" || amount <= 0) return fail<AccountingError>(kInvalid);
  if (auto roles = payment_account_role_keys(db, access.tenant_id, year->fiscal_year_id, year->method, account_id);
      !roles) {
    return fail<AccountingError>(kind_of(roles.error()));
  }
  auto booked = booked_payments(db, access.tenant_id, sales_document_id);
  if (!booked) return fail<AccountingError>(booked.error());
  auto dst = db.prepare(
      "SELECT amount_cents FROM local_wbs_payment_drafts WHERE tenant_id = ?1 AND sales_document_id = ?2 "
      "AND draft_status = 'draft'");
  if (!dst) return fail<AccountingError>(kInvalid);
  dst->bind_all(access.tenant_id, sales_document_id);
  auto reserved_amounts = sql::read_column<std::int64_t>(*dst);
  dst = sql::Statement();
  if (!reserved_amounts) return fail<AccountingError>(kInvalid);
  auto reserved = checked_sum(*reserved_amounts);
  if (!reserved) return fail<AccountingError>(AccountingError::AllocationExceedsAvailableAmount);
  auto after_booked = checked_sub(amount, *booked);
  if (!after_booked) return fail<AccountingError>(AccountingError::AllocationExceedsAvailableAmount);
  auto open = checked_sub(*after_booked, *reserved);
  if (!open) return fail<AccountingError>(AccountingError::AllocationExceedsAvailableAmount);
  if (request.amount_cents > *open) return fail<AccountingError>(AccountingError::AllocationExceedsAvailableAmount);

  std::optional<std::string> reference;
  if (request.reference && !is_wbs_blank(*request.reference)) reference = std::string(wbs_trim(*request.reference));
  const std::string draft_id = new_uuid_v4();
  if (!sql::execute(db,
                    "INSERT INTO local_wbs_payment_drafts (payment_draft_id, tenant_id, sales_document_id, "
                    "payment_date, amount_cents, payment_account_id, reference, observation_kind, draft_status, "
                    "created_by, created_at, updated_by, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, 'draft', ?8, ?9, ?8, ?9)",
                    draft_id, access.tenant_id, sales_document_id, request.payment_date, request.amount_cents,
                    account_id, reference, access.user_id, now)) {
    return fail<AccountingError>(kInvalid);
  }
  auto audit = insert_wbs_sales_audit_event(db, access.tenant_id, sales_document_id, access.user_id,
                                            "wbs_payment_draft_created", R"({"source":"local_review"})", now);
  if (!audit) return fail<AccountingError>(audit.error());
  if (!tx->commit()) return fail<AccountingError>(kInvalid);
  return SavedPaymentDraft{WbsPaymentDraftView{draft_id, sales_document_id, request.amount_cents, request.payment_date,
                                               request.payment_account_id, "draft"},
                           std::move(*audit)};
}

}  // namespace

std::expected<WbsPaymentDraftView, AccountingError> save_wbs_payment_draft(
    sql::Connection& db, const AccessContext& access, const SaveLocalWbsPaymentDraftCommand& request) {
  auto saved = save_payment_draft(db, access, request);
  if (!saved) return fail<AccountingError>(saved.error());
  return std::move(saved->view);
}

std::expected<WbsPaymentBookingResult, AccountingError> finalize_wbs_payment_draft(sql::Connection& db,
                                                                                  const AccessContext& access,
                                                                                  std::string_view payment_draft_id) {
  if (auto allowed = check_accounting_permission(access, "book"); !allowed) return fail<AccountingError>(allowed.error());
  const std::string draft_id(wbs_trim(payment_draft_id));
  if (draft_id.empty()) return fail<AccountingError>(kInvalid);
  auto payment_date = sql::query_text(
      db, "SELECT payment_date FROM local_wbs_payment_drafts WHERE tenant_id = ?1 AND payment_draft_id = ?2",
      access.tenant_id, draft_id);
  if (!payment_date) return fail<AccountingError>(AccountingError::CrossTenantReference);
  auto year = method_of_year_for_date(db, access, *payment_date);
  if (!year) return fail<AccountingError>(year.error());
  const std::string now = unix_seconds_text();

  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail<AccountingError>(kInvalid);
  auto st = db.prepare(
      "SELECT d.sales_document_id, d.payment_date, d.amount_cents, d.payment_account_id, d.draft_status, "
      "s.wbs_document_id, s.fiscal_year_id, s.amount_cents, s.lifecycle_status, s.document_number "
      "FROM local_wbs_payment_drafts d JOIN local_wbs_sales_documents s ON s.tenant_id = d.tenant_id "
      "AND s.sales_document_id = d.sales_document_id WHERE d.tenant_id = ?1 AND d.payment_draft_id = ?2");
  if (!st) return fail<AccountingError>(kInvalid);
  st->bind_all(access.tenant_id, draft_id);
  auto has = st->step();
  if (!has) return fail<AccountingError>(kInvalid);
  if (!*has) return fail<AccountingError>(AccountingError::CrossTenantReference);
  const std::string sales_document_id = st->text(0), date = st->text(1), account_id = st->text(3),
                    draft_status = st->text(4), wbs_document_id = st->text(5), fiscal_year_id = st->text(6),
                    lifecycle = st->text(8), number = st->text(9);
  const std::int64_t amount = st->int64(2), document_amount = st->int64(7);
  st = sql::Statement();
  if (auto ok = refuse_historical(db, access.tenant_id, wbs_document_id); !ok) return fail<AccountingError>(ok.error());
  if (fiscal_year_id != year->fiscal_year_id || date != *payment_date || document_amount <= 0 || amount <= 0 ||
      lifecycle != "posted" || draft_status != "draft") {
    return fail<AccountingError>(kInvalid);
  }
  if (auto roles = payment_account_role_keys(db, access.tenant_id, year->fiscal_year_id, year->method, account_id);
      !roles) {
    return fail<AccountingError>(kind_of(roles.error()));
  }
  auto booked = booked_payments(db, access.tenant_id, sales_document_id);
  if (!booked) return fail<AccountingError>(booked.error());
  auto open = checked_sub(document_amount, *booked);
  if (!open || amount > *open) return fail<AccountingError>(AccountingError::AllocationExceedsAvailableAmount);

  auto lines = read_lines(db,
                          "SELECT l.account_id, l.amount_cents FROM local_wbs_revenue_draft_lines l "
                          "JOIN local_wbs_revenue_drafts r ON r.tenant_id = l.tenant_id "
                          "AND r.revenue_draft_id = l.revenue_draft_id WHERE l.tenant_id = ?1 "
                          "AND r.sales_document_id = ?2 AND r.draft_status = 'posted' ORDER BY l.line_index",
                          access.tenant_id, sales_document_id);
  if (!lines) return fail<AccountingError>(lines.error());
  auto sum = sum_stored_lines(db, access.tenant_id, *lines);
  if (!sum) return fail<AccountingError>(sum.error());
  if (lines->empty() || *sum != document_amount) return fail<AccountingError>(kInvalid);

  const std::string payment_id = new_uuid_v4();
  const std::string description = numbered_description("WBS Zahlung", number);
  std::optional<std::string> journal_entry_id;
  if (year->method == "accrual" || year->method == "cash") {
    DoubleEntryPosting posting{date, description, {{account_id, amount, 0}}, {{"wbs_sales_payment", payment_id}}};
    std::string case_code;
    if (year->method == "accrual") {
      auto receivable = find_receivable_account(db, access.tenant_id, year->fiscal_year_id);
      if (!receivable) return fail<AccountingError>(AccountingError::AccountingProfileConfigurationRequired);
      posting.lines.push_back({*receivable, 0, amount});
      case_code = "WBS-AC-02";
    } else {
      std::vector<std::int64_t> line_amounts;
      for (const auto& line : *lines) line_amounts.push_back(line.amount_cents);
      auto shares = split_wbs_payment_over_revenue_lines(line_amounts, document_amount, amount);
      if (!shares) return fail<AccountingError>(kInvalid);
      for (std::size_t i = 0; i < lines->size(); ++i) posting.lines.push_back({(*lines)[i].account_id, 0, (*shares)[i]});
      auto credited = checked_sum(*shares);
      if (!credited || *credited != amount) return fail<AccountingError>(kInvalid);
      case_code = "WBS-CA-01";
    }
    auto posted = post_double_entry(db, access, year->fiscal_year_id, case_code, posting);
    if (!posted) return fail<AccountingError>(kind_of(posted.error()));
    journal_entry_id = posted->entry_id;
  } else if (year->method == "cash_book") {
    auto receipt = record_wbs_cash_receipt(db, access, year->context, account_id, sales_document_id, payment_id, date,
                                           amount);
    if (!receipt) return fail<AccountingError>(wbs_cash_receipt_accounting_error(receipt.error()));
  }
  if (!sql::execute(db,
                    "INSERT INTO local_wbs_payments (payment_id, tenant_id, sales_document_id, payment_draft_id, "
                    "amount_cents, payment_date, payment_account_id, reversal_payment_id, posted_at, posted_by) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, ?8, ?9)",
                    payment_id, access.tenant_id, sales_document_id, draft_id, amount, date, account_id, now,
                    access.user_id)) {
    return fail<AccountingError>(kInvalid);
  }
  if (year->method == "income_expense" &&
      !sql::execute(db,
                    "INSERT INTO local_wbs_income_expense_revenue_records (record_id, tenant_id, fiscal_year_id, "
                    "sales_document_id, payment_id, amount_cents, payment_account_id, occurred_on, created_by, "
                    "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                    new_uuid_v4(), access.tenant_id, year->fiscal_year_id, sales_document_id, payment_id, amount,
                    account_id, date, access.user_id, now)) {
    return fail<AccountingError>(kInvalid);
  }
  auto posted_draft = sql::execute(db,
                                   "UPDATE local_wbs_payment_drafts SET draft_status = 'posted', updated_by = ?3, "
                                   "updated_at = ?4 WHERE tenant_id = ?1 AND payment_draft_id = ?2 "
                                   "AND draft_status = 'draft'",
                                   access.tenant_id, draft_id, access.user_id, now);
  if (!posted_draft) return fail<AccountingError>(kInvalid);
  if (*posted_draft != 1) return fail<AccountingError>(AccountingError::DocumentAlreadyPosted);
  auto remaining = checked_sub(*open, amount);
  if (!remaining) return fail<AccountingError>(AccountingError::AllocationExceedsAvailableAmount);
  const std::string metadata = "{\"accounting_method\":\"" + year->method +
                               "\",\"fully_paid\":" + json_bool(*remaining == 0) +
                               ",\"journal_posted\":" + json_bool(journal_entry_id.has_value()) + "}";
  if (auto audit = insert_wbs_sales_audit_event(db, access.tenant_id, sales_document_id, access.user_id,
                                                "wbs_payment_draft_finalized", metadata, now);
      !audit) {
    return fail<AccountingError>(audit.error());
  }
  if (!tx->commit()) return fail<AccountingError>(kInvalid);
  return WbsPaymentBookingResult{draft_id, payment_id, sales_document_id, year->method, amount, *remaining,
                                 journal_entry_id};
}

std::expected<WbsPaymentDraftView, Failure> discard_wbs_payment_draft(sql::Connection& db, const AccessContext& access,
                                                                      std::string_view payment_draft_id) {
  if (auto allowed = check_accounting_permission(access, "book"); !allowed) return fail(allowed.error());
  const std::string draft_id(wbs_trim(payment_draft_id));
  if (draft_id.empty()) return fail(AccountingError::CrossTenantReference);
  const std::string now = unix_seconds_text();

  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail(kInvalid);
  struct Draft {
    std::string sales_document_id, payment_date, payment_account_id, draft_status;
    std::int64_t amount_cents = 0;
    static constexpr auto columns() {
      return sql::columns(&Draft::sales_document_id, &Draft::payment_date, &Draft::payment_account_id,
                          &Draft::draft_status, &Draft::amount_cents);
    }
  };
  auto st = db.prepare(
      "SELECT sales_document_id, payment_date, payment_account_id, draft_status, amount_cents FROM "
      "local_wbs_payment_drafts WHERE tenant_id = ?1 AND payment_draft_id = ?2");
  if (!st) return fail(kInvalid);
  st->bind_all(access.tenant_id, draft_id);
  auto has = st->step();
  if (!has) return fail(kInvalid);
  if (!*has) return fail(AccountingError::CrossTenantReference);
  auto row = sql::read_row<Draft>(*st);
  st = sql::Statement();
  if (!row) return fail(kInvalid);
  Draft& d = *row;
  if (d.draft_status != "draft") return fail(kWbsPaymentDraftNotOpenText);
  auto discarded = sql::execute(db,
                                "UPDATE local_wbs_payment_drafts SET draft_status = 'discarded', updated_by = ?3, "
                                "updated_at = ?4 WHERE tenant_id = ?1 AND payment_draft_id = ?2 AND draft_status = "
                                "'draft'",
                                access.tenant_id, draft_id, access.user_id, now);
  if (!discarded || *discarded != 1) return fail(kInvalid);
  auto audit = insert_wbs_sales_audit_event(db, access.tenant_id, d.sales_document_id, access.user_id,
                                            "wbs_payment_draft_discarded", R"({"source":"local_review"})", now);
  if (!audit) return fail(audit.error());
  if (!tx->commit()) return fail(kInvalid);
  return WbsPaymentDraftView{draft_id, std::move(d.sales_document_id), d.amount_cents, std::move(d.payment_date),
                             std::move(d.payment_account_id), "discarded"};
}

std::expected<WbsPaymentBookingResult, AccountingError> book_wbs_payment_direct(
    sql::Connection& db, const AccessContext& access, const SaveLocalWbsPaymentDraftCommand& request) {
  // The clean-up below may remove only what this call saved, so an open
  // draft of the document refuses the call, unless it is exactly this
  // payment (left by a booking interrupted between its save and its
  // finalize): that draft is booked, and a refusal leaves it as it was.
  struct OpenDraft {
    std::string id, payment_date, account_id;
    std::int64_t amount_cents = 0;
    std::optional<std::string> reference;
    static constexpr auto columns() {
      return sql::columns(&OpenDraft::id, &OpenDraft::payment_date, &OpenDraft::account_id, &OpenDraft::amount_cents,
                          &OpenDraft::reference);
    }
  };
  auto open = db.prepare(
      "SELECT payment_draft_id, payment_date, payment_account_id, amount_cents, reference FROM local_wbs_payment_drafts "
      "WHERE tenant_id = ?1 AND sales_document_id = ?2 AND draft_status = 'draft'");
  if (!open) return fail<AccountingError>(kInvalid);
  open->bind_all(access.tenant_id, std::string(wbs_trim(request.sales_document_id)));
  std::vector<OpenDraft> open_drafts;
  if (!sql::for_each_row<OpenDraft>(*open, [&](OpenDraft d) { open_drafts.push_back(std::move(d)); })) {
    return fail<AccountingError>(kInvalid);
  }
  open = sql::Statement();
  if (!open_drafts.empty()) {
    std::optional<std::string> reference;
    if (request.reference && !is_wbs_blank(*request.reference)) reference = std::string(wbs_trim(*request.reference));
    const OpenDraft& d = open_drafts.front();
    if (open_drafts.size() != 1 || d.payment_date != request.payment_date || d.amount_cents != request.amount_cents ||
        d.account_id != wbs_trim(request.payment_account_id) || d.reference != reference) {
      return fail<AccountingError>(kInvalid);
    }
    return finalize_wbs_payment_draft(db, access, d.id);
  }
  auto saved_draft = save_payment_draft(db, access, request);
  if (!saved_draft) return fail<AccountingError>(saved_draft.error());
  crash_point("wbs-direct-payment-draft-saved");
  const WbsPaymentDraftView* saved = &saved_draft->view;
  auto booked = finalize_wbs_payment_draft(db, access, saved->payment_draft_id);
  if (booked) return booked;

  // The save's audit row is singled out by the id it was written with:
  // nothing in the row itself names the draft, and rows of earlier drafts of
  // the same invoice stay.
  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail<AccountingError>(kInvalid);
  auto sales_document_id = sql::query_text(db,
                                           "SELECT sales_document_id FROM local_wbs_payment_drafts WHERE tenant_id = ?1 "
                                           "AND payment_draft_id = ?2 AND draft_status = 'draft'",
                                           access.tenant_id, saved->payment_draft_id);
  if (!sales_document_id) return fail<AccountingError>(kInvalid);
  if (!sql::execute(db,
                    "DELETE FROM local_wbs_sales_audit_events WHERE tenant_id = ?1 AND sales_document_id = ?2 "
                    "AND event_type = 'wbs_payment_draft_created' AND audit_event_id = ?3",
                    access.tenant_id, *sales_document_id, saved_draft->audit_event_id)) {
    return fail<AccountingError>(kInvalid);
  }
  auto draft = sql::execute(db,
                            "DELETE FROM local_wbs_payment_drafts WHERE tenant_id = ?1 AND payment_draft_id = ?2 "
                            "AND draft_status = 'draft'",
                            access.tenant_id, saved->payment_draft_id);
  if (!draft || *draft != 1) return fail<AccountingError>(kInvalid);
  if (!tx->commit()) return fail<AccountingError>(kInvalid);
  return fail<AccountingError>(booked.error());
}

}  // namespace vt
