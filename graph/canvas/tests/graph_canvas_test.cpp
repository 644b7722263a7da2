/*
 * Checks GraphCanvas and RecordingCanvas by drawing on small white images and then reading back
 * which pixels changed, how long the runs along a row are, or which calls were recorded. The usual
 * path is that paper makes an image, a canvas draws on it inside an inner block, and inkedPixels,
 * inked, runs or single pixel reads examine the result once the block has destroyed the canvas.
 * Two tests instead draw one scene by two different routes and demand identical images. The shared
 * fixture prepares the Qt application before the first test runs.
 */
#include "graph/canvas/graph_canvas.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPainter>
#include <QPicture>
#include <QWidget>
#include <algorithm>
#include <array>
#include <set>

#include "foundation/core/layout.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The paper colour that ink is told apart from. RGB32 images report opaque pixels, so an untouched
// pixel equals this value exactly.
const QRgb kWhite = qRgb(255, 255, 255);
// A TColor holds red in its low byte while a QRgb holds blue there, so these two constants fit the
// canvas calls and Pixel, and reads from a QImage are compared with qRgb values instead.
const TColor kRed = RGBColor(255, 0, 0);
const TColor kBlue = RGBColor(0, 0, 255);

QImage paper(int w = 100, int h = 100) {
  QImage img(w, h, QImage::Format_RGB32);
  // A new QImage has undefined contents, so it must be filled before any pixel is compared.
  img.fill(Qt::white);
  return img;
}

// Pure white drawing counts as no ink, so a shape has to be drawn in another colour to be seen.
// Comparing two of these sets compares shapes and ignores their colours.
std::set<std::pair<int, int>> inkedPixels(const QImage& img) {
  std::set<std::pair<int, int>> px;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != kWhite) px.emplace(x, y);
  return px;
}

// Bounding box of the pixels that are not white; Left > Right when none.
TRect inked(const QImage& img) {
  // The box starts inside out so that the first inked pixel sets all four edges; without ink Right
  // stays -1, which tests use as the sign of an empty image. Right and Bottom name the last inked
  // pixels, unlike canvas rectangles: Rectangle(2, 2, 6, 6) gives {2, 2, 5, 5}.
  TRect r{img.width(), img.height(), -1, -1};
  for (const auto& [x, y] : inkedPixels(img)) {
    r.Left = std::min(r.Left, x);
    r.Top = std::min(r.Top, y);
    r.Right = std::max(r.Right, x);
    r.Bottom = std::max(r.Bottom, y);
  }
  return r;
}

// Lengths of the alternating inked and blank runs along row y from x0.
std::vector<int> runs(const QImage& img, int y, int x0, int x1) {
  std::vector<int> r;
  // Counting starts in the inked state, so the first entry stands for ink even when the row begins
  // blank: one blank pixel followed by 12 inked ones gives 0, 1, 12.
  bool ink = true;
  int n = 0;
  for (int x = x0; x <= x1; ++x) {
    const bool i = img.pixel(x, y) != kWhite;
    if (i == ink) {
      ++n;
    } else {
      r.push_back(n);
      ink = i;
      n = 1;
    }
  }
  // Adds the run still open at x1, so the entries sum to x1 - x0 + 1.
  r.push_back(n);
  return r;
}

class GraphCanvasTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because Qt needs its application object before
  // fonts are measured or a widget is created.
  static void SetUpTestSuite() { kelo::testing::TestApp(); }
};

TEST_F(GraphCanvasTest, LineToLeavesOutItsEndPointAndTheBitmapLineDrawsIt) {
  struct Case {
    TPoint a, b;
  } cases[] = {
      {{10, 10}, {30, 10}}, {{30, 12}, {10, 12}},  // horizontal, both directions
      {{40, 5}, {40, 25}},  {{42, 25}, {42, 5}},   // vertical
      {{10, 30}, {40, 45}}, {{40, 60}, {10, 45}},  // shallow
      {{60, 10}, {70, 50}}, {{80, 50}, {70, 10}},  // steep
      {{50, 60}, {70, 80}},                        // 45 degrees
  };
  for (const Case& c : cases) {
    // A thin line has one pixel per step along its longer axis: from (10, 30) to (40, 45) that is
    // max(30, 15) = 30 pixels without the end point and 31 with it.
    const int n = std::max(std::abs(c.b.X - c.a.X), std::abs(c.b.Y - c.a.Y));
    QImage img = paper();
    {
      // The inner block destroys the canvas, and with it the painter it owns, before the image is
      // read or replaced by a new one.
      GraphCanvas canvas(img);
      canvas.MoveTo(c.a.X, c.a.Y);
      canvas.LineTo(c.b.X, c.b.Y);
      EXPECT_EQ(canvas.PenPos(), c.b);
    }
    const auto excl = inkedPixels(img);
    EXPECT_EQ(int(excl.size()), n) << c.a.X << "," << c.a.Y;
    EXPECT_TRUE(excl.count({c.a.X, c.a.Y}));
    EXPECT_FALSE(excl.count({c.b.X, c.b.Y}));

    img = paper();
    {
      GraphCanvas canvas(img);
      canvas.LineInclusive(c.a.X, c.a.Y, c.b.X, c.b.Y, kBlue);
    }
    auto incl = inkedPixels(img);
    EXPECT_EQ(int(incl.size()), n + 1);
    EXPECT_EQ(img.pixel(c.b.X, c.b.Y), qRgb(0, 0, 255));
    // The same pixels whichever way the line runs.
    incl.erase({c.b.X, c.b.Y});
    // With the end point erased, both kinds of line must have chosen the same pixels, also on the
    // sloped cases where rounding decides.
    EXPECT_EQ(incl, excl);
    img = paper();
    {
      GraphCanvas canvas(img);
      canvas.LineInclusive(c.b.X, c.b.Y, c.a.X, c.a.Y, kBlue);
    }
    auto back = inkedPixels(img);
    // The point removed is still b, now the line's start, so the set can be compared with excl;
    // rounding that depended on direction would show up here.
    back.erase({c.b.X, c.b.Y});
    EXPECT_EQ(back, excl) << "reversed " << c.a.X << "," << c.a.Y;
  }
  // A line to its own start draws nothing; the inclusive one draws the point.
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    canvas.MoveTo(5, 5);
    canvas.LineTo(5, 5);
    canvas.LineInclusive(7, 7, 7, 7, kRed);
  }
  EXPECT_EQ(inkedPixels(img), (std::set<std::pair<int, int>>{{7, 7}}));
}

