/*
 * Tests the contour form together with its slider and Rms dialogs on synthetic data whose results
 * can be worked out by hand. FillGrid puts a regular grid into a form's contour, and TShownForm
 * shows such a form and lets its layout finish, because the sliders have a range only once the
 * contour is laid out. The tests then drive the form through its public members and look at the
 * cut positions, the derived curves and the visible widgets. Streams held in memory serve for the
 * save and load tests. Handlers such as the slider timer's are called directly, so no test waits
 * for real time to pass.
 */
#include "graph_contour/window/contour_form.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QWheelEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/edits.h"
#include "graph/axes/qaxis.h"
#include "graph/axes/record_streams.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/readouts/rms_readouts.h"
#include "graph_contour/window/rms_dialog.h"
#include "graph_contour/window/slider_dialog.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The default grid has 37 curves from -180 to 180, so they lie 10 degrees apart, and 61 points
// over the three decades from 20 to 20000, 20 steps to a decade. Curves and Points must be at
// least 2, since FillGrid divides by each of them less one.
struct TGrid {
  double X0 = 20.0, X1 = 20000.0;
  bool LogX = true;
  double Y0 = -180.0, Y1 = 180.0;
  int32_t Curves = 37, Points = 61;
  bool Complex = false;
};

// Curves at evenly spaced angles over an x grid (log or linear), value 1 + x/X1 + y/360.
void FillGrid(TForm_ContourGraph& F, const TGrid& G) {
  TQGraph_Contour& c = *F.Contour;
  c.SetXScaleType(G.LogX ? st_LogPos : st_Linear);
  c.SetAxisUnitType(ai_X, ut_Frequency);
  c.SetAxisUnitType(ai_Y, ut_Degree);
  TCurveDataListGraph& l =
      c.CreateDataGrid(G.Points, G.Curves, G.Complex, TDataKindRec{dom_Frequency, dbl_SoundPressure, 2e-5});
  for (int32_t i = 0; i < G.Curves; ++i) {
    TCurveDataGraph& k = *l.GetCurve(i);
    // Curve 9 of the default 37 lies at -180 + 360 * 9 / 36 = -90 degrees; the last curve falls
    // exactly on Y1.
    const double y = G.Y0 + (G.Y1 - G.Y0) * i / (G.Curves - 1);
    for (int32_t p = 0; p < G.Points; ++p) {
      const double t = double(p) / (G.Points - 1);
      // On the log grid the middle point, t = 0.5, has x = 20 * sqrt(1000), about 632.5, which is
      // also where the first test expects the centred cut.
      const double x = G.LogX ? G.X0 * std::pow(G.X1 / G.X0, t) : G.X0 + (G.X1 - G.X0) * t;
      k.SetPoint(p, x, 1.0 + x / G.X1 + y / 360.0, G.Complex ? 0.5 : 0.0);
    }
    k.Count = G.Points;
    k.ExtParams.ParamValues[2] = y;
    k.SetParamValue(y);
  }
  // The list is checked once the curves have their points and parameters, and DoDataChanged comes
  // last, when the ranges are set too.
  l.CheckCurves();
  c.SetXRange(TRange{G.X0, G.X1});
  c.SetYRange(TRange{G.Y0, G.Y1});
  c.DoDataChanged();
}

// A form shown at a size, its graphs laid out, with data and the cuts made.
struct TShownForm {
  // The form is sized, shown and switched to its view before the data go in. Events are processed
  // both before RefreshContour, so that it works on a finished layout, and after it.
  explicit TShownForm(const TGrid& G = {}, int32_t View = vt_ContourX) {
    F.resize(900, 600);
    F.show();
    F.SetViewType(View);
    FillGrid(F, G);
    F.AutoRangeFlags = 16;
    Settle();
    F.RefreshContour();
    Settle();
  }
  void Settle() {
    // Several passes, because handling one event can post further ones.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  TForm_ContourGraph F{nullptr, false};
};

}  // namespace

class ContourFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    // The runner outlives a single test, so it is reset here to one that answers false. A test
    // that needs the dialog accepted installs its own runner, and no test opens a modal window.
    RmsDialogRunner() = [](TForm_RmsCtrl&) { return false; };
  }
};

