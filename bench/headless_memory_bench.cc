// Peak resident memory of vantorine-headless for one request line each: the
// largest legitimate line (a 25 MiB receipt as a JSON byte array) and hostile
// lines of the same or greater size. Each line goes to a fresh process; the
// counter peak_rss_MB is its high-water mark (VmHWM) after the answer.
// Target: under 400 MB for every line. A second benchmark compares an idle
// shell's resident size before and after a receipt line.
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <string>

#include "bench_support.h"
#include "fixtures/headless_app.h"

namespace {

using vt::bench::ScratchHome;
using vt::testing::Headless;

long status_kib(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

long peak_rss_kib(pid_t pid) { return status_kib(pid, "VmHWM:"); }
long resident_kib(pid_t pid) { return status_kib(pid, "VmRSS:"); }

std::string repeated(std::string head, std::string_view element, std::size_t n, std::string_view tail) {
  head.reserve(head.size() + n * (element.size() + 1) + tail.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) head += ',';
    head += element;
  }
  head += tail;
  return head;
}

constexpr std::size_t kReceiptBytes = 25u * 1024 * 1024;

std::string hostile_line(int which) {
  switch (which) {
    case 0:  // the largest legitimate line: a whole receipt
      return repeated(R"({"id":1,"cmd":"import_local_journal_attachment","args":{"request":{"journalEntryId":"e1",)"
                      R"("originalFileName":"gross.pdf","bytes":[)",
                      "255", kReceiptBytes, "]}}}");
    case 1:  // one byte over the limit
      return R"({"id":1,"cmd":"x","args":{"a":")" + std::string(105'000'001 - 33, 'a') + R"("}})";
    case 2:  // 100 MB of nested empty arrays
      return repeated(R"({"id":1,"cmd":"x","args":{"a":[)", "[]", 33'000'000, "]}}");
    case 3:  // 300 MB of nested empty arrays
      return repeated(R"({"id":1,"cmd":"x","args":{"a":[)", "[]", 100'000'000, "]}}");
    case 4:  // an array id of a receipt's size
      return repeated(R"({"id":[)", "255", kReceiptBytes, R"(],"cmd":"x"})");
    case 5:  // 100 MB of object members
      return repeated(R"({"id":1,"cmd":"x","args":{"a":{)", R"("k":0)", 16'000'000, "}}}");
    case 6:  // 100 MB of short strings
      return repeated(R"({"id":1,"cmd":"x","args":{"a":[)", R"("")", 33'000'000, "]}}");
    default:  // 100 MB of opening brackets
      return R"({"id":1,"cmd":"x","args":{"a":)" + std::string(100'000'000, '[');
  }
}

void BM_ShellPeakMemory(benchmark::State& state) {
  ScratchHome home("vantorine-bench-shell-memory");
  const std::string line = hostile_line(static_cast<int>(state.range(0)));
  long peak = 0;
  std::string answer;
  for (auto _ : state) {
    Headless p(vt::testing::headless_env(home.root()));
    answer = p.request(line);
    peak = peak_rss_kib(p.pid());
    p.finish();
    if (peak < 0) {
      state.SkipWithError(("the shell ended without answering: " + p.stderr_text()).c_str());
      return;
    }
  }
  state.counters["line_MB"] = static_cast<double>(line.size()) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
  state.SetLabel(answer.substr(0, 90));
}

// The resident size of an idle shell before and after one receipt line.
// Target: idle_growth_MB within 30.
void BM_ShellIdleAfterReceipt(benchmark::State& state) {
  ScratchHome home("vantorine-bench-shell-idle");
  const std::string line = hostile_line(0);
  const std::string small = R"({"id":2,"cmd":"get_local_journal","args":{"filter":{}}})";
  long before = 0, after = 0;
  for (auto _ : state) {
    Headless p(vt::testing::headless_env(home.root()));
    (void)p.request(small);
    before = resident_kib(p.pid());
    (void)p.request(line);
    (void)p.request(small);
    after = resident_kib(p.pid());
    p.finish();
    if (before < 0 || after < 0) {
      state.SkipWithError(("the shell ended without answering: " + p.stderr_text()).c_str());
      return;
    }
  }
  state.counters["idle_before_MB"] = static_cast<double>(before) / 1024.0;
  state.counters["idle_after_MB"] = static_cast<double>(after) / 1024.0;
  state.counters["idle_growth_MB"] = static_cast<double>(after - before) / 1024.0;
}

}  // namespace

BENCHMARK(BM_ShellIdleAfterReceipt)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellPeakMemory)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
