#pragma once
// TForm_CalcBase: the base of the modeless processing and creation dialogs of
// the document windows; the modal "Abort" and "Sub - Processing" dialogs.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ui/forms.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace kelo {

class TForm_Wek_Base;

// What a calculation dialog works on: a curve panel, a contour graph form or a
// balloon graph form.
class TCalcTarget {
 public:
  enum TKind { tkCurvePanel, tkContourForm, tkBalloonForm };
  virtual ~TCalcTarget() = default;
  virtual TKind TargetKind() const = 0;
  // Curve panels: their graph's kind (0 Cartesian, 1 polar).
  virtual int32_t GraphKind() const { return 0; }
  // Curve panels: any curve handed to calculations holds complex values;
  // contour and balloon forms: their curve list holds complex data.
  virtual bool HasComplexData() const = 0;
};

class TForm_CalcBase : public TForm_HelpBase {
 public:
  using TDialogEvent = std::function<void(TForm_CalcBase* Dialog)>;

  TForm_CalcBase(TForm_Wek_Base* Window, TCalcTarget* Target);

  virtual bool ValidateInput() { return false; }
  virtual void DataChanged() {}

  // OK runs ClickOk, Cancel closes, Help shows the help of the dialog.
  void BindDialogButtons(QDialogButtonBox* Buttons);
  void SetHandlers(TDialogEvent Closed, TDialogEvent Start);
  // "%s  [%s]" of the dialog's title and Text.
  void UpdateCaption(const std::string& Text);
  void ShowStopButton();
  void ShowApplyButton();
  bool HasComplexData() const;
  int32_t GetTargetGraphKind() const;
  void ClickOk();

  TForm_Wek_Base* Window() const { return FWindow; }
  TCalcTarget* Target() const { return FTarget; }
  bool TargetIsCurvePanel() const { return FIsCurvePanel; }
  bool TargetIsContourForm() const { return FIsContourForm; }
  bool TargetIsBalloonForm() const { return FIsBalloonForm; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Title) { FTitle = Title; }
  QPushButton* OkButton() const;

 protected:
  void closeEvent(QCloseEvent* E) override;
  void showEvent(QShowEvent* E) override;
  // Escape closes the dialog as Cancel does.
  void reject() override { close(); }

 private:
  TForm_Wek_Base* FWindow;
  TCalcTarget* FTarget;
  bool FIsCurvePanel = false;
  bool FIsContourForm = false;
  bool FIsBalloonForm = false;
  std::string FTitle;
  QDialogButtonBox* FButtons = nullptr;
  TDialogEvent FClosed;
  TDialogEvent FStart;
  bool FRaised = false;
};

// "Abort": which running work to stop when import threads and the active
// window's processing run at once.
class TForm_Abort : public TForm_HelpBase {
 public:
  explicit TForm_Abort(QWidget* Parent = nullptr);
  QCheckBox* Check_Import() const { return FImport; }
  QCheckBox* Check_Processing() const { return FProcessing; }
  bool AbortImportChecked() const;
  bool AbortProcessingChecked() const;

 private:
  QCheckBox* FImport;
  QCheckBox* FProcessing;
};

// The Abort action: stops what runs; asks only when both kinds of work run.
void AbortRunningWork(bool ImportRunning, const std::function<void()>& StopImports, TForm_Wek_Base* Active);

// "Sub - Processing": process a copy of the shown graph (1) or the graph itself (2).
class TForm_SubProcessing : public TForm_HelpBase {
 public:
  explicit TForm_SubProcessing(QWidget* Parent = nullptr);
  QPushButton* Button_SubProcessing() const { return FSub; }
  QPushButton* Button_Current() const { return FCurrent; }
  int32_t Choice() const { return FChoice; }

 private:
  void Button_Click(int32_t Choice);
  QPushButton* FSub;
  QPushButton* FCurrent;
  int32_t FChoice = 0;
};

// 1 sub-processing, 2 processing on current, 0 when the dialog was closed otherwise.
int32_t AskSubProcessing(TForm_Wek_Base* Window);

}  // namespace kelo