TEST_F(ContourFormTest, NewDataCentreTheCutsAndSlidersFollow) {
  TShownForm s;
  TForm_ContourGraph& f = s.F;
  EXPECT_NEAR(f.XCutPos, std::sqrt(20.0 * 20000.0), 1e-9);  // 632.5 on the log axis
  EXPECT_NEAR(f.YCutPos, 0.0, 1e-12);
  EXPECT_FALSE(f.AxisCopyPending);
  EXPECT_GT(f.Slider_H->maximum(), 0);
  // An even maximum gives the slider an exact middle position, where a centred cut can sit.
  EXPECT_EQ(f.Slider_H->maximum() % 2, 0);
  EXPECT_NEAR(f.Slider_H->value(), f.Slider_H->maximum() / 2.0, 1.0);
  // The cut curves exist with their tags and show the cuts.
  TCurveDataGraph* x = f.CurveOf(TForm_ContourGraph::ds_XCut);
  TCurveDataGraph* y = f.CurveOf(TForm_ContourGraph::ds_YCut);
  ASSERT_TRUE(x && y);
  EXPECT_EQ(x->ProcSlot, dct_XCut);
  EXPECT_EQ(y->ProcSlot, dct_YCut);
  EXPECT_EQ(x->Status, cst_System);
  EXPECT_EQ(x->Count, 61);
  // Periodic data give the y cut one point more than there are curves, 38 instead of 37.
  EXPECT_EQ(y->Count, 37 + (f.Contour->GetData().Periodic ? 1 : 0));
  EXPECT_NE(x->Legend.find("Curve at: "), std::string::npos) << x->Legend;
  // The y graph of angular data is polar.
  EXPECT_TRUE(f.Graph_Y->IsPolar());
}

TEST_F(ContourFormTest, SlidersSnapToTheGridUnlessShiftIsHeld) {
  TGrid g;
  g.LogX = false;
  g.X0 = 0.0;
  g.X1 = 1000.0;
  TShownForm s(g, vt_ContourY);
  TForm_ContourGraph& f = s.F;
  const int32_t max = f.Slider_H->maximum();
  ASSERT_GT(max, 100);
  // Picks a position away from the ends and the middle; the assertion on exact below makes sure
  // that it does not fall on a whole number.
  const int32_t pos = max / 3 + 1;
  {
    f.SliderGuard = true;
    f.Slider_H->setValue(pos);
    f.SliderGuard = false;
  }
  // The positions 0 to max make max + 1 samples. The expected value comes from mapping the
  // position over the x range without any snapping.
  const double exact = ScaleSampleValueInRange(st_Linear, pos, max + 1, 0.1, 0.0, f.Contour->GetXRange());
  // If the exact value were already whole, the snapped and the unsnapped result could not be told
  // apart.
  ASSERT_NE(std::round(exact), exact);
  // With true as first argument the value is taken exactly, with false it snaps to the grid. The
  // result tells whether the cut position changed.
  EXPECT_TRUE(f.SliderHToValue(true, false));
  EXPECT_DOUBLE_EQ(f.XCutPos, exact);
  EXPECT_FALSE(f.SliderHToValue(true, false));  // unchanged: nothing to do
  EXPECT_TRUE(f.SliderHToValue(false, false));
  EXPECT_DOUBLE_EQ(std::round(f.XCutPos), f.XCutPos) << f.XCutPos;  // at least whole hertz
  // Snapping may move the cut by no more than 25 on this range of 0 to 1000.
  EXPECT_NEAR(f.XCutPos, exact, 25.0);

  // A slider without a range (the contour not laid out) changes nothing.
  TForm_ContourGraph fresh(nullptr, false);
  EXPECT_EQ(fresh.Slider_V->maximum(), 0);
  fresh.YCutPos = 7.0;
  EXPECT_FALSE(fresh.SliderVToValue(false, false));
  EXPECT_FALSE(fresh.SliderHToValue(true, true));
  EXPECT_EQ(fresh.YCutPos, 7.0);
}

