#include "graph/contour/contour_cell.h"

#include <cmath>

namespace kelo {

namespace {

// Fraction of the way from A to B at which the level lies; the two values lie
// strictly on either side of it.
double fraction(double Level, double A, double B) {
  const double t = (Level - A) / (B - A);
  if (!(t >= 0.0)) return 0.0;  // also NaN from infinite values
  return t > 1.0 ? 1.0 : t;
}

int32_t along(int32_t From, int32_t To, double t) {
  return static_cast<int32_t>(std::nearbyint(From + double(To - From) * t));
}

}  // namespace

void CutContourCell(const TContourCell& C, double Level, TContourCellShape& Shape, TContourCellSegment& Segment) {
  Shape = TContourCellShape{};
  Segment = TContourCellSegment{};
  const std::array<TPoint, 4> P{TPoint{C.X0, C.Y0}, TPoint{C.X1, C.Y0}, TPoint{C.X1, C.Y1}, TPoint{C.X0, C.Y1}};
  const std::array<double, 4>& V = C.V;
  std::array<bool, 4> Up{};
  int32_t UpCount = 0;
  for (size_t i = 0; i < 4; ++i) {
    Up[i] = V[i] >= Level;  // a NaN corner counts as below
    UpCount += Up[i] ? 1 : 0;
  }
  if (UpCount == 0) return;
  if (UpCount == 4) {
    Shape.Kind = TContourCellShape::Whole;
    return;
  }
  Shape.Kind = TContourCellShape::Polygon;
  // Each edge is measured from the same corner as the neighbouring cell that
  // shares it measures it, so both find the same crossing pixel.
  const auto crossing = [&](size_t Edge) -> TPoint {
    switch (Edge) {
      case 0: return {along(C.X0, C.X1, fraction(Level, V[0], V[1])), C.Y0};
      case 1: return {C.X1, along(C.Y0, C.Y1, fraction(Level, V[1], V[2]))};
      case 2: return {along(C.X0, C.X1, fraction(Level, V[3], V[2])), C.Y1};
      default: return {C.X0, along(C.Y0, C.Y1, fraction(Level, V[0], V[3]))};
    }
  };
  int32_t Crossings = 0;
  int32_t LastEdge = -1;
  for (size_t i = 0; i < 4; ++i) {
    if (Up[i]) Shape.Points[size_t(Shape.PointCount++)] = P[i];
    const size_t j = (i + 1) % 4;
    if ((V[i] - Level) * (V[j] - Level) < 0.0) {
      const TPoint X = crossing(i);
      Shape.Points[size_t(Shape.PointCount++)] = X;
      Segment.P[size_t(Crossings++)] = X;
      LastEdge = int32_t(i);
    }
  }
  Segment.Count = Crossings;
  if (Crossings >= 2) return;

  // A corner exactly on the level: the line runs through it.
  const auto onLevel = [&](size_t i) { return V[i] == Level; };
  if (Crossings == 1) {
    // From the crossing's low end round the run of low corners to the first
    // corner that is not low: it lies on the level.
    const size_t a = size_t(LastEdge), b = (a + 1) % 4;
    const size_t Low = Up[a] ? b : a;
    const size_t Step = Low == b ? 1 : 3;  // away from the high end
    size_t k = Low;
    for (int32_t n = 0; n < 3 && !Up[k]; ++n) k = (k + Step) % 4;
    if (Up[k] && onLevel(k)) {
      Segment.P[1] = P[k];
      Segment.Count = 2;
    }
    return;
  }
  // No crossing: the corners on either side of a run of low corners.
  for (size_t k = 0; k < 4; ++k) {
    if (Up[k] || !Up[(k + 3) % 4]) continue;
    size_t e = k;
    while (!Up[e]) e = (e + 1) % 4;
    const size_t s = (k + 3) % 4;
    if (s != e && onLevel(s) && onLevel(e)) {
      Segment.P[0] = P[s];
      Segment.P[1] = P[e];
      Segment.Count = 2;
    }
    return;
  }
}

}  // namespace kelo
