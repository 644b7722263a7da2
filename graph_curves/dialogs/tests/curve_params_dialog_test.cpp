/*
 * Drives the curve parameter dialog through its public controls and methods, without showing it,
 * on a graph filled with a few curves. The dialog works on its own records, one per grid row, and
 * writes them into the curves' ExtParams on Apply, so tests look at grid text, Records() and
 * curves separately. Grid column 0 holds the legend and column n + 1 holds parameter n. Questions
 * and file access go through global hooks, which the fixture and FakeFiles replace and later put
 * back. The last test covers the placing of a form beside the legend.
 */
#include "graph_curves/dialogs/curve_params_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QMenu>
#include <QCheckBox>
#include <QTabWidget>
#include <QTableWidget>
#include <map>
#include <stdexcept>

#include "curvedata/model/graph_curve.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/recent.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/install_dialogs.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Holds one graph and answers the dialog's confirmation question with yes. The hook is global, so
// the previous one is kept in Saved and restored after each test.
class CurveParams : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    Saved = CurveParamsConfirm();
    // Saying yes lets the dialog go on, and the counter lets a test prove that a question was or
    // was not put.
    CurveParamsConfirm() = [this](const std::string&) {
      ++Asked;
      return true;
    };
  }
  // The installed lambda points to this fixture, so it has to go before the fixture is destroyed;
  // a later call would otherwise reach a dead object.
  void TearDown() override { CurveParamsConfirm() = Saved; }
  // Spherical records with the axial angle (x3) as y parameter.
  void AddCurves(std::initializer_list<double> Axial) {
    int n = 0;
    for (double A : Axial) {
      // Legends are "c0", "c1" and so on in order of creation, whatever the order of the angles.
      TCurveDataGraph* C = G.NewCurveZL(2, false, "c" + std::to_string(n++), false);
      C->ExtParams.CoordSystem = 1;
      // The index counts from zero, so 2 means the third value, which the grid shows in column 3.
      C->ExtParams.YParamIndex = 2;
      C->ExtParams.ParamValues[2] = A;
    }
  }
  // Reads the curves from the graph itself, in its own list order, so that a test can change
  // records before a dialog exists or after one has closed.
  std::vector<TCurveDataGraph*> F_Curves() {
    std::vector<TCurveDataBase*> All;
    G.GetCurveList(All);
    std::vector<TCurveDataGraph*> R;
    for (TCurveDataBase* C : All) R.push_back(dynamic_cast<TCurveDataGraph*>(C));
    return R;
  }
  // Members are built in declaration order, before SetUp runs, and Qt needs an application before
  // the first widget. This one must therefore stay above G.
  bool AppReady = (kelo::testing::TestApp(), true);  // before any widget
  TQGraph_Curves G{nullptr};
  std::function<bool(const std::string&)> Saved;
  int Asked = 0;
};

}  // namespace

// Sorted by angle the rows run 0, 90, 180, 270, 360, although the curves were created in another
// order.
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
  // 0 and 360 degrees are the same direction, so five curves on a full circle need a step of 360 /
  // 5 = 72. Counting both ends gave the old step 360 / 4 = 90.
  EXPECT_EQ(Got, (std::vector<double>{0, 72, 144, 216, 288}));
  // GetParamValue follows YParamIndex, here still 2, and so returns the corrected angle.
  EXPECT_EQ(F.Curves()[1]->GetParamValue(), 72);
  F.grab().save("curve_params.png");
}

TEST_F(CurveParams, HeaderRangeFillsTheColumnAndMapsTheYAxis) {
  AddCurves({0, 10, 20});
  TForm_Param F(nullptr, G);
  // Stands in for the range input: it hands back 1 to 3, asks for the column to become the y
  // parameter and reports acceptance by returning true.
  F.RangeDialog = [](int32_t Index, TRange& R, bool& Map) {
    EXPECT_EQ(Index, 4);
    R = TRange{1, 3};
    Map = true;
    return true;
  };
  F.EditRange(4);
  EXPECT_EQ(F.YParam(), 4);
  // Three rows spread over 1 to 3 get 1, 2 and 3. Parameter 4 sits in grid column 5.
  EXPECT_EQ(F.Grid->item(2, 5)->text(), "3");
  F.Grid->item(1, 1)->setText("abc");
  EXPECT_FALSE(F.Apply());  // nothing written while a cell does not read
  // The dialog already uses parameter 4, but the refused Apply leaves the curve on 2.
  EXPECT_EQ(F.Curves()[0]->ExtParams.YParamIndex, 2);
  F.Grid->item(1, 1)->setText("2.5");
  ASSERT_TRUE(F.Apply());
  EXPECT_EQ(F.Curves()[1]->ExtParams.ParamValues[4], 2);
  EXPECT_EQ(F.Curves()[1]->ExtParams.ParamValues[0], 2.5);
  EXPECT_EQ(F.Curves()[1]->GetParamValue(), 2);
}

