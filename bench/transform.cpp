// Impulse response to spectrum through the whole engine (preparation,
// sampling, FFT, writing the result curve) beside the bare real FFT of the
// same size. Goal: the engine costs at most 1.3 times the bare FFT. A curve
// keeps the step statistics of its abscissa (found by its sorting check or
// its first transform): ratio is a transform with them kept, ratio_first one
// that has to scan the abscissa (statistics dropped before each run, as for a
// curve changed since its sorting check). The bare FFT runs on memory as the
// engine's blocks get it (AllocForWriting: cache-line aligned, huge pages for
// big blocks); ratio_vector and ratio_first_vector compare with it on a plain
// vector instead, whose data sit 16 bytes past a cache line: its wide loads
// then straddle lines, and it runs about a fifth slower.
//   bench_transform --benchmark_filter=2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/curve_array.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/owner_graph.h"
#include "curvedata/model/unit_weight.h"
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

// The passes over memory that a transform of n points of a curve needs
// besides the FFT, each a bare loop timed right after a run of the engine (in
// the state of the caches it leaves), best of 5: the scan of the abscissa for
// its steps (steps_ms), the scaled copy of the values into the result's block
// where the transform runs (copy_ms; the curve's block stays as it is) and the
// abscissae of a fresh result (fill_ms; a result recomputed in place, as here,
// keeps those of its run before). floor and floor_first: the least the engine
// can cost over the bare FFT, with and without kept steps (beside ratio and
// ratio_first).
void PassesBesideFFT(benchmark::State& state, const kelo::TCurveDataGraph& src, kelo::TCurveDataGraph& dst,
                     int64_t n, double Bare) {
  const double* X = src.Abscissa.Data;
  const double* V = src.Values.Data;
  std::vector<double> OwnW(static_cast<size_t>(n)), OwnD(static_cast<size_t>(n / 2));
  double* W = nullptr;
  double* D = nullptr;
  kelo::TFourierParamRec p;
  kelo::TRange out;
  auto Best = [&](auto&& Run) {
    double B = 1e300;
    for (int r = 0; r < 5; ++r) {
      kelo::FourierCurveTimeToFreq(p, src, dst, out, {});
      // the result's blocks where they hold the passes (a spectrum of n / 2 bins)
      W = dst.Values.ByteSize() >= 8 * n ? dst.Values.Data : OwnW.data();
      D = dst.Abscissa.Count >= n / 2 ? dst.Abscissa.Data : OwnD.data();
      const double T0 = ThreadSeconds();
      Run();
      B = std::min(B, ThreadSeconds() - T0);
    }
    return B;
  };
  const double Steps = Best([&] {
    const kelo::TAbscissaSteps S = kelo::AbscissaSteps(X, 0, static_cast<int32_t>(n - 1), false, 1.0, 0.0);
    benchmark::DoNotOptimize(S);
  });
  volatile double F0 = 0.5, Off0 = 0.0;
  const double F = F0, Off = Off0;
  const double Copy = Best([&] {
    for (int64_t i = 0; i < n; ++i) W[i] = V[i] * F + Off;
    benchmark::DoNotOptimize(W);
    benchmark::ClobberMemory();
  });
  const double Fill = Best([&] {
    for (int64_t k = 0; k < n / 2; ++k) D[k] = static_cast<double>(k) * F;
    benchmark::DoNotOptimize(D);
    benchmark::ClobberMemory();
  });
  state.counters["steps_ms"] = Steps * 1e3;
  state.counters["copy_ms"] = Copy * 1e3;
  state.counters["fill_ms"] = Fill * 1e3;
  state.counters["floor"] = (Bare + Copy) / Bare;
  state.counters["floor_first"] = (Bare + Steps + Copy) / Bare;
}

