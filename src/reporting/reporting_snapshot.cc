#include "reporting/reporting_snapshot.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#include "journal/journal_loader.h"
#include "journal/journal_store.h"
#include "journal/journal_texts.h"
#include "reporting/reporting_balances.h"
#include "reporting/reporting_dates.h"
#include "reporting/method_postings.h"
#include "reporting/reporting_texts.h"
#include "shared/money.h"

namespace vt::reporting {
namespace {

namespace text = reporting_text;

// A sum of the engine that leaves int64 (an old store's amounts, from before
// amounts were bounded where they enter) fails with the engine's English
// text; the report names the cause instead.
bool is_sum_overflow(const sql::Error& error) { return error.message == "integer overflow"; }

// The lines that count: of the tenant's entries of the year that are posted
// or reversed.
#define VT_COUNTED_LINES                                                                                  \
  "FROM local_accounting_journal_entries entry "                                                           \
  "INNER JOIN local_accounting_journal_lines line ON line.entry_id = entry.id "                            \
  "WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status IN ('posted', 'reversed') "

// One account at a time: ?3 the account, ?4 from, ?5 to.
constexpr const char* kAccountTotals =
    "SELECT COALESCE(SUM(CASE WHEN entry.booked_on < ?4 THEN line.debit_minor - line.credit_minor ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN entry.booked_on >= ?4 THEN line.debit_minor ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN entry.booked_on >= ?4 THEN line.credit_minor ELSE 0 END), 0) " VT_COUNTED_LINES
    "AND line.account_id = ?3 AND entry.booked_on <= ?5";
constexpr const char* kAccountLedger =
    "SELECT entry.id, entry.booked_on, entry.description, entry.reference, line.debit_minor, line.credit_minor, "
    "entry.created_at, line.line_index "
    VT_COUNTED_LINES "AND line.account_id = ?3 AND entry.booked_on >= ?4 AND entry.booked_on <= ?5 "
    "ORDER BY entry.booked_on, entry.created_at, line.line_index, entry.id";

// All accounts at once: ?3 from, ?4 to. The debits and credits before the
// period are summed apart: each sum only grows, so when neither overflows no
// running sum of their differences can, in whatever order the lines come.
constexpr const char* kGroupedTotals =
    "SELECT line.account_id, "
    "SUM(CASE WHEN entry.booked_on < ?3 THEN line.debit_minor ELSE 0 END), "
    "SUM(CASE WHEN entry.booked_on < ?3 THEN line.credit_minor ELSE 0 END), "
    "SUM(CASE WHEN entry.booked_on >= ?3 THEN line.debit_minor ELSE 0 END), "
    "SUM(CASE WHEN entry.booked_on >= ?3 THEN line.credit_minor ELSE 0 END) " VT_COUNTED_LINES
    "AND entry.booked_on <= ?4 GROUP BY line.account_id";
constexpr const char* kPeriodEntryIds =
    "SELECT id FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
    "AND status IN ('posted', 'reversed') AND booked_on >= ?3 AND booked_on <= ?4 "
    "ORDER BY booked_on, created_at, id";

struct LedgerRow {
  std::string entry_id, booked_on, description;
  std::optional<std::string> reference;
  std::int64_t debit_minor = 0, credit_minor = 0;
  std::string created_at;
  std::int64_t line_index = 0;
  static constexpr auto columns() {
    return sql::columns(&LedgerRow::entry_id, &LedgerRow::booked_on, &LedgerRow::description, &LedgerRow::reference,
                        &LedgerRow::debit_minor, &LedgerRow::credit_minor, &LedgerRow::created_at,
                        &LedgerRow::line_index);
  }
};

AccountLedgerLine ledger_line(LedgerRow row) {
  return AccountLedgerLine{std::move(row.entry_id), std::move(row.booked_on), std::move(row.description),
                           std::move(row.reference), row.debit_minor, row.credit_minor, 0};
}

// The method postings of a year (records kept outside the journal), split
// at the period's first day, with each account's share by its position.
struct MethodFigures {
  std::vector<LocalJournalEntry> inside;  // from `from` on, in the snapshot's order
  std::vector<AccountPeriodTotals> totals;  // opening before the period, debit and credit inside
  bool any = false;
};

Outcome<MethodFigures> load_method_figures(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view fiscal_year_id,
                                           const std::unordered_map<std::string_view, std::size_t>& position,
                                           std::size_t account_count, std::string_view from, std::string_view to) {
  auto postings = load_method_postings(db, tenant_id, fiscal_year_id, to);
  if (!postings) return fail(std::move(postings.error()));
  MethodFigures out;
  if (postings->entries.empty()) return out;
  out.any = true;
  out.totals.resize(account_count);
  for (auto& entry : postings->entries) {
    const bool before = entry.booked_on < from;
    for (const auto& line : entry.lines) {
      auto at = position.find(line.account_id);
      if (at == position.end()) continue;
      auto& totals = out.totals[at->second];
      if (before) {
        auto moved = checked_sub(line.debit_minor, line.credit_minor);
        auto opening = moved ? checked_add(totals.opening_minor, *moved) : std::nullopt;
        if (!opening) return fail(Failure(text::kBalanceTooLarge));
        totals.opening_minor = *opening;
      } else {
        auto debit = checked_add(totals.debit_minor, line.debit_minor);
        auto credit = checked_add(totals.credit_minor, line.credit_minor);
        if (!debit || !credit) return fail(Failure(text::kBalanceTooLarge));
        totals.debit_minor = *debit;
        totals.credit_minor = *credit;
      }
    }
    if (!before) out.inside.push_back(std::move(entry));
  }
  return out;
}

// The journal's totals of an account with the method postings' added.
Outcome<AccountPeriodTotals> with_method_totals(AccountPeriodTotals totals, const AccountPeriodTotals& method) {
  auto opening = checked_add(totals.opening_minor, method.opening_minor);
  auto debit = checked_add(totals.debit_minor, method.debit_minor);
  auto credit = checked_add(totals.credit_minor, method.credit_minor);
  if (!opening || !debit || !credit) return fail(Failure(text::kBalanceTooLarge));
  return AccountPeriodTotals{*opening, *debit, *credit};
}

// Entry order of the snapshot: booking date, creation time, id.
bool entry_before(const LocalJournalEntry& a, const LocalJournalEntry& b) {
  if (a.booked_on != b.booked_on) return a.booked_on < b.booked_on;
  if (a.created_at != b.created_at) return a.created_at < b.created_at;
  return a.id < b.id;
}

std::vector<LocalJournalEntry> merged_entries(std::vector<LocalJournalEntry> journal,
                                              std::vector<LocalJournalEntry> method) {
  if (method.empty()) return journal;
  std::vector<LocalJournalEntry> out;
  out.reserve(journal.size() + method.size());
  std::merge(std::make_move_iterator(journal.begin()), std::make_move_iterator(journal.end()),
             std::make_move_iterator(method.begin()), std::make_move_iterator(method.end()), std::back_inserter(out),
             entry_before);
  return out;
}

// The ledger rows of one account: the journal's and, when given, the method
// postings' lines on the account, in the ledger's order (booking date,
// creation time, line index, entry id).
Outcome<std::vector<AccountLedgerLine>> load_account_ledger(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view fiscal_year_id, std::string_view account_id,
                                                            std::string_view from, std::string_view to,
                                                            const std::vector<LocalJournalEntry>* method = nullptr) {
  auto st = db.prepare(kAccountLedger);
  if (!st) return fail(st.error());
  st->bind_all(tenant_id, fiscal_year_id, account_id, from, to);
  std::vector<LedgerRow> rows;
  auto read = sql::for_each_row<LedgerRow>(*st, [&](LedgerRow row) { rows.push_back(std::move(row)); });
  if (!read) return fail(read.error());
  if (method) {
    const std::size_t journal_rows = rows.size();
    for (const auto& entry : *method)
      for (std::size_t l = 0; l < entry.lines.size(); ++l)
        if (entry.lines[l].account_id == account_id)
          rows.push_back(LedgerRow{entry.id, entry.booked_on, entry.description, entry.reference,
                                   entry.lines[l].debit_minor, entry.lines[l].credit_minor, entry.created_at,
                                   static_cast<std::int64_t>(l)});
    if (rows.size() != journal_rows)
      std::stable_sort(rows.begin(), rows.end(), [](const LedgerRow& a, const LedgerRow& b) {
        if (a.booked_on != b.booked_on) return a.booked_on < b.booked_on;
        if (a.created_at != b.created_at) return a.created_at < b.created_at;
        if (a.line_index != b.line_index) return a.line_index < b.line_index;
        return a.entry_id < b.entry_id;
      });
  }
  std::vector<AccountLedgerLine> lines;
  lines.reserve(rows.size());
  for (auto& row : rows) lines.push_back(ledger_line(std::move(row)));
  return lines;
}

// Each account's position by its id.
std::unordered_map<std::string_view, std::size_t> positions_of(const std::vector<ReportingAccount>& accounts) {
  std::unordered_map<std::string_view, std::size_t> position;
  position.reserve(accounts.size());
  for (std::size_t i = 0; i < accounts.size(); ++i) position.emplace(accounts[i].id, i);
  return position;
}

// What the grouped statement gives for one account.
struct GroupedFigures {
  AccountPeriodTotals totals;
};

// The grouped totals, by the accounts' positions. Any failure (a sum
// that overflows, a value of another storage class, on any account of the
// year) sends the caller to the statements of one account at a time, whose
// answer it then is.
Outcome<std::vector<GroupedFigures>> load_grouped_figures(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id,
                                                          const std::vector<ReportingAccount>& accounts,
                                                          std::string_view from, std::string_view to) {
  std::vector<GroupedFigures> out(accounts.size());
  const auto position = positions_of(accounts);
  {
    auto st = db.prepare(kGroupedTotals);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, fiscal_year_id, from, to);
    for (;;) {
      auto has = st->step();
      if (!has) return fail(has.error());
      if (!*has) break;
      auto account = sql::text_view_column(*st, 0);
      if (!account) return fail(account.error());
      std::int64_t sums[4];
      for (int c = 0; c < 4; ++c) {
        auto v = sql::integer_column(*st, c + 1);
        if (!v) return fail(v.error());
        sums[c] = *v;
      }
      auto at = position.find(*account);
      if (at == position.end()) continue;
      // Both sums lie in [0, INT64_MAX]: the difference cannot overflow.
      out[at->second].totals = AccountPeriodTotals{sums[0] - sums[1], sums[2], sums[3]};
    }
  }
  return out;
}

// The running balance of each line, from the opening balance on.
Outcome<void> build_ledger_lines(std::int64_t opening, std::vector<AccountLedgerLine>& lines) {
  std::int64_t running = opening;
  for (auto& line : lines) {
    auto debited = checked_add(running, line.debit_minor);
    auto credited = debited ? checked_sub(*debited, line.credit_minor) : std::nullopt;
    if (!credited) return fail(Failure(text::kLedgerLineTooLarge));
    running = *credited;
    line.running_balance_minor = running;
  }
  return {};
}

// The entries of the period in the snapshot's order, each loaded on its own.
Outcome<std::vector<LocalJournalEntry>> load_period_entries_one_by_one(sql::Connection& db, std::string_view tenant_id,
                                                                       std::string_view fiscal_year_id,
                                                                       std::string_view from, std::string_view to) {
  std::vector<std::string> ids;
  {
    auto st = db.prepare(kPeriodEntryIds);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, fiscal_year_id, from, to);
    auto read = sql::read_column<std::string>(*st);
    if (!read) return fail(read.error());
    ids = std::move(*read);
  }
  std::vector<LocalJournalEntry> entries;
  entries.reserve(ids.size());
  const std::string tenant(tenant_id);
  for (const auto& id : ids) {
    auto entry = load_journal_entry(db, tenant, id);
    if (!entry) return fail(std::move(entry.error()));
    if (!*entry) return fail(Failure(text::kEntryNotLoaded));
    entries.push_back(std::move(**entry));
  }
  return entries;
}

