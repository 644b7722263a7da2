/*
 * Runs the processings of a curves window. For each operation the main thread finds or creates
 * result curves, the worker computes into detached twins, and the main thread then moves the
 * twins' points into the results. FResults and FWork are filled in the same order, and the run
 * methods rely on it when they pair sources, twins and results by index. The sources are collected
 * once and stay marked as in process until RunFinished, while DiscardResults deletes the results
 * an operation left unfinished. The range flags of a result page tell which axis ranges are still
 * to be recomputed.
 */
#include "proc_core/core/graph_proc_thread.h"

#include <algorithm>
#include <cmath>

#include "app/names/names.h"
#include "app/names/result_adapt.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/normalise.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/combine.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/formula_calc.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/resampling.h"
#include "curvedata/processing/smoothing.h"
#include "curvedata/processing/statistics.h"
#include "proc_core/core/proc_records.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/core/global.h"
#include "foundation/formula/parser.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"

namespace kelo {

// The index is the slot number and also the number of the bit in FTrend.Flags that asks for the
// curve. prepareTrend and runTrend address the mean as 0 and the deviation as 1, so the order is
// fixed.
const std::array<const char*, TrendSlotCount> TrendSlotNames = {"Mean value", "Std deviation", "Minimum", "Maximum",
                                                                "Close to mean"};

const char* const SCurveInProcess = "Cannot continue. This curve is processed at the moment: ";
const char* const SDomainNotSpecified =
    "For this type of processings the Domain of the original curve needs to be specified. Please see "
    "Scaling/x-axis.";
const char* const SInvalidResultCurve = "Invalid curve encountered (probably less than 2 data points)";
const char* const STwoCurvesForComplex =
    "For making complex curves there should be at least two original curves available.";
const char* const SComplexForScalar = "For making scalar curves at leat one complex curve is needed.";
const char* const STwoCurvesForSplicing =
    "For splicing curves there should be at least two original curves available.";
const char* const SEtcRealTimeOnly = "ETC processing only possible for real time response data";
const char* const SEtcPositiveSpectra = "ETC processing only possible for positive spectra.";
const char* const STrendDeviationNeedsTwo =
    "Trend Analysis: the standard deviation needs at least two curves; with one curve none was made.";
const char* const SRatio = "Ratio";

namespace {

constexpr const char* SNoValues = "There are no values to process";

// How a prepare finds its page: 0 per curve (x and value axes adapted), 1 n->1
// (no adaptation, every range recomputed), 2 combined results (value axes only).
enum : int32_t { pv_PerCurve = 0, pv_NTo1 = 1, pv_Combined = 2 };

// Decides how findResultPage sets up the axes of a new page. Operations not listed make one result
// per source and get both their x axis and their value axes adapted.
int32_t variantOf(int32_t Op) {
  switch (Op) {
    case pk_CalcCurvesNTo1: return pv_NTo1;
    case pk_CombiningCurves:
    case pk_MakeComplex:
    case pk_MakeScalar:
    case pk_TrendAnalysis:
    case pk_Splicing: return pv_Combined;
    default: return pv_PerCurve;
  }
}

void appendLines(const std::string& Text, std::string& Into) { AppendTextLine(Text, Into); }

std::vector<const TCurveDataGraph*> constList(const std::vector<TCurveDataGraph*>& L) {
  return {L.begin(), L.end()};
}

// The merged abscissae of long curves take hundreds of megabytes (their room
// is that of all points): freed on the releasing thread, also when a stop passes.
struct TReleaseMerged {
  TZahlVector& V;
  ~TReleaseMerged() {
    // A destructor that runs during unwinding must not throw, so a failed hand-over is swallowed
    // here.
    try {
      ReleaseInBackground(std::move(V), V.capacity() * sizeof(double));
    } catch (...) {
    }
  }
};

TDataKindRec dataKindOf(const TCurveDataGraph& C) {
  TDataKindRec dk;
  C.GetDataKind(dk);
  return dk;
}

// Work curves of millions of points take the system a while to hand back:
// the releasing thread does it, so that neither a stop nor an apply step waits.
void releaseWork(std::vector<std::unique_ptr<TCurveDataGraph>>& Work) {
  // The arrays of all twins are gathered into one batch and released together; the curve objects
  // destroyed by the clear below have then already given them up.
  TValueArrayBatch batch;
  for (const auto& w : Work)
    if (w) ReleaseCurveArrays(*w, batch);
  batch.Release();
  Work.clear();
}

}  // namespace

bool IsCurveThreadOperation(int32_t Kind) {
  switch (Kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 12: case 13: case 15:
    case 17: case 18: case 19: case 21: case 22: case 23: case 24: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- work twins

namespace {

// Used in both directions: MakeWorkTwin gives the twin the result's texts, units and parameters,
// and TakeWorkResult brings back what the worker changed, such as history lines or a new legend. A
// field missing here would lose the worker's changes when the blocks are swapped.
void copyHeader(const TCurveDataGraph& From, TCurveDataGraph& To) {
  To.Scaling = From.Scaling;
  To.XUnit = From.XUnit;
  To.YUnit = From.YUnit;
  To.ExtParams = From.ExtParams;
  To.ParamValue = From.ParamValue;
  To.History = From.History;
  To.Info = From.Info;
  To.Legend = From.Legend;
  To.ProcessWindow = From.ProcessWindow;
  To.ProcSlot = From.ProcSlot;
}

}  // namespace

std::unique_ptr<TCurveDataGraph> MakeWorkTwin(const TCurveDataGraph& Result) {
  // The twin is created without an owning list, so the worker can fill it while the window goes on
  // using the result curve. It has the result's real or complex form, which most run methods set
  // anew with Init.
  auto w = std::make_unique<TCurveDataGraph>(nullptr, 0, Result.IsComplex(), std::string());
  copyHeader(Result, *w);
  w->Identifier = Result.Identifier;
  w->SourceId = Result.SourceId;
  w->SetContinuousPhase(Result.IsContinuousPhase());
  return w;
}

void TakeWorkResult(TCurveDataGraph& Result, TCurveDataGraph& Work) {
  // Readers of the result that take the same lock see either the old points or the new ones, never
  // a mix of new abscissae and old values.
  TGlobalLockGuard lock;
  // Two own blocks change hands; a curve sharing an abscissa is copied instead.
  if (Result.Abscissa.Shared || Work.Abscissa.Shared || Result.Values.Shared || Work.Values.Shared) {
    // Set again after the assignment, so that the result ends up with the legend the worker left
    // in the twin.
    const std::string legend = Work.Legend;
    Result.Assign(Work, true, false);
    Result.Legend = legend;
    return;
  }
  // Swapping exchanges the blocks without copying points, however long the curve is. Afterwards
  // the twin owns the result's former points, which ApplyOperation frees through releaseWork once
  // this lock is gone.
  std::swap(Result.Abscissa, Work.Abscissa);
  std::swap(Result.Values, Work.Values);
  std::swap(Result.Count, Work.Count);
  Result.XRange = Work.XRange;
  Result.ValueRange = Work.ValueRange;
  Result.CircularCompleted = Work.CircularCompleted;
  copyHeader(Work, Result);
  // Both curves now hold another abscissa than before, so both are told, not just the result.
  Result.AbscissaChanged();
  Work.AbscissaChanged();
  Result.Changed();
  // Not every engine keeps the cached ends of its destination.
  Result.UpdateXRange();
}

// ---------------------------------------------------------------- set-up

TGraphProcThread::TGraphProcThread(ICurvesProcHost* Owner) : TBaseProcThread(Owner) {}

TGraphProcThread::~TGraphProcThread() {
  // The run reads the members below: stop it before they go.
  Terminate();
  // Leaving this to the base destructor would be too late: by then the members and overrides of
  // this class are gone while the worker could still use them.
  WaitFor();
}

void TGraphProcThread::SetFormulaN1(std::unique_ptr<TNumParser> Parser, const TWekFormulaParamOrdiRec& Rec) {
  FParserN1 = std::move(Parser);
  FFormulaN1 = Rec;
  AddOperation(pk_CalcCurvesNTo1);
}

void TGraphProcThread::SetCombineParams(int32_t Operation, const TWekCombineParamRec& Rec) {
  FCombine = Rec;
  AddOperation(Operation);
}

void TGraphProcThread::SetSplicingParams(const TWekSplicingParamRec& Rec) {
  FSplicing = Rec;
  AddOperation(pk_Splicing);
}

void TGraphProcThread::SetTrendParams(const TWekTrendParamRec& Rec) {
  FTrend = Rec;
  // The curve closest to the mean is chosen by comparison with the mean curve's integral. Without
  // a mean curve runTrend has no such integral, so the request is dropped here and no slot is
  // prepared for it.
  if ((FTrend.Flags & tf_MeanValue) == 0) FTrend.Flags &= static_cast<uint8_t>(~tf_CloseToMean);
  AddOperation(pk_TrendAnalysis);
}

void TGraphProcThread::SetAllParams(uint32_t Operations, const TWekProcParamRec& Proc,
                                    const TWekFormulaParamOrdiRec& NToN, const TWekFormulaParamOrdiRec& NTo1,
                                    std::unique_ptr<TNumParser> ParserNToN, std::unique_ptr<TNumParser> ParserNTo1,
                                    std::unique_ptr<TNumParser> ParserX, const TWekTrendParamRec& Trend,
                                    const TWekNormParamRec& Norm, const TWekSplicingParamRec& Splicing,
                                    const TWekCombineParamRec& Combine) {
  // The operations and the shared records go to the base class in one call; what remains below are
  // the records that only this thread uses. Unlike the single setters, this method adds no
  // operation itself.
  SetCommonRecords(Operations, Proc, NToN, std::move(ParserNToN), std::move(ParserX), Norm);
  FFormulaN1 = NTo1;
  FParserN1 = std::move(ParserNTo1);
  FTrend = Trend;
  if ((FTrend.Flags & tf_MeanValue) == 0) FTrend.Flags &= static_cast<uint8_t>(~tf_CloseToMean);
  FSplicing = Splicing;
  FCombine = Combine;
}

// ---------------------------------------------------------------- prepare (main thread)

void TGraphProcThread::collectSources() {
  // Set before anything can return, so the sources are looked up once per thread, not once per
  // operation. All operations of a run therefore work on the same curves.
  FSourcesCollected = true;
  FSourcePage = host()->FindProcessingPage(pk_Original);
  if (!FSourcePage) return;
  FSourcePage->CollectCurves(FSources);
  for (TCurveDataGraph* s : FSources) {
    s->BeginProcess();
    const int32_t d = s->GetDomainType();
    // Collects the domains as bits: sources of domains 0 and 2 give 1 + 4 = 5. A domain outside 0
    // to 7 has no bit in the byte and is left out.
    if (d >= 0 && d < 8) FDomains = static_cast<uint8_t>(FDomains | (1u << d));
    FAnyComplex = FAnyComplex || s->IsComplex();
    FAnyInWindow = FAnyInWindow || s->HasPointsInProcessWindow();
  }
  FSourcePage->InvalidateLegend();
}

bool TGraphProcThread::findResultPage(int32_t Op, int32_t Variant) {
  FResultPage = host()->FindProcessingPage(Op);
  if (!FResultPage) {
    // Axes and range flags are set up for a new page only; a page that already exists keeps its
    // settings and any flags still pending.
    FResultPage = host()->AddProcessingPage(Op);
    if (!FResultPage) return false;
    FResultPage->AssignGraphFrom(*FSourcePage);
    int32_t request = 0;
    if (Variant == pv_NTo1) {
      // One result from many curves can lie in quite another range than its sources, so all three
      // ranges are requested and no axis is adapted.
      request = rr_X | rr_ZLeft | rr_ZRight;
    } else {
      if (Variant == pv_PerCurve)
        AdaptResultXAxis(Op, FDomains, FSourcePage->ResultGraph(), request, FResultPage->ResultGraph());
      AdaptResultCurvesZAxes(Op, FDomains, FNormParams.CalcType, request, FResultPage->ResultGraph(),
                             FSourcePage->ResultGraph(), FTrend.Flags);
      if (Variant == pv_Combined) request |= rr_X;
    }
    // Read later by ApplyOperation for the value axes and by SyncResultXRange for the x axis.
    FResultPage->RangeFlags() = static_cast<uint8_t>(request);
  }
  FResultPage->SetProcessWindowOff();
  return true;
}

void TGraphProcThread::takeFound(TCurveDataGraph* Found) {
  // Tested before the curve is emptied: a result that another run is still filling must not lose
  // its points. The exception ends this operation's preparation.
  if (Found->IsInProcess()) throw Exception(SCurveInProcess + Found->GetLegend());
  Found->Init(0, -1);
}

TCurveDataGraph* TGraphProcThread::newResult(const TCurveDataGraph& Source, const std::string& Name, int32_t Side) {
  TCurveDataGraph* r = FResultPage->NewCurve(Side, false, Name);
  if (!r) throw Exception("Out of memory");
  // The source's Id is the stamp under which the next run finds this curve with FindCurveByStamp,
  // so that it refills the curve instead of adding a second one.
  r->SourceId = Source.Id;
  r->Pen.Number = Source.Pen.Number;
  r->Pen.SolidLine = Source.Pen.SolidLine;
  r->Identifier = Source.Identifier;
  return r;
}

void TGraphProcThread::inherit(TCurveDataGraph& Result, const TCurveDataGraph& Source) {
  Result.SetDataKind(dataKindOf(Source));
  Result.ExtParams = Source.ExtParams;
  Result.UpdateParamValue();
  Result.History = Source.History;
  Result.Info = Source.Info;
  // Marks the result as busy until ApplyOperation or DiscardResults ends it. DiscardResults
  // recognises unfinished results by this mark.
  Result.BeginProcess();
}

void TGraphProcThread::addResult(TCurveDataGraph* Result) { FResults.push_back(Result); }

void TGraphProcThread::PrepareOperation(int32_t Op) {
  // Results, twins and slots belong to one operation and start empty each time; the sources are
  // kept for the whole run.
  FResults.clear();
  FWork.clear();
  FTrendSlots.clear();
  FResultPage = nullptr;
  if (Detached()) return;
  if (!FSourcesCollected) collectSources();
  if (FSources.empty() || !FSourcePage) return;
  if ((Op == pk_MakeComplex || Op == pk_Splicing) && FSources.size() < 2) {
    // Nothing to prepare; the work step reports it.
    host()->ShowProcessingStatus(Op);
    return;
  }
  if (!findResultPage(Op, variantOf(Op))) return;
  switch (Op) {
    case pk_CalcCurvesNTo1:
    case pk_CombiningCurves: prepareNTo1(Op); break;
    case pk_MakeComplex:
    case pk_Splicing: preparePairs(Op); break;
    case pk_MakeScalar: prepareScalar(Op); break;
    case pk_TrendAnalysis: prepareTrend(Op); break;
    default: preparePerCurve(Op); break;
  }
  if (Op == pk_Normalization && FNormParams.Target == 5) {
    // The reference curve is read by the work: it stays unchanged meanwhile.
    FRefCurve = FSourcePage->FindCurve(FNormParams.RefCurveStamp);
    if (FRefCurve) FRefCurve->BeginProcess();
  }
  // Made last, when data kinds, legends and parameters of the results are final, because each twin
  // copies them. Twin i belongs to result i.
  for (TCurveDataGraph* r : FResults) FWork.push_back(MakeWorkTwin(*r));
  host()->ShowProcessingStatus(Op);
}

void TGraphProcThread::preparePerCurve(int32_t Op) {
  if (Op == pk_Normalization) ValidateNormParams(false, FAnyComplex, FNormParams.Component, FNormParams.Target);
  const std::string kind = ProcessingKindName(Op);
  for (TCurveDataGraph* s : FSources) {
    TCurveDataGraph* r = FResultPage->FindCurveByStamp(0, -1, s->Id, 0);
    if (r)
      takeFound(r);
    else
      r = newResult(*s, s->GetLegend() + ", " + kind, s->AxisSide);
    inherit(*r, *s);
    addResult(r);
    // Comes after inherit, which would overwrite it with the source's kind. For a formula the kind
    // chosen with it replaces the inherited one before the adaptation.
    TDataKindRec dk = dataKindOf(*r);
    if (Op == pk_CalcCurvesNToN) dk = FFormulaOrdi.DataKind;
    AdaptResultDataKind(Op, s->GetDomainType(), FNormParams.CalcType, dk);
    r->SetDataKind(dk);
  }
}

void TGraphProcThread::prepareNTo1(int32_t Op) {
  const TCurveDataGraph& first = *FSources.front();
  // The first source whose stamp finds a result (by reference stamp).
  TCurveDataGraph* r = nullptr;
  // The result carries the Id of just one source. If it was made from A and B under A's Id and the
  // sources now come as B, A, the search fails for B and succeeds for A.
  for (const TCurveDataGraph* s : FSources)
    if ((r = FResultPage->FindCurveByStamp(0, -1, s->Id, 0)) != nullptr) break;
  if (r) {
    takeFound(r);
  } else {
    r = newResult(first, ProcessingKindName(Op), 0);
    r->SetDataKind(dataKindOf(first));
  }
  r->BeginProcess();
  addResult(r);
  if (Op == pk_CalcCurvesNTo1) {
    r->SetDataKind(FFormulaN1.DataKind);
    followFormulaQuantity(*r);
  } else {
    TDataKindRec dk = dataKindOf(first);
    AdaptResultDataKind(Op, first.GetDomainType(), FNormParams.CalcType, dk);
    r->SetDataKind(dk);
  }
  // A reused result still has the lines of its last run, and they would pile up with each run. The
  // texts are therefore rebuilt from all sources.
  r->History.clear();
  r->Info.clear();
  for (const TCurveDataGraph* s : FSources) {
    appendLines(s->History, r->History);
    appendLines(s->Info, r->Info);
  }
}

// A formula's result is a quantity of its own: a ratio of like quantities is a plain
// number (dB re 1), not a pressure, and a product of pressures no pressure either. The
// result's unit and the page's left value axis follow its data kind; a result of the
// sources' own kind (their sum, mean or difference) keeps the sources' axis.
void TGraphProcThread::followFormulaQuantity(TCurveDataGraph& Result) {
  const TDataKindRec& kind = FFormulaN1.DataKind;
  const int32_t unit = DataKindYUnitType(kind);
  TGraphLegendFormatRec format;
  // Starts from the format of the source page's left axis; when neither case below applies, it is
  // passed on unchanged and the result shares the sources' unit.
  FSourcePage->ResultGraph().GetLegendFormat(ra_ZLeft, format);
  double degree = 1.0;
  // The degree tells how the formula's value grows with the curves: for a quotient of two curves
  // it is 0, for their sum 1. It comes as a floating-point number, so zero is tested with a small
  // tolerance.
  if (unit == ut_SCI && FParserN1 && FormulaCurvesDegree(*FParserN1, constList(FSources), FFormulaN1.Kind, degree) &&
      std::fabs(degree) < 1e-6) {
    format.UnitType = ut_SCI;
    format.LegendText = SRatio;
  } else if (kind.DBLevelType != FSources.front()->Scaling.LevelType) {
    format.UnitType = unit;
    format.LegendText = UnitTypeName(unit);
  }
  FResultPage->ResultGraph().SetLegendFormat(ra_ZLeft, format);
  Result.YUnit = format.UnitType;
}

void TGraphProcThread::preparePairs(int32_t Op) {
  std::string caption;
  MakeComplexCaption(FCombine.MakeComplexMode, FCombine.MakeComplexConjugate, caption);
  // Sources pair up in their order: five sources give the pairs 0-1 and 2-3, and the fifth is left
  // out. Result p thus belongs to sources 2p and 2p + 1, which runMakeComplex and runSplicing
  // count on.
  for (size_t p = 0; p + 1 < FSources.size(); p += 2) {
    const TCurveDataGraph& a = *FSources[p];
    const TCurveDataGraph& b = *FSources[p + 1];
    // The stamp of either partner is enough to find the earlier result, so it is also reused when
    // the two sources have changed places.
    TCurveDataGraph* r = FResultPage->FindCurveByStamp(0, -1, a.Id, 0);
    if (!r) r = FResultPage->FindCurveByStamp(0, -1, b.Id, 0);
    if (r) {
      takeFound(r);
    } else {
      // A new splicing result starts without a name, because its legend needs the splice point,
      // which runSplicing determines; it sets the legend on the twin.
      const std::string name =
          Op == pk_MakeComplex ? a.GetLegend() + " + " + b.GetLegend() + ", " + caption : std::string();
      r = newResult(a, name, a.AxisSide);
    }
    inherit(*r, a);
    appendLines(b.History, r->History);
    appendLines(b.Info, r->Info);
    addResult(r);
  }
}

void TGraphProcThread::prepareScalar(int32_t) {
  for (TCurveDataGraph* s : FSources) {
    if (!s->IsComplex()) continue;
    // Each complex source adds two results, part 1 before part 2, and real sources add none. With
    // the sources real, complex, complex the results 0 and 1 belong to the second source and 2 and
    // 3 to the third. runMakeScalar skips real curves in the same way to stay in step.
    for (int32_t part = 1; part <= 2; ++part) {
      TCurveDataGraph* r = FResultPage->FindCurveByStamp(part, -1, s->Id, 0);
      if (r) {
        takeFound(r);
      } else {
        std::string caption;
        MakeScalarCaption(part, FCombine.MakeScalarMode, FCombine.MakeScalarConjugate, caption);
        r = newResult(*s, s->GetLegend() + ", " + caption, s->AxisSide);
        // Both parts come from one source, so the part number is appended to keep their
        // identifiers apart.
        r->Identifier = s->Identifier + std::to_string(part);
      }
      inherit(*r, *s);
      addResult(r);
    }
  }
}

void TGraphProcThread::prepareTrend(int32_t Op) {
  const TCurveDataGraph& first = *FSources.front();
  // A trend curve belongs to no single source, so it is stamped with the page's own graph id and
  // told apart by its slot.
  const int64_t id = FResultPage->GraphId();
  // One curve has no spread: its deviation curve would stay empty.
  FDeviationLeftOut = (FTrend.Flags & (1u << 1)) != 0 && FSources.size() < 2;
  for (int32_t slot = 0; slot < TrendSlotCount; ++slot) {
    TCurveDataGraph* r = FResultPage->FindCurveByStamp(0, 0, id, slot);
    // Bit number and slot number agree: flags of 3 ask for mean and deviation, but with a single
    // source only the mean is wanted.
    const bool wanted = (FTrend.Flags & (1u << slot)) != 0 && !(slot == 1 && FDeviationLeftOut);
    if (!wanted) {
      if (r) {
        // An unwanted curve left from an earlier run is removed, unless it is being processed;
        // then the whole operation is refused.
        if (r->IsInProcess()) throw Exception(SCurveInProcess + r->GetLegend());
        FResultPage->DeleteCurve(r);
      }
      continue;
    }
    if (r) {
      takeFound(r);
    } else {
      // The deviation goes to value axis side 1, the other trend curves to side 0.
      r = FResultPage->NewCurve(slot == 1 ? 1 : 0, false, ProcessingKindName(Op) + ", " + TrendSlotNames[slot]);
      if (!r) throw Exception("Out of memory");
      r->SourceId = id;
      r->ProcSlot = slot;
      TDataKindRec dk = dataKindOf(first);
      if (slot == 1) {
        // A spread is not a level like the curves themselves, so the deviation gets level type 0
        // and reference 1 instead of the first source's kind.
        dk.DBLevelType = 0;
        dk.Reference = 1.0;
      }
      r->SetDataKind(dk);
    }
    r->ExtParams = first.ExtParams;
    r->UpdateParamValue();
    r->History = first.History;
    r->Info = first.Info;
    r->BeginProcess();
    addResult(r);
    // Wanted slots only are listed, parallel to FResults. With flags for slots 0 and 3 the list is
    // 0, 3, and the second twin belongs to slot 3.
    FTrendSlots.push_back(slot);
  }
}

// ---------------------------------------------------------------- apply, error, end (main thread)

void TGraphProcThread::ApplyOperation(int32_t Op) {
  if (Detached() || FSources.empty() || !FResultPage) {
    // The twins are freed even when there is no page to show them on, for example after the window
    // has detached the thread.
    releaseWork(FWork);
    return;
  }
  for (size_t i = 0; i < FResults.size(); ++i) {
    if (i < FWork.size()) TakeWorkResult(*FResults[i], *FWork[i]);
    FResults[i]->EndProcess();
  }
  // The twins now hold the results' former points.
  releaseWork(FWork);
  // The reference curve was needed for this one operation; setting the pointer to null keeps
  // DiscardResults from ending its process a second time.
  if (FRefCurve) {
    FRefCurve->EndProcess();
    FRefCurve = nullptr;
  }
  // Just the value axes are passed on here. A pending x range is the business of SyncResultXRange,
  // which the work step calls where it has a range to offer.
  FResultPage->Refresh(FResultPage->RangeFlags() & (rr_ZLeft | rr_ZRight));
  if (!FResultPage->HasValidCurves()) SetStatusText(SInvalidResultCurve);
  if (Op == pk_TrendAnalysis && FDeviationLeftOut) SetStatusText(STrendDeviationNeedsTwo);
}

void TGraphProcThread::DiscardResults(int32_t) {
  releaseWork(FWork);
  if (FRefCurve) {
    FRefCurve->EndProcess();
    FRefCurve = nullptr;
  }
  if (Detached() || FSources.empty() || !FResultPage) return;
  for (auto it = FResults.rbegin(); it != FResults.rend(); ++it) {
    TCurveDataGraph* r = *it;
    // Results that ApplyOperation has already finished keep their points. The others are deleted,
    // including curves from an earlier run, because takeFound has emptied those.
    if (!r->IsInProcess()) continue;
    r->EndProcess();
    r->MarkedForDelete = true;
  }
  // Cleared before the deletion, so that no pointer to a deleted curve remains in the list.
  FResults.clear();
  FResultPage->DeleteMarkedCurves();
}

void TGraphProcThread::RunFinished() {
  // The sources exist until the window has waited for the thread, also when
  // it detached it.
  for (TCurveDataGraph* s : FSources) s->EndProcess();
  if (FSourcePage && !FSources.empty() && !Detached()) FSourcePage->InvalidateLegend();
  FSources.clear();
  TBaseProcThread::RunFinished();
}

void TGraphProcThread::SyncResultXRange() {
  // The range is read here in the worker and captured by value, so the step on the main thread
  // does not touch the thread's running totals.
  const TRange range = ResultXRange();
  SyncStep([this, range] {
    if (Detached() || FSources.empty() || !FResultPage) return;
    if ((FResultPage->RangeFlags() & rr_X) == 0 || !(range.Min < range.Max)) return;
    FResultPage->SetXRange(range);
    // The request is used up once a proper range is set; later calls leave the axis alone until it
    // is flagged again. An empty or reversed range keeps the request pending.
    FResultPage->RangeFlags() = static_cast<uint8_t>(FResultPage->RangeFlags() & ~rr_X);
  });
}

// ---------------------------------------------------------------- work (worker thread)

void TGraphProcThread::RunOperation(int32_t Op) {
  // The three operations of the first switch run even without results, because they raise their
  // own messages about missing or unsuitable sources. The rest have nothing to do then.
  const bool noResults = FResults.empty();
  if (FSources.empty()) return;
  switch (Op) {
    case pk_MakeComplex: runMakeComplex(); return;
    case pk_Splicing: runSplicing(); return;
    case pk_MakeScalar: runMakeScalar(); return;
    default: break;
  }
  if (noResults) return;
  switch (Op) {
    case pk_WindowedPart:
    case pk_CalcXAxis:
    case pk_CalcCurvesNToN: runPerCurve(Op); break;
    case pk_CalcCurvesNTo1: runNTo1(); break;
    case pk_CombiningCurves: runCombine(); break;
    case pk_SmoothingResponse: runSmoothingResponse(); break;
    case pk_FourierGeneral: runFourierGeneral(); break;
    case pk_EnergyTimeCurve: runEtc(); break;
    case pk_MinimumPhase: runMinPhase(); break;
    case pk_GroupDelay: runGroupDelay(false); break;
    case pk_ContinuousPhase: runGroupDelay(true); break;
    case pk_Normalization: runNormalization(); break;
    case pk_FourierResponse: runFourierResponse(); break;
    case pk_Resampling: runResampling(); break;
    case pk_Smoothing: runSmoothing(); break;
    case pk_TrendAnalysis: runTrend(); break;
    default: break;
  }
}

void TGraphProcThread::runPerCurve(int32_t Op) {
  // The parsers belong to this run alone and go when it is done with them.
  struct TDropParser {
    std::unique_ptr<TNumParser>& P;
    ~TDropParser() { P.reset(); }
  };
  const std::string kind = ProcessingKindName(Op);
  SetStepsTotal(static_cast<int32_t>(FSources.size()));
  if (Op == pk_WindowedPart) {
    for (size_t i = 0; i < FSources.size(); ++i) {
      WindowedPartCurve(*FSources[i], work(i));
      StepDone();
    }
  } else if (Op == pk_CalcXAxis) {
    // Declared before the null test and the loop, so the parser is dropped on success, error and
    // abort alike.
    const TDropParser drop{FParserX};
    if (!FParserX) throw Exception(SNoValues);
    for (size_t i = 0; i < FSources.size(); ++i) {
      // The twin first receives the source's windowed part and its x values are then replaced in
      // place, so the source itself stays unchanged.
      WindowedPartCurve(*FSources[i], work(i));
      CalcCurveXAxisByFormula("x", *FParserX, work(i));
      work(i).AddHistory(kind + " - x-axis");
      StepDone();
    }
  } else if (Op == pk_CalcCurvesNToN) {
    const TDropParser drop{FParserOrdi};
    if (!FParserOrdi) throw Exception(SNoValues);
    for (size_t i = 0; i < FSources.size(); ++i) {
      CalcCurveByFormula(*FParserOrdi, FFormulaOrdi.Kind, "x", "z", *FSources[i], work(i));
      work(i).UpdateXRange();
      work(i).AddHistory(kind);
      StepDone();
    }
  }
}

void TGraphProcThread::runNTo1() {
  struct TDropParser {
    std::unique_ptr<TNumParser>& P;
    ~TDropParser() { P.reset(); }
  } drop{FParserN1};
  if (!FParserN1) throw Exception(SNoValues);
  TZahlVector merged;
  MergeAbscissaValues(mm_Common, constList(FSources), merged);
  SetStepsTotal(static_cast<int32_t>(merged.size()));
  TCurveDataGraph& w = work(0);
  // Complex values need both a complex source and a formula of the complex kind; in every other
  // case the result is real, even when some sources are complex.
  const bool complex = FAnyComplex && FFormulaN1.Kind == bt_Complex;
  w.Init(static_cast<int32_t>(merged.size()), complex ? 1 : 0);
  if (complex)
    CalcCurvesToOneComplex(merged, constList(FSources), "x", w, *FParserN1, ProgressEvent());
  else
    CalcCurvesToOneReal(FFormulaN1.Kind, merged, constList(FSources), w, *FParserN1, "x", ProgressEvent());
  w.UpdateXRange();
  w.AddHistory(ProcessingKindName(pk_CalcCurvesNTo1));
}

void TGraphProcThread::runCombine() {
  TZahlVector merged;
  // Declared before the merge, so the abscissae are also handed to the releasing thread when the
  // calculation fails or is stopped.
  const TReleaseMerged release{merged};
  MergeAbscissaValues(FCombine.CombineMode, constList(FSources), merged);
  // The progress event is passed into the calculation, and the total is therefore the number of
  // merged abscissae, not of curves.
  SetStepsTotal(static_cast<int32_t>(merged.size()));
  TCurveDataGraph& w = work(0);
  w.Init(static_cast<int32_t>(merged.size()), FAnyComplex ? 1 : 0);
  if (!FAnyComplex)
    CalcMeanStdReal(merged, constList(FSources), &w, nullptr, ProgressEvent());
  else
    CalcMeanStdComplex(merged, constList(FSources), FCombine.PhaseConstraint, nullptr, &w, ProgressEvent());
  w.UpdateXRange();
  w.AddHistory(ProcessingKindName(pk_CombiningCurves));
}

void TGraphProcThread::runMakeComplex() {
  if (FSources.size() < 2) throw Exception(STwoCurvesForComplex);
  std::string caption;
  MakeComplexCaption(FCombine.MakeComplexMode, FCombine.MakeComplexConjugate, caption);
  SetStepsTotal(static_cast<int32_t>(FResults.size()));
  for (size_t p = 0; p < FResults.size(); ++p) {
    const TCurveDataGraph& a = *FSources[2 * p];
    const TCurveDataGraph& b = *FSources[2 * p + 1];
    TZahlVector merged;
    MergeAbscissaValuesOfTwo(mm_Common, a, b, merged);
    TCurveDataGraph& w = work(p);
    w.Init(static_cast<int32_t>(merged.size()), 1);
    MakeComplexCurve(FCombine.MakeComplexMode == 1, FCombine.MakeComplexConjugate, merged, w, b, a);
    w.UpdateXRange();
    w.AddHistory(caption);
    StepDone();
  }
}

void TGraphProcThread::resampleCurves(const std::vector<TCurveDataGraph*>& Curves, const TResamplingRec& Params,
                                      bool RangeJustified) {
  TRange range;
  double start = 0.0;
  if (RangeJustified) {
    // With a justified range all curves share one range and one logarithmic start, so their new
    // abscissae can agree. A common range without width leaves nothing to resample and ends the
    // operation.
    if (!GetListProcessRange(true, false, Curves, range) || !(range.Max > range.Min)) throw Exception(SNoValues);
    GetListLogStart(true, false, Curves, start);
  }
  for (TCurveDataGraph* c : Curves) {
    if (!RangeJustified) {
      // Without justification each curve keeps its own range. One that has none is skipped but
      // still counted, so the progress reaches its total.
      if (!c->GetProcessRange(range)) {
        StepDone();
        continue;
      }
      start = c->GetLowestPositiveAbscissa();
    }
    ResampleCurve(Params, *c, range, start, AbortEvent());
    StepDone();
  }
}

void TGraphProcThread::runSmoothingResponse() {
  const TSamSmoRec samSmo = ToSamSmoRec(FProcParams.SamSmo);
  auto logSamSmo = [&](const std::vector<TCurveDataGraph*>& Curves) {
    // Works in place on the twins, resampling before smoothing; either part is skipped when its
    // parameter is zero.
    if (Curves.empty()) return;
    if (samSmo.Sam_N > 0) {
      TResamplingRec r;
      MakeLogResampleParams(samSmo, r);
      resampleCurves(Curves, r, samSmo.Sam_RangeJustified);
    }
    if (samSmo.Smo_Oct > 0.0) {
      TSmoothingRec s;
      MakeSmoothingParams(samSmo, s);
      for (TCurveDataGraph* c : Curves) {
        SmoothCurve(s, *c, AbortEvent());
        StepDone();
      }
    }
  };
  // A pass hands its x range on also when it fails.
  struct THandRange {
    TGraphProcThread& T;
    ~THandRange() {
      // The hand-over can raise an abort itself. Thrown from a destructor during unwinding it
      // would end the program, so it is dropped and the original error goes on.
      try {
        T.SyncResultXRange();
      } catch (...) {
      }
    }
  };
  std::vector<TCurveDataGraph*> spectra, times;
  for (size_t i = 0; i < FSources.size(); ++i) {
    const int32_t d = FSources[i]->GetDomainType();
    if (d == dom_Frequency) spectra.push_back(&work(i));
    if (d == dom_Time) times.push_back(&work(i));
  }
  {
    const THandRange hand{*this};
    // Three steps per curve: the copy or transform, the resampling and the smoothing. Four spectra
    // give a total of 12.
    SetStepsTotal(static_cast<int32_t>(spectra.size()) * 3);
    for (size_t i = 0; i < FSources.size(); ++i)
      if (FSources[i]->GetDomainType() == dom_Frequency) {
        ContinuousPhaseCurveCopy(*FSources[i], work(i), false);
        StepDone();
      }
    logSamSmo(spectra);
  }
  {
    const THandRange hand{*this};
    SetStepsTotal(static_cast<int32_t>(times.size()) * 3);
    TWekFourierParamRec f;
    InitSmoothRespFourierParams(f);
    f.DoInverse = false;
    const TFourierParamRec params = ToFourierParamRec(f);
    for (size_t i = 0; i < FSources.size(); ++i) {
      const TCurveDataGraph& s = *FSources[i];
      if (s.GetDomainType() != dom_Time) continue;
      TCurveDataGraph& w = work(i);
      TRange r;
      if (s.IsComplex())
        FourierCurveForwardComplex(params, s, w, r, AbortEvent());
      else
        FourierCurveTimeToFreq(params, s, w, r, AbortEvent());
      w.ProcSlot = 1;
      ContinuousPhaseCurve(w);
      AccumulateXRange(r);
      StepDone();
    }
    // The twins of the time curves hold spectra by now, so the same logarithmic treatment fits
    // them as the first group.
    logSamSmo(times);
  }
}

void TGraphProcThread::runFourierGeneral() {
  SetStepsTotal(static_cast<int32_t>(FSources.size()));
  const TWekFourierParamRec& f = FProcParams.Fourier;
  const TFourierParamRec params = ToFourierParamRec(f);
  for (size_t i = 0; i < FSources.size(); ++i) {
    TRange r;
    if (f.DoInverse)
      FourierCurveInverseComplex(params, *FSources[i], work(i), r, AbortEvent());
    else
      FourierCurveForwardComplex(params, *FSources[i], work(i), r, AbortEvent());
    AccumulateXRange(r);
    StepDone();
  }
  if (HasResultXRange()) {
    TRange r = ResultXRange();
    // The x axis is to show the first fifth of the transformed range: a maximum of 10 becomes 2
    // before the rounding up. The points beyond it stay in the curves.
    r.Max = CeilSignificant(0.2 * r.Max);
    // For this kind of forward spectrum the shown range is made symmetric about zero, with the
    // shortened maximum mirrored to the negative side.
    if (!f.DoInverse && f.FourierSpectrumForward == 1) r.Min = -r.Max;
    SetResultXRange(r);
  }
  SyncResultXRange();
}

void TGraphProcThread::runEtc() {
  SetStepsTotal(static_cast<int32_t>(FSources.size()));
  TWekFourierParamRec f;
  InitEtcFourierParams(f);
  const TFourierParamRec params = ToFourierParamRec(f);
  for (size_t i = 0; i < FSources.size(); ++i) {
    const TCurveDataGraph& s = *FSources[i];
    TRange r;
    switch (s.GetDomainType()) {
      case dom_Time:
        if (s.IsComplex()) throw Exception(SEtcRealTimeOnly);
        EtcCurveFromTime(params, s, work(i), r, AbortEvent());
        break;
      case dom_Frequency: {
        TRange p;
        // A spectrum reaching below zero is refused. One without a process range passes this test
        // and is left to the calculation.
        if (s.GetProcessRange(p) && p.Min < 0.0) throw Exception(SEtcPositiveSpectra);
        EtcCurveFromSpectrum(params, s, work(i), r, AbortEvent());
        break;
      }
      default: throw Exception(SDomainNotSpecified);
    }
    AccumulateXRange(r);
    StepDone();
  }
  if (HasResultXRange()) {
    TRange r = ResultXRange();
    r.Max = CeilSignificant(0.2 * r.Max);
    SetResultXRange(r);
  }
  SyncResultXRange();
}

void TGraphProcThread::runMinPhase() {
  SetStepsTotal(static_cast<int32_t>(FSources.size()));
  TWekFourierParamRec f;
  InitMinPhaseFourierParams(f);
  const TFourierParamRec params = ToFourierParamRec(f);
  for (size_t i = 0; i < FSources.size(); ++i) {
    const TCurveDataGraph& s = *FSources[i];
    TRange r;
    if (s.GetDomainType() == dom_Time) {
      HilbertCurveFromTime(params, s, work(i), r, AbortEvent());
      // Time curves change their domain here and so bring a new x range. Spectra stay on their
      // frequency axis and add none, so with spectra alone no range is handed on.
      AccumulateXRange(r);
    } else if (s.GetDomainType() == dom_Frequency) {
      HilbertCurveFromSpectrum(params, s, work(i), r, AbortEvent());
    }
    StepDone();
  }
  if (HasResultXRange() && ResultXRange().Min < ResultXRange().Max) SyncResultXRange();
}

void TGraphProcThread::runGroupDelay(bool ContinuousPhase) {
  SetStepsTotal(static_cast<int32_t>(FSources.size()));
  TWekFourierParamRec f;
  if (ContinuousPhase)
    InitContPhaseFourierParams(f);
  else
    InitGroupDelayFourierParams(f);
  const TFourierParamRec params = ToFourierParamRec(f);
  for (size_t i = 0; i < FSources.size(); ++i) {
    const TCurveDataGraph& s = *FSources[i];
    TCurveDataGraph& w = work(i);
    if (s.GetDomainType() == dom_Time) {
      TRange r;
      if (s.IsComplex())
        FourierCurveForwardComplex(params, s, w, r, AbortEvent());
      else
        FourierCurveTimeToFreq(params, s, w, r, AbortEvent());
      // A time curve has been turned into a spectrum in the twin, so the phase step works there in
      // place; a source that needs no transform is read directly and written to the twin.
      if (ContinuousPhase)
        ContinuousPhaseCurve(w);
      else
        GroupDelayCurveInPlace(w);
      AccumulateXRange(r);
    } else if (ContinuousPhase) {
      ContinuousPhaseCurveCopy(s, w, false);
    } else {
      GroupDelayCurve(s, w);
    }
    StepDone();
  }
  SyncResultXRange();
}

void TGraphProcThread::runMakeScalar() {
  if (FResults.empty()) throw Exception(SComplexForScalar);
  SetStepsTotal(static_cast<int32_t>(FResults.size() / 2));
  size_t k = 0;
  for (const TCurveDataGraph* s : FSources) {
    if (!s->IsComplex()) continue;
    // Each complex source takes two twins, so the loop ends when no full pair is left.
    if (2 * k + 1 >= FWork.size()) break;
    TCurveDataGraph& first = work(2 * k);
    TCurveDataGraph& second = work(2 * k + 1);
    MakeScalarCurves(FCombine.MakeScalarMode == 1, FCombine.MakeScalarConjugate, *s, second, first);
    for (int32_t part = 1; part <= 2; ++part) {
      std::string caption;
      MakeScalarCaption(part, FCombine.MakeScalarMode, FCombine.MakeScalarConjugate, caption);
      (part == 1 ? first : second).AddHistory(caption);
    }
    ++k;
    StepDone();
  }
}

void TGraphProcThread::runNormalization() {
  SetStepsTotal(static_cast<int32_t>(FSources.size()));
  std::string caption;
  FormatNormCaption(FNormParams.CalcType, FNormParams.Target, caption);
  const TWekNormParamRec& n = FNormParams;
  for (size_t i = 0; i < FSources.size(); ++i) {
    const TCurveDataGraph& s = *FSources[i];
    int32_t first = 0, last = 0;
    // At least two points are needed. A curve with fewer is skipped with its twin left empty, and
    // the step is still counted.
    if (!s.GetProcessIndexBounds(first, last) || !(first < last)) {
      StepDone();
      continue;
    }
    TCurveDataGraph& w = work(i);
    // Both bounds belong to the range: first = 10 and last = 19 make 10 points.
    w.Init(last - first + 1, s.IsComplex() ? 1 : 0);
    switch (n.Target) {
      case 0: NormalizeCurveAtX(s, w, first, last, n.CalcType, n.Component, n.RefValue1); break;
      case 2: NormalizeCurveToValues(s, w, first, last, n.CalcType, n.Component, n.RefValue1, n.RefValue2); break;
      case 5: NormalizeCurveToCurve(s, FRefCurve, w, first, last, n.CalcType, n.Component); break;
      case 7: NormalizeCurveToMax(s, w, first, last, n.CalcType, n.Component); break;
      default: break;
    }
    w.UpdateXRange();
    w.AddHistory(caption);
    StepDone();
  }
}

void TGraphProcThread::runFourierResponse() {
  SetStepsTotal(static_cast<int32_t>(FSources.size()));
  TWekFourierParamRec f = FourierResponsePrefs();
  int32_t counter = 0;
  for (size_t i = 0; i < FSources.size(); ++i) {
    const TCurveDataGraph& s = *FSources[i];
    TCurveDataGraph& w = work(i);
    TRange r;
    bool done = true;
    if (s.GetDomainType() == dom_Time) {
      // The record f is shared by all curves and the direction differs from curve to curve, so it
      // is set before each conversion to params.
      f.DoInverse = false;
      const TFourierParamRec params = ToFourierParamRec(f);
      if (s.IsComplex())
        FourierCurveForwardComplex(params, s, w, r, AbortEvent());
      else
        FourierCurveTimeToFreq(params, s, w, r, AbortEvent());
      // Counts transforms to spectra down and those to time responses up. Three spectra and one
      // time curve end at 2, so time responses prevail and the x range is shortened below; a
      // balance of zero or less leaves it whole.
      --counter;
    } else if (s.GetDomainType() == dom_Frequency) {
      f.DoInverse = true;
      const TFourierParamRec params = ToFourierParamRec(f);
      TRange p;
      if (s.GetProcessRange(p) && p.Min < 0.0)
        FourierCurveInverseComplex(params, s, w, r, AbortEvent());
      else
        FourierCurveFreqToTime(params, s, w, r, AbortEvent());
      ++counter;
    } else {
      done = false;
    }
    // Curves of other domains are not transformed, so their untouched range must not enter the
    // total; they count as a step only.
    if (done) AccumulateXRange(r);
    StepDone();
  }
  if (counter > 0 && HasResultXRange()) {
    TRange r = ResultXRange();
    r.Max = CeilSignificant(0.2 * r.Max);
    SetResultXRange(r);
  }
  SyncResultXRange();
}

void TGraphProcThread::runResampling() {
  const size_t n = FSources.size();
  SetStepsTotal(static_cast<int32_t>(2 * n));
  std::vector<TCurveDataGraph*> curves;
  for (size_t i = 0; i < n; ++i) {
    // The first of two steps per curve. The copies have continuous phase before new points are
    // interpolated between the old ones, and the resampling then works on them in place.
    ContinuousPhaseCurveCopy(*FSources[i], work(i), false);
    curves.push_back(&work(i));
    StepDone();
  }
  const TResamplingRec params = ToResamplingRec(FProcParams.Resampling);
  resampleCurves(curves, params, params.RangeJustified);
}

void TGraphProcThread::runSmoothing() {
  const TSmoothingRec params = ToSmoothingRec(FProcParams.Smoothing);
  // Checked before the copies are made, so wrong parameters fail at once and not after long curves
  // have been copied.
  CheckSmoothingParams(params);
  int64_t points = 0;
  for (size_t i = 0; i < FSources.size(); ++i) {
    if (params.DoComplex)
      WindowedPartCurve(*FSources[i], work(i));
    else
      ContinuousPhaseCurveCopy(*FSources[i], work(i), false);
    points += work(i).Count;
  }
  // Smoothing reports through the progress event, and each curve adds one step of its own: two
  // curves of 1000 points give 2002. The sum is formed in 64 bits and capped, as the total is a
  // 32-bit number.
  SetStepsTotal(static_cast<int32_t>(std::min<int64_t>(points + static_cast<int64_t>(FSources.size()), INT32_MAX)));
  for (size_t i = 0; i < FSources.size(); ++i) {
    SmoothCurve(params, work(i), ProgressEvent());
    StepDone();
  }
}

void TGraphProcThread::runTrend() {
  TZahlVector merged;
  const TReleaseMerged release{merged};
  MergeAbscissaValues(FTrend.TrendReserved == 1 ? mm_Total : mm_Common, constList(FSources), merged);
  SetStepsTotal(static_cast<int32_t>(merged.size()));
  TCurveDataGraph* slots[TrendSlotCount] = {};
  // Turns the dense list of twins into an array by slot: slots 0 and 3 put twin 0 at index 0 and
  // twin 1 at index 3. Slots not asked for stay null.
  for (size_t i = 0; i < FTrendSlots.size() && i < FWork.size(); ++i) slots[FTrendSlots[i]] = &work(i);
  const int32_t n = static_cast<int32_t>(merged.size());
  for (TCurveDataGraph* c : slots)
    if (c) c->Init(n, FAnyComplex ? 1 : 0);
  if (slots[0] || slots[1]) {
    if (!FAnyComplex)
      CalcMeanStdReal(merged, constList(FSources), slots[0], slots[1], ProgressEvent());
    else
      CalcMeanStdComplex(merged, constList(FSources), true, slots[1], slots[0], ProgressEvent());
  }
  const TRange range{merged.front(), merged.back()};
  double meanIntegral = 0.0;
  if (slots[0]) {
    slots[0]->UpdateXRange();
    double width = 0.0;
    // The integral over the merged range is the measure by which the closest curve is found below.
    // It stays 0 without a mean curve, where no closest curve was requested.
    IntegrateCurveMagnitude(*slots[0], range, meanIntegral, width);
  }
  const TCurveDataGraph* closest = nullptr;
  const TCurveDataGraph* maximum = nullptr;
  const TCurveDataGraph* minimum = nullptr;
  SelectExtremeCurves(FTrend.Flags, range, constList(FSources), closest, maximum, minimum, meanIntegral);
  // Indexed like TrendSlotNames. The first two entries stay null because mean and deviation are
  // calculated, not picked from the sources.
  const TCurveDataGraph* picked[TrendSlotCount] = {nullptr, nullptr, minimum, maximum, closest};
  const std::string kind = ProcessingKindName(pk_TrendAnalysis);
  for (int32_t slot = 2; slot < TrendSlotCount; ++slot) {
    TCurveDataGraph* c = slots[slot];
    const TCurveDataGraph* s = picked[slot];
    if (!c || !s) continue;
    // Set on the twin and carried to the result when its points are taken, so the legend names the
    // source that was picked in this run.
    c->Legend = kind + ", " + TrendSlotNames[slot] + " (" + s->GetLegend() + ")";
    c->SetContinuousPhase(s->IsContinuousPhase());
    for (size_t m = 0; m < merged.size(); ++m) {
      // This loop can be long and reports no steps, so it has to look for a stop itself.
      PollAbortAt(static_cast<int64_t>(m));
      TComplex v;
      // The picked curve is read at the merged abscissae, so all trend curves share the same x
      // values even when the source was sampled differently.
      s->GetScaledValueAtX(true, false, merged[m], v);
      c->AddComplexPoint(v, merged[m]);
    }
  }
  for (int32_t slot = 0; slot < TrendSlotCount; ++slot)
    if (TCurveDataGraph* c = slots[slot]) {
      c->UpdateXRange();
      c->AddHistory(kind + ", " + TrendSlotNames[slot]);
    }
}

void TGraphProcThread::runSplicing() {
  if (FSources.size() < 2) throw Exception(STwoCurvesForSplicing);
  SetStepsTotal(static_cast<int32_t>(FResults.size()));
  std::string scaleName;
  GetScalingName(FSplicing.Equalizing, scaleName);
  for (size_t p = 0; p < FResults.size(); ++p) {
    // Splicing works on copies, because the phase may be changed and the two curves may trade
    // places; the sources must stay as they are.
    std::unique_ptr<TCurveDataGraph> first = FSources[2 * p]->Clone(true, nullptr);
    std::unique_ptr<TCurveDataGraph> second = FSources[2 * p + 1]->Clone(true, nullptr);
    TCurveDataGraph& w = work(p);
    const bool bothComplex = first->IsComplex() && second->IsComplex();
    // If only one of the two has continuous phase, both are converted, so that the phases join in
    // one form. The added history line records this.
    if (bothComplex && !(first->IsContinuousPhase() && second->IsContinuousPhase())) {
      ContinuousPhaseCurve(*first);
      ContinuousPhaseCurve(*second);
      w.AddHistory("Continuous phase");
    }
    double xsp = 0.0;
    switch (FSplicing.SplicingType) {
      case 0: xsp = FSplicing.SplicePoint; break;
      case 1:
        xsp = FSplicing.SplicePoint;
        // Only the two pointers change places, which reverses the roles of the curves at the same
        // splice point.
        std::swap(first, second);
        break;
      case 2:
        // The curve that ends earlier comes first and is used up to its end: with ends at 1000 and
        // 20000 the splice point is 1000.
        if (first->GetXMax() > second->GetXMax()) std::swap(first, second);
        xsp = first->GetXMax();
        break;
      default: break;
    }
    TZahlVector merged;
    MergeAbscissaValuesOfTwo(mm_Total, *first, *second, merged);
    if (!merged.empty()) {
      // A complex result needs two complex curves; a complex and a real curve give a real one.
      w.Init(static_cast<int32_t>(merged.size()), bothComplex ? 1 : 0);
      w.SetContinuousPhase(bothComplex);
      SpliceCurves(FSplicing.Equalizing, merged, *first, w, *second, xsp);
      w.UpdateXRange();
    }
    const std::string caption = "Splicing at " + FormatValueWithUnit(4, first->XUnit, xsp) + " (" + scaleName + ")";
    // Built after the possible swap, so the legend names the curves in the order in which they
    // were joined.
    w.Legend = first->GetLegend() + " + " + second->GetLegend() + ", " + caption;
    w.AddHistory(caption);
    StepDone();
  }
}

}  // namespace kelo
