// Filling a curves graph from an imported data set (10^6 points x 4 curves) through the
// curves import target, against pushing the same (value, abscissa) pairs into reserved
// vectors. Goal: ratio_to_floor <= 2 (the memory limit is checked once per 2^16 points, and
// points go into storage sized beforehand). Both sides write to fresh pages, as the first
// import into a new graph does: a fixed mmap threshold keeps the C library from recycling
// the floor's blocks between runs while the curves' blocks come fresh each time.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/offscreen_app.h"
#include "transfer/core/data_set.h"
#include "transfer/graphs/import_targets.h"

using namespace kelo;

namespace {

constexpr int32_t kCurves = 4;

const bool g_freshBlocks = [] { return mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1; }();

std::unique_ptr<TWekDataSetBase> MakeDataSet(int32_t Points) {
  auto ds = std::make_unique<TWekDataSetBase>(ft_Text, 0, nullptr);
  ds->AllocAbscissa(Points);
  ds->AllocColumns(kCurves);
  for (int32_t i = 0; i < Points; ++i) {
    ds->Abscissa[static_cast<size_t>(i)] = 20.0 + 0.02 * i;
    for (int32_t k = 0; k < kCurves; ++k)
      ds->ValueColumns[static_cast<size_t>(k)][static_cast<size_t>(i)] = std::sin(0.001 * i + k);
  }
  ds->PointCount = Points;
  ds->ColumnCount = kCurves;
  return ds;
}

double g_floorSeconds = 0.0;

void BM_PushBackFloor(benchmark::State& state) {
  auto ds = MakeDataSet(static_cast<int32_t>(state.range(0)));
  double total = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int32_t c = 0; c < kCurves; ++c) {
      std::vector<std::pair<TComplex, double>> v;
      v.reserve(static_cast<size_t>(ds->PointCount));
      for (int32_t k = 0; k < ds->PointCount; ++k) v.push_back({ds->CurveValue(k, c), ds->AbscissaAt(k)});
      benchmark::DoNotOptimize(v.data());
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  g_floorSeconds = total / static_cast<double>(runs);
  state.counters["fresh_blocks"] = g_freshBlocks ? 1 : 0;
}
BENCHMARK(BM_PushBackFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TargetFill(benchmark::State& state) {
  OffscreenApp();
  auto ds = MakeDataSet(static_cast<int32_t>(state.range(0)));
  if (ds->NumberOfCurves() != kCurves) {
    state.SkipWithError("unexpected curve count");
    return;
  }
  double total = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto graph = std::make_unique<TQGraph_Curves>();
    TWekGraph target(true, true, static_cast<int64_t>(graph->Stamp));
    target.AddDataSet(ds.get(), 0);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    target.Fill();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
    state.PauseTiming();
    graph.reset();
    state.ResumeTiming();
  }
  const double mean = total / static_cast<double>(runs);
  if (g_floorSeconds > 0.0) state.counters["ratio_to_floor"] = mean / g_floorSeconds;
}
BENCHMARK(BM_TargetFill)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
