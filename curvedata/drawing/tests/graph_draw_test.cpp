/*
 * Paints into small in-memory images and reads the pixels back to check extents, colours and the
 * cases that must draw nothing. Most extents are compared through the bounding box of all
 * non-white pixels; where white itself is a drawn colour, the image is filled yellow and single
 * pixels are probed. Painters are ended, mostly by an inner block, before the image is examined or
 * replaced. Expected positions are worked out from the rounding rules of the drawing code, so a
 * change to those rules shows up here.
 */
#include "curvedata/drawing/graph_draw.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <cmath>

#include "foundation/core/layout.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// A new QImage has undefined contents, so it must be filled before blank pixels can be told from
// drawn ones.
QImage canvas(int w = 120, int h = 120) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// Bounding box of the pixels that are not white; Left > Right when none.
TRect inked(const QImage& img) {
  // Starts inside out, so the first inked pixel sets all four sides. Right stays at -1 when
  // nothing is found, which blank relies on.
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

bool blank(const QImage& img) { return inked(img).Right < 0; }

class GraphDrawTest : public ::testing::Test {
 protected:
  // Runs once before the first test; fonts and their metrics need a running QGuiApplication.
  static void SetUpTestSuite() { kelo::testing::TestApp(); }
};

// At size 10 the diagonal reach is round(7.07) = 7, which explains the sevens in the table, while
// tips and straight strokes reach the full size.
TEST_F(GraphDrawTest, PointSymbolExtents) {
  const TPoint p{60, 60};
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
    QImage img = canvas();
    {
      QPainter painter(&img);
      // The dashed pen checks two things: outlines must still reach every extreme pixel, and the
      // caller's style must be back afterwards.
      painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
      painter.setBrush(Qt::red);
      DrawPointSymbol(painter, c.symbol, p, c.size);
      EXPECT_EQ(painter.pen().style(), Qt::DashLine) << "pen style restored";
    }
    const TRect r = inked(img);
    EXPECT_EQ(r, (TRect{p.X + c.box.Left, p.Y + c.box.Top, p.X + c.box.Right, p.Y + c.box.Bottom}))
        << "symbol " << c.symbol;
  }
  // The numbers just outside 1..11, and a negative one.
  for (int symbol : {0, 12, -1}) {
    QImage img = canvas();
    QPainter painter(&img);
    DrawPointSymbol(painter, symbol, p, 10);
    painter.end();
    EXPECT_TRUE(blank(img)) << symbol;
  }
  // Polygons are filled with the brush.
  QImage img = canvas();
  {
    QPainter painter(&img);
    painter.setBrush(Qt::red);
    DrawPointSymbol(painter, 4, p, 10);
  }
  EXPECT_EQ(img.pixel(p.X, p.Y), qRgb(255, 0, 0));
}

TEST_F(GraphDrawTest, LegendSampleLengthAndDrawing) {
  const TRect r{0, 0, 100, 20};
  const TCurveSampleStyle style{4, RGBColor(0, 0, 255)};
  QImage img = canvas();
  {
    QPainter p(&img);
    // The inner rectangle is 1..99, so the sample starts at 1 + 2 = 3 and is 98 - 4 = 94 long.
    // With a font width of 8 the length is 2 * 8 = 16.
    EXPECT_EQ(DrawCurveLegendSample(p, r, style, true, false, 0, true), 3 + 94);
    EXPECT_EQ(DrawCurveLegendSample(p, r, style, true, false, 8, true), 3 + 16);
  }
  EXPECT_TRUE(blank(img)) << "measuring draws nothing";

  {
    QPainter p(&img);
    // Drawing switches the pen off internally, so a green pen afterwards shows that the state was
    // restored.
    p.setPen(Qt::green);
    EXPECT_EQ(DrawCurveLegendSample(p, r, style, false, false, 8, false), 19);
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
  }
  // A 4-pixel line from x0 = 3 over 16 pixels around y = 10.
  EXPECT_EQ(inked(img), (TRect{3, 8, 18, 11}));
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));

  img = canvas();
  {
    QPainter p(&img);
    DrawCurveLegendSample(p, r, style, false, true, 8, false);
  }
  // The bar covers 3..19 by 8..13 and the shadow 5..21 by 10..15. Pixel (4, 9) belongs to the bar
  // alone and (20, 14) to the shadow alone.
  EXPECT_EQ(img.pixel(4, 9), qRgb(0, 0, 255)) << "the bar";
  EXPECT_EQ(img.pixel(20, 14), qRgb(128, 128, 128)) << "its shadow";

  img = canvas();
  {
    QPainter p(&img);
    // The inner height is only 3 - 1 = 2, below the limit of 5, and the middle row is y = 2.
    DrawCurveLegendSample(p, TRect{0, 0, 100, 4}, style, false, false, 8, false);
  }
  EXPECT_EQ(inked(img), (TRect{3, 2, 18, 2})) << "one pixel high in a low rectangle";
}

