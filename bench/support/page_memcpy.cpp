// The yardstick of every benchmark program: a memcpy of one 768,000-byte
// display page (800 x 480 RGB565). Drawing figures are stated against it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kPageBytes = 800 * 480 * 2;

void BM_MemcpyPage(benchmark::State& state) {
  std::vector<std::uint8_t> a(kPageBytes, 1);
  std::vector<std::uint8_t> b(kPageBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPageBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}
BENCHMARK(BM_MemcpyPage);

}  // namespace
