/*
 * Drives the document window base through a concrete test window and checks closing, processing
 * threads, calc dialogs, titles, settings, streaming, identifiers and grid snapping. The tests run
 * on the main thread, and calls from a worker, posted events and deferred deletions are served
 * when a test pumps, so expectations about them come after Pump or PumpUntil. The user is
 * simulated: UI.Ctrl is the held key, OnModal answers a dialog and ModalTitles collects the titles
 * of the dialogs shown. Messages to the main window gather in the fixture's Sink, which a loop
 * over several cases has to clear for itself.
 */
#include "app/docwin/wek_base.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/docwin/calcbase.h"
#include "app/docwin/snapping.h"
#include "app/docwin/tests/docwin_test_support.h"
#include "app/names/names.h"
#include "foundation/stream/streamer.h"
#include "graph/base/qgraph_base.h"

using namespace kelo;
using kelo::testing::TEventLog;
using kelo::testing::TSyncThread;
using kelo::testing::TTestWindow;

namespace {

// Calc dialog reduced to its buttons. The test sets the answer of the input check through Valid
// and reads in Changes how often the window reported new data.
class TTestCalcDialog : public TForm_CalcBase {
 public:
  TTestCalcDialog(TForm_Wek_Base* Window, const std::string& Title) : TForm_CalcBase(Window, nullptr) {
    SetTitle(Title);
    auto* lay = new QVBoxLayout(this);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    lay->addWidget(buttons);
    BindDialogButtons(buttons);
  }
  bool ValidateInput() override { return Valid; }
  void DataChanged() override { ++Changes; }
  bool Valid = true;
  int Changes = 0;
};

// A dialog registered with its window the way the windows open them.
TTestCalcDialog* openDialog(TForm_Wek_Base* W, int32_t Kind, std::vector<int>* Starts = nullptr) {
  // Deleted by its own closing or with its window, not by the caller. The first handler takes the
  // dialog out of the window's register when it closes, so that CalcDialog gives null afterwards
  // instead of a stale pointer. Starts is kept as a bare pointer in the second handler and has to
  // outlive the dialog.
  auto* d = new TTestCalcDialog(W, ProcessingKindName(Kind));
  d->SetHandlers([W](TForm_CalcBase* D) { W->UnregisterCalcDialog(D); },
                 [Starts, Kind](TForm_CalcBase*) {
                   if (Starts) Starts->push_back(Kind);
                 });
  W->SetCalcDialog(Kind, d);
  d->UpdateCaption(W->Title());
  return d;
}

class WekBaseTest : public kelo::testing::DocWinTest {};

// Adds nothing to the base: the sub-processing test needs a graph only for its Id.
class TPlainGraph : public TQGraph_Base {
 public:
  using TQGraph_Base::TQGraph_Base;
};

}  // namespace

// A close during processing is only noted: the window asks its thread to end, stays alive and goes
// away once the thread has ended. Deleting it at once would leave the worker calling SetProgress
// on a freed window.
TEST_F(WekBaseTest, ClosingWithARunningThreadWaitsForTheThread) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  TEventLog log = std::make_shared<std::vector<std::string>>();
  auto* w = new TTestWindow(wk_Cartesian, log);
  // Both QPointers turn null when their object is deleted, which is how the test sees the end of
  // the window and of its frame.
  QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
  sub->show();
  QPointer<TTestWindow> pw(w);
  UI.Ctrl = true;  // no question
  w->StartProcThread(std::make_unique<TSyncThread>(w, log));
  // Progress starts at -1 and the worker sends 0, 1, 2 and so on, so 3 proves that its calls are
  // reaching the window before the close is tried.
  ASSERT_TRUE(PumpUntil([&] { return w->Progress >= 3; }));

  sub->close();
  ASSERT_TRUE(pw);  // stays while its thread runs
  EXPECT_TRUE(w->ClosePending());
  EXPECT_EQ(w->Status, std::vector<std::string>{SClosingWaitForThread});
  ASSERT_TRUE(w->ProcThread());
  EXPECT_TRUE(w->ProcThread()->Terminated());
  sub->close();  // a second close changes nothing
  ASSERT_TRUE(pw);

  // Pumping serves the worker's last calls and then the deferred deletions; without it neither
  // pointer would turn null.
  ASSERT_TRUE(PumpUntil([&] { return !pw && !sub; }));
  // The order matters: the thread uses the window, so it has to be freed first.
  EXPECT_EQ(*log, (std::vector<std::string>{"thread freed", "window freed"}));
  const auto closed = Messages(CM_WekWindowClosed);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].Posted);
  EXPECT_EQ(closed[0].WParam, 0);
  // The window is gone by now. The message carries its address as a plain number for comparison,
  // and w must not be dereferenced here.
  EXPECT_EQ(closed[0].LParam, reinterpret_cast<int64_t>(w));
}