TEST_F(ContourFormTest, SliderMovesRecomputeTheirSideAfterTheTimer) {
  TShownForm s;
  TForm_ContourGraph& f = s.F;
  TCurveDataGraph* x = f.CurveOf(TForm_ContourGraph::ds_XCut);
  const std::string before = x->Legend;
  // A quarter of the way up from -180 to 180 is about -90 degrees, so the bound of -45 below holds
  // with room to spare.
  f.Slider_V->setValue(f.Slider_V->maximum() / 4);
  EXPECT_TRUE(f.TimerSlider->isActive());
  EXPECT_EQ(f.LastSlider, 1);
  // Runs the timer's handler at once instead of waiting; it has to stop the timer and bring the
  // cut up to date.
  f.TimerSliderTimer();
  EXPECT_FALSE(f.TimerSlider->isActive());
  EXPECT_LT(f.YCutPos, -45.0);
  EXPECT_NE(x->Legend, before);
  // The wheel moves the shown slider by one position; without sliders it is left alone.
  const int32_t v = f.Slider_V->value();
  // An angle delta of 120 is one notch of a usual mouse wheel, and it has to move the slider by
  // exactly one position.
  QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(&f, &up);
  EXPECT_EQ(f.Slider_V->value(), v + 1);
  EXPECT_TRUE(up.isAccepted());
  f.SetViewType(vt_Contour);
  QWheelEvent again(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&f, &again);
  // The view with the contour alone shows neither slider, so the event must stay unaccepted.
  EXPECT_FALSE(again.isAccepted());
}

// Checks the layout arithmetic without a window. The rectangles are left, top, right, bottom. In
// view vt_ContourX the vertical slider's 20 come off the width of 800 and the rest is halved: the
// contour ends at 390 and the graph starts at 410. The graph's bottom is 600 - 62 = 538, and in
// vt_YGraph the horizontal slider takes another 16, which gives 522.
TEST_F(ContourFormTest, LayoutOfTheFiveViews) {
  TContourLayoutInput in;
  in.ClientWidth = 800;
  in.ClientHeight = 600;
  in.PanelHeight = 18;
  in.LegendItemHeight = 20;  // L = 62
  in.SliderVWidth = 20;
  in.SliderHHeight = 16;
  struct Case {
    int32_t View;
    TRect C, S;
  } cases[] = {
      {vt_Contour, {0, 18, 800, 600}, {800, 18, 800, 600}},
      {vt_XGraph, {0, 18, 800, 600}, {20, 18, 800, 538}},
      {vt_YGraph, {0, 18, 800, 600}, {0, 18, 800, 522}},
      {vt_ContourX, {0, 18, 390, 600}, {410, 18, 800, 538}},
      {vt_ContourY, {0, 18, 400, 584}, {400, 18, 800, 538}},
  };
  for (const Case& c : cases) {
    in.ViewType = c.View;
    const TContourLayout l = CalcContourLayout(in);
    EXPECT_EQ(l.C, c.C) << c.View;
    EXPECT_EQ(l.S, c.S) << c.View;
  }
  // A contour of fixed aspect (height half its width) is fitted; in view 3 a
  // narrow one sets the height of both.
  in.FitHeight = [](int32_t G, int32_t W, int32_t) { return G == 0 ? W / 2 : -1; };
  in.ViewType = vt_Contour;
  // The fitted height is 800 / 2 = 400, and with the panel of 18 above it the bottom is 418.
  EXPECT_EQ(CalcContourLayout(in).C, (TRect{0, 18, 800, 418}));
  in.ViewType = vt_ContourX;
  in.ContourNarrow = true;
  const TContourLayout l = CalcContourLayout(in);
  // The contour is 390 wide, so its height is 195 and its bottom 18 + 195 = 213; the graph beside
  // it ends there too.
  EXPECT_EQ(l.C, (TRect{0, 18, 390, 213}));
  EXPECT_EQ(l.S.Bottom, 213);
}

// The view-type labels take the contour's legend font as the contour is laid
// out now, at every size (not the size of its layout before).
TEST_F(ContourFormTest, ViewTypeLabelsFollowTheContourFontAtEverySize) {
  TShownForm s;
  // Worked out anew on each call, since the contour's font changes with the size. The inner max
  // keeps the upper bound from dropping below 4, because std::clamp needs its bounds in order and
  // pointSize is -1 for a font set in pixels.
  const auto expected = [&] {
    return std::clamp(s.F.Contour->GetFontSize(fg_AxisLegends), 4, std::max(4, s.F.font().pointSize()));
  };
  // The sizes go down, up and down again, so a label font left over from the layout before would
  // show.
  for (const QSize size : {QSize(900, 600), QSize(420, 260), QSize(1300, 900), QSize(700, 450)}) {
    s.F.resize(size);
    s.Settle();
    EXPECT_EQ(s.F.Radio_ViewType->font().pointSize(), expected()) << size.width();
  }
}

