/*
 * Builds the widgets that several range dialogs have in common and hands back raw pointers to them
 * in small structs. The widgets get the box or dialog as Qt parent, which deletes them, so the
 * structs own nothing. Filling the combos and calling ShowStepPair after a scale or mode change is
 * left to the caller; only Close and Help are wired here.
 */
#include "graph/dialogs/range_dialog_parts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/core/utils.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/forms.h"
#include "foundation/ui/procs.h"
#include "graph/range/axis_records.h"
#include "graph/range/range_rounding.h"

namespace kelo {

// SetRoundingCombo selects by index and not by item data, so Combo has to be empty beforehand and
// the modes have to run from 0 without gaps.
void FillRoundingCombo(QComboBox* Combo) {
  for (int32_t m = arm_Auto; m <= arm_OnValue; ++m) Combo->addItem(QString::fromStdString(AxisRoundingModeName(m)), m);
}

// With n items, Mode -1 and Mode n both fall back to item 0.
void SetRoundingCombo(QComboBox* Combo, int32_t Mode) {
  const QSignalBlocker block(Combo);
  Combo->setCurrentIndex(Mode >= 0 && Mode < Combo->count() ? Mode : 0);
}

void ShowStepPair(TYDNEdit* Edit, QComboBox* Combo, int32_t ScaleType, int32_t RoundingMode) {
  const bool combo = IsPlainLogScaleType(ScaleType) || IsIsoBandScaleType(ScaleType);
  const bool enabled = RoundingMode == arm_Headroom || RoundingMode == arm_OnValue;
  Combo->setVisible(combo);
  Edit->setVisible(!combo);
  Combo->setEnabled(enabled);
  Edit->setEnabled(enabled);
}

TRangeStepControls AddRangeStepControls(QGroupBox& Box, QGridLayout& Grid) {
  TRangeStepControls c;
  Grid.addWidget(new QLabel("Rounding mode", &Box), 2, 0, 1, 2);
  c.Rounding = new QComboBox(&Box);
  FillRoundingCombo(c.Rounding);
  Grid.addWidget(c.Rounding, 3, 0, 1, 2);
  c.StepLabel = new QLabel("Step size", &Box);
  Grid.addWidget(c.StepLabel, 4, 0, 1, 2);
  c.Step = new TYDNEdit(&Box);
  c.StepLog = new QComboBox(&Box);
  Grid.addWidget(c.Step, 5, 0, 1, 2);
  // Shares cell (5, 0) with the step edit. Both stay visible on top of each other until
  // ShowStepPair hides one.
  Grid.addWidget(c.StepLog, 5, 0, 1, 2);
  c.GridError = new QLabel(&Box);
  SetAccentText(c.GridError, QColor(0xc0, 0, 0));
  Grid.addWidget(c.GridError, 6, 0, 1, 2);
  return c;
}

TRangeDialogBar AddRangeDialogBar(TForm_HelpBase& Dialog, QVBoxLayout& Main) {
  TRangeDialogBar b;
  b.Err = new QLabel(&Dialog);
  b.Err->setObjectName("StatusPane_Err");
  b.Err->setFrameShape(QFrame::StyledPanel);
  SetAccentText(b.Err, QColor(0xa0, 0, 0));
  auto* bottom = new QHBoxLayout();
  b.Layout = new QPushButton("&Layout...", &Dialog);
  bottom->addWidget(b.Layout);
  bottom->addWidget(b.Err, 1);
  b.Buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, &Dialog);
  bottom->addWidget(b.Buttons);
  Main.addLayout(bottom);
  TForm_HelpBase* d = &Dialog;
  QObject::connect(b.Buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
  QObject::connect(b.Buttons, &QDialogButtonBox::helpRequested, d, [d] { ShowHelpFor(4, d); });
  return b;
}

}  // namespace kelo
