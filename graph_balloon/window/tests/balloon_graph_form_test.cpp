// The balloon window's form: the scan contour and its values, the new-data
// rules for the cut positions, what each scan-setting change rebuilds, the Rms
// and power read-outs, the Rms dialog, the stored block with its bounds, and
// the scan dialog's refusals.
#include "graph_balloon/window/balloon_graph_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QSplitter>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/edits.h"
#include "graph/axes/qaxis.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_balloon/window/balloon_rms_dialog.h"
#include "graph_balloon/window/balloon_scan_dialog.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/window/contour_form.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class BallonGraphForm : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    BallonRmsDialogRunner() = [](TForm_Ballon_Rms&) { return false; };
    BallonScanErrorSink() = [this](const std::string& T) { Errors.push_back(T); };
  }
  std::vector<std::string> Errors;
};

// One form with test balloon 1 (a piston's directivity, 100 Hz .. 10 kHz), shared by the tests.
TForm_BallonGraph& Loaded() {
  static TForm_BallonGraph* f = [] {
    auto* form = new TForm_BallonGraph(nullptr, false);
    form->resize(900, 700);
    form->LoadTestBalloon(1);
    return form;
  }();
  return *f;
}

// The balloon and contour forms are pages of their document windows: Escape and Return, pressed where the
// page has the focus, neither hide the form (Escape left the balloon window's page blank) nor go anywhere but
// up to the window.
TEST_F(BallonGraphForm, EscapeAndReturnLeaveThePageShown) {
  QWidget page;
  page.resize(900, 700);
  auto* balloon = new TForm_BallonGraph(&page, false);
  auto* contour = new TForm_ContourGraph(&page, false);
  page.show();
  for (TForm_ContourCuts* form : std::initializer_list<TForm_ContourCuts*>{balloon, contour}) {
    form->resize(900, 700);
    form->show();
    QApplication::processEvents();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(form, key);
      QApplication::processEvents();
      EXPECT_TRUE(form->isVisible()) << form->objectName().toStdString() << " key " << key;
      EXPECT_EQ(form->result(), 0) << form->objectName().toStdString() << " key " << key;
    }
  }
}

TEST_F(BallonGraphForm, ScanContourRunsThroughThePoleWithTheBalloonsValues) {
  TForm_BallonGraph& f = Loaded();
  f.ApplyScanValues({f.Scan.Abscissa, 0.0, 30.0, 3}, f.Graph_Ballon->Data().GetRotation());
  const TCurveDataListGraph& l = f.Graph_Contour->GetData();
  ASSERT_EQ(l.GetCount(), 3);
  const double want[3] = {-180.0, -60.0, 60.0};
  for (int32_t k = 0; k < 3; ++k) {
    const TCurveDataGraph& c = *l.GetCurve(k);
    EXPECT_DOUBLE_EQ(c.GetParamValue(), want[k]);
    EXPECT_EQ(c.ExtParams.ParamValues[2], 30.0);
    TCurveDataGraph ref(nullptr);
    ref.ExtParams = c.ExtParams;
    f.Graph_Ballon->Data().InterpolateCurve(f.BallonList(), ref);
    ASSERT_EQ(ref.GetPointCount(), c.GetPointCount());
    for (int32_t q = 0; q < c.GetPointCount(); q += 17) {
      EXPECT_EQ(ref.GetX(q), c.GetX(q));
      TComplex a, b;
      ref.GetPoint(q, a);
      c.GetPoint(q, b);
      EXPECT_EQ(a.Re, b.Re);
      EXPECT_EQ(a.Im, b.Im);
    }
  }
  f.ApplyScanValues({f.Scan.Abscissa, 0.0, 0.0, 72}, f.Graph_Ballon->Data().GetRotation());
  EXPECT_EQ(f.Graph_Contour->GetData().GetCount(), 72);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BallonGraphForm, NewDataMoveOutOfRangeCutsToTheMiddle) {
  TForm_BallonGraph& f = Loaded();
  f.Scan.CurveAngle = 500.0;
  f.Scan.Abscissa = 1e9;
  f.DataChanged();
  const TRange y = f.Graph_Contour->GetYRange();
  EXPECT_DOUBLE_EQ(f.Scan.CurveAngle, (y.Min + y.Max) / 2);
  // Logarithmic x: the geometric middle of 100 Hz .. 10 kHz.
  EXPECT_NEAR(f.Scan.Abscissa, 1000.0, 1e-6);
  f.NotifyGraphsChanged();
  const TCurveDataGraph* x = f.CurveOf(TForm_BallonGraph::cs_AbscMain);
  const TCurveDataGraph* p = f.CurveOf(TForm_BallonGraph::cs_PolarMain);
  ASSERT_TRUE(x && p);
  EXPECT_GT(x->GetPointCount(), 100);
  EXPECT_EQ(p->GetPointCount(), f.Scan.NumPoints);
  EXPECT_TRUE(f.Graph_Y->IsPolar());
}