// The lines run 64000 pixels across a 50-pixel image. Cutting them must not shift the visible
// part: row 20 is fully inked and the diagonal passes exactly through the pixels where x equals y.
TEST_F(GraphCanvasTest, LinesFarOutsideTheSurfaceAreCutToIt) {
  QImage img = paper(50, 50);
  {
    GraphCanvas canvas(img);
    canvas.MoveTo(-32000, 20);
    canvas.LineTo(32000, 20);
    canvas.MoveTo(-32000, -32000);
    canvas.LineTo(32000, 32000);
  }
  EXPECT_EQ(runs(img, 20, 0, 49), std::vector<int>{50});
  for (int i = 0; i < 50; ++i) EXPECT_NE(img.pixel(i, i), kWhite) << i;
}

TEST_F(GraphCanvasTest, PolylinesAndPolygons) {
  const std::vector<TPoint> pts{{10, 10}, {30, 10}, {30, 30}, {15, 25}};
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Polyline(pts);
  }
  for (size_t i = 0; i + 1 < pts.size(); ++i) EXPECT_NE(img.pixel(pts[i].X, pts[i].Y), kWhite) << i;
  EXPECT_EQ(img.pixel(15, 25), kWhite) << "the last point is left out";
  EXPECT_EQ(img.pixel(20, 20), kWhite) << "not filled";

  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Pen.Color = kBlue;
    canvas.Brush.Color = kRed;
    canvas.Polygon(pts);
  }
  // A polygon is closed, so its last point is drawn here although Polyline leaves it out. The
  // pixel (25, 18) checked next lies well inside the outline and so shows the brush.
  for (const TPoint& p : pts) EXPECT_EQ(img.pixel(p.X, p.Y), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(25, 18), qRgb(255, 0, 0)) << "filled with the brush";
  EXPECT_EQ(inked(img), (TRect{10, 10, 30, 30}));

  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Pen.Style = psClear;
    canvas.Brush.Style = bsClear;
    canvas.Polygon(pts);
    canvas.Polyline(pts);
  }
  // Right is still -1 only if neither the outline nor the fill left a mark.
  EXPECT_EQ(inked(img).Right, -1) << "clear pen and brush draw nothing";
}

TEST_F(GraphCanvasTest, RectanglesAreRightAndBottomExclusive) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Pen.Color = kBlue;
    canvas.Brush.Color = kRed;
    canvas.Rectangle(10, 10, 20, 15);  // outline 10..19 x 10..14
    canvas.Pen.Style = psClear;
    // Without a pen the fill ends one pixel earlier on the right and at the bottom: {30, 10, 40,
    // 15} covers 30..38 by 10..13, whereas FillRect with the same size below covers its full 10 by
    // 5 pixels.
    canvas.Rectangle(30, 10, 40, 15);  // no pen: 30..38 x 10..13
    canvas.FillRect(TRect{50, 10, 60, 15});
    // The frame takes the brush colour, so it appears in red even though the pen is clear at this
    // point.
    canvas.FrameRect(TRect{70, 10, 80, 15});
    canvas.Brush.Style = bsClear;
    canvas.FillRect(TRect{0, 50, 100, 100});  // a clear brush fills nothing
    canvas.Pen.Style = psSolid;
    // The swapped corners are put in order first, giving an outline over 10..89 by 17..19. The
    // brush is still clear, so (50, 18) inside it stays white.
    canvas.Rectangle(TRect{90, 20, 10, 17});  // corners in any order
  }
  struct Probe {
    int x, y;
    QRgb c;
  } probes[] = {
      {10, 10, blue}, {19, 14, blue}, {20, 14, kWhite}, {19, 15, kWhite}, {15, 12, red},
      {30, 10, red},  {38, 13, red},  {39, 13, kWhite}, {38, 14, kWhite},
      {50, 10, red},  {59, 14, red},  {60, 14, kWhite}, {59, 15, kWhite},
      {70, 10, red},  {79, 14, red},  {75, 12, kWhite}, {80, 12, kWhite},
      {10, 17, blue}, {89, 19, blue}, {50, 18, kWhite}, {90, 19, kWhite},
  };
  for (const Probe& p : probes) EXPECT_EQ(img.pixel(p.x, p.y), p.c) << p.x << "," << p.y;
  // The outline just drawn ends at row 19, so this also proves that the clear-brush FillRect from
  // row 50 down left nothing.
  EXPECT_EQ(inked(img).Bottom, 19);

  // Ellipses share the bounds; a one-pixel rectangle is one pixel.
  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Brush.Style = bsClear;
    canvas.Ellipse(TRect{10, 10, 21, 21});
    canvas.Rectangle(50, 50, 51, 51);
  }
  EXPECT_EQ(img.pixel(50, 50), qRgb(0, 0, 0));
  // Erases the single pixel of the small rectangle so that the bounding box measures the ellipse
  // alone.
  img.setPixel(50, 50, kWhite);
  EXPECT_EQ(inked(img), (TRect{10, 10, 20, 20}));
}

