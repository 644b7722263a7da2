/*
 * Fills curves with cuts through a contour, and makes a curve view's axes follow those of the
 * contour. Both cut functions do nothing without a valid first curve, take the global lock while
 * they calculate, and report an exception as legend text instead of passing it on. The Follow
 * functions select by axis code what they copy, and share one helper for the value axis. The
 * Escape wait and the busy cursor at the end serve callers that start a long calculation.
 */
#include "graph_contour/window/cut_views.h"

#include <QApplication>
#include <QThread>
#include <chrono>
#include <exception>
#include <string>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/text/units.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/core/contour_calcs.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/ui_services.h"

namespace kelo {

namespace {

TValueFormatRec axisFormat(const TQGraph_Base& G, int32_t Axis) {
  return TValueFormatRec{G.GetAxisDecimals(Axis), G.GetAxisUnitType(Axis, 0)};
}

}  // namespace

// With no valid first curve, Curve keeps its old points and legend. The parameters are set before
// the cut, and the crop comes last because it works on the points the cut produced.
void CutContourAlongX(TQGraph_Contour& Contour, TCurveDataGraph& Curve, double Y, bool Complex, bool Polar) {
  const TCurveDataListGraph& list = Contour.GetData();
  if (list.GetCount() == 0 || !list.IsCurveValid(0, false)) return;
  try {
    TGlobalLockGuard lock;
    CutParamsAtY(list, Curve, Y);
    if (!Complex)
      CutAtYReal(list, Curve, Y);
    else if (!Polar)
      CutAtYComplex(list, Curve, Y);
    else
      CutAtYPolar(list, Curve, Y);
    TRange r{};
    int32_t first = 0, last = 0, lo = 0, hi = 0;
    // The window comes from curve 0 alone. When it yields no range, the cut stays at full length.
    if (list.GetCurve(0)->GetProcessIndexRange(r, first, last, lo, hi)) {
      CropCurveToRange(r, first, last, lo, hi, Curve);
      Curve.UpdateXRange();
    }
    // The leading zero character is added as a one-character string, since a literal starting with
    // it would end there and lose the text.
    Curve.SetLegendDefault(std::string(1, '\0') + "Curve at: " + Contour.YPositionText(Y, false));
  } catch (const std::exception& E) {
    Curve.SetLegendDefault(std::string(1, '\0') + "Error: " + E.what());
  }
}

void CutContourAlongY(TQGraph_Contour& Contour, TCurveDataGraph& Curve, double X, bool Complex, bool Polar,
                      bool ZeroPosition) {
  const TCurveDataListGraph& list = Contour.GetData();
  if (list.GetCount() == 0 || !list.IsCurveValid(0, false)) return;
  try {
    TGlobalLockGuard lock;
    TCurveExtParamRec p;
    list.GetParams(p);
    p.YParamIndex = 4;
    p.ParamValues[1] = 0.0;
    if (ZeroPosition) p.ParamValues[0] = p.ParamValues[2] = 0.0;
    p.ParamValues[4] = X;
    Curve.ExtParams = p;
    Curve.UpdateParamValue();
    Contour.LockProcWin();
    try {
      if (!Complex)
        CutAtXReal(list, Curve, X);
      else if (!Polar)
        CutAtXComplex(list, Curve, X);
      else
        CutAtXPolar(list, Curve, X);
    } catch (...) {
      Contour.UnlockProcWin();
      throw;
    }
    Contour.UnlockProcWin();
    Curve.SetLegendDefault(std::string(1, '\0') + "Curve at: " +
                           FormatValueWithUnitRec(axisFormat(Contour, ai_X), false, false, X));
  } catch (const std::exception& E) {
    Curve.SetLegendDefault(std::string(1, '\0') + "Error: " + E.what());
  }
}

void FollowContourValue(const TQGraph_Contour& Contour, TQGraph_Curves& View) {
  View.SetZLBodeType(Contour.GetZBodeType());
  View.SetZLAxisType(ReduceLinearAxisType(Contour.GetZAxisType()));
  View.SetZLRange(Contour.GetZRange());
  View.SetZRangeSettings(0, Contour.GetZRangeSettings());
  View.SetShiftRange(ai_Left, Contour.GetShiftRange(ai_Value));
}

void FollowContourX(const TQGraph_Contour& Contour, TQGraph_Curves& View, int32_t Code) {
  if (Code == 1) {
    TAxisStepRec step;
    Contour.GetXStep(step);
    View.SetXScaleType(Contour.GetXScaleType());
    View.SetXLigCenter(Contour.GetXLigCenter());
    View.SetXRange(Contour.GetXRange());
    View.SetXStep(step);
    View.SetShiftRange(ai_X, Contour.GetShiftRange(ai_X));
  } else if (Code == 7) {
    FollowContourValue(Contour, View);
  }
}

void FollowContourY(const TQGraph_Contour& Contour, TQGraph_Curves& View, int32_t Code) {
  TQGraph_Contour& c = const_cast<TQGraph_Contour&>(Contour);  // the range getters are not const
  if (Code == 3) {
    if (View.IsCartesian()) {
      // The cut runs along the contour's y axis, on its scale.
      View.SetXScaleType(c.GetYAxisType());
      View.SetXLigCenter(c.GetYLigCenter());
      View.SetXRange(c.GetYRange());
      View.SetXStep(c.GetYStep());
      View.SetShiftRange(ai_X, c.GetShiftRange(ai_Y));
    } else if (View.IsPolar()) {
      View.SetAngleSpanMode(c.GetAngleSpanMode());
    }
  } else if (Code == 7) {
    FollowContourValue(Contour, View);
  }
}

void WaitForEscapeRelease() {
  // The steady clock keeps the limit independent of changes to the system time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (platform::UIServices().IsKeyDown(platform::TKey::Escape) && std::chrono::steady_clock::now() < until)
    QThread::msleep(10);
  platform::UIServices().ClearEscape();
}

TBusyCursor::TBusyCursor() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack, so the destructor may pop only what this object pushed;
    // nested scopes then restore correctly.
    set_ = true;
  }
}

TBusyCursor::~TBusyCursor() {
  if (set_) QApplication::restoreOverrideCursor();
}

}  // namespace kelo
