// The curves graph's answers to the marker layer's mouse and key handling:
// the marker read-out, zooming an axis to a dragged span, the posted axis
// messages and Escape.
#include <QKeyEvent>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/vocabulary.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/text/units.h"
#include "foundation/math/numeric.h"
#include "graph_curves/control/draw_curve.h"
#include "graph_curves/mapping/point_mapping.h"
#include "graph/base/graph_messages.h"
#include "graph/marker/proc_win.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

// Answers marker, mouse and key input by turning pixels into axis values and writing the results
// to the hint box, the legend, the axis ranges or the curve samples. FindCurveAt stores what the
// mouse touched in HoverCurve_ and the Hit fields, which DragCurvePoint, EndCurvePointDrag and
// MoveCurvePoint read afterwards, so a hit test has to come before a drag. PointToValues is the
// conversion shared by the read-out and the edits. Changes of samples or ranges prepare the data
// or refresh before the graph is marked as modified.
void TQGraph_Curves::BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) {
  HintBox.MarkerText.clear();
  if (First != nullptr) {
    // Two markers on one abscissa read as one.
    const bool two = Second != nullptr && Second != First && Second->First != First->First;
    HintBox.MarkerText =
        "M:  " + (two ? FormatXDifference(Second->First, First->First) : FormatXReadout(First->First));
  }
  update();
  // Each curve's values at the markers, shown in its legend line.
  if (LegendListbox() == nullptr || GetLegendLineCount(false) <= 0) return;
  const bool two = First != nullptr && Second != nullptr && Second != First;
  const double x1 = First != nullptr ? First->First : 0.0, x2 = two ? Second->First : 0.0;
  for (int32_t side = 0; side < 2; ++side) {
    // The try sits inside the loop so that a list that throws on the left does not keep the right
    // one from being updated.
    try {
      (side == 0 ? GetCurvesZL() : GetCurvesZR())
          .UpdateMarkerTexts(First != nullptr, two, x1, x2, GetZBodeType(side),
                             GetAxisDecimals(side == 0 ? ai_Left : ai_Right));
    } catch (const std::exception&) {
      // A list over a shared abscissa has no per-curve values.
    }
  }
  LegendListbox()->Invalidate();
}

// Cuts each changeable curve of List to the window and returns true if at least one was cut. A
// limit that is not set leaves its side open. IsSelected is called only with OnlySelected, so it
// may be empty otherwise.
bool CropCurveListToProcessWindow(const TGraphProcWin& Window, bool OnlySelected, bool AddHistory,
                                  TCurveDataListGraph& List,
                                  const std::function<bool(const TCurveDataGraph*)>& IsSelected) {
  TRange window{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  double x = 0.0;
  if (Window.GetLowerLimit(x)) window.Min = x;
  if (Window.GetUpperLimit(x)) window.Max = x;
  // Written as a negation so that NaN limits are refused along with equal or reversed ones: 5 to 5
  // crops nothing.
  if (!(window.Min < window.Max)) return false;
  TGlobalLockGuard lock;
  bool any = false;
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    TCurveDataGraph* c = List.GetCurve(i);
    if (c == nullptr || (OnlySelected && !IsSelected(c)) || !c->CanChange()) continue;
    // Each curve gets its own copy, so an adjustment of r for one curve cannot narrow the window
    // of the next.
    TRange r = window;
    int32_t first = -1, last = -1, lo = 0, hi = 0;
    if (!c->FindIndexRange(r, first, last, lo, hi) || first > last) continue;
    if (first == lo && last == hi) continue;  // nothing lies outside
    CropCurveToRange(r, first, last, lo, hi, *c);
    c->Changed();
    if (AddHistory) c->AddHistory("Cropped to process window" + RangeHistoryText(r));
    any = true;
  }
  return any;
}

void TQGraph_Curves::CropToProcessWindow() {
  TGlobalLockGuard lock;
  // With nothing selected the option is ignored and the curves of both lists are candidates.
  const bool onlySelected = ProcWin().GetOnlySelected() && GetSelectedCount() > 0;
  auto selected = [this](const TCurveDataGraph* c) { return IsCurveSelected(c); };
  bool any = CropCurveListToProcessWindow(ProcWin(), onlySelected, true, GetCurvesZL(), selected);
  // The call stands before "|| any" on purpose: the other way round, a change in the left list
  // would short-circuit and leave the right list uncropped.
  any = CropCurveListToProcessWindow(ProcWin(), onlySelected, true, GetCurvesZR(), selected) || any;
  if (!any) return;
  UpdateLegendListbox();
  SetModified();
}

