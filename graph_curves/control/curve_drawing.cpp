// Drawing the curves of a curves graph: each rebuild maps every visible curve
// into the drawing list (thinned to a few points per column, cut at the plot's
// edges); painting strokes the prepared traces.
#include <bit>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "graph/canvas/graph_canvas.h"
#include "graph_curves/control/draw_curve.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/mapping/point_mapping.h"

namespace kelo {

namespace {
int64_t bits(double V) { return std::bit_cast<int64_t>(V); }
}  // namespace

std::vector<int64_t> TQGraph_Curves::drawListKey() const {
  const TRect plot = Areas().Plot;
  std::vector<int64_t> key{plot.Left, plot.Top, plot.Right, plot.Bottom, GetGraphKind(), GetAngleSpanMode(),
                           GetXScaleType(), bits(GetXRange().Min), bits(GetXRange().Max),
                           bits(XAxis() != nullptr ? XAxis()->GetLigCenter() : 0.0),
                           Layout().Curves.Outline, Layout().General.RightOrdinateMode,
                           Layout().Curves.DimUnselected ? 1 : 0, CurveDefaults().CurveSelDrawLimit};
  for (int32_t side : {0, 1}) {
    const TRange r = GetZRange(side);
    key.insert(key.end(), {GetZBodeType(side), GetZAxisType(side), bits(r.Min), bits(r.Max),
                           bits(GetZLigCenter(side))});
    const TCurveDataListGraph& list = side == 0 ? GetCurvesZL() : GetCurvesZR();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      const TCurveDataGraph* c = list.GetCurve(i);
      key.push_back(int64_t(reinterpret_cast<intptr_t>(c)));
      if (c == nullptr) continue;
      key.insert(key.end(), {c->Count, c->IsHidden() ? 1 : 0, c->CanChange() ? 1 : 0,
                             int64_t(reinterpret_cast<intptr_t>(c->Abscissa.Data))});
    }
  }
  return key;
}

void TQGraph_Curves::PrepareData() {
  DrawList_->Clear();
  DrawListKey_ = drawListKey();
  // Processing threads may replace curves of the lists meanwhile.
  TGlobalLockGuard lock;
  const TRect plot = Areas().Plot;
  if (plot.Right <= plot.Left || plot.Bottom <= plot.Top) return;
  const int32_t outline = Layout().Curves.Outline;
  for (int32_t side : {0, 1}) {
    const TCurveDataListGraph& list = side == 0 ? GetCurvesZL() : GetCurvesZR();
    if (list.GetCount() == 0) continue;
    const int32_t bodeType = GetZBodeType(side);
    if (IsPolar()) {
      const TPolarCircleRec circle = GetPolarCircle();
      const TPolarGeometry g{circle.CenterX, circle.CenterY, circle.Radius, circle.SpanMode};
      DrawList_->AddCurvesPolar(list, g, GetZRange(side), GetZLigCenter(side), GetZAxisType(side), bodeType, plot);
      continue;
    }
    TCartesianMapping m;
    m.MapRect = m.ClipRect = plot;
    m.XRange = GetXRange();
    m.XScale = GetXScaleType();
    m.XLig = XAxis() != nullptr ? XAxis()->GetLigCenter() : 0.0;
    m.ZRange = GetZRange(side);
    m.ZScale = GetZAxisType(side);
    m.ZLig = GetZLigCenter(side);
    // A right axis detached to one half maps its values over that half; the
    // polyline is still cut at the whole plot's edges.
    if (side == 1) {
      const int32_t mid = (plot.Top + plot.Bottom) / 2;
      if (Layout().General.RightOrdinateMode == 2) m.MapRect.Top = mid;
      if (Layout().General.RightOrdinateMode == 3) m.MapRect.Bottom = mid;
    }
    DrawList_->AddCurvesCartesian(list, m, bodeType, outline);
  }
}

void TQGraph_Curves::DrawCurves(GraphCanvas& Canvas) {
  if (drawListKey() != DrawListKey_) PrepareData();
  DrawList_->Draw(Canvas, IsDialogOpen(), HasCurveSelection(false), false);
}

void TQGraph_Curves::AppendTraceKey(std::vector<int64_t>& Key) {
  TQGraph_Marker::AppendTraceKey(Key);
  if (drawListKey() != DrawListKey_) PrepareData();
  DrawList_->AppendDrawKey(Key, IsDialogOpen(), HasCurveSelection(false));
}

void TQGraph_Curves::DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) {
  (void)Mode;
  Canvas.Brush = TCanvasBrush{clWhite, bsSolid};
  Canvas.Pen.Style = psSolid;
  DrawData(Canvas, Bitmap);
  DrawDrawLists(Canvas, Bitmap);
  if (drawListKey() != DrawListKey_) PrepareData();
  // Pictures and prints: every curve as it is, with full pen widths.
  DrawList_->Draw(Canvas, true, false, true);
  FireDrawEvents(Canvas, Bitmap);
  DrawFrame(Canvas, Bitmap);
  DrawUserIcons(Canvas);
  DrawItemsForOutput(Canvas, Flags);
}

}  // namespace kelo
