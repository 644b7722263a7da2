// The picture, annotation and editor style pages: the load/store protocol the
// style manager relies on, the reset to the ancestor and the value mappings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "foundation/core/layout.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/graph_style_picture.h"
#include "style_editors/pages/style_annot.h"
#include "style_editors/pages/style_editor.h"
#include "style_editors/pages/style_picture.h"

using namespace kelo;

namespace {

// Gives each test a millimetre layout unit, because the pages convert sizes to that program-wide
// setting when they load and store.
class StylePages : public kelo::testing::ControlsTest {
 protected:
  // The unit found at the start is kept before it is replaced, so TearDown can put it back even
  // when a test switches units itself.
  void SetUp() override {
    ControlsTest::SetUp();
    FUnit = CurrentLayoutUnit();
    SetCurrentLayoutUnit(lu_Millimeter);
  }
  void TearDown() override {
    SetCurrentLayoutUnit(FUnit);
    ControlsTest::TearDown();
  }
  // One entry per memo line, so a missing or extra line fails the comparison as well as a wrong
  // text.
  static QStringList memoLines(const TForm_Style_Page& Page) {
    return Page.Memo_Info->toPlainText().split('\n');
  }

 private:
  int32_t FUnit = lu_Millimeter;
};

// Loads each case and compares caption, memo lines, the reset button and Stored. The annotation
// page is loaded twice, so the second load must also replace what the first one showed.
TEST_F(StylePages, CaptionInfoAndResetFollowNewnessAndAncestor) {
  TForm_Style_Picture picture;
  TForm_Style_Annot annot;
  TForm_Style_Editor editor;
  // The path line shows the style's own AncestorPath, "Base / Wide", and not the ancestor's
  // "Base". The annotation style sets no path and expects no such line.
  TGraphStyle_Picture ps("Wide"), pa("Base");
  pa.AncestorPath = "Base";
  ps.AncestorPath = "Base / Wide";
  TGraphStyle_Annot as("Note"), aa("");
  TGraphStyle_Editor es("Letter"), ea("Normal");
  es.AncestorPath = "Normal / Letter";
  struct Case {
    TForm_Style_Page* Page;
    const TGraphStyle_Base* Style;
    const TGraphStyle_Base* Ancestor;
    bool IsNew;
    bool ResetEnabled;
    std::string Caption;
    QStringList Lines;
  };
  const Case cases[] = {
      {&picture, &ps, &pa, true, true, "Picture style [Wide] (new)",
       {"--- New ---", "Picture style: Wide", "Based on style:   Base", "Ancestor path:    Base / Wide"}},
      // An ancestor without a name counts as none.
      {&annot, &as, &aa, false, false, "Annotation style [Note]", {"Annotation style: Note", "Based on style:   (none)"}},
      {&annot, &as, nullptr, true, false, "Annotation style [Note] (new)",
       {"--- New ---", "Annotation style: Note", "Based on style:   (none)"}},
      {&editor, &es, &ea, false, true, "Editor style [Letter]",
       {"Editor style: Letter", "Based on style:   Normal", "Ancestor path:    Normal / Letter"}},
  };
  for (const Case& c : cases) {
    c.Page->LoadStyle(*c.Style, c.Ancestor, c.IsNew);
    EXPECT_EQ(c.Page->windowTitle().toStdString(), c.Caption);
    EXPECT_EQ(memoLines(*c.Page), c.Lines) << c.Caption;
    EXPECT_EQ(c.Page->Button_Ancestor->isEnabled(), c.ResetEnabled) << c.Caption;
    // Loading alone must not count as a stored change.
    EXPECT_FALSE(c.Page->Stored());
  }
}

// Follows the widths 250 (style) and 80 (ancestor) through the page: the reset changes the
// controls, and the caller's style changes only with StoreStyle.
TEST_F(StylePages, ResetToAncestorReachesTheStyleOnlyThroughStore) {
  TGraphStyle_Picture style("Wide"), ancestor("Base");
  style.Picture.Width = 250;
  ancestor.Picture.Width = 80;
  TForm_Style_Picture page;

  // Cancel in the question: nothing happens.
  UI.Answer = platform::mbCancel;
  page.LoadStyle(style, &ancestor, false);
  page.ResetToAncestor();
  EXPECT_FALSE(page.Stored());
  EXPECT_DOUBLE_EQ(page.NEd_GraphWidth->GetValueOrZero(), 250);

  // OK: the controls show the ancestor; the dialog's Cancel leaves the style alone.
  UI.Answer = platform::mbOK;
  page.ResetToAncestor();
  // The confirmed reset sets Stored by itself, before any StoreStyle call.
  EXPECT_TRUE(page.Stored());
  EXPECT_EQ(UI.Messages.back(), "Reset all values to ancestor values?");
  EXPECT_DOUBLE_EQ(page.NEd_GraphWidth->GetValueOrZero(), 80);
  EXPECT_DOUBLE_EQ(style.Picture.Width, 250);

  // After OK the manager stores: the style takes the ancestor's values under its own name.
  page.StoreStyle(style);
  EXPECT_DOUBLE_EQ(style.Picture.Width, 80);
  // The values come from the ancestor, but the name "Base" must not come with them.
  EXPECT_EQ(style.Name, "Wide");
}

// Covers a value the list cannot show, then the path from a faulty height through OK to a
// corrected store.
TEST_F(StylePages, PictureSizesValidateAndUnlistedPixelFormatsStay) {
  TGraphStyle_Picture style("P");
  style.Picture.PixelFormat = 12;  // beyond the list
  style.Picture.Include = spi_OnlyLegendText;
  TForm_Style_Picture page;
  page.LoadStyle(style, nullptr, false);
  // The list ends at index 8, so 12 selects nothing; StoreValues skips an index of -1, which is
  // why 12 is still there at the end.
  EXPECT_EQ(page.Combo_PixelFormat->currentIndex(), -1);
  // Loading "Only legend text" must disable the names box without a click.
  EXPECT_FALSE(page.Check_ShowNames->isEnabled());
  // 0 lies below the field's lower limit.
  page.NEd_GraphHeight->setText("0");
  EXPECT_FALSE(page.ValidateStyle());
  page.PageControl->setCurrentIndex(0);
  page.DialogButtons_ClickOk();
  // 0 is QDialog::Rejected, also the value before the dialog ends: OK did not accept the page.
  EXPECT_EQ(page.result(), 0);
  EXPECT_EQ(page.PageControl->currentWidget(), page.TabSheet_Settings);
  EXPECT_FALSE(page.Label_Error->text().isEmpty());
  page.NEd_GraphHeight->setText("70");
  // Stops here if the height is still invalid, since storing would then fall back to the old
  // height and blur the failure.
  ASSERT_TRUE(page.ValidateStyle());
  page.StoreStyle(style);
  EXPECT_EQ(style.Picture.PixelFormat, 12);
  EXPECT_DOUBLE_EQ(style.Picture.Height, 70);
}

TEST_F(StylePages, AnnotationSizesShowTheNearestEntryBelow) {
  TForm_Style_Annot page;
  TGraphStyle_Annot style("A");
  struct Case {
    int32_t Percent;
    QString Shown;
  };
  // 60 drops to the entry 50 and 150 matches its own entry. 5 has no entry below it and leaves the
  // box blank, while 800 is expected to show 100. One page serves all cases, so each load must
  // replace the previous text.
  for (const Case& c : {Case{60, "50"}, Case{5, ""}, Case{800, "100"}, Case{150, "150"}}) {
    style.Params().FontScale = c.Percent;
    page.LoadStyle(style, nullptr, false);
    EXPECT_EQ(page.Combo_FontMag->currentText(), c.Shown) << c.Percent;
  }
  // The style holds 150 from the last case, so the expected 100 shows that an unreadable text
  // stores 100 and does not keep the old scale.
  page.Combo_FontMag->setEditText("abc");
  page.StoreStyle(style);
  EXPECT_EQ(style.Params().FontScale, 100);
}

// A line spacing of 175 selects item 1, and storing writes that item's 150, so load and store
// alone can change the value.
TEST_F(StylePages, EditorStyleMapsSpacingFontsAndMarginUnits) {
  TGraphStyle_Editor style("E");
  style.ParaParam().LineSpacing = 175;
  style.ParaParam().Font.Name = "";
  style.PrintSetup.Unit = lu_Millimeter;
  style.PrintSetup.LeftMargin = 25.4;
  // Set before the load so the margin is converted: 25.4 mm appears as 1 inch. Storing writes both
  // the number and the new unit, which keeps the length the same.
  SetCurrentLayoutUnit(lu_Inch);
  TForm_Style_Editor page;
  page.LoadStyle(style, nullptr, false);
  EXPECT_EQ(page.Radio_LnSpacing->ItemIndex(), 1);
  EXPECT_DOUBLE_EQ(page.NEd_Left->GetValueOrZero(), 1.0);
  // Clears whatever name the font box shows after the load; an empty name is stored as "Verdana".
  page.ParaFont.Combo_FontName->setEditText("");
  page.StoreStyle(style);
  EXPECT_EQ(style.ParaParam().LineSpacing, 150);
  EXPECT_EQ(style.ParaParam().Font.Name, "Verdana");
  EXPECT_EQ(style.PrintSetup.Unit, lu_Inch);
  EXPECT_DOUBLE_EQ(style.PrintSetup.LeftMargin, 1.0);
}

// Puts faults on two tabs at once to fix the order in which they are reported.
TEST_F(StylePages, EditorStyleErrorShowsTheFirstFaultyTab) {
  TGraphStyle_Editor style("E");
  TForm_Style_Editor page;
  page.LoadStyle(style, nullptr, false);
  page.FooterFont.NEd_FontSize->setText("2000");
  page.NEd_After->setText("x");
  EXPECT_FALSE(page.ValidateStyle());
  page.ShowStyleError();
  // Printing comes first: the footer's font size reports before the paragraph's spacing.
  EXPECT_EQ(page.TEditorStyleControls::PageControl->currentWidget(), page.TabSheet_Printing);
  // The footer lies on a tab control nested in the printing tab, so both levels must have been
  // switched.
  EXPECT_EQ(page.PageControl_Printing->currentWidget(), page.TabSheet_Footer);
}

}  // namespace

