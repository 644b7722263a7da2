// The window's repaint is composed off-screen (traces kept while they do not
// change) and must show the same pixels as drawing everything through one
// painter on an image of the window's size. The tests run again on a scaled
// screen (QT_SCALE_FACTOR 2 and 1.5): there the window has more device pixels
// than pixels, and the reference is the painter on an image of that ratio.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QtGlobal>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/ui/canvas.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/marker_items.h"
#include "graph_curves/control/draw_curve.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/control/tests/selection_stub.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Counts how often the traces are stroked.
class CountingGraph : public TQGraph_Curves {
 public:
  int32_t strokes = 0;
  bool wholeBackground = false;  // the background filled under the plot too
  void DrawCurves(GraphCanvas& Canvas) override {
    ++strokes;
    TQGraph_Curves::DrawCurves(Canvas);
  }
  TRect OpaqueDataArea() const override {
    return wholeBackground ? TRect{0, 0, -1, -1} : TQGraph_Curves::OpaqueDataArea();
  }
};

class ScreenRepaint : public ::testing::Test {
 protected:
  void SetUp() override {
    g.SetPpi(96);
    g.Layout().Fonts.DynGraph = false;
    g.resize(520, 340);
    g.SetXScaleType(st_LogPos);
    g.SetZLBodeType(bt_Real);
    g.SetZLAxisType(st_Linear);
    g.SetLegendListbox(&legend);
    // A long noisy response (its wide trace is kept as pixels) and a short smooth one.
    long_ = g.NewCurveZL(20000, false, "long", false);
    for (int32_t i = 0; i < 20000; ++i) {
      const double f = 20.0 * std::pow(1000.0, i / 19999.0);
      long_->AddPoint(f, 8.0 * std::sin(std::log(f) * 3.0) + 2.0 * std::sin(i * 0.7), 0.0);
    }
    long_->UpdateXRange();
    short_ = g.NewCurveZL(61, false, "short", false);
    for (int32_t i = 0; i <= 60; ++i) short_->AddPoint(20.0 * std::pow(10.0, i / 20.0), -5.0 + i * 0.2, 0.0);
    short_->UpdateXRange();
    g.SetXRange({20, 20000});
    g.SetZLRange({-15, 15});
    g.RebuildBuffer();
    // A scaled screen must show in the window, or the runs on one test nothing new.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
      EXPECT_DOUBLE_EQ(ratio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
  }
  void TearDown() override {
    g.SetLegendListbox(nullptr);
    SetXAxisFactory({});
  }

  qreal ratio() const { return g.devicePixelRatioF(); }
  // The device pixel at the centre of window pixel P.
  QRgb shownAt(const QImage& Shown, TPoint P) {
    return Shown.pixel(int(std::floor((P.X + 0.5) * ratio())), int(std::floor((P.Y + 0.5) * ratio())));
  }
  // Everything drawn through one painter on an image: the window's paint
  // before it was composed off-screen.
  QImage throughPainter() {
    QImage img(g.size() * ratio(), QImage::Format_RGB32);
    img.setDevicePixelRatio(ratio());
    {
      QPainter p(&img);
      GraphCanvas canvas(p);
      canvas.SetPpi(g.Ppi());
      canvas.SetPixelSource(&g.Bitmap());
      g.PaintAll(canvas, false, false);
    }
    img.setDevicePixelRatio(1.0);
    return img;
  }
  QImage repaint(const QRect& R = QRect()) {
    return (R.isNull() ? g.grab() : g.grab(R)).toImage().convertToFormat(QImage::Format_RGB32);
  }
  static int32_t differing(const QImage& A, const QImage& B) {
    if (A.size() != B.size()) return -1;
    int32_t n = 0;
    for (int y = 0; y < A.height(); ++y)
      for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) != B.pixel(x, y);
    return n;
  }
  int32_t xPixel(double X) {
    int32_t p = 0;
    EXPECT_TRUE(g.XToPixel(X, p));
    return p;
  }
  void select(TCurveDataGraph* C, bool On) {
    if (On)
      legend.selected.insert(C);
    else
      legend.selected.erase(C);
    g.SelectionChanged();
  }

  kelo::testing::AppFirst app;
  kelo::testing::SelectionStub legend;
  CountingGraph g;
  TCurveDataGraph* long_ = nullptr;
  TCurveDataGraph* short_ = nullptr;
};

}  // namespace

