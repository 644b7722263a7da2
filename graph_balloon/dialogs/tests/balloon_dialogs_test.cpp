// The balloon graph's dialogs: range edits and buttons with their change codes,
// the display type, the layout's view flags, colour map and companion range
// dialog, the legends with and without caption events, the scaling record and
// the properties' texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include "foundation/core/utils.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/dialogs/balloon_layout_dialog.h"
#include "graph_balloon/dialogs/balloon_legends_dialog.h"
#include "graph_balloon/dialogs/balloon_range_dialog.h"
#include "graph_balloon/dialogs/balloon_scaling_dialog.h"
#include "graph_balloon/dialogs/install_balloon_dialogs.h"
#include "graph_balloon/qgraph_ballon.h"
#include "platform/qt/tests/qt_test_app.h"

namespace kelo {
namespace {

// A graph with a small test balloon, and the change codes it reports. Members are destroyed in
// reverse order, so the graph goes before the list it was given.
struct Fixture {
  TCurveDataListBallon list;
  TQGraph_Ballon g;
  std::vector<int32_t> codes, siblings;
  Fixture() {
    g.resize(420, 360);
    MakeTestBalloonList(bmt_IcosahedronCentres, list, 1);
    g.SetData(list);
    g.UpdateValues(list, true, 1000.0);
    g.SetDisplayType(bt_LeveldB);
    g.Refresh(rf_BallonRebuildMesh | 16);
    // The handler is attached last, so that codes raised by the set-up above are not recorded and
    // a test sees just its own.
    g.OnRangeChanged = [this](TQGraph_Base*, int32_t Code) { codes.push_back(Code); };
  }
};

// Typed into the edit of the active dialog: only the focused edit's changes count.
void type(TYDNEdit* E, const char* Text) {
  E->window()->activateWindow();
  // Activation of a window arrives as an event. It has to be handled before setFocus, or the edit
  // would not yet have the focus when its text changes.
  QApplication::processEvents();
  E->setFocus();
  E->setText(Text);
}

class BallonDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    InstallBallonGraphDialogs();
    // The state is static and outlives a dialog. A test that clicks the sibling lock would
    // otherwise leave it on for the next test.
    TForm_BallonRange::SiblingsState() = false;
  }
};

TEST_F(BallonDialogs, RangeButtonsAndTypedValuesReportTheirCodes) {
  Fixture f;
  // A fixed start range makes the later changes visible: neither the automatic range nor the typed
  // 120 equals 0 to 100.
  f.g.SetValueRange(TRange{0, 100});
  TForm_BallonRange d(f.g);
  d.show();
  // "&Min": the automatic range, code 8.
  d.Button_zMin->click();
  ASSERT_FALSE(f.codes.empty());
  EXPECT_EQ(f.codes.back(), 8);
  TRange data;
  ASSERT_TRUE(f.g.Data().GetDisplayRange(bt_LeveldB, data));
  // The automatic range may be rounded outwards, so the test asks for a minimum at or below the
  // data's and not for equality.
  EXPECT_LE(f.g.GetReadout().Min, data.Min);

  // A typed maximum applies after a second (or at once on the timer / Return), code 7.
  type(d.NEd_zMax, "120");
  ASSERT_EQ(d.PendingEdit(), d.NEd_zMax);
  EXPECT_EQ(d.PendingInterval(), 1000);
  EXPECT_TRUE(d.Timer_Edit->isActive());
  // Applies the waiting edit directly, which spares the test the wait of 1000 ms.
  d.ApplyPendingEdit();
  EXPECT_DOUBLE_EQ(f.g.GetReadout().Max, 120.0);
  EXPECT_EQ(f.codes.back(), 7);

  // An invalid maximum shows its error and changes nothing.
  type(d.NEd_zMax, "abc");
  d.ApplyPendingEdit();
  // The maximum typed before is still in force, so the rejected text did not reach the graph.
  EXPECT_DOUBLE_EQ(f.g.GetReadout().Max, 120.0);
  EXPECT_FALSE(d.StatusPane_Err->text().isEmpty());

  // Undo goes back to the range before.
  const size_t before = f.codes.size();
  // Counted after the rejected text, so the difference of one below belongs to the undo alone.
  d.Button_zUndo->click();
  EXPECT_NE(f.g.GetReadout().Max, 120.0);
  EXPECT_EQ(f.codes.size(), before + 1);
}

