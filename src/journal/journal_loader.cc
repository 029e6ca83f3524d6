#include "journal/journal_loader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "shared/accounting_error.h"
#include "journal/journal_store.h"
#include "journal/journal_texts.h"
#include "journal/source_display.h"
#include "shared/money.h"

namespace vt::journal {
namespace {

#define VT_ENTRY_COLUMNS                                                                            \
  "SELECT id, fiscal_year_id, fiscal_year_assignment_required, document_number, booked_on, "        \
  "description, reference, note, status, reversal_of_id, created_at, posted_at "                    \
  "FROM local_accounting_journal_entries "

// Both tables are read in storage order and the entries sorted here: in
// the order of the list, a large book's pages would be visited at random,
// and every page that falls out of the cache is decrypted again.
constexpr const char* kEntriesOfTenant =
    "SELECT entry.id, entry.fiscal_year_id, entry.fiscal_year_assignment_required, entry.document_number, "
    "entry.booked_on, entry.description, entry.reference, entry.note, entry.status, entry.reversal_of_id, "
    "entry.created_at, entry.posted_at "
    "FROM local_accounting_journal_entries AS entry NOT INDEXED WHERE entry.tenant_id = ?1";
constexpr const char* kAllLines =
    "SELECT entry_id, line_index, account_id, debit_minor, credit_minor "
    "FROM local_accounting_journal_lines NOT INDEXED";
constexpr const char* kAccountNames = "SELECT id, number, name FROM local_accounting_accounts";

// The entries read through an index: those with a line on one account (?2)
// of the chart, or those of one fiscal year (?2); the lines of one entry.
#define VT_TENANT_ENTRY_COLUMNS                                                                            \
  "SELECT entry.id, entry.fiscal_year_id, entry.fiscal_year_assignment_required, entry.document_number, " \
  "entry.booked_on, entry.description, entry.reference, entry.note, entry.status, entry.reversal_of_id, "  \
  "entry.created_at, entry.posted_at "
// The account's entries drive the join (never a walk over the tenant's).
constexpr const char* kTenantEntriesOnAccount =
    VT_TENANT_ENTRY_COLUMNS
    "FROM (SELECT DISTINCT entry_id FROM local_accounting_journal_lines WHERE account_id = ?2 "
    "AND EXISTS(SELECT 1 FROM local_accounting_accounts WHERE id = ?2)) AS on_account "
    "CROSS JOIN local_accounting_journal_entries AS entry ON entry.id = on_account.entry_id "
    "WHERE entry.tenant_id = ?1";
constexpr const char* kTenantEntriesOfYear =
    VT_TENANT_ENTRY_COLUMNS
    "FROM local_accounting_journal_entries AS entry WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2";
// The year's lines in the order of the lines' index, as kAllLines gives them.
constexpr const char* kLinesOfYear =
    "SELECT line.entry_id, line.line_index, line.account_id, line.debit_minor, line.credit_minor "
    "FROM local_accounting_journal_entries AS entry CROSS JOIN local_accounting_journal_lines AS line "
    "ON line.entry_id = entry.id WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2";
constexpr const char* kLinesOfOneEntry =
    "SELECT line_index, account_id, debit_minor, credit_minor FROM local_accounting_journal_lines "
    "WHERE entry_id = ?1 ORDER BY line_index";

constexpr const char* kOneEntry = VT_ENTRY_COLUMNS "WHERE id = ?1 AND tenant_id = ?2";

// The lines of one entry for a batch, in line order, with their line index
// last: a few entries' lines with their accounts (the columns of
// kLinesOfEntry), many entries' lines with the account read from the chart
// read once (the amounts at the same columns).
constexpr const char* kIndexedLinesOfEntry =
    "SELECT line.account_id, account.number, account.name, line.debit_minor, line.credit_minor, line.line_index "
    "FROM local_accounting_journal_lines line "
    "INNER JOIN local_accounting_accounts account ON account.id = line.account_id "
    "WHERE line.entry_id = ?1 ORDER BY line.line_index";
constexpr const char* kBareLinesOfEntry =
    "SELECT account_id, entry_id, id, debit_minor, credit_minor, line_index FROM local_accounting_journal_lines "
    "WHERE entry_id = ?1 ORDER BY line_index";

constexpr const char* kLinesOfEntry =
    "SELECT line.account_id, account.number, account.name, line.debit_minor, line.credit_minor "
    "FROM local_accounting_journal_lines line "
    "INNER JOIN local_accounting_accounts account ON account.id = line.account_id "
    "WHERE line.entry_id = ?1 ORDER BY line.line_index";

// Through the index of the reversal links (only entries that reverse one).
constexpr const char* kReversalsOfTenant =
    "SELECT reversal_of_id, id FROM local_accounting_journal_entries "
    "WHERE +tenant_id = ?1 AND reversal_of_id IS NOT NULL ORDER BY reversal_of_id, id";
constexpr const char* kReversingEntry =
    "SELECT id FROM local_accounting_journal_entries WHERE reversal_of_id = ?1 AND tenant_id = ?2 ORDER BY id";

// The entry's own receipts, over the whole tenant (?1) or one entry (?2).
#define VT_JOURNAL_RECEIPTS(SCOPE)                                                                           \
  "SELECT journal_entry_id, COUNT(DISTINCT attachment_id) FROM local_journal_entry_attachments "             \
  "WHERE tenant_id = ?1 AND storage_status = 'ready'" SCOPE " GROUP BY journal_entry_id"

constexpr const char* kJournalReceiptsOfTenant = VT_JOURNAL_RECEIPTS("");
constexpr const char* kJournalReceiptsOfEntry = VT_JOURNAL_RECEIPTS(" AND journal_entry_id = ?2");

// Entries with links of their own are automatic postings.
constexpr const char* kLinkedEntriesOfTenant =
    "SELECT DISTINCT entry_id FROM local_journal_source_references WHERE tenant_id = ?1";
constexpr const char* kEntryHasLinks =
    "SELECT EXISTS(SELECT 1 FROM local_journal_source_references WHERE tenant_id = ?1 AND entry_id = ?2)";

constexpr const char* kFiscalYearsOfTenant =
    "SELECT fiscal_year_id, status FROM local_tenant_fiscal_years WHERE tenant_id = ?1";

// Up to this many entries are loaded as each alone is; more read their
// derived fields over the whole tenant.
constexpr std::size_t kFewEntries = 16;

// Every row read through the row reader; a failed step or a column of
// another storage class fails as the store does.
template <class Row, class F>
Outcome<void> read_each(sql::Statement& st, F&& f) {
  auto done = sql::for_each_row<Row>(st, std::forward<F>(f));
  if (!done) return fail(done.error());
  return {};
}

// Runs a prepared statement and hands every row to `row`, which reads its
// columns itself, without copies where it can.
template <class Row>
Outcome<void> each_row(sql::Statement& st, Row&& row) {
  for (;;) {
    auto has = st.step();
    if (!has) return std::unexpected(has.error());
    if (!*has) return {};
    if (auto r = row(st); !r) return fail(r.error());
  }
}

// The stored columns of an entry, as VT_ENTRY_COLUMNS and kEntriesOfTenant select them.
constexpr auto kStoredEntry = sql::columns(
    &LocalJournalEntry::id, &LocalJournalEntry::fiscal_year_id, &LocalJournalEntry::fiscal_year_assignment_required,
    &LocalJournalEntry::document_number, &LocalJournalEntry::booked_on, &LocalJournalEntry::description,
    &LocalJournalEntry::reference, &LocalJournalEntry::note, &LocalJournalEntry::status,
    &LocalJournalEntry::reversal_of_id, &LocalJournalEntry::created_at, &LocalJournalEntry::posted_at);

// A line of one entry with its account, as kLinesOfEntry selects it.
constexpr auto kStoredLine =
    sql::columns(&LocalJournalLine::account_id, &LocalJournalLine::account_number, &LocalJournalLine::account_name,
                 &LocalJournalLine::debit_minor, &LocalJournalLine::credit_minor);

struct AccountRow {
  std::string id, number, name;
  static constexpr auto columns() { return sql::columns(&AccountRow::id, &AccountRow::number, &AccountRow::name); }
};

// An entry id with a count (receipts) or another id (the reversing entry).
struct EntryCount {
  std::string entry_id;
  std::int64_t count = 0;
  static constexpr auto columns() { return sql::columns(&EntryCount::entry_id, &EntryCount::count); }
};
struct TextPair {
  std::string first, second;
  static constexpr auto columns() { return sql::columns(&TextPair::first, &TextPair::second); }
};

// The rows of every registered source-display provider, in their order.
using SourceRows = std::vector<std::unique_ptr<SourceDisplayRows>>;

Outcome<SourceRows> read_source_displays(sql::Connection& db, const std::string& tenant_id,
                                         const std::optional<std::string>& source_entry,
                                         std::span<const LocalJournalEntry> entries, bool unreferenced = false) {
  SourceRows rows;
  const SourceDisplayScope scope{tenant_id, source_entry, entries, unreferenced};
  for (const auto& provider : source_display_providers()) {
    auto read = provider.read(db, scope);
    if (!read) return std::unexpected(std::move(read.error()));
    rows.push_back(std::move(*read));
  }
  return rows;
}

template <class K, class V>
const V* find_in(const std::unordered_map<K, V>& map, const K& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// The derived fields of one entry whose lines, reversing entry and source rows are known.
Outcome<void> finish_entry(LocalJournalEntry& e, const SourceRows& sources, std::int64_t journal_receipts,
                           bool has_own_links) {
  const std::string& source = e.reversal_of_id ? *e.reversal_of_id : e.id;
  SourceDisplay display{e, e.description, std::nullopt, true, 0};
  for (const auto& rows : sources) rows->apply(source, display);
  e.description = std::move(display.text);
  e.display_reference = std::move(display.display_reference);
  // A reference shown in place of the stored one is never offered for
  // correction, nor is the reference of an automatic posting: it is its case
  // code, by which other subsystems find it.
  e.reference_editable = display.reference_editable && !e.display_reference;
  if (e.document_number || has_own_links) e.reference_editable = false;
  auto total = journal_entry_total_minor(e.lines);
  if (!total) return std::unexpected(std::move(total.error()));
  e.total_minor = *total;
  e.attachment_count = journal_receipts + display.source_receipts;
  return {};
}

bool correction_candidate(const LocalJournalEntry& e) {
  return e.status == "posted" && !e.reversal_of_id && !e.reversed_by_id && e.fiscal_year_id;
}

// The chart's accounts by id, read once for the lines of many entries.
struct AccountName {
  std::string number, name;
};
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
};
using ChartNames = std::unordered_map<std::string, AccountName, TextHash, std::equal_to<>>;

Outcome<ChartNames> read_chart_names(sql::Connection& db) {
  ChartNames accounts;
  auto names = db.prepare(kAccountNames);
  if (!names) return fail(names.error());
  auto named = read_each<AccountRow>(*names, [&](AccountRow row) {
    accounts.emplace(std::move(row.id), AccountName{std::move(row.number), std::move(row.name)});
  });
  if (!named) return std::unexpected(std::move(named.error()));
  return accounts;
}

// A line whose account, debit and credit stand at these columns, with its
// account from the chart; nothing for a line on no account of the chart.
sql::Result<std::optional<LocalJournalLine>> chart_line(const sql::Statement& row, const ChartNames& accounts,
                                                        int account_column, int debit_column) {
  auto account_id = sql::text_view_column(row, account_column);
  if (!account_id) return std::unexpected(std::move(account_id.error()));
  auto account = accounts.find(*account_id);
  if (account == accounts.end()) return std::nullopt;
  auto debit = sql::integer_column(row, debit_column);
  if (!debit) return std::unexpected(std::move(debit.error()));
  auto credit = sql::integer_column(row, debit_column + 1);
  if (!credit) return std::unexpected(std::move(credit.error()));
  return LocalJournalLine{account->first, account->second.number, account->second.name, *debit, *credit};
}

// The derived fields of many entries, from reads over the whole tenant:
// the reversing entries (which may lie outside `out`), the source displays,
// the entries' own receipts and links, and the years open for correction.
// `index_of` finds an entry of `out` by its id.
Outcome<void> finish_tenant_entries(sql::Connection& db, const std::string& tenant_id,
                                    std::vector<LocalJournalEntry>& out,
                                    const std::unordered_map<std::string_view, std::size_t>& index_of) {
  {
    auto st = db.prepare(kReversalsOfTenant);
    if (!st) return std::unexpected(st.error());
    st->bind(1, tenant_id);
    auto r = read_each<TextPair>(*st, [&](TextPair row) {
      auto it = index_of.find(row.first);
      if (it == index_of.end()) return;
      auto& target = out[it->second].reversed_by_id;
      if (!target) target = std::move(row.second);
    });
    if (!r) return std::unexpected(std::move(r.error()));
  }
  auto sources = read_source_displays(db, tenant_id, std::nullopt, out);
  if (!sources) return std::unexpected(std::move(sources.error()));
  std::unordered_map<std::string, std::int64_t> journal_receipts;
  {
    auto st = db.prepare(kJournalReceiptsOfTenant);
    if (!st) return std::unexpected(st.error());
    st->bind(1, tenant_id);
    auto r =
        read_each<EntryCount>(*st, [&](EntryCount row) { journal_receipts[std::move(row.entry_id)] = row.count; });
    if (!r) return std::unexpected(std::move(r.error()));
  }
  std::unordered_map<std::string, bool> linked;
  {
    auto st = db.prepare(kLinkedEntriesOfTenant);
    if (!st) return std::unexpected(st.error());
    st->bind(1, tenant_id);
    auto ids = sql::read_column<std::string>(*st);
    if (!ids) return fail(ids.error());
    for (auto& id : *ids) linked[std::move(id)] = true;
  }
  std::unordered_map<std::string, bool> open_year;
  {
    auto st = db.prepare(kFiscalYearsOfTenant);
    if (!st) return std::unexpected(st.error());
    st->bind(1, tenant_id);
    auto r = read_each<TextPair>(*st, [&](TextPair row) { open_year[std::move(row.first)] = row.second == "open"; });
    if (!r) return std::unexpected(std::move(r.error()));
  }
  for (auto& e : out) {
    const std::int64_t* receipts = find_in(journal_receipts, e.id);
    if (auto r = finish_entry(e, *sources, receipts ? *receipts : 0, linked.contains(e.id)); !r)
      return std::unexpected(std::move(r.error()));
    if (correction_candidate(e)) {
      const bool* open = find_in(open_year, *e.fiscal_year_id);
      e.metadata_correction_allowed = open != nullptr && *open;
    }
  }
  return {};
}

// The entry that reverses `e` (the least id, should there be more), read for it alone.
Outcome<void> read_reversing_entry(sql::Connection& db, const std::string& tenant_id, LocalJournalEntry& e) {
  auto st = db.prepare(kReversingEntry);
  if (!st) return std::unexpected(st.error());
  st->bind_all(e.id, tenant_id);
  auto has = st->step();
  if (!has) return fail(has.error());
  if (*has) {
    auto id = sql::text_column(*st, 0);
    if (!id) return fail(id.error());
    e.reversed_by_id = std::move(*id);
  }
  return {};
}

// The derived fields of one loaded entry (its reversing entry known), each
// read for that entry alone.
Outcome<void> finish_one_entry(sql::Connection& db, const std::string& tenant_id, LocalJournalEntry& e) {
  const std::optional<std::string> source = e.reversal_of_id ? *e.reversal_of_id : e.id;
  auto sources = read_source_displays(db, tenant_id, source, std::span<const LocalJournalEntry>(&e, 1));
  if (!sources) return std::unexpected(std::move(sources.error()));
  std::int64_t journal_receipts = 0;
  {
    auto st = db.prepare(kJournalReceiptsOfEntry);
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant_id, e.id);
    auto r = read_each<EntryCount>(*st, [&](EntryCount row) { journal_receipts = row.count; });
    if (!r) return std::unexpected(std::move(r.error()));
  }
  // EXISTS always answers an integer.
  auto linked = sql::query_int64(db, kEntryHasLinks, tenant_id, e.id);
  if (!linked) return std::unexpected(linked.error());
  if (auto r = finish_entry(e, *sources, journal_receipts, *linked != 0); !r) return std::unexpected(std::move(r.error()));
  auto allowed =
      metadata_correction_allowed(db, tenant_id, e.fiscal_year_id, e.status, e.reversal_of_id, e.reversed_by_id);
  if (!allowed) return std::unexpected(std::move(allowed.error()));
  e.metadata_correction_allowed = *allowed;
  return {};
}

// Ends the read transaction a batch began of its own, if it did.
Outcome<void> end_reading(std::optional<sql::Transaction>& reading) {
  if (!reading) return {};
  if (auto done = reading->commit(); !done) return fail(done.error());
  return {};
}

}  // namespace

