/*
 * Computes the spectra of one selected curve and shows them as a contour, in steps split between
 * the main thread and the worker. Preparing marks the source curve busy, finds or makes the result
 * page, puts an empty grid on it and copies that grid into FWork. The worker fills FWork from the
 * source and notes the x range and value ranges; applying hands FWork to the page and sets its
 * axes from them. While FPrepared is false, the worker and apply steps do nothing. Finishing drops
 * what is left of FWork and releases the source.
 */
#include "curves_window/window/decay_thread.h"

#include <algorithm>

#include "app/editor/graph_panel.h"
#include "app/names/names.h"
#include "app/names/result_adapt.h"
#include "app/names/result_curves_graph.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/release_arrays.h"
#include "curves_window/core/decay_spectrum.h"
#include "proc_core/core/graph_proc_thread.h"
#include "curves_window/window/wekgraph.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

// A contour graph as the result adaptation sees it.
class TResultContour : public IResultContour {
 public:
  explicit TResultContour(TQGraph_Contour& Graph) : g_(Graph) {}

  void GetXStep(TAxisStepRec& Step) const override { g_.GetXStep(Step); }
  void SetXStep(const TAxisStepRec& Step) override { g_.SetXStep(Step); }
  void SetXScaleType(int32_t ScaleType) override { g_.SetXScaleType(ScaleType); }
  void GetXRange(TRange& Range) const override { Range = g_.GetXRange(); }
  void SetXRange(const TRange& Range) override { g_.SetXRange(Range); }
  int32_t GetAxisUnitType(int32_t Axis) const override {
    // The level axis alone is asked with the body type; the other axes pass 0.
    return g_.GetAxisUnitType(Axis, Axis == ra_Z ? g_.GetZBodeType() : 0);
  }
  void SetAxisUnitType(int32_t Axis, int32_t UnitType) override { g_.SetAxisUnitType(Axis, UnitType); }
  void SetAxisLegendText(int32_t Axis, const std::string& Text) override { g_.SetAxisLegendText(Axis, Text); }
  void GetLegendFormat(int32_t Axis, TGraphLegendFormatRec& Format) const override {
    g_.GetLegendFormat(Axis, false, Format);
  }
  void SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Format) override {
    g_.SetLegendFormat(Axis, Format);
  }
  void GetYRange(TRange& Range) const override { Range = g_.GetYRange(); }
  void SetYRange(const TRange& Range) override { g_.SetYRange(Range); }
  void SetYAxisType(int32_t ScaleType) override { g_.SetYAxisType(ScaleType); }
  int32_t GetZBodeType() const override { return g_.GetZBodeType(); }
  void SetZBodeType(int32_t BodeType) override { g_.SetZBodeType(BodeType); }
  // The value range is recomputed from the new data (request bit 16).
  void ResetLevelRanges() override {}

 private:
  TQGraph_Contour& g_;
};

}  // namespace

TGraphContourProcThread::TGraphContourProcThread(TForm_WekGraph* Window)
    : TBaseProcThread(Window), FWindow(Window) {}

TGraphContourProcThread::~TGraphContourProcThread() = default;

void TGraphContourProcThread::SetDecaySpectrumParams(const TWekDecayParamRec& Rec) {
  FDecay = Rec;
  AddOperation(pk_DecaySpectrum);
}

void TGraphContourProcThread::SetAllOperations(uint32_t Operations, const TWekDecayParamRec& Rec) {
  FOperations = Operations;
  FDecay = Rec;
}

// False until collectSource has run, and also for a curve with no points in its process window.
bool TGraphContourProcThread::usable() const { return FSource != nullptr && FSourceInWindow; }

// ---------------------------------------------------------------- main-thread steps

