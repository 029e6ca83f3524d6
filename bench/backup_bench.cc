// A portable backup of a tenant with 1 GiB of receipts (2,048 of 512 KiB,
// half random bytes, half text, fixed seed) through the dispatcher, beside
// `zip -6` over the same plain files in the same run. Reports both plain
// throughputs, their ratio (target: at least 0.7) and the backup's phase
// times taken from its progress events.
//
// Then the memory a backup needs: 2 GiB and more of receipts at the largest
// size a receipt may have (82 of 25 MiB), written by the same command, with
// the process's peak resident memory during the backup beside the receipts'
// total (target: below 300 MB whatever the receipt volume).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "commands/app_state.h"
#include "commands/command.h"
#include "database/store.h"
#include "desktop_login/login_state.h"
#include "fixtures/backup_store.h"
#include "fixtures/login_tokens.h"
#include "portable_backup/backup_commands.h"
#include "shared/json_strict.h"

#include "bench_support.h"
#include "receipt_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;

using vt::bench::kReceiptBytes;
using vt::bench::kReceipts;
using vt::bench::receipt;

// Answers the save dialog with the target and notes when each phase began.
class BenchApp final : public vt::AppHandle {
 public:
  explicit BenchApp(std::filesystem::path target) : target_(std::move(target)) {}
  void emit(std::string_view, const nlohmann::ordered_json& payload) override {
    const std::string phase = payload["phase"];
    if (!started.contains(phase)) started[phase] = Clock::now();
  }
  vt::FileDialogResult file_dialog(const vt::FileDialogRequest&) override {
    return vt::FileDialogResult::chosen(target_);
  }
  bool open_url(std::string_view) override { return false; }
  std::map<std::string, Clock::time_point> started;

