/*
 * Drives the layout, paragraph, font and link dialogs from code and compares what goes in with
 * what comes out. A typical test puts a style into a dialog with Fill, changes or reads the
 * widgets directly, then takes the result with Store or GetURL; other tests press OK through
 * DialogButtons_ClickOk to see which edit stops it. The layout unit and the pages remembered by
 * the layout dialog outlive a dialog, so the fixture sets both to a known state before a test and
 * cleans up after it. A test that needs another unit sets it before it builds its dialogs.
 */
#include "app/editor/format_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <cstdlib>

#include "foundation/core/layout.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/editorstyle.h"
#include "graph/style/graph_style_editor.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class FormatDialogs : public ::testing::Test {
 protected:
  // The unit in force is read before it is replaced, so that TearDown can put it back. Millimeters
  // are the unit a test sees unless it sets its own.
  void SetUp() override {
    kelo::testing::TestApp();
    FUnit = EditorLayoutUnit();
    SetEditorLayoutUnit(lu_Millimeter);
    // A new layout dialog opens on the pages that were shown at the last Store. Without this reset
    // the page checks would depend on which test ran before.
    TForm_EditorLayout::ResetRememberedPages();
  }
  void TearDown() override {
    SetEditorLayoutUnit(FUnit);
    TForm_EditorLayout::ResetRememberedPages();
  }
  // Writes a picture of the widget only if KELO_RENDER_DIR is set; otherwise it does nothing. The
  // size is adjusted before grabbing because the dialogs are not shown and have had no reason to
  // take their layout's size.
  static void render(QWidget& W, const char* Name) {
    if (const char* dir = std::getenv("KELO_RENDER_DIR")) {
      W.adjustSize();
      W.grab().toImage().save(QDir(dir).filePath(Name));
    }
  }
  int32_t FUnit = lu_Millimeter;
};

// Text that is no valid number becomes NaN. EXPECT_NEAR fails for NaN whatever is expected, so an
// unreadable edit cannot pass as a value.
double valueOf(TYDNEdit* E) {
  double v = NAN;
  return E->TryGetValue(v, true) ? v : NAN;
}

// The integer counterpart of valueOf: -999 stands for an unreadable edit, far from the font sizes
// such as 11 and 14 that the tests expect.
int32_t integerOf(TYDNEdit* E) {
  int32_t v = -999;
  return E->TryGetInteger(v, true) ? v : -999;
}

}  // namespace

TEST_F(FormatDialogs, LineSpacingThresholdsAgreeInBothDialogs) {
  // The choice has three steps: below 150 gives index 0, 150 to 199 index 1, from 200 index 2.
  // Storing writes the step and not the number read, so 149 comes back as 100 and 250 as 200.
  const struct {
    int32_t Percent;
    int Index;
    int32_t Stored;
  } cases[] = {{0, 0, 100},   {100, 0, 100}, {149, 0, 100}, {150, 1, 150},
               {199, 1, 150}, {200, 2, 200}, {250, 2, 200}};
  // Both dialogs serve all the cases, so each Fill also has to replace the choice left by the case
  // before.
  TForm_EditorLayout layout;
  TForm_EditorParagraph para;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Percent);
    EXPECT_EQ(LineSpacingIndex(c.Percent), c.Index);
    TGraphStyle_Editor style("s");
    style.ParaParam().LineSpacing = c.Percent;
    layout.Fill(style);
    EXPECT_EQ(layout.Radio_LnSpacing->ItemIndex(), c.Index);
    layout.Store(style);
    EXPECT_EQ(style.ParaParam().LineSpacing, c.Stored);

    // The paragraph dialog works on a different record type but has to apply the same thresholds
    // as the layout dialog.
    TRVParaStyle p;
    p.LineSpacing = c.Percent;
    para.Fill(p);
    EXPECT_EQ(para.Radio_LnSpacing->ItemIndex(), c.Index);
    para.Store(p);
    EXPECT_EQ(p.LineSpacing, c.Stored);
  }
}

