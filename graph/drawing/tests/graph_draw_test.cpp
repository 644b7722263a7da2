/*
 * Draws symbols, legend samples, frames, arcs, text and icons onto small in-memory images and
 * checks the pixels left behind. GraphCanvas blocks close before the image is read, and the block
 * also holds the checks on canvas state such as a restored pen. Where pixels cannot show a detail,
 * a RecordingCanvas keeps the calls with their rectangles, pens and anchor points. Expected boxes
 * are inclusive on all four sides, while rectangles and ellipses recorded from a canvas have
 * exclusive right and bottom edges.
 */
#include "graph/drawing/graph_draw.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "foundation/core/layout.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// qRgb gives an opaque value, which is also what pixel() returns for an RGB32 image, so the two
// can be compared directly.
const QRgb kWhite = qRgb(255, 255, 255);

// A new QImage has undefined contents, so the fill is what makes every later search for ink
// meaningful.
QImage paper(int w = 120, int h = 120) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// Bounding box of the pixels that are not white; Left > Right when none.
TRect inked(const QImage& img) {
  // The box starts inside out, so the first inked pixel sets all four sides. A single dot at (5,
  // 7) gives {5, 7, 5, 7}.
  TRect r{img.width(), img.height(), -1, -1};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != kWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

// Right keeps its starting value of -1 only when no pixel was marked, because a real column is at
// least 0.
bool blank(const QImage& img) { return inked(img).Right < 0; }

class GraphDrawTest : public ::testing::Test {
 protected:
  // gtest runs this once, before the first test of the suite. Qt needs its application object
  // before fonts and text are used.
  static void SetUpTestSuite() { kelo::testing::TestApp(); }
};

TEST_F(GraphDrawTest, PointSymbolExtents) {
  const TPoint p{60, 60};
  // Boxes are inclusive offsets from the point. Symbol 1 of size 10 spans -7 to 7, so around (60,
  // 60) it must ink exactly 53 to 67 in both directions.
  struct Case {
    int symbol;
    int size;
    TRect box;  // relative to the point
  } cases[] = {
      {1, 10, {-7, -7, 7, 7}},    // the ellipse (x - 7, y - 7, x + 8, y + 8)
      {2, 10, {-7, -10, 7, 7}},   // apex up
      {3, 10, {-7, -7, 7, 11}},   // apex down, one below
      {4, 10, {-7, -7, 7, 7}},
      {5, 6, {-6, -6, 6, 6}},
      {6, 10, {-7, -7, 7, 7}},
      {7, 10, {-10, -10, 10, 10}},
      {8, 4, {-4, -4, 4, 4}},
      {9, 4, {0, -4, 0, 4}},
      {10, 10, {-7, -7, 7, 0}},
      {11, 10, {-7, 0, 7, 7}},
  };
  for (const Case& c : cases) {
    QImage img = paper();
    {
      GraphCanvas canvas(img);
      // A style other than solid is set first, because a restore check against a solid pen could
      // pass even if the pen had been overwritten.
      canvas.Pen.Style = psDash;
      canvas.Brush.Color = RGBColor(255, 0, 0);
      DrawPointSymbol(canvas, c.symbol, p, c.size);
      EXPECT_EQ(canvas.Pen.Style, psDash) << "pen style restored";
    }
    const TRect r = inked(img);
    EXPECT_EQ(r, (TRect{p.X + c.box.Left, p.Y + c.box.Top, p.X + c.box.Right, p.Y + c.box.Bottom}))
        << "symbol " << c.symbol;
  }
  // The values just below and just above the range 1 to 11, and a negative one, must leave the
  // paper untouched.
  for (int symbol : {0, 12, -1}) {
    QImage img = paper();
    {
      GraphCanvas canvas(img);
      DrawPointSymbol(canvas, symbol, p, 10);
    }
    EXPECT_TRUE(blank(img)) << symbol;
  }
  // Polygons are filled with the brush.
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Brush.Color = RGBColor(255, 0, 0);
    DrawPointSymbol(canvas, 4, p, 10);
  }
  EXPECT_EQ(img.pixel(p.X, p.Y), qRgb(255, 0, 0));
}

