/*
 * Exercises the contour window through its own calls: pages, test signals, keys, saving and
 * loading, copying, commands and processing. Tests build their windows on the stack and complete
 * them with AfterCreate, or with LoadFromStream and AfterLoad, before checking page 1, the source
 * page. Processing runs on a thread that needs the main thread to deliver its calls, so a test
 * that starts one waits with WaitIdle before it reads results. Block tests write into a memory
 * stream, rewind it and load a second window from it, while messages to the user are counted in
 * UI.Messages.
 */
#include "graph_contour/docwin/wekcontour.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/docwin/wekdoc.h"
#include "app/docwin/winblock.h"
#include "app/names/names.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/window/contour_form.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

// The helpers are static and take the window as an argument, because each test owns its windows
// and some use two at once.
class WekContourTest : public testing::ControlsTest {
 protected:
  // The base fixture goes first, then the graph framework, the axis factory and the preferences,
  // all before a test body builds its first window.
  void SetUp() override {
    ControlsTest::SetUp();
    InitGraphFramework();
    InstallXAxisFactory();
    InitProcPreferences();
    InitGeneralPrefs();
  }
  // Several passes, so that an event posted or delivered during one pass still gets its turn in a
  // later one.
  static void Pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  static std::string ValueLegend(TQGraph_Contour& C) {
    std::string t;
    C.GetAxisLegendText(ai_Value, t);
    return t;
  }
  // Polls up to 5000 times with a sleep of at least 1 ms, so a stuck thread ends the wait after
  // some seconds. The helper itself reports nothing then; the checks that follow have to fail.
  static void WaitIdle(TForm_WekContour& W) {
    for (int i = 0; i < 5000 && W.IsThreadRunning(); ++i) {
      platform::ProcessPendingCalls();
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more round after the loop: calls queued between the last round and the end of the thread
    // would otherwise stay undelivered.
    platform::ProcessPendingCalls();
    QApplication::processEvents();
  }
  // Returns the live list, not a copy, and needs a source page, since the contour pointer is not
  // tested.
  static TCurveDataListGraph& Data(TForm_WekContour& W) { return W.SourceContour()->GetData(); }
  static std::vector<int32_t> Kinds(TForm_WekContour& W) {
    std::vector<int32_t> k;
    // Page 0 holds the notes and is no TTabSheet_ContourProc, so the unchecked cast is valid only
    // from index 1 on.
    for (int i = 1; i < W.PageCount(); ++i)
      k.push_back(static_cast<TTabSheet_ContourProc*>(W.PageControl()->widget(i))->Kind);
    return k;
  }
};

TEST_F(WekContourTest, NotesSourceAndResultPages) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  ASSERT_EQ(w.PageCount(), 2);
  EXPECT_EQ(w.PageControl()->tabText(0), "Doc");
  // The object name is "tshc_" followed by the number of the kind, 0 for the source page here and
  // 16 for the mirror page below.
  EXPECT_EQ(w.PageControl()->widget(1)->objectName(), "tshc_0");
  EXPECT_EQ(w.PageControl()->tabPosition(), QTabWidget::South);
  ASSERT_NE(w.SourceContour(), nullptr);
  EXPECT_TRUE(w.IsMainGraph(w.SourceContour()));
  EXPECT_EQ(w.GetMainGraph(), w.SourceContour());
  EXPECT_TRUE(w.ShowsGraphId(w.SourceContour()->Stamp));
  EXPECT_TRUE(w.ShowsGraphId(w.SourceForm()->Graph_X->Stamp));
  EXPECT_FALSE(w.ShowsGraphId(0));
  // In this view the x section graph is shown instead of the contour, so the contour counts as not
  // shown although it still is the main graph.
  w.SourceForm()->SetViewType(vt_XGraph);
  EXPECT_TRUE(w.IsShownGraphControl(w.SourceForm()->Graph_X));
  EXPECT_FALSE(w.IsShownGraphControl(w.SourceContour()));

