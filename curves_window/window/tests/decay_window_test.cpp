// The decay spectrum of a curves window: its dialog with the preview, and the
// thread that turns the selected curve into a contour page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QTabWidget>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "app/docwin/tests/graph_window_test_support.h"
#include "app/editor/graph_panel.h"
#include "app/names/names.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/core/decay_spectrum.h"
#include "curves_window/dialogs/decay_dialog.h"
#include "curves_window/window/decay_thread.h"
#include "curves_window/window/wekgraph.h"
#include "foundation/math/fft.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/base/draw_lists.h"
#include "graph/base/graph_startup.h"
#include "graph/marker/proc_win.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

constexpr double Fs = 48000.0;

class DecayWindowTest : public testing::GraphWindowTest {
 protected:
  void SetUp() override {
    GraphWindowTest::SetUp();
    RegisterCurvesWindowKinds();
    w = std::make_unique<TForm_WekGraph>(nullptr, cm_Ready, false);
    w->AfterCreate();
  }
  void TearDown() override {
    WaitIdle();
    w.reset();
    ControlsTest::TearDown();
  }

  // A time response of N samples at 48 kHz: a unit impulse at sample At.
  TCurveDataGraph* AddImpulse(int32_t N, int32_t At) {
    TQGraph_Curves* g = w->Graph();
    TCurveDataGraph* c = g->NewCurveZL(N, false, "Impulse", false);
    c->Init(N, 0);
    c->Count = 0;
    for (int32_t i = 0; i < N; ++i) c->AddPoint(i / Fs, i == At ? 1.0 : 0.0, 0.0);
    c->UpdateXRange();
    c->SetDomainType(dom_Time);
    c->XUnit = ut_Time;
    g->UpdateLegendListbox();
    g->Refresh(0);
    return c;
  }

  TCurveDataGraph* AddSpectrum(int32_t N) {
    TQGraph_Curves* g = w->Graph();
    TCurveDataGraph* c = g->NewCurveZL(N, true, "Spectrum", false);
    c->Init(N, 1);
    c->Count = 0;
    for (int32_t i = 0; i < N; ++i) c->AddPoint(20.0 * std::pow(1000.0, double(i) / (N - 1)), 1.0, 0.0);
    c->UpdateXRange();
    c->SetDomainType(dom_Frequency);
    g->UpdateLegendListbox();
    g->Refresh(0);
    return c;
  }

  void WaitIdle() {
    for (int i = 0; i < 10000 && w && w->IsThreadRunning(); ++i) {
      platform::ProcessPendingCalls();
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::ProcessPendingCalls();
    QApplication::processEvents();
  }

  TForm_CalcDecaySpectrum* Open() {
    return dynamic_cast<TForm_CalcDecaySpectrum*>(w->OpenCalcDialog(pk_DecaySpectrum));
  }

  TQGraph_Contour* Contour() const {
    auto* p = dynamic_cast<TPanel_Contour*>(w->FindProcessingPanel(pk_DecaySpectrum));
    return p ? p->GetContourGraph() : nullptr;
  }

  std::unique_ptr<TForm_WekGraph> w;
};

TEST_F(DecayWindowTest, PreviewShowsTheResponseAndTheSlidingWindow) {
  AddImpulse(1001, 10);  // 0 .. 1000 samples: a time range of 1000 / Fs
  TWekDecayParamRec& rec = w->Settings().DecayParams;
  rec.RaiseTime = 0.002;
  rec.NumFrequencies = 0;
  TForm_CalcDecaySpectrum* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle().toStdString(), "Decay Spectrum Analysis  [" + w->Title() + "]");
  ASSERT_NE(d->ImpulseCurve(), nullptr);
  ASSERT_NE(d->ProcWinCurve(), nullptr);
  EXPECT_EQ(d->ImpulseCurve()->GetPointCount(), 1001);
  EXPECT_EQ(d->ProcWinCurve()->GetPointCount(), 1001);
  EXPECT_TRUE(d->ProcWinCurve()->IgnoreProcessWindow);
  const double end = 1000 / Fs;
  // The x axis starts a tenth of the time range before it.
  EXPECT_NEAR(d->Graph_Curves->GetXRange().Min, -0.1 * end, 1e-12);
  EXPECT_NEAR(d->Graph_Curves->GetXRange().Max, end, 1e-12);
  EXPECT_EQ(d->Panel_Legend->text().toStdString().rfind("Time range = ", 0), 0u);
  EXPECT_NE(d->Panel_Legend->text().toStdString().find("Num samples = 1001"), std::string::npos);
  // A time source: the frequency point count stays blank, the "get from graph" button off.
  EXPECT_EQ(d->NEd_NumFrequ->text().toStdString(), "");
  EXPECT_FALSE(d->Button_OrgGraph->isEnabled());

