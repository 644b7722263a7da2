/*
 * Drives a curves window, TForm_WekGraph, and its dialogs through whole user actions and checks
 * the pages, curves, messages and saved streams that come out. The usual path is to build a
 * window, call AfterCreate, put made-up curves on the main graph with AddCurve, start an operation
 * directly or from a dialog, and call WaitIdle before looking at results. WaitIdle matters because
 * the operations run on a thread. Stream tests write a window to memory, rewind, and read it into
 * a second window made with cm_Loading, which gets LoadFromStream and then AfterLoad instead of
 * AfterCreate. Message boxes are not answered by hand: the shared UI object records them and
 * supplies the answer, so tests clear its list before the step they measure.
 */
#include "curves_window/window/wekgraph.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/docwin/tests/graph_window_test_support.h"
#include "app/docwin/wekdoc.h"
#include "app/editor/graph_panel.h"
#include "app/names/names.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/create_descriptors.h"
#include "proc_core/core/graph_proc_thread.h"
#include "curves_window/dialogs/create_curve_dialog.h"
#include "proc_core/dialogs/fourier_norm_dialogs.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/axes/qaxis.h"
#include "graph/range/axis_records.h"
#include "graph/style/graph_style_layout.h"
#include "foundation/ui/combos.h"
#include "graph/base/graph_startup.h"
#include "graph_curves/colours/colour_select.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

// Shared ground for the window tests: the base class supplies the UI record, ModalTitles and
// WaitIdle, and the static helpers here build curves, the dialog and actions. The helpers keep no
// state of their own, so a test may use them on several windows at once.
class WekGraphTest : public testing::GraphWindowTest {
 protected:
  // The base set-up goes first, then the window kinds are registered. The test framework runs this
  // before every test, so the registration has to bear being called repeatedly in one process.
  void SetUp() override {
    GraphWindowTest::SetUp();
    RegisterCurvesWindowKinds();
  }

  // A curve of N points on the main graph's left list.
  static TCurveDataGraph* AddCurve(TForm_WekGraph& W, const std::string& Name, int32_t Domain, int32_t N = 300,
                                   bool Complex = false) {
    // N must be at least 2, because the x step divides by N - 1. The returned curve belongs to the
    // graph's list, so callers must not delete it themselves.
    TQGraph_Curves* g = W.Graph();
    TCurveDataGraph* c = g->NewCurveZL(N, Complex, Name, false);
    c->Init(N, Complex ? 1 : 0);
    for (int32_t i = 0; i < N; ++i) {
      // Logarithmic spacing over three decades: i = 0 gives 20, and i = N - 1 gives 20 * 1000 =
      // 20000.
      const double x = 20.0 * std::pow(1000.0, double(i) / (N - 1));
      // The real part stays between 0.7 and 1.3, never zero or negative, so a level in dB is
      // finite at every point and a ratio of two such curves never divides by zero.
      c->AddPoint(x, 1.0 + 0.3 * std::sin(x / 300.0), Complex ? 0.2 : 0.0);
    }
    c->UpdateXRange();
    c->SetDomainType(Domain);
    // Formulas address a curve by this identifier, so the names "A" and "B" given here are what
    // "A/B" refers to in the ratio tests.
    c->Identifier = Name;
    g->UpdateLegendListbox();
    g->Refresh(0);
    return c;
  }

  // The window's create-curve dialog, opened; null when it does not open.
  static TForm_CreateCurve* OpenCreateCurve(TForm_WekGraph& W) {
    // The cast runs only after the window reports success. It also gives null if the extra dialog
    // is of another type, so callers assert on the result before using it.
    return W.ShowCreateCurveDialog() ? dynamic_cast<TForm_CreateCurve*>(W.ExtraDialog()) : nullptr;
  }

  // Texts come in tab order, so comparing the whole vector checks the number, the names and the
  // order of the pages in one step.
  static std::vector<std::string> TabTexts(const TForm_WekGraph& W) {
    std::vector<std::string> t;
    for (int i = 0; i < W.PageControl()->count(); ++i) t.push_back(W.PageControl()->tabText(i).toStdString());
    return t;
  }

  static QAction* Action(const char* Name) {
    // The application owns the action, so it outlives the windows of the test. Only the object
    // name is set, which leaves the name as the one thing the window can recognise it by.
    auto* a = new QAction(qApp);
    a->setObjectName(Name);
    return a;
  }
};

TEST_F(WekGraphTest, NewWindowHasTheNotesAndTheMainPage) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  EXPECT_EQ(TabTexts(w), (std::vector<std::string>{"Doc", "Original"}));
  EXPECT_EQ(w.WindowKind(), wk_Cartesian);
  ASSERT_NE(w.Graph(), nullptr);
  EXPECT_TRUE(w.Graph()->ShowIdentifiers);
  EXPECT_EQ(w.GetMainGraph(), w.Graph());
  EXPECT_EQ(w.FindProcessingSheet(0)->objectName(), "tbsg_0");
  // The third constructor argument selects the polar kind. Kind and graph are already right
  // without AfterCreate, which this window does not get.
  TForm_WekGraph polar(nullptr, cm_Ready, true);
  EXPECT_EQ(polar.WindowKind(), wk_Polar);
  EXPECT_TRUE(polar.Graph()->IsPolar());
}

