// Universal File Format data steps against their yardsticks. Goals:
//   58b, 10^7 complex values (single precision in the file): ToluReadData within 1.5x of
//   memcpy of the record's bytes (values as doubles and x axis; the record comes back warm
//   from the library's kept blocks, the copy goes into memory it has);
//   ASCII, 10^6 values: ToluReadData within 1.5x of a std::from_chars loop over the same text;
//   RoomTools impulse response of 262144 doubles and WinMLS of order 20: within 1.5x of memcpy
//   of the record's bytes ("ratio"; "ratio_samples" against a copy of the file's sample bytes).
// "ratio" is the reader's time over the yardstick's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "importers/reader/tests/fixtures_roomtools.h"
#include "importers/reader/tests/fixtures_uff.h"
#include "importers/reader/tests/fixtures_winmls.h"
#include "bench/reader_bench.h"

namespace {

using namespace kelo::tolu::fixture;
using namespace kelo::tolu::bench;


void BM_ReadUff58b(benchmark::State& state) {
  TUff u;
  u.Binary = true;
  u.Ordinate = 5;
  u.FunctionType = 4;
  u.X = {18, "Frequency", "Hz"};
  const size_t n = 10000000;
  u.Values.resize(2 * n);
  for (size_t i = 0; i < u.Values.size(); ++i) u.Values[i] = static_cast<double>(i % 977) * 0.5;
  // The record: n complex values and the x axis; the file: n complex floats.
  ReadAgainstCopies(state, "big.uff", Make(u), n * 8, n * 24, 1.5);
}
BENCHMARK(BM_ReadUff58b)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadUffAscii(benchmark::State& state) {
  InitToluDll();
  TUff u;
  const size_t n = 1000000;
  u.Values.resize(n);
  for (size_t i = 0; i < n; ++i) u.Values[i] = (static_cast<double>(i % 1000) - 500) * 1.25e-3;
  const std::string path = TempPath("big.unv");
  const std::vector<uint8_t> bytes = Make(u);
  WriteFile(path, bytes);
  for (auto _ : state) {
    ReadOnce(path);
  }
  const std::string text(bytes.begin(), bytes.end());
  const auto t = Alternate([&] { ReadOnce(path); },
                           [&] {
                             std::unique_ptr<double[]> out(new double[n]);
                             const char* p = text.data();
                             const char* end = p + text.size();
                             size_t k = 0;
                             while (p < end && k < n) {
                               while (p < end && (*p == ' ' || *p == '\n' || *p == '\r')) ++p;
                               double v;
                               const auto r = std::from_chars(p, end, v);
                               if (r.ec == std::errc())
                                 out[k++] = v;
                               else
                                 ++p;
                               p = r.ptr > p ? r.ptr : p;
                             }
                             benchmark::DoNotOptimize(out.get());
                           },
                           7);
  state.counters["read_ms"] = t.first * 1e3;
  state.counters["from_chars_ms"] = t.second * 1e3;
  state.counters["ratio"] = t.first / t.second;
  state.counters["goal"] = 1.5;
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadUffAscii)->Unit(benchmark::kMillisecond);

void BM_ReadRoomToolsTim(benchmark::State& state) {
  // Version 3.2, selector 2, two channels of 131072 samples: 262144 doubles.
  TRoomToolsTim t;
  t.D = 131072;
  ReadAgainstCopies(state, "big.tim", Make(t), 262144 * 8, (262144 + 131072) * 8, 1.5);
}
BENCHMARK(BM_ReadRoomToolsTim)->Unit(benchmark::kMillisecond);

void BM_ReadWinMls(benchmark::State& state) {
  TWinMls w;
  w.Version = 1, w.Order = 20;
  ReadAgainstCopies(state, "big.wmb", Make(w), size_t{4} << 20, size_t{16} << 20, 1.5);
}
BENCHMARK(BM_ReadWinMls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