  // Adding a page also selects it, which is why the new form is the active one without any call to
  // setCurrentIndex.
  TForm_ContourGraph* r = w.AddProcessingPage(pk_MirrorData);
  ASSERT_EQ(w.PageCount(), 3);
  EXPECT_EQ(w.PageControl()->widget(2)->objectName(), "tshc_16");
  EXPECT_EQ(w.PageControl()->tabText(2), QString::fromStdString(ProcessingKindName(pk_MirrorData)));
  EXPECT_EQ(w.FindForm(pk_MirrorData), r);
  EXPECT_EQ(w.ActiveForm(), r);
  // The argument is a mask with one bit for each kind, so several kinds could be asked for at
  // once.
  EXPECT_TRUE(w.GetActiveProcPage(1u << pk_MirrorData));
  EXPECT_FALSE(w.GetActiveProcPage(1u << pk_Original));
  // Only result pages can be closed, and they have the close button.
  EXPECT_FALSE(w.HasCloseButton(0));
  EXPECT_FALSE(w.HasCloseButton(1));
  EXPECT_TRUE(w.HasCloseButton(2));
  EXPECT_FALSE(w.ClosePage(0));
  EXPECT_FALSE(w.ClosePage(1));
  EXPECT_TRUE(w.ClosePage(2));
  EXPECT_EQ(w.PageCount(), 2);
  EXPECT_EQ(w.FindForm(pk_MirrorData), nullptr);
}

TEST_F(WekContourTest, TestSignals) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  TQGraph_Contour& c = *w.SourceContour();
  // A frequency response: complex, logarithmic x, 37 curves around the full circle, periodic.
  w.FillTestSignal(1);
  ASSERT_EQ(Data(w).GetCount(), 37);
  EXPECT_TRUE(Data(w).GetCurve(0)->IsComplex());
  EXPECT_EQ(Data(w).GetCurve(0)->Count, 1000);
  // The step is 360 / 37, about 9.73 degrees, which puts the last curve at about 350.27. A curve
  // at 360 would repeat the one at 0.
  EXPECT_DOUBLE_EQ(Data(w).GetCurve(36)->ParamValue, 36 * 360.0 / 37);
  EXPECT_TRUE(Data(w).Periodic);
  EXPECT_EQ(c.GetDomainType(), dom_Frequency);
  EXPECT_EQ(c.GetXScaleType(), st_LogPos);
  // The piston of number 9 covers -90 .. 90 degrees and stays not periodic.
  w.FillTestSignal(9);
  ASSERT_EQ(Data(w).GetCount(), 37);
  // 37 curves over 180 degrees give steps of 5 degrees with both ends included: -90 + 36 * 5 = 90.
  EXPECT_DOUBLE_EQ(Data(w).GetCurve(0)->ParamValue, -90.0);
  EXPECT_DOUBLE_EQ(Data(w).GetCurve(36)->ParamValue, 90.0);
  EXPECT_FALSE(Data(w).Periodic);
  // A time signal: real values on a linear time axis.
  w.FillTestSignal(5);
  EXPECT_FALSE(Data(w).GetCurve(0)->IsComplex());
  EXPECT_EQ(c.GetDomainType(), dom_Time);
  EXPECT_EQ(c.GetXScaleType(), st_Linear);
  // Number 10 leaves an empty contour with its legend.
  w.FillTestSignal(10);
  // Number 10 is still a valid index, but only numbers up to 9 get a data grid. The curves of
  // number 5 must be gone, while legend and y range are set.
  EXPECT_EQ(Data(w).GetCount(), 0);
  EXPECT_EQ(ValueLegend(c), "Time rect sym");
  const TRange y = c.GetYRange();
  EXPECT_DOUBLE_EQ(y.Min, 0.0);
  EXPECT_DOUBLE_EQ(y.Max, 360.0);
}