TEST_F(GraphCanvasTest, ArcsCurvesAndFocusFrames) {
  // Here r has inclusive edges, like the result of inked. The test of Right against 0 is needed
  // because an empty image, with Left at the image width and Right at -1, would pass the other
  // four comparisons.
  const auto insideOf = [](const QImage& img, const TRect& r) {
    const TRect i = inked(img);
    return i.Right >= 0 && i.Left >= r.Left && i.Top >= r.Top && i.Right <= r.Right && i.Bottom <= r.Bottom;
  };
  // Counter-clockwise from the radial through the start point to the end point's.
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    // The ellipse covers 10..50 in both directions around (30, 30). The two points give directions
    // only and need not lie on the curve: (90, 30) is due east and (30, 0) due north.
    canvas.Arc(TRect{10, 10, 51, 51}, TPoint{90, 30}, TPoint{30, 0});  // east to north
  }
  const TRect quarter = inked(img);
  EXPECT_NEAR(quarter.Left, 30, 1);
  EXPECT_EQ(quarter.Top, 10);
  EXPECT_NEAR(quarter.Right, 50, 1);
  EXPECT_NEAR(quarter.Bottom, 30, 1);
  img = paper();
  {
    GraphCanvas canvas(img);
    // The same radials in the other order select the remaining three quarters, which pass the west
    // point (10, 30) and the south point (30, 50).
    canvas.Arc(TRect{10, 10, 51, 51}, TPoint{30, 0}, TPoint{90, 30});  // north round to east
  }
  EXPECT_NE(img.pixel(10, 30), kWhite);
  EXPECT_NE(img.pixel(30, 50), kWhite);
  EXPECT_EQ(img.pixel(45, 15), kWhite) << "not the upper-right quarter";
  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Arc(TRect{10, 10, 51, 51}, TPoint{90, 30}, TPoint{90, 30});  // one radial: the whole ellipse
  }
  EXPECT_EQ(inked(img), (TRect{10, 10, 50, 50}));

  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Brush.Color = kRed;
    canvas.RoundRect(TRect{10, 10, 51, 31}, 10, 10);
    // Four points make one curve (3n + 1 with n = 1). It starts and ends at the outer two and
    // stays within the hull of all four, hence the lower limit of 80 in the check.
    const std::vector<TPoint> bezier{{10, 60}, {20, 40}, {40, 80}, {50, 60}};
    canvas.PolyBezier(bezier);
  }
  EXPECT_TRUE(insideOf(img, TRect{10, 10, 50, 80}));
  EXPECT_EQ(img.pixel(10, 10), kWhite) << "a rounded corner";
  EXPECT_EQ(img.pixel(30, 20), qRgb(255, 0, 0));
  EXPECT_NE(img.pixel(10, 60), kWhite);
  EXPECT_NE(img.pixel(50, 60), kWhite);

  // The focus frame: every other pixel of the outline, in the pen colour.
  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Pen.Color = kBlue;
    canvas.DrawFocusRect(TRect{10, 10, 20, 20});
  }
  EXPECT_EQ(inked(img), (TRect{10, 10, 19, 19}));
  // Ten pixels give ten runs of length 1, and the first entry being 1 rather than 0 shows that the
  // corner itself is inked.
  EXPECT_EQ(runs(img, 10, 10, 19), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));
}

TEST_F(GraphCanvasTest, PenStylesAndWidths) {
  struct Case {
    int32_t style;
    // Each list sums to 60, the pixels 10..69 of a line whose end point 70 is left out. The last
    // run is cut by the line's end: a dash of 18 and a gap of 6 fill 48 pixels in two rounds,
    // leaving 12 for the third dash.
    std::vector<int> runs;  // inked, blank, inked, ... from the line's start
  } cases[] = {
      {psSolid, {60}},
      {psDash, {18, 6, 18, 6, 12}},
      {psDot, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {psDashDot, {9, 6, 3, 6, 9, 6, 3, 6, 9, 3}},
      {psDashDotDot, {9, 3, 3, 3, 3, 3, 9, 3, 3, 3, 3, 3, 9, 3}},
      {psInsideFrame, {60}},
  };
  for (const Case& c : cases) {
    QImage img = paper();
    {
      GraphCanvas canvas(img);
      canvas.Pen.Style = c.style;
      canvas.MoveTo(10, 10);
      canvas.LineTo(70, 10);
    }
    EXPECT_EQ(runs(img, 10, 10, 69), c.runs) << "style " << c.style;
  }
  // The pattern runs on across the segments of one polyline.
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Pen.Style = psDash;
    // The joint at x = 20 falls inside the first dash of 18. A pattern that restarted there would
    // make the first inked run 10 + 18 = 28 pixels long.
    const std::vector<TPoint> pts{{10, 10}, {20, 10}, {70, 10}};
    canvas.Polyline(pts);
  }
  EXPECT_EQ(runs(img, 10, 10, 69), (std::vector<int>{18, 6, 18, 6, 12}));
  // Drawn right to left and clipped: the pattern starts at the first point.
  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Pen.Style = psDash;
    canvas.SetClipRect(TRect{0, 0, 60, 100});
    canvas.MoveTo(70, 10);
    canvas.LineTo(10, 10);
  }
  // Counted from 70 leftwards, the first dash covers 70..53 and the clip leaves 53..59 of it, the
  // 7 near the end of the list; 60..69 are the 10 blank ones. The leading 0, 1 is the undrawn end
  // point at x = 10, and the 12 after it is the dash cut short by the line's end.
  EXPECT_EQ(runs(img, 10, 10, 69), (std::vector<int>{0, 1, 12, 6, 18, 6, 7, 10}));

  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Pen.Style = psClear;
    canvas.MoveTo(10, 10);
    canvas.LineTo(70, 10);
    canvas.Pen = TCanvasPen{kRed, 5, psSolid};
    canvas.MoveTo(10, 50);
    canvas.LineTo(70, 50);
  }
  const TRect r = inked(img);
  EXPECT_EQ(r.Bottom - r.Top + 1, 5) << "a wide pen covers its width";
  EXPECT_GE(r.Top, 47);
  EXPECT_EQ(img.pixel(40, 50), qRgb(255, 0, 0));
}

