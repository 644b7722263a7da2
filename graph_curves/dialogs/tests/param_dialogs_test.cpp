/*
 * Fills the parameter dialogs with known values, works their widgets as a user would and checks
 * what comes back. No modal loop runs: accept() is called directly, and result() then tells
 * whether the dialog agreed to close. The range tests read the outcome through GetResult.
 */
#include "graph_curves/dialogs/param_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/ui/edits.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

class ParamDialogs : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget exists, and every test body here
  // builds one.
  void SetUp() override { kelo::testing::TestApp(); }
};

TEST_F(ParamDialogs, InvertedRangeShowsAscendingAndComesBackInverted) {
  TForm_ParamRange F(nullptr);
  // The edits show 0 and 10 in ascending order while Check_Invert holds the direction, so
  // GetResult can give 10 to 0 back.
  F.Setup(TRange{10, 0}, 5, 4, 1, false, true);
  EXPECT_TRUE(F.Check_Invert->isChecked());
  EXPECT_EQ(F.NEd_Min->GetValueOrZero(), 0);
  EXPECT_EQ(F.NEd_Max->GetValueOrZero(), 10);
  F.accept();
  EXPECT_EQ(F.result(), QDialog::Accepted);
  TRange R;
  bool Auto = false, Map = true;
  F.GetResult(R, Auto, Map);
  EXPECT_EQ(R, (TRange{10, 0}));
  EXPECT_TRUE(Auto);
  EXPECT_FALSE(Map);
  F.Check_YAxis->setChecked(true);  // not mapped before: the box is free
  F.GetResult(R, Auto, Map);
  EXPECT_TRUE(Map);
  EXPECT_TRUE(F.Button_Range[0]->isVisibleTo(&F));
  EXPECT_FALSE(F.Button_Range[1]->isVisibleTo(&F));
}

TEST_F(ParamDialogs, AxialPresetsAndTheWideAngleRefusal) {
  TForm_ParamRange F(nullptr);
  F.Setup(TRange{0, 0}, 36, 2, 1, true, true);
  EXPECT_FALSE(F.Check_YAxis->isEnabled());
  // 36 data sets around the circle are 10 deg apart, so the preset ends one step short of it: -180
  // + 35 * 10 = 170.
  F.Button_Range[1]->click();
  EXPECT_EQ(F.NEd_Min->GetValueOrZero(), -180);
  EXPECT_EQ(F.NEd_Max->GetValueOrZero(), 170);
  F.Button_Range[0]->click();
  EXPECT_EQ(F.NEd_Max->GetValueOrZero(), 350);
  // This span of 400 deg is refused, but the form stays usable and takes the corrected values
  // further down.
  F.NEd_Min->SetValue(-200);
  F.NEd_Max->SetValue(200);
  F.accept();
  EXPECT_NE(F.result(), QDialog::Accepted);
  EXPECT_EQ(F.LastHint(), "Angular range should be smaller than 360 deg.");
  TRange R;
  bool Auto = false, Map = true;
  F.NEd_Min->SetValue(-180);
  F.NEd_Max->SetValue(170);
  F.accept();
  EXPECT_EQ(F.result(), QDialog::Accepted);
  F.GetResult(R, Auto, Map);
  EXPECT_FALSE(Map);  // already mapped: no new mapping
  F.grab().save("param_range.png");
}

TEST_F(ParamDialogs, PositiveDistanceRefusesZero) {
  TForm_ParamRange F(nullptr);
  F.Setup(TRange{1, 2}, 3, 0, 2, false, true);
  F.NEd_Min->SetValue(0);
  F.accept();
  EXPECT_NE(F.result(), QDialog::Accepted);
  F.Check_AutoRange->click();  // off: closes without checks
  F.accept();
  EXPECT_EQ(F.result(), QDialog::Accepted);
}

TEST_F(ParamDialogs, CoordinateChoiceIsRememberedForTheRun) {
  // The remembered choice outlives a form, so it is reset to keep earlier state out of the first
  // check.
  TForm_ParamCoord::LastTransform() = false;
  {
    TForm_ParamCoord F(nullptr, 0, 1);
    EXPECT_TRUE(F.Radio_Only->isChecked());
    EXPECT_EQ(F.Label_Info->text(), "On changing coordinate system from Cartesian to Spherical do you want to transform "
                                    "existing values to the new system as well?");
    F.Radio_Transform->setChecked(true);
    F.accept();
  }
  TForm_ParamCoord Again(nullptr, 1, 2);
  EXPECT_TRUE(Again.Radio_Transform->isChecked());
  TForm_OpenParameter O(nullptr);
  O.Button_Single->click();
  EXPECT_EQ(O.result(), QDialog::Accepted);
  EXPECT_FALSE(O.All);
}
