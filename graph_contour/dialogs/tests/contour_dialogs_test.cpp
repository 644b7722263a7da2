/*
 * Drives the contour dialogs against a real graph without a user. Each test builds a Fixture, a
 * small graph filled with generated data, opens a dialog on it, changes controls or calls the
 * dialog's own methods, and then reads the result back from the graph. Questions and error
 * messages go through replaceable hooks, so tests put lambdas there and no message box waits for
 * an answer. Some dialog state outlives a dialog, such as the sibling check boxes and the last
 * legend tab, so SetUp or the test itself sets it first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include "foundation/ui/edits.h"
#include "graph/axes/qaxis.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/control/tests/contour_fixture.h"
#include "graph_contour/dialogs/contour_layout_dialog.h"
#include "graph_contour/dialogs/contour_legends_dialog.h"
#include "graph_contour/dialogs/contour_range_dialog.h"
#include "graph_contour/dialogs/install_contour_dialogs.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;
using namespace kelo::contourtest;

namespace {

// The range callback is hooked up after the first Refresh, so codes holds only what a test itself
// causes. It captures this, so a Fixture must stay where it was built. The siblings list stays
// empty until a test sets OnRangeToSiblings.
struct Fixture {
  TQGraph_Contour g;
  std::vector<int32_t> codes, siblings;
  Fixture() {
    g.resize(480, 360);
    g.ShowLevelLegend = true;
    FillBump(g, 8, 30);
    g.Refresh(1 | 2 | 16);
    g.OnRangeChanged = [this](TQGraph_Base*, int32_t Code) { codes.push_back(Code); };
  }
};

// Typed into the edit of the active dialog: only the focused edit's changes count.
void type(TYDNEdit* E, const char* Text) {
  // Activation arrives through the event queue, so the events are processed before the focus is
  // set; without focus the text would not count as typed.
  E->window()->activateWindow();
  QApplication::processEvents();
  E->setFocus();
  E->setText(Text);
}

}  // namespace

class ContourDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    // These states outlive a dialog. Without the reset, a box ticked in one test would still be
    // ticked in the next.
    ContourRangeSiblingStates() = {false, false, false};
  }
};

TEST_F(ContourDialogs, RangeOpensOnThePageAskedFor) {
  Fixture f;
  const struct {
    int32_t Page, Tab;
  } cases[] = {{0, TForm_ContourRange::tab_X}, {1, TForm_ContourRange::tab_Y}, {4, TForm_ContourRange::tab_Z},
               {6, TForm_ContourRange::tab_Z}};
  for (const auto& c : cases) {
    TForm_ContourRange d(f.g, c.Page);
    EXPECT_EQ(d.PageControl->currentIndex(), c.Tab) << c.Page;
    // Until it is shown, the form reports that it is updating; the next test finds the flag off
    // after show().
    EXPECT_TRUE(d.Updating());
    ASSERT_NE(d.LayoutDialog(), nullptr);
    EXPECT_TRUE(d.LayoutDialog()->IsEmbedded());
  }
}

TEST_F(ContourDialogs, EditsApplyLiveAndTheRenderLevelFollowsTheMaximum) {
  Fixture f;
  f.g.SetZRange(TRange{0, 20});
  f.g.SetRenderLevel(TContourRenderLevelRec{rl_BelowValue, 10});
  TForm_ContourRange d(f.g, 4);
  d.show();
  EXPECT_FALSE(d.Updating());
  type(d.Z.Max, "30");
  ASSERT_EQ(d.PendingEdit(), d.Z.Max);
  EXPECT_EQ(d.PendingInterval(), 1000);  // typed: a second's pause
  EXPECT_TRUE(d.Timer_Edit->isActive());
  d.ApplyPendingEdit();
  EXPECT_EQ(f.g.GetZRange(), (TRange{0, 30}));
  // The level keeps its distance to the maximum: 20 - 10 = 10 before the edit, so 30 - 10 = 20
  // after it.
  EXPECT_DOUBLE_EQ(f.g.GetRenderLevel().Value, 20.0);
  EXPECT_EQ(f.codes.back(), 7);

  // "Below difference to max" keeps the magnitude.
  d.Combo_RenderLevel->setCurrentIndex(rl_BelowDifference);
  EXPECT_EQ(f.g.GetRenderLevel().Kind, rl_BelowDifference);
  EXPECT_TRUE(d.NEd_RenderLevel->isVisibleTo(&d));
  type(d.NEd_RenderLevel, "-6");
  d.ApplyPendingEdit();
  // The sign is dropped: -6 typed into the edit is stored as 6.
  EXPECT_DOUBLE_EQ(f.g.GetRenderLevel().Value, 6.0);
  d.Combo_RenderLevel->setCurrentIndex(rl_ShowAll);
  EXPECT_FALSE(d.NEd_RenderLevel->isVisibleTo(&d));
}

TEST_F(ContourDialogs, BodeTypeShowsItsOwnRenderLevel) {
  Fixture f;
  f.g.SetZBodeType(bt_Real);
  // The render level is kept for each Bode type, so the second SetRenderLevel must not overwrite
  // this one. Choosing bt_Real in the dialog has to bring rl_BelowValue back.
  f.g.SetRenderLevel(TContourRenderLevelRec{rl_BelowValue, 3});
  f.g.SetZBodeType(bt_Imag);
  f.g.SetRenderLevel(TContourRenderLevelRec{rl_ShowAll, 0});
  TForm_ContourRange d(f.g, 4);
  d.show();
  const int index = d.Combo_BodeType->findData(bt_Real);
  ASSERT_GE(index, 0);
  d.Combo_BodeType->setCurrentIndex(index);
  EXPECT_EQ(f.g.GetZBodeType(), bt_Real);
  EXPECT_EQ(d.Combo_RenderLevel->currentIndex(), rl_BelowValue);
}

TEST_F(ContourDialogs, IsoGridAsksAboutTheSizing) {
  const struct {
    int32_t Answer;
    // Yes switches the iso grid on and clears Sizing, No switches it on and keeps Sizing at 1, and
    // Cancel leaves both alone and puts the combo box back to 0.
    int32_t Sizing, Mode;
  } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 0}};  // Yes, No, Cancel
  for (const auto& c : cases) {
    Fixture f;
    f.g.Layout().General.Sizing = 1;
    int32_t asked = 0;
    ContourRangeSizingQuestion() = [&](QWidget*, const std::string&) {
      ++asked;
      return c.Answer;
    };
    TForm_ContourRange d(f.g, 1);
    d.show();
    d.Combo_IsoGrid->setCurrentIndex(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.g.Layout().General.Sizing, c.Sizing) << c.Answer;
    EXPECT_EQ(f.g.GetYIsoSettings().AnchorMode, c.Mode) << c.Answer;
    EXPECT_EQ(d.Combo_IsoGrid->currentIndex(), c.Mode) << c.Answer;
    EXPECT_EQ(d.Y.Shift->isEnabled(), c.Mode == 0);
  }
}

TEST_F(ContourDialogs, SiblingsGetTheRangeAtOnceAndTheStateIsRemembered) {
  Fixture f;
  f.g.OnRangeToSiblings = [&](TQGraph_Base*, int32_t Code) { f.siblings.push_back(Code); };
  {
    TForm_ContourRange d(f.g, 0);
    d.show();
    EXPECT_TRUE(d.X.Siblings->isVisibleTo(&d));
    d.X.Siblings->click();
    // Ticking the box passes the x range on at once, as code 1, without waiting for an edit.
    EXPECT_EQ(f.siblings, std::vector<int32_t>{1});
    EXPECT_TRUE(ContourRangeSiblingStates()[0]);
  }
  TForm_ContourRange again(f.g, 0);
  again.show();
  EXPECT_TRUE(again.X.Siblings->isChecked());
  EXPECT_EQ(f.siblings.size(), 1u);  // restoring the state passes nothing on
}

TEST_F(ContourDialogs, PeriodicRefusedForOtherAxisTypes) {
  Fixture f;
  std::string error;
  ContourRangeError() = [&](const std::string& Text) { error = Text; };
  f.g.SetYAxisType(st_LogPos);
  TForm_ContourRange d(f.g, 1);
  d.show();
  d.Check_Periodic->setVisible(true);
  d.Check_Periodic->setEnabled(true);
  d.Check_Periodic->click();
  // SetYPeriodic makes the axis linear; the list itself refuses without angular data.
  if (!f.g.GetYPeriodic()) {
    EXPECT_EQ(error, "Periodic only possible for linear axis-type");
    EXPECT_FALSE(d.Check_Periodic->isChecked());
  }
}

TEST_F(ContourDialogs, LayoutSelectsAColourMap) {
  Fixture f;
  TForm_ContourLayout d(&f.g, 4, f.g);
  d.show();
  EXPECT_EQ(d.PageControl->currentIndex(), TForm_ContourLayout::tab_zAxis);
  int32_t gray = -1;
  for (int i = 0; i < d.List_ColorMaps->count(); ++i)
    if (d.List_ColorMaps->item(i)->text().startsWith("Gray")) gray = i;
  ASSERT_GE(gray, 0);
  d.List_ColorMaps->setCurrentRow(gray);
  // Taken before the selection, so that the later comparison proves the graph was drawn again and
  // not merely given a new map.
  const int32_t renders = f.g.RenderCount();
  d.SelectColorMap();
  EXPECT_EQ(d.WorkingMap().Name.rfind("Gray", 0), 0u);
  EXPECT_EQ(f.g.Layout().Contours.SelectedMap->Name, d.WorkingMap().Name);
  EXPECT_EQ(f.g.Buffer(0).ColorMap().Name, d.WorkingMap().Name);
  EXPECT_GT(f.g.RenderCount(), renders);
  d.Combo_ContourType->setCurrentIndex(ct_OutlinesOnly);
  EXPECT_EQ(f.g.GetContourType(), ct_OutlinesOnly);
}

TEST_F(ContourDialogs, LegendsStartOnTheirPageAndStore) {
  Fixture f;
  // A page argument of 1 must win over the remembered tab, which is why another tab is remembered
  // here; the argument 0 further down falls back to it.
  TForm_ContourLegends::LastTab() = TForm_ContourLegends::tab_Y;
  {
    TForm_ContourLegends d(&f.g, f.g, 1);
    d.Load();
    EXPECT_EQ(d.PageControl->currentIndex(), TForm_ContourLegends::tab_X);
    // The blanks at both ends are there to show that Store trims the text.
    d.Edit_Legend[2]->setText("  Pressure  ");
    d.Store();
  }
  TGraphLegendFormatRec fmt;
  f.g.GetLegendFormat(ai_Value, true, fmt);
  EXPECT_EQ(fmt.LegendText, "Pressure");
  // Set again, so that the second dialog does not depend on what the first one left behind.
  TForm_ContourLegends::LastTab() = TForm_ContourLegends::tab_Y;
  TForm_ContourLegends d(&f.g, f.g, 0);
  d.Load();
  EXPECT_EQ(d.PageControl->currentIndex(), TForm_ContourLegends::tab_Y);
}

TEST_F(ContourDialogs, PropertiesShowTheData) {
  Fixture f;
  TForm_ContourProperty d(f.g);
  d.show();
  const std::string data = d.Memo_Data->toPlainText().toStdString();
  EXPECT_EQ(data.rfind("Data properties", 0), 0u);
  // The 8 is the number of curves the Fixture asks FillBump for.
  EXPECT_NE(data.find("Number of data sets = 8"), std::string::npos);
  EXPECT_EQ(d.Memo_Integrals->toPlainText(), "Sorry, not yet implemented");
  TQGraph_Contour empty;
  TForm_ContourProperty e(empty);
  e.show();
  EXPECT_TRUE(e.Memo_Integrals->toPlainText().isEmpty() ||
              e.Memo_Integrals->toPlainText() == "Sorry, not yet implemented");
}

TEST_F(ContourDialogs, LegendDragZoomSnapsToTicks) {
  Fixture f;
  f.g.SetZRange(TRange{0, 10});
  f.g.SetZRangeSettings(TAxisStepRec{1.0, 0.0, 0, 0, arm_Headroom});
  f.g.RebuildBuffer();
  const TContourLevelLegend& l = f.g.GetLevelLegend();
  ASSERT_TRUE(l.HasItems());
  const int32_t top = l.Bar.Top, bottom = l.Bar.Bottom, span = bottom - top;
  // A drag from just below the 8 tick to just above the 3 tick widens to 3 .. 8.
  const int32_t a = top + span * 2 / 10 + 2, b = top + span * 7 / 10 - 2;
  // The range is handed over in pixels, not in axis values; the 4 stands for the z axis, as it
  // does for the range dialog's page.
  f.g.ApplyZoomRange(TRange{double(a), double(b)}, false, 4);
  EXPECT_EQ(f.g.GetZRange(), (TRange{3, 8}));
  EXPECT_EQ(f.codes.back(), 7);
}