TEST_F(WekGraphTest, ProcessingRunsIntoItsPageAndReusesItOnTheNextRun) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  TCurveDataGraph* a = AddCurve(w, "A", dom_Frequency);
  // The page for the kind does not exist yet; the run makes it and leaves it as the active page,
  // which the question further down depends on.
  w.StartDirect(pk_MinimumPhase);
  WaitIdle(w);
  ASSERT_NE(w.FindProcessingPanel(pk_MinimumPhase), nullptr);
  auto* page = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(pk_MinimumPhase));
  ASSERT_EQ(page->GetCurvesGraph()->GetCurvesZL().GetCount(), 1);
  // SourceId ties a result to the curve it was computed from. It has to match the Id of the main
  // curve, not its name or position.
  EXPECT_EQ(page->GetCurvesGraph()->GetCurvesZL().GetCurve(0)->SourceId, a->Id);
  EXPECT_EQ(TabTexts(w).back(), "Minimum phase");
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "");
  EXPECT_EQ(w.ProgressBar()->value(), 0);
  // From a result page the window asks whether to process a copy instead.
  w.StartDirect(pk_MinimumPhase);
  // Comparing the whole list shows that exactly one modal dialog has come up since the start of
  // the test, and that the first run asked nothing.
  EXPECT_EQ(ModalTitles, std::vector<std::string>{"Sub - Processing"});
  EXPECT_FALSE(w.IsThreadRunning());
  // Index 1 is the "Original" page. From there the operation takes the main curves and runs
  // without a question.
  w.PageControl()->setCurrentIndex(1);
  w.StartDirect(pk_MinimumPhase);
  WaitIdle(w);
  // Doc, Original and Minimum phase: a second run must not add a fourth page, nor a second result
  // beside the first one.
  EXPECT_EQ(w.PageCount(), 3);
  EXPECT_EQ(page->GetCurvesGraph()->GetCurvesZL().GetCount(), 1);
}

// The operations that need a domain refuse curves without one, with the error box.
TEST_F(WekGraphTest, DomainCheckRefusesCurvesWithoutDomain) {
  for (int32_t kind : {9, 10, 12, 19}) {
    // Each kind gets a new window, so a page or thread left by one kind cannot hide a failure of
    // the next.
    TForm_WekGraph w(nullptr, cm_Ready, false);
    w.AfterCreate();
    AddCurve(w, "A", dom_Other);
    // Cleared first, so the single message counted below can only come from this start.
    UI.Messages.clear();
    w.StartDirect(kind);
    EXPECT_FALSE(w.IsThreadRunning()) << kind;
    ASSERT_EQ(UI.Messages.size(), 1u) << kind;
    EXPECT_EQ(UI.Messages[0], SDomainNotSpecified);
    EXPECT_EQ(w.PageCount(), 2) << kind;
  }
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Other);
  UI.Messages.clear();
  // The check comes before the dialog: the refused kind returns null and leaves one message, so
  // callers have to expect null here.
  EXPECT_EQ(w.OpenCalcDialog(pk_SmoothingResponse), nullptr);
  EXPECT_EQ(UI.Messages.size(), 1u);
  // A kind without that need starts.
  EXPECT_NE(w.OpenCalcDialog(pk_Resampling), nullptr);
}

TEST_F(WekGraphTest, ActionsFollowDataThreadAndPage) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  QAction* repeat = Action("Action_Proc_Repeat");
  QAction* close = Action("Action_Proc_Close");
  QAction* minPhase = Action("Action_Proc_MinPhase");
  QAction* resampling = Action("Action_Proc_Resampling");
  QAction* combine = Action("Action_Proc_CombineCurves");
  QAction* other = Action("QActionCopy");
  // The return value says whether the window knows the action, not whether it is enabled: the copy
  // action gives false, while the minimum-phase action gives true even though it ends up disabled.
  EXPECT_FALSE(w.UpdateAction(other));
  ASSERT_TRUE(w.UpdateAction(minPhase));
  EXPECT_FALSE(minPhase->isEnabled());  // no data
  AddCurve(w, "A", dom_Frequency);
  // Action states are not pushed by the window when data arrives; each action is brought up to
  // date by its own UpdateAction call, as again for the close action after the run.
  for (QAction* a : {repeat, minPhase, resampling, combine, close}) w.UpdateAction(a);
  EXPECT_TRUE(minPhase->isEnabled());
  EXPECT_TRUE(resampling->isEnabled());
  EXPECT_TRUE(repeat->isEnabled());
  EXPECT_FALSE(close->isEnabled());  // the main page is active
  EXPECT_TRUE(combine->isEnabled());
  w.ExecuteAction(minPhase);
  WaitIdle(w);
  w.UpdateAction(close);
  EXPECT_TRUE(close->isEnabled());  // the new page is active
  w.ExecuteAction(close);
  EXPECT_EQ(w.PageCount(), 2);
  // The notes at index 0 and the main page at index 1 are permanent; ClosePage refuses both and
  // says so by returning false.
  EXPECT_FALSE(w.ClosePage(0));
  EXPECT_FALSE(w.ClosePage(1));
}

TEST_F(WekGraphTest, DeletingAMainCurveDeletesItsResultsOnEveryPage) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  TCurveDataGraph* a = AddCurve(w, "A", dom_Frequency);
  AddCurve(w, "B", dom_Frequency);
  w.StartDirect(pk_MinimumPhase);
  WaitIdle(w);
  // The first run left its result page active, and starting from there would raise the question
  // about processing a copy. Going back to the main page makes the second run use curves A and B.
  w.PageControl()->setCurrentIndex(1);
  w.StartDirect(pk_GroupDelay);
  WaitIdle(w);
  // Looks the page up anew on each call and counts its left list. A page for the kind must exist,
  // since the cast result is used without a check.
  auto results = [&](int32_t Kind) {
    return dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(Kind))->GetCurvesGraph()->GetCurvesZL().GetCount();
  };
  ASSERT_EQ(results(pk_MinimumPhase), 2);
  ASSERT_EQ(results(pk_GroupDelay), 2);
  // Only the main curve is deleted by hand. Each page then drops from two results to one, the
  // result of B, so the deletion has to reach pages that are not active as well.
  w.Graph()->DeleteCurve(a, false);
  EXPECT_EQ(results(pk_MinimumPhase), 1);
  EXPECT_EQ(results(pk_GroupDelay), 1);
}