TEST_F(WekContourTest, CtrlShiftKeys) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.show();
  w.AfterCreate();
  // Key handling depends on the focus, and a widget can hold it only in an active window. Where
  // the platform grants none, the test is skipped rather than failed.
  QApplication::setActiveWindow(&w);
  w.SourceContour()->setFocus();
  Pump();
  if (QApplication::focusWidget() != w.SourceContour()) GTEST_SKIP() << "no keyboard focus on this platform";
  // Key 2 stands for index 1 of the signal names, since the keys count from 1 and the array from
  // 0.
  QTest::keyRelease(w.SourceContour(), Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Data(w).GetCount(), 37);
  EXPECT_EQ(ValueLegend(*w.SourceContour()), "LP   2nd order");
  // Without Ctrl the key belongs to the graph.
  QTest::keyRelease(w.SourceContour(), Qt::Key_9, Qt::ShiftModifier);
  EXPECT_EQ(ValueLegend(*w.SourceContour()), "LP   2nd order");
  // M toggles the alternative cut of every page.
  w.SourceForm()->SetViewType(vt_ContourX);
  const bool before = w.SourceForm()->AlternativeCut;
  QTest::keyRelease(w.SourceContour(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NE(w.SourceForm()->AlternativeCut, before);
}

TEST_F(WekContourTest, BlockRoundTrip) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  w.SetDocTitle("Directivity");
  w.SetNotes("measured at 2 m");
  w.FillTestSignal(3);
  w.AddProcessingPage(pk_Smoothing);
  w.AddProcessingPage(pk_MirrorData);
  // Index 2 is the smoothing page, not the mirror page at 3 that was added last. Loading adds
  // pages too and selects each, so only a restored index can give 2 afterwards.
  w.PageControl()->setCurrentIndex(2);
  // Windows are stored inside the blocks of projects and form files.
  TQStreamer s = TQStreamer::CreateInMemory();
  // The enclosing block plays the part of the project or form file; the window writes its own
  // block inside it.
  s.WriteBlockBegin(1);
  w.SaveToStream(s);
  s.WriteBlockEnd();
  s.Rewind();

  // A window in loading mode has no source page yet. LoadFromStream adds the pages and AfterLoad
  // completes them, in this order.
  TForm_WekContour r(nullptr, cm_Loading);
  s.ReadBlockBegin(1);
  r.LoadFromStream(s, false);
  r.AfterLoad(false);
  s.ReadBlockEnd();
  // Being at the very end shows that reading consumed exactly what was written.
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_FALSE(s.NewerData);
  EXPECT_EQ(r.Title(), "Directivity");
  EXPECT_EQ(r.GetNotes(), "measured at 2 m");
  EXPECT_EQ(Kinds(r), (std::vector<int32_t>{pk_Original, pk_Smoothing, pk_MirrorData}));
  EXPECT_EQ(r.PageControl()->currentIndex(), 2);
  ASSERT_EQ(Data(r).GetCount(), 37);
  EXPECT_DOUBLE_EQ(Data(r).GetCurve(5)->ParamValue, Data(w).GetCurve(5)->ParamValue);
  EXPECT_EQ(ValueLegend(*r.SourceContour()), "AP   2nd order");
  EXPECT_FALSE(r.HasCloseButton(1));
  EXPECT_TRUE(r.HasCloseButton(3));
}

TEST_F(WekContourTest, WindowOfAProgramWithoutContourWindows) {
  // Such a window holds only its settings: in a project the next entry follows at once,
  // in a form file the end of the form's block (whose trailer reads like a block header).
  for (bool form : {false, true}) {
    SCOPED_TRACE(form ? "form file" : "project");
    TWekWindowSettings ws;
    InitWindowSettings(ws, wk_Contour);
    ws.Title = "Old contour";
    TQStreamer s = TQStreamer::CreateInMemory();
    // The enclosing block has the same version number as the window's own block. That is the hard
    // case: the loader's look ahead then meets a matching number in the form file's trailer.
    s.WriteBlockBegin(WekContourBlockVersion);
    WriteWindowBlock(s, ws);
    if (!form) s.WriteInteger(0);  // the next window's kind
    s.WriteBlockEnd();
    s.Rewind();
    s.ReadBlockBegin(WekContourBlockVersion);
    TForm_WekContour r(nullptr, cm_Loading);
    r.LoadFromStream(s, false);
    r.AfterLoad(false);
    if (!form) {
      // Starts at -1 so that a read which leaves the variable alone cannot pass for the 0 that was
      // written.
      int32_t next = -1;
      s.ReadInteger(next);
      EXPECT_EQ(next, 0);
    }
    s.ReadBlockEnd();
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_FALSE(s.NewerData);
    EXPECT_EQ(r.Title(), "Old contour");
    // The stream held no pages, so the single page comes from the loader itself.
    EXPECT_EQ(Kinds(r), std::vector<int32_t>{pk_Original});
    EXPECT_EQ(Data(r).GetCount(), 0);
  }
}