// Deletes the window directly, with no close before it. The test window's destructor calls
// StopProcThread on the main thread, the same thread the worker's Synchronize calls need, so
// stopping has to serve those calls while it waits. It logs its own line after that, which gives
// the expected order.
TEST_F(WekBaseTest, FreeingAWindowStopsItsThreadAndServesItsCalls) {
  TEventLog log = std::make_shared<std::vector<std::string>>();
  auto* w = new TTestWindow(wk_Contour, log);
  w->StartProcThread(std::make_unique<TSyncThread>(w, log));
  ASSERT_TRUE(PumpUntil([&] { return w->Progress >= 2; }));
  delete w;  // the thread is still synchronizing
  EXPECT_EQ(*log, (std::vector<std::string>{"thread freed", "window freed"}));
}

// Walks through the three ways a user's close can go: Ctrl held closes without a question, a
// rejected question keeps the window, an accepted one closes it. In the first case the prepared
// answer is Rejected, so the window would stay if the question were asked after all.
TEST_F(WekBaseTest, CloseQuestionDecidesUnlessCtrlIsHeld) {
  struct Case {
    bool Ctrl;
    int Answer;
    bool Closed;
    size_t Questions;
  };
  for (const Case c : {Case{true, QDialog::Rejected, true, 0}, Case{false, QDialog::Rejected, false, 1},
                       Case{false, QDialog::Accepted, true, 1}}) {
    // Titles and messages add up over the whole test, so each case starts from empty lists to make
    // its counts its own.
    ModalTitles.clear();
    Sink.Messages.clear();
    UI.Ctrl = c.Ctrl;
    OnModal = [&](QDialog&) { return c.Answer; };
    auto* w = new TTestWindow(wk_Cartesian);
    QPointer<TTestWindow> pw(w);
    w->SetDocTitle("Cartesian - 1");
    w->show();
    w->close();
    // Runs the deferred deletions, so that pw tells a window that was closed from one that stayed.
    Pump();
    EXPECT_EQ(!pw, c.Closed);
    if (pw) {
      EXPECT_TRUE(pw->isVisible());
    }
    EXPECT_EQ(ModalTitles.size(), c.Questions);
    if (c.Questions) {
      EXPECT_EQ(ModalTitles[0], "Please confirm...");
    }
    EXPECT_EQ(Messages(CM_WekWindowClosed).size(), c.Closed ? 1u : 0u);
    // Frees the window that survived a rejected close. In the other cases pw is null and the
    // delete does nothing.
    delete pw.data();
  }
  // A close the program asks for is never questioned.
  UI.Ctrl = false;
  // Ctrl is up, the state in which the user's close above did ask, so an empty title list shows
  // that CloseByProgram goes past the question.
  ModalTitles.clear();
  auto* w = new TTestWindow(wk_Editor);
  QPointer<TTestWindow> pw(w);
  w->show();
  w->CloseByProgram();
  Pump();
  EXPECT_FALSE(pw);
  EXPECT_TRUE(ModalTitles.empty());
}

// The end of a thread has to reach the dialogs that are still registered and no others. One of the
// two dialogs is closed while both show the Stop label, and the window must have dropped its
// pointer before the thread ends.
TEST_F(WekBaseTest, ThreadEndRelabelsTheDialogsStillOpen) {
  TTestWindow w(wk_Cartesian);
  TTestCalcDialog* smoothing = openDialog(&w, pk_Smoothing);
  // Held through a QPointer because this dialog is freed in the middle of the test.
  QPointer<TTestCalcDialog> resampling = openDialog(&w, pk_Resampling);
  smoothing->ShowStopButton();
  resampling->ShowStopButton();
  EXPECT_EQ(smoothing->OkButton()->text(), "&Stop");
  resampling->show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(resampling, &escape);  // closed while the operation runs
  Pump();
  EXPECT_FALSE(resampling);
  EXPECT_EQ(w.CalcDialog(pk_Resampling), nullptr);
  EXPECT_EQ(w.CalcDialog(pk_Smoothing), smoothing);

  // With Endless false the worker's loop body runs once and the thread ends by itself, without
  // Terminate. The null log keeps it from recording its end.
  w.StartProcThread(std::make_unique<TSyncThread>(&w, nullptr, false));
  EXPECT_TRUE(w.IsThreadRunning());
  ASSERT_TRUE(PumpUntil([&] { return !w.IsThreadRunning(); }));
  EXPECT_EQ(smoothing->OkButton()->text(), "&Apply");
  // Only the smoothing dialog is still registered, and its count goes from 0 to 1.
  w.NotifyCalcDialogs();
  EXPECT_EQ(smoothing->Changes, 1);
}

