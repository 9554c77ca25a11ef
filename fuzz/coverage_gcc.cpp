// Edge coverage for libFuzzer from GCC's -fsanitize-coverage=trace-pc: every instrumented block
// calls __sanitizer_cov_trace_pc, which counts the edge (previous block, this block) in a table
// that libFuzzer watches as inline 8-bit counters. libFuzzer's own trace-pc hook is weakened in
// the copy of its runtime that this target links, so this one is used. Not instrumented itself.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t kCounters = std::size_t{1} << 16;
alignas(4096) std::uint8_t counters[kCounters];
thread_local std::uintptr_t previous = 0;

__attribute__((constructor)) void register_counters() {
  __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
}

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t block = ((pc ^ (pc >> 17)) * 0x9E3779B97F4A7C15ull) >> 48;
  ++counters[(block ^ previous) & (kCounters - 1)];
  previous = block >> 1;
}

// GCC also traces floating-point comparisons, which libFuzzer has no hooks for.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