// Checks the number format that a cell accepts: one decimal sign, comma or point, with blanks
// around it and an exponent allowed. " -3,25e1 " reads as -3.25 * 10 = -32.5, while a second
// separator, letters or an empty cell make Apply fail.
TEST_F(CurveParams, CellsReadCommaAndPointAlike) {
  AddCurves({0, 10});
  const struct {
    const char* Text;
    bool Reads;
    double Value;
  } Cases[] = {{"1,5", true, 1.5}, {"2.5", true, 2.5}, {" -3,25e1 ", true, -32.5}, {"7", true, 7},
               {"1,5,2", false, 0}, {"abc", false, 0}, {"", false, 0}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Text);
    // A new dialog for each text keeps a cell that did not read from spoiling the next case.
    TForm_Param F(nullptr, G);
    F.Grid->item(1, 1)->setText(c.Text);
    ASSERT_EQ(F.Apply(), c.Reads);
    if (c.Reads) {
      EXPECT_EQ(F.Curves()[1]->ExtParams.ParamValues[0], c.Value);
    }
  }
}

TEST_F(CurveParams, MarkedColumnAndHeadsReadableUnderADarkPalette) {
  AddCurves({0, 10});
  // The palette belongs to the whole application, so the old one is kept and set again for the
  // tests that follow.
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) dark.setColor(role, QColor(40, 40, 40));
  for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) dark.setColor(role, Qt::white);
  QApplication::setPalette(dark);
  {
    // The inner block destroys this dialog before the palette goes back, and the second dialog
    // below is then built under the original colours.
    TForm_Param F(nullptr, G);
    // The marked axial-angle column shows white text on a dark tint, not on light yellow.
    const QColor mark = F.Grid->item(0, 3)->background().color();
    // Lightness runs from 0 to 255, so 128 divides dark from light: the tint has to lie below it,
    // the head text at or above it.
    EXPECT_LT(mark.lightness(), 128);
    for (int c = 4; c <= 6; ++c) EXPECT_GE(F.Grid->horizontalHeaderItem(c)->foreground().color().lightness(), 128) << c;
    F.grab().save("curve_params_dark.png");
  }
  QApplication::setPalette(saved);
  TForm_Param F(nullptr, G);
  // Under the original palette the same column carries the light yellow mark again.
  EXPECT_EQ(F.Grid->item(0, 3)->background().color(), QColor(255, 255, 160));
}

// Column widths have to follow the font. With fixed widths the heads would be cut off at 18
// points.
TEST_F(CurveParams, ColumnsHoldTheirHeadsInALargeFont) {
  AddCurves({0, 10});
  const QFont saved = QApplication::font();
  QFont big = saved;
  big.setPointSize(18);
  QApplication::setFont(big);
  {
    TForm_Param F(nullptr, G);
    // Measured with the header's own font, which need not be the same as the application font.
    const QFontMetrics fm(F.Grid->horizontalHeader()->font());
    for (int c = 1; c <= 5; ++c)
      EXPECT_GT(F.Grid->columnWidth(c), fm.horizontalAdvance(F.Grid->horizontalHeaderItem(c)->text())) << c;
  }
  QApplication::setFont(saved);
}

// Goes through three column operations on one dialog, so later steps build on the values left by
// earlier ones.
TEST_F(CurveParams, PerpetuateAssignAndSort) {
  AddCurves({0, 1, 2, 3});
  TForm_Param F(nullptr, G);
  F.Grid->item(1, 1)->setText("10");
  F.Grid->item(2, 1)->setText("15");
  // The range is given as top, left, bottom, right: rows 1 and 2 of column 1.
  F.Grid->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 1), true);
  F.Perpetuate();
  // The selected 10 and 15 give a step of 5, which is carried on in both directions: 5, 10, 15,
  // 20. Row 0 above the selection is filled as well.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(F.Grid->item(r, 1)->text().toDouble(), 5 + 5 * r);

  F.AssignYAxis(0);  // distance column: rows already ascending
  EXPECT_EQ(F.YParam(), 0);
  EXPECT_EQ(F.Grid->item(3, 1)->text(), "20");

  F.Curves()[0]->SetLegend("Mic 10");
  F.Curves()[1]->SetLegend("Mic 2");
  F.Curves()[2]->SetLegend("Mic 1");
  F.Curves()[3]->SetLegend("Mic 3");
  // With no rows selected the sort takes in all four curves.
  F.Grid->clearSelection();
  F.SortCurves(false);
  EXPECT_EQ(Asked, 1);
  std::vector<std::string> L;
  for (TCurveDataGraph* C : F.Curves()) L.push_back(C->GetLegend());
  // Numbers inside the legends compare by value. A plain character comparison would put "Mic 10"
  // before "Mic 2".
  EXPECT_EQ(L, (std::vector<std::string>{"Mic 1", "Mic 2", "Mic 3", "Mic 10"}));
  EXPECT_EQ(F.Records()[0].ParamValues[0], 5);  // the records stay with their rows
}

