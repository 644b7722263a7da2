// The reader library's data step against its yardsticks. Goals:
//   WAVE, 2^20 stereo frames: ToluReadData within 1.2x of sf_readf_double into a buffer;
//   MLSSA and SysID: ToluReadData within 1.5x of memcpy of the record's bytes.
// "ratio" is the reader's time over the yardstick's; for MLSSA and SysID the yardstick is
// a copy of as many bytes as the record holds (values and x axis) into a warm buffer,
// "ratio_samples" a copy of the file's sample bytes. Yardsticks run in the same process
// right after the reader.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "importers/reader/tests/fixtures_mlssa.h"
#include "importers/reader/tests/fixtures_wave.h"
#include "bench/reader_bench.h"

namespace {

using namespace kelo::tolu::fixture;
using namespace kelo::tolu::bench;

void BM_ReadWave(benchmark::State& state) {
  InitToluDll();
  TWave w;
  w.Channels = 2;
  w.Frames = int64_t{1} << 20;
  const std::string path = TempPath("stereo.wav");
  WriteFile(path, Make(w));
  for (auto _ : state) {
    ReadOnce(path);
  }
  // Into a buffer that stays warm, as the reader's reused records are.
  std::vector<double> buf(static_cast<size_t>(w.Frames * w.Channels));
  const auto t = Alternate([&] { ReadOnce(path); },
                           [&] {
                             SF_INFO info{};
                             SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
                             benchmark::DoNotOptimize(
                                 sf_readf_double(f, buf.data(), std::min<sf_count_t>(info.frames, w.Frames)));
                             sf_close(f);
                           });
  state.counters["read_ms"] = t.first * 1e3;
  state.counters["sndfile_ms"] = t.second * 1e3;
  state.counters["ratio"] = t.first / t.second;
  state.counters["goal"] = 1.2;
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadWave)->Unit(benchmark::kMillisecond);

void BM_ReadMlssaTim(benchmark::State& state) {
  TMlssaTim t;
  t.Samples.assign(size_t{1} << 20, 0.25f);
  // The record: n values and the x axis.
  ReadAgainstCopies(state, "a.tim", Make(t), t.Samples.size() * 4, t.Samples.size() * 16, 1.5);
}
BENCHMARK(BM_ReadMlssaTim)->Unit(benchmark::kMillisecond);

void BM_ReadSysId(benchmark::State& state) {
  TSysId s;
  s.FftLength = 1 << 20;
  s.Mode = 14;
  s.Points = Ramp(s.FftLength + 2);
  // The record: n complex values and the x axis.
  ReadAgainstCopies(state, "a.bsd", Make(s), s.Points.size() * 8, (s.FftLength / 2 + 1) * 24, 1.5);
}
BENCHMARK(BM_ReadSysId)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