TEST_F(ContourFormTest, ViewTypesShowTheirGraphsAndSliders) {
  TShownForm s(TGrid{}, vt_Contour);
  TForm_ContourGraph& f = s.F;
  struct Case {
    int32_t View;
    bool Contour, X, Y, Legend;
  } cases[] = {{vt_XGraph, false, true, false, false},
               {vt_YGraph, false, false, true, false},
               {vt_ContourX, true, true, false, false},
               {vt_ContourY, true, false, true, false},
               {vt_Contour, true, false, false, true}};
  // The form starts in vt_Contour, so that case comes last and is reached by a real change of
  // view.
  for (const Case& c : cases) {
    f.SetViewType(c.View);
    s.Settle();
    EXPECT_EQ(!f.Contour->isHidden(), c.Contour) << c.View;
    EXPECT_EQ(!f.Graph_X->isHidden(), c.X) << c.View;
    EXPECT_EQ(!f.Slider_V->isHidden(), c.X) << c.View;
    EXPECT_EQ(!f.Graph_X_Legends->isHidden(), c.X) << c.View;
    EXPECT_EQ(!f.Graph_Y->isHidden(), c.Y) << c.View;
    EXPECT_EQ(!f.Slider_H->isHidden(), c.Y) << c.View;
    EXPECT_EQ(f.Contour->ShowLevelLegend, c.Legend) << c.View;
    std::vector<TQGraph_Base*> shown;
    f.GetVisibleGraphs(shown);
    // The list must agree with the widgets' visibility: two graphs in the combined views, one in
    // the others.
    EXPECT_EQ(shown.size(), size_t(c.Contour) + size_t(c.X) + size_t(c.Y)) << c.View;
  }
  // The slider dialog follows the view: y editable in views 1 and 3, x in 2 and 4.
  f.SetViewType(vt_ContourX);
  s.Settle();
  ASSERT_TRUE(f.CanShowSliderDialog());
  f.ShowSliderDialog();
  ASSERT_TRUE(f.SliderDialog());
  // CanFocus is passed as true, so which edit is enabled depends on the view type alone and not on
  // whether the test's window is active.
  f.SliderDialog()->SetValues(f.XCutPos, f.YCutPos, f.ViewType, true);
  EXPECT_TRUE(f.SliderDialog()->NEd_y->isEnabled());
  EXPECT_FALSE(f.SliderDialog()->NEd_x->isEnabled());
  f.SetViewType(vt_ContourY);
  f.SliderDialog()->SetValues(f.XCutPos, f.YCutPos, f.ViewType, true);
  EXPECT_TRUE(f.SliderDialog()->NEd_x->isEnabled());
  EXPECT_FALSE(f.SliderDialog()->NEd_y->isEnabled());
  f.SliderDialog()->NEd_x->SetValue(1000.0);
  // NEd_y is disabled here, so the form's callback gets NaN for y and only the x cut is given a
  // value.
  f.SliderDialog()->Apply();
  EXPECT_DOUBLE_EQ(f.XCutPos, 1000.0);
  // New data free the dialog.
  f.Contour->DoDataChanged();
  EXPECT_EQ(f.SliderDialog(), nullptr);
}