Outcome<std::vector<LocalJournalEntry>> load_one_stored_entry(sql::Connection& db, const std::string& tenant_id,
                                                              const std::string& entry_id) {
  std::vector<LocalJournalEntry> out;
  {
    auto st = db.prepare(kOneEntry);
    if (!st) return std::unexpected(st.error());
    st->bind_all(entry_id, tenant_id);
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) return out;
    if (auto r = sql::read_columns(*st, kStoredEntry, out.emplace_back()); !r) return fail(r.error());
  }
  LocalJournalEntry& e = out.front();
  {
    auto st = db.prepare(kLinesOfEntry);
    if (!st) return std::unexpected(st.error());
    st->bind(1, entry_id);
    auto r = each_row(*st, [&](const sql::Statement& row) {
      return sql::read_columns(row, kStoredLine, e.lines.emplace_back());
    });
    if (!r) return std::unexpected(std::move(r.error()));
  }
  if (auto r = read_reversing_entry(db, tenant_id, e); !r) return std::unexpected(std::move(r.error()));
  // A total beyond the 64-bit range fails the entry as the full load does.
  auto total = journal_entry_total_minor(e.lines);
  if (!total) return std::unexpected(std::move(total.error()));
  e.total_minor = *total;
  return out;
}

Outcome<std::vector<LocalJournalEntry>> load_one_entry(sql::Connection& db, const std::string& tenant_id,
                                                       const std::string& entry_id) {
  auto out = load_one_stored_entry(db, tenant_id, entry_id);
  if (!out || out->empty()) return out;
  if (auto r = finish_one_entry(db, tenant_id, out->front()); !r) return std::unexpected(std::move(r.error()));
  return out;
}

