#include "graph_contour/legend/level_legend.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "graph/canvas/graph_canvas.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

TAxisRangeRec valueRec(double Min, double Max, double Step) {
  TAxisRangeRec r;
  r.ScaleType = st_Linear;
  r.Range = TRange{Min, Max};
  r.RoundedRange = r.Range;
  r.Step.LinStep = Step;
  r.Decimals = 3;
  return r;
}

TContourLevelsRec levels(std::vector<double> Values) {
  TContourLevelsRec l;
  l.Kind = int32_t(Values.size());
  l.Levels = Values;
  for (size_t k = 0; k < Values.size(); ++k) l.Colors.push_back(TColor(0x000010 * (k + 1)));
  return l;
}

}  // namespace

class LevelLegendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    L.SetLayout(TRect{400, 20, 440, 220}, TPoint{4, 8}, 10);  // bar rows 30..210
  }
  TContourLevelLegend L;
};

TEST_F(LevelLegendTest, LayoutAndMarkerHandles) {
  EXPECT_EQ(L.Bar, (TRect{400, 30, 440, 210}));
  TRect r;
  L.GetMarkerRect(false, r);
  EXPECT_EQ(r, (TRect{442, 212, 446, 220}));
  L.GetMarkerRect(true, r);
  EXPECT_EQ(r, (TRect{440, 210, 448, 222}));
  // An area smaller than two font heights has a bar of no height.
  TContourLevelLegend small;
  small.SetLayout(TRect{0, 0, 10, 15}, TPoint{}, 10);
  small.SetLevels(levels({1.0}));
  small.Build(valueRec(0, 10, 1));
  EXPECT_FALSE(small.HasItems());
}

TEST_F(LevelLegendTest, AnAreaAtTheEndsOf32BitsStaysInRange) {
  // What the layout of a damaged style hands over: widths and the marker beside
  // the area must not wrap around.
  constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  TContourLevelLegend big;
  big.SetLayout(TRect{lo, lo, hi, hi}, TPoint{hi, hi}, hi);
  EXPECT_LT(big.Area.Left, big.Area.Right);
  EXPECT_LT(big.Area.Top, big.Area.Bottom);
  TRect r;
  big.GetMarkerRect(true, r);
  EXPECT_GT(r.Left, big.Area.Right - 2);
  EXPECT_GT(r.Right, r.Left);
  EXPECT_LE(r.Top, r.Bottom);
  big.SetLevels(levels({1.0}));
  big.Build(valueRec(0, 10, 1));
  QImage image(50, 50, QImage::Format_RGB32);
  RecordingCanvas canvas(image);
  big.DrawBar(canvas);  // a picture that large is not made, but nothing breaks
}

TEST_F(LevelLegendTest, TicksStepsAndPixelValues) {
  L.SetLevels(levels({2.0, 4.0, 6.0}));
  L.Build(valueRec(0, 10, 2));
  ASSERT_EQ(L.Ticks.size(), 6u);  // 10, 8, ..., 0 from the top
  EXPECT_EQ(L.Ticks.front().Row, 30);
  EXPECT_DOUBLE_EQ(L.Ticks.front().Value, 10.0);
  EXPECT_EQ(L.Ticks.back().Row, 210);
  ASSERT_EQ(L.ColourSteps.size(), 4u);  // three levels and the background at the bottom
  EXPECT_EQ(L.ColourSteps[0].Row, 190 - 108);  // level 6, rows relative to the picture
  EXPECT_DOUBLE_EQ(L.ColourSteps[0].Value, 6.0);
  EXPECT_EQ(L.ColourSteps[3].Row, 200);
  EXPECT_TRUE(L.HasItems());
  EXPECT_FALSE(L.Overflow);

  const TAxisRangeRec rec = valueRec(0, 10, 2);
  for (int32_t row : {30, 66, 120, 210}) EXPECT_NEAR(L.PixelToValue(row, rec), (210.0 - row) / 18.0, 1e-9);
  TRange r;
  L.PixelsToRange(rec, 210, r, 30);
  EXPECT_EQ(r, (TRange{0.0, 10.0}));

  // A drag from row 70 to 130 widens to the ticks around it.
  TPoint ticks, bar;
  TRange values{-1, -1};
  ASSERT_TRUE(L.RangeFromPixels(70, 130, ticks, bar, values));
  EXPECT_EQ(values, (TRange{4.0, 8.0}));
  EXPECT_EQ(ticks, (TPoint{66, 138}));
  EXPECT_EQ(bar, (TPoint{30, 210}));

  TPoint edges;
  EXPECT_TRUE(L.HitTest(TPoint{405, 100}, 10, edges));
  EXPECT_EQ(edges, (TPoint{400, 440}));
  EXPECT_FALSE(L.HitTest(TPoint{415, 100}, 10, edges));
}

TEST_F(LevelLegendTest, TickOverflowAt210) {
  L.SetLayout(TRect{0, 0, 40, 100000}, TPoint{}, 10);
  L.Build(valueRec(0, 1000, 1));
  EXPECT_TRUE(L.Overflow);
  EXPECT_LE(L.Ticks.size(), 210u);
}

TEST_F(LevelLegendTest, BarStripesAndSkippedLabels) {
  L.SetLevels(levels({5.0}));
  L.Build(valueRec(0, 10, 0.5));
  QImage image(500, 300, QImage::Format_RGB32);
  image.fill(Qt::gray);
  RecordingCanvas canvas(image);
  L.DrawBar(canvas);
  // Above the level its colour, below it the background (black: the colour is dark).
  EXPECT_EQ(image.pixel(420, 60) & 0xFFFFFFu, 0x100000u);
  EXPECT_EQ(image.pixel(420, 200) & 0xFFFFFFu, 0x000000u);
  L.DrawLabels(canvas, 0, 0, clBlack, clBlack, 1);
  // 21 ticks 9 pixels apart with a 10-pixel font: every second label is skipped.
  const auto texts = canvas.CallsOf(TCanvasOp::TextRect);
  EXPECT_EQ(texts.size(), 11u);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front().Font.Color, clWhite);  // on the dark stripe

  // Without levels the bar is white and only the ticks are drawn.
  TContourLevelLegend plain;
  plain.SetLayout(TRect{400, 20, 440, 220}, TPoint{}, 10);
  plain.Build(valueRec(0, 10, 2));
  plain.DrawBar(canvas);
  EXPECT_EQ(image.pixel(420, 60) & 0xFFFFFFu, 0xFFFFFFu);
}