TEST_F(ContourFormTest, BlockRoundTripKeepsViewCutsSettingsAndDerivedCurves) {
  TShownForm s;
  TForm_ContourGraph& f = s.F;
  // The settings, view, flags and cuts are given distinct values, so that a field lost or swapped
  // in the stream shows up after loading.
  f.RmsSettings.YIntegration = true;
  f.RmsSettings.YRangeType = yrt_Specified;
  f.RmsSettings.YRangeWidth = 40.0;
  f.RmsSettings.XIntegration = true;
  f.RmsSettings.XRangeType = xrt_Constant;
  f.RmsSettings.XRangeWidth = 123.0;
  f.UpdateReadoutCurves();
  f.CalcXRms();
  f.CalcYRms();
  f.SetViewType(vt_ContourY);
  f.AutoRangeFlags = 0x13;
  f.XCutPos = 500.0;
  f.YCutPos = 30.0;
  TQStreamer m = TQStreamer::CreateInMemory();
  f.SaveToStream(m);

  TForm_ContourGraph g(nullptr, true);
  // Writing leaves the stream at its end, so it must be rewound before each load.
  m.Rewind();
  g.LoadFromStream(m, true);
  g.AfterLoad(true);
  EXPECT_FALSE(g.Initialising);
  EXPECT_EQ(g.ViewType, vt_ContourY);
  EXPECT_EQ(g.RmsSettings, f.RmsSettings);
  EXPECT_EQ(g.AutoRangeFlags, 0x13);
  EXPECT_EQ(g.XCutPos, 500.0);
  EXPECT_EQ(g.YCutPos, 30.0);
  EXPECT_EQ(g.Contour->GetData().GetCount(), 37);
  for (int32_t slot = 0; slot < 4; ++slot) {
    ASSERT_TRUE(g.CurveOf(slot)) << slot;
    EXPECT_EQ(g.CurveOf(slot)->Id, f.CurveOf(slot)->Id) << slot;  // applied stamps
  }
  EXPECT_EQ(g.CurveOf(TForm_ContourGraph::ds_Power), nullptr);
  // The x graph holds the cut and its Rms curve; power was not switched on, so there is no third
  // curve.
  EXPECT_EQ(g.Graph_X->GetCurvesZL().GetCount(), 2);
  EXPECT_FALSE(g.IsModified());
  // Saved again, the block is the same.
  TQStreamer again = TQStreamer::CreateInMemory();
  g.SaveToStream(again);
  // Compares the sizes only, which catches a field that is added or dropped but not one whose
  // value changed.
  EXPECT_EQ(again.GetSize(), m.GetSize());

  // Without Apply the curves are found by their tags and the cuts keep their positions.
  TForm_ContourGraph h(nullptr, true);
  h.XCutPos = 1.0;
  m.Rewind();
  h.LoadFromStream(m, false);
  h.AfterLoad(false);
  EXPECT_EQ(h.XCutPos, 1.0);
  ASSERT_TRUE(h.CurveOf(TForm_ContourGraph::ds_YRms));
  EXPECT_EQ(h.CurveOf(TForm_ContourGraph::ds_YRms)->ProcSlot, dct_YRms);
}

TEST_F(ContourFormTest, VersionOneBlocksHoldTheSettingsInlineWithFiller) {
  TShownForm s;
  TForm_ContourGraph& f = s.F;
  // Writes an old block by hand. Content decides which optional fields are present, and the order
  // of the calls is the format itself, so no line may move. With 6, for instance, the block has
  // the fifth stamp, the x range and the view type, but not the last optional boolean.
  const auto write = [&](TQStreamer& m, int32_t Content) {
    m.WriteBlockBegin(1);
    f.Contour->SaveToStream(m);
    m.WriteReserved(4);
    f.Graph_X->SaveToStream(m);
    m.WriteReserved(4);
    f.Graph_Y->SaveToStream(m);
    m.WriteInteger(Content);
    for (int i = 0; i < 4; ++i) m.WriteStamp(0);
    if (Content > 4) m.WriteStamp(0);
    m.WriteDouble(250.0);
    m.WriteDouble(-40.0);
    m.WriteBoolean(true);   // y-integration
    m.WriteInteger(2);      // rear
    m.WriteDouble(20.0);
    m.WriteBoolean(true);   // x-integration
    m.WriteDouble(6.0);     // octave fraction
    if (Content > 2) {
      m.WriteDouble(300.0);
      m.WriteInteger(0);
    }
    if (Content > 5) m.WriteBoolean(false);
    if (Content > 4) m.WriteReserved(8);
    if (Content > 6) m.WriteBoolean(false);
    // The flags 0x03 and 0x10 together make the 0x13 that is expected after loading.
    if (Content > 1) WriteFlagSet8(0x03 | 0x10, m);
    if (Content > 3) m.WriteInteger(vt_YGraph);
    m.WriteReserved(8);
    m.WriteBlockEnd();
  };
  // Content 6 holds the x range and the view type, 3 holds the x range but no view type, and 2
  // holds neither, so the last two show which defaults fill the gaps.
  for (int32_t content : {6, 3, 2}) {
    TQStreamer m = TQStreamer::CreateInMemory();
    write(m, content);
    TForm_ContourGraph g(nullptr, true);
    m.Rewind();
    g.LoadFromStream(m, true);
    EXPECT_FALSE(m.NewerData) << content;
    g.AfterLoad(true);
    EXPECT_TRUE(g.RmsSettings.YIntegration);
    EXPECT_EQ(g.RmsSettings.YRangeType, yrt_Rear);
    EXPECT_EQ(g.RmsSettings.YRangeWidth, 20.0);
    EXPECT_EQ(g.RmsSettings.XOctaveFraction, 6.0);
    EXPECT_EQ(g.XCutPos, 250.0);
    EXPECT_EQ(g.YCutPos, -40.0);
    EXPECT_EQ(g.Contour->GetData().GetCount(), 37);
    EXPECT_EQ(g.RmsSettings.XRangeType, content > 2 ? xrt_Constant : xrt_Dynamic);  // else the default
    EXPECT_EQ(g.RmsSettings.XRangeWidth, content > 2 ? 300.0 : 1000.0);
    EXPECT_EQ(g.AutoRangeFlags, 0x13);
    EXPECT_EQ(g.ViewType, content == 6 ? vt_YGraph : vt_Contour);  // content 3 has no view type yet
    // The derived curves were found again (by tag, the stored stamps being 0).
    EXPECT_TRUE(g.CurveOf(TForm_ContourGraph::ds_XCut));
    EXPECT_TRUE(g.CurveOf(TForm_ContourGraph::ds_XRms));
  }
}

