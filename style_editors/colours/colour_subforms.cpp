/*
 * Lets the user edit the colours of a graph layout style on three pages: grid colours, curves and
 * contour outlines. On each page load turns the style's records into entries, one per list row;
 * choosing a row shows its entry in the picker and the attribute lists, a change there goes
 * through ColourChanged into the entry, and StorePage converts the entries back by index.
 * FSelecting and FLoading keep values set by the program from counting as edits. A page must be
 * loaded before it is stored, because StorePage expects the entries to be there.
 */
#include "style_editors/colours/colour_subforms.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"
#include "foundation/files/settings.h"
#include "foundation/ui/clipboard.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph/style/colour_items.h"
#include "graph/style/graph_style_layout.h"
#include "platform/qt/qt_clipboard.h"
#include "style_editors/colours/hsl_picker.h"
#include "style_editors/colours/owner_draw_list.h"

namespace kelo {

namespace {

constexpr int kRowHeight = 22;
// These are system colour indices, not RGB values; ColorToRGB has to resolve them before they are
// compared or drawn.
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindowSys = clSystemColor | 5;
// The low byte is red and the high one blue: 0xFF0000 is a pure blue and 0x000080 a dark red.
constexpr TColor clGreen = 0x008000, clOlive = 0x008080, clNavyBlue = 0xFF0000, clSilver = 0xC0C0C0,
                 clMaroon = 0x000080;

// Indexed by the frame type 0 to 5, so the order must match the rows given to ListBox_FrameTypes.
const char* const kFrameTypeNames[] = {"Line", "Transparent", "Lowered", "Raised", "Groove", "Bump"};

TOwnerDrawListBox* makeList(QWidget* Parent, const char* Name) {
  auto* l = new TOwnerDrawListBox(kRowHeight, Parent);
  l->setObjectName(Name);
  return l;
}

bool isCopyKey(const QKeyEvent* E) {
  // The modifiers are compared for equality, so Ctrl+Shift+C is not taken as a copy.
  return (E->modifiers() == Qt::ControlModifier && (E->key() == Qt::Key_C || E->key() == Qt::Key_Insert));
}

bool isPasteKey(const QKeyEvent* E) {
  return (E->modifiers() == Qt::ControlModifier && E->key() == Qt::Key_V) ||
         (E->modifiers() == Qt::ShiftModifier && E->key() == Qt::Key_Insert);
}

// Rows of an attribute list and the value each carries.
void fillAttributeList(TOwnerDrawListBox* List, std::initializer_list<const char*> Texts) {
  // Values count up from 0, so row number and stored value are the same. The pages rely on this
  // when they write currentRow straight into an entry or select a row by its value.
  int32_t v = 0;
  for (const char* t : Texts) List->AddRow(t, v++);
}

// Blocking the list's signals keeps currentRowChanged from running RowClicked. A caller that wants
// the picker and the attribute lists to follow the new row must call RowClicked itself.
void selectRow(TOwnerDrawListBox* List, int Row) {
  const QSignalBlocker block(List);
  List->setCurrentRow(Row);
  List->viewport()->update();
}

}  // namespace

// A settings file that cannot be opened or read counts as developer mode off, so no exception
// reaches the page being loaded.
bool StyleDeveloperMode() {
  try {
    const auto ini = OpenUserIniFile();
    return ini->ReadInteger("Program", "DeveloperMode", 0) == 1;
  } catch (...) {
    return false;
  }
}

// ====================================================================== base

TForm_Style_LayoutColorsBase::TForm_Style_LayoutColorsBase(const QString& Caption, QWidget* Parent)
    : TForm_Style_LayoutBase(Caption, Parent) {
  Picker = new TForm_HSL(this);
  // ColourChanged is looked up when the picker reports a change, not here, so the call reaches the
  // derived page although the handler is set in the base constructor. The derived page also places
  // Picker in its own layout.
  Picker->OnChange = [this](QObject*) { ColourChanged(); };
}

QGroupBox* TForm_Style_LayoutColorsBase::MakeCopyColorsGroup(QWidget* Parent) {
  Group_CopyColors = new QGroupBox("Copy colors", Parent);
  Group_CopyColors->setObjectName("Group_CopyColors");
  auto* l = new QHBoxLayout(Group_CopyColors);
  Button_CopyForFactory = new QPushButton("Copy for factory", Group_CopyColors);
  Button_CopyForFactory->setObjectName("Button_CopyForFactory");
  l->addWidget(Button_CopyForFactory);
  connect(Button_CopyForFactory, &QPushButton::clicked, this, [this] { CopyForFactory(); });
  // Stays hidden until a load asks StyleDeveloperMode, so a changed setting takes effect the next
  // time a page is loaded.
  Group_CopyColors->setVisible(false);
  return Group_CopyColors;
}

void TForm_Style_LayoutColorsBase::CopyForFactory() const {
  // Nothing is emptied or written unless the clipboard could be opened.
  if (!platform::OpenClipboard()) return;
  platform::EmptyClipboard();
  TextToClipboard(FactoryText());
  platform::CloseClipboard();
}

void TForm_Style_LayoutColorsBase::SetupElementList(
    TElementList& L, std::function<void(GraphCanvas&, const TRect&, int, bool)> Draw) {
  L.List->OnDrawItem = std::move(Draw);
  // The row handler keeps this address, so L must be a member that stays in place as long as the
  // list does. Refilling its Entries is fine, since the handler looks them up afresh through
  // RowClicked. L.List must be set before this method is called.
  TElementList* list = &L;
  connect(L.List, &QListWidget::currentRowChanged, this, [this, list](int Row) {
    // Row is -1 when the list has no current row; there is no entry to show then.
    if (Row >= 0) RowClicked(*list);
  });
  L.List->OnKey = [this](QKeyEvent* E) {
    if (isCopyKey(E)) {
      CopySelectedEntry();
      return true;
    }
    if (isPasteKey(E)) {
      PasteIntoSelectedEntry();
      return true;
    }
    return false;
  };
}

// Returns null without an active list, without a current row, or when the row has no entry, as
// before the first load. The pointer leads into the Entries vector and is invalid once load clears
// and refills it, so callers use it at once and do not keep it.
THSLObject* TForm_Style_LayoutColorsBase::SelectedEntry() {
  TElementList* L = ActiveList();
  if (L == nullptr) return nullptr;
  const int row = L->List->currentRow();
  return row >= 0 && size_t(row) < L->Entries.size() ? &L->Entries[size_t(row)] : nullptr;
}

void TForm_Style_LayoutColorsBase::CopySelectedEntry() {
  if (const THSLObject* e = SelectedEntry()) CopyHSLObjectToClipboard(*e);
}

bool TForm_Style_LayoutColorsBase::PasteIntoSelectedEntry() {
  THSLObject* e = SelectedEntry();
  if (e == nullptr) return false;
  // Parsing goes into a copy that starts with the entry's own values. A result of false or an
  // exception halfway through therefore leaves the entry as it was.
  THSLObject pasted = *e;
  try {
    if (!PasteHSLObjectFromClipboard(pasted)) return false;
  } catch (const Exception&) {
    // Clipboard text with the entry's heading but bad numbers: nothing is taken.
    QApplication::beep();
    return false;
  }
  *e = pasted;
  TElementList* L = ActiveList();
  // The entry has changed but its row has not, so no signal comes from the list; RowClicked is
  // called by hand to bring the picker and the attribute lists up to date. AfterPaste follows for
  // controls that RowClicked does not cover.
  RowClicked(*L);
  L->List->viewport()->update();
  AfterPaste();
  NotifyChanged();
  return true;
}

// Writes the picker's colour into the selected entry and returns that entry, so that the page can
// add its own attributes. Null means that nothing may be stored: the program is filling the
// controls, the picker has no colour to give, or no entry is selected. Clicks in the attribute
// lists come through here too and are dropped in the same cases.
THSLObject* TForm_Style_LayoutColorsBase::TakePickedColour() {
  int32_t h = 0, s = 0, l = 0;
  if (FSelecting || !Picker->GetHSL(h, s, l)) return nullptr;
  THSLObject* e = SelectedEntry();
  if (e == nullptr) return nullptr;
  e->Hue = uint8_t(h);
  e->Saturation = uint8_t(s);
  e->Lightness = uint8_t(l);
  return e;
}

// Shows the selected entry of the active list; L itself is only repainted. Attributes is the
// page's own part, which selects the matching rows of its attribute lists.
void TForm_Style_LayoutColorsBase::ShowRow(TElementList& L,
                                           const std::function<void(const THSLObject&)>& Attributes) {
  const THSLObject* e = SelectedEntry();
  if (e == nullptr) return;
  // While this is set TakePickedColour returns null, so a change reported by the picker during the
  // filling is not written back into the entry.
  FSelecting = true;
  Attributes(*e);
  Picker->SetHSL(e);
  FSelecting = false;
  L.List->viewport()->update();
  // Choosing a row by hand is reported as a change, but the row that load selects is not.
  if (!FLoading) NotifyChanged();
}

// Last step of load on the pages with one list. Entries must be filled by then, since row 0 is
// shown at once, and RowClicked is called directly because selectRow sends no signal.
void TForm_Style_LayoutColorsBase::ShowLoaded(TElementList& L) {
  Picker->SetHSL(nullptr);
  Group_CopyColors->setVisible(StyleDeveloperMode());
  selectRow(L.List, 0);
  RowClicked(L);
}

// Clears the row and divides it into columns measured in widths of "W". With Rect 0,0 to 200,22
// and a "W" of 8 pixels, Row is 2,2 to 198,20, Mark runs from x 2 to 10, Sample from 12 to 36, and
// the text starts at 44.
TForm_Style_LayoutColorsBase::TRowParts TForm_Style_LayoutColorsBase::RowParts(GraphCanvas& Canvas, const TRect& Rect,
                                                                                bool Selected, TColor ListColour) {
  Canvas.Brush = {ListColour, bsSolid};
  Canvas.FillRect(Rect);
  TRowParts p;
  p.Row = TRect{Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2};
  // Measured in the plain style, so that a bold style left in the font by an earlier row cannot
  // widen the columns. The floor of 6 keeps the mark visible with a very small font.
  Canvas.Font.Style = 0;
  const int32_t w = std::max(6, Canvas.TextWidth("W"));
  p.Mark = TRect{p.Row.Left, p.Row.Top, p.Row.Left + w, p.Row.Bottom};
  p.Sample = TRect{p.Mark.Right + 2, p.Row.Top, p.Mark.Right + 2 + 3 * w, p.Row.Bottom};
  p.TextLeft = p.Sample.Right + w;
  if (Selected) DrawListItemMarkFrame(Canvas, p.Mark);
  return p;
}

void TForm_Style_LayoutColorsBase::DrawSampleLine(GraphCanvas& Canvas, const TRect& R, TColor Colour,
                                                  int32_t PenStyle, int32_t Width, bool Thick) {
  const int32_t y = (R.Top + R.Bottom) / 2;
  Canvas.Pen = {Colour, std::max(1, Width), PenStyle};
  // A thick line is three strokes, one pixel apart, with the pen unchanged. For a row from 2 to 20
  // the middle is 11, so they lie at 10, 11 and 12; otherwise only 11 is drawn. A Width of 0 or
  // less is drawn as 1.
  for (int d = Thick ? -1 : 0; d <= (Thick ? 1 : 0); ++d) {
    Canvas.MoveTo(R.Left, y + d);
    Canvas.LineTo(R.Right, y + d);
  }
}

void TForm_Style_LayoutColorsBase::DrawRowText(GraphCanvas& Canvas, const TRect& Row, int32_t X,
                                               const std::string& Text, TColor Colour, bool Bold) {
  Canvas.Font.Style = Bold ? fsBold : 0;
  Canvas.Font.Color = Colour;
  Canvas.BkMode = bk_Transparent;
  Canvas.TextAlign = ta_Left | ta_Top;
  const int32_t h = Canvas.TextHeight(Text);
  // Centres the text in the row: with the row from 2 to 20 and a text height of 14 it starts at 2
  // + (18 - 14) / 2 = 4. The height is measured after the font style is set, because a bold text
  // may measure differently.
  Canvas.TextRect(TRect{X, Row.Top, Row.Right, Row.Bottom}, X, Row.Top + (Row.Bottom - Row.Top - h) / 2, Text);
}

void TForm_Style_LayoutColorsBase::DrawAttributeRow(GraphCanvas& Canvas, const TRect& Rect, const std::string& Text,
                                                    bool Selected, bool Enabled) {
  const TColor fill = ColorToRGB(clWindowSys);
  const TRowParts p = RowParts(Canvas, Rect, Selected, fill);
  // Attribute rows have no sample, so the text follows the mark directly instead of starting at
  // TextLeft.
  DrawRowText(Canvas, p.Row, p.Mark.Right + 2, Text, Enabled ? ContrastTextColor(fill) : clSilver, Selected);
}

// ====================================================================== grid colours

TForm_Style_LayoutGridColors::TForm_Style_LayoutGridColors(QWidget* Parent)
    : TForm_Style_LayoutColorsBase("Colors", Parent) {
  setObjectName("Form_Style_LayoutGridColors");
  SetHelpContext(2150);
  auto* l = new QGridLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl_Colors");
  l->addWidget(PageControl, 0, 0);
  l->addWidget(Picker, 0, 1);
  l->addWidget(MakeCopyColorsGroup(this), 1, 0, 1, 2);
  l->setColumnStretch(0, 1);

  auto tab = [this](const char* Title, QWidget*& Sheet) {
    Sheet = new QWidget(PageControl);
    auto* tl = new QHBoxLayout(Sheet);
    PageControl->addTab(Sheet, Title);
    return tl;
  };
  QHBoxLayout* bg = tab("Background", TabSheet_Background);
  ListBox_BkGround = makeList(TabSheet_Background, "ListBox_BkGround");
  for (const char* n : LayoutAreaNames) ListBox_BkGround->AddRow(n);
  ListBox_BkGroundPaintType = makeList(TabSheet_Background, "ListBox_BkGroundPaintType");
  fillAttributeList(ListBox_BkGroundPaintType, {"Opaque", "Transparent"});
  ListBox_BkGroundPaintType->setFixedWidth(110);
  bg->addWidget(ListBox_BkGround, 1);
  bg->addWidget(ListBox_BkGroundPaintType);

  QHBoxLayout* gl = tab("Grid lines", TabSheet_GridLines);
  Listbox_GridLines = makeList(TabSheet_GridLines, "Listbox_GridLines");
  for (const char* n : LayoutGridLineNames) Listbox_GridLines->AddRow(n);
  auto* attrs = new QVBoxLayout;
  // Gets no rows here; load adds one for each pen style.
  ListBox_GridLineStyle = makeList(TabSheet_GridLines, "ListBox_GridLineStyle");
  ListBox_GridLinePaintType = makeList(TabSheet_GridLines, "ListBox_GridLinePaintType");
  fillAttributeList(ListBox_GridLinePaintType, {"Opaque", "Merge", "Transparent"});
  ListBox_GridLineStyle->setFixedWidth(110);
  ListBox_GridLinePaintType->setFixedWidth(110);
  attrs->addWidget(ListBox_GridLineStyle, 5);
  attrs->addWidget(ListBox_GridLinePaintType, 3);
  gl->addWidget(Listbox_GridLines, 1);
  gl->addLayout(attrs);

  QHBoxLayout* ll = tab("Layout", TabSheet_Layout);
  Listbox_GridItems = makeList(TabSheet_Layout, "Listbox_GridItems");
  for (const char* n : LayoutColorNames) Listbox_GridItems->AddRow(n);
  ListBox_FrameTypes = makeList(TabSheet_Layout, "ListBox_FrameTypes");
  fillAttributeList(ListBox_FrameTypes, {"Line", "Transparent", "Lowered", "Raised", "Groove", "Bump"});
  ListBox_FrameTypes->setFixedWidth(110);
  ll->addWidget(Listbox_GridItems, 1);
  ll->addWidget(ListBox_FrameTypes);

  // The order is fixed: RowClicked, ColourChanged, StorePage and the drawing methods tell the
  // lists apart by index, 0 for areas, 1 for grid lines, 2 for layout colours. SetupElementList
  // reads the List pointer, so these assignments must come first.
  FLists[0] = {ListBox_BkGround, TabSheet_Background, {}};
  FLists[1] = {Listbox_GridLines, TabSheet_GridLines, {}};
  FLists[2] = {Listbox_GridItems, TabSheet_Layout, {}};
  SetupElementList(FLists[0], [this](GraphCanvas& C, const TRect& R, int Row, bool S) { drawBackground(C, R, Row, S); });
  SetupElementList(FLists[1], [this](GraphCanvas& C, const TRect& R, int Row, bool S) { drawGridLine(C, R, Row, S); });
  SetupElementList(FLists[2], [this](GraphCanvas& C, const TRect& R, int Row, bool S) { drawLayoutItem(C, R, Row, S); });

  // Attribute rows.
  ListBox_BkGroundPaintType->OnDrawItem = [this](GraphCanvas& C, const TRect& R, int Row, bool S) {
    DrawAttributeRow(C, R, ListBox_BkGroundPaintType->item(Row)->text().toStdString(), S, true);
  };
  ListBox_GridLinePaintType->OnDrawItem = [this](GraphCanvas& C, const TRect& R, int Row, bool S) {
    DrawAttributeRow(C, R, ListBox_GridLinePaintType->item(Row)->text().toStdString(), S, true);
  };
  ListBox_FrameTypes->OnDrawItem = [this](GraphCanvas& C, const TRect& R, int Row, bool S) {
    DrawAttributeRow(C, R, ListBox_FrameTypes->item(Row)->text().toStdString(), S, ListBox_FrameTypes->isEnabled());
  };
  // These rows carry no text; each shows a line in the pen style that is its value. The sample
  // spans the whole row after the mark.
  ListBox_GridLineStyle->OnDrawItem = [this](GraphCanvas& C, const TRect& R, int Row, bool S) {
    const TColor fill = ColorToRGB(clWindowSys);
    const TRowParts p = RowParts(C, R, S, fill);
    DrawSampleLine(C, TRect{p.Mark.Right, p.Row.Top, p.Row.Right - 4, p.Row.Bottom}, clBlack,
                   ListBox_GridLineStyle->Value(Row), 1, S);
  };
  for (TOwnerDrawListBox* a : {ListBox_BkGroundPaintType, ListBox_GridLineStyle, ListBox_GridLinePaintType,
                               ListBox_FrameTypes})
    connect(a, &QListWidget::itemClicked, this, [this] { ColourChanged(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] {
    // The attribute lists of all three tabs are refreshed, but RowClicked passes a colour to the
    // picker only for the list on the visible tab. The picker thus follows the tab change.
    for (TElementList* L : {&FLists[1], &FLists[2], &FLists[0]}) RowClicked(*L);
  });
}

void TForm_Style_LayoutGridColors::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  load(*Working);
}

// Fills only the page from the ancestor; a style receives these values when StorePage is called.
// GetSourceStyle(true) must give a style here, as the result is dereferenced.
void TForm_Style_LayoutGridColors::ResetToAncestor() { load(*GetSourceStyle(true)); }

void TForm_Style_LayoutGridColors::load(const TGraphStyle_Layout& Source) {
  // Covers the whole method, so the RowClicked calls at its end do not report a change.
  TPageLoadingScope loading(FLoading);
  FColours = Source.General;
  FFrameType = FColours.FrameType;
  selectRow(ListBox_FrameTypes, std::clamp(FFrameType, 0, 5));
  // Entries keep the order of the records, which is what lets StorePage write them back by index.
  FLists[0].Entries.clear();
  for (const TStyleAreaColorRec& a : FColours.Areas) FLists[0].Entries.push_back(THSLObject::CreateFromArea(a));
  FLists[1].Entries.clear();
  for (const TStyleGridLineRec& g : FColours.GridLines) FLists[1].Entries.push_back(THSLObject::CreateFromGridLine(g));
  FLists[2].Entries.clear();
  for (const THSLColor& c : FColours.LayoutColors) FLists[2].Entries.push_back(THSLObject::CreateFromColor(c));
  ListBox_GridLineStyle->clear();
  // RowClicked uses LineStyle as the row number, while ColourChanged reads the row's value. The
  // two agree as long as the pen styles count up from 0 without a gap.
  for (int32_t s = psSolid; s <= psDashDotDot; ++s) ListBox_GridLineStyle->AddRow(QString(), s);
  Picker->SetHSL(nullptr);
  Group_CopyColors->setVisible(StyleDeveloperMode());
  for (TElementList& L : FLists) selectRow(L.List, 0);
  // Brings FFrameType in line with the clamped row: a FrameType of 9 selected row 5 above, and 5
  // is taken here if the list is enabled.
  takeFrameType();
  {
    // Without the block, going back to the first tab would run the currentChanged handler and
    // refresh the lists once more; the loop below does it once in either case.
    const QSignalBlocker block(PageControl);
    PageControl->setCurrentWidget(TabSheet_Background);
  }
  for (TElementList* L : {&FLists[1], &FLists[2], &FLists[0]}) RowClicked(*L);
}

// The list is disabled while a layout item other than row 0 is selected. Its row is then only on
// display, and FFrameType keeps its value.
void TForm_Style_LayoutGridColors::takeFrameType() {
  if (ListBox_FrameTypes->isEnabled() && ListBox_FrameTypes->currentRow() >= 0)
    FFrameType = ListBox_FrameTypes->currentRow();
}

TForm_Style_LayoutColorsBase::TElementList* TForm_Style_LayoutGridColors::ActiveList() {
  for (TElementList& L : FLists)
    if (L.Tab == PageControl->currentWidget()) return &L;
  // With no matching tab the first list is used, so on this page the result is never null.
  return &FLists[0];
}

void TForm_Style_LayoutGridColors::RowClicked(TElementList& L) {
  const int row = L.List->currentRow();
  // Before the first load the rows exist but the entries do not; nothing is shown then.
  if (row < 0 || size_t(row) >= L.Entries.size()) return;
  FSelecting = true;
  const THSLObject& e = L.Entries[size_t(row)];
  if (&L == &FLists[0]) {
    selectRow(ListBox_BkGroundPaintType, e.AreaPaintType);
  } else if (&L == &FLists[1]) {
    selectRow(ListBox_GridLineStyle, e.LineStyle);
    selectRow(ListBox_GridLinePaintType, e.LinePaintType);
  } else {
    // The frame type belongs to row 0 alone. For other rows the list is greyed, yet it still shows
    // the current type.
    ListBox_FrameTypes->setEnabled(row == 0);
    selectRow(ListBox_FrameTypes, FFrameType);
  }
  if (L.Tab == PageControl->currentWidget()) Picker->SetHSL(&e);
  FSelecting = false;
  if (!FLoading) NotifyChanged();
}

// Serves both the picker and the attribute lists, so it takes colour and attributes together.
// RowClicked had set the attribute rows from the same entry, so whatever the user did not touch is
// written back with its old value.
void TForm_Style_LayoutGridColors::ColourChanged() {
  TElementList* L = ActiveList();
  THSLObject* e = TakePickedColour();
  if (e == nullptr) return;
  if (L == &FLists[1]) {
    if (ListBox_GridLineStyle->currentRow() >= 0) e->LineStyle = ListBox_GridLineStyle->Value(ListBox_GridLineStyle->currentRow());
    if (ListBox_GridLinePaintType->currentRow() >= 0) e->LinePaintType = ListBox_GridLinePaintType->currentRow();
  } else if (L == &FLists[0]) {
    if (ListBox_BkGroundPaintType->currentRow() >= 0) e->AreaPaintType = ListBox_BkGroundPaintType->currentRow();
  } else {
    // The frame type is one value for the page, not part of an entry, so it goes to FFrameType.
    takeFrameType();
  }
  L->List->viewport()->update();
  NotifyChanged();
}

void TForm_Style_LayoutGridColors::StorePage(TGraphStyle_Layout& Style) {
  // The loops run over the records and index the entries unchecked, so each list needs as many
  // entries as load gave it. Of Style.General only these three arrays and FrameType are replaced;
  // its other members stay as they are.
  for (size_t i = 0; i < FColours.Areas.size(); ++i) FColours.Areas[i] = FLists[0].Entries[i].ToArea();
  for (size_t i = 0; i < FColours.GridLines.size(); ++i) FColours.GridLines[i] = FLists[1].Entries[i].ToGridLine();
  for (size_t i = 0; i < FColours.LayoutColors.size(); ++i) FColours.LayoutColors[i] = FLists[2].Entries[i].ToColor();
  FColours.FrameType = FFrameType;
  Style.General.Areas = FColours.Areas;
  Style.General.GridLines = FColours.GridLines;
  Style.General.LayoutColors = FColours.LayoutColors;
  Style.General.FrameType = FColours.FrameType;
}

std::string TForm_Style_LayoutGridColors::FactoryText() const {
  // The text is made from FColours, which load and StorePage fill, and not from the entries.
  return "rsGridLineColors = '" + GridLinesText(FColours.GridLines) + "';\r\n\r\nrsGridItemColors = '" +
         LayoutColorsText(FColours.LayoutColors) + "';\r\n\r\nrsBkGroundColors = '" + AreaColorsText(FColours.Areas) +
         "';";
}

// Takes the colour of area 1 if it is opaque, else that of area 0 if that is opaque, else the
// button face. With area 1 transparent and area 0 opaque the result is area 0's colour. It reads
// the entries, so an edit counts before StorePage.
TColor TForm_Style_LayoutGridColors::GetGraphBackgroundColour() const {
  const std::vector<THSLObject>& a = FLists[0].Entries;
  if (a.size() > 1 && a[1].AreaPaintType == 0) return a[1].GetColor();
  if (!a.empty() && a[0].AreaPaintType == 0) return a[0].GetColor();
  return ColorToRGB(clBtnFace);
}

void TForm_Style_LayoutGridColors::drawBackground(GraphCanvas& C, const TRect& R, int Row, bool Selected) {
  if (size_t(Row) >= FLists[0].Entries.size()) return;
  const THSLObject& e = FLists[0].Entries[size_t(Row)];
  const TColor list = ColorToRGB(clWindowSys);
  const TRowParts p = RowParts(C, R, Selected, list);
  const std::string name = LayoutAreaNames[size_t(Row)];
  if (e.AreaPaintType == 0) {
    C.Brush = {e.GetColor(), bsSolid};
    // The fill starts right of the mark, so the selection frame stays visible on the list's own
    // background. The text colour is chosen against the fill, and for a transparent area against
    // the list.
    C.FillRect(TRect{p.Mark.Right, p.Row.Top, p.Row.Right, p.Row.Bottom});
    DrawRowText(C, p.Row, p.TextLeft, name + "   " + e.FormatHSL(), ContrastTextColor(e.GetColor()), Selected);
  } else {
    DrawRowText(C, p.Row, p.TextLeft, name + " (Transparent)", ContrastTextColor(list), Selected);
  }
}

void TForm_Style_LayoutGridColors::drawGridLine(GraphCanvas& C, const TRect& R, int Row, bool Selected) {
  if (size_t(Row) >= FLists[1].Entries.size()) return;
  const THSLObject& e = FLists[1].Entries[size_t(Row)];
  const TRowParts p = RowParts(C, R, Selected, ColorToRGB(clWindowSys));
  // The text colour shows the group of the line, not its own colour: rows 0 to 2 are green, 3 is
  // olive, 4 to 6 blue and the rest silver. Row 5, for example, fails the first two tests and
  // passes Row <= 6.
  const TColor group = Row <= 2 ? clGreen : Row == 3 ? clOlive : Row <= 6 ? clNavyBlue : clSilver;
  const std::string name = LayoutGridLineNames[size_t(Row)];
  std::string text;
  // A transparent line has neither a sample nor colour numbers, only its name.
  if (e.LinePaintType == 2) {
    text = name + " (Transparent)";
  } else {
    text = name + " " + e.FormatHSL() + (e.LinePaintType == 1 ? " (Merge)" : "");
    // "Merge" draws like "Opaque" in graphs too: there is no inverting pen.
    DrawSampleLine(C, p.Sample, e.GetColor(), e.LineStyle, 1, Selected);
  }
  DrawRowText(C, p.Row, p.TextLeft, text, group, Selected);
}

void TForm_Style_LayoutGridColors::drawLayoutItem(GraphCanvas& C, const TRect& R, int Row, bool Selected) {
  if (size_t(Row) >= FLists[2].Entries.size()) return;
  const THSLObject& e = FLists[2].Entries[size_t(Row)];
  const TRowParts p = RowParts(C, R, Selected, ColorToRGB(clWindowSys));
  const TColor group = Row == 0 ? clGreen : Row == 1 ? clNavyBlue : clMaroon;
  const std::string name = LayoutColorNames[size_t(Row)];
  std::string text;
  if (Row == 0) {
    // The clamp keeps the index inside kFrameTypeNames. Only type 0 shows the colour numbers; type
    // 4 reads as the name followed by "(Groove)".
    const int32_t type = std::clamp(FFrameType, 0, 5);
    text = type == 0 ? name + " " + e.FormatHSL() + " (Line)" : name + " (" + kFrameTypeNames[type] + ")";
    C.Pen = {e.GetColor(), 1, psSolid};
    // The frame is drawn a little inside the sample column: a sample from 12,2 to 36,20 gives a
    // frame from 13,5 to 35,17.
    DrawFrame(C, TRect{p.Sample.Left + 1, p.Sample.Top + 3, p.Sample.Right - 1, p.Sample.Bottom - 3}, type,
              e.GetColor());
  } else {
    text = name + " " + e.FormatHSL();
    DrawSampleLine(C, p.Sample, e.GetColor(), psSolid, 1, Selected);
  }
  DrawRowText(C, p.Row, p.TextLeft, text, group, Selected);
}

// ====================================================================== curve colours

TForm_Style_LayoutCurveColors::TForm_Style_LayoutCurveColors(QWidget* Parent)
    : TForm_Style_LayoutColorsBase("Colors", Parent), FBackground(ColorToRGB(clBtnFace)) {
  setObjectName("Form_Style_LayoutCurveColors");
  SetHelpContext(2130);
  auto* l = new QGridLayout(this);
  ListBox_Curves = makeList(this, "ListBox_Curves");
  for (int i = 1; i <= 12; ++i) ListBox_Curves->AddRow(QString("Curve%1").arg(i));
  Listbox_CurveSymbols = makeList(this, "Listbox_CurveSymbols");
  // Row number and value are both the symbol number, 0 to 11, which is why ColourChanged can store
  // currentRow.
  for (int i = 0; i < 12; ++i) Listbox_CurveSymbols->AddRow(QString(), i);
  Listbox_CurveSymbols->setFixedWidth(80);
  l->addWidget(ListBox_Curves, 0, 0);
  l->addWidget(Listbox_CurveSymbols, 0, 1);
  l->addWidget(Picker, 0, 2);
  l->addWidget(MakeCopyColorsGroup(this), 1, 0, 1, 3);
  l->setColumnStretch(0, 1);
  FList = {ListBox_Curves, nullptr, {}};
  SetupElementList(FList, [this](GraphCanvas& C, const TRect& R, int Row, bool Selected) {
    if (size_t(Row) >= FList.Entries.size()) return;
    const THSLObject& e = FList.Entries[size_t(Row)];
    // The rows are painted on the graph's background colour, so that each curve colour is seen as
    // it will stand out in the graph. The text contrasts with the same colour.
    const TRowParts p = RowParts(C, R, Selected, FBackground);
    DrawSampleLine(C, p.Sample, e.GetColor(), psSolid, 1, Selected);
    C.Pen = {e.GetColor(), 1, psSolid};
    C.Brush = {e.GetColor(), bsSolid};
    DrawPointSymbol(C, e.CurveSymbol, TPoint{(p.Sample.Left + p.Sample.Right) / 2, (p.Sample.Top + p.Sample.Bottom) / 2},
                    6);
    DrawRowText(C, p.Row, p.TextLeft, "Curve" + std::to_string(Row + 1) + "   " + e.FormatHSL(),
                ContrastTextColor(FBackground), Selected);
  });
  Listbox_CurveSymbols->OnDrawItem = [](GraphCanvas& C, const TRect& R, int Row, bool Selected) {
    const TColor fill = ColorToRGB(clWindowSys);
    const TRowParts p = RowParts(C, R, Selected, fill);
    const TRect line{p.Mark.Right, p.Row.Top, p.Row.Right - 4, p.Row.Bottom};
    DrawSampleLine(C, line, 0x808080, psSolid, 1, false);
    C.Pen = {clBlack, 1, psSolid};
    C.Brush = {0x808080, bsSolid};
    // Row 0 shows the plain line with no symbol on it.
    if (Row > 0) DrawPointSymbol(C, Row, TPoint{(line.Left + line.Right) / 2, (line.Top + line.Bottom) / 2}, 8);
  };
  connect(Listbox_CurveSymbols, &QListWidget::itemClicked, this, [this] { ColourChanged(); });
}

void TForm_Style_LayoutCurveColors::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  load(*Working);
}

