/*
 * Checks the conversions between pixels and plot values, in both directions, on linear,
 * logarithmic, arsinh and polar axes, and the rectangle, snapping and aspect helpers used along
 * with them. Most of the mapping tests start from one linear set of axes and change just the
 * fields they are about, so the expected numbers can be worked out by hand from that rectangle and
 * range. The helpers take plain arguments and are checked against small tables or single calls. No
 * state passes from one test to another.
 */
#include "curvedata/model/axis_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/errors.h"

using namespace kelo;

namespace {

// The one range serves both directions: a pixel is worth 1.0 across and 0.5 upwards. Changing the
// rectangle or the range shifts nearly all expected numbers in the mapping tests.
TAxisMappingRec linearAxes() {
  TAxisMappingRec a;
  a.ScaleType = st_Linear;
  a.Range = {0.0, 100.0};
  a.PlotRect = {10, 20, 110, 220};  // 100 pixels wide, 200 high
  return a;
}

TEST(AxisMappingTest, LinearValuesAndPixelsRoundTrip) {
  const TAxisMappingRec a = linearAxes();
  EXPECT_DOUBLE_EQ(PixelXToValue(10, a), 0.0);
  EXPECT_DOUBLE_EQ(PixelXToValue(110, a), 100.0);
  EXPECT_DOUBLE_EQ(PixelXToValue(35, a), 25.0);
  // y grows upwards: the bottom row is the minimum.
  EXPECT_DOUBLE_EQ(PixelYToValue(220, a), 0.0);
  EXPECT_DOUBLE_EQ(PixelYToValue(20, a), 100.0);
  // Value and back must give the starting pixel exactly, so the conversion may not lose a pixel by
  // truncating. The steps 7 and 9 also reach pixels between the round values.
  for (int px = 10; px <= 110; px += 7) EXPECT_EQ(ValueToPixelX(a, PixelXToValue(px, a)), px);
  for (int py = 20; py <= 220; py += 9) EXPECT_EQ(ValueToPixelY(a, PixelYToValue(py, a)), py);
  // Ties round to even.
  EXPECT_EQ(ValueToPixelX(a, 0.5), 10);
  // 1.5 lies at pixel 11.5 and goes up to 12, while 0.5 at 10.5 goes down to 10. Rounding halves
  // up would give 11 for the latter.
  EXPECT_EQ(ValueToPixelX(a, 1.5), 12);
}

TEST(AxisMappingTest, PixelsAreClampedAndHugePositionsFallBackToTheEdge) {
  const TAxisMappingRec a = linearAxes();
  // Two limits apply in turn. 99990 gives y = 220 - 2 * 99990 = -199760, which still fits an int32
  // and is clamped to -32000. 1e12 does not fit, so its sign no longer matters and both signs give
  // the start of the axis, as a NaN does.
  struct Case {
    double value;
    int32_t x;
    int32_t y;
  } cases[] = {
      {99990.0, 32000, -32000},         // x pixel 100000 is clamped to 32000
      {-99990.0, -32000, 32000},
      {1e12, 10, 220},                  // beyond 32 bits: plot's left edge / bottom row
      {-1e12, 10, 220},
      {std::nan(""), 10, 220},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueToPixelX(a, c.value), c.x) << c.value;
    EXPECT_EQ(ValueToPixelY(a, c.value), c.y) << c.value;
  }
}

TEST(AxisMappingTest, LogarithmicAxisMapsDecadesEvenly) {
  TAxisMappingRec a = linearAxes();
  a.ScaleType = st_LogPos;
  a.Range = {10.0, 10000.0};  // three decades over 100 pixels
  EXPECT_NEAR(PixelXToValue(10, a), 10.0, 1e-9);
  // Pixel 60 is halfway, so 1.5 decades above 10: 10^2.5, about 316.2. Below, 1000 is two of three
  // decades, 66.67 pixels, rounded to 67.
  EXPECT_NEAR(PixelXToValue(60, a), std::sqrt(10.0) * 100.0, 1e-9);
  EXPECT_EQ(ValueToPixelX(a, 1000.0), 10 + 67);
  // A value the scale cannot show lands on the start of the range.
  EXPECT_EQ(ValueToPixelX(a, -5.0), 10);
}

