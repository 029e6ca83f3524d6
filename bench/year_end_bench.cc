// The year-end close on a large year: 100,000 posted entries with 300,000
// lines on 500 accounts of every kind, one encrypted store, one run. Three
// pairs, each side through the dispatcher and the shell's writer against
// its bare counterpart on the same store and page cache, alternating round
// by round:
//
// - `get_local_year_end_preflight` against a bare GROUP BY of the year's
//   balances (target: at most 1.5 times);
// - `get_local_year_end_close_preview` against a bare SELECT of the year's
//   entries with their lines, which its snapshot carries (at most 2.5 times);
// - the preview as `vantorine-headless` answers it (one request line through
//   the shell, its answer written into /dev/null) against the reporting
//   snapshot of the same year answered the same way (at most 1.2 times),
//   with each side's peak resident size over the idle size beside its
//   answer's size (at most twice the answer);
// - `start_local_year_end_close` on a fresh copy of the store against the
//   preview on that copy (at most 1.2 times); the copy is made untimed.
//
// Answers through the dispatcher are written as the shell writes them: in
// pieces, from where they are held.
//
// Run it from its build folder (build/release), as the other benchmarks.
//
// Knobs: YEAR_END_BENCH_ENTRIES (default 100000), YEAR_END_BENCH_ROUNDS
// (rounds of the two reading pairs, default 5), YEAR_END_BENCH_STARTS
// (rounds of the start, default 3).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "commands/app_state.h"
#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "main/headless_shell.h"
#include "reporting/reporting_commands.h"
#include "year_end/year_end_commands.h"
#include "year_end_workpaper/workpaper_save.h"

#include "bench_book.h"
#include "bench_support.h"

