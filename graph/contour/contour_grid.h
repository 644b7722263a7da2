#pragma once
// The value grid a contour graph is drawn from: its curve list reduced to at
// most one row per pixel row (one curve each, at its parameter value) and one
// column per pixel column (one sample each), with border rows and columns at
// the ends of the shown ranges where the data go on beyond them.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataListGraph;

struct TContourValueGrid {
  int32_t RowsUsed = 0;
  int32_t ColumnsUsed = 0;
  int32_t RowCapacity = 0;
  int32_t ColumnCapacity = 0;
  // Row-major, RowCapacity x ColumnCapacity.
  std::vector<double> Values;
  // Pixel x of each column, 0 the plot's left edge.
  std::vector<int32_t> ColumnX;
  // Pixel y of each row from the plot's top edge. Row 0 is the lowest (the
  // largest y), each further row lies higher.
  std::vector<int32_t> RowY;

  double Value(int32_t Row, int32_t Column) const {
    return Values[static_cast<size_t>(Row) * static_cast<size_t>(ColumnCapacity) + static_cast<size_t>(Column)];
  }
};

// Checks the memory the grid needs against the program's memory limit (an
// Exception when it is exceeded; the grid is then left as it was), then
// allocates an empty grid of that capacity. Negative sizes count as 0.
void AllocContourGrid(TContourValueGrid& Grid, int32_t Rows, int32_t Columns);
void FreeContourGrid(TContourValueGrid& Grid);
// A capacity that holds whatever SampleContourGrid takes of List on the plot:
// the samples and curves inside the ranges with their border rows and columns,
// at most one per pixel. 0 x 0 when there is nothing to sample.
void ContourGridSizeFor(const TRect& PlotRect, const TRange& XRange, const TRange& YRange,
                        const TCurveDataListGraph& List, int32_t& Rows, int32_t& Columns);

// Fills Grid from List for the plot rectangle, the shown x and y ranges, their
// Lig centres and scale types, with display values of DisplayType. Columns are
// the first curve's samples inside the x range, rows the curves inside the y
// range (ascending y); a sample or curve that falls on the pixel of the one
// before it is left out. Where samples lie beyond an end of the x range, a
// border column at that end (pixel 0 or the plot width) holds the curves'
// values interpolated at the end; where curves lie beyond an end of the y
// range, a border row (at the plot height below, at the next curve or the range
// end above) holds values interpolated between the curves. Nothing when the x
// range is empty or reversed or the list has no curve. A failure (a curve too
// short, or more rows or columns than the capacity) ends the sampling; the
// grid keeps the rows filled so far.
void SampleContourGrid(const TRect& PlotRect, const TRange& XRange, const TRange& YRange, double XLigCentre,
                       double YLigCentre, int32_t XScaleType, int32_t YScaleType, int32_t DisplayType,
                       const TCurveDataListGraph& List, TContourValueGrid& Grid);

}  // namespace kelo