TEST_F(ContourFormTest, AssignFromAnotherFormOrAContourGraph) {
  TShownForm s;
  TForm_ContourGraph copy(nullptr, true);
  copy.AssignFrom(&s.F);
  EXPECT_EQ(copy.Contour->GetData().GetCount(), 37);
  // A copy takes over the data but must have a stamp of its own, and its derived curves must have
  // ids of their own; loading with Apply, by contrast, keeps the stored ids.
  EXPECT_NE(copy.Contour->Stamp, s.F.Contour->Stamp);
  ASSERT_TRUE(copy.CurveOf(TForm_ContourGraph::ds_XCut));
  EXPECT_NE(copy.CurveOf(TForm_ContourGraph::ds_XCut)->Id, s.F.CurveOf(TForm_ContourGraph::ds_XCut)->Id);

  TForm_ContourGraph fromGraph(nullptr, true);
  fromGraph.AssignFrom(s.F.Contour);
  EXPECT_FALSE(fromGraph.Initialising);
  EXPECT_EQ(fromGraph.Contour->GetData().GetCount(), 37);
  EXPECT_TRUE(fromGraph.CurveOf(TForm_ContourGraph::ds_YCut));
  // A contour graph brings no Rms settings with it, so the x graph holds just the cut.
  EXPECT_EQ(fromGraph.Graph_X->GetCurvesZL().GetCount(), 1);

  QObject other;
  // An object of an unsupported class must raise an error rather than leave the call without
  // effect.
  EXPECT_THROW(fromGraph.AssignFrom(&other), EYDSystem);
}

namespace {

// Curves with parameter values Params (index YParam) over x = 100, 200, ...
void FillCurves(TQGraph_Curves& G, const std::vector<double>& Params, int32_t YParam) {
  // The value at point p is v + p, so the curve with parameter 200 has 203 at x = 400. This lets a
  // test tell from one value which curve and point it came from.
  for (double v : Params) {
    TCurveDataGraph* c = G.NewCurveZL(5, false, "c", false);
    for (int32_t p = 0; p < 5; ++p) c->AddPoint(100.0 * (p + 1), v + p, 0.0);
    c->ExtParams.YParamIndex = YParam;
    if (YParam == 5)
      c->ExtParams.Date = 45000.0 + v;
    else
      c->ExtParams.ParamValues[size_t(YParam)] = v;
    // Called after the index and the parameter are set, as the curve's own parameter value has to
    // reflect both.
    c->UpdateParamValue();
    c->UpdateXRange();
  }
}

}  // namespace

