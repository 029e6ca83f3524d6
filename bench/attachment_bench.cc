// Importing a 25 MiB receipt through the dispatcher, as the headless shell
// delivers it: one request line of about 100 MB of JSON is parsed, the byte
// list decoded into a buffer, sealed and written. Reports the peak resident
// memory of the import (the process's high-water mark, reset before it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "authorization/desktop_session.h"
#include "commands/command.h"
#include "database/store.h"
#include "commands/app_state.h"
#include "phase6_attachments/journal_attachment_commands.h"
#include "shared/json_strict.h"

#include "bench_support.h"

namespace {

using vt::bench::ScratchHome;

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string import_line(std::size_t size) {
  std::string line = R"({"id":1,"cmd":"import_local_journal_attachment","args":{"request":{"journalEntryId":"e1",)"
                     R"("originalFileName":"gross.pdf","bytes":[37,80,68,70,45)";
  line.reserve(line.size() + size * 4 + 16);
  for (std::size_t i = 5; i < size; ++i) {
    line += ',';
    line += std::to_string((i * 131) % 256);
  }
  line += "]}}}";
  return line;
}

void BM_ImportLargestReceiptThroughDispatcher(benchmark::State& state) {
  static ScratchHome home("vantorine-attachment-bench");
  auto opened = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
  if (!opened) return state.SkipWithError(opened.error().text.c_str());
  const std::string token = vt::bench::signed_test_token("user-1", "tenant-1", std::chrono::hours(1));
  if (auto s = vt::store_desktop_session(opened->db, "user-1", "tenant-1", token, {"tenant-1"});
      !s)
    return state.SkipWithError(s.error().text.c_str());
  if (!opened->db.exec("PRAGMA foreign_keys = OFF;"
                       "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, "
                       "created_at) VALUES ('e1', 'tenant-1', '2026-03-01', 'Bench', 'draft', '0');"
                       "INSERT INTO local_accounting_audit_events (id, tenant_id, entry_id, actor_id, event_type, "
                       "occurred_at) VALUES ('d1', 'tenant-1', 'e1', 'user-1', 'journal.drafted', '0');"
                       "PRAGMA foreign_keys = ON;"))
    return state.SkipWithError("fixture rows");
  auto app_state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
  vt::CommandRegistry registry;
  vt::attachments::register_journal_attachment_commands(registry);

  long peak_kib = 0;
  long before_kib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string line = import_line(26'214'400);
    before_kib = status_kib("VmRSS");
    reset_peak_rss();
    state.ResumeTiming();

    // What the shell does with one line.
    auto message = vt::json::parse(line);
    if (!message || !message->is_object()) return state.SkipWithError("request line did not parse");
    vt::json::Object& object = *const_cast<vt::json::Object*>(message->object());
    vt::Invocation call;
    call.command = "import_local_journal_attachment";
    call.state = app_state.get();
    for (auto& m : object.members)
      if (m.key == "args") call.payload = std::move(*const_cast<vt::json::Object*>(m.value.object()));
    auto answer = vt::dispatch_or_reject(registry, call);
    if (!answer) return state.SkipWithError(answer.error().dump().c_str());
    benchmark::DoNotOptimize(answer->dump());

    state.PauseTiming();
    peak_kib = std::max(peak_kib, status_kib("VmHWM"));
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kib) / 1024.0;
  state.counters["rss_before_MB"] = static_cast<double>(before_kib) / 1024.0;
}
BENCHMARK(BM_ImportLargestReceiptThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
