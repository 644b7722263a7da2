/*
 * Operates the layout dialog on a bare graph and checks that changes reach the graph's layout
 * while the dialog is open. Combo boxes, check boxes and radio buttons take effect at once,
 * whereas a typed aspect ratio waits for a timer or the return key. Other tests follow how one
 * choice limits the others, for example the graph type the grid styles and the outline the bar
 * types. The message hook, the modal runner, the clipboard writer and the style manager are global
 * and are put back at the end of the test that sets them.
 */
#include "graph_curves/dialogs/curves_layout_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>

#include "curvedata/model/graph_curve.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/style_manager.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The application comes before the graph member.
struct AppFirst {
  AppFirst() {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

// Base classes are built before members, so AppFirst has created the application by the time g is
// constructed.
class CurvesLayoutDialog : public ::testing::Test, AppFirst {
 protected:
  void SetUp() override {
    g.resize(480, 320);
    // Counts the change reports of the graph, which lets a test see that an edit was announced and
    // not just stored.
    g.OnChange = [this](TQGraph_Base*) { ++changes; };
  }
  TQGraph_Curves g;
  int changes = 0;
};

// Goes through click() because that emits the clicked signal as a user's press would, whereas
// setChecked() does not. The Id must exist in the group, since an unknown one yields a null
// button.
void click(QButtonGroup* Group, int Id) { Group->button(Id)->click(); }

}  // namespace

TEST_F(CurvesLayoutDialog, PagesByCodeAndLastUsed) {
  // The last page is static, so it gets a known value first. Code 6 is expected to open on it even
  // after the dialogs for the other codes.
  TForm_CurvesLayout::LastPage() = TForm_CurvesLayout::tab_Misc;
  struct Case {
    int32_t Code, Tab;
  } Cases[] = {{0, TForm_CurvesLayout::tab_xAxis}, {2, TForm_CurvesLayout::tab_zLAxis},
               {3, TForm_CurvesLayout::tab_zRAxis}, {6, TForm_CurvesLayout::tab_Misc}};
  for (const auto& C : Cases) {
    TForm_CurvesLayout d(&g, C.Code, g);
    EXPECT_EQ(d.PageControl->currentIndex(), C.Tab) << C.Code;
  }
  TForm_CurvesLayout d(&g, 6, g);
  d.PageControl->setCurrentIndex(TForm_CurvesLayout::tab_Curves);
  // Changing the page stores it immediately, while the dialog is still open.
  EXPECT_EQ(TForm_CurvesLayout::LastPage(), TForm_CurvesLayout::tab_Curves);
  // Pictures are written just when the variable names a folder, and nothing in the test depends on
  // them.
  if (const char* dir = std::getenv("KELO_DIALOG_PICTURES")) {
    d.show();
    d.grab().save(QString(dir) + "/layout_curves.png");
    d.PageControl->setCurrentIndex(TForm_CurvesLayout::tab_Grid);
    d.grab().save(QString(dir) + "/layout_grid.png");
  }
}

TEST_F(CurvesLayoutDialog, PolarGraphOffersTwoGridStylesAndNoSizing) {
  g.SetGraphKind(gk_Polar);
  TForm_CurvesLayout d(&g, 6, g);
  EXPECT_EQ(d.Combo_GridStyle->count(), 2);
  EXPECT_FALSE(d.Radio_Sizing->button(0)->isEnabled());
  EXPECT_FALSE(d.NEd_AspectRatio->isEnabled());
  // Outline 2 is the one with bars, yet the box for them stays disabled in a polar graph. The
  // choice is kept, so the switch to Cartesian below enables the box.
  d.Combo_Outline->setCurrentIndex(2);
  EXPECT_FALSE(d.Check_BarFromBottom->isEnabled());
  // Back to Cartesian from the dialog: four styles, sizing on.
  click(d.Radio_GraphType, 0);
  EXPECT_FALSE(g.IsPolar());
  EXPECT_EQ(d.Combo_GridStyle->count(), 4);
  EXPECT_TRUE(d.Radio_Sizing->button(1)->isEnabled());
  EXPECT_TRUE(d.Check_BarFromBottom->isEnabled());
}

// Follows a typed ratio through its two ways into the layout. The tests call the handlers directly
// instead of waiting for the timer.
TEST_F(CurvesLayoutDialog, AspectRatioTypedAppliesAfterPauseOrReturn) {
  TForm_CurvesLayout d(&g, 6, g);
  d.show();
  // Sizing 0 has no use for a ratio and disables the field; 1 enables it again.
  click(d.Radio_Sizing, 0);
  EXPECT_EQ(g.Layout().General.Sizing, 0);
  EXPECT_FALSE(d.NEd_AspectRatio->isEnabled());
  click(d.Radio_Sizing, 1);
  EXPECT_EQ(g.Layout().General.Sizing, 1);
  ASSERT_TRUE(d.NEd_AspectRatio->isEnabled());
  const double before = g.Layout().General.AspectRatio;
  d.NEd_AspectRatio->setText("0.05");
  // Typing merely starts the one-second wait, which spares the graph a redraw for each character.
  EXPECT_TRUE(d.Timer_Edit->isActive());
  EXPECT_EQ(d.Timer_Edit->interval(), 1000);
  d.ApplyPendingEdit();
  // 0.05 is refused, so the old ratio stays and the error label has text.
  EXPECT_EQ(g.Layout().General.AspectRatio, before);  // below the limit
  EXPECT_FALSE(d.Label_Err->text().isEmpty());
  d.NEd_AspectRatio->setText("2");
  d.NEd_AspectRatio->AA_OnReturnPressed(d.NEd_AspectRatio);
  EXPECT_EQ(g.Layout().General.AspectRatio, 2.0);
  // Return applies the 2 at once and also stops the timer, so the same edit is not applied a
  // second time.
  EXPECT_FALSE(d.Timer_Edit->isActive());
}

TEST_F(CurvesLayoutDialog, OutlineOffersItsTypes) {
  TForm_CurvesLayout d(&g, 6, g);
  // Lists how many types belong to an outline: two for 2, three for 1, and none for 0 and 3, where
  // the box is disabled as well.
  struct Case {
    int Outline, Count;
    bool Enabled;
  } Cases[] = {{2, 2, true}, {1, 3, true}, {0, 0, false}, {3, 0, false}};
  for (const auto& C : Cases) {
    d.Combo_Outline->setCurrentIndex(C.Outline);
    EXPECT_EQ(g.Layout().Curves.Outline, C.Outline);
    EXPECT_EQ(d.Combo_BarSpikeType->count(), C.Count) << C.Outline;
    EXPECT_EQ(d.Combo_BarSpikeType->isEnabled(), C.Enabled) << C.Outline;
  }
  // The loop ended on outline 3 with an empty type list, so an outline that has types must be
  // chosen before an entry can be.
  d.Combo_Outline->setCurrentIndex(2);
  d.Combo_BarSpikeType->setCurrentIndex(1);
  EXPECT_EQ(g.Layout().Curves.BarType, 1);
  EXPECT_EQ(d.Combo_BarSpikeType->itemText(1), "Outlined");
}

TEST_F(CurvesLayoutDialog, LiveEditsReachTheStyle) {
  TForm_CurvesLayout d(&g, 6, g);
  const int before = changes;
  d.Combo_UnitBrackets->setCurrentIndex(3);
  d.Check_DrawDimmed->setChecked(true);
  click(d.Radio_Symbols, 1);
  click(d.Radio_HeaderAlign, 1);
  // Looks the entry up by its data, because the position in the list need not equal the style
  // number.
  d.Combo_GridStyle->setCurrentIndex(d.Combo_GridStyle->findData(3));
  EXPECT_EQ(g.Layout().General.UnitBrackets, 3);
  EXPECT_TRUE(g.Layout().Curves.DimUnselected);
  EXPECT_TRUE(g.Layout().Curves.ShowSymbols);
  EXPECT_EQ(g.Layout().General.HeaderAlignment, 1);
  EXPECT_EQ(g.Layout().General.GridStyle[0], 3);
  // Five edits must give at least five reports. More are allowed, as one edit may announce itself
  // more than once.
  EXPECT_GE(changes, before + 5);
  d.Spinner_zLDecimals->setValue(5);
  TGraphLegendFormatRec f;
  g.GetLegendFormat(2, true, f);
  EXPECT_EQ(f.Decimals, 5);
  d.Check_ShowMarkers->setChecked(false);
  // The box says "show" while the graph stores "hide", so the value is inverted on the way.
  EXPECT_TRUE(g.HideMarkers);
}

TEST_F(CurvesLayoutDialog, RightOrdinateNoteOncePerDialog) {
  std::vector<std::string> notes;
  auto saved = CurvesLayoutInfoMessage();
  // Collects the notes in place of a message box, which would hold up the test.
  CurvesLayoutInfoMessage() = [&](const std::string& T) { notes.push_back(T); };
  TForm_CurvesLayout d(&g, 3, g);
  click(d.Radio_RightOrdi, 2);
  // This graph has no curves, so both choices would call for the note, but the dialog gives it
  // just once. The chosen mode is stored each time.
  click(d.Radio_RightOrdi, 3);
  EXPECT_EQ(g.Layout().General.RightOrdinateMode, 3);  // stored anyway
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "The effect is only visible if there are curves assigned to the right ordinate");
  CurvesLayoutInfoMessage() = saved;
}