TEST_F(ScreenRepaint, SamePixelsAsThePainterAndTracesStrokedOnlyWhenTheyChange) {
  TGraphMarkerLine* line = g.CreateMarker(mtc_Line, TMarkerPosRec{200.0, 0.0});
  line->UpdatePixels();
  // The cross picks its colour from the pixel under it: the bitmap's, not the trace's.
  auto* cross = static_cast<TGraphMarkerCross*>(g.CreateMarker(mtc_Cross, TMarkerPosRec{1000.0, 0.0}));
  cross->UpdatePixels();
  // Its probe pixel (two left of and two below its centre) lies on the long trace.
  TPoint probe{};
  for (int32_t i = 0; i < g.DrawList().Count(); ++i)
    if (&g.DrawList().Item(i).Curve() == long_) probe = g.DrawList().Item(i).Points[1000];
  cross->CX = probe.X + 2;
  cross->CY = probe.Y - 2;
  EXPECT_NE(shownAt(repaint(), probe), g.Bitmap().pixel(probe.X, probe.Y));
  struct Step {
    std::string Name;
    std::function<void()> Change;
    bool Restroked;
  } steps[] = {
      {"again", [] {}, false},
      {"curve selected", [&] { select(long_, true); }, true},
      {"cursor moved", [&] { line->SetPosition(TMarkerPosRec{2000.0, 0.0}); }, false},
      {"zoom rectangle",
       [&] {
         g.MouseIsDown = true;
         g.MouseMode = TQGraph_Marker::mm_RubberBand;
         g.DragRect = TRect{xPixel(100), g.Areas().Plot.Top + 20, xPixel(3000), g.Areas().Plot.Bottom - 30};
       },
       false},
      {"rectangle released", [&] { g.MouseIsDown = false; }, false},
      {"colour changed without a rebuild",
       [&] { g.Layout().Curves.Colors[size_t(long_->Pen.Number % 12)].Color.Hue += 80; }, true},
      {"second curve selected", [&] { select(short_, true); }, true},
      {"x range rebuilt", [&] {
         g.SetXRange({50, 5000});
         g.RebuildBuffer();
       }, true},
      {"all deselected", [&] {
         legend.selected.clear();
         g.SelectionChanged();
       }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Change();
    const int32_t before = g.strokes;
    const QImage shown = repaint();
    EXPECT_EQ(g.strokes - before, s.Restroked ? 1 : 0);
    EXPECT_EQ(differing(shown, throughPainter()), 0);
  }
}

TEST_F(ScreenRepaint, PartOfTheWindowRepaintedShowsTheOverlaysOfNow) {
  select(long_, true);
  TGraphMarkerLine* line = g.CreateMarker(mtc_Line, TMarkerPosRec{200.0, 0.0});
  line->UpdatePixels();
  repaint();
  // The cursor moves; only the strip it leaves and the one it enters are repainted.
  for (double x : {500.0, 5000.0}) {
    SCOPED_TRACE(x);
    const int32_t from = xPixel(x < 1000 ? 200.0 : 500.0);
    line->SetPosition(TMarkerPosRec{x, 0.0});
    const int32_t to = xPixel(x);
    for (int32_t at : {from, to}) {
      // On a multiple of 4 pixels the strip starts on a whole device pixel at ratios 1.25, 1.5 and 2.
      const int32_t left = (at - 6) / 4 * 4;
      const QRect strip(left, 0, 16, g.height());
      const QImage part = repaint(strip);
      const QRect device(QPoint(int(std::lround(left * ratio())), 0), part.size());
      EXPECT_EQ(differing(part, throughPainter().copy(device)), 0);
    }
  }
  EXPECT_EQ(differing(repaint(), throughPainter()), 0);
}

// While a resize waits for its rebuild, a repaint strokes no trace: the window
// shows the picture it has at its place and the background beyond it; the
// rebuild then strokes them, and the repaint shows the new size as the painter
// draws it.
TEST_F(ScreenRepaint, ResizeWaitingForItsRebuildShowsThePictureItHas) {
  select(long_, true);
  const QImage before = repaint();
  const QSize old = g.size();
  // A window grown and (in a second step) shrunk while the rebuilds wait.
  for (const QSize s : {QSize(old.width() + 140, old.height() + 60), QSize(old.width() - 120, old.height() - 50)}) {
    SCOPED_TRACE(s.width());
    g.resize(s);
    const int32_t strokes = g.strokes;
    const QImage shown = repaint();
    EXPECT_EQ(g.strokes, strokes);
    ASSERT_EQ(shown.size(), s * ratio());
    const QRect kept = QRect(QPoint(0, 0), before.size()) & shown.rect();
    EXPECT_EQ(differing(shown.copy(kept), before.copy(kept)), 0);
    const QRgb back = ToQColor(g.GetAreaPaint(0).Colour).rgb();
    for (const QPoint p : {QPoint(shown.width() - 1, shown.height() - 1), QPoint(shown.width() - 1, 0)}) {
      if (!kept.contains(p)) {
        EXPECT_EQ(shown.pixel(p), back);
      }
    }
  }
  QCoreApplication::sendPostedEvents(&g);  // the rebuild, which composes the traces
  EXPECT_EQ(g.Bitmap().size(), g.size());
  // The repaint after it strokes nothing either: it only blits.
  const int32_t strokes = g.strokes;
  const QImage shown = repaint();
  EXPECT_EQ(g.strokes, strokes);
  EXPECT_EQ(differing(shown, throughPainter()), 0);
}

// The rebuild leaves the background out where the plot is filled opaque: the
// bitmap must be the one a fill of the whole background first gives, with the
// plot coloured and not. The kept bitmap holds other colours from a rebuild
// before, so a pixel left unpainted shows.
TEST_F(ScreenRepaint, BackgroundLeftOutUnderThePlotChangesNoPixel) {
  auto& areas = g.Layout().General.Areas;
  const auto back = areas[0], plot = areas[1];
  for (bool plotPainted : {true, false}) {
    SCOPED_TRACE(plotPainted);
    areas[1].PaintType = plotPainted ? 0 : 1;
    g.wholeBackground = true;
    g.RebuildBuffer();
    const QImage whole = g.Bitmap().copy();
    g.wholeBackground = false;
    areas[0].Color = THSLColor{0, 240, 120}, areas[1].Color = THSLColor{160, 240, 120};  // red, blue
    g.RebuildBuffer();
    areas[0] = back, areas[1].Color = plot.Color;
    g.RebuildBuffer();
    EXPECT_EQ(g.OpaqueDataArea().Right >= 0, plotPainted);
    EXPECT_EQ(differing(g.Bitmap(), whole), 0);
  }
}

// A repaint after a rebuild takes the new bitmap's pixels over for its traces
// image; the bitmap is painted again when it is asked for. Redraws after
// background changes (colours of a style, grid lines, the x range) must show
// what the painter draws, the bitmap asked for afterwards must be the one
// rendered, and the traces are still stroked once per change.
TEST_F(ScreenRepaint, RedrawAfterBackgroundChangesShowsThePainterPictureAndKeepsTheBitmap) {
  auto& general = g.Layout().General;
  auto* cross = static_cast<TGraphMarkerCross*>(g.CreateMarker(mtc_Cross, TMarkerPosRec{1000.0, 0.0}));
  cross->UpdatePixels();
  struct Step {
    std::string Name;
    std::function<void()> Change;
    bool Rebuilt;
  } steps[] = {
      {"style colours", [&] {
         general.Areas[0].Color = THSLColor{40, 200, 200};
         general.Areas[1].Color = THSLColor{120, 100, 220};
       }, true},
      {"curve selected", [&] { select(long_, true); }, false},
      {"grid lines", [&] {
         general.GridLines[0].Color = THSLColor{0, 240, 120};
         general.GridLines[1].Color = THSLColor{80, 240, 100};
       }, true},
      {"cursor moved", [&] { cross->CX += 7; }, false},
      {"x range", [&] { g.SetXRange({40, 8000}); }, true},
      {"plot left unpainted", [&] { general.Areas[1].PaintType = 1; }, true},
      {"second curve selected", [&] { select(short_, true); }, false},
      {"same again", [] {}, true},
  };
  repaint();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Change();
    if (s.Rebuilt) g.RebuildBuffer();
    const QImage rendered = g.Bitmap().copy();
    const int32_t before = g.strokes;
    const QImage shown = repaint();
    EXPECT_EQ(g.strokes - before, s.Name == "cursor moved" ? 0 : 1);
    EXPECT_EQ(differing(g.Bitmap(), rendered), 0);
    EXPECT_EQ(differing(shown, throughPainter()), 0);
    // Shown again without a change: only blitted.
    const int32_t again = g.strokes;
    EXPECT_EQ(differing(repaint(), shown), 0);
    EXPECT_EQ(g.strokes, again);
  }
}

