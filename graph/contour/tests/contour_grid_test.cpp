/*
 * Tests how a list of curves is sampled onto a pixel grid of contour values: where rows and
 * columns land, how range ends are interpolated, how dense data is thinned, and what empty ranges,
 * small grids and a memory limit lead to. One helper puts a function z(x, y) on one curve per
 * parameter value; another sizes, allocates and samples the grid in that order, since sampling
 * fills only the room that was allocated. A plane serves as the function because linear
 * interpolation reproduces it, so expected values can be computed directly.
 */
#include "graph/contour/contour_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"

using namespace kelo;

namespace {

// One curve per parameter value on the shared abscissa Xs, value Z(x, y).
void fillList(TCurveDataListGraph& L, const std::vector<double>& Xs, const std::vector<double>& Ys,
              const std::function<double(double, double)>& Z) {
  const int32_t N = static_cast<int32_t>(Xs.size());
  L.CreateCurves(N, static_cast<int32_t>(Ys.size()), TDataKindRec{}, false, ut_Frequency, ut_Voltage);
  for (int32_t p = 0; p < N; ++p) L.SharedAbscissa.Data[p] = Xs[static_cast<size_t>(p)];
  for (size_t i = 0; i < Ys.size(); ++i) {
    TCurveDataGraph* C = L.Curves.Items(static_cast<int32_t>(i));
    C->Count = N;
    C->SetParamValue(Ys[i]);
    for (int32_t p = 0; p < N; ++p) C->SetValue(p, Z(Xs[static_cast<size_t>(p)], Ys[i]), 0.0);
  }
  L.CheckCurves();
}

std::vector<double> steps(double From, double Step, int32_t Count) {
  std::vector<double> R;
  // Multiplied rather than summed up, so rounding errors do not pile up along the list.
  for (int32_t i = 0; i < Count; ++i) R.push_back(From + i * Step);
  return R;
}

// The factor 10 tells the axes apart: a step in x adds 1, a step in y adds 10, so swapped rows and
// columns show up.
double plane(double x, double y) { return x + 10.0 * y; }

// A plot of 101 x 41 pixels.
const TRect Plot{0, 0, 100, 40};

TContourValueGrid sample(const TCurveDataListGraph& L, const TRange& X, const TRange& Y) {
  int32_t Rows = 0, Cols = 0;
  ContourGridSizeFor(Plot, X, Y, L, Rows, Cols);
  TContourValueGrid G;
  AllocContourGrid(G, Rows, Cols);
  SampleContourGrid(Plot, X, Y, 0.0, 0.0, st_Linear, st_Linear, bt_Real, L, G);
  return G;
}

// The position arrays may be longer than the part in use; N must not exceed their size.
std::vector<int32_t> used(const std::vector<int32_t>& V, int32_t N) { return {V.begin(), V.begin() + N}; }

}  // namespace

TEST(ContourGrid, RangesOverTheWholeDataGiveNoBorders) {
  TCurveDataListGraph L(nullptr);
  fillList(L, steps(0, 1, 11), steps(0, 1, 5), plane);
  const TContourValueGrid G = sample(L, {0, 10}, {0, 4});
  ASSERT_EQ(G.RowsUsed, 5);
  ASSERT_EQ(G.ColumnsUsed, 11);
  // x over 0..101 pixels, y upwards from 41 at the bottom (ties round to even).
  EXPECT_EQ(used(G.ColumnX, 11), (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 61, 71, 81, 91, 101}));
  // Four intervals over 41 pixels are 10.25 each: 41, 30.75, 20.5, 10.25 and 0, where the tie 20.5
  // goes to 20.
  EXPECT_EQ(used(G.RowY, 5), (std::vector<int32_t>{41, 31, 20, 10, 0}));
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t c = 0; c < 11; ++c) EXPECT_DOUBLE_EQ(G.Value(r, c), plane(c, r)) << r << "," << c;
}

TEST(ContourGrid, BorderRowsAndColumnsInterpolateAtTheRangeEnds) {
  TCurveDataListGraph L(nullptr);
  fillList(L, steps(0, 1, 11), steps(0, 1, 5), plane);
  const TContourValueGrid G = sample(L, {2.5, 7.5}, {0.5, 3.5});
  // Columns: the border at 2.5, samples 3..7, the border at 7.5; rows likewise.
  ASSERT_EQ(G.ColumnsUsed, 7);
  ASSERT_EQ(G.RowsUsed, 5);
  EXPECT_EQ(G.ColumnX[0], 0);
  EXPECT_EQ(G.ColumnX[6], 101);
  EXPECT_EQ(G.RowY[0], 41);
  EXPECT_EQ(G.RowY[4], 0);
  // The corner value, for example, is plane(2.5, 0.5) = 7.5, which no sample holds.
  const std::vector<double> Xs{2.5, 3, 4, 5, 6, 7, 7.5}, Ys{0.5, 1, 2, 3, 3.5};
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t c = 0; c < 7; ++c)
      EXPECT_NEAR(G.Value(r, c), plane(Xs[size_t(c)], Ys[size_t(r)]), 1e-12) << r << "," << c;
}

