#pragma once
// "Create curve": a new curve of a curves window from a formula system in the
// run-time variable "x", or the formula system of a curve made that way. The
// dialog holds the entries of a creation descriptor, the embedded formula
// editor and a small grid with the curve's number, prefix, identifier and
// legend and the window caption. The window stores the descriptor in the
// target curve on OK and starts the creation thread.
#include <cstdint>
#include <string>

#include "proc_core/core/create_descriptors.h"
#include "proc_core/dialogs/calc_dialog_base.h"

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace kelo {

class TCurveDataGraph;
class TForm_NumParser;
class TQGraph_Curves;
class TRadioGroup;

extern const char* const SSwitchToNewCurve;  // "Executing this feature with a different curve selected ..."

class TForm_CreateCurve : public TForm_CalcBase {
 public:
  TForm_CreateCurve(TForm_Wek_Base* Window, TCalcTarget* Target, TQGraph_Curves* Graph);
  ~TForm_CreateCurve() override;

  // Fills the dialog from the curve selected in the graph's legend: edit
  // mode for a curve made by formula, else new-curve mode with the defaults.
  // With a modified formula and another curve, asks first (No keeps all).
  void LoadFromGraph(const std::string& Caption);
  // After OK: the dialog edits Curve from now on.
  void SetTarget(TCurveDataGraph* Curve, const std::string& Caption);
  bool GetTarget(int64_t& Stamp) const;
  bool NewCurveMode() const { return FNewCurve; }
  void GetParams(TWekCreateCurveObject& D);
  // Caption and legend of the grid; with a target its number, identifier and legend.
  void GetTexts(TCurveDataGraph* Target, std::string& Caption, std::string& Legend) const;
  bool ValidateInput() override;
  std::string GetVariableNames() const { return "x"; }

  TYDNEdit* NEd_XMin;
  TYDNEdit* NEd_XMax;
  TYDNEdit* NEd_NumPoints;
  QComboBox* Combo_AxisType;
  QComboBox* Combo_DomainType;
  QComboBox* Combo_LevelType;
  QCheckBox* Check_ForceReal;
  TRadioGroup* Radio_OrdiLoc;
  TForm_NumParser* Editor;
  QTableWidget* Grid;
  QLabel* Label_Error;

 protected:
  void showEvent(QShowEvent* E) override;

 private:
  void fillGrid(TCurveDataGraph* Curve, const std::string& Caption);
  void showDescriptor(const TWekCreateCurveObject& D);
  void updateNumberColour();
  TQGraph_Curves* FGraph;
  int64_t FStamp = 0;
  bool FNewCurve = true;
  bool FLoading = false;
  std::unique_ptr<TRadioGroup> FOrdiLoc;
};

}  // namespace kelo