// Frames of more than 2 MiB take their images from large pages, freed ones kept
// for the next frames: through resizes larger and smaller every repaint shows
// the painter's picture, and a copy of an old bitmap that is still held keeps
// its pixels (its memory goes to no new frame while it is held).
TEST_F(ScreenRepaint, LargeFramesThroughResizesShowThePainterPicture) {
  select(long_, true);
  std::vector<std::pair<QImage, QImage>> held;  // a shared copy of a bitmap and a deep one
  for (const QSize s : {QSize(1500, 420), QSize(1980, 480), QSize(1300, 440), QSize(1980, 480), QSize(600, 300)}) {
    SCOPED_TRACE(s.width());
    g.resize(s);
    repaint();                               // the resize arrives; its rebuild waits
    QCoreApplication::sendPostedEvents(&g);  // the rebuild
    ASSERT_EQ(g.Bitmap().size(), s);
    EXPECT_EQ(differing(repaint(), throughPainter()), 0);
    g.SetZLRange({-15.0 - s.width() / 200.0, 15});  // a data change: rebuilt and repainted
    g.RebuildBuffer();
    EXPECT_EQ(differing(repaint(), throughPainter()), 0);
    held.emplace_back(g.Bitmap(), g.Bitmap().copy());
  }
  for (const auto& [shared, deep] : held) EXPECT_EQ(differing(shared, deep), 0);
}