TEST_F(GraphCanvasTest, FontHeightsAtTheCanvasResolution) {
  GraphCanvas canvas;  // no device: measuring only
  EXPECT_EQ(canvas.Ppi(), GetScreenPixelsPerInch());
  canvas.SetPpi(96);
  struct Case {
    int32_t size, ppi, height;
  } cases[] = {{8, 96, 11}, {9, 96, 12}, {10, 96, 13}, {12, 96, 16}, {8, 120, 13}, {8, 600, 67}, {1, 96, 1}};
  for (const Case& c : cases) {
    canvas.SetPpi(c.ppi);
    canvas.Font.Size = c.size;
    EXPECT_EQ(canvas.FontPixelHeight(), c.height) << c.size << " pt at " << c.ppi;
    EXPECT_EQ(canvas.QtFont().pixelSize(), c.height);
  }
  canvas.SetPpi(0);  // ignored
  // The last case of the loop left 96 in place, so this value shows that the zero changed nothing.
  EXPECT_EQ(canvas.Ppi(), 96);

  // Measuring without a device agrees with measuring on an image.
  canvas.Font.Size = 10;
  QImage img = paper();
  GraphCanvas painted(img);
  painted.SetPpi(96);
  painted.Font.Size = 10;
  EXPECT_EQ(canvas.TextExtent("Level dB"), painted.TextExtent("Level dB"));
  const TCanvasTextMetric m = canvas.TextMetric();
  EXPECT_EQ(m.Height, m.Ascent + m.Descent);
  EXPECT_EQ(canvas.TextHeight("x"), m.Height);
  EXPECT_GT(canvas.TextWidth("WWW"), canvas.TextWidth("iii"));
  EXPECT_EQ(canvas.TextWidth(""), 0);
  canvas.Font.Style = fsBold;
  // Both canvases still have size 10 and the same family, so the bold style alone accounts for the
  // difference in width.
  EXPECT_GT(canvas.TextWidth("Level dB"), painted.TextWidth("Level dB"));
}

TEST_F(GraphCanvasTest, FontFamiliesFallBackToDejaVuSans) {
  // Works out the expected family from the installed fonts, so the test holds on machines with and
  // without Verdana or Arial.
  auto expected = [](const char* name) {
    return QFontDatabase::hasFamily(QString::fromLatin1(name)) ? std::string(name) : std::string("DejaVu Sans");
  };
  EXPECT_EQ(GraphCanvas::ResolveFontFamily("Verdana"), expected("Verdana"));
  EXPECT_EQ(GraphCanvas::ResolveFontFamily("Arial"), expected("Arial"));
  EXPECT_EQ(GraphCanvas::ResolveFontFamily(""), "DejaVu Sans");
  EXPECT_EQ(GraphCanvas::ResolveFontFamily("Kelo No Such Face"), "DejaVu Sans");
  if (QFontDatabase::hasFamily("DejaVu Serif")) {
    EXPECT_EQ(GraphCanvas::ResolveFontFamily("DejaVu Serif"), "DejaVu Serif");
  }
  GraphCanvas canvas;
  canvas.Font.Name = "Kelo No Such Face";
  EXPECT_EQ(canvas.QtFont().family(), "DejaVu Sans");
}

