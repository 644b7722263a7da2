/*
 * Stores the state of a value axis per display type and computes automatic ranges from curves. A
 * range is kept in two parts, a linear range and the log ends next to zero, which are split on
 * writing and composed again on reading according to the axis type. Changes through SetRangeOf
 * first push the old parts into a history ring that UndoRangeOf turns back. Automatic scaling
 * measures the curves within the shown x range, adapts the log sign, rounds, and then stores
 * through the same SetRangeOf.
 */
#include "graph/axes/value_axis_model.h"

#include <algorithm>
#include <cmath>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "graph/range/axis_ratio.h"
#include "graph/range/range_rounding.h"
#include "graph/style/layout_settings.h"

namespace kelo {

namespace {

// The log history reuses the range list type, so the two log ends travel as a pair: Min carries
// NegMax and Max carries PosMin. It is not a range to display, and pairAsEnds must unpack it in
// the same order.
TRange endsAsPair(const TAxisLogEnds& E) { return TRange{E.NegMax, E.PosMin}; }
TAxisLogEnds pairAsEnds(const TRange& R) { return TAxisLogEnds{R.Min, R.Max}; }

}  // namespace

TValueAxisModel::TValueAxisModel() {
  Data.AxisTypes.fill(st_Linear);
}

int32_t TValueAxisModel::SetBodeType(int32_t B) {
  // Just the index moves. No range is copied, which is how each display type finds its own
  // settings again later.
  Data.DisplayType = idx(B);
  return GetAxisType();
}

int32_t TValueAxisModel::AxisTypeOf(int32_t B) const { return Data.AxisTypes[static_cast<size_t>(idx(B))]; }

TRange TValueAxisModel::ComposedRangeOf(int32_t B) const {
  const size_t b = static_cast<size_t>(idx(B));
  // Works on a copy of the log ends, so reading a range leaves the stored ends as they are.
  TAxisLogEnds ends = Data.LogEnds[b];
  UpdateLogEnds(Data.LinRanges[b], ends);
  TRange r{};
  ComposeAxisRange(Data.AxisTypes[b], Data.LinRanges[b], ends, r);
  return r;
}

void TValueAxisModel::PushRangeHistoryOf(int32_t B) {
  const size_t b = static_cast<size_t>(idx(B));
  TRangeList10& lin = Data.LinHistories[b];
  TRangeList10& log = Data.LogHistories[b];
  // Runs from the oldest entry down, so each slot is copied before it is overwritten; the last
  // entry drops out.
  for (size_t i = lin.size() - 1; i > 0; --i) {
    lin[i] = lin[i - 1];
    log[i] = log[i - 1];
  }
  // Brings the log ends in line with the linear range first, so that both halves of entry 0
  // describe the same state.
  UpdateLogEnds(Data.LinRanges[b], Data.LogEnds[b]);
  lin[0] = Data.LinRanges[b];
  log[0] = endsAsPair(Data.LogEnds[b]);
}

void TValueAxisModel::SetRangeOf(int32_t B, const TRange& R) {
  const size_t b = static_cast<size_t>(idx(B));
  const int32_t type = Data.AxisTypes[b];
  if (!IsRangeValidForScale(R, type)) return;
  // Without this test, setting the same range repeatedly would fill the history with equal entries
  // and undo would seem to do nothing.
  if (ComposedRangeOf(B) == R) return;
  // The push must come before the split, which overwrites the parts that are to be remembered.
  PushRangeHistoryOf(B);
  SplitAxisRange(type, R, Data.LinRanges[b], Data.LogEnds[b]);
}

bool TValueAxisModel::SetCurrentRange(const TRange& R) {
  const int32_t b = GetBodeType();
  // SetRangeOf makes the same two checks but reports nothing, so they are repeated here to give
  // the caller an answer.
  if (!IsRangeValidForScale(R, GetAxisType())) return false;
  if (ComposedRangeOf(b) == R) return false;
  SetRangeOf(b, R);
  return true;
}

TRange TValueAxisModel::GetRangeOf(int32_t B, const TValueAxisIsoContext* Iso) {
  const size_t b = static_cast<size_t>(idx(B));
  TRange r = ComposedRangeOf(B);
  TAxisIsoRec& iso = Data.Isos[b];
  // The plain range is used without a context, with the anchor off, or while the x axis has no
  // valid range to relate to.
  if (Iso == nullptr || iso.AnchorMode == iam_Off || !IsRangeValidForScale(Iso->XRange, Iso->XScaleType)) return r;
  const int32_t type = Data.AxisTypes[b];
  if (IsIsoRatioSet(Iso->XScaleType, type, iso)) {
    TRange out{};
    ComputeIsoRange(Iso->XScaleType, type, Iso->XRange, r, Iso->PlotSize, iso, out);
    // A ratio can ask for a range the axis type cannot show; the composed range is then returned
    // instead.
    if (IsRangeValidForScale(out, type)) return out;
    return r;
  }
  // Stores the ratio in the model, which is why this getter is not const. Later calls can then
  // derive the range from it.
  ComputeIsoRatio(Iso->XScaleType, type, Iso->XRange, r, Iso->PlotSize, iso);
  return r;
}

void TValueAxisModel::UndoRangeOf(int32_t B) {
  const size_t b = static_cast<size_t>(idx(B));
  TRangeList10& lin = Data.LinHistories[b];
  TRangeList10& log = Data.LogHistories[b];
  TRange r{};
  // The entry is composed with the present axis type, which may differ from the one in force when
  // it was pushed, so it is checked again before use.
  ComposeAxisRange(Data.AxisTypes[b], lin[0], pairAsEnds(log[0]), r);
  if (IsRangeValidForScale(r, Data.AxisTypes[b])) {
    Data.LinRanges[b] = lin[0];
    Data.LogEnds[b] = pairAsEnds(log[0]);
  }
  // Neighbour swaps carry entry 0 to the end and move the others up: A, B, C becomes B, C, A. This
  // happens for a refused entry too, so the next undo tries another one.
  for (size_t i = 0; i + 1 < lin.size(); ++i) {
    std::swap(lin[i], lin[i + 1]);
    std::swap(log[i], log[i + 1]);
  }
}

void TValueAxisModel::StoreCurrentRangeOf(int32_t B, TRange& Lin, TAxisLogEnds& LogEnds) {
  const size_t b = static_cast<size_t>(idx(B));
  // Besides copying the parts out, this refreshes the stored log ends.
  UpdateLogEnds(Data.LinRanges[b], Data.LogEnds[b]);
  Lin = Data.LinRanges[b];
  LogEnds = Data.LogEnds[b];
}

void TValueAxisModel::ClearRangeHistories() {
  for (int32_t b = 0; b < DisplayTypeCount; ++b) {
    const size_t t = static_cast<size_t>(b);
    for (size_t i = 1; i < Data.LinHistories[t].size(); ++i) {
      Data.LinHistories[t][i] = TRange{0.0, 0.0};
      Data.LogHistories[t][i] = TRange{0.0, 0.0};
    }
    TRange lin{};
    TAxisLogEnds ends{};
    StoreCurrentRangeOf(b, lin, ends);
    Data.LinHistories[t][0] = lin;
    Data.LogHistories[t][0] = endsAsPair(ends);
  }
}

void TValueAxisModel::ApplyStyleScaling(const TAxisScalingRec& Scaling, const TAxisIsoRec& Iso) {
  SetBodeType(Scaling.BodeType);
  const size_t b = static_cast<size_t>(Data.DisplayType);
  Data.AxisTypes[b] = Scaling.AxisType;
  // Written directly instead of through SetRangeOf, so the history does not shift; entry 0 is
  // replaced below and the older entries stay. The axis type decides how the range is split.
  SplitAxisRange(Scaling.AxisType, TRange{Scaling.RangeMin, Scaling.RangeMax}, Data.LinRanges[b], Data.LogEnds[b]);
  Data.Steps[b] = Scaling.Step;
  UpdateLogEnds(Data.LinRanges[b], Data.LogEnds[b]);
  Data.LinHistories[b][0] = Data.LinRanges[b];
  Data.LogHistories[b][0] = endsAsPair(Data.LogEnds[b]);
  Data.Isos[b] = Iso;
}

bool BodeTypeShowsPhase(int32_t B) { return B == bt_Ampl_Phase || B == bt_Mag_Phase || B == bt_LeveldB_Phase; }

int32_t CombinedBodeType(int32_t B) {
  switch (B) {
    case bt_Ampl: return bt_Ampl_Phase;
    case bt_Mag: return bt_Mag_Phase;
    case bt_LeveldB: return bt_LeveldB_Phase;
    // Types that are already combined also end here, so callers test for a negative answer before
    // using it as a type.
    default: return -1;
  }
}

bool GetCurvesValueRangeInX(const TCurveDataListBase& Curves, int32_t BodeType, const TRange& XRange, TRange& Out) {
  // Held over the whole loop, so the list and its points are read as one state.
  TGlobalLockGuard lock;
  bool have = false;
  for (int32_t i = 0; i < Curves.GetCount(); ++i) {
    const TCurveDataGraph* c = Curves.GetCurve(i);
    if (c == nullptr || c->IsHidden() || !c->IsValid()) continue;
    int32_t first = 0, last = 0;
    if (!c->FindIndexBounds(XRange, first, last) || first < 0 || last < first) continue;
    // Starts as NaN so that a curve giving no value is caught by the finite test below instead of
    // adding a false zero.
    TRange r{NAN, NAN}, at{};
    c->GetValueRangeOf(BodeType, first, r, at, false, last);
    if (!std::isfinite(r.Min) || !std::isfinite(r.Max)) continue;
    if (!have) {
      // The first usable curve assigns instead of merging, because Out may hold anything on entry.
      // With no such curve it is left untouched.
      Out = r;
      have = true;
    } else {
      Out.Min = std::min(Out.Min, r.Min);
      Out.Max = std::max(Out.Max, r.Max);
    }
  }
  return have;
}

bool AutoScaleValueAxis(const TCurveDataListBase& Curves, int32_t Mode, const TAxisRangeRec& Rec,
                        TValueAxisModel& Axis, int32_t& ScaleType) {
  if (!Curves.AreCurvesValid(false)) return false;
  TRange xr{};
  if (!Curves.GetXRangeForAxis(Rec.XScaleType, xr)) return false;
  // Without a shown x range (a graph still without an x axis) the whole curves count.
  if (IsRangeValidForScale(Rec.XRange, st_Linear)) {
    // Limits the curves' extent to the shown part: 20 .. 20000 with 20 .. 500 shown becomes 20 ..
    // 500.
    xr.Min = std::clamp(xr.Min, Rec.XRange.Min, Rec.XRange.Max);
    xr.Max = std::clamp(xr.Max, Rec.XRange.Min, Rec.XRange.Max);
  }
  TAxisStepRec step = Rec.Step;
  int32_t kind = GetAxisStepKind(ScaleType, step);
  if (Mode == rm_FullFixedLevel && Rec.LevelSpan == 0.0) Mode = rm_Full;
  if (Mode == rm_FullFixedDecades && Rec.FixedDecades == 0.0) Mode = rm_Full;
  const int32_t measured = Rec.BodeType == bt_Complex ? bt_Complex : BodeTypePart(Rec.BodeType, 1);

  TRange vr{};
  if (!GetCurvesValueRangeInX(Curves, measured, xr, vr)) return false;
  // Constant data, say all 0 dB, gives a range without width that could not be rounded or shown.
  if (!IsRangeValidForScale(vr, st_Linear)) ExpandDegenerateRange(vr);

  int32_t type = ScaleType;
  // The new sign goes to the caller and the model before any range is stored, since SetRangeOf
  // refuses a negative range on a (+) log axis.
  if (AdaptLogScaleToData(vr, type)) {
    ScaleType = type;
    Axis.SetAxisType(type);
  }
  TRange out{};
  double linStep = step.LinStep;
  double ratio = step.Ratio;
  TRange fit = vr;
  if (RangeFitToLogScale(type, fit)) {
    TAxisRangeRec r = Rec;
    r.ScaleType = type;
    r.Range = fit;
    // Log scales round by ratio and linear ones by step, so one of ratio and linStep may change
    // here while the other keeps the value from Rec.
    if (ScaleLogSign(type) != 0) {
      RoundNonLinearRange(r, out, ratio, kind, Mode);
      if (Mode == rm_FullFixedDecades) ApplyFixedDecadesRange(type, out, Rec.FixedDecades);
    } else if (Mode == rm_FullSymmetric || Mode == rm_FullZeroBased || Mode == rm_FullFixedLevel) {
      ApplyFullRangeMode(Mode, r, out, linStep);
    } else {
      RoundLinearRange(r, out, linStep);
    }
    if (IsRangeValidForScale(Rec.Range, type)) ApplyRangeMode(Mode, type, Rec.Range, out);
  } else if (IsRangeValidForScale(Rec.Range, type)) {
    out = Rec.Range;
  } else {
    return false;
  }
  if (!IsRangeValidForScale(out, type)) return false;

  // The combined type gets the same range, so switching the phase on or off does not make the
  // magnitude curve jump.
  Axis.SetRangeOf(measured, out);
  const int32_t combined = CombinedBodeType(measured);
  if (combined >= 0) Axis.SetRangeOf(combined, out);
  SetAxisStep(type, kind, step, linStep, ratio);
  Axis.SetStep(step);
  return true;
}

}  // namespace kelo
