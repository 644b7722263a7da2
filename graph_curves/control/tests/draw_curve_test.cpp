#include "graph_curves/control/draw_curve.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <set>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/layout.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/control/tests/selection_stub.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Keeps the program-wide curve drawing settings of a test local.
struct DrawSettings {
  TCurveDefaultsRec saved = CurveDefaults();
  ~DrawSettings() { CurveDefaults() = saved; }
};

class DrawCurves : public ::testing::Test {
 protected:
  void SetUp() override {
    g.resize(480, 320);
    g.SetXScaleType(st_Linear);
    g.SetZLBodeType(bt_Real);
    g.SetZLAxisType(st_Linear);
    g.SetLegendListbox(&legend);
  }
  void TearDown() override { g.SetLegendListbox(nullptr); }

  // A real curve on the left axis with the values V at x = 0, 1, 2, ...
  TCurveDataGraph* addCurve(const std::vector<double>& V, const std::string& Name = "c") {
    TCurveDataGraph* c = g.NewCurveZL(int32_t(V.size()), false, Name, false);
    for (size_t i = 0; i < V.size(); ++i) c->AddPoint(double(i), V[i], 0.0);
    c->UpdateXRange();
    return c;
  }
  void rebuild(const TRange& X = {0, 10}, const TRange& Z = {0, 10}) {
    g.SetXRange(X);
    g.SetZLRange(Z);
    g.RebuildBuffer();
  }
  TColor colourOf(const TCurveDataGraph* C) const { return ColorToRGB(g.GetCurveColor(C->Pen.Number).Colour); }
  TStyleCurveRec& style() { return g.Layout().Curves; }
  TRect plot() const { return g.Areas().Plot; }

  kelo::testing::AppFirst app;
  kelo::testing::SelectionStub legend;
  TQGraph_Curves g;
  DrawSettings settings;
};

int32_t countOf(const RecordingCanvas& C, TCanvasOp Op) { return int32_t(C.CallsOf(Op).size()); }

}  // namespace

TEST_F(DrawCurves, EachOutlineStrokesThePreparedPoints) {
  TCurveDataGraph* c = addCurve({2, 4, 6, 8, 6});
  style().Colors[size_t(c->Pen.Number % 12)].Symbol = 0;
  struct Case {
    int32_t Outline;
    TCanvasOp Op;
    int32_t Count;
  } cases[] = {
      {co_Curve, TCanvasOp::Polyline, 1},
      {co_Spikes, TCanvasOp::LineTo, 5},
      {co_Bars, TCanvasOp::FillRect, 5},
      {co_Editing, TCanvasOp::Ellipse, 5},  // one yellow handle per sample
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Outline);
    style().Outline = k.Outline;
    rebuild({-1, 10});  // every sample inside the handle area
    ASSERT_EQ(g.DrawList().Count(), 1);
    RecordingCanvas canvas;
    g.DrawList().Item(0).Draw(canvas, hm_Normal, false);
    EXPECT_EQ(countOf(canvas, k.Op), k.Count);
  }
  // Spikes stand on the origin's Y (value 0 is the bottom edge here), or on the bottom with "From bottom".
  style().Outline = co_Spikes;
  rebuild({0, 10}, {-10, 10});
  RecordingCanvas canvas;
  g.DrawList().Item(0).Draw(canvas, hm_Normal, false);
  const auto lines = canvas.CallsOf(TCanvasOp::LineTo);
  ASSERT_EQ(lines.size(), 5u);
  const int32_t zeroY = (plot().Top + plot().Bottom) / 2;
  EXPECT_NEAR(lines[0].Points[0].Y, zeroY, 1);
  EXPECT_EQ(lines[0].Points[1].Y, MapValueToY(st_Linear, {-10, 10}, plot(), 2.0, 0));
  style().BarsFromBottom = true;
  canvas.ClearCalls();
  g.DrawList().Item(0).Draw(canvas, hm_Normal, false);
  EXPECT_EQ(canvas.CallsOf(TCanvasOp::LineTo)[0].Points[0].Y, plot().Bottom);
}

