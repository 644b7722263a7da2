// The graph layout style editor: loading and storing a style, the Info page,
// and the timing of the test-graph refreshes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include "foundation/ui/edits.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/axes/qaxis.h"
#include "graph/style/graph_style_layout.h"
#include "graph_curves/control/qgraph_curves.h"
#include "style_editors/layout/layout_host.h"
#include "style_editors/layoutpages/page_curves.h"
#include "style_editors/testgraph/test_graph.h"

using namespace kelo;

namespace {

// Host is built on a raw pointer to Graph, and Timer points into an object that Host owns, so both
// are usable only between SetUp() and TearDown().
class LayoutHost : public kelo::testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    InstallXAxisFactory();
    Graph = std::make_unique<TForm_TestGraph>();
    Host = std::make_unique<TForm_Style_LayoutHost>(nullptr, Graph.get());
    auto timer = std::make_unique<TManualEditTimer>();
    // The raw pointer is taken before the move, because afterwards the unique_ptr here is empty
    // and the host holds the timer.
    Timer = timer.get();
    Host->SetEditTimer(std::move(timer));
  }
  void TearDown() override {
    // Host goes first since it was given Graph's address; the base class is torn down last, after
    // both windows.
    Host.reset();
    Graph.reset();
    ControlsTest::TearDown();
  }
  // Delivers queued events at once. The tests call it after a refresh request and before they look
  // at the test graph.
  static void settle() { QCoreApplication::sendPostedEvents(); }
  std::string shownStyleName() const { return Graph->Graph_Cartesian->Layout().Name; }

  std::unique_ptr<TForm_TestGraph> Graph;
  std::unique_ptr<TForm_Style_LayoutHost> Host;
  TManualEditTimer* Timer = nullptr;
};

TEST_F(LayoutHost, LoadShowsInfoCaptionAndStoresTheWorkingCopy) {
  TGraphStyle_Layout style("Report"), ancestor("Normal");
  style.AncestorPath = "Normal / Report";
  style.Curves.LineWidth = 3;
  Host->LoadStyle(style, &ancestor, true);
  EXPECT_EQ(Host->windowTitle().toStdString(), "Layout style [Report] (new)");
  EXPECT_EQ(Host->Page_Info->Memo_Info->toPlainText(),
            "--- New ---\nLayout style: Report\nBased on style:   Normal\nAncestor path:    Normal / Report");
  EXPECT_FALSE(Host->Stored());
  // Typing alters the edit alone: the caller's style still holds 3 until StoreStyle() writes 4
  // into it.
  Host->Page_Curve->NEd_CurveLineWidth->setText("4");
  EXPECT_EQ(style.Curves.LineWidth, 3);  // the caller's style changes only through StoreStyle
  Host->StoreStyle(style);
  EXPECT_TRUE(Host->Stored());
  EXPECT_EQ(style.Curves.LineWidth, 4);
  EXPECT_EQ(style.Name, "Report");

  // A second load starts over: Stored() drops back to false, and without an ancestor the Info text
  // says "(none)".
  Host->LoadStyle(style, nullptr, false);
  EXPECT_EQ(Host->windowTitle().toStdString(), "Layout style [Report]");
  EXPECT_EQ(Host->Page_Info->Memo_Info->toPlainText(), "Layout style: Report\nBased on style:   (none)");
  EXPECT_FALSE(Host->Stored());
}

// "Plot" and "PLOT" differ only in case and count as the same style, so GetSourceStyle(true) falls
// back to the working style. "Base" is a real ancestor and is returned.
TEST_F(LayoutHost, PagesSeeAnAncestorOnlyUnderAnotherName) {
  TGraphStyle_Layout working("Plot"), same("PLOT"), other("Base");
  TForm_Style_LayoutInfo page;
  page.LoadPage(&working, &same);
  EXPECT_FALSE(page.HasAncestor());
  EXPECT_EQ(page.GetSourceStyle(true), &working);
  page.LoadPage(&working, &other);
  EXPECT_TRUE(page.HasAncestor());
  EXPECT_EQ(page.GetSourceStyle(true), &other);
}

TEST_F(LayoutHost, RefreshesWaitForTheEditTimerAndAVisibleTestGraph) {
  TGraphStyle_Layout style("Live");
  Host->LoadStyle(style, nullptr, false);
  TYDNEdit edit, other;

  // Typing waits 1000 ms, a spin step 500 ms.
  Host->DelayedRefresh(&edit, false);
  EXPECT_EQ(Timer->LastInterval, 1000);
  // A second request for the same edit replaces the first: the interval goes from 1000 to 500 and
  // the edit stays pending.
  Host->DelayedRefresh(&edit, true);
  EXPECT_EQ(Timer->LastInterval, 500);
  EXPECT_EQ(Host->PendingEdit(), &edit);
  // Leaving another edit does not run it; leaving the pending one does.
  Host->FlushEdit(&other);
  EXPECT_TRUE(Timer->IsActive());
  Host->FlushEdit(&edit);
  EXPECT_FALSE(Timer->IsActive());
  settle();
  EXPECT_NE(shownStyleName(), "Live");  // the test graph is hidden: nothing shown

  // "Show graph" opens the window with the working state.
  Host->PostRefresh(true);
  settle();
  EXPECT_TRUE(Graph->isVisible());
  EXPECT_EQ(shownStyleName(), "Live");
  EXPECT_TRUE(Host->Stored());

  // The timer's refresh reaches a visible test graph; Return refreshes at once.
  Host->WorkingStyle().Name = "Renamed";
  Host->DelayedRefresh(&edit, false);
  // Fire() takes the place of waiting out the interval.
  Timer->Fire();
  settle();
  EXPECT_EQ(shownStyleName(), "Renamed");
  // The timer is armed again so that the next line can show ImmediateRefresh() cancelling a
  // pending refresh.
  Host->DelayedRefresh(&edit, false);
  Host->ImmediateRefresh(&edit);
  EXPECT_FALSE(Timer->IsActive());
  Graph->hide();
}

TEST_F(LayoutHost, ReopensOnThePageShownLast) {
  TGraphStyle_Layout style("S");
  // 99 lies beyond the page list. Loading must select the first page, not the nearest one, and
  // write 0 back to the static index, which outlives each host.
  TForm_Style_LayoutHost::LastPageIndex() = 99;
  Host->LoadStyle(style, nullptr, false);
  EXPECT_EQ(Host->ListBox_Pages->currentRow(), 0);
  EXPECT_EQ(TForm_Style_LayoutHost::LastPageIndex(), 0);
}

}  // namespace
