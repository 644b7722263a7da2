/*
 * Embeds three colour lists and a read-only memo in one widget. The rows depend on each other:
 * saturation rows are filled from the chosen hue, luminosity rows from the chosen hue and
 * saturation, so a change in one list repaints all three. SetHSL selects rows from code and does
 * not raise OnChange, while a mouse click goes through ListClicked, which reads the choice with
 * GetHSL, rewrites the memo and raises OnChange. FFilling holds back the cross-list repaints while
 * the lists are filled or selected by code.
 */
#include "style_editors/colours/hsl_picker.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "foundation/core/layout.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/colour/hsl_color.h"
#include "style_editors/colours/owner_draw_list.h"

namespace kelo {

TForm_HSL::TForm_HSL(QWidget* Parent) : TForm_HelpBase(Parent, Qt::Widget) {
  // A dialog is a window of its own unless told otherwise: this one is embedded.
  setWindowFlags(Qt::Widget);
  setObjectName("Form_HSL");
  setMinimumWidth(210);
  setMaximumWidth(250);
  SetHelpContext(1180);
  auto* l = new QGridLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto makeList = [this, l](const char* Caption, const char* Name, int Column) {
    auto* list = new TOwnerDrawListBox(20, this);
    list->setObjectName(Name);
    auto* label = new QLabel(Caption, this);
    label->setBuddy(list);
    l->addWidget(label, 0, Column);
    l->addWidget(list, 1, Column);
    list->OnDrawItem = [this, list](GraphCanvas& Canvas, const TRect& Rect, int Row, bool Selected) {
      drawRow(list, Canvas, Rect, Row, Selected);
    };
    // Only itemClicked leads to OnChange. setCurrentRow does not emit it, so showing an entry
    // through SetHSL cannot report itself back as a user's choice.
    connect(list, &QListWidget::itemClicked, this, [this] { ListClicked(); });
    connect(list, &QListWidget::currentRowChanged, this, [this] {
      if (!FFilling) {
        ListBox_Hue->viewport()->update();
        ListBox_Sat->viewport()->update();
        ListBox_Lum->viewport()->update();
      }
    });
    return list;
  };
  ListBox_Hue = makeList("&Hue", "ListBox_Hue", 0);
  ListBox_Sat = makeList("&Saturation", "ListBox_Sat", 1);
  ListBox_Lum = makeList("&Luminosity", "ListBox_Lum", 2);
  Memo_ColorIds = new QPlainTextEdit(this);
  Memo_ColorIds->setObjectName("Memo_ColorIds");
  Memo_ColorIds->setReadOnly(true);
  Memo_ColorIds->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_ColorIds->setMaximumHeight(48);
  l->addWidget(Memo_ColorIds, 2, 0, 1, 3);
  l->setRowStretch(1, 1);
  FillLists();
}

void TForm_HSL::FillLists() {
  FFilling = true;
  ListBox_Hue->clear();
  ListBox_Sat->clear();
  ListBox_Lum->clear();
  for (uint8_t v : HSLPaletteHues) ListBox_Hue->AddRow(QString::number(v), v);
  for (uint8_t v : HSLPaletteSaturations) ListBox_Sat->AddRow(QString::number(v), v);
  // The row stores the raw lightness and only its text is shifted by 120: 240 reads "120", 120
  // reads "0" and 0 reads "-120".
  for (uint8_t v : HSLPaletteLightnesses) ListBox_Lum->AddRow(QString::number(int(v) - 120), v);
  FFilling = false;
}

// An entry value that is in no table gives row -1, which leaves that list without a current row,
// so GetHSL returns false until one is picked. The memo still shows the entry's own numbers.
void TForm_HSL::SetHSL(const THSLObject* Entry) {
  FFilling = true;
  auto select = [Entry](TOwnerDrawListBox* List, int32_t Value) {
    const int row = Entry ? List->RowOfValue(Value) : 0;
    List->setCurrentRow(row);
    if (row < 0) List->clearSelection();
  };
  select(ListBox_Hue, Entry ? Entry->Hue : 0);
  select(ListBox_Sat, Entry ? Entry->Saturation : 0);
  select(ListBox_Lum, Entry ? Entry->Lightness : 0);
  FFilling = false;
  // The handlers skipped their repaints while FFilling was set, so all three lists are repainted
  // once here, after the last selection is in place.
  for (TOwnerDrawListBox* l : {ListBox_Hue, ListBox_Sat, ListBox_Lum}) l->viewport()->update();
  Memo_ColorIds->clear();
  if (Entry) Memo_ColorIds->setPlainText(MemoText(Entry->Hue, Entry->Saturation, Entry->Lightness));
}

// On false the three outputs are left untouched. Luminosity comes back as the stored 0 to 240
// value, not as the shifted number the row displays.
bool TForm_HSL::GetHSL(int32_t& Hue, int32_t& Saturation, int32_t& Luminosity) const {
  const int h = ListBox_Hue->currentRow(), s = ListBox_Sat->currentRow(), l = ListBox_Lum->currentRow();
  if (h < 0 || s < 0 || l < 0) return false;
  Hue = ListBox_Hue->Value(h);
  Saturation = ListBox_Sat->Value(s);
  Luminosity = ListBox_Lum->Value(l);
  return true;
}

QString TForm_HSL::MemoText(int32_t Hue, int32_t Saturation, int32_t Luminosity) {
  // TColor keeps red in the lowest byte, so the hex form reads blue, green, red: pure red prints
  // as "255, 0, 0 or 0000ff".
  const TColor c = HSLtoColor(Hue, Saturation, Luminosity);
  return QString::asprintf("HSL = %d, %d, %d\nRGB = %d, %d, %d or %.6x", Hue, Saturation, Luminosity,
                           int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), unsigned(c & 0xFFFFFF));
}

