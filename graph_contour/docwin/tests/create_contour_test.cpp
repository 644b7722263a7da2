/*
 * Drives the "Create Contour" dialog of a real contour window from its entries to the finished
 * contour. Each test opens the dialog through the window, sets its fields, clicks OK and waits
 * until the window is idle, because the creation runs in a thread. The checks then cover the data,
 * the axis settings and the stored creation record, or, after a faulty formula, the unchanged
 * contour.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <chrono>
#include <thread>

#include "app/docwin/tests/graph_window_test_support.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/dialogs/create_contour_dialog.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/wekcontour.h"
#include "graph_contour/window/contour_form.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

class CreateContourWindowTest : public testing::GraphWindowTest {};

// The dialog on a new contour window: a 3 x 4 grid on an angular y axis is
// made, stored with the contour and shown again by a new dialog.
TEST_F(CreateContourWindowTest, CreatesTheContourAndKeepsItsEntries) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  ASSERT_TRUE(w.ShowCreateCurveDialog());
  auto* d = dynamic_cast<TForm_CreateContour*>(w.ExtraDialog());
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->BallonMode());
  // Three x points from 0 to 2 give 0, 1 and 2; four y values from 0 to 90 give 0, 30, 60 and 90,
  // one curve for each.
  d->NEd_XMin->SetValue(0.0);
  d->NEd_XMax->SetValue(2.0);
  d->NEd_Nx->SetValue(3);
  d->NEd_YMin->SetValue(0.0);
  d->NEd_YMax->SetValue(90.0);
  d->NEd_Ny->SetValue(4);
  d->Check_Angular->setChecked(true);
  d->Editor->SetFormula("x*100 + y", d->GetVariableNames());
  d->ClickOk();
  // The contour may only be read once the creation thread is done.
  WaitIdle(w);
  TQGraph_Contour& c = *w.SourceContour();
  const TCurveDataListGraph& l = c.GetData();
  ASSERT_EQ(l.GetCount(), 4);
  for (int32_t j = 0; j < 4; ++j) {
    const TCurveDataGraph& k = *l.GetCurve(j);
    EXPECT_EQ(k.GetParamValue(), 30.0 * j);
    EXPECT_EQ(k.ExtParams.YParamIndex, 2);
    ASSERT_EQ(k.Count, 3);
    TComplex v;
    k.GetPoint(2, v);
    // Point 2 has x = 2, so the formula gives 200 plus the curve's angle: 290 for the last curve.
    EXPECT_DOUBLE_EQ(v.Re, 200.0 + 30.0 * j);
  }
  EXPECT_EQ(c.GetAxisUnitType(ai_Y, 0), ut_Degree);
  EXPECT_EQ(l.History, "Created by formula");
  // 1 + 2 + 16: x, y and value range all follow the new data.
  EXPECT_EQ(w.SourceForm()->AutoRangeFlags, 19);
  EXPECT_TRUE(IsCreatedByFormulaRecord(c.CreationRecord()));
  // Rebuilds the entries from the record stored in the contour, independent of the dialog that is
  // still open.
  const TWekCreateContourObject stored(&c.CreationRecord());
  EXPECT_EQ(stored.NumPointsY, 4);
  EXPECT_TRUE(stored.AngularY);
  EXPECT_EQ(stored.Formula, "x*100 + y");
  EXPECT_FALSE(w.IsThreadRunning());
  d->close();
  QApplication::processEvents();
  ASSERT_TRUE(w.ShowCreateCurveDialog());
  auto* again = dynamic_cast<TForm_CreateContour*>(w.ExtraDialog());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->NEd_Ny->GetIntegerOrZero(), 4);
  EXPECT_TRUE(again->Check_Angular->isChecked());
  again->close();
}

// A bad formula leaves the contour as it was and says why in the status line.
TEST_F(CreateContourWindowTest, AFormulaErrorChangesNothing) {
  TForm_WekContour w(nullptr, cm_Ready);
  w.AfterCreate();
  // Gives the contour data that a failed creation could lose.
  w.FillTestSignal(1);
  const int32_t before = w.SourceContour()->GetData().GetCount();
  ASSERT_GT(before, 0);
  ASSERT_TRUE(w.ShowCreateCurveDialog());
  auto* d = dynamic_cast<TForm_CreateContour*>(w.ExtraDialog());
  // The parenthesis is left open, so the formula cannot be parsed.
  d->Editor->SetFormula("x + (y", d->GetVariableNames());
  d->ClickOk();
  WaitIdle(w);
  EXPECT_EQ(w.SourceContour()->GetData().GetCount(), before);
  EXPECT_FALSE(w.StatusPane()->text().isEmpty());
  d->close();
}

}  // namespace
}  // namespace kelo
