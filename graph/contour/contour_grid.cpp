/*
 * Reduces a list of curves to a matrix of display values with at most one column and one row per
 * pixel position. A caller sizes the grid with ContourGridSizeFor, allocates it with
 * AllocContourGrid and then fills it with SampleContourGrid. Sizing and sampling find the shown
 * samples and curves through the same findRanges, each under its own hold of the global lock.
 * Sampling therefore checks the capacity again, as the list may have changed in between.
 */
#include "graph/contour/contour_grid.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "curvedata/model/axis_mapping.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"

namespace kelo {

namespace {

// Where a row or column takes its values: a curve (a sample) by index, or an
// interpolation at a y (x) value.
struct TGridSlot {
  bool Interpolated = false;
  // Read only for a slot that is not interpolated; At is read only for one that is.
  int32_t Index = 0;
  double At = 0.0;
  int32_t Pixel = 0;
};

struct TSampledRanges {
  int32_t First = -1, Last = -1;          // samples of the first curve
  // A border is set when data continue past that end of the range, so that there is something to
  // interpolate towards.
  bool LeftBorder = false, RightBorder = false;
  int32_t FirstCurve = -1, LastCurve = -1;
  bool BottomBorder = false, TopBorder = false;
};

// The samples and curves inside the ranges; false when there are none.
bool findRanges(const TRange& XRange, const TRange& YRange, const TCurveDataListGraph& List, TSampledRanges& S) {
  // Written as a negated comparison so that NaN limits are rejected as well as empty or reversed
  // ranges.
  if (!(XRange.Min < XRange.Max) || List.GetCount() == 0) return false;
  const TCurveDataGraph* C0 = List.GetCurve(0);
  // The lookup gets a copy, which keeps the caller's range as it was; yr below does the same.
  TRange xr = XRange;
  int32_t Lo = 0, Hi = 0;
  if (C0->GetPointCount() < 1 || !C0->FindIndexRange(xr, S.First, S.Last, Lo, Hi) || S.First > S.Last) return false;
  // With Lo = 0, Hi = 99 and shown samples 10 to 99, there is a left border but no right one.
  S.LeftBorder = S.First > Lo;
  S.RightBorder = S.Last < Hi;
  TRange yr = YRange;
  if (!List.GetIndexRangeForY(yr, S.FirstCurve, S.LastCurve, Lo, Hi) || S.FirstCurve > S.LastCurve) return false;
  S.BottomBorder = S.FirstCurve > Lo;
  S.TopBorder = S.LastCurve < Hi;
  return true;
}

// Both edges belong to the rectangle: Left 10 and Right 109 give a width of 100.
TPoint plotSize(const TRect& R) { return TPoint{R.Right - R.Left + 1, R.Bottom - R.Top + 1}; }

// Inclusive count, so 3 to 7 gives 5. The difference is taken in 64 bits and the limit is applied
// by the callers.
int64_t clampedSpan(int32_t First, int32_t Last) { return int64_t(Last) - First + 1; }

}  // namespace

void AllocContourGrid(TContourValueGrid& Grid, int32_t Rows, int32_t Columns) {
  // Negative sizes must become 0 before the cast, which would otherwise turn them into huge
  // unsigned numbers.
  const uint64_t R = uint64_t(std::max(Rows, 0)), C = uint64_t(std::max(Columns, 0));
  // At most 2^31 x 2^31 cells: the product and the bytes fit 64 bits but for the factor 8.
  const uint64_t Cells = R * C;
  // A size that would overflow becomes the largest possible number, so it cannot wrap round and
  // look small to the limit check. 100 rows by 200 columns need 20000 * 8 + 4 * 300 = 161200
  // bytes.
  const uint64_t Bytes = Cells > (UINT64_MAX - 4 * (R + C)) / sizeof(double)
                             ? UINT64_MAX
                             : Cells * sizeof(double) + sizeof(int32_t) * (R + C);
  CheckMemoryLimit(Bytes);
  // Built aside and moved in last, so a failed allocation also leaves Grid as it was.
  TContourValueGrid Fresh;
  Fresh.RowCapacity = int32_t(R);
  Fresh.ColumnCapacity = int32_t(C);
  Fresh.Values.assign(Cells, 0.0);
  Fresh.ColumnX.assign(C, 0);
  Fresh.RowY.assign(R, 0);
  Grid = std::move(Fresh);
}

void FreeContourGrid(TContourValueGrid& Grid) { Grid = TContourValueGrid{}; }

void ContourGridSizeFor(const TRect& PlotRect, const TRange& XRange, const TRange& YRange,
                        const TCurveDataListGraph& List, int32_t& Rows, int32_t& Columns) {
  Rows = Columns = 0;
  TGlobalLockGuard Lock;
  TSampledRanges S;
  if (!findRanges(XRange, YRange, List, S)) return;
  const TPoint Size = plotSize(PlotRect);
  // Positions lie in 0..width and 0..height and strictly grow: one per pixel.
  Columns = int32_t(std::min<int64_t>(clampedSpan(S.First, S.Last) + 2, int64_t(std::max(Size.X, 0)) + 1));
  // The 2 makes room for both borders whether or not they are used. 500 curves on a plot 300 high
  // give min(502, 301) = 301 rows.
  Rows = int32_t(std::min<int64_t>(clampedSpan(S.FirstCurve, S.LastCurve) + 2, int64_t(std::max(Size.Y, 0)) + 1));
}

// Positions are settled first, as lists of column and row slots, and values are read afterwards
// row by row.
void SampleContourGrid(const TRect& PlotRect, const TRange& XRange, const TRange& YRange, double XLigCentre,
                       double YLigCentre, int32_t XScaleType, int32_t YScaleType, int32_t DisplayType,
                       const TCurveDataListGraph& List, TContourValueGrid& Grid) {
  // Cleared before the early returns, so rows of an earlier sampling are not taken for new ones.
  Grid.RowsUsed = Grid.ColumnsUsed = 0;
  TGlobalLockGuard Lock;
  TSampledRanges S;
  if (Grid.RowCapacity <= 0 || Grid.ColumnCapacity <= 0 || !findRanges(XRange, YRange, List, S)) return;
  const TPoint Size = plotSize(PlotRect);
  const auto xPixel = [&](double X) { return MapValueToWidth(XScaleType, XRange, Size, X, XLigCentre); };
  const auto yPixel = [&](double Y) { return MapValueToHeight(YScaleType, YRange, Size, Y, YLigCentre); };

  // Columns left to right, each at least one pixel right of the one before.
  std::vector<TGridSlot> Cols;
  // The border claims pixel 0, so a sample that also maps to pixel 0 is dropped by the loop below.
  if (S.LeftBorder) Cols.push_back({true, 0, XRange.Min, 0});
  const TCurveDataGraph* C0 = List.GetCurve(0);
  for (int32_t p = S.First; p <= S.Last; ++p) {
    const int32_t X = xPixel(C0->GetX(p));
    if (Cols.empty() || X > Cols.back().Pixel) Cols.push_back({false, p, 0.0, X});
  }
  // Cols has an entry by now, since the loop runs at least once and accepts the first slot
  // whatever its pixel.
  if (S.RightBorder && Size.X > Cols.back().Pixel) Cols.push_back({true, 0, XRange.Max, Size.X});
  // Rows bottom to top, each at least one pixel above the one before.
  std::vector<TGridSlot> Rows;
  if (S.BottomBorder) Rows.push_back({true, 0, YRange.Min, Size.Y});
  for (int32_t i = S.FirstCurve; i <= S.LastCurve; ++i) {
    const int32_t Y = yPixel(List.GetYValue(i, true));
    if (Rows.empty() || Y < Rows.back().Pixel) Rows.push_back({false, i, 0.0, Y});
  }
  if (S.TopBorder) {
    // The row sits at the next curve or the range end, whichever is lower: with the next curve at
    // 12 and the range ending at 10, it is 10.
    const double Y = std::min(List.GetYValue(S.LastCurve + 1, true), YRange.Max);
    const int32_t Py = yPixel(Y);
    if (Py < Rows.back().Pixel) Rows.push_back({true, 0, Y, Py});
  }
  // Too many columns leave the grid without rows, while too many rows keep those that fit.
  if (int32_t(Cols.size()) > Grid.ColumnCapacity) return;

  for (size_t c = 0; c < Cols.size(); ++c) Grid.ColumnX[c] = Cols[c].Pixel;
  // Rows are spaced by capacity, not by the columns used, to match TContourValueGrid::Value.
  const size_t Stride = size_t(Grid.ColumnCapacity);
  try {
    for (const TGridSlot& Row : Rows) {
      if (Grid.RowsUsed >= Grid.RowCapacity) return;
      const TCurveDataGraph* Curve = Row.Interpolated ? nullptr : List.GetCurve(Row.Index);
      // Sample indexes come from the first curve and are applied to the others, so each curve must
      // reach S.Last.
      if (Curve && Curve->GetPointCount() <= S.Last) return;
      double* Out = Grid.Values.data() + size_t(Grid.RowsUsed) * Stride;
      for (size_t c = 0; c < Cols.size(); ++c) {
        const TGridSlot& Col = Cols[c];
        TComplex V;
        if (Curve && !Col.Interpolated)
          Curve->GetDisplayValue(DisplayType, Col.Index, true, V);
        else if (Curve)
          Curve->GetDisplayValueAtX(DisplayType, true, Col.At, true, V);
        else if (!Col.Interpolated)
          List.GetValueAtY(DisplayType, Col.Index, Row.At, true, V);
        else
          List.GetValueAtXY(DisplayType, true, Col.At, Row.At, V);
        Out[c] = V.Re;
      }
      Grid.RowY[size_t(Grid.RowsUsed)] = Row.Pixel;
      Grid.ColumnsUsed = int32_t(Cols.size());
      // Counted only once the row is complete: an exception part-way leaves that row out.
      ++Grid.RowsUsed;
    }
  } catch (const std::exception&) {
    // The rows filled so far stay.
  }
}

}  // namespace kelo
