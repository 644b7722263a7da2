/*
 * Provides the input widgets for colours, symbols and exclusive choices used by dialogs. The
 * colour combo and the palette menu draw on the same basic colours, swatches and replaceable
 * chooser for other colours; the text colour button wraps that menu. The symbol button builds its
 * grid from a code table translated to Unicode. Setters change just what is shown, while a user's
 * action also runs the owner's callback, so an owner can fill the widgets without being called
 * back.
 */
#include "graph/dialogs/colour_pickers.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "foundation/ui/canvas.h"

namespace kelo {

namespace {

QIcon swatchIcon(TColor Colour) {
  QPixmap pm(16, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (Colour == clAmbiguousColour) {
    p.fillRect(0, 0, 15, 11, Qt::white);
    // drawRect with a one-pixel pen covers one pixel more than its width and height, so 15 by 11
    // outlines the full 16 by 12 pixmap.
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 15, 11);
    p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, "?");
  } else {
    p.fillRect(0, 0, 15, 11, ToQColor(Colour));
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
  }
  return QIcon(pm);
}

// "A" over a bar of the colour.
QIcon textColourIcon(TColor Colour) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
  p.fillRect(1, 12, 14, 4, ToQColor(Colour));
  return QIcon(pm);
}

// The red part is in the lowest byte and the blue part in the third, so 0x0000FF is red and
// 0x800000 is navy. Returns null for a colour outside the basic ones.
const char* colourName(TColor C) {
  switch (C) {
    case 0x000000: return "Black";
    case 0x000080: return "Maroon";
    case 0x008000: return "Green";
    case 0x008080: return "Olive";
    case 0x800000: return "Navy";
    case 0x800080: return "Purple";
    case 0x808000: return "Teal";
    case 0x808080: return "Gray";
    case 0xC0C0C0: return "Silver";
    case 0x0000FF: return "Red";
    case 0x00FF00: return "Lime";
    case 0x00FFFF: return "Yellow";
    case 0xFF0000: return "Blue";
    case 0xFF00FF: return "Fuchsia";
    case 0xFFFF00: return "Aqua";
    case 0xFFFFFF: return "White";
    default: return nullptr;
  }
}

QString colourCaption(TColor C) {
  if (const char* n = colourName(C)) return n;
  const QColor q = ToQColor(C);
  // The caption uses the usual red, green, blue order, the reverse of the number's digits:
  // 0x0080FF is shown as "#FF8000".
  return QString::asprintf("#%02X%02X%02X", q.red(), q.green(), q.blue());
}

// Marks the "Other colour..." entry. It is separate from Qt::UserRole, where addItem and
// insertItem keep the colour, so that this entry cannot be mistaken for a colour.
constexpr int kOtherRole = Qt::UserRole + 1;

// Symbol-font codes 32..126 and 161..254 as Unicode; 0 marks an empty code.
constexpr char32_t kSymbolLow[] = {
    0x20,   0x21,   0x2200, 0x23,   0x2203, 0x25,   0x26,   0x220B, 0x28,   0x29,   0x2217, 0x2B,   0x2C,   0x2212,
    0x2E,   0x2F,   0x30,   0x31,   0x32,   0x33,   0x34,   0x35,   0x36,   0x37,   0x38,   0x39,   0x3A,   0x3B,
    0x3C,   0x3D,   0x3E,   0x3F,   0x2245, 0x391,  0x392,  0x3A7,  0x394,  0x395,  0x3A6,  0x393,  0x397,  0x399,
    0x3D1,  0x39A,  0x39B,  0x39C,  0x39D,  0x39F,  0x3A0,  0x398,  0x3A1,  0x3A3,  0x3A4,  0x3A5,  0x3C2,  0x3A9,
    0x39E,  0x3A8,  0x396,  0x5B,   0x2234, 0x5D,   0x22A5, 0x5F,   0x203E, 0x3B1,  0x3B2,  0x3C7,  0x3B4,  0x3B5,
    0x3C6,  0x3B3,  0x3B7,  0x3B9,  0x3D5,  0x3BA,  0x3BB,  0x3BC,  0x3BD,  0x3BF,  0x3C0,  0x3B8,  0x3C1,  0x3C3,
    0x3C4,  0x3C5,  0x3D6,  0x3C9,  0x3BE,  0x3C8,  0x3B6,  0x7B,   0x7C,   0x7D,   0x223C};