TEST_F(ContourFormTest, ConvertingCurvesGivesContourRows) {
  {
    TQGraph_Curves src;
    FillCurves(src, {200.0, 0.0, 100.0, 300.0}, 2);  // the azimuth of spherical coordinates: an angle
    TForm_ContourGraph f(nullptr, true);
    f.AssignFrom(&src);
    const TCurveDataListGraph& l = f.Contour->GetData();
    ASSERT_EQ(l.GetCount(), 4);
    EXPECT_TRUE(l.Periodic);  // a full circle of angles
    EXPECT_EQ(f.Contour->GetAxisUnitType(ai_Y, 0), ut_Degree);
    // The parameters were given as 200, 0, 100, 300; in ascending order 200 is at index 2.
    EXPECT_EQ(l.GetCurve(2)->GetParamValue(), 200.0);  // sorted
    TComplex v;
    l.GetCurve(1)->GetPoint(3, v);
    // Curve 1 is now the one with parameter 100, so its point 3 holds 100 + 3, which proves that
    // the points moved along with their curve.
    EXPECT_EQ(v.Re, 103.0);
    EXPECT_EQ(l.GetCurve(1)->GetX(3), 400.0);
  }
  {
    TQGraph_Curves src;
    FillCurves(src, {5.0, 5.0, 5.0, 5.0}, 0);  // all at one distance
    TForm_ContourGraph f(nullptr, true);
    f.AssignFrom(&src);
    const TCurveDataListGraph& l = f.Contour->GetData();
    ASSERT_EQ(l.GetCount(), 4);
    // Four equal parameters would put all rows at one place on the y axis. The conversion has to
    // spread them, and the loop below checks that the steps are equal.
    const double d1 = l.GetCurve(1)->GetParamValue() - l.GetCurve(0)->GetParamValue();
    EXPECT_GT(d1, 0.0);
    for (int32_t i = 2; i < 4; ++i)
      EXPECT_NEAR(l.GetCurve(i)->GetParamValue() - l.GetCurve(i - 1)->GetParamValue(), d1, 1e-9);
  }
  {
    TQGraph_Curves src;
    FillCurves(src, {1.0, 2.0, 3.0}, 5);  // dates
    TForm_ContourGraph f(nullptr, true);
    f.AssignFrom(&src);
    EXPECT_EQ(f.Contour->GetYAxisType(), st_Date);
    EXPECT_EQ(f.Contour->GetAxisUnitType(ai_Y, 0), ut_Time);
    EXPECT_FALSE(f.Contour->GetData().Periodic);
  }
  {
    TQGraph_Curves src;
    FillCurves(src, {1.0}, 0);  // one curve makes no contour
    TForm_ContourGraph f(nullptr, true);
    // The source is filled correctly, so it is the number of curves alone that makes the
    // conversion throw.
    EXPECT_THROW(f.AssignFrom(&src), Exception);
  }
}

TEST_F(ContourFormTest, RmsDialogOffersTheRangesTheAxisAllows) {
  TForm_RmsCtrl d;
  TViewSettingsRec s = DefaultViewSettings();
  // The settings ask for a rear range and for power, neither of which this input allows; Fill has
  // to fall back and ReadBack has to store the fallback.
  s.YIntegration = true;
  s.YRangeType = yrt_Rear;
  s.PowerOn = true;
  TRmsDialogInput in;
  in.YAngular = false;
  in.PowerPossible = false;
  in.YDataSpan = 100.0;
  d.Fill(s, in);
  EXPECT_TRUE(d.YItems[0]->isChecked());  // "Full range"
  EXPECT_TRUE(d.YItems[3]->isHidden());
  EXPECT_FALSE(d.PageControl->isTabVisible(d.PageControl->indexOf(d.Page_Power)));
  EXPECT_FALSE(d.NEd_yRange->isEnabled());
  ASSERT_TRUE(d.Validate());
  d.ReadBack(s);
  EXPECT_EQ(s.YRangeType, yrt_Full);
  EXPECT_FALSE(s.PowerOn);  // no power for these data

  // With an angular axis all five types survive the way to an item and back. Without one, types 1
  // and 2 have no item and come back as 0, while 3 and 4 are kept.
  for (int32_t t : {0, 1, 2, 3, 4}) {
    EXPECT_EQ(TForm_RmsCtrl::YItemToType(TForm_RmsCtrl::YTypeToItem(t, true), true), t);
    EXPECT_EQ(TForm_RmsCtrl::YItemToType(TForm_RmsCtrl::YTypeToItem(t, false), false),
              t == 3 || t == 4 ? t : 0);
  }

  // Angular data: five items, the specified width editable, power with an error cannot be switched on.
  in.YAngular = true;
  in.PowerPossible = true;
  in.PowerError = "For acoustic power calculation ...";
  s.YRangeType = yrt_Specified;
  s.YRangeWidth = 30.0;
  d.Fill(s, in);
  EXPECT_TRUE(d.YItems[4]->isChecked());
  EXPECT_TRUE(d.NEd_yRange->isEnabled());
  EXPECT_FALSE(d.Checkbox_Power->isEnabled());
  // A width of 30 is shown as half of it to either side, +/-15. An rfind from position 0 that
  // returns 0 means that the text starts with the given string.
  EXPECT_EQ(d.Label_yRangeHeader->text().toStdString().rfind("(+/-15", 0), 0u);
  d.NEd_yRange->SetEditText("abc");
  // An edit that holds no number must make Validate fail, and the header must not go on showing
  // the width of the old value.
  EXPECT_FALSE(d.Validate());
  EXPECT_TRUE(d.Label_yRangeHeader->text().isEmpty());
}