TEST_F(GraphCanvasTest, TextIsPlacedByTheAlignmentCodes) {
  const std::string text = "HHHH";  // no descender: the ink ends on the baseline
  GraphCanvas measure;
  measure.SetPpi(96);
  measure.Font.Size = 20;
  // The expected cells come from a canvas without a device, so the test also depends on its
  // measurements matching what is drawn on an image.
  const TTextSize size = measure.TextExtent(text);
  const TCanvasTextMetric m = measure.TextMetric();
  const int X = 100, Y = 100;
  struct Case {
    int32_t align;
    int left, top;  // the text cell's top-left corner relative to (X, Y)
  } cases[] = {
      {ta_Left | ta_Top, 0, 0},
      {ta_Center | ta_Top, -size.Width / 2, 0},
      {ta_Right | ta_Top, -size.Width, 0},
      {ta_Left | ta_Baseline, 0, -m.Ascent},
      {ta_Right | ta_Bottom, -size.Width, -m.Height},
      {ta_Center | ta_Bottom, -size.Width / 2, -m.Height},
  };
  for (const Case& c : cases) {
    QImage img = paper(200, 200);
    {
      GraphCanvas canvas(img);
      canvas.SetPpi(96);
      canvas.Font.Size = 20;
      canvas.TextAlign = c.align;
      canvas.TextOut(X, Y, text);
    }
    const TRect r = inked(img);
    const int cellLeft = X + c.left, cellTop = Y + c.top;
    // The glyphs lie inside the cell, near its left edge, and end on the baseline.
    EXPECT_GE(r.Left, cellLeft) << c.align;
    // A glyph has a small blank margin at its left, so the ink may start up to 4 pixels inside the
    // cell but not before it.
    EXPECT_LE(r.Left, cellLeft + 4) << c.align;
    EXPECT_LT(r.Right, cellLeft + size.Width) << c.align;
    EXPECT_GT(r.Top, cellTop) << c.align;
    // The cell's ascent rows run from cellTop to cellTop + Ascent - 1, and capitals without
    // descenders end in the last of them.
    EXPECT_NEAR(r.Bottom, cellTop + m.Ascent - 1, 1) << c.align;
  }

  // Turned text: the cell's top-left corner stays at the reference point.
  struct Turn {
    int32_t orientation;
    TRect cell;  // relative to the reference point
  } turns[] = {
      {900, {0, -size.Width, m.Height, 0}},    // reads upwards, the cell to the right
      {2700, {-m.Height, 0, 0, size.Width}},   // reads downwards, the cell to the left
      {-900, {-m.Height, 0, 0, size.Width}},
      {1800, {-size.Width, -m.Height, 0, 0}},  // upside down
  };
  for (const Turn& t : turns) {
    QImage img = paper(200, 200);
    {
      GraphCanvas canvas(img);
      canvas.SetPpi(96);
      canvas.Font.Size = 20;
      canvas.Font.Orientation = t.orientation;
      canvas.TextOut(X, Y, text);
    }
    const TRect r = inked(img);
    EXPECT_GE(r.Left, X + t.cell.Left - 1) << t.orientation;
    EXPECT_LE(r.Right, X + t.cell.Right + 1) << t.orientation;
    EXPECT_GE(r.Top, Y + t.cell.Top - 1) << t.orientation;
    EXPECT_LE(r.Bottom, Y + t.cell.Bottom + 1) << t.orientation;
    // Demands ink of nearly the full text length. An empty image would satisfy the four bounds
    // above, but its inside-out box gives a negative size here.
    EXPECT_GT(std::max(r.Right - r.Left, r.Bottom - r.Top), size.Width * 3 / 4) << t.orientation;
  }

  // An opaque background fills the cell; TextRect clips to its rectangle.
  QImage img = paper(200, 120);
  {
    GraphCanvas canvas(img);
    canvas.SetPpi(96);
    canvas.Font.Size = 20;
    canvas.BkMode = bk_Opaque;
    canvas.BkColor = kRed;
    canvas.TextOut(10, 10, text);
    // Switched back so that the clipped text leaves only glyph pixels; an opaque cell would fill
    // the clip and hide where the glyphs end.
    canvas.BkMode = bk_Transparent;
    canvas.TextRect(TRect{10, 60, 30, 120}, 10, 60, text);
    EXPECT_FALSE(canvas.ClipRect()) << "the clip of TextRect is undone";
  }
  EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(10 + size.Width - 1, 10 + m.Height - 1), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(10 + size.Width, 10), kWhite);
  int clippedRight = -1;
  // Starts at row 50, below the opaque text cell that begins at row 10, so that only the TextRect
  // output is measured.
  for (int y = 50; y < 120; ++y)
    for (int x = 0; x < 200; ++x)
      if (img.pixel(x, y) != kWhite) clippedRight = std::max(clippedRight, x);
  EXPECT_GT(clippedRight, 20);
  EXPECT_LE(clippedRight, 29) << "the text is " << size.Width << " wide";
}

// Texts on images are drawn from layouts kept per thread; on other devices
// through Qt's text drawing. Both must give the same pixels, also when a kept
// layout is drawn again.
TEST_F(GraphCanvasTest, KeptTextLayoutsDrawLikeQtText) {
  const std::vector<std::string> texts = {"20", "1k", "-12.5 dB", "Frequency [Hz]", "\u00b5s \u00b0 \u03a9", "Wy"};
  struct Style {
    int32_t size, style, align, orientation;
  } styles[] = {
      {8, 0, ta_Left | ta_Top, 0},          {9, fsBold, ta_Center | ta_Baseline, 0},
      {11, fsItalic, ta_Right | ta_Bottom, 0}, {20, 0, ta_Center | ta_Top, 900},
      {13, fsUnderline, ta_Left | ta_Baseline, 0},
  };
  // Sets the font size, style, orientation, colour and alignment before each group of texts, so
  // both routes start from the same state whatever canvas is passed in.
  auto draw = [&](GraphCanvas& canvas) {
    canvas.SetPpi(96);
    int y = 20;
    for (const Style& st : styles) {
      canvas.Font.Size = st.size;
      canvas.Font.Style = st.style;
      canvas.Font.Orientation = st.orientation;
      canvas.Font.Color = kBlue;
      canvas.TextAlign = st.align;
      int x = 150;
      for (const std::string& t : texts) {
        canvas.TextOut(x, y, t);
        x += 120;
      }
      // The text starts 5 pixels left of the clip and the clip is 10 pixels high, so layouts must
      // also match where glyphs are cut.
      canvas.TextRect(TRect{30, y, 70, y + 10}, 25, y, "clipped text");
      y += 45;
    }
  };
  QImage reference = paper(900, 260);
  {
    QPicture picture;
    {
      QPainter painter(&picture);
      // A painter on a QPicture gives the canvas no image to write to, which selects Qt's text
      // drawing. The block ends canvas and painter before the picture is played into the reference
      // image.
      GraphCanvas canvas(painter);
      draw(canvas);
    }
    QPainter painter(&reference);
    picture.play(&painter);
  }
  for (int round = 0; round < 2; ++round) {  // laid out, then from the kept layouts
    QImage img = paper(900, 260);
    {
      GraphCanvas canvas(img);
      draw(canvas);
    }
    ASSERT_EQ(img, reference) << "round " << round;
  }
}

