// The tick pass of one axis, run on every repaint that changes geometry.
// Goal: a full pass (rounding, collection, levels and labels) of a linear, a
// logarithmic and a date axis well below 50 microseconds each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graph/range/range_rounding.h"
#include "graph/ticks/tick_labels.h"
#include "graph/ticks/ticks.h"

namespace {

using namespace kelo;

TAxisRangeRec axis(int32_t Scale, TRange Range) {
  TAxisRangeRec R;
  R.ScaleType = Scale;
  R.Range = Range;
  R.Decimals = 3;
  R.UnitUsesPrefixes = true;
  R.SpacerSize = 10;
  return R;
}

void runPass(benchmark::State& State, TAxisRangeRec R) {
  std::vector<TAxisTick> Ticks;
  bool Err = false;
  for (auto _ : State) {
    AutoRoundAxisRange(R);
    BuildAxisTicks(R, 60, 1260, 0, 0, Ticks, Err);
    size_t Chars = 0;
    for (const auto& T : Ticks)
      if (T.Label) Chars += FormatAxisTickLabel(R, T.Value, 1.0, T.Decimals).size();
    benchmark::DoNotOptimize(Chars);
  }
  State.counters["ticks"] = double(Ticks.size());
}

void BM_LinearAxis(benchmark::State& S) { runPass(S, axis(st_Linear, {-3.7, 118.2})); }
void BM_LogAxis(benchmark::State& S) { runPass(S, axis(st_LogPos, {20, 20000})); }
void BM_DateAxis(benchmark::State& S) { runPass(S, axis(st_Date, {45000.2, 45040.9})); }

BENCHMARK(BM_LinearAxis);
BENCHMARK(BM_LogAxis);
BENCHMARK(BM_DateAxis);

}  // namespace

BENCHMARK_MAIN();