namespace {

// Parameter files kept in memory in place of the import's readers and writers.
struct FakeFiles {
  std::map<std::string, TCurveExtParamVector> Files;
  // A copy of the hooks, taken before the constructor body overwrites them and written back by the
  // destructor.
  TCurveParamFileHooks Saved = CurveParamFileHooks();
  std::string Next = "/nowhere/a.kpar";
  FakeFiles() {
    TCurveParamFileHooks& H = CurveParamFileHooks();
    H.Save = [this](QWidget*, const TCurveExtParamVector& P, std::string&, std::string& Name) {
      Name = Next;
      Files[Name] = P;
      return true;
    };
    H.PickOpen = [this](QWidget*, std::string&, std::string& Name) {
      Name = Next;
      return true;
    };
    // A negative Column loads whole records and the coordinate system; otherwise just that one
    // parameter is replaced and System stays untouched.
    H.Load = [this](const std::string& Name, TCurveExtParamVector& P, int32_t& System, int32_t Column) {
      auto It = Files.find(Name);
      // An unknown name throws, which lets a test see how the dialog deals with a read error.
      if (It == Files.end()) throw std::runtime_error("cannot open " + Name);
      // Stops at the shorter of the two lists, so surplus rows keep what they had and surplus file
      // records are ignored.
      for (size_t i = 0; i < P.size() && i < It->second.size(); ++i) {
        if (Column < 0) P[i] = It->second[i];
        else P[i].ParamValues[Column] = It->second[i].ParamValues[Column];
      }
      if (Column < 0 && !It->second.empty()) System = It->second.front().CoordSystem;
    };
  }
  ~FakeFiles() { CurveParamFileHooks() = Saved; }
};

}  // namespace

// Takes the dialog through saving, both ways of opening, a failed read, a mixed flag and the
// recent list, with the map in place of a disk.
TEST_F(CurveParams, SavedParametersOpenAgainAllOrOnlyTheYParameter) {
  FakeFiles Fake;
  AddCurves({0, 45, 90});
  {
    // This dialog saves without Apply, so the typed 2.5 goes into the file but not into the
    // curves.
    TForm_Param F(nullptr, G);
    F.Grid->item(1, 1)->setText("2.5");
    ASSERT_TRUE(F.SaveParams());
    EXPECT_EQ(Fake.Files.at("/nowhere/a.kpar")[1].ParamValues[0], 2.5);
    EXPECT_EQ(F.FileName(), "/nowhere/a.kpar");
  }
  // The curves are moved away from the file, to 7 for parameter 0 and one degree more for the
  // angle, so that a loaded value can be told from a kept one.
  for (TCurveDataGraph* C : F_Curves()) C->ExtParams.ParamValues[0] = 7;
  for (TCurveDataGraph* C : F_Curves()) C->ExtParams.ParamValues[2] += 1;
  TForm_Param F(nullptr, G);
  F.AskOpenMode = [] { return 2; };  // only the y parameter (axial angle)
  ASSERT_TRUE(F.OpenParams());
  // 45 comes from the file, where the curve has 46; parameter 0 keeps the curve's 7 although the
  // file holds 2.5.
  EXPECT_EQ(F.Records()[1].ParamValues[2], 45);
  EXPECT_EQ(F.Records()[1].ParamValues[0], 7);
  // Mode 1 loads the complete records, so now the 2.5 arrives too.
  F.AskOpenMode = [] { return 1; };
  ASSERT_TRUE(F.OpenParams());
  EXPECT_EQ(F.Grid->item(1, 1)->text(), "2.5");
  EXPECT_EQ(F.Grid->item(2, 3)->text(), "90");

  // A read error changes nothing; a mixed rms flag refuses to save.
  Fake.Next = "/nowhere/missing.kpar";
  // An edit that has not been saved must survive the failed read.
  F.Grid->item(0, 1)->setText("3");
  EXPECT_FALSE(F.OpenParams());
  EXPECT_EQ(F.Grid->item(0, 1)->text(), "3");
  Fake.Files.at("/nowhere/a.kpar")[0].DrvIsRms = true;
  Fake.Next = "/nowhere/a.kpar";
  ASSERT_TRUE(F.OpenParams());
  // One record of three has the flag set, which the box shows as its third state.
  EXPECT_EQ(F.Check_DrvIsRms->checkState(), Qt::PartiallyChecked);
  const size_t Before = Fake.Files.size();
  Fake.Next = "/nowhere/b.kpar";
  // Refused because a single box state cannot stand for differing records; no entry for b.kpar may
  // appear.
  EXPECT_FALSE(F.SaveParams());
  EXPECT_EQ(Fake.Files.size(), Before);
  // The click settles the mixed state to set, and the next save writes the flag into record 2 as
  // well, where it was off.
  F.Check_DrvIsRms->click();
  EXPECT_EQ(F.Check_DrvIsRms->checkState(), Qt::Checked);
  EXPECT_TRUE(F.SaveParams());
  EXPECT_TRUE(Fake.Files.at("/nowhere/b.kpar")[2].DrvIsRms);

  // Saved files head the recent list; an entry whose file is gone leaves it when chosen.
  ASSERT_FALSE(F.Recent->Files1().empty());
  EXPECT_EQ(F.Recent->Files1().front(), "/nowhere/b.kpar");
  const size_t Entries = F.Recent->Files1().size();
  // The map still holds b.kpar, but no such file is on the disk, and the entry is dropped.
  F.Recent->MenuItems().front()->trigger();
  EXPECT_EQ(F.Recent->Files1().size(), Entries - 1);
}