TEST_F(GraphDrawTest, FramesByStyle) {
  const TRect r{20, 20, 60, 50};
  // Style 1 is no frame, while 6 and 9 lie above the last style. The same pass also tries a
  // zero-width and an upside-down rectangle.
  for (int style : {1, 6, 9}) {
    QImage img = canvas();
    QPainter p(&img);
    DrawFrame(p, r, style, clBlack);
    DrawFrame(p, TRect{20, 20, 20, 50}, 0, clBlack);  // empty
    DrawFrame(p, TRect{20, 50, 60, 20}, 0, clBlack);
    p.end();
    EXPECT_TRUE(blank(img)) << style;
  }
  QImage img = canvas();
  {
    QPainter p(&img);
    DrawFrame(p, r, 0, RGBColor(255, 0, 0));
  }
  // The frame lies on Right and Bottom themselves, so the inked box equals the rectangle.
  EXPECT_EQ(inked(img), r);
  EXPECT_EQ(img.pixel(60, 50), qRgb(255, 0, 0));

  const QRgb c = qRgb(0, 0, 255), grey = qRgb(128, 128, 128), white = kWhite;
  // Keep the probes grouped by style, because the picture is repainted only when the style
  // changes. The yellow probe of style 2 shows that it has no inner bottom line.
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
  img = canvas();
  img.fill(Qt::yellow);  // white is a frame colour here
  // Matches no style, so the first probe always paints.
  int drawn = -1;
  for (const Probe& pr : probes) {
    if (pr.style != drawn) {
      img.fill(Qt::yellow);
      QPainter p(&img);
      DrawFrame(p, r, pr.style, RGBColor(0, 0, 255));
      drawn = pr.style;
    }
    EXPECT_EQ(img.pixel(pr.x, pr.y), pr.expected) << "style " << pr.style << " at " << pr.x << "," << pr.y;
  }
}

TEST_F(GraphDrawTest, OutlinesAndFillsSkipEmptyRectangles) {
  QImage img = canvas();
  {
    QPainter p(&img);
    p.setBrush(Qt::black);
    // Left equals Right here, which counts as empty even for the inclusive fill.
    FillRectInclusive(p, TRect{10, 10, 10, 20});
    DrawRectOutline(p, TRect{10, 10, 5, 20});
    DrawCircleSwatch(p, TRect{0, 0, 0, 0}, clBlack);
    DrawArrowTriangle(p, TRect{5, 5, 5, 5}, 1);
  }
  EXPECT_TRUE(blank(img));
  {
    QPainter p(&img);
    p.setBrush(Qt::black);
    FillRectInclusive(p, TRect{10, 10, 12, 11});
  }
  EXPECT_EQ(inked(img), (TRect{10, 10, 12, 11}));
  img = canvas();
  {
    QPainter p(&img);
    // Half the smaller side is 10, scaled by 0.707 to 7, around the centre (20, 10).
    DrawCircleSwatch(p, TRect{0, 0, 40, 20}, RGBColor(250, 250, 250));  // light: black outline
  }
  EXPECT_EQ(inked(img), (TRect{20 - 7, 10 - 7, 20 + 7, 10 + 7}));
}

// Radius 72 gives 3.98 degrees, rounded to 4, and 50 gives 5.73, rounded to 6. Radii 1 and 10 hit
// the upper limit, and radius 0 has its own early return.
TEST_F(GraphDrawTest, ArcStepsAndVertices) {
  struct Case {
    int radius, step;
  } cases[] = {{200, 4}, {10, 10}, {50, 6}, {72, 4}, {1, 10}, {0, 10}};
  for (const Case& c : cases) EXPECT_EQ(ArcStepDegrees(c.radius), c.step) << c.radius;

  const TCircleRec circle{100, 100, 200, hm_Full};
  const auto pts = ArcPolyline(circle, 0, 90);
  ASSERT_EQ(pts.size(), 24u);  // 0, 4, ..., 88 and the shortened step to 90
  EXPECT_EQ(pts.front(), (TPoint{-100, 100}));  // the left end of the diameter
  EXPECT_EQ(pts.back(), (TPoint{100, -100}));   // the top
  // The end 370 reduces to 10 and the start moves to -10. With the 10-degree step of radius 10 the
  // vertices are -10, 0 and 10.
  const auto wrapped = ArcPolyline(TCircleRec{0, 0, 10, hm_Full}, 350, 370);  // 350 .. 10 through 0
  ASSERT_EQ(wrapped.size(), 3u);
  EXPECT_EQ(wrapped[1], (TPoint{-10, 0}));
  // A start not below the end goes once around.
  EXPECT_EQ(ArcPolyline(TCircleRec{0, 0, 10, hm_Full}, 0, 360).size(), 37u);
}