TEST_F(DrawCurves, EditingHandlesOnlyOnCurvesThatMayChange) {
  TCurveDataGraph* c = addCurve({2, 4, 6, 8, 6});
  style().Outline = co_Editing;
  c->Status = cst_System;  // an original the processed results depend on
  rebuild();
  RecordingCanvas canvas;
  TDrawCurve& d = g.DrawList().Item(0);
  EXPECT_FALSE(d.HasEditHandles());
  d.Draw(canvas, hm_Normal, false);
  EXPECT_EQ(countOf(canvas, TCanvasOp::Ellipse), 0);
  EXPECT_EQ(countOf(canvas, TCanvasOp::Polyline), 1);
}

TEST_F(DrawCurves, BarsSpanHalfTheGapsToTheirNeighbours) {
  TCurveDataGraph* c = addCurve({5, 5, 5});
  style().Outline = co_Bars;
  rebuild();
  TDrawCurve& d = g.DrawList().Item(0);
  const int32_t base = d.Origin.Y, top = MapValueToY(st_Linear, {0, 10}, plot(), 5.0, 0);
  d.Points = {{100, top}, {110, top}, {130, top}};
  struct Case {
    int32_t Mode, BarType;
    TCanvasOp Op;
  } cases[] = {{hm_Normal, 0, TCanvasOp::FillRect}, {hm_Emphasised, 0, TCanvasOp::Rectangle}};
  for (const Case& k : cases) {
    style().BarType = k.BarType;
    RecordingCanvas canvas;
    d.Draw(canvas, k.Mode, false);
    const auto bars = canvas.CallsOf(k.Op);
    ASSERT_EQ(bars.size(), 3u);
    // First and last bar first (their own gap on both sides), then the inner ones.
    EXPECT_EQ(bars[0].Rect, (TRect{96, top, 104, base}));
    EXPECT_EQ(bars[1].Rect, (TRect{121, top, 139, base}));
    EXPECT_EQ(bars[2].Rect, (TRect{106, top, 119, base}));
    const TColor fill = k.Mode == hm_Normal ? BlendColorToGray(colourOf(c), 230, 0.5) : colourOf(c);
    EXPECT_EQ(bars[0].Brush.Color, fill);
  }
  // Outlined: three sides, the bottom left open; the first bar (gap 1) becomes a line.
  style().BarType = 1;
  d.Points = {{100, top}, {101, top}, {120, top}};
  RecordingCanvas canvas;
  d.Draw(canvas, hm_Normal, false);
  EXPECT_EQ(countOf(canvas, TCanvasOp::LineTo), 1 + 3 + 3);
  EXPECT_EQ(countOf(canvas, TCanvasOp::Rectangle) + countOf(canvas, TCanvasOp::FillRect), 0);
}

TEST_F(DrawCurves, ALonePointIsABarOfTheSpacerSize) {
  addCurve({5});
  style().Outline = co_Curve;
  rebuild({-5, 5});
  ASSERT_EQ(g.DrawList().Count(), 1);
  TDrawCurve& d = g.DrawList().Item(0);
  ASSERT_EQ(d.Points.size(), 1u);
  RecordingCanvas canvas;
  d.Draw(canvas, hm_Normal, false);
  const auto bars = canvas.CallsOf(TCanvasOp::FillRect);
  ASSERT_EQ(bars.size(), 1u);
  const int32_t s = g.GetSpacerSize();
  EXPECT_EQ(bars[0].Rect.Left, d.Points[0].X - s);
  EXPECT_EQ(bars[0].Rect.Right, d.Points[0].X + s);
}