namespace {

// KELO_SCREENSHOTS=<folder>: pictures of every tab of the three pages, for looking at them.
TEST_F(StylePages, Screenshots) {
  const char* shots = std::getenv("KELO_SCREENSHOTS");
  // Skips the test in normal runs, where the variable is not set.
  if (shots == nullptr) GTEST_SKIP();
  TForm_Style_Picture picture;
  TForm_Style_Annot annot;
  TForm_Style_Editor editor;
  TGraphStyle_Picture p("Wide"), base("Normal");
  TGraphStyle_Annot a("Note");
  TGraphStyle_Editor e("Letter");
  picture.LoadStyle(p, &base, false);
  annot.LoadStyle(a, nullptr, true);
  editor.LoadStyle(e, nullptr, false);
  // Steps through Tabs but grabs the whole of W, giving names such as "style_picture_0.png". The
  // folder must already exist, because saving does not create it.
  auto save = [&](QWidget& W, QTabWidget* Tabs, const QString& Name) {
    for (int i = 0; i < Tabs->count(); ++i) {
      Tabs->setCurrentIndex(i);
      W.grab().save(QString(shots) + "/" + Name + QString::number(i) + ".png");
    }
  };
  save(picture, picture.PageControl, "style_picture_");
  save(annot, annot.PageControl, "style_annot_");
  // The editor page inherits a PageControl from two bases, so the outer one has to be named with
  // its class.
  save(editor, editor.TForm_Style_Page::PageControl, "style_editor_");
  // Brings the outer tab at index 2 to the front, so that the inner printing tabs are visible in
  // the next grabs.
  editor.TForm_Style_Page::PageControl->setCurrentIndex(2);
  save(editor, editor.PageControl_Printing, "style_editor_printing_");
}

}  // namespace