TEST_F(GraphCanvasTest, ClipRectanglesAndWindowOrigin) {
  QImage img = paper();
  {
    GraphCanvas canvas(img);
    canvas.Brush.Color = kRed;
    canvas.SetClipRect(TRect{10, 10, 50, 50});
    canvas.SaveState();
    // The intersection of 10..50 and 20..80 is 20..50, so the blue fill below reaches pixels
    // 20..49 although it asks for the whole image.
    canvas.IntersectClipRect(TRect{20, 20, 80, 80});
    EXPECT_EQ(canvas.ClipRect(), (TRect{20, 20, 50, 50}));
    canvas.Brush.Color = kBlue;
    canvas.FillRect(TRect{0, 0, 100, 100});
    EXPECT_EQ(canvas.Pixel(15, 15), clInvalidPixel) << "outside the clip";
    canvas.RestoreState();
    EXPECT_EQ(canvas.ClipRect(), (TRect{10, 10, 50, 50}));
    EXPECT_EQ(canvas.Brush.Color, kRed);
    // The restored clip cuts this fill to 10..14. Pixel (19, 19) therefore stays white between the
    // red square and the blue one.
    canvas.FillRect(TRect{0, 0, 15, 15});
    canvas.ClearClip();
    canvas.LineInclusive(90, 0, 90, 99, kRed);
  }
  EXPECT_EQ(inked(img), (TRect{10, 0, 90, 99}));
  EXPECT_EQ(img.pixel(20, 20), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(49, 49), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(50, 49), kWhite);
  EXPECT_EQ(img.pixel(14, 14), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(19, 19), kWhite);

  // An empty clip draws nothing; lines are clipped like fills.
  img = paper();
  {
    GraphCanvas canvas(img);
    // Equal left and right edges make an empty clip, which must block everything and not be taken
    // for the absence of a clip.
    canvas.SetClipRect(TRect{30, 30, 30, 60});
    canvas.FillRect(TRect{0, 0, 100, 100});
    // SetClipRect replaces the former clip; intersecting with the empty one would have kept the
    // line from appearing.
    canvas.SetClipRect(TRect{0, 0, 40, 100});
    canvas.MoveTo(10, 70);
    canvas.LineTo(90, 70);
  }
  EXPECT_EQ(inked(img), (TRect{10, 70, 39, 70}));

  // Logical (X, Y) lands on pixel (X - ox, Y - oy); the clip keeps its pixels.
  img = paper();
  {
    GraphCanvas canvas(img);
    canvas.SetClipRect(TRect{0, 0, 50, 50});
    canvas.SetWindowOrigin(100, 200);
    // The clip was set at origin (0, 0) and keeps covering pixels 0..49; seen from the new origin
    // those are the logical coordinates 100..150 and 200..250.
    EXPECT_EQ(canvas.ClipRect(), (TRect{100, 200, 150, 250}));
    canvas.Brush.Color = kRed;
    canvas.FillRect(TRect{110, 210, 200, 300});
    canvas.SetPixel(105, 205, kBlue);
    EXPECT_EQ(canvas.Pixel(105, 205), kBlue);
    // Pixel takes logical coordinates too: (5, 5) now means surface pixel (-95, -195), which lies
    // outside.
    EXPECT_EQ(canvas.Pixel(5, 5), clInvalidPixel);
  }
  EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 255));
  EXPECT_EQ(inked(img), (TRect{5, 5, 49, 49}));
}

TEST_F(GraphCanvasTest, PixelsAndPictures) {
  QImage img = paper(60, 40);
  {
    GraphCanvas canvas(img);
    canvas.SetPixel(3, 4, RGBColor(10, 20, 30));
    EXPECT_EQ(canvas.Pixel(3, 4), RGBColor(10, 20, 30));
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(-1, 0), clInvalidPixel);
    EXPECT_EQ(canvas.Pixel(60, 0), clInvalidPixel);

    // A picture with a transparent colour leaves those pixels alone.
    QImage icon(4, 4, QImage::Format_RGB32);
    icon.fill(Qt::green);
    icon.setPixel(0, 0, qRgb(255, 0, 255));
    canvas.Draw(10, 10, icon, RGBColor(255, 0, 255));
    canvas.Draw(20, 10, icon);
    canvas.StretchDraw(TRect{30, 10, 38, 18}, icon);  // twice the size
  }
  EXPECT_EQ(img.pixel(10, 10), kWhite);
  EXPECT_EQ(img.pixel(11, 10), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(20, 10), qRgb(255, 0, 255));
  // Each icon pixel becomes a 2 by 2 block, so the corner pixel covers 30..31 by 10..11. Its exact
  // colour at the block's far corner shows that neighbours are not blended in.
  EXPECT_EQ(img.pixel(31, 11), qRgb(255, 0, 255));
  EXPECT_EQ(img.pixel(37, 17), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(38, 17), kWhite);

  // Images with alpha are blended.
  QImage half(2, 2, QImage::Format_ARGB32);
  // Black at alpha 128 over white leaves 255 * (1 - 128 / 255) = 127; the check allows 2 for
  // rounding.
  half.fill(qRgba(0, 0, 0, 128));
  img = paper(10, 10);
  {
    GraphCanvas canvas(img);
    canvas.Draw(0, 0, half);
  }
  EXPECT_NEAR(qRed(img.pixel(0, 0)), 127, 2);

  // A vector picture is stretched into the rectangle.
  QPicture pic;
  {
    QPainter p(&pic);
    p.fillRect(QRect(0, 0, 10, 10), Qt::blue);
  }
  img = paper(60, 40);
  {
    GraphCanvas canvas(img);
    // The 10 by 10 picture becomes 20 wide and 10 high, so the two axes are scaled separately.
    canvas.DrawPicture(TRect{10, 10, 30, 20}, pic);
  }
  EXPECT_EQ(inked(img), (TRect{10, 10, 29, 19}));

  // Without pixels of its own a canvas reads its pixel source.
  GraphCanvas none;
  EXPECT_EQ(none.Pixel(1, 1), clInvalidPixel);
  // The canvas keeps the pointer, so the image has to live as long as pixels are read. At this
  // point img holds the blue rectangle over 10..29 by 10..19 that the next read hits.
  none.SetPixelSource(&img);
  EXPECT_EQ(none.Pixel(15, 15), kBlue);
}

