// A year archive of 1 GiB of receipts (bench/receipt_corpus.h: 2,048 of
// 512 KiB, half random bytes, half text) and 50 MB of reports, beside the
// plain tools on the same plain files in the same run:
//   write_year_archive (its verification included) against `zip -6` plus
//   `unzip -t` (target: at most 1.5 times as long), and
//   verify_year_archive against `unzip -t` (target: at most twice as long).
// Reports the times, the two ratios and the writer's phase times taken from
// its progress events.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "shared/sqlite.h"
#include "year_end_archive/year_archive_verification.h"
#include "year_end_archive/year_archive_writer.h"

#include "bench_support.h"
#include "receipt_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;
using vt::Bytes;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class PhaseClock final : public vt::AppHandle {
 public:
  void emit(std::string_view, const nlohmann::ordered_json& payload) override {
    const std::string phase = payload["phase"];
    if (!started.contains(phase)) started[phase] = Clock::now();
  }
  vt::FileDialogResult file_dialog(const vt::FileDialogRequest&) override { return vt::FileDialogResult::cancelled(); }
  bool open_url(std::string_view) override { return false; }
  std::map<std::string, Clock::time_point> started;
};

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Report rows as the archive writes them: compact JSON arrays of objects.
Bytes report_of(std::mt19937_64& rng, std::size_t bytes) {
  std::string out = "[";
  while (out.size() < bytes) {
    if (out.size() > 1) out += ',';
    out += R"({"entryId":")" + std::to_string(rng() % 1'000'000) + R"(","accountId":"acc-)" +
           std::to_string(rng() % 400) + R"(","debitMinor":)" + std::to_string(rng() % 10'000'000) +
           R"(,"creditMinor":0,"description":"Buchung )" + std::to_string(rng() % 100'000) + R"("})";
  }
  out += ']';
  return Bytes(out.begin(), out.end());
}

