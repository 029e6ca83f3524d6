// Opening the encrypted store: a first start (key file, empty database, the
// whole schema chain) and a later start on a current store (open, key, codec
// check, one pass of the chain's version checks).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/store.h"

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

using vt::bench::ScratchHome;

ScratchHome& scratch() {
  static ScratchHome home("vantorine-bench");
  return home;
}

void BM_CreateAndMigrateFreshStore(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    const fs::path dir = scratch().root() / ("fresh-" + std::to_string(n++));
    auto store = vt::open_and_migrate_store(dir);
    if (!store) {
      state.SkipWithError(store.error().text.c_str());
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
      state.SkipWithError(store.error().text.c_str());
      return;
    }
  }
  for (auto _ : state) {
    auto store = vt::open_and_migrate_store(dir);
    if (!store) {
      state.SkipWithError(store.error().text.c_str());
      break;
    }
    benchmark::DoNotOptimize(store->db.raw());
  }
}
BENCHMARK(BM_OpenCurrentStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
