// Drawing the curves of a curves graph: each visible curve is mapped to pixel
// points (thinned to a few per column, cut at the plot's edges) and stroked.
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/utils.h"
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
      std::vector<TComplex> values(size_t(c->Count));
      for (int32_t k = 0; k < c->Count; ++k) {
        c->GetDisplayValue(bodeType, k, false, values[size_t(k)]);
        samples.X[size_t(k)] = c->GetX(k);
      }
      const TColor colour = GetCurveColor(c->Pen.Number).Colour;
      // Display types of two parts (complex, level and phase) draw a second trace;
      // a phase there runs linearly over -200..200 degrees.
      const int32_t parts = BodeTypePart(bodeType, 2) != bodeType ? 2 : 1;
      for (int32_t part = 1; part <= parts; ++part) {
        TCartesianMapping pm = m;
        if (part == 2 && BodeTypePart(bodeType, 2) == bt_Phase) {
          pm.ZScale = st_Linear;
          pm.ZRange = SecondPartRange(bodeType, m.ZRange);
        }
        samples.V.resize(values.size());
        for (size_t k = 0; k < values.size(); ++k) samples.V[k] = PartValue(part, values[k]);
        points.clear();
        if (IsPolar()) {
          const TPolarGeometry g{circle.CenterX, circle.CenterY, circle.Radius, circle.SpanMode};
          MapSamplesPolar(plot, g, pm.ZRange, pm.ZLig, pm.ZScale, samples, points);
        } else {
          MapSamplesDecimated(pm, samples, points);
        }
        if (points.empty()) continue;
        if (points.size() > 1) {
          Canvas.Pen = TCanvasPen{};
          Canvas.Pen.Color = colour;
          Canvas.Pen.Width = 1;
          Canvas.Pen.Style = part == 2 ? psDot : psSolid;
          Canvas.Polyline(points);
        }
        Canvas.PolylineInclusive(std::span<const TPoint>(&points.back(), 1), colour);
      }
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
