/*
 * Fills, selects, reads and paints the choice lists. The fill routines store a vocabulary number
 * with each item, and selecting and reading go through that number, so list order and wording can
 * change freely. For painting, a delegate hands each row to a draw routine, which lays the
 * background, picks a colour by the item's number and writes the text. The dB-level list also
 * depends on the combo's Tag, which chooses between two wordings and has to be set before filling.
 */
#include "foundation/ui/combos.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <array>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/canvas.h"

namespace kelo {

namespace {

// The low byte is red, so 0x000080 is a dark red and 0x800000 a dark blue.
constexpr TColor clMaroon = 0x000080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clDarkGray60 = 0x3C3C3C;  // RGB 60, 60, 60
// An index into the system palette, not an RGB value; ToQColor resolves it when the pen is set.
constexpr TColor clGrayText = clSystemColor | 17;

constexpr int32_t kLastUnitType = ut_MechStiffness;
constexpr int32_t kLastBodeType = 9;

const char* const SciComboText = "SCI  (1.6e-6, 1.6e-3, 1.6, 1.6e3, 1.6e6,..)";
const char* const EngComboText = "ENG  (1.6u, 1.6m, 1.6, 1.6k, 1.6M,..)";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The range test comes first so that the shift stays within the 16 bits of the set; numbers
// outside are simply not members. The set 0x0005 holds 0 and 2.
bool InSet(TSmallSet s, int n) { return n >= 0 && n < 16 && (s & (1u << n)) != 0; }

// Blocking signals keeps handlers from seeing the index changes that clearing and refilling cause.
// Each call needs a matching EndFill, or the combo stays silent and is not repainted.
void BeginFill(QComboBox* c) {
  c->setUpdatesEnabled(false);
  c->blockSignals(true);
  c->clear();
}

void EndFill(QComboBox* c, bool setCount = true) {
  // Lets the whole list show without scrolling where possible: 13 items ask for 13 rows, 3 items
  // for 8.
  if (setCount) c->setMaxVisibleItems(std::max(8, c->count()));
  c->blockSignals(false);
  c->setUpdatesEnabled(true);
}

void AddItem(QComboBox* c, const std::string& text, int32_t number) { c->addItem(Q(text), QVariant(number)); }

// Selects the first item of Number; else the first item (unless KeepWhenMissing).
void SelectNumber(QComboBox* c, int32_t number, bool keepWhenMissing) {
  if (c == nullptr) return;
  // findData searches Qt::UserRole, the role AddItem stores the number under.
  const int i = c->findData(QVariant(number));
  if (i >= 0) c->setCurrentIndex(i);
  else if (!keepWhenMissing && c->count() > 0) c->setCurrentIndex(0);
}

// The default covers a null or empty combo, no current item, and an item without a number.
int32_t SelectedNumber(const QComboBox* c, int32_t deflt) {
  if (c == nullptr || c->count() == 0 || c->currentIndex() < 0) return deflt;
  const QVariant v = c->itemData(c->currentIndex());
  return v.isValid() ? v.toInt() : deflt;
}

// Colour of an item: the routine's colour, or the canvas's current one for clNone.
void ApplyColor(QPainter& canvas, TColor color) {
  // Expects FillItem to have run first, because clNone keeps the pen that FillItem chose.
  if (color != clNone) canvas.setPen(ToQColor(color));
}

// Lays the row's background and sets the matching palette text colour, which stays in force unless
// ApplyColor replaces it.
void FillItem(QComboBox* combo, QPainter& canvas, const QRect& r, TOwnerDrawState state) {
  const QPalette& p = combo->palette();
  const bool sel = state & odSelected;
  canvas.fillRect(r, p.color(sel ? QPalette::Highlight : QPalette::Base));
  canvas.setPen(p.color(sel ? QPalette::HighlightedText : QPalette::Text));
}

void WriteText(QPainter& canvas, const QRect& r, int left, const QString& text) {
  canvas.drawText(r.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Connects Qt's item painting to a drawer function by translating the style state into owner-draw
// flags. The combo is its parent and so deletes it.
class TComboItemDelegate : public QStyledItemDelegate {
 public:
  TComboItemDelegate(QComboBox* combo, TComboItemDrawer drawer)
      : QStyledItemDelegate(combo), FCombo(combo), FDrawer(std::move(drawer)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TOwnerDrawState state = 0;
    if (option.state & QStyle::State_Selected) state |= odSelected;
    // A row counts as disabled when either the item or the whole combo is.
    if (!(option.state & QStyle::State_Enabled) || !FCombo->isEnabled()) state |= odDisabled;
    if (option.state & QStyle::State_HasFocus) state |= odFocused;
    // Drawers change the pen and do not reset it, so the state is saved around each row.
    painter->save();
    FDrawer(FCombo, *painter, index.row(), option.rect, state);
    painter->restore();
  }

 private:
  QComboBox* FCombo;
  TComboItemDrawer FDrawer;
};

bool IsCommonUnitType(int32_t u) {
  switch (u) {
    case ut_SCI:
    case ut_Eng:
    case ut_Distance:
    case ut_Time:
    case ut_Frequency:
    case ut_Force:
    case ut_Pressure:
    case ut_Power:
    case ut_Voltage:
    case ut_Current:
    case ut_Resistance:
    case ut_Conductance:
    case ut_Degree:
    case ut_Velocity:
    case ut_Acceleration:
    case ut_Temperature: return true;
    default: return false;
  }
}

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// characters stay intact.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// 0 is also the number of real items, such as the first display type, so the result alone does not
// show that an item was missing.
int32_t ComboItemNumber(const QComboBox* Combo, int32_t Index) {
  if (Combo == nullptr || Index < 0 || Index >= Combo->count()) return 0;
  return Combo->itemData(Index).toInt();
}

void InstallComboItemDrawer(QComboBox* Combo, TComboItemDrawer Drawer) {
  if (Combo == nullptr) return;
  // The delegate paints the rows of the drop-down list; the closed combo is still drawn by the
  // widget style.
  Combo->setItemDelegate(new TComboItemDelegate(Combo, std::move(Drawer)));
}

// Kept as a dynamic Qt property; a combo whose Tag was never set reads as 0.
int32_t ComboTag(const QComboBox* Combo) { return Combo ? Combo->property("Tag").toInt() : 0; }
void SetComboTag(QComboBox* Combo, int32_t Tag) {
  if (Combo) Combo->setProperty("Tag", Tag);
}

// ---------------------------------------------------------------- quantity kinds

void FillUnitTypeCombos(const std::vector<QComboBox*>& Combos, TUnitTypeSet Allowed) {
  struct Item {
    std::string Text;
    int32_t Kind;
  };
  std::vector<Item> items;
  for (int32_t k = ut_Distance; k <= kLastUnitType; ++k)
    items.push_back({UnitTypeName(k) + "\t" + UnitSymbolText(k, false, 1), k});
  // Sorts before the two number formats are inserted, so these stay on top whatever their texts.
  // Case is ignored, and equal texts keep their numeric order.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return LowerAscii(a.Text) < LowerAscii(b.Text); });
  items.insert(items.begin(), {{SciComboText, ut_SCI}, {EngComboText, ut_Eng}});
  // The sorted list is built once and shared by all combos; null entries are skipped.
  for (QComboBox* c : Combos) {
    if (c == nullptr) continue;
    BeginFill(c);
    // SCI and ENG pass through the same filter, so a non-empty set without their bits drops them
    // too.
    for (const Item& it : items)
      if (Allowed == 0 || (Allowed & UnitTypeBit(it.Kind)) != 0) AddItem(c, it.Text, it.Kind);
    EndFill(c, false);
  }
}

void SelectUnitTypeInCombo(QComboBox* Combo, int32_t UnitType) { SelectNumber(Combo, UnitType, true); }
// Falls back to ut_SCI when nothing is selected.
int32_t GetSelectedUnitType(const QComboBox* Combo) { return SelectedNumber(Combo, ut_SCI); }

// Disabled wins over the grouping. Common kinds return clNone and so keep the palette's text
// colour, while the rest are dimmed.
TColor UnitTypeItemColor(int32_t UnitType, TOwnerDrawState State) {
  if (State & odDisabled) return clGrayText;
  return IsCommonUnitType(UnitType) ? clNone : clDarkGray60;
}

void DrawUnitTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                           TOwnerDrawState State) {
  FillItem(Combo, Canvas, Rect, State);
  ApplyColor(Canvas, UnitTypeItemColor(ComboItemNumber(Combo, Index), State));
  QTextOption opt(Qt::AlignLeft | Qt::AlignVCenter);
  // Item texts hold the name, a tab and the symbol; the wide stop lines the symbols up in a second
  // column.
  opt.setTabStopDistance(150);
  opt.setWrapMode(QTextOption::NoWrap);
  Canvas.drawText(QRectF(Rect.adjusted(2, 0, 0, 0)), Combo->itemText(Index), opt);
}

void PutQuantityNameInEdit(const QComboBox* Combo, QLineEdit* Edit) {
  if (Edit == nullptr) return;
  const int32_t k = GetSelectedUnitType(Combo);
  // A number outside the known kinds clears the edit. With no selection the name of ut_SCI
  // appears, as that is the default.
  Edit->setText(Q(k >= 0 && k <= kLastUnitType ? UnitTypeName(k) : std::string()));
}

// ---------------------------------------------------------------- display (Bode) types

void FillBodeTypeCombo(bool MagnitudeOnly, QComboBox* Combo, bool NoLogAmplitude) {
  if (Combo == nullptr) return;
  BeginFill(Combo);
  // The short list ends at 3. With NoLogAmplitude as well, 0, 1 and 3 remain.
  const int last = MagnitudeOnly ? 3 : kLastBodeType;
  for (int b = 0; b <= last; ++b) {
    if (NoLogAmplitude && (b == 2 || b == 8)) continue;
    AddItem(Combo, BodeTypeText(b), b);
  }
  EndFill(Combo);
}

// Offers 0 to 5 only, leaving out the types 6 to 9 that BodeTypePart splits.
void FillSingleBodeTypeCombo(QComboBox* Combo, bool NoLogAmplitude) {
  if (Combo == nullptr) return;
  BeginFill(Combo);
  for (int b = 0; b <= 5; ++b) {
    if (NoLogAmplitude && b == 2) continue;
    AddItem(Combo, BodeTypeText(b), b);
  }
  EndFill(Combo);
}

// Here an empty set gives an empty list, unlike FillAxisTypeCombo, where it means a default
// choice.
void FillBodeTypeComboFromSet(TSmallSet Allowed, QComboBox* Combo) {
  if (Combo == nullptr) return;
  BeginFill(Combo);
  for (int b = 0; b <= kLastBodeType; ++b)
    if (InSet(Allowed, b)) AddItem(Combo, BodeTypeText(b), b);
  EndFill(Combo);
}

void SelectBodeTypeInCombo(bool FirstPartOnly, int32_t BodeType, QComboBox* Combo, bool NoLogAmplitude) {
  int32_t b = BodeType;
  // Types 6 to 9 are reduced to their first part, for lists that offer single types only. The part
  // may itself be 2, so the replacement for NoLogAmplitude has to come afterwards, in the call
  // below.
  if (FirstPartOnly && b >= 6 && b <= 9) b = BodeTypePart(b, 1);
  SelectSingleBodeTypeInCombo(b, Combo, NoLogAmplitude);
}

void SelectSingleBodeTypeInCombo(int32_t BodeType, QComboBox* Combo, bool NoLogAmplitude) {
  int32_t b = BodeType;
  // Mirrors the fill routines, which leave out 2 and 8 under this flag: 2 selects 1 and 8 selects
  // 7. Without this the number would not be found and the first item would be chosen. Pass the
  // same flag as when filling.
  if (NoLogAmplitude) {
    if (b == 2) b = 1;
    else if (b == 8) b = 7;
  }
  SelectNumber(Combo, b, false);
}

int32_t GetSelectedBodeType(const QComboBox* Combo) { return SelectedNumber(Combo, 0); }

TColor BodeTypeItemColor(int32_t BodeType, TOwnerDrawState State) {
  // On a highlighted row the group colours give way to the palette's highlight text colour.
  if (State & odSelected) return clNone;
  if (BodeType >= 0 && BodeType <= 3) return clMaroon;
  if (BodeType == 4 || BodeType == 5) return clNavy;
  if (BodeType >= 6 && BodeType <= 9) return clGreen;
  return clNone;
}

void DrawBodeTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                           TOwnerDrawState State) {
  // The background comes first, since it covers the row and sets the pen that a clNone colour
  // leaves in place.
  FillItem(Combo, Canvas, Rect, State);
  ApplyColor(Canvas, BodeTypeItemColor(ComboItemNumber(Combo, Index), State));
  WriteText(Canvas, Rect, 5, Combo->itemText(Index));
}

// ---------------------------------------------------------------- axis (scale) types

void FillAxisTypeCombo(TSmallSet Allowed, QComboBox* Combo) {
  if (Combo == nullptr) return;
  // Display order, not numeric order. A type missing from this array cannot appear, even when
  // Allowed contains it.
  static constexpr std::array<int, 13> order = {0, 11, 10, 2, 1, 4, 6, 3, 5, 7, 8, 9, 12};
  // (1 << 11) - 1 is 0x7FF, bits 0 to 10, so 11 and 12 appear only when asked for explicitly.
  const TSmallSet allowed = Allowed != 0 ? Allowed : static_cast<TSmallSet>((1u << 11) - 1);  // 0..10
  BeginFill(Combo);
  for (int t : order)
    if (InSet(allowed, t)) AddItem(Combo, ScaleTypeText(t), t);
  EndFill(Combo);
}

void SelectAxisTypeInCombo(int32_t AxisType, QComboBox* Combo) { SelectNumber(Combo, AxisType, false); }
int32_t GetSelectedAxisType(const QComboBox* Combo) { return SelectedNumber(Combo, 0); }

TColor AxisTypeItemColor(int32_t AxisType, TOwnerDrawState State) {
  if (State & odSelected) return clNone;
  // The logarithm sign decides first; only types without one reach the date test, and the others
  // get navy.
  const int32_t sign = ScaleLogSign(AxisType);
  if (sign == -1) return clGreen;
  if (sign == 1) return clMaroon;
  if (AxisType == st_Date) return clOlive;
  return clNavy;
}

void DrawAxisTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                           TOwnerDrawState State) {
  FillItem(Combo, Canvas, Rect, State);
  ApplyColor(Canvas, AxisTypeItemColor(ComboItemNumber(Combo, Index), State));
  WriteText(Canvas, Rect, 5, Combo->itemText(Index));
}

// ---------------------------------------------------------------- grid rounding modes

std::string RoundingModeText(int32_t Mode) { return RoundingModeName(Mode); }

void FillRoundingModeCombo(TSmallSet Allowed, QComboBox* Combo) {
  if (Combo == nullptr) return;
  BeginFill(Combo);
  // Bit 0 of the set has no effect, because modes start at 1.
  for (int m = 1; m <= 8; ++m)
    if (InSet(Allowed, m)) AddItem(Combo, RoundingModeText(m), m);
  EndFill(Combo);
}

void SelectRoundingModeInCombo(int32_t Mode, QComboBox* Combo) { SelectNumber(Combo, Mode, false); }
// The default is 1, since 0 is not a rounding mode.
int32_t GetSelectedLogStep(const QComboBox* Combo) { return SelectedNumber(Combo, 1); }

TColor LogStepItemColor(int32_t Mode, TOwnerDrawState State) {
  if (State & odSelected) return clNone;
  return Mode >= 1 && Mode <= 3 ? clNavy : clMaroon;
}

void DrawLogStepComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                          TOwnerDrawState State) {
  FillItem(Combo, Canvas, Rect, State);
  ApplyColor(Canvas, LogStepItemColor(ComboItemNumber(Combo, Index), State));
  WriteText(Canvas, Rect, 5, Combo->itemText(Index));
}