TEST(ContourGrid, ThinsToOneRowAndColumnPerPixel) {
  TCurveDataListGraph L(nullptr);
  // 1001 samples on 101 pixel columns; curves 2 and 2.001 share a pixel row.
  fillList(L, steps(0, 0.01, 1001), {0, 1, 2, 2.001, 3, 4}, plane);
  const TContourValueGrid G = sample(L, {0, 10}, {0, 4});
  ASSERT_GT(G.ColumnsUsed, 0);
  // Positions run from 0 to 101, which makes at most 102 different columns.
  EXPECT_LE(G.ColumnsUsed, 102);
  for (int32_t c = 1; c < G.ColumnsUsed; ++c) EXPECT_GT(G.ColumnX[size_t(c)], G.ColumnX[size_t(c - 1)]);
  // Six curves give five rows: 0.001 in y is about 0.01 pixel, so 2 and 2.001 both round to pixel
  // 20.
  ASSERT_EQ(G.RowsUsed, 5);
  EXPECT_DOUBLE_EQ(G.Value(2, 0), plane(0, 2));  // the lower curve's row
  EXPECT_DOUBLE_EQ(G.Value(3, 0), plane(0, 3));
}

TEST(ContourGrid, NothingToSampleAndTooSmallGrids) {
  TCurveDataListGraph Empty(nullptr), L(nullptr);
  fillList(L, steps(0, 1, 11), steps(0, 1, 5), plane);
  struct Case {
    const char* Name;
    const TCurveDataListGraph* List;
    TRange X, Y;
  };
  const Case Cases[] = {{"no curves", &Empty, {0, 10}, {0, 4}},
                        {"reversed x", &L, {10, 0}, {0, 4}},
                        {"empty x", &L, {5, 5}, {0, 4}},
                        {"x beside the data", &L, {20, 30}, {0, 4}},
                        {"y beside the data", &L, {0, 10}, {10, 20}}};
  for (const Case& C : Cases) {
    // Starting at -1 shows that the call writes them: left alone, the product would be 1.
    int32_t Rows = -1, Cols = -1;
    ContourGridSizeFor(Plot, C.X, C.Y, *C.List, Rows, Cols);
    EXPECT_EQ(Rows * Cols, 0) << C.Name;
    TContourValueGrid G;
    // There is room enough here, so the zero counts below come from the ranges or the list.
    AllocContourGrid(G, 10, 20);
    SampleContourGrid(Plot, C.X, C.Y, 0, 0, st_Linear, st_Linear, bt_Real, *C.List, G);
    EXPECT_EQ(G.RowsUsed, 0) << C.Name;
    EXPECT_EQ(G.ColumnsUsed, 0) << C.Name;
  }
  // Fewer rows than curves: the lowest rows are filled, nothing beyond.
  TContourValueGrid G;
  AllocContourGrid(G, 2, 11);
  SampleContourGrid(Plot, {0, 10}, {0, 4}, 0, 0, st_Linear, st_Linear, bt_Real, L, G);
  EXPECT_EQ(G.RowsUsed, 2);
  EXPECT_DOUBLE_EQ(G.Value(1, 10), plane(10, 1));
  // Fewer columns than samples: no row at all.
  AllocContourGrid(G, 5, 10);
  // A row of 11 samples does not fit into 10 columns, and it is not cut short.
  SampleContourGrid(Plot, {0, 10}, {0, 4}, 0, 0, st_Linear, st_Linear, bt_Real, L, G);
  EXPECT_EQ(G.RowsUsed, 0);
}

TEST(ContourGrid, AllocationRespectsTheMemoryLimit) {
  // Reads the limit before the test changes it and puts it back in the destructor, so later tests
  // are unaffected even if this one ends early.
  struct Restore {
    uint64_t Limit = GetMemoryLimit();
    ~Restore() {
      SetMemoryLimit(Limit);
      SetCommittedMemoryProbe(nullptr);
    }
  } restore;
  // With no memory reported as committed, the limit alone decides.
  SetCommittedMemoryProbe([]() -> uint64_t { return 0; });
  SetMemoryLimit(1 << 20);
  TContourValueGrid G;
  AllocContourGrid(G, 100, 100);  // 80 kB of values
  EXPECT_EQ(G.RowCapacity, 100);
  // 1000 x 1000 doubles take 8,000,000 bytes against a limit of 1,048,576.
  EXPECT_THROW(AllocContourGrid(G, 1000, 1000), Exception);
  EXPECT_EQ(G.RowCapacity, 100);  // the grid stays as it was
  // The byte count, about 2 to the power of 65, does not fit into 64 bits, so a wrapped product
  // must not pass as a small size.
  EXPECT_THROW(AllocContourGrid(G, INT32_MAX, INT32_MAX), Exception);
  FreeContourGrid(G);
  EXPECT_EQ(G.RowCapacity, 0);
  EXPECT_TRUE(G.Values.empty());
}
