// Mouse and keyboard on an off-screen curves graph: selection, zooming,
// double clicks, arrow-key moves and the marker read-out.
#include <QTest>
#include <gtest/gtest.h>

#include <QDialog>
#include <cmath>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/ui/dialogs.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_messages.h"
#include "graph/marker/proc_win.h"
#include "graph_curves/control/draw_curve.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Records the graph messages posted to a graph as they are delivered.
class MessageSpy : public QObject {
 public:
  // Each entry pairs a message number with its WParam and LParam, in order of delivery. Tests
  // clear the list before a new gesture so that its size counts that gesture's messages alone.
  std::vector<std::pair<uint32_t, std::pair<int64_t, int64_t>>> seen;
  bool eventFilter(QObject*, QEvent* E) override {
    // The event type doubles as the message number. The range test has to come before the
    // static_cast, because ordinary Qt events also pass through here and are not
    // TGraphMessageEvent objects. Rebuild messages are left out so that they cannot disturb the
    // counts.
    const auto t = static_cast<uint32_t>(E->type());
    if (t >= 0x8800 && t <= 0x88FF && t != wm_GraphRebuild) {
      auto* m = static_cast<TGraphMessageEvent*>(E);
      seen.push_back({m->Msg, {m->WParam, m->LParam}});
    }
    // Returning false lets the event travel on, so the graph still handles what the spy has
    // recorded.
    return false;
  }
};

// Fixture for mouse and key tests on a graph that is never shown. The helpers turn axis values
// into widget pixels, and the gestures are delivered synchronously, so a test can check the state
// between press, move and release.
class CurvesInteraction : public ::testing::Test {
 protected:
  // The application object has to exist before a test creates its first widget, which is why it is
  // requested here and not in makeGraph.
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
  // The axis factory is shared beyond one fixture object, so an empty one is put back and nothing
  // carries over to the next test.
  void TearDown() override { SetXAxisFactory({}); }

  // A 480 x 320 graph with a frequency response 20 Hz .. 20 kHz on the left axis.
  static std::unique_ptr<TQGraph_Curves> makeGraph(int32_t XScale = st_LogPos) {
    // The size and the resolution are fixed because the tests work in pixels. The buffer is
    // rebuilt before returning, so plot areas and axis conversions can be used at once without
    // running the event loop.
    auto g = std::make_unique<TQGraph_Curves>();
    g->SetPpi(96);
    g->Layout().Fonts.DynGraph = false;
    g->resize(480, 320);
    g->SetXScaleType(XScale);
    g->SetZLBodeType(bt_LeveldB);
    TCurveDataGraph* c = g->NewCurveZL(61, true, "response", false);
    for (int32_t i = 0; i <= 60; ++i) {
      // Twenty points per decade: i = 0 gives 20 Hz, i = 20 gives 200 Hz and i = 60 gives 20 kHz.
      // The value f²/(f² + 3600) is 0.1 at 20 Hz, which is -20 dB, and approaches 1 at high
      // frequencies.
      const double f = 20.0 * std::pow(10.0, i / 20.0);
      c->AddPoint(f, f * f / (f * f + 3600.0), 0.0);
    }
    c->UpdateXRange();
    g->Refresh(1 | 4);
    g->RebuildBuffer();
    return g;
  }
  // A failed conversion marks the test as failed but does not stop it; the caller then goes on
  // with whatever p holds.
  static int32_t px(TQGraph_Curves& G, double X) {
    int32_t p = 0;
    EXPECT_TRUE(G.XToPixel(X, p));
    return p;
  }
  static int32_t midY(TQGraph_Curves& G) { return (G.Areas().Plot.Top + G.Areas().Plot.Bottom) / 2; }
  // UpdatePixels is called here because callers read X1 straight away to aim the mouse. New
  // markers go to the front of G.Markers, and the graph's list holds them, so callers must not
  // delete the returned pointer.
  static TGraphMarkerLine* addMarker(TQGraph_Curves& G, double X) {
    TGraphMarkerLine* m = G.CreateMarker(mtc_Line, TMarkerPosRec{X, 0.0});
    m->UpdatePixels();
    return m;
  }
  static void press(TQGraph_Curves& G, int32_t X, int32_t Y, Qt::KeyboardModifiers M = {}) {
    QTest::mousePress(&G, Qt::LeftButton, M, QPoint(X, Y));
  }
  // The event is built by hand so that it can carry modifiers and report the left button as held.
  // The button argument itself is NoButton, since no button changes its state during a move.
  static void move(TQGraph_Curves& G, int32_t X, int32_t Y, Qt::KeyboardModifiers M = {}) {
    QMouseEvent e(QEvent::MouseMove, QPointF(X, Y), G.mapToGlobal(QPointF(X, Y)), Qt::NoButton, Qt::LeftButton, M);
    QApplication::sendEvent(&G, &e);
  }
  static void release(TQGraph_Curves& G, int32_t X, int32_t Y, Qt::KeyboardModifiers M = {}) {
    QTest::mouseRelease(&G, Qt::LeftButton, M, QPoint(X, Y));
  }
  // The flags follow the list order, newest marker first. With a created before b, the result
  // reads {b, a}.
  static std::vector<bool> selection(TQGraph_Curves& G) {
    std::vector<bool> s;
    for (TGraphMarkerLine* m : G.Markers) s.push_back(m->Selected());
    return s;
  }
};

}  // namespace

