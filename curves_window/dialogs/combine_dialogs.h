#pragma once
// The dialogs of the operations that build results from several curves at
// once: "Combining Curves" (kind 4), "Make complex" (5), "Make scalar" (17),
// "Splicing of Curves" (24) and "Trend Analysis" (23). The first three edit
// the window's combination record, splicing its splicing record, the trend
// dialog the analyses of the trend record. None saves defaults: the records
// live with the document.
#include <cstdint>
#include <memory>

#include "app/docwin/winblock.h"
#include "proc_core/dialogs/calc_dialog_base.h"
#include "proc_core/dialogs/fourier_norm_dialogs.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kelo {

class TForm_CalcCombine : public TForm_CalcBase {
 public:
  TForm_CalcCombine(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(const TWekCombineParamRec& Rec);
  // A mode with neither button checked keeps its value.
  void GetParams(TWekCombineParamRec& Rec) const;
  bool ValidateInput() override { return true; }

  QRadioButton* Radio_Intersection;
  QRadioButton* Radio_Union;
  QCheckBox* Check_PhaseConstrain;
};

// Make complex and make scalar: the same two forms and the conjugation, each
// on its own fields of the combination record.
class TForm_CalcComplexForm : public TForm_CalcBase {
 public:
  void SetParams(const TWekCombineParamRec& Rec);
  void GetParams(TWekCombineParamRec& Rec) const;
  bool ValidateInput() override { return true; }

  QRadioButton* Radio_RealImag;
  QRadioButton* Radio_AmplPhase;
  QCheckBox* Check_Conj;

 protected:
  // Scalar: the make-scalar fields, else the make-complex fields.
  TForm_CalcComplexForm(TForm_Wek_Base* Window, TCalcTarget* Target, bool Scalar);

 private:
  bool FScalar;
  bool FFilling = false;
};

class TForm_CalcMakeComplex : public TForm_CalcComplexForm {
 public:
  TForm_CalcMakeComplex(TForm_Wek_Base* Window, TCalcTarget* Target);
};

class TForm_CalcMakeScalar : public TForm_CalcComplexForm {
 public:
  TForm_CalcMakeScalar(TForm_Wek_Base* Window, TCalcTarget* Target);
};

class TForm_CalcSplicing : public TForm_CalcBase {
 public:
  TForm_CalcSplicing(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(const TWekSplicingParamRec& Rec);
  // The splice abscissa is read only while its edit is enabled and valid.
  void GetParams(TWekSplicingParamRec& Rec) const;
  // The splice abscissa must be a valid number unless the type is dynamic.
  bool ValidateInput() override;
  // The unit of the target graph's x axis (0 for contour and balloon targets).
  int32_t GetXUnitType() const;
  // The edit and "Get from marker" only for the fixed splicing types.
  void UpdateControls();
  // The x position of the target graph's selected marker into the edit.
  void GetFromMarker();

  TRadioGroup* Radio_SplicingType;
  TYDNEdit* NEd_xsp1;
  QLabel* Label_Error;
  QPushButton* Button_GetFromMarker;
  TRadioGroup* Radio_Scaling;

 private:
  std::unique_ptr<TRadioGroup> FType, FScaling;
  bool FFilling = false;
};

extern const char* const SNoTrendAnalysis;    // "Please, specify at least one analysis"
extern const char* const SCloseToMeanNeedsMean;

class TForm_CalcTrend : public TForm_CalcBase {
 public:
  TForm_CalcTrend(TForm_Wek_Base* Window, TCalcTarget* Target);
  // The five check boxes show bits 0 .. 4 of the analyses.
  void SetParams(uint8_t Analyses);
  // Sets or clears bits 0 .. 4; other bits stay.
  void GetParams(uint8_t& Analyses) const;
  // At least one analysis; close to mean only with the mean value.
  bool ValidateInput() override;

  QCheckBox* Check_Mean;
  QCheckBox* Check_Std;
  QCheckBox* Check_Min;
  QCheckBox* Check_Max;
  QCheckBox* Check_CloseMean;

 private:
  QCheckBox* box(int32_t Bit) const;
  bool FFilling = false;
};

}  // namespace kelo
