#include "wbs/wbs_booking_views.h"

#include <algorithm>
#include <map>
#include <type_traits>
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
        "AND s.lifecycle_status = 'posted' AND (s.content_sha256 = ?3 OR ?4 = 0) "
        "ORDER BY s.content_sha256 <> ?3, s.content_sha256, s.rowid LIMIT 1");
    if (!st) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    // A revision that WBS changed after its booking has no sales document of
    // its own: the booking of the earlier revision stands until it is
    // reversed, and its state is the document's.
    st->bind_all(tenant_id, id, *hash, state.revenue_draft ? 1 : 0);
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
  std::unordered_map<std::string, std::string> posted_hash;              // id -> first posted revision's hash
  std::unordered_map<std::string, WbsPaymentDraftView> payment_drafts;   // sales document -> latest open draft
  struct Observation {
    std::optional<std::string> sales_document_id;
    WbsPaymentObservationView view;
  };
  std::unordered_map<std::string, std::vector<Observation>> observations;  // id, hash -> newest first
};

// Steps `sql` over the tenant (?1), handing each row to `row`; false when a
// statement fails, or when `row` answers false (a column it could not read).
template <class Row>
bool each_row(sql::Connection& db, const char* sql, std::string_view tenant_id, Row&& row) {
  auto st = db.prepare(sql);
  if (!st) return false;
  st->bind(1, tenant_id);
  for (;;) {
    auto has = st->step();
    if (!has) return false;
    if (!*has) return true;
    if constexpr (std::is_same_v<std::invoke_result_t<Row&, sql::Statement&>, bool>) {
      if (!row(*st)) return false;
    } else {
      row(*st);
    }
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
                  t.posted_hash.try_emplace(st.text(0), st.text(1));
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
  if (posted == t.posted.end() && !state.revenue_draft) {
    // As read_booking_state: the standing booking of an earlier revision.
    if (auto earlier = t.posted_hash.find(id); earlier != t.posted_hash.end()) {
      std::string earlier_key;
      posted = t.posted.find(revision_key(earlier_key, id, earlier->second));
    }
  }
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

// What the worklist knows of the tenant's document ids besides their
// revisions: whether an id is marked historical, and its sales documents by
// content hash. Every current revision is looked up here, so the ids sit in
// one open-addressed table over contiguous entries instead of a node per id.
class WorklistMarks {
 public:
  struct Entry {
    std::string id;
    bool historical = false;
    bool posted = false;  // some revision's sales document stands posted
    std::int32_t first_sale = -1;
  };

  bool empty() const { return entries_.empty(); }

  // The entry of `id`, added when it has none.
  Entry& at(std::string_view id) {
    const std::size_t hash = std::hash<std::string_view>{}(id);
    if (auto* found = lookup(id, hash)) return *found;
    if ((entries_.size() + 1) * 4 > slots_.size()) grow();
    entries_.push_back(Entry{std::string(id)});
    place(hash, static_cast<std::int32_t>(entries_.size() - 1));
    return entries_.back();
  }

  const Entry* find(std::string_view id) const {
    if (entries_.empty()) return nullptr;
    return const_cast<WorklistMarks*>(this)->lookup(id, std::hash<std::string_view>{}(id));
  }

  // The unique key holds one sales document per hash; should two come, the
  // later one counts.
  void add_sale(std::string_view id, std::string_view hash, const WorklistSale& sale) {
    Entry& entry = at(id);
    if (sale.posted) entry.posted = true;
    for (std::int32_t s = entry.first_sale; s >= 0; s = sales_[static_cast<std::size_t>(s)].next) {
      auto& known = sales_[static_cast<std::size_t>(s)];
      if (hash_of(known) == hash) {
        known.sale = sale;
        return;
      }
    }
    sales_.push_back(Sale{hashes_.size(), hash.size(), sale, entry.first_sale});
    hashes_.append(hash);
    entry.first_sale = static_cast<std::int32_t>(sales_.size() - 1);
  }

  const WorklistSale* sale(const Entry& entry, std::string_view hash) const {
    for (std::int32_t s = entry.first_sale; s >= 0; s = sales_[static_cast<std::size_t>(s)].next) {
      const auto& known = sales_[static_cast<std::size_t>(s)];
      if (hash_of(known) == hash) return &known.sale;
    }
    return nullptr;
  }

 private:
  // A sales document's content hash lies in `hashes_`, one text for all.
  struct Sale {
    std::size_t hash_at = 0;
    std::size_t hash_size = 0;
    WorklistSale sale;
    std::int32_t next = -1;
  };
  std::string_view hash_of(const Sale& sale) const { return std::string_view(hashes_).substr(sale.hash_at, sale.hash_size); }
  // The low half of an id's hash beside its entry: eight bytes a slot, so
  // that the table stays small in the cache.
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t entry = -1;
  };

  Entry* lookup(std::string_view id, std::size_t hash) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.entry < 0) return nullptr;
      if (slot.hash == static_cast<std::uint32_t>(hash)) {
        Entry& entry = entries_[static_cast<std::size_t>(slot.entry)];
        if (entry.id == id) return &entry;
      }
    }
  }

  void place(std::size_t hash, std::int32_t entry) {
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].entry < 0) {
        slots_[i] = Slot{static_cast<std::uint32_t>(hash), entry};
        return;
      }
    }
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.entry >= 0) place(std::hash<std::string_view>{}(entries_[static_cast<std::size_t>(slot.entry)].id), slot.entry);
    }
  }

  std::vector<Entry> entries_;
  std::vector<Sale> sales_;
  std::string hashes_;
  std::vector<Slot> slots_;  // a power of two, at most a quarter full
};

