// Edge coverage for libFuzzer from GCC's trace-pc instrumentation: every
// instrumented edge calls __sanitizer_cov_trace_pc, which bumps one of 64 Ki
// 8-bit counters chosen by a hash of the caller's address. libFuzzer reads
// the counters as if they were inline counters of one module.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

namespace {

constexpr std::size_t kCounters = std::size_t{1} << 16;
alignas(64) std::uint8_t counters[kCounters];
std::uintptr_t pc_table[kCounters * 2];  // (pseudo pc, flags) pairs, one per counter

struct Registration {
  Registration() {
    for (std::size_t i = 0; i < kCounters; ++i) {
      pc_table[2 * i] = i + 1;
      pc_table[2 * i + 1] = 0;
    }
    __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
    __sanitizer_cov_pcs_init(pc_table, pc_table + 2 * kCounters);
  }
} registration;

}  // namespace

extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  pc ^= pc >> 17;
  pc *= 0x9E3779B97F4A7C15ull;
  std::uint8_t& c = counters[(pc >> 48) & (kCounters - 1)];
  c = static_cast<std::uint8_t>(c + 1);
}

// GCC also traces floating-point comparisons, which libFuzzer does not use.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
