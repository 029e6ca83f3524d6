// The journal list on a large book: 100,000 posted entries with 300,000 lines
// over two fiscal years, listed through the dispatcher as the web interface
// asks for it (unfiltered, and filtered by one account), the answer written
// as the shell writes it. Before timing, the answer is compared byte for byte
// with the list built by loading every entry on its own in the listing order.
//
// Knobs: JOURNAL_BENCH_ENTRIES (book size, default 100000),
// JOURNAL_BENCH_SKIP_CHECK (skip the byte comparison, for profiling),
// JOURNAL_BENCH_ITERATIONS (iterations of the records-only part).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "authorization/desktop_session.h"
#include "commands/command.h"
#include "database/store.h"
#include "journal/journal_commands.h"
#include "journal/journal_listing.h"
#include "journal/journal_store.h"
#include "commands/app_state.h"
#include "shared/json_strict.h"

#include "bench_support.h"

namespace {

const int kEntries = std::getenv("JOURNAL_BENCH_ENTRIES") ? std::atoi(std::getenv("JOURNAL_BENCH_ENTRIES")) : 100'000;
constexpr int kSpreadAccounts = 10;  // the third line of an entry uses one of these

using vt::bench::ScratchHome;

std::string row_id(char kind, int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%c%07d-0000-4000-8000-000000000000", kind, n);
  return buffer;
}

std::string date_of(int year, int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, 1 + (n / 28) % 12, 1 + n % 28);
  return buffer;
}

bool fill_book(vt::sql::Connection& db) {
  if (!db.exec("INSERT INTO local_tenant_profiles (tenant_id, display_name, base_currency, created_at, updated_at) "
               "VALUES ('t1', 'Bench', 'CHF', '1', '1');"
               "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, "
               "created_at, updated_at) VALUES ('fy2024', 't1', '2024-01-01', '2024-12-31', 'closed', '1', '1'), "
               "('fy2025', 't1', '2025-01-01', '2025-12-31', 'open', '1', '1');"
               "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) "
               "VALUES ('t1', 'fy2025', '1');"))
    return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  {
    auto account = db.prepare("INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, "
                              "is_standard, created_at, updated_at, is_directly_bookable) "
                              "VALUES (?1, 't1', ?2, ?3, ?4, 1, 0, '1', '1', 1)");
    if (!account) return false;
    auto add = [&](const std::string& id, const std::string& number, const std::string& name, const char* kind) {
      return account->reset() && account->bind_all(id, number, name, kind).run();
    };
    if (!add("a1000", "1000", "Kasse", "asset") || !add("a1020", "1020", "Bank", "asset")) return false;
    for (int i = 0; i < kSpreadAccounts; ++i)
      if (!add("a6" + std::to_string(i), "6" + std::to_string(100 + i), "Aufwand " + std::to_string(i), "expense"))
        return false;
  }
  auto entry = db.prepare("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                          "description, reference, note, status, created_at, posted_at) "
                          "VALUES (?1, 't1', ?2, ?3, ?4, ?5, NULL, 'posted', ?6, ?6)");
  auto line = db.prepare("INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                         "debit_minor, credit_minor) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!entry || !line) return false;
  for (int n = 0; n < kEntries; ++n) {
    const bool current = n % 2 == 0;
    const std::string id = row_id('e', n);
    const std::int64_t amount = 100 + n % 9000;
    if (!entry->reset() ||
        !entry->bind_all(id, current ? "fy2025" : "fy2024", date_of(current ? 2025 : 2024, n / 2),
                         "Buchung " + std::to_string(n), n % 3 == 0 ? std::optional<std::string>("R-" + std::to_string(n))
                                                                    : std::nullopt,
                         std::to_string(1'700'000'000 + n))
             .run())
      return false;
    const std::string spread = "a6" + std::to_string(n % kSpreadAccounts);
    const struct {
      const char* account;
      std::int64_t debit, credit;
    } lines[3] = {{spread.c_str(), 2 * amount, 0}, {"a1000", 0, amount}, {"a1020", 0, amount}};
    for (int i = 0; i < 3; ++i)
      if (!line->reset() ||
          !line->bind_all(row_id('l', n * 3 + i), id, i, lines[i].account, lines[i].debit, lines[i].credit).run())
        return false;
  }
  return tx->commit().has_value();
}

struct Bench {
  ScratchHome home{"vantorine-journal-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;

  Bench() {
    auto opened = vt::bench::open_signed_in_store(home);
    if (!opened) {
      error = opened.error();
      return;
    }
    if (!fill_book(opened->db)) {
      error = "filling the book failed";
      return;
    }
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_journal_commands(registry);
  }

  std::string list_through_dispatcher(const std::string& filter_json) {
    return vt::bench::dispatch_text(registry, *state, "get_local_journal", R"({"filter":)" + filter_json + "}");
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
// into the answer value, then writing it.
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
    nlohmann::ordered_json value = entries;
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
  nlohmann::ordered_json value = entries;
  for (auto _ : state) {
    std::string text = value.dump();
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(BM_JournalListRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(std::getenv("JOURNAL_BENCH_ITERATIONS") ? std::atoi(std::getenv("JOURNAL_BENCH_ITERATIONS")) : 5);
BENCHMARK(BM_JournalListAnswerValueOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JournalListWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JournalListUnfiltered)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JournalListByAccount)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