TEST_F(GraphCanvasTest, RecordingCanvasKeepsCallsAndState) {
  RecordingCanvas canvas;
  canvas.Pen = TCanvasPen{kRed, 2, psDash};
  canvas.MoveTo(1, 2);
  canvas.LineTo(3, 4);
  canvas.Brush = TCanvasBrush{kBlue, bsSolid};
  canvas.SetClipRect(TRect{0, 0, 10, 10});
  canvas.FillRect(TRect{1, 1, 5, 5});
  canvas.ClearClip();
  canvas.Font.Name = "Arial";
  canvas.Font.Style = fsBold;
  canvas.Font.Orientation = 900;
  canvas.TextAlign = ta_Center | ta_Baseline;
  canvas.TextOut(50, 60, "Hz");
  canvas.LineInclusive(0, 0, 5, 0, kRed);
  canvas.TextRect(TRect{0, 0, 20, 10}, 1, 1, "clipped");

  const auto& calls = canvas.Calls();
  // Five drawing calls; MoveTo, SetClipRect and ClearClip add no entries and show up instead in
  // the points and the clip of the calls that follow them.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].Op, TCanvasOp::LineTo);
  EXPECT_EQ(calls[0].Points, (std::vector<TPoint>{{1, 2}, {3, 4}}));
  // The call holds a copy of the state from when it was made, so later changes of brush, font or
  // clip do not reach it.
  EXPECT_EQ(calls[0].Pen, (TCanvasPen{kRed, 2, psDash}));
  EXPECT_FALSE(calls[0].Clip);
  EXPECT_EQ(calls[1].Op, TCanvasOp::FillRect);
  EXPECT_EQ(calls[1].Rect, (TRect{1, 1, 5, 5}));
  EXPECT_EQ(calls[1].Brush.Color, kBlue);
  EXPECT_EQ(calls[1].Clip, (TRect{0, 0, 10, 10}));
  EXPECT_EQ(calls[2].Op, TCanvasOp::TextOut);
  EXPECT_EQ(calls[2].Text, "Hz");
  EXPECT_EQ(calls[2].Points[0], (TPoint{50, 60}));
  EXPECT_EQ(calls[2].TextAlign, ta_Center | ta_Baseline);
  EXPECT_EQ(calls[2].Font.Orientation, 900);
  EXPECT_EQ(calls[2].Font.Style, fsBold);
  EXPECT_EQ(calls[3].Color, kRed);
  EXPECT_EQ(calls[4].Op, TCanvasOp::TextRect);
  EXPECT_EQ(canvas.CallsOf(TCanvasOp::TextOut).size(), 1u) << "TextRect is one call";
  EXPECT_GT(canvas.TextWidth("Hz"), 0) << "a recording canvas measures";
  canvas.ClearCalls();
  EXPECT_TRUE(canvas.Calls().empty());

  // On an image it records and paints.
  QImage img = paper(20, 20);
  {
    RecordingCanvas both(img);
    both.Rectangle(2, 2, 6, 6);
    EXPECT_EQ(both.CallsOf(TCanvasOp::Rectangle).size(), 1u);
  }
  EXPECT_EQ(inked(img), (TRect{2, 2, 5, 5}));
}

// Draws through a canvas in its paint event, reading pixels from a backing image.
class CanvasWidget : public QWidget {
 public:
  // Public so that the test can change a pixel before the widget is painted.
  QImage backing = paper(40, 30);
  TColor read = clNone;

 protected:
  // The canvas is declared after the painter and is therefore destroyed first, which lets it
  // restore the painter's state while the painter still exists. The colour read is kept in a
  // member because the test can look at it only after painting.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, backing);
    GraphCanvas canvas(painter);
    canvas.SetPixelSource(&backing);
    read = canvas.Pixel(1, 1);
    canvas.MoveTo(5, 5);
    canvas.LineTo(25, 5);
  }
};

