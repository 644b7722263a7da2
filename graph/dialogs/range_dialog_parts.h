#pragma once
// Parts the range dialogs of curve, contour and balloon graphs share: the
// rounding-mode combo, the lower rows of an axis page's "Maximizing" box (the
// rounding mode, the step edit with the log-step combo over it, the grid
// error) and the bar under the pages ("&Layout...", the error pane, Close and
// Help).
#include <cstdint>

class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelo {

class TForm_HelpBase;
class TYDNEdit;

// The rounding modes, item data the mode.
void FillRoundingCombo(QComboBox* Combo);
// Shows Mode (the first item for an unknown one) without signals.
void SetRoundingCombo(QComboBox* Combo, int32_t Mode);
// One of the step edit and the log-step combo is shown, as the scale type asks;
// both are enabled only where the rounding mode takes a step.
void ShowStepPair(TYDNEdit* Edit, QComboBox* Combo, int32_t ScaleType, int32_t RoundingMode);

struct TRangeStepControls {
  QComboBox* Rounding = nullptr;
  QLabel* StepLabel = nullptr;
  TYDNEdit* Step = nullptr;
  QComboBox* StepLog = nullptr;  // at the step edit's place
  QLabel* GridError = nullptr;
};
// Rows 2 to 6 of Box's Grid; rows 0 and 1 hold the range buttons.
TRangeStepControls AddRangeStepControls(QGroupBox& Box, QGridLayout& Grid);

struct TRangeDialogBar {
  QPushButton* Layout = nullptr;
  QLabel* Err = nullptr;
  QDialogButtonBox* Buttons = nullptr;
};
// Adds the bar to Main; Close rejects the dialog, Help opens its help.
TRangeDialogBar AddRangeDialogBar(TForm_HelpBase& Dialog, QVBoxLayout& Main);

}  // namespace kelo