// ---------------------------------------------------------------- dB-level types

std::string LevelTypeItemText(const QComboBox* Combo, int32_t LevelType) {
  return ComboTag(Combo) == 1 ? DBLevelTypeCaptionRef(LevelType, "\t") : DBLevelTypeCaption(LevelType, "\t");
}

void FillLevelTypeCombo(QComboBox* Combo, bool AltTexts) {
  if (Combo == nullptr) return;
  // Must precede filling, because LevelTypeItemText reads the Tag for each item. Passing false
  // does not reset the Tag, so a combo already tagged 1 keeps the texts with reference.
  if (AltTexts) SetComboTag(Combo, 1);
  BeginFill(Combo);
  // Type 7 is listed after 3, so row and number differ from the fifth row on: row index 4 holds
  // type 7.
  static constexpr std::array<int, 8> order = {0, 1, 2, 3, 7, 4, 5, 6};
  for (int t : order) AddItem(Combo, LevelTypeItemText(Combo, t), t);
  EndFill(Combo);
}

void SelectLevelTypeInCombo(int32_t LevelType, QComboBox* Combo) { SelectNumber(Combo, LevelType, false); }
int32_t GetSelectedLevelType(const QComboBox* Combo) { return SelectedNumber(Combo, 0); }

TColor LevelTypeItemColor(int32_t LevelType, TOwnerDrawState State) {
  // Disabled is tested before selected, so a disabled row stays grey even when highlighted.
  if (State & odDisabled) return clGrayText;
  if (State & odSelected) return clWhite;
  switch (LevelType) {
    case 2:
    case 4:
    case 7: return clMaroon;
    case 3: return clNavy;
    case 5: return clGreen;
    case 6: return BlendColorToGray(clGreen, 230, 0.3);
    default: return clBlack;
  }
}

void DrawLevelTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                            TOwnerDrawState State) {
  FillItem(Combo, Canvas, Rect, State);
  const int32_t t = ComboItemNumber(Combo, Index);
  ApplyColor(Canvas, LevelTypeItemColor(t, State));
  const QFontMetrics fm(Canvas.font());
  // TextOutTabbed takes the top of the text, so centring is done here: a row of 24 with a font
  // height of 16 starts 4 lower. A row shorter than the font starts at its top edge.
  const int y = Rect.top() + std::max(0, (Rect.height() - fm.height()) / 2);
  // The text is built anew from the number and the Tag, so a Tag changed after filling shows in
  // the drawn rows at once.
  TextOutTabbed(Canvas, Rect.left() + 5, y, LevelTypeItemText(Combo, t), 20);
}

// ---------------------------------------------------------------- TYDdBLevelBox

TYDdBLevelBox::TYDdBLevelBox(QWidget* Parent) : TYDCustomComboBox(Parent) {
  // Fills with the plain captions, since a new combo has no Tag; the selection methods therefore
  // work right after construction.
  if (count() == 0) FillLevelTypeCombo(this, false);
  InstallComboItemDrawer(this, DrawLevelTypeComboItem);
}

void TYDdBLevelBox::SetDroppedWidth(int32_t Width) {
  FDroppedWidth = Width;
  // This is a minimum, not a fixed width, so the list can still be wider.
  if (Width > 0) view()->setMinimumWidth(Width);
}

}  // namespace kelo
