// The year archive of a large closed year, through the dispatcher as the
// panel calls it: the book of bench_book.h (50,000 entries in its open year
// 2025, 150,000 lines) closed by the close's own command, with 1,000
// receipts of receipt_corpus.h (500 MiB) on the year's entries. In one run:
//
// - `create_local_year_end_archive` (contents, receipts, writer with its
//   verification, seal) against a bare SELECT of the year's entries with
//   their lines on the same store plus `zip -6` of the written file's
//   entries (target: at most 2 times their sum), and against `zip -6` plus
//   `unzip -t` of the same files (with YEAR_ARCHIVE_BENCH_RECEIPTS=0, the
//   archive without receipts: target at most 1.5 times), with the peak
//   resident size of the process during the call;
// - `get_local_year_end_archive_report` ("journal") against `unzip -t` of
//   the file (target: at most 3 times).
//
// Reports the phase times taken from the progress events. Run it from its
// build folder (build/release).
//
// Knobs: YEAR_ARCHIVE_BENCH_ENTRIES (entries of the book, half in 2025;
// default 100000), YEAR_ARCHIVE_BENCH_RECEIPTS (default 1000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "commands/app_state.h"
#include "commands/command.h"
#include "fixtures/backup_store.h"
#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "year_end/year_end_commands.h"
#include "year_end_archive/year_archive_commands.h"
#include "year_end_workpaper/workpaper_save.h"

#include "bench_book.h"
#include "bench_support.h"
#include "receipt_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace rows = vt::testing::rows;