  const TProcWinRec& pw = d->ProcWinCurve()->ProcessWindow;
  EXPECT_TRUE(pw.Active);
  EXPECT_TRUE(pw.LowerSoft);
  EXPECT_NEAR(pw.LowerB, 0.0, 1e-15);  // slider 0: the edge ends at the range's start
  EXPECT_NEAR(pw.LowerB - pw.LowerA, ApplyTaperFactor(0.002), 1e-12);
  d->Slider_ProcWin->setValue(100);  // ... and at 100 at its end
  EXPECT_NEAR(d->ProcWinCurve()->ProcessWindow.LowerB, end, 1e-12);
  d->NEd_RaiseTime->SetValue(0.0);  // raise time 0: a sharp edge of no length
  d->Slider_ProcWin_Change();
  EXPECT_FALSE(d->ProcWinCurve()->ProcessWindow.LowerSoft);
  EXPECT_EQ(d->ProcWinCurve()->ProcessWindow.LowerA, d->ProcWinCurve()->ProcessWindow.LowerB);
  // The drawn window follows: 0 before the edge, 1 behind it.
  d->Slider_ProcWin->setValue(50);
  const TCurveDataGraph& pwc = *d->ProcWinCurve();
  EXPECT_EQ(pwc.ProcessWindowWeight(0.25 * end, 1.0), 0.0);
  EXPECT_EQ(pwc.ProcessWindowWeight(0.75 * end, 1.0), 1.0);
  // ... and stays drawable: its points and x range are untouched by the moves.
  TRange xr;
  pwc.GetXRange(xr);
  EXPECT_NEAR(xr.Min, -0.1 * end, 1e-12);
  EXPECT_NEAR(xr.Max, end, 1e-12);
}

// The window's axis (-0.5 .. 2) is labelled at round values of its own, not at the heights of the
// grid lines of the response's axis (-1.5 .. 1.5 in steps of 0.5), where it read -0.083, 0.333, ...
TEST_F(DecayWindowTest, ProcessWindowAxisHasRoundLabelsOfItsOwn) {
  TQGraph_Curves* g = w->Graph();
  TCurveDataGraph* c = g->NewCurveZL(480, false, "Ringing", false);
  c->Init(480, 0);
  c->Count = 0;
  for (int32_t i = 0; i < 480; ++i)
    c->AddPoint(i / Fs, 1.3 * std::exp(-i / 120.0) * std::cos(2 * std::numbers::pi * i / 48.0), 0.0);
  c->UpdateXRange();
  c->SetDomainType(dom_Time);
  c->XUnit = ut_Time;
  g->UpdateLegendListbox();
  g->Refresh(0);
  TForm_CalcDecaySpectrum* d = Open();
  ASSERT_NE(d, nullptr);
  d->Graph_Curves->RebuildBuffer();
  std::vector<double> labels;
  const TDrawAxisLegendList& texts = d->Graph_Curves->AxisLegendList();
  for (int32_t i = 0; i < texts.Count(); ++i) {
    const TGraphLegendDrawRec& r = texts.Items(i).Rec;
    if (r.AxisKind == alk_TickLabel && r.Order == ai_Right)
      labels.push_back(QString::fromStdString(r.Text).trimmed().toDouble());
  }
  EXPECT_GE(labels.size(), 3u);
  for (double v : labels) EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << v;
}

TEST_F(DecayWindowTest, RecordRoundTripAndSpectrumSources) {
  TCurveDataGraph* s = AddSpectrum(300);
  TWekDecayParamRec rec = w->Settings().DecayParams;
  rec.NumCurves = 37;
  rec.RaiseTime = 0.0005;
  rec.NumFrequencies = 0;  // a spectrum source shows its point count
  rec.FreqRange = TRange{20.0, 20000.0};
  rec.FreqAxisType = st_ArSinh;
  rec.Smoothed = true;
  rec.InvertYAxis = false;
  rec.Window.Active = true;
  rec.Window.EdgeKind = 2;
  rec.Window.A1 = 0.0;
  rec.Window.A2 = 0.001;
  rec.Window.A4 = 0.004;
  rec.Window.A3 = 0.005;
  rec.Window.S1 = 1;
  rec.Window.S2 = 1;
  w->Settings().DecayParams = rec;
  TForm_CalcDecaySpectrum* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->NEd_NumFrequ->GetIntegerOrZero(), s->GetPointCount());
  EXPECT_TRUE(d->Button_OrgGraph->isEnabled());
  TWekDecayParamRec out{};
  d->GetParams(out);
  TWekDecayParamRec want = rec;
  want.NumFrequencies = 300;
  want.DecayReserved = out.DecayReserved;  // not the dialog's
  EXPECT_EQ(out, want);

  // A range that does not suit "Logarithmic (+)" is replaced by the source's x range.
  d->close();
  rec.FreqAxisType = st_LogPos;
  rec.FreqRange = TRange{0.0, 20000.0};
  w->Settings().DecayParams = rec;
  d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->NEd_FrequMin->GetValueOrZero(), 20.0, 1e-9);
  EXPECT_NEAR(d->NEd_FrequMax->GetValueOrZero(), 20000.0, 1e-6);
}