// A new title has to reach the window caption, the captions of the open dialogs and the
// OnTitleChanged listener, each with the outer spaces cut off.
TEST_F(WekBaseTest, DialogCaptionFollowsTheWindowTitle) {
  TTestWindow w(wk_Cartesian);
  w.SetNumberedTitle(2);
  TTestCalcDialog* d = openDialog(&w, pk_Smoothing);
  EXPECT_EQ(d->windowTitle(), "Smoothing  [Cartesian - 2]");
  std::vector<std::string> titles;
  // Attached after SetNumberedTitle, so the list holds only the change made below.
  w.OnTitleChanged = [&](TForm_Wek_Base*, const std::string& T) { titles.push_back(T); };
  w.SetDocTitle("  Woofer near field ");
  EXPECT_EQ(w.Title(), "Woofer near field");
  EXPECT_EQ(w.windowTitle(), "Woofer near field");
  EXPECT_EQ(d->windowTitle(), "Smoothing  [Woofer near field]");
  EXPECT_EQ(titles, std::vector<std::string>{"Woofer near field"});
}

TEST_F(WekBaseTest, EditCaptionSetsTheTitleAndTellsTheMainWindow) {
  TTestWindow w(wk_Cartesian);
  w.SetNumberedTitle(1);
  // Plays the user inside the modal dialog: finds the edit by its object name, checks that it
  // starts with the present title and types a new one. The returned code is the dialog's result.
  OnModal = [](QDialog& D) {
    auto* edit = D.findChild<QLineEdit*>("Ed_Caption");
    EXPECT_EQ(edit->text(), "Cartesian - 1");
    edit->setText(" Port resonance ");
    return int(QDialog::Accepted);
  };
  w.EditTitle(nullptr);
  EXPECT_EQ(ModalTitles, std::vector<std::string>{"Edit caption"});
  EXPECT_EQ(w.Title(), "Port resonance");
  ASSERT_EQ(Messages(CM_WekWindowChanged).size(), 1u);
  // Sent directly and not posted, so the message is there without a Pump.
  EXPECT_FALSE(Messages(CM_WekWindowChanged)[0].Posted);
  // A cancelled dialog leaves the title of the first round in place.
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  w.EditTitle(nullptr);
  EXPECT_EQ(w.Title(), "Port resonance");
}

// Checks what a calc dialog derives from its target. A curve panel passes on its own graph kind,
// so 1 stays 1 and 0 stays 0, while contour and balloon forms give 2 although their GraphKind says
// 0. The complex flag is handed through unchanged.
TEST_F(WekBaseTest, TargetKindAndComplexData) {
  class TTarget : public TCalcTarget {
   public:
    TTarget(TKind K, int32_t G, bool C) : FKind(K), FGraph(G), FComplex(C) {}
    TKind TargetKind() const override { return FKind; }
    int32_t GraphKind() const override { return FGraph; }
    bool HasComplexData() const override { return FComplex; }
    TKind FKind;
    int32_t FGraph;
    bool FComplex;
  };
  TTestWindow w(wk_Cartesian);
  struct Case {
    TCalcTarget::TKind Kind;
    int32_t Graph;
    bool Complex;
    int32_t ExpectedKind;
  };
  for (const Case c : {Case{TCalcTarget::tkCurvePanel, 1, true, 1}, Case{TCalcTarget::tkCurvePanel, 0, false, 0},
                       Case{TCalcTarget::tkContourForm, 0, true, 2}, Case{TCalcTarget::tkBalloonForm, 0, false, 2}}) {
    TTarget t(c.Kind, c.Graph, c.Complex);
    TForm_CalcBase d(&w, &t);
    EXPECT_EQ(d.GetTargetGraphKind(), c.ExpectedKind);
    EXPECT_EQ(d.HasComplexData(), c.Complex);
    EXPECT_EQ(d.TargetIsContourForm(), c.Kind == TCalcTarget::tkContourForm);
  }
  // A dialog without a target is allowed and answers with graph kind 0 and no complex data.
  TForm_CalcBase none(&w, nullptr);
  EXPECT_EQ(none.GetTargetGraphKind(), 0);
  EXPECT_FALSE(none.HasComplexData());
}

