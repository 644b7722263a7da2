/*
 * Checks the layout helpers with tables of inputs and expected results: unit conversion, snapping,
 * handle squares, rectangle arithmetic, colour contrast and form placement. Conversions without an
 * explicit resolution read one shared pixels-per-inch setting, so the fixture puts it back to 96
 * around each test. Many helpers return a bool and write their result through a reference. The
 * tests therefore compare both, often after presetting the output to a value that would show a
 * missing write. Rounding differs by target: pixels round ties to even, whole millimetres round
 * ties away from zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"

using namespace kelo;

namespace {
// Every test starts and ends at the default 96 pixels per inch.
class Layout : public ::testing::Test {
 protected:
  // The resolution outlives a test. UnitsToPixels ends with it at 120, and a later test in the
  // same process would then get 120 pixels for an inch instead of 96.
  void SetUp() override { SetScreenPixelsPerInch(96); }
  void TearDown() override { SetScreenPixelsPerInch(96); }
};
}  // namespace

TEST_F(Layout, UnitsToPixels) {
  EXPECT_EQ(GetScreenPixelsPerInch(), 96);
  struct Case {
    int32_t unit;
    double x;
    int32_t pixels;
  };
  // Millimetres go through inches: 25.4 / 25.4 * 96 = 96. The unit numbers 3 and -1 match no
  // layout unit and give 0 pixels rather than an error.
  const Case cases[] = {
      {lu_Millimeter, 25.4, 96}, {lu_Millimeter, 0, 0},   {lu_Millimeter, -25.4, -96},
      {lu_Inch, 0.5, 48},        {lu_Inch, 1.0 / 192, 0}, {lu_Inch, 3.0 / 192, 2},  // 0.5 and 1.5: ties to even
      {lu_Pixel, 2.5, 2},        {lu_Pixel, 3.5, 4},      {lu_Pixel, -2.5, -2},
      {3, 100, 0},               {-1, 100, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LayoutUnitToPixels(c.unit, c.x), c.pixels) << c.unit << " " << c.x;

  SetScreenPixelsPerInch(120);
  EXPECT_EQ(LayoutUnitToPixels(lu_Inch, 1), 120);
  SetScreenPixelsPerInch(0);  // ignored
  EXPECT_EQ(GetScreenPixelsPerInch(), 120);
  // The At variant takes its own resolution, so the 120 still set above plays no part and one inch
  // gives 600.
  EXPECT_EQ(LayoutUnitToPixelsAt(lu_Inch, 1, 600), 600);
}

TEST_F(Layout, PixelResultsOutside32BitsRaiseRangeError) {
  // 3e9 is above 2147483647, and -1e8 inches at 96 would be -9.6e9 pixels. NaN and infinity raise
  // the same error, while the largest 32-bit value itself is still accepted below.
  EXPECT_THROW(LayoutUnitToPixels(lu_Pixel, 3e9), ERangeError);
  EXPECT_THROW(LayoutUnitToPixels(lu_Inch, -1e8), ERangeError);
  EXPECT_THROW(LayoutUnitToPixels(lu_Millimeter, std::numeric_limits<double>::quiet_NaN()), ERangeError);
  EXPECT_THROW(LayoutUnitToPixels(lu_Pixel, std::numeric_limits<double>::infinity()), ERangeError);
  EXPECT_EQ(LayoutUnitToPixels(lu_Pixel, 2147483647.0), 2147483647);
}

TEST_F(Layout, PixelsToUnitsAndConversions) {
  // 96 pixels are one inch or 25.4 mm, which is rounded to 25. Inches and pixels keep their
  // fraction, and the unknown unit 9 gives 0.
  EXPECT_EQ(PixelsToLayoutUnit(lu_Millimeter, 96), 25.0);  // whole millimetres
  EXPECT_EQ(PixelsToLayoutUnit(lu_Inch, 48), 0.5);
  EXPECT_EQ(PixelsToLayoutUnit(lu_Pixel, 7.25), 7.25);
  EXPECT_EQ(PixelsToLayoutUnit(9, 96), 0.0);
  // 2.5 mm and -2.5 mm round away from zero.
  EXPECT_EQ(PixelsToLayoutUnitAt(lu_Millimeter, 25, 254), 3.0);
  // -25 / 254 inch is -2.5 mm. Ties to even would give -2 here, so this pins the other rounding
  // rule.
  EXPECT_EQ(PixelsToLayoutUnitAt(lu_Millimeter, -25, 254), -3.0);

  struct Case {
    int32_t from, to;
    double x, expected;
  };
  // Rounding depends on the target unit: a result in millimetres becomes whole, results in inches
  // or pixels do not. Equal units hand the value back as it is, and so does the unknown source
  // unit 5.
  const Case cases[] = {
      {lu_Pixel, lu_Millimeter, 96, 25},
      {lu_Inch, lu_Millimeter, 1, 25},     // 25.4 to whole millimetres
      {lu_Inch, lu_Millimeter, 0.1, 3},    // 2.54
      {lu_Millimeter, lu_Inch, 25.4, 1},
      {lu_Pixel, lu_Inch, 48, 0.5},
      {lu_Millimeter, lu_Pixel, 25.4, 96},
      {lu_Inch, lu_Pixel, 0.5, 48},        // the length, not a rounded length
      {lu_Pixel, lu_Pixel, 2.5, 2.5},
      {lu_Inch, lu_Inch, 0.3, 0.3},
      {5, lu_Pixel, 7.5, 7.5},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ConvertLayoutUnits(c.from, c.to, c.x), c.expected) << c.from << "->" << c.to << " " << c.x;
}

TEST_F(Layout, Snapping) {
  struct Case {
    int32_t in, out;
  };
  // Ties go to the even multiple: 25 is 2.5 tens and becomes 20, 35 is 3.5 tens and becomes 40.
  // Negative values mirror this.
  const Case cases[] = {{25, 20}, {35, 40}, {26, 30}, {24, 20}, {-25, -20}, {-35, -40}, {-26, -30}, {0, 0}, {40, 40}};
  for (const auto& c : cases) {
    int32_t v = c.in;
    // The return value tells whether the number was changed, so 0 and 40, already multiples of
    // ten, must return false.
    EXPECT_EQ(SnapTo10(v), c.in != c.out) << c.in;
    EXPECT_EQ(v, c.out) << c.in;
  }
  int32_t a = 40, b = 41;
  // One changed value is enough for true: 40 stays and 41 becomes 40. The second call finds two
  // multiples of ten and returns false.
  EXPECT_TRUE(SnapTwoTo10(a, b));
  EXPECT_EQ(b, 40);
  EXPECT_FALSE(SnapTwoTo10(a, b));
  TPoint p{13, 47};
  EXPECT_TRUE(SnapPointTo10(p));
  EXPECT_EQ(p, (TPoint{10, 50}));
  int32_t v = 7;
  // A step of zero or below is refused and leaves the value at 7. With step 4, 7 / 4 = 1.75 rounds
  // to 2, which gives 8.
  EXPECT_FALSE(SnapToMultiple(0, v));
  EXPECT_FALSE(SnapToMultiple(-5, v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(SnapToMultiple(4, v));
  EXPECT_EQ(v, 8);
  int32_t big = std::numeric_limits<int32_t>::max();
  // The nearest multiple of ten to 2147483647 is 2147483650, which no longer fits in 32 bits.
  EXPECT_THROW(SnapTo10(big), EIntOverflow);
}

TEST_F(Layout, HandleSquaresAndHits) {
  TRect r;
  // The half side is size / 2 but at least 1, and right and bottom lie one past the square. Size 5
  // around 10 gives 10 - 2 = 8 and 10 + 2 + 1 = 13; sizes 0 and 1 give the same square.
  RectAroundPoint(1, 10, 10, r);
  EXPECT_EQ(r, (TRect{9, 9, 12, 12}));
  RectAroundPoint(5, 10, 10, r);
  EXPECT_EQ(r, (TRect{8, 8, 13, 13}));
  RectAroundPoint(0, 0, 0, r);
  EXPECT_EQ(r, (TRect{-1, -1, 2, 2}));

  const TRect box{10, 10, 50, 30};
  // The points run clockwise from the top-left corner and count from 0, whereas HitHandle counts
  // from 1. So pts[1], the middle of the top edge at (10 + 50) / 2 = 30, is handle 2.
  const auto pts = EightHandlePoints(box);
  EXPECT_EQ(pts[1], (TPoint{30, 10}));
  EXPECT_EQ(pts[7], (TPoint{10, 20}));

  struct Case {
    TPoint p;
    bool hit;
    int32_t index;
  };
  const Case cases[] = {
      {{10, 10}, true, 1}, {{30, 10}, true, 2}, {{50, 10}, true, 3}, {{50, 20}, true, 4},
      {{50, 30}, true, 5}, {{30, 30}, true, 6}, {{10, 30}, true, 7}, {{10, 20}, true, 8},
      {{8, 8}, true, 1},   {{12, 12}, true, 1},  // the square spans 8..12
      {{13, 13}, true, 0}, {{40, 25}, true, 0},  // inside, on no handle
      {{7, 7}, false, -1},                       // in the grown frame, on no handle
      {{5, 5}, false, -1}, {{55, 20}, false, -1},
  };
  for (const auto& c : cases) {
    // Three outcomes must stay apart: 1 to 8 for a handle, 0 for the inside of the box, and -1
    // with a false return for a miss.
    int32_t index = -1;
    EXPECT_EQ(HitHandle(c.p, box, 4, index), c.hit) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(index, c.index) << c.p.X << "," << c.p.Y;
  }
}

TEST_F(Layout, ExcessAndSeparation) {
  int32_t e = 0;
  // The excess is the difference of the widths less the margin: 40 - 10 = 30. With margin 50 it is
  // -10, and the return value is true just for a positive excess.
  EXPECT_TRUE(ExcessWidth({0, 0, 99, 0}, {0, 0, 59, 0}, 10, e));
  EXPECT_EQ(e, 30);
  EXPECT_FALSE(ExcessWidth({0, 0, 99, 0}, {0, 0, 59, 0}, 50, e));
  EXPECT_EQ(e, -10);
  // The first rectangle is 10 lower than the second, yet the result is 0 and not -10. The variable
  // held -10 from the call before, so the 0 must really be written.
  EXPECT_FALSE(ExcessHeight({0, 0, 0, 9}, {0, 0, 0, 19}, 0, e));
  EXPECT_EQ(e, 0);
  EXPECT_TRUE(ExcessHeight({0, 0, 0, 19}, {0, 0, 0, 9}, 0, e));
  EXPECT_EQ(e, 10);

  struct Case {
    TRect r2;
    int32_t dx, dy;
  };
  const TRect r1{0, 0, 10, 10};
  // The offset is the gap plus the distance 5, signed by direction: 20 - 10 + 5 = 15 to the right,
  // -20 - 0 - 5 = -25 to the left. An axis on which the two overlap gets 0.
  const Case cases[] = {
      {{20, 0, 30, 10}, 15, 0},      // right of it
      {{-30, 0, -20, 10}, -25, 0},   // left of it
      {{0, 20, 10, 30}, 0, 15},      // below
      {{0, -30, 10, -20}, 0, -25},   // above
      {{20, 20, 30, 30}, 15, 15},
      {{5, 5, 15, 15}, 0, 0},        // overlapping
  };
  for (const auto& c : cases) {
    // Preset to 99 so that an axis without an offset has to be written as 0.
    int32_t dx = 99, dy = 99;
    EXPECT_EQ(OffsetToSeparate(r1, c.r2, 5, dx, dy), c.dx != 0 || c.dy != 0);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
}

TEST_F(Layout, OrderedRectangles) {
  TRect r;
  // The corners may come in any order, as the smaller and larger value are picked per axis. A
  // rectangle without width returns false, as with x = 3 twice.
  EXPECT_TRUE(NormalizedRect(10, 20, 0, 5, r));
  EXPECT_EQ(r, (TRect{0, 5, 10, 20}));
  EXPECT_FALSE(NormalizedRect(3, 0, 3, 9, r));
  EXPECT_FALSE(RectFromTwoPoints({4, 4}, {4, 4}, r));
  EXPECT_TRUE(RectFromTwoPoints({9, 1}, {1, 9}, r));
  EXPECT_EQ(r, (TRect{1, 1, 9, 9}));
  EXPECT_TRUE(RectFromCornersRec({5, 5, 0, 0}, r));
  EXPECT_EQ(r, (TRect{0, 0, 5, 5}));
}

TEST_F(Layout, ColourContrast) {
  struct Case {
    TColor c;
    bool dark;
    TColor contrast, contrast3, same;
  };
  // The mean of the three channels decides, with different limits. Below 100 counts as dark, below
  // 128 gets white text, and the three-way choice takes white below 85, grey below 170 and black
  // from there. A mean of 100 to 127 is thus not dark but still gets white text. Pure red has mean
  // 85: dark, white, grey.
  const Case cases[] = {
      {RGBColor(128, 128, 128), false, clBlack, clGray, clWhite},
      {RGBColor(128, 128, 127), false, clWhite, clGray, clBlack},  // mean just below 128
      {RGBColor(100, 100, 100), false, clWhite, clGray, clBlack},
      {RGBColor(100, 100, 99), true, clWhite, clGray, clBlack},
      {RGBColor(85, 85, 85), true, clWhite, clGray, clBlack},
      {RGBColor(85, 85, 84), true, clWhite, clWhite, clBlack},
      {RGBColor(170, 170, 170), false, clBlack, clBlack, clWhite},
      {RGBColor(170, 170, 169), false, clBlack, clGray, clWhite},
      {RGBColor(255, 0, 0), true, clWhite, clGray, clBlack},
      {clWhite, false, clBlack, clBlack, clWhite},
      {clBlack, true, clWhite, clWhite, clBlack},
      {clWindowText, true, clWhite, clWhite, clBlack},  // a system colour by its RGB value
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDarkColor(c.c), c.dark) << std::hex << c.c;
    EXPECT_EQ(ContrastTextColor(c.c), c.contrast) << std::hex << c.c;
    EXPECT_EQ(ContrastTextColor3(c.c), c.contrast3) << std::hex << c.c;
    EXPECT_EQ(ContrastGreyColor(c.c), c.contrast3) << std::hex << c.c;
    EXPECT_EQ(SameBrightnessColor(c.c), c.same) << std::hex << c.c;
  }
  EXPECT_EQ(ColorToRGB(0x00123456), TColor(0x123456));
}

TEST_F(Layout, BlendToGray) {
  const TColor c = RGBColor(200, 100, 0);
  // Each channel is weighted with the factor and the grey with the rest: 200 * 0.5 + 128 * 0.5 =
  // 164. Factor 1 keeps the colour and factor 0 gives plain grey.
  EXPECT_EQ(BlendColorToGray(c, 128, 0.5), RGBColor(164, 114, 64));
  EXPECT_EQ(BlendColorToGray(c, 128, 1.0), c);
  EXPECT_EQ(BlendColorToGray(c, 128, 0.0), RGBColor(128, 128, 128));
  EXPECT_EQ(BlendColorToGray(RGBColor(1, 3, 5), 0, 0.5), RGBColor(0, 2, 2));  // ties to even
  // These calls would put a channel outside 0..255: 200 * 2 = 400, 200 * -1 = -200, and the grey
  // value 300. They raise instead of clamping.
  EXPECT_THROW(BlendColorToGray(c, 0, 2.0), ERangeError);
  EXPECT_THROW(BlendColorToGray(c, 0, -1.0), ERangeError);
  EXPECT_THROW(BlendColorToGray(c, 300, 0.0), ERangeError);
}

TEST_F(Layout, PlacingForms) {
  const TRect work{0, 0, 1919, 1039};
  const TRect main{100, 100, 1099, 899};
  const TPoint size{400, 300};
  struct Case {
    TPoint p;
    bool allowOutside;
    TPoint expected;
  };
  // Edges are inclusive: 1800 + 400 - 1 = 2199 exceeds 1919 by 280, so x becomes 1520. With
  // allowOutside false, the corner is then limited to the main form, which cuts 1520 to 1099 and
  // leaves 740.
  const Case cases[] = {
      {{200, 200}, false, {200, 200}},
      {{1800, 900}, true, {1520, 740}},   // moved back by what sticks out
      {{1800, 900}, false, {1099, 740}},  // and kept in the main form
      {{-50, -20}, true, {0, 0}},
      {{-50, -20}, false, {100, 100}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlaceFormPoint(c.p, size, work, main, c.allowOutside), c.expected) << c.p.X << "," << c.p.Y;
  // A form larger than the work area starts at its top-left corner.
  EXPECT_EQ(PlaceFormPoint({10, 10}, {5000, 5000}, work, main, true), (TPoint{0, 0}));

  const TPoint client{200, 100};
  // Indexed by side. Sides 1 and 2 step back by the form's own 400 and 300, sides 3 and 4 go to
  // the control's last pixel, 200 - 1 and 100 - 1. The unknown side 5 gives no offset.
  const TPoint expected[] = {{0, 30}, {-400, 0}, {0, -300}, {199, 0}, {0, 99}, {0, 0}};
  for (int side = 0; side <= 5; ++side) EXPECT_EQ(FormPointNextToControl(side, client, size), expected[side]) << side;
}
