// The journal list on a large book: 100,000 posted entries with 300,000 lines
// over two fiscal years, listed through the dispatcher as the web interface
// asks for it (unfiltered, and filtered by one account), the answer written
// as the shell writes it, beside a bare SELECT of the same rows from an
// unencrypted copy. Before timing, the answer is compared byte for byte
// with the list built by loading every entry on its own in the listing order.
// The pairwise benchmarks alternate the list and the bare SELECT call by call
// and give the ratio of their times over the run and its spread.
//
// Knobs: JOURNAL_BENCH_ENTRIES (book size, default 100000),
// JOURNAL_BENCH_SKIP_CHECK (skip the byte comparison, for profiling),
// JOURNAL_BENCH_ITERATIONS (iterations of the records-only part),
// JOURNAL_BENCH_CACHE_KIB (page cache of the store's connection in KiB),
// JOURNAL_BENCH_PAIRS (pairs of the pairwise benchmarks, default 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/desktop_session.h"
#include "commands/command.h"
#include "database/store.h"
#include "journal/journal_commands.h"
#include "main/register_commands.h"
#include "journal/journal_listing.h"
#include "journal/journal_store.h"
#include "commands/app_state.h"
#include "shared/json_strict.h"

#include "bench_book.h"
#include "bench_support.h"