// The fast path of a full snapshot: the period's entries loaded together,
// every account's ledger and movements taken from their lines.
struct PeriodFigures {
  std::vector<LocalJournalEntry> entries;
  std::vector<AccountPeriodTotals> totals;  // by the accounts' positions
  std::vector<std::vector<AccountLedgerLine>> ledgers;
};

// The counted entries of the year up to `to` (?4) in the snapshot's order,
// each marked whether it lies inside the period (from ?3 on).
constexpr const char* kCountedEntryIdsUpTo =
    "SELECT id, booked_on >= ?3 FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
    "AND status IN ('posted', 'reversed') AND booked_on <= ?4 ORDER BY booked_on, created_at, id";

// Any failure (a read, a value of another storage class, a sum leaving
// int64) sends the caller to the build one account at a time, whose answer
// it then is. The ledger's order is the booking date, the creation time, the
// line index, then the entry id: the lines of entries that share date and
// time are interleaved by their line index.
Outcome<PeriodFigures> load_period_figures(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view fiscal_year_id,
                                           const std::vector<ReportingAccount>& accounts, std::string_view from,
                                           std::string_view to, MethodFigures& method) {
  std::vector<std::string> ids;
  bool before_period = false;
  {
    auto st = db.prepare(kCountedEntryIdsUpTo);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, fiscal_year_id, from, to);
    for (;;) {
      auto has = st->step();
      if (!has) return fail(has.error());
      if (!*has) break;
      auto inside = sql::integer_column(*st, 1);
      if (!inside) return fail(inside.error());
      if (*inside == 0) {
        before_period = true;
        continue;
      }
      auto id = sql::text_column(*st, 0);
      if (!id) return fail(id.error());
      ids.push_back(std::move(*id));
    }
  }
  PeriodFigures out;
  std::vector<journal::StoredEntryRows> stored;
  auto entries = journal::load_journal_entries(db, std::string(tenant_id), ids, &stored);
  if (!entries) return fail(std::move(entries.error()));
  if (entries->size() != ids.size()) return fail(Failure(text::kEntryNotLoaded));
  out.entries = std::move(*entries);
  // The method postings of the period take their places among the entries,
  // each line at its own index.
  if (!method.inside.empty()) {
    const std::size_t count = out.entries.size() + method.inside.size();
    std::vector<LocalJournalEntry> all_entries;
    std::vector<journal::StoredEntryRows> all_stored;
    all_entries.reserve(count);
    all_stored.reserve(count);
    std::size_t j = 0, m = 0;
    while (j < out.entries.size() || m < method.inside.size()) {
      const bool take_method =
          j == out.entries.size() || (m < method.inside.size() && entry_before(method.inside[m], out.entries[j]));
      if (take_method) {
        auto& entry = method.inside[m++];
        journal::StoredEntryRows rows{entry.description, {}};
        for (std::size_t l = 0; l < entry.lines.size(); ++l) rows.line_indexes.push_back(static_cast<std::int64_t>(l));
        all_stored.push_back(std::move(rows));
        all_entries.push_back(std::move(entry));
      } else {
        all_stored.push_back(std::move(stored[j]));
        all_entries.push_back(std::move(out.entries[j++]));
      }
    }
    out.entries = std::move(all_entries);
    stored = std::move(all_stored);
    method.inside.clear();
  }

  const auto position = positions_of(accounts);
  out.totals.resize(accounts.size());
  out.ledgers.resize(accounts.size());
  struct Line {
    std::int64_t line_index;
    std::size_t entry, line;
  };
  std::vector<Line> group;
  const auto& all = out.entries;
  // Each ledger sized to its lines: a ledger grown line by line holds up
  // to twice its lines until it is written.
  {
    std::vector<std::size_t> counts(accounts.size());
    for (const auto& entry : all)
      for (const auto& line : entry.lines)
        if (auto at = position.find(line.account_id); at != position.end()) ++counts[at->second];
    for (std::size_t i = 0; i < accounts.size(); ++i) out.ledgers[i].reserve(counts[i]);
  }
  for (std::size_t first = 0; first < all.size();) {
    std::size_t last = first + 1;
    while (last < all.size() && all[last].booked_on == all[first].booked_on &&
           all[last].created_at == all[first].created_at)
      ++last;
    group.clear();
    for (std::size_t e = first; e < last; ++e)
      for (std::size_t l = 0; l < all[e].lines.size(); ++l) group.push_back(Line{stored[e].line_indexes[l], e, l});
    // One entry's lines come in line order already.
    if (last - first > 1)
      std::stable_sort(group.begin(), group.end(), [&](const Line& a, const Line& b) {
        if (a.line_index != b.line_index) return a.line_index < b.line_index;
        return all[a.entry].id < all[b.entry].id;
      });
    for (const Line& item : group) {
      const LocalJournalEntry& entry = all[item.entry];
      const LocalJournalLine& line = entry.lines[item.line];
      auto at = position.find(line.account_id);
      if (at == position.end()) continue;
      auto& totals = out.totals[at->second];
      auto debit = checked_add(totals.debit_minor, line.debit_minor);
      auto credit = checked_add(totals.credit_minor, line.credit_minor);
      if (!debit || !credit) return fail(Failure(text::kBalanceTooLarge));
      totals.debit_minor = *debit;
      totals.credit_minor = *credit;
      out.ledgers[at->second].push_back(AccountLedgerLine{entry.id, entry.booked_on, stored[item.entry].description,
                                                          entry.reference, line.debit_minor, line.credit_minor, 0});
    }
    first = last;
  }
  // Entries of the year before the period: the opening balances (and the
  // same movements) from the grouped statement.
  if (before_period) {
    auto grouped = load_grouped_figures(db, tenant_id, fiscal_year_id, accounts, from, to);
    if (!grouped) return fail(std::move(grouped.error()));
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      out.totals[i] = (*grouped)[i].totals;
      if (!method.any) continue;
      auto added = with_method_totals(out.totals[i], {0, method.totals[i].debit_minor, method.totals[i].credit_minor});
      if (!added) return fail(std::move(added.error()));
      out.totals[i] = *added;
    }
  }
  return out;
}