TEST_F(WekContourTest, BadBlocksAreRefused) {
  // One damaged page list: the count and the kinds can be set apart from each other, so that a
  // case breaks just one of them.
  struct Case {
    const char* Name;
    std::vector<int32_t> Kinds;  // stored page kinds (empty pages), count = size + 1
    int32_t Count;               // stored page count; -1: Kinds.size() + 1
  };
  const Case cases[] = {
      {"no page count", {}, 0},
      {"too many pages", {}, MaxStoredContourPages + 2},
      {"result page before the source", {pk_Smoothing}, -1},
      {"two source pages", {pk_Original, pk_Original}, -1},
      {"unknown kind", {pk_Original, 99}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // An intact window supplies the settings, the notes and the page contents, leaving the count
    // or the kinds as the only bad part.
    TForm_WekContour source(nullptr, cm_Ready);
    source.AfterCreate();
    TQStreamer s = TQStreamer::CreateInMemory();
    s.WriteBlockBegin(1);
    // The qualified call writes the base class part alone. The window's own block is then built by
    // hand: notes page, page count, kind and form for each page, active index.
    source.TForm_Wek_Base::SaveToStream(s);
    s.WriteBlockBegin(WekContourBlockVersion);
    source.DocForm()->SaveToStream(s);
    // The count includes the notes page, so the two kinds of the last case are stored as 3.
    s.WriteInteger(c.Count >= 0 ? c.Count : static_cast<int32_t>(c.Kinds.size()) + 1);
    for (int32_t k : c.Kinds) {
      s.WriteEnum(k);
      source.SourceForm()->SaveToStream(s);
    }
    s.WriteInteger(1);
    s.WriteBlockEnd();
    s.WriteBlockEnd();
    s.Rewind();
    s.ReadBlockBegin(1);
    TForm_WekContour r(nullptr, cm_Loading);
    // The exception has to leave LoadFromStream. The half loaded window is only destroyed after
    // it, which must work as well.
    EXPECT_THROW(r.LoadFromStream(s, false), EStreamReadError);
  }
}

TEST_F(WekContourTest, AssignFromCurvesAndContourWindows) {
  // Curves of a Cartesian graph, one per angle, become the contour's data.
  TQGraph_Curves g;
  // Curve i belongs to the angle 10 * i, so the five curves cover 0 to 40 with x running from 100
  // to 590.
  for (int32_t i = 0; i < 5; ++i) {
    TCurveDataGraph* c = g.NewCurveZL(50, false, "c" + std::to_string(i), false);
    c->Init(50, 0);
    for (int32_t p = 0; p < 50; ++p) c->AddPoint(100.0 + 10.0 * p, 1.0 + i + 0.01 * p, 0.0);
    c->UpdateXRange();
    // The angle goes into the curve's parameter and into ParamValues[2], the same two places
    // FillTestSignal fills.
    c->SetParamValue(10.0 * i);
    c->ExtParams.ParamValues[2] = 10.0 * i;
  }
  // AssignFrom asks the graph for its caption through this handler; the new title is built from
  // the answer.
  g.OnGetCaption = [](TQGraph_Base*, std::string& T) { T = "Sweep"; };
  TForm_WekContour w(nullptr, cm_Copy);
  w.AssignFrom(&g, "notes");
  w.AfterCreate();
  EXPECT_EQ(Data(w).GetCount(), 5);
  EXPECT_EQ(w.GetNotes(), "notes");
  // The two checks together say that the caption is kept but something is added to it.
  EXPECT_NE(w.Title().find("Sweep"), std::string::npos);
  EXPECT_NE(w.Title(), "Sweep");

  // Another contour window's active page.
  w.FillTestSignal(2);
  TForm_WekContour copy(nullptr, cm_Copy);
  // For a contour window as source the notes argument is ignored and the other window's notes are
  // taken, hence "notes" and not an empty text.
  copy.AssignFrom(&w, "");
  copy.AfterCreate();
  EXPECT_EQ(Data(copy).GetCount(), 37);
  EXPECT_EQ(copy.GetNotes(), "notes");
  EXPECT_EQ(ValueLegend(*copy.SourceContour()), "HP  2nd order");
}

TEST_F(WekContourTest, WindowCommands) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  // Plain actions are enough here, because the window recognises a command by the object name.
  QAction close, rms, other;
  close.setObjectName("Action_Proc_Close");
  rms.setObjectName("Action_Proc_Rms");
  other.setObjectName("Action_Proc_DecaySpectrum");
  // False means that the command is not the window's own. A command it knows returns true even
  // when it ends up disabled.
  EXPECT_FALSE(w.UpdateAction(&other));
  ASSERT_TRUE(w.UpdateAction(&close));
  EXPECT_FALSE(close.isEnabled());  // the source page stays
  ASSERT_TRUE(w.UpdateAction(&rms));
  EXPECT_TRUE(rms.isEnabled());
  w.AddProcessingPage(pk_Smoothing);
  w.UpdateAction(&close);
  EXPECT_TRUE(close.isEnabled());
  EXPECT_TRUE(w.ExecuteAction(&close));
  EXPECT_EQ(w.PageCount(), 2);
  // On the notes page there is no page for the Rms dialog.
  w.PageControl()->setCurrentIndex(0);
  w.UpdateAction(&rms);
  EXPECT_FALSE(rms.isEnabled());
}

