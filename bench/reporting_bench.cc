// The reports on a large book: 100,000 posted entries with 300,000 lines over
// two fiscal years on one chart of 200 accounts of every kind, with expense
// budgets. Two pairs, each timed in one interleaved run on the same encrypted
// store and page cache (the two sides alternate, round by round):
//
// - the year's balances (the snapshot's `accounts`) against a bare GROUP BY
//   of the same lines copied into two integer-keyed tables of that store;
// - `get_local_reporting_snapshot` of the year through the dispatcher and
//   the shell's writer against a bare SELECT of the same entry, line and
//   ledger rows.
//
// - the same snapshot as `vantorine-headless` answers it (one request line
//   through the shell, its answer line written into /dev/null) against the
//   same bare SELECT, with the peak resident size during the answer and the
//   resident size kept once it is written, each over the idle size (MiB),
//   beside the answer's size;
//
// - `get_local_accounting_dashboard` of the active year through the
//   dispatcher and the shell's writer against the two bare GROUP BYs it needs
//   (the year's lines by month and by expense account) on the same
//   integer-keyed copy, its accounts' kinds copied beside it.
//
// Before timing, the snapshot answer is compared byte for byte with the
// snapshot built one account at a time (two statements an account) and one
// entry at a time, written by the same writer. No answer is cached: every
// round builds and writes afresh.
//
// Run it from its build folder (build/release): the sign-in's test key is
// found by the source path the compiler saw, which ccache's base directory
// makes relative to that folder.
//
// Knobs: REPORTING_BENCH_ENTRIES (book size, default 100000),
// REPORTING_BENCH_ROUNDS (rounds of each pair, default 5),
// REPORTING_BENCH_SKIP_CHECK (skip the byte comparison).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <memory>
#include <string>

#include "commands/app_state.h"
#include "commands/command.h"
#include "main/headless_shell.h"
#include "reporting/reporting_balances.h"
#include "reporting/dashboard_commands.h"
#include "reporting/reporting_commands.h"
#include "reporting/reporting_snapshot.h"

#include "bench_book.h"
#include "bench_support.h"