// A click on OK asks ValidateInput first and calls the start handler only if the answer is true.
// After the refused click the same dialog can be used again, and the second click records its kind
// once.
TEST_F(WekBaseTest, OkStartsOnlyAfterValidInput) {
  TTestWindow w(wk_Cartesian);
  std::vector<int> starts;
  TTestCalcDialog* d = openDialog(&w, pk_Normalization, &starts);
  d->Valid = false;
  d->OkButton()->click();
  EXPECT_TRUE(starts.empty());
  d->Valid = true;
  d->OkButton()->click();
  EXPECT_EQ(starts, std::vector<int>{pk_Normalization});
  // The base dialog alone never starts anything.
  TForm_CalcBase plain(&w, nullptr);
  bool started = false;
  // Null is accepted for the close handler; only the start handler matters here.
  plain.SetHandlers(nullptr, [&](TForm_CalcBase*) { started = true; });
  plain.ClickOk();
  EXPECT_FALSE(started);
}

// The number counts only if the title is the name of the window's own kind, in upper or lower
// case, then " - " and a plain decimal number up to the end. A trailing letter, a leading zero or
// another kind's name gives -1, and so does 99999999999, which is above the int32_t limit of
// 2147483647.
TEST_F(WekBaseTest, TitleNumber) {
  struct Case {
    int32_t Kind;
    const char* Title;
    int32_t Number;
  };
  for (const Case c : {Case{wk_Cartesian, "Cartesian - 7", 7}, Case{wk_Cartesian, "cartesian - 12", 12},
                       Case{wk_Cartesian, "Cartesian - 7a", -1}, Case{wk_Cartesian, "Contour - 7", -1},
                       Case{wk_Cartesian, "Cartesian - 07", -1}, Case{wk_Cartesian, "Cartesian", -1},
                       Case{wk_Cartesian, "Cartesian - 99999999999", -1}, Case{wk_Contour, "Contour - 3", 3}}) {
    TTestWindow w(c.Kind);
    w.SetDocTitle(c.Title);
    EXPECT_EQ(w.GetTitleNumber(), c.Number) << c.Title;
  }
  TTestWindow w(wk_Polar);
  // Directory and extension are dropped, but the blank and the digit inside the name stay.
  w.SetFormFileName("/data/forms/Tweeter 2.kelf");
  w.TitleFromFormFile();
  EXPECT_EQ(w.Title(), "Tweeter 2");
}

// Copying between windows of different kinds leaves out the Fourier and smoothing samples settings
// when the receiver is polar. Resampling and the axis formula come across, so the test can tell a
// partial copy from none.
TEST_F(WekBaseTest, PolarWindowsDoNotTakeOverFourierSettingsOfOtherKinds) {
  TTestWindow cart(wk_Cartesian), polar(wk_Polar), polar2(wk_Polar);
  // Fills both sources with values that differ from the defaults, so that each copied field can be
  // told from an untouched one.
  for (TTestWindow* s : {&cart, &polar2}) {
    s->ProcParams().Fourier.FourierThreashold = 5;
    s->ProcParams().SamSmo.LogSamSmo_Sam_N = 77;
    s->ProcParams().Resampling.ResamplingNumPoints_Lin = 99;
    s->Settings().FormulaXAxis = "x*2";
    s->Settings().SplicingParams.SplicePoint = 1000;
  }
  polar.CopySettings(&cart);
  // The polar window was never changed itself, so a skipped record still equals a default one.
  EXPECT_EQ(polar.ProcParams().Fourier, TWekFourierParamRec{});
  EXPECT_EQ(polar.ProcParams().SamSmo, TWekSamSmoParamRec{});
  EXPECT_EQ(polar.ProcParams().Resampling.ResamplingNumPoints_Lin, 99);
  EXPECT_EQ(polar.Settings().FormulaXAxis, "x*2");
  EXPECT_EQ(polar.Settings().SplicingParams.SplicePoint, 0.0);  // not copied
  // The source is polar too this time, and the two records left out before now arrive.
  polar.CopySettings(&polar2);
  EXPECT_EQ(polar.ProcParams().Fourier.FourierThreashold, 5);
  EXPECT_EQ(polar.ProcParams().SamSmo.LogSamSmo_Sam_N, 77);
}