enum class Method { Grouped, AccountByAccount };

Outcome<LocalReportingSnapshot> build(sql::Connection& db, std::string_view tenant_id, const TenantFiscalYear& year,
                                      std::string_view from, std::string_view to, bool full, Method method) {
  auto base = prepare_account_rows(db, tenant_id, year, from, to);
  if (!base) return fail(std::move(base.error()));
  LocalReportingSnapshot out{year.fiscal_year_id, year.starts_on, year.ends_on, std::string(from), std::string(to),
                             {}, {}, {}, std::move(base->listed_budgets)};
  const auto& accounts = base->accounts;
  out.accounts.reserve(accounts.size());
  if (full) out.ledgers.reserve(accounts.size());

  // Records the year keeps outside the journal (income/expense method, cash
  // book); none for any other method, after one read of the year's method.
  auto kept = load_method_figures(db, tenant_id, year.fiscal_year_id, positions_of(accounts), accounts.size(), from,
                                  to);
  if (!kept) return fail(std::move(kept.error()));
  MethodFigures& method_figures = *kept;

  std::vector<GroupedFigures> grouped;
  std::optional<PeriodFigures> period;
  if (method == Method::Grouped && full) {
    auto figures = load_period_figures(db, tenant_id, year.fiscal_year_id, accounts, from, to, method_figures);
    if (!figures) return build(db, tenant_id, year, from, to, full, Method::AccountByAccount);
    period = std::move(*figures);
  } else if (method == Method::Grouped) {
    auto figures = load_grouped_figures(db, tenant_id, year.fiscal_year_id, accounts, from, to);
    if (!figures) return build(db, tenant_id, year, from, to, full, Method::AccountByAccount);
    grouped = std::move(*figures);
  }
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const ReportingAccount& account = accounts[i];
    AccountPeriodTotals totals;
    if (period) {
      totals = period->totals[i];
    } else if (method == Method::Grouped) {
      totals = grouped[i].totals;
    } else {
      auto loaded = load_account_period_totals(db, tenant_id, year.fiscal_year_id, account.id, from, to);
      if (!loaded) return fail(std::move(loaded.error()));
      totals = *loaded;
    }
    if (method_figures.any) {
      // The period's movements of the method postings are in the loaded
      // entries' figures already on the fast path.
      const auto& kept_totals = method_figures.totals[i];
      auto added = with_method_totals(totals, period ? AccountPeriodTotals{kept_totals.opening_minor, 0, 0} : kept_totals);
      if (!added) return fail(std::move(added.error()));
      totals = *added;
    }
    auto balance = account_balance(account, totals, base->budgets);
    if (!balance) return fail(std::move(balance.error()));
    out.accounts.push_back(std::move(*balance));
    if (!full) continue;
    std::vector<AccountLedgerLine> lines;
    if (period) {
      lines = std::move(period->ledgers[i]);
    } else {
      auto loaded = load_account_ledger(db, tenant_id, year.fiscal_year_id, account.id, from, to,
                                        method_figures.any ? &method_figures.inside : nullptr);
      if (!loaded) return fail(std::move(loaded.error()));
      lines = std::move(*loaded);
    }
    if (auto built = build_ledger_lines(totals.opening_minor, lines); !built) return fail(std::move(built.error()));
    out.ledgers.push_back(AccountLedger{account.id, totals.opening_minor, std::move(lines)});
  }
  if (!full) return out;
  if (period) {
    out.journal_entries = std::move(period->entries);
    return out;
  }
  auto entries = load_period_entries_one_by_one(db, tenant_id, year.fiscal_year_id, from, to);
  if (!entries) return fail(std::move(entries.error()));
  out.journal_entries = merged_entries(std::move(*entries), std::move(method_figures.inside));
  return out;
}

