// The HSL picker and the colour sub-forms of the layout style editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "foundation/core/layout.h"
#include "graph/colour/hsl_color.h"
#include "graph/style/graph_style_layout.h"
#include "platform/qt/tests/qt_test_app.h"
#include "style_editors/colours/colour_subforms.h"
#include "style_editors/colours/hsl_picker.h"
#include "style_editors/colours/owner_draw_list.h"

using namespace kelo;

namespace {

// Each test builds its own style and form on the stack, so the application object and the
// clipboard are what tests have in common.
class ColourForms : public ::testing::Test {
 protected:
  // Qt widgets need an application object before the first of them is constructed, so it is set up
  // ahead of the test body.
  void SetUp() override { kelo::testing::TestApp(); }
  // Sends a key press straight to the widget. sendEvent returns after the handlers have run, so
  // the event can live on the stack and the caller can check the result at once.
  static void key(QWidget* W, int Key, Qt::KeyboardModifiers Mods) {
    QKeyEvent e(QEvent::KeyPress, Key, Mods);
    QApplication::sendEvent(W, &e);
  }
  // Picks (h, s, l) in the picker as the user's clicks would.
  static void pick(TForm_HSL& P, int H, int S, int L) {
    // RowOfValue answers -1 for a value the list does not hold, and that would clear the
    // selection, so H, S and L must be values the lists offer.
    P.ListBox_Hue->setCurrentRow(P.ListBox_Hue->RowOfValue(H));
    P.ListBox_Sat->setCurrentRow(P.ListBox_Sat->RowOfValue(S));
    P.ListBox_Lum->setCurrentRow(P.ListBox_Lum->RowOfValue(L));
    // Called once after the three rows are set, so that the picker reads a complete triple and one
    // pick counts as one change.
    P.ListClicked();
  }
};

// Checks the contents of the three lists, the memo text, and which actions notify: a colour set
// from code does not, a pick does.
TEST_F(ColourForms, PickerListsAndMemo) {
  TForm_HSL p;
  ASSERT_EQ(p.ListBox_Hue->count(), 12);
  ASSERT_EQ(p.ListBox_Sat->count(), 7);
  ASSERT_EQ(p.ListBox_Lum->count(), 13);
  EXPECT_EQ(p.ListBox_Lum->item(0)->text(), "120");
  EXPECT_EQ(p.ListBox_Lum->item(12)->text(), "-120");
  // A luminance row shows its value less 120: the first row reads "120" and carries 240.
  EXPECT_EQ(p.ListBox_Lum->Value(0), 240);

  // Counts the notifications. It must still be 0 after SetHSL, so that a form can load a colour
  // into the picker without taking it for a user's change.
  int changes = 0;
  p.OnChange = [&](QObject*) { ++changes; };
  const THSLObject e = THSLObject::CreateFromColor({160, 240, 0});
  p.SetHSL(&e);
  int32_t h = 0, s = 0, l = 0;
  ASSERT_TRUE(p.GetHSL(h, s, l));
  EXPECT_EQ((std::array{h, s, l}), (std::array{160, 240, 0}));
  const TColor c = HSLtoColor(160, 240, 0);
  // A TColor keeps red in its lowest byte, so shifts of 0, 8 and 16 give red, green and blue,
  // while the hexadecimal form prints the whole number with blue in front.
  EXPECT_EQ(p.Memo_ColorIds->toPlainText(),
            QString::asprintf("HSL = 160, 240, 0\nRGB = %d, %d, %d or %06x", int(c & 0xFF), int((c >> 8) & 0xFF),
                              int((c >> 16) & 0xFF), unsigned(c)));
  EXPECT_EQ(changes, 0);

  // No hue chosen: a click in the saturation list changes nothing.
  p.ListBox_Hue->setCurrentRow(-1);
  p.ListBox_Sat->setCurrentRow(2);
  p.ListClicked();
  // Without a complete triple there is no colour to describe, so the memo is emptied and no change
  // is reported.
  EXPECT_TRUE(p.Memo_ColorIds->toPlainText().isEmpty());
  EXPECT_EQ(changes, 0);
  pick(p, 20, 240, 120);
  EXPECT_EQ(changes, 1);
}

// Walks the grid form through its tabs, then stores and reloads, to show which row receives a pick
// and what reaches the style.
TEST_F(ColourForms, GridColoursEditEntriesFrameTypeAndBackground) {
  TGraphStyle_Layout style("S");
  TForm_Style_LayoutGridColors f;
  f.LoadPage(&style, nullptr);
  // Background and graph area transparent by default: the button face.
  EXPECT_EQ(f.GetGraphBackgroundColour(), ColorToRGB(clSystemColor | 15));
  // Paint type 0 makes a background entry count. Entry 0 shows first; once entry 1 has type 0 as
  // well, entry 1 wins although entry 0 is unchanged.
  f.Backgrounds().Entries[0].AreaPaintType = 0;
  EXPECT_EQ(f.GetGraphBackgroundColour(), f.Backgrounds().Entries[0].GetColor());
  f.Backgrounds().Entries[1].AreaPaintType = 0;
  EXPECT_EQ(f.GetGraphBackgroundColour(), f.Backgrounds().Entries[1].GetColor());

  // A colour picked on the "Grid lines" tab goes to the selected grid line with the attributes.
  f.PageControl->setCurrentWidget(f.TabSheet_GridLines);
  f.Listbox_GridLines->setCurrentRow(3);
  // The paint type is chosen before the pick, and the pick must deliver both: type 2 and colour
  // 100, 80, 60 end up in entry 3.
  f.ListBox_GridLinePaintType->setCurrentRow(2);
  pick(*f.Picker, 100, 80, 60);
  EXPECT_EQ(f.GridLines().Entries[3].LinePaintType, 2);
  EXPECT_EQ(f.GridLines().Entries[3].Color(), (THSLColor{100, 80, 60}));

  // The frame type list serves the frame row only; other rows keep the stored type.
  f.PageControl->setCurrentWidget(f.TabSheet_Layout);
  f.Listbox_GridItems->setCurrentRow(0);
  EXPECT_TRUE(f.ListBox_FrameTypes->isEnabled());
  f.ListBox_FrameTypes->setCurrentRow(3);
  // Row 0 is still selected here, so this pick also takes over frame type 3 from the list.
  pick(*f.Picker, 0, 0, 80);
  EXPECT_EQ(f.FrameType(), 3);
  f.Listbox_GridItems->setCurrentRow(2);
  EXPECT_FALSE(f.ListBox_FrameTypes->isEnabled());
  EXPECT_EQ(f.FrameType(), 3);

  // Until now the edits lived in the form. StorePage carries them into the style, including the
  // paint type set directly on background entry 1 above.
  f.StorePage(style);
  EXPECT_EQ(style.General.FrameType, 3);
  EXPECT_EQ(style.General.GridLines[3].PaintType, 2);
  EXPECT_EQ(style.General.Areas[1].PaintType, 0);
  // A load selects the first rows and the "Background" tab again.
  f.LoadPage(&style, nullptr);
  EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_Background);
  EXPECT_EQ(f.Listbox_GridLines->currentRow(), 0);
}