void TForm_Style_LayoutCurveColors::ResetToAncestor() { load(*GetSourceStyle(true)); }

void TForm_Style_LayoutCurveColors::load(const TGraphStyle_Layout& Source) {
  TPageLoadingScope loading(FLoading);
  FColours = Source.Curves.Colors;
  FList.Entries.clear();
  for (const TStyleCurveColorRec& c : FColours) FList.Entries.push_back(THSLObject::CreateFromCurveColor(c));
  ShowLoaded(FList);
}

void TForm_Style_LayoutCurveColors::RowClicked(TElementList& L) {
  // The clamp affects only the row shown. A CurveSymbol of 14 selects row 11 while the entry keeps
  // 14; the next colour or symbol change then stores 11.
  ShowRow(L, [this](const THSLObject& E) { selectRow(Listbox_CurveSymbols, std::clamp(E.CurveSymbol, 0, 11)); });
}

void TForm_Style_LayoutCurveColors::ColourChanged() {
  THSLObject* e = TakePickedColour();
  if (e == nullptr) return;
  if (Listbox_CurveSymbols->currentRow() >= 0) e->CurveSymbol = Listbox_CurveSymbols->currentRow();
  ListBox_Curves->viewport()->update();
  NotifyChanged();
}

void TForm_Style_LayoutCurveColors::StorePage(TGraphStyle_Layout& Style) {
  // Needs one entry for each record, as load creates them; the index is not checked.
  for (size_t i = 0; i < FColours.size(); ++i) FColours[i] = FList.Entries[i].ToCurveColor();
  Style.Curves.Colors = FColours;
}