TEST_F(WekContourTest, ProcessingStartsRepeatAndStop) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  QAction gdelay, repeat, smoothing;
  gdelay.setObjectName("Action_Proc_GDelay");
  repeat.setObjectName("Action_Proc_Repeat");
  smoothing.setObjectName("Action_Proc_Smoothing");
  // Without data nothing can be processed.
  ASSERT_TRUE(w.UpdateAction(&gdelay));
  EXPECT_FALSE(gdelay.isEnabled());
  w.FillTestSignal(1);
  for (QAction* a : {&gdelay, &repeat, &smoothing}) {
    w.UpdateAction(a);
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  }
  // Only the source page: nothing to repeat.
  w.RepeatAll();
  EXPECT_FALSE(w.IsThreadRunning());

  // ExecuteAction returns true for a known command whether or not something started, so the thread
  // is checked separately.
  ASSERT_TRUE(w.ExecuteAction(&gdelay));
  EXPECT_TRUE(w.IsThreadRunning());
  w.UpdateAction(&smoothing);
  EXPECT_FALSE(smoothing.isEnabled());  // one thread at a time
  WaitIdle(w);
  // StartOperation adds no page itself; the result page appears in the course of the run.
  TForm_ContourGraph* gd = w.FindForm(pk_GroupDelay);
  ASSERT_NE(gd, nullptr);
  EXPECT_EQ(gd->Contour->GetData().GetCount(), 37);
  EXPECT_TRUE(gd->Contour->GetData().HasValidCurve(false));
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "");

  // The dialog start: settings into the window, the page of the kind.
  w.PageControl()->setCurrentIndex(1);
  TForm_CalcBase* d = w.OpenCalcDialog(pk_Resampling);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->TargetIsContourForm());
  // OK leads to StartFromDialog, which stores the entries in the window's settings and builds the
  // thread from them.
  d->ClickOk();
  WaitIdle(w);
  ASSERT_NE(w.FindForm(pk_Resampling), nullptr) << w.StatusPane()->text().toStdString() << " " << UI.Messages.size();
  EXPECT_EQ(w.FindForm(pk_Resampling)->Contour->GetData().GetCount(), 37);
  d->close();

  // Process again: a broken formula is reported once, the other pages run, also those
  // of kinds after it, and the run ends without an error.
  gd->Contour->GetData().Clear();
  w.FindForm(pk_Resampling)->Contour->GetData().Clear();
  w.AddProcessingPage(pk_CalcCurvesNToN);
  // The bracket is never closed, so the formula cannot be parsed.
  w.Settings().FormulaNToN.Formula = "2*(z";
  w.PageControl()->setCurrentIndex(1);
  UI.Messages.clear();
  ASSERT_TRUE(w.ExecuteAction(&repeat));
  WaitIdle(w);
  ASSERT_EQ(UI.Messages.size(), 1u);
  // rfind from position 0 that returns 0 is a test for the beginning of the text; the parser's own
  // details may follow.
  EXPECT_EQ(UI.Messages[0].rfind("Interpretation error in formula of Calc curves n->n\r\n", 0), 0u) << UI.Messages[0];
  EXPECT_EQ(gd->Contour->GetData().GetCount(), 37);
  EXPECT_EQ(w.FindForm(pk_CalcCurvesNToN)->Contour->GetData().GetCount(), 0);
  EXPECT_EQ(w.FindForm(pk_Resampling)->Contour->GetData().GetCount(), 37);
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "");

  // A second start while the thread runs stops it instead.
  w.StartOperation(pk_MinimumPhase);
  ASSERT_TRUE(w.IsThreadRunning());
  w.StartOperation(pk_FourierResponse);
  // The stopped thread may already be gone or may still be on its way out, and both are right.
  EXPECT_TRUE(w.ProcThread() == nullptr || w.ProcThread()->Terminated());
  WaitIdle(w);
  // The second request is dropped, not queued, so no page of its kind appears.
  EXPECT_EQ(w.FindForm(pk_FourierResponse), nullptr);
}

TEST_F(WekContourTest, MissingDomainStopsBeforeAnyThread) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  w.FillTestSignal(1);
  // The test signal has set the frequency domain. The level is overwritten while the curves stay,
  // because an empty source would pass the domain check.
  Data(w).SetDomainLevel(TDataKindRec{dom_Other, 0, 1.0});
  UI.Messages.clear();
  w.StartOperation(pk_EnergyTimeCurve);
  EXPECT_FALSE(w.IsThreadRunning());
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0].rfind("For this type of processings the Domain", 0), 0u);
}

}  // namespace
}  // namespace kelo