// A polar trace kept one point per sample (10^7 samples: seconds per repaint);
// samples in one pixel are one point now, and the picture is the same.
TEST_F(DrawCurves, PolarTraceKeepsOnePointPerPixelStep) {
  g.SetGraphKind(gk_Polar);
  g.UpdateAxes();
  g.SetZLBodeType(bt_Real);
  constexpr int32_t N = 20000;
  TCurveDataGraph* c = g.NewCurveZL(N, false, "p", false);
  for (int32_t i = 0; i < N; ++i) c->AddPoint(-180.0 + 360.0 * i / (N - 1), 6.0 + 2.0 * std::sin(i * 0.01), 0.0);
  c->UpdateXRange();
  style().Colors[size_t(c->Pen.Number % 12)].Symbol = 0;
  g.SetZLRange({0, 10});
  g.RebuildBuffer();
  ASSERT_EQ(g.DrawList().Count(), 1);
  TDrawCurve& d = g.DrawList().Item(0);
  const TPolarCircleRec circle = g.GetPolarCircle();
  TPointVector all;
  MapCurvePolar(plot(), TPolarGeometry{circle.CenterX, circle.CenterY, circle.Radius, circle.SpanMode}, {0, 10}, 0.0,
                st_Linear, bt_Real, 1, *c, all);
  ASSERT_EQ(all.size(), size_t(N));
  EXPECT_LT(d.Points.size(), all.size() / 4);
  EXPECT_TRUE(std::adjacent_find(d.Points.begin(), d.Points.end()) == d.Points.end());
  for (const int32_t width : {1, 3}) {
    SCOPED_TRACE(width);
    style().LineWidth = width;
    d.UpdateThinPen();
    QImage drawn(g.width(), g.height(), QImage::Format_RGB32), every(drawn.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    every.fill(Qt::white);
    {
      GraphCanvas canvas(drawn);
      d.Draw(canvas, hm_Normal, false);
    }
    {
      GraphCanvas canvas(every);
      canvas.Pen = TCanvasPen{colourOf(c), width, psSolid};
      canvas.Polyline(all);
      if (width <= 1) canvas.PolylineInclusive(std::span<const TPoint>(&all.back(), 1), colourOf(c));
    }
    EXPECT_TRUE(drawn == every);
  }
}

// Wide solid traces on an image are painted from the pixels their stroke
// covered, kept per trace: the picture must be the one Qt strokes (an ARGB32
// image takes Qt's stroke), at the first and later repaints, with a clip and a
// window origin, and again after the points changed.
TEST_F(DrawCurves, WideTracesFromKeptPixelsMatchTheStroke) {
  std::vector<double> v(6000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 5.0 + 4.0 * std::sin(double(i) * 0.37) * std::cos(double(i) * 0.011);
  TCurveDataGraph* c = addCurve(v, "wide");
  style().Colors[size_t(c->Pen.Number % 12)].Symbol = 0;
  style().LineWidth = 3;
  rebuild({0, 6000}, {0, 10});
  ASSERT_EQ(g.DrawList().Count(), 1);
  TDrawCurve& d = g.DrawList().Item(0);
  ASSERT_GT(d.Points.size(), 200u);
  auto paint = [&](QImage::Format Format, int Setup) {
    QImage img(g.width(), g.height(), Format);
    img.fill(qRgb(250, 240, 200));
    {
      GraphCanvas canvas(img);
      if (Setup == 1) canvas.SetClipRect(TRect{60, 40, 300, 200});
      if (Setup == 2) canvas.SetWindowOrigin(7, -5);
      for (int k = 0; k < 2; ++k) d.Draw(canvas, k == 0 ? hm_Emphasised : hm_Normal, false);
    }
    return img.convertToFormat(QImage::Format_RGB32);
  };
  for (int setup = 0; setup < 3; ++setup) {
    SCOPED_TRACE(setup);
    const QImage stroked = paint(QImage::Format_ARGB32, setup);
    EXPECT_TRUE(paint(QImage::Format_RGB32, setup) == stroked);
    EXPECT_TRUE(paint(QImage::Format_RGB32, setup) == stroked);  // from the kept pixels
  }
  d.Points[d.Points.size() / 2].Y += 40;
  EXPECT_TRUE(paint(QImage::Format_RGB32, 0) == paint(QImage::Format_ARGB32, 0));
}

TEST_F(DrawCurves, PolarBarsAreSpikesFromTheCentre) {
  g.SetGraphKind(gk_Polar);
  g.UpdateAxes();
  g.SetZLBodeType(bt_Real);
  TCurveDataGraph* c = g.NewCurveZL(4, false, "p", false);
  for (int32_t i = 0; i < 4; ++i) c->AddPoint(-90.0 + 60.0 * i, 5.0, 0.0);
  c->UpdateXRange();
  style().Outline = co_Bars;
  g.SetZLRange({0, 10});
  g.RebuildBuffer();
  ASSERT_EQ(g.DrawList().Count(), 1);
  RecordingCanvas canvas;
  g.DrawList().Item(0).Draw(canvas, hm_Normal, false);
  const auto spikes = canvas.CallsOf(TCanvasOp::LineTo);
  ASSERT_EQ(spikes.size(), 4u);
  const TPolarCircleRec circle = g.GetPolarCircle();
  for (const auto& s : spikes) EXPECT_EQ(s.Points[0], (TPoint{circle.CenterX, circle.CenterY}));
  EXPECT_EQ(countOf(canvas, TCanvasOp::FillRect), 0);
}

TEST_F(DrawCurves, SelectionDimsOrEmphasises) {
  TCurveDataGraph* a = addCurve({2, 3, 4}, "a");
  TCurveDataGraph* b = addCurve({6, 7, 8}, "b");
  style().LineWidth = 2;
  rebuild();
  auto strokes = [&](bool Plain, bool Highlight) {
    RecordingCanvas canvas;
    g.DrawList().Draw(canvas, Plain, Highlight, false);
    return canvas.CallsOf(TCanvasOp::Polyline);
  };
  // Without a selection, or plain: both in order, normal.
  auto calls = strokes(false, false);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Pen, (TCanvasPen{colourOf(a), 2, psSolid}));
  EXPECT_EQ(calls[1].Pen, (TCanvasPen{colourOf(b), 2, psSolid}));
  // a selected: b first, a on top with a wider pen.
  legend.selected = {a};
  calls = strokes(false, true);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Pen, (TCanvasPen{colourOf(b), 2, psSolid}));
  EXPECT_EQ(calls[1].Pen, (TCanvasPen{colourOf(a), 4, psSolid}));
  // "normal, others dimmed": b half grey first, a as it is.
  CurveDefaults().CurveDrawType = 1;
  calls = strokes(false, true);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Pen.Color, BlendColorToGray(colourOf(b), 230, 0.5));
  EXPECT_EQ(calls[1].Pen, (TCanvasPen{colourOf(a), 2, psSolid}));
  // A dialog open: everything plain.
  calls = strokes(true, true);
  EXPECT_EQ(calls[0].Pen.Color, colourOf(a));
  // The dimmed layout draws thin pens on screen (selected curve included).
  CurveDefaults().CurveDrawType = 0;
  style().DimUnselected = true;
  rebuild();
  calls = strokes(false, true);
  EXPECT_EQ(calls[1].Pen, (TCanvasPen{colourOf(a), 0, psSolid}));
}

