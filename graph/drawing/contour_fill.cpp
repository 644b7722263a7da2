/*
 * Cuts one grid cell against the level with CutContourCell, which also fills Segment, then paints
 * either the whole cell or the cut polygon.
 */
#include "graph/drawing/contour_fill.h"

#include <algorithm>
#include <span>

namespace kelo {

void FillContourCell(TBitmap32& Bitmap, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, double V1, double V2,
                     double V3, double V4, double Level, bool Fill, TContourCellSegment& Segment) {
  TContourCellShape Shape;
  CutContourCell(TContourCell{X0, Y0, X1, Y1, {V1, V2, V3, V4}}, Level, Shape, Segment);
  if (!Fill) return;
  GraphCanvas& Canvas = Bitmap.Canvas;
  // FillRect leaves out its right and bottom edges, hence the + 1: corners 0 and 10 become 0 and
  // 11.
  if (Shape.Kind == TContourCellShape::Whole) {
    // Grid rows run upwards on the screen: Y1 may lie above Y0.
    Canvas.FillRect(TRect{std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1) + 1, std::max(Y0, Y1) + 1});
  } else if (Shape.Kind == TContourCellShape::Polygon && Shape.PointCount > 0) {
    Canvas.Polygon(std::span<const TPoint>(Shape.Points.data(), size_t(Shape.PointCount)));
  }
}

}  // namespace kelo
