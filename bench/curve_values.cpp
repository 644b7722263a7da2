// Reading curves at arbitrary abscissae: the binary index search and the
// interpolating value layers on a long logarithmic curve, with and without
// scaling. Every read touches two neighbours, so the time per read should
// grow only with log(n).
//   bench_curve_values --benchmark_filter=IndexAt
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "curvedata/model/curve.h"

namespace {

using namespace kelo;

// Spaces N abscissae evenly in log from 10 (i = 0) to 20000 (i = N - 1). N must be at least 2,
// because the exponent divides by N - 1.
void FillLogCurve(TCurveDataBase& C, int32_t N, bool Scaled) {
  C.Init(N, 1);
  for (int32_t i = 0; i < N; ++i) {
    const double f = 10.0 * std::pow(2000.0, double(i) / (N - 1));
    C.AddPoint(f, 1.0 / (1.0 + f / 1000.0), -f / 2000.0);
  }
  // Abscissae() takes its limits from the curve's X range, so this follows the last AddPoint.
  C.UpdateXRange();
  if (Scaled) {
    C.Scaling.Amplification.Factor = 2.0;
    C.Scaling.Amplification.GainDB = 3.0;
    C.Scaling.PhaseCorrection.Delay = 1e-4;
    C.Scaling.PhaseCorrection.InvertPhase = true;
    // Runs after the four fields above are set, as it is handed the whole Scaling.
    UpdateCurveLevelActive(C.Scaling);
  }
}

// Drawing uniformly in log x spreads the reads evenly over the log-spaced samples; the fixed seed
// repeats the sequence from run to run.
std::vector<double> Abscissae(const TCurveDataBase& C, int32_t N) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(std::log(C.GetXMin()), std::log(C.GetXMax()));
  std::vector<double> v(static_cast<size_t>(N));
  for (auto& x : v) x = std::exp(u(rng));
  return v;
}

void BM_IndexAt(benchmark::State& state) {
  TCurveDataBase C;
  FillLogCurve(C, static_cast<int32_t>(state.range(0)), false);
  const auto Xs = Abscissae(C, 4096);
  size_t k = 0;
  for (auto _ : state) {
    // The mask wraps k without a division: read 4096 uses Xs[0] again. It works only while the
    // table length is a power of two and the mask one less.
    benchmark::DoNotOptimize(C.IndexAt(Xs[k++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
// Sizes 256, 4096, 65536 and 1048576: each step adds about four halvings to a binary search.
BENCHMARK(BM_IndexAt)->RangeMultiplier(16)->Range(256, 1 << 20);

void BM_ScaledValueAtX(benchmark::State& state) {
  TCurveDataBase C;
  FillLogCurve(C, static_cast<int32_t>(state.range(0)), state.range(1) != 0);
  const auto Xs = Abscissae(C, 4096);
  size_t k = 0;
  TComplex V;
  for (auto _ : state) {
    C.GetScaledValueAtX(false, true, Xs[k++ & 4095], V);
    benchmark::DoNotOptimize(V);
  }
  state.SetItemsProcessed(state.iterations());
}
// Both sizes run unscaled (0) and scaled (1), which separates the cost of scaling from that of
// curve length.
BENCHMARK(BM_ScaledValueAtX)->ArgsProduct({{1024, 1 << 20}, {0, 1}});

void BM_DisplayLevelAtX(benchmark::State& state) {
  TCurveDataBase C;
  FillLogCurve(C, static_cast<int32_t>(state.range(0)), true);
  const auto Xs = Abscissae(C, 4096);
  size_t k = 0;
  TComplex V;
  for (auto _ : state) {
    C.GetDisplayValueAtX(bt_LeveldB_Phase, false, Xs[k++ & 4095], true, V);
    benchmark::DoNotOptimize(V);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayLevelAtX)->Arg(1 << 16);

}  // namespace
BENCHMARK_MAIN();