TEST_F(DrawCurves, BringSelectedToFrontMovesTheFirstSelectedTrace) {
  TCurveDataGraph* a = addCurve({2, 3, 4}, "a");
  TCurveDataGraph* b = addCurve({6, 7, 8}, "b");
  addCurve({1, 1, 1}, "c");
  rebuild();
  legend.selected = {a, b};
  g.SelectionChanged();
  ASSERT_EQ(g.DrawList().Count(), 3);
  EXPECT_EQ(&g.DrawList().Item(2).Curve(), a);
  EXPECT_EQ(&g.DrawList().Item(0).Curve(), b);
  // The next rebuild restores the list order.
  g.RebuildBuffer();
  EXPECT_EQ(&g.DrawList().Item(0).Curve(), a);
}

TEST_F(DrawCurves, ThinPenBeyondTheDrawLimitOnScreenOnly) {
  addCurve({2, 3, 4});
  style().LineWidth = 3;
  rebuild();
  TDrawCurve& d = g.DrawList().Item(0);
  CurveDefaults().CurveSelDrawLimit = 1000;
  struct Case {
    size_t Points;
    bool Printing;
    int32_t Width;
  } cases[] = {{1000, false, 3}, {1001, false, 0}, {1001, true, 3}};
  for (const Case& k : cases) {
    d.Points.assign(k.Points, TPoint{100, 100});
    d.UpdateThinPen();
    RecordingCanvas canvas;
    d.Draw(canvas, hm_Emphasised, k.Printing);
    const auto calls = canvas.CallsOf(TCanvasOp::Polyline);
    ASSERT_FALSE(calls.empty());
    // An emphasised thin trace is not widened either.
    for (const auto& call : calls)
      EXPECT_EQ(call.Pen.Width, k.Width == 3 && !d.ThinPen ? 5 : k.Width) << k.Points << k.Printing;
  }
}

