/*
 * Runs the contour graph's processing operations on whole lists of curves. For each operation
 * PrepareOperation finds or makes the result page and copies its new grid into the private list
 * FWork, RunOperation fills that list through RunContourListOperation, and ApplyOperation swaps it
 * into the page; DiscardResults releases it when the operation fails. The source curves are held
 * from the first prepare step until RunFinished. During the calculation the page is touched only
 * through SyncStep, to set its x range.
 */
#include "graph_contour/docwin/contour_proc_thread.h"

#include <algorithm>
#include <cmath>

#include "app/names/names.h"
#include "app/names/result_adapt.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/normalise.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/formula_calc.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/resampling.h"
#include "curvedata/processing/smoothing.h"
#include "proc_core/core/graph_proc_thread.h"
#include "proc_core/core/proc_records.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/formula/parser.h"
#include "foundation/math/numeric.h"
#include "graph_contour/core/contour_calcs.h"

namespace kelo {

const char* const SMirrorRangeOverlap = "Mirroring of 2D data. Range overlap";
const char* const SNoFormulaFor = "No formula to process for %s";

// The message must keep its %s: without it find returns npos and replace throws std::out_of_range
// instead of giving a text.
std::string NoFormulaFor(int32_t Kind) {
  std::string s = SNoFormulaFor;
  s.replace(s.find("%s"), 2, ProcessingKindName(Kind));
  return s;
}

namespace {

constexpr const char* SNoValues = "There are no values to process";

int32_t curvesOf(const TCurveDataListBase& L) { return L.GetCount(); }

// The first curve's processing range (its whole range without a window).
bool sourceRange(const TCurveDataListGraph& Source, TRange& Range) {
  // The count is tested first because an empty list has no curve 0. Range may be read only after a
  // true result.
  return Source.GetCount() > 0 && Source.GetCurve(0)->GetProcessRange(Range);
}

// HasXRange makes the range count: fifthOfUpper and syncXRange leave XRange alone while it is
// false.
void storeRange(const TRange& R, TContourWorkResult& Out) {
  Out.XRange = R;
  Out.HasXRange = true;
}

// Cuts the range to be shown, not the data: an upper end of 10 becomes 2 before rounding up, and
// the lower end stays.
void fifthOfUpper(TContourWorkResult& Out) {
  if (Out.HasXRange) Out.XRange.Max = CeilSignificant(Out.XRange.Max * 0.2);
}

// Time data to a spectrum (complex or real transform).
void timeToFreq(const TFourierParamRec& P, const TCurveDataListGraph& Source, TCurveDataListGraph& Result,
                const TProcessProgressEvent& Cb, TContourWorkResult& Out) {
  TRange r;
  if (Source.IsComplex())
    FourierListForwardComplex(P, Source, Result, r, Cb);
  else
    FourierListTimeToFreq(P, Source, Result, r, Cb);
  // Reached only when the transform has returned. If it throws, no range is stored and the page's
  // x axis stays as it is.
  storeRange(r, Out);
}

// ---------------------------------------------------------------- mirroring

// A twin on the list's abscissa (its own when the list has none).
std::unique_ptr<TCurveDataGraph> twinOf(const TCurveDataGraph& C, const TCurveDataListGraph& List) {
  const bool shared = C.IsAbscissaSharedWith(List.SharedAbscissa);
  auto t = C.Clone(!shared, List.Owner);
  // A twin marked as shared relies on the abscissa of List, so it has to end up in that same list,
  // as mirror() sees to.
  if (shared) t->Abscissa.Shared = true;
  return t;
}

void setParam(TCurveDataGraph& C, double V) {
  C.SetParamValue(V);
  C.StoreParamValue();
}

// Gives the curves twins at mirrored parameter values. Values on one side of zero are negated
// (mode 1). Angles of both signs within -90 .. 90 are reflected about the nearer of -90 and 90
// (mode 2). Other values of both signs would overlap their own mirror image and are refused. An
// empty source or an empty window leaves without an error.
void mirror(const TCurveDataListGraph& Source, TCurveDataListGraph& Result, TBaseProcThread& Thread) {
  if (Source.GetCount() == 0) return;
  Thread.SetStepsTotal(curvesOf(Source));
  WindowedPartList(Source, Result, Thread.ProgressEvent());
  const int32_t n = Result.GetCount();
  if (n == 0) return;
  const TCurveDataGraph& first = *Result.GetCurve(0);
  TRange y{first.GetParamValue(), first.GetParamValue()};
  for (int32_t i = 1; i < n; ++i) {
    const double v = Result.GetCurve(i)->GetParamValue();
    y.Min = std::min(y.Min, v);
    y.Max = std::max(y.Max, v);
  }
  // Zero counts for both sides, so 0 .. 90 is one-sided. A range of -30 .. 60 is not and passes
  // only if the parameter is an angle; -30 .. 120 is refused even then.
  const bool oneSided = (y.Min >= 0.0 && y.Max >= 0.0) || (y.Min <= 0.0 && y.Max <= 0.0);
  int32_t mode = oneSided ? 1 : 0;
  if (IsCurveParamAngle(first.ExtParams.YParamIndex, first.ExtParams.CoordSystem) && !oneSided &&
      -90.0 <= y.Min && y.Min < 0.0 && 0.0 < y.Max && y.Max <= 90.0)
    mode = 2;
  if (mode == 0) throw Exception(SMirrorRangeOverlap);
  // A new total for the second pass, which reports a step for each curve, with or without a twin.
  Thread.SetStepsTotal(n);
  // The twins stay out of Result until all are made. The indices and n stay valid during the
  // loops, and an abort leaves no half-mirrored list.
  std::vector<std::unique_ptr<TCurveDataGraph>> twins;
  // Twins left by an abort (a curve's worth each) go back together.
  struct TDropTwins {
    std::vector<std::unique_ptr<TCurveDataGraph>>& Twins;
    // Also runs on the normal way out. By then the twins have been moved into Result and the
    // pointers left here are null, hence the test.
    ~TDropTwins() {
      TValueArrayBatch batch;
      for (auto& t : Twins)
        if (t) ReleaseCurveArrays(*t, batch);
      batch.Release();
    }
  } drop{twins};
  if (mode == 1) {
    // Runs backwards so that ascending values give ascending twins: 0, 10, 20 yields -20, -10. A
    // curve at zero is its own mirror image, and a twin would only double it.
    for (int32_t i = n - 1; i >= 0; --i) {
      const TCurveDataGraph& c = *Result.GetCurve(i);
      if (!EqualToSignificantDigits(3, c.GetParamValue(), 0.0)) {
        auto t = twinOf(c, Result);
        setParam(*t, -c.GetParamValue());
        twins.push_back(std::move(t));
      }
      Thread.StepDone();
    }
  } else {
    TRange r{0.0, 0.0};
    bool started = false;
    for (int32_t i = 0; i < n; ++i) {
      const TCurveDataGraph& c = *Result.GetCurve(i);
      const double v = c.GetParamValue();
      // Angles of 90 and -90 map onto themselves (180 - 90 = 90), so they get no twin.
      if (!EqualToSignificantDigits(3, std::fabs(v), 90.0)) {
        // The edge takes the sign of the angle: 30 becomes 180 - 30 = 150, and -30 becomes -180 +
        // 30 = -150. Zero counts as positive and becomes 180.
        const double edge = v < -0.001 ? -180.0 : 180.0;
        auto t = twinOf(c, Result);
        setParam(*t, edge - v);
        AccumulateRange(started, TRange{edge - v, edge - v}, r);
        started = true;
        twins.push_back(std::move(t));
      }
      Thread.StepDone();
    }
    // Twins on both sides leave the values split around zero, so everything moves up by 180.
    // Curves at -60, 0, 60 have twins at -120, 180, 120, a width of 300; after the shift they lie
    // at 120, 180, 240 and 60, 360, 300. Curves at -90 and 45 have the single twin 135 and stay
    // where they are.
    if (started && std::fabs(r.Min - r.Max) > 181.0 && r.Min < -0.001) {
      for (int32_t i = 0; i < n; ++i) setParam(*Result.GetCurve(i), Result.GetCurve(i)->GetParamValue() + 180.0);
      for (auto& t : twins) setParam(*t, t->GetParamValue() + 180.0);
    }
  }
  {
    TGlobalLockGuard lock;
    for (auto& t : twins) Result.Add(std::move(t));
  }
  Result.AddHistory(ProcessingKindName(pk_MirrorData) + " (Data mirrored)");
  Result.CheckCurves();
  Result.SetPeriodic(true);
}

// ---------------------------------------------------------------- normalization

void normalize(const TContourWorkParams& P, const TCurveDataListGraph& Source, TCurveDataListGraph& Result,
               TBaseProcThread& Thread) {
  const TWekNormParamRec& n = P.Norm;
  // Starts as an empty range. Both bounds are inclusive, so hi below lo means no points, and 10 ..
  // 19 means ten.
  int32_t lo = 0, hi = -1;
  if (Source.GetCount() == 0 || !Source.GetProcessIndexBounds(lo, hi) || hi < lo) throw Exception(SNoValues);
  const int32_t points = hi - lo + 1;
  const int32_t curves = std::min(Source.GetCount(), Result.GetCount());
  // The product is formed in 64 bits: 100000 points on 50000 curves make 5000000000, too much for
  // int32_t.
  CheckMemoryForPoints(int64_t{points} * curves);
  const bool complex = Source.GetCurve(0)->IsComplex();
  Result.AllocateAll(points, complex);
  // The space is reserved but holds no points yet, so a curve that the loop below skips stays
  // empty.
  for (int32_t i = 0; i < Result.GetCount(); ++i) Result.GetCurve(i)->Count = 0;

  std::unique_ptr<TCurveDataGraph> temp;
  TComplex globalMax;
  // Targets 1, 8 and 6 measure against something drawn from the whole list, so it is worked out
  // once before the loop: the cut at y = RefValue2, the envelope of the largest magnitudes, or the
  // one value where the magnitude peaks.
  if (n.Target == 1 || n.Target == 8) {
    temp = std::make_unique<TCurveDataGraph>(nullptr, 0, complex, std::string());
    if (n.Target == 1) {
      if (complex)
        CutAtYComplex(Source, *temp, n.RefValue2);
      else
        CutAtYReal(Source, *temp, n.RefValue2);
    } else {
      MaxMagnitudeEnvelope(Source, lo, hi, *temp);
    }
  } else if (n.Target == 6) {
    // Lies below every magnitude, so a list of zeros still sets globalMax. Of equal maxima the
    // first curve's wins.
    double best = -1.0;
    for (int32_t c = 0; c < Source.GetCount(); ++c) {
      const TCurveDataGraph& s = *Source.GetCurve(c);
      int32_t at = -1;
      // The bounds belong to the list, and a curve may be shorter. One without a maximum inside
      // them is passed over.
      if (!s.FindExtremum(lo, std::min(hi, s.Count - 1), at, ExtremumMax, bt_Mag) || at < 0) continue;
      const double m = s.GetScaledMagnitude(at);
      if (m > best) {
        best = m;
        s.GetDisplayValueAtX(bt_Ampl_Phase, true, s.GetX(at), false, globalMax);
      }
    }
  }
  // Has to come before the loop, since target 4 dereferences RefCurve. The pointer is null when
  // PrepareOperation found no section curve.
  if ((n.Target == 3 || n.Target == 4) && !P.RefCurve) throw Exception(SNormCurveNotAssigned);

  Thread.SetStepsTotal(curves);
  for (int32_t i = 0; i < curves; ++i) {
    const TCurveDataGraph& s = *Source.GetCurve(i);
    TCurveDataGraph& d = *Result.GetCurve(i);
    // With lo = 10 and hi = 99, a curve of 50 points is worked on from 10 to 49. One of 10 points
    // or fewer gives last < lo and is skipped, though its step still counts.
    const int32_t last = std::min(hi, s.Count - 1);
    if (last >= lo) {
      switch (n.Target) {
        case 0: NormalizeCurveAtX(s, d, lo, last, n.CalcType, n.Component, n.RefValue1); break;
        case 1:
        case 8: NormalizeCurveToCurve(s, temp.get(), d, lo, last, n.CalcType, n.Component); break;
        case 2: NormalizeCurveToValues(s, d, lo, last, n.CalcType, n.Component, n.RefValue1, n.RefValue2); break;
        case 3: NormalizeCurveToCurve(s, P.RefCurve, d, lo, last, n.CalcType, n.Component); break;
        case 4: NormalizeCurveToCurveAtParam(s, *P.RefCurve, d, lo, last, n.CalcType, n.Component); break;
        case 6: NormalizeCurveToRef(s, d, lo, last, n.CalcType, n.Component, globalMax); break;
        case 7: NormalizeCurveToMax(s, d, lo, last, n.CalcType, n.Component); break;
        default: break;
      }
    }
    Thread.StepDone();
  }
  Result.CheckCurves();
  std::string caption;
  FormatNormCaption(n.CalcType, n.Target, caption);
  Result.AddHistory(caption);
}

}  // namespace

// ---------------------------------------------------------------- the work table

void RunContourListOperation(int32_t Kind, const TContourWorkParams& P, const TCurveDataListGraph& Source,
                             TCurveDataListGraph& Result, TBaseProcThread& Thread, TContourWorkResult& Out) {
  // Each case announces its steps, fills Result and, where the x axis changes, leaves the new
  // range in Out. Errors leave as exceptions, and by then Result may be partly filled. A kind
  // without a case leaves Result as it came.
  const TProcessProgressEvent cb = Thread.ProgressEvent();
  const int32_t n = curvesOf(Source);
  const int32_t domain = Source.GetDomainType();
  const std::string kind = ProcessingKindName(Kind);
  if ((Kind == pk_CalcXAxis || Kind == pk_Normalization || Kind == pk_CalcYAxis) && n == 0)
    throw Exception(SNoValues);
  switch (Kind) {
    case pk_WindowedPart:
      Thread.SetStepsTotal(n);
      WindowedPartList(Source, Result, cb);
      break;

    case pk_CalcXAxis: {
      if (!P.ParserX) throw Exception(NoFormulaFor(Kind));
      Thread.SetStepsTotal(n);
      // A local object whose destructor writes the history line, so the line comes after the
      // calculation and also when the formula throws.
      struct THistory {
        TCurveDataListGraph& L;
        std::string Line;
        ~THistory() { L.AddHistory(Line); }
      } history{Result, kind + " - x-axis"};
      // The formula works in place on Result, so the windowed copy has to be there first.
      WindowedPartList(Source, Result, cb);
      CalcListXAxisByFormula("x", *P.ParserX, Result);
      break;
    }

    case pk_SmoothingResponse: {
      TWekFourierParamRec f;
      InitSmoothRespFourierParams(f);
      f.DoInverse = false;
      Thread.SetStepsTotal(n);
      // Only time data are transformed; everything else is taken to be a spectrum already and
      // keeps its x range.
      if (domain == dom_Time) {
        timeToFreq(ToFourierParamRec(f), Source, Result, cb, Out);
        // The phase must be continuous before it is resampled and smoothed: averaging 179 and -179
        // across a jump would give 0, not 180.
        ContinuousPhaseListInPlace(Result, {});
        Out.ApplyXRange = true;
      } else {
        ContinuousPhaseList(Source, Result, false, cb);
      }
      const TSamSmoRec samSmo = ToSamSmoRec(P.Proc.SamSmo);
      // A zero in Sam_N or Smo_Oct switches its step off. Resampling goes first, so the smoothing
      // works on the new points.
      if (samSmo.Sam_N > 0) {
        TResamplingRec r;
        MakeLogResampleParams(samSmo, r);
        ResampleListLog(r, Result, TRange{0.0, 0.0}, Thread.AbortEvent());
      }
      if (samSmo.Smo_Oct > 0.0) {
        TSmoothingRec s;
        MakeSmoothingParams(samSmo, s);
        SmoothList(s, Result, Thread.AbortEvent());
      }
      break;
    }

    case pk_FourierGeneral: {
      const TWekFourierParamRec& f = P.Proc.Fourier;
      Thread.SetStepsTotal(n);
      TRange r;
      if (f.DoInverse)
        FourierListInverseComplex(ToFourierParamRec(f), Source, Result, r, cb);
      else
        FourierListForwardComplex(ToFourierParamRec(f), Source, Result, r, cb);
      storeRange(r, Out);
      fifthOfUpper(Out);
      // Comes after the cut to a fifth because it copies the shortened upper end: 1000 becomes
      // 200, and the range is -200 .. 200.
      if (!f.DoInverse && f.FourierSpectrumForward == 1) Out.XRange.Min = -Out.XRange.Max;
      Out.ApplyXRange = true;
      break;
    }

    case pk_EnergyTimeCurve: {
      TWekFourierParamRec f;
      InitEtcFourierParams(f);
      Thread.SetStepsTotal(n);
      TRange r;
      if (domain == dom_Time) {
        if (Source.IsComplex()) throw Exception(SEtcRealTimeOnly);
        EtcListFromTime(ToFourierParamRec(f), Source, Result, r, cb);
      } else if (domain == dom_Frequency) {
        TRange s;
        // Spectra that reach below zero are refused. When no range can be found, the test lets the
        // source through to the calculation.
        if (sourceRange(Source, s) && s.Min < 0.0) throw Exception(SEtcPositiveSpectra);
        EtcListFromSpectrum(ToFourierParamRec(f), Source, Result, r, cb);
      } else {
        throw Exception(SDomainNotSpecified);
      }
      storeRange(r, Out);
      fifthOfUpper(Out);
      Out.ApplyXRange = true;
      break;
    }

    case pk_MinimumPhase: {
      TWekFourierParamRec f;
      InitMinPhaseFourierParams(f);
      Thread.SetStepsTotal(n);
      TRange r;
      if (domain == dom_Time) {
        HilbertListFromTime(ToFourierParamRec(f), Source, Result, r, cb);
        storeRange(r, Out);
      } else if (domain == dom_Frequency) {
        HilbertListFromSpectrum(ToFourierParamRec(f), Source, Result, r, cb);
      }
      // For a spectrum no range was stored, so syncXRange returns without touching the page
      // although this flag is set.
      Out.ApplyXRange = true;
      break;
    }

    case pk_GroupDelay:
    case pk_ContinuousPhase: {
      const bool phase = Kind == pk_ContinuousPhase;
      TWekFourierParamRec f;
      if (phase)
        InitContPhaseFourierParams(f);
      else
        InitGroupDelayFourierParams(f);
      if (domain == dom_Time) {
        // Time data take two passes over the curves, first the transform and then the phase or
        // delay in place. A spectrum needs only the second, so it announces n steps.
        Thread.SetStepsTotal(2 * n);
        timeToFreq(ToFourierParamRec(f), Source, Result, cb, Out);
        if (phase)
          ContinuousPhaseListInPlace(Result, cb);
        else
          GroupDelayListInPlace(Result, cb);
      } else {
        Thread.SetStepsTotal(n);
        if (phase)
          ContinuousPhaseList(Source, Result, false, cb);
        else
          GroupDelayList(Source, Result, cb);
      }
      Out.ApplyXRange = true;
      break;
    }

    case pk_CalcCurvesNToN:
      if (!P.ParserOrdi) throw Exception(NoFormulaFor(Kind));
      Thread.SetStepsTotal(n);
      CalcListByFormula(*P.ParserOrdi, P.FormulaOrdi.Kind, "x", Result, Source, "z", "y", cb);
      Result.CheckCurves();
      Result.AddHistory(kind);
      break;

    case pk_MirrorData: mirror(Source, Result, Thread); break;

    case pk_Normalization: normalize(P, Source, Result, Thread); break;

    case pk_FourierResponse: {
      TWekFourierParamRec f = FourierResponsePrefs();
      Thread.SetStepsTotal(n);
      TRange r;
      if (domain == dom_Time) {
        f.DoInverse = false;
        timeToFreq(ToFourierParamRec(f), Source, Result, cb, Out);
      } else if (domain == dom_Frequency) {
        f.DoInverse = true;
        TRange s;
        // A spectrum that starts at zero or above goes through the one-sided inverse. One with
        // negative frequencies, or without a known range, takes the complex inverse.
        if (sourceRange(Source, s) && s.Min >= 0.0)
          FourierListFreqToTime(ToFourierParamRec(f), Source, Result, r, cb);
        else
          FourierListInverseComplex(ToFourierParamRec(f), Source, Result, r, cb);
        storeRange(r, Out);
        fifthOfUpper(Out);
      }
      Out.ApplyXRange = true;
      break;
    }

    case pk_CalcYAxis: {
      if (!P.ParserY) throw Exception(NoFormulaFor(Kind));
      Thread.SetStepsTotal(n);
      struct THistory {
        TCurveDataListGraph& L;
        std::string Line;
        ~THistory() { L.AddHistory(Line); }
      } history{Result, kind + " - y-axis"};
      // The copy reports no progress, because the n steps announced belong to the formula, which
      // is given the thread itself.
      WindowedPartList(Source, Result, {});
      CalcParamValuesByFormula("y", *P.ParserY, Result, Thread);
      break;
    }

    case pk_Resampling: {
      // Two passes over the curves: the phase is made continuous first, since points interpolated
      // across a phase jump would be wrong.
      Thread.SetStepsTotal(2 * n);
      ContinuousPhaseList(Source, Result, false, cb);
      ResampleList(ToResamplingRec(P.Proc.Resampling), Result, TRange{0.0, 0.0}, cb);
      break;
    }

    case pk_Smoothing: {
      const TSmoothingRec s = ToSmoothingRec(P.Proc.Smoothing);
      // The parameters are checked before any curve is copied.
      CheckSmoothingParams(s);
      Thread.SetStepsTotal(2 * n);
      // Complex smoothing takes the values as they are; otherwise the phase has to be continuous
      // before it is averaged.
      if (s.DoComplex)
        WindowedPartList(Source, Result, cb);
      else
        ContinuousPhaseList(Source, Result, false, cb);
      SmoothList(s, Result, cb);
      break;
    }

    default: break;
  }
}

// Swaps the contents of two lists under the global lock without copying a curve. The lists keep
// their own Owner, so at the end each curve is pointed at the owner of the list it has moved to. A
// new data field of the list has to be swapped here too, or it would stay behind with the other
// curves.
void ExchangeContourData(TCurveDataListGraph& A, TCurveDataListGraph& B) {
  TGlobalLockGuard lock;
  {
    TObjList<TCurveDataGraph> t(std::move(A.Curves));
    A.Curves = std::move(B.Curves);
    B.Curves = std::move(t);
  }
  std::swap(A.SharedAbscissa, B.SharedAbscissa);
  std::swap(A.OriginInfo, B.OriginInfo);
  std::swap(A.Created, B.Created);
  std::swap(A.ExtraText, B.ExtraText);
  std::swap(A.Title, B.Title);
  std::swap(A.History, B.History);
  std::swap(A.YUnit, B.YUnit);
  std::swap(A.YScaling, B.YScaling);
  std::swap(A.Periodic, B.Periodic);
  std::swap(A.YMin, B.YMin);
  std::swap(A.YMax, B.YMax);
  std::swap(A.YBelowZero, B.YBelowZero);
  for (TCurveDataListGraph* l : {&A, &B})
    for (TCurveDataGraph* c : l->Curves) c->Owner = l->Owner;
}

// ---------------------------------------------------------------- the threads on curve lists

TContourListThread::TContourListThread(IProcThreadHost* Owner, int32_t XKind, int32_t OwnKind)
    : TBaseProcThread(Owner), FXKind(XKind), FOwnKind(OwnKind) {}

TContourListThread::~TContourListThread() = default;

// Takes over the parser and requests its operation in one go, so neither is set without the other.
void TContourListThread::SetOwnFormula(std::unique_ptr<TNumParser> Parser) {
  FParserOwn = std::move(Parser);
  AddOperation(FOwnKind);
}

// Unlike SetOwnFormula this adds no operation: Operations must already contain the own kind if
// OwnParser is to be used.
void TContourListThread::SetAllOperations(uint32_t Operations, const TWekProcParamRec& Proc,
                                          const TWekFormulaParamOrdiRec& Formula,
                                          std::unique_ptr<TNumParser> OrdinateParser,
                                          std::unique_ptr<TNumParser> OwnParser,
                                          std::unique_ptr<TNumParser> XAxisParser, const TWekNormParamRec& Norm) {
  SetCommonRecords(Operations, Proc, Formula, std::move(OrdinateParser), std::move(XAxisParser), Norm);
  FParserOwn = std::move(OwnParser);
}

// Lends the parsers as raw pointers, valid until TParserRelease frees them. ParserY and RefCurve
// are not set here; RunOperation adds them.
TContourWorkParams TContourListThread::WorkParams() const {
  TContourWorkParams p;
  p.Proc = FProcParams;
  p.Norm = FNormParams;
  p.FormulaOrdi = FFormulaOrdi;
  p.ParserX = FParserX.get();
  p.ParserOrdi = FParserOrdi.get();
  return p;
}

// Frees the parser that the ended operation used, also when it ended with an exception. Other
// parsers stay for operations still to come, and a kind without a formula frees nothing.
TContourListThread::TParserRelease::~TParserRelease() {
  if (Op == Thread.FXKind) Thread.FParserX.reset();
  if (Op == pk_CalcCurvesNToN) Thread.FParserOrdi.reset();
  if (Op == Thread.FOwnKind) Thread.FParserOwn.reset();
}

// ---------------------------------------------------------------- the contour thread

TContourProcThread::TContourProcThread(IContourProcHost* Owner)
    : TContourListThread(Owner, pk_CalcXAxis, pk_CalcYAxis) {}

TContourProcThread::~TContourProcThread() {
  // The run reads the members below: stop it before they go.
  Terminate();
  WaitFor();
}

void TContourProcThread::SetYAxisFormula(std::unique_ptr<TNumParser> Parser) { SetOwnFormula(std::move(Parser)); }

// Clears what the previous operation left, takes the source, and sets up the result page and
// FWork. Each early return leaves FSourceValid false, or FWork null, and the run and apply steps
// test both before they do anything.
void TContourProcThread::PrepareOperation(int32_t Op) {
  FResultPage = nullptr;
  FWork.reset();
  FRefCurve.reset();
  FSourceValid = false;
  if (Detached()) return;
  // Done once in a run, however many operations it has, so that each BeginProcess is matched by
  // the one EndProcess in RunFinished. The flag is set even if no page is found, so the search is
  // not repeated.
  if (!FSourceTaken) {
    FSourceTaken = true;
    FSourcePage = host()->FindContourPage(pk_Original);
    FSource = FSourcePage ? &FSourcePage->Data() : nullptr;
    // The source stays as it is while the run reads it.
    if (FSource)
      for (TCurveDataGraph* c : FSource->Curves) c->BeginProcess();
  }
  if (!FSource) return;
  TCurveScalingInfoRec info;
  if (FSource->GetCount() > 0) FSource->GetScalingInfo(info);
  const int32_t domain = info.Scaling.Domain;
  // Collects one bit for each domain met during the run: domain 3 sets the value 8. The bounds
  // keep the shift within the eight bits of FDomains.
  if (domain >= 0 && domain < 8) FDomains = static_cast<uint8_t>(FDomains | (1u << domain));
  FSourceValid = FSource->GetCount() > 0 && FSource->AreCurvesValid(true) && FSource->HasPointsInProcessWindow();
  FAnyInWindow = FSourceValid;
  if (!FSourceValid) return;
  if (Op == pk_Normalization) ValidateNormParams(true, info.IsComplex, FNormParams.Component, FNormParams.Target);

  TCurveScalingRec buffer;
  InitCurveLevelRec(buffer);
  bool keepScaling = false;
  FResultPage = host()->FindContourPage(Op);
  if (FResultPage) {
    // The scaling is read before the page is cleared, as it comes from the data. An existing page
    // keeps its scaling this way, while a new one takes the source's settings, adapted to the
    // operation.
    if (FResultPage->HasData() && FResultPage->Data().GetCount() > 0) {
      FResultPage->Data().GetScaling(buffer);
      keepScaling = true;
    }
    FResultPage->ClearDataKeepCurves();
  } else {
    FResultPage = host()->AddContourPage(Op);
    // Cannot happen short of running out of resources: the run ends with a message.
    if (!FResultPage) throw Exception("The page of " + ProcessingKindName(Op) + " could not be made");
    FResultPage->CopyContourSettings(*FSourcePage);
    int32_t request = 0;
    AdaptResultXAxis(Op, FDomains, FSourcePage->ResultContour(), request, FResultPage->ResultContour());
    AdaptResultContourYAxis(Op, FSourcePage->ResultContour(), FResultPage->ResultContour(), request);
    AdaptResultContourZAxis(Op, domain, FNormParams.CalcType, request, FResultPage->ResultContour(),
                            FSourcePage->ResultContour());
    // Notes which ranges the page still needs. syncXRange acts only while rr_X is set and then
    // clears it, so a later run leaves the page's x range alone.
    FResultPage->RangeFlags() = static_cast<uint8_t>(request);
  }
  FResultPage->SetProcessWindowOff();

  bool complex = info.IsComplex;
  TDataKindRec dk{info.Scaling.Domain, info.Scaling.LevelType, info.Scaling.LevelRef};
  // Both values start as the source's and are adapted to what the operation yields, so this has to
  // come before the grid is made from them.
  AdaptResultContourParams(Op, domain, FNormParams.CalcType, complex, dk);
  TCurveDataListGraph& result = FResultPage->CreateDataGrid(0, FSource->GetCount(), complex, dk);
  {
    TGlobalLockGuard lock;
    if (keepScaling) {
      // The kept scaling still gets the domain, level type and reference of the new data; for
      // pk_CalcCurvesNToN these come from the formula's settings.
      const TDataKindRec from = Op == pk_CalcCurvesNToN ? FFormulaOrdi.DataKind : dk;
      buffer.Domain = from.Domain;
      buffer.LevelType = from.DBLevelType;
      buffer.LevelRef = from.Reference;
      result.SetScaling(buffer);
    } else if (Op == pk_CalcCurvesNToN) {
      result.SetDomainLevel(FFormulaOrdi.DataKind);
    }
    AdaptResultCurvesCopy(Op, *FSource, result);
    result.SetTitle(FSource->GetTitle());
    result.AddHistory(FSource->History);
  }
  // Target 3 takes section curve 0 and target 4 takes section curve 1. The run works on a clone,
  // so it does not depend on the page's own curve.
  if (Op == pk_Normalization && (FNormParams.Target == 3 || FNormParams.Target == 4))
    if (const TCurveDataGraph* ref =
            FSourcePage->SectionCurve(FNormParams.Target == 3 ? 0 : 1, FNormParams.RefCurveStamp))
      FRefCurve = ref->Clone(true, nullptr);
  // The calculation fills this copy, and the page's list waits unchanged until ApplyOperation
  // swaps the two.
  FWork = std::make_unique<TCurveDataListGraph>(result.Owner);
  FWork->Assign(result);
  host()->ShowProcessingStatus(Op);
}

void TContourProcThread::RunOperation(int32_t Op) {
  // The parsers belong to this run alone and go when their operation is done.
  TParserRelease release{*this, Op};
  if (!FSourceValid || !FWork || !FSource) return;
  TContourWorkParams p = WorkParams();
  p.ParserY = FParserOwn.get();
  p.RefCurve = FRefCurve.get();
  TContourWorkResult out;
  struct THandRange {
    TContourProcThread& T;
    TContourWorkResult& R;
    // The x range goes to the page also when the work failed after finding it.
    ~THandRange() {
      // Nothing may leave a destructor: an exception here while the failed work's own is still
      // under way would end the program.
      try {
        if (R.ApplyXRange) T.syncXRange(R);
      } catch (...) {
      }
    }
  } hand{*this, out};
  RunContourListOperation(Op, p, *FSource, *FWork, *this, out);
}

void TContourProcThread::syncXRange(const TContourWorkResult& R) {
  const TRange range = R.XRange;
  if (!R.HasXRange) return;
  // The state is tested inside the step, because the thread may have been detached since the range
  // was found. The range itself is captured by value.
  SyncStep([this, range] {
    if (Detached() || !FSourceValid || !FResultPage) return;
    // Written as a negated comparison so that NaN is turned away too; Min >= Max would be false
    // for it and let it through.
    if ((FResultPage->RangeFlags() & rr_X) == 0 || !(range.Min < range.Max)) return;
    FResultPage->SetXRange(range);
    FResultPage->RangeFlags() = static_cast<uint8_t>(FResultPage->RangeFlags() & ~rr_X);
  });
}

void TContourProcThread::ApplyOperation(int32_t) {
  // Moved into a local first, so the list is freed on every way out and FWork is empty for the
  // next operation.
  std::unique_ptr<TCurveDataListGraph> work = std::move(FWork);
  FRefCurve.reset();
  if (Detached() || !FSourceValid || !FResultPage || !work) return;
  // After this, work holds what the page had before, and that is what gets released below.
  ExchangeContourData(FResultPage->Data(), *work);
  FResultPage->ApplyData(FSourcePage->IsYPeriodic());
  // The page's former data (hundreds of curves) go without holding up the window.
  ReleaseListArrays(*work);
  if (!FResultPage->Data().HasValidCurve(false)) SetStatusText(SInvalidResultCurve);
}

void TContourProcThread::DiscardResults(int32_t) {
  // The failed operation's page keeps what the prepare step put there; the
  // half-made list goes without holding up the stop.
  if (FWork) ReleaseListArrays(*FWork);
  FWork.reset();
  FRefCurve.reset();
}

void TContourProcThread::RunFinished() {
  // The source exists until the window has waited for the thread, also when it detached it.
  if (FSource)
    for (TCurveDataGraph* c : FSource->Curves) c->EndProcess();
  // Dropped once the curves are let go, so a second call could not end their processing twice.
  FSource = nullptr;
  TBaseProcThread::RunFinished();
}

}  // namespace kelo
