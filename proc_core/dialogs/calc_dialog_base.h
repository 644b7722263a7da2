#pragma once
// Pieces the calculation dialogs of the curves window share: what a dialog
// may ask of its target beyond TCalcTarget, the dialog buttons, numeric edits
// with their caption labels, and the base of the dialogs with a live preview
// table.
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "app/docwin/calcbase.h"
#include "proc_core/dialogs/curve_info.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QTabWidget;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace kelo {

class TCurveDataGraph;
class TForm_NumParser;
class TQGraph_Base;
class TYDNEdit;

// Targets that show curves: the curves a calculation uses (contour and
// balloon targets: their data curves) and the graph markers are read from.
class ICalcTargetData {
 public:
  virtual ~ICalcTargetData() = default;
  virtual void PreviewCurves(std::vector<TCurveDataGraph*>& List) const = 0;
  virtual TQGraph_Base* TargetGraph() const = 0;
};

// The target's data view (null for a target without one).
const ICalcTargetData* TargetData(const TForm_CalcBase& Dialog);
std::vector<TCurveDataGraph*> TargetCurves(const TForm_CalcBase& Dialog);
TQGraph_Base* TargetGraph(const TForm_CalcBase& Dialog);
// The x position of the target graph's selected marker; false without one.
bool TargetMarkerX(const TForm_CalcBase& Dialog, double& X);

// A numeric edit with its caption label in Grid (row Row, columns Col and
// Col + 1) and an optional unit label behind it.
TYDNEdit* AddNumEdit(QWidget* Parent, QGridLayout* Grid, int Row, int Col, const char* Name, const char* Caption,
                     double Min, double Max, int32_t Decimals, bool Integer, bool BlankAsZero, QLabel* ErrorPane);
// "&Apply", "Close", "&Help" bound to the dialog; Extra buttons go to the left.
QDialogButtonBox* AddDialogButtons(TForm_CalcBase* Dialog, QVBoxLayout* Layout);
// The "Output curve" group of the creation dialogs: domain type, level type
// and "Force real-valued results" in rows 0 to 2 of Grid (further rows free).
QGroupBox* AddOutputCurveGroup(QWidget* Parent, QGridLayout*& Grid, QComboBox*& Domain, QComboBox*& Level,
                               QCheckBox*& ForceReal);
// A sample range of the creation dialogs: both ends numbers, the range not
// empty and fitting the axis type of Type, Count a valid point count (the
// edits show their errors).
bool ValidateSampleRange(TYDNEdit* Min, TYDNEdit* Max, TYDNEdit* Count, QComboBox* Type);
// The two edits' range, ascending.
TRange OrderedRange(TYDNEdit* Min, TYDNEdit* Max);
// The embedded formula editor in its panel, stretching in Layout.
TForm_NumParser* AddFormulaPanel(QWidget* Parent, QVBoxLayout* Layout, int32_t HelpContext);
// A grey note in smaller type.
QLabel* NoteLabel(const char* Text, QWidget* Parent);

// The resampling and smoothing dialogs: controls above, the information
// label, the preview table and the buttons below.
class TForm_PreviewCalcBase : public TForm_CalcBase {
 public:
  TForm_PreviewCalcBase(TForm_Wek_Base* Window, TCalcTarget* Target, TPreviewKind Kind);

  QLabel* Label_Info = nullptr;
  QTableWidget* Grid = nullptr;
  QTimer* Timer_Edit = nullptr;
  QPushButton* Button_SaveAsDefault = nullptr;
  TPreviewKind PreviewKind() const { return FKind; }

  void DataChanged() override { RestartTimer(500); }
  // Rebuilds the preview table now (quietly, never raising).
  void RefreshPreview();
  // The rows shown (tests).
  const std::vector<TPreviewRow>& PreviewRows() const { return FRows; }

 protected:
  // Called by the controls: restarts the preview timer.
  void RestartTimer(int Ms);
  // The controls that restart it: an edit 1000 ms after typing and 500 ms
  // after a change by the program, check boxes, combos and pages at once.
  void Watch(TYDNEdit* Edit);
  void Watch(QCheckBox* Box);
  void Watch(QTabWidget* Pages);
  void Watch(QComboBox* Combo);
  // The body of the dialog goes here, above the table.
  QVBoxLayout* Body() const { return FBody; }
  // Lays out the table; the buttons come last.
  void FinishLayout(int HelpContext);
  // The resampling the dialog's values give (false: not valid).
  virtual bool PreviewParams(TResamplingRec& Params, bool& RangeJustified) = 0;
  virtual void SaveAsDefault() = 0;
  // The preference row the target's "Save as default" writes: 0 Cartesian,
  // 1 polar, 2 contour, 3 balloon.
  int32_t DefaultRow() const;
  virtual void TimerFired() {}
  void resizeEvent(QResizeEvent* E) override;
  bool FFilling = false;

 private:
  void layoutColumns();
  void showRows();
  TPreviewKind FKind;
  QVBoxLayout* FBody = nullptr;
  QVBoxLayout* FLayout = nullptr;
  std::vector<TPreviewRow> FRows;
};

}  // namespace kelo