TEST_F(FormatDialogs, OrientationIsClampedAndStoredAsOneOrTwo) {
  // Values below 1 select the first button and values above 2 the second. Thus -3 gives index 0
  // and is stored as 1, while 9 gives index 1 and is stored as 2.
  const struct {
    int32_t Orientation;
    int Index;
  } cases[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {9, 1}};
  TForm_EditorLayout f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Orientation);
    TGraphStyle_Editor style("s");
    style.PrintSetup.Orientation = c.Orientation;
    f.Fill(style);
    EXPECT_EQ(f.Radio_Orientation->ItemIndex(), c.Index);
    f.Store(style);
    EXPECT_EQ(style.PrintSetup.Orientation, c.Index + 1);
  }
}

TEST_F(FormatDialogs, LayoutFillsAndStoresEverySetting) {
  // The dialog works in inches while the style below is given in millimeters, so Fill has to
  // convert: 25.4 mm must show as 1.0 and -12.7 mm as -0.5.
  SetEditorLayoutUnit(lu_Inch);
  TGraphStyle_Editor style("Report");
  TEditorParaParamClass& para = style.ParaParam();
  para.Alignment = rvaJustify;
  para.LayoutUnit = lu_Millimeter;
  para.LeftIndent = 25.4;
  para.RightIndent = 50.8;
  para.FirstIndent = -12.7;
  // The spacings are not lengths in the layout unit: 6 and 3 are expected back unchanged although
  // the indents are converted.
  para.SpaceBefore = 6;
  para.SpaceAfter = 3;
  // An empty font name is filled in as Verdana, and the name that is shown is also the one stored.
  para.Font = {"", 11, fsBold | fsUnderline, 0x0000FF, clNone};
  TEditorPrintSetupRec& p = style.PrintSetup;
  p.Unit = lu_Millimeter;
  p.LeftMargin = 25.4;
  p.RightMargin = 12.7;
  p.TopMargin = 50.8;
  p.BottomMargin = 0;
  // Bits 0, 2, 4 and 6 are set. The checks below match bits 0 to 2 to the three header items and
  // bits 3 to 6 to the four footer items, so footer item 1 is bit 4 and is on.
  p.Options = 0b1010101;  // title, header line, address, footer line
  p.HeaderFont = {"DejaVu Serif", 8, fsItalic, 0x112233, 0x445566};
  // A name made only of blanks is treated like an empty one and becomes Verdana too.
  p.FooterFont = {"  ", 7, 0, 0x010203, 0x00FFFF};
  p.Text1 = "office printer";
  p.Text2 = "Acoustics Lab";
  p.Text3 = "1 Main Street";
  p.Text4 = "Springfield";
  // 543 is 512 + 16 + 8 + 4 + 2 + 1; without 4 and 16 it leaves 523. Of the four bits compared
  // separately at the end (4, 8, 16, 32) only 8 is then set.
  p.Flags = 543 & ~uint16_t(4 | 16);  // legends but no formula names or process window

  TForm_EditorLayout f;
  f.Fill(style);
  EXPECT_EQ(f.Label_Units_Paper->text(), "Units: Inch");
  EXPECT_EQ(f.Label_Units_Indent->text(), "Units: Inch");
  // Justified text has index 2 because the choice offers left, center and justify only.
  EXPECT_EQ(f.Radio_Align->ItemIndex(), 2);
  EXPECT_NEAR(valueOf(f.NEd_Indent_Left), 1.0, 1e-9);
  EXPECT_NEAR(valueOf(f.NEd_Indent_FirstLn), -0.5, 1e-9);
  EXPECT_NEAR(valueOf(f.NEd_Top), 2.0, 1e-9);
  EXPECT_EQ(f.ParaFont.Combo_FontName->currentText(), "Verdana");
  EXPECT_EQ(f.FooterFont.Combo_FontName->currentText(), "Verdana");
  EXPECT_EQ(f.HeaderFont.Combo_FontName->currentText(), "DejaVu Serif");
  EXPECT_EQ(integerOf(f.ParaFont.NEd_FontSize), 11);
  EXPECT_TRUE(f.Check_Header_Items->Checked(0));
  EXPECT_FALSE(f.Check_Header_Items->Checked(1));
  EXPECT_TRUE(f.Check_Header_Items->Checked(2));
  EXPECT_FALSE(f.Check_Footer_Items->Checked(0));
  EXPECT_TRUE(f.Check_Footer_Items->Checked(1));
  EXPECT_FALSE(f.Check_Footer_Items->Checked(2));
  EXPECT_TRUE(f.Check_Footer_Items->Checked(3));
  EXPECT_EQ(f.Edit_CompanyName->text(), "Acoustics Lab");

  // A changed footer background is stored like the header's.
  f.FooterFont.ColorEdit_Bk->SetColor(0x00A0B0);
  // The header had the background 0x445566; clNone has to replace it, which shows that a color can
  // also be taken away.
  f.HeaderFont.ColorEdit_Bk->SetColor(clNone);

  // Storing into a new style, not the one filled from, keeps input values from passing for stored
  // ones. The lengths expected below are in inches, and the units stored with them must say so.
  TGraphStyle_Editor out("Report");
  f.Store(out);
  const TEditorParaParamClass& q = out.ParaParam();
  EXPECT_EQ(out.GraphSetup.Unit, lu_Inch);
  EXPECT_EQ(q.Alignment, rvaJustify);
  EXPECT_EQ(q.LayoutUnit, lu_Inch);
  EXPECT_NEAR(q.LeftIndent, 1.0, 1e-9);
  EXPECT_NEAR(q.RightIndent, 2.0, 1e-9);
  EXPECT_NEAR(q.FirstIndent, -0.5, 1e-9);
  EXPECT_EQ(q.SpaceBefore, 6);
  EXPECT_EQ(q.SpaceAfter, 3);
  EXPECT_EQ(q.Font, (TEditorFontRec{"Verdana", 11, fsBold | fsUnderline, 0x0000FF, clNone}));
  const TEditorPrintSetupRec& r = out.PrintSetup;
  EXPECT_EQ(r.Unit, lu_Inch);
  EXPECT_NEAR(r.LeftMargin, 1.0, 1e-9);
  EXPECT_NEAR(r.RightMargin, 0.5, 1e-9);
  EXPECT_NEAR(r.TopMargin, 2.0, 1e-9);
  EXPECT_NEAR(r.BottomMargin, 0.0, 1e-9);
  EXPECT_EQ(r.Options, 0b1010101);
  EXPECT_EQ(r.HeaderFont, (TEditorFontRec{"DejaVu Serif", 8, fsItalic, 0x112233, clNone}));
  EXPECT_EQ(r.FooterFont, (TEditorFontRec{"Verdana", 7, 0, 0x010203, 0x00A0B0}));
  EXPECT_EQ(r.Text2, "Acoustics Lab");
  EXPECT_EQ(r.Text3, "1 Main Street");
  EXPECT_EQ(r.Text4, "Springfield");
  EXPECT_EQ(r.Flags & (4 | 8 | 16 | 32), 8);
  EXPECT_EQ(r.Flags & ~(4 | 8 | 16 | 32), 543 & ~(4 | 8 | 16 | 32));  // other flag bits kept
}