// The transform of src through the engine and the bare real FFT of n values,
// in one process, alternately, the best of 9 each; ratio_first drops the
// kept step statistics before each run.
void EngineOverBareFFT(benchmark::State& state, kelo::TCurveDataGraph& src, int64_t n) {
  auto dst = std::make_unique<kelo::TCurveDataGraph>(nullptr);
  // the bare FFT on memory as the engine's blocks get it, and on a plain vector
  const std::unique_ptr<double, void (*)(void*)> block(
      static_cast<double*>(kelo::AllocForWriting(static_cast<size_t>(n) * sizeof(double))), std::free);
  double* data = block.get();
  std::vector<double> vec(static_cast<size_t>(n));
  kelo::TFourierParamRec p;
  kelo::TRange out;
  // One timed run after an untimed one: each starts, as in a loop of its
  // own, with the caches as its own run before left them.
  auto Once = [](auto&& Run) {
    Run();
    const double T0 = ThreadSeconds();
    Run();
    return ThreadSeconds() - T0;
  };
  auto Engined = [&] {
    kelo::FourierCurveTimeToFreq(p, src, *dst, out, {});
    benchmark::DoNotOptimize(dst->Values.Data);
  };
  auto Scanned = [&] {
    src.AbscissaChanged();
    kelo::FourierCurveTimeToFreq(p, src, *dst, out, {});
    benchmark::DoNotOptimize(dst->Values.Data);
  };
  auto BareOn = [&](double* d) {
    return [&, d] {
      kelo::RealFFT(n / 2, 1, d);
      benchmark::DoNotOptimize(d);
      benchmark::ClobberMemory();
    };
  };
  // Rounds of all four in turn, the best of each: the machine's state
  // (other programs on its memory) changes over a run, and each side meets
  // it alike.
  constexpr int kRounds = 9;
  double Engine = 1e300, First = 1e300, Bare = 1e300, BareVector = 1e300;
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      Engine = std::min(Engine, Once(Engined));
      First = std::min(First, Once(Scanned));
      // fresh samples: transforms of transforms would grow without end
      for (int64_t i = 0; i < n; ++i) data[i] = Response(i);
      Bare = std::min(Bare, Once(BareOn(data)));
      for (int64_t i = 0; i < n; ++i) vec[static_cast<size_t>(i)] = Response(i);
      BareVector = std::min(BareVector, Once(BareOn(vec.data())));
    }
  }
  state.counters["engine_ms"] = Engine * 1e3;
  state.counters["bare_fft_ms"] = Bare * 1e3;
  state.counters["ratio"] = Engine / Bare;
  state.counters["ratio_first"] = First / Bare;
  state.counters["goal"] = 1.3;
  state.counters["bare_fft_vector_ms"] = BareVector * 1e3;
  state.counters["ratio_vector"] = Engine / BareVector;
  state.counters["ratio_first_vector"] = First / BareVector;
  state.counters["points"] = static_cast<double>(dst->GetPointCount());
  PassesBesideFFT(state, src, *dst, n, Bare);
}

// Goal: ratio and ratio_first <= 1.3 (floor, floor_first: with only the
// passes it cannot leave out).
void BM_EngineOverBareFFT(benchmark::State& state) {
  kelo::InitMemoryLimit();
  auto src = ImpulseResponse(state.range(0));
  EngineOverBareFFT(state, *src, state.range(0));
}

// A marker graph's processing window over [Lo, Hi], as the program's marker
// window weighs it (both bounds; Hann edges, each Share of the window; 0: hard
// edges).
class CosineWindowGraph : public kelo::ICurveOwnerGraph,
                          public kelo::IGraphProcessWindow,
                          public kelo::IUnitWeightRange {
 public:
  CosineWindowGraph(double Lo, double Hi, double Share) {
    B.Lower = B.Upper = true;
    B.LowerSoft = B.UpperSoft = Share > 0.0;
    B.X10 = Lo, B.X11 = Lo + (Hi - Lo) * Share, B.X21 = Hi - (Hi - Lo) * Share, B.X20 = Hi;
    B.Kind = 2;
  }
  int64_t GraphId() const override { return 1; }
  std::string OriginText() const override { return {}; }
  void ForgetCurve(kelo::TCurveDataGraph*) override {}
  bool IsProcessWindowBusy() const override { return true; }
  const kelo::IGraphProcessWindow* ProcessWindow() const override { return this; }
  double WeightAt(double X) const override { return kelo::BoundWindowWeight(B, X); }
  // All at once, as the marker graph's window weighs them.
  void WeightsAt(const double* X, double* W, int64_t N) const override { kelo::BoundWindowWeights(B, X, W, N); }
  bool GetLowerEdge(double& X) const override { return X = B.X10, true; }
  bool GetUpperEdge(double& X) const override { return X = B.X20, true; }
  bool IsPhaseOnly() const override { return false; }
  // strictly between the inner bounds, as the marker window gives it
  bool GetUnitWeightRange(kelo::TRange& R) const override {
    constexpr double Inf = std::numeric_limits<double>::infinity();
    R = kelo::TRange{std::nextafter(B.X11, Inf), std::nextafter(B.X21, -Inf)};
    return true;
  }

 private:
  kelo::TBoundWindow B;
};