TEST_F(BallonGraphForm, ScanChangesRebuildOnlyWhatTheyAffect) {
  TForm_BallonGraph& f = Loaded();
  const TBallonRotationRec rot0 = f.Graph_Ballon->Data().GetRotation();
  struct TCase {
    const char* What;
    TBallonScanRec Scan;
    bool Rotate;
    int32_t Contour, Abscissa, Polar, Line;
  };
  const TBallonScanRec s = f.Scan;
  const TCase cases[] = {
      {"nothing", s, false, 0, 0, 0, 0},
      {"abscissa", {s.Abscissa * 2, s.CurveAngle, s.RotationAngle, s.NumPoints}, false, 0, 0, 1, 0},
      {"curve angle", {s.Abscissa * 2, s.CurveAngle + 10, s.RotationAngle, s.NumPoints}, false, 0, 1, 0, 0},
      {"rotation angle", {s.Abscissa * 2, s.CurveAngle + 10, 45.0, s.NumPoints}, false, 1, 1, 1, 1},
      {"points", {s.Abscissa * 2, s.CurveAngle + 10, 45.0, 36}, false, 1, 1, 1, 1},
      {"data rotation", {s.Abscissa * 2, s.CurveAngle + 10, 45.0, 36}, true, 1, 1, 1, 0},
  };
  for (const TCase& c : cases) {
    const auto before = f.RebuildCounts;
    TBallonRotationRec r = f.Graph_Ballon->Data().GetRotation();
    if (c.Rotate) r = {{0.0, 0.0, 90.0}, true};
    f.ApplyScanValues(c.Scan, r);
    EXPECT_EQ(f.RebuildCounts.ScanContour - before.ScanContour, c.Contour) << c.What;
    EXPECT_EQ(f.RebuildCounts.AbscissaCurve - before.AbscissaCurve, c.Abscissa) << c.What;
    EXPECT_EQ(f.RebuildCounts.PolarCurve - before.PolarCurve, c.Polar) << c.What;
    EXPECT_EQ(f.RebuildCounts.ScanLine - before.ScanLine, c.Line) << c.What;
  }
  EXPECT_TRUE(f.Graph_Ballon->Data().GetRotation().Active);
  f.ApplyScanValues(s, rot0);
  EXPECT_FALSE(f.Graph_Ballon->Data().GetRotation().Active);
}