TEST_F(GraphDrawTest, LegendSampleLengthAndDrawing) {
  const TRect r{0, 0, 100, 20};
  const TCurveSampleStyle style{4, RGBColor(0, 0, 255)};
  RecordingCanvas measuring;
  // The result counts the 3 pixels before the sample. Length 0 takes the room available: 100 less
  // 3 at each end is 94. Length 8 gives a sample of 16 pixels, whatever the rectangle's width
  // beyond that.
  EXPECT_EQ(DrawCurveLegendSample(measuring, r, style, true, false, 0, true), 3 + 94);
  EXPECT_EQ(DrawCurveLegendSample(measuring, r, style, true, false, 8, true), 3 + 16);
  EXPECT_TRUE(measuring.Calls().empty()) << "measuring draws nothing";

  QImage img = paper();
  {
    GraphCanvas canvas(img);
    // Pen and brush differ from the blue sample in colour, width and style, so a partial restore
    // would also be noticed.
    canvas.Pen = TCanvasPen{RGBColor(0, 255, 0), 3, psDot};
    canvas.Brush = TCanvasBrush{RGBColor(0, 255, 0), bsClear};
    // Drawing answers the same 3 + 16 = 19 as measuring did, so a layout worked out by measuring
    // matches what is drawn.
    EXPECT_EQ(DrawCurveLegendSample(canvas, r, style, false, false, 8, false), 19);
    EXPECT_EQ(canvas.Pen, (TCanvasPen{RGBColor(0, 255, 0), 3, psDot})) << "pen restored";
    EXPECT_EQ(canvas.Brush, (TCanvasBrush{RGBColor(0, 255, 0), bsClear})) << "brush restored";
  }
  // A 4-pixel line from x0 = 3 over 16 pixels around y = 10.
  EXPECT_EQ(inked(img), (TRect{3, 8, 18, 11}));
  // Columns run from 3 to 3 + 16 - 1 = 18. Four rows around y = 10 are 8 to 11, two above the
  // centre and one below it.
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));

  img = paper();
  {
    GraphCanvas canvas(img);
    DrawCurveLegendSample(canvas, r, style, false, true, 8, false);
  }
  // The sample itself ends at column 18, so grey at column 20 can only come from a shadow shifted
  // to the right and down.
  EXPECT_EQ(img.pixel(4, 9), qRgb(0, 0, 255)) << "the bar";
  EXPECT_EQ(img.pixel(20, 14), qRgb(128, 128, 128)) << "its shadow";

  img = paper();
  {
    GraphCanvas canvas(img);
    DrawCurveLegendSample(canvas, TRect{0, 0, 100, 4}, style, false, false, 8, false);
  }
  // The middle of a rectangle 4 high is y = 2. The pen width of 4 is given up there, and row 2
  // alone is inked.
  EXPECT_EQ(inked(img), (TRect{3, 2, 18, 2})) << "one pixel high in a low rectangle";

  // The symbol sits in the middle of the sample in the curve colour.
  RecordingCanvas rec;
  DrawCurveLegendSample(rec, r, TCurveSampleStyle{1, RGBColor(0, 0, 255)}, false, false, 8, true);
  const auto ellipses = rec.CallsOf(TCanvasOp::Ellipse);
  // The assertion ends the test here if the count is wrong, so the indexing below never reads past
  // the vector.
  ASSERT_EQ(ellipses.size(), 1u);
  // The centre is x = 3 + 16 / 2 = 11 and y = 20 / 2 = 10. With exclusive far edges the ellipse
  // covers columns 8 to 14, three on each side of the centre.
  EXPECT_EQ(ellipses[0].Rect, (TRect{11 - 3, 10 - 3, 11 + 4, 10 + 4}));
  EXPECT_EQ(ellipses[0].Pen, (TCanvasPen{RGBColor(0, 0, 255), 1, psSolid}));
}

