// The pages of the graph layout style editor: what each shows of a style,
// what it stores back, and what it refuses.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include "foundation/core/layout.h"
#include "foundation/files/paths.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/axes/qaxis.h"
#include "graph/dialogs/editor_style_controls.h"
#include "style_editors/colours/owner_draw_list.h"
#include "graph/style/graph_style_layout.h"
#include "style_editors/colours/colour_subforms.h"
#include "style_editors/layout/layout_host.h"
#include "style_editors/layoutpages/page_contours.h"
#include "style_editors/layoutpages/page_curves.h"
#include "style_editors/layoutpages/page_fonts.h"
#include "style_editors/layoutpages/page_legends.h"
#include "style_editors/layoutpages/page_ranges.h"
#include "style_editors/layoutpages/page_sizes.h"
#include "style_editors/testgraph/test_graph.h"

using namespace kelo;

namespace {

// Every test starts from a fresh style named "Plot" with millimetres as the current layout unit.
// That unit is a setting outside the fixture, so SetUp remembers it in FUnit and TearDown puts it
// back; without this, the spacing test that switches to inches would affect the tests after it.
class LayoutPages : public kelo::testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    FUnit = CurrentLayoutUnit();
    SetCurrentLayoutUnit(lu_Millimeter);
    Style = std::make_unique<TGraphStyle_Layout>("Plot");
  }
  void TearDown() override {
    SetCurrentLayoutUnit(FUnit);
    ControlsTest::TearDown();
  }
  // Makes a page and loads it from Style without an ancestor. The page gets a plain pointer, and
  // Style stays owned by the fixture, which outlives the page held by the test body.
  template <class TPage>
  std::unique_ptr<TPage> load() {
    auto page = std::make_unique<TPage>();
    page->LoadPage(Style.get(), nullptr);
    return page;
  }
  // Finds the entry by the number in its item data, not by its row. A number that is not offered
  // gives -1, which leaves the combo with no selection. Setting the index does not emit
  // activated(), so a test that needs the page to react emits it itself.
  static void select(QComboBox* C, int32_t Number) { C->setCurrentIndex(C->findData(Number)); }
  std::unique_ptr<TGraphStyle_Layout> Style;
  int32_t FUnit = lu_Millimeter;
};

// ---------------------------------------------------------------- Size & Grid, Spacing

TEST_F(LayoutPages, AspectRatioCountsOnlyWhileItIsUsed) {
  Style->General.AspectRatio = 0.75;
  auto page = load<TForm_Style_LayoutGridSizing>();
  EXPECT_TRUE(page->NEd_AspectRatio->isEnabled());
  // 20 is refused only while the edit is enabled. Once another sizing is chosen, the same text no
  // longer makes the page invalid.
  page->NEd_AspectRatio->setText("20");
  EXPECT_FALSE(page->ValidatePage());
  // click() goes the way a user's click does, so the page's handlers run and disable the ratio
  // edit.
  page->Radio_Sizing->button(0)->click();
  EXPECT_FALSE(page->NEd_AspectRatio->isEnabled());
  EXPECT_TRUE(page->ValidatePage());
  page->Combo_GridStyle_Polar->setCurrentIndex(1);
  page->StorePage(*Style);
  EXPECT_EQ(Style->General.Sizing, 0);
  // The unused 20 in the edit is not stored; the style keeps the 0.75 it was loaded with.
  EXPECT_DOUBLE_EQ(Style->General.AspectRatio, 0.75);
  EXPECT_EQ(Style->General.GridStyle[1], 1);
}

TEST_F(LayoutPages, SpacingShowsAndStoresTheCurrentUnit) {
  Style->Spacing.Unit = lu_Millimeter;
  // The style holds millimetres while the current unit is the inch, so loading must convert: 25.4
  // mm is shown as 1.0.
  Style->Spacing.LeftSpace = 25.4;
  Style->Spacing.Spacer = 12.7;
  SetCurrentLayoutUnit(lu_Inch);
  auto page = load<TForm_Style_LayoutSpacing>();
  EXPECT_DOUBLE_EQ(page->NEd_LeftSpace->GetValueOrZero(), 1.0);
  EXPECT_EQ(page->Label_Units[0]->text(), "Inch");
  // The spin step is chosen for the unit too: one tenth when working in inches.
  EXPECT_DOUBLE_EQ(page->NEd_Spacer->AA_SpinLinStep(), 0.1);
  page->NEd_Spacer->setText("");
  page->StorePage(*Style);
  // The values are stored as shown, together with their unit. LeftSpace is now 1.0 and means
  // something only next to lu_Inch.
  EXPECT_EQ(Style->Spacing.Unit, lu_Inch);
  EXPECT_DOUBLE_EQ(Style->Spacing.LeftSpace, 1.0);
  EXPECT_DOUBLE_EQ(Style->Spacing.Spacer, 0.0);  // blank: automatic
  // The text is a readable number, so it is the range check that refuses it.
  page->NEd_RightSpace->setText("1e6");
  EXPECT_FALSE(page->ValidatePage());
}

