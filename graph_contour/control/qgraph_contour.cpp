/*
 * Holds the state of a contour graph and keeps its parts in step: the curve list, the y axis, the
 * value-axis model, two image buffers and the level legend. Setters store a value and mark the
 * graph as modified; the picture follows with Refresh, which first fits the ranges asked for and
 * then rebuilds the image. The value range depends on the x and y ranges, so it is fitted last.
 * Work on the curve data is done under the global lock in many places. Saving and loading share
 * one block layout, whose field order must match on both sides.
 */
#include "graph_contour/control/qgraph_contour.h"

#include <algorithm>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/ui/form_parts.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "graph/axes/axis_streams.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_messages.h"
#include "graph/marker/proc_win.h"
#include "graph/range/axis_ratio.h"
#include "graph/range/range_change_codes.h"
#include "graph/range/range_rounding.h"
#include "graph_contour/core/contour_calcs.h"

namespace kelo {

// One table serves all contour graphs and is created on first use. An entry left empty turns the
// matching Show method into a no-op.
TContourGraphDialogs& ContourGraphDialogs() {
  static TContourGraphDialogs dialogs;
  return dialogs;
}

namespace {

// The value axis accepts these kinds only; setters, layout and loading all turn any other type
// into st_Linear.
bool isLinearKind(int32_t T) { return T == st_Linear || T == st_LinearBinary || T == st_LinearZero; }


}  // namespace

// ====================================================================== life

TQGraph_Contour::TQGraph_Contour(QWidget* Parent) : TQGraph_Marker(Parent) {
  // The loading state is switched on while the parts are put together and then put back as it was.
  // ClearModified comes last, because the setup itself may mark the new graph as modified.
  const bool loading = IsLoading();
  SetLoading(true);
  SetGraphKind(gk_Contour);
  const IGraphXAxis* x = XAxis();
  // The y axis takes a reference to an x axis, so a substitute is made when the graph offers none.
  // It is a member because the y axis may refer to it for as long as it lives.
  if (x == nullptr) {
    FallbackX_ = std::make_unique<TQAxisX>(*this);
    x = FallbackX_.get();
  }
  YAxis_ = std::make_unique<TQAxisY>(*x, *this);
  for (auto& b : Buffers_) {
    b = std::make_unique<TContourGrid>(this);
    if (Layout().Contours.SelectedMap) b->SetColorMap(*Layout().Contours.SelectedMap);
  }
  Data_ = std::make_unique<TCurveDataListGraph>(static_cast<ICurveOwnerGraph*>(this));
  // Needs YAxis_, without which UpdateAxes returns after the base's part.
  UpdateAxes();
  SetLoading(loading);
  ClearModified();
}

TQGraph_Contour::~TQGraph_Contour() {
  // The list was given this graph as its owner, so it is destroyed first, while the other members
  // still exist.
  setEnabled(false);
  Data_.reset();
}

void TQGraph_Contour::DoDataChanged() {
  if (OnDataChanged) OnDataChanged(this);
}

uint8_t* TQGraph_Contour::SetCreationRecord(const std::string& Name, int32_t Size) {
  // Replaces the creation record and returns its zeroed bytes for the caller to fill. The old
  // record goes in any case, so a size of 0 or less, or a failure, leaves an empty one. The
  // pointer holds only until the record is set or loaded again.
  Creation_ = TCurveUserParamRec{};
  SetModified();
  if (Size <= 0) return nullptr;
  try {
    // The limit is checked before the memory is requested; a refusal and a failed allocation end
    // in the same message.
    CheckMemoryLimit(uint64_t(Size));
    Creation_.Data.assign(size_t(Size), 0);
  } catch (const std::bad_alloc&) {
    Creation_ = TCurveUserParamRec{};
    throw Exception("Out of memory");
  } catch (const Exception&) {
    Creation_ = TCurveUserParamRec{};
    throw Exception("Out of memory");
  }
  // Name and size are set only after the allocation worked, so Size always agrees with the bytes
  // in Data.
  Creation_.Name = Name;
  Creation_.Size = Size;
  return Creation_.Data.data();
}

// ====================================================================== data

TCurveDataListGraph& TQGraph_Contour::CreateDataGrid(int32_t PointsPerCurve, int32_t CurveCount, bool Complex,
                                                     const TDataKindRec& DataKind) {
  // Drops the present curves and creates a new grid in the same list, with the units of the axis
  // legends. The returned reference ends with the next LoadFromStream, which puts another list in
  // place.
  TGlobalLockGuard lock;
  Data_->Clear();
  Data_->CreateCurves(PointsPerCurve, CurveCount, DataKind, Complex, GetAxisUnitType(ai_X, 0),
                      GetAxisUnitType(ai_Value, 0));
  Data_->SetYUnit(GetAxisUnitType(ai_Y, 0));
  SetModified();
  return *Data_;
}

int32_t TQGraph_Contour::GetDomainType() const { return Data_->GetDomainType(); }

void TQGraph_Contour::GetScalingInfo(TCurveScalingInfoRec& Info) const { Data_->GetScalingInfo(Info); }

TStretchShiftRec TQGraph_Contour::GetYScaling() const {
  TStretchShiftRec r;
  Data_->GetYScaling(r);
  return r;
}

void TQGraph_Contour::SetYScaling(const TStretchShiftRec& Rec) {
  Data_->SetYScaling(Rec);
  SetModified();
}

int32_t TQGraph_Contour::GetYParamIndex() const {
  TCurveExtParamRec p;
  Data_->GetParams(p);
  // Without a valid curve the stored index means nothing, so 0 is returned.
  return Data_->HasValidCurve(false) ? p.YParamIndex : 0;
}

// The list is created late in the constructor and goes first in the destructor, so a query can
// arrive while there is none.
bool TQGraph_Contour::HasData() const { return Data_ && Data_->HasValidCurve(false); }

bool TQGraph_Contour::HasDataFor(int32_t All) const { return Data_ && Data_->AreCurvesValid(All != 0); }

void TQGraph_Contour::DataChanged() {
  // Does not repaint; a caller who wants to see the change calls Refresh, as ApplyYParameter does.
  Data_->ResetLinkStatus();
  SetModified();
}

void TQGraph_Contour::EndProcessing() { Data_->EndProcessAll(); }

void TQGraph_Contour::GetCurveList(std::vector<TCurveDataBase*>& List) {
  // Appends to List without clearing it, so a caller can collect the curves of several graphs.
  for (int32_t i = 0; i < Data_->GetCount(); ++i) List.push_back(Data_->GetCurve(i));
}

void TQGraph_Contour::CopyCurveListsTo(TCurveDataListGraph* A, TCurveDataListGraph* B) {
  (void)B;
  // The graph has a single list, so B is not used. The copy goes through a memory stream, which
  // must be rewound before reading, and A takes the settings shared by its curves at the end.
  if (A == nullptr) return;
  TGlobalLockGuard lock;
  TQStreamer s = TQStreamer::CreateInMemory();
  Data_->SaveToStream(s);
  s.Rewind();
  A->Clear();
  A->LoadFromStream(s, false);
  A->ApplySharedSettings();
}

bool TQGraph_Contour::FindLinkedItem(const std::string& LinkName, int64_t& ItemStamp) {
  // An empty name must not match, or it would find a list that has no link text.
  if (LinkName.empty() || LinkName != Data_->LinkText) return false;
  ItemStamp = Data_->Id;
  return true;
}

bool TQGraph_Contour::IsProcessWindowBusy() const {
  return const_cast<TQGraph_Contour*>(this)->TQGraph_Marker::IsProcessWindowBusy();
}

const IGraphProcessWindow* TQGraph_Contour::ProcessWindow() const { return &ProcWin(); }

// ====================================================================== y axis

void TQGraph_Contour::SetYAxisType(int32_t Type) {
  // Only a linear y axis can be periodic, so every other type drops the flag. A type outside
  // st_Linear..st_Date is stored as st_Linear.
  if (Type != st_Linear) Data_->SetPeriodic(false);
  YAxis_->ScaleType = Type >= st_Linear && Type <= st_Date ? Type : st_Linear;
  SetModified();
}

int32_t TQGraph_Contour::GetYAxisType() const { return YAxis_->ScaleType; }

std::string TQGraph_Contour::YPositionText(double Y, bool Blank) const {
  // A date axis shows a date; when none can be formed, the text is empty and the plain number with
  // its unit is used.
  if (YAxis_->ScaleType == st_Date)
    if (std::string Date = DateLabelText(Y); !Date.empty()) return Date;
  return FormatValueWithUnitRec(TValueFormatRec{GetAxisDecimals(ai_Y), GetAxisUnitType(ai_Y, 0)}, Blank, false, Y);
}

void TQGraph_Contour::SetYRange(const TRange& Range) {
  YAxis_->SetRange(Range);
  SetModified();
}

TRange TQGraph_Contour::GetYRange() { return YAxis_->GetRange(); }

void TQGraph_Contour::UndoYRange() {
  YAxis_->UndoRange();
  SetModified();
}

void TQGraph_Contour::SetYLigCenter(double Value) {
  YAxis_->LigCenter = Value;
  SetModified();
}

double TQGraph_Contour::GetYLigCenter() const { return YAxis_->LigCenter; }

void TQGraph_Contour::SetYStep(const TAxisStepRec& Step) {
  YAxis_->Step = Step;
  SetModified();
}

TAxisStepRec TQGraph_Contour::GetYStep() const { return YAxis_->Step; }

void TQGraph_Contour::SetYIsoSettings(const TAxisIsoRec& Iso) {
  YAxis_->Iso = Iso;
  SetModified();
}

TAxisIsoRec TQGraph_Contour::GetYIsoSettings() const { return YAxis_->Iso; }

void TQGraph_Contour::SetYPeriodic(bool Flag) {
  // The list may refuse the flag, so a caller reads Data_->Periodic afterwards. The scale becomes
  // linear with either value of Flag.
  Data_->SetPeriodic(Flag);
  YAxis_->ScaleType = st_Linear;
  SetModified();
}

bool TQGraph_Contour::GetYPeriodic() {
  // Reading also repairs: a flag left over on a non-linear axis is dropped first, which is why
  // this getter is not const.
  if (YAxis_->ScaleType != st_Linear) Data_->SetPeriodic(false);
  return Data_->Periodic;
}

bool TQGraph_Contour::CanBePeriodic() const { return Data_->CanBePeriodic(); }

bool TQGraph_Contour::IsYAngular() const { return GetAxisUnitType(ai_Y, 0) == ut_Degree; }

void TQGraph_Contour::ApplyYParameter(int32_t YParam, int32_t System) {
  // Makes YParam the quantity on the y axis and chooses scale, unit and range for it. A date gets
  // a neutral unit and leaves the legend text alone.
  const bool date = IsCurveParamDate(YParam);
  const int32_t unit = date ? ut_SCI : GetCurveParamUnitType(YParam, System);
  Data_->SetYUnit(unit);
  if (!date) SetAxisLegendTextAndUnit(ai_Y, GetCurveParamName(YParam, System, false), unit);
  Data_->CheckCurves();
  DataChanged();
  if (!date && IsCurveParamAngle(YParam, System)) {
    if (YAxis_->ScaleType == st_Date) YAxis_->ScaleType = st_Linear;
    SetYPeriodic(true);
    // Only data that accepted the periodic flag gets the full circle from -180 to 180, and
    // Refresh(0) leaves that range alone. Angles that are not periodic are fitted to the data with
    // flag 2.
    if (Data_->Periodic) {
      SetYRange(TRange{-180.0, 180.0});
      Refresh(0);
    } else {
      Refresh(2);
    }
  } else {
    Data_->SetPeriodic(false);
    // The scale type is settled before Refresh(2), because the automatic range asks the data for a
    // range that suits this scale.
    if (date)
      YAxis_->ScaleType = st_Date;
    else if (YAxis_->ScaleType == st_Date)
      YAxis_->ScaleType = st_Linear;
    Refresh(2);
  }
  SetModified();
}

void TQGraph_Contour::SetYAngleRange(int32_t Kind) {
  TRange r{};
  InitAngleAxisRange(Kind, r);
  SetYRange(r);
}

int32_t TQGraph_Contour::GetYAngleKind() {
  const TRange r = GetYRange();
  // Sorts the shown range: within -90..90 gives 1; a span of at most 180 lying wholly beyond 90 on
  // one side gives 2; the rest gives 0. So -90..90 gives 1, 100..200 gives 2 and -180..180 gives
  // 0.
  if (r.Min >= -90.0 && r.Max <= 90.0) return 1;
  if (r.Max - r.Min <= 180.0 && ((r.Min < -90.0 && r.Max < -90.0) || (r.Min > 90.0 && r.Max > 90.0))) return 2;
  return 0;
}

int32_t TQGraph_Contour::GetAngleSpanMode() const { return const_cast<TQGraph_Contour*>(this)->GetYAngleKind(); }

void TQGraph_Contour::ApplyAutoYRange(int32_t Mode) {
  TRange data{0.0, 0.0};
  // Without usable curves the axis gets 0..0 and decides by itself what to show; whatever a failed
  // query left in data is overwritten.
  if (!Data_->AreCurvesValid(false) || !Data_->GetYRangeForScale(YAxis_->ScaleType, data)) data = TRange{0.0, 0.0};
  YAxis_->SetAutoRange(Mode, data);
  SetModified();
}

// ====================================================================== value axis

void TQGraph_Contour::SetZBodeType(int32_t BodeType) {
  Z_.SetBodeType(BodeType);
  SetModified();
}

void TQGraph_Contour::SetZAxisType(int32_t Type) {
  Z_.SetAxisType(Type <= 15 && isLinearKind(Type) ? Type : st_Linear);
  SetModified();
}

void TQGraph_Contour::SetZRange(const TRange& Range) {
  // The graph counts as modified only when the model reports that it took the range.
  if (Z_.SetCurrentRange(Range)) SetModified();
}

void TQGraph_Contour::UndoZRange() {
  Z_.UndoRangeOf(Z_.GetBodeType());
  SetModified();
}

void TQGraph_Contour::SetZRangeSettings(const TAxisStepRec& Step) {
  Z_.SetStep(Step);
  SetModified();
}

void TQGraph_Contour::SetRenderLevel(const TContourRenderLevelRec& Rec) {
  // The rule is kept for each bode type, so switching the type brings back the rule last set for
  // it.
  RenderLevels_[size_t(TValueAxisModel::idx(Z_.GetBodeType()))] = Rec;
  SetModified();
}

TContourRenderLevelRec TQGraph_Contour::GetRenderLevel() const {
  return RenderLevels_[size_t(TValueAxisModel::idx(Z_.GetBodeType()))];
}

void TQGraph_Contour::ClearRenderLevels() {
  // Only the kind is reset, for every bode type; the other fields of a rule keep their values.
  for (TContourTopRule& r : RenderLevels_) r.Kind = rl_ShowAll;
  SetModified();
}

void TQGraph_Contour::AutoZRange(int32_t Mode, const TAxisRangeRec& Rec) {
  // Fits the value range to the data inside the shown x and y ranges. When no range can be found,
  // it returns early and leaves range and step as they were.
  const int32_t xType = GetXScaleType();
  const int32_t scale = Z_.GetAxisType();
  TRange xr{}, yr{};
  if (!Data_->AreCurvesValid(false) || !Data_->GetXRangeForAxis(xType, xr) ||
      !Data_->GetYRangeForScale(YAxis_->ScaleType, yr))
    return;
  // Cuts the data's x range to the range handed in: data from 0 to 10 with 2..20 gives 2..10. An
  // invalid range in Rec means no cut.
  if (IsRangeValidForScale(Rec.XRange, st_Linear)) {
    xr.Min = std::clamp(xr.Min, Rec.XRange.Min, Rec.XRange.Max);
    xr.Max = std::clamp(xr.Max, Rec.XRange.Min, Rec.XRange.Max);
  }
  const TRange shownY = GetYRange();
  // Periodic data repeats beyond its stored y values, so the shown range is taken whole instead of
  // being cut to the data.
  if (Data_->Periodic) {
    yr = shownY;
  } else if (IsRangeValidForScale(shownY, st_Linear)) {
    yr.Min = std::clamp(yr.Min, shownY.Min, shownY.Max);
    yr.Max = std::clamp(yr.Max, shownY.Min, shownY.Max);
  }
  // A fixed mode without its setting cannot give a range, so 0 falls back to the plain full range.
  if (Mode == rm_FullFixedLevel && Rec.LevelSpan == 0.0) Mode = rm_Full;
  if (Mode == rm_FullFixedDecades && Rec.FixedDecades == 0.0) Mode = rm_Full;
  const int32_t quantity = BodeTypePart(Z_.GetBodeType(), 1);
  TRange data{};
  {
    // The lock covers just the search through the curves.
    TGlobalLockGuard lock;
    if (!Data_->GetValueRange(quantity, xr, yr, true, data)) return;
  }
  if (!std::isfinite(data.Min) || !std::isfinite(data.Max)) return;
  // Constant data has equal ends and would give an axis of no height, so the range is widened.
  // Infinite and NaN ends have already been sorted out above.
  if (!(data.Max > data.Min)) ExpandDegenerateRange(data);
  TAxisRangeRec r = Rec;
  r.ScaleType = scale;
  r.BodeType = quantity;
  TAxisStepRec step = Z_.GetStep();
  int32_t kind = GetAxisStepKind(scale, step);
  double linStep = step.LinStep, ratio = step.Ratio;
  TRange out{};
  TRange fit = data;
  const TRange current = GetZRange();
  // When the data cannot be fitted to the scale, the present range is kept if it suits the scale;
  // otherwise nothing is stored.
  if (RangeFitToLogScale(scale, fit)) {
    r.Range = fit;
    r.Step = step;
    if (ScaleLogSign(scale) != 0) {
      RoundNonLinearRange(r, out, ratio, kind, Mode);
      // The fixed number of decades is applied to the rounded range, so it must follow the
      // rounding.
      if (Mode == rm_FullFixedDecades) ApplyFixedDecadesRange(scale, out, Rec.FixedDecades);
    } else if (Mode == rm_FullSymmetric || Mode == rm_FullZeroBased || Mode == rm_FullFixedLevel) {
      ApplyFullRangeMode(Mode, r, out, linStep);
    } else {
      RoundLinearRange(r, out, linStep);
    }
    // The mode may take the present range into account, which makes sense only when that range is
    // valid on this scale.
    if (IsRangeValidForScale(current, scale)) ApplyRangeMode(Mode, scale, current, out);
  } else if (IsRangeValidForScale(current, scale)) {
    out = current;
  } else {
    return;
  }
  SetZRange(out);
  // The rounding above worked on linStep and ratio; they are written back into the step record
  // here, and only then is the record stored.
  SetAxisStep(scale, kind, step, linStep, ratio);
  SetZRangeSettings(step);
}

void TQGraph_Contour::AutoZRangeMode(int32_t Mode) {
  TAxisRangeRec rec;
  GetValueRangeRec(rec);
  TRange process{};
  // When there is a process range, only the data inside it counts for the fit.
  if (GetProcessRange(process)) rec.XRange = process;
  AutoZRange(Mode, rec);
  SetModified();
}

void TQGraph_Contour::ResetZRangeLimits() {
  // Clears the linear and logarithmic limits of the current bode type only. The range 0..0 then
  // counts as unset, as the test in ResetRangeHistories shows.
  const size_t b = static_cast<size_t>(TValueAxisModel::idx(Z_.GetBodeType()));
  Z_.Data.LinRanges[b] = TRange{0.0, 0.0};
  Z_.Data.LogEnds[b] = TAxisLogEnds{};
  SetModified();
}

void TQGraph_Contour::ResetRangeHistories() {
  // The cast gives null for a missing x axis as well as for one of another class, and both are
  // skipped.
  if (auto* x = dynamic_cast<TQAxisX*>(XAxis())) x->ClearRangeHistory();
  YAxis_->ClearRangeHistory();
  for (int32_t b = 0; b < DisplayTypeCount; ++b) {
    const size_t t = size_t(b);
    const TRange lin = Z_.Data.LinRanges[t];
    // A bode type without a proper range keeps its history, as there is no range to start a new
    // one with.
    if (!(lin.Min < lin.Max)) continue;
    for (size_t i = 1; i < Z_.Data.LinHistories[t].size(); ++i) {
      Z_.Data.LinHistories[t][i] = TRange{0.0, 0.0};
      Z_.Data.LogHistories[t][i] = TRange{0.0, 0.0};
    }
    // Entry 0 takes the range now in use and the older entries were emptied, so no earlier range
    // is left to go back to. A logarithmic entry stores NegMax as its Min and PosMin as its Max.
    Z_.Data.LinHistories[t][0] = lin;
    Z_.Data.LogHistories[t][0] = TRange{Z_.Data.LogEnds[t].NegMax, Z_.Data.LogEnds[t].PosMin};
  }
  SetModified();
}

// ====================================================================== records

void TQGraph_Contour::GetValueRangeRec(TAxisRangeRec& Rec) {
  FillLevelRangeRec(*this, Z_, gk_Contour, GetZRange(), ZShiftRange_, Buffers_[size_t(Active_)]->TooManyLevels,
                    ShowLevelLegend ? &Legend_ : nullptr, Rec);
  // The x scale belongs to the graph and not to the value axis, so it is filled in separately.
  Rec.XScaleType = GetXScaleType();
}

void TQGraph_Contour::GetYRangeRec(TAxisRangeRec& Rec) {
  YAxis_->FillRangeRec(Rec);
  Rec.Iso = YAxis_->Iso;
  Rec.ShiftRange = YAxis_->ShiftRange;
}

void TQGraph_Contour::GetGraphInfo(TGraphInfoRec& Rec) {
  TQGraph_Marker::GetGraphInfo(Rec);
  Rec.ZScaleType = Z_.GetAxisType();
  Rec.ZRange = GetZRange();
  Rec.ZBodeType = Z_.GetBodeType();
  Rec.ZUnitType = GetAxisUnitType(ai_Value, 0);
  Rec.YScaleType = YAxis_->ScaleType;
  Rec.YRange = GetYRange();
  Rec.YUnitType = GetAxisUnitType(ai_Y, 0);
  Rec.HasLegendList = ShowLevelLegend;
}

bool TQGraph_Contour::GetMarkerValue(int32_t DisplayType, bool Flag, double& Position, double& Value) {
  // Both results are made invalid first, so a false return cannot leave an old number with the
  // caller.
  Position = Value = InvalidNumberValue;
  TMarkerPosRec pos;
  if (!GetSelectedMarkerPos(pos) || !Data_->AreCurvesValid(false)) return false;
  TComplex v;
  {
    TGlobalLockGuard lock;
    Data_->GetValueAtXY(DisplayType, Flag, pos.First, pos.Second, v);
  }
  Position = pos.First;
  Value = v.Re;
  return true;
}

// ====================================================================== axes, view, clearing

void TQGraph_Contour::UpdateAxes() {
  TQGraph_Marker::UpdateAxes();
  // The constructor creates the y axis only after the graph kind is set, so an early call ends
  // here.
  if (!YAxis_) return;
  YAxis_->UpdateAxis(GetGraphKind());
  TAxisScalingRec s;
  InitAxisScalingRec(s);
  Layout().GetAxisScaling(gk_Contour, ai_Value, s);
  // The type goes first: Z_ keeps its ranges in tables by bode type, and what follows is meant for
  // the new one.
  Z_.SetBodeType(s.BodeType);
  const int32_t type = isLinearKind(s.AxisType) ? s.AxisType : st_Linear;
  Z_.SetAxisType(type);
  // The style gets the corrected axis type, or applying it would bring back a kind this axis does
  // not take.
  TAxisScalingRec copy = s;
  copy.AxisType = type;
  Z_.ApplyStyleScaling(copy, Z_.GetIso());
}

void TQGraph_Contour::ResetView() {
  TQGraph_Marker::ResetView();
  YAxis_->ResetAxis();
  Data_->ApplySharedSettings();
}

void TQGraph_Contour::Clear() {
  // Keeps the graph disabled until the method ends, while curves, legend and images go one after
  // another.
  TDisabledScope disabled(*this);
  TQGraph_Marker::Clear();
  Data_->Clear();
  Legend_.Clear();
  clearBuffers();
}

void TQGraph_Contour::ClearDrawLists() {
  TDisabledScope disabled(*this);
  TQGraph_Marker::ClearDrawLists();
  Data_->Clear();
  Legend_.Clear();
  clearBuffers();
}

void TQGraph_Contour::clearBuffers() {
  // An image cleared here is computed anew before it is shown again, as prepareContour reuses only
  // buffers that have one.
  for (auto& b : Buffers_) b->Clear();
}

void TQGraph_Contour::SetColorMap(const TContourColor& Map) {
  for (auto& b : Buffers_) {
    b->SetColorMap(Map);
    // The pixels carry the old colours, so the image is dropped along with the old map.
    b->Clear();
  }
}

void TQGraph_Contour::Changed() {
  // The map goes into the buffers before the base reacts to the change, so a repaint started there
  // finds the new colours.
  if (Layout().Contours.SelectedMap) SetColorMap(*Layout().Contours.SelectedMap);
  TQGraph_Marker::Changed();
}

void TQGraph_Contour::SetShiftRange(int32_t Axis, bool Flag) {
  if (Axis == ai_Y) {
    // The y flag lives in the axis and the value flag in the graph; every other axis is left to
    // the base.
    YAxis_->ShiftRange = Flag;
    SetModified();
  } else if (Axis == ai_Value) {
    ZShiftRange_ = Flag;
    SetModified();
  } else {
    TQGraph_Marker::SetShiftRange(Axis, Flag);
  }
}

bool TQGraph_Contour::GetShiftRange(int32_t Axis) const {
  if (Axis == ai_Y) return YAxis_->ShiftRange;
  if (Axis == ai_Value) return ZShiftRange_;
  return TQGraph_Marker::GetShiftRange(Axis);
}

bool TQGraph_Contour::SetAutoAxisLegendText(int32_t Axis, const std::string& Text) {
  const bool set = TQGraph_Marker::SetAutoAxisLegendText(Axis, Text);
  // The list's title follows only when the base accepted the text.
  if (set && Axis == ai_Value) Data_->SetTitle(Text);
  return set;
}

void TQGraph_Contour::SetAxisLegendText(int32_t Axis, const std::string& Text) {
  TQGraph_Marker::SetAxisLegendText(Axis, Text);
  if (Axis == ai_Value) Data_->SetTitleDefault(Text);
}

// ====================================================================== ranges

void TQGraph_Contour::ApplyAutoXRange(int32_t Mode) {
  auto* x = dynamic_cast<TQAxisX*>(XAxis());
  if (x == nullptr) return;
  // The old range is kept for comparison, so a fit that changes nothing does not mark the graph as
  // modified.
  const TRange before = GetXRange();
  TRange data{0.0, 0.0};
  if (!Data_->AreCurvesValid(false) || !Data_->GetXRangeForAxis(GetXScaleType(), data)) data = TRange{0.0, 0.0};
  x->SetAutoRange(Mode, data);
  if (!(GetXRange() == before)) SetModified();
}

void TQGraph_Contour::Refresh(int32_t Flags) {
  // Flags are bits: 1 fits x, 2 fits y, 16 fits the values. So 3 fits x and y, and 18 fits y and
  // values. The value fit reads the shown y range, so it has to come after the other two.
  if ((Flags & 1) != 0) ApplyAutoXRange(0);
  if ((Flags & 2) != 0) ApplyAutoYRange(0);
  if ((Flags & 16) != 0) {
    TAxisRangeRec rec;
    GetValueRangeRec(rec);
    TRange process{};
    if (GetProcessRange(process)) rec.XRange = process;
    AutoZRange(DefaultFullRangeMode(rec.ScaleType, rec.BodeType), rec);
  }
  // Comes after the fits, since the image is rendered for the ranges valid now.
  RebuildBuffer();
  TQGraph_Marker::Refresh(Flags);
}

void TQGraph_Contour::CheckXRange(int32_t Flags) {
  TQGraph_Marker::CheckXRange(Flags);
  TAxisRangeRec y;
  GetYRangeRec(y);
  // An invalid range is fitted even when its flag is not set. As in Refresh, y is settled before
  // the values, which depend on it.
  if (!IsAxisRangeValid(y) || (Flags & 2) != 0) ApplyAutoYRange(0);
  TAxisRangeRec z;
  GetValueRangeRec(z);
  if (!IsAxisRangeValid(z) || (Flags & 16) != 0) {
    TRange process{};
    if (GetProcessRange(process)) z.XRange = process;
    AutoZRange(DefaultFullRangeMode(z.ScaleType, z.BodeType), z);
  }
}

void TQGraph_Contour::notifyRange(int32_t Code, bool Siblings) {
  DoRangeChanged(Code);
  if (Siblings) DoRangeToSiblings(Code);
}

void TQGraph_Contour::GraphMessage(TGraphMessageEvent& Message) {
  // Only the axis reset is handled here; all other messages go to the base unchanged.
  if (Message.Msg != wm_GraphAxisReset) {
    TQGraph_Marker::GraphMessage(Message);
    return;
  }
  // Set before the axis is known, so a reset for an unknown axis also counts as answered.
  Message.Result = 1;
  int32_t code = 0;
  // The axis numbers and the codes match those of ApplyZoomRange: 0, 1 and 4 give 1, 3 and 7.
  switch (Message.WParam) {
    case 0:
      UndoXRange();
      code = 1;
      break;
    case 1:
      UndoYRange();
      code = 3;
      break;
    case 4:
      UndoZRange();
      code = 7;
      break;
    default:
      SetModified();
      return;
  }
  Refresh(0);
  // An LParam of 0 passes the change on to the siblings; any other value keeps it to this graph.
  notifyRange(code, Message.LParam == 0);
  SetModified();
}

void TQGraph_Contour::CropToProcessWindow() {
  {
    TGlobalLockGuard lock;
    CropListToProcessWindow(true, *Data_);
  }
  SetModified();
}

// ====================================================================== assignment

void TQGraph_Contour::AssignGraph(TQGraph_Base& Source) {
  TGlobalLockGuard lock;
  TQGraph_Marker::AssignGraph(Source);
  auto* other = dynamic_cast<TQGraph_Contour*>(&Source);
  // A source of another graph kind hands over only what the base can copy.
  if (other == nullptr) return;
  TQStreamer s = TQStreamer::CreateInMemory();
  // Buffers and y axis are copied through a memory stream, so they must be read back in exactly
  // the order they were written.
  s.WriteBlockBegin(1);
  other->Buffers_[0]->SaveToStream(s);
  other->Buffers_[1]->SaveToStream(s);
  other->YAxis_->SaveAxis(s);
  s.WriteBlockEnd();
  s.Rewind();
  s.ReadBlockBegin(1);
  Buffers_[0]->LoadFromStream(s);
  Buffers_[1]->LoadFromStream(s);
  YAxis_->LoadAxis(s);
  s.ReadBlockEnd();
  // The images that came along are dropped; this graph renders its own for its own plot size.
  clearBuffers();
  Z_ = other->Z_;
  ReservedValue = other->ReservedValue;
  ZShiftRange_ = other->ZShiftRange_;
  RenderLevels_ = other->RenderLevels_;
  SetModified();
}

// ====================================================================== streams

void TQGraph_Contour::SaveToStream(TQStreamer& S) {
  // Writes the base's part and then one block, whose fields are numbered in the order
  // LoadFromStream expects. A new field goes at the end, with a new block version and a matching
  // test in the loader.
  TGlobalLockGuard lock;
  TQGraph_Marker::SaveToStream(S);
  const TValueAxisStoredRec& z = Z_.Data;
  TGraphLegendFormatRec legend;
  GetLegendFormat(ai_Value, false, legend);
  const int32_t type = GetContourType();
  S.WriteBlockBegin(ContourGraphBlockVersion);
  S.WriteEnum(z.DisplayType);                                   // 1
  S.WriteEnum(legend.UnitType);                                 // 2
  // The loader skips this place without using it, but it must be written to keep the later fields
  // in position.
  S.WriteEnum(0);                                               // 3
  WriteRangeHistory(z.LinRanges, S);                            // 4
  WriteRangeHistoryTable(z.LinHistories, S);                    // 5
  WriteValueAxisRec(z.Steps, S);                                // 6
  YAxis_->SaveAxis(S);                                          // 7
  Data_->SaveToStream(S);                                       // 8
  Buffers_[0]->SaveToStream(S);                                 // 9
  Buffers_[1]->SaveToStream(S);                                 // 10
  // Two flags describe the contour type: outlines only gives 1 and 1, colours with outlines 1 and
  // -1, any other type -1 and -1. The loader turns them back for blocks up to version 9.
  S.WriteInteger(type == ct_OutlinesOnly || type == ct_ColorsOutlines ? 1 : -1);  // 11
  S.WriteInteger(type == ct_OutlinesOnly ? 1 : -1);             // 12
  S.WriteInteger(legend.Decimals);                              // 13
  S.WriteReserved(1);                                           // 14
  S.WriteInteger(Creation_.Size);                               // 15
  S.WriteString(Creation_.Name);                                // 16
  // The size is written even when it is 0, and the loader reads bytes only for a positive size.
  if (Creation_.Size > 0) S.WriteBuffer(Creation_.Data.data(), Creation_.Size);  // 17
  S.WriteBoolean(ZShiftRange_);                                 // 18
  WriteValueAxisModes(z.AxisTypes, S);                          // 19
  TRangeList10 logs{};
  // The two logarithmic ends travel as a range, NegMax as Min and PosMin as Max; the loader
  // unpacks them the same way.
  for (size_t b = 0; b < logs.size(); ++b) logs[b] = TRange{z.LogEnds[b].NegMax, z.LogEnds[b].PosMin};
  WriteRangeHistory(logs, S);                                   // 20
  WriteRangeHistoryTable(z.LogHistories, S);                    // 21
  S.WriteDouble(ReservedValue);                                 // 22
  S.WriteReserved(1);                                           // 23
  WriteContourTopRules(RenderLevels_, S);                       // 24
  S.WriteBlockEnd();
}

void TQGraph_Contour::LoadFromStream(TQStreamer& S, bool KeepStamp) {
  TGlobalLockGuard lock;
  // The base's part goes straight into the graph; the scratch objects below cover the contour
  // block.
  TQGraph_Marker::LoadFromStream(S, KeepStamp);
  // Everything is read into scratch objects first; the graph changes only
  // once the whole block was read.
  TValueAxisStoredRec z = Z_.Data;
  TGraphLegendFormatRec legend;
  GetLegendFormat(ai_Value, false, legend);
  // The version read here decides which of the following fields the block contains.
  const int32_t v = S.ReadBlockBegin(ContourGraphBlockVersion);
  int32_t bode = z.DisplayType, unitType = legend.UnitType;
  S.ReadEnum(bode);
  S.ReadEnum(unitType);
  S.SkipReserved(v <= 8 ? 5 : 4);
  ReadRangeHistory(S, z.LinRanges);
  ReadRangeHistoryTable(S, z.LinHistories);
  ReadValueAxisRec(S, z.Steps);
  // The scratch axis starts as a copy of the present one and needs an x axis just as in the
  // constructor, where the substitute stands in for a missing one.
  TQAxisY y(*static_cast<const IGraphXAxis*>(XAxis() ? XAxis() : FallbackX_.get()), *this);
  y.AssignAxis(*YAxis_);
  y.LoadAxis(S);
  auto list = std::make_unique<TCurveDataListGraph>(static_cast<ICurveOwnerGraph*>(this));
  list->LoadFromStream(S, KeepStamp);
  TContourBitmap map0(nullptr), map1(nullptr);
  // The scratch images begin with the present colour maps, so a version 1 block, which has no
  // images, leaves the maps as they are.
  map0.SetColorMap(Buffers_[0]->ColorMap());
  map1.SetColorMap(Buffers_[1]->ColorMap());
  if (v >= 2) {
    map0.LoadFromStream(S);
    map1.LoadFromStream(S);
  }
  int32_t outlines = -1, outlinesOnly = -1, decimals = legend.Decimals;
  S.ReadInteger(outlines, 3);
  S.ReadInteger(outlinesOnly, 6);
  S.ReadInteger(decimals, 4);
  S.SkipReserved(1, 4);
  if (v == 5 || v == 6) S.SkipReserved(48);
  TCurveUserParamRec creation;
  if (v >= 8) {
    int32_t size = 0;
    S.ReadInteger(size);
    S.ReadString(creation.Name);
    // A negative size is rejected, and a positive one must be readable from the stream before
    // memory is taken for it, so a damaged size cannot cause a huge allocation.
    if (size < 0) RaiseStreamReadError();
    if (size > 0) {
      S.CheckReadable(size);
      creation.Data.resize(size_t(size));
      S.ReadBuffer(creation.Data.data(), size);
    }
    creation.Size = size;
  }
  bool shift = ZShiftRange_;
  S.ReadBoolean(shift, 11);
  TRangeList10 logs{};
  // Filled with the present ends, so a block before version 12, which has no such list, writes the
  // same values back below.
  for (size_t b = 0; b < logs.size(); ++b) logs[b] = TRange{z.LogEnds[b].NegMax, z.LogEnds[b].PosMin};
  double reserved = ReservedValue;
  if (v >= 12) {
    ReadValueAxisModes(S, z.AxisTypes);
    ReadRangeHistory(S, logs);
    ReadRangeHistoryTable(S, z.LogHistories);
    S.ReadDouble(reserved);
  }
  S.SkipReserved(1, 13);
  TContourTopRules levels = RenderLevels_;
  if (v >= 14) ReadContourTopRules(S, levels);
  S.ReadBlockEnd();
  // A display type from the file indexes the tables only when it is one.
  if (bode < 0 || bode >= DisplayTypeCount) RaiseStreamReadError();

  // Everything was read: now it counts.
  z.DisplayType = bode;
  for (size_t b = 0; b < logs.size(); ++b) z.LogEnds[b] = TAxisLogEnds{logs[b].Min, logs[b].Max};
  // The block may name a kind this axis does not take; each such entry becomes linear, as in
  // SetZAxisType.
  for (int32_t& t : z.AxisTypes)
    if (!isLinearKind(t)) t = st_Linear;
  Z_.Data = z;
  YAxis_->AssignAxis(y);
  // The old list is destroyed here, so references and curve pointers taken from it end with this
  // line.
  Data_ = std::move(list);
  // Only the colour maps of the loaded images are used.
  Buffers_[0]->SetColorMap(map0.ColorMap());
  Buffers_[1]->SetColorMap(map1.ColorMap());
  Creation_ = std::move(creation);
  ZShiftRange_ = shift;
  ReservedValue = reserved;
  RenderLevels_ = levels;
  if (v <= 9) {
    // Rebuilds the type from the two flags: 1 and 1 is outlines only, 1 and another value is
    // colours with outlines, and no outlines is colours only. The layout's map then takes the
    // colours of the first buffer.
    Layout().Contours.ContourType = outlines == 1 ? (outlinesOnly == 1 ? ct_OutlinesOnly : ct_ColorsOutlines)
                                                  : ct_ColorsOnly;
    if (Layout().Contours.SelectedMap) Layout().Contours.SelectedMap->Assign(&Buffers_[0]->ColorMap());
  }
  // Up to version 11 the value legend takes its unit from this block and its text from the list's
  // title, and up to version 9 its decimals as well.
  if (v <= 11) {
    legend.UnitType = unitType;
    legend.LegendText = Data_->Title;
    if (v <= 9) legend.Decimals = decimals;
    SetLegendFormat(ai_Value, legend);
  }
  // After the load: the curves take the list's shared settings, the images
  // and the legend start afresh with the layout's colour map.
  Data_->ApplySharedSettings();
  clearBuffers();
  Active_ = 0;
  Legend_.Clear();
  // The layout's map wins over the loaded ones. For blocks up to version 9 both are the same,
  // since the layout's map was assigned from the first buffer above.
  if (Layout().Contours.SelectedMap) SetColorMap(*Layout().Contours.SelectedMap);
}

// ====================================================================== dialogs

void TQGraph_Contour::ShowRangeDialog(int32_t Page) {
  // Without a registered dialog nothing happens, and the graph is not marked as modified.
  if (!ContourGraphDialogs().Range) return;
  ContourGraphDialogs().Range(*this, Page);
  update();
  SetModified();
}

void TQGraph_Contour::ShowLayoutDialog(int32_t Page) {
  if (!ContourGraphDialogs().Layout) return;
  ContourGraphDialogs().Layout(*this, Page);
  update();
  SetModified();
}

void TQGraph_Contour::ShowLegendsDialog(int32_t Page) {
  // The tests run from left to right, so the dialog is looked up before it is called. Unlike the
  // range and layout dialogs, this one reports a result, and a false one leaves the graph as it
  // was.
  if (IsKeyboardOff() || !ContourGraphDialogs().Legends || !ContourGraphDialogs().Legends(*this, Page)) return;
  Refresh(0);
  SetModified();
}

void TQGraph_Contour::ShowPropertiesDialog(int32_t X, int32_t Y) {
  if (ContourGraphDialogs().Properties) ContourGraphDialogs().Properties(*this, X, Y);
}

void TQGraph_Contour::ShowParamDialog() {
  if (ContourGraphDialogs().Params) ContourGraphDialogs().Params(*this);
}

void TQGraph_Contour::ShowScalingDialog() {
  if (!ContourGraphDialogs().Scaling) return;
  ContourGraphDialogs().Scaling(*this);
  SetModified();
}

}  // namespace kelo
