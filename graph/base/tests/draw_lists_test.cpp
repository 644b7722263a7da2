#include "graph/base/draw_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/base/qgraph_base.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/colour/hsl_color.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class DrawLists : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    SetXAxisFactory({});
    graph = std::make_unique<TQGraph_Base>();
    graph->SetPpi(96);
    graph->Layout().Fonts.DynGraph = false;
    graph->resize(400, 300);
    graph->RebuildBuffer();
  }
  std::unique_ptr<TQGraph_Base> graph;
};

std::vector<std::string> drawnTexts(const RecordingCanvas& C) {
  std::vector<std::string> out;
  for (const TCanvasCall& c : C.Calls())
    if (c.Op == TCanvasOp::TextOut || c.Op == TCanvasOp::TextRect) out.push_back(c.Text);
  return out;
}

struct Seg {
  TPoint a, b;
};
std::vector<Seg> segments(const TDrawGridList& L) {
  std::vector<Seg> out;
  for (int32_t i = 0; i < L.Count(); ++i) out.push_back({L.Items(i).P1, L.Items(i).P2});
  return out;
}

}  // namespace

TEST_F(DrawLists, TickSegmentsPointIntoThePlot) {
  TDrawGridList list(*graph);
  list.TickLength = 5;
  struct Case {
    int32_t x1, y1, x2, y2;
    std::vector<std::array<int32_t, 4>> want;
  };
  const Case cases[] = {
      {10, 50, 110, 50, {{10, 50, 15, 50}, {105, 50, 110, 50}}},   // horizontal
      {40, 200, 40, 20, {{40, 200, 40, 195}, {40, 25, 40, 20}}},  // vertical: Y1 bottom, Y2 top
      {0, 100, 100, 0, {{0, 100, 4, 96}, {96, 4, 100, 0}}},       // oblique at 45 degrees
  };
  for (const Case& c : cases) {
    list.Clear();
    list.AddLineWithValue(c.x1, c.y1, c.x2, c.y2, true, false, 7.5);
    ASSERT_EQ(list.Count(), 2);
    for (size_t i = 0; i < 2; ++i) {
      const TGridLine& g = list.Items(static_cast<int32_t>(i));
      EXPECT_EQ((std::array<int32_t, 4>{g.P1.X, g.P1.Y, g.P2.X, g.P2.Y}), c.want[i]) << c.x1 << "," << c.y1;
    }
    // Only the first item carries the value.
    EXPECT_EQ(list.Items(0).ValueCount(), 1);
    EXPECT_EQ(list.Items(1).ValueCount(), 0);
  }
  list.Clear();
  list.AddLineWith2Values(0, 10, 100, 10, false, false, 1.0, 2.0);
  int32_t o = -1;
  EXPECT_TRUE(list.Items(0).IsStraight(o));
  EXPECT_EQ(o, 1);
  EXPECT_EQ(list.Items(0).GetValue(1), 2.0);
  EXPECT_EQ(list.Items(0).GetValue(5), 0.0);
  list.AddTickWithValue(50, 60, false, 3.0);
  EXPECT_TRUE(list.Items(1).IsLabelledTick);
  EXPECT_EQ(list.Items(1).P2, (TPoint{45, 60}));
}

TEST_F(DrawLists, PolarMarksAndAngularLines) {
  TDrawGridList list(*graph);
  list.TickLength = 6;
  list.AddPolarMark({100, 100}, 50, 0, 0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.Items(0).IsCircle);
  list.AddPolarMark({100, 100}, 50, 1, 0);
  EXPECT_EQ(list.Count(), 5);  // four ticks round the full circle
  list.AddPolarMark({100, 100}, 50, 1, 1);
  EXPECT_EQ(list.Count(), 8);
  EXPECT_EQ(list.Items(5).P2, (TPoint{50, 94}));  // upper half: ticks point up
  list.AddPolarMark({100, 100}, 50, 7, 0);
  EXPECT_EQ(list.Count(), 8);

  list.Clear();
  TPolarCircleRec c{100, 100, 50, asm_Full};
  list.AddAngularLine(c, 1, 1, 35, 35, false, 0.7071, 0.7071);
  const auto s = segments(list);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].a, (TPoint{101, 99}));
  EXPECT_EQ(s[0].b, (TPoint{135, 65}));
  EXPECT_EQ(s[1].b, (TPoint{135, 135}));  // mirrored below the centre
  list.Clear();
  c.SpanMode = asm_LowerHalf;
  list.AddAngularLine(c, 1, 1, 35, 35, true, 0.7071, 0.7071);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).P1, (TPoint{135, 135}));  // a tick at the rim pointing inwards
  EXPECT_EQ(list.Items(0).P2, (TPoint{131, 131}));
}

