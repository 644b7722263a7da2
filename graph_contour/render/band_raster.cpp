/*
 * Fills an index buffer with contour bands and gathers level lines, one grid cell at a time. Cells
 * come from the grid with their corners in a fixed order; whole cells are filled as rectangles,
 * and cut ones go through an exact polygon cutter and a scan-line filler. Each writer keeps the
 * larger of the old and new index, so cells may overlap at shared edges in either order. Lines
 * come from the separate CutContourCell, whose points are whole pixels.
 */
#include "graph_contour/render/band_raster.h"

#include <algorithm>
#include <cmath>

#include "graph/contour/contour_grid.h"

namespace kelo {

// Negative sizes count as 0. The factors are widened before multiplying so that the product cannot
// overflow 32 bits, and assign also clears what an earlier rendering left.
void TBandRaster::Reset(int32_t W, int32_t H) {
  Width = std::max(W, 0);
  Height = std::max(H, 0);
  Fill.assign(size_t(Width) * size_t(Height), 0);
}

void RasterLineMax(std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height, TPoint A, TPoint B, uint8_t V) {
  if (Width <= 0 || Height <= 0) return;
  // Wholly outside on one side: nothing to walk.
  if ((A.X < 0 && B.X < 0) || (A.Y < 0 && B.Y < 0) || (A.X >= Width && B.X >= Width) ||
      (A.Y >= Height && B.Y >= Height))
    return;
  // The test above rejects only lines wholly beyond one side. A line can still pass a corner or
  // leave the raster, so each pixel is checked as well.
  ForEachLinePixel(A, B, [&](int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    uint8_t& p = Buffer[size_t(y) * size_t(Width) + size_t(x)];
    if (p < V) p = V;
  });
}

namespace {

// Keeps crossings as fractions; rounding them to TPoint would move the band edge by up to half a
// pixel.
struct TPointF {
  double X = 0.0, Y = 0.0;
};

// Each pixel whose centre lies in the closed convex polygon takes at least V.
void rasterConvexMaxF(std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height, const TPointF* Points, size_t N,
                      uint8_t V) {
  if (N == 0 || Width <= 0 || Height <= 0) return;
  // Tolerance for rounding: a row or column lying exactly on an edge must not be lost when the
  // interpolated coordinate is off in the last digits.
  constexpr double eps = 1e-9;
  double ymin = Points[0].Y, ymax = Points[0].Y;
  for (size_t i = 1; i < N; ++i) {
    ymin = std::min(ymin, Points[i].Y);
    ymax = std::max(ymax, Points[i].Y);
  }
  // Pixel centres lie at whole coordinates, so ymin = 2.3 and ymax = 5.0 give rows 3 .. 5.
  const int32_t y0 = std::max(int32_t(std::ceil(ymin - eps)), 0);
  const int32_t y1 = std::min(int32_t(std::floor(ymax + eps)), Height - 1);
  for (int32_t y = y0; y <= y1; ++y) {
    double xl = 0.0, xr = -1.0;
    bool any = false;
    const auto take = [&](double x) {
      if (!any) {
        xl = xr = x;
        any = true;
      } else {
        xl = std::min(xl, x);
        xr = std::max(xr, x);
      }
    };
    // Collects where the polygon's edges meet row y. For a convex shape the smallest and largest x
    // bound one unbroken span, and a vertex reported by two edges does no harm.
    for (size_t i = 0; i < N; ++i) {
      const TPointF& a = Points[i];
      const TPointF& b = Points[(i + 1) % N];
      const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
      if (y < lo - eps || y > hi + eps) continue;
      // A level edge contributes both ends; the interpolation below would divide by nearly zero.
      if (hi - lo < eps) {
        take(a.X);
        take(b.X);
      } else {
        take(a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y));
      }
    }
    if (!any) continue;
    // A span of 2.4 .. 5.7 fills columns 3 .. 5; one lying between two centres gives x0 > x1 and
    // fills nothing.
    const int32_t x0 = std::max(int32_t(std::ceil(xl - eps)), 0);
    const int32_t x1 = std::min(int32_t(std::floor(xr + eps)), Width - 1);
    uint8_t* row = Buffer.data() + size_t(y) * size_t(Width);
    for (int32_t x = x0; x <= x1; ++x)
      if (row[x] < V) row[x] = V;
  }
}

// The part of the cell at or above Level as a convex polygon, crossings where
// the level lies along the edges (not rounded to pixels, so that a pixel just
// below the level stays out); the cutter's walk and rules otherwise.
size_t cutCellExact(const TContourCell& C, double Level, TPointF (&Out)[8]) {
  // The corners run round the cell in the order of C.V as cellAt fills it. Points taken in that
  // order along a rectangle's border form a convex polygon, as the filler requires.
  const TPointF P[4] = {{double(C.X0), double(C.Y0)}, {double(C.X1), double(C.Y0)}, {double(C.X1), double(C.Y1)},
                        {double(C.X0), double(C.Y1)}};
  size_t n = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    // Each corner adds at most itself and one crossing, so eight entries are enough.
    if (C.V[i] >= Level) Out[n++] = P[i];
    const double a = C.V[i] - Level, b = C.V[j] - Level;
    // Only strictly opposite signs make a crossing. A corner exactly on the level gives 0 and was
    // already added as a corner; a NaN fails both tests and adds nothing.
    if (a * b < 0.0) {
      // Corners 2 and 6 at level 5 give t = 0.75, so an edge from x = 10 to 14 is crossed at 13.
      // The negated test below also turns a NaN, from an infinite corner, into 0.
      double t = (Level - C.V[i]) / (C.V[j] - C.V[i]);
      if (!(t >= 0.0)) t = 0.0;
      if (t > 1.0) t = 1.0;
      Out[n++] = TPointF{P[i].X + (P[j].X - P[i].X) * t, P[i].Y + (P[j].Y - P[i].Y) * t};
    }
  }
  return n;
}

}  // namespace