// Moving changes which curve belongs to which row, while the records stay where they are. A moved
// curve thus takes over the parameters of its new row on Apply.
TEST_F(CurveParams, MoveUpAndDownCarriesTheCurvesButNotTheRecords) {
  AddCurves({0, 10, 20, 30});
  TForm_Param F(nullptr, G);
  const std::vector<TCurveDataGraph*> Org = F.Curves();
  F.Grid->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 1), true);
  F.MoveCurves(-1);
  // Rows 1 and 2 move up as a block, so curve 0 drops below them to row 2.
  EXPECT_EQ(F.Curves(), (std::vector<TCurveDataGraph*>{Org[1], Org[2], Org[0], Org[3]}));
  F.MoveCurves(-1);  // already at the top
  EXPECT_EQ(F.Curves()[0], Org[1]);
  // The selection has moved with its curves, so two steps down bring the same pair from rows 0 and
  // 1 to rows 2 and 3.
  F.MoveCurves(1);
  F.MoveCurves(1);
  EXPECT_EQ(F.Curves(), (std::vector<TCurveDataGraph*>{Org[0], Org[3], Org[1], Org[2]}));
  F.MoveCurves(1);  // already at the bottom
  EXPECT_EQ(F.Curves()[3], Org[2]);
  EXPECT_EQ(F.Grid->item(1, 0)->text(), QString::fromStdString(Org[3]->GetLegend()));
  EXPECT_EQ(F.Records()[1].ParamValues[2], 10);
  ASSERT_TRUE(F.Apply());
  // Curve 3 started with 30 and now stands in row 1, whose record says 10.
  EXPECT_EQ(Org[3]->ExtParams.ParamValues[2], 10);
}