TEST_F(DrawLists, GridListDrawsByPaintType) {
  TDrawGridList& main = graph->GridList(0);
  TDrawGridList& sub = graph->GridList(1);
  for (int32_t paint : {0, 1, 2}) {
    graph->Layout().General.GridLines[0].PaintType = paint;
    main.Prepare();
    sub.Prepare();
    main.AddLine(10, 10, 10, 100, false, false);
    sub.AddLine(20, 10, 20, 100, false, false);
    RecordingCanvas c;
    main.Draw(c, nullptr);
    sub.Draw(c, nullptr);
    // A hidden main level hides the sub level too.
    EXPECT_EQ(c.CallsOf(TCanvasOp::LineTo).size(), paint == 2 ? 0u : 2u) << paint;
  }
  EXPECT_GE(main.TickLength, 1);
}

TEST_F(DrawLists, OverlappingLabelsGiveWay) {
  TDrawAxisLegendList& list = graph->AxisLegendList();
  list.Clear();
  // Main labels at 100 and 105 overlap: only the first is drawn; 300 is clear.
  list.AddText(100, 250, "100", 0, 0, 0, false);
  list.AddText(105, 250, "105", 0, 0, 0, false);
  list.AddText(300, 250, "300", 0, 0, 0, false);
  // Sub labels: one against the main label at 300, one clear of everything.
  list.AddText(290, 250, "290", 1, 0, 0, false);
  list.AddText(200, 250, "200", 1, 0, 0, false);
  list.AddText(215, 250, "215", 2, 0, 0, false);  // sub-sub next to a drawn sub label
  list.AddText(160, 250, "160", 2, 0, 0, false);
  // An axis legend over the tick labels is drawn all the same.
  list.AddAxisLegend(90, 250, 1, "Frequency", 0, 200, false, false);
  RecordingCanvas c;
  list.Draw(c);
  const auto texts = drawnTexts(c);
  const std::vector<std::string> want{"100", "300", "Frequency", "200", "160"};  // legends sort last
  EXPECT_EQ(texts, want);
  // Drawn again from the cached extents, the same labels show.
  RecordingCanvas again;
  list.Draw(again);
  EXPECT_EQ(drawnTexts(again), want);
}

TEST_F(DrawLists, SortOrderAndSmallLists) {
  TDrawAxisLegendList& list = graph->AxisLegendList();
  list.Clear();
  list.AddText(300, 10, "b", 0, 0, 0, false);
  list.AddText(100, 10, "a", 0, 0, 0, false);
  list.AddAxisLegend(0, 0, 8, "head", 0, 50, false, false);
  RecordingCanvas c;
  list.Draw(c);
  EXPECT_EQ(list.Items(0).Rec.Text, "b");  // three labels or fewer keep their order
  list.AddText(200, 10, "m", 0, 2, 0, false);
  list.Measured = false;
  list.Draw(c);
  // Sorted by order (axis), then by the left edge; the header (order 6) last.
  EXPECT_EQ(list.Items(0).Rec.Text, "a");
  EXPECT_EQ(list.Items(1).Rec.Text, "b");
  EXPECT_EQ(list.Items(2).Rec.Text, "m");
  EXPECT_EQ(list.Items(3).Rec.Text, "head");
  EXPECT_EQ(list.Items(3).Rec.FontGroup, 1);
}

TEST_F(DrawLists, LabelColourContrastsWithItsBackground) {
  auto& areas = graph->Layout().General.Areas;
  SetAreaColor(0, 0, 0, 0, areas[0]);    // black
  SetAreaColor(0, 0, 0, 240, areas[1]);  // white
  TDrawAxisLegendList& list = graph->AxisLegendList();
  list.Clear();
  list.AddText(0, 0, "out", 0, 0, 0, false);
  list.AddText(0, 0, "in", 0, 0, 0, true);
  EXPECT_EQ(list.Items(0).Rec.Colour, clWhite);
  EXPECT_EQ(list.Items(1).Rec.Colour, clBlack);
  // A fixed colour that equals its background is replaced too.
  graph->Layout().Fonts.Groups[0].AutoColor = false;
  graph->Layout().Fonts.Groups[0].Color = clWhite;
  list.AddText(0, 0, "white", 0, 0, 0, true);
  EXPECT_EQ(list.Items(2).Rec.Colour, clBlack);
}

TEST_F(DrawLists, FindLegendAtAxisLegends) {
  TDrawAxisLegendList& list = graph->AxisLegendList();
  list.Clear();
  list.AddText(10, 10, "1", 0, 0, 0, false);                            // tick labels never match
  list.AddAxisLegend(100, 200, 1, "x", 2, 80, false, false);            // [20, 100) x [200, 200 + h)
  list.AddAxisLegend(30, 100, 2, "y", 0, 60, false, true);              // vertical: y 70..130, x from 30
  const int32_t h = list.Items(1).Rec.FontHeight;
  int32_t kind = -1;
  EXPECT_FALSE(list.FindLegendAt({10, 10}, kind));
  EXPECT_TRUE(list.FindLegendAt({20, 200}, kind));
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(list.FindLegendAt({100, 200}, kind));  // right edge exclusive
  EXPECT_FALSE(list.FindLegendAt({50, 200 + h}, kind));
  EXPECT_TRUE(list.FindLegendAt({31, 71}, kind));
  EXPECT_EQ(kind, 2);
}