Outcome<void> finish_new_entry(sql::Connection& db, const std::string& tenant_id, LocalJournalEntry& e,
                               std::int64_t journal_receipts) {
  const std::optional<std::string> source = e.id;
  auto sources = read_source_displays(db, tenant_id, source, std::span<const LocalJournalEntry>(&e, 1), true);
  if (!sources) return std::unexpected(std::move(sources.error()));
  return finish_entry(e, *sources, journal_receipts, false);
}

bool EntrySelection::keeps(std::string_view fiscal_year, bool has_fiscal_year, std::string_view booked_on,
                           std::string_view status) const {
  if (fiscal_year_id && (!has_fiscal_year || fiscal_year != *fiscal_year_id)) return false;
  if (from && booked_on < *from) return false;
  if (to && booked_on > *to) return false;
  if (this->status && status != *this->status) return false;
  return true;
}

Outcome<std::vector<LocalJournalEntry>> load_all_tenant_entries(sql::Connection& db, const std::string& tenant_id,
                                                                const EntrySelection& selection) {
  std::vector<LocalJournalEntry> out;
  // Keyed by views into the entries' own ids, which stay in place once sorted.
  std::unordered_map<std::string_view, std::size_t> index_of;
  {
    auto chart = read_chart_names(db);
    if (!chart) return std::unexpected(std::move(chart.error()));
    const ChartNames& accounts = *chart;

    // Through an index, only the entries on the account or of the year are
    // read (amounts are bounded where they enter, so that no year's sums can
    // leave the 64-bit range; an entry read whose total does still fails the
    // list). Otherwise the whole tenant is read in storage order, and the
    // entries the selection leaves out are still summed: a total beyond the
    // 64-bit range fails the whole list, as loading that entry would.
    const bool on_account = selection.account_id.has_value();
    const bool of_year = !on_account && selection.through_year_index && selection.fiscal_year_id;
    const bool through_index = on_account || of_year;
    std::vector<std::string> others;
    auto entries =
        db.prepare(on_account ? kTenantEntriesOnAccount : of_year ? kTenantEntriesOfYear : kEntriesOfTenant);
    if (!entries) return std::unexpected(entries.error());
    entries->bind(1, tenant_id);
    if (on_account) entries->bind(2, *selection.account_id);
    if (of_year) entries->bind(2, *selection.fiscal_year_id);
    // The selection is tested on views into the row; only the entries it
    // keeps are read further.
    auto read = each_row(*entries, [&](const sql::Statement& row) -> sql::Result<void> {
      auto id = sql::text_view_column(row, 0);
      if (!id) return std::unexpected(std::move(id.error()));
      const bool has_year = !row.is_null(1);
      sql::Result<std::string_view> year;
      if (has_year) year = sql::text_view_column(row, 1);
      auto booked_on = sql::text_view_column(row, 4);
      auto status = sql::text_view_column(row, 8);
      if (!year) return std::unexpected(std::move(year.error()));
      if (!booked_on) return std::unexpected(std::move(booked_on.error()));
      if (!status) return std::unexpected(std::move(status.error()));
      if (selection.keeps(*year, has_year, *booked_on, *status))
        return sql::read_columns(row, kStoredEntry, out.emplace_back());
      if (!through_index) others.emplace_back(*id);
      return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    if (out.empty() && others.empty()) return out;
    // Newest booking date first, then the greatest created_at, then the greatest id.
    {
      std::vector<std::size_t> order(out.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const auto& a = out[x];
        const auto& b = out[y];
        if (a.booked_on != b.booked_on) return a.booked_on > b.booked_on;
        if (a.created_at != b.created_at) return a.created_at > b.created_at;
        return a.id > b.id;
      });
      std::vector<LocalJournalEntry> sorted;
      sorted.reserve(out.size());
      for (std::size_t i : order) sorted.push_back(std::move(out[i]));
      out = std::move(sorted);
    }
    index_of.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) index_of.emplace(out[i].id, i);

    if (on_account) {
      auto lines = db.prepare(kLinesOfOneEntry);
      if (!lines) return std::unexpected(lines.error());
      for (auto& e : out) {
        if (auto reset = lines->reset(); !reset) return fail(reset.error());
        lines->bind(1, e.id);
        auto r = each_row(*lines, [&](const sql::Statement& row) -> sql::Result<void> {
          auto line = chart_line(row, accounts, 1, 2);
          if (!line) return std::unexpected(std::move(line.error()));
          if (!*line) return {};
          auto line_index = sql::integer_column(row, 0);
          if (!line_index) return std::unexpected(std::move(line_index.error()));
          e.lines.push_back(std::move(**line));
          return {};
        });
        if (!r) return std::unexpected(std::move(r.error()));
      }
    } else {
      std::unordered_map<std::string_view, std::size_t> other_index;
      other_index.reserve(others.size());
      for (std::size_t i = 0; i < others.size(); ++i) other_index.emplace(others[i], i);
      std::vector<std::int64_t> other_totals(others.size(), 0);
      bool other_overflow = false;

      std::vector<std::vector<std::int64_t>> line_indexes(out.size());
      auto lines = db.prepare(of_year ? kLinesOfYear : kAllLines);
      if (!lines) return std::unexpected(lines.error());
      if (of_year) lines->bind_all(tenant_id, *selection.fiscal_year_id);
      // The lines of one entry are mostly stored next to each other: the owner
      // of the previous line is tried first.
      constexpr std::size_t kNone = static_cast<std::size_t>(-1);
      std::string previous_id;
      std::size_t previous_owner = kNone;
      std::size_t previous_other = kNone;
      auto r = each_row(*lines, [&](const sql::Statement& row) -> sql::Result<void> {
        auto line_entry = sql::text_view_column(row, 0);
        if (!line_entry) return std::unexpected(std::move(line_entry.error()));
        const std::string_view entry_id = *line_entry;
        if (previous_id != entry_id) {
          previous_id.assign(entry_id);
          auto owner = index_of.find(entry_id);
          previous_owner = owner == index_of.end() ? kNone : owner->second;
          previous_other = kNone;
          if (previous_owner == kNone) {
            auto other = other_index.find(entry_id);
            if (other != other_index.end()) previous_other = other->second;
          }
        }
        if (previous_owner == kNone && previous_other == kNone) return {};
        auto account_id = sql::text_view_column(row, 2);
        if (!account_id) return std::unexpected(std::move(account_id.error()));
        auto account = accounts.find(*account_id);
        if (account == accounts.end()) return {};
        // A line outside the selection is only summed.
        auto debit = sql::integer_column(row, 3);
        if (!debit) return std::unexpected(std::move(debit.error()));
        if (previous_owner == kNone) {
          auto sum = checked_add(other_totals[previous_other], *debit);
          if (sum) other_totals[previous_other] = *sum;
          else other_overflow = true;
          return {};
        }
        auto credit = sql::integer_column(row, 4);
        if (!credit) return std::unexpected(std::move(credit.error()));
        auto line_index = sql::integer_column(row, 1);
        if (!line_index) return std::unexpected(std::move(line_index.error()));
        out[previous_owner].lines.push_back(
            LocalJournalLine{account->first, account->second.number, account->second.name, *debit, *credit});
        line_indexes[previous_owner].push_back(*line_index);
        return {};
      });
      if (!r) return std::unexpected(std::move(r.error()));
      if (other_overflow) return std::unexpected(std::string(journal_text::kAmountTooLarge));
      if (out.empty()) return out;
      // Storage order is usually line order already; put the rest in line order.
      for (std::size_t i = 0; i < out.size(); ++i) {
        auto& idx = line_indexes[i];
        if (std::is_sorted(idx.begin(), idx.end())) continue;
        std::vector<std::size_t> order(idx.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return idx[x] < idx[y]; });
        std::vector<LocalJournalLine> sorted;
        sorted.reserve(order.size());
        for (std::size_t k : order) sorted.push_back(std::move(out[i].lines[k]));
        out[i].lines = std::move(sorted);
      }
    }
  }
  if (auto r = finish_tenant_entries(db, tenant_id, out, index_of); !r) return std::unexpected(std::move(r.error()));
  return out;
}

