/*
 * Drives the curve legends dialog through its widgets and checks what reaches the graph. Each test
 * creates the dialog for an origin number, calls Setup to fill it and then edits cells, moves rows
 * or renumbers; in the apply test the curves are compared after Apply. The fixture supplies three
 * curves, a stub legend list that only remembers a focused curve, and a caption kept in a string
 * behind the graph's callbacks.
 */
#include "graph_curves/dialogs/curve_legends_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cstdlib>

#include "curvedata/model/graph_curve.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/colours/colour_select.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Just enough of a legend list: the dialog reads the curves from the graph.
class Lines : public ICurveLegendList {
 public:
  // The one piece of state in the stub; a test sets it to choose the row the dialog starts on.
  TCurveDataGraph* focused = nullptr;
  int32_t GetLineCount(bool) const override { return 0; }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return {}; }
  int32_t SelectedCount() const override { return 0; }
  TCurveDataGraph* FocusedCurve() const override { return focused; }
  void SetFocusedCurve(TCurveDataGraph* C) override { focused = C; }
  bool IsCurveSelected(const TCurveDataGraph*) const override { return false; }
  void SelectAllLines() override {}
  void UnselectAllLines() override {}
  void DetachCurve(TCurveDataGraph*) override {}
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
};

// A base class of the fixture, so it runs before the graph member is constructed, which needs the
// application to exist.
struct AppFirst {
  AppFirst() {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

class CurveLegendsDialog : public ::testing::Test, AppFirst {
 protected:
  void SetUp() override {
    g.SetLegendListbox(&lines);
    g.ShowIdentifiers = true;
    for (const char* name : {"woofer", "tweeter", "port"}) {
      TCurveDataGraph* c = g.NewCurveZL(2, false, name, false);
      c->AddPoint(100, 1, 0);
      c->AddPoint(1000, 2, 0);
      c->SetLegend(name);
      curves.push_back(c);
    }
    // The caption lives in the fixture, and these callbacks are the dialog's way to it: reading
    // shows "Box A" in the edit, and writing changes the string that the tests compare.
    g.OnSetCaption = [this](TQGraph_Base*, const std::string& T) { caption = T; };
    g.OnGetCaption = [this](TQGraph_Base*, std::string& T) { T = caption; };
  }
  std::string legend(QTableWidget* G, int Row) {
    return G->item(Row, TForm_CurveLegends::col_Legend)->text().toStdString();
  }

  TQGraph_Curves g;
  Lines lines;
  std::vector<TCurveDataGraph*> curves;
  std::string caption = "Box A";
};

}  // namespace

TEST_F(CurveLegendsDialog, PageByOrigin) {
  lines.focused = curves[1];
  // Several origins share a page: 2 and 4 open the right z axis, 3 and 5 the left one.
  struct Case {
    int32_t Origin, Tab;
  } Cases[] = {{1, TForm_CurveLegends::tab_xAxis},  {2, TForm_CurveLegends::tab_zRAxis},
               {4, TForm_CurveLegends::tab_zRAxis}, {3, TForm_CurveLegends::tab_zLAxis},
               {5, TForm_CurveLegends::tab_zLAxis}, {7, TForm_CurveLegends::tab_Curves}};
  for (const auto& C : Cases) {
    TForm_CurveLegends d(&g, C.Origin, g);
    d.Setup();
    EXPECT_EQ(d.PageControl->currentIndex(), C.Tab) << C.Origin;
  }
  TForm_CurveLegends d(&g, 7, g);
  d.Setup();
  EXPECT_EQ(d.Grid_Curves->currentRow(), 1);  // the focused curve's legend cell
  EXPECT_EQ(d.Grid_Curves->currentColumn(), TForm_CurveLegends::col_Legend);
  EXPECT_FALSE(d.Button_OK->isDefault());
  // The colour column is edited with the colour list.
  QWidget* editor = d.Grid_Curves->itemDelegateForColumn(TForm_CurveLegends::col_Colour)
                        ->createEditor(d.Grid_Curves->viewport(), QStyleOptionViewItem(),
                                       d.Grid_Curves->model()->index(0, TForm_CurveLegends::col_Colour));
  EXPECT_NE(dynamic_cast<TLegendColorList*>(editor), nullptr);
  // The editor was created by calling the delegate directly, so no view closes it and the test has
  // to delete it.
  delete editor;
  EXPECT_EQ(d.NEd_GraphCaption->text(), "Box A");
  if (const char* dir = std::getenv("KELO_DIALOG_PICTURES")) {
    d.show();
    d.grab().save(QString(dir) + "/legends_curves.png");
  }
  // Origin 0 comes back to the page used last.
  TForm_CurveLegends again(&g, 0, g);
  again.Setup();
  EXPECT_EQ(again.PageControl->currentIndex(), TForm_CurveLegends::tab_Curves);
}

TEST_F(CurveLegendsDialog, MovesTakeTheCurveAlongAndStopAtTheEnds) {
  TForm_CurveLegends d(&g, 7, g);
  d.Setup();
  QTableWidget* grid = d.Grid_Curves;
  grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 3), true);
  d.MoveRows(-1);  // first row up: nothing
  EXPECT_EQ(legend(grid, 0), "woofer");
  grid->clearSelection();
  // Rows 1 and 2 move as one block: woofer, tweeter, port becomes tweeter, port, woofer.
  grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 3), true);
  d.MoveRows(-1);  // rows 2..3 up: woofer goes below them
  EXPECT_EQ(legend(grid, 0), "tweeter");
  EXPECT_EQ(legend(grid, 1), "port");
  EXPECT_EQ(legend(grid, 2), "woofer");
  // RowCurve counts from 1 while the grid counts from 0, so this is grid row 2. It shows that the
  // curve moved together with its texts.
  EXPECT_EQ(d.RowCurve(3), curves[0]);
  // The selection travels with the rows, so a repeated move acts on the same curves.
  EXPECT_EQ(grid->selectedRanges().first().topRow(), 0);
  grid->clearSelection();
  grid->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 3), true);
  d.MoveRows(1);  // last row down: nothing
  EXPECT_EQ(legend(grid, 2), "woofer");
  // No new selection is made: the blocked move left row 2 selected, and this call takes it up to
  // row 1.
  d.MoveRows(-1);
  EXPECT_EQ(legend(grid, 1), "woofer");
  EXPECT_EQ(d.RowCurve(2), curves[0]);
}

