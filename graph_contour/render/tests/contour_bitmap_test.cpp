/*
 * Checks contour pictures pixel by pixel against fields given as plain functions. A rendering test
 * sizes the image, fills a value grid by hand over the same pixels, and renders it with a
 * hand-made axis record. It then compares the pixels with the levels and colours which that call
 * filled in. The owner is a fake whose fields a test may change between renderings. Marker
 * outlines, the colour map's stream round trip and the raster primitives are checked without
 * rendering a picture.
 */
#include "graph_contour/render/contour_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"
#include "graph/marker/marker_items.h"
#include "graph_contour/render/band_raster.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The getters return the fields as they are at the time of the call, so a changed Type or pen
// counts from the next rendering on. Bitmaps keep a plain pointer to their owner, which must
// therefore outlive them.
struct FakeOwner : IContourImageOwner {
  int32_t Type = ct_ColorsOnly;
  TContourOutlineStyle Pens[2];
  TRect Plot{0, 0, 99, 99};
  TAxisRangeRec Rec;
  TContourOutlineStyle GetContourOutlineStyle(int32_t Index) const override { return Pens[Index == 1 ? 1 : 0]; }
  int32_t GetContourType() const override { return Type; }
  TRect GetContourPlotRect() const override { return Plot; }
  void GetContourRangeRec(TAxisRangeRec& R) override { R = Rec; }
  const TCurveDataListGraph* GetContourData() const override { return nullptr; }
};

// The rounded range equals the range, so the expected levels hold whichever of the two the
// placement reads.
TAxisRangeRec linearRec(double Min, double Max, double Step, int32_t Scale = st_Linear) {
  TAxisRangeRec r;
  r.ScaleType = Scale;
  r.Range = TRange{Min, Max};
  r.RoundedRange = r.Range;
  r.Step.LinStep = Step;
  return r;
}

// A grid over a W x H image with a node every Spacing pixels (and at the far
// edges); F gives the value at a pixel position.
TContourValueGrid makeGrid(int32_t W, int32_t H, int32_t Spacing, const std::function<double(double, double)>& F) {
  // The far edge gets a node of its own unless the spacing already hits it, which avoids a cell of
  // zero width. W = 20 with spacing 5 gives 0, 5, 10, 15, 19; W = 10 with spacing 9 gives just 0
  // and 9.
  std::vector<int32_t> xs, ys;
  for (int32_t x = 0; x < W; x += Spacing) xs.push_back(x);
  if (xs.back() != W - 1) xs.push_back(W - 1);
  for (int32_t y = H - 1; y >= 0; y -= Spacing) ys.push_back(y);  // row 0 at the bottom
  if (ys.back() != 0) ys.push_back(0);
  TContourValueGrid g;
  AllocContourGrid(g, int32_t(ys.size()), int32_t(xs.size()));
  for (size_t j = 0; j < xs.size(); ++j) g.ColumnX[j] = xs[j];
  for (size_t i = 0; i < ys.size(); ++i) {
    g.RowY[i] = ys[i];
    // Rows lie ColumnCapacity values apart, so the index must use that stride and not the number
    // of columns in use.
    for (size_t j = 0; j < xs.size(); ++j) g.Values[i * size_t(g.ColumnCapacity) + j] = F(xs[j], ys[i]);
  }
  g.RowsUsed = int32_t(ys.size());
  g.ColumnsUsed = int32_t(xs.size());
  return g;
}

// Renders F into a W x H image with the levels of Rec; answers the levels.
TContourLevelsRec render(TContourGrid& B, const TAxisRangeRec& Rec, const TContourValueGrid& G,
                         TContourTopRule Rule = {}) {
  TContourLevelsRec levels;
  B.RenderLevelsToImage(Rec, G, Rule, levels);
  return levels;
}

// Counts the levels at or below V, which relies on ascending levels. With levels 0, 1, 2 a value
// of 1.0 gives 2, the band of level 1, and -0.5 gives 0, the background.
int32_t expectedIndex(const TContourLevelsRec& L, double V) {
  int32_t k = 0;
  while (k < int32_t(L.Levels.size()) && V >= L.Levels[size_t(k)]) ++k;
  return k;  // 0 below every level, k: level k - 1
}