Outcome<std::vector<LocalJournalEntry>> load_journal_entries(sql::Connection& db, const std::string& tenant_id,
                                                             std::span<const std::string> ids,
                                                             std::vector<StoredEntryRows>* stored) {
  std::vector<LocalJournalEntry> out;
  if (stored) stored->clear();
  if (ids.empty()) return out;
  const bool few = ids.size() <= kFewEntries;
  // One read transaction for the whole batch, when the caller has none: the
  // entries are read as of one moment, and the store's lock is taken once
  // instead of once per statement run.
  std::optional<sql::Transaction> reading;
  if (!db.in_transaction()) {
    auto begun = sql::Transaction::begin(db, sql::Transaction::Mode::Deferred);
    if (!begun) return fail(begun.error());
    reading.emplace(std::move(*begun));
  }
  // Many entries' lines take their accounts from the chart read once; a few
  // entries' lines read theirs beside them.
  ChartNames accounts;
  if (!few) {
    auto chart = read_chart_names(db);
    if (!chart) return std::unexpected(std::move(chart.error()));
    accounts = std::move(*chart);
  }
  std::unordered_map<std::string_view, std::size_t> index_of;
  index_of.reserve(ids.size());
  out.reserve(ids.size());
  std::vector<std::vector<std::int64_t>> line_indexes;
  {
    auto entry = db.prepare(kOneEntry);
    if (!entry) return std::unexpected(entry.error());
    auto lines = db.prepare(few ? kIndexedLinesOfEntry : kBareLinesOfEntry);
    if (!lines) return std::unexpected(lines.error());
    for (const auto& id : ids) {
      if (index_of.contains(id)) continue;
      if (auto reset = entry->reset(); !reset) return fail(reset.error());
      entry->bind_all(id, tenant_id);
      auto has = entry->step();
      if (!has) return std::unexpected(has.error());
      if (!*has) continue;
      LocalJournalEntry& e = out.emplace_back();
      if (auto r = sql::read_columns(*entry, kStoredEntry, e); !r) return fail(r.error());
      index_of.emplace(id, out.size() - 1);
      auto& indexes = line_indexes.emplace_back();
      if (auto reset = lines->reset(); !reset) return fail(reset.error());
      lines->bind(1, id);
      auto r = each_row(*lines, [&](const sql::Statement& row) -> sql::Result<void> {
        if (few) {
          if (auto read = sql::read_columns(row, kStoredLine, e.lines.emplace_back()); !read) return read;
        } else {
          auto line = chart_line(row, accounts, 0, 3);
          if (!line) return std::unexpected(std::move(line.error()));
          if (!*line) return {};
          e.lines.push_back(std::move(**line));
        }
        auto line_index = sql::integer_column(row, 5);
        if (!line_index) return std::unexpected(std::move(line_index.error()));
        indexes.push_back(*line_index);
        return {};
      });
      if (!r) return std::unexpected(std::move(r.error()));
      // As the single load, a total beyond the 64-bit range fails before
      // anything is derived.
      if (few) {
        if (auto total = journal_entry_total_minor(e.lines); !total) return std::unexpected(std::move(total.error()));
      }
    }
  }
  if (stored) {
    stored->reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      stored->push_back(StoredEntryRows{out[i].description, std::move(line_indexes[i])});
  }
  if (!few) {
    if (auto r = finish_tenant_entries(db, tenant_id, out, index_of); !r) return std::unexpected(std::move(r.error()));
    if (auto done = end_reading(reading); !done) return std::unexpected(std::move(done.error()));
    return out;
  }
  // A few entries: each derived field read for its entry alone, as
  // load_one_entry reads it.
  for (auto& e : out) {
    if (auto r = read_reversing_entry(db, tenant_id, e); !r) return std::unexpected(std::move(r.error()));
    if (auto r = finish_one_entry(db, tenant_id, e); !r) return std::unexpected(std::move(r.error()));
  }
  if (auto done = end_reading(reading); !done) return std::unexpected(std::move(done.error()));
  return out;
}

}  // namespace vt::journal