constexpr char32_t kSymbolHigh[] = {
    0x3D2,  0x2032, 0x2264, 0x2044, 0x221E, 0x192,  0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
    0x2193, 0xB0,   0xB1,   0x2033, 0x2265, 0xD7,   0x221D, 0x2202, 0x2022, 0xF7,   0x2260, 0x2261, 0x2248, 0x2026,
    0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287,
    0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0xAE,   0xA9,   0x2122, 0x220F, 0x221A, 0x22C5, 0xAC,
    0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0xAE,   0xA9,   0x2122, 0x2211, 0x239B,
    0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0,      0x232A, 0x222B, 0x2320, 0x23AE,
    0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};
// The lookup subtracts the first code from the given one, so a missing or extra entry would shift
// the symbols after it. The tables must have exactly 95 and 94 entries.
static_assert(std::size(kSymbolLow) == 126 - 32 + 1);
static_assert(std::size(kSymbolHigh) == 254 - 161 + 1);

}  // namespace

const std::vector<TColor>& BasicPickerColours() {
  static const std::vector<TColor> colours{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                           0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                           0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  return colours;
}

// ====================================================================== TColourEdit

TColourEdit::TColourEdit(QWidget* Parent) : QComboBox(Parent) {
  for (TColor c : BasicPickerColours()) addItem(swatchIcon(c), colourCaption(c), QVariant::fromValue<uint32_t>(c));
  addItem("Other colour...");
  // This entry stays the last one: addColour relies on it when it inserts before the end.
  setItemData(count() - 1, true, kOtherRole);
  setCurrentIndex(0);
  FLastIndex = 0;
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) { activated(i); });
}

// Returned by reference so that one assignment replaces the chooser for the colour combos and
// palette menus alike. A chooser gets the starting colour in C and returns true after storing the
// choice there; false means cancelled. The built-in one starts at white when C is the ambiguous
// value.
std::function<bool(TColor&, QWidget*)>& TColourEdit::OtherColourChooser() {
  static std::function<bool(TColor&, QWidget*)> chooser = [](TColor& C, QWidget* Parent) {
    const QColor q = QColorDialog::getColor(ToQColor(C == clAmbiguousColour ? clWhite : C), Parent);
    if (!q.isValid()) return false;
    C = FromQColor(q);
    return true;
  };
  return chooser;
}

int TColourEdit::indexOf(TColor Colour) const {
  for (int i = 0; i < count(); ++i)
    if (!itemData(i, kOtherRole).toBool() && itemData(i).isValid() && itemData(i).toUInt() == Colour) return i;
  return -1;
}

int TColourEdit::addColour(TColor Colour) {
  const int at = count() - 1;  // before "Other colour..."
  insertItem(at, swatchIcon(Colour), colourCaption(Colour), QVariant::fromValue<uint32_t>(Colour));
  return at;
}

void TColourEdit::SetAmbiguousAllowed(bool Allowed) {
  // Repeated calls with the same value must not insert a second ambiguous entry.
  if (Allowed == FAmbiguous) return;
  FAmbiguous = Allowed;
  if (Allowed) {
    insertItem(0, swatchIcon(clAmbiguousColour), AmbiguousCaption, QVariant::fromValue<uint32_t>(clAmbiguousColour));
  } else {
    const int i = indexOf(clAmbiguousColour);
    if (i >= 0) {
      const bool wasCurrent = currentIndex() == i;
      removeItem(i);
      // When the removed entry was the current one, the first remaining entry is selected, so the
      // combo does not depend on what Qt picks after a removal.
      if (wasCurrent) setCurrentIndex(0);
    }
  }
  // Inserting or removing at the front moves the other entries by one, so the remembered index has
  // to be taken again.
  FLastIndex = currentIndex();
}

void TColourEdit::SetDefaultEntry(const QString& Caption, TColor Value) {
  // The ambiguous entry, if present, keeps the first place and the default follows it.
  const int at = FAmbiguous ? 1 : 0;
  QPixmap pm(16, 12);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 15, 11);
  }
  insertItem(at, QIcon(pm), Caption, QVariant::fromValue<uint32_t>(Value));
  FHasDefault = true;
  // Remembered because Value stands for a setting rather than a paintable colour; activated must
  // not offer it to the chooser as a start.
  FDefault = Value;
  FLastIndex = currentIndex();
}

// Selects a colour without running OnChange. The ambiguous value first gets its own entry; another
// unknown colour is added before "Other colour...". In a fresh combo with 17 entries, 0x123456
// goes to index 16 and the last entry moves to 17.
void TColourEdit::SetColour(TColor Colour) {
  if (Colour == clAmbiguousColour) SetAmbiguousAllowed(true);
  int i = indexOf(Colour);
  if (i < 0) i = addColour(Colour);
  setCurrentIndex(i);
  FLastIndex = i;
}