void TGraphContourProcThread::collectSource() {
  // Set before the early returns, so a run looks for its source once even when there is none.
  FCollected = true;
  FDomains = 0;
  FSourcePanel = dynamic_cast<TPanel_Graph*>(FWindow->FindProcessingPanel(pk_Original));
  if (!FSourcePanel) return;
  FSource = FSourcePanel->GetSelectedCurve();
  if (!FSource) return;
  // Paired with EndProcess in RunFinished, which goes by FSource alone, so the pointer must stay
  // set until then.
  FSource->BeginProcess();
  const int32_t d = FSource->GetDomainType();
  // One bit per domain, for example 1 << 3 = 8 for domain 3; a domain outside 0 to 7 leaves the
  // set empty.
  if (d >= 0 && d < 8) FDomains = static_cast<uint8_t>(1u << d);
  FAnyComplex = FSource->IsComplex();
  FSourceInWindow = FSource->HasPointsInProcessWindow();
  FSourcePanel->GetCurvesGraph()->InvalidateLegend();
}

void TGraphContourProcThread::PrepareOperation(int32_t Op) {
  // Cleared first and set again at the very end, so an early return or an exception leaves the
  // later steps nothing to do.
  FPrepared = false;
  if (Op != pk_DecaySpectrum || Detached() || !FWindow) return;
  if (!FCollected) collectSource();
  if (!usable()) return;
  TQGraph_Curves& sourceGraph = *FSourcePanel->GetCurvesGraph();
  const int32_t domain = FSource->GetDomainType();
  TCurveScalingInfoRec info;
  FSource->GetScalingInfo(info);

  bool keepScaling = false;
  TCurveScalingRec kept;
  FResultPanel = dynamic_cast<TPanel_Contour*>(FWindow->FindProcessingPanel(pk_DecaySpectrum));
  if (FResultPanel) {
    TQGraph_Contour& g = *FResultPanel->GetContourGraph();
    if (g.HasData() && g.GetData().GetCount() > 0) {
      g.GetData().GetScaling(kept);
      keepScaling = true;
    }
    // The spectra of an earlier run go to the releasing thread.
    ReleaseListArrays(g.GetData());
    g.GetData().Clear();
    FResultPanel->RefreshGraph();
  } else {
    FResultPanel = dynamic_cast<TPanel_Contour*>(FWindow->AddPage(pk_DecaySpectrum));
    if (!FResultPanel) throw Exception("The page of the decay spectrum could not be made");
    TQGraph_Contour& g = *FResultPanel->GetContourGraph();
    TResultCurvesGraph source(sourceGraph);
    TResultContour result(g);
    int32_t request = 0;
    if (domain == dom_Frequency)
      g.AssignGraph(sourceGraph);
    else
      AdaptResultXAxis(pk_DecaySpectrum, FDomains, source, request, result);
    AdaptResultYAxisTime(pk_DecaySpectrum, result, request);
    AdaptResultLevelLegend(pk_DecaySpectrum, domain, source, result);
    // The levels follow the first data of a new page.
    request |= rr_Z;
    // Kept on the page, not in the thread: a range request this run cannot meet stays open for the
    // next run, which finds the page and skips this branch.
    FResultPanel->RangeFlags = static_cast<uint8_t>(request);
  }

  TQGraph_Contour& g = *FResultPanel->GetContourGraph();
  g.SetProcessWindowActive(false);
  TDataKindRec kind{info.Scaling.Domain, info.Scaling.LevelType, info.Scaling.LevelRef};
  bool complex = info.IsComplex;
  AdaptResultContourParams(pk_DecaySpectrum, domain, 0, complex, kind);
  // A negative curve count becomes 0 and gives an empty grid; RunOperation clamps the same way, so
  // its step total matches.
  TCurveDataListGraph& list = g.CreateDataGrid(0, std::max(FDecay.NumCurves, 0), complex, kind);
  // The old scaling survives, but its domain, level type and reference come from the new data,
  // which may be of another kind than what the page held.
  if (keepScaling) {
    kept.Domain = kind.Domain;
    kept.LevelType = kind.DBLevelType;
    kept.LevelRef = kind.Reference;
    list.SetScaling(kept);
  }
  for (int32_t i = 0; i < list.GetCount(); ++i) list.GetCurve(i)->ExtParams.YParamIndex = 4;
  list.SetTitle(FSource->GetLegend());
  list.AddHistory(FSource->History);
  FWindow->ShowProcessingStatus(pk_DecaySpectrum);
  // The worker fills a private twin; the page keeps its empty grid meanwhile.
  FWork = std::make_unique<TCurveDataListGraph>(nullptr);
  // Must follow the scaling, title and history above: the twin later replaces the page's contents,
  // so what it lacks now would be lost.
  FWork->Assign(list);
  FQuantity = BodeTypePart(g.GetZBodeType(), 1);
  FPrepared = true;
}

