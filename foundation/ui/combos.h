#pragma once
// Choice lists of the display vocabularies: quantity kinds, display (Bode)
// types, axis (scale) types, grid rounding modes and dB-level types. Each item
// carries its vocabulary number as item data (Qt::UserRole); the routines
// never parse item texts. Draw routines colour the items by group; install
// them with InstallComboItemDrawer.
#include <QComboBox>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "foundation/core/types.h"

class QLineEdit;
class QPainter;

namespace kelo {

// Owner-draw state of an item.
enum TOwnerDrawStateFlag : uint32_t { odSelected = 1, odDisabled = 2, odFocused = 4 };
using TOwnerDrawState = uint32_t;

// Set of quantity kinds (bit k = kind k); 0 allows every kind.
using TUnitTypeSet = uint64_t;
constexpr TUnitTypeSet UnitTypeBit(int32_t Kind) { return TUnitTypeSet(1) << Kind; }
// A 16-bit set of small numbers (bit n = number n); meaning of 0 per routine.
using TSmallSet = uint16_t;
constexpr TSmallSet SmallSetOf(std::initializer_list<int> Numbers) {
  TSmallSet s = 0;
  for (int n : Numbers) s = static_cast<TSmallSet>(s | (1u << n));
  return s;
}

// The vocabulary number of an item (0 for a missing index).
int32_t ComboItemNumber(const QComboBox* Combo, int32_t Index);
// Draws an item: the routine sets the font colour and writes the text.
using TComboItemDrawer = std::function<void(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                                            TOwnerDrawState State)>;
// Makes Combo's list draw its items with Drawer.
void InstallComboItemDrawer(QComboBox* Combo, TComboItemDrawer Drawer);

// The "Tag" of a combo (1 selects the alternative dB-level texts).
int32_t ComboTag(const QComboBox* Combo);
void SetComboTag(QComboBox* Combo, int32_t Tag);

// ---- quantity kinds
void FillUnitTypeCombos(const std::vector<QComboBox*>& Combos, TUnitTypeSet Allowed);
// Leaves the selection unchanged when the kind is not listed.
void SelectUnitTypeInCombo(QComboBox* Combo, int32_t UnitType);
int32_t GetSelectedUnitType(const QComboBox* Combo);
void DrawUnitTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                           TOwnerDrawState State);
// The text colour of a kind's item (0x00BBGGRR; clWindowText for the common kinds).
TColor UnitTypeItemColor(int32_t UnitType, TOwnerDrawState State);
void PutQuantityNameInEdit(const QComboBox* Combo, QLineEdit* Edit);

// ---- display (Bode) types
void FillBodeTypeCombo(bool MagnitudeOnly, QComboBox* Combo, bool NoLogAmplitude);
void FillSingleBodeTypeCombo(QComboBox* Combo, bool NoLogAmplitude);
void FillBodeTypeComboFromSet(TSmallSet Allowed, QComboBox* Combo);
void SelectBodeTypeInCombo(bool FirstPartOnly, int32_t BodeType, QComboBox* Combo, bool NoLogAmplitude);
void SelectSingleBodeTypeInCombo(int32_t BodeType, QComboBox* Combo, bool NoLogAmplitude);
int32_t GetSelectedBodeType(const QComboBox* Combo);
void DrawBodeTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                           TOwnerDrawState State);
// clNone: the selected item keeps the highlight text colour.
TColor BodeTypeItemColor(int32_t BodeType, TOwnerDrawState State);

// ---- axis (scale) types
// An empty set offers every type but Linear zero and Date.
void FillAxisTypeCombo(TSmallSet Allowed, QComboBox* Combo);
void SelectAxisTypeInCombo(int32_t AxisType, QComboBox* Combo);
int32_t GetSelectedAxisType(const QComboBox* Combo);
void DrawAxisTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                           TOwnerDrawState State);
TColor AxisTypeItemColor(int32_t AxisType, TOwnerDrawState State);

// ---- grid rounding modes (1..8)
std::string RoundingModeText(int32_t Mode);
// An empty set gives an empty list.
void FillRoundingModeCombo(TSmallSet Allowed, QComboBox* Combo);
void SelectRoundingModeInCombo(int32_t Mode, QComboBox* Combo);
int32_t GetSelectedLogStep(const QComboBox* Combo);
void DrawLogStepComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                          TOwnerDrawState State);
TColor LogStepItemColor(int32_t Mode, TOwnerDrawState State);

// ---- dB-level types (order 0, 1, 2, 3, 7, 4, 5, 6)
void FillLevelTypeCombo(QComboBox* Combo, bool AltTexts);
void SelectLevelTypeInCombo(int32_t LevelType, QComboBox* Combo);
int32_t GetSelectedLevelType(const QComboBox* Combo);
void DrawLevelTypeComboItem(QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                            TOwnerDrawState State);
TColor LevelTypeItemColor(int32_t LevelType, TOwnerDrawState State);
// The text an item of the level list shows (Tag 1: the formula with reference).
std::string LevelTypeItemText(const QComboBox* Combo, int32_t LevelType);

// ---------------------------------------------------------------- combo classes

class TYDCustomComboBox : public QComboBox {
 public:
  explicit TYDCustomComboBox(QWidget* Parent = nullptr) : QComboBox(Parent) {}
};

// Lists the dB-level types by itself; also serves as a grid cell editor.
class TYDdBLevelBox : public TYDCustomComboBox {
 public:
  explicit TYDdBLevelBox(QWidget* Parent = nullptr);
  void SelectLevelType(int32_t LevelType) { SelectLevelTypeInCombo(LevelType, this); }
  int32_t GetSelectedLevelType() const { return kelo::GetSelectedLevelType(this); }
  int32_t DroppedWidth() const { return FDroppedWidth; }
  // 0: the list is as wide as the combo.
  void SetDroppedWidth(int32_t Width);

 private:
  int32_t FDroppedWidth = 0;
};

}  // namespace kelo