TEST_F(BallonDialogs, RangeSiblingsAndDisplayType) {
  Fixture f;
  // Set before the dialog is built, because the lock's box is expected to be visible as soon as
  // the dialog is shown.
  f.g.OnRangeToSiblings = [&f](TQGraph_Base*, int32_t Code) { f.siblings.push_back(Code); };
  TForm_BallonRange d(f.g);
  d.show();
  EXPECT_TRUE(d.Check_LockSibling_ZAxis->isVisibleTo(&d));
  d.Check_LockSibling_ZAxis->click();
  EXPECT_TRUE(TForm_BallonRange::SiblingsState());
  // Switching the lock on sends one code to the siblings by itself, before a range button is used.
  ASSERT_EQ(f.siblings.size(), 1u);
  d.Button_zFull0->click();
  EXPECT_EQ(f.siblings.back(), 7);

  // An amplitude type keeps the linear value axis linear.
  SelectSingleBodeTypeInCombo(bt_Ampl, d.Combo_zBodeType, true);
  EXPECT_EQ(f.g.GetDisplayType(), bt_Ampl);
  EXPECT_EQ(f.g.GetScaleType(), st_Linear);
  // The combo has to follow the scale that the graph kept, so both are compared.
  EXPECT_EQ(GetSelectedAxisType(d.Combo_zAxisType), st_Linear);
  SelectAxisTypeInCombo(11, d.Combo_zAxisType);
  EXPECT_EQ(f.g.GetScaleType(), 11);
}

TEST_F(BallonDialogs, LayoutSetsViewFlagsStyleAndColourMap) {
  Fixture f;
  TForm_BallonLayout d(&f.g, f.g);
  d.show();
  // Opened on its own, the layout has no companion; the next test covers the layout that a range
  // dialog owns.
  EXPECT_EQ(d.RangeDialog(), nullptr);
  EXPECT_TRUE(d.Check_Mesh[0]->isChecked());
  d.Check_Mesh[1]->click();
  d.Check_Mesh[2]->click();
  // Box 1 adds the bit 2 and box 2 the bit 4, while the contour flag that was set before stays.
  EXPECT_EQ(f.g.GetViewFlags(), bvf_Contour | 2 | 4);
  d.Combo_GridStyle->setCurrentIndex(2);
  EXPECT_EQ(f.g.Layout().General.GridStyle[gk_Balloon], 2);
  d.Check_ShowCoordAxis->click();
  EXPECT_FALSE(f.g.Layout().General.BalloonAxes);
  d.Spinner_ValuesDecimals->setValue(5);
  TGraphLegendFormatRec fmt;
  f.g.GetLegendFormat(ai_Value, true, fmt);
  EXPECT_EQ(fmt.Decimals, 5);

  // Starts at -1 so that a list without such an entry stops at the assertion and does not select
  // row -1.
  int32_t gray = -1;
  for (int i = 0; i < d.Listbox_Colors->count(); ++i)
    if (d.Listbox_Colors->item(i)->text().startsWith("Gray")) gray = i;
  ASSERT_GE(gray, 0);
  d.Listbox_Colors->setCurrentRow(gray);
  d.SelectColorMap();
  // rfind with start position 0 can match at the beginning alone, so a result of 0 means that the
  // name starts with "Gray".
  EXPECT_EQ(d.WorkingMap().Name.rfind("Gray", 0), 0u);
  EXPECT_EQ(f.g.Layout().Contours.SelectedMap->Name, d.WorkingMap().Name);
}

TEST_F(BallonDialogs, LayoutInsideTheRangeDialogBringsThatDialogForward) {
  Fixture f;
  TForm_BallonRange d(f.g);
  d.show();
  TForm_BallonLayout* layout = d.LayoutDialog();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->RangeDialog(), &d);
  d.Button_Layout->click();
  EXPECT_TRUE(layout->isVisible());
  // Counted after the layout is open, since topLevelWidgets also lists that window. A second range
  // dialog would make the number grow.
  const int before = int(QApplication::topLevelWidgets().size());
  layout->Button_Range->click();  // no second range dialog
  EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);
  EXPECT_TRUE(d.isVisible());
}

