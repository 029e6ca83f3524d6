// Opening the encrypted store: a first start (key file, empty database, the
// whole schema chain) and a later start on a current store (open, key, codec
// check, one pass of the chain's version checks).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/store.h"

namespace {

namespace fs = std::filesystem;

// A private HOME so that the DPAPI stand-in's secret and the stores live in a
// scratch folder, removed at the end.
class ScratchHome {
 public:
  ScratchHome() {
    std::string templ = (fs::temp_directory_path() / "vantorine-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    root_ = templ;
    fs::create_directories(root_ / "config");
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

ScratchHome& scratch() {
  static ScratchHome home;
  return home;
}

void BM_CreateAndMigrateFreshStore(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    const fs::path dir = scratch().root() / ("fresh-" + std::to_string(n++));
    auto store = vt::open_and_migrate_store(dir);
    if (!store) {
      state.SkipWithError(store.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(store->db.raw());
    state.PauseTiming();
    store->db.close();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateAndMigrateFreshStore)->Unit(benchmark::kMillisecond);

void BM_OpenCurrentStore(benchmark::State& state) {
  const fs::path dir = scratch().root() / "current";
  {
    auto store = vt::open_and_migrate_store(dir);
    if (!store) {
      state.SkipWithError(store.error().c_str());
      return;
    }
  }
  for (auto _ : state) {
    auto store = vt::open_and_migrate_store(dir);
    if (!store) {
      state.SkipWithError(store.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(store->db.raw());
  }
}
BENCHMARK(BM_OpenCurrentStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