namespace {

int knob(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }

const int kEntries = knob("REPORTING_BENCH_ENTRIES", 100'000);
const int kRounds = knob("REPORTING_BENCH_ROUNDS", 5);

constexpr const char* kYearRequest = R"({"request":{"from":"2025-01-01","to":"2025-12-31"}})";

// The same lines with integer keys: entries by year and booking date, lines
// by entry with account and amounts (the covering indexes' shape).
constexpr const char* kCopyTables = R"sql(
CREATE TABLE bench_entries (id INTEGER PRIMARY KEY, fiscal_year INTEGER NOT NULL, counted INTEGER NOT NULL,
                            booked_on TEXT NOT NULL);
CREATE TABLE bench_lines (entry INTEGER NOT NULL, account INTEGER NOT NULL, debit INTEGER NOT NULL,
                          credit INTEGER NOT NULL);
CREATE TEMP TABLE bench_entry_keys AS SELECT rowid AS k, id FROM local_accounting_journal_entries;
CREATE TEMP TABLE bench_account_keys AS SELECT rowid AS k, id FROM local_accounting_accounts;
INSERT INTO bench_entries SELECT k.k, CASE e.fiscal_year_id WHEN 'fy2025' THEN 2025 ELSE 2024 END,
  e.status IN ('posted', 'reversed'), e.booked_on
  FROM local_accounting_journal_entries e JOIN bench_entry_keys k ON k.id = e.id;
INSERT INTO bench_lines SELECT ek.k, ak.k, l.debit_minor, l.credit_minor FROM local_accounting_journal_lines l
  JOIN bench_entry_keys ek ON ek.id = l.entry_id JOIN bench_account_keys ak ON ak.id = l.account_id;
CREATE TABLE bench_accounts (id INTEGER PRIMARY KEY, kind INTEGER NOT NULL);
INSERT INTO bench_accounts SELECT k.k, CASE a.kind WHEN 'revenue' THEN 1 WHEN 'expense' THEN 2 ELSE 0 END
  FROM local_accounting_accounts a JOIN bench_account_keys k ON k.id = a.id;
CREATE INDEX bench_entries_year ON bench_entries(fiscal_year, counted, booked_on, id);
CREATE INDEX bench_lines_entry ON bench_lines(entry, account, debit, credit);
DROP TABLE bench_entry_keys;
DROP TABLE bench_account_keys;
)sql";

constexpr const char* kBareGroupBy =
    "SELECT l.account, SUM(l.debit), SUM(l.credit) FROM bench_entries e JOIN bench_lines l ON l.entry = e.id "
    "WHERE e.fiscal_year = 2025 AND e.counted = 1 AND e.booked_on <= '2025-12-31' GROUP BY l.account";

// The dashboard's two grouped passes over the year's counted lines: revenue,
// expense and entries by month, and the expense accounts by amount.
constexpr const char* kBareByMonth =
    "SELECT substr(e.booked_on, 6, 2), SUM(CASE WHEN a.kind = 1 THEN l.credit - l.debit END), "
    "SUM(CASE WHEN a.kind = 2 THEN l.debit - l.credit END), COUNT(DISTINCT e.id) "
    "FROM bench_entries e JOIN bench_lines l ON l.entry = e.id JOIN bench_accounts a ON a.id = l.account "
    "WHERE e.fiscal_year = 2025 AND e.counted = 1 GROUP BY substr(e.booked_on, 6, 2)";
constexpr const char* kBareByExpenseAccount =
    "SELECT l.account, SUM(l.debit - l.credit) AS amount FROM bench_entries e JOIN bench_lines l ON l.entry = e.id "
    "JOIN bench_accounts a ON a.id = l.account WHERE e.fiscal_year = 2025 AND e.counted = 1 AND a.kind = 2 "
    "GROUP BY l.account HAVING amount > 0 ORDER BY amount DESC";

constexpr const char* kDashboardArgs = R"({"year":2025,"month":3})";

// Every entry of the year with its lines (the journal's columns), then every
// ledger row of the year in ledger order.
constexpr const char* kBareEntries =
    "SELECT e.id, e.fiscal_year_id, e.fiscal_year_assignment_required, e.document_number, e.booked_on, "
    "e.description, e.reference, e.note, e.status, e.reversal_of_id, e.created_at, e.posted_at, "
    "l.line_index, l.account_id, a.number, a.name, l.debit_minor, l.credit_minor "
    "FROM local_accounting_journal_entries e JOIN local_accounting_journal_lines l ON l.entry_id = e.id "
    "JOIN local_accounting_accounts a ON a.id = l.account_id "
    "WHERE e.tenant_id = 't1' AND e.fiscal_year_id = 'fy2025' AND e.status IN ('posted', 'reversed') "
    "ORDER BY e.booked_on, e.created_at, e.id, l.line_index";
constexpr const char* kBareLedgers =
    "SELECT l.account_id, e.id, e.booked_on, e.description, e.reference, l.debit_minor, l.credit_minor "
    "FROM local_accounting_journal_entries e JOIN local_accounting_journal_lines l ON l.entry_id = e.id "
    "WHERE e.tenant_id = 't1' AND e.fiscal_year_id = 'fy2025' AND e.status IN ('posted', 'reversed') "
    "ORDER BY l.account_id, e.booked_on, e.created_at, l.line_index, e.id";

struct Bench {
  vt::bench::ScratchHome home{"vantorine-reporting-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;
  vt::TenantFiscalYear year;

  Bench() {
    auto opened = vt::bench::open_filled_book(home.root(), kEntries, vt::bench::LineSpread::WholeChart);
    if (!opened) {
      error = opened.error();
      return;
    }
    if (!opened->db.exec(kCopyTables)) {
      error = "copying the lines failed";
      return;
    }
    auto active = vt::reporting::load_open_active_fiscal_year(opened->db, "t1");
    if (!active) {
      error = active.error().text;
      return;
    }
    year = *active;
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_reporting_commands(registry);
    vt::register_dashboard_commands(registry);
  }

  std::string dashboard_through_dispatcher() {
    return vt::bench::shell_text(registry, *state, "get_local_accounting_dashboard", kDashboardArgs);
  }

  std::string snapshot_through_dispatcher() {
    return vt::bench::shell_text(registry, *state, "get_local_reporting_snapshot", kYearRequest);
  }

  // One request line through the shell, answered into /dev/null.
  void snapshot_through_shell() {
    std::istringstream in(std::string(R"({"id":1,"cmd":"get_local_reporting_snapshot","args":)") + kYearRequest +
                          "}\n");
    const int out = ::open("/dev/null", O_WRONLY);
    vt::HeadlessShell shell(in, out, registry, state.get());
    shell.run();
    ::close(out);
  }

  std::string snapshot_account_by_account() {
    auto store = state->store.lock();
    auto built = vt::reporting::build_reporting_snapshot_account_by_account((*store)->db, "t1", year, year.starts_on,
                                                                           year.ends_on);
    if (!built) return "build failed: " + built.error().text;
    auto text = vt::reporting::write_reporting_snapshot_json(*built);
    return text ? *text : "unwritable";
  }

  std::size_t balances() {
    auto store = state->store.lock();
    auto rows = vt::reporting::build_reporting_balances((*store)->db, "t1", year, year.starts_on, year.ends_on);
    return rows ? rows->size() : 0;
  }

  // Each value read once, as a reader of the rows would.
  std::size_t bare(const char* sql) {
    auto store = state->store.lock();
    auto st = (*store)->db.prepare(sql);
    if (!st) return 0;
    std::size_t bytes = 0;
    const int columns = st->column_count();
    for (;;) {
      auto has = st->step();
      if (!has || !*has) break;
      for (int c = 0; c < columns; ++c) {
        if (st->column_type(c) == SQLITE_INTEGER) bytes += static_cast<std::size_t>(st->int64(c) != 0);
        else bytes += st->text(c).size();
      }
    }
    return bytes;
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

bool checked(benchmark::State& state) {
  static int identical = -1;
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return false;
  }
  if (std::getenv("REPORTING_BENCH_SKIP_CHECK")) return true;
  if (identical < 0) {
    const auto started = std::chrono::steady_clock::now();
    const std::string fast = b.snapshot_through_dispatcher();
    const std::string reference = b.snapshot_account_by_account();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    identical = fast == reference && fast.starts_with("{") ? 1 : 0;
    std::fprintf(stderr, "snapshot of the year: %zu bytes, %s the build one account at a time (check %.1f s)\n",
                 fast.size(), identical ? "identical to" : "DIFFERENT from", seconds);
    if (!identical) {
      std::size_t at = 0;
      while (at < fast.size() && at < reference.size() && fast[at] == reference[at]) ++at;
      const std::size_t from = at > 200 ? at - 200 : 0;
      std::fprintf(stderr, "first difference at byte %zu:\n  grouped: %s\n  each:    %s\n", at,
                   fast.substr(from, 400).c_str(), reference.substr(from, 400).c_str());
    }
  }
  if (identical != 1) {
    state.SkipWithError("the snapshot differs from the build one account at a time");
    return false;
  }
  return true;
}

// Alternates `ours` and `baseline` round by round; the manual time is ours.
template <class Ours, class Baseline>
void interleaved(benchmark::State& state, Ours ours, Baseline baseline) {
  if (!checked(state)) return;
  double ours_seconds = 0;
  double baseline_seconds = 0;
  std::size_t rounds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ours());
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(baseline());
    const auto t2 = std::chrono::steady_clock::now();
    const double o = std::chrono::duration<double>(t1 - t0).count();
    ours_seconds += o;
    baseline_seconds += std::chrono::duration<double>(t2 - t1).count();
    ++rounds;
    state.SetIterationTime(o);
  }
  state.counters["ours_ms"] = 1000 * ours_seconds / static_cast<double>(rounds);
  state.counters["baseline_ms"] = 1000 * baseline_seconds / static_cast<double>(rounds);
  state.counters["ratio"] = ours_seconds / baseline_seconds;
}

void BM_YearBalancesAgainstBareGroupBy(benchmark::State& state) {
  interleaved(state, [] { return bench().balances(); }, [] { return bench().bare(kBareGroupBy); });
}

void BM_YearSnapshotAgainstBareSelect(benchmark::State& state) {
  interleaved(
      state, [] { return bench().snapshot_through_dispatcher().size(); },
      [] { return bench().bare(kBareEntries) + bench().bare(kBareLedgers); });
}

double status_mib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  return -1;
}