// Pages in the order Doc, Original, Resampling, Decay spectrum, Smoothing come
// back with the decay spectrum last and the active page active again.
TEST_F(WekGraphTest, SaveAndLoadKeepPagesAndMoveDecaySpectraLast) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  w.SetNotes("Measured on Tuesday");
  // Pages added this way hold no results, which is enough here: the test is about the page list,
  // not about curves on the pages.
  w.AddPage(pk_Resampling);
  w.AddPage(pk_DecaySpectrum);
  w.AddPage(pk_Smoothing);
  w.PageControl()->setCurrentIndex(3);  // the decay spectrum
  TQStreamer s = TQStreamer::CreateInMemory();
  w.SaveToStream(s);
  // Writing leaves the position at the end of the stream, so without the rewind the reader would
  // start after the data.
  s.Rewind();
  TForm_WekGraph r(nullptr, cm_Loading, false);
  r.LoadFromStream(s, false);
  r.AfterLoad(false);
  EXPECT_EQ(TabTexts(r), (std::vector<std::string>{"Doc", "Original", "Resampling", "Smoothing", "Decay spectrum"}));
  EXPECT_EQ(r.PageControl()->currentIndex(), 3);
  EXPECT_EQ(r.GetNotes(), "Measured on Tuesday");
  ASSERT_EQ(r.Graph()->GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(r.Graph()->GetCurvesZL().GetCurve(0)->Identifier, "A");
  // The decay spectrum lives on a contour panel, not on the graph panel of the other kinds, so the
  // type of the panel has to be restored as well as its tab.
  EXPECT_NE(dynamic_cast<TPanel_Contour*>(r.FindProcessingPanel(pk_DecaySpectrum)), nullptr);
}

// A result page read from a project names its curves by identifier, as it did when the processing made it.
TEST_F(WekGraphTest, ResultPagesShowIdentifiersAfterLoading) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  w.StartDirect(pk_MinimumPhase);
  WaitIdle(w);
  auto* made = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(pk_MinimumPhase));
  ASSERT_NE(made, nullptr);
  // Checked on the page as made first, so that a failure after loading can be told from one in the
  // processing itself.
  EXPECT_TRUE(made->GetCurvesGraph()->ShowIdentifiers);
  TQStreamer s = TQStreamer::CreateInMemory();
  w.SaveToStream(s);
  s.Rewind();
  TForm_WekGraph r(nullptr, cm_Loading, false);
  r.LoadFromStream(s, false);
  r.AfterLoad(false);
  auto* read = dynamic_cast<TPanel_Graph*>(r.FindProcessingPanel(pk_MinimumPhase));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetCurvesGraph()->GetCurvesZL().GetCount(), 1);
  // The identifier of the result is that of its source curve and must survive the stream; the
  // display flag alone would be of little use without it.
  EXPECT_EQ(read->GetCurvesGraph()->GetCurvesZL().GetCurve(0)->Identifier, "A");
  EXPECT_TRUE(read->GetCurvesGraph()->ShowIdentifiers);
  EXPECT_TRUE(r.Graph()->ShowIdentifiers);
}

// A block of the window's first version: no list of decay-spectrum pages.
TEST_F(WekGraphTest, LoadsAVersionOneBlockWithPages) {
  TForm_WekGraph source(nullptr, cm_Ready, false);
  source.AfterCreate();
  AddCurve(source, "A", dom_Frequency);
  source.AddPage(pk_Resampling);
  TQStreamer s = TQStreamer::CreateInMemory();
  // The qualified call writes the base part only. The window's own block is then written by hand,
  // because the normal SaveToStream would write its present layout.
  source.TForm_Wek_Base::SaveToStream(s);
  s.WriteBlockBegin(1);
  source.DocForm()->SaveToStream(s);
  // The count includes the notes page, which was already written above without a kind. So 3 stands
  // for Doc plus the two kind-and-panel pairs of the loop.
  s.WriteInteger(3);
  for (int32_t kind : {pk_Original, pk_Resampling}) {
    s.WriteEnum(kind);
    source.FindProcessingPanel(kind)->SaveToStream(s);
  }
  // The index of the active page: 2 is Resampling, counted with Doc as 0. Version 1 ends here.
  s.WriteInteger(2);
  s.WriteBlockEnd();
  s.Rewind();
  TForm_WekGraph r(nullptr, cm_Loading, false);
  r.LoadFromStream(s, false);
  r.AfterLoad(false);
  EXPECT_EQ(TabTexts(r), (std::vector<std::string>{"Doc", "Original", "Resampling"}));
  EXPECT_EQ(r.PageControl()->currentIndex(), 2);
  EXPECT_EQ(r.Graph()->GetCurvesZL().GetCount(), 1);
}

