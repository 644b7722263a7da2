/*
 * Turns one curve into a family of spectra, one for the part of its impulse response behind each
 * edge position. The data moves through a private time curve: the source is copied or transformed
 * into it, the user's window crops it, and the decay engine fills the caller's list from it. Phase
 * unwrapping, resampling and smoothing then work on that list in place, provided the record asks
 * for a usable frequency grid. The source itself is not changed.
 */
#include "curves_window/core/decay_spectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/prefs/procparams.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/resampling.h"
#include "curvedata/processing/resampling_params.h"
#include "curvedata/processing/smoothing.h"
#include "foundation/core/utils.h"

namespace kelo {

// An edge kind above 2 becomes 1, so a record with kind 3 does not survive the trip there and
// back. Neither does a soft flag other than 0 or 1: it returns as 1.
TProcWinRec ToProcWinRec(const TDecayProcessWindow& W) {
  TProcWinRec r;
  r.Active = W.Active;
  r.Kind = W.EdgeKind <= 2 ? W.EdgeKind : 1;
  r.LowerA = W.A1;
  r.LowerB = W.A2;
  r.UpperA = W.A3;
  r.UpperB = W.A4;
  r.LowerSoft = W.S1 != 0;
  r.UpperSoft = W.S2 != 0;
  r.OnlyPhase = W.Further;
  return r;
}

TDecayProcessWindow ToDecayProcessWindow(const TProcWinRec& W) {
  TDecayProcessWindow r;
  r.Active = W.Active;
  r.EdgeKind = W.Kind;
  r.A1 = W.LowerA;
  r.A2 = W.LowerB;
  r.A3 = W.UpperA;
  r.A4 = W.UpperB;
  r.S1 = W.LowerSoft ? 1 : 0;
  r.S2 = W.UpperSoft ? 1 : 0;
  r.Further = W.OnlyPhase;
  return r;
}

// Works in two passes because Init empties the curve: the weighted points are gathered first and
// added again afterwards. If none lies between the edges, the curve ends up empty.
void ApplyWindowAndCrop(const TProcWinRec& Window, TCurveDataGraph& Curve) {
  if (!Window.Active) return;
  // A side whose edges the window kind does not use stays infinite and crops nothing. Taking min
  // and max accepts the two edges of a side in either order.
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  if (ProcWinRecIsActiveKind(Window)) lo = std::min(Window.LowerA, Window.LowerB);
  if (ProcWinRecIsWindowKind(Window)) hi = std::max(Window.UpperA, Window.UpperB);
  struct TPt {
    double X, Re, Im;
  };
  std::vector<TPt> kept;
  // ProcessWindowWeight works from the window set on the curve, so Window is put there for the
  // loop and the former one restored before the weighted values are stored.
  const TProcWinRec saved = Curve.ProcessWindow;
  Curve.SetProcessWindow(Window);
  const int32_t n = Curve.GetPointCount();
  kept.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double x = Curve.GetX(i);
    if (x < lo || x > hi) continue;
    TComplex v;
    Curve.GetPoint(i, v);
    // A phase-only window leaves the magnitudes alone: the values stay as they are.
    const double w = Window.OnlyPhase ? 1.0 : Curve.ProcessWindowWeight(x, 1.0);
    kept.push_back({Curve.GetRawX(i), v.Re * w, v.Im * w});
  }
  Curve.SetProcessWindow(saved);
  const bool complex = Curve.IsComplex();
  Curve.Init(static_cast<int32_t>(kept.size()), complex ? 1 : 0);
  for (const TPt& p : kept) Curve.AddPoint(p.X, p.Re, complex ? p.Im : 0.0);
  Curve.UpdateXRange();
}

double DecayRangeOctaves(const TRange& R) {
  if (R.Min > 0.0 && R.Max > 0.0) return std::log2(R.Max / R.Min);
  if (R.Max < 0.0 && R.Min < 0.0) return std::log2(R.Min / R.Max);
  return 0.0;
}

