#include "graph/base/graph_layout.h"

#include <gtest/gtest.h>

using namespace kelo;

namespace {

// Numbers font 11 px, header 13, axis legends 11, marker 11; spacer 13 (10 pt at 96 ppi).
TGraphLayoutMetrics metrics(int32_t kind) {
  TGraphLayoutMetrics m;
  m.Kind = kind;
  m.Units = SpacingUnitsOf(13);
  m.FontHeights = {11, 13, 11, 11, 11};
  m.Decimals = {3, 3, 3, 3, 3};
  return m;
}

const TRect kRect{0, 0, 400, 300};

TGraphAreasRec layout(const TGraphLayoutMetrics& m, const TRect& r = kRect, TGraphSize requested = {0, 0},
                      int32_t mode = 0) {
  TGraphAreasRec a;
  LayoutGraphAreas(m, mode, r, requested, a);
  return a;
}

}  // namespace

TEST(GraphLayout, SpacingUnitsTruncate) {
  EXPECT_EQ(SpacingUnitsOf(13), (TSpacingUnits{13, 6, 9, 3}));  // MulDiv(2, 13, 3) = 8.67 -> 9
  EXPECT_EQ(SpacingUnitsOf(7), (TSpacingUnits{7, 3, 5, 1}));
  EXPECT_EQ(DefaultSpacerPixels(96), 13);
  EXPECT_EQ(DefaultSpacerPixels(72), 10);
}

TEST(GraphLayout, CartesianBands) {
  TGraphLayoutMetrics m = metrics(gk_Cartesian);
  TGraphAreasRec a = layout(m);
  // Without caption the header band is empty: legend line, then one spacer to the plot.
  EXPECT_EQ(a.Header.Top, 0);
  EXPECT_EQ(a.Legends.Top, 11 + 6);
  EXPECT_EQ(a.Plot.Top, 17 + 13);
  EXPECT_EQ(a.Legends.Bottom, 300 - 11 - 6);
  EXPECT_EQ(a.Labels.Bottom, 283 - 11 - 3);
  EXPECT_EQ(a.Plot.Bottom, 269 - 3);
  EXPECT_EQ(a.Outer, kRect);
  EXPECT_EQ(a.Edges, kRect);

  m.CaptionShown = true;
  a = layout(m);
  EXPECT_EQ(a.Header.Top, 13 + 13);  // header font height plus a spacer
  EXPECT_EQ(a.Plot.Top, 26 + 17 + 13);
}

TEST(GraphLayout, CartesianLeftAndRightLabelBands) {
  struct Case {
    bool outside, leftData, rightData, detached;
    int32_t left, right;  // Labels.Left, Rect.Right - Labels.Right
  };
  const Case cases[] = {
      {true, true, false, false, 5 * 11, 13},  // 3 decimals: 5 numbers heights
      {false, true, false, false, 13, 13},     // inside grid: one spacer
      {true, false, false, false, 13, 13},     // no data on the left
      {true, true, true, false, 55, 55},
      {false, false, true, true, 13, 55},      // detached right ordinate keeps its numbers
  };
  for (const Case& c : cases) {
    TGraphLayoutMetrics m = metrics(gk_Cartesian);
    m.GridOutside = c.outside;
    m.HasLeftNumberLegends = c.leftData;
    m.HasRightNumberLegends = c.rightData;
    m.RightOrdinateDetached = c.detached;
    m.AspectRatio = 0;
    const TGraphAreasRec a = layout(m);
    EXPECT_EQ(a.Labels.Left, c.left) << c.outside << c.leftData;
    EXPECT_EQ(a.Plot.Left, c.left + 9);
    EXPECT_EQ(400 - a.Labels.Right, c.right);
    EXPECT_EQ(a.Plot.Right, a.Labels.Right - (c.rightData && c.detached ? 13 + 6 : 9));
  }
  // A fixed legend space wins.
  TGraphLayoutMetrics m = metrics(gk_Cartesian);
  m.LeftSpace = 40;
  m.RightSpace = 20;
  const TGraphAreasRec a = layout(m);
  EXPECT_EQ(a.Labels.Left, 40);
  EXPECT_EQ(a.Labels.Right, 380);
}

TEST(GraphLayout, VerticalLegendOrientation) {
  TGraphLayoutMetrics m = metrics(gk_Cartesian);
  m.VerticalLegends = true;
  TGraphAreasRec a = layout(m);
  EXPECT_EQ(a.Legends.Top, a.Header.Top);             // no legend line above the plot
  EXPECT_EQ(a.Header.Bottom, a.Legends.Bottom - 11);  // the read-out line above the x legend
  EXPECT_EQ(a.Labels.Left, 13 + 11 + 6);              // a legend column on the left
  EXPECT_EQ(a.Labels.Right, 400 - 13 - 11 - 6);
  m.Kind = gk_Contour;
  a = layout(m);
  EXPECT_EQ(a.Legends.Top, 11 + 6);                   // only Cartesian graphs drop the top line
  EXPECT_EQ(a.Labels.Right, 400 - 13);                // nor do contour graphs get a right column
}

TEST(GraphLayout, PolarKeepsItsCircleAndCentres) {
  for (int32_t ratio10 : {10, 5}) {
    TGraphLayoutMetrics m = metrics(gk_Polar);
    m.AspectRatio = ratio10 / 10.0;
    const TGraphAreasRec a = layout(m, TRect{0, 0, 600, 300});
    const int32_t w = a.Plot.Right - a.Plot.Left, h = a.Plot.Bottom - a.Plot.Top;
    EXPECT_EQ(h, ratio10 == 10 ? w : w / 2) << ratio10;
    // Centred horizontally in the output.
    EXPECT_NEAR(a.Outer.Left, 600 - a.Outer.Right, 1);
    EXPECT_EQ(a.Labels.Top, a.Legends.Top - 6);
    EXPECT_EQ(a.Plot.Left, a.Labels.Left + 6);
  }
}