TEST_F(CurveLegendsDialog, RenumberFromTheFirstIdentifier) {
  // The confirmation is a shared function object, so it is saved here and put back at the end; the
  // replacement refers to local variables and must not outlive the test.
  auto saved = CurveLegendsConfirm();
  bool answer = true;
  CurveLegendsConfirm() = [&](const std::string& T) {
    EXPECT_EQ(T, "Are you sure to renumber curves?");
    return answer;
  };
  struct Case {
    const char* First;
    // A number at the end of the first identifier is continued, so Mic12 leads to Mic13 and Mic14.
    // Without one, counting starts at 1 and the first row is changed too, Left becoming Left1. An
    // empty identifier gives the prefix C.
    std::vector<std::string> Expected;
  } Cases[] = {{"Mic12", {"Mic12", "Mic13", "Mic14"}}, {"Left", {"Left1", "Left2", "Left3"}}, {"", {"C1", "C2", "C3"}}};
  for (const auto& C : Cases) {
    TForm_CurveLegends d(&g, 7, g);
    d.Setup();
    d.Grid_Curves->item(0, TForm_CurveLegends::col_Name)->setText(C.First);
    d.Renumber();
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(d.Grid_Curves->item(r, TForm_CurveLegends::col_Name)->text().toStdString(), C.Expected[r]) << C.First;
  }
  // With the question declined, the identifiers have to stay as they were.
  answer = false;
  TForm_CurveLegends d(&g, 7, g);
  d.Setup();
  const QString before = d.Grid_Curves->item(2, TForm_CurveLegends::col_Name)->text();
  d.Renumber();
  EXPECT_EQ(d.Grid_Curves->item(2, TForm_CurveLegends::col_Name)->text(), before);
  CurveLegendsConfirm() = saved;
}

TEST_F(CurveLegendsDialog, ApplyWritesOrderTextsAndAxisLegends) {
  // This status locks the legend text, but the colour stays editable, as the flags below show.
  curves[2]->Status = cst_System;  // an original with processed results
  TForm_CurveLegends d(&g, 7, g);
  d.Setup();
  QTableWidget* grid = d.Grid_Curves;
  EXPECT_FALSE(grid->item(2, TForm_CurveLegends::col_Legend)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(grid->item(2, TForm_CurveLegends::col_Colour)->flags() & Qt::ItemIsEditable);
  // The surrounding blanks are expected to be gone after Apply; the axis legend and the caption
  // below are trimmed in the same way.
  grid->item(0, TForm_CurveLegends::col_Legend)->setText("  bass  ");
  grid->item(0, TForm_CurveLegends::col_Colour)->setText("5");
  grid->item(1, TForm_CurveLegends::col_Colour)->setText("x");  // unreadable: kept
  grid->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 3), true);
  // Port moves above tweeter, giving woofer, port, tweeter. Apply numbers the rows from 1, hence
  // the orders 1, 2 and 3 for curves 0, 2 and 1.
  d.MoveRows(-1);
  d.Edit_zLLegend->setText(" Level ");
  d.NEd_GraphCaption->setText(" Box B ");
  // Taken before Apply, to show that the unreadable colour entry leaves the curve's pen number
  // alone.
  const int32_t before = curves[1]->Pen.Number;
  d.Apply();
  EXPECT_EQ(curves[0]->GetLegend(), "bass");
  EXPECT_EQ(curves[0]->Pen.Number, 5);
  EXPECT_EQ(curves[1]->Pen.Number, before);
  EXPECT_EQ(curves[0]->LegendOrder, 1);
  EXPECT_EQ(curves[2]->LegendOrder, 2);
  EXPECT_EQ(curves[1]->LegendOrder, 3);
  TGraphLegendFormatRec f;
  g.GetLegendFormat(2, true, f);
  EXPECT_EQ(f.LegendText, "Level");
  EXPECT_EQ(caption, "Box B");
}

TEST_F(CurveLegendsDialog, AutoFillsTheQuantityName) {
  TForm_CurveLegends d(&g, 1, g);
  d.Setup();
  const int i = d.Combo_xUnits->findData(ut_Degree);
  // findData gives -1 for a unit missing from the list; the test stops here then, as selecting
  // index -1 would only clear the combo box.
  ASSERT_GE(i, 0);
  d.Combo_xUnits->setCurrentIndex(i);
  d.Button_xFillLegend->click();
  EXPECT_FALSE(d.Edit_xLegend->text().isEmpty());
  // The edit still holds the name filled in for degrees, so an empty result proves that the button
  // clears the old text for a unit without a quantity name.
  d.Combo_xUnits->setCurrentIndex(d.Combo_xUnits->findData(ut_SCI));
  d.Button_xFillLegend->click();
  EXPECT_TRUE(d.Edit_xLegend->text().isEmpty());
}