// Points past the eighth are ignored, as the local array holds no more.
void RasterConvexMax(std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height, std::span<const TPoint> Points,
                     uint8_t V) {
  TPointF f[8];
  const size_t n = std::min<size_t>(Points.size(), 8);
  for (size_t i = 0; i < n; ++i) f[i] = TPointF{double(Points[i].X), double(Points[i].Y)};
  rasterConvexMaxF(Buffer, Width, Height, f, n, V);
}

namespace {

// The corners may come in either order and both ends are included. A rectangle beyond the raster
// ends with l > r or t > b and writes nothing.
void fillRectMax(std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height, int32_t X0, int32_t Y0, int32_t X1,
                 int32_t Y1, uint8_t V) {
  const int32_t l = std::max(std::min(X0, X1), 0), r = std::min(std::max(X0, X1), Width - 1);
  const int32_t t = std::max(std::min(Y0, Y1), 0), b = std::min(std::max(Y0, Y1), Height - 1);
  for (int32_t y = t; y <= b; ++y) {
    uint8_t* row = Buffer.data() + size_t(y) * size_t(Width);
    for (int32_t x = l; x <= r; ++x)
      if (row[x] < V) row[x] = V;
  }
}

// The values go round the cell: (i, j), (i, j+1), (i+1, j+1), (i+1, j). Callers must keep i + 1
// and j + 1 within the used rows and columns.
TContourCell cellAt(const TContourValueGrid& G, int32_t i, int32_t j) {
  TContourCell c;
  c.X0 = G.ColumnX[size_t(j)];
  c.X1 = G.ColumnX[size_t(j + 1)];
  c.Y0 = G.RowY[size_t(i)];
  c.Y1 = G.RowY[size_t(i + 1)];
  c.V = {G.Value(i, j), G.Value(i, j + 1), G.Value(i + 1, j + 1), G.Value(i + 1, j)};
  return c;
}

}  // namespace

// Raster must have been Reset beforehand; with PaintBands off it is left untouched. Segments are
// appended, not replaced. The limit of 255 levels keeps index k + 1 within a byte.
void RasterContourBands(const TContourValueGrid& Grid, std::span<const double> Levels, const TBandOptions& Options,
                        TBandRaster& Raster, std::vector<TContourSegmentRec>* Segments) {
  const int32_t rows = Grid.RowsUsed, cols = Grid.ColumnsUsed;
  const size_t nLevels = std::min<size_t>(Levels.size(), 255);
  if (rows < 2 || cols < 2 || nLevels == 0) return;
  const int32_t W = Raster.Width, H = Raster.Height;
  const double* lv = Levels.data();
  TContourCellShape shape;
  TContourCellSegment seg;
  TPointF poly[8];
  for (int32_t i = 0; i + 1 < rows; ++i) {
    for (int32_t j = 0; j + 1 < cols; ++j) {
      const TContourCell c = cellAt(Grid, i, j);
      // A NaN corner counts as below every level, as the cell cutter takes it.
      const auto v = [&](size_t k) { return std::isnan(c.V[k]) ? -HUGE_VAL : c.V[k]; };
      double lo = v(0), hi = v(0);
      for (size_t k = 1; k < 4; ++k) {
        lo = std::min(lo, v(k));
        hi = std::max(hi, v(k));
      }
      // Levels at or below every corner cover the whole cell; only those
      // between the lowest and the highest corner cut it.
      const size_t whole = size_t(std::upper_bound(lv, lv + nLevels, lo) - lv);
      // For levels 2, 4, 6 and corners between 3 and 7, whole is 1 and cut is 3: the rectangle
      // takes index 1, and levels 4 and 6 are cut as polygons with indices 2 and 3. Both searches
      // need ascending levels.
      const size_t cut = size_t(std::upper_bound(lv, lv + nLevels, hi) - lv);
      if (whole > 0 && Options.PaintBands) fillRectMax(Raster.Fill, W, H, c.X0, c.Y0, c.X1, c.Y1, uint8_t(whole));
      for (size_t k = whole; k < cut; ++k) {
        if (Options.PaintBands) {
          const size_t n = cutCellExact(c, lv[k], poly);
          if (n > 0) rasterConvexMaxF(Raster.Fill, W, H, poly, n, uint8_t(k + 1));
        }
        if (!Options.KeepSegments || !Segments) continue;
        // The line is cut separately from the painted polygon, from the raw corners including NaN.
        // Fewer than two points make no line.
        CutContourCell(c, lv[k], shape, seg);
        if (seg.Count >= 2) Segments->push_back(TContourSegmentRec{seg, int32_t(k)});
      }
    }
  }
}

// With a single level there is nothing to sort out first, so each cell goes straight to the
// cutter. Results are appended row by row; a grid of fewer than two rows or columns adds none.
void CollectLevelSegments(const TContourValueGrid& Grid, double Level, std::vector<TContourCellSegment>& Segments) {
  const int32_t rows = Grid.RowsUsed, cols = Grid.ColumnsUsed;
  TContourCellShape shape;
  TContourCellSegment seg;
  for (int32_t i = 0; i + 1 < rows; ++i)
    for (int32_t j = 0; j + 1 < cols; ++j) {
      CutContourCell(cellAt(Grid, i, j), Level, shape, seg);
      if (seg.Count >= 2) Segments.push_back(seg);
    }
}

}  // namespace kelo