// ---------------------------------------------------------------- Axis legends

TEST_F(LayoutPages, LegendsAreTrimmedAndAutoNamesTheQuantity) {
  auto page = load<TForm_Style_LayoutLegends>();
  TForm_Style_LayoutLegends::TAxisControls& x = page->Axes[0];
  // The outer blanks are there to be removed: the style must receive "Frequency" alone.
  x.Edit_Legend->setText("  Frequency  ");
  SelectUnitTypeInCombo(x.Combo_Units, ut_SCI);
  page->Axes[8].Button_FillLegend->click();  // contour z in plain numbers: no quantity
  EXPECT_TRUE(page->Axes[8].Edit_Legend->text().isEmpty());
  // The spin box limits the value itself: 99 becomes 15 at once, so storing never sees the larger
  // number.
  page->Axes[1].Spinner_Deci->setValue(99);
  EXPECT_EQ(page->Axes[1].Spinner_Deci->value(), 15);
  page->Check_EnforceLegends->setChecked(true);
  page->StorePage(*Style);
  EXPECT_EQ(Style->Legends.Cartesian.X.LegendText, "Frequency");
  // Axes[1] of the page is the left z axis of the Cartesian graph, as Axes[0] is its x axis. The
  // page's order of axes must keep matching these style fields.
  EXPECT_EQ(Style->Legends.Cartesian.ZLeft.Decimals, 15);
  EXPECT_TRUE(Style->Legends.EnforceLegends);
}

// ---------------------------------------------------------------- Default ranges

TEST_F(LayoutPages, StepControlsFollowTheScaleType) {
  auto page = load<TForm_Style_LayoutDefRange>();
  TForm_Style_LayoutDefRange::TAxisControls& x = page->Axes[0];
  // One scale type, the single step control it must leave showing, and the label text that goes
  // with it.
  struct Case {
    int32_t Type;
    QWidget* Shown;
    const char* Label;
  };
  for (const Case& c : {Case{st_LogConstRatioPos, x.NEd_StepRatio, "Step ratio"},
                        Case{st_LogIsoBandsPos, x.Combo_StepOct, "Iso band"}, Case{st_LogPos, x.Combo_StepLog, "Log step"},
                        Case{st_Linear, x.NEd_StepLin, "Lin step"}}) {
    select(x.Combo_AxisType, c.Type);
    // activated() is emitted by Qt only for a user's choice, so the test sends it by hand to make
    // the page swap its step controls.
    x.Combo_AxisType->activated(x.Combo_AxisType->currentIndex());
    // isHidden() is used since the page itself is never shown: isVisible() would be false for all
    // four controls. The casts give the list one element type.
    for (QWidget* w : {static_cast<QWidget*>(x.NEd_StepLin), static_cast<QWidget*>(x.Combo_StepLog),
                       static_cast<QWidget*>(x.Combo_StepOct), static_cast<QWidget*>(x.NEd_StepRatio)})
      EXPECT_EQ(!w->isHidden(), w == c.Shown) << c.Label;
    EXPECT_EQ(x.Label_Step->text().toStdString(), c.Label);
    // With rounding "Auto" the step is neither used nor checked.
    EXPECT_FALSE(c.Shown->isEnabled());
  }
}

