#include "graph/drawing/contour_fill.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <vector>

#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

using Points = std::vector<TPoint>;

struct CellCase {
  const char* Name;
  std::array<double, 4> V;  // P1 (0,0), P2 (10,0), P3 (10,10), P4 (0,10)
  double Level;
  Points Polygon;           // recorded polygon; empty: none
  bool WholeCell;
  Points Segment;
};

Points segmentPoints(const TContourCellSegment& S) { return Points(S.P.begin(), S.P.begin() + S.Count); }

}  // namespace

TEST(FillContourCell, PolygonsAndSegmentsOfOneCell) {
  kelo::testing::TestApp();
  const std::vector<CellCase> Cases = {
      {"all below", {0, 1, 2, 3}, 5, {}, false, {}},
      {"all above", {6, 7, 8, 9}, 5, {}, true, {}},
      {"all on the level", {5, 5, 5, 5}, 5, {}, true, {}},
      {"one high corner", {10, 0, 0, 0}, 5, {{0, 0}, {5, 0}, {0, 5}}, false, {{5, 0}, {0, 5}}},
      // Crossings round half to even: 2.5 gives 2.
      {"high side", {0, 4, 4, 0}, 1, {{2, 0}, {10, 0}, {10, 10}, {2, 10}}, false, {{2, 0}, {2, 10}}},
      // A saddle gives one hexagon that joins both high corners, and two lines.
      {"saddle",
       {10, 0, 10, 0},
       5,
       {{0, 0}, {5, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 5}},
       false,
       {{5, 0}, {10, 5}, {5, 10}, {0, 5}}},
      {"other saddle",
       {0, 10, 0, 10},
       5,
       {{5, 0}, {10, 0}, {10, 5}, {5, 10}, {0, 10}, {0, 5}},
       false,
       {{5, 0}, {10, 5}, {5, 10}, {0, 5}}},
      // Corners exactly on the level: the line runs through the touching corner.
      {"on-level corner, one crossing", {5, 10, 0, 0}, 5, {{0, 0}, {10, 0}, {10, 5}}, false, {{10, 5}, {0, 0}}},
      {"on-level corner after the crossing", {10, 5, 0, 0}, 5, {{0, 0}, {10, 0}, {0, 5}}, false, {{0, 5}, {10, 0}}},
      {"two on-level corners, one crossing", {5, 10, 0, 5}, 5, {{0, 0}, {10, 0}, {10, 5}, {0, 10}}, false,
       {{10, 5}, {0, 10}}},
      {"low corner between on-level corners", {10, 5, 0, 5}, 5, {{0, 0}, {10, 0}, {0, 10}}, false,
       {{10, 0}, {0, 10}}},
      {"low side below on-level corners", {0, 0, 5, 5}, 5, {{10, 10}, {0, 10}}, false, {{0, 10}, {10, 10}}},
  };
  for (const CellCase& C : Cases) {
    for (bool Fill : {true, false}) {
      RecordingCanvas Canvas;
      TBitmap32 Bitmap(Canvas);
      TContourCellSegment Segment;
      FillContourCell(Bitmap, 0, 0, 10, 10, C.V[0], C.V[1], C.V[2], C.V[3], C.Level, Fill, Segment);
      EXPECT_EQ(segmentPoints(Segment), C.Segment) << C.Name;
      const auto Polygons = Canvas.CallsOf(TCanvasOp::Polygon);
      const auto Rects = Canvas.CallsOf(TCanvasOp::FillRect);
      if (!Fill) {
        EXPECT_TRUE(Canvas.Calls().empty()) << C.Name;
        continue;
      }
      EXPECT_EQ(Canvas.Calls().size(), C.Polygon.empty() && !C.WholeCell ? 0u : 1u) << C.Name;
      if (C.WholeCell) {
        ASSERT_EQ(Rects.size(), 1u) << C.Name;
        EXPECT_EQ(Rects[0].Rect, (TRect{0, 0, 11, 11})) << C.Name;
      }
      if (!C.Polygon.empty()) {
        ASSERT_EQ(Polygons.size(), 1u) << C.Name;
        EXPECT_EQ(Polygons[0].Points, C.Polygon) << C.Name;
      }
    }
  }
}

TEST(FillContourCell, NeighbouringCellsMeet) {
  kelo::testing::TestApp();
  // A grid of 3 x 3 values on rows running upwards (row 0 at the bottom, y 30).
  const double V[3][3] = {{0, 3, 8}, {1, 6, 2}, {7, 4, 0}};
  const int32_t X[3] = {1, 12, 20}, Y[3] = {30, 17, 3};
  const double Level = 3.5;
  QImage Img(24, 34, QImage::Format_RGB32);
  Img.fill(Qt::white);
  RecordingCanvas Canvas(Img);
  Canvas.Brush = TCanvasBrush{clBlack, bsSolid};
  Canvas.Pen.Style = psClear;
  TBitmap32 Bitmap(Canvas);
  std::vector<TPoint> Ends;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      TContourCellSegment S;
      FillContourCell(Bitmap, X[j], Y[i], X[j + 1], Y[i + 1], V[i][j], V[i][j + 1], V[i + 1][j + 1], V[i + 1][j],
                      Level, true, S);
      ASSERT_TRUE(S.Count == 2 || S.Count == 4);
      Ends.insert(Ends.end(), S.P.begin(), S.P.begin() + S.Count);
    }
  // Every crossing inside the grid is the end of a line in both cells that share its edge.
  for (const TPoint& P : Ends) {
    const bool Border = P.X == X[0] || P.X == X[2] || P.Y == Y[0] || P.Y == Y[2];
    if (!Border) EXPECT_EQ(std::count(Ends.begin(), Ends.end(), P), 2) << P.X << "," << P.Y;
  }
  // Pixels next to the corners at or above the level are painted, next to those below not.
  const QRgb Ink = qRgb(0, 0, 0);
  EXPECT_EQ(Img.pixel(12, 17), Ink);   // 6
  EXPECT_EQ(Img.pixel(2, 4), Ink);     // 7 at (1, 3)
  EXPECT_EQ(Img.pixel(19, 29), Ink);   // 8 at (20, 30)
  EXPECT_NE(Img.pixel(2, 29), Ink);    // 0 at (1, 30)
  EXPECT_NE(Img.pixel(19, 4), Ink);    // 0 at (20, 3)
}