std::string TForm_Style_LayoutCurveColors::FactoryText() const {
  return "rsCurveColors = '" + CurveColorsText(FColours) + "';";
}

void TForm_Style_LayoutCurveColors::SetGraphBackgroundColour(TColor Colour) {
  if (Colour == FBackground) return;
  FBackground = Colour;
  // Only the curve list is painted on this colour; the symbol list uses the window colour and
  // needs no repaint.
  ListBox_Curves->viewport()->update();
}

// ====================================================================== contour outline colours

TForm_Style_LayoutContourOutlineColors::TForm_Style_LayoutContourOutlineColors(QWidget* Parent)
    : TForm_Style_LayoutColorsBase("Outline colors", Parent) {
  setObjectName("Form_Style_LayoutContourOutlineColors");
  SetHelpContext(2120);
  auto* l = new QGridLayout(this);
  Listbox_Outlines = makeList(this, "Listbox_Outlines");
  Listbox_Outlines->AddRow("Contour outlines");
  Listbox_Outlines->AddRow("Contour level marker");
  ListBox_PaintTypes = makeList(this, "ListBox_PaintTypes");
  fillAttributeList(ListBox_PaintTypes, {"Opaque", "Merge"});
  auto* widths = new QGroupBox("Pen width", this);
  auto* wl = new QGridLayout(widths);
  Spinner_PenWidth_Outline = new QSpinBox(widths);
  Spinner_PenWidth_Outline->setObjectName("Spinner_PenWidth_Outline");
  Spinner_PenWidth_LevelMarker = new QSpinBox(widths);
  Spinner_PenWidth_LevelMarker->setObjectName("Spinner_PenWidth_LevelMarker");
  wl->addWidget(new QLabel("Contour outlines", widths), 0, 0);
  wl->addWidget(Spinner_PenWidth_Outline, 0, 1);
  wl->addWidget(new QLabel("Contour level marker", widths), 1, 0);
  wl->addWidget(Spinner_PenWidth_LevelMarker, 1, 1);
  for (QSpinBox* s : {Spinner_PenWidth_Outline, Spinner_PenWidth_LevelMarker}) s->setRange(cMinPenWidth, cMaxPenWidth);
  auto* left = new QVBoxLayout;
  left->addWidget(Listbox_Outlines, 2);
  left->addWidget(ListBox_PaintTypes, 1);
  left->addWidget(widths);
  l->addLayout(left, 0, 0);
  l->addWidget(Picker, 0, 1);
  l->addWidget(MakeCopyColorsGroup(this), 1, 0, 1, 2);
  l->setColumnStretch(0, 1);
  FList = {Listbox_Outlines, nullptr, {}};
  SetupElementList(FList, [this](GraphCanvas& C, const TRect& R, int Row, bool Selected) {
    if (size_t(Row) >= FList.Entries.size()) return;
    const THSLObject& e = FList.Entries[size_t(Row)];
    const TRowParts p = RowParts(C, R, Selected, ColorToRGB(clWindowSys));
    // The sample uses the pen's own width, so selection is not shown by a thicker line here as in
    // the other lists; the mark and the bold text show it.
    DrawSampleLine(C, p.Sample, e.GetColor(), psSolid, e.Width, false);
    const std::string name = Row == 0 ? "Contour outlines" : "Contour level marker";
    DrawRowText(C, p.Row, p.TextLeft, name + " " + e.FormatHSL() + (e.PenPaintType == 1 ? " (Merge)" : ""),
                ContrastTextColor(ColorToRGB(clWindowSys)), Selected);
  });
  ListBox_PaintTypes->OnDrawItem = [this](GraphCanvas& C, const TRect& R, int Row, bool S) {
    DrawAttributeRow(C, R, ListBox_PaintTypes->item(Row)->text().toStdString(), S, true);
  };
  connect(ListBox_PaintTypes, &QListWidget::itemClicked, this, [this] { ColourChanged(); });
  int row = 0;
  for (QSpinBox* s : {Spinner_PenWidth_Outline, Spinner_PenWidth_LevelMarker}) {
    // row is captured by value, 0 for the outline and 1 for the level marker. Each spinner
    // therefore changes its own entry, whichever row is selected in the list.
    connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this, row](int Width) {
      // Values set during a load are not edits, and before the first load there is no entry to
      // change.
      if (FLoading || size_t(row) >= FList.Entries.size()) return;
      FList.Entries[size_t(row)].Width = Width;
      RowClicked(FList);
      Listbox_Outlines->viewport()->update();
      NotifyChanged();
    });
    ++row;
  }
}