TEST_F(LayoutPages, DefaultRangesStoreScaleTypesThatSuitTheRange) {
  // An amplitude axis with a negative logarithmic scale: the page does not touch this axis later
  // in the test, yet storing must turn the scale into st_LogPos.
  Style->DefRanges.CartesianZLeft.BodeType = bt_Ampl;
  Style->DefRanges.CartesianZLeft.AxisType = st_LogNeg;
  Style->DefRanges.CartesianZRight.BodeType = bt_Phase;
  Style->DefRanges.PolarZLeft.AxisType = st_LogIsoBandsPos;  // not offered on a value axis
  auto page = load<TForm_Style_LayoutDefRange>();
  EXPECT_EQ(GetSelectedAxisType(page->Axes[3].Combo_AxisType), st_Linear);
  TForm_Style_LayoutDefRange::TAxisControls& right = page->Axes[2];
  // A positive logarithmic scale is picked for a range from -100 to -1. Both ends are negative, so
  // the stored type becomes st_LogNeg while the range stays as typed.
  select(right.Combo_AxisType, st_LogPos);
  right.NEd_Min->setText("-100");
  right.NEd_Max->setText("-1");
  // Only one end of the x range is given. That passes validation, but the 20000 is not stored:
  // RangeMax stays 0.
  page->Axes[0].NEd_Min->setText("");
  page->Axes[0].NEd_Max->setText("20000");
  ASSERT_TRUE(page->ValidatePage());
  page->StorePage(*Style);
  EXPECT_EQ(Style->DefRanges.CartesianZLeft.AxisType, st_LogPos);
  EXPECT_EQ(Style->DefRanges.CartesianZRight.AxisType, st_LogNeg);
  EXPECT_DOUBLE_EQ(Style->DefRanges.CartesianZRight.RangeMin, -100);
  EXPECT_EQ(Style->DefRanges.PolarZLeft.AxisType, st_Linear);
  EXPECT_DOUBLE_EQ(Style->DefRanges.CartesianX.RangeMax, 0.0);

  // A logarithmic range through zero is refused on its axis.
  right.NEd_Min->setText("-1");
  // From -1 to 5 the range crosses zero, where no logarithm exists. The result 2 is the index in
  // Axes of the right z axis.
  right.NEd_Max->setText("5");
  EXPECT_EQ(page->FirstInvalidAxis(), 2);
}

TEST_F(LayoutPages, IsoGridShowsTheRatioOfTheScaleCombination) {
  // The z axis is logarithmic and the x axis keeps the style's default scale. The label therefore
  // speaks of decades for z but of a range for x, and another pair of scales may need another
  // edit.
  Style->DefRanges.CartesianZLeft.AxisType = st_LogPos;
  Style->DefRanges.CartesianZLeftIso.AnchorMode = 3;
  auto page = load<TForm_Style_LayoutDefRange>();
  TForm_Style_LayoutDefRange::TAxisControls& zl = page->Axes[1];
  // Exactly one of the four ratio edits may show, here the third.
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(!zl.NEd_Iso[k]->isHidden(), k == 2) << k;
  EXPECT_EQ(zl.Label_IsoParameter->text(), "z-Decades/x-Range");
  // Mode 0 has no parameter, so all four edits and their label must go.
  zl.Combo_IsoMode->setCurrentIndex(0);
  zl.Combo_IsoMode->activated(0);
  for (TYDNEdit* e : zl.NEd_Iso) EXPECT_TRUE(e->isHidden());
  EXPECT_TRUE(zl.Label_IsoParameter->isHidden());
}

// ---------------------------------------------------------------- Curves

TEST_F(LayoutPages, SpikeAndBarTypesStayApart) {
  // One combo serves two style fields: with Outline 1 it lists spike types, with Outline 2 bar
  // types. Entry 2 of the spikes is "Arrow" and entry 1 of the bars is "Outlined", so mixing up
  // the fields would show the wrong text.
  Style->Curves.Outline = 1;
  Style->Curves.SpikeType = 2;
  Style->Curves.BarType = 1;
  Style->Curves.BarsFromBottom = true;
  auto page = load<TForm_Style_LayoutCurve>();
  EXPECT_EQ(page->Combo_BarSpikeType->currentText(), "Arrow");
  page->Combo_Outline->setCurrentIndex(2);
  page->Combo_Outline->activated(2);
  EXPECT_EQ(page->Combo_BarSpikeType->currentText(), "Outlined");
  // Outline 3 has neither spikes nor bars, so the combo is emptied and the "from bottom" check is
  // disabled.
  page->Combo_Outline->setCurrentIndex(3);
  page->Combo_Outline->activated(3);
  EXPECT_EQ(page->Combo_BarSpikeType->count(), 0);
  EXPECT_FALSE(page->Check_BarFromBottom->isEnabled());
  page->Check_BarFromBottom->setChecked(false);
  // 256 is too large for a line width, whereas the blank that follows is accepted and stored as 0.
  page->NEd_CurveLineWidth->setText("256");
  EXPECT_FALSE(page->ValidatePage());
  page->NEd_CurveLineWidth->setText("");
  page->StorePage(*Style);
  EXPECT_EQ(Style->Curves.Outline, 3);
  EXPECT_TRUE(Style->Curves.BarsFromBottom);  // disabled: kept
  EXPECT_EQ(Style->Curves.LineWidth, 0);
  // The spike type survives although the combo was refilled for bars and then emptied. The page
  // has to remember each type apart from the combo's current index.
  EXPECT_EQ(Style->Curves.SpikeType, 2);
}

