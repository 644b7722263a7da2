#pragma once
// The pixel work of a contour image: every grid cell cut at every level that
// crosses it (marching squares with linear interpolation along the cell
// edges), the part at or above the level painted, the level line recorded.
//
// The bands are not painted level after level over the whole image: each cell
// writes, per pixel, the highest level whose part covers the pixel into an
// index buffer (0 none, k + 1 level k). That gives the pixels of painting the
// levels one over the other from the lowest up, but a cell that lies wholly
// inside a band costs one rectangle however many levels lie below it, and only
// the levels that cross a cell cost a polygon there.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/types.h"
#include "graph/contour/contour_cell.h"

namespace kelo {

struct TContourValueGrid;

// One level line inside one cell (two crossings, or four in a saddle cell).
struct TContourSegmentRec {
  TContourCellSegment Segment;
  int32_t Level = 0;  // index into the levels
};

// The index buffer of one rendering, Width x Height pixels, row-major: the
// highest level covering each pixel, + 1. The cells' polygons include their
// edges, so neighbouring cells leave no gap between them and the bands need
// no lines of their own colour to close one.
struct TBandRaster {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Fill;
  void Reset(int32_t W, int32_t H);
};

// What a rendering does besides painting.
struct TBandOptions {
  bool PaintBands = true;      // the parts at or above the levels into Fill
  bool KeepSegments = false;   // every segment into Segments (outlines drawn later)
};

// Cuts every cell of the grid's used rows and columns at the ascending Levels
// (at most 255). Cells with non-finite corners follow the cell cutter (NaN
// counts as below every level). Escape is not polled: a rendering is bounded
// by the plot's pixel count.
void RasterContourBands(const TContourValueGrid& Grid, std::span<const double> Levels, const TBandOptions& Options,
                        TBandRaster& Raster, std::vector<TContourSegmentRec>* Segments);

// The segments of one level in every cell it crosses (level-marker outlines).
void CollectLevelSegments(const TContourValueGrid& Grid, double Level, std::vector<TContourCellSegment>& Segments);

// A one-pixel line from A to B, both ends included, clipped to the raster;
// each pixel takes the larger of its value and V.
void RasterLineMax(std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height, TPoint A, TPoint B, uint8_t V);
// A convex polygon, its edges included, clipped; each pixel takes the larger of its value and V.
void RasterConvexMax(std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height, std::span<const TPoint> Points,
                     uint8_t V);

// Calls Plot(x, y) for the pixels of a one-pixel line, both ends included (Bresenham).
template <typename PlotFn>
void ForEachLinePixel(TPoint A, TPoint B, PlotFn Plot) {
  int32_t x = A.X, y = A.Y;
  const int32_t dx = B.X > A.X ? B.X - A.X : A.X - B.X, sx = A.X < B.X ? 1 : -1;
  const int32_t dy = B.Y > A.Y ? A.Y - B.Y : B.Y - A.Y, sy = A.Y < B.Y ? 1 : -1;
  int32_t err = dx + dy;
  for (;;) {
    Plot(x, y);
    if (x == B.X && y == B.Y) return;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace kelo