void TForm_HSL::ListClicked() {
  // Cleared before the check, so an incomplete choice leaves the memo empty and OnChange silent.
  Memo_ColorIds->clear();
  int32_t h = 0, s = 0, l = 0;
  if (!GetHSL(h, s, l)) return;
  for (TOwnerDrawListBox* list : {ListBox_Hue, ListBox_Sat, ListBox_Lum}) list->viewport()->update();
  Memo_ColorIds->setPlainText(MemoText(h, s, l));
  if (OnChange) OnChange(this);
}

void TForm_HSL::drawRow(TOwnerDrawListBox* List, GraphCanvas& Canvas, const TRect& Rect, int Row, bool Selected) {
  const int32_t value = List->Value(Row);
  const int hueRow = ListBox_Hue->currentRow(), satRow = ListBox_Sat->currentRow();
  // -1 stands for no selection because 0 is a valid hue and a valid saturation.
  const int32_t hue = hueRow >= 0 ? ListBox_Hue->Value(hueRow) : -1;
  const int32_t sat = satRow >= 0 ? ListBox_Sat->Value(satRow) : -1;
  TColor fill = clWhite;
  QString text = QString::number(value);
  if (List == ListBox_Hue) {
    fill = HSLtoColor(value, 240, 120);
  } else if (List == ListBox_Sat) {
    fill = HSLtoColor(hue >= 0 ? hue : 0, value, 120);
    if (hue < 0) text.clear();
  } else {
    // Until both hue and saturation are chosen the rows show a grey scale, since saturation 0
    // carries no hue.
    fill = (hue >= 0 && sat >= 0) ? HSLtoColor(hue, sat, value) : HSLtoColor(0, 0, value);
    text = QString::number(value - 120);
  }
  Canvas.Brush = {fill, bsSolid};
  Canvas.FillRect(Rect);
  // Saturation rows without a chosen hue end here, filled but unlabelled.
  if (text.isEmpty()) return;
  Canvas.Font.Style = Selected ? fsBold : 0;
  Canvas.Font.Color = !List->isEnabled() ? TColor(0xC0C0C0) : ContrastTextColor(fill);
  Canvas.BkMode = bk_Transparent;
  const std::string shown = ((Selected ? "> " : "") + text).toStdString();
  Canvas.TextAlign = ta_Center | ta_Top;
  const int32_t h = Canvas.TextHeight(shown);
  // Centres the text in the row: with a height of 20 and text 14 high it starts 3 below the top.
  Canvas.TextRect(Rect, (Rect.Left + Rect.Right) / 2, Rect.Top + (Rect.Bottom - Rect.Top - h) / 2, shown);
}

}  // namespace kelo