// ---------------------------------------------------------------- Contours

TEST_F(LayoutPages, ContourMapsTakeTheSliderAndFilesReplaceOnlyWhenGood) {
  auto page = std::make_unique<TForm_Style_LayoutContour>();
  // The slider is moved before loading, so the number of colours must come from the slider, for
  // the style's map and for each built-in map.
  page->Track_NumColors->setValue(20);
  page->LoadPage(Style.get(), nullptr);
  EXPECT_EQ(page->CurrentMap()->NumColors, 20);
  for (const TContourColor* m : page->BuiltInMaps()) EXPECT_EQ(m->NumColors, 20);

  QTemporaryDir dir;
  const QString good = dir.filePath("good.ccc"), bad = dir.filePath("bad.ccc");
  // ASSERT_TRUE returns from the function it stands in, so this lambda must return void, and a
  // failed open ends only the write. The file is closed when f goes out of scope, before the page
  // reads it.
  auto write = [](const QString& Path, const char* Text) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
  };
  write(good, "[Sea]\nR=0 0, 1 0\nG=0 0, 1 1\nB=0 1, 1 0\n[Sand]\nR=0 1,1 1\nG=0 1,1 0.8\nB=0 0.5,1 0\n");
  // The red line ends on a lone number where the good file has pairs, so the whole file must be
  // refused and the two maps already loaded must stay.
  write(bad, "[Broken]\nR=0 0, 1\n");
  ASSERT_TRUE(page->LoadMapFile(good.toStdString()));
  EXPECT_EQ(page->MapFileName(), "good.ccc");
  ASSERT_EQ(page->FileMaps().Count(), 2);
  EXPECT_FALSE(page->LoadMapFile(bad.toStdString()));
  EXPECT_EQ(UI.Messages.size(), 1u);  // the reason in an error box
  EXPECT_EQ(page->FileMaps().Count(), 2);
  EXPECT_EQ(page->MapFileName(), "good.ccc");

  // Selecting a file map makes it the current one; storing takes maps, name and count.
  int row = -1;
  // The row is looked up by its text, so the test does not depend on where the list puts maps from
  // a file.
  for (int r = 0; r < page->Listbox_Colors->count(); ++r)
    if (page->Listbox_Colors->item(r)->text() == "Sand") row = r;
  // Stops here if "Sand" is not listed, since row -1 would only clear the selection.
  ASSERT_GE(row, 0);
  page->Listbox_Colors->setCurrentRow(row);
  page->SelectMap();
  page->StorePage(*Style);
  EXPECT_EQ(Style->Contours.SelectedMap->Name, "Sand");
  EXPECT_EQ(Style->Contours.MapFileName, "good.ccc");
  EXPECT_EQ(Style->Contours.FileMaps.Count(), 2);
}

TEST_F(LayoutPages, ContourResetReadsTheInstalledFile) {
  // The program's own map file, made here beside the test program.
  const QString installed = QString::fromStdString(GetProgramPath() + SDefaultColorMapFile);
  // Removes a file left by a run that stopped early; otherwise the check for a missing file would
  // find one.
  QFile::remove(installed);
  auto page = load<TForm_Style_LayoutContour>();
  EXPECT_FALSE(page->LoadMapFile(installed.toStdString()));  // missing: an error, nothing changes
  QFile f(installed);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Installed]\nR=0 0, 1 1\nG=0 0, 1 1\nB=0 0, 1 1\n");
  // Closing writes out the buffered text, which the reset button's handler must be able to read in
  // the next step.
  f.close();
  page->Button_ResetCCM->click();
  page->StorePage(*Style);
  EXPECT_EQ(Style->Contours.MapFileName, SDefaultColorMapFile);
  ASSERT_EQ(Style->Contours.FileMaps.Count(), 1);
  EXPECT_EQ(Style->Contours.FileMaps.First()->Name, "Installed");
  QFile::remove(installed);
}

// ---------------------------------------------------------------- Font