int knob(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const int kEntries = knob("YEAR_ARCHIVE_BENCH_ENTRIES", 100'000);
const int kReceiptCount = knob("YEAR_ARCHIVE_BENCH_RECEIPTS", 1'000);

constexpr const char* kBareEntries =
    "SELECT e.id, e.fiscal_year_id, e.fiscal_year_assignment_required, e.document_number, e.booked_on, "
    "e.description, e.reference, e.note, e.status, e.reversal_of_id, e.created_at, e.posted_at, "
    "l.line_index, l.account_id, l.debit_minor, l.credit_minor "
    "FROM local_accounting_journal_entries e JOIN local_accounting_journal_lines l ON l.entry_id = e.id "
    "WHERE e.tenant_id = 't1' AND e.fiscal_year_id = 'fy2025' AND e.status IN ('posted', 'reversed') "
    "ORDER BY e.booked_on, e.created_at, e.id, l.line_index";

// Answers the save dialog with the target and notes when each phase began.
class BenchApp final : public vt::AppHandle {
 public:
  void emit(std::string_view, const nlohmann::ordered_json& payload) override {
    const std::string phase = payload["phase"];
    if (!started.contains(phase)) started[phase] = Clock::now();
  }
  vt::FileDialogResult file_dialog(const vt::FileDialogRequest&) override {
    dialog_closed = Clock::now();
    return vt::FileDialogResult::chosen(target);
  }
  bool open_url(std::string_view) override { return false; }
  std::filesystem::path target;
  Clock::time_point dialog_closed;
  std::map<std::string, Clock::time_point> started;
};

long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  const std::string prefix = std::string(key) + ":";
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double run_seconds(const std::string& command) {
  const auto begin = Clock::now();
  const int rc = std::system(command.c_str());
  const auto end = Clock::now();
  return rc == 0 ? seconds(end - begin) : -1;
}

std::size_t bare(vt::AppState& state) {
  auto store = state.store.lock();
  auto st = (*store)->db.prepare(kBareEntries);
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

void BM_YearArchiveOfAClosedYear(benchmark::State& state) {
  vt::bench::ScratchHome home("vantorine-year-archive-bench");
  auto filled = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
  if (!filled) return state.SkipWithError(filled.error().text.c_str());
  if (!vt::bench::fill_book(filled->db, kEntries)) return state.SkipWithError("filling the book failed");
  {
    auto& db = filled->db;
    if (!rows::insert_tenant_setup(db, {"t1", "ch_gmbh_v1", "not_liable", "no_opening_balances", "completed"}) ||
        !rows::insert_accounting_profile(db, "t1", "fy2025", "accrual"))
      return state.SkipWithError("the close's setup");
    vt::WorkpaperInput reviewed;
    reviewed.reviewed = true;
    if (!vt::save_year_end_workpaper(db, {"t1", "user-1", {"read", "book", "close"}}, "fy2025", 0, reviewed))
      return state.SkipWithError("the workpaper");
    vt::testing::sign_in(*filled, "t1", "admin", {"read", "book", "close"}, "user-1");
  }
  // The receipts, sealed into the store as imports leave them, on the
  // year's first entries.
  vt::testing::BackupStore book(std::move(*filled));
  std::mt19937_64 rng(vt::bench::kReceiptSeed);
  for (int i = 0; i < kReceiptCount; ++i)
    if (book.add_journal_receipt("t1", vt::bench::row_id('e', 2 * i), "beleg-" + std::to_string(i) + ".pdf",
                                 vt::bench::receipt(rng, static_cast<std::size_t>(i)))
            .empty())
      return state.SkipWithError("a receipt");
  vt::AppState app_state(std::move(book.store()), vt::new_desktop_login_state(), std::nullopt);
  vt::CommandRegistry registry;
  vt::register_year_end_commands(registry);
  vt::year_archive::register_year_archive_commands(registry);
  const std::string started = vt::bench::shell_text(
      registry, app_state, "start_local_year_end_close", R"({"request":{"fiscalYearId":"fy2025","closingAccountId":"c2"}})");
  const auto run = nlohmann::json::parse(started, nullptr, false);
  if (run.is_discarded() || !run.contains("closeRunId")) return state.SkipWithError(started.substr(0, 200).c_str());
  const std::string create_args = nlohmann::json{{"request",
                                                  {{"fiscalYearId", "fy2025"},
                                                   {"closeRunId", run["closeRunId"]},
                                                   {"acknowledgeUnencrypted", true}}}}
                                      .dump();
  for (auto _ : state) {
    BenchApp app;
    app.target = home.root() / "Jahresarchiv 2025.vtarchive";
    const auto bare_begin = Clock::now();
    const std::size_t bare_bytes = bare(app_state);
    const double bare_s = seconds(Clock::now() - bare_begin);

    reset_peak_rss();
    const long rss_before_kib = status_kib("VmRSS");
    const auto begin = Clock::now();
    auto answer = vt::bench::dispatch_call(registry, app_state, "create_local_year_end_archive", create_args, &app);
    const auto end = Clock::now();
    const long peak_kib = status_kib("VmHWM");
    if (!answer || !answer->is_object()) {
      const std::string text = answer ? answer->dump() : answer.error().dump();
      return state.SkipWithError(text.substr(0, 300).c_str());
    }
    state.PauseTiming();
    const auto plain = home.root() / "plain";
    if (run_seconds("unzip -qq -d '" + plain.string() + "' '" + app.target.string() + "' -x manifest.json") < 0)
      return state.SkipWithError("unzip failed (is unzip installed?)");
    const auto zip_target = home.root() / "plain.zip";
    const double zip_s = run_seconds("cd '" + plain.string() + "' && zip -6 -q -r '" + zip_target.string() + "' .");
    if (zip_s < 0) return state.SkipWithError("zip -6 failed (is zip installed?)");
    const double unzip_s = run_seconds("unzip -tqq '" + app.target.string() + "'");
    if (unzip_s < 0) return state.SkipWithError("unzip -t failed");

    auto versions = vt::bench::dispatch_call(registry, app_state, "get_local_year_end_archives",
                                             R"({"request":{"fiscalYearId":"fy2025"}})");
    if (!versions || !versions->is_array() || versions->empty()) return state.SkipWithError("no archive version");
    const std::string report_args =
        nlohmann::json{{"request",
                        {{"fiscalYearId", "fy2025"},
                         {"archiveVersionId", (*versions)[0]["archiveVersionId"].get<std::string>()},
                         {"reportKey", "journal"}}}}
            .dump();
    const auto report_begin = Clock::now();
    const std::string report = vt::bench::shell_text(registry, app_state, "get_local_year_end_archive_report", report_args);
    const double report_s = seconds(Clock::now() - report_begin);
    if (!report.starts_with("{")) return state.SkipWithError(report.substr(0, 300).c_str());

    const double create_s = seconds(end - begin);
    const auto at = [&](const char* phase) { return app.started.contains(phase) ? app.started[phase] : end; };
    state.counters["entries_2025"] = kEntries / 2;
    state.counters["receipts"] = kReceiptCount;
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(app.target)) / 1048576.0;
    state.counters["create_s"] = create_s;
    state.counters["bare_select_s"] = bare_s;
    state.counters["zip6_s"] = zip_s;
    state.counters["create_to_select_zip6"] = create_s / (bare_s + zip_s);
    state.counters["create_to_zip6_unzip_t"] = create_s / (zip_s + unzip_s);
    state.counters["rss_before_MiB"] = rss_before_kib / 1024.0;
    state.counters["peak_MiB"] = peak_kib / 1024.0;
    state.counters["report_s"] = report_s;
    state.counters["unzip_t_s"] = unzip_s;
    state.counters["report_to_unzip_t"] = report_s / unzip_s;
    state.counters["phase_before_dialog_s"] = seconds(app.dialog_closed - begin);
    state.counters["phase_contents_and_receipts_s"] = seconds(at("prepare") - app.dialog_closed);
    state.counters["phase_entries_s"] = seconds(at("verify") - at("prepare"));
    state.counters["phase_verify_s"] = seconds(at("complete") - at("verify"));
    state.counters["phase_seal_s"] = seconds(end - at("complete"));
    std::printf("year archive of %d entries and %d receipts: create %.1f s against SELECT %.2f s + zip -6 %.1f s: %.2f "
                "(target <= 2); journal report %.1f s against unzip -t %.1f s: %.2f (target <= 3)\n",
                kEntries / 2, kReceiptCount, create_s, bare_s, zip_s, create_s / (bare_s + zip_s), report_s, unzip_s,
                report_s / unzip_s);
    std::printf("create against zip -6 %.2f s + unzip -t %.2f s: %.2f (target <= 1.5 without receipts); peak %.0f MiB "
                "(%.0f MiB before the call)\n",
                zip_s, unzip_s, create_s / (zip_s + unzip_s), peak_kib / 1024.0, rss_before_kib / 1024.0);
    std::printf("phases: before the dialog %.2f s, contents and receipts %.2f s, entries %.2f s, verification %.2f s, "
                "seal %.2f s; bare SELECT read %zu bytes\n",
                seconds(app.dialog_closed - begin), seconds(at("prepare") - app.dialog_closed),
                seconds(at("verify") - at("prepare")), seconds(at("complete") - at("verify")),
                seconds(end - at("complete")), bare_bytes);
    std::filesystem::remove_all(plain);
    std::filesystem::remove(zip_target);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_YearArchiveOfAClosedYear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