// Processing goes straight on while the original page is shown; on a page that holds a result the
// user has to choose where the new result goes. The test window's GetActiveProcPage reports the
// shown page by testing bit ShownPage of the mask it is given.
TEST_F(WekBaseTest, SubProcessingChoice) {
  TTestWindow w(wk_Cartesian);
  TPlainGraph graph;
  graph.Id = 41;  // its registration number
  w.Graph = &graph;
  // The "Original" page processes at once.
  EXPECT_TRUE(w.ConfirmProcessingHere(pk_Smoothing));
  EXPECT_TRUE(ModalTitles.empty());

  // Smoothing is now requested while the resampling page is in front, which brings up the dialog.
  w.ShownPage = pk_Resampling;
  struct Case {
    const char* Button;  // null: cancel
    bool Result;
    bool Posted;
  };
  // The result tells the caller whether to process in this window. Sub-processing gives false
  // because the work is handed on by message, and cancelling gives false with no message, so the
  // return value alone does not separate the two.
  for (const Case c : {Case{"Button_SubProcessing", false, true}, Case{"Button_Current", true, false},
                       Case{nullptr, false, false}}) {
    Sink.Messages.clear();
    OnModal = [&](QDialog& D) {
      EXPECT_EQ(D.windowTitle(), "Sub - Processing");
      if (!c.Button) return int(QDialog::Rejected);
      D.findChild<QPushButton*>(c.Button)->click();
      // The click has already ended the dialog; its own result is passed on, so the test does not
      // depend on which code each button sets.
      return D.result();
    };
    EXPECT_EQ(w.ConfirmProcessingHere(pk_Smoothing), c.Result);
    Pump();
    const auto sent = Messages(CM_WekSubProcessing);
    ASSERT_EQ(sent.size(), c.Posted ? 1u : 0u);
    if (c.Posted) {
      EXPECT_EQ(sent[0].WParam, pk_Smoothing);
      // The receiver gets the graph by its Id, 41 here, and not by a pointer.
      EXPECT_EQ(sent[0].LParam, 41);
    }
  }
}

// With an import and a processing thread both active the user picks in a dialog what to stop. With
// only one of them left there is nothing to pick, and it is stopped without a question.
TEST_F(WekBaseTest, AbortAsksOnlyWhenBothKindsOfWorkRun) {
  TEventLog log = std::make_shared<std::vector<std::string>>();
  TTestWindow w(wk_Cartesian);
  w.StartProcThread(std::make_unique<TSyncThread>(&w, nullptr));
  int importStops = 0;
  auto stopImports = [&] { ++importStops; };
  struct Case {
    bool Import, Processing;
    int ImportStops;
    bool Terminated;
  };
  // The cases build on each other: importStops is not reset, so it goes 0, 1, 2, and the case that
  // terminates the thread has to come last because termination is not taken back.
  for (const Case c : {Case{false, false, 0, false}, Case{true, false, 1, false}, Case{true, true, 2, true}}) {
    OnModal = [&](QDialog& D) {
      auto* a = dynamic_cast<TForm_Abort*>(&D);
      a->Check_Import()->setChecked(c.Import);
      a->Check_Processing()->setChecked(c.Processing);
      return int(QDialog::Accepted);
    };
    AbortRunningWork(true, stopImports, &w);
    EXPECT_EQ(importStops, c.ImportStops);
    EXPECT_EQ(w.ProcThread()->Terminated(), c.Terminated);
  }
  EXPECT_EQ(ModalTitles, (std::vector<std::string>{"Abort", "Abort", "Abort"}));
  // The terminated thread still has to run out; until then the window counts as processing and the
  // next call would ask again.
  ASSERT_TRUE(PumpUntil([&] { return !w.IsThreadRunning(); }));
  AbortRunningWork(true, stopImports, &w);  // only imports run now: no question
  // One more stop after the two in the loop, while the number of dialogs stays at three.
  EXPECT_EQ(importStops, 3);
  EXPECT_EQ(ModalTitles.size(), 3u);
}

