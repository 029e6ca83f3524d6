// Posting into a large book (default 100,000 entries over two years): each
// iteration posts one entry of three lines through the dispatcher, as the web
// interface does ("post_new_local_journal_entry", answer written), against a
// raw SQLCipher loop that writes the same rows (entry, lines, audit event) in
// one transaction each on the same connection, so with the same key, log,
// sync and cache settings. Run both in one run and compare their rates; the
// pairwise benchmark alternates them entry by entry and gives the ratio over
// the whole run and its spread over chunks of pairs. Before anything is
// timed, the answers of the first postings are compared byte for byte with
// the entry loaded again from the store and written the same way.
//
// Knobs: POSTING_BENCH_ENTRIES (book size), POSTING_BENCH_ITERATIONS,
// POSTING_BENCH_CHUNK (pairs per chunk of the spread).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "authorization/desktop_session.h"
#include "commands/app_state.h"
#include "commands/command.h"
#include "database/store.h"
#include "journal/journal_commands.h"
#include "journal/journal_store.h"
#include "main/register_commands.h"
#include "shared/json_strict.h"
#include "shared/time.h"
#include "shared/uuid.h"

#include "bench_book.h"
#include "bench_support.h"

namespace {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int knob(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }

const int kEntries = knob("POSTING_BENCH_ENTRIES", 100'000);
const int kIterations = knob("POSTING_BENCH_ITERATIONS", 300);
const int kChunk = std::max(1, knob("POSTING_BENCH_CHUNK", 25));
constexpr int kComparedPostings = 40;

struct Bench {
  vt::bench::ScratchHome home{"vantorine-posting-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;
  int posted = 0;

  Bench() {
    auto opened = vt::bench::open_filled_book(home.root(), kEntries);
    if (!opened) {
      error = opened.error();
      return;
    }
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_journal_commands(registry);
    vt::register_source_displays();
    // The first posting adds the starter chart; it is not what is measured.
    if (auto first = post_through_dispatcher(); !first.starts_with("{")) error = "first posting failed: " + first;
    for (int i = 0; error.empty() && i < kComparedPostings; ++i) error = compare_with_reloaded();
  }

  // The posting's answer against the entry loaded again from the store and
  // written as the shell writes it; empty when they are the same.
  std::string compare_with_reloaded() {
    const std::string answer = post_through_dispatcher();
    auto parsed = vt::json::parse(answer);
    const auto* id = parsed && parsed->is_object() ? parsed->object()->find("id") : nullptr;
    if (id == nullptr || id->string() == nullptr) return "posting failed: " + answer;
    auto store = state->store.lock();
    auto loaded = vt::load_journal_entry((*store)->db, "t1", *id->string());
    if (!loaded || !*loaded) return "the posted entry could not be loaded again";
    auto reference = vt::write_json(vt::result_json(**loaded));
    if (!reference || *reference != answer)
      return "the answer differs from the entry loaded again:\n  answer: " + answer +
             "\n  loaded: " + (reference ? *reference : reference.error());
    return {};
  }

  std::uint64_t compiled_statements() {
    auto store = state->store.lock();
    return (*store)->db.compiled_statement_total();
  }

  // One entry of the same shape written by hand on the store's connection.
  int raw_posted = 0;
  std::optional<vt::sql::Statement> raw_entry, raw_line, raw_audit;
  bool post_raw() {
    auto store = state->store.lock();
    auto& db = (*store)->db;
    if (!raw_entry) {
      auto entry = db.prepare(
          "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, fiscal_year_assignment_required, "
          "booked_on, description, reference, note, status, reversal_of_id, created_at, posted_at) "
          "VALUES (?1, 't1', 'fy2025', 0, ?2, ?3, NULL, NULL, 'posted', NULL, ?4, ?4)");
      auto line = db.prepare(
          "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, credit_minor) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      auto audit = db.prepare(
          "INSERT INTO local_accounting_audit_events (id, tenant_id, entry_id, actor_id, event_type, details, "
          "occurred_at) VALUES (?1, 't1', ?2, 'user-1', 'journal.posted', NULL, ?3)");
      if (!entry || !line || !audit) return false;
      raw_entry = std::move(*entry);
      raw_line = std::move(*line);
      raw_audit = std::move(*audit);
    }
    const int n = raw_posted++;
    const std::string id = vt::new_uuid_v4();
    const std::string now = vt::unix_seconds_text();
    const std::int64_t amount = 100 + n % 9000;
    const std::string spread = "a6" + std::to_string(n % vt::bench::kSpreadAccounts);
    bool ok = db.exec("BEGIN").has_value() && raw_entry->reset() &&
              raw_entry->bind_all(id, vt::bench::date_of(2025, n), "Roh " + std::to_string(n), now).run();
    const struct {
      const char* account;
      std::int64_t debit, credit;
    } lines[3] = {{spread.c_str(), 2 * amount, 0}, {"a1000", 0, amount}, {"a1020", 0, amount}};
    for (int i = 0; ok && i < 3; ++i)
      ok = raw_line->reset() &&
           raw_line->bind_all(vt::new_uuid_v4(), id, i, lines[i].account, lines[i].debit, lines[i].credit).run();
    ok = ok && raw_audit->reset() && raw_audit->bind_all(vt::new_uuid_v4(), id, now).run() && db.exec("COMMIT");
    if (!ok) (void)db.exec("ROLLBACK");
    return ok;
  }

  std::string post_through_dispatcher() {
    const int n = posted++;
    const std::string amount = std::to_string(100 + n % 9000);
    const std::string spread = "a6" + std::to_string(n % vt::bench::kSpreadAccounts);
    return vt::bench::shell_text(
        registry, *state, "post_new_local_journal_entry",
        R"({"request":[{"bookedOn":")" + vt::bench::date_of(2025, n) + R"(","description":"Posten )" +
            std::to_string(n) + R"(","lines":[{"accountId":")" + spread + R"(","debitMinor":)" +
            std::to_string(2 * (100 + n % 9000)) +
            R"(,"creditMinor":0},{"accountId":"a1000","debitMinor":0,"creditMinor":)" + amount +
            R"(},{"accountId":"a1020","debitMinor":0,"creditMinor":)" + amount + "}]}]}");
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_PostThroughDispatcher(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  for (auto _ : state) {
    std::string answer = b.post_through_dispatcher();
    if (!answer.starts_with("{")) {
      state.SkipWithError(("posting failed: " + answer).c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same rows, written by hand: one transaction per entry with statements
// compiled once.
void BM_PostRawSqlCipherLoop(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!b.post_raw()) {
      state.SkipWithError("raw posting failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Both, pair by pair: each iteration posts one entry by hand and one through
// the dispatcher (the two taking turns at going first), so that both meet
// the same disk and the same load of the machine. `rate_ratio` is the dispatcher's rate over the raw loop's, and
// `cpu_ratio` the same for the processor time alone; the `*_min`, `*_median`
// and `*_max` counters give their spread over chunks of POSTING_BENCH_CHUNK
// pairs, printed one line a chunk. `compiles_per_posting` counts the
// statements the store's connection compiled for the dispatcher's postings.
void BM_PostPairwise(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration raw{}, dispatched{};
  double raw_cpu = 0, dispatched_cpu = 0;
  Clock::duration chunk_raw{}, chunk_dispatched{};
  double chunk_raw_cpu = 0, chunk_dispatched_cpu = 0;
  int in_chunk = 0;
  std::vector<double> rate_ratios, cpu_ratios;
  std::uint64_t compiled = 0;
  std::int64_t pair = 0;
  for (auto _ : state) {
    // The first of a pair meets the disk and the caches as the second of the
    // pair before left them: the two take turns at going first.
    const bool raw_first = pair++ % 2 == 0;
    Clock::duration raw_time{}, dispatched_time{};
    double raw_cpu_time = 0, dispatched_cpu_time = 0;
    const auto time_raw = [&] {
      const double cpu_start = thread_cpu_seconds();
      const auto start = Clock::now();
      const bool ok = b.post_raw();
      raw_time = Clock::now() - start;
      raw_cpu_time = thread_cpu_seconds() - cpu_start;
      return ok;
    };
    std::string answer;
    const auto time_dispatched = [&] {
      state.PauseTiming();
      const std::uint64_t compiled_before = b.compiled_statements();
      state.ResumeTiming();
      const double cpu_start = thread_cpu_seconds();
      const auto start = Clock::now();
      answer = b.post_through_dispatcher();
      dispatched_time = Clock::now() - start;
      dispatched_cpu_time = thread_cpu_seconds() - cpu_start;
      state.PauseTiming();
      compiled += b.compiled_statements() - compiled_before;
      state.ResumeTiming();
    };
    bool raw_ok = true;
    if (raw_first) {
      raw_ok = time_raw();
      if (raw_ok) time_dispatched();
    } else {
      time_dispatched();
      raw_ok = time_raw();
    }
    if (!raw_ok) {
      state.SkipWithError("raw posting failed");
      return;
    }
    if (!answer.starts_with("{")) {
      state.SkipWithError(("posting failed: " + answer).c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
    raw += raw_time;
    dispatched += dispatched_time;
    raw_cpu += raw_cpu_time;
    dispatched_cpu += dispatched_cpu_time;
    chunk_raw += raw_time;
    chunk_dispatched += dispatched_time;
    chunk_raw_cpu += raw_cpu_time;
    chunk_dispatched_cpu += dispatched_cpu_time;
    if (++in_chunk == kChunk) {
      rate_ratios.push_back(std::chrono::duration<double>(chunk_raw).count() /
                            std::chrono::duration<double>(chunk_dispatched).count());
      cpu_ratios.push_back(chunk_raw_cpu / chunk_dispatched_cpu);
      std::fprintf(stderr, "chunk %3zu: rate_ratio %.3f cpu_ratio %.3f (raw %.3f ms, dispatcher %.3f ms)\n",
                   rate_ratios.size(), rate_ratios.back(), cpu_ratios.back(),
                   std::chrono::duration<double, std::milli>(chunk_raw).count() / kChunk,
                   std::chrono::duration<double, std::milli>(chunk_dispatched).count() / kChunk);
      chunk_raw = chunk_dispatched = {};
      chunk_raw_cpu = chunk_dispatched_cpu = 0;
      in_chunk = 0;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = std::chrono::duration<double, std::milli>(raw).count() / n;
  state.counters["dispatcher_ms"] = std::chrono::duration<double, std::milli>(dispatched).count() / n;
  state.counters["rate_ratio"] =
      std::chrono::duration<double>(raw).count() / std::chrono::duration<double>(dispatched).count();
  // The processor's share alone, without the waits for the disk, which a
  // loaded machine makes vary most.
  state.counters["raw_cpu_ms"] = 1000 * raw_cpu / n;
  state.counters["dispatcher_cpu_ms"] = 1000 * dispatched_cpu / n;
  state.counters["cpu_ratio"] = raw_cpu / dispatched_cpu;
  state.counters["compiles_per_posting"] = static_cast<double>(compiled) / n;
  const auto spread = [&](const char* name, std::vector<double> values) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    state.counters[std::string(name) + "_min"] = values.front();
    state.counters[std::string(name) + "_median"] = values[values.size() / 2];
    state.counters[std::string(name) + "_max"] = values.back();
  };
  spread("rate_ratio", rate_ratios);
  spread("cpu_ratio", cpu_ratios);
}

BENCHMARK(BM_PostRawSqlCipherLoop)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();
BENCHMARK(BM_PostThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();
BENCHMARK(BM_PostPairwise)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
