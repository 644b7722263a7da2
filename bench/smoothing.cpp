// Fractional-octave smoothing and triangular-weight resampling on long
// spectra, beside the per-window reference integration. The fast kernel works
// on cumulative integrals, so its cost per point should not grow with the
// spectrum length, while the reference grows with the window and so with the
// length. Goals: 1/3-octave kernel at least 130 times faster than the
// reference at 2^16 on a logarithmic grid (BM_SmoothOctaveOverNaive); smoothing
// a complex curve through the curve API within 1.1 times the kernel on the same
// data at every size up to 2^24, on a linear and on a logarithmic grid
// (BM_SmoothCurveOverKernel grids 0 and 1, which also give the time per point);
// resampling a curve of 10^6 points onto 200 log points through the curve API
// within 1.1 times the kernel (BM_ResampleCurveToLog).
//   bench_smoothing --benchmark_filter=Over
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/resampling.h"
#include "curvedata/processing/smoothing.h"
#include "foundation/core/global.h"

// Heap use of the code under test: every allocation of this program is
// counted, the peak above a starting level gives the temporaries.
namespace {

// CPU time of this thread: the ratios below compare two runs in one process,
// and time the thread spends waiting for a processor counts for neither.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::atomic<int64_t> gLive{0}, gPeak{0};
void CountAlloc(std::size_t N) {
  const int64_t L = gLive.fetch_add(static_cast<int64_t>(N)) + static_cast<int64_t>(N);
  int64_t P = gPeak.load();
  while (L > P && !gPeak.compare_exchange_weak(P, L)) {
  }
}

// Out of line, so that the compiler does not pair the malloc and free here
// with the operators' callers.
[[gnu::noinline]] void* CountedMalloc(std::size_t N) {
  void* P = std::malloc(N + 16);
  if (P == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(P) = N;
  CountAlloc(N);
  return static_cast<char*>(P) + 16;
}
[[gnu::noinline]] void CountedFree(void* P) {
  char* B = static_cast<char*>(P) - 16;
  gLive.fetch_sub(static_cast<int64_t>(*reinterpret_cast<std::size_t*>(B)));
  std::free(B);
}
}  // namespace

void* operator new(std::size_t N) { return CountedMalloc(N); }
void* operator new[](std::size_t N) { return operator new(N); }
void operator delete(void* P) noexcept {
  if (P != nullptr) CountedFree(P);
}
void operator delete[](void* P) noexcept { operator delete(P); }
void operator delete(void* P, std::size_t) noexcept { operator delete(P); }
void operator delete[](void* P, std::size_t) noexcept { operator delete(P); }

namespace {

using namespace kelo;

// A linearly spaced spectrum 0 .. 24 kHz with a noisy falling magnitude, or
// with Log the same spectrum logarithmically spaced over 20 Hz .. 24 kHz.
void Spectrum(int32_t N, std::vector<double>& X, TPairVector& Y, bool Log = false) {
  std::mt19937_64 Rng(5);
  std::uniform_real_distribution<double> U(0.5, 1.5);
  X.resize(static_cast<size_t>(N));
  Y.resize(static_cast<size_t>(N));
  const double Df = 24000.0 / (N - 1);
  for (int32_t i = 0; i < N; ++i) {
    const double F = Log ? 20.0 * std::pow(1200.0, double(i) / (N - 1)) : i * Df;
    X[static_cast<size_t>(i)] = F;
    Y[static_cast<size_t>(i)] = TComplex{U(Rng) / (1.0 + F / 1000.0), -F / 100.0};
  }
}

TSmoothingRec Octave(double N) {
  TSmoothingRec S;
  InitSmoothingRec(S);
  S.SmoothingType = smt_Log;
  S.Log_Oct = N;
  return S;
}

void BM_SmoothOctave(benchmark::State& State) {
  const int32_t N = static_cast<int32_t>(State.range(0));
  const TSmoothingRec P = Octave(static_cast<double>(State.range(1)));
  std::vector<double> X;
  TPairVector Y;
  Spectrum(N, X, Y);
  TPairVector Out(Y.size());
  for (auto _ : State) {
    SmoothArray(P, X.data(), Y.data(), N, Out.data());
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_SmoothOctave)
    ->ArgsProduct({{1 << 14, 1 << 17, 1 << 20}, {3, 24}})
    ->ArgNames({"points", "octave_fraction"})
    ->Unit(benchmark::kMillisecond);

// Cost per point of 1/3-octave smoothing must not grow with the length: the
// time per point at 2^22 beside that at 2^16 (ratio counter, goal <= 1.2).
void BM_SmoothOctaveGrowth(benchmark::State& State) {
  const TSmoothingRec P = Octave(3.0);
  auto PerPoint = [&](int32_t N, int Reps) {
    std::vector<double> X;
    TPairVector Y;
    Spectrum(N, X, Y);
    TPairVector Out(Y.size());
    double Best = 1e300;
    for (int r = 0; r < Reps; ++r) {
      const double T0 = ThreadSeconds();
      SmoothArray(P, X.data(), Y.data(), N, Out.data());
      benchmark::DoNotOptimize(Out.data());
      Best = std::min(Best, (ThreadSeconds() - T0));
    }
    return Best / N;
  };
  double Small = 0.0, Large = 0.0;
  for (auto _ : State) {
    Small = PerPoint(1 << 16, 20);
    Large = PerPoint(1 << 22, 3);
  }
  State.counters["ns_per_point_2^16"] = Small * 1e9;
  State.counters["ns_per_point_2^22"] = Large * 1e9;
  State.counters["ratio_2^22_to_2^16"] = Large / Small;
}
BENCHMARK(BM_SmoothOctaveGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak heap above the curve's own arrays while a complex curve of 2^20 points
// is smoothed in place (goal: at most 40 bytes per point).
void BM_SmoothCurveMemory(benchmark::State& State) {
  const int32_t N = 1 << 20;
  std::vector<double> X;
  TPairVector Y;
  Spectrum(N, X, Y);
  const TSmoothingRec P = Octave(3.0);
  int64_t Peak = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TCurveDataGraph C(nullptr, N, true, "c");
    for (int32_t i = 0; i < N; ++i)
      C.AddPoint(X[static_cast<size_t>(i)], Y[static_cast<size_t>(i)].Re, Y[static_cast<size_t>(i)].Im);
    C.UpdateXRange();
    const int64_t Base = gLive.load();
    gPeak.store(Base);
    State.ResumeTiming();
    SmoothCurve(P, C, nullptr);
    Peak = std::max(Peak, gPeak.load() - Base);
    benchmark::DoNotOptimize(C.GetPointCount());
  }
  State.counters["bytes_per_point"] = static_cast<double>(Peak) / N;
}
BENCHMARK(BM_SmoothCurveMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmoothOctaveNaive(benchmark::State& State) {
  const int32_t N = static_cast<int32_t>(State.range(0));
  const TSmoothingRec P = Octave(static_cast<double>(State.range(1)));
  std::vector<double> X;
  TPairVector Y;
  Spectrum(N, X, Y);
  TPairVector Out(Y.size());
  for (auto _ : State) {
    SmoothArrayNaive(P, X.data(), Y.data(), N, Out.data());
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations() * N);
}
// The reference grows quadratically (2^20 points would take many minutes):
// its time at 2^20 is 256 times its time at 2^16.
BENCHMARK(BM_SmoothOctaveNaive)
    ->ArgsProduct({{1 << 14, 1 << 16}, {3, 24}})
    ->ArgNames({"points", "octave_fraction"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Median of a few values (they are sorted on the way).
double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n == 0 ? 0.0 : n % 2 != 0 ? V[n / 2] : 0.5 * (V[n / 2 - 1] + V[n / 2]);
}

// The 1/3-octave kernel beside the per-window reference on the same spectrum,
// run alternately in one process (thread CPU time, medians). The spectrum is
// logarithmically spaced: every window holds about as many points at high
// frequencies as at low ones (on a linear grid the reference's windows grow with
// the frequency and it looks slower). Its windows still hold N / (bands) points,
// so the reference's cost per point, and with it the ratio, doubles with N: the
// goal stands at 2^16, the sizes below show the trend.
void BM_SmoothOctaveOverNaive(benchmark::State& State) {
  const int32_t N = static_cast<int32_t>(State.range(0));
  const TSmoothingRec P = Octave(3.0);
  std::vector<double> X;
  TPairVector Y;
  Spectrum(N, X, Y, true);
  TPairVector Out(Y.size()), Ref(Y.size());
  const int Reps = N >= (1 << 16) ? 3 : N >= (1 << 14) ? 5 : 9;
  std::vector<double> Fast, Naive;
  for (auto _ : State) {
    for (int r = 0; r < Reps; ++r) {
      // Several kernel runs per reference run: a single one is short at these sizes.
      constexpr int Inner = 5;
      std::vector<double> F;
      for (int k = 0; k < Inner; ++k) {
        const double T0 = ThreadSeconds();
        SmoothArray(P, X.data(), Y.data(), N, Out.data());
        benchmark::DoNotOptimize(Out.data());
        F.push_back(ThreadSeconds() - T0);
      }
      Fast.push_back(Median(F));
      const double T1 = ThreadSeconds();
      SmoothArrayNaive(P, X.data(), Y.data(), N, Ref.data());
      benchmark::DoNotOptimize(Ref.data());
      Naive.push_back(ThreadSeconds() - T1);
    }
  }
  const double K = Median(Fast), R = Median(Naive);
  State.counters["kernel_ms"] = K * 1e3;
  State.counters["naive_ms"] = R * 1e3;
  State.counters["ns_per_point"] = K * 1e9 / N;
  State.counters["ratio_naive_to_kernel"] = R / K;
  if (N == (1 << 16)) State.counters["goal_at_least"] = 130;
}
BENCHMARK(BM_SmoothOctaveOverNaive)
    ->RangeMultiplier(2)
    ->Range(1 << 12, 1 << 16)
    ->ArgName("points")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A complex curve smoothed in place through the curve API beside the kernel on
// the same arrays, alternately in one process (thread CPU time, medians), on a
// linear grid and on logarithmic ones. The curve's values are put back before
// each run (untimed): smoothed once, a noisy phase would no longer be one. Grid
// 0: linear, 1: log, the level noisy and the phase smooth (a response as it is
// measured; the curve API first looks whether the phase turns far between the
// points), 2: log with the phase jumping by up to 30 degrees from point to point
// (read along the phasor path: some 30 % more points for the kernel; no goal).
void BM_SmoothCurveOverKernel(benchmark::State& State) {
  InitMemoryLimit();
  const int32_t N = static_cast<int32_t>(State.range(0));
  const int64_t Grid = State.range(1);
  const TSmoothingRec P = Octave(3.0);
  std::vector<double> X;
  TPairVector Y;
  Spectrum(N, X, Y, Grid != 0);
  if (Grid == 1) {
    // The noise on the level alone: the value's own phase.
    std::mt19937_64 Rng(9);
    std::uniform_real_distribution<double> U(0.5, 1.5);
    for (int32_t i = 0; i < N; ++i) {
      const double F = X[static_cast<size_t>(i)], G = U(Rng);
      Y[static_cast<size_t>(i)] = TComplex{G / (1.0 + F / 1000.0), -G * F / 100.0};
    }
  }
  TCurveDataGraph C(nullptr, N, true, "c");
  for (int32_t i = 0; i < N; ++i)
    C.AddPoint(X[static_cast<size_t>(i)], Y[static_cast<size_t>(i)].Re, Y[static_cast<size_t>(i)].Im);
  C.UpdateXRange();
  TPairVector Out(Y.size());
  const int Reps = N >= (1 << 22) ? 3 : N >= (1 << 18) ? 7 : 15;
  std::vector<double> Kernel, Api;
  for (auto _ : State) {
    for (int r = 0; r < Reps; ++r) {
      for (int32_t i = 0; i < N; ++i) C.SetValueC(i, Y[static_cast<size_t>(i)]);
      const double T0 = ThreadSeconds();
      SmoothArray(P, X.data(), Y.data(), N, Out.data());
      benchmark::DoNotOptimize(Out.data());
      const double T1 = ThreadSeconds();
      SmoothCurve(P, C, nullptr);
      benchmark::DoNotOptimize(C.GetPointCount());
      const double T2 = ThreadSeconds();
      Kernel.push_back(T1 - T0);
      Api.push_back(T2 - T1);
    }
  }
  const double K = Median(Kernel), A = Median(Api);
  State.counters["kernel_ms"] = K * 1e3;
  State.counters["ns_per_point"] = K * 1e9 / N;
  State.counters["api_ms"] = A * 1e3;
  State.counters["ratio_api_to_kernel"] = A / K;
  if (Grid < 2) State.counters["goal_at_most"] = 1.1;
}
BENCHMARK(BM_SmoothCurveOverKernel)
    ->ArgsProduct({benchmark::CreateRange(1 << 12, 1 << 24, 4), {0, 1, 2}})
    ->ArgNames({"points", "grid"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 10^6 points onto 200 logarithmic points, 20 Hz .. 20 kHz.
void LogGrid(std::vector<double>& G, double& Left, double& Right) {
  const int32_t M = 200;
  const double Step = std::log(1000.0) / (M - 1);
  G.resize(M);
  for (int32_t i = 0; i < M; ++i) G[static_cast<size_t>(i)] = 20.0 * std::exp(i * Step);
  Left = 20.0 * std::exp(-Step);
  Right = 20.0 * std::exp(M * Step);
}

void BM_ResampleToLog(benchmark::State& State) {
  const int32_t N = 1000000;
  std::vector<double> X, G;
  TPairVector Y, Out(200);
  Spectrum(N, X, Y);
  double Left = 0.0, Right = 0.0;
  LogGrid(G, Left, Right);
  const THatData Data(X.data(), Y.data(), N);
  for (auto _ : State) {
    ResampleOnGrid(Data, TRange{20.0, 20000.0}, G.data(), 200, Left, Right, false,
                   [&](int32_t i, const TComplex& V) { Out[static_cast<size_t>(i)] = V; });
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_ResampleToLog)->Unit(benchmark::kMillisecond);

void BM_ResampleToLogNaive(benchmark::State& State) {
  const int32_t N = 1000000;
  std::vector<double> X, G;
  TPairVector Y;
  Spectrum(N, X, Y);
  double Left = 0.0, Right = 0.0;
  LogGrid(G, Left, Right);
  for (auto _ : State) {
    TPairVector Out = ResampleOnGridNaive(X.data(), Y.data(), N, TRange{20.0, 20000.0}, G, Left, Right);
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_ResampleToLogNaive)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same work through the curve routine: a 10^6-point graph curve onto 200
// logarithmic points, 20 Hz .. 20 kHz, beside the kernel on the same arrays,
// alternately in one process (thread CPU time, medians; the curve is made anew
// before each run, untimed).
void BM_ResampleCurveToLog(benchmark::State& State) {
  const int32_t N = 1000000;
  std::vector<double> X;
  TPairVector Y;
  Spectrum(N, X, Y);
  TResamplingRec P;
  InitResamplingRec(P);
  P.AbscType = rat_Log;
  P.LogSpecType = gst_NumPoints;
  P.NumPoints_Log = 200;
  std::vector<double> G;
  double Left = 0.0, Right = 0.0;
  LogGrid(G, Left, Right);
  const THatData Data(X.data(), Y.data(), N);
  TPairVector Out(200);
  std::vector<double> Kernel, Api;
  for (auto _ : State) {
    for (int r = 0; r < 7; ++r) {
      TCurveDataGraph C(nullptr, N, true, "c");
      for (int32_t i = 0; i < N; ++i)
        C.AddPoint(X[static_cast<size_t>(i)], Y[static_cast<size_t>(i)].Re, Y[static_cast<size_t>(i)].Im);
      C.UpdateXRange();
      const double T0 = ThreadSeconds();
      ResampleOnGrid(Data, TRange{20.0, 20000.0}, G.data(), 200, Left, Right, false,
                     [&](int32_t i, const TComplex& V) { Out[static_cast<size_t>(i)] = V; });
      benchmark::DoNotOptimize(Out.data());
      const double T1 = ThreadSeconds();
      ResampleCurveLog(P, C, TRange{20.0, 20000.0}, 20.0, nullptr);
      benchmark::DoNotOptimize(C.GetPointCount());
      const double T2 = ThreadSeconds();
      Kernel.push_back(T1 - T0);
      Api.push_back(T2 - T1);
    }
  }
  const double K = Median(Kernel), A = Median(Api);
  State.counters["kernel_ms"] = K * 1e3;
  State.counters["api_ms"] = A * 1e3;
  State.counters["ratio_to_kernel"] = A / K;
  State.counters["goal_at_most"] = 1.1;
}
BENCHMARK(BM_ResampleCurveToLog)->Unit(benchmark::kMillisecond)->Iterations(1);

// A balloon-sized list: 360 curves of 8192 points onto 200 logarithmic points.
void BM_ResampleList(benchmark::State& State) {
  const int32_t Curves = 360, N = 8192;
  TResamplingRec P;
  InitResamplingRec(P);
  P.AbscType = rat_Log;
  for (auto _ : State) {
    State.PauseTiming();
    TCurveDataListBase L(nullptr);
    for (int32_t c = 0; c < Curves; ++c) {
      TCurveDataGraph* C = L.AddCurve(nullptr, N, true, "c");
      for (int32_t i = 0; i < N; ++i) {
        const double F = 1.0 + i * (24000.0 / N);
        C->AddPoint(F, 1.0 / (1.0 + F / (100.0 + c)), -F / 1000.0);
      }
      C->UpdateXRange();
    }
    State.ResumeTiming();
    ResampleListLog(P, L, TRange{20.0, 20000.0}, nullptr);
    benchmark::DoNotOptimize(L.GetCurve(0)->GetPointCount());
  }
  State.SetItemsProcessed(State.iterations() * int64_t{Curves} * N);
}
BENCHMARK(BM_ResampleList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