 private:
  std::filesystem::path target_;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The process's peak resident set since the last reset, in MiB (VmHWM).
double peak_resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// Starts a new peak from the present resident set.
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The dispatcher's answer to create_local_portable_backup into `target`.
vt::CommandAnswer create_backup(vt::AppState& app_state, vt::CommandRegistry& registry, BenchApp& app) {
  auto args = vt::json::parse(R"({"request":{"acknowledgeUnencrypted":true}})");
  vt::Invocation call;
  call.command = "create_local_portable_backup";
  call.state = &app_state;
  call.app = &app;
  call.payload = std::move(*const_cast<vt::json::Object*>(args->object()));
  return vt::dispatch_or_reject(registry, call);
}

void BM_BackupOfOneGibibyteOfReceipts(benchmark::State& state) {
  static vt::bench::ScratchHome home("vantorine-backup-bench");
  auto opened = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
  if (!opened) return state.SkipWithError(opened.error().text.c_str());
  vt::testing::BackupStore fixture(std::move(*opened));
  fixture.add_tenant("tenant-1", "Bench AG");
  fixture.add_fiscal_year("tenant-1", "fy-1", "2026-01-01", "2026-12-31");
  fixture.add_entry("tenant-1", "entry-1", "fy-1");
  const auto plain_dir = home.root() / "plain";
  std::filesystem::create_directories(plain_dir);
  std::mt19937_64 rng(vt::bench::kReceiptSeed);
  for (std::size_t i = 0; i < kReceipts; ++i) {
    const vt::Bytes bytes = receipt(rng, i);
    const std::string name = "beleg-" + std::to_string(i) + ".pdf";
    fixture.add_journal_receipt("tenant-1", "entry-1", name, bytes);
    std::ofstream(plain_dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  vt::testing::sign_in(fixture.store(), "tenant-1", "admin", {"read", "review"});
  auto app_state =
      std::make_unique<vt::AppState>(std::move(fixture.store()), vt::new_desktop_login_state(), std::nullopt);
  vt::CommandRegistry registry;
  vt::backup::register_backup_commands(registry);
  const double plain_bytes = static_cast<double>(kReceipts * kReceiptBytes);

  int run = 0;
  for (auto _ : state) {
    const auto target = home.root() / ("Sicherung-" + std::to_string(++run) + ".vtbackup");
    BenchApp app(target);
    auto args = vt::json::parse(R"({"request":{"acknowledgeUnencrypted":true}})");
    vt::Invocation call;
    call.command = "create_local_portable_backup";
    call.state = app_state.get();
    call.app = &app;
    call.payload = std::move(*const_cast<vt::json::Object*>(args->object()));
    const auto begin = Clock::now();
    auto answer = vt::dispatch_or_reject(registry, call);
    const auto end = Clock::now();
    if (!answer) return state.SkipWithError(answer.error().dump().c_str());

    state.PauseTiming();
    const auto zip_target = home.root() / ("plain-" + std::to_string(run) + ".zip");
    const std::string command = "cd '" + home.root().string() + "' && zip -6 -q -r '" + zip_target.string() + "' plain";
    const auto zip_begin = Clock::now();
    const int rc = std::system(command.c_str());
    const auto zip_end = Clock::now();
    if (rc != 0) return state.SkipWithError("zip -6 failed (is zip installed?)");
    const double backup_s = seconds(end - begin);
    const double zip_s = seconds(zip_end - zip_begin);
    state.counters["backup_MiB_per_s"] = plain_bytes / backup_s / 1048576.0;
    state.counters["zip6_MiB_per_s"] = plain_bytes / zip_s / 1048576.0;
    state.counters["ratio_to_zip6"] = zip_s / backup_s;
    state.counters["zip6_s"] = zip_s;
    state.counters["phase_prepare_s"] = seconds(app.started["attachments"] - app.started["prepare"]);
    state.counters["phase_write_s"] = seconds(app.started["verify"] - app.started["attachments"]);
    state.counters["phase_verify_s"] = seconds(app.started["complete"] - app.started["verify"]);
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(target)) / 1048576.0;
    std::filesystem::remove(target);
    std::filesystem::remove(zip_target);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BackupOfOneGibibyteOfReceipts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

constexpr std::size_t kLargeReceipts = 82;
constexpr std::size_t kLargeReceiptBytes = 25u * 1024 * 1024;

void BM_BackupMemoryWithTwoGibibytesOfReceipts(benchmark::State& state) {
  static vt::bench::ScratchHome home("vantorine-backup-memory-bench");
  auto opened = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
  if (!opened) return state.SkipWithError(opened.error().text.c_str());
  vt::testing::BackupStore fixture(std::move(*opened));
  fixture.add_tenant("tenant-1", "Bench AG");
  fixture.add_fiscal_year("tenant-1", "fy-1", "2026-01-01", "2026-12-31");
  fixture.add_entry("tenant-1", "entry-1", "fy-1");
  std::mt19937_64 rng(vt::bench::kReceiptSeed);
  {
    // A text-like scan of the largest size: a random line repeated, so that
    // each receipt differs and Deflate has work to do.
    vt::Bytes bytes(kLargeReceiptBytes);
    for (std::size_t i = 0; i < kLargeReceipts; ++i) {
      for (std::size_t at = 0; at < bytes.size(); at += 4096) bytes[at] = static_cast<std::uint8_t>(rng());
      for (std::size_t at = 1; at < bytes.size(); ++at)
        if (at % 4096 != 0) bytes[at] = static_cast<std::uint8_t>('A' + (at + i) % 26);
      const char sig[] = "%PDF-";
      for (int k = 0; k < 5; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(sig[k]);
      fixture.add_journal_receipt("tenant-1", "entry-1", "scan-" + std::to_string(i) + ".pdf", bytes);
    }
  }
  vt::testing::sign_in(fixture.store(), "tenant-1", "admin", {"read", "review"});
  auto app_state =
      std::make_unique<vt::AppState>(std::move(fixture.store()), vt::new_desktop_login_state(), std::nullopt);
  vt::CommandRegistry registry;
  vt::backup::register_backup_commands(registry);
  const double receipts_mib = static_cast<double>(kLargeReceipts * kLargeReceiptBytes) / 1048576.0;

  int run = 0;
  for (auto _ : state) {
    const auto target = home.root() / ("Gross-" + std::to_string(++run) + ".vtbackup");
    BenchApp app(target);
    state.PauseTiming();
    reset_peak_resident();
    const double before = peak_resident_mib();
    state.ResumeTiming();
    auto answer = create_backup(*app_state, registry, app);
    state.PauseTiming();
    const double peak = peak_resident_mib();
    if (!answer) return state.SkipWithError(answer.error().dump().c_str());
    state.counters["receipts_MiB"] = receipts_mib;
    state.counters["resident_before_MiB"] = before;
    state.counters["peak_resident_MiB"] = peak;
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(target)) / 1048576.0;
    std::printf("backup of %.0f MiB of receipts (%zu of 25 MiB): peak resident memory %.1f MiB (%.1f MiB before)\n",
                receipts_mib, kLargeReceipts, peak, before);
    std::filesystem::remove(target);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BackupMemoryWithTwoGibibytesOfReceipts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