// Long traces of wide solid pens are stroked in pieces (one stroke took seconds
// for many selected curves); the picture must not change, and the pieces must
// join up. Dashed pens stay one stroke so their dashes run on. On an image the
// pen's pixels are found without a stroke (PenColumnRuns): the same picture
// but for a few pixels on the pen's edge.
TEST_F(DrawCurves, WideTracesLookAsOneStroke) {
  TCurveDataGraph* c = addCurve({2, 3, 4});
  style().Colors[size_t(c->Pen.Number % 12)].Symbol = 0;
  rebuild();
  TDrawCurve& d = g.DrawList().Item(0);
  const TRect p = plot();
  // Columns of a thinned noisy trace: entry, low, high, exit, with jumps between columns.
  uint32_t seed = 7;
  auto next = [&seed](int32_t Span) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(Span));
  };
  d.Points.clear();
  for (int32_t x = p.Left; x <= p.Right; ++x) {
    const int32_t mid = p.Top + next(p.Bottom - p.Top);
    for (int32_t k = 0; k < 1 + next(4); ++k) d.Points.push_back({x, std::clamp(mid + next(61) - 30, p.Top, p.Bottom)});
  }
  ASSERT_GT(d.Points.size(), 400u);
  struct Case {
    int32_t Width, Style;
    size_t Strokes;  // 0: more than one
  } cases[] = {{2, psSolid, 0}, {3, psSolid, 0}, {5, psSolid, 0}, {3, psDash, 1}, {1, psSolid, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Width * 10 + k.Style);
    style().LineWidth = k.Width;
    style().PenStyleMain = k.Style;
    c->Pen.SolidLine = k.Style == psSolid;
    d.UpdateThinPen();
    // Drawn through the painter on a pixmap (in pieces) and on an image.
    QPixmap drawnPm(g.width(), g.height()), singlePm(g.width(), g.height());
    QImage drawn(g.width(), g.height(), QImage::Format_RGB32), single(drawn.size(), QImage::Format_RGB32);
    const auto draw = [&](QPaintDevice& On, bool Whole) {
      QPainter painter(&On);
      painter.fillRect(QRect(0, 0, g.width(), g.height()), Qt::white);
      GraphCanvas canvas(painter);
      if (!Whole) {
        d.Draw(canvas, hm_Normal, false);
        return;
      }
      canvas.Pen = TCanvasPen{colourOf(c), k.Width, k.Style};
      canvas.Polyline(d.Points);
      if (k.Width <= 1) canvas.PolylineInclusive(std::span<const TPoint>(&d.Points.back(), 1), colourOf(c));
    };
    draw(drawnPm, false), draw(singlePm, true), draw(drawn, false), draw(single, true);
    EXPECT_TRUE(drawnPm.toImage() == singlePm.toImage());
    int32_t differing = 0, inked = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        differing += drawn.pixel(x, y) != single.pixel(x, y);
        inked += single.pixel(x, y) != qRgb(255, 255, 255);
      }
    EXPECT_LE(differing, inked / 100) << inked;
    RecordingCanvas canvas;
    d.Draw(canvas, hm_Normal, false);
    const auto calls = canvas.CallsOf(TCanvasOp::Polyline);
    if (k.Strokes != 0) {
      EXPECT_EQ(calls.size(), k.Strokes);
      continue;
    }
    ASSERT_GT(calls.size(), 1u);
    std::vector<TPoint> joined = calls[0].Points;
    for (size_t i = 1; i < calls.size(); ++i) {
      ASSERT_EQ(calls[i].Points.front(), joined.back());
      joined.insert(joined.end(), calls[i].Points.begin() + 1, calls[i].Points.end());
    }
    EXPECT_EQ(joined, d.Points);
  }
}