// Follows a window through saving and loading, then gives a list with repeated identifiers to
// MakeWindowIdsUnique, and at the end checks the counting and kind tests.
TEST_F(WekBaseTest, StreamedWindowAndIdentifiers) {
  TTestWindow a(wk_Contour);
  a.SetDocTitle("Contour - 4");
  a.Settings().FormulaYAxis = "y*3";
  a.SetStoredBounds(TRect{10, 20, 309, 219});
  TQStreamer s = TQStreamer::CreateInMemory();
  a.SaveToStream(s);
  // Written twice because two windows read it, one after the other, from the same stream.
  a.SaveToStream(s);

  s.Rewind();
  TTestWindow b(wk_Contour), c(wk_Contour);
  b.SetCreateMode(cm_Loading);
  // The second argument decides about the identifier: b takes over the stored one, c keeps its
  // own.
  EXPECT_FALSE(b.LoadFromStream(s, true));
  EXPECT_FALSE(c.LoadFromStream(s, false));
  EXPECT_EQ(b.WindowId(), a.WindowId());
  EXPECT_NE(c.WindowId(), a.WindowId());
  EXPECT_EQ(b.Settings().FormulaYAxis, "y*3");
  std::vector<std::string> titles;
  b.OnTitleChanged = [&](TForm_Wek_Base*, const std::string& T) { titles.push_back(T); };
  // Title and bounds are applied here, and the window goes from cm_Loading to cm_Ready.
  b.AfterLoad(false);
  EXPECT_EQ(b.CreateMode(), cm_Ready);
  EXPECT_EQ(b.windowTitle(), "Contour - 4");
  EXPECT_TRUE(titles.empty());  // no title notice for a window being loaded
  // The stored Right and Bottom belong to the window: 309 - 10 + 1 = 300 wide and 219 - 20 + 1 =
  // 200 high.
  EXPECT_EQ(b.geometry(), QRect(10, 20, 300, 200));

  // Windows whose identifiers repeat get new ones; the first keeps its own.
  TTestWindow d(wk_Cartesian);
  // Now a, b and d collide and c stands alone. The list order decides who keeps the identifier,
  // and a comes first.
  d.SetLinkId(a.WindowId());
  const uint64_t cId = c.WindowId();
  std::vector<TForm_Wek_Base*> list{&a, &b, &c, &d};
  TForm_Wek_Base::MakeWindowIdsUnique(list);
  EXPECT_FALSE(a.DuplicateMark());
  EXPECT_TRUE(b.DuplicateMark());
  EXPECT_TRUE(d.DuplicateMark());
  EXPECT_EQ(c.WindowId(), cId);
  EXPECT_NE(b.WindowId(), a.WindowId());
  EXPECT_NE(d.WindowId(), a.WindowId());
  EXPECT_NE(b.WindowId(), d.WindowId());
  int32_t others = 0, balloons = 0;
  TTestWindow e(wk_Balloon);
  list.push_back(&e);
  TForm_Wek_Base::CountWindowsByKind(list, others, balloons);
  // The four others are a, b, c and d; the balloon window e is counted apart and not in both
  // numbers.
  EXPECT_EQ(others, 4);
  EXPECT_EQ(balloons, 1);
  EXPECT_TRUE(IsGraphWindow(&e));
  EXPECT_TRUE(IsBalloonWindow(&e));
  EXPECT_FALSE(IsCurvesOrContourWindow(&e));
  TTestWindow editor(wk_Editor);
  EXPECT_TRUE(IsEditorWindow(&editor));
  EXPECT_FALSE(IsGraphWindow(&editor));
  QWidget plain;
  // A widget that is no document window is a valid argument and gives false.
  EXPECT_FALSE(IsGraphWindow(&plain));
}

// Every window used to be compared with every earlier one. Two windows stand in for 2*10^6 (the
// list repeats each; as many real windows would take long to make): before, 10^12 comparisons.
TEST_F(WekBaseTest, RepeatedIdentifiersAreFoundWithoutComparingEveryEarlierWindow) {
  // The same pointer stands in the list many times, so even the first window, a, repeats its own
  // identifier and is marked, unlike the first window of the test above. Only c occurs once and
  // stays as it was. No expectation measures time; a slow search would show in how long the test
  // runs.
  TTestWindow a(wk_Cartesian), b(wk_Cartesian), c(wk_Cartesian);
  std::vector<TForm_Wek_Base*> list(1000000, &a);
  list.insert(list.end(), 1000000, &b);
  list.push_back(&c);
  const uint64_t cId = c.WindowId();
  TForm_Wek_Base::MakeWindowIdsUnique(list);
  EXPECT_TRUE(a.DuplicateMark());
  EXPECT_TRUE(b.DuplicateMark());
  EXPECT_FALSE(c.DuplicateMark());
  EXPECT_EQ(c.WindowId(), cId);
  EXPECT_NE(a.WindowId(), b.WindowId());
}