namespace {

const int kEntries = std::getenv("JOURNAL_BENCH_ENTRIES") ? std::atoi(std::getenv("JOURNAL_BENCH_ENTRIES")) : 100'000;
const int kPairs = std::getenv("JOURNAL_BENCH_PAIRS") ? std::atoi(std::getenv("JOURNAL_BENCH_PAIRS")) : 10;
using vt::bench::ScratchHome;
using vt::bench::kSpreadAccounts;
struct Bench {
  ScratchHome home{"vantorine-journal-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;

  Bench() {
    auto opened = vt::bench::open_filled_book(home.root(), kEntries);
    if (!opened) {
      error = opened.error();
      return;
    }
    // Another page cache than the store's own, to compare sizes.
    if (const char* kib = std::getenv("JOURNAL_BENCH_CACHE_KIB"))
      (void)opened->db.exec("PRAGMA main.cache_size = -" + std::to_string(std::atoi(kib)));
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_journal_commands(registry);
    vt::register_source_displays();
  }

  std::string list_through_dispatcher(const std::string& filter_json) {
    return vt::bench::shell_text(registry, *state, "get_local_journal", R"({"filter":)" + filter_json + "}");
  }

  // An unencrypted copy of the store, for the bare SELECT the list is
  // compared with.
  vt::sql::Connection plain;
  bool make_plain_copy() {
    if (plain.is_open()) return true;
    const auto path = home.root() / "plain-copy.db";
    {
      auto store = state->store.lock();
      auto& db = (*store)->db;
      auto attached = vt::sql::execute(db, "ATTACH DATABASE ?1 AS plain_copy KEY ''", path.string());
      if (!attached) return false;
      auto exported = vt::sql::query_optional_text(db, "SELECT sqlcipher_export('plain_copy')");
      (void)db.exec("DETACH DATABASE plain_copy");
      if (!exported) return false;
    }
    auto opened = vt::sql::Connection::open(path);
    if (!opened) return false;
    plain = std::move(*opened);
    return true;
  }

  // Every column of the active year's entries and their lines in the list's
  // order, read as the list reads them; answers the bytes read.
  std::size_t bare_select(bool by_account) {
    std::string sql =
        "SELECT e.id, e.fiscal_year_id, e.fiscal_year_assignment_required, e.document_number, e.booked_on, "
        "e.description, e.reference, e.note, e.status, e.reversal_of_id, e.created_at, e.posted_at, "
        "l.line_index, l.account_id, a.number, a.name, l.debit_minor, l.credit_minor "
        "FROM local_accounting_journal_entries e JOIN local_accounting_journal_lines l ON l.entry_id = e.id "
        "JOIN local_accounting_accounts a ON a.id = l.account_id "
        "WHERE e.tenant_id = 't1' AND e.fiscal_year_id = 'fy2025' ";
    if (by_account) sql += "AND e.id IN (SELECT entry_id FROM local_accounting_journal_lines WHERE account_id = 'a64') ";
    sql += "ORDER BY e.booked_on DESC, e.created_at DESC, e.id DESC, l.line_index";
    auto st = plain.prepare(sql);
    if (!st) return 0;
    std::size_t bytes = 0;
    for (;;) {
      auto has = st->step();
      if (!has || !*has) break;
      for (int c = 0; c < 18; ++c) {
        if (c == 2 || c == 12 || c == 16 || c == 17) bytes += static_cast<std::size_t>(st->int64(c) != 0);
        else bytes += st->text(c).size();
      }
    }
    return bytes;
  }

  // Every entry loaded on its own, in the listing's order, then filtered.
  std::string list_one_by_one(const vt::JournalFilter& filter) {
    auto store = state->store.lock();
    auto& db = (*store)->db;
    auto ids = db.prepare("SELECT id FROM local_accounting_journal_entries WHERE tenant_id = 't1' "
                          "ORDER BY booked_on DESC, created_at DESC, id DESC");
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (;;) {
      auto has = ids->step();
      if (!has || !*has) break;
      auto loaded = vt::load_journal_entry(db, "t1", ids->text(0));
      if (!loaded || !*loaded) return "load failed";
      if (vt::journal_entry_matches(**loaded, filter, std::string("fy2025"))) out.push_back(**loaded);
    }
    return out.dump();
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

bool check_identical(benchmark::State& state, const std::string& filter_json, const vt::JournalFilter& filter) {
  static std::map<std::string, bool> checked;
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return false;
  }
  if (std::getenv("JOURNAL_BENCH_SKIP_CHECK")) return true;
  if (!checked.contains(filter_json)) {
    const std::string fast = b.list_through_dispatcher(filter_json);
    const std::string reference = b.list_one_by_one(filter);
    checked[filter_json] = fast == reference;
    if (fast != reference) {
      std::size_t at = 0;
      while (at < fast.size() && at < reference.size() && fast[at] == reference[at]) ++at;
      const std::size_t from = at > 200 ? at - 200 : 0;
      std::fprintf(stderr, "first difference at byte %zu of %zu/%zu:\n  list: %s\n  each: %s\n", at, fast.size(),
                   reference.size(), fast.substr(from, 400).c_str(), reference.substr(from, 400).c_str());
    }
  }
  if (!checked[filter_json]) {
    state.SkipWithError("list differs from loading each entry on its own");
    return false;
  }
  return true;
}

void run_list(benchmark::State& state, const std::string& filter_json, const vt::JournalFilter& filter) {
  if (!check_identical(state, filter_json, filter)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = bench().list_through_dispatcher(filter_json);
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["identical_to_one_by_one"] = 1;
}

void BM_JournalListUnfiltered(benchmark::State& state) { run_list(state, "{}", {}); }
void BM_JournalListByAccount(benchmark::State& state) {
  run_list(state, R"({"accountId":"a64"})", vt::JournalFilter{{}, {}, std::string("a64"), {}});
}

// The parts of the unfiltered list: loading the records, then turning them
// into the answer value (its text, written in one pass), then the shell's
// writer copying it into the answer line.
void BM_JournalListRecordsOnly(benchmark::State& state) {
  if (!check_identical(state, "{}", {})) return;
  for (auto _ : state) {
    auto store = bench().state->store.lock();
    auto entries = vt::list_journal_entries(**store, "t1", {});
    benchmark::DoNotOptimize(entries);
  }
}

void BM_JournalListAnswerValueOnly(benchmark::State& state) {
  if (!check_identical(state, "{}", {})) return;
  std::vector<vt::LocalJournalEntry> entries;
  {
    auto store = bench().state->store.lock();
    entries = *vt::list_journal_entries(**store, "t1", {});
  }
  for (auto _ : state) {
    vt::Json value = vt::result_json(entries);  // the answer text, written in one pass
    benchmark::DoNotOptimize(value);
  }
}

void BM_JournalListWriteOnly(benchmark::State& state) {
  if (!check_identical(state, "{}", {})) return;
  std::vector<vt::LocalJournalEntry> entries;
  {
    auto store = bench().state->store.lock();
    entries = *vt::list_journal_entries(**store, "t1", {});
  }
  const vt::Json value = vt::result_json(entries);
  for (auto _ : state) {
    auto text = vt::write_json(value);
    benchmark::DoNotOptimize(text);
  }
}

// The baseline of the two lists: the same rows selected from an unencrypted
// copy, each value read once.
void run_bare_select(benchmark::State& state, bool by_account) {
  if (!check_identical(state, "{}", {})) return;
  if (!bench().make_plain_copy()) {
    state.SkipWithError("plain copy failed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = bench().bare_select(by_account);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["value_bytes"] = static_cast<double>(bytes);
}

void BM_BareSelectPlainCopyUnfiltered(benchmark::State& state) { run_bare_select(state, false); }
void BM_BareSelectPlainCopyByAccount(benchmark::State& state) { run_bare_select(state, true); }

// The list through the dispatcher and the bare SELECT of the same rows from
// the plain copy, call by call: `time_ratio` is the list's time over the
// SELECT's for the whole run, `*_min`, `*_median` and `*_max` the spread of
// the pairs' ratios (one line a pair on standard error).
// With `cold`, both connections' page caches are emptied before each call,
// as a freshly started shell meets the store (the system's file cache stays).
void run_pairwise(benchmark::State& state, const std::string& filter_json, const vt::JournalFilter& filter,
                  bool by_account, bool cold = false) {
  if (!check_identical(state, filter_json, filter)) return;
  if (!bench().make_plain_copy()) {
    state.SkipWithError("plain copy failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration listed{}, selected{};
  std::vector<double> ratios;
  auto empty_caches = [&] {
    if (!cold) return;
    (void)bench().plain.exec("PRAGMA shrink_memory");
    auto store = bench().state->store.lock();
    (void)(*store)->db.exec("PRAGMA shrink_memory");
  };
  for (auto _ : state) {
    empty_caches();
    const auto start = Clock::now();
    std::string answer = bench().list_through_dispatcher(filter_json);
    const auto listed_at = Clock::now();
    empty_caches();
    const auto between = Clock::now();
    std::size_t bytes = bench().bare_select(by_account);
    const auto end = Clock::now();
    benchmark::DoNotOptimize(answer);
    benchmark::DoNotOptimize(bytes);
    listed += listed_at - start;
    selected += end - between;
    ratios.push_back(std::chrono::duration<double>(listed_at - start).count() /
                     std::chrono::duration<double>(end - between).count());
    std::fprintf(stderr, "%s%s pair %zu: list %.1f ms, select %.1f ms, ratio %.3f\n",
                 by_account ? "by account" : "whole year", cold ? " (cold)" : "", ratios.size(),
                 std::chrono::duration<double, std::milli>(listed_at - start).count(),
                 std::chrono::duration<double, std::milli>(end - between).count(), ratios.back());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["list_ms"] = std::chrono::duration<double, std::milli>(listed).count() / n;
  state.counters["select_ms"] = std::chrono::duration<double, std::milli>(selected).count() / n;
  state.counters["time_ratio"] =
      std::chrono::duration<double>(listed).count() / std::chrono::duration<double>(selected).count();
  std::sort(ratios.begin(), ratios.end());
  if (ratios.empty()) return;
  state.counters["time_ratio_min"] = ratios.front();
  state.counters["time_ratio_median"] = ratios[ratios.size() / 2];
  state.counters["time_ratio_max"] = ratios.back();
}

void BM_JournalListPairwiseUnfiltered(benchmark::State& state) { run_pairwise(state, "{}", {}, false); }
void BM_JournalListPairwiseByAccount(benchmark::State& state) {
  run_pairwise(state, R"({"accountId":"a64"})", vt::JournalFilter{{}, {}, std::string("a64"), {}}, true);
}

void BM_JournalListPairwiseByAccountColdCache(benchmark::State& state) {
  run_pairwise(state, R"({"accountId":"a64"})", vt::JournalFilter{{}, {}, std::string("a64"), {}}, true, true);
}

BENCHMARK(BM_JournalListRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(std::getenv("JOURNAL_BENCH_ITERATIONS") ? std::atoi(std::getenv("JOURNAL_BENCH_ITERATIONS")) : 5);
BENCHMARK(BM_JournalListAnswerValueOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JournalListWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JournalListUnfiltered)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JournalListByAccount)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareSelectPlainCopyUnfiltered)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareSelectPlainCopyByAccount)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JournalListPairwiseUnfiltered)->Unit(benchmark::kMillisecond)->Iterations(kPairs)->UseRealTime();
BENCHMARK(BM_JournalListPairwiseByAccount)->Unit(benchmark::kMillisecond)->Iterations(kPairs)->UseRealTime();
BENCHMARK(BM_JournalListPairwiseByAccountColdCache)->Unit(benchmark::kMillisecond)->Iterations(kPairs)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