TEST_F(DrawCurves, SymbolsFollowTheirDensity) {
  TCurveDataGraph* c = addCurve({2, 3, 4});
  style().ShowSymbols = true;
  style().Colors[size_t(c->Pen.Number % 12)].Symbol = 1;  // circle: one Ellipse call each
  rebuild();
  TDrawCurve& d = g.DrawList().Item(0);
  d.Points.clear();
  for (int32_t x = 0; x < 200; ++x) d.Points.push_back({x + 10, 100});
  d.UpdateThinPen();
  struct Case {
    int32_t Density;
    std::vector<int32_t> Xs;
  } cases[] = {
      {1, {10, 41, 72, 103, 134, 165, 196}},  // "Medium" with size 3: more than 30 px apart
      {3, {10, 109, 209}},
      {4, {10}},
      {5, {109}},
      {6, {209}},
  };
  for (const Case& k : cases) {
    style().SymbolDensity = k.Density;
    RecordingCanvas canvas;
    d.Draw(canvas, hm_Normal, false);
    std::vector<int32_t> xs;
    for (const auto& e : canvas.CallsOf(TCanvasOp::Ellipse)) {
      xs.push_back((e.Rect.Left + e.Rect.Right - 1) / 2);
      EXPECT_EQ(e.Brush.Color, g.GetAreaPaint(1).Colour);
    }
    EXPECT_EQ(xs, k.Xs) << k.Density;
  }
}

TEST_F(DrawCurves, PhaseTraceTakesThePhasePenAndALighterColour) {
  g.SetZLBodeType(bt_LeveldB_Phase);
  TCurveDataGraph* c = g.NewCurveZL(3, true, "lp", false);
  for (int32_t i = 0; i < 3; ++i) c->AddPoint(double(i), -0.5, 0.0);
  c->UpdateXRange();
  style().PenStyleMain = psSolid;
  style().PenStylePhase = psDash;
  for (const int32_t width : {1, 2}) {
    style().LineWidth = width;
    rebuild({0, 2}, {-20, 0});
    ASSERT_EQ(g.DrawList().Count(), 2);
    EXPECT_FALSE(g.DrawList().Item(1).MainPart);
    RecordingCanvas canvas;
    g.DrawList().Draw(canvas, false, false, false);
    const auto calls = canvas.CallsOf(TCanvasOp::Polyline);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Pen.Style, psSolid);
    EXPECT_EQ(calls[1].Pen.Style, psDash);
    EXPECT_EQ(calls[1].Pen.Color, width > 1 ? BlendColorToGray(colourOf(c), 230, 0.3) : colourOf(c));
    // The phase of 180 degrees at 95 % of the height.
    EXPECT_EQ(g.DrawList().Item(1).Points[0].Y, MapValueToY(st_Linear, {-200, 200}, plot(), 180.0, 0));
  }
  // A curve's own solid-line flag wins over the phase pen.
  c->Pen.SolidLine = true;
  RecordingCanvas canvas;
  g.DrawList().Item(1).Draw(canvas, hm_Normal, false);
  EXPECT_EQ(canvas.CallsOf(TCanvasOp::Polyline)[0].Pen.Style, psSolid);
}

// An editable curve of 10^6 samples drew 10^6 handles at every repaint (most of
// them on pixels drawn already); each pixel's handle is drawn once, at the place
// in the order of its last sample, so the picture is the one of every handle.
TEST_F(DrawCurves, HandlesSharingAPixelLookAsEveryHandle) {
  TCurveDataGraph* c = addCurve({5, 5, 5});
  style().Colors[size_t(c->Pen.Number % 12)].Symbol = 0;
  style().Outline = co_Editing;
  rebuild();
  TDrawCurve& d = g.DrawList().Item(0);
  ASSERT_TRUE(d.HasEditHandles());
  const TRect p = plot();
  // Handles crowding a small square (overlapping symbols, repeats far apart
  // such as A B A), a few outside the handle area.
  uint32_t seed = 11;
  auto next = [&seed](int32_t Span) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(Span));
  };
  d.Handles.clear();
  for (int32_t i = 0; i < 3000; ++i) d.Handles.push_back({p.Left + 20 + next(12), p.Top + 20 + next(9)});
  d.Handles.push_back({p.Left, p.Top + 30});
  d.Handles.push_back({p.Left + 21, p.Top + 22});
  for (const int32_t width : {1, 3}) {
    SCOPED_TRACE(width);
    style().LineWidth = width;
    QImage drawn(g.width(), g.height(), QImage::Format_RGB32), every(drawn.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    every.fill(Qt::white);
    {
      GraphCanvas canvas(drawn);
      d.Draw(canvas, hm_Normal, false);
    }
    {
      GraphCanvas canvas(every);
      const TPointVector handles = std::move(d.Handles);
      d.Handles.clear();
      d.Draw(canvas, hm_Normal, false);  // the trace alone
      d.Handles = handles;
      canvas.Brush = TCanvasBrush{0x00FFFF, bsSolid};
      canvas.Pen = TCanvasPen{colourOf(c), 1, psSolid};
      for (const TPoint& h : handles)
        if (h.X >= p.Left + 2 && h.X <= p.Right - 2 && h.Y >= p.Top + 2 && h.Y <= p.Bottom - 2)
          DrawPointSymbol(canvas, 1, h, std::max(3, width + 2));
    }
    EXPECT_TRUE(drawn == every);
    RecordingCanvas canvas;
    d.Draw(canvas, hm_Normal, false);
    EXPECT_LE(canvas.CallsOf(TCanvasOp::Ellipse).size(), 12u * 9u + 1u);
  }
}