void BM_YearSnapshotThroughShellAgainstBareSelect(benchmark::State& state) {
  if (!checked(state)) return;
  const double answer_mib =
      static_cast<double>(bench().snapshot_through_dispatcher().size()) / (1024.0 * 1024.0);
  // The idle size: the page cache filled as after any first answer, and
  // what the process freed before given back.
  bench().snapshot_through_shell();
  ::malloc_trim(0);
  const double idle = status_mib("VmRSS");
  // Where the peak lies: the snapshot built alone (and the size it holds),
  // then the answer made without being written.
  {
    std::ofstream("/proc/self/clear_refs") << "5";
    {
      auto store = bench().state->store.lock();
      auto built = vt::reporting::build_reporting_snapshot((*store)->db, "t1", bench().year, bench().year.starts_on,
                                                           bench().year.ends_on);
      benchmark::DoNotOptimize(built);
      state.counters["built_held_MiB"] = status_mib("VmRSS") - idle;
    }
    state.counters["build_peak_MiB"] = status_mib("VmHWM") - idle;
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    {
      auto answer = vt::bench::dispatch_call(bench().registry, *bench().state, "get_local_reporting_snapshot",
                                             kYearRequest);
      benchmark::DoNotOptimize(answer);
    }
    state.counters["answer_made_peak_MiB"] = status_mib("VmHWM") - idle;
    ::malloc_trim(0);
  }
  double ours_seconds = 0, baseline_seconds = 0, peak = 0, kept = 0;
  std::size_t rounds = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
    const auto t0 = std::chrono::steady_clock::now();
    bench().snapshot_through_shell();
    const auto t1 = std::chrono::steady_clock::now();
    peak = std::max(peak, status_mib("VmHWM") - idle);
    kept = std::max(kept, status_mib("VmRSS") - idle);
    benchmark::DoNotOptimize(bench().bare(kBareEntries) + bench().bare(kBareLedgers));
    const auto t2 = std::chrono::steady_clock::now();
    const double o = std::chrono::duration<double>(t1 - t0).count();
    ours_seconds += o;
    baseline_seconds += std::chrono::duration<double>(t2 - t1).count();
    ++rounds;
    state.SetIterationTime(o);
  }
  state.counters["ours_ms"] = 1000 * ours_seconds / static_cast<double>(rounds);
  state.counters["baseline_ms"] = 1000 * baseline_seconds / static_cast<double>(rounds);
  state.counters["ratio"] = ours_seconds / baseline_seconds;
  state.counters["answer_MiB"] = answer_mib;
  state.counters["peak_over_idle_MiB"] = peak;
  state.counters["kept_over_idle_MiB"] = kept;
  state.counters["peak_per_answer"] = peak / answer_mib;
}

