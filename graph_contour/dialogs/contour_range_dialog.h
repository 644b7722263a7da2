#pragma once
// "Contour range": ranges, scale types, steps and rounding of the x, y and value
// axes of a contour graph, the display type shown and the render level. There
// is no OK: every change goes to the graph at once (numeric edits 1 s after
// typing, 0.5 s after a spin step, at once on Return or when the edit is left)
// and the graph repaints; "Close" ends the dialog.
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ui/edits.h"
#include "foundation/ui/forms.h"
#include "graph/range/axis_records.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QTimer;

namespace kelo {

class TQGraph_Contour;
class TForm_ContourLayout;

// The Yes/No/Cancel question before an iso grid is switched on while the
// layout sizes by aspect ratio: 0 Yes, 1 No, 2 Cancel. Tests replace it.
std::function<int32_t(QWidget* Parent, const std::string& Text)>& ContourRangeSizingQuestion();
// The error shown when the periodic mapping is refused. Tests replace it.
std::function<void(const std::string& Text)>& ContourRangeError();

// Remembered for the run of the program: "Assign to siblings as well" of the
// x, y and value axis.
std::array<bool, 3>& ContourRangeSiblingStates();

class TForm_ContourRange : public TForm_HelpBase {
 public:
  // Tab indices of PageControl.
  enum : int32_t { tab_X = 0, tab_Y = 1, tab_Z = 2 };

  // Page: 0 x axis, 1 y axis, 4 value axis; any other value the value axis.
  TForm_ContourRange(TQGraph_Contour& Graph, int32_t Page);
  ~TForm_ContourRange() override;

  TQGraph_Contour& Graph() const { return G_; }
  // Applies the pending edit now (what the timer, Return and leaving the edit do).
  void ApplyPendingEdit();
  TYDNEdit* PendingEdit() const { return Pending_; }
  int32_t PendingInterval() const { return PendingSpin_ ? 500 : 1000; }
  TForm_ContourLayout* LayoutDialog() const { return Layout_; }
  bool Updating() const { return Updating_; }

  QLabel* StatusPane_Err = nullptr;
  QTabWidget* PageControl = nullptr;
  QPushButton* Button_Layout = nullptr;
  QTimer* Timer_Edit = nullptr;

  // One axis page; the y and value pages use the parts they need.
  struct TAxisPage {
    QWidget* Tab = nullptr;
    TYDNEdit* Min = nullptr;
    TYDNEdit* Max = nullptr;
    QLabel* Units = nullptr;
    QCheckBox* Shift = nullptr;
    QCheckBox* Siblings = nullptr;
    TYDNEdit* Lig = nullptr;
    QLabel* LigLabel = nullptr;
    QComboBox* AxisType = nullptr;
    QLabel* AxisTypeLabel = nullptr;
    QLabel* RangeInfo = nullptr;
    QPushButton* Full = nullptr;
    QPushButton* MinButton = nullptr;
    QPushButton* MaxButton = nullptr;
    QPushButton* Fixed = nullptr;  // value axis: the default full-range mode
    QComboBox* Rounding = nullptr;
    QLabel* StepLabel = nullptr;
    TYDNEdit* Step = nullptr;
    QComboBox* StepLog = nullptr;
    QLabel* GridError = nullptr;
    QPushButton* Undo = nullptr;
  };
  TAxisPage X, Y, Z;

  // y page extras
  QDateEdit* Date_YMin = nullptr;
  QDateEdit* Date_YMax = nullptr;
  QTimeEdit* Time_YMin = nullptr;
  QTimeEdit* Time_YMax = nullptr;
  QCheckBox* Check_Periodic = nullptr;
  QComboBox* Combo_IsoGrid = nullptr;
  TYDNEdit* NEd_Iso = nullptr;
  QLabel* Label_IsoCaption = nullptr;
  QLabel* Label_IsoXRange = nullptr;
  QPushButton* Button_YFull360 = nullptr;
  QPushButton* Button_YHalf180 = nullptr;
  // value page extras
  QComboBox* Combo_BodeType = nullptr;
  QComboBox* Combo_RenderLevel = nullptr;
  TYDNEdit* NEd_RenderLevel = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  struct UpdatingScope;
  void buildAxisPage(TAxisPage& P, int32_t Axis, const char* Title);
  void connectEdit(TYDNEdit* Edit, int32_t PageCode);
  void editChanged(TYDNEdit* Edit, int32_t PageCode, bool Spin);

  void rangeRec(int32_t Axis, TAxisRangeRec& Rec) const;
  TAxisPage& page(int32_t Axis) { return Axis == 0 ? X : Axis == 1 ? Y : Z; }
  void loadStepControls(int32_t Axis, const TAxisRangeRec& Rec);
  void loadEdits(int32_t Axis);
  void loadIsoControls();
  void loadRenderLevel();
  void updateTexts();

  void applyX();
  void applyY();
  void applyZ();
  void rangeButton(int32_t Axis, int32_t Button);
  void undo(int32_t Axis);
  void axisTypeChanged(int32_t Axis);
  void roundingChanged(int32_t Axis);
  void stepKindChanged(int32_t Axis);
  void isoModeChanged();
  void periodicClicked();
  void polarRange(int32_t Kind);
  void bodeTypeChanged();
  void renderModeChanged();
  void siblingsClicked(int32_t Axis);

  // Refresh (0), then the range-changed code when not 0.
  void refreshAndReport(int32_t Code);
  // The siblings get Code when that axis' box is checked.
  void siblings(int32_t Axis, int32_t Code);
  static int32_t codeOf(int32_t Axis) { return Axis == 0 ? 1 : Axis == 1 ? 3 : 7; }

  TQGraph_Contour& G_;
  TForm_ContourLayout* Layout_ = nullptr;
  bool Updating_ = true;
  QPointer<TYDNEdit> Pending_;
  int32_t PendingPage_ = 0;
  bool PendingSpin_ = false;
  int32_t IsoModeShown_ = 0;
};

// Installs the dialog as the contour graphs' range dialog.
void InstallContourRangeDialog();

}  // namespace kelo