TEST_F(ColourForms, GridRowsDrawTheirSampleUnlessTransparent) {
  TGraphStyle_Layout style("S");
  // Both lines have the same pure red (hue 0, full saturation, middle luminance). They differ in
  // the second number, 0 against 2, so a difference in the drawn rows must come from that.
  style.General.GridLines[0] = {0, 0, {0, 240, 120}};
  style.General.GridLines[1] = {0, 2, {0, 240, 120}};
  TForm_Style_LayoutGridColors f;
  f.LoadPage(&style, nullptr);
  // Scans the middle pixel line of a row image for exact red. A blended or dithered shade would
  // not count as a match.
  auto hasRed = [](const QImage& Row) {
    for (int x = 0; x < Row.width(); ++x)
      if (Row.pixelColor(x, Row.height() / 2) == QColor(255, 0, 0)) return true;
    return false;
  };
  EXPECT_TRUE(hasRed(f.Listbox_GridLines->RenderRow(0, 300)));
  EXPECT_FALSE(hasRed(f.Listbox_GridLines->RenderRow(1, 300)));
}

TEST_F(ColourForms, FactoryTextsOfTheFactoryColours) {
  TGraphStyle_Layout style("S");
  TForm_Style_LayoutGridColors grid;
  grid.LoadPage(&style, nullptr);
  const std::string text = grid.FactoryText();
  // rfind with start position 0 can match at the very beginning and nowhere else, which makes it a
  // prefix test.
  EXPECT_EQ(text.rfind("rsGridLineColors = '", 0), 0u);
  // The three assignments follow one another in one text, parted by an empty line with CR LF line
  // ends.
  EXPECT_NE(text.find("';\r\n\r\nrsGridItemColors = '"), std::string::npos);
  EXPECT_NE(text.find("';\r\n\r\nrsBkGroundColors = '"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "';");

  TForm_Style_LayoutCurveColors curves;
  curves.LoadPage(&style, nullptr);
  EXPECT_EQ(curves.FactoryText(), std::string("rsCurveColors = '") + SDefaultCurveColors + "';");
  // The text shows the last load or store, not unsaved picks.
  pick(*curves.Picker, 40, 40, 40);
  EXPECT_EQ(curves.FactoryText(), std::string("rsCurveColors = '") + SDefaultCurveColors + "';");

  TForm_Style_LayoutContourOutlineColors outlines;
  outlines.LoadPage(&style, nullptr);
  // Compared as a whole: this text ends at the closing quote, without the semicolon that ends the
  // other two.
  EXPECT_EQ(outlines.FactoryText(), "rsContourOutlineColors = '1,0,0,0,0,1,0,0,0,0'");
  curves.CopyForFactory();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), curves.FactoryText());
}

