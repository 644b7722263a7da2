/*
 * Runs the value axes of a graph: each holds a Model with its scale and owns the curves drawn
 * against it, and a left and a right axis work as a pair. Model decides the scale type; the
 * inherited ScaleType is a copy that has to be refreshed after Model changes. The left axis of the
 * pair owns the right one and steers saving, loading, curve moves and grid building for both.
 * Grids are drawn separately, or as one shared grid whose lines follow the left axis while right
 * values are worked out at the same places. Settings and curves are streamed by separate calls.
 */
#include "graph/axes/qaxis_value.h"

#include <cmath>
#include <utility>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/axis_layout_legacy.h"
#include "graph/base/qgraph_base.h"
#include "graph/range/range_rounding.h"
#include "graph/style/layout_settings.h"
#include "graph/ticks/ticks.h"

namespace kelo {

// ====================================================================== TQAxisZ

TQAxisZ::TQAxisZ(TQGraph_Base& Graph, int32_t Index, ICurveOwnerGraph* CurveOwner)
    : TQAxisBase(Graph, Index), Curves_(std::make_unique<TCurveDataListGraph>(CurveOwner)) {}

TQAxisZ::~TQAxisZ() = default;

// A null list is ignored, so the axis keeps the list it has. Otherwise the old list and the curves
// it owns are destroyed here, and references to it become stale.
void TQAxisZ::ReplaceCurves(std::unique_ptr<TCurveDataListGraph> List) {
  if (List) Curves_ = std::move(List);
}

IValueGridSink* TQAxisZ::sink() const { return dynamic_cast<IValueGridSink*>(&Graph()); }

TRange TQAxisZ::GetRangeOf(int32_t B) {
  TValueAxisIsoContext iso;
  iso.XScaleType = Graph().GetXScaleType();
  iso.XRange = Graph().GetXRange();
  iso.PlotSize = Graph().GetPlotSize();
  return Model.GetRangeOf(B, &iso);
}

bool TQAxisZ::HasValidCurve(bool VisibleOnly) const { return Curves_->HasValidCurve(VisibleOnly); }

bool TQAxisZ::AutoScale(int32_t Mode, const TAxisRangeRec& Rec) {
  // Only a local copy of the type is passed in; ScaleType is then taken from Model, so the two
  // cannot drift apart.
  int32_t type = ScaleType;
  const bool changed = AutoScaleValueAxis(*Curves_, Mode, Rec, Model, type);
  ScaleType = Model.GetAxisType();
  return changed;
}

void TQAxisZ::UpdateAxis(int32_t GraphKind) {
  TAxisScalingRec s;
  GetStyleScaling(GraphKind, s);
  TAxisIsoRec iso{};
  GetStyleIso(GraphKind, iso);
  Model.ApplyStyleScaling(s, iso);
  ScaleType = Model.GetAxisType();
}

void TQAxisZ::ToStored(TValueAxisSideRec& Rec) const {
  Rec.Base.GraphKind = GetGraphKind();
  Rec.Base.AngleSpanMode = AngleSpanMode;
  Rec.Base.ScaleType = ScaleType;
  Rec.Base.ShiftRange = ShiftRange;
  Rec.Base.LigCenter = LigCenter;
  FillAxisBaseLegacy(GetLayout(), Rec.Base.GraphKind, AxisIndex, Rec.Base);
  Rec.Axis = Model.Data;
}

// The order matters: Data goes in first, then its display type is set, and scale types outside
// 0..st_Date become linear before GetAxisType picks the one for ScaleType. An unknown
// AngleSpanMode keeps the present setting.
void TQAxisZ::FromStored(const TValueAxisSideRec& Rec) {
  Model.Data = Rec.Axis;
  Model.SetBodeType(Rec.Axis.DisplayType);
  for (int32_t& t : Model.Data.AxisTypes)
    if (t < 0 || t > st_Date) t = st_Linear;
  ScaleType = Model.GetAxisType();
  ShiftRange = Rec.Base.ShiftRange;
  LigCenter = std::isfinite(Rec.Base.LigCenter) ? Rec.Base.LigCenter : 0.0;
  if (Rec.Base.AngleSpanMode >= asm_Full && Rec.Base.AngleSpanMode <= asm_LowerHalf)
    AngleSpanMode = Rec.Base.AngleSpanMode;
}

// Curves, ShiftRange and the angle span stay as they are; only Model and LigCenter carry over, and
// ScaleType follows from the new Model.
void TQAxisZ::CopySettingsFrom(const TQAxisZ& Source) {
  Model = Source.Model;
  ScaleType = Model.GetAxisType();
  LigCenter = Source.LigCenter;
}

void TQAxisZ::SaveClassBlock(TQStreamer& Streamer) const { WriteValueAxisBlock(Model.Data, Streamer); }

void TQAxisZ::ReadClassBlock(TQStreamer& Streamer, int32_t BaseVersion) {
  (void)BaseVersion;
  TValueAxisReadContext context;
  context.Polar = IsPolarAxis();
  context.LegacyPresent = GetLayout().LegacyValues.Present;
  context.OldZMode = GetLayout().LegacyValues.OldZMode;
  context.OldRangeValue = GetLayout().LegacyValues.OldRangeValue;
  pending_ = Model.Data;
  ReadValueAxisBlock(Streamer, context, pending_);
}

void TQAxisZ::CommitClassBlock() {
  TValueAxisSideRec rec;
  rec.Axis = pending_;
  rec.Base.ShiftRange = ShiftRange;
  rec.Base.LigCenter = LigCenter;
  FromStored(rec);
}

namespace {

TAxisRangeRec withDecimals(const TAxisRangeRec& Rec, const TAxisTick& T) {
  TAxisRangeRec r = Rec;
  if (T.Decimals >= 0) r.Decimals = T.Decimals;
  return r;
}

}  // namespace

void TQAxisZ::BuildOwnGrid() {
  TAxisRangeRec rec;
  if (!GetRangeRec(rec)) return;
  std::vector<TAxisTick> ticks;
  bool error = false;
  BuildAxisTicks(rec, rec.PlotRect.Top, rec.PlotRect.Bottom, 1, 0.0, ticks, error);
  GridError = error;
  for (const TAxisTick& t : ticks) Graph().AddYTick(withDecimals(rec, t), t.Pixel, t.Label, t.Level, t.Value);
}

void TQAxisZ::BuildDetachedGrid(int32_t RightMode) {
  TAxisRangeRec rec;
  IValueGridSink* s = sink();
  if (s == nullptr || !GetRangeRec(rec)) return;
  std::vector<TAxisTick> ticks;
  bool error = false;
  BuildAxisTicks(rec, rec.HalfRect.Top, rec.HalfRect.Bottom, 1, 0.0, ticks, error);
  GridError = error;
  for (const TAxisTick& t : ticks)
    s->AddValueGridLine(withDecimals(rec, t), t.Pixel, t.Label, t.Level, t.Value, RightMode != 0);
}

void TQAxisZ::BuildPolarGrid(int32_t A, int32_t B) {
  TAxisRangeRec rec;
  IValueGridSink* s = sink();
  if (s == nullptr || !GetRangeRec(rec)) return;
  const double radius = rec.PolarCircle.Radius;
  std::vector<TAxisTick> ticks;
  bool error = false;
  // Rings begin at 2 % of the radius, not at the centre: a radius of 200 gives ticks from 4 to
  // 200.
  BuildAxisTicks(rec, 0.02 * radius, radius, 0, 0.0, ticks, error);
  GridError = error;
  int32_t parity = 0;
  for (const TAxisTick& t : ticks)
    s->AddPolarRing(withDecimals(rec, t), true, AxisIndex, t.Level, t.Pixel, parity++, A, B, t.Value);
}

// ====================================================================== TQAxisZLR

TQAxisZLR::TQAxisZLR(TQGraph_Base& Graph, ICurveOwnerGraph* CurveOwner)
    : TQAxisZ(Graph, ai_Left, CurveOwner), Right_(std::make_unique<TQAxisZ>(Graph, ai_Right, CurveOwner)) {}

TQAxisZLR::~TQAxisZLR() = default;

bool TQAxisZLR::HasValidCurves(bool All) const {
  if (!GetLeftCurves().AreCurvesValid(All)) return false;
  if (All) return true;
  return GetRightCurves().AreCurvesValid(false);
}

void TQAxisZLR::SaveToStream(TQStreamer& Streamer) const {
  TValueAxisSideRec left, right;
  ToStored(left);
  Right_->ToStored(right);
  WriteValueAxisPair(left, right, Streamer);
}

// Both records start from the current settings and both sides are read before either is applied,
// so a read that throws changes neither axis.
void TQAxisZLR::Load(TQStreamer& Streamer, const TValueAxisReadContext& Context) {
  TValueAxisSideRec left, right;
  ToStored(left);
  Right_->ToStored(right);
  ReadValueAxisPair(Streamer, Context, left, right);
  FromStored(left);
  Right_->FromStored(right);
}

void TQAxisZLR::SaveCurves(TQStreamer& Streamer) const {
  TGlobalLockGuard lock;
  WriteCurveListPair(GetLeftCurves(), GetRightCurves(), Streamer);
}

void TQAxisZLR::LoadCurves(TQStreamer& Streamer, bool KeepIds) {
  TGlobalLockGuard lock;
  // The new lists keep the owners of the old ones and are filled before the swap, so a read that
  // throws leaves the present curves in place.
  auto left = std::make_unique<TCurveDataListGraph>(GetLeftCurves().Owner);
  auto right = std::make_unique<TCurveDataListGraph>(GetRightCurves().Owner);
  ReadCurveListPair(Streamer, KeepIds, *left, *right);
  ReplaceCurves(std::move(left));
  Right_->ReplaceCurves(std::move(right));
}

void TQAxisZLR::ClearCurves() {
  GetLeftCurves().Clear();
  GetRightCurves().Clear();
}

void TQAxisZLR::ResetAxis() {
  GetLeftCurves().ApplySharedSettings();
  GetRightCurves().ApplySharedSettings();
}

void TQAxisZLR::UpdateAxis(int32_t GraphKind) {
  TQAxisZ::UpdateAxis(GraphKind);
  Right_->UpdateAxis(GraphKind);
}

// Needs a curve that may be deleted, since the move takes it out of one list and hands its
// ownership to the other. AxisSide (1 right, 0 left) is set in between, so the curve carries its
// new side when Add sees it.
void TQAxisZLR::MoveCurveToOtherSide(TCurveDataGraph* Curve) {
  if (Curve == nullptr || !Curve->CanDelete()) return;
  TGlobalLockGuard lock;
  TCurveDataListGraph& left = GetLeftCurves();
  TCurveDataListGraph& right = GetRightCurves();
  if (left.Contains(Curve)) {
    std::unique_ptr<TCurveDataGraph> c = left.Remove(Curve);
    c->AxisSide = 1;
    right.Add(std::move(c));
  } else if (right.Contains(Curve)) {
    std::unique_ptr<TCurveDataGraph> c = right.Remove(Curve);
    c->AxisSide = 0;
    left.Add(std::move(c));
  }
}

void TQAxisZLR::MirrorLeftToRight() {
  TGlobalLockGuard lock;
  Right_->CopySettingsFrom(*this);
}

void TQAxisZLR::MirrorRightToLeft() {
  TGlobalLockGuard lock;
  CopySettingsFrom(*Right_);
}

void TQAxisZLR::AutoRangeX(int32_t Mode) {
  auto* x = dynamic_cast<TQAxisX*>(Graph().XAxis());
  if (x == nullptr) return;
  const int32_t xType = Graph().GetXScaleType();
  TRange l{}, r{};
  const bool hasL = GetLeftCurves().GetXRangeForAxis(xType, l);
  const bool hasR = GetRightCurves().GetXRangeForAxis(xType, r);
  // The x axis has to fit the curves of both sides: left data 1..5 and right data 3..9 give 1..9.
  // Without x data 0..0 is passed on, and SetAutoRange keeps the shown range when the data range
  // is not valid.
  TRange data{0.0, 0.0};
  if (hasL && hasR)
    data = TRange{std::min(l.Min, r.Min), std::max(l.Max, r.Max)};
  else if (hasL)
    data = l;
  else if (hasR)
    data = r;
  x->SetAutoRange(Mode, data);
}

bool TQAxisZLR::GetPairRangeRecs(TAxisRangeRec& Left, TAxisRangeRec& Right) const {
  const bool l = GetRangeRec(Left);
  const bool r = Right_->GetRangeRec(Right);
  return l && r;
}

void TQAxisZLR::BuildPairGrid(bool LeftShown, bool RightShown, int32_t RightMode) {
  // Both errors are cleared here because the grid methods return early on an invalid range without
  // touching GridError, which would leave the error of an earlier pass.
  GridError = false;
  Right_->GridError = false;
  if (LeftShown && RightShown) {
    if (RightMode != 0) {
      BuildOwnGrid();
      Right_->BuildDetachedGrid(RightMode);
    } else {
      buildSharedGrid(false, 0, 0);
    }
  } else if (LeftShown) {
    BuildOwnGrid();
  } else if (RightShown) {
    Right_->BuildDetachedGrid(RightMode);
  }
}

void TQAxisZLR::BuildPolarPairGrid(bool LeftShown, bool RightShown, int32_t A, int32_t B) {
  GridError = false;
  Right_->GridError = false;
  if (LeftShown && RightShown)
    buildSharedGrid(true, A, B);
  else if (LeftShown)
    BuildPolarGrid(A, B);
  else if (RightShown)
    Right_->BuildPolarGrid(A, B);
}

// Turns the residue at a zero line into a true 0. A right range of -5..5 has span 10 and limit
// 0.001, so 0.0004 becomes 0 and 0.002 stays. Only linear scales do this, since on a log axis tiny
// values are real readings.
double SharedGridRightValue(double Value, const TAxisRangeRec& Right) {
  const int32_t t = Right.ScaleType;
  const double span = std::fabs(Right.Range.Max - Right.Range.Min);
  const bool linear = t == st_Linear || t == st_LinearZero || t == st_LinearBinary;
  return linear && std::isfinite(span) && std::fabs(Value) < 1e-4 * span ? 0.0 : Value;
}

void TQAxisZLR::buildSharedGrid(bool Polar, int32_t A, int32_t B) {
  TAxisRangeRec left, right;
  IValueGridSink* s = sink();
  if (s == nullptr || !GetPairRangeRecs(left, right)) return;
  const double lo = Polar ? 0.02 * left.PolarCircle.Radius : left.PlotRect.Top;
  const double hi = Polar ? left.PolarCircle.Radius : left.PlotRect.Bottom;
  const int32_t orientation = Polar ? 0 : 1;
  std::vector<TAxisTick> ticks;
  bool error = false;
  BuildAxisTicks(left, lo, hi, orientation, 0.0, ticks, error);
  GridError = error;
  TAxisOffsetMapping map, own;
  // map reads right values and own reads left values at the same offset along the axis; both use
  // the left axis' pixel span.
  PrepareAxisMapping(left.ScaleType, right.ScaleType, right.Range, hi - lo, right.LigCenter, 0.0, map);
  PrepareAxisMapping(left.ScaleType, left.ScaleType, left.Range, hi - lo, left.LigCenter, 0.0, own);
  // The unrounded offset of a left value: its pixel is rounded, the right value should not inherit that.
  const auto offsetOf = [&](double Value, double Pixel) {
    const double rough = orientation == 1 ? hi - Pixel : Pixel - lo;
    if (!own.Valid) return rough;
    double a = 0.0, b = hi - lo;
    // Searches by halving for the offset at which the left scale reads Value; rising makes it work
    // for scales that fall along the axis. Example: left 0..10 and right 0..100, both linear on
    // 333 pixels, put tick 3 at offset 99.9, its pixel gives 100, and the right value would come
    // out as 30.03 instead of 30.
    const bool rising = AxisValueAtOffset(own, b) >= AxisValueAtOffset(own, a);
    for (int32_t i = 0; i < 60; ++i) {
      const double m = 0.5 * (a + b);
      if ((AxisValueAtOffset(own, m) < Value) == rising)
        a = m;
      else
        b = m;
    }
    const double exact = 0.5 * (a + b);
    // The search result counts only within one pixel of the drawn line; otherwise, as for a value
    // outside the scale, the line's own offset wins.
    return std::fabs(exact - rough) <= 1.0 ? exact : rough;
  };
  // With the same log type and the same range the right ticks coincide with the left ones, so the
  // left tick's decimals serve both sides.
  const bool rightPlainLog = (right.ScaleType == st_LogPos || right.ScaleType == st_LogNeg) &&
                             right.ScaleType == left.ScaleType && right.Range == left.Range;
  // The lines are the left ordinate's; where the right one reads other values there, its labels
  // go to round values of its own scale (6.233, 20.455 at the left's lines help nobody).
  const bool ownRightTicks = !Polar && !rightPlainLog;
  int32_t parity = 0;
  for (const TAxisTick& t : ticks) {
    const double offset = offsetOf(t.Value, t.Pixel);
    const double rightValue = SharedGridRightValue(AxisValueAtOffset(map, offset), right);
    const TAxisRangeRec l = withDecimals(left, t);
    const TAxisRangeRec r = rightPlainLog ? withDecimals(right, t) : right;
    if (Polar)
      s->AddPolarRingPair(l, r, true, t.Level, t.Pixel, parity++, A, B, rightValue, t.Value);
    else
      s->AddValueGridLinePair(l, r, t.Label, t.Level, t.Pixel, rightValue, t.Value, !ownRightTicks);
  }
  if (!ownRightTicks) return;
  std::vector<TAxisTick> rightTicks;
  bool rightError = false;
  // The second tick pass covers the same pixels lo..hi but adds labels only, so the grid lines
  // stay those of the left axis.
  BuildAxisTicks(right, lo, hi, orientation, 0.0, rightTicks, rightError);
  Right_->GridError = rightError;
  for (const TAxisTick& t : rightTicks)
    if (t.Label) s->AddRightTickLabel(withDecimals(right, t), t.Level, t.Pixel, t.Value);
}

}  // namespace kelo