namespace {

namespace rows = vt::testing::rows;

int knob(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }

const int kEntries = knob("YEAR_END_BENCH_ENTRIES", 100'000);
const int kRounds = knob("YEAR_END_BENCH_ROUNDS", 5);
const int kStarts = knob("YEAR_END_BENCH_STARTS", 3);
constexpr int kAccounts = 500;
constexpr const char* kKinds[5] = {"asset", "liability", "equity", "revenue", "expense"};

std::string account_id(int i) { return "k" + std::to_string(i); }
// 100 accounts a kind: 1000.., 2000.., 2800.., 3000.., 4000..
std::string account_number(int i) {
  constexpr int base[5] = {1000, 2000, 2800, 3000, 4000};
  return std::to_string(base[i % 5] + i / 5);
}

constexpr const char* kPreflightArgs = R"({"request":{"fiscalYearId":"fy2025"}})";
constexpr const char* kCloseArgs = R"({"request":{"fiscalYearId":"fy2025","closingAccountId":"k2"}})";
constexpr const char* kSnapshotArgs = R"({"request":{"from":"2025-01-01","to":"2025-12-31"}})";

constexpr const char* kBareBalances =
    "SELECT l.account_id, SUM(l.debit_minor), SUM(l.credit_minor) FROM local_accounting_journal_entries e "
    "JOIN local_accounting_journal_lines l ON l.entry_id = e.id WHERE e.tenant_id = 't1' AND "
    "e.fiscal_year_id = 'fy2025' AND e.status IN ('posted', 'reversed') GROUP BY l.account_id";

constexpr const char* kBareEntries =
    "SELECT e.id, e.fiscal_year_id, e.fiscal_year_assignment_required, e.document_number, e.booked_on, "
    "e.description, e.reference, e.note, e.status, e.reversal_of_id, e.created_at, e.posted_at, "
    "l.line_index, l.account_id, a.number, a.name, l.debit_minor, l.credit_minor "
    "FROM local_accounting_journal_entries e JOIN local_accounting_journal_lines l ON l.entry_id = e.id "
    "JOIN local_accounting_accounts a ON a.id = l.account_id "
    "WHERE e.tenant_id = 't1' AND e.fiscal_year_id = 'fy2025' AND e.status IN ('posted', 'reversed') "
    "ORDER BY e.booked_on, e.created_at, e.id, l.line_index";

// One open, active year with its reviewed, empty workpaper, 500 accounts and
// the entries: a result account debited twice the amount, another account
// and the bank credited once each.
bool fill(vt::LocalStore& store) {
  auto& db = store.db;
  if (!rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Bench", .base_currency = "CHF"}) ||
      !rows::insert_tenant_setup(db, {"t1", "ch_gmbh_v1", "not_liable", "no_opening_balances", "completed"}) ||
      !rows::insert_fiscal_year(db, {"fy2025", "t1", "2025-01-01", "2025-12-31"}) ||
      !rows::activate_fiscal_year(db, "t1", "fy2025") ||
      !rows::insert_chart_version(db, {.chart_version_id = "cv", .tenant_id = "t1", .source = "bench"}) ||
      !rows::insert_chart_configuration(db, "t1", "fy2025", "cv") ||
      !rows::insert_accounting_profile(db, "t1", "fy2025", "accrual"))
    return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  for (int i = 0; i < kAccounts; ++i)
    if (!rows::insert_account(db, {.id = account_id(i), .tenant_id = "t1", .number = account_number(i),
                                   .name = "Konto " + account_number(i), .kind = kKinds[i % 5],
                                   .chart_version_id = std::string("cv")}))
      return false;
  auto entry = db.prepare("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                          "description, reference, note, status, created_at, posted_at) "
                          "VALUES (?1, 't1', 'fy2025', ?2, ?3, ?4, NULL, 'posted', ?5, ?5)");
  auto line = db.prepare("INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                         "debit_minor, credit_minor) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!entry || !line) return false;
  for (int n = 0; n < kEntries; ++n) {
    const std::string id = vt::bench::row_id('e', n);
    const std::int64_t amount = 100 + n % 9000;
    if (!entry->reset() ||
        !entry->bind_all(id, vt::bench::date_of(2025, n), "Buchung " + std::to_string(n),
                         n % 3 == 0 ? std::optional<std::string>("R-" + std::to_string(n)) : std::nullopt,
                         std::to_string(1'700'000'000 + n))
             .run())
      return false;
    // A revenue or expense account, then any account, then the bank (k0).
    const int result = 3 + (n % 2) + 5 * ((n / 7) % 100);
    const int other = 1 + (n * 13) % (kAccounts - 1);
    const struct {
      std::string account;
      std::int64_t debit, credit;
    } lines[3] = {{account_id(result), 2 * amount, 0}, {account_id(other), 0, amount}, {account_id(0), 0, amount}};
    for (int i = 0; i < 3; ++i)
      if (!line->reset() ||
          !line->bind_all(vt::bench::row_id('l', n * 3 + i), id, i, lines[i].account, lines[i].debit, lines[i].credit)
               .run())
        return false;
  }
  if (!tx->commit()) return false;
  vt::WorkpaperInput reviewed;
  reviewed.reviewed = true;
  if (!vt::save_year_end_workpaper(db, {"t1", "admin-1", {"read", "book", "close"}}, "fy2025", 0, reviewed))
    return false;
  vt::testing::sign_in(store, "t1", "admin", {"read", "book", "close"}, "admin-1");
  return true;
}

struct Bench {
  vt::bench::ScratchHome home{"vantorine-year-end-bench"};
  std::filesystem::path data_dir = home.root() / "data/vantorine-bench";
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;

  Bench() {
    auto opened = vt::open_and_migrate_store(data_dir);
    if (!opened) {
      error = opened.error().text;
      return;
    }
    if (!fill(*opened)) {
      error = "filling the book failed";
      return;
    }
    opened->db.close();
    for (int round = 0; round < kStarts; ++round)
      std::filesystem::copy(data_dir, copy_dir(round), std::filesystem::copy_options::recursive);
    auto again = vt::open_and_migrate_store(data_dir);
    if (!again) {
      error = again.error().text;
      return;
    }
    state = std::make_unique<vt::AppState>(std::move(*again), vt::new_desktop_login_state(), std::nullopt);
    vt::register_year_end_commands(registry);
    vt::register_reporting_commands(registry);
  }

  static std::size_t bare(vt::AppState& on, const char* sql) {
    auto store = on.store.lock();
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

  // The answer's size, written as the shell writes it (0 for a refusal).
  std::size_t call(vt::AppState& on, const char* command, const char* args) {
    auto answer = vt::bench::dispatch_call(registry, on, command, args);
    if (!answer) {
      std::fprintf(stderr, "%s: %s\n", command, answer.error().dump().substr(0, 300).c_str());
      return 0;
    }
    std::string head;
    auto written = vt::write_json_in_pieces(*answer, [&](std::string_view piece) {
      if (head.size() < 300) head.append(piece.substr(0, 300 - head.size()));
    });
    if (!written || !head.starts_with("{")) {
      std::fprintf(stderr, "%s: %s\n", command, written ? head.c_str() : written.error().c_str());
      return 0;
    }
    return *written;
  }

  // One request line through the shell, answered into /dev/null.
  void through_shell(const char* command, const char* args) {
    std::istringstream in(std::string(R"({"id":1,"cmd":")") + command + R"(","args":)" + args + "}\n");
    const int out = ::open("/dev/null", O_WRONLY);
    vt::HeadlessShell shell(in, out, registry, state.get());
    shell.run();
    ::close(out);
  }

  // The copies for the starts, made from the filled store while it is closed.
  std::filesystem::path copy_dir(int round) const { return home.root() / ("data/copy-" + std::to_string(round)); }
  std::unique_ptr<vt::AppState> fresh_copy(int round) {
    auto opened = vt::open_and_migrate_store(copy_dir(round));
    if (!opened) return nullptr;
    return std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

template <class Ours, class Baseline>
void interleaved(benchmark::State& state, Ours ours, Baseline baseline) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  double ours_seconds = 0, baseline_seconds = 0;
  std::size_t rounds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (ours() == 0) state.SkipWithError("the command failed");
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

void BM_PreflightAgainstBareGroupBy(benchmark::State& state) {
  interleaved(
      state, [] { return bench().call(*bench().state, "get_local_year_end_preflight", kPreflightArgs); },
      [] { return Bench::bare(*bench().state, kBareBalances); });
}

void BM_PreviewAgainstBareSelect(benchmark::State& state) {
  interleaved(
      state, [] { return bench().call(*bench().state, "get_local_year_end_close_preview", kCloseArgs); },
      [] { return Bench::bare(*bench().state, kBareEntries); });
}

double status_mib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  return -1;
}

// One side through the shell: its time, with its peak resident size over
// the idle size kept in `peak`.
double timed_through_shell(const char* command, const char* args, double idle, double& peak) {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  const auto t0 = std::chrono::steady_clock::now();
  bench().through_shell(command, args);
  const auto t1 = std::chrono::steady_clock::now();
  peak = std::max(peak, status_mib("VmHWM") - idle);
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_PreviewAgainstSnapshotThroughShell(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  const double mib = 1024.0 * 1024.0;
  const double preview_mib = static_cast<double>(b.call(*b.state, "get_local_year_end_close_preview", kCloseArgs)) / mib;
  const double snapshot_mib = static_cast<double>(b.call(*b.state, "get_local_reporting_snapshot", kSnapshotArgs)) / mib;
  if (preview_mib == 0 || snapshot_mib == 0) {
    state.SkipWithError("the preview or the snapshot failed");
    return;
  }
  // The idle size: the page cache filled as after any first answer, and
  // what the process freed given back.
  b.through_shell("get_local_year_end_close_preview", kCloseArgs);
  ::malloc_trim(0);
  const double idle = status_mib("VmRSS");
  double preview_seconds = 0, snapshot_seconds = 0, preview_peak = 0, snapshot_peak = 0;
  std::size_t rounds = 0;
  for (auto _ : state) {
    const double p = timed_through_shell("get_local_year_end_close_preview", kCloseArgs, idle, preview_peak);
    snapshot_seconds += timed_through_shell("get_local_reporting_snapshot", kSnapshotArgs, idle, snapshot_peak);
    preview_seconds += p;
    ++rounds;
    state.SetIterationTime(p);
  }
  state.counters["preview_ms"] = 1000 * preview_seconds / static_cast<double>(rounds);
  state.counters["snapshot_ms"] = 1000 * snapshot_seconds / static_cast<double>(rounds);
  state.counters["ratio"] = preview_seconds / snapshot_seconds;
  state.counters["preview_answer_MiB"] = preview_mib;
  state.counters["snapshot_answer_MiB"] = snapshot_mib;
  state.counters["preview_peak_MiB"] = preview_peak;
  state.counters["snapshot_peak_MiB"] = snapshot_peak;
  state.counters["preview_peak_per_answer"] = preview_peak / preview_mib;
}

// Each round on its own fresh copy: the preview first, then the start.
void BM_StartAgainstPreview(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  double start_seconds = 0, preview_seconds = 0;
  int round = 0;
  for (auto _ : state) {
    auto copy = b.fresh_copy(round++);
    if (!copy) {
      state.SkipWithError("copying the store failed");
      return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t previewed = b.call(*copy, "get_local_year_end_close_preview", kCloseArgs);
    const auto t1 = std::chrono::steady_clock::now();
    const std::size_t started = b.call(*copy, "start_local_year_end_close", kCloseArgs);
    const auto t2 = std::chrono::steady_clock::now();
    if (previewed == 0 || started == 0) state.SkipWithError("the preview or the start failed");
    preview_seconds += std::chrono::duration<double>(t1 - t0).count();
    const double s = std::chrono::duration<double>(t2 - t1).count();
    start_seconds += s;
    state.SetIterationTime(s);
  }
  state.counters["start_ms"] = 1000 * start_seconds / round;
  state.counters["preview_ms"] = 1000 * preview_seconds / round;
  state.counters["ratio"] = start_seconds / preview_seconds;
}

}  // namespace

BENCHMARK(BM_PreflightAgainstBareGroupBy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);
BENCHMARK(BM_PreviewAgainstBareSelect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);
BENCHMARK(BM_PreviewAgainstSnapshotThroughShell)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);
BENCHMARK(BM_StartAgainstPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kStarts);

BENCHMARK_MAIN();