// Projects written before the window had pages hold one curves graph in a
// block of version 1: it becomes the main page.
TEST_F(WekGraphTest, LoadsTheSingleGraphBlockOfEarlierProjects) {
  TForm_WekGraph source(nullptr, cm_Ready, true);
  source.AfterCreate();
  AddCurve(source, "Old", dom_Frequency);
  source.SetDocTitle("Old window");
  TQStreamer s = TQStreamer::CreateInMemory();
  source.TForm_Wek_Base::SaveToStream(s);
  // This block carries the same version number 1 as the paged layout of the test before, so the
  // number alone cannot tell the two apart. Here the graph follows at once, with no notes form or
  // page count before it.
  s.WriteBlockBegin(1);
  source.Graph()->SaveToStream(s);
  s.WriteBlockEnd();
  s.Rewind();
  // The loading window is made polar like its source, and the graph read into it has to stay
  // polar.
  TForm_WekGraph r(nullptr, cm_Loading, true);
  r.LoadFromStream(s, false);
  r.AfterLoad(false);
  EXPECT_EQ(TabTexts(r), (std::vector<std::string>{"Doc", "Original"}));
  EXPECT_EQ(r.Title(), "Old window");
  ASSERT_EQ(r.Graph()->GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(r.Graph()->GetCurvesZL().GetCurve(0)->Identifier, "Old");
  EXPECT_TRUE(r.Graph()->IsPolar());
}

TEST_F(WekGraphTest, DamagedPageListsAreRefused) {
  TForm_WekGraph source(nullptr, cm_Ready, false);
  source.AfterCreate();
  // Writes a version 2 block with a chosen page count and first page kind. At most one page is
  // really written, however large the count claims to be, and none when the count is 1 or less.
  auto write = [&](int32_t Count, int32_t FirstKind) {
    TQStreamer s = TQStreamer::CreateInMemory();
    source.TForm_Wek_Base::SaveToStream(s);
    s.WriteBlockBegin(2);
    source.DocForm()->SaveToStream(s);
    s.WriteInteger(Count);
    if (Count > 1) {
      s.WriteEnum(FirstKind);
      // The panel is always a proper main panel, so for the kinds 14 and 99 only the label in
      // front of it is wrong.
      source.FindProcessingPanel(0)->SaveToStream(s);
    }
    s.WriteInteger(1);
    // The number of entries in the list of decay-spectrum pages, here none. Version 1 blocks lack
    // this value.
    s.WriteInteger(0);
    s.WriteBlockEnd();
    s.Rewind();
    return s;
  };
  // Four ways to go wrong: a count far beyond the pages present, a count that leaves out even the
  // notes page, and two kinds that may not stand first. Each has to end in an exception and not in
  // a half-read window.
  for (auto [count, kind] : {std::pair{100000, 0}, std::pair{0, 0}, std::pair{2, 14}, std::pair{2, 99}}) {
    TQStreamer s = write(count, kind);
    TForm_WekGraph r(nullptr, cm_Loading, false);
    EXPECT_THROW(r.LoadFromStream(s, false), Exception) << count << " " << kind;
  }
}

TEST_F(WekGraphTest, ProcessAgainRerunsEveryPageAndReportsBrokenFormulas) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  w.StartDirect(pk_MinimumPhase);
  WaitIdle(w);
  w.AddPage(pk_CalcCurvesNToN);
  // The bracket is left open, so the formula cannot be parsed. The page for it exists but has no
  // results yet.
  w.Settings().FormulaNToN.Formula = "2*(z";
  auto* minPage = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(pk_MinimumPhase));
  // The curve stays in the list with no points, so a later point count above 1 can only come from
  // the rerun.
  minPage->GetCurvesGraph()->GetCurvesZL().GetCurve(0)->Init(0, -1);  // emptied: the rerun fills it again
  UI.Messages.clear();
  w.ProcessAgain();
  WaitIdle(w);
  ASSERT_EQ(UI.Messages.size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this tests for a prefix. The
  // rest of the message, after the line break, is left open.
  EXPECT_EQ(UI.Messages[0].rfind("Interpretation error in formula of Calc curves n->n\r\n", 0), 0u) << UI.Messages[0];
  EXPECT_GT(minPage->GetCurvesGraph()->GetCurvesZL().GetCurve(0)->GetPointCount(), 1);
  auto* nn = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(pk_CalcCurvesNToN));
  // The page with the broken formula is kept, but gets no curve.
  EXPECT_EQ(nn->GetCurvesGraph()->GetCurvesZL().GetCount(), 0);
}

// A page whose formula does not parse is left out of the rerun: the run ends without an
// error and the pages of kinds before and after it are computed again.
TEST_F(WekGraphTest, ProcessAgainLeavesOutEveryPageWhoseFormulaFails) {
  const int32_t kinds[] = {pk_CalcCurvesNTo1, pk_CalcXAxis, pk_CalcCurvesNToN};
  for (const int32_t kind : kinds) {
    SCOPED_TRACE(ProcessingKindName(kind));
    TForm_WekGraph w(nullptr, cm_Ready, false);
    w.AfterCreate();
    AddCurve(w, "A", dom_Frequency);
    w.AddPage(pk_WindowedPart);
    w.AddPage(kind);
    w.AddPage(pk_MinimumPhase);
    w.AddPage(pk_Resampling);
    // All three formulas are broken in every pass, yet only one page uses one of them. The single
    // message expected below thus shows that formulas without a page are not reported.
    w.Settings().FormulaXAxis = "2*(x";
    w.Settings().FormulaNTo1.Formula = "2*(x";
    w.Settings().FormulaNToN.Formula = "2*(z";
    UI.Messages.clear();
    w.ProcessAgain();
    WaitIdle(w);
    EXPECT_EQ(w.StatusPane()->text().toStdString(), "");
    ASSERT_EQ(UI.Messages.size(), 1u);
    EXPECT_EQ(UI.Messages[0].rfind("Interpretation error in formula of " + ProcessingKindName(kind) + "\r\n", 0), 0u)
        << UI.Messages[0];
    // These pages were added empty, so one curve with more than one point on each proves that the
    // rerun computed them despite the failing page among them.
    for (const int32_t done : {pk_WindowedPart, pk_MinimumPhase, pk_Resampling}) {
      auto* page = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(done));
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(page->GetCurvesGraph()->GetCurvesZL().GetCount(), 1) << ProcessingKindName(done);
      EXPECT_GT(page->GetCurvesGraph()->GetCurvesZL().GetCurve(0)->GetPointCount(), 1) << ProcessingKindName(done);
    }
    auto* failed = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(kind));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->GetCurvesGraph()->GetCurvesZL().GetCount(), 0);
  }
}