TColor TColourEdit::Colour() const {
  const int i = currentIndex();
  // With nothing selected, or with "Other colour..." itself current, there is no definite colour
  // to report.
  if (i < 0 || itemData(i, kOtherRole).toBool()) return clAmbiguousColour;
  return TColor(itemData(i).toUInt());
}

void TColourEdit::activated(int Index) {
  if (itemData(Index, kOtherRole).toBool()) {
    // The combo already stands on "Other colour..." at this point, so the starting colour comes
    // from the entry selected before.
    TColor c = FLastIndex >= 0 ? TColor(itemData(FLastIndex).toUInt()) : clWhite;
    if (FHasDefault && c == FDefault) c = clWhite;
    if (!OtherColourChooser() || !OtherColourChooser()(c, this)) {
      // After a cancel the former entry returns and OnChange does not run, since the colour is the
      // same as before.
      setCurrentIndex(FLastIndex);
      return;
    }
    SetColour(c);
  }
  FLastIndex = currentIndex();
  if (OnChange) OnChange(Colour());
}

// ====================================================================== palette menu

QMenu* MakeColourPaletteMenu(QWidget* Owner, std::function<TColor()> Current, std::function<void(TColor)> OnPick) {
  auto* menu = new QMenu(Owner);
  auto* panel = new QWidget(menu);
  auto* grid = new QGridLayout(panel);
  grid->setSpacing(2);
  grid->setContentsMargins(4, 4, 4, 4);
  const std::vector<TColor>& colours = BasicPickerColours();
  for (size_t i = 0; i < colours.size(); ++i) {
    auto* b = new QToolButton(panel);
    b->setIcon(swatchIcon(colours[i]));
    b->setToolTip(colourCaption(colours[i]));
    b->setAutoRaise(true);
    // Eight colours to a row: number 10 lands in row 1, column 2, counted from 0.
    grid->addWidget(b, int(i / 8), int(i % 8));
    const TColor c = colours[i];
    QObject::connect(b, &QToolButton::clicked, menu, [menu, c, OnPick] {
      // A click on a widget embedded in a menu does not close the menu by itself. It is closed
      // before OnPick, so the handler runs without an open popup.
      menu->close();
      OnPick(c);
    });
  }
  auto* wa = new QWidgetAction(menu);
  wa->setDefaultWidget(panel);
  menu->addAction(wa);
  menu->addAction("Other colour...", Owner, [Owner, Current, OnPick] {
    // Current is asked when the entry is chosen, not when the menu is built, so the chooser starts
    // from the colour valid at that time.
    TColor c = Current();
    if (TColourEdit::OtherColourChooser() && TColourEdit::OtherColourChooser()(c, Owner)) OnPick(c);
  });
  return menu;
}

// ====================================================================== TTextColourButton

TTextColourButton::TTextColourButton(QWidget* Parent, TColor Initial) : QToolButton(Parent) {
  setText("A");
  setToolTip("Text color");
  setPopupMode(QToolButton::MenuButtonPopup);
  SetColour(Initial);
  setMenu(MakeColourPaletteMenu(this, [this] { return FColour; }, [this](TColor C) { Pick(C); }));
  // The arrow opens the palette; the button's main part applies the shown colour again, so OnPick
  // also runs when the colour has not changed.
  connect(this, &QToolButton::clicked, this, [this] { Pick(FColour); });
}

void TTextColourButton::SetColour(TColor Colour) {
  FColour = Colour;
  setIcon(textColourIcon(Colour));
}

// The path for user choices: the icon is updated first, then the owner is told. SetColour alone
// lets the owner show a colour without applying it.
void TTextColourButton::Pick(TColor Colour) {
  SetColour(Colour);
  if (OnPick) OnPick(Colour);
}

// ====================================================================== symbols

char32_t SymbolFontCodeToUnicode(int Code) {
  // Code 97 reads entry 65 of the low table. Codes from 127 to 160 and outside 32 to 254 belong to
  // neither table and give 0, the same result as an empty code.
  if (Code >= 32 && Code <= 126) return kSymbolLow[Code - 32];
  if (Code >= 161 && Code <= 254) return kSymbolHigh[Code - 161];
  return 0;
}