// The impulse response of 2N points (N = range(0)) under the window of range(1)
// and range(2) (see below); the graph outlives its curve.
struct WindowedImpulse {
  CosineWindowGraph Graph;
  std::unique_ptr<kelo::TCurveDataGraph> Curve;
  WindowedImpulse(int64_t n, bool Between, int64_t SharePercent)
      : Graph(static_cast<double>(n / 2) * 1e-5 + (Between ? 0.3e-5 : 0.0),
              static_cast<double>(n / 2 + n - 1) * 1e-5 - (Between ? 0.3e-5 : 0.0),
              static_cast<double>(SharePercent) / 100.0),
        Curve(std::make_unique<kelo::TCurveDataGraph>(&Graph, static_cast<int32_t>(2 * n), false, "ir")) {
    for (int64_t i = 0; i < 2 * n; ++i) Curve->AddPoint(static_cast<double>(i) * 1e-5, Response(i), 0.0);
    Curve->UpdateXRange();
  }
};

// A curve of 2N points under a processing window over N of them, beside the
// bare real FFT of N (goal: ratio <= 1.3). range(1) = 0: the window's edges
// lie on points (sampled directly), 1: between points (interpolated);
// range(2): the length of each edge in per cent of the window. edge_weights_ms:
// the window's weights alone at the points of its edges (one cosine each), the
// least any exact weighing of those points costs.
void BM_WindowedEngineOverBareFFT(benchmark::State& state) {
  kelo::InitMemoryLimit();
  const int64_t n = state.range(0);
  WindowedImpulse W(n, state.range(1) != 0, state.range(2));
  CosineWindowGraph& Graph = W.Graph;
  auto& src = W.Curve;
  EngineOverBareFFT(state, *src, n);
  double Edges = 1e300;
  for (int r = 0; r < 5; ++r) {
    const double T0 = ThreadSeconds();
    double Sum = 0.0;
    kelo::TRange Unit;
    Graph.GetUnitWeightRange(Unit);
    for (int64_t i = n / 2; i < n / 2 + n; ++i) {
      const double X = static_cast<double>(i) * 1e-5;
      if (X < Unit.Min || X > Unit.Max) Sum += Graph.WeightAt(X);
    }
    benchmark::DoNotOptimize(Sum);
    Edges = std::min(Edges, ThreadSeconds() - T0);
  }
  state.counters["edge_weights_ms"] = Edges * 1e3;
}

// The windowed transform alone in a steady loop (for profiles): range as
// BM_WindowedEngineOverBareFFT.
void BM_WindowedTimeToFreq(benchmark::State& state) {
  kelo::InitMemoryLimit();
  WindowedImpulse W(state.range(0), state.range(1) != 0, state.range(2));
  auto& src = W.Curve;
  auto dst = std::make_unique<kelo::TCurveDataGraph>(nullptr);
  kelo::TFourierParamRec p;
  kelo::TRange out;
  for (auto _ : state) {
    kelo::FourierCurveTimeToFreq(p, *src, *dst, out, {});
    benchmark::DoNotOptimize(dst->Values.Data);
  }
}

}  // namespace

BENCHMARK(BM_WindowedEngineOverBareFFT)
    ->Args({1 << 20, 0, 0})
    ->Args({1 << 20, 0, 5})
    ->Args({1 << 20, 1, 0})
    ->Args({1 << 20, 1, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_WindowedTimeToFreq)->Args({1 << 20, 0, 0})->Args({1 << 20, 0, 5})->Args({1 << 20, 1, 0})->Args({1 << 20, 1, 5})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineOverBareFFT)->Arg(1 << 20)->Arg(1 << 22)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineTimeToFreq)
    ->Args({1 << 20, 0})
    ->Args({1 << 24, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareRealFFT)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
