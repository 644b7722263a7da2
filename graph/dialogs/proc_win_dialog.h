#pragma once
// TForm_ProcWin: the "Process Window" tool dialog in which the user edits the
// process window of one marker graph by numbers: which bounds are on, their
// abscissae, sharp or raised-cosine edges, windowing of the phase only, and
// replacing the graph's curves by their windowed part. Every valid change is
// applied to the graph at once; there is no OK button. Typed numbers apply
// 1000 ms after the last key, spun ones after 500 ms, at once on Return or
// when the edit is left.
#include <QPointer>
#include <cstdint>

#include "foundation/ui/forms.h"
#include "graph/dialogs/proc_win_owner.h"
#include "graph/base/qgraph_base.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace kelo {

class TGraphProcWin;
class TYDNEdit;

class TForm_ProcWin : public TForm_HelpBase {
 public:
  // The dialog applies its changes through Owner; it is shown over Parent (else over Owner
  // when that is a widget).
  explicit TForm_ProcWin(IProcWinDialogOwner& Owner, QWidget* Parent = nullptr);

  void SetFromWindow(const TGraphInfoRec& Info, bool HasSelectedCurves, const TGraphProcWin& W);
  void ApplyToWindow(TGraphProcWin& W);
  // Checks the enabled edits and the order of the bounds; a failure shows in the status pane.
  bool ValidateBounds();
  void UpdateEnabling();
  void ApplyEdits();
  void RestartTimer(bool BySpin);

  // Handlers (public so that tests can drive them as the controls would).
  void Checkbox_Handler(QObject* Sender);
  void Timer_EditTimer();
  void NEd_OnChangeEx(TYDNEdit* Edit, bool BySpin);
  void NEd_OnReturnPressed(TYDNEdit* Edit);
  void NEd_OnExit(TYDNEdit* Edit);
  void Button_Replace_Click();

  bool Busy = false;
  TYDNEdit* LastEdit = nullptr;
  bool LastBySpin = false;

  QLabel* StatusPane_Error;
  QDialogButtonBox* DialogButtons;
  QTabWidget* PageControl;
  QCheckBox* CheckBox_x1;
  QGroupBox* Radio_WinType1;
  QRadioButton *Radio_WinType1_Heaviside, *Radio_WinType1_Hann;
  TYDNEdit *NEd_x11, *NEd_x10;
  QCheckBox* CheckBox_x2;
  QGroupBox* Radio_WinType2;
  QRadioButton *Radio_WinType2_Heaviside, *Radio_WinType2_Hann;
  TYDNEdit *NEd_x21, *NEd_x20;
  QLabel *Label1, *Label2;
  QPushButton* Button_Replace;
  QGroupBox* Group_Selected;
  QRadioButton *Radio_OnlyToSelected, *Radio_ToAll;
  QLabel* Label_OnlyPhase_Info;
  QCheckBox* Check_OnlyPhase;
  QTimer* Timer;

  // 0 Heaviside, 1 Hann.
  int32_t WinType1() const;
  int32_t WinType2() const;
  void SetWinType1(int32_t Index);
  void SetWinType2(int32_t Index);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TYDNEdit* makeEdit(const char* Name);
  bool isBoundEdit(const TYDNEdit* Edit) const;
  IProcWinDialogOwner* Owner_;
};

}  // namespace kelo
