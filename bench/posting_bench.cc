// Posting into a large book (default 100,000 entries over two years): each
// iteration posts one entry of three lines through the dispatcher, as the web
// interface does ("post_new_local_journal_entry", answer written), against a
// raw SQLCipher loop that writes the same rows (entry, lines, audit event) in
// one transaction each on the same connection, so with the same key, log,
// sync and cache settings. Run both in one run and compare their rates.
//
// Knobs: POSTING_BENCH_ENTRIES (book size), POSTING_BENCH_ITERATIONS.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "authorization/desktop_session.h"
#include "commands/app_state.h"
#include "commands/command.h"
#include "database/store.h"
#include "journal/journal_commands.h"
#include "main/register_commands.h"
#include "shared/json_strict.h"
#include "shared/time.h"
#include "shared/uuid.h"

#include "bench_book.h"
#include "bench_support.h"

namespace {

int knob(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }

const int kEntries = knob("POSTING_BENCH_ENTRIES", 100'000);
const int kIterations = knob("POSTING_BENCH_ITERATIONS", 300);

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
  }

  std::string post_through_dispatcher() {
    const int n = posted++;
    const std::string amount = std::to_string(100 + n % 9000);
    const std::string spread = "a6" + std::to_string(n % vt::bench::kSpreadAccounts);
    auto args = vt::json::parse(
        R"({"request":[{"bookedOn":")" + vt::bench::date_of(2025, n) + R"(","description":"Posten )" +
        std::to_string(n) + R"(","lines":[{"accountId":")" + spread + R"(","debitMinor":)" + std::to_string(2 * (100 + n % 9000)) +
        R"(,"creditMinor":0},{"accountId":"a1000","debitMinor":0,"creditMinor":)" + amount +
        R"(},{"accountId":"a1020","debitMinor":0,"creditMinor":)" + amount + "}]}]}");
    vt::Invocation call;
    call.command = "post_new_local_journal_entry";
    call.payload = *args->object();
    call.state = state.get();
    auto answer = vt::dispatch_or_reject(registry, call);
    if (!answer) return "err " + answer.error().dump();
    auto text = vt::write_json(*answer);  // as the shell writes it
    return text ? std::move(*text) : "unwritable " + text.error();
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
  auto store = b.state->store.lock();
  auto& db = (*store)->db;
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
  if (!entry || !line || !audit) {
    state.SkipWithError("preparing failed");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    const std::string id = vt::new_uuid_v4();
    const std::string now = vt::unix_seconds_text();
    const std::int64_t amount = 100 + n % 9000;
    const std::string spread = "a6" + std::to_string(n % vt::bench::kSpreadAccounts);
    bool ok = db.exec("BEGIN").has_value() && entry->reset() &&
              entry->bind_all(id, vt::bench::date_of(2025, n), "Roh " + std::to_string(n), now).run();
    const struct {
      const char* account;
      std::int64_t debit, credit;
    } lines[3] = {{spread.c_str(), 2 * amount, 0}, {"a1000", 0, amount}, {"a1020", 0, amount}};
    for (int i = 0; ok && i < 3; ++i)
      ok = line->reset() && line->bind_all(vt::new_uuid_v4(), id, i, lines[i].account, lines[i].debit, lines[i].credit).run();
    ok = ok && audit->reset() && audit->bind_all(vt::new_uuid_v4(), id, now).run() && db.exec("COMMIT");
    if (!ok) {
      state.SkipWithError("raw posting failed");
      return;
    }
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PostRawSqlCipherLoop)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();
BENCHMARK(BM_PostThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