// Many long curves are mapped on a few threads, and their wide traces' pen
// masks built on them too (at ratio 1 as well): after rebuilds by resizes the
// window shows the painter's picture, and each trace holds the points it has
// when mapped alone.
TEST_F(ScreenRepaint, ManyLongCurvesMappedAndMaskedOnThreadsShowThePainterPicture) {
  constexpr int32_t kCurves = 23, kPoints = 10000;  // with the long one: more than 200000 points
  auto fill = [](TCurveDataGraph* C, int32_t K) {
    for (int32_t i = 0; i < kPoints; ++i) {
      const double f = 20.0 * std::pow(1000.0, i / double(kPoints - 1));
      C->AddPoint(f, 6.0 * std::sin(std::log(f) * (2.0 + 0.1 * K)) + 1.5 * std::sin(i * 0.7 + K) - 4.0 + 0.4 * K, 0.0);
    }
    C->UpdateXRange();
  };
  std::vector<TCurveDataGraph*> added;
  for (int32_t k = 0; k < kCurves; ++k) {
    added.push_back(g.NewCurveZL(kPoints, false, "c" + std::to_string(k), false));
    fill(added.back(), k);
  }
  for (int32_t k = 0; k < kCurves; k += 3) select(added[size_t(k)], true);
  // The same graph with two of the curves alone: mapped on this thread.
  CountingGraph few;
  few.SetPpi(96);
  few.Layout().Fonts.DynGraph = false;
  few.SetXScaleType(st_LogPos);
  few.SetZLBodeType(bt_Real);
  few.SetZLAxisType(st_Linear);
  fill(few.NewCurveZL(kPoints, false, "c0", false), 0);
  fill(few.NewCurveZL(kPoints, false, "c1", false), 1);
  few.SetXRange({20, 20000});
  few.SetZLRange({-15, 15});
  for (const QSize s : {QSize(1500, 420), QSize(1700, 460), QSize(900, 380)}) {
    SCOPED_TRACE(s.width());
    g.resize(s);
    repaint();                               // the resize arrives; its rebuild waits
    QCoreApplication::sendPostedEvents(&g);  // the rebuild
    ASSERT_EQ(g.Bitmap().size(), s);
    EXPECT_EQ(differing(repaint(), throughPainter()), 0);
    few.resize(s);
    few.RebuildBuffer();
    ASSERT_EQ(few.DrawList().Count(), 2);
    for (int32_t k = 0; k < 2; ++k) {
      const TDrawCurve* mine = nullptr;
      for (int32_t i = 0; i < g.DrawList().Count(); ++i)
        if (&g.DrawList().Item(i).Curve() == added[size_t(k)]) mine = &g.DrawList().Item(i);
      ASSERT_NE(mine, nullptr);
      EXPECT_EQ(mine->Points, few.DrawList().Item(k).Points) << k;
    }
  }
}