TEST_F(BallonDialogs, LegendsWithAndWithoutCaptionEvents) {
  Fixture f;
  {
    // This first dialog sits in its own scope, so it is gone before the caption events are
    // attached and the second one is built.
    TForm_BallonLegends d(&f.g, 5, f.g);
    d.Fill();
    EXPECT_FALSE(d.PageControl->isTabVisible(TForm_BallonLegends::tab_Graph));
    EXPECT_EQ(d.PageControl->currentIndex(), TForm_BallonLegends::tab_Values);
    EXPECT_TRUE(d.Label_dBNote->isVisibleTo(&d));
    // The surrounding blanks check that Apply trims the text before it reaches the legend.
    d.Edit_Legend[1]->setText("  Sound pressure  ");
    d.Apply();
  }
  TGraphLegendFormatRec fmt;
  f.g.GetLegendFormat(ai_Value, true, fmt);
  EXPECT_EQ(fmt.LegendText, "Sound pressure");

  // Both events work on this one string, so the dialog's reading and writing can be checked
  // without a document window.
  std::string caption = "Balloon A";
  f.g.OnGetCaption = [&caption](TQGraph_Base*, std::string& Text) { Text = caption; };
  f.g.OnSetCaption = [&caption](TQGraph_Base*, const std::string& Text) { caption = Text; };
  TForm_BallonLegends d(&f.g, 0, f.g);
  // The last page is static and may hold what the dialog above left, so the test sets it before
  // Fill.
  TForm_BallonLegends::LastPage() = TForm_BallonLegends::tab_Graph;
  d.Fill();
  EXPECT_TRUE(d.PageControl->isTabVisible(TForm_BallonLegends::tab_Graph));
  EXPECT_EQ(d.Edit_Caption->text(), "Balloon A");
  d.Edit_Caption->setText(" Balloon B ");
  d.Apply();
  EXPECT_EQ(caption, "Balloon B");
}

TEST_F(BallonDialogs, ScalingAppliesAndReplacesANonPositiveReference) {
  Fixture f;
  {
    TForm_BallonScaling d(f.g);
    EXPECT_TRUE(d.Button_Apply->isEnabled());
    // Zero cannot serve as a reference for a level, so Apply is expected to store 1 in its place
    // while the gain of 6 dB goes in unchanged.
    d.Edits[sf_LevelRef]->setText("0");
    d.Edits[sf_DBLevel]->setText("6");
    ASSERT_TRUE(d.Apply());
    EXPECT_DOUBLE_EQ(f.g.Data().GetScaling().LevelRef, 1.0);
    EXPECT_DOUBLE_EQ(f.g.Data().GetScaling().Amplification.GainDB, 6.0);
    EXPECT_TRUE(d.Label_AmplTot->text().startsWith("Total amplification = "));
  }
  // The next opening shows the stored reference.
  TForm_BallonScaling d(f.g);
  double ref = 0;
  ASSERT_TRUE(d.Edits[sf_LevelRef]->TryGetValue(ref, true));
  EXPECT_DOUBLE_EQ(ref, 1.0);
  // An invalid value stops "Apply" on its page.
  d.Edits[sf_PhaseX]->setText("x");
  // The edit with the bad text lies on the "Phase" page, so the failed Apply must also turn to
  // that page.
  EXPECT_FALSE(d.Apply());
  EXPECT_EQ(d.PageControl->tabText(d.PageControl->currentIndex()), "Phase");

  // The level type takes effect at once; type 6 gives its own hint.
  SelectLevelTypeInCombo(6, d.Combo_LevelType);
  // Qt emits activated when a user picks an entry and not when code sets the index, so the test
  // sends the signal itself.
  emit d.Combo_LevelType->activated(d.Combo_LevelType->currentIndex());
  // Apply is not called again here: the type is stored although the last Apply failed on the phase
  // value.
  EXPECT_EQ(f.g.Data().GetScaling().LevelType, 6);
  // The hint's numbers are rounded: 10^(6/20) is 1.995 and 10^(12/20) is 3.98.
  EXPECT_EQ(d.Label_HintAmpl->text(), "Ampl = Factor*10^(dB_impedance/20), 0dB=1, 6dB=2, 12dB=4");
}

TEST_F(BallonDialogs, PropertiesDescribeTheBalloon) {
  Fixture f;
  const TBallonPropertyTexts t = BallonPropertyTexts(f.g);
  // An icosahedron has 12 corners and 20 faces. With a point at each face centre that gives 12 +
  // 20 = 32 directions, and each face falls into three triangles, 20 * 3 = 60.
  EXPECT_NE(t.Data.find("Directions = 32"), std::string::npos);
  EXPECT_NE(t.Data.find("Triangles = 60"), std::string::npos);
  EXPECT_NE(t.Integrals.find("Area of the mesh"), std::string::npos);
  EXPECT_NE(t.History.find("Process history"), std::string::npos);
}

}  // namespace
}  // namespace kelo