template <class T>
Outcome<std::string> write_compact(const T& value) {
  std::string out;
  if (decode::TextEncoder<T>::write(out, value)) return out;
  // A text that is not well-formed UTF-8: the library's writer names it.
  try {
    return decode::Encoder<T>::write(value).dump();
  } catch (const std::exception& e) {
    return fail(Failure(std::string(e.what())));
  }
}

}  // namespace

bool is_balance_account_kind(std::string_view kind) {
  return kind == "asset" || kind == "liability" || kind == "equity";
}

Outcome<TenantFiscalYear> load_open_active_fiscal_year(sql::Connection& db, std::string_view tenant_id) {
  auto year = load_active_fiscal_year(db, tenant_id);
  if (!year) return fail(std::move(year.error()));
  if (!*year) return fail(Failure(journal_text::kNoFiscalYear));
  if ((*year)->tenant_id != tenant_id || (*year)->status != kFiscalYearOpen)
    return fail(Failure(journal_text::kFiscalYearClosedOrInvalid));
  return std::move(**year);
}

Outcome<AccountPeriodTotals> load_account_period_totals(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view fiscal_year_id, std::string_view account_id,
                                                        std::string_view from, std::string_view to) {
  auto st = db.prepare(kAccountTotals);
  if (!st) return fail(st.error());
  st->bind_all(tenant_id, fiscal_year_id, account_id, from, to);
  auto has = st->step();
  // The opening balance and the movements are the account's balance: a sum
  // of them that overflows is a balance too large.
  if (!has && is_sum_overflow(has.error())) return fail(Failure(text::kBalanceTooLarge));
  if (!has) return fail(has.error());
  AccountPeriodTotals totals;
  if (!*has) return totals;
  std::int64_t* values[] = {&totals.opening_minor, &totals.debit_minor, &totals.credit_minor};
  for (int c = 0; c < 3; ++c) {
    auto v = sql::integer_column(*st, c);
    if (!v) return fail(v.error());
    *values[c] = *v;
  }
  return totals;
}