// In a plain QDialog Escape rejects the dialog and Return clicks an auto-default button. The push
// button is there so that such a click would be counted.
TEST_F(WekBaseTest, EscapeAndReturnDoNotCloseADocumentWindow) {
  QMdiArea area;
  area.show();
  auto* w = new TTestWindow(wk_Cartesian);
  auto* button = new QPushButton("Go", w);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  QMdiSubWindow* sub = area.addSubWindow(w);
  sub->show();
  for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }
  // Lets a close or deletion that was only scheduled happen before the checks.
  Pump();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(clicks, 0);
}

// Both events are key releases. One message for the two shows that the one with Shift was passed
// over.
TEST_F(WekBaseTest, F6WithoutModifiersAsksForTheNextWindow) {
  TTestWindow w(wk_Cartesian);
  QKeyEvent plain(QEvent::KeyRelease, Qt::Key_F6, Qt::NoModifier);
  QKeyEvent shifted(QEvent::KeyRelease, Qt::Key_F6, Qt::ShiftModifier);
  QApplication::sendEvent(&w, &shifted);
  QApplication::sendEvent(&w, &plain);
  Pump();
  EXPECT_EQ(Messages(CM_WekNextWindow).size(), 1u);
}

// The flag has two effects: outside tree mode the sub-window becomes an icon, in tree mode it is
// hidden and not minimized. Toggling has to undo the hiding as well.
TEST_F(WekBaseTest, MinimizedWindowsHideInTreeMode) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  auto* w = new TTestWindow(wk_Cartesian);
  QMdiSubWindow* sub = area.addSubWindow(w);
  sub->show();
  w->SetMinimizedFlag(true);
  EXPECT_TRUE(sub->isMinimized());
  w->SetMinimizedFlag(false);
  EXPECT_FALSE(sub->isMinimized());
  w->SetTreeMode(true);
  w->SetMinimizedFlag(true);
  EXPECT_FALSE(sub->isVisible());
  EXPECT_FALSE(sub->isMinimized());
  w->ToggleMinimized();
  EXPECT_TRUE(sub->isVisible());
  EXPECT_FALSE(w->MinimizedFlag());
  // A maximized window is set back to normal and toggling clears the flag.
  sub->showMaximized();
  // The flag was already false, so the toggle does not minimize here but takes the sub-window out
  // of the maximized state.
  w->ToggleMinimized();
  EXPECT_FALSE(w->MinimizedFlag());
  EXPECT_FALSE(sub->isMaximized());
}

// ---------------------------------------------------------------- snapping

TEST(Snapping, CoordinatesAreCutTowardsZero) {
  struct Case {
    int32_t In, Out;
  };
  // Integer division drops the fraction: -15 / 10 is -1, which gives -10, where rounding down
  // would give -20. All values from -9 to 9 therefore end at 0.
  for (const Case c : {Case{-15, -10}, Case{-9, 0}, Case{0, 0}, Case{9, 0}, Case{15, 10}, Case{-20, -20}, Case{123, 120}})
    EXPECT_EQ(SnapCoord(c.In), c.Out) << c.In;
}

TEST(Snapping, MovingAndSizingReplaceOnlyTheDraggedEdges) {
  const TRect proposed{13, 27, 213, 177};
  // The two offsets differ in both coordinates, so using the wrong corner would change the
  // expected numbers.
  const TPoint grabTL{5, 4}, grabBR{-7, -6};
  const TPoint cursor{48, 67};
  // Moving: top-left = snapped (cursor - grab), size kept.
  EXPECT_EQ(SnapMovingRect(proposed, cursor, grabTL), (TRect{40, 60, 240, 210}));
  // (-10, 3) - (5, 4) = (-15, -1), which is cut to (-10, 0); the size of 200 by 150 is added to
  // that.
  EXPECT_EQ(SnapMovingRect(proposed, TPoint{-10, 3}, grabTL), (TRect{-10, 0, 190, 150}));
  struct Case {
    int32_t Edge;
    TRect Expected;
  };
  // cursor - grabTL = (43, 63) -> (40, 60); cursor - grabBR = (55, 73) -> (50, 70).
  for (const Case c : {Case{se_Left, {40, 27, 213, 177}}, Case{se_Right, {13, 27, 50, 177}},
                       Case{se_Top, {13, 60, 213, 177}}, Case{se_Bottom, {13, 27, 213, 70}},
                       Case{se_TopLeft, {40, 60, 213, 177}}, Case{se_TopRight, {13, 60, 50, 177}},
                       Case{se_BottomLeft, {40, 27, 213, 70}}, Case{se_BottomRight, {13, 27, 50, 70}},
                       Case{0, proposed}})
    EXPECT_EQ(SnapSizingRect(proposed, c.Edge, cursor, grabTL, grabBR), c.Expected) << c.Edge;
}

