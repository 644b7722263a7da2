#pragma once
// "Graph range" of the curve graph: ranges, scale and step settings of the x axis
// (or the polar half) and of both value axes. Every change goes to the graph at
// once; edits after a short pause or on Enter, the other controls immediately.
#include <QPointer>
#include <cstdint>
#include <functional>

#include "foundation/ui/edits.h"  // TYDNEdit, complete for QPointer
#include "foundation/ui/forms.h"
#include "graph/range/axis_records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace kelo {

class TForm_CurvesLayout;
class TQGraph_Curves;

// The question before an anchored axis is switched on in a graph sized by aspect
// ratio: 0 Yes (switch to window sizing), 1 No, 2 Cancel. Tests replace it.
std::function<int32_t(QWidget* Parent, const std::string& Text)>& CurvesRangeSizingQuestion();

// Installs the dialog as the curve graphs' range dialog.
void InstallCurvesRangeDialog();

class TForm_CurvesRange : public TForm_HelpBase {
 public:
  // Tab indices of PageControl.
  enum : int32_t { tab_X = 0, tab_Polar = 1, tab_zL = 2, tab_zR = 3 };

  // The controls of one value axis page (Side 0 zL, 1 zR).
  struct TValuePage {
    QWidget* Tab = nullptr;
    QComboBox* BodeType = nullptr;
    TYDNEdit* Min = nullptr;
    TYDNEdit* Max = nullptr;
    QCheckBox* Lock = nullptr;
    QComboBox* AxisType = nullptr;
    QPushButton* Full0 = nullptr;
    QPushButton* MinButton = nullptr;
    QPushButton* MaxButton = nullptr;
    QPushButton* Full1 = nullptr;
    QComboBox* RoundingMode = nullptr;
    QLabel* StepLabel = nullptr;
    TYDNEdit* Step = nullptr;
    QComboBox* StepLog = nullptr;
    QLabel* GridError = nullptr;
    TYDNEdit* Iso = nullptr;
    QLabel* IsoCaption = nullptr;
    QLabel* XRange = nullptr;  // "x-..." header of the iso edit
    QComboBox* IsoMode = nullptr;
    QCheckBox* Shift = nullptr;
    QPushButton* Undo = nullptr;
    QCheckBox* DefaultActive = nullptr;
    QLabel* Range = nullptr;
    QLabel* Units = nullptr;
  };

  TForm_CurvesRange(TQGraph_Curves& Graph, int32_t PageCode);
  ~TForm_CurvesRange() override;

  TQGraph_Curves& Graph() const { return G_; }
  // Reports the graph's refresh and the range-change code (locked axes become 8).
  void NotifyRange(int32_t Code);
  // Applies the pending edit now (what the pause timer and Enter do).
  void ApplyPendingEdit();
  bool CopyZLToZR() { return copyAxis(0); }
  bool CopyZRToZL() { return copyAxis(1); }
  bool Busy() const { return Busy_; }
  // The layout dialog "&Layout..." shows on the page of the active axis.
  TForm_CurvesLayout* LayoutDialog() const { return Layout_; }

  QLabel* StatusPane_Err = nullptr;
  QTabWidget* PageControl = nullptr;
  QPushButton* Button_Layout = nullptr;
  QPushButton* Button_Close = nullptr;
  // x page
  TYDNEdit* NEd_XMin = nullptr;
  TYDNEdit* NEd_XMax = nullptr;
  QLabel* Label_XUnits = nullptr;
  QCheckBox* Check_XShift = nullptr;
  TYDNEdit* NEd_xLigShift = nullptr;
  QLabel* Label_xLigShift = nullptr;
  QComboBox* Combo_XAxisType = nullptr;
  QLabel* Label_xRange = nullptr;
  QPushButton* Button_xFull = nullptr;
  QPushButton* Button_xMin = nullptr;
  QPushButton* Button_xMax = nullptr;
  QLabel* Label_XStep = nullptr;
  TYDNEdit* NEd_XStep = nullptr;
  QComboBox* Combo_XStepLog = nullptr;
  QComboBox* Combo_xRoundingMode = nullptr;
  QLabel* Label_GridError_xAxis = nullptr;
  QPushButton* Button_xUndo = nullptr;
  // polar page
  QRadioButton* RadioButton_PolarFull = nullptr;
  QRadioButton* RadioButton_PolarSemiHi = nullptr;
  QRadioButton* RadioButton_PolarSemiLo = nullptr;
  // value pages
  TValuePage zL, zR;
  TValuePage& Page(int32_t Side) { return Side == 0 ? zL : zR; }

  // The pause the timer waits for after a change: 500 ms after spinning, else 1000 ms.
  int32_t PendingInterval() const;
  TYDNEdit* PendingEdit() const { return Pending_; }
  QTimer* Timer_Edit = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  struct BusyScope;
  void buildXPage();
  void buildPolarPage();
  void buildValuePage(int32_t Side);
  void connectEdit(TYDNEdit* Edit, int32_t PageCode);
  void editChanged(TYDNEdit* Edit, int32_t PageCode, bool Spin);

  void loadX();
  void loadXStepControls(const TAxisRangeRec& Rec);
  void loadXEdits(const TAxisRangeRec& Rec);
  void loadValue(int32_t Side);
  void loadValueStepControls(int32_t Side, const TAxisRangeRec& Rec);
  void loadValueEdits(int32_t Side, const TAxisRangeRec& Rec);
  void loadAnchorControls(int32_t Side, const TAxisRangeRec& Rec);
  void loadFullButtons(int32_t Side, const TAxisRangeRec& Rec);
  void fillValueAxisTypeCombo(int32_t Side, int32_t BodeType);
  void showValueAxisType(int32_t Side);
  void updateLockBoxes();
  void updateAnchoredPages();
  void updateInfo();

  void applyX();
  void applyValue(int32_t Side);
  void xButton(int32_t Button);
  void valueButton(int32_t Side, int32_t Kind);
  void xUndo();
  void valueUndo(int32_t Side);
  void roundingChanged(int32_t Axis);
  void stepPatternChanged(int32_t Axis);
  void xAxisTypeChanged();
  void valueAxisTypeChanged(int32_t Side);
  void bodeTypeChanged(int32_t Side);
  void isoModeChanged(int32_t Side);
  void lockChanged(int32_t Side);
  void polarChanged(int32_t Mode);
  bool copyAxis(int32_t FromSide);

  void rangeRec(int32_t Side, TAxisRangeRec& Rec) const;  // Side -1: x
  bool hasData(int32_t Side) const { return Side == 0 ? HasLeftData_ : HasRightData_; }

  TQGraph_Curves& G_;
  TForm_CurvesLayout* Layout_ = nullptr;
  bool HasLeftData_ = false, HasRightData_ = false;
  bool LeftAllScalar_ = true, RightAllScalar_ = true;
  bool Busy_ = true;
  QPointer<TYDNEdit> Pending_;
  int32_t PendingPage_ = 0;
  bool PendingSpin_ = false;
  int32_t IsoModeShown_[2] = {0, 0};
};

}  // namespace kelo