TEST_F(BallonGraphForm, RmsAndPowerReadouts) {
  TForm_BallonGraph& f = Loaded();
  f.Scan.Abscissa = 1000.0;
  f.Scan.CurveAngle = 175.0;
  f.RmsSettings.YIntegration = true;
  f.RmsSettings.YRangeType = 4;
  f.RmsSettings.YRangeWidth = 30.0;
  f.RmsSettings.XIntegration = true;
  f.RmsSettings.XRangeType = 1;
  f.RmsSettings.XOctaveFraction = 3.0;
  f.RmsSettings.PowerOn = true;
  f.RmsSettings.PowerAdjust = false;
  f.CalcAngularRms();
  f.CalcAbscissaRms();
  f.CalcPower();
  const TCurveDataGraph* ar = f.CurveOf(TForm_BallonGraph::cs_AbscRms);
  const TCurveDataGraph* pr = f.CurveOf(TForm_BallonGraph::cs_PolarRms);
  TCurveDataGraph* pw = f.CurveOf(TForm_BallonGraph::cs_Power);
  ASSERT_TRUE(ar && pr && pw);
  EXPECT_EQ(ar->ProcSlot, bct_AbscRms);
  EXPECT_NE(ar->GetLegend().find(" (out of range)"), std::string::npos) << ar->GetLegend();
  // 1/3 octave around 1 kHz: 1000 * 2^(+-1/6) = 890.9 .. 1122.5, 231.6 wide.
  EXPECT_NE(pr->GetLegend().find("dyn range = 231.563Hz"), std::string::npos) << pr->GetLegend();
  ASSERT_GT(pw->GetPointCount(), 10);
  EXPECT_EQ(pw->GetLegend(), "A-Power ");
  const auto value = [pw](int32_t I) {
    TComplex v;
    pw->GetPoint(I, v);
    return v.Re;
  };
  const double plain = value(10);
  EXPECT_GT(plain, 0.0);
  f.RmsSettings.PowerAdjust = true;
  f.CalcPower();
  EXPECT_NEAR(value(10), plain / (4 * M_PI), plain * 1e-12);
  EXPECT_EQ(pw->GetLegend(), "A-Power (adjusted to SPL)");

  // The dialog's OK with nothing set removes the three curves.
  BallonRmsDialogRunner() = [](TForm_Ballon_Rms& D) {
    D.Check_Do_Angular_Integration->setChecked(false);
    D.Check_Do_Absc_Integration->setChecked(false);
    D.Checkbox_Power->setChecked(false);
    D.EnableCtrls();
    return D.TryAccept();
  };
  f.ShowRmsDialog();
  EXPECT_EQ(f.CurveOf(TForm_BallonGraph::cs_AbscRms), nullptr);
  EXPECT_EQ(f.CurveOf(TForm_BallonGraph::cs_PolarRms), nullptr);
  EXPECT_EQ(f.CurveOf(TForm_BallonGraph::cs_Power), nullptr);
  EXPECT_EQ(f.RmsSettings.YRangeWidth, 30.0);  // kept while its group is off

  // Showing the power again: the abscissa view's value range grows to hold it.
  TRange before;
  f.Graph_X->GetValueRange(before);
  BallonRmsDialogRunner() = [](TForm_Ballon_Rms& D) {
    D.Checkbox_Power->setChecked(true);
    D.Check_PowAdustLevel->setChecked(false);
    D.EnableCtrls();
    return D.TryAccept();
  };
  f.ShowRmsDialog();
  ASSERT_NE(f.CurveOf(TForm_BallonGraph::cs_Power), nullptr);
  TRange after;
  f.Graph_X->GetValueRange(after);
  EXPECT_GT(after.Max, before.Max);
}

TEST_F(BallonGraphForm, RmsDialogEnablesAndReadsOnlyWhatIsChecked) {
  TForm_Ballon_Rms d;
  TViewSettingsRec s;
  s.YIntegration = true;
  s.YRangeType = 4;
  s.YRangeWidth = 40.0;
  s.XIntegration = false;
  s.XRangeWidth = 123.0;
  d.SetParams(TRange{-180, 180}, s, ut_Frequency);
  EXPECT_TRUE(d.NEd_AngularRange->isEnabled());
  EXPECT_FALSE(d.NEd_AbscRange->isEnabled());
  EXPECT_FALSE(d.Check_PowAdustLevel->isEnabled());
  d.NEd_AngularRange->setText("400");  // beyond the 360 degrees of the data
  EXPECT_FALSE(d.TryAccept());
  d.NEd_AngularRange->setText("360");
  EXPECT_TRUE(d.TryAccept());
  TViewSettingsRec out = s;
  d.GetParams(out);
  EXPECT_EQ(out.YRangeWidth, 360.0);
  EXPECT_EQ(out.XRangeWidth, 123.0);
}

