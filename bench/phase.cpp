// Phase unwrapping, group delay and abscissa merging against a single plain
// pass over the same data. Goal: cost per point flat (within 1.5x) from 10^4
// to 10^6 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/unwrap.h"
#include "foundation/core/global.h"

namespace {

using namespace kelo;

constexpr double kPi = std::numbers::pi;

// The heap's policy, as the program sets it at start: the work arrays of a long
// curve then come from the heap, not from fresh pages each call.
[[maybe_unused]] const bool kHeapPolicy = (InitMemoryLimit(), true);

// A pure delay over many turns, with a few exact zeros.
struct Parts {
  std::vector<double> Re, Im;
  explicit Parts(int64_t N) : Re(static_cast<size_t>(N)), Im(static_cast<size_t>(N)) {
    for (int64_t i = 0; i < N; ++i) {
      const double P = -2.0 * kPi * 0.013 * static_cast<double>(i);
      const double M = i % 997 == 500 ? 0.0 : 1.0 + 0.5 * std::sin(1e-3 * static_cast<double>(i));
      Re[static_cast<size_t>(i)] = M * std::cos(P);
      Im[static_cast<size_t>(i)] = M * std::sin(P);
    }
  }
};

std::unique_ptr<TCurveDataGraph> Curve(int64_t N, double Start = 0.0) {
  Parts P(N);
  auto C = std::make_unique<TCurveDataGraph>(nullptr, static_cast<int32_t>(N), true, "bench");
  for (int64_t i = 0; i < N; ++i)
    C->AddPoint(Start + static_cast<double>(i), P.Re[static_cast<size_t>(i)], P.Im[static_cast<size_t>(i)]);
  C->UpdateXRange();
  return C;
}

void BM_PlainPass(benchmark::State& State) {
  Parts P(State.range(0));
  std::vector<double> Out(P.Re.size());
  for (auto _ : State) {
    for (size_t i = 0; i < Out.size(); ++i) Out[i] = P.Re[i] * P.Re[i] + P.Im[i] * P.Im[i];
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_UnwrapPhaseDeg(benchmark::State& State) {
  Parts P(State.range(0));
  std::vector<double> Phase(P.Re.size());
  const auto N = static_cast<int32_t>(State.range(0));
  for (auto _ : State) {
    UnwrapPhaseDeg(N, P.Re.data(), P.Im.data(), Phase.data());
    benchmark::DoNotOptimize(Phase.data());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_ContinuousPhaseOfCurve(benchmark::State& State) {
  auto C = Curve(State.range(0));
  TZahlVector Phase;
  for (auto _ : State) {
    GetContinuousPhaseVector(*C, Phase, 0.0);
    benchmark::DoNotOptimize(Phase.data());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_GroupDelayFromComplex(benchmark::State& State) {
  auto C = Curve(State.range(0));
  TZahlVector Delay;
  for (auto _ : State) {
    GroupDelayFromComplex(*C, Delay, 0.0);
    benchmark::DoNotOptimize(Delay.data());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// 32 curves of N points each, offset against one another.
void BM_MergeAbscissa32(benchmark::State& State) {
  std::vector<std::unique_ptr<TCurveDataGraph>> Own;
  std::vector<const TCurveDataGraph*> Curves;
  for (int k = 0; k < 32; ++k) {
    Own.push_back(Curve(State.range(0), 0.03 * k));
    Curves.push_back(Own.back().get());
  }
  TZahlVector Values;
  for (auto _ : State) {
    MergeAbscissaValues(mm_Total, Curves, Values);
    benchmark::DoNotOptimize(Values.data());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0) * 32);
}

BENCHMARK(BM_PlainPass)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_UnwrapPhaseDeg)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_ContinuousPhaseOfCurve)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_GroupDelayFromComplex)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_MergeAbscissa32)->RangeMultiplier(10)->Range(1000, 100000);

}  // namespace

BENCHMARK_MAIN();
