#include "graph_curves/dialogs/curve_params_dialog.h"

#include <gtest/gtest.h>

#include <QTableWidget>

#include "curvedata/model/graph_curve.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class CurveParams : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    Saved = CurveParamsConfirm();
    CurveParamsConfirm() = [this](const std::string&) {
      ++Asked;
      return true;
    };
  }
  void TearDown() override { CurveParamsConfirm() = Saved; }
  // Spherical records with the axial angle (x3) as y parameter.
  void AddCurves(std::initializer_list<double> Axial) {
    int n = 0;
    for (double A : Axial) {
      TCurveDataGraph* C = G.NewCurveZL(2, false, "c" + std::to_string(n++), false);
      C->ExtParams.CoordSystem = 1;
      C->ExtParams.YParamIndex = 2;
      C->ExtParams.ParamValues[2] = A;
    }
  }
  bool AppReady = (kelo::testing::TestApp(), true);  // before any widget
  TQGraph_Curves G{nullptr};
  std::function<bool(const std::string&)> Saved;
  int Asked = 0;
};

}  // namespace

TEST_F(CurveParams, RowsFollowTheYParameterAndFullCircleIsCorrected) {
  AddCurves({270, 0, 360, 90, 180});
  TForm_Param F(nullptr, G);
  ASSERT_EQ(F.Grid->rowCount(), 5);
  EXPECT_EQ(F.Grid->item(0, 3)->text(), "0");
  EXPECT_EQ(F.Grid->item(4, 3)->text(), "360");
  ASSERT_TRUE(F.Apply());
  EXPECT_EQ(Asked, 1);
  std::vector<double> Got;
  for (TCurveDataGraph* C : F.Curves()) Got.push_back(C->ExtParams.ParamValues[2]);
  EXPECT_EQ(Got, (std::vector<double>{0, 72, 144, 216, 288}));
  EXPECT_EQ(F.Curves()[1]->GetParamValue(), 72);
  F.grab().save("curve_params.png");
}

TEST_F(CurveParams, HeaderRangeFillsTheColumnAndMapsTheYAxis) {
  AddCurves({0, 10, 20});
  TForm_Param F(nullptr, G);
  F.RangeDialog = [](int32_t Index, TRange& R, bool& Map) {
    EXPECT_EQ(Index, 4);
    R = TRange{1, 3};
    Map = true;
    return true;
  };
  F.EditRange(4);
  EXPECT_EQ(F.YParam(), 4);
  EXPECT_EQ(F.Grid->item(2, 5)->text(), "3");
  F.Grid->item(1, 1)->setText("abc");
  EXPECT_FALSE(F.Apply());  // nothing written while a cell does not read
  EXPECT_EQ(F.Curves()[0]->ExtParams.YParamIndex, 2);
  F.Grid->item(1, 1)->setText("2.5");
  ASSERT_TRUE(F.Apply());
  EXPECT_EQ(F.Curves()[1]->ExtParams.ParamValues[4], 2);
  EXPECT_EQ(F.Curves()[1]->ExtParams.ParamValues[0], 2.5);
  EXPECT_EQ(F.Curves()[1]->GetParamValue(), 2);
}

TEST_F(CurveParams, PerpetuateAssignAndSort) {
  AddCurves({0, 1, 2, 3});
  TForm_Param F(nullptr, G);
  F.Grid->item(1, 1)->setText("10");
  F.Grid->item(2, 1)->setText("15");
  F.Grid->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 1), true);
  F.Perpetuate();
  for (int r = 0; r < 4; ++r) EXPECT_EQ(F.Grid->item(r, 1)->text().toDouble(), 5 + 5 * r);

  F.AssignYAxis(0);  // distance column: rows already ascending
  EXPECT_EQ(F.YParam(), 0);
  EXPECT_EQ(F.Grid->item(3, 1)->text(), "20");

  F.Curves()[0]->SetLegend("Mic 10");
  F.Curves()[1]->SetLegend("Mic 2");
  F.Curves()[2]->SetLegend("Mic 1");
  F.Curves()[3]->SetLegend("Mic 3");
  F.Grid->clearSelection();
  F.SortCurves(false);
  EXPECT_EQ(Asked, 1);
  std::vector<std::string> L;
  for (TCurveDataGraph* C : F.Curves()) L.push_back(C->GetLegend());
  EXPECT_EQ(L, (std::vector<std::string>{"Mic 1", "Mic 2", "Mic 3", "Mic 10"}));
  EXPECT_EQ(F.Records()[0].ParamValues[0], 5);  // the records stay with their rows
}
