#pragma once
// The device pixels a solid round pen covers along a trace, found by arithmetic
// instead of a stroker: a trace of thousands of points is stroked in well under
// a millisecond, where Qt took tens of milliseconds to turn its outline (round
// joins at every point) into pixels, and seconds on a screen of two device
// pixels per pixel.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

// A column of covered device pixels: X, rows Y0 .. Y1.
struct TPenRun {
  int32_t X, Y0, Y1;
  friend bool operator==(const TPenRun&, const TPenRun&) = default;
};

// Where a pen of Radius device pixels (round ends and joins) along Points
// covers device pixel (x, y): its centre (a hair left of and above it) lies
// closer than Radius to the polyline of the points' device positions
// ((P + Shift) * Ratio). That is where Qt's aliased stroke of a round pen of
// that width lies but for a few pixels on its edge (Qt flattens the round ends
// and joins to polygons).
// Runs within Left .. Right, Top .. Bottom (inclusive), by X, then Y0; each
// column's runs neither overlap nor touch.
void PenColumnRuns(std::span<const TPoint> Points, TPoint Shift, double Ratio, double Radius, int32_t Left,
                   int32_t Top, int32_t Right, int32_t Bottom, std::vector<TPenRun>& Runs);

}  // namespace kelo