Outcome<LocalReportingSnapshot> build_reporting_snapshot(sql::Connection& db, std::string_view tenant_id,
                                                         const TenantFiscalYear& year, std::string_view from,
                                                         std::string_view to) {
  return build(db, tenant_id, year, from, to, true, Method::Grouped);
}

Outcome<LocalReportingSnapshot> build_reporting_snapshot_account_by_account(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            const TenantFiscalYear& year,
                                                                            std::string_view from, std::string_view to) {
  return build(db, tenant_id, year, from, to, true, Method::AccountByAccount);
}

Outcome<std::vector<ReportingAccountBalance>> build_reporting_balances(sql::Connection& db, std::string_view tenant_id,
                                                                       const TenantFiscalYear& year,
                                                                       std::string_view from, std::string_view to) {
  auto snapshot = build(db, tenant_id, year, from, to, false, Method::Grouped);
  if (!snapshot) return fail(std::move(snapshot.error()));
  return std::move(snapshot->accounts);
}

Outcome<std::vector<ReportingAccountBalance>> build_reporting_balances_account_by_account(
    sql::Connection& db, std::string_view tenant_id, const TenantFiscalYear& year, std::string_view from,
    std::string_view to) {
  auto snapshot = build(db, tenant_id, year, from, to, false, Method::AccountByAccount);
  if (!snapshot) return fail(std::move(snapshot.error()));
  return std::move(snapshot->accounts);
}

Outcome<std::string> write_reporting_snapshot_json(const LocalReportingSnapshot& snapshot) {
  return write_compact(snapshot);
}
Outcome<std::string> write_account_balances_json(const std::vector<ReportingAccountBalance>& rows) {
  return write_compact(rows);
}
Outcome<std::string> write_account_ledgers_json(const std::vector<AccountLedger>& ledgers) {
  return write_compact(ledgers);
}
Outcome<std::string> write_journal_entries_json(const std::vector<LocalJournalEntry>& entries) {
  return write_compact(entries);
}

}  // namespace vt::reporting
