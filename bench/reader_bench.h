#pragma once
// Shared pieces of the reader library's benchmarks: a temporary file, the best of a few
// runs, and the time of one ToluReadData with its ToluFree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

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

}  // namespace kelo::tolu::bench