// Replays real mouse drags on the sub-window: by the title bar, by the bottom-right corner, and by
// the title bar again with snapping switched off.
TEST_F(WekBaseTest, DraggingTheTitleBarSnapsTheWindowToTheGrid) {
  QMdiArea area;
  area.resize(900, 700);
  area.show();
  auto* w = new TTestWindow(wk_Cartesian);
  w->resize(300, 200);
  QMdiSubWindow* sub = area.addSubWindow(w);
  sub->setGeometry(40, 40, 320, 240);
  sub->show();
  Pump();
  std::vector<TRect> stored;
  w->OnBoundsChanged = [&](TForm_Wek_Base*, const TRect& R) { stored.push_back(R); };
  // Half the height above the client widget lies inside the title bar, away from the frame edges
  // that would start a resize.
  const QPoint title(sub->width() / 2, w->geometry().top() / 2);
  const QPoint global = sub->mapToGlobal(title);
  // Takes global points, because the sub-window moves during the drag and a local position fixed
  // beforehand would move along with it. A move event names no button of its own; the held ones
  // are in Buttons.
  auto send = [&](QEvent::Type T, QPoint Global, Qt::MouseButtons Buttons) {
    QMouseEvent e(T, QPointF(sub->mapFromGlobal(Global)), QPointF(Global),
                  T == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(sub, &e);
  };
  send(QEvent::MouseMove, global, Qt::NoButton);
  send(QEvent::MouseButtonPress, global, Qt::LeftButton);
  EXPECT_TRUE(w->Snapping());
  // Offsets count from the point of the press: 40 + 17 = 57 goes to 50 and 40 + 23 = 63 goes to
  // 60.
  send(QEvent::MouseMove, global + QPoint(17, 23), Qt::LeftButton);
  EXPECT_EQ(sub->pos().x() % 10, 0);
  EXPECT_EQ(sub->pos().y() % 10, 0);
  EXPECT_EQ(sub->size(), QSize(320, 240));
  send(QEvent::MouseMove, global + QPoint(-75, -73), Qt::LeftButton);
  EXPECT_EQ(sub->pos(), QPoint(-30, -30));  // -35 and -33 cut towards zero
  send(QEvent::MouseButtonRelease, global + QPoint(-75, -73), Qt::NoButton);
  EXPECT_FALSE(w->Snapping());
  ASSERT_FALSE(stored.empty());
  // These bounds include their last pixel: -30 + 320 - 1 = 289 and -30 + 240 - 1 = 209.
  EXPECT_EQ(stored.back(), (TRect{-30, -30, 289, 209}));
  Pump();
  EXPECT_FALSE(Messages(CM_WekWindowChanged).empty());

  // Dragging the bottom-right corner snaps the far edges.
  sub->setGeometry(40, 40, 320, 240);
  // The last pixel inside the frame. The far edges start at 360 and 280, and the near ones must
  // stay at 40.
  const QPoint corner = sub->mapToGlobal(QPoint(sub->width() - 1, sub->height() - 1));
  send(QEvent::MouseMove, corner, Qt::NoButton);  // hovering picks the sub-window's operation
  send(QEvent::MouseButtonPress, corner, Qt::LeftButton);
  EXPECT_TRUE(w->Snapping());
  send(QEvent::MouseMove, corner + QPoint(26, 14), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, corner + QPoint(26, 14), Qt::NoButton);
  EXPECT_EQ(sub->pos(), QPoint(40, 40));
  EXPECT_EQ((sub->x() + sub->width()) % 10, 0);
  EXPECT_EQ((sub->y() + sub->height()) % 10, 0);
  EXPECT_EQ(sub->size(), QSize(340, 250));  // right 386 -> 380, bottom 294 -> 290

  // With snapping off the window follows the mouse freely.
  GeneralPrefs().SnapToGrid = false;
  const QPoint start = sub->mapToGlobal(title);
  send(QEvent::MouseMove, start, Qt::NoButton);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  EXPECT_FALSE(w->Snapping());
  send(QEvent::MouseMove, start + QPoint(53, 71), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPoint(53, 71), Qt::NoButton);
  // Exactly the mouse path: 40 + 53 = 93 and 40 + 71 = 111.
  EXPECT_EQ(sub->pos(), QPoint(93, 111));
}