QString SymbolPickerCharacters() {
  QString s;
  auto add = [&s](int From, int To) {
    for (int c = From; c <= To; ++c)
      if (const char32_t u = SymbolFontCodeToUnicode(c)) s += QString::fromUcs4(&u, 1);
  };
  // Codes 48 to 57, the digits, are left out. The order of these calls is the order of the buttons
  // in the picker.
  add(32, 47);
  add(58, 126);
  add(161, 254);
  return s;
}

// Columns must be above zero, since the grid position is found by dividing by it.
TSymbolButton::TSymbolButton(QWidget* Parent, int Columns) : QToolButton(Parent) {
  setText(QString::fromUtf8("\u03A9"));
  setToolTip("Insert symbol");
  setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(this);
  auto* panel = new QWidget(menu);
  auto* grid = new QGridLayout(panel);
  grid->setSpacing(1);
  grid->setContentsMargins(4, 4, 4, 4);
  const QString chars = SymbolPickerCharacters();
  int n = 0;
  for (int i = 0; i < chars.size(); ++i) {
    QString sym = chars.mid(i, 1);
    // A character beyond the 16-bit range takes two units of the string. Both are taken together
    // and i skips the second, while n counts symbols, so the grid gets no gap.
    if (chars[i].isHighSurrogate() && i + 1 < chars.size()) sym = chars.mid(i++, 2);
    auto* b = new QToolButton(panel);
    // Qt reads a single "&" in a button text as a shortcut mark, so it is doubled for display;
    // Pick still receives the plain symbol.
    b->setText(sym == "&" ? "&&" : sym);
    b->setAutoRaise(true);
    b->setFixedSize(24, 22);
    grid->addWidget(b, n / Columns, n % Columns);
    ++n;
    connect(b, &QToolButton::clicked, this, [this, menu, sym] {
      menu->close();
      Pick(sym);
    });
  }
  auto* wa = new QWidgetAction(menu);
  wa->setDefaultWidget(panel);
  menu->addAction(wa);
  setMenu(menu);
}

// ====================================================================== TChoiceGroup

TChoiceGroup::TChoiceGroup(const QString& Title, const QStringList& Items, QWidget* Parent)
    : QGroupBox(Title, Parent), FGroup(new QButtonGroup(this)) {
  auto* l = new QVBoxLayout(this);
  // Without a title the buttons sit in the surrounding group; no second frame.
  if (Title.isEmpty()) {
    setStyleSheet("QGroupBox { border: none; margin-top: 0px; padding-top: 0px; }");
    l->setContentsMargins(0, 0, 0, 0);
  }
  for (const QString& s : Items) addButton(s);
  // Taken after the regular buttons are in place, so this number is also the index that the
  // ambiguous button gets later.
  FRealCount = Count();
  // idClicked comes from a click by the user and not from setChecked, so SetItemIndex does not run
  // OnClick.
  connect(FGroup, &QButtonGroup::idClicked, this, [this](int) {
    if (OnClick) OnClick();
  });
}

void TChoiceGroup::addButton(const QString& Text) {
  auto* b = new QRadioButton(Text, this);
  // The id is the count before the button is stored, so ids start at 0 and equal positions in
  // FButtons. SetItemIndex and ItemIndex rely on that match.
  FGroup->addButton(b, Count());
  FButtons.push_back(b);
  layout()->addWidget(b);
}

// Gives -1 when no button is checked.
int TChoiceGroup::ItemIndex() const { return FGroup->checkedId(); }

void TChoiceGroup::SetItemIndex(int Index) {
  if (Index >= 0 && Index < Count()) {
    FButtons[size_t(Index)]->setChecked(true);
  } else if (QAbstractButton* b = FGroup->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for a
    // moment. This is how an index out of range, such as -1, clears the selection.
    FGroup->setExclusive(false);
    b->setChecked(false);
    FGroup->setExclusive(true);
  }
}

void TChoiceGroup::ShowAmbiguous() {
  // A repeated call reuses the existing button. With three regular items it gets index 3.
  if (!HasAmbiguous()) addButton("Ambiguous");
  SetItemIndex(FRealCount);
}

void TChoiceGroup::CleanUpAmbiguous() {
  // The extra button stays as long as it is the selection; removing it then would leave the group
  // without a choice.
  if (!HasAmbiguous() || !IsRealChoice()) return;
  // The ambiguous button was appended after the regular ones, so it is the last. It leaves the
  // group and the list before it is deleted, so neither keeps a pointer to it.
  QRadioButton* b = FButtons.back();
  FGroup->removeButton(b);
  FButtons.pop_back();
  delete b;
}

}  // namespace kelo