// Axis 0 is the abscissa, 2 the left and 3 the right value axis. The new range is set before
// Refresh, and DoRangeChanged comes last, so its receivers find the graph already refreshed.
void TQGraph_Curves::ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) {
  (void)Ctrl;
  if (!IsRangeValidForScale(Range, st_Linear)) return;
  switch (Axis) {
    case 0:
      SetXRange(Range);
      Refresh(0);
      DoRangeChanged(1);
      break;
    case 2:
      if (HasLeftData(false)) {
        SetZLRange(Range);
        Refresh(0);
        DoRangeChanged(9);
      }
      break;
    case 3:
      if (HasRightData(false)) {
        SetZRRange(Range);
        Refresh(0);
        DoRangeChanged(11);
      }
      break;
    default:
      break;
  }
  SetModified();
}

// Returns false with X, Value and DisplayType at zero when there is no curve, the graph is neither
// polar nor cartesian, or the conversion fails. The curve only selects the value axis; its samples
// are not consulted.
bool TQGraph_Curves::PointToValues(const TPoint& Point, const TCurveDataGraph* Curve, int32_t& DisplayType,
                                   double& X, double& Value) {
  DisplayType = 0;
  X = Value = 0.0;
  if (Curve == nullptr) return false;
  if (IsPolar()) return polarPointToValues(Point, Curve->AxisSide == 1 ? 1 : 0, DisplayType, X, Value);
  if (!IsCartesian()) return false;
  try {
    const TRect& p = Areas().Plot;
    const double x = ScalePosToValue(GetXScaleType(), so_Normal, TRange{double(p.Left), double(p.Right)},
                                     CurveLinLogStretch, GetXLigCenter(), GetXRange(), Point.X);
    TAxisRangeRec rec;
    if (Curve->AxisSide == 1)
      GetRightRangeRec(rec);
    else
      GetLeftRangeRec(rec);
    // Pixel rows count downwards while values grow upwards, hence so_Reversed here and so_Normal
    // for the abscissa.
    const double v = ScalePosToValue(rec.ScaleType, so_Reversed, TRange{double(p.Top), double(p.Bottom)},
                                     CurveLinLogStretch, rec.LigCenter, rec.Range, Point.Y);
    // The outputs are written only after both values proved finite, so a caller never sees half a
    // result.
    if (!std::isfinite(x) || !std::isfinite(v)) return false;
    X = x;
    Value = v;
    DisplayType = rec.BodeType;
    return true;
  } catch (...) {
    return false;
  }
}

// The inverse of the polar curve mapping: the angle of P around the centre
// (0 up, counter-clockwise positive, -180..180) and the value of its distance.
bool TQGraph_Curves::polarPointToValues(const TPoint& Point, int32_t Side, int32_t& DisplayType, double& X,
                                        double& Value) {
  try {
    const TPolarCircleRec circle = GetPolarCircle();
    if (circle.Radius <= 0) return false;
    const double dx = double(Point.X) - circle.CenterX, dy = double(circle.CenterY) - Point.Y;
    // atan2 counts from the right, so 90 is taken off to put zero at the top: a point straight up
    // gives 90 - 90 = 0, one to the left 180 - 90 = 90.
    double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi - 90.0;
    // The difference can reach down to -270. A point down and to the left gives -135 - 90 = -225,
    // which becomes 135; straight down ends as 180, not -180.
    if (angle <= -180.0) angle += 360.0;
    // The value range starts at 2% of the radius rather than at the centre: with a radius of 200
    // pixels it spans distances 4 to 200.
    const TRange radii{0.02 * circle.Radius, double(circle.Radius)};
    const double v = ScalePosToValue(GetZAxisType(Side), so_Normal, radii, CurveLinLogStretch, GetZLigCenter(Side),
                                     GetZRange(Side), std::hypot(dx, dy));
    if (!std::isfinite(angle) || !std::isfinite(v)) return false;
    X = angle;
    Value = v;
    DisplayType = GetZBodeType(Side);
    return true;
  } catch (...) {
    return false;
  }
}

