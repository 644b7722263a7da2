// What the processing thread's run protocol costs: 1000 short curves cut to
// their windowed part (a next-to-nothing engine) through TGraphProcThread
// (result page, result curves found or made, busy marks, hand-over on the
// main thread) beside the same engine called in a plain loop. The goal is a
// few milliseconds in all, never per point.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/merge.h"
#include "proc_core/core/graph_proc_thread.h"
#include "proc_core/core/tests/fake_host.h"
#include "platform/dispatcher.h"

using namespace kelo;
using kelo::testing::AddTestCurve;
using kelo::testing::TFakeHost;

namespace {

constexpr int kCurves = 1000;
constexpr int kPoints = 64;

void fill(TFakeHost& Host) {
  for (int i = 0; i < kCurves; ++i)
    AddTestCurve(Host.Main(), "C" + std::to_string(i), dom_Frequency, false, kPoints, 20, 20000, true,
                 [](double x) { return x; });
}

void BM_ThreadProtocol(benchmark::State& State) {
  TFakeHost host;
  fill(host);
  for (auto _ : State) {
    auto t = std::make_unique<TGraphProcThread>(&host);
    t->AddOperation(pk_WindowedPart);
    t->Start();
    t->WaitFor();
    platform::ProcessPendingCalls();
  }
  State.counters["curves"] = kCurves;
}
BENCHMARK(BM_ThreadProtocol)->Unit(benchmark::kMillisecond);

void BM_DirectLoop(benchmark::State& State) {
  TFakeHost host;
  fill(host);
  std::vector<std::unique_ptr<TCurveDataGraph>> dest;
  for (int i = 0; i < kCurves; ++i) dest.push_back(std::make_unique<TCurveDataGraph>(nullptr));
  for (auto _ : State) {
    for (int i = 0; i < kCurves; ++i) WindowedPartCurve(*host.Main().Left.GetCurve(i), *dest[static_cast<size_t>(i)]);
  }
  State.counters["curves"] = kCurves;
}
BENCHMARK(BM_DirectLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