TEST_F(GraphCanvasTest, WidgetsAndVectorPictures) {
  CanvasWidget w;
  w.resize(40, 30);
  w.backing.setPixel(1, 1, qRgb(0, 255, 0));
  // Grabbing renders the widget at once and so runs paintEvent without showing a window. The
  // conversion to RGB32 makes the pixels comparable with kWhite.
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(w.read, RGBColor(0, 255, 0));
  EXPECT_NE(shot.pixel(5, 5), kWhite);
  EXPECT_NE(shot.pixel(24, 5), kWhite);
  EXPECT_EQ(shot.pixel(25, 5), kWhite) << "the end point is left out on a widget too";

  // On a vector picture the calls are kept and replayed.
  QPicture pic;
  {
    GraphCanvas canvas(pic);
    EXPECT_TRUE(canvas.HasDevice());
    // A picture stores drawing commands and has no pixels, so the canvas has a device but neither
    // an image nor anything for Pixel to read.
    EXPECT_EQ(canvas.Image(), nullptr);
    EXPECT_EQ(canvas.Pixel(0, 0), clInvalidPixel);
    canvas.Brush.Color = kRed;
    canvas.Rectangle(10, 10, 30, 20);
    canvas.MoveTo(40, 10);
    canvas.LineTo(40, 30);
    canvas.TextOut(10, 40, "Hz");
  }
  QImage img = paper();
  {
    QPainter p(&img);
    p.drawPicture(0, 0, pic);
  }
  EXPECT_EQ(img.pixel(20, 15), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_NE(img.pixel(40, 20), kWhite);
  const TRect r = inked(img);
  // The rectangle and the line end above row 30, so ink this far down can come only from the text
  // placed at y = 40.
  EXPECT_GT(r.Bottom, 42) << "the text";
}

TEST_F(GraphCanvasTest, ABorrowedPainterGetsItsStateBack) {
  QImage img = paper(40, 40);
  QPainter painter(&img);
  // A pen and a shift unlike the defaults, so that the checks after the block can tell a restored
  // state from a reset one.
  painter.setPen(QPen(Qt::green, 3));
  painter.translate(5, 5);
  {
    GraphCanvas canvas(painter);
    canvas.SetWindowOrigin(10, 10);
    canvas.SetClipRect(TRect{10, 10, 20, 20});
    canvas.SetPixel(12, 12, kRed);  // pixel (2, 2) of the painter's space, (7, 7) of the image
    EXPECT_EQ(canvas.Pixel(12, 12), kRed);
  }
  EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
  EXPECT_FALSE(painter.hasClipping());
  EXPECT_EQ(painter.transform(), QTransform::fromTranslate(5, 5));
  painter.end();
  EXPECT_EQ(img.pixel(7, 7), qRgb(255, 0, 0));
}

// One-pixel lines are stored straight into an image the canvas paints alone;
// a painter with a clip of its own takes Qt's line drawing. Both must set the
// same pixels: every pen style, slopes in all octants, ends far outside, clip
// rectangles, window origins and a shifted painter.
TEST_F(GraphCanvasTest, DirectPixelsMatchQtLines) {
  uint32_t seed = 12345;
  auto rnd = [&](int lo, int hi) {
    // A fixed generator makes every run repeatable; the unsigned arithmetic wraps without
    // undefined behaviour. The lowest 8 bits are dropped because they repeat with short periods,
    // and the result lies in lo..hi, both included.
    seed = seed * 1664525u + 1013904223u;
    return lo + int((seed >> 8) % uint32_t(hi - lo + 1));
  };
  auto draw = [&](QImage& img, bool ownClip, uint32_t start) {
    // Restarting the sequence gives both images exactly the same scene.
    seed = start;
    QPainter painter(&img);
    painter.translate(3, 2);
    // After the shift by (3, 2) this rectangle is exactly the whole image, so it cuts nothing off;
    // it is there to make the canvas take Qt's line drawing.
    if (ownClip) painter.setClipRect(QRect(-3, -2, img.width(), img.height()));
    GraphCanvas canvas(painter);
    for (int k = 0; k < 60; ++k) {
      // Blue is fixed at 7, so no line has the colour of the paper and its pixels count as ink.
      canvas.Pen = TCanvasPen{RGBColor(uint8_t(rnd(0, 255)), uint8_t(rnd(0, 255)), 7), 1,
                              std::array{psSolid, psDash, psDot, psDashDot, psDashDotDot}[size_t(rnd(0, 4))]};
      // The clip lasts for three rounds out of ten, 5 to 7. The origin changes in rounds 7, 22, 37
      // and 52, so in 7 and 37 it moves while a clip is set.
      if (k % 10 == 5) canvas.SetClipRect(TRect{rnd(0, 40), rnd(0, 40), rnd(50, 120), rnd(50, 90)});
      if (k % 10 == 8) canvas.ClearClip();
      if (k % 15 == 7) canvas.SetWindowOrigin(rnd(-5, 5), rnd(-5, 5));
      std::vector<TPoint> pts;
      // At least two points, since the rectangle below uses the first two as its corners.
      const int n = rnd(2, 6);
      for (int i = 0; i < n; ++i) {
        // Axis-aligned runs, steep and flat slopes, and ends far off the image.
        const TPoint last = pts.empty() ? TPoint{rnd(-20, 140), rnd(-20, 110)} : pts.back();
        switch (rnd(0, 3)) {
          case 0: pts.push_back({last.X, rnd(-20, 110)}); break;
          case 1: pts.push_back({rnd(-20, 140), last.Y}); break;
          case 2: pts.push_back({rnd(-3000, 3000), rnd(-3000, 3000)}); break;
          default: pts.push_back({rnd(-20, 140), rnd(-20, 110)}); break;
        }
      }
      if (k % 3 == 0)
        canvas.Polyline(pts);
      else if (k % 3 == 1)
        canvas.PolylineInclusive(pts, canvas.Pen.Color);
      else
        canvas.Rectangle(TRect{pts[0].X, pts[0].Y, pts[1].X, pts[1].Y});
    }
  };
  for (uint32_t start : {1u, 2u, 3u}) {
    QImage direct = paper(120, 90), viaQt = paper(120, 90);
    draw(direct, false, start);
    draw(viaQt, true, start);
    ASSERT_EQ(direct, viaQt) << "seed " << start;
    // Guards against two images that agree because hardly anything was drawn on either.
    EXPECT_GT(inkedPixels(direct).size(), 500u);
  }
}

}  // namespace