TEST_F(GraphDrawTest, PolarFramesOnTheBitmap) {
  QImage img = canvas();
  TBitmap32 bmp(img);
  bmp.PenColor = Qt::red;
  DrawPolarFrame32(bmp, TCircleRec{60, 60, 40, hm_Upper}, true);
  // Radius 40 around (60, 60) spans 20..100 across, and the upper half runs from y = 20 down to
  // the diameter at 60.
  EXPECT_EQ(inked(img), (TRect{20, 20, 100, 60}));
  EXPECT_EQ(img.pixel(60, 60), qRgb(255, 0, 0)) << "the closing diameter";
  EXPECT_EQ(img.pixel(60, 20), qRgb(255, 0, 0));

  img = canvas();
  // The bitmap object made earlier is used again after img was replaced, so this relies on it
  // referring to img and not to a copy.
  DrawPolarFrame32(bmp, TCircleRec{60, 60, 40, hm_Lower}, false);
  EXPECT_EQ(inked(img), (TRect{20, 60, 100, 100}));
  EXPECT_EQ(img.pixel(60, 60), kWhite) << "open without Closing";

  img = canvas();
  QImage other = canvas();
  TBitmap32 otherBmp(other);
  {
    QPainter p(&img);
    // Both routes are tried, one with a bitmap and one without; neither the canvas nor the bitmap
    // may show anything.
    DrawPolarFrameOn(p, &otherBmp, TCircleRec{60, 60, 40, hm_Full}, clBlack, 1);
    DrawPolarFrameOn(p, nullptr, TCircleRec{60, 60, 40, hm_Full}, clBlack, 1);
  }
  EXPECT_TRUE(blank(img)) << "style 1 draws nothing";
  EXPECT_TRUE(blank(other));

  // Style 4: upper-left white inside, colour outside; lower-right the other way.
  img.fill(Qt::yellow);
  DrawPolarFrameStyled32(bmp, TCircleRec{60, 60, 40, hm_Full}, 4, RGBColor(0, 0, 255));
  const QRgb blue = qRgb(0, 0, 255);
  EXPECT_EQ(img.pixel(20, 60), kWhite);   // angle 0 (left), r
  EXPECT_EQ(img.pixel(19, 60), blue);     // r + 1
  EXPECT_EQ(img.pixel(100, 60), blue);    // angle 180 (right), r
  EXPECT_EQ(img.pixel(101, 60), kWhite);  // r + 1

  // Canvas version of a closed half frame.
  img = canvas();
  {
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 0));
    // The canvas route must give the same box as the bitmap route above, closing line included.
    DrawPolarFrame(p, TCircleRec{60, 60, 40, hm_Upper}, true);
  }
  EXPECT_EQ(inked(img), (TRect{20, 20, 100, 60}));
  EXPECT_NE(img.pixel(60, 60), kWhite);
}

TEST_F(GraphDrawTest, AutoFontSizeLimits) {
  QImage img = canvas(400, 400);
  QPainter p(&img);
  QFont f("DejaVu Sans");
  f.setPointSize(12);
  p.setFont(f);
  // Without a width or height the current size comes back unchanged.
  EXPECT_EQ(AutoFontSize(p, {0, 0}), 12);
  EXPECT_EQ(AutoFontSize(p, {100000, 0}), 12) << "never above the font size";
  EXPECT_EQ(AutoFontSize(p, {1, 0}), 2) << "never below 2";
  EXPECT_EQ(AutoFontSize(p, {0, 1}), 2);
  // Width: 30 average characters across it; the smaller side counts.
  const QFontMetrics fm(f, p.device());
  // The sample must stay the same as the one in AutoFontSize, or the expected widths no longer
  // apply.
  const double avg = 0.1 * fm.horizontalAdvance(QStringLiteral("agiWQ\u00C4123_"));
  const int w = static_cast<int>(std::lround(avg * 30 * 0.5));  // half the needed width
  // Half the width for 30 characters halves 12 points to 6; the tolerance takes up the rounding.
  // The large height is ignored because the smaller side decides.
  EXPECT_NEAR(AutoFontSize(p, {w, 100000}), 6, 1);
  // Ten line heights are half of the 20 that the full size needs.
  const int h = fm.height() * 20 / 2;
  EXPECT_NEAR(AutoFontSize(p, {100000, h}), 6, 1);
}