TEST_F(WekGraphTest, DialogOkStartsTheOperationAndStopsItWhileItRuns) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  // 2000 points instead of the usual 300 give the thread more to do.
  AddCurve(w, "A", dom_Frequency, 2000);
  TForm_CalcBase* d = w.OpenCalcDialog(pk_Resampling);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(w.OpenCalcDialog(pk_Resampling), d);  // one dialog per kind
  EXPECT_EQ(d->windowTitle().toStdString(), "Resampling  [" + w.Title() + "]");
  d->ClickOk();
  // The run may still be going or may already be over by the time this line is reached, so either
  // state passes. Testing for a running thread alone would depend on the speed of the machine.
  EXPECT_TRUE(w.IsThreadRunning() || w.FindProcessingPanel(pk_Resampling) != nullptr);
  WaitIdle(w);
  EXPECT_EQ(d->OkButton()->text().toStdString(), "&Apply");
  ASSERT_NE(w.FindProcessingPanel(pk_Resampling), nullptr);
  // Closing takes the dialog out of the window's list, so the pointer d is not used after this.
  d->close();
  EXPECT_EQ(w.CalcDialog(pk_Resampling), nullptr);
}

TEST_F(WekGraphTest, TestCurvesGoIntoTheMainGraph) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  for (int32_t n = 0; n <= 10; ++n) w.AddTestCurve(n);
  ASSERT_EQ(w.Graph()->GetCurvesZL().GetCount(), 11);
  // The curves stand in the order they were added, so index 4 is the curve of AddTestCurve(4).
  const TCurveDataGraph* c = w.Graph()->GetCurvesZL().GetCurve(4);
  EXPECT_EQ(c->Info, "Test, Time rect");
  EXPECT_EQ(c->GetDomainType(), dom_Time);
  EXPECT_EQ(c->GetPointCount(), 513);
  EXPECT_EQ(w.Graph()->GetCurvesZL().GetCurve(10)->GetDomainType(), dom_Other);
}

// The dialogs of the operations on several curves start them from their
// stored records; the pages get one result per pair or statistic.
TEST_F(WekGraphTest, SeveralCurveDialogsRunTheirOperations) {
  struct Case {
    int32_t Kind;
    int32_t Results;
  };
  // Make scalar is the one kind that expects two results. It also is the one for which curve A is
  // made complex.
  for (const Case& c : {Case{pk_CombiningCurves, 1}, Case{pk_MakeComplex, 1}, Case{pk_Splicing, 1},
                        Case{pk_TrendAnalysis, 1}, Case{pk_MakeScalar, 2}}) {
    TForm_WekGraph w(nullptr, cm_Ready, false);
    w.AfterCreate();
    AddCurve(w, "A", dom_Frequency, 300, c.Kind == pk_MakeScalar);
    // The three curves share the range from 20 to 20000 but have 300, 200 and 100 points, so the
    // operations on pairs meet curves with different x values.
    AddCurve(w, "B", dom_Frequency, 200);
    AddCurve(w, "C", dom_Frequency, 100);  // the odd one of make complex and splicing stays out
    // Leaves the minimum as the only statistic, which is why the trend analysis gives one result
    // and its legend names the minimum.
    w.Settings().TrendParams.Flags = tf_MinimumCurve;
    TForm_CalcBase* d = w.OpenCalcDialog(c.Kind);
    ASSERT_NE(d, nullptr) << c.Kind;
    d->ClickOk();
    WaitIdle(w);
    auto* page = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(c.Kind));
    ASSERT_NE(page, nullptr) << c.Kind;
    const TCurveDataListGraph& results = page->GetCurvesGraph()->GetCurvesZL();
    // Both lists are added up because a result may be placed on the left or the right side; the
    // test fixes only the total.
    EXPECT_EQ(results.GetCount() + page->GetCurvesGraph()->GetCurvesZR().GetCount(), c.Results) << c.Kind;
    EXPECT_EQ(w.StatusPane()->text().toStdString(), "") << c.Kind;
    if (c.Kind == pk_TrendAnalysis) {
      EXPECT_EQ(results.GetCurve(0)->Legend.rfind("Trend Analysis, Minimum (", 0), 0u);
    }
    d->close();
  }
}

// A formula without a statement (blank, or a comment alone) is refused in the
// dialog, which says so; no run starts and no page is made.
TEST_F(WekGraphTest, EmptyFormulasStayInTheirDialog) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  for (const int32_t kind : {pk_CalcXAxis, pk_CalcCurvesNToN, pk_CalcCurvesNTo1}) {
    TForm_CalcBase* d = w.OpenCalcDialog(kind);
    ASSERT_NE(d, nullptr) << kind;
    auto* editor = d->findChild<TForm_NumParser*>("Editor");
    ASSERT_NE(editor, nullptr);
    // Empty text, white space with a line break, a comment between bars, and a lone separator:
    // each is free of any statement to calculate.
    for (const char* text : {"", "  \n ", "| only a note |", " ; "}) {
      editor->Memo_Formula()->setPlainText(QString::fromUtf8(text));
      // Wipes the message of the round before; otherwise the old text could satisfy the check
      // after the click.
      editor->ShowParserMessage("");
      d->ClickOk();
      // Looked at before WaitIdle, since a run started by mistake could be over afterwards.
      EXPECT_FALSE(w.IsThreadRunning()) << kind << " '" << text << "'";
      WaitIdle(w);
      EXPECT_EQ(w.FindProcessingPanel(kind), nullptr) << kind << " '" << text << "'";
      EXPECT_EQ(editor->StatusPane_Msg()->text().toStdString(), "Formula: empty, nothing to calculate")
          << kind << " '" << text << "'";
    }
    d->close();
  }
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "");
}