TEST_F(BallonGraphForm, StoredBlockRoundTripsAndIsBounded) {
  TForm_BallonGraph& f = Loaded();
  f.Scan = {2000.0, 20.0, 15.0, 40};
  f.SplitterPercents = {30, 60, 55};
  TQStreamer s = TQStreamer::CreateInMemory();
  f.SaveToStream(s);
  s.Rewind();
  TForm_BallonGraph g(nullptr, true);
  g.LoadFromStream(s, true);
  g.AfterLoad(true);
  EXPECT_EQ(g.Scan, f.Scan);
  EXPECT_EQ(g.SplitterPercents, f.SplitterPercents);
  EXPECT_EQ(g.BallonList().GetCount(), f.BallonList().GetCount());
  ASSERT_TRUE(g.CurveOf(TForm_BallonGraph::cs_AbscMain) && g.CurveOf(TForm_BallonGraph::cs_PolarMain));
  EXPECT_FALSE(g.IsModified());

  // Copying through AssignFrom finds the curves by tag.
  TForm_BallonGraph h(nullptr, false);
  h.AssignFrom(&g);
  EXPECT_EQ(h.Scan, g.Scan);
  EXPECT_EQ(h.CurveOf(TForm_BallonGraph::cs_AbscMain)->ProcSlot, bct_AbscMain);
  EXPECT_THROW(h.AssignFrom(h.Graph_X), EYDSystem);

  // Out-of-bounds counts and percents keep safe values.
  TForm_BallonGraph src(nullptr, false);
  src.Scan.NumPoints = 5000000;
  src.SplitterPercents = {250, -4, 50};
  TQStreamer t = TQStreamer::CreateInMemory();
  src.SaveToStream(t);
  t.Rewind();
  TForm_BallonGraph b(nullptr, true);
  b.LoadFromStream(t, false);
  b.AfterLoad(false);
  EXPECT_EQ(b.Scan.NumPoints, BallonScanMaxPoints);
  EXPECT_EQ(b.SplitterPercents[0], 40);
  EXPECT_EQ(b.SplitterPercents[1], 50);
}

TEST_F(BallonGraphForm, AFailedLoadLeavesAFormThatStillLoadsItsViewsAndStores) {
  // A balloon whose second curve claims fewer points of the shared abscissa than
  // the list holds: the list's load fails at its end, after the curves were read.
  TForm_BallonGraph src(nullptr, false);
  {
    TGlobalLockGuard lock;
    src.BallonList().CreateCurves(8, 3, TDataKindRec{dom_Frequency, 0, 1.0}, false, ut_Frequency, ut_Pressure);
    src.BallonList().GetCurve(1)->Abscissa.Count = 5;
  }
  TQStreamer s = TQStreamer::CreateInMemory();
  src.SaveToStream(s);
  {
    TGlobalLockGuard lock;
    src.BallonList().GetCurve(1)->Abscissa.Count = 8;
  }
  for (const bool apply : {false, true}) {
    s.Rewind();
    TForm_BallonGraph g(nullptr, true);
    EXPECT_THROW(g.LoadFromStream(s, apply), Exception);
    EXPECT_NO_THROW(g.AfterLoad(apply));
    EXPECT_EQ(g.BallonList().GetCount(), 0);
    EXPECT_TRUE(g.CurveOf(TForm_BallonGraph::cs_AbscMain) && g.CurveOf(TForm_BallonGraph::cs_PolarMain));
    g.DataChanged();
    g.NotifyGraphsChanged();
    TQStreamer out = TQStreamer::CreateInMemory();
    EXPECT_NO_THROW(g.SaveToStream(out));
  }
}

TEST_F(BallonGraphForm, ScanDialogRefusesBelowThreePointsAndResetsTheRotation) {
  TForm_BallonGraph& f = Loaded();
  f.ShowScanDialog();
  TForm_BallonScan* d = f.ScanDialog();
  ASSERT_NE(d, nullptr);
  f.ApplyScanValues({1000.0, 0.0, 0.0, 3}, {{10.0, 0.0, 0.0}, true});
  d->SetValues(f.Scan, f.Graph_Ballon->Data().GetRotation());
  const auto before = f.RebuildCounts;
  d->NEd_ProjectionArcNumPoints->Spin(-1, false, true);
  EXPECT_EQ(f.Scan.NumPoints, 3);
  EXPECT_EQ(f.RebuildCounts.ScanContour, before.ScanContour);
  // Reset applies (0, 0, 0): the data rotation is off.
  d->ResetRotation();
  EXPECT_FALSE(f.Graph_Ballon->Data().GetRotation().Active);
  // New data close the dialog.
  f.DataChanged();
  EXPECT_EQ(f.ScanDialog(), nullptr);
}

