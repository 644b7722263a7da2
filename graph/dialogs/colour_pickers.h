#pragma once
// Small pickers of the rich-text tool bars and dialogs: a colour choice with an optional
// "ambiguous" entry (several boxes with different colours), a text-colour
// button and a symbol button that insert what was picked, and a radio group
// that can show an extra "Ambiguous" choice.
#include <QComboBox>
#include <QGroupBox>
#include <QString>
#include <QToolButton>
#include <functional>
#include <vector>

#include "foundation/core/types.h"

class QButtonGroup;
class QMenu;
class QRadioButton;

namespace kelo {

// The "no colour" value that stands for colours differing between boxes.
constexpr TColor clAmbiguousColour = clNone;

// The sixteen basic colours offered first by the colour pickers.
const std::vector<TColor>& BasicPickerColours();

// A colour chosen from a list of swatches; "Other colour..." opens the
// desktop's colour dialog (tests replace it). With the ambiguous entry
// allowed, the first item shows AmbiguousCaption and means "unchanged".
class TColourEdit : public QComboBox {
 public:
  explicit TColourEdit(QWidget* Parent = nullptr);

  // clAmbiguousColour selects the ambiguous entry (added when missing).
  void SetColour(TColor Colour);
  TColor Colour() const;
  bool IsAmbiguous() const { return Colour() == clAmbiguousColour; }
  void SetAmbiguousAllowed(bool Allowed);
  // A first entry Caption that stands for Value (a colour taken from elsewhere).
  void SetDefaultEntry(const QString& Caption, TColor Value);
  bool AmbiguousAllowed() const { return FAmbiguous; }
  QString AmbiguousCaption = "Ambiguous";

  // Called after the user chose a colour.
  std::function<void(TColor)> OnChange;
  // Asks for another colour; false when the user cancelled.
  static std::function<bool(TColor& Colour, QWidget* Parent)>& OtherColourChooser();

 private:
  int indexOf(TColor Colour) const;
  int addColour(TColor Colour);
  void activated(int Index);
  bool FAmbiguous = false;
  bool FHasDefault = false;
  TColor FDefault = clNone;
  int FLastIndex = -1;
};

// A menu of the basic colours in a grid and "Other colour..." (the chooser
// starts from Current()); OnPick receives the colour chosen.
QMenu* MakeColourPaletteMenu(QWidget* Owner, std::function<TColor()> Current, std::function<void(TColor)> OnPick);

// The text colour of a rich-text tool bar: a button showing "A" over a bar of
// the current colour. Its menu offers the basic colours and "Other colour...";
// a click on the button itself applies the current colour again.
class TTextColourButton : public QToolButton {
 public:
  explicit TTextColourButton(QWidget* Parent = nullptr, TColor Initial = clBlack);
  TColor Colour() const { return FColour; }
  // Shows Colour without applying it.
  void SetColour(TColor Colour);
  std::function<void(TColor)> OnPick;
  // As if the user picked Colour from the menu.
  void Pick(TColor Colour);

 private:
  TColor FColour = clBlack;
};

// The characters the symbol button offers, in the order shown: the codes
// 32..47, 58..126 and 161..254 of a symbol font, as the Unicode characters
// they stand for (Greek letters, arrows, mathematical signs ...). Codes a
// symbol font leaves empty are skipped.
QString SymbolPickerCharacters();
// The Unicode character a symbol-font code stands for; 0 for an empty code.
char32_t SymbolFontCodeToUnicode(int Code);

// A button whose pop-up shows the symbols in rows of Columns buttons.
class TSymbolButton : public QToolButton {
 public:
  explicit TSymbolButton(QWidget* Parent = nullptr, int Columns = 8);
  std::function<void(const QString&)> OnPick;
  void Pick(const QString& Symbol) {
    if (OnPick) OnPick(Symbol);
  }
};

// A titled group of exclusive choices. An extra "Ambiguous" item can be added
// and selected; it is removed again once a real choice is made.
class TChoiceGroup : public QGroupBox {
 public:
  TChoiceGroup(const QString& Title, const QStringList& Items, QWidget* Parent = nullptr);
  int Count() const { return static_cast<int>(FButtons.size()); }
  int RealCount() const { return FRealCount; }
  // -1 when nothing is selected.
  int ItemIndex() const;
  void SetItemIndex(int Index);
  QRadioButton* Button(int Index) const { return FButtons.at(size_t(Index)); }
  // Appends "Ambiguous" (once) and selects it.
  void ShowAmbiguous();
  bool HasAmbiguous() const { return Count() > FRealCount; }
  // A real choice selected: the "Ambiguous" item goes.
  void CleanUpAmbiguous();
  bool IsRealChoice() const { return ItemIndex() >= 0 && ItemIndex() < FRealCount; }
  // Called after the user clicked a choice.
  std::function<void()> OnClick;

 private:
  void addButton(const QString& Text);
  QButtonGroup* FGroup;
  std::vector<QRadioButton*> FButtons;
  int FRealCount = 0;
};

}  // namespace kelo
