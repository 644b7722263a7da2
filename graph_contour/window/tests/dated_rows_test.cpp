// A log file whose rows are dated, imported into a contour: wherever a row is named by its
// position on the y axis (the Curve Parameters dialog, read-outs, the cut along x), the name is
// its date as the date axis writes it, not the day count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/axes/qaxis.h"
#include "graph/marker/marker_items.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/window/cut_views.h"
#include "graph_curves/dialogs/curve_params_dialog.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"
#include "transfer/graphs/contour_targets.h"

namespace kelo {
namespace {

// Four rows, the log keys in the file's own head; the last row at a time of day.
const char* const kDatedLog =
    "Log_ParamType=Date\n"
    "Log_ColNo_Param=1\n"
    "Log_ColNo_Values=3\n"
    "Log_RowNo_Absc=5\n"
    "Date Time 100 200 400 800\n"
    "28.02.2024 00:00:00 80 81 82 83\n"
    "01.03.2024 00:00:00 81 82 83 84\n"
    "10.03.2024 00:00:00 82 83 84 85\n"
    "10.03.2024 18:30:00 83 84 85 86\n";

class DatedRows : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallXAxisFactory();
    const std::filesystem::path p =
        std::filesystem::path(::testing::TempDir()) / ("kelo_dated_rows_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(p, std::ios::binary) << kDatedLog;
    TWekTextFile file(nullptr, false);
    file.LoadFromFile(p.string());
    Sets = ReadTextDataSets(file);
    std::filesystem::remove(p);
    ASSERT_EQ(Sets.size(), 1u);
    TWekContour t(true, static_cast<int64_t>(Contour.Stamp));
    t.AddDataSet(Sets[0].get());
    t.ArrangeSides();
    t.Fill();
    t.Finish();
    t.Refresh();
    ASSERT_EQ(Contour.GetData().GetCount(), 4);
  }
  bool AppReady = (kelo::testing::TestApp(), true);  // before any widget
  std::vector<std::unique_ptr<TWekDataSetText>> Sets;
  TQGraph_Contour Contour{nullptr};
};

const std::vector<std::string> kNames = {"28 Feb 2024", "1 Mar 2024", "10 Mar 2024", "10 Mar 2024 18:30"};

TEST_F(DatedRows, TheCurveParametersDialogNamesTheRowsByDate) {
  EXPECT_EQ(Contour.GetYAxisType(), st_Date);
  std::vector<std::string> names;
  for (int32_t i = 0; i < Contour.GetData().GetCount(); ++i) names.push_back(Contour.GetData().GetCurve(i)->GetLegend());
  EXPECT_EQ(names, kNames);

  TForm_Param f(nullptr, Contour);
  ASSERT_EQ(f.Grid->rowCount(), 4);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(f.Grid->item(r, 0)->text().toStdString(), kNames[size_t(r)]) << r;
  // Shown, the name column holds "10 Mar 2024 18:30" whole.
  f.show();
  QApplication::processEvents();
  EXPECT_GE(f.Grid->columnWidth(0), static_cast<QAbstractItemView*>(f.Grid)->sizeHintForColumn(0));
  f.Grid->setCurrentCell(3, 1);
  EXPECT_EQ(f.Label_Legend->text().toStdString(), "Selected curve: 10 Mar 2024 18:30");
  // Sorting by name goes by the dates: "28 Feb" before "1 Mar", whatever the texts say.
  const auto saved = CurveParamsConfirm();
  CurveParamsConfirm() = [](const std::string&) { return true; };
  f.SortCurves(true);
  f.SortCurves(false);
  CurveParamsConfirm() = saved;
  for (int r = 0; r < 4; ++r) EXPECT_EQ(f.Grid->item(r, 0)->text().toStdString(), kNames[size_t(r)]) << r;
}

TEST_F(DatedRows, ReadOutsAndCutsGiveTheDate) {
  const double third = Contour.GetData().GetCurve(2)->GetParamValue();
  EXPECT_EQ(Contour.YPositionText(third, true), "10 Mar 2024");
  TGraphMarkerLine* m = Contour.CreateMarker(mtc_Cross, TMarkerPosRec{200.0, third});
  ASSERT_NE(m, nullptr);
  Contour.BuildMarkerText(m, nullptr);
  EXPECT_NE(Contour.HintBox.MarkerText.find("y= 10 Mar 2024,"), std::string::npos) << Contour.HintBox.MarkerText;

  TCurveDataGraph cut(nullptr);
  CutContourAlongX(Contour, cut, third, false, false);
  EXPECT_EQ(cut.GetLegend(), "Curve at: 10 Mar 2024");

  // A y axis of numbers keeps its numbers.
  Contour.SetYAxisType(st_Linear);
  EXPECT_EQ(Contour.YPositionText(third, false).find("Mar"), std::string::npos);
}

}  // namespace
}  // namespace kelo