// The text stays empty when the point has no values. Curve may be null, because it is dereferenced
// only after PointToValues has succeeded.
void TQGraph_Curves::BuildPointText(const TPoint& Point, const TCurveDataGraph* Curve) {
  int32_t type = 0;
  double x = 0.0, v = 0.0;
  HintBox.PointText.clear();
  if (PointToValues(Point, Curve, type, x, v)) {
    const TAxisUnitRec xu = GetAxisUnit(ai_X, 0);
    TAxisUnitRec zu = GetAxisUnit(Curve->AxisSide == 1 ? ai_Right : ai_Left, type);
    // The unit follows the curve's own YUnit, while the number of decimals stays that of the axis.
    zu.UnitType = GetBodeTypeUnitType(type, Curve->YUnit);
    HintBox.PointText = "P:  x= " + FormatValueWithUnitRec(TValueFormatRec{xu.Decimals, xu.UnitType}, true, false, x) +
                        ",  z= " + FormatValueWithUnitRec(TValueFormatRec{zu.Decimals, zu.UnitType}, false, false, v);
  }
  update();
}

// Moves the sample last found by FindCurveAt, in both directions. Curve must be the curve of that
// hit, since HitPart_ and HitIndex_ refer to it.
bool TQGraph_Curves::MoveCurvePoint(const TPoint& Point, TCurveDataGraph* Curve) {
  int32_t type = 0;
  double x = 0.0, v = 0.0;
  if (Curve == nullptr || !PointToValues(Point, Curve, type, x, v)) return false;
  try {
    Curve->SetDisplayValue(type, HitPart_, HitIndex_, x, v);
  } catch (...) {
    return false;
  }
  // The curve's abscissa range has to take in the moved sample before PrepareData works with it.
  Curve->UpdateXRange();
  PrepareData();
  update();
  SetModified();
  return true;
}

bool TQGraph_Curves::FindCurveAt(const TPoint& Point) {
  // Cleared before the test so that a miss does not leave the previous curve grabbed.
  HoverCurve_ = nullptr;
  HitKind_ = 0;
  TCurveHandleHit hit;
  if (!IsCartesian() || !DrawList_->HitTest(Point, hit) || hit.Curve == nullptr) return false;
  HoverCurve_ = hit.Curve;
  HitKind_ = hit.Kind;
  HitIndex_ = hit.First;
  // Second is a part only for a handle. For a segment it is a sample index, say 5 for the one
  // between samples 4 and 5, so the main part is taken instead.
  HitPart_ = hit.Kind == 1 ? hit.Second : 1;
  HitPixel_ = hit.Handles[1];
  return true;
}

// Unless XFree is set, the read-out stays in the column of the grabbed handle: with the handle at
// (120, 80) and the mouse at (133, 60) it shows the values of (120, 60).
void TQGraph_Curves::DragCurvePoint(const TPoint& Point, bool XFree) {
  BuildPointText(XFree ? Point : TPoint{HitPixel_.X, Point.Y}, HoverCurve_);
}

bool TQGraph_Curves::EndCurvePointDrag(const TPoint& Point, bool XFree) {
  // Cleared ahead of the check, so the drag's read-out disappears even if no point is grabbed.
  HintBox.PointText.clear();
  if (!IsCurvePointGrabbed()) return false;
  TCurveDataGraph* curve = HoverCurve_;
  if (XFree) return MoveCurvePoint(Point, curve);
  // Without Ctrl the sample keeps its abscissa exactly (not the value of its pixel).
  const double x = curve->GetX(HitIndex_);
  int32_t type = 0;
  double ignored = 0.0, v = 0.0;
  if (!PointToValues(Point, curve, type, ignored, v)) return false;
  try {
    curve->SetDisplayValue(type, HitPart_, HitIndex_, x, v);
  } catch (...) {
    return false;
  }
  curve->UpdateXRange();
  PrepareData();
  update();
  SetModified();
  return true;
}

// Takes the same axis numbers as ApplyZoomRange and reports the same range codes. UndoZRange
// instead counts sides, 0 for left and 1 for right.
void TQGraph_Curves::ResetAxisFromMessage(int64_t Axis) {
  if (Axis == 0) {
    UndoXRange();
    Refresh(0);
    DoRangeChanged(1);
  } else if (Axis == 2) {
    UndoZRange(0);
    Refresh(0);
    DoRangeChanged(9);
  } else if (Axis == 3) {
    UndoZRange(1);
    Refresh(0);
    DoRangeChanged(11);
  }
  SetModified();
}

void TQGraph_Curves::keyPressEvent(QKeyEvent* Event) {
  // The marker layer gets the key first, even when the keyboard is switched off for the curves.
  TQGraph_Marker::keyPressEvent(Event);
  if (IsKeyboardOff()) return;
  if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_Cancel) DeselectCurves();
}

}  // namespace kelo
