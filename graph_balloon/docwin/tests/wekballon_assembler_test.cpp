/*
 * Drives the balloon assembler dialog as a user would: plots from contour windows are added or
 * dragged in, settings are chosen, and a run writes the assembled curves into the balloon window.
 * The dialog edits a working list, which reaches the window's own assembler data when the run is
 * started. Open plots are found through a replaceable window list, which the tests point at their
 * own windows. A run must be pumped to its end before the balloon or the status text is read.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>
#include <thread>

#include "app/docwin/tests/docwin_test_support.h"
#include "app/docwin/winblock.h"
#include "app/names/names.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/edits.h"
#include "graph/base/graph_drag.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/docwin/ballon_assembler_form.h"
#include "graph_balloon/docwin/wekballon.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/wekcontour.h"
#include "graph_contour/window/contour_form.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {
namespace {

class WekBallonAssemblerTest : public testing::DocWinTest {
 protected:
  void SetUp() override {
    DocWinTest::SetUp();
    InitGraphFramework();
    InstallXAxisFactory();
    InitProcPreferences();
  }
  void TearDown() override {
    // The installed function captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    AssemblerWindowList() = FSaved;
    DocWinTest::TearDown();
  }
  // Contour windows holding the 37-curve test contour.
  TForm_WekContour* NewContour() {
    auto* c = new TForm_WekContour(nullptr, cm_Ready);
    c->AfterCreate();
    c->FillTestSignal(0);
    Windows.push_back(c);
    return c;
  }
  // The list is built anew at each call: windows added later are included, and deleted ones, whose
  // QPointer has become null, are left out.
  void UseWindows() {
    AssemblerWindowList() = [this] {
      std::vector<TForm_Wek_Base*> r;
      for (auto& w : Windows)
        if (w) r.push_back(w);
      return r;
    };
  }
  // A missing item and an empty cell both give an empty string, so a check for "" accepts either.
  static std::string Cell(QTableWidget* G, int Row, int Col) {
    QTableWidgetItem* i = G->item(Row, Col);
    return i ? i->text().toStdString() : std::string();
  }
  std::vector<QPointer<TForm_Wek_Base>> Windows;
  // Initialised when the fixture is constructed, hence before UseWindows can replace the function.
  std::function<std::vector<TForm_Wek_Base*>()> FSaved = AssemblerWindowList();
};

TEST_F(WekBallonAssemblerTest, AssemblesTwoPlotsIntoTheWindowsBalloon) {
  TForm_WekContour* c1 = NewContour();
  TForm_WekContour* c2 = NewContour();
  // A result page of the second window, holding a copy of its data.
  TForm_ContourGraph* page = c2->AddProcessingPage(pk_Smoothing);
  page->AssignFrom(c2->SourceForm());
  TForm_WekBallon w(nullptr, cm_Ready);
  Windows.push_back(&w);
  UseWindows();
  QAction assembler("Balloon assembler");
  assembler.setObjectName("Action_Graph_BallonAssembler");
  // Disabled beforehand, so that only UpdateAction can have enabled it.
  assembler.setEnabled(false);
  ASSERT_TRUE(w.UpdateAction(&assembler));
  EXPECT_TRUE(assembler.isEnabled());
  ASSERT_TRUE(w.ExecuteAction(&assembler));
  TForm_BallonAssembler* d = w.AssemblerDialog();
  ASSERT_NE(d, nullptr);
  // The assembler keeps a slot of its own; the further slot stays free.
  EXPECT_EQ(w.ExtraDialog(), nullptr);
  EXPECT_EQ(d->Combo_AssemblingType->currentText(), "Distance");

  d->AddPage(*c1->SourceForm());
  // Dragged from the cross-section graph of the result page: that page goes in.
  TGraphDragObj drag(page->Graph_X);
  EXPECT_TRUE(d->AcceptsDrop(&drag));
  ASSERT_TRUE(d->DropData(&drag));
  // Added again by drag: refreshed, not doubled.
  TGraphDragObj again(c1->SourceContour());
  ASSERT_TRUE(d->DropData(&again));
  // Three additions make two entries, because the third carries the stamp of the first and updates
  // it in place.
  ASSERT_EQ(d->Working().Count(), 2);
  // The entry must refer to the dragged result page itself, not to the source page of the same
  // window, although both hold the same data.
  EXPECT_EQ(d->Working().Items(1).Stamp, page->Contour->Stamp);
  // Two entries and the trailing empty row make three rows.
  EXPECT_EQ(d->Grid->rowCount(), 3);
  EXPECT_EQ(Cell(d->Grid, 0, 1), "Connected");
  EXPECT_EQ(Cell(d->Grid, 2, 1), "");
  QMimeData plain;
  EXPECT_FALSE(d->AcceptsDrop(&plain));

  d->Combo_AssemblingType->setCurrentIndex(bat_Straight);
  // The straight type takes the measured curves as they are, so neither a mesh nor a weighting
  // parameter applies.
  EXPECT_FALSE(d->NEd_Param->isEnabled());
  EXPECT_FALSE(d->Combo_MeshType->isEnabled());
  d->ClickOk();
  ASSERT_TRUE(PumpUntil([&] { return !w.IsThreadRunning(); }));
  Pump();
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "");
  // Two plots of 37 curves each, all kept: 74.
  ASSERT_EQ(w.List().GetCount(), 74);
  // Every curve at its measuring position: the azimuths of both plots in turn.
  auto phi = [](const TCurveDataListBase& L, int32_t I) { return L.GetCurve(I)->ExtParams.ParamValues[2]; };
  EXPECT_EQ(phi(w.List(), 5), phi(c1->SourceContour()->GetData(), 5));
  // The plots follow each other in list order, so curve 42 of the balloon is curve 5 of the second
  // plot.
  EXPECT_EQ(phi(w.List(), 37 + 5), phi(page->Contour->GetData(), 5));
  EXPECT_EQ(w.AssemblerData().AssemblingType, bat_Straight);
  EXPECT_EQ(w.AssemblerData().Count(), 2);
  EXPECT_EQ(d->OkButton()->text(), "&Apply");

  // A closed window's plot shows "Disconnected" after Update, and a run skips it.
  delete c1;
  d->Button_Update_Click();
  EXPECT_EQ(Cell(d->Grid, 0, 1), "Disconnected");
  EXPECT_EQ(Cell(d->Grid, 1, 1), "Connected");
  // A selection that takes in the trailing empty row removes only entries.
  d->Grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 6), true);
  d->Button_Remove_Click();
  ASSERT_EQ(d->Working().Count(), 1);
  EXPECT_EQ(d->Grid->rowCount(), 2);
}

TEST_F(WekBallonAssemblerTest, EmptyListFailsWithTheInvalidCurveText) {
  TForm_WekBallon w(nullptr, cm_Ready);
  Windows.push_back(&w);
  UseWindows();
  TForm_BallonAssembler* d = w.OpenAssembler();
  ASSERT_NE(d, nullptr);
  // The dialog accepts an empty list; the failure comes from the run itself and is reported in the
  // status pane, with the balloon left empty.
  d->ClickOk();
  ASSERT_TRUE(PumpUntil([&] { return !w.IsThreadRunning(); }));
  Pump();
  EXPECT_EQ(w.StatusPane()->text().toStdString(), "Invalid curve encountered (probably less than 2 data points)");
  EXPECT_EQ(w.List().GetCount(), 0);
}

TEST_F(WekBallonAssemblerTest, DialogShowsStoredSettings) {
  TForm_WekBallon w(nullptr, cm_Ready);
  // Without data the entry has no plot to connect to, which is why the grid shows it as
  // "Disconnected" below.
  w.AssemblerData().AddOrUpdate(42, "", nullptr).Caption = "plot";
  w.AssemblerData().AssemblingType = 5;  // beyond the last item
  w.AssemblerData().AngularResolution = 12.0;
  w.AssemblerData().Sharpness = 4.5;
  TForm_BallonAssembler* d = w.OpenAssembler();
  ASSERT_NE(d, nullptr);
  // A stored type of 5 is shown as the last item of the list, and the parameter field follows that
  // item: it is labelled "Sharpness" and shows 4.5.
  EXPECT_EQ(d->Combo_AssemblingType->currentText(), "Potential synthesis");
  EXPECT_EQ(d->Label_Param->text(), "Sharpness");
  EXPECT_DOUBLE_EQ(d->NEd_Param->GetValueOrZero(), 4.5);
  EXPECT_DOUBLE_EQ(d->NEd_AnglularRes->GetValueOrZero(), 12.0);
  EXPECT_EQ(Cell(d->Grid, 0, 1), "Disconnected");
  EXPECT_EQ(Cell(d->Grid, 0, 2), "plot");
  // An invalid resolution keeps Apply from starting anything.
  d->NEd_AnglularRes->setText("40");
  EXPECT_FALSE(d->ValidateInput());
  // One field serves both types, so changing the type must change its label as well.
  d->Combo_AssemblingType->setCurrentIndex(bat_Distance);
  EXPECT_EQ(d->Label_Param->text(), "Arc length");
  EXPECT_TRUE(d->NEd_Param->isEnabled());
  EXPECT_TRUE(d->Combo_MeshType->isEnabled());
}

}  // namespace
}  // namespace kelo