TEST_F(DrawCurves, HandleAndSegmentHitTest) {
  addCurve({5, 5, 5});
  style().Outline = co_Editing;
  rebuild();
  TDrawCurve& d = g.DrawList().Item(0);
  d.Handles = {{100, 100}, {140, 120}, {140, 200}, {180, 200}};
  struct Case {
    TPoint P;
    int32_t Kind, First, Second;
  } cases[] = {
      {{101, 99}, 1, 0, 1},    // on the first handle
      {{142, 122}, 1, 1, 1},   // on the second (2 px to the right and below)
      {{120, 110}, 2, 0, 1},   // on the line between the first two
      {{120, 114}, 0, 0, 0},   // 4 px below that line
      {{140, 160}, 0, 0, 0},   // between two handles in one column: no line to touch
      {{160, 200}, 2, 2, 3},
      {{300, 300}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    TCurveHandleHit hit;
    EXPECT_EQ(g.DrawList().HitTest(k.P, hit), k.Kind != 0) << k.P.X << "," << k.P.Y;
    EXPECT_EQ(hit.Kind, k.Kind);
    if (k.Kind == 0) continue;
    EXPECT_EQ(hit.Curve, &d.Curve());
    EXPECT_EQ(hit.First, k.First);
    EXPECT_EQ(hit.Second, k.Second);
  }
  TCurveHandleHit hit;
  ASSERT_TRUE(d.HitTestHandles({140, 120}, hit));
  EXPECT_EQ(hit.Handles, (std::array<TPoint, 3>{TPoint{100, 100}, {140, 120}, {140, 200}}));
  // A hit already found, or a thin pen: no hit.
  EXPECT_FALSE(d.HitTestHandles({100, 100}, hit));
  d.ThinPen = true;
  TCurveHandleHit none;
  EXPECT_FALSE(d.HitTestHandles({100, 100}, none));
}

TEST_F(DrawCurves, MappedOncePerRebuildAndRenewedWhenSomethingChanged) {
  TCurveDataGraph* c = addCurve({2, 3, 4, 5});
  rebuild();
  // Repaints stroke the prepared trace as it is: a mark put into it stays.
  g.DrawList().Item(0).Points.push_back({-7, -7});
  (void)g.grab();
  (void)g.grab();
  EXPECT_EQ(g.DrawList().Item(0).Points.back(), (TPoint{-7, -7}));
  // A new range, a new size or another curve renews it before the next paint.
  g.SetZLRange({0, 20});
  (void)g.grab();
  EXPECT_NE(g.DrawList().Item(0).Points.back(), (TPoint{-7, -7}));
  g.DrawList().Item(0).Points.push_back({-7, -7});
  g.resize(400, 300);
  QCoreApplication::sendPostedEvents();
  (void)g.grab();
  EXPECT_NE(g.DrawList().Item(0).Points.back(), (TPoint{-7, -7}));
  addCurve({1, 1});
  (void)g.grab();
  EXPECT_EQ(g.DrawList().Count(), 2);
  // Thin pens follow the dimming setting at the next paint.
  EXPECT_FALSE(g.DrawList().Item(0).ThinPen);
  style().DimUnselected = true;
  (void)g.grab();
  EXPECT_TRUE(g.DrawList().Item(0).ThinPen);
  // A deleted curve leaves no trace behind.
  g.DeleteCurve(c, true);
  EXPECT_EQ(g.DrawList().Count(), 1);
  (void)g.grab();
  EXPECT_EQ(g.DrawList().Count(), 1);
}

TEST_F(DrawCurves, DetachedRightAxisMapsOverItsHalf) {
  TCurveDataGraph* r = g.NewCurveZR(3, false, "r", false);
  for (int32_t i = 0; i < 3; ++i) r->AddPoint(double(i), 10.0, 0.0);
  r->UpdateXRange();
  g.SetZRBodeType(bt_Real);
  g.SetZRAxisType(st_Linear);
  g.SetZRRange({0, 10});
  for (const int32_t mode : {0, 2, 3}) {
    g.Layout().General.RightOrdinateMode = mode;
    rebuild({0, 2}, {0, 10});
    ASSERT_EQ(g.DrawList().Count(), 1);
    const int32_t mid = (plot().Top + plot().Bottom) / 2;
    const int32_t want = mode == 2 ? mid : plot().Top;  // value 10 is the top of the mapped span
    EXPECT_EQ(g.DrawList().Item(0).Points[0].Y, want) << mode;
  }
}

TEST_F(DrawCurves, RenderedOutlinesShowOnThePlot) {
  // A response with a dip through zero, drawn in each outline; saved for a look when asked.
  std::vector<double> v;
  for (int32_t i = 0; i <= 40; ++i) v.push_back(6.0 * std::sin(i * 0.25) + (i == 20 ? -9.0 : 0.0));
  TCurveDataGraph* c = addCurve(v, "response");
  TCurveDataGraph* other = addCurve(std::vector<double>(41, 3.0), "flat");
  style().ShowSymbols = true;
  style().SymbolDensity = 1;
  style().LineWidth = 2;
  style().Colors[size_t(c->Pen.Number % 12)].Symbol = 2;
  legend.selected = {c};
  for (const int32_t outline : {co_Curve, co_Spikes, co_Bars, co_Editing}) {
    style().Outline = outline;
    rebuild({-1, 41}, {-12, 12});
    const QImage img = g.grab().toImage();
    if (const char* dir = std::getenv("KELO_RENDER_DIR"))
      img.save(QString(dir) + QString("/curves_outline_%1.png").arg(outline));
    // The selected curve's colour is found at its sample at x = 10.
    const TPoint p{MapValueToX(st_Linear, {-1, 41}, plot(), 10.0, 0),
                   MapValueToY(st_Linear, {-12, 12}, plot(), v[10], 0)};
    bool seen = false;
    // (within the handle ring of the editing outline)
    for (int32_t dx = -5; dx <= 5; ++dx)
      for (int32_t dy = -5; dy <= 5; ++dy) {
        const QRgb px = img.pixel(p.X + dx, p.Y + dy);
        seen = seen || RGBColor(uint8_t(qRed(px)), uint8_t(qGreen(px)), uint8_t(qBlue(px))) == colourOf(c);
      }
    EXPECT_TRUE(seen) << outline;
  }
  (void)other;
}

TEST_F(DrawCurves, ContinuousPhaseCurvesFollowThePointerAndTakeNoHandles) {
  // Magnitude 1 turning 360 degrees between neighbouring samples, shown as the real part.
  TCurveDataGraph* c = g.NewCurveZL(3, true, "turning", false);
  c->SetContinuousPhase(true);
  for (int32_t i = 0; i < 3; ++i) c->AddPoint(double(i), 1.0, 360.0 * i);
  c->UpdateXRange();
  style().Outline = co_Editing;
  rebuild({0, 2}, {-1, 1});
  ASSERT_EQ(g.DrawList().Count(), 1);
  EXPECT_FALSE(g.DrawList().Item(0).WithHandles);
  style().Outline = co_Curve;
  g.RebuildBuffer();
  const TDrawCurve& d = g.DrawList().Item(0);
  EXPECT_EQ(d.Points.size(), 17u);  // 8 steps per interval and the end
  // Half way between the samples the real part is -1: the bottom edge.
  EXPECT_EQ(std::count_if(d.Points.begin(), d.Points.end(), [&](const TPoint& p) { return p.Y == plot().Bottom; }), 2);
}
