#pragma once
// Filling one contour grid cell on a graph's bitmap: the part of the cell at
// or above a level is painted with the canvas' current brush (and pen), and the
// level line's crossings of the cell are handed back.
#include <cstdint>

#include "graph/canvas/graph_canvas.h"
#include "graph/contour/contour_cell.h"

namespace kelo {

// Corners (X0, Y0), (X1, Y0), (X1, Y1), (X0, Y1) with values V1..V4. A cell
// wholly at or above the level is painted as the rectangle between its corners,
// both edges included; otherwise the polygon of CutContourCell. Nothing is
// painted without Fill; Segment is filled either way.
void FillContourCell(TBitmap32& Bitmap, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, double V1, double V2,
                     double V3, double V4, double Level, bool Fill, TContourCellSegment& Segment);

}  // namespace kelo
