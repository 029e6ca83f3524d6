// The year-end workpaper at its size limit: 1000 positions, 500 of them
// linked to posted entries of a year of 10,000 entries. Through the
// dispatcher the view and an unchanged save (arguments parsed, answer written
// as the shell writes it), beside a bare read of the same rows (the stored
// body, the 500 linked entries with their lines) and a bare rewrite of the
// row in one transaction, all on the same encrypted store in one run. Reports
// the medians and the ratios (target: each at most 3).
//
// Beside them, where the view's time goes: the body read one pass
// (parse_body_ms) and as a tree of JSON values (json_tree_ms, for
// comparison), the proposals (calc_ms), the linked statuses (status_ms), the
// whole view in the domain (view_domain_ms) and its writing (write_view_ms).
//
// Knobs: WORKPAPER_BENCH_ROUNDS (timed rounds of each, default 15),
// WORKPAPER_BENCH_VIEWS_ONLY (time the views and bare reads alone),
// WORKPAPER_BENCH_PROFILE_VIEWS=<count> (only that many views, for a profiler).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commands/app_state.h"
#include "commands/command.h"
#include "database/store.h"
#include "desktop_login/login_state.h"
#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "shared/json_strict.h"
#include "year_end_workpaper/workpaper_calculation.h"
#include "year_end_workpaper/workpaper_commands.h"
#include "year_end_workpaper/workpaper_records.h"
#include "year_end_workpaper/workpaper_view.h"

#include "bench_book.h"
#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace rows = vt::testing::rows;

constexpr int kEntries = 10'000;
constexpr int kItems = 1000;
constexpr int kLinked = 500;

const int kRounds = std::getenv("WORKPAPER_BENCH_ROUNDS") ? std::atoi(std::getenv("WORKPAPER_BENCH_ROUNDS")) : 15;