TEST_F(GraphDrawTest, FramesByStyle) {
  const TRect r{20, 20, 60, 50};
  for (int style : {1, 6, 9}) {
    QImage img = paper();
    {
      GraphCanvas canvas(img);
      DrawFrame(canvas, r, style, clBlack);
      // Style 0 does draw a frame for a proper rectangle, so blank paper here is due to the
      // rectangle alone. Equal left and right count as empty although the edges are otherwise
      // inclusive; the next call has its top below its bottom.
      DrawFrame(canvas, TRect{20, 20, 20, 50}, 0, clBlack);  // empty
      DrawFrame(canvas, TRect{20, 50, 60, 20}, 0, clBlack);
    }
    EXPECT_TRUE(blank(img)) << style;
  }
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    // The green brush would show up at (40, 40) if the frame were drawn as a filled rectangle.
    canvas.Brush.Color = RGBColor(0, 255, 0);
    DrawFrame(canvas, r, 0, RGBColor(255, 0, 0));
    EXPECT_EQ(canvas.Pen.Color, clBlack) << "the pen comes back";
  }
  EXPECT_EQ(inked(img), r);
  EXPECT_EQ(img.pixel(60, 50), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(40, 40), kWhite) << "not filled";

  // Style 0 takes the canvas pen's width.
  RecordingCanvas rec;
  rec.Pen.Width = 3;
  DrawFrame(rec, r, 0, RGBColor(255, 0, 0));
  ASSERT_EQ(rec.Calls().size(), 1u);
  EXPECT_EQ(rec.Calls()[0].Op, TCanvasOp::Rectangle);
  // The inclusive corner (60, 50) is handed to the canvas as the exclusive corner (61, 51), which
  // is how pixel (60, 50) gets its colour above.
  EXPECT_EQ(rec.Calls()[0].Rect, (TRect{20, 20, 61, 51}));
  EXPECT_EQ(rec.Calls()[0].Pen, (TCanvasPen{RGBColor(255, 0, 0), 3, psSolid}));

  const QRgb c = qRgb(0, 0, 255), grey = qRgb(128, 128, 128), white = kWhite;
  // Each probe reads a pixel on an edge of r or one just outside it: x = 19 and 20 at the left, 60
  // and 61 at the right, y = 50 and 51 at the bottom. Style 2, for example, has grey at 19 and the
  // colour at 20, white at 61 and 51, and leaves (40, 50) yellow.
  struct Probe {
    int style;
    int x, y;
    QRgb expected;
  } probes[] = {
      {2, 19, 30, grey}, {2, 20, 30, c}, {2, 61, 30, white}, {2, 40, 51, white}, {2, 40, 50, qRgb(255, 255, 0)},
      {3, 20, 30, white}, {3, 60, 30, grey}, {3, 61, 30, c}, {3, 40, 51, c},
      {4, 19, 30, c}, {4, 20, 30, white}, {4, 40, 51, white},
      {5, 19, 30, white}, {5, 20, 30, c}, {5, 61, 30, c},
  };
  // No style in the table is -1, so the first probe draws. Later probes of the same style reuse
  // the image, and a new style repaints it from yellow.
  int drawn = -1;
  for (const Probe& pr : probes) {
    if (pr.style != drawn) {
      img.fill(Qt::yellow);  // white is a frame colour here
      GraphCanvas canvas(img);
      DrawFrame(canvas, r, pr.style, RGBColor(0, 0, 255));
      drawn = pr.style;
    }
    EXPECT_EQ(img.pixel(pr.x, pr.y), pr.expected) << "style " << pr.style << " at " << pr.x << "," << pr.y;
  }
}

TEST_F(GraphDrawTest, OutlinesAndFillsSkipEmptyRectangles) {
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Brush.Color = clBlack;
    // Four degenerate rectangles share one sheet, so a single blank check covers them all. Here
    // the width is zero, and in the next call right lies left of left.
    FillRectInclusive(canvas, TRect{10, 10, 10, 20});
    DrawRectOutline(canvas, TRect{10, 10, 5, 20});
    DrawCircleSwatch(canvas, TRect{0, 0, 0, 0}, clBlack);
    DrawArrowTriangle(canvas, TRect{5, 5, 5, 5}, 1);
  }
  EXPECT_TRUE(blank(img));
  {
    GraphCanvas canvas(img);
    canvas.Brush.Color = clBlack;
    // Inclusive edges make this 3 by 2 pixels: (12, 11) is black and (13, 11) is still paper.
    FillRectInclusive(canvas, TRect{10, 10, 12, 11});
    DrawRectOutlineColor(canvas, TRect{30, 30, 40, 35}, RGBColor(255, 0, 0));
    // Unlike DrawFrame, this function leaves its colour in the pen, so a caller that needs the old
    // colour must put it back.
    EXPECT_EQ(canvas.Pen.Color, RGBColor(255, 0, 0)) << "the colour stays set";
    EXPECT_EQ(canvas.Brush.Color, clBlack);
  }
  // The box joins both shapes: the fill supplies the corner (10, 10) and the outline the corner
  // (40, 35).
  EXPECT_EQ(inked(img), (TRect{10, 10, 40, 35}));
  EXPECT_EQ(img.pixel(12, 11), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(13, 11), kWhite);
  EXPECT_EQ(img.pixel(40, 35), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(35, 32), kWhite) << "an outline only";
  img = paper();
  {
    GraphCanvas canvas(img);
    DrawCircleSwatch(canvas, TRect{0, 0, 40, 20}, RGBColor(250, 250, 250));  // light: black outline
  }
  // The circle is centred in the 40 by 20 rectangle, at (20, 10), and reaches 7 pixels each way.
  EXPECT_EQ(inked(img), (TRect{20 - 7, 10 - 7, 20 + 7, 10 + 7}));
  // A fill in the swatch colour would read 250 per channel, so an exact 255 shows that the inside
  // was left alone.
  EXPECT_EQ(img.pixel(20, 10), kWhite) << "not filled";

  // Arrows fill the rectangle's triangle with the brush.
  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Brush.Color = RGBColor(255, 0, 0);
    DrawArrowTriangle(canvas, TRect{10, 10, 30, 20}, 2);
  }
  EXPECT_EQ(inked(img), (TRect{10, 10, 30, 20}));
  EXPECT_EQ(img.pixel(20, 18), qRgb(255, 0, 0));
  // With its base at the top the triangle would reach (11, 11). White there puts the apex at the
  // top and the base at the bottom.
  EXPECT_EQ(img.pixel(11, 11), kWhite) << "pointing up";
}