// The ratio of two sound pressures is a plain ratio: equal curves give 0 dB.
TEST_F(WekGraphTest, RatioOfTwoSoundPressuresIsDrawnAsAPlainRatio) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  // AddCurve makes the same points for both names, so A/B is 1 at each point and its level is 20 *
  // log10(1) = 0 dB. Read as a sound pressure against the customary 20 µPa, the same 1 would show
  // as about 94 dB.
  for (const char* name : {"A", "B"})
    AddCurve(w, name, dom_Frequency)->SetDataKind(TDataKindRec{dom_Frequency, dbl_SoundPressure, 1.0});
  TForm_CalcBase* d = w.OpenCalcDialog(pk_CalcCurvesNTo1);
  ASSERT_NE(d, nullptr);
  d->findChild<TForm_NumParser*>("Editor")->Memo_Formula()->setPlainText("A/B");
  d->ClickOk();
  WaitIdle(w);
  auto* page = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(pk_CalcCurvesNTo1));
  ASSERT_NE(page, nullptr) << w.StatusPane()->text().toStdString();
  const TCurveDataGraph* r = page->GetCurvesGraph()->GetCurvesZL().GetCurve(0);
  // Guards the display value of point 5 read below.
  ASSERT_GT(r->GetPointCount(), 10);
  TComplex level;
  r->GetDisplayValue(bt_LeveldB, 5, false, level);
  EXPECT_NEAR(level.Re, 0.0, 1e-9);
  d->close();
}

// The page and the curve of a ratio name a ratio, not the sources' sound pressure; a
// mean of the same curves, run again on that page, is a sound pressure again.
TEST_F(WekGraphTest, RatioPageAndCurveNameARatio) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  for (const char* name : {"A", "B"}) {
    TCurveDataGraph* c = AddCurve(w, name, dom_Frequency);
    c->SetDataKind(TDataKindRec{dom_Frequency, dbl_SoundPressure, 1.0});
    c->YUnit = ut_Pressure;
  }
  // The main graph names a sound pressure on purpose: the page of the ratio must not take over
  // that text and unit.
  w.Graph()->SetAxisLegendTextAndUnit(ai_Left, "Sound pressure", ut_Pressure);
  w.Graph()->SetZBodeType(0, bt_LeveldB);
  TForm_CalcBase* d = w.OpenCalcDialog(pk_CalcCurvesNTo1);
  ASSERT_NE(d, nullptr);
  auto* memo = d->findChild<TForm_NumParser*>("Editor")->Memo_Formula();
  // One formula with the unit and the axis title its result should have. The order counts: the
  // mean comes second, so it has to undo what the ratio left on the page.
  struct Case {
    const char* Formula;
    int32_t Unit;
    const char* Title;
  } cases[] = {{"A/B", ut_SCI, "Ratio"}, {"(A+B)/2", ut_Pressure, "Sound pressure"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Formula);
    memo->setPlainText(c.Formula);
    d->ClickOk();
    WaitIdle(w);
    auto* page = dynamic_cast<TPanel_Graph*>(w.FindProcessingPanel(pk_CalcCurvesNTo1));
    ASSERT_NE(page, nullptr) << w.StatusPane()->text().toStdString();
    const TCurveDataGraph* r = page->GetCurvesGraph()->GetCurvesZL().GetCurve(0);
    EXPECT_EQ(r->YUnit, c.Unit);
    std::string title;
    page->GetCurvesGraph()->GetZLAxisLegendText(true, true, title);
    EXPECT_NE(title.find(c.Title), std::string::npos) << title;
    // Finding the right word is not enough, as a title could hold both. The word of the other case
    // must be missing too.
    EXPECT_EQ(title.find(c.Unit == ut_SCI ? "pressure" : "Ratio"), std::string::npos) << title;
  }
  d->close();
}

// A measured curve selected: a new curve from the defaults; the new curve
// selected: its entries, and OK fills the same curve again.
TEST_F(WekGraphTest, CreateCurveMakesANewCurveAndEditsItAgain) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  QAction* create = Action("Action_Graph_CreateCurve");
  w.UpdateAction(create);
  EXPECT_TRUE(create->isEnabled());
  TForm_CreateCurve* d = OpenCreateCurve(w);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->NewCurveMode());
  // Row 1, column 3 of the grid is the legend, and the curve made below takes its Legend from this
  // text.
  EXPECT_EQ(d->Grid->item(1, 3)->text().toStdString(), "Created by formula");
  EXPECT_EQ(d->NEd_NumPoints->GetIntegerOrZero(), 5);
  EXPECT_EQ(d->Editor->GetFormulaText(), "|Example:\n  x^2 + x + 1");
  // The ordinate's side under its two-line heading.
  const QLabel* ordiLabel = d->findChild<QLabel*>("Label_OrdiLoc");
  ASSERT_NE(ordiLabel, nullptr);
  EXPECT_EQ(ordiLabel->text().toStdString(), "Ordi\nlocation");
  EXPECT_EQ(ordiLabel->buddy(), d->Radio_OrdiLoc->Button(0));
  EXPECT_EQ(d->Radio_OrdiLoc->Button(1)->text().toStdString(), "Right");
  d->ClickOk();
  WaitIdle(w);
  // A reference to the live list, so the counts after the first and the second OK both read the
  // present state.
  const TCurveDataListGraph& left = w.Graph()->GetCurvesZL();
  ASSERT_EQ(left.GetCount(), 2);
  TCurveDataGraph* made = left.GetCurve(1);
  EXPECT_EQ(made->Legend, "Created by formula");
  EXPECT_EQ(made->Status, cst_Created);
  EXPECT_TRUE(IsCurveCreatedByFormula(made));
  ASSERT_EQ(made->GetPointCount(), 5);
  TComplex last;
  made->GetPoint(4, last);
  // The default formula x^2 + x + 1 at x = 1 gives 1 + 1 + 1 = 3; its first line is a comment and
  // adds nothing.
  EXPECT_DOUBLE_EQ(last.Re, 3.0);  // x = 1
  EXPECT_DOUBLE_EQ(made->GetRawX(4), 1.0);
  // The mark that a curve is being worked on must be gone once the run is over.
  EXPECT_FALSE(made->IsInProcess());
  EXPECT_FALSE(d->NewCurveMode());  // the dialog now edits the made curve
  // GetTarget returns through this argument the Id of the curve that the next OK will fill.
  int64_t stamp = 0;
  EXPECT_TRUE(d->GetTarget(stamp));
  EXPECT_EQ(stamp, made->Id);

  // Edited again: 10 points from 10 down to 1 are stored as 1 to 10.
  d->NEd_XMin->SetValue(10.0);
  d->NEd_XMax->SetValue(1.0);
  d->NEd_NumPoints->SetValue(10);
  d->ClickOk();
  WaitIdle(w);
  // Still two curves: the second OK fills the same object, so the pointer taken after the first OK
  // stays good.
  ASSERT_EQ(left.GetCount(), 2);
  EXPECT_EQ(made->GetPointCount(), 10);
  // Reads the entries kept with the curve. They hold the range in rising order, not as typed.
  TWekCreateCurveObject stored(made);
  EXPECT_EQ(stored.XRange, (TRange{1.0, 10.0}));
  EXPECT_EQ(stored.NumPoints, 10);
  d->close();
}

