/*
 * Creates a curve's points from a formula. The prepare step finds the curve by its stamp and marks
 * it in process, the worker evaluates the formula in batches into a detached twin, and the apply
 * step moves the points over and updates the page. FTarget and FWork carry the state between these
 * steps; while either is null, computing and applying do nothing. RunFinished takes the mark back.
 */
#include "proc_core/core/create_curve_thread.h"

#include <algorithm>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "proc_core/core/graph_proc_thread.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/formula/parser.h"

namespace kelo {

namespace {
// Progress is reported every this many points.
constexpr int32_t kReportEvery = 50;
}  // namespace

TThreadCreateCurve::TThreadCreateCurve(ICurvesProcHost* Owner, int64_t TargetStamp)
    : TThreadCreateBase(Owner), FStamp(TargetStamp) {}

TThreadCreateCurve::~TThreadCreateCurve() = default;

void TThreadCreateCurve::PrepareOperation(int32_t) {
  if (Detached()) return;
  FPage = host()->FindProcessingPage(0);
  FTarget = FPage ? FPage->FindCurve(FStamp) : nullptr;
  if (!FTarget) return;
  FTarget->BeginProcess();
  FDesc = TWekCreateCurveObject(FTarget);
  FWork = MakeWorkTwin(*FTarget);
}

void TThreadCreateCurve::Compute() {
  if (!FTarget || !FWork) return;
  TWekCreateCurveObject& d = FDesc;
  // The range check may switch the scale to another logarithmic variant, so it works on a local
  // copy and the descriptor keeps its entry.
  int32_t scale = d.XAxisType;
  CheckRangeForScale(d.XRange, scale, SXRangeNotForAxisType);
  const int32_t n = d.NumPoints;
  if (n < 1) throw Exception(SXRangeNotForAxisType);
  CheckMemoryForPoints(n);
  std::unique_ptr<TNumParser> parser = ParseFormulaWith("x", d.Formula);
  TConstTerm& x = Variable(*parser, "x");
  SetStepsTotal(n);
  FWork->Init(n, FTarget->IsComplex() ? 1 : 0);
  std::vector<double> xs;
  std::vector<TComplex> zs;
  // For n = 1200 the batches hold 512, 512 and 176 points.
  for (int32_t first = 0; first < n; first += static_cast<int32_t>(kEvaluateAtOnce)) {
    const int32_t m = std::min(n - first, static_cast<int32_t>(kEvaluateAtOnce));
    xs.resize(static_cast<size_t>(m));
    zs.resize(static_cast<size_t>(m));
    for (int32_t k = 0; k < m; ++k) xs[static_cast<size_t>(k)] = SampleValue(first + k, n, scale, d.XRange);
    const TFormulaColumn column{&x, xs.data(), nullptr};
    parser->EvaluateMany({&column, 1}, m, zs.data());
    for (int32_t k = 0; k < m; ++k) {
      const int32_t i = first + k;
      FWork->AddComplexPoint(zs[static_cast<size_t>(k)], xs[static_cast<size_t>(k)]);
      // Point 0 is reported alone and each later report covers 50 points: n = 120 reports 1, 50
      // and 50.
      if (i % kReportEvery == 0) StepDone(i == 0 ? 1 : kReportEvery);
    }
  }
  FWork->UpdateXRange();
}

void TThreadCreateCurve::ApplyOperation(int32_t) {
  if (Detached() || !FTarget || !FWork) return;
  TakeWorkResult(*FTarget, *FWork);
  FTarget->UpdateXRange();
  uint8_t& flags = FPage->RangeFlags();
  if (flags & 1) FPage->SetXRange(FDesc.XRange);
  int32_t refresh = 0;
  // A value axis is refreshed only when it is the curve's own side and its flag is set.
  if (FDesc.OrdinateSide == 0 && (flags & 4)) refresh = 4;
  if (FDesc.OrdinateSide == 1 && (flags & 8)) refresh = 8;
  FPage->Refresh(refresh);
}

void TThreadCreateCurve::RunFinished() {
  if (FTarget) {
    FTarget->EndProcess();
    if (!Detached() && FPage) FPage->InvalidateLegend();
  }
  TBaseProcThread::RunFinished();
}

}  // namespace kelo