TEST_F(LayoutPages, FontSizesMustLeaveMoreThanOnePoint) {
  // The style names a font that is not installed, so the page falls back to Verdana, and that is
  // also what gets stored.
  Style->Fonts.FontName = "No Such Font Anywhere";
  auto page = load<TForm_Style_LayoutFont>();
  EXPECT_EQ(page->Combo_FontName->currentText(), "Verdana");
  // With a base size of 8, a difference of -7 gives 1 and is refused, while -6 gives 2 and passes.
  page->NEd_FontSize->setText("8");
  page->Parts[1].NEd_SizeDiff->setText("-7");
  EXPECT_FALSE(page->ValidatePage());
  page->Parts[1].NEd_SizeDiff->setText("-6");
  EXPECT_TRUE(page->ValidatePage());

  // An empty font name is reported before a size problem.
  page->Parts[3].NEd_SizeDiff->setText("-9");
  // setEditText() has an effect only on an editable combo.
  page->Combo_FontName->setEditable(true);
  page->Combo_FontName->setEditText("");
  page->ShowPageError();
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages.back(), "Please specify a font name");
  page->Combo_FontName->setEditText("Verdana");
  page->ShowPageError();
  EXPECT_EQ(UI.Messages.back(), "The Size Difference should yield a positive Font-Size in Marker");

  // A colour chosen unchecks that part's "Automatic" only.
  page->Parts[3].ColorEdit->Pick(0x0000FF);
  EXPECT_FALSE(page->Parts[3].Check_ColorAuto->isChecked());
  EXPECT_TRUE(page->Parts[2].Check_ColorAuto->isChecked());
  // The difference of -9 is taken back before storing.
  page->Parts[3].NEd_SizeDiff->setText("0");
  page->StorePage(*Style);
  EXPECT_EQ(Style->Fonts.FontName, "Verdana");
  EXPECT_EQ(Style->Fonts.Groups[3].Color, 0x0000FFu);
  EXPECT_EQ(Style->Fonts.Groups[1].SizeDiff, -6);
}

// ---------------------------------------------------------------- User icons

TEST_F(LayoutPages, LoadingOneIconLeavesTheOtherAsStored) {
  Style->UserIcons.Kind1 = uik_PNG;
  // Three bytes that no picture reader would accept. Had the page decoded and written the first
  // icon again, they could not come back unchanged.
  Style->UserIcons.Data1 = {1, 2, 3};  // not even a picture: kept byte for byte
  Style->UserIcons.FileName1 = "first.png";
  auto page = load<TForm_Style_LayoutUserIcon>();
  QTemporaryDir dir;
  const QString png = dir.filePath("second.png");
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  // Icons are numbered from 1. The mask value 2 then marks the second icon alone, which is why
  // storing leaves the first one's data, kind and name untouched.
  ASSERT_TRUE(page->LoadIconFile(2, png.toStdString()));
  EXPECT_EQ(page->ChangedMask(), 2);
  page->StorePage(*Style);
  EXPECT_EQ(Style->UserIcons.Data1, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Style->UserIcons.Kind1, uik_PNG);
  EXPECT_EQ(Style->UserIcons.FileName1, "first.png");
  EXPECT_EQ(Style->UserIcons.Kind2, uik_PNG);
  EXPECT_EQ(Style->UserIcons.FileName2, "second.png");

  // A file that is no picture: the reason, and the shown picture blocks OK until cleared.
  const QString junk = dir.filePath("junk.png");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a png");
  f.close();
  EXPECT_FALSE(page->LoadIconFile(2, junk.toStdString()));
  EXPECT_FALSE(page->ValidatePage());
  // Clearing removes the failed load as well, so the page is valid again, and storing then empties
  // the data, kind and file name.
  page->ClearIcon(2);
  page->ClearIcon(1);
  EXPECT_TRUE(page->ValidatePage());
  page->StorePage(*Style);
  EXPECT_TRUE(Style->UserIcons.Data1.empty());
  EXPECT_EQ(Style->UserIcons.Kind2, uik_None);
  EXPECT_TRUE(Style->UserIcons.FileName2.empty());
}

// ---------------------------------------------------------------- the editor with its pages