TEST_F(CurvesLayoutDialog, StylesButtonAssignsAndClosesForTheStyleManager) {
  {
    TForm_CurvesLayout d(&g, 6, g);
    EXPECT_TRUE(d.Button_Styles->isHidden());  // no style manager
  }
  // The manager is global: its existence makes the styles button appear, and it has to be freed at
  // the end so that other tests start without it.
  TStyleManager& m = CreateStyleManager();
  m.SetDefaults();
  auto wide = std::make_unique<TGraphStyle_Layout>("Wide");
  wide->Reset();
  // Set after Reset so that the default width does not replace it. The 4 later proves that the
  // style's values were copied and not just its name.
  wide->Curves.LineWidth = 4;
  m.AddStyle(std::move(wide));
  // An empty writer keeps the test from changing the system clipboard.
  SetStyleClipboardWriter([](const TGraphStyle_Base&) {});
  for (bool openManager : {false, true}) {
    TForm_CurvesLayout d(&g, 6, g);
    d.show();
    EXPECT_FALSE(d.Button_Styles->isHidden());
    // Runs in place of the modal loop and plays the user's part. The cast to a reference throws if
    // a dialog of another type arrives.
    SetModalRunner([&](QDialog& Dlg) {
      auto& a = dynamic_cast<TFormStyleAssign_Layout&>(Dlg);
      a.Listbox_Styles->setCurrentRow(1);
      a.AssignSelected();
      if (openManager) a.CopyAndClose();
      return int(QDialog::Accepted);
    });
    d.Button_Styles->click();
    EXPECT_EQ(g.Layout().Name, "Wide");
    EXPECT_EQ(g.Layout().Curves.LineWidth, 4);
    EXPECT_EQ(d.Label_Style->text().toStdString(), "Style: Wide");
    // The layout dialog closes only in the round in which the style manager was asked for.
    EXPECT_EQ(d.isVisible(), !openManager);
  }
  SetModalRunner(nullptr);
  SetStyleClipboardWriter(nullptr);
  FreeStyleManager();
}
