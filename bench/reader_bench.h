#pragma once
// Shared pieces of the reader library's benchmarks: a temporary file, the best of a few
// runs, the time of one ToluReadData with its ToluFree, and reads timed against copies
// (side by side in one run: the machine's load shows in both).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"
#include "importers/reader/tolu_exports.h"

namespace kelo::tolu::bench {

inline std::string TempPath(const std::string& Name) {
  return "/tmp/kelo_bench_reader_" + std::to_string(::getpid()) + "_" + Name;
}

template <class F>
double BestSeconds(F&& Run, int Times = 5) {
  double best = 1e30;
  for (int k = 0; k < Times; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    Run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

inline void ReadOnce(const std::string& Path) {
  void* r = ToluReadData(Path.c_str(), 999, 0);
  benchmark::DoNotOptimize(r);
  ToluFree(r);
}

inline double ReadSeconds(const std::string& Path) {
  return BestSeconds([&] { ReadOnce(Path); });
}

// A copy of Bytes bytes into a buffer that stays (warm, as a reused record is).
inline double CopySeconds(size_t Bytes) {
  std::vector<uint8_t> src(Bytes, 1), dst(Bytes, 0);
  return BestSeconds([&] {
    std::memcpy(dst.data(), src.data(), Bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  });
}

// Reads the file in the benchmark's loop; "ratio" against a copy of the file's sample bytes
// (the goal's yardstick), "ratio_record" against a copy of as many bytes as the record
// holds (values and x axis: the least any reader must write).
inline void ReadAgainstCopies(benchmark::State& state, const std::string& Name, const std::vector<uint8_t>& File,
                              size_t SampleBytes, size_t RecordBytes) {
  InitToluDll();
  const std::string path = TempPath(Name);
  fixture::WriteFile(path, File);
  for (auto _ : state) ReadOnce(path);
  const double read = ReadSeconds(path);
  state.counters["ratio"] = read / CopySeconds(SampleBytes);
  state.counters["ratio_record"] = read / CopySeconds(RecordBytes);
  std::remove(path.c_str());
}

}  // namespace kelo::tolu::bench