// Angles are in degrees and follow the screen's y, which grows downwards, hence -90 above the
// centre. The radius is scaled to the range: (130, 140) is 30 and 40 away, distance 50, the full
// radius, so 10. An unknown mode such as 7 gives 0 for both, and the second Cartesian mode maps x
// linearly again.
TEST(AxisMappingTest, PolarModeGivesAngleAndRadius) {
  TAxisMappingRec a = linearAxes();
  a.PlotMode = pm_Polar;
  a.PolarCenterX = 100;
  a.PolarCenterY = 100;
  a.PolarRadius = 50;
  a.Range = {0.0, 10.0};
  EXPECT_DOUBLE_EQ(PixelToValueX({150, 100}, a), 0.0);
  EXPECT_DOUBLE_EQ(PixelToValueX({100, 50}, a), -90.0) << "a point above the centre";
  EXPECT_DOUBLE_EQ(PixelToValueX({100, 150}, a), 90.0);
  EXPECT_DOUBLE_EQ(PixelToValueY({130, 140}, a), 10.0);  // distance 50
  EXPECT_DOUBLE_EQ(PixelToValueY({100, 125}, a), 5.0);
  a.PlotMode = 7;
  EXPECT_EQ(PixelToValueX({130, 140}, a), 0.0);
  EXPECT_EQ(PixelToValueY({130, 140}, a), 0.0);
  a.PlotMode = pm_Cartesian2;
  EXPECT_DOUBLE_EQ(PixelToValueX({60, 0}, a), 5.0);
}

TEST(AxisMappingTest, PixelRangesAreOrdered) {
  const TAxisMappingRec a = linearAxes();
  TRange r;
  // The pixels come in falling order here and the range must still be ascending. For y even rising
  // pixels have to be swapped, since row 20 is the maximum.
  PixelRangeToValueRangeX(60, 35, a, r);
  EXPECT_EQ(r, (TRange{25.0, 50.0}));
  PixelRangeToValueRangeY(20, 220, a, r);
  EXPECT_EQ(r, (TRange{0.0, 100.0}));
}

TEST(AxisMappingTest, ArSinhAxisPreparation) {
  double a0, a1, factor;
  TRange scaled;
  // With W = 2 and the larger magnitude 100, the factor is 100 * 2 / 100 = 2. The ends are then
  // asinh of the range times that factor: -10 gives -20 and 100 gives 200.
  PrepareArSinhAxis({-10.0, 100.0}, a0, a1, factor, scaled, 2.0);
  EXPECT_DOUBLE_EQ(factor, 2.0);  // 100 * W / max(|min|, |max|)
  EXPECT_DOUBLE_EQ(a0, std::asinh(-20.0));
  EXPECT_DOUBLE_EQ(a1, std::asinh(200.0));
}