TEST_F(FormatDialogs, LengthLimitsFollowTheLayoutUnit) {
  // The limit is 1000 mm in any unit, for example 1000 / 25.4 = 39.37 inches. Only inches use the
  // finer step of 0.1, since a whole inch would be a coarse step.
  const struct {
    int32_t Unit;
    double Step, Max;
    const char* Label;
  } cases[] = {{lu_Millimeter, 1.0, 1000.0, "Units: Millimeter"},
               {lu_Inch, 0.1, 1000.0 / 25.4, "Units: Inch"},
               {lu_Pixel, 1.0, ConvertLayoutUnits(lu_Millimeter, lu_Pixel, 1000.0), "Units: Pixel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    SetEditorLayoutUnit(c.Unit);
    TForm_EditorLayout f;
    f.Fill(TGraphStyle_Editor("s"));
    EXPECT_EQ(f.Label_Units_Paper->text(), c.Label);
    for (TYDNEdit* e : {f.NEd_Left, f.NEd_Right, f.NEd_Top, f.NEd_Bottom, f.NEd_Indent_Left, f.NEd_Indent_Right,
                        f.NEd_Indent_FirstLn}) {
      EXPECT_DOUBLE_EQ(e->AA_SpinLinStep(), c.Step) << e->objectName().toStdString();
      EXPECT_NEAR(e->AA_MaxLimit(), c.Max, 1e-6) << e->objectName().toStdString();
    }
    // One percent above the limit, such as 1010 for millimeters, must be refused. The edit keeps
    // the text but reports itself invalid.
    f.NEd_Left->setText(QString::number(c.Max * 1.01));
    EXPECT_FALSE(f.NEd_Left->IsValid(true));
    TForm_EditorParagraph para;
    para.Fill(TRVParaStyle{});
    EXPECT_EQ(para.Label_Units_Indent->text(), c.Label);
    EXPECT_DOUBLE_EQ(para.NEd_FirstLn->AA_SpinLinStep(), c.Step);
  }
}

TEST_F(FormatDialogs, ApplyModeCallsTheHookOnlyWithValidEdits) {
  int applied = 0;
  // Passing a hook is what puts the dialog into apply mode. The lambda names f inside f's own
  // initialization; this works because the reference is used only when the hook is called later.
  TForm_EditorLayout f(nullptr, [&](TForm_EditorLayout* Sender) {
    EXPECT_EQ(Sender, &f);
    ++applied;
  });
  EXPECT_TRUE(f.ApplyMode());
  f.Fill(TGraphStyle_Editor(""));
  EXPECT_EQ(f.Label_Style->text(), "(No style-name assigned)");
  EXPECT_EQ(f.DialogButtons->button(QDialogButtonBox::Ok)->text(), "Apply");
  EXPECT_EQ(f.DialogButtons->button(QDialogButtonBox::Cancel)->text(), "Close");
  f.show();

  // Starts on a page without the first bad edit, so that the checks can see the dialog switch
  // pages.
  f.PageControl->setCurrentWidget(f.TabSheet_Para);
  f.NEd_Bottom->setText("abc");
  f.NEd_Before->setText("-1");  // also invalid, but later in the order
  // A refused OK does not call the hook and brings the page of the first bad edit to the front, on
  // the outer tabs and on the inner ones.
  EXPECT_FALSE(f.DialogButtons_ClickOk());
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_Printing);
  EXPECT_EQ(f.PageControl_Printing->currentWidget(), f.TabSheet_Paper);
  EXPECT_TRUE(f.isVisible());

  // With the first edit corrected, the next OK has to move on to the spacing edit, which sits on
  // another outer page.
  f.NEd_Bottom->setText("10");
  EXPECT_FALSE(f.DialogButtons_ClickOk());
  EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_Para);
  EXPECT_EQ(f.PageControl_Para->currentWidget(), f.TabSheet_Para_Format);

  f.NEd_Before->setText("2");
  EXPECT_TRUE(f.DialogButtons_ClickOk());
  EXPECT_EQ(applied, 1);
  EXPECT_TRUE(f.isVisible());  // applying keeps the dialog open
  f.DialogButtonsClick_Cancel();
  EXPECT_FALSE(f.isVisible());
}