class LayoutEditor : public LayoutPages {
 protected:
  void SetUp() override {
    LayoutPages::SetUp();
    InstallXAxisFactory();
    Graph = std::make_unique<TForm_TestGraph>();
    Host = std::make_unique<TForm_Style_LayoutHost>(nullptr, Graph.get());
  }
  void TearDown() override {
    // The host was given a plain pointer to the graph, so it must go first. Both go before the
    // base fixture ends the control setup.
    Host.reset();
    Graph.reset();
    LayoutPages::TearDown();
  }
  // Finds a page of the host by its actual class, so tests do not depend on the page order. The
  // host keeps ownership, and the result is null if no page has that class.
  template <class TPage>
  TPage* page() const {
    for (TForm_Style_LayoutBase* p : Host->Pages())
      if (auto* t = dynamic_cast<TPage*>(p)) return t;
    return nullptr;
  }
  std::unique_ptr<TForm_TestGraph> Graph;
  std::unique_ptr<TForm_Style_LayoutHost> Host;
};

TEST_F(LayoutEditor, OkWithABadSpacingShowsThatPage) {
  ASSERT_EQ(Host->ListBox_Pages->count(), 10);
  // The remembered page is shared between hosts. Starting from page 0 makes sure that it is the
  // refused OK that brings up the Spacing page.
  TForm_Style_LayoutHost::LastPageIndex() = 0;
  Host->LoadStyle(*Style, nullptr, false);
  page<TForm_Style_LayoutSpacing>()->NEd_RightSpace->setText("-3");
  Host->DialogButtons_ClickOk();
  // accept() would have set the result to 1; a 0 shows that the dialog did not take the OK.
  EXPECT_EQ(Host->result(), 0);
  EXPECT_EQ(Host->CurrentPage(), page<TForm_Style_LayoutSpacing>());
  EXPECT_EQ(Host->ListBox_Pages->currentItem()->text(), "Spacing");
  EXPECT_FALSE(Host->Panel_Error->text().isEmpty());
  // Cancel: the caller's style is as it was.
  Host->reject();
  EXPECT_DOUBLE_EQ(Style->Spacing.RightSpace, 0.0);
  // Reopened, the editor shows the page shown last.
  Host->LoadStyle(*Style, nullptr, false);
  EXPECT_EQ(Host->CurrentPage(), page<TForm_Style_LayoutSpacing>());
}

TEST_F(LayoutEditor, ResetPanelsNeedAnAncestorOfAnotherName) {
  // "PLOT" differs from the style's "Plot" only in case and counts as the same name, so there is
  // no ancestor to reset to and the panel stays hidden.
  TGraphStyle_Layout same("PLOT"), other("Base");
  other.Curves.LineWidth = 9;
  Host->LoadStyle(*Style, &same, false);
  EXPECT_TRUE(page<TForm_Style_LayoutCurve>()->Panel_Reset->isHidden());
  Host->LoadStyle(*Style, &other, false);
  TForm_Style_LayoutCurve* curves = page<TForm_Style_LayoutCurve>();
  EXPECT_FALSE(curves->Panel_Reset->isHidden());
  EXPECT_EQ(curves->Label_Reset->text(), "Reset \"Curve\" to ancestor \"Base\"");
  EXPECT_EQ(page<TForm_Style_LayoutGridSizing>()->Label_Reset->text(),
            "Reset \"Size & Grid\" to ancestor-style \"Base\"");
  // Reset copies the ancestor's width 9 into the page, while the caller's style still has 1 until
  // StoreStyle hands the edits over.
  curves->Button_Reset->click();
  EXPECT_EQ(curves->NEd_CurveLineWidth->GetIntegerOrZero(), 9);
  EXPECT_EQ(Style->Curves.LineWidth, 1);  // only OK and StoreStyle change the style
  Host->StoreStyle(*Style);
  EXPECT_EQ(Style->Curves.LineWidth, 9);
}

TEST_F(LayoutEditor, PagesSwitchTheTestGraphToTheirKind) {
  Host->LoadStyle(*Style, nullptr, false);
  Graph->ShowWindow();
  Host->PageListClicked(6);  // Contours
  EXPECT_TRUE(Graph->IsContourShown());
  Host->PageListClicked(5);  // Curves
  EXPECT_EQ(Graph->GetGraphKind(), gk_Cartesian);
  Graph->hide();
}

TEST_F(LayoutEditor, CurvesColoursLieOnTheGraphBackground) {
  // The area's colour is given as hue, saturation and luminance, so the expected value goes
  // through the same HSLtoColor conversion. It reaches the Curves page by way of the colour tab of
  // the Size & Grid page.
  Style->General.Areas[1] = {0, {160, 240, 120}};
  Host->LoadStyle(*Style, nullptr, false);
  Host->PageListClicked(5);
  EXPECT_EQ(page<TForm_Style_LayoutCurve>()->Colors->GraphBackgroundColour(), HSLtoColor(160, 240, 120));
}

}  // namespace