TEST_F(CurvesInteraction, ClickSelectionRules) {
  auto g = makeGraph();
  TGraphMarkerLine* a = addMarker(*g, 100.0);
  TGraphMarkerLine* b = addMarker(*g, 1000.0);  // now first in the list
  const int32_t y = midY(*g);
  // A click selects one marker alone.
  QTest::mouseClick(g.get(), Qt::LeftButton, {}, QPoint(a->X1, y));
  // In list order this is b unselected, a selected.
  EXPECT_EQ(selection(*g), (std::vector<bool>{false, true}));
  // Ctrl adds the other one; a Ctrl-click on a selected marker deselects it at the release.
  QTest::mouseClick(g.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(b->X1, y));
  EXPECT_EQ(selection(*g), (std::vector<bool>{true, true}));
  QTest::mouseClick(g.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(a->X1, y));
  // The earlier click on a had selected it, so this second Ctrl-click removes a and leaves b, the
  // first entry, selected.
  EXPECT_EQ(selection(*g), (std::vector<bool>{true, false}));
  // A plain click on empty space deselects everything at the release.
  const int32_t empty = (a->X1 + b->X1) / 2;
  // The point lies midway in pixels between both markers, which on the logarithmic axis is near
  // 316 Hz, far enough from either line to hit neither. The selection is checked before the
  // release as well, because it must survive the press.
  press(*g, empty, y);
  EXPECT_TRUE(b->Selected());
  release(*g, empty, y);
  EXPECT_EQ(selection(*g), (std::vector<bool>{false, false}));
  EXPECT_EQ(g->MouseMode, TQGraph_Marker::mm_Idle);
}

TEST_F(CurvesInteraction, CtrlClickOnEmptySpaceKeepsTheSelection) {
  auto g = makeGraph();
  TGraphMarkerLine* a = addMarker(*g, 100.0);
  a->SetActive(true);
  const int32_t y = midY(*g);
  // Forty pixels beside the marker is empty plot, so the same gesture without Ctrl would deselect
  // it.
  press(*g, a->X1 + 40, y, Qt::ControlModifier);
  release(*g, a->X1 + 40, y, Qt::ControlModifier);
  EXPECT_TRUE(a->Selected());
}

TEST_F(CurvesInteraction, DraggingAMarkerMovesItAndOutOfThePlotDeletesIt) {
  auto g = makeGraph(st_Linear);
  // A round linear range makes the expected positions easy to read. The plot is narrower than 480
  // pixels, so one pixel spans more than 2 units; the tolerance of 5 used below absorbs that
  // rounding.
  g->SetXRange(TRange{0.0, 1000.0});
  g->RebuildBuffer();
  TGraphMarkerLine* a = addMarker(*g, 200.0);
  const int32_t y = midY(*g);
  press(*g, a->X1, y);
  move(*g, px(*g, 500.0), y, Qt::ShiftModifier);  // no snapping
  release(*g, px(*g, 500.0), y);
  // This has to be an ASSERT: if the drag had removed the marker, the checks that follow would
  // read through a dangling pointer.
  ASSERT_EQ(g->Markers.Count(), 1);
  EXPECT_NEAR(a->First, 500.0, 5.0);
  EXPECT_TRUE(a->Selected());
  EXPECT_TRUE(g->IsModified());
  press(*g, a->X1, y);
  // The drop point is 30 pixels right of the plot. After the release the marker is gone from the
  // list, so a must not be used any more.
  move(*g, g->Areas().Plot.Right + 30, y);
  release(*g, g->Areas().Plot.Right + 30, y);
  EXPECT_EQ(g->Markers.Count(), 0);
}

TEST_F(CurvesInteraction, PressInTheLineZoneCreatesAMarkerThatFollowsThePointer) {
  auto g = makeGraph(st_Linear);
  g->SetXRange(TRange{0.0, 1000.0});
  g->RebuildBuffer();
  TGraphMarkerLine* old = addMarker(*g, 100.0);
  old->SetActive(true);
  const TRect zone = g->GetLineZoneRect(false);
  press(*g, (zone.Left + zone.Right) / 2, (zone.Top + zone.Bottom) / 2);
  // Stops the test before Markers[0] is taken for the new marker, which would be the old one if
  // none had been created.
  ASSERT_EQ(g->Markers.Count(), 2);
  TGraphMarkerLine* made = g->Markers[0];
  // The pointer leaves the line zone for the middle of the plot, with the button still down from
  // the press that created the marker, so creating and dragging are one gesture.
  move(*g, px(*g, 700.0), midY(*g), Qt::ShiftModifier);
  release(*g, px(*g, 700.0), midY(*g));
  EXPECT_NEAR(made->First, 700.0, 5.0);
  // The order is made, old: the new marker takes the selection away from the old one.
  EXPECT_EQ(selection(*g), (std::vector<bool>{true, false}));
}