void TForm_Style_LayoutContourOutlineColors::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  load(*Working);
}

void TForm_Style_LayoutContourOutlineColors::ResetToAncestor() { load(*GetSourceStyle(true)); }

void TForm_Style_LayoutContourOutlineColors::load(const TGraphStyle_Layout& Source) {
  TPageLoadingScope loading(FLoading);
  FPens = {Source.Contours.Pens[0], Source.Contours.Pens[1]};
  FList.Entries.clear();
  for (const TContourPenRec& p : FPens) FList.Entries.push_back(THSLObject::CreateFromPen(p));
  // The widths are shown for both entries at once, independent of the selected row, so they are
  // set here and not in RowClicked.
  showWidths();
  ShowLoaded(FList);
}

void TForm_Style_LayoutContourOutlineColors::showWidths() {
  // Makes the valueChanged handlers return early. QSpinBox limits a value to its range, and
  // without this guard a width outside the range would be overwritten in the entry merely by being
  // shown.
  TPageLoadingScope loading(FLoading);
  // Both entries must exist, so this may run only after load has filled the list.
  Spinner_PenWidth_Outline->setValue(FList.Entries[0].Width);
  Spinner_PenWidth_LevelMarker->setValue(FList.Entries[1].Width);
}

void TForm_Style_LayoutContourOutlineColors::RowClicked(TElementList& L) {
  ShowRow(L, [this](const THSLObject& E) { selectRow(ListBox_PaintTypes, std::clamp(E.PenPaintType, 0, 1)); });
}

void TForm_Style_LayoutContourOutlineColors::ColourChanged() {
  THSLObject* e = TakePickedColour();
  if (e == nullptr) return;
  // The pen width is not taken here, because the spinners write it into the entries themselves.
  if (ListBox_PaintTypes->currentRow() >= 0) e->PenPaintType = ListBox_PaintTypes->currentRow();
  Listbox_Outlines->viewport()->update();
  NotifyChanged();
}

// RowClicked does not touch the spinners, so they are set again in case the pasted entry has
// another width.
void TForm_Style_LayoutContourOutlineColors::AfterPaste() { showWidths(); }

void TForm_Style_LayoutContourOutlineColors::StorePage(TGraphStyle_Layout& Style) {
  // Both pens are converted, whichever row is selected, and only Pens[0] and Pens[1] of the style
  // are replaced.
  for (size_t i = 0; i < FPens.size(); ++i) FPens[i] = FList.Entries[i].ToPen();
  Style.Contours.Pens[0] = FPens[0];
  Style.Contours.Pens[1] = FPens[1];
}

std::string TForm_Style_LayoutContourOutlineColors::FactoryText() const {
  return "rsContourOutlineColors = '" + ContourPensText(FPens) + "'";
}

}  // namespace kelo
