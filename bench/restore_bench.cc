// The restore of the backup benchmark's file (1 GiB of receipts, see
// receipt_corpus.h) onto a PC where the tenant has no local data yet: the
// choice and the restore through the dispatcher, then the next start's
// activation, beside `zip -6` over the same plain files and `unzip -t` on the
// backup in the same run. Reports the plain throughput of the whole restore,
// zip -6's, their ratio (target: at least 0.8) and the phase times taken from
// the restore's progress events. Each round restores and then zips once, so
// both meet the same load; every round prints its ratio on standard error,
// and with RESTORE_BENCH_ROUNDS above 1 the counters give the spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "commands/app_state.h"
#include "commands/command.h"
#include "database/store.h"
#include "desktop_login/login_state.h"
#include "fixtures/backup_store.h"
#include "fixtures/login_tokens.h"
#include "main/app.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/restore_activation.h"
#include "portable_backup/restore_commands.h"
#include "shared/json_strict.h"

#include "bench_support.h"
#include "receipt_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Answers the open dialog with the backup and notes when each phase began.
class BenchApp final : public vt::AppHandle {
 public:
  explicit BenchApp(fs::path chosen) : chosen_(std::move(chosen)) {}
  void emit(std::string_view, const nlohmann::ordered_json& payload) override {
    const std::string phase = payload["phase"];
    if (!started.contains(phase)) started[phase] = Clock::now();
  }
  vt::FileDialogResult file_dialog(const vt::FileDialogRequest&) override { return vt::FileDialogResult::chosen(chosen_); }
  bool open_url(std::string_view) override { return false; }
  std::map<std::string, Clock::time_point> started;

 private:
  fs::path chosen_;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_RestoreOfOneGibibyteOfReceipts(benchmark::State& state) {
  // As the application's processes do at their start.
  vt::pin_process_time_zone();
  static vt::bench::ScratchHome home("vantorine-restore-bench");
  const auto plain_dir = home.root() / "plain";
  const auto backup = home.root() / "Sicherung.vtbackup";
  {
    auto opened = vt::open_and_migrate_store(home.root() / "source");
    if (!opened) return state.SkipWithError(opened.error().text.c_str());
    vt::testing::BackupStore source(std::move(*opened));
    source.add_tenant("tenant-1", "Bench AG");
    source.add_fiscal_year("tenant-1", "fy-1", "2026-01-01", "2026-12-31");
    source.add_entry("tenant-1", "entry-1", "fy-1");
    fs::create_directories(plain_dir);
    std::mt19937_64 rng(vt::bench::kReceiptSeed);
    for (std::size_t i = 0; i < vt::bench::kReceipts; ++i) {
      const vt::Bytes bytes = vt::bench::receipt(rng, i);
      const std::string name = "beleg-" + std::to_string(i) + ".pdf";
      source.add_journal_receipt("tenant-1", "entry-1", name, bytes);
      std::ofstream(plain_dir / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto written = vt::backup::write_migration_safety_backup(source.store(), source.config(), "tenant-1", backup);
    if (!written) return state.SkipWithError(written.error().text.c_str());
  }
  const double plain_bytes = static_cast<double>(vt::bench::kReceipts * vt::bench::kReceiptBytes);
  vt::CommandRegistry registry;
  vt::backup::register_portable_restore_commands(registry);

  int round = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    state.PauseTiming();
    // The target PC: the tenant is known and signed in, without local data.
    const auto data_dir = home.root() / ("target-" + std::to_string(++round)) / "vantorine-bench";
    auto opened = vt::open_and_migrate_store(data_dir);
    if (!opened) return state.SkipWithError(opened.error().text.c_str());
    {
      vt::testing::BackupStore target(std::move(*opened));
      target.add_tenant("tenant-1", "Bench AG");
      vt::testing::sign_in(target.store(), "tenant-1", "admin", {"read", "review"});
      opened = std::move(target.store());
    }
    auto app_state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    BenchApp app(backup);
    state.ResumeTiming();

    const auto begin = Clock::now();
    auto chosen =
        vt::bench::dispatch_call(registry, *app_state, "choose_local_portable_backup_for_restore", "{}", &app);
    if (!chosen || chosen->is_null()) return state.SkipWithError("the choice failed");
    const auto chosen_at = Clock::now();
    const std::string token = (*chosen)["restoreToken"];
    auto restored =
        vt::bench::dispatch_call(registry, *app_state, "restore_local_portable_backup",
                                 R"({"request":{"restoreToken":")" + token + R"(","replaceExisting":false}})", &app);
    if (!restored) return state.SkipWithError(restored.error().dump().c_str());
    const auto restored_at = Clock::now();
    app_state.reset();  // the application ends; the next start activates
    const auto start_at = Clock::now();
    auto activated = vt::backup::activate_pending_portable_restore(data_dir);
    const auto end = Clock::now();
    if (!activated || *activated != vt::backup::PortableRestoreOutcome::Activated)
      return state.SkipWithError("the activation failed");

    state.PauseTiming();
    const auto zip_target = home.root() / ("plain-" + std::to_string(round) + ".zip");
    const std::string zip = "cd '" + home.root().string() + "' && zip -6 -q -r '" + zip_target.string() + "' plain";
    const auto zip_begin = Clock::now();
    const int zip_rc = std::system(zip.c_str());
    const auto zip_end = Clock::now();
    if (zip_rc != 0) return state.SkipWithError("zip -6 failed (is zip installed?)");
    const std::string test = "unzip -tqq '" + backup.string() + "'";
    const auto test_begin = Clock::now();
    const int test_rc = std::system(test.c_str());
    const auto test_end = Clock::now();
    if (test_rc != 0) return state.SkipWithError("unzip -t failed (is unzip installed?)");

    const double restore_s = seconds(end - begin);
    const double zip_s = seconds(zip_end - zip_begin);
    state.counters["restore_MiB_per_s"] = plain_bytes / restore_s / 1048576.0;
    state.counters["zip6_MiB_per_s"] = plain_bytes / zip_s / 1048576.0;
    ratios.push_back(zip_s / restore_s);
    std::fprintf(stderr, "round %d: restore %.1f s, zip -6 %.1f s, ratio %.3f\n", round, restore_s, zip_s,
                 ratios.back());
    state.counters["ratio_to_zip6"] = zip_s / restore_s;
    state.counters["unzip_t_s"] = seconds(test_end - test_begin);
    state.counters["choice_s"] = seconds(chosen_at - begin);
    state.counters["phase_first_checks_s"] = seconds(app.started["preflight"] - chosen_at);
    state.counters["phase_preflight_s"] = seconds(app.started["database"] - app.started["preflight"]);
    state.counters["phase_database_s"] = seconds(app.started["attachments"] - app.started["database"]);
    state.counters["phase_attachments_s"] = seconds(app.started["complete"] - app.started["attachments"]);
    state.counters["phase_marker_s"] = seconds(restored_at - app.started["complete"]);
    state.counters["activation_s"] = seconds(end - start_at);
    std::error_code ec;
    fs::remove(zip_target, ec);
    fs::remove_all(data_dir.parent_path(), ec);
    state.ResumeTiming();
  }
  std::sort(ratios.begin(), ratios.end());
  if (ratios.size() > 1) {
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
  }
}
BENCHMARK(BM_RestoreOfOneGibibyteOfReceipts)
    ->Unit(benchmark::kSecond)
    ->Iterations(std::getenv("RESTORE_BENCH_ROUNDS") ? std::max(1, std::atoi(std::getenv("RESTORE_BENCH_ROUNDS"))) : 1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