TEST_F(FormatDialogs, ModalLayoutStopsAtTheFirstInvalidFontSize) {
  // The hook is set only while f is built. As f still shows the label after the hook is gone, the
  // constructor must have decided it; the dialog built next, without the hook, hides the label.
  EditorStyleHooks().CreateCurrentEditorStyle = [] { return std::make_unique<TEditorStyleValue>(); };
  TForm_EditorLayout f;
  EditorStyleHooks().CreateCurrentEditorStyle = nullptr;
  // The dialog is not shown yet, so isVisible would be false in either case; isVisibleTo asks
  // whether the label would appear along with its dialog.
  EXPECT_TRUE(f.Label_Style->isVisibleTo(&f));  // the style's name matters with a style manager
  {
    TForm_EditorLayout without;
    EXPECT_FALSE(without.Label_Style->isVisibleTo(&without));
  }
  EXPECT_FALSE(f.ApplyMode());
  TGraphStyle_Editor style("Named");
  f.Fill(style);
  EXPECT_EQ(f.Label_Style->text(), "Style: Named");
  EXPECT_EQ(f.DialogButtons->button(QDialogButtonBox::Ok)->text(), "OK");
  // Both sizes are bad in different ways: 0 is a number but no allowed size, and x is no number.
  // The footer's comes first in the order of checking.
  f.FooterFont.NEd_FontSize->setText("0");
  f.ParaFont.NEd_FontSize->setText("x");
  EXPECT_FALSE(f.DialogButtons_ClickOk());
  // A refused OK leaves the result at 0. Outside apply mode a valid OK ends the dialog with
  // Accepted.
  EXPECT_EQ(f.result(), 0);
  EXPECT_EQ(f.PageControl_Printing->currentWidget(), f.TabSheet_Footer);
  f.FooterFont.NEd_FontSize->setText("9");
  EXPECT_FALSE(f.DialogButtons_ClickOk());
  EXPECT_EQ(f.PageControl_Para->currentWidget(), f.TabSheet_Para_Font);
  f.ParaFont.NEd_FontSize->setText("12");
  EXPECT_TRUE(f.DialogButtons_ClickOk());
  EXPECT_EQ(f.result(), QDialog::Accepted);

  // The pages shown when storing are those of the next dialog.
  f.Store(style);
  // The refused clicks left the paragraph font page in front and the footer page selected among
  // the printing pages. The new dialog has to take over all three selections, the hidden inner one
  // included.
  TForm_EditorLayout g;
  g.Fill(style);
  EXPECT_EQ(g.PageControl->currentWidget(), g.TabSheet_Para);
  EXPECT_EQ(g.PageControl_Para->currentWidget(), g.TabSheet_Para_Font);
  EXPECT_EQ(g.PageControl_Printing->currentWidget(), g.TabSheet_Footer);
}