TEST_F(CurveParams, SourceDirectionsAndCoordinateSystem) {
  AddCurves({0, 90});
  // The two top directions agree in X and Y and differ in Z, which gives the dialog both a common
  // value and an undetermined one.
  F_Curves()[0]->ExtParams.TopDirection = {2, 10, 20};
  F_Curves()[1]->ExtParams.TopDirection = {2, 10, 30};
  TForm_Param F(nullptr, G);
  EXPECT_EQ(F.NEd_Top[0]->GetValueOrZero(), 2);
  EXPECT_TRUE(F.NEd_Top[2]->text().isEmpty());  // differs between the curves
  F.NEd_Top[1]->SetValue(45);
  F.NEd_Front[0]->SetValue(3);
  ASSERT_TRUE(F.Apply());
  EXPECT_EQ(F.Curves()[0]->ExtParams.TopDirection.Y, 45);
  // An empty field stands for differing values, so Apply leaves the curve's own 30 alone.
  EXPECT_EQ(F.Curves()[1]->ExtParams.TopDirection.Z, 30);  // undetermined edit not written
  EXPECT_EQ(F.Curves()[1]->ExtParams.FrontDirection.X, 3);

  F.NEd_Front[0]->SetEditText("-1");  // a distance must be positive
  EXPECT_FALSE(F.Apply());
  // A refused value brings its page to the front, here the second one.
  EXPECT_EQ(F.Pages->currentIndex(), 1);
  // The valid distance has to return before the Apply at the end can succeed.
  F.NEd_Front[0]->SetValue(3);

  // Spherical (1, 90, 90) is the Cartesian point (0, 1, 0).
  F.Grid->item(1, 1)->setText("1");
  F.Grid->item(1, 2)->setText("90");
  // The flag true converts the values. The third coordinate is already 90 from AddCurves, so just
  // distance and first angle had to be typed.
  F.ChangeSystem(cs_Cartesian, true);
  EXPECT_EQ(F.CoordSystem(), cs_Cartesian);
  EXPECT_NEAR(F.Records()[1].ParamValues[1], 1, 1e-12);
  // x = 1 * sin 90 * cos 90 comes out near 6e-17 in floating point, and the exact comparison
  // demands that it be cut to zero.
  EXPECT_EQ(F.Records()[1].ParamValues[0], 0);  // no rounding noise left
  EXPECT_EQ(F.Grid->horizontalHeaderItem(1)->text(), "X");
  // With false the numbers stay and the heads change, so the y value 1 from before is still there.
  F.ChangeSystem(cs_Cylindrical, false);  // relabelled only
  EXPECT_EQ(F.Grid->horizontalHeaderItem(1)->text(), "Distance");
  EXPECT_NEAR(F.Records()[1].ParamValues[1], 1, 1e-12);
  ASSERT_TRUE(F.Apply());
  EXPECT_EQ(F.Curves()[1]->ExtParams.CoordSystem, cs_Cylindrical);
  F.Pages->setCurrentIndex(0);
  F.Check_ShowDate->setChecked(true);
  F.grab().save("curve_params_full.png");
  F.Pages->setCurrentIndex(1);
  F.grab().save("curve_params_source.png");
}

// The date is parameter 5 but lives in its own field and in grid column 6. While it is the y
// parameter its column has to be visible, so the dialog shows it and locks the box that could hide
// it.
TEST_F(CurveParams, DateParameterKeepsTheDateColumn) {
  AddCurves({0, 0, 0});
  F_Curves()[0]->ExtParams.Date = 46000.5;
  F_Curves()[1]->ExtParams.Date = 45000;
  F_Curves()[2]->ExtParams.Date = 45500;
  TForm_Param F(nullptr, G);
  F.Check_ShowDate->setChecked(false);
  EXPECT_TRUE(F.Grid->isColumnHidden(6));
  F.AssignYAxis(5);
  EXPECT_FALSE(F.Grid->isColumnHidden(6));
  EXPECT_FALSE(F.Check_ShowDate->isEnabled());
  EXPECT_EQ(F.Records()[0].Date, 45000);  // rows ordered by date
  EXPECT_EQ(F.Records()[2].Date, 46000.5);
  ASSERT_TRUE(F.Apply());
  EXPECT_EQ(F.Curves()[0]->ExtParams.YParamIndex, 5);
}

namespace {

// A legend list without real lines that remembers which form it was asked to place. Lines sets
// whether it pretends to be filled.
struct PlacingLegend : ICurveLegendList {
  int32_t Lines = 1;
  QWidget* Placed = nullptr;
  int32_t GetLineCount(bool) const override { return Lines; }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return {}; }
  int32_t SelectedCount() const override { return 0; }
  TCurveDataGraph* FocusedCurve() const override { return nullptr; }
  void SetFocusedCurve(TCurveDataGraph*) override {}
  bool IsCurveSelected(const TCurveDataGraph*) const override { return false; }
  void SelectAllLines() override {}
  void UnselectAllLines() override {}
  void DetachCurve(TCurveDataGraph*) override {}
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
  void PlaceFormAtSelection(QWidget* Form) override { Placed = Form; }
};

}  // namespace

TEST_F(CurveParams, DialogsAboutCurvesOpenAtTheLegendLine) {
  PlacingLegend L;
  G.SetLegendListbox(&L);
  QWidget Form;
  PlaceAtLegendLine(G, Form);
  EXPECT_EQ(L.Placed, &Form);
  // Cleared so that the next check can tell whether the list was called again.
  L.Placed = nullptr;
  L.Lines = 0;  // an empty list: beside the graph instead
  PlaceAtLegendLine(G, Form);
  EXPECT_EQ(L.Placed, nullptr);
  // The graph is a fixture member and outlives L, so it must let go of the pointer here.
  G.SetLegendListbox(nullptr);
}
