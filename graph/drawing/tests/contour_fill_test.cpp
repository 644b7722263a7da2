#include "graph/drawing/contour_fill.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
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
    if (!Border) {
      EXPECT_EQ(std::count(Ends.begin(), Ends.end(), P), 2) << P.X << "," << P.Y;
    }
  }
  // Pixels next to the corners at or above the level are painted, next to those below not.
  const QRgb Ink = qRgb(0, 0, 0);
  EXPECT_EQ(Img.pixel(12, 17), Ink);   // 6
  EXPECT_EQ(Img.pixel(2, 4), Ink);     // 7 at (1, 3)
  EXPECT_EQ(Img.pixel(19, 29), Ink);   // 8 at (20, 30)
  EXPECT_NE(Img.pixel(2, 29), Ink);    // 0 at (1, 30)
  EXPECT_NE(Img.pixel(19, 4), Ink);    // 0 at (20, 3)
}

TEST(FillContourCell, LevelsPaintedInTurnGiveBands) {
  kelo::testing::TestApp();
  // A hill sampled on an 11 x 11 grid, 6 pixels apart, rows running upwards.
  constexpr int N = 11, Step = 6, H = (N - 1) * Step;
  const auto value = [](int i, int j) {
    const double x = (j - 5) / 5.0, y = (i - 4) / 5.0;
    return 10.0 - 8.0 * (x * x + y * y);
  };
  const std::vector<double> Levels{2, 4, 6, 8};
  const std::vector<TColor> Colours{0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
  QImage Img(H + 1, H + 1, QImage::Format_RGB32);
  Img.fill(Qt::white);
  GraphCanvas Canvas(Img);
  Canvas.Pen.Style = psClear;
  TBitmap32 Bitmap(Canvas);
  for (size_t l = 0; l < Levels.size(); ++l) {
    Canvas.Brush = TCanvasBrush{Colours[l], bsSolid};
    for (int i = 0; i + 1 < N; ++i)
      for (int j = 0; j + 1 < N; ++j) {
        TContourCellSegment S;
        FillContourCell(Bitmap, j * Step, H - i * Step, (j + 1) * Step, H - (i + 1) * Step, value(i, j),
                        value(i, j + 1), value(i + 1, j + 1), value(i + 1, j), Levels[l], true, S);
      }
  }
  const auto rgb = [](TColor c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
  // Inner grid points show the colour of the highest level at or below their value.
  for (int i = 1; i + 1 < N; ++i)
    for (int j = 1; j + 1 < N; ++j) {
      const double v = value(i, j);
      QRgb expected = qRgb(255, 255, 255);
      for (size_t l = 0; l < Levels.size(); ++l)
        if (v >= Levels[l]) expected = rgb(Colours[l]);
      if (std::fabs(v - std::round(v / 2) * 2) < 0.3) continue;  // too near a level line to tell
      EXPECT_EQ(Img.pixel(j * Step, H - i * Step), expected) << i << "," << j << " v " << v;
    }
  if (const char* dir = std::getenv("KELO_TEST_PNG_DIR"))
    Img.scaled(4 * Img.width(), 4 * Img.height()).save(QString::fromLocal8Bit(dir) + "/contour_bands.png");
}
