#pragma once
// TForm_CalcDecaySpectrum: "Decay Spectrum Analysis" (processing kind 14).
// The user sets up a window edge that slides along the time response of the
// curve selected on the page of unprocessed curves; each edge position gives
// one spectrum, and the spectra form a contour. The dialog previews the time
// response with the processing window of its own graph and, on the right
// axis, the sliding window at the slider's position ("Proc Win").
//
//   auto* d = new TForm_CalcDecaySpectrum(&Window, &Target, Window.MainPanel());
//   d->SetParams(Window.Settings().DecayParams);   // builds the preview
//   ... OK: d->GetParams(Window.Settings().DecayParams);
#include <QTimer>
#include <cstdint>

#include "app/docwin/calcbase.h"
#include "app/docwin/winblock.h"
#include "curvedata/model/vocabulary.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kelo {

class TCurveDataGraph;
class TPanel_Graph;
class TQGraph_Curves;
class TYDNEdit;

extern const char* const SDecayNeedsDomain;  // "Time-Frequency Analysis would need a Transfer-Function ..."

class TForm_CalcDecaySpectrum : public TForm_CalcBase {
 public:
  // SourcePanel: the window's page of unprocessed curves (null: none).
  TForm_CalcDecaySpectrum(TForm_Wek_Base* Window, TCalcTarget* Target, TPanel_Graph* SourcePanel);
  ~TForm_CalcDecaySpectrum() override;

  void SetParams(const TWekDecayParamRec& Rec);
  void GetParams(TWekDecayParamRec& Rec);
  bool ValidateInput() override { return validate(false); }

  // ---- controls
  TQGraph_Curves* Graph_Curves = nullptr;
  QLabel* Panel_Legend = nullptr;
  TYDNEdit* NEd_RaiseTime = nullptr;
  QSlider* Slider_ProcWin = nullptr;
  QPushButton* Button_ProcWinGraph = nullptr;
  TYDNEdit* NEd_NumCurves = nullptr;
  TYDNEdit* NEd_NumFrequ = nullptr;
  QComboBox* Combo_AxisType = nullptr;
  TYDNEdit* NEd_FrequMin = nullptr;
  TYDNEdit* NEd_FrequMax = nullptr;
  QPushButton* Button_OrgGraph = nullptr;
  QLabel* Label_GetFromGraph = nullptr;
  QCheckBox* Check_HasSmoothing = nullptr;
  QCheckBox* Check_InvertYAxis = nullptr;
  QTimer* Timer_Edit = nullptr;

  // ---- preview (public for tests)
  TCurveDataGraph* ImpulseCurve() const { return FImpulse; }
  TCurveDataGraph* ProcWinCurve() const { return FProcWin; }
  // The source curve when it is usable (domain time or frequency).
  TCurveDataGraph* GetSource() const;
  // Refreshes the sliding window from the controls (the slider, the timer, Return).
  void Slider_ProcWin_Change();
  void Timer_EditTimer();
  void Button_OrgGraph_Click();
  void Button_ProcWinGraph_Click();

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  bool validate(bool Quiet);
  void BuildPreview(const TWekDecayParamRec& Rec, TCurveDataGraph& Source);
  void BuildProcWinCurve(const TRange& Display);
  void ApplySlidingWindow(double RaiseTime, int32_t Position);
  void SetupPreviewAxes(const TRange& Display);
  void RestartTimer(bool Spin);
  void NEd_Change(TYDNEdit* Sender, bool Spin);
  void NEd_ReturnPressed();
  void NEd_Exit();
  void ProcWinChanged();

  TPanel_Graph* FSourcePanel;
  TCurveDataGraph* FImpulse = nullptr;
  TCurveDataGraph* FProcWin = nullptr;
  bool FFilling = false;
  bool FPreviewing = false;
  TYDNEdit* FChangedEdit = nullptr;
  TProcWinRec FLastWindow{};
};

}  // namespace kelo