// At least 99 % of the pixels show the colour of the highest level not above
// F there; every other pixel lies within a pixel of a level line and shows one
// of the bands that meet there.
void checkBands(const QImage& Image, const TContourLevelsRec& L, const std::function<double(double, double)>& F) {
  std::map<uint32_t, int32_t> indexOf;
  // The background below the lowest level is derived from the first level's colour, so at least
  // one level is needed here.
  indexOf[ContourPixelOf(SameBrightnessColor(L.Colors[0]))] = 0;
  for (size_t k = 0; k < L.Colors.size(); ++k) indexOf[ContourPixelOf(L.Colors[k])] = int32_t(k + 1);
  // Two equal colours would share one map entry and make the size too small. A failed ASSERT
  // leaves only this helper, not the calling test.
  ASSERT_EQ(indexOf.size(), L.Colors.size() + 1) << "colours must tell the bands apart";
  int64_t exact = 0, total = 0;
  for (int32_t y = 0; y < Image.height(); ++y)
    for (int32_t x = 0; x < Image.width(); ++x, ++total) {
      // Setting the alpha bits makes the lookup independent of the alpha value the image reports.
      const auto it = indexOf.find(Image.pixel(x, y) | 0xFF000000u);
      ASSERT_NE(it, indexOf.end()) << x << "," << y;
      const int32_t e = expectedIndex(L, F(x, y));
      if (it->second == e) {
        ++exact;
        continue;
      }
      bool nearLine = false;
      // F is also evaluated one pixel outside the image, so it must be defined there.
      for (int32_t dy = -1; dy <= 1 && !nearLine; ++dy)
        for (int32_t dx = -1; dx <= 1 && !nearLine; ++dx)
          nearLine = expectedIndex(L, F(x + dx, y + dy)) == it->second;
      EXPECT_TRUE(nearLine) << "pixel " << x << "," << y << " shows band " << it->second << ", expected " << e;
    }
  // In a 140 x 110 image, 15400 pixels, at most 154 may differ from the exact band.
  EXPECT_GE(double(exact) / double(total), 0.99);
}

}  // namespace

// Each test gets a fresh fixture, so changes to Owner don't carry over, and Owner outlives the
// bitmaps local to a test.
class ContourBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { kelo::testing::TestApp(); }
  FakeOwner Owner;
};

