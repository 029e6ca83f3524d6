#include "wbs/wbs_booking_views.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "database/fiscal_year_row.h"
#include "shared/money.h"
#include "fiscal_years/accounting_method.h"
#include "wbs/wbs_observations.h"
#include "wbs/wbs_types.h"

namespace vt {

namespace {

constexpr const char* kPaymentRoleKeys = "('bank', 'cash', 'owner_clearing', 'shareholder_clearing', 'employee_clearing')";

// "number – name" joined in the query, as the account lists show it.
constexpr const char* kOptionColumns = "a.id, a.number || ' \xE2\x80\x93 ' || a.name, a.kind";

std::string account_with_role_condition(const std::string& roles) {
  return "EXISTS (SELECT 1 FROM account_role_assignments ra JOIN account_roles ro ON ro.role_id = ra.role_id "
         "AND ro.is_active = 1 WHERE ra.tenant_id = a.tenant_id AND ra.fiscal_year_id = ?2 AND ra.account_id = a.id "
         "AND ra.chart_version_id = a.chart_version_id AND ro.role_key IN " +
         roles + ")";
}

std::expected<std::vector<WbsAccountOption>, AccountingError> read_options(sql::Connection& db, const std::string& sql,
                                                                           std::string_view tenant_id,
                                                                           std::optional<std::string_view> year,
                                                                           AccountingError on_failure) {
  auto st = db.prepare(sql);
  if (!st) return fail<AccountingError>(on_failure);
  st->bind(1, tenant_id);
  if (year) st->bind(2, *year);
  auto rows = sql::read_rows<WbsAccountOption>(*st);
  if (!rows) return fail<AccountingError>(on_failure);
  return std::move(*rows);
}

std::expected<std::string, AccountingError> active_year_id(sql::Connection& db, std::string_view tenant_id) {
  auto year = load_active_fiscal_year(db, tenant_id);
  if (!year || !*year) return fail<AccountingError>(AccountingError::FiscalYearAssignmentRequired);
  return (*year)->fiscal_year_id;
}

std::expected<std::string, AccountingError> year_method(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view year_id) {
  auto method = load_fiscal_year_accounting_method(db, tenant_id, year_id);
  if (!method || !*method) return fail<AccountingError>(AccountingError::AccountingProfileConfigurationRequired);
  return std::move(**method);
}

}  // namespace

namespace {

// The method of each fiscal year asked for within one reading.
using YearMethods = std::map<std::string, std::string, std::less<>>;

// The id and the hash as one key, written into `key`.
const std::string& revision_key(std::string& key, std::string_view document_id, std::string_view content_sha256) {
  key.assign(document_id).push_back('\0');
  key.append(content_sha256);
  return key;
}

// One document's state inside the caller's read transaction; the id is
// trimmed and not blank.
std::expected<WbsBookingState, AccountingError> read_booking_state(sql::Connection& db, std::string_view tenant_id,
                                                                   const std::string& id, YearMethods& methods) {
  // The connected company's row through the revision key first; the
  // choice among every company's rows only without it (the same row).
  static const std::string kConnectedHash = wbs_connected_revision_select("r.content_sha256");
  static const std::string kHashSelect = wbs_current_revision_select("r.content_sha256");
  auto connected = sql::query_optional_text(db, kConnectedHash, tenant_id, id);
  if (!connected) return fail<AccountingError>(AccountingError::CrossTenantReference);
  auto hash = *connected ? sql::Result<std::string>(std::move(**connected)) : sql::query_text(db, kHashSelect, tenant_id, id);
  if (!hash) return fail<AccountingError>(AccountingError::CrossTenantReference);

  WbsBookingState state;
  {
    auto st = db.prepare(
        "SELECT d.revenue_draft_id, s.sales_document_id, s.wbs_document_id, s.amount_cents, s.currency, "
        "d.draft_status FROM local_wbs_sales_documents s JOIN local_wbs_revenue_drafts d "
        "ON d.tenant_id = s.tenant_id AND d.sales_document_id = s.sales_document_id AND d.draft_status = 'draft' "
        "WHERE s.tenant_id = ?1 AND s.wbs_document_id = ?2 AND s.content_sha256 = ?3 "
        "AND s.lifecycle_status = 'booking_draft' ORDER BY d.created_at, d.revenue_draft_id LIMIT 1");
    if (!st) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    st->bind_all(tenant_id, id, *hash);
    auto has = st->step();
    if (!has) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    if (*has) {
      state.revenue_draft =
          WbsRevenueDraftView{st->text(0), st->text(1), st->text(2), st->int64(3), st->text(4), st->text(5)};
    }
  }

  std::string sales_document_id, fiscal_year_id;
  std::int64_t amount = 0, paid = 0;
  {
    auto st = db.prepare(
        "SELECT s.sales_document_id, s.fiscal_year_id, s.amount_cents, "
        "(SELECT ifnull(sum(p.amount_cents), 0) FROM local_wbs_payments p WHERE p.tenant_id = s.tenant_id "
        "AND p.sales_document_id = s.sales_document_id AND p.reversal_payment_id IS NULL) "
        "FROM local_wbs_sales_documents s WHERE s.tenant_id = ?1 AND s.wbs_document_id = ?2 "
        "AND s.content_sha256 = ?3 AND s.lifecycle_status = 'posted'");
    if (!st) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    st->bind_all(tenant_id, id, *hash);
    auto has = st->step();
    if (!has) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    if (!*has) return state;
    // The sum of 64-bit amounts may leave the range: SQLite then answers a
    // REAL or fails the step; neither is a number we may show.
    if (st->column_type(3) != SQLITE_INTEGER) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    sales_document_id = st->text(0);
    fiscal_year_id = st->text(1);
    amount = st->int64(2);
    paid = st->int64(3);
  }
  auto remaining = checked_sub(amount, paid);
  if (!remaining) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  auto known = methods.find(fiscal_year_id);
  if (known == methods.end()) {
    auto method = year_method(db, tenant_id, fiscal_year_id);
    if (!method) return fail<AccountingError>(method.error());
    known = methods.emplace(fiscal_year_id, std::move(*method)).first;
  }
  state.posted_invoice = WbsPostedInvoiceView{sales_document_id, known->second, amount, *remaining};

  {
    auto st = db.prepare(
        "SELECT payment_draft_id, sales_document_id, amount_cents, payment_date, payment_account_id, draft_status "
        "FROM local_wbs_payment_drafts WHERE tenant_id = ?1 AND sales_document_id = ?2 AND draft_status = 'draft' "
        "ORDER BY created_at DESC, payment_draft_id DESC LIMIT 1");
    if (!st) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    st->bind_all(tenant_id, sales_document_id);
    auto has = st->step();
    if (!has) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    if (*has) {
      state.payment_draft =
          WbsPaymentDraftView{st->text(0), st->text(1), st->int64(2), st->text(3), st->text(4), st->text(5)};
    }
  }
  {
    auto st = db.prepare(
        "SELECT wbs_status, candidate_amount_cents, payment_date, observation_kind "
        "FROM local_wbs_payment_observations WHERE tenant_id = ?1 AND wbs_document_id = ?2 AND content_sha256 = ?3 "
        "AND (sales_document_id IS NULL OR sales_document_id = ?4) "
        "ORDER BY observed_at DESC, observation_id DESC LIMIT 1");
    if (!st) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    st->bind_all(tenant_id, id, *hash, sales_document_id);
    auto has = st->step();
    if (!has) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    if (*has) {
      state.payment_observation =
          WbsPaymentObservationView{st->text(0), st->opt_int64(1), st->opt_text(2), st->text(3)};
    }
  }
  return state;
}

// What the states of many documents are read from: each of the tenant's
// tables the state looks at read once, in the order the state's own
// statements take their first row.
struct StateTables {
  std::unordered_map<std::string, std::string> connected_hash;          // id -> hash
  // Without a row of the connected company: the latest import of any
  // company's current rows, then the greater revision id.
  struct AnyCompany {
    std::string hash;
    std::int64_t imported = 0;
    std::string revision_id;
  };
  std::unordered_map<std::string, AnyCompany> any_company_hash;          // id -> hash
  std::unordered_map<std::string, WbsRevenueDraftView> revenue_drafts;   // id, hash -> first open draft
  struct Posted {
    std::string sales_document_id, fiscal_year_id;
    std::int64_t amount = 0, paid = 0;
    bool paid_is_integer = true;
  };
  std::unordered_map<std::string, Posted> posted;                        // id, hash -> posted invoice
  std::unordered_map<std::string, WbsPaymentDraftView> payment_drafts;   // sales document -> latest open draft
  struct Observation {
    std::optional<std::string> sales_document_id;
    WbsPaymentObservationView view;
  };
  std::unordered_map<std::string, std::vector<Observation>> observations;  // id, hash -> newest first
};

// Steps `sql` over the tenant (?1), handing each row to `row`; false when a
// statement fails.
template <class Row>
bool each_row(sql::Connection& db, const char* sql, std::string_view tenant_id, Row&& row) {
  auto st = db.prepare(sql);
  if (!st) return false;
  st->bind(1, tenant_id);
  for (;;) {
    auto has = st->step();
    if (!has) return false;
    if (!*has) return true;
    row(*st);
  }
}

bool read_state_tables(sql::Connection& db, std::string_view tenant_id, StateTables& t) {
  std::string key;
  // The current rows: of the connected company's, of two for one id (which
  // the store never keeps) the revision key's first, the smaller hash; of
  // the others, the choice of wbs_current_revision_select.
  if (!each_row(db,
                "SELECT r.wbs_document_id, r.content_sha256, ifnull(r.wbs_company_id = (SELECT c.wbs_company_id "
                "FROM local_wbs_connections c WHERE c.tenant_id = ?1), 0), CAST(r.imported_at AS INTEGER), "
                "r.revision_id FROM local_wbs_document_revisions r WHERE r.tenant_id = ?1 AND r.is_current = 1",
                tenant_id, [&](const sql::Statement& st) {
                  if (st.int64(2) != 0) {
                    auto [at, added] = t.connected_hash.try_emplace(st.text(0), st.text(1));
                    if (!added && st.text(1) < at->second) at->second = st.text(1);
                    return;
                  }
                  StateTables::AnyCompany row{st.text(1), st.int64(3), st.text(4)};
                  auto [at, added] = t.any_company_hash.try_emplace(st.text(0), row);
                  if (!added && (row.imported > at->second.imported ||
                                 (row.imported == at->second.imported && row.revision_id > at->second.revision_id))) {
                    at->second = std::move(row);
                  }
                })) {
    return false;
  }
  if (!each_row(db,
                "SELECT s.wbs_document_id, s.content_sha256, d.revenue_draft_id, s.sales_document_id, "
                "s.wbs_document_id, s.amount_cents, s.currency, d.draft_status FROM local_wbs_sales_documents s "
                "JOIN local_wbs_revenue_drafts d ON d.tenant_id = s.tenant_id AND d.sales_document_id = "
                "s.sales_document_id AND d.draft_status = 'draft' WHERE s.tenant_id = ?1 AND s.lifecycle_status = "
                "'booking_draft' ORDER BY s.wbs_document_id, s.content_sha256, d.created_at, d.revenue_draft_id",
                tenant_id, [&](const sql::Statement& st) {
                  t.revenue_drafts.try_emplace(revision_key(key, st.text(0), st.text(1)),
                                               WbsRevenueDraftView{st.text(2), st.text(3), st.text(4), st.int64(5),
                                                                   st.text(6), st.text(7)});
                })) {
    return false;
  }
  if (!each_row(db,
                "SELECT s.wbs_document_id, s.content_sha256, s.sales_document_id, s.fiscal_year_id, s.amount_cents, "
                "(SELECT ifnull(sum(p.amount_cents), 0) FROM local_wbs_payments p WHERE p.tenant_id = s.tenant_id "
                "AND p.sales_document_id = s.sales_document_id AND p.reversal_payment_id IS NULL) "
                "FROM local_wbs_sales_documents s WHERE s.tenant_id = ?1 AND s.lifecycle_status = 'posted' "
                "ORDER BY s.wbs_document_id, s.content_sha256, s.rowid",
                tenant_id, [&](const sql::Statement& st) {
                  const bool integer = st.column_type(5) == SQLITE_INTEGER;
                  t.posted.try_emplace(revision_key(key, st.text(0), st.text(1)),
                                       StateTables::Posted{st.text(2), st.text(3), st.int64(4),
                                                           integer ? st.int64(5) : 0, integer});
                })) {
    return false;
  }
  if (!each_row(db,
                "SELECT payment_draft_id, sales_document_id, amount_cents, payment_date, payment_account_id, "
                "draft_status FROM local_wbs_payment_drafts WHERE tenant_id = ?1 AND draft_status = 'draft' "
                "ORDER BY sales_document_id, created_at DESC, payment_draft_id DESC",
                tenant_id, [&](const sql::Statement& st) {
                  t.payment_drafts.try_emplace(st.text(1), WbsPaymentDraftView{st.text(0), st.text(1), st.int64(2),
                                                                               st.text(3), st.text(4), st.text(5)});
                })) {
    return false;
  }
  return each_row(db,
                  "SELECT wbs_document_id, content_sha256, sales_document_id, wbs_status, candidate_amount_cents, "
                  "payment_date, observation_kind FROM local_wbs_payment_observations WHERE tenant_id = ?1 "
                  "ORDER BY wbs_document_id, content_sha256, observed_at DESC, observation_id DESC",
                  tenant_id, [&](const sql::Statement& st) {
                    t.observations[revision_key(key, st.text(0), st.text(1))].push_back(StateTables::Observation{
                        st.opt_text(2), WbsPaymentObservationView{st.text(3), st.opt_int64(4), st.opt_text(5),
                                                                  st.text(6)}});
                  });
}

// One document's state from the tables, with the same refusals in the same
// order as read_booking_state.
std::expected<WbsBookingState, AccountingError> state_from_tables(sql::Connection& db, std::string_view tenant_id,
                                                                  const std::string& id, const StateTables& t,
                                                                  YearMethods& methods, std::string& key) {
  const std::string* hash = nullptr;
  if (auto found = t.connected_hash.find(id); found != t.connected_hash.end()) {
    hash = &found->second;
  } else if (auto any = t.any_company_hash.find(id); any != t.any_company_hash.end()) {
    hash = &any->second.hash;
  } else {
    return fail<AccountingError>(AccountingError::CrossTenantReference);
  }
  revision_key(key, id, *hash);
  WbsBookingState state;
  if (auto draft = t.revenue_drafts.find(key); draft != t.revenue_drafts.end()) state.revenue_draft = draft->second;
  auto posted = t.posted.find(key);
  if (posted == t.posted.end()) return state;
  const auto& p = posted->second;
  if (!p.paid_is_integer) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  auto remaining = checked_sub(p.amount, p.paid);
  if (!remaining) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  auto known = methods.find(p.fiscal_year_id);
  if (known == methods.end()) {
    auto method = year_method(db, tenant_id, p.fiscal_year_id);
    if (!method) return fail<AccountingError>(method.error());
    known = methods.emplace(p.fiscal_year_id, std::move(*method)).first;
  }
  state.posted_invoice = WbsPostedInvoiceView{p.sales_document_id, known->second, p.amount, *remaining};
  if (auto draft = t.payment_drafts.find(p.sales_document_id); draft != t.payment_drafts.end()) {
    state.payment_draft = draft->second;
  }
  if (auto seen = t.observations.find(key); seen != t.observations.end()) {
    for (const auto& o : seen->second) {
      if (!o.sales_document_id || *o.sales_document_id == p.sales_document_id) {
        state.payment_observation = o.view;
        break;
      }
    }
  }
  return state;
}

}  // namespace

std::expected<WbsBookingState, AccountingError> load_wbs_booking_state(sql::Connection& db,
                                                                      const AccessContext& access,
                                                                      std::string_view document_id) {
  if (auto allowed = check_accounting_permission(access, "read"); !allowed) return fail<AccountingError>(allowed.error());
  const std::string id(wbs_trim(document_id));
  if (id.empty()) return fail<AccountingError>(AccountingError::UnsupportedAccountingOperation);
  // One reading of the store for all the statements of the state; it ends
  // when the state is read.
  auto reading = sql::Transaction::begin(db, sql::Transaction::Mode::Deferred);
  if (!reading) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  YearMethods methods;
  return read_booking_state(db, access.tenant_id, id, methods);
}

std::expected<std::vector<WbsBookingState>, AccountingError> load_wbs_booking_states(
    sql::Connection& db, const AccessContext& access, const std::vector<std::string>& document_ids) {
  if (auto allowed = check_accounting_permission(access, "read"); !allowed) return fail<AccountingError>(allowed.error());
  std::vector<std::string> ids;
  ids.reserve(document_ids.size());
  for (const auto& document_id : document_ids) {
    ids.emplace_back(wbs_trim(document_id));
    if (ids.back().empty()) return fail<AccountingError>(AccountingError::UnsupportedAccountingOperation);
  }
  // Every state from one reading of the store.
  auto reading = sql::Transaction::begin(db, sql::Transaction::Mode::Deferred);
  if (!reading) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  YearMethods methods;
  std::vector<WbsBookingState> states;
  states.reserve(ids.size());
  // The tenant's tables read once; should one of those reads fail (a sum
  // beyond 64 bits fails its statement), every state is read on its own, so
  // that the refusal is the one the documents give in their order.
  StateTables tables;
  if (read_state_tables(db, access.tenant_id, tables)) {
    std::string key;
    for (const auto& id : ids) {
      auto state = state_from_tables(db, access.tenant_id, id, tables, methods, key);
      if (!state) return fail<AccountingError>(state.error());
      states.push_back(std::move(*state));
    }
    return states;
  }
  for (const auto& id : ids) {
    auto state = read_booking_state(db, access.tenant_id, id, methods);
    if (!state) return fail<AccountingError>(state.error());
    states.push_back(std::move(*state));
  }
  return states;
}

namespace {

// The one sales document of a revision (unique on tenant, id and hash): its
// status and, for a booking draft, how many open revenue drafts it has.
struct WorklistSale {
  bool posted = false;
  bool booking_draft = false;
  std::int64_t open_drafts = 0;
};

// Looked up by a view of the row's text, without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
// What the worklist knows of a document id besides its revisions: whether
// it is marked historical, and its sales documents by content hash.
struct WorklistMarks {
  bool historical = false;
  std::vector<std::pair<std::string, WorklistSale>> sales;
};
using MarksById = std::unordered_map<std::string, WorklistMarks, TextHash, std::equal_to<>>;

}  // namespace

const char* wbs_accounting_worklist_statement() {
  // The current invoice revisions in the worklist's order, through their
  // own index (no sort): undated last, newest date, latest import, then as
  // stored.
  return "SELECT r.wbs_document_id, r.content_sha256, r.document_number, r.customer_name, r.document_date, "
         "ifnull(r.amount_cents, 0), r.currency FROM local_wbs_document_revisions r "
         "WHERE r.tenant_id = ?1 AND r.is_current = 1 AND upper(r.document_type) IN ('D', 'INVOICE') "
         "ORDER BY r.document_date IS NULL, r.document_date DESC, r.imported_at DESC";
}

std::expected<void, AccountingError> for_each_wbs_accounting_worklist_item(
    sql::Connection& db, const AccessContext& access, const std::function<bool(const WbsWorklistItem&)>& visit) {
  if (auto allowed = check_accounting_permission(access, "read"); !allowed) return fail<AccountingError>(allowed.error());
  const auto failed = fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  // The three reads see one state of the store.
  auto reading = sql::Transaction::begin(db, sql::Transaction::Mode::Deferred);
  if (!reading) return failed;

  // The tenant's sales documents and historical marks, each read once
  // instead of looked up for every revision.
  MarksById marks;
  marks.reserve(1024);
  {
    auto st = db.prepare(
        "SELECT s.wbs_document_id, s.content_sha256, s.lifecycle_status, CASE WHEN s.lifecycle_status = "
        "'booking_draft' THEN (SELECT COUNT(*) FROM local_wbs_revenue_drafts d WHERE d.tenant_id = s.tenant_id "
        "AND d.sales_document_id = s.sales_document_id AND d.draft_status = 'draft') ELSE 0 END "
        "FROM local_wbs_sales_documents s WHERE s.tenant_id = ?1");
    if (!st) return failed;
    st->bind(1, access.tenant_id);
    for (;;) {
      auto has = st->step();
      if (!has) return failed;
      if (!*has) break;
      auto id = sql::text_view_column(*st, 0);
      auto hash = sql::text_view_column(*st, 1);
      auto status = sql::text_view_column(*st, 2);
      auto drafts = sql::integer_column(*st, 3);
      if (!id || !hash || !status || !drafts) return failed;
      auto& known = marks.try_emplace(std::string(*id)).first->second.sales;
      const WorklistSale sale{*status == "posted", *status == "booking_draft", *drafts};
      auto same = std::find_if(known.begin(), known.end(), [&](const auto& s) { return s.first == *hash; });
      if (same != known.end()) same->second = sale;  // the unique key holds one; the later one counts
      else known.emplace_back(std::string(*hash), sale);
    }
  }
  {
    auto st = db.prepare(
        "SELECT wbs_document_id FROM local_wbs_document_local_statuses WHERE tenant_id = ?1 "
        "AND local_status = 'historical'");
    if (!st) return failed;
    st->bind(1, access.tenant_id);
    for (;;) {
      auto has = st->step();
      if (!has) return failed;
      if (!*has) break;
      auto id = sql::text_view_column(*st, 0);
      if (!id) return failed;
      marks.try_emplace(std::string(*id)).first->second.historical = true;
    }
  }

  // Not historical, not posted; no sales document (or a reversed one) needs
  // an account, a booking draft is listed once for each open revenue draft
  // it has and not without one. One item is filled for every listed row.
  auto st = db.prepare(wbs_accounting_worklist_statement());
  if (!st) return failed;
  st->bind(1, access.tenant_id);
  WbsWorklistItem item;
  for (;;) {
    auto has = st->step();
    if (!has) return failed;
    if (!*has) break;
    auto id = sql::text_view_column(*st, 0);
    auto hash = sql::text_view_column(*st, 1);
    if (!id || !hash) return failed;
    std::int64_t times = 1;
    const char* workflow = "needs_account";
    if (auto found = marks.find(*id); found != marks.end()) {
      if (found->second.historical) continue;
      const auto& known = found->second.sales;
      auto sale = std::find_if(known.begin(), known.end(), [&](const auto& s) { return s.first == *hash; });
      if (sale != known.end()) {
        if (sale->second.posted) continue;
        if (sale->second.booking_draft) {
          times = sale->second.open_drafts;
          workflow = "revenue_draft";
        }
      }
    }
    if (times <= 0) continue;
    // The listed row's columns, each of its storage class.
    auto number = sql::text_view_column(*st, 2);
    auto customer = sql::text_view_column(*st, 3);
    const bool undated = st->column_type(4) == SQLITE_NULL;
    auto date = undated ? sql::Result<std::string_view>() : sql::text_view_column(*st, 4);
    auto amount = sql::integer_column(*st, 5);
    auto currency = sql::text_view_column(*st, 6);
    if (!number || !customer || !date || !amount || !currency) return failed;
    item.document_id.assign(*id);
    item.document_number.assign(*number);
    item.customer_name.assign(*customer);
    if (undated) item.document_date.reset();
    else if (item.document_date) item.document_date->assign(*date);
    else item.document_date.emplace(*date);
    item.amount_cents = *amount;
    item.currency.assign(*currency);
    item.workflow_status.assign(workflow);
    for (std::int64_t n = 0; n < times; ++n) {
      if (!visit(item)) return {};
    }
  }
  return {};
}

std::expected<std::vector<WbsWorklistItem>, AccountingError> list_wbs_accounting_worklist(sql::Connection& db,
                                                                                         const AccessContext& access) {
  std::vector<WbsWorklistItem> rows;
  auto listed = for_each_wbs_accounting_worklist_item(db, access, [&](const WbsWorklistItem& item) {
    rows.push_back(item);
    return true;
  });
  if (!listed) return fail<AccountingError>(listed.error());
  return rows;
}

std::expected<std::vector<WbsAccountOption>, AccountingError> list_wbs_revenue_accounts(sql::Connection& db,
                                                                                       const AccessContext& access) {
  if (auto allowed = check_accounting_permission(access, "read"); !allowed) return fail<AccountingError>(allowed.error());
  if (auto year = active_year_id(db, access.tenant_id); !year) return fail<AccountingError>(year.error());
  return read_options(db,
                      std::string("SELECT ") + kOptionColumns +
                          " FROM local_accounting_accounts a WHERE a.tenant_id = ?1 AND a.kind = 'revenue' "
                          "AND a.is_active = 1 AND a.is_directly_bookable = 1 ORDER BY a.number, a.name",
                      access.tenant_id, std::nullopt, AccountingError::InvalidDoubleEntry);
}

std::expected<std::vector<WbsAccountOption>, AccountingError> list_wbs_payment_sources(sql::Connection& db,
                                                                                      const AccessContext& access) {
  if (auto allowed = check_accounting_permission(access, "read"); !allowed) return fail<AccountingError>(allowed.error());
  auto year = active_year_id(db, access.tenant_id);
  if (!year) return fail<AccountingError>(year.error());
  auto method = year_method(db, access.tenant_id, *year);
  if (!method) return fail<AccountingError>(method.error());
  if (*method == "cash_book") {
    auto options = read_options(
        db,
        std::string("SELECT ") + kOptionColumns +
            " FROM local_tenant_fiscal_year_account_defaults f JOIN local_accounting_accounts a "
            "ON a.tenant_id = f.tenant_id AND a.id = f.account_id WHERE f.tenant_id = ?1 AND f.fiscal_year_id = ?2 "
            "AND f.default_key = 'cash' AND a.is_active = 1 AND a.is_directly_bookable = 1 AND " +
            account_with_role_condition("('cash')") + " LIMIT 1",
        access.tenant_id, *year, AccountingError::InvalidDoubleEntry);
    if (!options) return fail<AccountingError>(options.error());
    if (options->empty()) return fail<AccountingError>(AccountingError::AccountingProfileConfigurationRequired);
    return std::move(*options);
  }
  return read_options(db,
                      std::string("SELECT ") + kOptionColumns +
                          " FROM local_accounting_accounts a WHERE a.tenant_id = ?1 AND a.is_active = 1 "
                          "AND a.is_directly_bookable = 1 AND " +
                          account_with_role_condition(kPaymentRoleKeys) + " ORDER BY a.number, a.name",
                      access.tenant_id, *year, AccountingError::InvalidDoubleEntry);
}

std::expected<std::optional<WbsAccountOption>, AccountingError> load_wbs_receivable_account(
    sql::Connection& db, const AccessContext& access) {
  if (auto allowed = check_accounting_permission(access, "read"); !allowed) return fail<AccountingError>(allowed.error());
  auto year = active_year_id(db, access.tenant_id);
  if (!year) return fail<AccountingError>(year.error());
  auto method = year_method(db, access.tenant_id, *year);
  if (!method) return fail<AccountingError>(method.error());
  if (*method != "accrual") return std::optional<WbsAccountOption>{};
  auto options = read_options(db,
                              std::string("SELECT ") + kOptionColumns +
                                  " FROM local_accounting_accounts a WHERE a.tenant_id = ?1 AND a.kind = 'asset' "
                                  "AND a.is_active = 1 AND a.is_directly_bookable = 1 AND " +
                                  account_with_role_condition("('accounts_receivable')") + " ORDER BY a.id",
                              access.tenant_id, *year, AccountingError::AccountingProfileConfigurationRequired);
  if (!options) return fail<AccountingError>(options.error());
  if (options->size() != 1) return fail<AccountingError>(AccountingError::AccountingProfileConfigurationRequired);
  return std::optional<WbsAccountOption>{std::move(options->front())};
}

}  // namespace vt