TEST_F(GraphDrawTest, AlignedText) {
  QImage img = canvas(200, 40);
  {
    QPainter p(&img);
    p.setFont(QFont("DejaVu Sans", 10));
    TextOutAligned(p, "Wide", 150, tal_Right, 5);
  }
  const TRect r = inked(img);
  // The advance width ends at x = 150, but the ink may stop a little earlier, hence the few pixels
  // of slack.
  EXPECT_LE(r.Right, 150);
  EXPECT_GE(r.Right, 145);
  EXPECT_GE(r.Top, 5);

  img = canvas(200, 40);
  {
    QPainter p(&img);
    p.setFont(QFont("DejaVu Sans", 10));
    // The text is wider than the 50-pixel rectangle, so the clip has to cut it at both 50 and 99.
    DrawTextAligned(p, "Centred text that is long", TRect{50, 5, 99, 30}, tal_Center);
  }
  const TRect c = inked(img);
  EXPECT_GE(c.Left, 50);
  EXPECT_LE(c.Right, 99);
}

TEST_F(GraphDrawTest, UserIcons) {
  // The picture named none never gets a graphic and stands for an icon that is not set.
  TUserIconPicture main, alt, none;
  main.Raster = QImage(8, 6, QImage::Format_RGB32);
  main.Raster.fill(Qt::red);
  alt.Raster = QImage(4, 4, QImage::Format_RGB32);
  alt.Raster.fill(Qt::blue);
  TGraphUserIconsRec icons;

  QImage img = canvas(300, 300);
  QPainter p(&img);
  // u = 100 div 20 = 5: too small for any icon.
  EXPECT_EQ(DrawUserIcon(p, 0, 0, 2, 2, main, none, icons, TRect{0, 0, 100, 100}), TRect{});
  // No main picture: nothing, even with an alternative.
  EXPECT_EQ(DrawUserIcon(p, 0, 0, 2, 2, none, alt, icons, TRect{0, 0, 200, 200}), TRect{});
  // Ended before the pixels are read, then begun again for the icons that do draw.
  p.end();
  EXPECT_TRUE(blank(img));

  p.begin(&img);
  // u = 6: the 4x4 alternative fits and is drawn instead, bottom right with margins.
  EXPECT_EQ(DrawUserIcon(p, 2, 2, 3, 3, main, alt, icons, TRect{0, 0, 120, 120}), (TRect{113, 113, 116, 116}));
  // u = 3 x 20 ... the main picture at the top left.
  EXPECT_EQ(DrawUserIcon(p, 0, 0, 3, 3, main, none, icons, TRect{10, 10, 130, 130}),
            (TRect{13, 13, 20, 18}));
  p.end();
  EXPECT_EQ(img.pixel(114, 114), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(15, 15), qRgb(255, 0, 0));

  // A vector picture takes 1/400 of the plot area at its own aspect, on white.
  TUserIconPicture vec;
  {
    // The recording painter must be closed before the picture can be played back, hence the inner
    // block.
    QPainter rec(&vec.Metafile);
    rec.fillRect(QRect(0, 0, 40, 20), Qt::green);
  }
  img = canvas(300, 300);
  // On yellow the white border around the icon becomes visible.
  img.fill(Qt::yellow);
  p.begin(&img);
  const TRect drawn = DrawUserIcon(p, 1, 1, 0, 0, vec, none, icons, TRect{0, 0, 200, 200});
  p.end();
  // Area 40000 / 400 = 100 at aspect 2: height round(sqrt(50)) = 7, width 14.
  EXPECT_EQ(drawn.Right - drawn.Left + 1, 14);
  EXPECT_EQ(drawn.Bottom - drawn.Top + 1, 7);
  // One pixel left of the returned rectangle, which does not include the two-pixel border.
  EXPECT_EQ(img.pixel(drawn.Left - 1, drawn.Top), kWhite) << "white margin";
  // The flag does not affect position or size, so the rectangle from the first drawing still tells
  // where to look.
  icons.NoWhiteBackground = 1;
  img.fill(Qt::yellow);
  p.begin(&img);
  DrawUserIcon(p, 1, 1, 0, 0, vec, none, icons, TRect{0, 0, 200, 200});
  p.end();
  EXPECT_EQ(img.pixel(drawn.Left - 1, drawn.Top), qRgb(255, 255, 0)) << "no margin when suppressed";
}

}  // namespace
