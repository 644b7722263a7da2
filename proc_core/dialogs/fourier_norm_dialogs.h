#pragma once
// "General Fourier Transformation" (kind 8) and "Normalization" (kind 18).
#include <cstdint>
#include <string>
#include <vector>

#include "app/docwin/winblock.h"
#include "app/prefs/procparams.h"
#include "proc_core/dialogs/calc_dialog_base.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QTabWidget;

namespace kelo {

// A titled group of exclusive radio buttons with an item index (-1: none checked).
class TRadioGroup {
 public:
  TRadioGroup(QWidget* Parent, const char* Name, const char* Title, const std::vector<const char*>& Items,
              int Columns = 1);
  QGroupBox* Box;
  int ItemIndex() const;
  void SetItemIndex(int Index);
  QRadioButton* Button(int Index) const;
  QButtonGroup* Group;
};

class TForm_CalcFourier : public TForm_CalcBase {
 public:
  TForm_CalcFourier(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(const TWekFourierParamRec& Rec);
  void GetParams(TWekFourierParamRec& Rec);
  bool ValidateInput() override { return true; }
  // Enabling rules of the check boxes (on every click).
  void UpdateControls();

  QTabWidget* PageControl;
  TRadioGroup* Radio_SpectrumForward;
  QCheckBox* Check_ForwardDelay;
  QCheckBox* CheckBox_SymWin;
  QCheckBox* Check_GndForward;
  TRadioGroup* Radio_SpectrumInverse;
  QCheckBox* Check_InverseModulation;
  QCheckBox* Check_GndInverse;
  QCheckBox* Check_DFT;
  QComboBox* Combo_Norm;
  QPushButton* Button_SaveAsDefault;

 private:
  std::unique_ptr<TRadioGroup> FForward, FInverse;
  bool FFilling = false;
};

// The reference modes offered for curves (0, 2, 5, 7) and contours.
std::vector<int32_t> NormRefModesFor(bool Contour);
// The components offered: complex data magnitude, phase, complex; real data real part and phase.
std::vector<int32_t> NormComponentsFor(bool Complex);
// "%s %s%s%s": what the normalization does, for the dialog's information label.
std::string NormInfoText(int32_t CalcType, int32_t Mode, int32_t Component, bool Complex);

class TForm_CalcNorm : public TForm_CalcBase {
 public:
  TForm_CalcNorm(TForm_Wek_Base* Window, TCalcTarget* Target);
  // Copies the record, brings it into the sets offered for the target.
  void SetParams(const TWekNormParamRec& Rec);
  void GetParams(TWekNormParamRec& Rec);
  bool ValidateInput() override;
  void DataChanged() override;
  const TWekNormParamRec& Params() const { return FRec; }

  QComboBox* Combo_CalcType;
  QComboBox* Combo_RefMode;
  QComboBox* Combo_Component;
  QComboBox* Combo_CurveName;
  QLabel* Label_CurveName;
  QLabel* Label_Ref1;
  QLabel* Label_Ref2;
  TYDNEdit* NEd_Ref1;
  TYDNEdit* NEd_Ref2;
  QPushButton* Button_GetFromMarker;
  QLabel* Label_Info;

 private:
  void fillModes();
  void fillComponents();
  void fillCurves();
  void comboChanged();
  void updateState();
  void getFromMarker();
  bool complex() const;
  TWekNormParamRec FRec;
  std::vector<int64_t> FCurveStamps;
  bool FFilling = false;
};

}  // namespace kelo
