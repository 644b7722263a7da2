// A balloon made by formula in a balloon window: the dialog in its balloon
// mode, the balloon on the Original page, its entries kept with the page and
// shown again by the dialog of a window read back.
#include "graph_balloon/docwin/create_ballon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>

#include "app/docwin/tests/docwin_test_support.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/dialogs/create_contour_dialog.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/docwin/wekballon.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_contour/control/qgraph_contour.h"

namespace kelo {
namespace {

class CreateBallonWindowTest : public testing::DocWinTest {
 protected:
  // The framework, axis factory and preferences are set up before a test makes its window, as the
  // window's graphs and dialog draw on them.
  void SetUp() override {
    DocWinTest::SetUp();
    InitGraphFramework();
    InstallXAxisFactory();
    InitProcPreferences();
    InitGeneralPrefs();
  }
};

// The formula used here is real, so the real part alone carries the value to compare.
double valueAt(const TCurveDataGraph& C, int32_t I) {
  TComplex v;
  C.GetPoint(I, v);
  return v.Re;
}

TEST_F(CreateBallonWindowTest, CreatesTheBalloonAndKeepsItsEntriesWithThePage) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  QAction create("Create");
  create.setObjectName("Action_Graph_CreateCurve");
  ASSERT_TRUE(w.UpdateAction(&create));
  EXPECT_TRUE(create.isEnabled());
  // The action puts the dialog into the window's extra slot, from which the test takes it to fill
  // in the entries as a user would.
  ASSERT_TRUE(w.ExecuteAction(&create));
  auto* d = dynamic_cast<TForm_CreateContour*>(w.ExtraDialog());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->BallonMode());
  // Three points from 100 to 300 give the abscissae 100, 200 and 300.
  d->NEd_XMin->SetValue(100.0);
  d->NEd_XMax->SetValue(300.0);
  d->NEd_Nx->SetValue(3);
  d->Combo_MeshKind->setCurrentIndex(bmg_RegularGrid);
  d->NEd_MeshAngle->SetValue(30.0);
  d->NEd_MeshFactor->SetValue(2.0);
  // The mesh factor is the radius r, here 2, so the formula gives 20 + x/100: 21, 22 and 23 at the
  // three abscissae, the same in every direction.
  d->Editor->SetFormula("r*10 + x/100", d->GetVariableNames());
  d->ClickOk();
  ASSERT_TRUE(PumpUntil([&] { return !w.IsThreadRunning(); }));
  Pump();

  // The same mesh is generated again with the dialog's kind, angle and factor, so the expected
  // curve count follows the mesher instead of being a fixed number.
  TBallonMesher m;
  m.Generate(bmg_RegularGrid, 0, 30.0, 2.0);
  TForm_BallonGraph& f = *w.OriginalForm();
  const TCurveDataListBallon& l = f.BallonList();
  ASSERT_EQ(l.GetCount(), static_cast<int32_t>(m.Points.size()));
  for (int32_t k = 0; k < l.GetCount(); k += 7) {
    ASSERT_EQ(l.GetCurve(k)->GetPointCount(), 3);
    for (int32_t q = 0; q < 3; ++q) EXPECT_NEAR(valueAt(*l.GetCurve(k), q), 21.0 + q, 1e-9) << k;
  }
  EXPECT_EQ(l.History, "Created by formula");
  // The page shows it: meshed balloon, scan contour and the two cuts.
  EXPECT_GT(f.Graph_Ballon->Data().GetTriangleCount(), 0);
  // The projection holds one curve for each scan point, not for each mesh point, so its count
  // differs in origin from that of the balloon list.
  EXPECT_EQ(f.Graph_Contour->GetData().GetCount(), f.Scan.NumPoints);
  ASSERT_NE(f.CurveOf(TForm_BallonGraph::cs_AbscMain), nullptr);
  EXPECT_EQ(f.CurveOf(TForm_BallonGraph::cs_AbscMain)->GetPointCount(), 3);
  EXPECT_EQ(f.RangeChangeFlags, 19);
  EXPECT_EQ(f.Graph_Contour->GetAxisUnitType(ai_Y, 0), ut_Degree);
  // This record is what carries the entries into the stream; the checks after loading rest on it.
  ASSERT_TRUE(IsCreatedByFormulaRecord(f.Graph_Contour->CreationRecord()));
  d->close();
  Pump();

  // Stored with the window, the entries come back with the page.
  TQStreamer s = TQStreamer::CreateInMemory();
  w.SaveToStream(s);
  // Writing leaves the stream at its end, so it must be rewound before the second window can read.
  s.Rewind();
  // A window to be read back is made with cm_Loading and completed by AfterLoad, in place of the
  // cm_Ready and AfterCreate pair used for a new one.
  TForm_WekBallon again(nullptr, cm_Loading);
  again.LoadFromStream(s, true);
  again.AfterLoad(true);
  EXPECT_EQ(again.List().GetCount(), l.GetCount());
  // The record is decoded directly first and shown by the dialog afterwards, so a failure tells
  // whether storing or filling the dialog went wrong.
  const TWekCreateBallonObject stored(&again.OriginalForm()->Graph_Contour->CreationRecord());
  EXPECT_EQ(stored.MeshKind, bmg_RegularGrid);
  EXPECT_EQ(stored.MeshAngle, 30.0);
  EXPECT_EQ(stored.MeshFactor, 2.0);
  EXPECT_EQ(stored.NumPoints, 3);
  EXPECT_EQ(stored.Formula, "r*10 + x/100");
  // The second window has never had a dialog, so the values it shows can come only from the page's
  // stored record.
  ASSERT_TRUE(again.ShowCreateCurveDialog());
  auto* shown = dynamic_cast<TForm_CreateContour*>(again.ExtraDialog());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->NEd_MeshAngle->GetValueOrZero(), 30.0);
  EXPECT_EQ(shown->NEd_XMax->GetValueOrZero(), 300.0);
  EXPECT_EQ(shown->Editor->GetFormulaText(), "r*10 + x/100");
  shown->close();
}

}  // namespace
}  // namespace kelo