TEST_F(DrawLists, BracketsAroundAPosition) {
  TDrawGridList& a = graph->GridList(0);
  TDrawGridList& b = graph->GridList(1);
  a.Prepare();
  b.Prepare();
  std::array<int32_t, 2> pos{-1, -1};
  std::array<double, 2> val{-1, -1};
  EXPECT_FALSE(FindVerticalBrackets(50, 51, graph->MainGridLists(), pos, val));
  EXPECT_EQ(pos[0], -1);
  a.AddLineWithValue(100, 200, 100, 10, true, false, 10.0);  // ticks: only the lower item has the value
  a.AddLineWithValue(20, 200, 20, 10, false, false, 2.0);
  b.AddLineWithValue(60, 200, 60, 10, false, false, 6.0);
  ASSERT_TRUE(FindVerticalBrackets(70, 71, graph->MainGridLists(), pos, val));
  EXPECT_EQ(pos, (std::array<int32_t, 2>{60, 100}));
  EXPECT_EQ(val, (std::array<double, 2>{6.0, 10.0}));

  // Horizontal: y grows downwards, values grow upwards; pairs come out ascending.
  a.AddLineWith2Values(0, 150, 300, 150, false, false, 1.0, 100.0);
  a.AddLineWith2Values(0, 50, 300, 50, false, false, 3.0, 300.0);
  ASSERT_TRUE(FindHorizontalBrackets(1, 120, 121, graph->MainGridLists(), pos, val));
  EXPECT_EQ(pos, (std::array<int32_t, 2>{50, 150}));
  EXPECT_EQ(val, (std::array<double, 2>{100.0, 300.0}));
  EXPECT_FALSE(FindTickBrackets(120, 121, graph->MainGridLists(), pos, val));
  b.AddTickWithValue(0, 90, false, 9.0);
  EXPECT_TRUE(FindTickBrackets(120, 121, graph->MainGridLists(), pos, val));
}

TEST_F(DrawLists, GraphFillsItsListsOnEveryPass) {
  graph->RebuildBuffer();
  // Without an x axis there is still the x-axis legend; no grid.
  EXPECT_EQ(graph->GridList(0).Count(), 0);
  const int32_t n = graph->AxisLegendList().Count();
  graph->RebuildBuffer();
  EXPECT_EQ(graph->AxisLegendList().Count(), n);  // refilled, not appended
  graph->ClearDrawLists();
  EXPECT_EQ(graph->AxisLegendList().Count(), 0);
}

TEST_F(DrawLists, SnapAndStepOnTheGrid) {
  TDrawGridList& a = graph->GridList(0);
  a.Prepare();
  const TRect plot{0, 0, 400, 300};
  TRange limits{0.0, 100.0};
  double v = 12.3456;
  EXPECT_FALSE(SnapToGrid(plot, limits, 50, v, st_Linear, graph->MainGridLists(), 0));
  EXPECT_EQ(v, 12.3456);
  a.AddLineWithValue(0, 300, 0, 0, false, false, 0.0);
  a.AddLineWithValue(200, 300, 200, 0, false, false, 50.0);
  a.AddLineWithValue(220, 300, 220, 0, false, false, 55.0);
  // Wide brackets: a per mille of 50; close ones: a per cent of 5.
  ASSERT_TRUE(SnapToGrid(plot, limits, 50, v, st_Linear, graph->MainGridLists(), 0));
  EXPECT_NEAR(v, 12.35, 1e-9);
  v = 51.234;
  ASSERT_TRUE(SnapToGrid(plot, limits, 210, v, st_Linear, graph->MainGridLists(), 0));
  EXPECT_NEAR(v, 51.25, 1e-9);
  // A step right from 51.25 between the close lines; left from 0 stays inside the limits.
  ASSERT_TRUE(StepOnGrid(plot, limits, 210, v, st_Linear, graph->MainGridLists(), 1));
  EXPECT_NEAR(v, 51.30, 1e-9);
  v = 0.0;
  EXPECT_FALSE(StepOnGrid(plot, limits, 50, v, st_Linear, graph->MainGridLists(), 0));
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(StepOnGrid(plot, limits, 50, v, st_Linear, graph->MainGridLists(), 1));
  EXPECT_NEAR(v, 0.05, 1e-12);
  EXPECT_DOUBLE_EQ(GridResolution(400, 200, st_LogPos, 50.0), 0.5);
  EXPECT_EQ(RoundToGridResolution(0.0, 1.2345), 1.2345);
}

TEST_F(DrawLists, VerticalLegendsAreTurned) {
  TDrawAxisLegendList& list = graph->AxisLegendList();
  list.Clear();
  list.AddAxisLegend(20, 150, 2, "Level", 0, 100, false, true);
  list.AddAxisLegend(380, 150, 3, "Phase", 2, 100, false, true);
  RecordingCanvas c;
  list.Draw(c);
  const auto calls = c.CallsOf(TCanvasOp::TextOut);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Font.Orientation, 900);   // reads upwards
  EXPECT_EQ(calls[1].Font.Orientation, -900);  // reads downwards
  EXPECT_EQ(calls[0].TextAlign & ta_Center, ta_Center);
}