namespace {

// The stored axis type of the frequency axis as a resampling kind; the
// negative logarithmic type (chosen for a negative range) resamples
// logarithmically as well.
int32_t resamplingKindOf(int32_t AxisType) {
  switch (AxisType) {
    case st_LogPos:
    case st_LogNeg: return rat_Log;
    case st_ArSinh: return rat_ArSinh;
    default: return rat_Linear;
  }
}

int32_t scaleOfKind(int32_t Kind, const TRange& R) {
  if (Kind == rat_Log) return R.Max < 0.0 ? st_LogNeg : st_LogPos;
  return Kind == rat_ArSinh ? st_ArSinh : st_Linear;
}

}  // namespace

void DecaySpectrumOfCurve(const TWekDecayParamRec& Rec, const TCurveDataGraph& Source, TCurveDataListBase& Result,
                          TRange& OutRange, const TProcessProgressEvent& Callback) {
  TWekFourierParamRec wf;
  InitFourierParams(wf);
  const TFourierParamRec fourier = ToFourierParamRec(wf);
  // Steps that count nothing but still answer an abort.
  const TProcessProgressEvent quiet = [&Callback](int32_t, bool& Abort) {
    if (Callback) Callback(0, Abort);
  };
  TCurveDataGraph impulse(nullptr);
  impulse.SetLegend(Source.GetLegend());
  if (Source.GetDomainType() == dom_Time) {
    WindowedPartCurve(Source, impulse);
  } else {
    TRange range;
    Source.GetProcessXRange(range);
    TRange timeRange;
    // A range reaching below 0 is a two-sided spectrum and needs the complex inverse; one starting
    // exactly at 0 still counts as one-sided.
    if (range.Min >= 0.0)
      FourierCurveFreqToTime(fourier, Source, impulse, timeRange, quiet);
    else
      FourierCurveInverseComplex(fourier, Source, impulse, timeRange, quiet);
  }
  impulse.SetDomainType(dom_Time);
  impulse.XUnit = ut_Time;
  ApplyWindowAndCrop(ToProcWinRec(Rec.Window), impulse);

  TDecaySpectrumParamRec decay;
  decay.RaiseTime = Rec.RaiseTime;
  decay.NumCurves = Rec.NumCurves;
  decay.InvertYAxis = Rec.InvertYAxis;
  DecaySpectrumToList(decay, fourier, impulse, OutRange, Result, Callback);

  const int32_t kind = resamplingKindOf(Rec.FreqAxisType);
  const TRange range = Rec.FreqRange;
  // Without a usable grid the spectra stay as transformed, and OutRange keeps what the decay
  // engine set.
  if (Rec.NumFrequencies <= 0 || !IsRangeValidForScale(range, scaleOfKind(kind, range))) return;
  // Has to come before resampling: halfway between wrapped phases of 179 and -179 degrees lies 0,
  // while the continuous pair 179 and 181 gives 180.
  ContinuousPhaseListInPlace(Result, quiet);
  TResamplingRec r{};
  r.AbscType = kind;
  r.NumPoints_Lin = r.NumPoints_Log = r.NumPoints_Lig = Rec.NumFrequencies;
  switch (kind) {
    case rat_Log: ResampleListLog(r, Result, range, Callback); break;
    case rat_ArSinh: ResampleListArSinh(r, Result, range, Callback); break;
    default: ResampleListLinear(r, Result, range, Callback); break;
  }
  if (Rec.Smoothed) {
    TSmoothingRec s;
    s.SmoothingType = kind == rat_Log ? smt_Log : smt_Linear;
    s.Log_Oct = 3.0;
    const double octaves = DecayRangeOctaves(range);
    // The mean width of a third of an octave across the range: 100 to 1600 spans 4 octaves, so
    // 1500 / 12 = 125.
    s.Lin_Band = octaves > 0.0 ? (range.Max - range.Min) / (3.0 * octaves) : 0.0;
    s.DoComplex = false;
    // Without octaves there is no linear width to smooth with: the spectra stay unsmoothed.
    if (s.SmoothingType == smt_Log || s.Lin_Band > 0.0) SmoothList(s, Result, Callback);
  }
  OutRange = range;
}

}  // namespace kelo
