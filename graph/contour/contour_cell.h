#pragma once
// One cell of a contour grid cut at one level (marching squares): the polygon
// of the part whose value lies at or above the level, and the crossings of the
// level line with the cell's edges. The segments of all cells of one level
// form that level's contour lines; the polygons of neighbouring cells join
// without gaps. Drawing is FillContourCell (graph/drawing).
#include <array>
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Crossings of a level line with one cell: two points (one line) or, in a
// saddle cell, four (two lines: P[0]-P[1] and P[2]-P[3]).
struct TContourCellSegment {
  std::array<TPoint, 4> P{};
  int32_t Count = 0;
  friend bool operator==(const TContourCellSegment&, const TContourCellSegment&) = default;
};

// Corners P1 = (X0, Y0), P2 = (X1, Y0), P3 = (X1, Y1), P4 = (X0, Y1) in this
// order round the cell, with values V[0..3].
struct TContourCell {
  int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::array<double, 4> V{};
};

struct TContourCellShape {
  enum TKind : int32_t { Empty, Whole, Polygon };
  TKind Kind = Empty;
  // The polygon in walking order (corners at or above the level and crossings).
  std::array<TPoint, 8> Points{};
  int32_t PointCount = 0;
};

// Cuts the cell at Level. All corners below: Empty. All at or above: Whole, no
// segment. Otherwise the polygon P1, edge P1-P2, P2, ... edge P4-P1 of the
// corners at or above the level and the crossings of edges whose end values lie
// strictly on either side of it, each crossing also a segment point. A corner
// exactly on the level gives no crossing on its edges: the segment then runs
// from the crossing (or between corners) to the corner that touches the level.
void CutContourCell(const TContourCell& Cell, double Level, TContourCellShape& Shape,
                    TContourCellSegment& Segment);

}  // namespace kelo