TEST_F(GraphDrawTest, ArcStepsAndVertices) {
  struct Case {
    // Larger circles get finer steps: 10 degrees at radius 10, 6 at 50 and 4 at 72, with no finer
    // step at 200. Radius 0 is accepted and gives 10.
    int radius, step;
  } cases[] = {{200, 4}, {10, 10}, {50, 6}, {72, 4}, {1, 10}, {0, 10}};
  for (const Case& c : cases) EXPECT_EQ(ArcStepDegrees(c.radius), c.step) << c.radius;

  const TCircleRec circle{100, 100, 200, hm_Full};
  const auto pts = ArcPolyline(circle, 0, 90);
  // The steps from 0 to 88 give 23 vertices, and the end angle adds one more, even though the last
  // step is only 2 degrees.
  ASSERT_EQ(pts.size(), 24u);  // 0, 4, ..., 88 and the shortened step to 90
  // Angles start at the left and run over the top, with y growing downwards. Angle 0 is x = 100 -
  // 200 = -100, and angle 90 is y = 100 - 200 = -100.
  EXPECT_EQ(pts.front(), (TPoint{-100, 100}));  // the left end of the diameter
  EXPECT_EQ(pts.back(), (TPoint{100, -100}));   // the top
  const auto wrapped = ArcPolyline(TCircleRec{0, 0, 10, hm_Full}, 350, 370);  // 350 .. 10 through 0
  // Radius 10 steps by 10 degrees, so the vertices are at 350, 0 and 10. The middle one is the
  // left end of the circle.
  ASSERT_EQ(wrapped.size(), 3u);
  EXPECT_EQ(wrapped[1], (TPoint{-10, 0}));
  // A start not below the end goes once around.
  EXPECT_EQ(ArcPolyline(TCircleRec{0, 0, 10, hm_Full}, 0, 360).size(), 37u);
}

