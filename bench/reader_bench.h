#pragma once
// Shared pieces of the reader library's benchmarks: a temporary file, one ToluReadData with
// its ToluFree, and reads timed against copies (alternately in one run, thread CPU time,
// medians: the machine's load shows in both).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "importers/reader/tests/fixture_writer.h"
#include "importers/reader/tolu_exports.h"

namespace kelo::tolu::bench {

using kelo::bench::Alternate;

inline std::string TempPath(const std::string& Name) {
  return "/tmp/kelo_bench_reader_" + std::to_string(::getpid()) + "_" + Name;
}

inline void ReadOnce(const std::string& Path) {
  void* r = ToluReadData(Path.c_str(), 999, 0);
  benchmark::DoNotOptimize(r);
  ToluFree(r);
}

// A copy of Bytes bytes into a buffer that stays (warm, as a reused record is).
struct WarmCopy {
  std::vector<uint8_t> From, To;
  explicit WarmCopy(size_t Bytes) : From(Bytes, 1), To(Bytes, 0) {}
  void operator()() {
    std::memcpy(To.data(), From.data(), To.size());
    benchmark::DoNotOptimize(To.data());
    benchmark::ClobberMemory();
  }
};

// Reads the file in the benchmark's loop; "ratio" against a copy of as many bytes as the
// record holds (values and x axis: the least any reader must write, the goal's
// yardstick), "ratio_samples" against a copy of the file's sample bytes alone; each the
// median of alternating runs.
inline void ReadAgainstCopies(benchmark::State& state, const std::string& Name, const std::vector<uint8_t>& File,
                              size_t SampleBytes, size_t RecordBytes, double Goal) {
  InitToluDll();
  const std::string path = TempPath(Name);
  fixture::WriteFile(path, File);
  for (auto _ : state) ReadOnce(path);
  WarmCopy record(RecordBytes), samples(SampleBytes);
  const auto r = Alternate([&] { ReadOnce(path); }, record);
  const auto s = Alternate([&] { ReadOnce(path); }, samples);
  state.counters["read_ms"] = r.first * 1e3;
  state.counters["copy_ms"] = r.second * 1e3;
  state.counters["ratio"] = r.first / r.second;
  state.counters["ratio_samples"] = s.first / s.second;
  state.counters["goal"] = Goal;
  std::remove(path.c_str());
}

}  // namespace kelo::tolu::bench