TEST(AxisMappingTest, PolarMarkerAndZones) {
  const TPolarMarkerRec full{100, 100, 10.0, hm_Full};
  EXPECT_TRUE(PointInPolarMarker({106, 108}, full));  // distance 10
  EXPECT_FALSE(PointInPolarMarker({107, 108}, full));
  const TPolarMarkerRec upper{100, 100, 10.0, hm_Upper};
  EXPECT_TRUE(PointInPolarMarker({100, 95}, upper));
  EXPECT_TRUE(PointInPolarMarker({105, 100}, upper));
  EXPECT_FALSE(PointInPolarMarker({100, 105}, upper));
  const TPolarMarkerRec lower{100, 100, 10.0, hm_Lower};
  EXPECT_FALSE(PointInPolarMarker({100, 95}, lower));
  EXPECT_TRUE(PointInPolarMarker({100, 105}, lower));

  const TRect r{0, 0, 100, 100};
  const TRect box{10, 10, 20, 20};
  // The column x = 50 still belongs to zone 2 and 51 to zone 3, just as y = 75 is not yet in the
  // lowest quarter.
  struct Case {
    TPoint p;
    int32_t kind;
    int32_t zone;
  } cases[] = {
      {{15, 15}, 2, 4}, {{15, 15}, 3, 4}, {{15, 15}, 1, 2},  // the box counts for kinds 2 and 3 only
      {{50, 80}, 1, 0}, {{50, 75}, 1, 2}, {{51, 50}, 1, 3},  // lowest quarter is y > 75
      {{90, 50}, 2, 1}, {{90, 90}, 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PointZone(c.p, c.kind, r, box), c.zone) << c.p.X << "," << c.p.Y;
  EXPECT_EQ(PointHandleRect({10, 10}), (TRect{8, 8, 13, 13}));
}

// Going from 25 to 24 in the second argument makes the step ten times larger, and the flag chooses
// between 1 and 0.1 at 25. A first argument of 0 means no step, and the value then passes through
// unchanged.
TEST(AxisMappingTest, SnappingSteps) {
  EXPECT_EQ(SnapStep(0, 10, true, 100.0), 0.0);
  EXPECT_DOUBLE_EQ(SnapStep(100, 25, true, -100.0), 1.0);
  EXPECT_DOUBLE_EQ(SnapStep(100, 25, false, 100.0), 0.1);
  EXPECT_DOUBLE_EQ(SnapStep(100, 24, true, 100.0), 10.0);
  EXPECT_DOUBLE_EQ(SnapStep(100, 24, false, 100.0), 1.0);

  EXPECT_DOUBLE_EQ(RoundToSnap(100, 50, true, 100.0, 12.5), 13.0);  // halves away from zero
  EXPECT_DOUBLE_EQ(RoundToSnap(100, 50, true, 100.0, -12.5), -13.0);
  EXPECT_DOUBLE_EQ(RoundToSnap(0, 50, true, 100.0, 12.34), 12.34);   // no step: unchanged

  // Kinds 0 and 3 go down, 1 and 2 go up, and the result is always a whole step beyond the value:
  // 12.5 gives 11 or 14, not 12 or 13, and 12.0 gives 11 or 13.
  EXPECT_DOUBLE_EQ(StepBeyond(0, 100, 50, true, 100.0, 12.5), 11.0);
  EXPECT_DOUBLE_EQ(StepBeyond(3, 100, 50, true, 100.0, 12.0), 11.0);
  EXPECT_DOUBLE_EQ(StepBeyond(1, 100, 50, true, 100.0, 12.5), 14.0);
  EXPECT_DOUBLE_EQ(StepBeyond(2, 100, 50, true, 100.0, 12.0), 13.0);
  EXPECT_DOUBLE_EQ(StepBeyond(1, 0, 50, true, 100.0, 12.5), 12.5);

  EXPECT_DOUBLE_EQ(RoundToTenthOrUnit(true, 2.5), 3.0);
  EXPECT_DOUBLE_EQ(RoundToTenthOrUnit(false, -0.25), -0.3);
}

TEST(AxisMappingTest, HalvesStripsAndLegendBoxes) {
  // The height of 101 is odd: the middle, 60.5, is cut to 60, and both halves use it as their
  // border, so no row is lost or counted twice.
  const TRect r{0, 10, 100, 111};
  TRect h;
  HalfRect(2, r, h);
  EXPECT_EQ(h, (TRect{0, 60, 100, 111}));
  HalfRect(3, r, h);
  EXPECT_EQ(h, (TRect{0, 10, 100, 60}));
  HalfRect(0, r, h);
  EXPECT_EQ(h, r);
  CalcAxisHalfRect(3, r, TRect{0, 0, 200, 200}, h, 11);
  EXPECT_EQ(h, (TRect{0, 10, 195, 60}));
  CalcAxisHalfRect(0, r, TRect{0, 0, 200, 200}, h, 11);
  EXPECT_EQ(h, r);

  TRect right, left, bottom;
  SideStrips(TRect{50, 50, 150, 120}, TRect{0, 0, 200, 200}, 8, right, left, bottom);
  EXPECT_EQ(bottom, (TRect{50, 120, 150, 128}));
  EXPECT_EQ(left, (TRect{42, 50, 50, 120}));
  // Unlike the other two strips, the right one takes its height from the outer rectangle and runs
  // 8 beyond that rectangle's right edge.
  EXPECT_EQ(right, (TRect{150, 0, 208, 200}));

  TGraphSize s;
  const TRect box{10, 20, 110, 70};
  LegendBoxSize(0, {60, 40}, box, s);
  EXPECT_EQ(s, (TGraphSize{51, 50}));
  LegendBoxSize(1, {60, 40}, box, s);
  EXPECT_EQ(s, (TGraphSize{51, 50}));
  LegendBoxSize(2, {60, 40}, box, s);
  EXPECT_EQ(s, (TGraphSize{100, 31}));
  LegendBoxSize(3, {60, 40}, box, s);
  EXPECT_EQ(s, (TGraphSize{100, 21}));
}

TEST(AxisMappingTest, FitAspectTable) {
  // The ratio is height / width. Mode 0 shrinks one side to stay within the size, mode 1 keeps the
  // height (50 / 0.25 = 200 wide), mode 2 keeps the width.
  struct Case {
    TGraphSize size;
    int32_t mode;
    double ratio;
    TGraphSize result;
  } cases[] = {
      {{100, 50}, 0, 1.0, {50, 50}},
      {{100, 50}, 0, 0.25, {100, 25}},
      {{100, 50}, 1, 0.25, {200, 50}},
      {{100, 50}, 2, 1.0, {100, 100}},
      {{100, 50}, 0, 0.0, {100, 50}},   // no ratio: unchanged
      {{100, 50}, 0, -1.0, {100, 50}},
      {{0, 50}, 0, 0.5, {100, 50}},     // no width forces mode 1
      {{100, 0}, 0, 0.5, {100, 50}},    // no height forces mode 2
      {{3, 1}, 0, 2.0, {0, 1}},         // round(0.5) ties to even
  };
  for (const Case& c : cases) {
    TGraphSize r;
    FitAspect(c.size, c.mode, r, c.ratio);
    EXPECT_EQ(r, c.result) << c.size.Width << "x" << c.size.Height << " mode " << c.mode << " ratio " << c.ratio;
  }
  TGraphSize r;
  // 1 / 1e-12 would be a width of 1e12, beyond 32 bits, which must raise instead of wrapping
  // round.
  EXPECT_THROW(FitAspect({100, 1}, 1, r, 1e-12), EIntOverflow);
}

TEST(AxisMappingTest, FitGraphRectsCentresOrFixes) {
  const TRect outer{0, 0, 400, 200};
  TGraphRects rects;
  InitGraphRects(outer, rects);
  for (const TRect& r : rects) EXPECT_EQ(r, outer);
  rects[gr_Legend] = {300, 0, 400, 50};

  // Square plot in a 400 x 200 area: 200 x 200, moved right by 100.
  TGraphRects fitted = rects;
  // The size {0, 0} means that none is fixed, so the ratio decides. The legend moves with the
  // plot, even past the outer edge at 400; the outer rectangle stays.
  FitGraphRects(0, outer, {0, 0}, fitted, 1.0);
  EXPECT_EQ(fitted[gr_Plot], (TRect{100, 0, 300, 200}));
  EXPECT_EQ(fitted[gr_Axes], (TRect{100, 0, 300, 200}));
  EXPECT_EQ(fitted[gr_Outer], outer);
  EXPECT_EQ(fitted[gr_Legend], (TRect{400, 0, 500, 50}));

  // A fixed size is taken as it is, without centring.
  fitted = rects;
  FitGraphRects(0, outer, {150, 120}, fitted, 1.0);
  EXPECT_EQ(fitted[gr_Plot], (TRect{0, 0, 150, 120}));
  EXPECT_EQ(fitted[gr_Legend], rects[gr_Legend]);
}

}  // namespace