TEST_F(FormatDialogs, LegendBoxesEnableEachOther) {
  // The names box needs legends on and text-only off; the text-only box needs just legends on. In
  // the second case text-only stays checked but has no effect, because legends are off.
  const struct {
    bool Legends, OnlyText;
    bool NamesEnabled, OnlyEnabled;
  } cases[] = {{false, false, false, false}, {false, true, false, false}, {true, false, true, true},
               {true, true, false, true}};
  TForm_EditorLayout f;
  f.Fill(TGraphStyle_Editor("s"));
  for (const auto& c : cases) {
    // In Qt setChecked does not emit clicked, so the handler is called by hand once both boxes are
    // set.
    f.Check_DrawLegends->setChecked(c.Legends);
    f.Check_OnlyLegends->setChecked(c.OnlyText);
    f.Check_Legends_Click();
    EXPECT_EQ(f.Check_ShowNames->isEnabled(), c.NamesEnabled);
    EXPECT_EQ(f.Check_OnlyLegends->isEnabled(), c.OnlyEnabled);
  }
  // A click on "Legends" applies the rule itself.
  f.Check_DrawLegends->setChecked(true);
  f.Check_OnlyLegends->setChecked(false);
  f.Check_Legends_Click();
  // The boxes start out enabled; click() turns the legends off and emits clicked, so only a
  // connected handler can disable them.
  f.Check_DrawLegends->click();
  EXPECT_FALSE(f.Check_ShowNames->isEnabled());
  EXPECT_FALSE(f.Check_OnlyLegends->isEnabled());
}

