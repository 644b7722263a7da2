// Impulse response to spectrum through the whole engine (preparation,
// sampling, FFT, writing the result curve) beside the bare real FFT of the
// same size. Goal: the engine costs at most 1.3 times the bare FFT. A curve
// keeps the step statistics of its abscissa (found by its sorting check or
// its first transform): ratio is a transform with them kept, ratio_first one
// that has to scan the abscissa (statistics dropped before each run, as for a
// curve changed since its sorting check).
//   bench_transform --benchmark_filter=2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/fourier.h"
#include "foundation/core/global.h"
#include "foundation/math/fft.h"

namespace {

// CPU time of this thread: the ratios below compare two runs in one process,
// and time the thread spends waiting for a processor counts for neither.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}


double Response(int64_t i) { return std::exp(-static_cast<double>(i) * 1e-5) * std::cos(0.01 * static_cast<double>(i)); }

std::unique_ptr<kelo::TCurveDataGraph> ImpulseResponse(int64_t n) {
  auto c = std::make_unique<kelo::TCurveDataGraph>(nullptr, static_cast<int32_t>(n), false, "ir");
  for (int64_t i = 0; i < n; ++i) c->AddPoint(static_cast<double>(i) * 1e-5, Response(i), 0.0);
  c->UpdateXRange();
  return c;
}

// range(1) = 1: the abscissa is scanned at every run (a curve changed since
// its last check).
void BM_EngineTimeToFreq(benchmark::State& state) {
  kelo::InitMemoryLimit();
  const int64_t n = state.range(0);
  auto src = ImpulseResponse(n);
  auto dst = std::make_unique<kelo::TCurveDataGraph>(nullptr);
  kelo::TFourierParamRec p;
  kelo::TRange out;
  for (auto _ : state) {
    if (state.range(1) != 0) src->AbscissaChanged();
    kelo::FourierCurveTimeToFreq(p, *src, *dst, out, {});
    benchmark::DoNotOptimize(dst->Values.Data);
  }
  state.counters["points"] = static_cast<double>(dst->GetPointCount());
}

void BM_BareRealFFT(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<double> data(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) data[static_cast<size_t>(i)] = Response(i);
  for (auto _ : state) {
    kelo::RealFFT(n / 2, 1, data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
}

// Both in one process, alternately, best of 5 each (goal: ratio <= 1.3).
void BM_EngineOverBareFFT(benchmark::State& state) {
  kelo::InitMemoryLimit();
  const int64_t n = state.range(0);
  auto src = ImpulseResponse(n);
  auto dst = std::make_unique<kelo::TCurveDataGraph>(nullptr);
  std::vector<double> data(static_cast<size_t>(n));
  kelo::TFourierParamRec p;
  kelo::TRange out;
  auto Best = [](auto&& Run) {
    double B = 1e300;
    for (int r = 0; r < 5; ++r) {
      const double T0 = ThreadSeconds();
      Run();
      B = std::min(B, (ThreadSeconds() - T0));
    }
    return B;
  };
  double Engine = 0.0, First = 0.0, Bare = 0.0;
  for (auto _ : state) {
    Engine = Best([&] {
      kelo::FourierCurveTimeToFreq(p, *src, *dst, out, {});
      benchmark::DoNotOptimize(dst->Values.Data);
    });
    First = Best([&] {
      src->AbscissaChanged();
      kelo::FourierCurveTimeToFreq(p, *src, *dst, out, {});
      benchmark::DoNotOptimize(dst->Values.Data);
    });
    for (int64_t i = 0; i < n; ++i) data[static_cast<size_t>(i)] = Response(i);
    Bare = Best([&] {
      kelo::RealFFT(n / 2, 1, data.data());
      benchmark::DoNotOptimize(data.data());
      benchmark::ClobberMemory();
    });
  }
  state.counters["engine_ms"] = Engine * 1e3;
  state.counters["bare_fft_ms"] = Bare * 1e3;
  state.counters["ratio"] = Engine / Bare;
  state.counters["ratio_first"] = First / Bare;
}

}  // namespace

BENCHMARK(BM_EngineOverBareFFT)->Arg(1 << 20)->Arg(1 << 22)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineTimeToFreq)
    ->Args({1 << 20, 0})
    ->Args({1 << 24, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareRealFFT)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
