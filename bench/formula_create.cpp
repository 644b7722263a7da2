// A 1000 x 1000 contour made from the example formula by the contour creation
// thread (descriptor read back, grid built, one evaluation per sample, rows
// handed over under the lock), beside muparser evaluating the same expression
// over the same grid in its bulk mode on one thread (a row of the grid per
// Eval). Goal: the creation within 1.5 x muparser's time (ratio).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/create_contour_thread.h"
#include "proc_core/core/tests/fake_host.h"
#include "foundation/formula/parser.h"
#include "foundation/math/numeric.h"
#include "platform/dispatcher.h"

#ifdef KELO_HAVE_MUPARSER
#include "bench/bench_timing.h"
#include "bench/muparser_bulk.h"
#endif

using namespace kelo;

namespace {

constexpr int kN = 1000;
constexpr const char* kFormula = "(x*y)^2 + x*y + 1";

class TTarget : public IContourCreateTarget {
 public:
  TCurveUserParamRec Rec;
  TCurveDataListGraph List{nullptr};
  const TCurveUserParamRec& CreationRecord() const override { return Rec; }
  void SetCreationRecord(const TCurveUserParamRec& R) override { Rec = R; }
  TCurveDataListGraph& ContourData() override { return List; }
  TCurveDataListGraph& NewGrid(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    List.Clear();
    List.CreateCurves(Points, Curves, Kind, Complex, 0, 0);
    return List;
  }
  void ContourCreated() override {}
};

// Forwards to a target the benchmark keeps (the thread owns its target).
class TForward : public IContourCreateTarget {
 public:
  explicit TForward(TTarget& T) : T_(T) {}
  const TCurveUserParamRec& CreationRecord() const override { return T_.CreationRecord(); }
  void SetCreationRecord(const TCurveUserParamRec& R) override { T_.SetCreationRecord(R); }
  TCurveDataListGraph& ContourData() override { return T_.ContourData(); }
  TCurveDataListGraph& NewGrid(int32_t P, int32_t C, bool X, const TDataKindRec& K) override {
    return T_.NewGrid(P, C, X, K);
  }
  void ContourCreated() override {}

 private:
  TTarget& T_;
};

// The creation record of the example contour.
void ExampleRecord(TTarget& Target) {
  TWekCreateContourObject d;
  d.Formula = kFormula;
  d.XRange = {0.0, 1.0};
  d.YRange = {0.0, 1.0};
  d.NumPoints = kN;
  d.NumPointsY = kN;
  d.StoreToRecord(Target.Rec);
}

// One creation by its thread, handed over.
void CreateOnce(testing::TFakeHost& Host, TTarget& Target) {
  auto t = std::make_unique<TThreadCreateContour>(&Host, std::make_unique<TForward>(Target));
  t->Start();
  t->WaitFor();
  platform::ProcessPendingCalls();
}

void BM_CreateContour(benchmark::State& State) {
  testing::TFakeHost host;
  TTarget target;
  ExampleRecord(target);
  for (auto _ : State) CreateOnce(host, target);
  if (target.List.GetCount() != kN || target.List.GetCurve(kN - 1)->Count != kN) State.SkipWithError("grid not made");
  State.counters["points"] = double(kN) * kN;
}
BENCHMARK(BM_CreateContour)->Unit(benchmark::kMillisecond)->UseRealTime();


// The evaluation alone, as the thread's worker loop runs it (no grid, no thread).
void BM_KeloGrid(benchmark::State& State) {
  std::unique_ptr<TNumParser> p = ParseFormulaWith("x, y", kFormula);
  TConstTerm* y = p->FindConstant("y");
  std::vector<double> xs(kN);
  std::vector<TComplex> row(kN);
  for (int i = 0; i < kN; ++i) xs[size_t(i)] = ScaleSampleValue(0, i, kN, 0.1, 0.0, 0.0, 1.0);
  const TFormulaColumn x{p->FindConstant("x"), xs.data(), nullptr};
  double sum = 0.0;
  for (auto _ : State) {
    for (int j = 0; j < kN; ++j) {
      y->Value = {ScaleSampleValue(0, j, kN, 0.1, 0.0, 0.0, 1.0), 0.0};
      p->EvaluateMany({&x, 1}, kN, row.data());
      sum += row[size_t(kN - 1)].Re;
    }
  }
  benchmark::DoNotOptimize(sum);
  State.counters["points"] = double(kN) * kN;
}
BENCHMARK(BM_KeloGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fresh grid of 1000 curves alone (allocation and first touch of its memory).
void BM_GridOnly(benchmark::State& State) {
  TCurveDataListGraph l(nullptr);
  for (auto _ : State) {
    l.Clear();
    l.CreateCurves(kN, kN, {}, false, 0, 0);
  }
}
BENCHMARK(BM_GridOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KELO_HAVE_MUPARSER
// The grid row by row through muparser's bulk mode.
double MuParserGrid(kelo::bench::MuBulk& P) {
  for (int i = 0; i < kN; ++i) P.Var(0)[size_t(i)] = ScaleSampleValue(0, i, kN, 0.1, 0.0, 0.0, 1.0);
  double sum = 0.0;
  for (int j = 0; j < kN; ++j) {
    std::fill(P.Var(1).begin(), P.Var(1).end(), ScaleSampleValue(0, j, kN, 0.1, 0.0, 0.0, 1.0));
    sum += P.Run()[size_t(kN - 1)];
  }
  return sum;
}

void BM_MuParserGrid(benchmark::State& State) {
  kelo::bench::MuBulk p({"x", "y"}, kFormula, kN);
  double sum = 0.0;
  for (auto _ : State) sum += MuParserGrid(p);
  benchmark::DoNotOptimize(sum);
  State.counters["points"] = double(kN) * kN;
}
BENCHMARK(BM_MuParserGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole creation (its thread, the grid, the hand-over) against muparser's
// grid, alternately, medians of 7 (wall time: the creation runs on a thread of
// its own). Goal: ratio <= 1.5.
void BM_CreateOverMuParser(benchmark::State& State) {
  testing::TFakeHost host;
  TTarget target;
  ExampleRecord(target);
  kelo::bench::MuBulk p({"x", "y"}, kFormula, kN);
  std::pair<double, double> t;
  for (auto _ : State)
    t = kelo::bench::Alternate([&] { CreateOnce(host, target); }, [&] { benchmark::DoNotOptimize(MuParserGrid(p)); }, 7,
                               kelo::bench::WallSeconds);
  State.counters["create_ms"] = t.first * 1e3;
  State.counters["muparser_ms"] = t.second * 1e3;
  State.counters["ratio"] = t.first / t.second;
  State.counters["goal"] = 1.5;
}
BENCHMARK(BM_CreateOverMuParser)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