TEST_F(GraphDrawTest, PolarFramesOnTheBitmap) {
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    TBitmap32 bmp(canvas);
    bmp.PenColor = RGBColor(255, 0, 0);
    DrawPolarFrame32(bmp, TCircleRec{60, 60, 40, hm_Upper}, true);
  }
  // Around (60, 60) with radius 40 the upper half spans x = 20 to 100 and y = 20 to 60, with the
  // ends of the arc on the row of the diameter.
  EXPECT_EQ(inked(img), (TRect{20, 20, 100, 60}));
  EXPECT_EQ(img.pixel(60, 60), qRgb(255, 0, 0)) << "the closing diameter";
  EXPECT_EQ(img.pixel(60, 20), qRgb(255, 0, 0));

  img = paper();
  {
    GraphCanvas canvas(img);
    TBitmap32 bmp(canvas);
    DrawPolarFrame32(bmp, TCircleRec{60, 60, 40, hm_Lower}, false);
  }
  EXPECT_EQ(inked(img), (TRect{20, 60, 100, 100}));
  EXPECT_EQ(img.pixel(60, 60), kWhite) << "open without Closing";
  EXPECT_EQ(img.pixel(100, 60), qRgb(0, 0, 0)) << "the arc's end point is drawn";

  img = paper();
  // The bitmap belongs to a second image, so ink from either route, through the bitmap or straight
  // to the canvas, would be caught on its own sheet.
  QImage other = paper();
  {
    GraphCanvas canvas(img);
    GraphCanvas otherCanvas(other);
    TBitmap32 otherBmp(otherCanvas);
    DrawPolarFrameOn(canvas, &otherBmp, TCircleRec{60, 60, 40, hm_Full}, clBlack, 1);
    DrawPolarFrameOn(canvas, nullptr, TCircleRec{60, 60, 40, hm_Full}, clBlack, 1);
  }
  EXPECT_TRUE(blank(img)) << "style 1 draws nothing";
  EXPECT_TRUE(blank(other));

  // Style 4: upper-left white inside, colour outside; lower-right the other way.
  img.fill(Qt::yellow);
  {
    GraphCanvas canvas(img);
    TBitmap32 bmp(canvas);
    canvas.Pen.Color = RGBColor(0, 255, 0);
    DrawPolarFrameStyled32(bmp, TCircleRec{60, 60, 40, hm_Full}, 4, RGBColor(0, 0, 255));
    EXPECT_EQ(canvas.Pen.Color, RGBColor(0, 255, 0)) << "the canvas state is left alone";
  }
  const QRgb blue = qRgb(0, 0, 255);
  EXPECT_EQ(img.pixel(20, 60), kWhite);   // angle 0 (left), r
  EXPECT_EQ(img.pixel(19, 60), blue);     // r + 1
  EXPECT_EQ(img.pixel(100, 60), blue);    // angle 180 (right), r
  EXPECT_EQ(img.pixel(101, 60), kWhite);  // r + 1

  // Style 2 of a half circle: the canvas twin draws the inner upper-left arc
  // in the colour, the bitmap version in black.
  for (bool twin : {false, true}) {
    // Both passes use the same image, so it is repainted to keep the first version's pixels from
    // satisfying the second.
    img.fill(Qt::yellow);
    {
      GraphCanvas canvas(img);
      TBitmap32 bmp(canvas);
      // A null bitmap selects the drawing done on the canvas, otherwise the bitmap is used. The
      // two must agree on everything checked below except the colour at (60, 20).
      DrawPolarFrameOn(canvas, twin ? nullptr : &bmp, TCircleRec{60, 60, 40, hm_Upper}, RGBColor(255, 0, 0), 2);
    }
    EXPECT_EQ(img.pixel(60, 20), twin ? qRgb(255, 0, 0) : qRgb(0, 0, 0)) << twin;
    EXPECT_EQ(img.pixel(60, 19), qRgb(128, 128, 128)) << twin;
    EXPECT_EQ(img.pixel(60, 60), kWhite) << "the diameter in the bottom edge's white";
    EXPECT_EQ(img.pixel(60, 59), qRgb(255, 255, 0)) << "and no inner line";
  }

  // Canvas version of a closed half frame, and of an open one with its end point.
  img = paper();
  {
    GraphCanvas canvas(img);
    DrawPolarFrame(canvas, TCircleRec{60, 60, 40, hm_Upper}, true);
  }
  EXPECT_EQ(inked(img), (TRect{20, 20, 100, 60}));
  EXPECT_NE(img.pixel(60, 60), kWhite);
  img = paper();
  {
    GraphCanvas canvas(img);
    DrawPolarFrame(canvas, TCircleRec{60, 60, 40, hm_Upper}, false);
  }
  EXPECT_EQ(inked(img), (TRect{20, 20, 100, 60}));
  // The bounding box is the same for the open and the closed half, so only the centre of the
  // diameter tells them apart.
  EXPECT_EQ(img.pixel(60, 60), kWhite);
  EXPECT_NE(img.pixel(100, 60), kWhite);
}