// Before timing, the dashboard's year figures are compared with the bare
// pair's: the year's revenue and expense, and the largest expense account.
constexpr const char* kBareYearTotals =
    "SELECT SUM(CASE WHEN a.kind = 1 THEN l.credit - l.debit ELSE 0 END), "
    "SUM(CASE WHEN a.kind = 2 THEN l.debit - l.credit ELSE 0 END) "
    "FROM bench_entries e JOIN bench_lines l ON l.entry = e.id JOIN bench_accounts a ON a.id = l.account "
    "WHERE e.fiscal_year = 2025 AND e.counted = 1";

bool dashboard_agrees() {
  auto& b = bench();
  if (!b.error.empty()) return false;
  const std::string answer = b.dashboard_through_dispatcher();
  std::int64_t revenue = 0, expense = 0, largest = 0;
  {
    auto store = b.state->store.lock();
    auto totals = (*store)->db.prepare(kBareYearTotals);
    if (!totals || !totals->step().value_or(false)) return false;
    revenue = totals->int64(0);
    expense = totals->int64(1);
    auto first = (*store)->db.prepare(kBareByExpenseAccount);
    if (!first || !first->step().value_or(false)) return false;
    largest = first->int64(1);
  }
  const auto json = vt::Json::parse(answer, nullptr, false);
  const bool same = json.is_object() && json["year"] == 2025 && json["currentYear"]["revenueMinor"] == revenue &&
                    json["currentYear"]["expenseMinor"] == expense &&
                    json["expenseStructure"][0]["amountMinor"] == largest;
  std::fprintf(stderr, "dashboard of the year: %zu bytes, revenue %lld, expense %lld, largest expense account %lld: %s\n",
               answer.size(), static_cast<long long>(revenue), static_cast<long long>(expense),
               static_cast<long long>(largest), same ? "as the bare statements" : "DIFFERENT from the bare statements");
  if (!same) std::fprintf(stderr, "%s\n", answer.substr(0, 400).c_str());
  return same;
}

void BM_DashboardAgainstBareGroupBys(benchmark::State& state) {
  static const bool agreed = dashboard_agrees();
  if (!agreed) {
    state.SkipWithError("the dashboard differs from the bare statements");
    return;
  }
  interleaved(
      state, [] { return bench().dashboard_through_dispatcher().size(); },
      [] { return bench().bare(kBareByMonth) + bench().bare(kBareByExpenseAccount); });
}

BENCHMARK(BM_YearBalancesAgainstBareGroupBy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);
BENCHMARK(BM_YearSnapshotAgainstBareSelect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);
BENCHMARK(BM_YearSnapshotThroughShellAgainstBareSelect)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRounds);
BENCHMARK(BM_DashboardAgainstBareGroupBys)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

}  // namespace

BENCHMARK_MAIN();