// A turn typed for the z axis alone turns the data and rebuilds the views like any other.
TEST_F(BallonGraphForm, ScanDialogTurnsTheDataAboutZAlone) {
  TForm_BallonGraph& f = Loaded();
  const TBallonRotationRec rot0 = f.Graph_Ballon->Data().GetRotation();
  const TBallonScanRec scan0 = f.Scan;
  f.ApplyScanValues(f.Scan, {{0.0, 0.0, 0.0}, false});
  f.ShowScanDialog();
  TForm_BallonScan* d = f.ScanDialog();
  ASSERT_NE(d, nullptr);
  d->SetValues(f.Scan, f.Graph_Ballon->Data().GetRotation());
  const auto before = f.RebuildCounts;
  ASSERT_TRUE(d->NEd_RotZ->Spin(1, false, true));
  const TBallonRotationRec r = f.Graph_Ballon->Data().GetRotation();
  EXPECT_EQ(r.Angles, (T3Vector{0.0, 0.0, 1.0}));
  EXPECT_TRUE(r.Active);
  EXPECT_EQ(f.RebuildCounts.ScanContour - before.ScanContour, 1);
  EXPECT_EQ(f.RebuildCounts.AbscissaCurve - before.AbscissaCurve, 1);
  EXPECT_EQ(f.RebuildCounts.PolarCurve - before.PolarCurve, 1);
  d->close();
  f.ApplyScanValues(scan0, rot0);
}

TEST_F(BallonGraphForm, SharedHandleMovesBothUprightSplitters) {
  TForm_BallonGraph f(nullptr, false);
  f.resize(800, 600);
  f.show();
  QApplication::processEvents();
  f.MoveInnerSplitters(300);
  EXPECT_NEAR(f.Splitter_Top->sizes().value(0), f.Splitter_Bottom->sizes().value(0), 1);
  EXPECT_NEAR(f.SplitterPercents[1], f.SplitterPercents[2], 1);
  EXPECT_NE(f.SplitterPercents[1], 50);
  // The handle is no pane of the splitters: it sits on the middle bar where the upright bars meet it.
  EXPECT_EQ(f.Splitter_Main->count(), 2);
  QApplication::processEvents();
  ASSERT_TRUE(f.SplitterHandle->isVisible());
  const QRect bar(f.Splitter_Main->handle(1)->mapTo(f.Panel_BkGround, QPoint(0, 0)), f.Splitter_Main->handle(1)->size());
  const QPoint middle = f.SplitterHandle->geometry().center();
  EXPECT_TRUE(bar.contains(middle)) << middle.x() << "," << middle.y();
  EXPECT_NEAR(middle.x(), f.Splitter_Top->sizes().value(0), f.Splitter_Top->handleWidth() + 2);
}

}  // namespace

namespace {

TEST_F(BallonGraphForm, BackgroundTakesTheContourLayoutsBackgroundColour) {
  TForm_BallonGraph f(nullptr, false);
  f.Graph_Contour->Layout().General.Areas[0] = {0, {160, 120, 200}};
  f.resize(600, 400);
  f.show();
  QApplication::processEvents();
  const QColor want = ToQColor(f.Graph_Contour->GetAreaPaint(0).Colour);
  EXPECT_EQ(f.Panel_BkGround->palette().color(QPalette::Window), want);
  // A transparent background area leaves the window's own colour.
  f.Graph_Contour->Layout().General.Areas[0].PaintType = 1;
  f.hide();
  f.show();
  EXPECT_EQ(f.Panel_BkGround->palette().color(QPalette::Window), f.palette().color(QPalette::Window));
}

}  // namespace

