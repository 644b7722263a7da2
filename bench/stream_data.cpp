// Decoding the number arrays of stream-data blocks (little and big endian, rows
// and columns) against memcpy of the same bytes. Goal: ratio_to_memcpy <= 1.5.
// ratio_to_prepared_memcpy compares with a copy into memory set up as the decoder's arrays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "transfer/core/large_array.h"
#include "transfer/core/stream_file.h"

namespace {

constexpr size_t kValues = 10000000;

void BM_DecodeStream(benchmark::State& state) {
  const bool be = state.range(0) != 0;
  const bool columns = state.range(1) != 0;
  // one complex curve with interleaved abscissa: three numbers per point
  const size_t points = kValues / 3;
  std::vector<double> numbers(points * 3);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = 1.0 + static_cast<double>(i % 1000) * 0.5;
  kelo::TWekBytes block;
  kelo::AppendStreamNumbers(block, numbers, false, be);
  // The yardstick copies into a fresh buffer, as decoding fills freshly allocated arrays:
  // once into plain memory, once into memory prepared as the decoder prepares its arrays
  // (huge pages), so that the second ratio shows the decoding alone.
  const auto copySeconds = [&](bool Prepared) {
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
      const auto m0 = std::chrono::steady_clock::now();
      std::unique_ptr<uint8_t[]> copy(new uint8_t[block.size()]);
      if (Prepared) kelo::AdviseHugePages(copy.get(), block.size());
      std::memcpy(copy.get(), block.data(), block.size());
      benchmark::DoNotOptimize(copy.get());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - m0).count());
    }
    return best;
  };
  const double memcpySeconds = copySeconds(false);
  const double preparedSeconds = copySeconds(true);
  double seconds = 0;
  for (auto _ : state) {
    kelo::TWekDataSetStream d(nullptr, 0);
    d.Settings->Data.Format = kelo::df_Complex;
    d.Settings->Data.IsComplex = true;
    d.Settings->Interpreter.MatrixFormat = columns ? 1 : 0;
    const auto t0 = std::chrono::steady_clock::now();
    d.DecodeData(&block, be);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(d.ValueColumns.data());
  }
  state.counters["ratio_to_memcpy"] = seconds / static_cast<double>(state.iterations()) / memcpySeconds;
  state.counters["ratio_to_prepared_memcpy"] = seconds / static_cast<double>(state.iterations()) / preparedSeconds;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_DecodeStream)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