// Copies with Ctrl+C and pastes with Ctrl+V, then tries Shift+Insert as the second way to paste.
// The keys go to the list, not to the form.
TEST_F(ColourForms, ClipboardKeysCopyAnEntryToAnotherRow) {
  TGraphStyle_Layout style("S");
  TForm_Style_LayoutCurveColors f;
  f.LoadPage(&style, nullptr);
  f.ListBox_Curves->setCurrentRow(1);
  key(f.ListBox_Curves, Qt::Key_C, Qt::ControlModifier);
  f.ListBox_Curves->setCurrentRow(5);
  key(f.ListBox_Curves, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.Curves().Entries[5], f.Curves().Entries[1]);
  // Entry 5 must also differ from its neighbour. In a table of equal colours the check above would
  // pass without any paste.
  EXPECT_NE(f.Curves().Entries[5], f.Curves().Entries[4]);
  // Foreign text is ignored.
  QApplication::clipboard()->setText("1,2,3");
  f.ListBox_Curves->setCurrentRow(4);
  // Taken by value, so the comparison after the key press is against the old entry and not against
  // the entry itself.
  const THSLObject before = f.Curves().Entries[4];
  key(f.ListBox_Curves, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(f.Curves().Entries[4], before);
  f.StorePage(style);
  EXPECT_EQ(style.Curves.Colors[5], style.Curves.Colors[1]);
}

TEST_F(ColourForms, OutlineWidthsAndPaintTypes) {
  TGraphStyle_Layout style("S");
  TForm_Style_LayoutContourOutlineColors f;
  f.LoadPage(&style, nullptr);
  // The spinner belongs to pen 1 whatever row is selected, and its width reaches the style without
  // a pick.
  f.Spinner_PenWidth_LevelMarker->setValue(7);
  f.Listbox_Outlines->setCurrentRow(0);
  f.ListBox_PaintTypes->setCurrentRow(1);
  pick(*f.Picker, 200, 240, 120);
  f.StorePage(style);
  EXPECT_EQ(style.Contours.Pens[1].Width, 7);
  EXPECT_EQ(style.Contours.Pens[0].PaintType, 1);
  EXPECT_EQ(style.Contours.Pens[0].Color, (THSLColor{200, 240, 120}));
}

}  // namespace