Bytes archive_database(const std::filesystem::path& dir) {
  const auto path = dir / "bench-archive.sqlite";
  {
    auto db = vt::sql::Connection::open(path);
    if (!db) std::abort();
    (void)db->exec(
        "PRAGMA journal_mode=DELETE; CREATE TABLE archive_metadata (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT "
        "NULL); CREATE TABLE final_journal_lines (entry_id TEXT NOT NULL, line_index INTEGER NOT NULL, account_id "
        "TEXT NOT NULL, debit_minor INTEGER NOT NULL, credit_minor INTEGER NOT NULL, PRIMARY KEY(entry_id, "
        "line_index)); BEGIN;");
    for (int i = 0; i < 20'000; ++i)
      (void)vt::sql::execute(*db, "INSERT INTO final_journal_lines VALUES (?1, ?2, ?3, ?4, 0)",
                             "entry-" + std::to_string(i / 2), i % 2, "acc-" + std::to_string(i % 400),
                             static_cast<std::int64_t>(i) * 100);
    (void)db->exec("COMMIT; VACUUM;");
    db->close();
  }
  Bytes bytes = read_file(path);
  std::filesystem::remove(path);
  return bytes;
}

double run_seconds(const std::string& command) {
  const auto begin = Clock::now();
  const int rc = std::system(command.c_str());
  const auto end = Clock::now();
  return rc == 0 ? seconds(end - begin) : -1;
}

void BM_YearArchiveOfOneGibibyteOfReceipts(benchmark::State& state) {
  static vt::bench::ScratchHome home("vantorine-archive-bench");
  const auto plain = home.root() / "plain";
  std::filesystem::create_directories(plain / "reports");
  ::setenv("TMPDIR", home.root().c_str(), 1);

  vt::year_archive::YearArchiveWriteInput input;
  input.tenant_id = "tenant-1";
  input.tenant_display_name = "Bench AG";
  input.fiscal_year_id = "fy-1";
  input.fiscal_year_starts_on = "2026-01-01";
  input.fiscal_year_ends_on = "2026-12-31";
  input.close_run_id = "run-1";
  input.archive_version = 1;
  input.database = archive_database(home.root());
  write_file(plain / "archive.sqlite", input.database);
  std::mt19937_64 rng(vt::bench::kReceiptSeed);
  const std::map<std::string, std::size_t> report_sizes{
      {"reports/journal.json", 20'000'000},       {"reports/account-ledgers.json", 20'000'000},
      {"reports/trial-balance.json", 4'000'000},  {"reports/balance-sheet.json", 2'000'000},
      {"reports/income-statement.json", 2'000'000}, {"reports/depreciation-workpaper.json", 2'000'000}};
  for (const auto& [path, size] : report_sizes) {
    input.report_files[path] = report_of(rng, size);
    write_file(plain / path, input.report_files[path]);
  }
  for (std::size_t i = 0; i < vt::bench::kReceipts; ++i) {
    vt::year_archive::ExportedAttachment a;
    a.bytes = vt::bench::receipt(rng, i);
    char id[33];
    std::snprintf(id, sizeof id, "b%031zu", i);
    a.record.attachment_id = id;
    a.record.owner_kind = vt::backup::PortableAttachmentOwnerKind::JournalEntry;
    a.record.owner_id = "entry-1";
    a.record.original_file_name = "beleg-" + std::to_string(i) + ".pdf";
    a.record.media_type = "application/pdf";
    a.record.relative_path = "attachments/" + a.record.attachment_id + "/" + a.record.original_file_name;
    a.record.plaintext_size = a.bytes.size();
    a.record.sha256 = vt::sha256_hex(vt::ByteView(a.bytes));
    std::filesystem::create_directories(plain / "attachments" / a.record.attachment_id);
    write_file(plain / a.record.relative_path, a.bytes);
    input.attachments.push_back(std::move(a));
  }
  double plain_bytes = static_cast<double>(input.database.size());
  for (const auto& [path, bytes] : input.report_files) plain_bytes += static_cast<double>(bytes.size());
  for (const auto& a : input.attachments) plain_bytes += static_cast<double>(a.bytes.size());

  int run = 0;
  for (auto _ : state) {
    const auto target = home.root() / ("Jahresarchiv-" + std::to_string(++run) + ".vtarchive");
    PhaseClock clock;
    const auto begin = Clock::now();
    auto summary = vt::year_archive::write_year_archive(input, target, &clock, "bench");
    const auto end = Clock::now();
    if (!summary) return state.SkipWithError(summary.error().text.c_str());

    state.PauseTiming();
    const auto verify_begin = Clock::now();
    auto verified = vt::year_archive::verify_year_archive(target, "tenant-1", "fy-1", 1);
    const auto verify_end = Clock::now();
    if (!verified) return state.SkipWithError(verified.error().text.c_str());
    const auto zip_target = home.root() / ("plain-" + std::to_string(run) + ".zip");
    const double zip_s =
        run_seconds("cd '" + plain.string() + "' && zip -6 -q -r '" + zip_target.string() + "' archive.sqlite reports attachments");
    if (zip_s < 0) return state.SkipWithError("zip -6 failed (is zip installed?)");
    const double unzip_s = run_seconds("unzip -tqq '" + zip_target.string() + "'");
    if (unzip_s < 0) return state.SkipWithError("unzip -t failed (is unzip installed?)");
    const double write_s = seconds(end - begin);
    const double verify_s = seconds(verify_end - verify_begin);
    state.counters["plain_MiB"] = plain_bytes / 1048576.0;
    state.counters["write_s"] = write_s;
    state.counters["verify_s"] = verify_s;
    state.counters["zip6_s"] = zip_s;
    state.counters["unzip_t_s"] = unzip_s;
    state.counters["write_to_zip6_unzip_t"] = write_s / (zip_s + unzip_s);
    state.counters["verify_to_unzip_t"] = verify_s / unzip_s;
    state.counters["phase_entries_s"] = seconds(clock.started["verify"] - clock.started["prepare"]);
    state.counters["phase_verify_s"] = seconds(clock.started["complete"] - clock.started["verify"]);
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(target)) / 1048576.0;
    state.counters["zip6_file_MiB"] = static_cast<double>(std::filesystem::file_size(zip_target)) / 1048576.0;
    std::printf("year archive: write %.1f s (verification included) against zip -6 %.1f s + unzip -t %.1f s: %.2f "
                "(target <= 1.5); verify %.1f s against unzip -t: %.2f (target <= 2)\n",
                write_s, zip_s, unzip_s, write_s / (zip_s + unzip_s), verify_s, verify_s / unzip_s);
    std::filesystem::remove(target);
    std::filesystem::remove(zip_target);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_YearArchiveOfOneGibibyteOfReceipts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