// The worklist's document types, as upper() folds them (ASCII only): "D"
// and "INVOICE" in any case; a NULL or a number is none of them.
bool worklist_document_type(const sql::Statement& st, int col) {
  sqlite3_value* value = sqlite3_column_value(st.raw(), col);
  const int type = sqlite3_value_type(value);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return false;
  const auto* text = static_cast<const unsigned char*>(sqlite3_value_blob(value));
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
  const auto is = [&](std::string_view word) {
    if (size != word.size()) return false;
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char c = text[i];
      if ((c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c) != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
  };
  return is("D") || is("INVOICE");
}

}  // namespace

const char* wbs_accounting_worklist_statement() {
  // The current revisions in the worklist's order, through their own index
  // (no sort): undated last, newest date, latest import, then as stored.
  // The document type is told apart as the rows come (see
  // worklist_document_type), which spares the engine a function call per
  // row.
  return "SELECT r.wbs_document_id, r.document_type, r.content_sha256, r.document_number, r.customer_name, "
         "r.document_date, r.amount_cents, r.currency FROM local_wbs_document_revisions r "
         "WHERE r.tenant_id = ?1 AND r.is_current = 1 "
         "ORDER BY r.document_date IS NULL, r.document_date DESC, r.imported_at DESC";
}

std::expected<void, AccountingError> for_each_wbs_accounting_worklist_item(
    sql::Connection& db, const AccessContext& access, const std::function<bool(const WbsWorklistRow&)>& visit) {
  if (auto allowed = check_accounting_permission(access, "read"); !allowed) return fail<AccountingError>(allowed.error());
  const auto failed = fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  // The four reads see one state of the store.
  auto reading = sql::Transaction::begin(db, sql::Transaction::Mode::Deferred);
  if (!reading) return failed;

  // The tenant's open revenue drafts counted by sales document, its sales
  // documents and historical marks, each read once instead of looked up for
  // every revision.
  std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>> open_drafts;
  WorklistMarks marks;
  const bool read =
      each_row(db,
               "SELECT sales_document_id, COUNT(*) FROM local_wbs_revenue_drafts WHERE tenant_id = ?1 "
               "AND draft_status = 'draft' GROUP BY sales_document_id",
               access.tenant_id,
               [&](sql::Statement& st) {
                 auto sales = sql::text_column(st, 0);
                 auto count = sql::integer_column(st, 1);
                 if (!sales || !count) return false;
                 open_drafts.emplace(std::move(*sales), *count);
                 return true;
               }) &&
      each_row(db,
               "SELECT wbs_document_id, content_sha256, lifecycle_status, sales_document_id "
               "FROM local_wbs_sales_documents WHERE tenant_id = ?1",
               access.tenant_id,
               [&](sql::Statement& st) {
                 auto id = sql::text_view_column(st, 0);
                 auto hash = sql::text_view_column(st, 1);
                 auto status = sql::text_view_column(st, 2);
                 if (!id || !hash || !status) return false;
                 WorklistSale sale{*status == "posted", *status == "booking_draft", 0};
                 if (sale.booking_draft) {
                   auto sales = sql::text_view_column(st, 3);
                   if (!sales) return false;
                   if (auto found = open_drafts.find(*sales); found != open_drafts.end())
                     sale.open_drafts = found->second;
                 }
                 marks.add_sale(*id, *hash, sale);
                 return true;
               }) &&
      each_row(db,
               "SELECT wbs_document_id FROM local_wbs_document_local_statuses WHERE tenant_id = ?1 "
               "AND local_status = 'historical'",
               access.tenant_id, [&](sql::Statement& st) {
                 auto id = sql::text_view_column(st, 0);
                 if (!id) return false;
                 marks.at(*id).historical = true;
                 return true;
               });
  if (!read) return failed;

  // Invoices only; not historical, not posted; no sales document (or a
  // reversed one) needs an account, a booking draft is listed once for each
  // open revenue draft it has and not without one. One view is filled for
  // every listed row; a column is read only once the row needs it.
  auto st = db.prepare(wbs_accounting_worklist_statement());
  if (!st) return failed;
  st->bind(1, access.tenant_id);
  WbsWorklistRow row;
  for (;;) {
    auto has = st->step();
    if (!has) return failed;
    if (!*has) break;
    if (!worklist_document_type(*st, 1)) continue;
    auto id = sql::text_view_column(*st, 0);
    if (!id) return failed;
    std::int64_t times = 1;
    const char* workflow = "needs_account";
    if (const auto* known = marks.find(*id)) {
      if (known->historical) continue;
      if (known->first_sale >= 0) {
        auto hash = sql::text_view_column(*st, 2);
        if (!hash) return failed;
        if (const auto* sale = marks.sale(*known, *hash)) {
          if (sale->posted) continue;
          if (sale->booking_draft) {
            times = sale->open_drafts;
            workflow = "revenue_draft";
          }
        }
        // Booked on an earlier revision that WBS has changed since: listed
        // once for review (the booking is reversed before the new revision
        // is booked), not as needing an account.
        if (known->posted) {
          times = 1;
          workflow = "wbs_change_review";
        }
      }
    }
    if (times <= 0) continue;
    // The listed row's columns, each of its storage class; an amount not
    // stored counts as 0.
    auto number = sql::text_view_column(*st, 3);
    auto customer = sql::text_view_column(*st, 4);
    const bool undated = st->column_type(5) == SQLITE_NULL;
    auto date = undated ? sql::Result<std::string_view>() : sql::text_view_column(*st, 5);
    auto amount = st->column_type(6) == SQLITE_NULL ? sql::Result<std::int64_t>(0) : sql::integer_column(*st, 6);
    auto currency = sql::text_view_column(*st, 7);
    if (!number || !customer || !date || !amount || !currency) return failed;
    row.document_id = *id;
    row.document_number = *number;
    row.customer_name = *customer;
    if (undated) row.document_date.reset();
    else row.document_date = *date;
    row.amount_cents = *amount;
    row.currency = *currency;
    row.workflow_status = workflow;
    for (std::int64_t n = 0; n < times; ++n) {
      if (!visit(row)) return {};
    }
  }
  return {};
}

WbsWorklistItem WbsWorklistRow::item() const {
  WbsWorklistItem copy{std::string(document_id), std::string(document_number), std::string(customer_name),
                       std::nullopt, amount_cents, std::string(currency), std::string(workflow_status)};
  if (document_date) copy.document_date.emplace(*document_date);
  return copy;
}

std::expected<std::vector<WbsWorklistItem>, AccountingError> list_wbs_accounting_worklist(sql::Connection& db,
                                                                                         const AccessContext& access) {
  std::vector<WbsWorklistItem> rows;
  auto listed = for_each_wbs_accounting_worklist_item(db, access, [&](const WbsWorklistRow& row) {
    rows.push_back(row.item());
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