TEST_F(WekGraphTest, CreateCurveGivesAnEmptyGraphItsAxesUnlessTheStyleEnforcesThem) {
  for (const bool enforce : {false, true}) {
    TForm_WekGraph w(nullptr, cm_Ready, false);
    w.AfterCreate();
    TQGraph_Curves* g = w.Graph();
    // Set before the dialog makes the curve, because its arrival in the empty graph is what sets
    // the axes.
    g->Layout().Legends.EnforceLegends = enforce;
    auto unitOf = [g](int32_t Axis) {
      TGraphLegendFormatRec f;
      g->GetLegendFormat(Axis, false, f);
      return f.UnitType;
    };
    // The units before the curve arrives; with enforced legends they have to be the same
    // afterwards.
    const int32_t unitX = unitOf(ai_X), unitLeft = unitOf(ai_Left);
    const int32_t bodeLeft = g->GetZBodeType(0);
    TForm_CreateCurve* d = OpenCreateCurve(w);
    ASSERT_NE(d, nullptr);
    d->NEd_XMin->SetValue(20.0);
    d->NEd_XMax->SetValue(20000.0);
    d->Combo_DomainType->setCurrentIndex(2);  // frequency
    SelectLevelTypeInCombo(dbl_SoundPressure, d->Combo_LevelType);
    d->Check_ForceReal->setChecked(false);
    d->ClickOk();
    WaitIdle(w);
    ASSERT_EQ(g->GetCurvesZL().GetCount(), 1);
    if (enforce) {
      EXPECT_EQ(unitOf(ai_X), unitX);
      EXPECT_EQ(unitOf(ai_Left), unitLeft);
    } else {
      EXPECT_EQ(unitOf(ai_X), ut_Frequency);
      EXPECT_EQ(unitOf(ai_Left), ut_Pressure);
    }
    // Without enforced ranges the side takes the data kind's display type and its range from the curve.
    EXPECT_EQ(g->GetZBodeType(0), bt_LeveldB_Phase) << bodeLeft;
    d->close();
  }
}

// A negative x range under "Logarithmic (+)": the curve is made on the
// negative logarithmic scale, and so is an empty graph's x axis.
TEST_F(WekGraphTest, CreateCurveWithANegativeLogRangeGivesAnEmptyGraphTheNegativeScale) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  TForm_CreateCurve* d = OpenCreateCurve(w);
  ASSERT_NE(d, nullptr);
  d->NEd_XMin->SetValue(-1000.0);
  d->NEd_XMax->SetValue(-10.0);
  // The same "Logarithmic (+)" item serves both signs. The entries are accepted because both ends
  // are negative, so the range does not touch zero.
  d->Combo_AxisType->setCurrentIndex(1);
  ASSERT_TRUE(d->ValidateInput());
  d->ClickOk();
  WaitIdle(w);
  ASSERT_EQ(w.Graph()->GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(w.Graph()->GetXScaleType(), st_LogNeg);
  d->close();
}

// The x samples follow the chosen axis type: evenly spaced on a linear axis, in equal ratios
// on a logarithmic one (either sign).
TEST_F(WekGraphTest, CreateCurveSamplesTheChosenAxisType) {
  // The entries of the dialog and the five x values they should give. On a linear axis the step is
  // (Max - Min) / 4, so 1 to 100 steps by 24.75. On a logarithmic one the ratio is the fourth root
  // of Max / Min: 320 / 20 = 16 gives 2, and 10000 / 1 gives 10. For a negative range the size
  // shrinks by that ratio while x still rises.
  struct TCase {
    int AxisItem;
    double Min, Max;
    std::vector<double> X;
  };
  const TCase cases[] = {
      {0, 1.0, 100.0, {1.0, 25.75, 50.5, 75.25, 100.0}},
      {1, 1.0, 10000.0, {1.0, 10.0, 100.0, 1000.0, 10000.0}},
      {1, 20.0, 320.0, {20.0, 40.0, 80.0, 160.0, 320.0}},
      {1, -10000.0, -1.0, {-10000.0, -1000.0, -100.0, -10.0, -1.0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "axis item " << c.AxisItem << ", " << c.Min << ".." << c.Max);
    TForm_WekGraph w(nullptr, cm_Ready, false);
    w.AfterCreate();
    TForm_CreateCurve* d = OpenCreateCurve(w);
    ASSERT_NE(d, nullptr);
    d->NEd_XMin->SetValue(c.Min);
    d->NEd_XMax->SetValue(c.Max);
    d->NEd_NumPoints->SetValue(5);
    d->Combo_AxisType->setCurrentIndex(c.AxisItem);
    // With 2*x the ordinate shows which x the formula was given, so both the stored abscissa and
    // the value used in the calculation are checked.
    d->Editor->SetFormula("2*x", "x");
    ASSERT_TRUE(d->ValidateInput());
    d->ClickOk();
    WaitIdle(w);
    ASSERT_EQ(w.Graph()->GetCurvesZL().GetCount(), 1);
    const TCurveDataGraph& made = *w.Graph()->GetCurvesZL().GetCurve(0);
    ASSERT_EQ(made.GetPointCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
      const double want = c.X[static_cast<size_t>(i)];
      // The tolerance is relative, since the expected values run from 1 to 10000 in size.
      EXPECT_NEAR(made.GetRawX(i), want, 1e-9 * std::fabs(want)) << i;
      TComplex v;
      made.GetPoint(i, v);
      EXPECT_NEAR(v.Re, 2 * want, 1e-9 * std::fabs(want)) << i;
    }
    d->close();
  }
}

TEST_F(WekGraphTest, CreateCurveRefusesBadEntries) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  TForm_CreateCurve* d = OpenCreateCurve(w);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->ValidateInput());
  d->NEd_XMin->SetValue(0.0);
  d->NEd_XMax->SetValue(10.0);
  d->Combo_AxisType->setCurrentIndex(1);  // "Logarithmic (+)": 0 is no value of it
  EXPECT_FALSE(d->ValidateInput());
  // Back on the linear axis the same range from 0 to 10 is valid, so the refusal came from the
  // axis type and not from the numbers.
  d->Combo_AxisType->setCurrentIndex(0);
  EXPECT_TRUE(d->ValidateInput());
  d->Editor->SetFormula("  ", "x");
  EXPECT_FALSE(d->ValidateInput());
  // OK has to apply the same check: with the blank formula no curve is added, and curve A stays
  // the only one.
  d->ClickOk();
  WaitIdle(w);
  EXPECT_EQ(w.Graph()->GetCurvesZL().GetCount(), 1);
  d->close();
}

