/*
 * Keeps the scale, range, undo history and steps of x and contour y axes, and turns them into grid
 * lines and labels for the graph. A range lives in two parts, LinRange and LogEnds, and is
 * composed for the current ScaleType on demand, so code that changes one part or its history has
 * to keep the other in step. Loading reads the base block, then the class block into pending
 * members, and takes values over only afterwards, ending in CommitClassBlock. The y axis also
 * reads the x axis' range, since an anchored ratio can tie the two.
 */
#include "graph/axes/qaxis.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "graph/axes/axis_layout_legacy.h"
#include "graph/range/axis_ratio.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/ticks.h"

namespace kelo {

namespace {

// Log ends in the history are stored as plain ranges: NegMax travels in Min and PosMin in Max.
// rangeAsLogEnds undoes this by position, so it depends on the member order of TAxisLogEnds.
TRange logEndsAsRange(const TAxisLogEnds& E) { return TRange{E.NegMax, E.PosMin}; }
TAxisLogEnds rangeAsLogEnds(const TRange& R) { return TAxisLogEnds{R.Min, R.Max}; }

// Halves round away from zero (2.5 gives 3, -2.5 gives -3), so spokes mirrored about the circle's
// centre get offsets of equal length.
int32_t roundInt(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

// ====================================================================== TQAxisBase

void TQAxisBase::GetStyleScaling(int32_t GraphKind, TAxisScalingRec& Out) const {
  Out = TAxisScalingRec{};
  InitAxisScalingRec(Out);
  GetLayout().GetAxisScaling(GraphKind, AxisIndex, Out);
}

void TQAxisBase::GetStyleIso(int32_t GraphKind, TAxisIsoRec& Out) const {
  Out = TAxisIsoRec{};
  GetLayout().GetIsoGrid(GraphKind, AxisIndex, Out);
}

bool TQAxisBase::GetRangeRec(TAxisRangeRec& Rec) const {
  TQGraph_Base& g = *Graph_;
  switch (AxisIndex) {
    case ai_X: g.GetXRangeRec(Rec); break;
    case ai_Y: g.GetYRangeRec(Rec); break;
    case ai_Left: g.GetLeftRangeRec(Rec); break;
    case ai_Right: g.GetRightRangeRec(Rec); break;
    default: InitAxisRangeRec(Rec); break;
  }
  return IsRangeValidForScale(Rec.Range, Rec.ScaleType);
}

void TQAxisBase::SaveAxis(TQStreamer& Streamer) const {
  TAxisBaseStoredRec rec;
  rec.GraphKind = GetGraphKind();
  rec.AngleSpanMode = AngleSpanMode;
  rec.ScaleType = ScaleType;
  rec.ShiftRange = ShiftRange;
  rec.LigCenter = LigCenter;
  FillAxisBaseLegacy(GetLayout(), rec.GraphKind, AxisIndex, rec);
  WriteAxisBaseBlock(rec, Streamer);
  SaveClassBlock(Streamer);
}

void TQAxisBase::LoadAxis(TQStreamer& Streamer) {
  TAxisBaseStoredRec rec;
  rec.GraphKind = GetGraphKind();
  rec.AngleSpanMode = AngleSpanMode;
  rec.ScaleType = ScaleType;
  rec.ShiftRange = ShiftRange;
  rec.LigCenter = LigCenter;
  const int32_t version = ReadAxisBaseBlock(Streamer, rec);
  ReadClassBlock(Streamer, version);
  // Everything was read: now it counts.
  AngleSpanMode = rec.AngleSpanMode >= asm_Full && rec.AngleSpanMode <= asm_LowerHalf ? rec.AngleSpanMode : asm_Full;
  ScaleType = rec.ScaleType >= 0 && rec.ScaleType <= st_Date ? rec.ScaleType : st_Linear;
  ShiftRange = rec.ShiftRange;
  LigCenter = std::isfinite(rec.LigCenter) ? rec.LigCenter : 0.0;
  if (version < 5) {
    ApplyAxisBaseLegacy(version, rec, rec.GraphKind, AxisIndex, Graph_->Layout());
    // Old files kept the graph kind only here; taking it is part of the load, not a change.
    if (rec.GraphKind >= gk_Cartesian && rec.GraphKind <= gk_Balloon && rec.GraphKind != GetGraphKind()) {
      const bool loading = Graph_->IsLoading();
      Graph_->SetLoading(true);
      Graph_->SetGraphKind(rec.GraphKind);
      Graph_->SetLoading(loading);
    }
  }
  // Runs last because the x axis' override passes ScaleType to the conversion of old scales, so
  // the value read from the base block must already be in place.
  CommitClassBlock();
}

// Goes through a memory stream, so the checks and the commit of a normal load apply here too.
// Source must have the same class block, since this axis' own reader reads it.
void TQAxisBase::AssignAxis(const TQAxisBase& Source) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  Source.SaveAxis(s);
  s.WriteBlockEnd();
  s.Rewind();
  s.ReadBlockBegin(1);
  LoadAxis(s);
  s.ReadBlockEnd();
}

// ====================================================================== TQAxisScaled

TRange TQAxisScaled::ComposedRange() const {
  TRange r{};
  // UpdateLogEnds works on a copy, so asking for the range leaves the members alone; pushHistory
  // and ClearRangeHistory update them.
  TAxisLogEnds ends = LogEnds;
  UpdateLogEnds(LinRange, ends);
  ComposeAxisRange(ScaleType, LinRange, ends, r);
  return r;
}

// Shifts from the end downwards so that no entry is overwritten before it was copied; entry 9
// drops out. Callers have to push before they change LinRange or LogEnds.
void TQAxisScaled::pushHistory() {
  for (int32_t i = AxisHistoryLength - 1; i > 0; --i) {
    LinHistory[static_cast<size_t>(i)] = LinHistory[static_cast<size_t>(i - 1)];
    LogHistory[static_cast<size_t>(i)] = LogHistory[static_cast<size_t>(i - 1)];
  }
  UpdateLogEnds(LinRange, LogEnds);
  LinHistory[0] = LinRange;
  LogHistory[0] = LogEnds;
}

void TQAxisScaled::SetRange(const TRange& R) {
  if (!IsRangeValidForScale(R, ScaleType)) return;
  const int32_t sign = ScaleLogSign(ScaleType);
  // Builds what the axis displays now, because a log scale takes one end from LogEnds. With
  // LinRange -5..100 and PosMin 0.1 a positive log axis shows 0.1..100, and setting just that
  // range again returns without a new history entry.
  TRange shown{LinRange.Min, LinRange.Max};
  if (sign == 1) shown = TRange{LogEnds.PosMin, LinRange.Max};
  if (sign == -1) shown = TRange{LinRange.Min, LogEnds.NegMax};
  if (shown == R) return;
  pushHistory();
  SplitAxisRange(ScaleType, R, LinRange, LogEnds);
}

// Entry 0 is taken over only when it suits the current scale type, but the ring turns in either
// case (A, B, C becomes B, C, A), so an unsuitable entry does not block the next undo. The range
// being left is not stored.
void TQAxisScaled::UndoRange() {
  TRange r{};
  ComposeAxisRange(ScaleType, LinHistory[0], LogHistory[0], r);
  if (IsRangeValidForScale(r, ScaleType)) {
    LinRange = LinHistory[0];
    LogEnds = LogHistory[0];
  }
  for (int32_t i = 0; i + 1 < AxisHistoryLength; ++i) {
    std::swap(LinHistory[static_cast<size_t>(i)], LinHistory[static_cast<size_t>(i + 1)]);
    std::swap(LogHistory[static_cast<size_t>(i)], LogHistory[static_cast<size_t>(i + 1)]);
  }
}

void TQAxisScaled::ClearRangeHistory() {
  for (size_t i = 1; i < LinHistory.size(); ++i) {
    LinHistory[i] = TRange{0.0, 0.0};
    LogHistory[i] = TAxisLogEnds{0.0, 0.0};
  }
  UpdateLogEnds(LinRange, LogEnds);
  LinHistory[0] = LinRange;
  LogHistory[0] = LogEnds;
}

// With valid data the scale type is settled first, then the range is fitted to a log scale's sign,
// rounded, combined with the old range by Mode and set. Otherwise the shown range stays and only
// scale type and steps are worked out again.
void TQAxisScaled::SetAutoRange(int32_t Mode, const TRange& DataRange) {
  TAxisRangeRec rec;
  currentRangeRec(rec);
  const auto adaptScale = [&](const TRange& R) {
    int32_t st = ScaleType;
    if (AdaptLogScaleToData(R, st)) ScaleType = st;
    rec.ScaleType = ScaleType;
  };
  TRange data = DataRange;
  if (IsRangeValidForScale(data, st_Linear)) {
    adaptScale(data);
    // Data of both signs: a log axis shows the side of its own sign.
    RangeFitToLogScale(ScaleType, data);
    const TRange previous = rec.Range;
    rec.Range = data;
    AutoRoundAxisRange(rec);
    Step = rec.Step;
    TRange r = rec.RoundedRange;
    if (IsRangeValidForScale(previous, ScaleType)) ApplyRangeMode(Mode, ScaleType, previous, r);
    SetRange(r);
  } else if (IsRangeValidForScale(rec.Range, rec.ScaleType)) {
    adaptScale(rec.Range);
    AutoRoundAxisRange(rec);
    Step = rec.Step;
  }
}

// The style's range replaces history entry 0 without a push, so an undo right afterwards gives the
// style's range, not the one shown before.
void TQAxisScaled::UpdateAxis(int32_t GraphKind) {
  TAxisScalingRec s;
  GetStyleScaling(GraphKind, s);
  ScaleType = s.AxisType;
  SplitAxisRange(ScaleType, TRange{s.RangeMin, s.RangeMax}, LinRange, LogEnds);
  LinHistory[0] = LinRange;
  LogHistory[0] = LogEnds;
  Step = s.Step;
  LigCenter = s.LigCenter;
}

template <typename AddFn>
void TQAxisScaled::buildTicks(const TAxisRangeRec& Rec, double Lo, double Hi, int32_t Orientation, AddFn Add) {
  std::vector<TAxisTick> ticks;
  bool error = false;
  BuildAxisTicks(Rec, Lo, Hi, Orientation, 0.0, ticks, error);
  GridError = error;
  TAxisRangeRec rec = Rec;
  for (const TAxisTick& t : ticks) {
    rec.Decimals = t.Decimals >= 0 ? t.Decimals : Rec.Decimals;
    Add(rec, t);
  }
}

void TQAxisScaled::toStored(TXAxisStoredRec& Rec) const {
  Rec.Step = Step;
  Rec.LinRange = LinRange;
  Rec.LinHistory = LinHistory;
  Rec.LogEnds = LogEnds;
  for (size_t i = 0; i < LogHistory.size(); ++i) Rec.LogHistory[i] = logEndsAsRange(LogHistory[i]);
}

void TQAxisScaled::fromStored(const TXAxisStoredRec& Rec) {
  Step = Rec.Step;
  LinRange = Rec.LinRange;
  LinHistory = Rec.LinHistory;
  LogEnds = Rec.LogEnds;
  for (size_t i = 0; i < LogHistory.size(); ++i) LogHistory[i] = rangeAsLogEnds(Rec.LogHistory[i]);
}

// ====================================================================== TQAxisX

TRange TQAxisX::GetRange() const {
  TRange r{};
  if (IsPolarAxis()) {
    InitAngleAxisRange(AngleSpanMode, r);
    return r;
  }
  return ComposedRange();
}

void TQAxisX::BuildAxisGrid() {
  TQAxisBase::BuildAxisGrid();
  TQGraph_Base& g = Graph();
  const int32_t kind = g.GetGraphKind();
  if (kind == gk_Polar) {
    buildPolarGrid();
    return;
  }
  if (kind != gk_Cartesian && kind != gk_Contour) return;
  TAxisRangeRec rec;
  if (!GetRangeRec(rec)) return;
  buildTicks(rec, rec.PlotRect.Left, rec.PlotRect.Right, 0, [&](const TAxisRangeRec& r, const TAxisTick& t) {
    g.AddXTick(r, t.Pixel, t.Label, t.Level, t.Value, t.TextOnly);
  });
}

void TQAxisX::buildPolarGrid() {
  TQGraph_Base& g = Graph();
  const TPolarCircleRec c = g.GetPolarCircle();
  const int32_t R = c.Radius, cx = c.CenterX, cy = c.CenterY, mode = c.SpanMode;
  const double H = g.GetSpacerSize();
  const bool ticks = IsTickGridStyle(GetGridStyle());
  const int32_t Lt = roundInt(0.02 * R);
  // Tick style draws the main cross here, with a gap of 2 % of the radius around the centre (4
  // pixels for a radius of 200). Half circles get only the vertical arm on their own side.
  if (ticks) {
    TDrawGridList& main = g.GridList(glt_Main);
    if (mode == asm_Full) {
      main.AddLine(cx - Lt, cy, cx - R, cy, false, false);
      main.AddLine(cx + Lt, cy, cx + R, cy, false, false);
    }
    if (mode != asm_LowerHalf) main.AddLine(cx, cy - Lt, cx, cy - R, false, false);
    if (mode != asm_UpperHalf) main.AddLine(cx, cy + Lt, cx, cy + R, false, false);
  }
  const std::string degree = "\xC2\xB0";
  TDrawAxisLegendList& labels = g.AxisLegendList();
  for (int32_t i = -6; i <= 6; ++i) {
    // Angle 0 points up and positive angles lie to the left: i = -2 gives theta 60, right of the
    // top, labelled -30 degrees above and -150 below. Screen y grows downwards, so upper labels
    // subtract from cy and lower ones add to it.
    const double theta = (90.0 + i * 15.0) * M_PI / 180.0;
    const double s = std::sin(theta), co = std::cos(theta);
    const double dx = R * co, dy = R * s;
    const int32_t a = std::abs(i);
    const int32_t level = (i == 0 || a == 6) ? glt_Main : (i % 2 == 0 ? glt_Sub1 : glt_Sub2);
    if (g.IsGridLevelVisible(level))
      g.GridList(level).AddAngularLine(c, roundInt(0.02 * dx), roundInt(0.02 * dy), roundInt(dx), roundInt(dy), ticks,
                                        s, co);
    if (i % 2 != 0) continue;
    // Negative angles lie right of the 0-degree spoke, their labels run outwards.
    const int32_t anchor = i < 0 ? 0 : (i > 0 ? 2 : 6);
    const int32_t x = cx + roundInt(H / 2 * co + dx);
    if (mode == asm_Full || mode == asm_UpperHalf) {
      const std::string sign = i < 0 ? "-" : (i > 0 ? "+" : "");
      const int32_t y = cy - roundInt(std::fabs(s) * H + dy + H / 2);
      labels.AddText(x, y, sign + std::to_string(a * 15) + degree, glt_Main, ai_X, anchor, false);
    }
    // In a full circle a == 6 is left out because the upper branch has already put -90 or +90 at
    // that spoke. Lower labels count down from 180, so i = 0 reads +/-180.
    if (mode == asm_LowerHalf || (mode == asm_Full && a != 6)) {
      const std::string sign = i < 0 ? "-" : (i > 0 ? "+" : "+/-");
      const int32_t y = cy + roundInt(std::fabs(s) * H / 2 + dy - H / 4);
      labels.AddText(x, y, sign + std::to_string(180 - a * 15) + degree, glt_Main, ai_X, anchor, false);
    }
  }
}

void TQAxisX::SaveClassBlock(TQStreamer& Streamer) const {
  TXAxisStoredRec rec;
  toStored(rec);
  WriteXAxisBlock(rec, Streamer);
}

void TQAxisX::ReadClassBlock(TQStreamer& Streamer, int32_t BaseVersion) {
  (void)BaseVersion;
  // Starting from the current state keeps remains of an earlier load out of this one. The block
  // version is kept because the scale conversion has to wait for the commit.
  pending_ = TXAxisStoredRec{};
  toStored(pending_);
  const int32_t version = ReadXAxisBlock(Streamer, pending_);
  pendingVersion_ = version;
}

void TQAxisX::CommitClassBlock() {
  fromStored(pending_);
  const TStyleLegacyValuesRec& legacy = GetLayout().LegacyValues;
  ConvertOldXAxisScale(pendingVersion_, legacy.Present, legacy.OldXAxisType, ScaleType, Step);
}

// ====================================================================== TQAxisY

TRange TQAxisY::GetRange() {
  const TRange r = ComposedRange();
  const int32_t xType = XAxis_->GetScaleType();
  const TRange xRange = XAxis_->GetRange();
  if (Iso.AnchorMode == iam_Off || !IsRangeValidForScale(xRange, xType)) return r;
  const TGraphSize size = Graph().GetPlotSize();
  if (IsIsoRatioSet(xType, ScaleType, Iso)) {
    TRange out{};
    ComputeIsoRange(xType, ScaleType, xRange, r, size, Iso, out);
    // An empty plot gives no range: keep the composed one.
    return IsRangeValidForScale(out, ScaleType) ? out : r;
  }
  // No ratio is set for this pair of scales yet, so it is taken from the ranges and plot size as
  // they are and kept in Iso, which is why the method is not const. Later calls then find the
  // ratio set and derive the y range from it.
  ComputeIsoRatio(xType, ScaleType, xRange, r, size, Iso);
  return r;
}

void TQAxisY::FillRangeRec(TAxisRangeRec& Rec) {
  TQGraph_Base& g = Graph();
  g.FillAxisRangeRec(ai_Y, Rec);
  Rec.ScaleType = ScaleType;
  Rec.LigCenter = LigCenter;
  Rec.Step = Step;
  const TAxisUnitRec unit = g.GetAxisUnit(ai_Y, 0);
  Rec.Decimals = unit.Decimals;
  Rec.UnitType = unit.UnitType;
  Rec.UnitUsesPrefixes = UnitTypeUsesPrefixes(unit.UnitType);
  Rec.Range = GetRange();
  Rec.GridError = GridError;
  AutoRoundAxisRange(Rec);
}

// Uses this axis' own values instead of the graph's record, so SetAutoRange and the grid pass see
// the y range with the ratio applied.
bool TQAxisY::currentRangeRec(TAxisRangeRec& Rec) {
  FillRangeRec(Rec);
  return IsRangeValidForScale(Rec.Range, Rec.ScaleType);
}

void TQAxisY::UpdateAxis(int32_t GraphKind) {
  TQAxisScaled::UpdateAxis(GraphKind);
  GetStyleIso(GraphKind, Iso);
}

void TQAxisY::BuildAxisGrid() {
  TQAxisBase::BuildAxisGrid();
  if (IsIsoBandScaleType(ScaleType)) return;
  TAxisRangeRec rec;
  if (!currentRangeRec(rec)) return;
  TQGraph_Base& g = Graph();
  buildTicks(rec, rec.PlotRect.Top, rec.PlotRect.Bottom, 1, [&](const TAxisRangeRec& r, const TAxisTick& t) {
    g.AddYTick(r, t.Pixel, t.Label, t.Level, t.Value);
  });
}

void TQAxisY::SaveClassBlock(TQStreamer& Streamer) const {
  TXAxisStoredRec rec;
  toStored(rec);
  WriteYAxisBlock(rec, Iso, Streamer);
}

void TQAxisY::ReadClassBlock(TQStreamer& Streamer, int32_t BaseVersion) {
  (void)BaseVersion;
  pending_ = TXAxisStoredRec{};
  toStored(pending_);
  pendingIso_ = Iso;
  ReadYAxisBlock(Streamer, pending_, pendingIso_);
}

void TQAxisY::CommitClassBlock() {
  fromStored(pending_);
  Iso = pendingIso_;
}

void InstallXAxisFactory() {
  SetXAxisFactory([](TQGraph_Base& Graph) -> std::unique_ptr<IGraphXAxis> { return std::make_unique<TQAxisX>(Graph); });
}

}  // namespace kelo