TEST_F(FormatDialogs, ParagraphDialogFillsStoresAndChecks) {
  TRVParaStyle style;
  style.Alignment = rvaCenter;
  // This record holds indents in pixels while the dialog shows millimeters. The value has to come
  // back as 10 to within 1e-9, so no step on the way may round to whole pixels.
  style.LeftIndent = LayoutUnitToPixels(lu_Millimeter, 10);
  style.RightIndent = LayoutUnitToPixels(lu_Millimeter, 5);
  style.FirstIndent = LayoutUnitToPixels(lu_Millimeter, -4);
  style.SpaceBefore = 4;
  style.SpaceAfter = 8;
  style.LineSpacing = 200;
  TForm_EditorParagraph f;
  f.Fill(style);
  EXPECT_EQ(f.Radio_Align->ItemIndex(), 1);
  EXPECT_NEAR(valueOf(f.NEd_Left), 10, 1e-9);
  EXPECT_NEAR(valueOf(f.NEd_FirstLn), -4, 1e-9);
  EXPECT_EQ(f.Label_Units_Indent->text(), "Units: Millimeter");
  f.Radio_Align->SetItemIndex(2);
  f.NEd_Right->setText("20");
  TRVParaStyle out = style;
  f.Store(out);
  EXPECT_EQ(out.Alignment, rvaJustify);
  EXPECT_EQ(out.LeftIndent, style.LeftIndent);
  EXPECT_EQ(out.RightIndent, LayoutUnitToPixels(lu_Millimeter, 20));
  EXPECT_EQ(out.FirstIndent, style.FirstIndent);
  EXPECT_EQ(out.SpaceBefore, 4);
  EXPECT_EQ(out.SpaceAfter, 8);
  EXPECT_EQ(out.LineSpacing, 200);

  // Right alignment is not offered; it stays as it was.
  TRVParaStyle right;
  right.Alignment = rvaRight;
  TForm_EditorParagraph g;
  g.Fill(right);
  // Index -1 means that no button is selected. Store must take it as leaving the alignment alone
  // and not as a position in the list.
  EXPECT_EQ(g.Radio_Align->ItemIndex(), -1);
  g.Store(right);
  EXPECT_EQ(right.Alignment, rvaRight);

  // The default paragraph disables the paragraph's own settings.
  EXPECT_FALSE(f.UseDefault());
  f.SetUseDefault(true);
  EXPECT_TRUE(f.UseDefault());
  // The list names QWidget* explicitly because the radio groups and the edits are different
  // classes and no common type could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{f.Radio_Align, f.NEd_Left, f.NEd_Right, f.NEd_FirstLn,
                                                     f.NEd_Before, f.NEd_After, f.Radio_LnSpacing})
    EXPECT_FALSE(w->isEnabled());
  f.SetUseDefault(false);
  EXPECT_TRUE(f.NEd_After->isEnabled());

  // OK stops at the first invalid edit with its text selected.
  f.show();
  f.NEd_FirstLn->setText("1x");
  f.NEd_After->setText("");
  EXPECT_FALSE(f.DialogButtons_ClickOk());
  EXPECT_EQ(f.NEd_FirstLn->selectedText(), "1x");
  EXPECT_EQ(f.result(), 0);
  f.NEd_FirstLn->setText("1");
  EXPECT_FALSE(f.DialogButtons_ClickOk());
  EXPECT_EQ(f.NEd_After->selectedText(), "");
  // Zero is valid for a spacing, unlike for a font size.
  f.NEd_After->setText("0");
  EXPECT_TRUE(f.DialogButtons_ClickOk());
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(FormatDialogs, FontDialogFillsStoresAndUsesDefault) {
  TForm_EditorFont f;
  TRVTextStyle style;
  style.FontName = "";
  style.Size = 14;
  // Strikeout has no box in this dialog. It has to survive Store, so bold off and italic on must
  // give italic plus strikeout.
  style.Style = fsBold | fsStrikeOut;
  style.Color = 0x00FF00;
  f.Fill(style);
  EXPECT_EQ(f.SelectedFontName(), "Arial");  // offered even where the system lacks it
  EXPECT_TRUE(f.Check_Bold->isChecked());
  EXPECT_FALSE(f.Check_Italic->isChecked());
  EXPECT_EQ(integerOf(f.NEd_Size), 14);
  EXPECT_EQ(f.ColorEdit_Font->Color(), 0x00FF00u);

  // The font is chosen only where it is installed. Later checks therefore compare with
  // SelectedFontName and not with a fixed name.
  const QList<QListWidgetItem*> dejavu = f.Listbox_Fonts->findItems("DejaVu Sans", Qt::MatchFixedString);
  if (!dejavu.isEmpty()) f.Listbox_Fonts->setCurrentItem(dejavu.front());
  f.Check_Bold->setChecked(false);
  f.Check_Italic->setChecked(true);
  f.NEd_Size->setText("9");
  f.ColorEdit_Font->SetColor(0x123456);
  TRVTextStyle out = style;
  f.Store(out);
  EXPECT_EQ(out.FontName, f.SelectedFontName());
  EXPECT_EQ(out.Style, fsItalic | fsStrikeOut);  // only the three offered styles change
  EXPECT_EQ(out.Size, 9);
  EXPECT_EQ(out.Color, 0x123456u);

  // The symbol-font switch keeps the chosen font.
  const std::string chosen = f.SelectedFontName();
  // Switching the symbol fonts changes what the list offers, and the selection must outlast that.
  f.Check_ShowSymbolFonts->click();
  EXPECT_EQ(f.SelectedFontName(), chosen);

  f.SetUseDefault(true);
  for (QWidget* w : std::initializer_list<QWidget*>{f.Listbox_Fonts, f.Check_Bold, f.Check_Italic, f.Check_Underline,
                                                     f.NEd_Size, f.ColorEdit_Font, f.Check_ShowSymbolFonts})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(f.UseDefault());
  f.SetUseDefault(false);
  f.show();
  f.NEd_Size->setText("0");
  EXPECT_FALSE(f.DialogButtons_ClickOk());
  f.NEd_Size->setText("10");
  EXPECT_TRUE(f.DialogButtons_ClickOk());
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(FormatDialogs, LinkDialogOffersRemovalOfPresentLinks) {
  TForm_AttachURL f;
  // Without a link the edit starts with a scheme to type after, and there is nothing to remove.
  f.Fill("");
  EXPECT_EQ(f.Edit_URL->text(), "http://");
  EXPECT_FALSE(f.Check_Remove->isEnabled());
  // Blanks around a typed or pasted address are cut off by GetURL.
  f.Edit_URL->setText("  https://example.org/a  ");
  EXPECT_EQ(f.GetURL(), "https://example.org/a");

  f.Fill("mailto:lab@example.org");
  EXPECT_TRUE(f.Check_Remove->isEnabled());
  EXPECT_EQ(f.GetURL(), "mailto:lab@example.org");
  // Removal is reported as an empty address, so a caller needs no second query.
  f.Check_Remove->setChecked(true);
  EXPECT_EQ(f.GetURL(), "");
}

TEST_F(FormatDialogs, DialogsRender) {
  TGraphStyle_Editor style("Report");
  style.Reset();
  // The empty hook puts the dialog into apply mode, so the pictures show the Apply and Close
  // buttons.
  TForm_EditorLayout layout(nullptr, [](TForm_EditorLayout*) {});
  layout.Fill(style);
  render(layout, "editor_layout_para.png");
  layout.PageControl->setCurrentWidget(layout.TabSheet_Para);
  layout.PageControl_Para->setCurrentWidget(layout.TabSheet_Para_Font);
  render(layout, "editor_layout_font.png");
  layout.PageControl->setCurrentWidget(layout.TabSheet_Printing);
  for (int i = 0; i < layout.PageControl_Printing->count(); ++i) {
    layout.PageControl_Printing->setCurrentIndex(i);
    // The temporary string behind qPrintable lives until the end of this statement, long enough
    // for render to use the pointer.
    render(layout, qPrintable(QString("editor_layout_print%1.png").arg(i)));
  }
  TForm_EditorParagraph para;
  para.Fill(TRVParaStyle{});
  render(para, "editor_paragraph.png");
  TForm_EditorFont font;
  font.Fill(TRVTextStyle{});
  render(font, "editor_font.png");
  TForm_AttachURL url;
  url.Fill("https://example.org");
  render(url, "editor_url.png");
  // This holds with or without a render directory, so an ordinary run still builds, fills and
  // paints the dialogs.
  EXPECT_GT(layout.grab().width(), 0);
}
