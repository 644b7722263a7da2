/*
 * Drives the create-contour dialog without a window or target by setting its controls directly and
 * checking what LoadFromGraph, ValidateInput and GetParams make of them. The third constructor
 * argument selects the mode: false shows the y axis entries, true the mesh entries. Stored
 * contours are simulated by writing an object into a TCurveUserParamRec and loading that record
 * into a dialog.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <functional>

#include "proc_core/dialogs/create_contour_dialog.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "foundation/ui/tests/dialogs_test_support.h"

namespace kelo {
namespace {

using CreateContourDialogTest = testing::ControlsTest;

TEST_F(CreateContourDialogTest, DefaultsForAContourNotMadeByFormula) {
  TForm_CreateContour d(nullptr, nullptr, false);
  TCurveUserParamRec other;
  // A record under a foreign name has to be ignored just like a missing one. The same dialog loads
  // both, so the second pass also shows that loading again gives the defaults.
  other.Name = "SomethingElse";
  other.Size = 8;
  other.Data.assign(8, 1);
  const TCurveUserParamRec* const records[] = {nullptr, &other};
  for (const TCurveUserParamRec* rec : records) {
    d.LoadFromGraph(rec);
    EXPECT_EQ(d.NEd_XMin->GetValueOrZero(), 0.0);
    EXPECT_EQ(d.NEd_XMax->GetValueOrZero(), 1.0);
    EXPECT_EQ(d.NEd_Nx->GetIntegerOrZero(), 5);
    EXPECT_EQ(d.NEd_YMax->GetValueOrZero(), 1.0);
    EXPECT_EQ(d.NEd_Ny->GetIntegerOrZero(), 5);
    EXPECT_EQ(d.Combo_xAxisType->currentText(), "Linear");
    EXPECT_EQ(d.Combo_yAxisType->currentText(), "Linear");
    EXPECT_TRUE(d.Check_ForceReal->isChecked());
    EXPECT_FALSE(d.Check_Angular->isChecked());
    EXPECT_EQ(d.Editor->GetFormulaText(), "|Example:\n  (x*y)^2 + x*y + 1");
    EXPECT_EQ(d.windowTitle(), "Create Contour");
    EXPECT_TRUE(d.ValidateInput());
  }
}

TEST_F(CreateContourDialogTest, StoredEntriesComeBackAndReversedRangesAreOrdered) {
  TWekCreateContourObject in;
  in.XRange = {20.0, 20000.0};
  in.XAxisType = st_LogPos;
  in.NumPoints = 300;
  in.YRange = {-180.0, 180.0};
  in.NumPointsY = 73;
  in.AngularY = true;
  in.ForceReal = false;
  in.DataKind = {dom_Frequency, dbl_Peak, 1.0};
  in.Formula = "x + y";
  TCurveUserParamRec rec;
  in.StoreToRecord(rec);
  TForm_CreateContour d(nullptr, nullptr, false);
  d.LoadFromGraph(&rec);
  EXPECT_TRUE(d.Check_Angular->isChecked());
  EXPECT_EQ(d.Combo_xAxisType->currentText(), "Logarithmic (+)");
  // The stored entries have to be valid as loaded, before the test changes the y range.
  ASSERT_TRUE(d.ValidateInput());
  // The y limits are entered the wrong way round, 90 to -90, and GetParams has to return them as
  // -90 to 90. The x range is left alone and must come back exactly as stored.
  d.NEd_YMin->SetValue(90.0);
  d.NEd_YMax->SetValue(-90.0);
  TWekCreateContourObject out;
  d.GetParams(out);
  EXPECT_EQ(out.XRange, in.XRange);
  EXPECT_EQ(out.XAxisType, st_LogPos);
  EXPECT_EQ(out.NumPoints, 300);
  EXPECT_EQ(out.YRange, (TRange{-90.0, 90.0}));
  EXPECT_EQ(out.NumPointsY, 73);
  EXPECT_TRUE(out.AngularY);
  EXPECT_FALSE(out.ForceReal);
  EXPECT_EQ(out.DataKind.Domain, dom_Frequency);
  EXPECT_EQ(out.Formula, "x + y");
}

TEST_F(CreateContourDialogTest, BadEntriesAreRefused) {
  struct Case {
    const char* What;
    std::function<void(TForm_CreateContour&)> Change;
  };
  // Each change breaks one rule. The default y range starts at 0, which has no logarithm, and
  // setting the x maximum to 0 makes it equal to the default minimum.
  const Case cases[] = {
      {"y 0..1 logarithmic", [](TForm_CreateContour& d) { SelectAxisTypeInCombo(st_LogPos, d.Combo_yAxisType); }},
      {"Ny 1", [](TForm_CreateContour& d) { d.NEd_Ny->setText("1"); }},
      {"Nx 2.5", [](TForm_CreateContour& d) { d.NEd_Nx->setText("2.5"); }},
      {"empty x range", [](TForm_CreateContour& d) { d.NEd_XMax->SetValue(0.0); }},
      {"x not a number", [](TForm_CreateContour& d) { d.NEd_XMin->setText("abc"); }},
      {"blank formula", [](TForm_CreateContour& d) { d.Editor->SetFormula("  \r\n ", "x, y"); }},
  };
  for (const Case& c : cases) {
    // A new dialog for each case keeps the changes apart, and the ASSERT before the change proves
    // that the refusal comes from that change alone.
    TForm_CreateContour d(nullptr, nullptr, false);
    d.LoadFromGraph(nullptr);
    ASSERT_TRUE(d.ValidateInput()) << c.What;
    c.Change(d);
    EXPECT_FALSE(d.ValidateInput()) << c.What;
  }
}

TEST_F(CreateContourDialogTest, BalloonModeEditsTheMesh) {
  TForm_CreateContour d(nullptr, nullptr, true);
  d.LoadFromGraph(nullptr);
  EXPECT_TRUE(d.Group_YAxis->isHidden());
  EXPECT_FALSE(d.Group_Mesh->isHidden());
  EXPECT_EQ(d.Combo_MeshKind->currentIndex(), 0);
  EXPECT_EQ(d.NEd_MeshAngle->GetValueOrZero(), 5.0);
  EXPECT_EQ(d.NEd_MeshFactor->GetValueOrZero(), 1.0);
  EXPECT_NE(d.GetVariableNames().find("theta"), std::string::npos);
  ASSERT_TRUE(d.ValidateInput());  // the y entries play no part
  // Values other than the defaults 0, 5 and 1 are used, so a second dialog that merely showed its
  // defaults would fail the checks below.
  d.Combo_MeshKind->setCurrentIndex(3);
  d.NEd_MeshAngle->SetValue(10.0);
  d.NEd_MeshFactor->SetValue(2.0);
  TWekCreateBallonObject b;
  d.GetParams(b);
  TCurveUserParamRec rec;
  b.StoreToRecord(rec);
  TForm_CreateContour again(nullptr, nullptr, true);
  again.LoadFromGraph(&rec);
  EXPECT_EQ(again.Combo_MeshKind->currentIndex(), 3);
  EXPECT_EQ(again.NEd_MeshAngle->GetValueOrZero(), 10.0);
  EXPECT_EQ(again.NEd_MeshFactor->GetValueOrZero(), 2.0);
  // The mesh angle is checked in this mode: a step of 0 must be refused, although the same dialog
  // was valid with 5.
  d.NEd_MeshAngle->setText("0");
  EXPECT_FALSE(d.ValidateInput());
}

}  // namespace
}  // namespace kelo