void TGraphContourProcThread::ApplyOperation(int32_t Op) {
  if (Op != pk_DecaySpectrum || !FPrepared || Detached() || !FResultPanel) return;
  TQGraph_Contour& g = *FResultPanel->GetContourGraph();
  // Handed over whole: the page takes the spectra, the twin its empty grid.
  g.GetData().TakeContents(*FWork);
  FWork.reset();
  // The value axis follows from the ranges the worker found.
  struct TForget {
    // FRanges belongs to the thread while the list lives on in the page, so the pointer is taken
    // back on leaving the step, also by an exception.
    TCurveDataListGraph& L;
    ~TForget() { L.SetKnownValueRanges(nullptr); }
  } forget{g.GetData()};
  g.GetData().SetKnownValueRanges(&FRanges);
  const TRange range = ResultXRange();
  // The worker starts from 0 to 0, so a run that finds no range fails Min < Max and leaves the
  // request open. Once it is met the flag is cleared, and later runs leave the x range as it is.
  if ((FResultPanel->RangeFlags & rr_X) != 0 && range.Min < range.Max) {
    g.SetXRange(range);
    FResultPanel->RangeFlags = static_cast<uint8_t>(FResultPanel->RangeFlags & ~rr_X);
  }
  g.DataChanged();
  FResultPanel->RefreshGraph();
  if (!g.GetData().HasValidCurve(false)) SetStatusText(SInvalidResultCurve);
}

void TGraphContourProcThread::RunFinished() {
  // What a stopped run made goes to the releasing thread.
  if (FWork) ReleaseListArrays(*FWork);
  FWork.reset();
  // The source exists until the window has waited for the thread, also when it detached it.
  if (FSource) {
    // Undoes the BeginProcess of collectSource even for a detached run; just the redraw of the
    // window's legend is skipped then.
    FSource->EndProcess();
    if (!Detached() && FSourcePanel) FSourcePanel->GetCurvesGraph()->InvalidateLegend();
  }
  FSource = nullptr;
  TBaseProcThread::RunFinished();
}

// ---------------------------------------------------------------- work (worker thread)

void TGraphContourProcThread::RunOperation(int32_t Op) {
  if (Op != pk_DecaySpectrum || !FPrepared || !FWork) return;
  const int32_t slices = std::max(FDecay.NumCurves, 0);
  const bool resample = FDecay.NumFrequencies > 0;
  // One step per slice, one more for resampling and another for smoothing, which counts only with
  // resampling: 12 slices with 64 frequencies and smoothing give 12 * 3 = 36 steps, with
  // NumFrequencies 0 just 12.
  SetStepsTotal(slices * (1 + (resample ? 1 : 0) + (resample && FDecay.Smoothed ? 1 : 0)));
  TRange out{0.0, 0.0};
  DecaySpectrumOfCurve(FDecay, *FSource, *FWork, out, [this](int32_t Steps, bool& Abort) { Progress(Steps, Abort); });
  SetResultXRange(out);
  FRanges.Compute(*FWork, FQuantity, true);
}

}  // namespace kelo