TEST_F(CurvesInteraction, DraggingAlongTheAxisStripsZooms) {
  auto g = makeGraph();
  const TRect plot = g->Areas().Plot;
  const int32_t stripY = plot.Bottom + 3;
  const TRange before = g->GetXRange();
  // Spans of 5 pixels or less change nothing.
  press(*g, px(*g, 100.0), stripY);
  // Exactly 5 pixels, the longest span that still has to be ignored.
  move(*g, px(*g, 100.0) + 5, stripY);
  release(*g, px(*g, 100.0) + 5, stripY);
  EXPECT_EQ(g->GetXRange(), before);
  // 100 Hz .. 1 kHz: the range snaps outwards to the grid lines around the span.
  press(*g, px(*g, 100.0), stripY);
  move(*g, px(*g, 1000.0), stripY);
  // With the environment variable set, a picture is saved while the button is still down, so that
  // it shows the span being dragged. The checks do not depend on it.
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) g->grab().save(QString(dir) + "/curves_zoom_span.png");
  release(*g, px(*g, 1000.0), stripY);
  const TRange x = g->GetXRange();
  // The limits are loose on purpose. A pixel seldom stands for exactly 100 Hz or 1 kHz, so
  // snapping outwards may end on a neighbouring grid line; the test rules out a range that cuts
  // into the span or goes far beyond it.
  EXPECT_LE(x.Min, 100.5);
  EXPECT_GT(x.Min, 50.0);
  EXPECT_GE(x.Max, 995.0);
  EXPECT_LT(x.Max, 2000.0);
  EXPECT_TRUE(g->IsModified());
  // The left value axis zooms by dragging downwards beside the plot.
  const TRange z = g->GetZLRange();
  const int32_t stripX = plot.Left - 3;
  press(*g, stripX, plot.Top + 5);
  move(*g, stripX, (plot.Top + plot.Bottom) / 2);
  release(*g, stripX, (plot.Top + plot.Bottom) / 2);
  const TRange z2 = g->GetZLRange();
  // The shorter span proves the zoom; the exact limits depend on the grid and are not checked.
  EXPECT_LT(z2.Max - z2.Min, z.Max - z.Min);
  EXPECT_GE(z2.Max, z2.Min);
  // The right axis has no curves: its strip is no zoom strip.
  press(*g, plot.Right + 3, plot.Top + 5);
  EXPECT_NE(g->MouseMode, TQGraph_Marker::mm_AxisZoom);
  release(*g, plot.Right + 3, plot.Top + 5);
}

TEST_F(CurvesInteraction, ZoomRangesOfTheAxes) {
  auto g = makeGraph();
  // The flag is cleared first so that a set flag below can come from ApplyZoomRange alone.
  g->ClearModified();
  // No right-axis curves: the range stays, the graph is still marked modified.
  const TRange r = g->GetZRRange();
  // The last argument picks the axis: 0 is the x axis and 3 the right value axis, the same numbers
  // the double-click messages carry.
  g->ApplyZoomRange(TRange{-10.0, 10.0}, false, 3);
  EXPECT_EQ(g->GetZRRange(), r);
  EXPECT_TRUE(g->IsModified());
  // Reversed ranges are ignored.
  const TRange x = g->GetXRange();
  g->ApplyZoomRange(TRange{500.0, 100.0}, false, 0);
  EXPECT_EQ(g->GetXRange(), x);
  // The limits are taken over exactly, unlike those of a mouse drag, which snaps to grid lines.
  g->ApplyZoomRange(TRange{100.0, 500.0}, false, 0);
  EXPECT_EQ(g->GetXRange(), (TRange{100.0, 500.0}));
}

TEST_F(CurvesInteraction, DoubleClicksPostTheirMessages) {
  auto g = makeGraph();
  MessageSpy spy;
  g->installEventFilter(&spy);
  const TRect plot = g->Areas().Plot;
  // w and l are the expected WParam and LParam. For wm_GraphDialog w is the axis (0 for x, 2 for
  // left, 3 for right) and l is 1 when Ctrl was held.
  struct Case {
    TPoint at;
    Qt::KeyboardModifiers mods;
    uint32_t msg;
    int64_t w, l;
  };
  const int32_t cx = (plot.Left + plot.Right) / 2;
  const Case cases[] = {
      {{cx + 20, plot.Top + 10}, {}, wm_GraphDialog, 3, 0},                       // right half of the plot
      {{plot.Left + 10, plot.Top + 10}, Qt::ControlModifier, wm_GraphDialog, 2, 1},  // left half, Ctrl
      {{cx, plot.Bottom - 3}, {}, wm_GraphDialog, 0, 0},                          // lowest quarter: x axis
      {{cx, plot.Bottom + 3}, {}, wm_GraphAxisReset, 0, 0},                       // x-axis strip
  };
  for (const Case& c : cases) {
    spy.seen.clear();
    QTest::mouseDClick(g.get(), Qt::LeftButton, c.mods, QPoint(c.at.X, c.at.Y));
    // The graph posts its messages instead of sending them, so the spy sees nothing until the
    // queue is flushed here.
    QCoreApplication::sendPostedEvents(g.get());
    ASSERT_EQ(spy.seen.size(), 1u) << c.at.X << "," << c.at.Y;
    EXPECT_EQ(spy.seen[0].first, c.msg);
    EXPECT_EQ(spy.seen[0].second, std::make_pair(c.w, c.l));
  }
  // A double click on a marker opens its dialog and posts nothing.
  TGraphMarkerLine* m = addMarker(*g, 300.0);
  spy.seen.clear();
  std::vector<std::string> dialogs;
  // The runner stands in for the modal loop, which would otherwise block the test waiting for a
  // user. It notes which dialog was asked for and answers as if it had been cancelled.
  SetModalRunner([&](QDialog& D) {
    dialogs.push_back(D.objectName().toStdString());
    return int(QDialog::Rejected);
  });
  QTest::mouseDClick(g.get(), Qt::LeftButton, {}, QPoint(m->X1, midY(*g)));
  QCoreApplication::sendPostedEvents(g.get());
  // The runner holds a reference to the local list of names, so it has to be removed before the
  // test ends.
  SetModalRunner({});
  EXPECT_TRUE(spy.seen.empty());
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Form_MarkerGraph"}));
}

