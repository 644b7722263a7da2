/*
 * Checks that curve numbers turn into one of twelve colour entries the same way in the plain
 * function, the combo box, the grid's cell editor and the colour dialog, and that the dialogs hand
 * the choice back. The first two tests drive the widgets directly from tables of cases. The third
 * opens the real modal dialog, so each answer is queued before the call that blocks. The last one
 * sets up the paste dialog for one curve and then for several.
 */
#include "graph_curves/colours/colour_select.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "curvedata/model/graph_curve.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/clipboard/paste_dialog.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class CurveColours : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

// Runs Action on the modal dialog as soon as it is shown.
void OnModal(std::function<void(QDialog&)> Action) {
  // The zero timer fires only once an event loop runs, here the dialog's own, so this has to be
  // called before the dialog opens. Action is copied because this function returns first; without
  // an active modal dialog it is dropped.
  QTimer::singleShot(0, [Action] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) Action(*d);
  });
}

}  // namespace

TEST_F(CurveColours, NumbersSelectTheirEntry) {
  TQGraph_Curves graph;
  TLegendColorList combo(nullptr, graph);
  TForm_GraphSelColor dialog(nullptr, graph);
  struct Case {
    int32_t number, index;
  };
  // Numbers from 12 up wrap by remainder, negative ones all give 0. 2147483647 is 12 * 178956970 +
  // 7, hence 7.
  const Case cases[] = {{0, 0}, {5, 5}, {11, 11}, {12, 0}, {13, 1}, {-1, 0}, {-13, 0}, {2147483647, 7}};
  for (const Case& k : cases) {
    EXPECT_EQ(ColourIndexOf(k.number), k.index) << k.number;
    combo.SetColorNumber(k.number);
    EXPECT_EQ(combo.GetColorNumber(), k.index) << k.number;
    dialog.Setup(k.number, false);
    EXPECT_EQ(dialog.GetColorNumber(), k.index) << k.number;
  }
  EXPECT_EQ(combo.count(), 12);
}

TEST_F(CurveColours, GridCellHoldsTheDecimalNumber) {
  TQGraph_Curves graph;
  QTableWidget grid(1, 1);
  auto* link = new TLegendColorListLink(&grid, graph);
  grid.setItemDelegate(link);
  struct Case {
    const char* cell;
    const char* after;
  };
  // Text that is empty or no number counts as 0, and the cell gets the wrapped entry back, not
  // what it held: "13" becomes "1".
  const Case cases[] = {{"13", "1"}, {"4", "4"}, {"", "0"}, {"x", "0"}, {"-2", "0"}};
  for (const Case& k : cases) {
    grid.setItem(0, 0, new QTableWidgetItem(k.cell));
    const QModelIndex at = grid.model()->index(0, 0);
    // The viewport is the editor's parent, but the pointer deletes it at the end of each pass,
    // before the grid goes.
    std::unique_ptr<QWidget> editor(link->createEditor(grid.viewport(), QStyleOptionViewItem(), at));
    auto* combo = dynamic_cast<TLegendColorList*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->DropDownWidth(), 150);
    link->setEditorData(combo, at);
    link->setModelData(combo, grid.model(), at);
    EXPECT_EQ(grid.item(0, 0)->text().toStdString(), k.after) << k.cell;
  }
}

TEST_F(CurveColours, DialogSetsTheCurveAndTheLayoutsSymbols) {
  TQGraph_Curves graph;
  TQGListbox list(&graph);
  TCurveDataGraph* c = graph.NewCurveZL(2, false, "c", false);
  c->AddPoint(1.0, 1.0, 0.0);
  c->AddPoint(2.0, 1.0, 0.0);
  c->SetNumber(13);
  graph.Refresh(0);
  list.SetItemIndex(0);
  graph.Layout().Curves.ShowSymbols = true;
  // The installed dialogs are shared by the whole process, so they are put back at the end for
  // other tests.
  const TCurvesGraphDialogs saved = CurvesGraphDialogs();
  InstallCurveColourDialog();

  // Confirmed untouched: the number maps into 0..11.
  bool symbolsShown = false;
  OnModal([&](QDialog& d) {
    auto& form = static_cast<TForm_GraphSelColor&>(d);
    symbolsShown = form.ColourList()->ShowSymbols();
    d.accept();
  });
  graph.ShowCurveColorsDialog();
  EXPECT_TRUE(symbolsShown);
  EXPECT_EQ(c->Pen.Number, 1);

  // Unticking the symbols switches them off for the whole graph.
  OnModal([&](QDialog& d) {
    auto& form = static_cast<TForm_GraphSelColor&>(d);
    form.SymbolsBox()->setChecked(false);
    // Read before accepting, this shows that the list follows the tick box at once.
    symbolsShown = form.ColourList()->ShowSymbols();
    form.ColourList()->SelectIndex(9);
    d.accept();
  });
  graph.ShowCurveColorsDialog();
  EXPECT_FALSE(symbolsShown);
  EXPECT_FALSE(graph.Layout().Curves.ShowSymbols);
  EXPECT_EQ(c->Pen.Number, 9);

  // Cancelled: nothing changes.
  OnModal([&](QDialog& d) {
    static_cast<TForm_GraphSelColor&>(d).ColourList()->SelectIndex(3);
    d.reject();
  });
  graph.ShowCurveColorsDialog();
  EXPECT_EQ(c->Pen.Number, 9);
  CurvesGraphDialogs() = saved;
}

TEST_F(CurveColours, PasteDialogOffersColoursForOneCurveOnly) {
  TQGraph_Curves graph;
  // Numbers 0, 1 and 3 are taken, which leaves 2 as the lowest free one.
  for (int32_t n : {0, 1, 3}) graph.NewCurveZL(2, false, "c", false)->SetNumber(n);
  TForm_PasteCurves dialog(&graph);
  dialog.Setup(graph, 1, 1);
  EXPECT_TRUE(dialog.ColourList()->isEnabled());
  EXPECT_EQ(dialog.GetColorNumber(), 2) << "the graph's first free colour";
  EXPECT_EQ(dialog.GetSide(), 1);
  dialog.ColourList()->SelectIndex(5);
  EXPECT_EQ(dialog.GetColorNumber(), 5);
  dialog.grab().save(QDir::temp().filePath("kelo_paste_curves_one.png"));

  dialog.Setup(graph, 3, 0);
  EXPECT_FALSE(dialog.ColourList()->isEnabled());
  // With three curves no single colour applies, so -1 stands for no choice, even though 5 was
  // picked before.
  EXPECT_EQ(dialog.GetColorNumber(), -1);
  EXPECT_EQ(dialog.GetSide(), 0);
  dialog.RightAxisButton()->setChecked(true);
  EXPECT_EQ(dialog.GetSide(), 1);
  dialog.grab().save(QDir::temp().filePath("kelo_paste_curves_many.png"));

  TForm_GraphSelColor colours(nullptr, graph);
  colours.Setup(4, true);
  colours.grab().save(QDir::temp().filePath("kelo_curve_colors.png"));
}
