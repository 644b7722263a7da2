#pragma once
// "Balloon Range": the value axis of a balloon graph - display type, scale type,
// range, shift, rounding and step - with undo and the automatic range buttons.
// There is no OK: every change goes to the graph at once (numeric edits 1 s after
// typing, 0.5 s after a spin step, at once on Return or when the edit is left).
// Its own "Balloon Layout" dialog is shown beside it through "&Layout...".
#include <QPointer>
#include <cstdint>

#include "foundation/ui/edits.h"
#include "foundation/ui/forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace kelo {

class TQGraph_Ballon;
class TForm_BallonLayout;

class TForm_BallonRange : public TForm_HelpBase {
 public:
  explicit TForm_BallonRange(TQGraph_Ballon& Graph);
  ~TForm_BallonRange() override;

  TQGraph_Ballon& Graph() const { return G_; }
  TForm_BallonLayout* LayoutDialog() const { return Layout_; }
  // Applies the pending edit now (what the timer, Return and leaving the edit do).
  void ApplyPendingEdit();
  TYDNEdit* PendingEdit() const { return Pending_; }
  int32_t PendingInterval() const { return PendingSpin_ ? 500 : 1000; }
  // "Assign to siblings as well", remembered for the run of the program.
  static bool& SiblingsState();

  QTabWidget* PageControl = nullptr;
  QLabel* StatusPane_Err = nullptr;
  QTimer* Timer_Edit = nullptr;
  QComboBox* Combo_zBodeType = nullptr;
  QComboBox* Combo_zAxisType = nullptr;
  TYDNEdit* NEd_zMin = nullptr;
  TYDNEdit* NEd_zMax = nullptr;
  QLabel* Label_ZUnits = nullptr;
  QCheckBox* Check_zShift = nullptr;
  QCheckBox* Check_LockSibling_ZAxis = nullptr;
  QLabel* Label_zRange = nullptr;
  QPushButton* Button_zUndo = nullptr;
  QPushButton* Button_zFull0 = nullptr;
  QPushButton* Button_zMin = nullptr;
  QPushButton* Button_zMax = nullptr;
  QPushButton* Button_zFull1 = nullptr;
  QComboBox* Combo_zRoundingMode = nullptr;
  QLabel* Label_zStep = nullptr;
  TYDNEdit* NEd_ZStep = nullptr;
  QComboBox* Combo_zStepLog = nullptr;
  QLabel* Label_GridError_zAxis = nullptr;
  QPushButton* Button_Layout = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void connectEdit(TYDNEdit* Edit);
  void loadStepControls();
  void loadEdits();
  void updateTexts();
  void afterChange(int32_t Code, bool RefillEdits);
  void rangeButton(int32_t Kind);
  void bodeTypeChanged();
  void axisTypeChanged();
  void roundingChanged();
  void stepKindChanged();

  TQGraph_Ballon& G_;
  TForm_BallonLayout* Layout_ = nullptr;
  bool Updating_ = true;
  bool Applying_ = false;
  QPointer<TYDNEdit> Pending_;
  bool PendingSpin_ = false;
};

}  // namespace kelo
