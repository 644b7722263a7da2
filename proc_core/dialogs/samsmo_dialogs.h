#pragma once
// The resampling and smoothing dialogs: "Logarithmic Resampling and
// Smoothing" (kind 6), "Smoothing" (kind 22) and "Resampling" (kind 21). Each
// edits one record of the window's processing block and shows a live table of
// what the operation will do to each curve.
#include "app/prefs/procparams.h"
#include "proc_core/dialogs/calc_dialog_base.h"

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace kelo {

class TForm_SamSmo : public TForm_PreviewCalcBase {
 public:
  TForm_SamSmo(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(const TWekSamSmoParamRec& Rec);
  void GetParams(TWekSamSmoParamRec& Rec);
  bool ValidateInput() override;

  TYDNEdit* NEd_Sam_NumPoints;
  QCheckBox* Check_Sam_Zero;
  QCheckBox* Check_RangeJustified;
  TYDNEdit* NEd_Smo_Oct;

 protected:
  bool PreviewParams(TResamplingRec& Params, bool& RangeJustified) override;
  void SaveAsDefault() override;

 private:
  bool validate(bool Quiet);
};

class TForm_Smoothing : public TForm_PreviewCalcBase {
 public:
  TForm_Smoothing(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(const TWekSmoothingParamRec& Rec);
  // Only the width of the chosen type is read; the other fields keep theirs.
  void GetParams(TWekSmoothingParamRec& Rec);
  bool ValidateInput() override;

  QTabWidget* PageControl_SmoothingType;
  TYDNEdit* NEd_Band_Lin;
  TYDNEdit* NEd_Oct_Log;
  QCheckBox* Check_DoComplex;

 protected:
  bool PreviewParams(TResamplingRec& Params, bool& RangeJustified) override;
  void SaveAsDefault() override;

 private:
  bool validate(bool Quiet);
};

class TForm_Resampling : public TForm_PreviewCalcBase {
 public:
  TForm_Resampling(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(const TWekResamplingParamRec& Rec);
  // Only the fields of the chosen abscissa type are read.
  void GetParams(TWekResamplingParamRec& Rec);
  bool ValidateInput() override;

  QTabWidget* PageControl_AbscType;
  QTabWidget* PageControl_LinSpec;
  QTabWidget* PageControl_LogSpec;
  QTabWidget* PageControl_LigSpec;
  TYDNEdit* NEd_NumPoints_Lin;
  TYDNEdit* NEd_Interval_Lin;
  QCheckBox* Check_Zero_Lin;
  TYDNEdit* NEd_NumPoints_Log;
  TYDNEdit* NEd_PtsPerOct_Log;
  QComboBox* Combo_ISOBins;
  QCheckBox* Check_Zero_Log;
  TYDNEdit* NEd_NumPoints_Lig;
  TYDNEdit* NEd_Interval_Lig;
  TYDNEdit* NEd_PtsPerOct_Lig;
  QCheckBox* Check_Sym_Lig;
  TYDNEdit* NEd_Shift_Lig;
  TYDNEdit* NEd_Stretch_Lig;
  QPushButton* Button_Lig_FromMarker;
  QCheckBox* Check_RangeJustified;

 protected:
  bool PreviewParams(TResamplingRec& Params, bool& RangeJustified) override;
  void SaveAsDefault() override;
  void TimerFired() override;

 private:
  bool validate(bool Quiet);
  // The record as the dialog shows it; false when an edit the choice uses is not valid.
  bool read(TWekResamplingParamRec& Rec, bool Quiet);
  TWekResamplingParamRec FRec;
};

}  // namespace kelo