TEST(GraphLayout, PolarCircleOfSpanModes) {
  TGraphAreasRec a;
  InitGraphAreas(kRect, a);
  a.Plot = TRect{10, 20, 210, 120};
  EXPECT_EQ(PolarCircleOf(a, 0), (TPolarCircleRec{110, 70, 50, 0}));
  EXPECT_EQ(PolarCircleOf(a, 1), (TPolarCircleRec{110, 120, 100, 1}));
  EXPECT_EQ(PolarCircleOf(a, 2), (TPolarCircleRec{110, 20, 100, 2}));
}

TEST(GraphLayout, ContourLevelLegend) {
  TGraphLayoutMetrics m = metrics(gk_Contour);
  m.HasLevelLegend = true;
  TGraphAreasRec a = layout(m);
  const int32_t w = 11 * 5 + 13;
  EXPECT_EQ(a.Labels.Right, 400 - w - 13);
  EXPECT_EQ(a.Plot.Right, a.Labels.Right - 13);
  EXPECT_EQ(a.LevelLegend, (TRect{a.Labels.Right, a.Plot.Top, a.Labels.Right + w, a.Plot.Bottom}));
  m.LevelLegendWidth = 30;
  a = layout(m);
  EXPECT_EQ(a.LevelLegend.Right - a.LevelLegend.Left, 30);
}

TEST(GraphLayout, RequestedPlotSizeMovesRightAndBottomEdges) {
  TGraphLayoutMetrics m = metrics(gk_Cartesian);
  m.AspectRatio = 0.5;
  const TGraphAreasRec a = layout(m, kRect, TGraphSize{100, 80});
  EXPECT_EQ(a.Plot.Right - a.Plot.Left, 100);
  EXPECT_EQ(a.Plot.Bottom - a.Plot.Top, 80);
  // The bands keep their widths around the new plot; nothing is centred.
  const TGraphAreasRec free = layout(metrics(gk_Cartesian));
  EXPECT_EQ(a.Outer.Left, 0);
  EXPECT_EQ(a.Outer.Right - a.Plot.Right, free.Outer.Right - free.Plot.Right);
  EXPECT_EQ(a.Outer.Bottom - a.Plot.Bottom, free.Outer.Bottom - free.Plot.Bottom);
}

TEST(GraphLayout, TinyControlsNeverInvert) {
  for (int32_t kind : {gk_Cartesian, gk_Polar, gk_Contour, gk_Balloon}) {
    for (const TRect& r : {TRect{0, 0, 5, 5}, TRect{0, 0, 1, 1}, TRect{0, 0, 0, 0}, TRect{0, 0, 300, 10}}) {
      TGraphLayoutMetrics m = metrics(kind);
      m.HasLevelLegend = true;
      m.AspectRatio = kind == gk_Cartesian ? 0.0 : 1.0;
      const TGraphAreasRec a = layout(m, r);
      EXPECT_GE(a.Plot.Right, a.Plot.Left) << kind;
      EXPECT_GE(a.Plot.Bottom, a.Plot.Top) << kind;
      EXPECT_GE(PlotWidthOf(a), 1);
      EXPECT_GE(PlotHeightOf(a), 1);
      EXPECT_GE(MarkerSizeOf(a, 13).X, 2);
    }
  }
}

// A damaged style (spaces, legend width and requested plot size at the ends of
// 32 bits) leaves room for what is drawn beside the plot: handles and zones add
// a few pixels to its edges.
TEST(GraphLayout, DamagedStyleKeepsCoordinatesFarInside32Bits) {
  constexpr int32_t kMax = 2147483647, kMin = -kMax - 1;
  for (int32_t kind : {gk_Cartesian, gk_Polar, gk_Contour, gk_Balloon}) {
    for (const TGraphSize requested : {TGraphSize{kMax, kMax}, TGraphSize{kMin, kMax}, TGraphSize{0, 0}}) {
      for (const int32_t space : {kMax, kMin}) {
        TGraphLayoutMetrics m = metrics(kind);
        m.LeftSpace = m.RightSpace = m.LevelLegendWidth = space;
        m.HasLevelLegend = true;
        m.FontHeights = {kMax, kMax, kMax, kMax, kMax};
        const TGraphAreasRec a = layout(m, kRect, requested);
        for (const TRect& r : {a.Plot, a.Labels, a.Legends, a.Header, a.Edges, a.Outer, a.LevelLegend})
          for (const int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) {
            EXPECT_LE(v, kGraphCoordLimit) << kind << " " << space;
            EXPECT_GE(v, -kGraphCoordLimit) << kind << " " << space;
          }
      }
    }
  }
}

TEST(GraphLayout, AdjustSizeToAspectModes) {
  EXPECT_EQ(AdjustSizeToAspect({200, 200}, 0, 0.5), (TGraphSize{200, 100}));
  EXPECT_EQ(AdjustSizeToAspect({200, 50}, 0, 0.5), (TGraphSize{100, 50}));
  EXPECT_EQ(AdjustSizeToAspect({200, 200}, 1, 0.5), (TGraphSize{400, 200}));
  EXPECT_EQ(AdjustSizeToAspect({200, 200}, 2, 0.5), (TGraphSize{200, 100}));
  EXPECT_EQ(AdjustSizeToAspect({0, 60}, 2, 0.5), (TGraphSize{120, 60}));  // no width: follow the height
  EXPECT_EQ(AdjustSizeToAspect({7, 9}, 0, 0.0), (TGraphSize{7, 9}));
}