// Editing a made curve: the number cell is a drop-down of the twelve curve
// colours and shows the legend sample of its number; Escape in an open cell
// editor only cancels that edit, Escape on the grid closes the dialog.
TEST_F(WekGraphTest, CreateCurveGridPicksTheColourAndEscapeCancelsOnlyTheEdit) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  TForm_CreateCurve* d = OpenCreateCurve(w);
  ASSERT_NE(d, nullptr);
  // The first OK makes a curve from the defaults and turns the dialog to editing it, the state the
  // rest of the test needs. The new curve follows A at index 1.
  d->ClickOk();
  WaitIdle(w);
  TCurveDataGraph* made = w.Graph()->GetCurvesZL().GetCurve(1);
  ASSERT_FALSE(d->NewCurveMode());
  QTableWidget* grid = d->Grid;
  ASSERT_NE(dynamic_cast<TLegendSampleLink*>(grid->itemDelegateForColumn(0)), nullptr);

  grid->setCurrentCell(1, 0);
  grid->editItem(grid->item(1, 0));
  // An open editor is reached through the index of its cell. The cast also proves that this column
  // opens the colour list and not a plain text field.
  auto* colours = dynamic_cast<TLegendColorList*>(grid->indexWidget(grid->model()->index(1, 0)));
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->count(), 12);
  // The position in the list is the number written to the cell: entry 7 puts "7" there once Return
  // has committed it.
  colours->setCurrentIndex(7);
  QTest::keyClick(colours, Qt::Key_Return);
  QApplication::processEvents();  // the grid commits a finished edit queued
  EXPECT_EQ(grid->item(1, 0)->text().toStdString(), "7");

  // The cell is drawn in the colour of number 7, which no other curve of the graph uses.
  const QColor seven = ToQColor(w.Graph()->GetCurveColor(7).Colour);
  const QImage cellImage = grid->viewport()->grab(grid->visualItemRect(grid->item(1, 0))).toImage();
  int hits = 0;
  // Counts the pixels that match the colour exactly. Blended edge pixels do not count, so a few
  // full hits are asked for and no fixed number.
  for (int y = 0; y < cellImage.height(); ++y)
    for (int x = 0; x < cellImage.width(); ++x) hits += cellImage.pixelColor(x, y).rgb() == seven.rgb();
  EXPECT_GT(hits, 3);

  grid->setCurrentCell(1, 3);
  grid->editItem(grid->item(1, 3));
  auto* text = dynamic_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(1, 3)));
  ASSERT_NE(text, nullptr);
  text->setText("typed");
  // The key goes to the cell editor, not the dialog. The typed text must be dropped and the dialog
  // must stay open.
  QTest::keyClick(text, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(grid->item(1, 3)->text().toStdString(), made->Legend);

  // Picking a colour changes only the grid; the curve takes pen number 7 with this OK.
  d->ClickOk();
  WaitIdle(w);
  EXPECT_EQ(made->Pen.Number, 7);

  // With no cell editor open and the focus on the grid, the same key now closes the dialog.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
}

// Typed entries are not replaced by the selected curve's without asking.
TEST_F(WekGraphTest, CreateCurveAsksBeforeDismissingATypedFormula) {
  TForm_WekGraph w(nullptr, cm_Ready, false);
  w.AfterCreate();
  AddCurve(w, "A", dom_Frequency);
  TForm_CreateCurve* d = OpenCreateCurve(w);
  ASSERT_NE(d, nullptr);
  QPlainTextEdit* memo = d->Editor->Memo_Formula();
  ASSERT_NE(memo, nullptr);
  memo->setPlainText("2*x");
  // The question comes up only for a modified formula, so without this state the rest of the test
  // would prove nothing.
  ASSERT_TRUE(d->Editor->IsFormulaModified());
  UI.Messages.clear();
  // The answer is set before the call, since the box is answered within LoadFromGraph. No keeps
  // the typed text; the Yes further down lets the same call bring back the default formula.
  UI.Answer = platform::mbNo;
  d->LoadFromGraph(w.Title());
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], SSwitchToNewCurve);
  EXPECT_EQ(d->Editor->GetFormulaText(), "2*x");
  UI.Answer = platform::mbYes;
  d->LoadFromGraph(w.Title());
  EXPECT_EQ(d->Editor->GetFormulaText(), "|Example:\n  x^2 + x + 1");
  d->close();
}

}  // namespace
}  // namespace kelo