TEST_F(GraphDrawTest, AutoFontSizeLimits) {
  GraphCanvas canvas;
  canvas.Font.Name = "DejaVu Sans";
  canvas.Font.Size = 12;
  // A side of 0 sets no limit, so with both at 0 the font's own size comes back. In {1, 0} only
  // the width counts, and it pushes the result down to the floor of 2.
  EXPECT_EQ(AutoFontSize(canvas, {0, 0}), 12);
  EXPECT_EQ(AutoFontSize(canvas, {100000, 0}), 12) << "never above the font size";
  EXPECT_EQ(AutoFontSize(canvas, {1, 0}), 2) << "never below 2";
  EXPECT_EQ(AutoFontSize(canvas, {0, 1}), 2);
  // Width: 30 average characters across it; the smaller side counts.
  const double avg = 0.1 * canvas.TextWidth("agiWQ\xC3\x84" "123_");
  // 30 average characters at size 12 would need the full width, so half of it should give about 6.
  // The tolerance of 1 allows for rounding and uneven font scaling.
  const int w = static_cast<int>(std::lround(avg * 30 * 0.5));  // half the needed width
  EXPECT_NEAR(AutoFontSize(canvas, {w, 100000}), 6, 1);
  // The height rule is 20 text lines at full size, and half of that again leads to about 6.
  const int h = canvas.TextHeight("x") * 20 / 2;
  EXPECT_NEAR(AutoFontSize(canvas, {100000, h}), 6, 1);
  // A big stored font on a big output: the product of both is beyond 32 bits,
  // the result still half as large for half the width.
  canvas.Font.Size = 30000;
  // 30000 * 200000 is 6,000,000,000, well beyond a signed 32-bit value. A wrapped product would
  // break the ratio of 2 checked below.
  const int32_t full = AutoFontSize(canvas, {200000, 0}), half = AutoFontSize(canvas, {100000, 0});
  EXPECT_LT(full, 30000);
  EXPECT_NEAR(double(full) / half, 2.0, 0.01);
}

TEST_F(GraphDrawTest, AlignedText) {
  // The alignment codes: 0 left, 6 centre, 2 right; y is the text's top.
  for (int32_t align : {ta_Left, ta_Center, ta_Right}) {
    QImage img = paper(200, 40);
    int32_t width = 0;
    {
      GraphCanvas canvas(img);
      canvas.Font.Size = 10;
      width = canvas.TextWidth("Wide");
      TextOutAligned(canvas, "Wide", 100, align, 5);
      EXPECT_EQ(canvas.TextAlign, ta_Left | ta_Top) << "the alignment comes back";
    }
    const TRect r = inked(img);
    // The anchor is x = 100. For a text 30 wide the left edge is expected at 100, 85 or 70 for
    // left, centre and right.
    const int left = align == ta_Left ? 100 : align == ta_Center ? 100 - width / 2 : 100 - width;
    EXPECT_GE(r.Left, left) << align;
    // Glyphs rarely start exactly at their origin, so up to 3 empty columns are accepted.
    EXPECT_LE(r.Left, left + 3) << align;
    EXPECT_LT(r.Right, left + width) << align;
    EXPECT_GE(r.Top, 5) << align;
  }

  QImage img = paper(200, 40);
  // The recorder is built on the image, so the same calls can be checked both as records and as
  // ink.
  RecordingCanvas rec(img);
  rec.Font.Size = 10;
  DrawTextAligned(rec, "Centred text that is long", TRect{50, 5, 99, 30}, ta_Center);
  DrawTextAligned(rec, "Right", TRect{50, 5, 99, 30}, ta_Right);
  DrawTextAligned(rec, "Never", TRect{50, 5, 50, 30}, ta_Left);  // empty
  const auto calls = rec.CallsOf(TCanvasOp::TextRect);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Rect, (TRect{50, 5, 100, 31})) << "clipped to the inclusive rectangle";
  // The inclusive box 50 to 99 has its exclusive edge at 100, so the centre anchor is (50 + 100) /
  // 2 = 75 and the right anchor is 100.
  EXPECT_EQ(calls[0].Points[0], (TPoint{75, 5}));
  EXPECT_EQ(calls[0].TextAlign, ta_Center | ta_Top);
  EXPECT_EQ(calls[1].Points[0], (TPoint{100, 5}));
  EXPECT_EQ(calls[1].TextAlign, ta_Right | ta_Top);
  const TRect c = inked(img);
  EXPECT_GE(c.Left, 50) << "a text wider than its box stays inside it";
  EXPECT_LE(c.Right, 99);

  // A text narrower than its box shows where each alignment puts it: the box
  // spans x = 50 .. 149 (inclusive), so its exclusive right edge is 150.
  for (int32_t align : {ta_Left, ta_Center, ta_Right}) {
    QImage box = paper(200, 40);
    int32_t width = 0;
    {
      GraphCanvas canvas(box);
      canvas.Font.Size = 10;
      width = canvas.TextWidth("Mid");
      DrawTextAligned(canvas, "Mid", TRect{50, 5, 149, 30}, align);
    }
    // The text must be clearly narrower than the 100-pixel box, or clipping would hide where the
    // alignment put it.
    ASSERT_LT(width, 60);
    const int left = align == ta_Left ? 50 : align == ta_Center ? 100 - width / 2 : 150 - width;
    const TRect ink = inked(box);
    EXPECT_GE(ink.Left, left) << align;
    EXPECT_LE(ink.Left, left + 3) << align;
    EXPECT_LT(ink.Right, left + width) << align;
  }
}