TEST_F(ContourBitmapTest, LevelPlacementTable) {
  // The upper end of the range is no level: 0 to 10 in steps of 1 ends at 9. Rule {1, 5.0} keeps
  // the levels below 5, and {2, -4.0} those below 10 - 4 = 6. The zero-based scale still counts
  // from the minimum, -5, -3 and so on, while the binary one mirrors 1, 3, 5 and 9 about zero.
  const struct {
    TAxisRangeRec Rec;
    TContourTopRule Rule;
    std::vector<double> Levels;
    bool TooMany;
  } cases[] = {
      {linearRec(0, 10, 1), {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {linearRec(0, 10, 1), {1, 5.0}, {0, 1, 2, 3, 4}, false},
      {linearRec(0, 10, 1), {2, -4.0}, {0, 1, 2, 3, 4, 5}, false},
      {linearRec(-5, 5, 2, st_LinearZero), {}, {-5, -3, -1, 1, 3}, false},
      {linearRec(-10, 10, 2, st_LinearBinary), {}, {-9, -5, -3, -1, 1, 3, 5, 9}, false},
      {linearRec(0, 10, 0), {}, {}, false},                       // no step: no level
      {linearRec(0, 10, 1, st_LogPos), {}, {}, false},       // a stray scale type from a file
  };
  // One bitmap serves all cases, so each rendering must also replace the picture and flag left by
  // the one before.
  TContourGrid b(&Owner);
  b.SetSize(20, 20);
  const TContourValueGrid g = makeGrid(20, 20, 5, [](double x, double) { return x / 2.0; });
  for (const auto& c : cases) {
    const TContourLevelsRec l = render(b, c.Rec, g, c.Rule);
    EXPECT_EQ(l.Levels, c.Levels);
    EXPECT_EQ(l.Colors.size(), c.Levels.size());
    EXPECT_EQ(b.TooManyLevels, c.TooMany);
    EXPECT_TRUE(b.HasImage());
    if (c.Levels.empty()) {
      EXPECT_EQ(b.Image().pixel(3, 3) | 0xFF000000u, ContourPixelOf(clWhite));
    }
  }
}

TEST_F(ContourBitmapTest, TooManyLevelsAreClampedAndReported) {
  TContourGrid b(&Owner);
  b.SetSize(200, 60);
  const TContourValueGrid g = makeGrid(200, 60, 10, [](double x, double) { return x / 20.0; });
  // A step of 0.01 over 0 to 10 would need 1000 levels. The count is held at 100, which widens the
  // step to 10 / 100 = 0.1.
  const TContourLevelsRec l = render(b, linearRec(0, 10, 0.01), g);
  ASSERT_EQ(l.Levels.size(), 100u);
  EXPECT_NEAR(l.Levels[1] - l.Levels[0], 0.1, 1e-9);
  EXPECT_TRUE(b.TooManyLevels);
  // The text sits on red in the top-left corner.
  int32_t red = 0;
  // Only pure red counts, so the glyphs drop out; the low threshold of 50 among 22 x 52 pixels
  // leaves room for different fonts.
  for (int32_t y = 8; y < 30; ++y)
    for (int32_t x = 8; x < 60; ++x) red += (b.Image().pixel(x, y) & 0xFFFFFFu) == 0xFF0000u ? 1 : 0;
  EXPECT_GT(red, 50);
}

TEST_F(ContourBitmapTest, BandsOfAPlaneAndARadialBump) {
  const auto plane = [](double x, double y) { return 0.05 * x + 0.03 * y; };
  const auto bump = [](double x, double y) {
    const double dx = x - 70.0, dy = y - 55.0;
    return 10.0 * std::exp(-(dx * dx + dy * dy) / 1500.0);
  };
  // Linear interpolation reproduces the plane exactly, so 7 pixels between nodes will do. The bump
  // is curved and needs nodes every pixel or two to stay within the tolerance.
  const struct {
    std::function<double(double, double)> F;
    int32_t Spacing;
  } fields[] = {{plane, 7}, {bump, 1}, {bump, 2}};
  for (const auto& f : fields) {
    TContourGrid b(&Owner);
    b.SetSize(140, 110);
    const TContourValueGrid g = makeGrid(140, 110, f.Spacing, f.F);
    const TContourLevelsRec l = render(b, linearRec(0, 10, 1), g);
    ASSERT_EQ(l.Levels.size(), 10u);
    checkBands(b.Image(), l, f.F);
  }
}

TEST_F(ContourBitmapTest, ValueOnALevelCountsAsAbove) {
  TContourGrid b(&Owner);
  b.SetSize(10, 10);
  // Spacing 9 on 10 pixels makes a single cell, and its constant value 3.0 lies exactly on the
  // fourth level.
  const TContourValueGrid g = makeGrid(10, 10, 9, [](double, double) { return 3.0; });
  const TContourLevelsRec l = render(b, linearRec(0, 10, 1), g);
  EXPECT_EQ(b.Image().pixel(5, 5) | 0xFF000000u, ContourPixelOf(l.Colors[3]));
  // Everything below the lowest level: the background matches the first colour.
  const TContourValueGrid low = makeGrid(10, 10, 9, [](double, double) { return -1.0; });
  const TContourLevelsRec l2 = render(b, linearRec(0, 10, 1), low);
  EXPECT_EQ(b.Image().pixel(5, 5) | 0xFF000000u, ContourPixelOf(SameBrightnessColor(l2.Colors[0])));
}

TEST_F(ContourBitmapTest, SaddleCellDrawsBothLinesAsOutlines) {
  Owner.Type = ct_OutlinesOnly;
  Owner.Pens[0].Colour = clBlack;
  TContourGrid b(&Owner);
  b.SetSize(21, 21);
  // One cell: high corners bottom left and top right.
  TContourValueGrid g;
  AllocContourGrid(g, 2, 2);
  g.ColumnX = {0, 20};
  g.RowY = {20, 0};
  g.Values = {1.0, 0.0, 0.0, 1.0};  // row 0: (0,20)=1, (20,20)=0; row 1: (0,0)=0, (20,0)=1
  g.RowsUsed = g.ColumnsUsed = 2;
  // The maximum 0.75 is no level, and level 0 has no corner below it. The lines come from 0.25 and
  // 0.5, each crossing all four edges of the cell and so giving two separate segments.
  render(b, linearRec(0.0, 0.75, 0.25), g);  // levels 0, 0.25 and 0.5
  // Background for outlines only: contrasting the black pen, so white.
  EXPECT_EQ(b.Image().pixel(10, 10) | 0xFF000000u, ContourPixelOf(clWhite));
  int32_t dark[2] = {0, 0};  // lower-right and upper-left corner regions
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x)
      if ((b.Image().pixel(x, y) & 0xFFFFFFu) == 0) ++dark[x > y ? 1 : 0];
  // The halves are split by the diagonal from top left to bottom right. Whichever way the edge
  // crossings are paired, two segments leave line pixels on both sides.
  EXPECT_GT(dark[0], 5);
  EXPECT_GT(dark[1], 5);
}

TEST_F(ContourBitmapTest, MergedOutlinesInvertOverColours) {
  Owner.Type = ct_ColorsOutlines;
  Owner.Pens[0] = TContourOutlineStyle{1, 1, clBlack};  // not-xor with black inverts
  TContourGrid b(&Owner);
  b.SetSize(40, 40);
  const TContourValueGrid g = makeGrid(40, 40, 4, [](double x, double) { return x / 4.0; });
  const TContourLevelsRec l = render(b, linearRec(0, 10, 1), g);
  // Somewhere on the line at x = 20 (level 5) the band colour is inverted.
  const uint32_t band = ContourPixelOf(l.Colors[5]) & 0xFFFFFFu;
  bool inverted = false;
  // The search spans two pixels either side of x = 20, so the test doesn't depend on the exact
  // column the line is drawn in.
  for (int32_t x = 18; x <= 22; ++x) inverted = inverted || (b.Image().pixel(x, 20) & 0xFFFFFFu) == (~band & 0xFFFFFFu);
  EXPECT_TRUE(inverted);
  Owner.Type = ct_None;
  render(b, linearRec(0, 10, 1), g);
  EXPECT_EQ(b.Image().pixel(30, 30) | 0xFF000000u, ContourPixelOf(clWhite));
}

TEST_F(ContourBitmapTest, MarkerOutlinesFollowTheMarkers) {
  TContourGrid b(&Owner);
  TContourValueGrid& g = b.Grid();
  // UpdateMarkerOutlines reads the bitmap's own grid, so the values go there and not into a local
  // one.
  g = makeGrid(50, 50, 5, [](double x, double) { return x / 5.0; });
  ASSERT_TRUE(b.IsGridValid());
  TGraphMarkerLevelLegend m1(nullptr), m2(nullptr);
  m1.First = 3.0;
  m2.First = 7.0;
  EXPECT_TRUE(b.UpdateMarkerOutlines({&m1, &m2}, true));
  ASSERT_EQ(b.Outlines().size(), 2u);
  EXPECT_FALSE(b.Outlines()[0]->Segments.empty());
  EXPECT_FALSE(b.UpdateMarkerOutlines({&m1, &m2}, true));  // nothing changed
  // The outline at 7 no longer matches a marker and is dropped, and one at 8 is added behind the
  // kept outline at 3.
  m2.First = 8.0;
  EXPECT_TRUE(b.UpdateMarkerOutlines({&m1, &m2}, true));
  ASSERT_EQ(b.Outlines().size(), 2u);
  EXPECT_DOUBLE_EQ(b.Outlines()[1]->Level, 8.0);
  TGraphMarkerLine cross(nullptr);
  cross.TypeCode = mtc_Cross;
  EXPECT_THROW(b.UpdateMarkerOutlines({&cross}, true), EYDSystem);
  // True also shows that the outlines survived the exception above.
  EXPECT_TRUE(b.Clear());
  EXPECT_FALSE(b.IsGridValid());
}

TEST_F(ContourBitmapTest, ColourMapStreamKeepsTheFirstMap) {
  // The reading bitmap has no owner, since the colour map's stream block doesn't need one.
  TContourBitmap a(&Owner), c(nullptr);
  a.ColorMap().Name = "Mine";
  TQStreamer s = TQStreamer::CreateInMemory();
  a.SaveToStream(s);
  s.Rewind();
  c.LoadFromStream(s);
  EXPECT_EQ(c.ColorMap().Name, "Mine");
}

TEST(BandRaster, ConvexFillIncludesItsEdges) {
  std::vector<uint8_t> buf(25, 0);
  const TPoint tri[] = {{0, 0}, {4, 0}, {0, 4}};
  RasterConvexMax(buf, 5, 5, tri, 3);
  int32_t n = 0;
  for (uint8_t v : buf) n += v == 3 ? 1 : 0;
  EXPECT_EQ(n, 15);  // 5 + 4 + 3 + 2 + 1
  // Pixel (x, y) is at y * 5 + x. The line raises index 20 from the triangle's 3 to 7, and index
  // 24 from 0.
  RasterLineMax(buf, 5, 5, TPoint{0, 4}, TPoint{4, 4}, 7);
  EXPECT_EQ(buf[24], 7);
  EXPECT_EQ(buf[20], 7);
}