TEST_F(ContourFormTest, RmsDialogOkSwitchesReadoutsAndTheyFollowTheSliders) {
  TShownForm s;
  TForm_ContourGraph& f = s.F;
  // Plays the user: it sets the controls, refreshes what is enabled and answers as OK would, with
  // the result of Validate.
  RmsDialogRunner() = [](TForm_RmsCtrl& D) {
    D.Check_Do_Y_Integration->setChecked(true);
    D.YItems[yrt_Specified]->setChecked(true);
    D.Check_Do_X_Integration->setChecked(true);
    D.UpdateEnabling();
    return D.Validate();
  };
  f.ShowRmsDialog();
  EXPECT_TRUE(f.RmsSettings.YIntegration);
  EXPECT_TRUE(f.RmsSettings.XIntegration);
  TCurveDataGraph* xr = f.CurveOf(TForm_ContourGraph::ds_XRms);
  TCurveDataGraph* yr = f.CurveOf(TForm_ContourGraph::ds_YRms);
  ASSERT_TRUE(xr && yr);
  EXPECT_EQ(xr->GetLegend().rfind("Rms at ", 0), 0u) << xr->GetLegend();
  EXPECT_GT(xr->Count, 0);
  EXPECT_GT(yr->Count, 0);
  const std::string before = xr->GetLegend();
  // The x graph shows the cut at YCutPos, so after a move of that position RecalcXSide has to give
  // its Rms curve a new legend.
  f.YCutPos = 45.0;
  f.RecalcXSide();
  EXPECT_NE(xr->GetLegend(), before);
  // Switched off again, the curves go.
  RmsDialogRunner() = [](TForm_RmsCtrl& D) {
    D.Check_Do_Y_Integration->setChecked(false);
    D.Check_Do_X_Integration->setChecked(false);
    return true;
  };
  f.ShowRmsDialog();
  EXPECT_EQ(f.CurveOf(TForm_ContourGraph::ds_XRms), nullptr);
  // One curve, the cut, is left in each graph once both read-outs are off.
  EXPECT_EQ(f.Graph_X->GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(f.Graph_Y->GetCurvesZL().GetCount(), 1);
}

TEST_F(ContourFormTest, AlternativeCutIsTheMagnitudeAndPhaseInterpolation) {
  TGrid g;
  // FillGrid then gives each point an imaginary part of 0.5, so there is a phase to interpolate.
  g.Complex = true;
  TShownForm s(g, vt_ContourX);
  TForm_ContourGraph& f = s.F;
  EXPECT_TRUE(f.ComplexData);
  TCurveDataGraph* x = f.CurveOf(TForm_ContourGraph::ds_XCut);
  EXPECT_FALSE(x->IsContinuousPhase());
  f.ToggleAlternativeCut();
  EXPECT_TRUE(f.AlternativeCut);
  EXPECT_TRUE(x->IsContinuousPhase());
  f.SetViewType(vt_Contour);
  // A second toggle would normally switch the option off again; here it has to stay on, because
  // this view shows no cut.
  f.ToggleAlternativeCut();  // nothing in the contour-only view
  EXPECT_TRUE(f.AlternativeCut);
}