double median_ms(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

template <class F>
double time_ms(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

vt::StoredWorkpaper workpaper() {
  vt::StoredWorkpaper stored;
  stored.input.reviewed = true;
  stored.input.closing_account_id = "a2800";
  for (int i = 0; i < kItems; ++i) {
    vt::WorkItemInput item;
    item.id = "item-" + std::to_string(i);
    item.description = "Anlage " + std::to_string(i) + " – Maschinenpark Halle " + std::to_string(i % 7);
    item.kind = i % 5 == 0 ? "impairment" : "scheduled";
    item.reference = "ANL-" + std::to_string(10000 + i);
    item.note = "Abschreibung gemäss Anlagenspiegel, Nutzungsdauer geprüft";
    item.calculation.method = "linear";
    item.calculation.book_value_minor = 1'000'000 + i;
    item.calculation.residual_minor = 0;
    item.calculation.base_minor = 1'200'000;
    item.calculation.useful_months = 60;
    item.calculation.period_months = 12;
    item.calculation.remaining_months = 48;
    auto calculation = vt::calculate_workpaper_item(item.calculation, item.kind, 12);
    item.confirmed_minor = calculation->amount_minor;
    item.accepted_key = calculation->key;
    item.decision = "ready";
    item.debit_account_id = "a6800";
    item.credit_account_id = "a1500";
    item.booked_on = "2025-12-31";
    stored.input.items.push_back(std::move(item));
    if (i < kLinked) stored.links["item-" + std::to_string(i)] = vt::bench::row_id('e', i);
    if (i % 10 == 0) stored.notes["item-" + std::to_string(i)] = {{"Geprüft", "admin-1", "1700000000"}};
  }
  return stored;
}

bool fill(vt::LocalStore& store, std::string& input_json, std::string& linked_ids_json) {
  auto& db = store.db;
  if (!rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Bench", .base_currency = "CHF"}) ||
      !rows::insert_fiscal_year(db, {"fy2025", "t1", "2025-01-01", "2025-12-31"}) ||
      !rows::activate_fiscal_year(db, "t1", "fy2025") ||
      !rows::insert_chart_version(db, {.chart_version_id = "cv1", .tenant_id = "t1", .source = "bench"}) ||
      !rows::insert_chart_configuration(db, "t1", "fy2025", "cv1"))
    return false;
  for (const auto& [id, number, kind] : std::vector<std::array<const char*, 3>>{
           {"a1500", "1500", "asset"}, {"a1020", "1020", "asset"}, {"a2800", "2800", "equity"}, {"a6800", "6800", "expense"}})
    if (!rows::insert_account(db, {.id = id, .tenant_id = "t1", .number = number, .name = std::string("Konto ") + number,
                                   .kind = kind, .chart_version_id = "cv1"}))
      return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  auto entry = db.prepare("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                          "description, reference, status, created_at, posted_at) "
                          "VALUES (?1, 't1', 'fy2025', ?2, ?3, ?4, 'posted', ?5, ?5)");
  auto line = db.prepare("INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                         "debit_minor, credit_minor) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!entry || !line) return false;
  for (int n = 0; n < kEntries; ++n) {
    const std::string id = vt::bench::row_id('e', n);
    const std::int64_t amount = 100 + n % 9000;
    if (!entry->reset() || !entry->bind_all(id, vt::bench::date_of(2025, n), "Buchung " + std::to_string(n),
                                            "R-" + std::to_string(n), std::to_string(1'700'000'000 + n))
                               .run())
      return false;
    if (!line->reset() || !line->bind_all(vt::bench::row_id('l', 2 * n), id, 0, "a6800", amount, 0).run() ||
        !line->reset() || !line->bind_all(vt::bench::row_id('l', 2 * n + 1), id, 1, "a1500", 0, amount).run())
      return false;
  }
  const auto stored = workpaper();
  auto body = vt::write_stored_workpaper(stored);
  if (!body || !vt::sql::execute(db,
                                 "INSERT INTO local_year_end_workpapers(tenant_id,fiscal_year_id,revision,body,"
                                 "updated_at,updated_by) VALUES('t1','fy2025',1,?1,'1','admin-1')",
                                 *body))
    return false;
  if (!tx->commit()) return false;
  std::string text;
  (void)vt::decode::TextEncoder<vt::WorkpaperInput>::write(text, stored.input);
  input_json = std::move(text);
  linked_ids_json = "[";
  for (int i = 0; i < kLinked; ++i) linked_ids_json += (i ? ",\"" : "\"") + vt::bench::row_id('e', i) + "\"";
  linked_ids_json += "]";
  vt::testing::sign_in(store, "t1", "admin", {"read", "book", "close"}, "admin-1");
  return true;
}

void BM_WorkpaperAgainstBareSqlite(benchmark::State& state) {
  vt::bench::ScratchHome home("vantorine-workpaper-bench");
  auto opened = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
  if (!opened) {
    state.SkipWithError(opened.error().text.c_str());
    return;
  }
  std::string input_json, linked_ids;
  if (!fill(*opened, input_json, linked_ids)) {
    state.SkipWithError("filling the book failed");
    return;
  }
  auto app = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
  vt::CommandRegistry registry;
  vt::register_year_end_workpaper_commands(registry);

  const std::string view_args = R"({"request":{"fiscalYearId":"fy2025"}})";
  std::int64_t revision = 1;
  std::size_t answer_bytes = 0;
  const auto view = [&] {
    const std::string answer = vt::bench::shell_text(registry, *app, "get_local_year_end_workpaper", view_args);
    if (answer.rfind("{\"fiscalYearId\"", 0) != 0) state.SkipWithError(answer.substr(0, 300).c_str());
    answer_bytes = answer.size();
  };
  const auto save = [&] {
    const std::string args = R"({"request":{"fiscalYearId":"fy2025","expectedRevision":)" + std::to_string(revision) +
                             R"(,"input":)" + input_json + "}}";
    const std::string answer = vt::bench::shell_text(registry, *app, "save_local_year_end_workpaper", args);
    if (answer.rfind("{\"fiscalYearId\"", 0) != 0) state.SkipWithError(answer.substr(0, 300).c_str());
    ++revision;
  };
  // The same rows read bare: the body, and the linked entries with their lines.
  std::size_t bare_rows = 0;
  const auto bare_read = [&] {
    auto store = app->store.lock();
    auto& db = (*store)->db;
    auto body = db.prepare("SELECT revision,body,updated_at FROM local_year_end_workpapers WHERE tenant_id=?1 AND "
                           "fiscal_year_id=?2");
    body->bind_all("t1", "fy2025");
    std::size_t bytes = 0;
    while (*body->step()) bytes += body->text(1).size();
    auto entries = db.prepare(
        "SELECT e.id,e.fiscal_year_id,e.booked_on,e.description,e.reference,e.note,e.status,e.reversal_of_id,"
        "e.created_at,e.posted_at,l.line_index,l.account_id,l.debit_minor,l.credit_minor "
        "FROM local_accounting_journal_entries e JOIN local_accounting_journal_lines l ON l.entry_id = e.id "
        "WHERE e.tenant_id = ?1 AND e.id IN (SELECT value FROM json_each(?2)) ORDER BY e.id, l.line_index");
    entries->bind_all("t1", linked_ids);
    std::size_t n = 0;
    while (*entries->step()) {
      for (int c = 0; c < 10; ++c) bytes += entries->text(c).size();
      bytes += static_cast<std::size_t>(entries->int64(12) + entries->int64(13));
      ++n;
    }
    bare_rows = n;
    benchmark::DoNotOptimize(bytes);
  };
  std::string stored_body;
  {
    auto store = app->store.lock();
    stored_body = *vt::sql::query_text((*store)->db, "SELECT body FROM local_year_end_workpapers");
  }
  const auto bare_write = [&] {
    auto store = app->store.lock();
    auto& db = (*store)->db;
    auto tx = vt::sql::Transaction::begin(db, vt::sql::Transaction::Mode::Deferred);
    (void)vt::sql::execute(db,
                           "UPDATE local_year_end_workpapers SET body=?1,updated_at='1',updated_by='admin-1' "
                           "WHERE tenant_id='t1' AND fiscal_year_id='fy2025'",
                           stored_body);
    (void)tx->commit();
  };

  // Only views, for a profiler: WORKPAPER_BENCH_PROFILE_VIEWS=<count>.
  if (const char* n = std::getenv("WORKPAPER_BENCH_PROFILE_VIEWS")) {
    for (int i = std::atoi(n); i > 0; --i) view();
    state.SkipWithError("profiling views only");
    return;
  }
  // Warm the page cache and the statement caches.
  view();
  save();
  bare_read();
  bare_write();
  // Where the view's time goes: reading the body, the whole view in the
  // domain, and writing its answer.
  vt::AccessContext access{"t1", "admin-1", {"read", "book", "close"}};
  std::vector<double> parses, json_parses, domain_views, writes_of_view;
  for (int r = 0; r < kRounds; ++r) {
    parses.push_back(time_ms([&] { benchmark::DoNotOptimize(vt::parse_stored_workpaper(stored_body)); }));
    json_parses.push_back(time_ms([&] { benchmark::DoNotOptimize(vt::json::parse(stored_body)); }));
    auto store = app->store.lock();
    std::optional<vt::YearEndWorkpaperView> built;
    domain_views.push_back(time_ms([&] { built = *vt::load_year_end_workpaper_view((*store)->db, access, "fy2025"); }));
    writes_of_view.push_back(time_ms([&] { benchmark::DoNotOptimize(vt::write_workpaper_view(*built)); }));
  }
  {
    const auto stored = vt::parse_stored_workpaper(stored_body);
    std::vector<double> calcs, statuses;
    for (int r = 0; r < kRounds; ++r) {
      calcs.push_back(time_ms([&] {
        for (const auto& item : stored->input.items)
          benchmark::DoNotOptimize(vt::calculate_workpaper_item(item.calculation, item.kind, 12));
      }));
      auto store = app->store.lock();
      statuses.push_back(time_ms([&] {
        benchmark::DoNotOptimize(vt::linked_entry_statuses((*store)->db, "t1", stored->links));
      }));
    }
    state.counters["calc_ms"] = median_ms(calcs);
    state.counters["status_ms"] = median_ms(statuses);
  }
  state.counters["parse_body_ms"] = median_ms(parses);
  state.counters["json_tree_ms"] = median_ms(json_parses);
  state.counters["view_domain_ms"] = median_ms(domain_views);
  state.counters["write_view_ms"] = median_ms(writes_of_view);

  std::vector<double> views, saves, reads, writes;
  for (auto _ : state) {
    // Each pair in turn on the same warm cache: the bare read, then the view;
    // the bare rewrite, then the save.
    for (int r = 0; r < kRounds; ++r) {
      reads.push_back(time_ms(bare_read));
      views.push_back(time_ms(view));
      if (std::getenv("WORKPAPER_BENCH_VIEWS_ONLY")) continue;
      writes.push_back(time_ms(bare_write));
      saves.push_back(time_ms(save));
    }
  }
  const double v = median_ms(views), s = median_ms(saves), br = median_ms(reads), bw = median_ms(writes);
  state.counters["view_ms"] = v;
  state.counters["bare_read_ms"] = br;
  state.counters["view_ratio"] = v / br;
  state.counters["save_ms"] = s;
  state.counters["bare_write_ms"] = bw;
  state.counters["save_ratio"] = s / bw;
  state.counters["answer_KiB"] = static_cast<double>(answer_bytes) / 1024.0;
  state.counters["body_KiB"] = static_cast<double>(stored_body.size()) / 1024.0;
  state.counters["bare_rows"] = static_cast<double>(bare_rows);
}

}  // namespace

BENCHMARK(BM_WorkpaperAgainstBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
