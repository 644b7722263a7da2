// Drawing the curves of a curves graph: each visible curve is mapped to pixel
// points (thinned to a few per column, cut at the plot's edges) and stroked.
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/canvas/graph_canvas.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/mapping/point_mapping.h"

namespace kelo {

void TQGraph_Curves::DrawCurves(GraphCanvas& Canvas) {
  const TRect plot = Areas().Plot;
  if (plot.Right <= plot.Left || plot.Bottom <= plot.Top) return;
  const TPolarCircleRec circle = GetPolarCircle();
  TMapSamples samples;
  TPointVector points;
  // The right list first so that the left axis' curves lie on top.
  for (int32_t side : {1, 0}) {
    const TCurveDataListGraph& list = side == 0 ? GetCurvesZL() : GetCurvesZR();
    const int32_t bodeType = GetZBodeType(side);
    TCartesianMapping m;
    m.MapRect = m.ClipRect = plot;
    m.XRange = GetXRange();
    m.XScale = GetXScaleType();
    m.XLig = XAxis() != nullptr ? XAxis()->GetLigCenter() : 0.0;
    m.ZRange = GetZRange(side);
    m.ZScale = GetZAxisType(side);
    m.ZLig = GetZLigCenter(side);
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
      const TCurveDataGraph* c = list.GetCurve(i);
      if (c == nullptr || c->IsHidden() || !c->IsValid()) continue;
      samples.X.resize(size_t(c->Count));
      samples.V.resize(size_t(c->Count));
      for (int32_t k = 0; k < c->Count; ++k) {
        TComplex v;
        c->GetDisplayValue(bodeType, k, false, v);
        samples.X[size_t(k)] = c->GetX(k);
        samples.V[size_t(k)] = PartValue(1, v);
      }
      points.clear();
      if (IsPolar()) {
        const TPolarGeometry g{circle.CenterX, circle.CenterY, circle.Radius, circle.SpanMode};
        MapSamplesPolar(plot, g, m.ZRange, m.ZLig, m.ZScale, samples, points);
      } else {
        MapSamplesDecimated(m, samples, points);
      }
      if (points.empty()) continue;
      const TColor colour = GetCurveColor(c->Pen.Number).Colour;
      if (points.size() == 1) {
        Canvas.PolylineInclusive(points, colour);
        continue;
      }
      Canvas.Pen = TCanvasPen{};
      Canvas.Pen.Color = colour;
      Canvas.Pen.Width = 1;
      Canvas.Polyline(points);
      Canvas.PolylineInclusive(std::span<const TPoint>(&points.back(), 1), colour);
    }
  }
}

void TQGraph_Curves::DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) {
  (void)Mode, (void)Flags;
  Canvas.Brush = TCanvasBrush{clWhite, bsSolid};
  Canvas.Pen.Style = psSolid;
  DrawData(Canvas, Bitmap);
  DrawDrawLists(Canvas, Bitmap);
  DrawCurves(Canvas);
  FireDrawEvents(Canvas, Bitmap);
  DrawFrame(Canvas, Bitmap);
}

}  // namespace kelo