TEST_F(GraphDrawTest, UserIcons) {
  // The last picture is never given an image and stands for an absent one in the calls below.
  TUserIconPicture main, alt, none;
  main.Raster = QImage(8, 6, QImage::Format_RGB32);
  main.Raster.fill(Qt::red);
  alt.Raster = QImage(4, 4, QImage::Format_RGB32);
  alt.Raster.fill(Qt::blue);
  TGraphUserIconsRec icons;

  QImage img = paper(300, 300);
  {
    GraphCanvas canvas(img);
    // u = 100 div 20 = 5: too small for any icon.
    EXPECT_EQ(DrawUserIcon(canvas, 0, 0, 2, 2, main, none, icons, TRect{0, 0, 100, 100}), TRect{});
    // No main picture: nothing, even with an alternative.
    EXPECT_EQ(DrawUserIcon(canvas, 0, 0, 2, 2, none, alt, icons, TRect{0, 0, 200, 200}), TRect{});
  }
  EXPECT_TRUE(blank(img));

  {
    GraphCanvas canvas(img);
    // u = 6: the 4x4 alternative fits and is drawn instead, bottom right with margins.
    EXPECT_EQ(DrawUserIcon(canvas, 2, 2, 3, 3, main, alt, icons, TRect{0, 0, 120, 120}), (TRect{113, 113, 116, 116}));
    // The main picture at the top left.
    EXPECT_EQ(DrawUserIcon(canvas, 0, 0, 3, 3, main, none, icons, TRect{10, 10, 130, 130}), (TRect{13, 13, 20, 18}));
  }
  // The returned boxes are inclusive: 113 to 116 is the 4-pixel alternative, and 13 to 20 by 13 to
  // 18 is the 8 by 6 main picture. One pixel inside each shows which picture was drawn.
  EXPECT_EQ(img.pixel(114, 114), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(15, 15), qRgb(255, 0, 0));

  // A vector picture takes 1/400 of the plot area at its own aspect, on white.
  TUserIconPicture vec;
  {
    // The painter ends with its block, which completes the recording before the picture is played
    // back.
    QPainter rec(&vec.Metafile);
    rec.fillRect(QRect(0, 0, 40, 20), Qt::green);
  }
  img = paper(300, 300);
  // On yellow the white margin around the picture can be told from untouched background, which
  // white paper would hide.
  img.fill(Qt::yellow);
  TRect drawn;
  {
    GraphCanvas canvas(img);
    drawn = DrawUserIcon(canvas, 1, 1, 0, 0, vec, none, icons, TRect{0, 0, 200, 200});
  }
  // Area 40000 / 400 = 100 at aspect 2: height round(sqrt(50)) = 7, width 14.
  EXPECT_EQ(drawn.Right - drawn.Left + 1, 14);
  EXPECT_EQ(drawn.Bottom - drawn.Top + 1, 7);
  EXPECT_EQ(img.pixel(drawn.Left - 1, drawn.Top), kWhite) << "white margin";
  EXPECT_EQ(img.pixel(drawn.Left, drawn.Top), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(drawn.Right, drawn.Bottom), qRgb(0, 255, 0));
  // The second drawing has the same arguments, so the box from the first still says where the
  // margin would have been.
  icons.Transparent = true;
  img.fill(Qt::yellow);
  {
    GraphCanvas canvas(img);
    DrawUserIcon(canvas, 1, 1, 0, 0, vec, none, icons, TRect{0, 0, 200, 200});
  }
  EXPECT_EQ(img.pixel(drawn.Left - 1, drawn.Top), qRgb(255, 255, 0)) << "no margin when suppressed";
}

}  // namespace
