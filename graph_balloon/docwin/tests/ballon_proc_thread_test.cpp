/*
 * Runs processing in a real balloon window and checks the result pages, the actions offered and
 * the status text. Threads are started directly or through the window's repeat, and results are
 * read only after events have been pumped until no thread is running. The thread maker and dialog
 * opener belong to the window class, not to one window, so the fixture installs the processing for
 * each test and puts the former ones back.
 */
#include "graph_balloon/docwin/ballon_proc_thread.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <string>

#include "app/docwin/tests/docwin_test_support.h"
#include "app/names/names.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/docwin/wekballon.h"

namespace kelo {
namespace {

class BallonProcThreadTest : public testing::DocWinTest {
 protected:
  void SetUp() override {
    DocWinTest::SetUp();
    InitGraphFramework();
    InstallXAxisFactory();
    InitProcPreferences();
    // Both must be saved before InstallBallonProcessing replaces them, or TearDown would restore
    // the installed ones and later tests would inherit them.
    FSavedMaker = TForm_WekBallon::ProcThreadMaker();
    FSavedOpener = TForm_WekBallon::KindDialogOpener();
    InstallBallonProcessing();
  }
  void TearDown() override {
    TForm_WekBallon::ProcThreadMaker() = FSavedMaker;
    TForm_WekBallon::KindDialogOpener() = FSavedOpener;
    DocWinTest::TearDown();
  }
  // A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
  void Run(TForm_WekBallon& W, std::unique_ptr<TMyThread> T) {
    W.StartProcThread(std::move(T));
    ASSERT_TRUE(PumpUntil([&] { return !W.IsThreadRunning(); }));
    // One more round of events, so that what was queued at the end of the run is handled before
    // the pages are read.
    Pump();
  }
  TForm_WekBallon::TProcThreadMaker FSavedMaker;
  TForm_WekBallon::TKindDialogOpener FSavedOpener;
};

TEST_F(BallonProcThreadTest, SmoothingResponseKeepsTheMeasuringPositions) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  w.OriginalForm()->LoadTestBalloon(bmt_CubeGrid);
  auto t = std::make_unique<TBallonProcThread>(&w);
  t->SetSamSmoParams(w.ProcParams().SamSmo);
  Run(w, std::move(t));
  TForm_BallonGraph* page = w.GetPageForm(pk_SmoothingResponse);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "");
  ASSERT_EQ(page->BallonList().GetCount(), w.List().GetCount());
  // Every 97th curve is enough of a sample, as the counts have already been compared.
  for (int32_t i = 0; i < w.List().GetCount(); i += 97) {
    EXPECT_EQ(page->BallonList().GetCurve(i)->ExtParams.ParamValues, w.List().GetCurve(i)->ExtParams.ParamValues) << i;
    EXPECT_GE(page->BallonList().GetCurve(i)->GetPointCount(), 2);
  }
  // The Original page is left as it was.
  EXPECT_EQ(w.GetPageForm(pk_Original)->BallonList().GetCount(), w.List().GetCount());
}

// With the processing installed and a balloon loaded, of the processing kinds only
// logarithmic resampling and smoothing is offered; without data none is.
TEST_F(BallonProcThreadTest, OnlyLogSamplingAndSmoothingIsOfferedWithData) {
  const char* const kinds[] = {"Action_Proc_LogSamSmo", "Action_Proc_ProcWinPart", "Action_Proc_Fourier",
                               "Action_Proc_FourierResponse", "Action_Proc_Resampling", "Action_Proc_Smoothing",
                               "Action_Proc_Etc", "Action_Proc_MinPhase", "Action_Proc_GDelay",
                               "Action_Proc_ContPhase", "Action_Proc_CalcNToN", "Action_Proc_CalcXAxis",
                               "Action_Proc_CalcCoord", "Action_Proc_Norm", "Action_Proc_Mirror"};
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  // The window knows an action by its object name, so a temporary QAction will do. UpdateAction
  // must return true even for a kind it disables: the result says that the action was handled,
  // isEnabled whether it is offered.
  const auto enabled = [&w](const char* Name) {
    QAction a(Name);
    a.setObjectName(Name);
    EXPECT_TRUE(w.UpdateAction(&a)) << Name;
    return a.isEnabled();
  };
  for (const char* k : kinds) EXPECT_FALSE(enabled(k)) << k << " without data";
  w.OriginalForm()->LoadTestBalloon(bmt_CubeGrid);
  // The offer depends on the window's data and not on the page in front, so the same list must
  // hold with either index set.
  for (const int page : {1, 0}) {
    w.PageControl()->setCurrentIndex(page);
    for (const char* k : kinds)
      EXPECT_EQ(enabled(k), std::string(k) == "Action_Proc_LogSamSmo") << k << " on page " << page;
    EXPECT_TRUE(enabled("Action_Proc_Repeat"));
    EXPECT_TRUE(enabled("Action_Graph_BallonAssembler"));
  }
}

TEST_F(BallonProcThreadTest, RepeatOfStoredPages) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  w.OriginalForm()->LoadTestBalloon(bmt_CubeGrid);
  // The pages are made empty here; RepeatAll finds the operations to run from the pages that exist
  // and fills them.
  w.CreatePage(pk_Smoothing);
  w.CreatePage(pk_MirrorData);
  w.CreatePage(pk_Normalization);
  w.PageControl()->setCurrentIndex(1);
  // Even asked for none, smoothing goes through magnitude and continuous phase.
  w.ProcParams().Smoothing.SmoothingNoPhaseUnwrap = true;
  w.RepeatAll();
  ASSERT_TRUE(PumpUntil([&] { return !w.IsThreadRunning(); }));
  Pump();
  TForm_BallonGraph* smooth = w.GetPageForm(pk_Smoothing);
  ASSERT_EQ(smooth->BallonList().GetCount(), w.List().GetCount());
  EXPECT_TRUE(smooth->BallonList().IsContinuousPhase());
  // Mirroring and normalizing leave their pages with empty curves.
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "Invalid curve encountered (probably less than 2 data points)");
  // The failed operations still leave as many curves as the source has, but none with usable
  // points. The error text in the status pane does not undo the smoothing result checked above.
  EXPECT_EQ(w.GetPageForm(pk_MirrorData)->BallonList().GetCount(), w.List().GetCount());
  EXPECT_FALSE(w.GetPageForm(pk_MirrorData)->BallonList().HasValidCurve(false));
}

}  // namespace
}  // namespace kelo