TEST_F(DecayWindowTest, WithoutAUsableSourceTheDialogSaysWhyAndCannotStart) {
  TCurveDataGraph* c = AddImpulse(100, 0);
  c->SetDomainType(dom_Other);
  TForm_CalcDecaySpectrum* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Panel_Legend->text().toStdString(), SDecayNeedsDomain);
  EXPECT_FALSE(d->OkButton()->isEnabled());
  EXPECT_EQ(d->ImpulseCurve(), nullptr);
}

TEST_F(DecayWindowTest, ApplyMakesTheContourPageAndProcessAgainFillsItOnceMore) {
  TCurveDataGraph* src = AddImpulse(2048, 3);
  TWekDecayParamRec& rec = w->Settings().DecayParams;
  rec.NumCurves = 12;
  rec.NumFrequencies = 64;
  rec.FreqAxisType = st_LogPos;
  rec.FreqRange = TRange{50.0, 12800.0};
  rec.Window = TDecayProcessWindow{};
  TForm_CalcDecaySpectrum* d = Open();
  ASSERT_NE(d, nullptr);
  d->ClickOk();
  WaitIdle();
  TQGraph_Contour* g = Contour();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(w->PageControl()->tabText(w->PageControl()->currentIndex()).toStdString(), "Decay spectrum");
  TCurveDataListGraph& list = g->GetData();
  ASSERT_EQ(list.GetCount(), 12);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    ASSERT_EQ(list.GetCurve(i)->GetPointCount(), 64) << i;
    EXPECT_EQ(list.GetCurve(i)->ExtParams.YParamIndex, 4);
  }
  EXPECT_NEAR(list.GetCurve(0)->GetX(0), 50.0, 1e-6);
  EXPECT_NEAR(list.GetCurve(0)->GetX(63), 12800.0, 1e-3);
  // The first spectrum holds the impulse (flat), the last lies behind it; the
  // stored positions run from the start of the response, negated by default.
  TComplex a, b;
  list.GetCurve(list.GetCount() - 1)->GetPoint(10, a);  // sorted by parameter: the first edge last
  EXPECT_GT(std::hypot(a.Re, a.Im), 0.0);
  EXPECT_LE(list.GetCurve(0)->GetParamValue(), 0.0);
  EXPECT_EQ(list.GetTitle(), src->GetLegend());
  EXPECT_EQ(src->ProcessCount, 0);  // the busy mark is released
  EXPECT_EQ(w->StatusPane()->text().toStdString(), "");

  // Process again re-runs the page with the stored record: a changed count shows.
  d->close();
  rec.NumCurves = 5;
  w->ProcessAgain();
  WaitIdle();
  EXPECT_EQ(Contour(), g);  // the same page
  EXPECT_EQ(g->GetData().GetCount(), 5);
  (void)b;
}

TEST_F(DecayWindowTest, AbortEndsTheRunAndLeavesTheContourEmpty) {
  TCurveDataGraph* src = AddImpulse(1 << 15, 0);
  TWekDecayParamRec& rec = w->Settings().DecayParams;
  rec.NumCurves = 600;
  rec.NumFrequencies = 0;
  rec.Window = TDecayProcessWindow{};
  auto t = std::make_unique<TGraphContourProcThread>(w.get());
  t->SetDecaySpectrumParams(rec);
  EXPECT_EQ(t->Operations(), 1u << pk_DecaySpectrum);
  w->StartThread(std::move(t));
  // Let the run get into its spectra, then stop it.
  for (int i = 0; i < 2000 && w->ProgressBar()->value() == 0 && w->IsThreadRunning(); ++i) {
    platform::ProcessPendingCalls();
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(w->IsThreadRunning());
  w->TerminateThread();
  WaitIdle();
  ASSERT_FALSE(w->IsThreadRunning());
  EXPECT_EQ(w->StatusPane()->text().toStdString(), "The process has been aborted");
  ASSERT_NE(Contour(), nullptr);
  EXPECT_FALSE(Contour()->GetData().HasValidCurve(false));  // no half-made contour
  EXPECT_EQ(src->ProcessCount, 0);
}

}  // namespace
}  // namespace kelo