namespace {

// What the balloon and the scan contour of a form show.
struct TShown {
  int32_t Points = 0, Triangles = 0;
  std::string Notes;
  std::vector<double> Values;  // of the balloon's points, then of every scan curve's points
  std::vector<double> Params;
  int32_t ScanCurves = 0;
  TRange Z{};
  std::string ScanTitle, ScanHistory;
  TBallonScanRec Scan;
  bool operator==(const TShown&) const = default;
};

TShown Shown(TForm_BallonGraph& F) {
  TShown s;
  TGlobalLockGuard lock;
  const TBallonData& b = F.Graph_Ballon->Data();
  s.Points = b.GetPointCount();
  s.Triangles = b.GetTriangleCount();
  s.Notes = b.Notes;
  for (int32_t i = 0; i < s.Points; ++i) {
    const TComplex v = b.GetRawValue(i);
    s.Values.insert(s.Values.end(), {v.Re, v.Im});
  }
  const TCurveDataListGraph& l = F.Graph_Contour->GetData();
  s.ScanCurves = l.GetCount();
  for (int32_t k = 0; k < l.GetCount(); ++k) {
    const TCurveDataGraph& c = *l.GetCurve(k);
    s.Params.push_back(c.GetParamValue());
    s.Params.push_back(c.ExtParams.ParamValues[2]);
    for (int32_t q = 0; q < c.GetPointCount(); ++q) {
      TComplex v;
      c.GetPoint(q, v);
      s.Values.insert(s.Values.end(), {c.GetX(q), v.Re, v.Im});
    }
  }
  s.Z = F.Graph_Contour->GetZRange();
  s.ScanTitle = l.Title;
  s.ScanHistory = l.History;
  s.Scan = F.Scan;
  return s;
}

}  // namespace

// A processing result goes to its page with the mesh and the scan contour derived by
// the worker: the page shows what deriving them on the main thread shows, whether the
// scan grid keeps its size or is made anew; settings changed after the worker started
// make the page derive anew.
TEST_F(BallonGraphForm, WorkerDerivedDataShowWhatDataChangedShows) {
  struct TCase {
    const char* Name;
    int32_t GridBefore;  // scan points of the page before the result
    int32_t GridAfter;   // set after the worker started (0: unchanged)
  };
  for (const TCase& c : {TCase{"same grid", 72, 0}, TCase{"new grid", 36, 0}, TCase{"changed meanwhile", 72, 20}}) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TForm_BallonGraph> page[2];
    for (auto& p : page) {
      p = std::make_unique<TForm_BallonGraph>(nullptr, false);
      p->resize(900, 700);
      p->LoadTestBalloon(1);
      p->ApplyScanValues({p->Scan.Abscissa, 0.0, 15.0, c.GridBefore}, p->Graph_Ballon->Data().GetRotation());
    }
    TCurveDataListBallon work[2];
    for (auto& w : work) MakeTestBalloonList(2, w);
    // Derived aside, then handed over as the processing thread does.
    TBallonDerivedData d;
    page[0]->PrepareDerivedData(d);
    DeriveBallonData(work[0], d);
    ASSERT_TRUE(d.Derived);
    if (c.GridAfter > 0)
      for (auto& p : page) p->Scan.NumPoints = c.GridAfter;
    const int32_t rebuilds = page[0]->RebuildCounts.ScanContour;
    page[0]->BallonList().TakeContents(work[0]);
    page[0]->PendingRanges |= 1 | 16;
    page[0]->DataChangedFrom(d);
    EXPECT_EQ(page[0]->RebuildCounts.ScanContour, rebuilds + 1);
    // The same on the main thread alone.
    page[1]->BallonList().TakeContents(work[1]);
    page[1]->DataChanged();
    page[1]->PendingRanges |= 1 | 16;
    page[1]->NotifyGraphsChanged();
    const TShown a = Shown(*page[0]), b = Shown(*page[1]);
    EXPECT_GT(a.Triangles, 0);
    EXPECT_EQ(a.ScanCurves, c.GridAfter > 0 ? c.GridAfter : c.GridBefore);
    EXPECT_TRUE(a == b) << a.Points << " " << b.Points << " " << a.ScanCurves << " " << b.ScanCurves << " z "
                        << a.Z.Min << ".." << a.Z.Max << " / " << b.Z.Min << ".." << b.Z.Max;
  }
}