TEST_F(CurvesInteraction, AxisResetMessageUndoesTheZoom) {
  auto g = makeGraph();
  const TRange x = g->GetXRange();
  g->ApplyZoomRange(TRange{100.0, 1000.0}, false, 0);
  g->ClearModified();
  // Qt takes ownership of a posted event and deletes it after delivery, hence the plain new.
  QCoreApplication::postEvent(g.get(), new TGraphMessageEvent(wm_GraphAxisReset, 0, 0));
  QCoreApplication::sendPostedEvents(g.get());
  EXPECT_EQ(g->GetXRange(), x);
  EXPECT_TRUE(g->IsModified());
  // The left axis without range history stays, still marked modified.
  const TRange z = g->GetZLRange();
  g->ClearModified();
  QCoreApplication::postEvent(g.get(), new TGraphMessageEvent(wm_GraphAxisReset, 2, 0));
  QCoreApplication::sendPostedEvents(g.get());
  EXPECT_EQ(g->GetZLRange(), z);
  EXPECT_TRUE(g->IsModified());
}

TEST_F(CurvesInteraction, ArrowKeysMoveTheSelectedMarkers) {
  auto g = makeGraph(st_Linear);
  g->SetXRange(TRange{0.0, 1000.0});
  g->RebuildBuffer();
  // 203 lies off the grid on purpose: a snapping step then ends on a multiple and not merely at
  // 203 plus a step.
  TGraphMarkerLine* a = addMarker(*g, 203.0);
  a->SetActive(true);
  // Right snaps to the next multiple of the grid sub-step; Ctrl goes further.
  QTest::keyClick(g.get(), Qt::Key_Right);
  const double fine = a->First;
  EXPECT_GT(fine, 203.0);
  EXPECT_LT(fine, 260.0);
  QTest::keyClick(g.get(), Qt::Key_Right, Qt::ControlModifier);
  // The Ctrl step, measured from where the first one ended, must be longer than the first step
  // from 203.
  EXPECT_GT(a->First - fine, fine - 203.0);
  // Shift moves one pixel without snapping.
  const int32_t x0 = a->X1;
  QTest::keyClick(g.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(a->X1, x0 + 1);
  EXPECT_EQ(g->MouseMode, TQGraph_Marker::mm_Idle);  // the key release ended the series
  // Ctrl+End and Ctrl+Home go to the plot's edges; Home alone does nothing.
  QTest::keyClick(g.get(), Qt::Key_End, Qt::ControlModifier);
  // End is tried before Home so that the marker stands at the right edge when Home without Ctrl is
  // pressed; at the left edge that key could not be seen to do nothing.
  EXPECT_EQ(a->X1, g->Areas().Plot.Right);
  QTest::keyClick(g.get(), Qt::Key_Home);
  EXPECT_EQ(a->X1, g->Areas().Plot.Right);
  QTest::keyClick(g.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(a->X1, g->Areas().Plot.Left);
  EXPECT_TRUE(g->IsModified());
}

TEST_F(CurvesInteraction, TwoMarkersKeepTheirDistanceAndThreeDoNotMove) {
  auto g = makeGraph(st_Linear);
  g->SetXRange(TRange{0.0, 1000.0});
  g->RebuildBuffer();
  TGraphMarkerLine* a = addMarker(*g, 200.0);
  TGraphMarkerLine* b = addMarker(*g, 400.0);
  a->SetActive(true);
  b->SetActive(true);
  // The distance is compared in pixels and not in axis values, because the pixel columns are what
  // must stay rigid.
  const int32_t d = b->X1 - a->X1;
  QTest::keyClick(g.get(), Qt::Key_Right);
  EXPECT_GT(a->First, 200.0);
  EXPECT_EQ(b->X1 - a->X1, d);
  QTest::keyClick(g.get(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(b->X1 - a->X1, d);
  TGraphMarkerLine* c = addMarker(*g, 600.0);
  c->SetActive(true);
  // Exact comparison is right here: with three markers selected nothing may be written, not even a
  // rounded copy of the same position.
  const double before[] = {a->First, b->First, c->First};
  QTest::keyClick(g.get(), Qt::Key_Right);
  EXPECT_EQ(a->First, before[0]);
  EXPECT_EQ(b->First, before[1]);
  EXPECT_EQ(c->First, before[2]);
  // Escape deselects, Delete removes the selection.
  QTest::keyClick(g.get(), Qt::Key_Escape);
  EXPECT_EQ(g->CountSelectedMarkers(), 0);
  // Escape has cleared the selection, so c alone is selected again and Delete takes one of the
  // three markers. The pointer c is invalid afterwards.
  c->SetActive(true);
  QTest::keyClick(g.get(), Qt::Key_Delete);
  EXPECT_EQ(g->Markers.Count(), 2);
}

TEST_F(CurvesInteraction, MarkerReadoutTexts) {
  auto g = makeGraph(st_Linear);
  g->SetXRange(TRange{0.0, 2000.0});
  g->RebuildBuffer();
  // xs are the positions of the selected markers; the texts are matched as parts of the read-out,
  // so units after the numbers do not matter.
  struct Case {
    std::vector<double> xs;
    std::vector<std::string> contains, lacks;
  };
  // One marker gives x. Two give the distance and the ratio of the larger to the smaller, whatever
  // their order: 100 and 1000 yield dx=900 and rx=10. A marker at 0 leaves out the ratio, two at
  // the same place read as one, and three give no marker text.
  const Case cases[] = {
      {{100.0}, {"M:  x= 100"}, {"dx"}},
      {{1000.0, 100.0}, {"M:  dx=900", ", rx=10"}, {"x= "}},
      {{100.0, 1000.0}, {"M:  dx=900", ", rx=10"}, {}},
      {{0.0, 500.0}, {"M:  dx=500"}, {"rx="}},
      {{300.0, 300.0}, {"M:  x= 300"}, {"dx"}},
      {{100.0, 200.0, 300.0}, {}, {"M:"}},
  };
  for (const Case& c : cases) {
    g->Markers.Clear();
    for (double x : c.xs) addMarker(*g, x)->SetActive(true);
    g->UpdateMarkerReadout();
    const std::string t = g->HintBox.MarkerText;
    for (const std::string& s : c.contains) EXPECT_NE(t.find(s), std::string::npos) << t;
    for (const std::string& s : c.lacks) EXPECT_EQ(t.find(s), std::string::npos) << t;
  }
  // The ratio has no unit and no blank; the difference no blank before its unit.
  g->Markers.Clear();
  addMarker(*g, 100.0)->SetActive(true);
  addMarker(*g, 1000.0)->SetActive(true);
  g->UpdateMarkerReadout();
  EXPECT_EQ(g->HintBox.MarkerText.find("dx=900 "), std::string::npos) << g->HintBox.MarkerText;
}

TEST_F(CurvesInteraction, PicturesShowTheMarkersAndTheReadout) {
  auto g = makeGraph();
  addMarker(*g, 100.0)->SetActive(true);
  addMarker(*g, 1000.0)->SetActive(true);
  g->SetProcessWindowActive(true);
  g->UpdateMarkers();
  g->RebuildBuffer();
  ASSERT_FALSE(g->HintBox.MarkerText.empty());
  QImage img;
  g->PaintToBitmap32(img, 0, 0);
  ASSERT_FALSE(img.isNull());
  // The marker line is drawn: its column differs from the column beside it somewhere in the plot.
  const TRect plot = g->Areas().Plot;
  // Index 0 is the marker created last, the one at 1000 Hz.
  const int32_t mx = g->Markers[0]->X1;
  int32_t differing = 0;
  // Five pixels at the top and bottom are skipped to keep clear of the plot's frame. Horizontal
  // grid lines cross both columns alike and do not count as a difference, so more than half of the
  // rows can differ only if a long vertical line is there.
  for (int32_t y = plot.Top + 5; y < plot.Bottom - 5; ++y)
    if (mx + 4 < img.width() && img.pixel(mx, y) != img.pixel(mx + 4, y)) ++differing;
  EXPECT_GT(differing, (plot.Bottom - plot.Top) / 2);
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) {
    img.save(QString(dir) + "/curves_markers_picture.png");
    g->grab().save(QString(dir) + "/curves_markers_screen.png");
  }
}

// The displayed real part of sample I.
double realAt(const TCurveDataGraph* C, int32_t I) {
  TComplex v;
  C->GetDisplayValue(bt_Real, I, false, v);
  return v.Re;
}

TEST_F(CurvesInteraction, DraggingAnEditingHandleMovesTheCurvePoint) {
  TQGraph_Curves g;
  g.SetPpi(96);
  g.resize(480, 320);
  g.SetXScaleType(st_Linear);
  g.SetZLBodeType(bt_Real);
  g.SetZLAxisType(st_Linear);
  // The editing outline gives the curve the point handles that a press can grab.
  g.Layout().Curves.Outline = co_Editing;
  TCurveDataGraph* c = g.NewCurveZL(11, false, "c", false);
  for (int32_t i = 0; i <= 10; ++i) c->AddPoint(double(i), 5.0, 0.0);
  c->UpdateXRange();
  g.SetXRange(TRange{0.0, 10.0});
  // Both ranges are set by hand so that the pixel formulas below hold: 0 to 10 across the width
  // and 0 to 10 up the height.
  g.SetZLRange(TRange{0.0, 10.0});
  g.RebuildBuffer();
  const TRect plot = g.Areas().Plot;
  // Pixels count downwards, so the value 0 sits at Bottom and 10 at Top. With a plot 200 pixels
  // high, the value 8 lies 160 pixels above the bottom.
  auto yOf = [&](double v) { return plot.Bottom - int32_t(std::lround((plot.Bottom - plot.Top) * v / 10.0)); };
  // The samples lie at x = 0 to 10, so 0.4 of the width is sample 4.
  const int32_t x4 = plot.Left + int32_t(std::lround((plot.Right - plot.Left) * 0.4));
  press(g, x4, yOf(5.0));
  ASSERT_EQ(g.MouseMode, TQGraph_Marker::mm_CurvePoint);
  ASSERT_TRUE(g.IsCurvePointGrabbed());
  move(g, x4 + 7, yOf(8.0));  // without Ctrl the abscissa stays
  // rfind with start position 0 matches at the very beginning only, which makes this a test for
  // the prefix.
  EXPECT_EQ(g.HintBox.PointText.rfind("P:  x= 4", 0), 0u) << g.HintBox.PointText;
  EXPECT_NE(g.HintBox.PointText.find(",  z= 8"), std::string::npos) << g.HintBox.PointText;
  release(g, x4 + 7, yOf(8.0));
  EXPECT_NEAR(realAt(c, 4), 8.0, 0.1);
  EXPECT_EQ(c->GetX(4), 4.0);
  // The neighbouring sample must be untouched: the drag edits one point.
  EXPECT_EQ(realAt(c, 3), 5.0);
  EXPECT_TRUE(g.HintBox.PointText.empty());
  EXPECT_TRUE(g.IsModified());
  // A release outside the shrunk plot leaves the curve alone.
  press(g, x4, yOf(realAt(c, 4)));
  move(g, x4, plot.Top - 20);
  release(g, x4, plot.Top - 20);
  EXPECT_NEAR(realAt(c, 4), 8.0, 0.1);
}

TEST_F(CurvesInteraction, RubberBandSelectsTheMarkersInside) {
  auto g = makeGraph(st_Linear);
  g->SetXRange(TRange{0.0, 1000.0});
  g->RebuildBuffer();
  TGraphMarkerLine* a = addMarker(*g, 200.0);
  TGraphMarkerLine* b = addMarker(*g, 600.0);
  const TRect plot = g->Areas().Plot;
  // Around the first marker only, both of its ends inside.
  press(*g, a->X1 - 10, plot.Top - 2);
  move(*g, a->X1 + 10, plot.Bottom + 2);
  EXPECT_EQ(g->MouseMode, TQGraph_Marker::mm_RubberBand);
  release(*g, a->X1 + 10, plot.Bottom + 2);
  EXPECT_TRUE(a->Selected());
  EXPECT_FALSE(b->Selected());
  // The read-out already follows the new selection, without a call to UpdateMarkerReadout.
  EXPECT_NE(g->HintBox.MarkerText.find("x= 200"), std::string::npos) << g->HintBox.MarkerText;
}

TEST_F(CurvesInteraction, HoverCursors) {
  auto g = makeGraph();
  TGraphMarkerLine* m = addMarker(*g, 300.0);
  const TRect plot = g->Areas().Plot;
  const TRect zone = g->GetLineZoneRect(false);
  struct Case {
    TPoint at;
    int32_t code;
  } cases[] = {
      {{m->X1, midY(*g)}, crMarker},
      {{(zone.Left + zone.Right) / 2, (zone.Top + zone.Bottom) / 2}, 1005},
      {{(plot.Left + plot.Right) / 2 + 7, plot.Bottom + 3}, -14},  // x-axis strip
      {{plot.Left - 3, plot.Top + 20}, -15},                        // left axis has data
      {{plot.Right + 3, plot.Top + 20}, 0},                         // right axis has none
      {{m->X1 + 30, midY(*g)}, 0},
  };
  for (const Case& c : cases) {
    // No press comes before these moves, so they count as hovering even though the helper reports
    // the left button as held.
    move(*g, c.at.X, c.at.Y);
    EXPECT_EQ(g->CursorCode, c.code) << c.at.X << "," << c.at.Y;
  }
}

TEST_F(CurvesInteraction, ProcessWindowBoundsFollowTheMouseAndTheKeys) {
  auto g = makeGraph(st_Linear);
  g->SetXRange(TRange{0.0, 1000.0});
  g->SetProcessWindowActive(true);
  TProcWinRec r;
  r.Active = true;
  r.Kind = 2;
  // The four bounds rise from LowerA to UpperA, with the B pair inside. The drag below moves
  // LowerB from 200 to 300, which stays under UpperB at 600.
  r.LowerA = 100.0, r.LowerB = 200.0, r.UpperB = 600.0, r.UpperA = 800.0;
  g->ProcWin().SetRecord(r);
  g->RebuildBuffer();
  // The handle rectangles depend on the positions, so these are updated before GetHandleRect is
  // asked.
  g->ProcWin().UpdatePositions();
  const TRect h = g->ProcWin().GetHandleRect(pwh_X11, true);
  const TPoint at{(h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2};
  press(*g, at.X, at.Y);
  ASSERT_EQ(g->MouseMode, TQGraph_Marker::mm_ProcWinDrag);
  // The pointer is moved by the pixel distance of 100 units and not to the column of 300, because
  // the centre of the handle need not lie on the bound itself.
  const int32_t dx = px(*g, 300.0) - px(*g, 200.0);
  move(*g, at.X + dx, at.Y, Qt::ShiftModifier);
  release(*g, at.X + dx, at.Y);
  EXPECT_NEAR(g->ProcWin().Rec.LowerB, 300.0, 5.0);
  EXPECT_EQ(g->ProcWin().Rec.UpperB, 600.0);
  EXPECT_FALSE(g->HintBox.ProcWinText.empty());
  // The selected bound steps one pixel with Shift+Right.
  const double before = g->ProcWin().Rec.LowerB;
  QTest::keyClick(g.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_GT(g->ProcWin().Rec.LowerB, before);
  // One pixel is worth a little over 2 units at this width, so a limit of 10 tells a single-pixel
  // step from a larger one.
  EXPECT_LT(g->ProcWin().Rec.LowerB, before + 10.0);
  EXPECT_EQ(g->MouseMode, TQGraph_Marker::mm_Idle);
}

TEST_F(CurvesInteraction, RightPressOnAGrabbablePointKeepsTheContextMenuAway) {
  TQGraph_Curves g;
  g.SetPpi(96);
  g.resize(480, 320);
  g.SetXScaleType(st_Linear);
  g.SetZLBodeType(bt_Real);
  g.SetZLAxisType(st_Linear);
  g.Layout().Curves.Outline = co_Editing;
  TCurveDataGraph* c = g.NewCurveZL(11, false, "c", false);
  for (int32_t i = 0; i <= 10; ++i) c->AddPoint(double(i), 5.0, 0.0);
  c->UpdateXRange();
  g.SetXRange(TRange{0.0, 10.0});
  g.SetZLRange(TRange{0.0, 10.0});
  g.RebuildBuffer();
  // With this policy Qt emits customContextMenuRequested for a context menu event that reaches the
  // widget's default handling, which lets the test count menus without opening one.
  g.setContextMenuPolicy(Qt::CustomContextMenu);
  int32_t menus = 0;
  QObject::connect(&g, &QWidget::customContextMenuRequested, [&menus](const QPoint&) { ++menus; });
  const TRect plot = g.Areas().Plot;
  // Sample 4 has the value 5 in a range of 0 to 10, so its handle is at half the plot's height.
  // The empty point shares its column but is far above the curve.
  const QPoint handle(plot.Left + int32_t(std::lround((plot.Right - plot.Left) * 0.4)), (plot.Top + plot.Bottom) / 2);
  const QPoint empty(handle.x(), plot.Top + 10);
  // QTest's mouse press does not produce a context menu event, so it is sent by hand between press
  // and release.
  auto rightClick = [&](const QPoint& P, QContextMenuEvent::Reason Reason) {
    QTest::mousePress(&g, Qt::RightButton, {}, P);
    QContextMenuEvent e(Reason, P, g.mapToGlobal(P));
    QApplication::sendEvent(&g, &e);
    QTest::mouseRelease(&g, Qt::RightButton, {}, P);
  };
  struct Case {
    QPoint at;
    QContextMenuEvent::Reason reason;
    int32_t menus;
  } cases[] = {
      {handle, QContextMenuEvent::Mouse, 0},
      {empty, QContextMenuEvent::Mouse, 1},
      {handle, QContextMenuEvent::Keyboard, 1},  // the menu key still opens it
  };
  for (const Case& k : cases) {
    menus = 0;
    rightClick(k.at, k.reason);
    EXPECT_EQ(menus, k.menus) << k.at.y() << " " << int(k.reason);
  }
  EXPECT_EQ(g.MouseMode, TQGraph_Marker::mm_Idle);
  EXPECT_EQ(realAt(c, 4), 5.0);
}

TEST_F(CurvesInteraction, GripStripsDragABorderOfThePlot) {
  QWidget host;
  host.resize(700, 500);
  auto g = makeGraph();
  g->setParent(&host);
  // This offset returns in the expected line geometry: the line belongs to the host, so graph
  // column X appears there at 30 + X and graph row Y at 20 + Y.
  g->move(30, 20);
  g->RebuildBuffer();
  struct Call {
    int32_t dimension;
    TGraphSize size;
  };
  std::vector<Call> calls;
  int token = 0;
  // The hook only records what is asked for and resizes nothing, so the plot stays as it is and
  // every case can use the same coordinates. The address of token shows that the data pointer is
  // handed through unchanged.
  g->SetResizeHook(true, 0, [&](void* Data, TQGraph_Base* G, int32_t Dimension, const TGraphSize& Size) {
    EXPECT_EQ(Data, &token);
    EXPECT_EQ(G, g.get());
    calls.push_back({Dimension, Size});
  }, &token);
  const TRect p = g->Areas().Plot;
  // Right and Bottom belong to the plot, hence the + 1.
  const int32_t w = p.Right - p.Left + 1, h = p.Bottom - p.Top + 1;
  const int32_t midX = (p.Left + p.Right) / 2, midY = (p.Top + p.Bottom) / 2;
  // Dimension 1 is the width and 2 the height. Moving the left border from Left + 2 to Left + 32
  // takes 30 pixels off the width, and the 9 pixels of vertical movement are ignored. Moving the
  // top border up by 10 adds 10 to the height.
  struct Case {
    TPoint grab;
    TPoint drop;
    int32_t cursor;
    int32_t dimension;
    TGraphSize size;
  } cases[] = {
      {{p.Left + 2, midY}, {p.Left + 32, midY + 9}, -9, 1, {w - 30, h}},
      {{p.Right - 2, midY}, {p.Right - 42, midY}, -9, 1, {w - 40, h}},
      {{midX, p.Top + 2}, {midX + 5, p.Top - 8}, -7, 2, {w, h + 10}},
      {{midX, p.Bottom - 3}, {midX, p.Bottom + 17}, -7, 2, {w, h + 20}},
  };
  for (const Case& k : cases) {
    calls.clear();
    move(*g, k.grab.X, k.grab.Y);
    EXPECT_EQ(g->CursorCode, k.cursor);
    press(*g, k.grab.X, k.grab.Y);
    ASSERT_EQ(g->MouseMode, TQGraph_Marker::mm_Border);
    move(*g, k.drop.X, k.drop.Y);
    // The border's line is shown on the host where the border is dragged to.
    const QRect line = g->BorderLineGeometry();
    if (k.dimension == 1)
      EXPECT_EQ(line, QRect(30 + k.drop.X, 20, 5, g->height()));
    else
      EXPECT_EQ(line, QRect(30, 20 + k.drop.Y, g->width(), 5));
    release(*g, k.drop.X, k.drop.Y);
    // One drag makes one request, however the pointer moved; the ASSERT also protects the access
    // to calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].dimension, k.dimension);
    EXPECT_EQ(calls[0].size.Width, k.size.Width);
    EXPECT_EQ(calls[0].size.Height, k.size.Height);
    EXPECT_TRUE(g->BorderLineGeometry().isEmpty());
  }
  // A press and release without a move asks for nothing; without the hook there are no strips.
  calls.clear();
  press(*g, p.Left + 2, midY);
  release(*g, p.Left + 2, midY);
  EXPECT_TRUE(calls.empty());
  g->SetResizeHook(false, 0, nullptr, nullptr);
  press(*g, p.Left + 2, midY);
  EXPECT_NE(g->MouseMode, TQGraph_Marker::mm_Border);
  release(*g, p.Left + 2, midY);
  // Takes the graph out of the host, which as its Qt parent would otherwise also own it, and
  // leaves it to the unique_ptr.
  g->setParent(nullptr);
}

TEST_F(CurvesInteraction, GripStripsFollowTheHooksModeAndSides) {
  auto g = makeGraph();
  // Bits 1 and 3 of the mask enable side 1, the right one, and side 3, the bottom one. With mode 1
  // the strips lie along the control's edges instead of the plot's.
  g->SetResizeHook(true, 1, [](void*, TQGraph_Base*, int32_t, const TGraphSize&) {}, nullptr, 0b1010);
  const int32_t W = g->width(), H = g->height();
  struct Case {
    TPoint at;
    int32_t side;
  } cases[] = {
      {{W - 3, H / 2}, 1}, {{W / 2, H - 3}, 3},  // right and bottom of the control
      {{2, H / 2}, -1},    {{W / 2, 2}, -1},     // left and top are not in the mask
      {{W - 3, 2}, -1},                          // corners belong to no strip
  };
  for (const Case& k : cases) EXPECT_EQ(g->HitGripStrip(k.at), k.side) << k.at.X << "," << k.at.Y;
  // The strips are drawn: a grip mark in the right strip.
  const QImage shot = g->grab().toImage();
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) shot.save(QString(dir) + "/curves_grip_strips.png");
  // The reference pixel lies in the same strip, 40 pixels above its middle and so outside the 21
  // rows searched below.
  const QRgb back = shot.pixel(W - 3, H / 2 - 40);
  int32_t marked = 0;
  for (int32_t y = H / 2 - 10; y <= H / 2 + 10; ++y)
    for (int32_t x = W - 5; x < W; ++x) marked += shot.pixel(x, y) != back;
  EXPECT_GT(marked, 0);
}

namespace {

// Minimal legend that knows a focused curve and reports nothing as selected, so a value found
// through it must come from the focus. It does not own C, and detaching any curve clears the
// pointer.
struct FocusedOnly : ICurveLegendList {
  TCurveDataGraph* C = nullptr;
  int32_t GetLineCount(bool) const override { return C ? 1 : 0; }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return {}; }
  int32_t SelectedCount() const override { return 0; }
  TCurveDataGraph* FocusedCurve() const override { return C; }
  void SetFocusedCurve(TCurveDataGraph* X) override { C = X; }
  bool IsCurveSelected(const TCurveDataGraph*) const override { return false; }
  void SelectAllLines() override {}
  void UnselectAllLines() override {}
  void DetachCurve(TCurveDataGraph*) override { C = nullptr; }
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
};

}  // namespace

// The value under the selected marker on the focused legend curve, in the asked display type.
TEST_F(CurvesInteraction, MarkerValueReadsTheFocusedCurveAtTheSelectedMarker) {
  auto g = makeGraph();
  FocusedOnly legend;
  g->SetLegendListbox(&legend);
  double pos = 0, value = 0;
  EXPECT_FALSE(g->GetMarkerValue(bt_Real, false, pos, value));  // no focused curve, no marker
  TCurveDataGraph* c = g->GetCurvesZL().First();
  legend.C = c;
  TGraphMarkerLine* m = addMarker(*g, 200.0);
  addMarker(*g, 2000.0);
  g->DeselectAll(false);
  // The focus is set by now, so the missing selection is what makes the call fail.
  EXPECT_FALSE(g->GetMarkerValue(bt_Real, false, pos, value));  // two markers, none selected
  m->SetActive(true);
  ASSERT_TRUE(g->GetMarkerValue(bt_Real, false, pos, value));
  TComplex expected;
  c->GetDisplayValueAtX(bt_Real, false, 200.0, false, expected);
  EXPECT_DOUBLE_EQ(pos, 200.0);
  EXPECT_DOUBLE_EQ(value, expected.Re);
  // 200 Hz is one of the sample frequencies (i = 20), so the curve's formula can be compared
  // directly: 40000 / 43600 is about 0.917.
  EXPECT_NEAR(value, 200.0 * 200.0 / (200.0 * 200.0 + 3600.0), 1e-3);
  ASSERT_TRUE(g->GetMarkerValue(bt_LeveldB, false, pos, value));
  // The same point in decibels, about -0.75 dB, computed from the real value because the imaginary
  // part is zero.
  EXPECT_NEAR(value, 20 * std::log10(expected.Re), 1e-9);
  // A marker beyond the curve finds nothing.
  m->SetPosition(TMarkerPosRec{50000.0, 0.0});
  // The last sample is at 20 kHz, so 50 kHz has no value to read.
  EXPECT_FALSE(g->GetMarkerValue(bt_Real, false, pos, value));
  // The legend is a local declared after the graph and is destroyed before it, so the graph must
  // let go of the pointer first.
  g->SetLegendListbox(nullptr);
}
