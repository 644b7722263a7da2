/*
 * Lays out the controls for a lower and an upper bound and turns each user action into a request
 * to the graph that owns the window. Clicks go through Checkbox_Handler, while typed and spun
 * numbers reach ApplyEdits by timer, Return or loss of focus; both paths run ValidateBounds before
 * they call ApplyProcWinDialog. The owner receives the dialog itself, whose ApplyToWindow copies
 * the controls into a window object; SetFromWindow does the reverse. Busy is shared by these paths
 * and drops events raised while the dialog is being filled or a change is being applied.
 */
#include "graph/dialogs/proc_win_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/marker/proc_win.h"

namespace kelo {

namespace {

constexpr int32_t ProcWinHelpContext = 1450;

// Busy for the scope, cleared on every way out.
class TBusyScope {
 public:
  // The destructor sets the flag to false and does not restore an earlier value, so a nested scope
  // would end the outer one early. ApplyEdits and Checkbox_Handler therefore return on Busy before
  // they open a scope.
  explicit TBusyScope(bool& Flag) : flag_(Flag) { flag_ = true; }
  ~TBusyScope() { flag_ = false; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  bool& flag_;
};

// The two radio buttons exclude each other because they share the group box as parent; the pairs
// of the lower and upper bound stay independent for the same reason.
QGroupBox* makeShapeGroup(QWidget* Parent, const char* Name, QRadioButton*& Heaviside, QRadioButton*& Hann) {
  auto* g = new QGroupBox(Parent);
  g->setObjectName(Name);
  auto* l = new QVBoxLayout(g);
  Heaviside = new QRadioButton("Heaviside", g);
  Hann = new QRadioButton("Hann", g);
  l->addWidget(Heaviside);
  l->addWidget(Hann);
  Heaviside->setChecked(true);
  return g;
}

}  // namespace

// Without a Parent the owner is cast to a widget; the cast yields null when the owner is not one,
// and the dialog then has no parent window.
TForm_ProcWin::TForm_ProcWin(IProcWinDialogOwner& Owner, QWidget* Parent)
    : TForm_HelpBase(Parent ? Parent : dynamic_cast<QWidget*>(&Owner), Qt::Tool), Owner_(&Owner) {
  setObjectName("Form_ProcWin");
  setWindowTitle("Process Window");
  SetHelpContext(ProcWinHelpContext);
  auto* top = new QVBoxLayout(this);

  // Created before the edits, since makeEdit hands this label to each of them as its error panel,
  // although it is added to the layout last.
  StatusPane_Error = new QLabel(this);
  StatusPane_Error->setObjectName("StatusPane_Error");
  StatusPane_Error->setFrameShape(QFrame::StyledPanel);
  SetAccentText(StatusPane_Error, QColor(0xa0, 0, 0));
  // Reserves one text line plus 6 pixels, so that the layout does not jump when a message appears
  // or is cleared.
  StatusPane_Error->setMinimumHeight(StatusPane_Error->fontMetrics().height() + 6);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");

  // ---- "Window"
  auto* window = new QWidget;
  auto* wl = new QVBoxLayout(window);
  // Builds the check box, shape group and two edits of one bound. The controls come in as
  // references to pointers, so the members themselves are filled.
  auto bound = [&](const char* Caption, const char* CheckName, QCheckBox*& Check, QGroupBox*& Shape,
                   const char* ShapeName, QRadioButton*& Heaviside, QRadioButton*& Hann, TYDNEdit*& Inner,
                   const char* InnerName, const char* InnerCaption, TYDNEdit*& Outer, const char* OuterName,
                   const char* OuterCaption) {
    Check = new QCheckBox(Caption, window);
    Check->setObjectName(CheckName);
    wl->addWidget(Check);
    auto* row = new QHBoxLayout;
    Shape = makeShapeGroup(window, ShapeName, Heaviside, Hann);
    row->addWidget(Shape);
    auto* grid = new QGridLayout;
    int r = 0;
    // The tuples hold the addresses of the edit pointers; the loop writes each new edit back
    // through them.
    for (auto [edit, name, caption] : {std::tuple{&Inner, InnerName, InnerCaption}, {&Outer, OuterName, OuterCaption}}) {
      auto* c = new QLabel(QString::fromUtf8(caption), window);
      auto* u = new QLabel(window);
      u->setMinimumWidth(30);
      *edit = makeEdit(name);
      (*edit)->SetAA_CaptionLabel(c);
      (*edit)->SetAA_UnitLabel(u);
      grid->addWidget(c, r, 0);
      grid->addWidget(*edit, r, 1);
      grid->addWidget(u, r, 2);
      ++r;
    }
    row->addLayout(grid, 1);
    wl->addLayout(row);
  };
  bound("&Lower bound", "CheckBox_x1", CheckBox_x1, Radio_WinType1, "Radio_WinType1", Radio_WinType1_Heaviside,
        Radio_WinType1_Hann, NEd_x11, "NEd_x11", "x&11", NEd_x10, "NEd_x10", "x10");
  bound("&Upper bound", "CheckBox_x2", CheckBox_x2, Radio_WinType2, "Radio_WinType2", Radio_WinType2_Heaviside,
        Radio_WinType2_Hann, NEd_x21, "NEd_x21", "x&21", NEd_x20, "NEd_x20", "x20");
  wl->addStretch(1);
  PageControl->addTab(window, "Window");

  // ---- "Replace"
  auto* replace = new QWidget;
  auto* rl = new QVBoxLayout(replace);
  Label1 = new QLabel(
      "This feature will replace current data-sets by the Windowed version. Note, that replacement is irreversible.",
      replace);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Label2 = new QLabel("Since no particular curves are selected ALL curves will be replaced.", replace);
  Label2->setObjectName("Label2");
  Label2->setWordWrap(true);
  Group_Selected = new QGroupBox("&Apply replacement to", replace);
  Group_Selected->setObjectName("Group_Selected");
  auto* gl = new QVBoxLayout(Group_Selected);
  Radio_OnlyToSelected = new QRadioButton("Only selected curves", Group_Selected);
  Radio_OnlyToSelected->setObjectName("Radio_OnlyToSelected");
  Radio_ToAll = new QRadioButton("All curves", Group_Selected);
  Radio_ToAll->setObjectName("Radio_ToAll");
  gl->addWidget(Radio_OnlyToSelected);
  gl->addWidget(Radio_ToAll);
  Button_Replace = new QPushButton("&Replace and Close", replace);
  Button_Replace->setObjectName("Button_Replace");
  rl->addWidget(Label1);
  rl->addWidget(Label2);
  rl->addWidget(Group_Selected);
  rl->addWidget(Button_Replace, 0, Qt::AlignLeft);
  rl->addStretch(1);
  PageControl->addTab(replace, "Replace");
  top->addWidget(PageControl);

  Label_OnlyPhase_Info = new QLabel(
      "Only phase is windowed, amplitude gets passed. Applies only to curves with wrapped phase (non-continuous).", this);
  Label_OnlyPhase_Info->setObjectName("Label_OnlyPhase_Info");
  Label_OnlyPhase_Info->setWordWrap(true);
  Check_OnlyPhase = new QCheckBox("&Apply windowing only to the phase", this);
  Check_OnlyPhase->setObjectName("Check_OnlyPhase");
  top->addWidget(Label_OnlyPhase_Info);
  top->addWidget(Check_OnlyPhase);

  DialogButtons = new QDialogButtonBox(this);
  DialogButtons->setObjectName("DialogButtons");
  // Closing undoes nothing: valid changes have already gone to the owner by then.
  auto* close = DialogButtons->addButton("Close", QDialogButtonBox::RejectRole);
  close->setObjectName("Button_Close");
  auto* help = DialogButtons->addButton("&Help", QDialogButtonBox::HelpRole);
  help->setObjectName("Button_Help");
  connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(DialogButtons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  top->addWidget(DialogButtons);
  top->addWidget(StatusPane_Error);
  setMinimumWidth(420);

  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, [this] { Timer_EditTimer(); });

  // The clicked signal is raised by the user but not by setChecked, so SetFromWindow and the
  // handlers can set these buttons without calling Checkbox_Handler again.
  for (QCheckBox* c : {CheckBox_x1, CheckBox_x2, Check_OnlyPhase})
    connect(c, &QCheckBox::clicked, this, [this, c] { Checkbox_Handler(c); });
  for (auto [group, a, b] : {std::tuple{Radio_WinType1, Radio_WinType1_Heaviside, Radio_WinType1_Hann},
                             std::tuple{Radio_WinType2, Radio_WinType2_Heaviside, Radio_WinType2_Hann}}) {
    // A plain copy, because before C++20 a lambda cannot capture a structured binding. The group
    // is passed on, not the button, as Checkbox_Handler compares its sender with the two groups.
    QGroupBox* g = group;
    connect(a, &QRadioButton::clicked, this, [this, g] { Checkbox_Handler(g); });
    connect(b, &QRadioButton::clicked, this, [this, g] { Checkbox_Handler(g); });
  }
  connect(Button_Replace, &QPushButton::clicked, this, [this] { Button_Replace_Click(); });
}

TYDNEdit* TForm_ProcWin::makeEdit(const char* Name) {
  auto* e = new TYDNEdit(this);
  e->setObjectName(Name);
  e->SetAA_MinLimit(-1e15);
  e->SetAA_MaxLimit(1e15);
  e->SetAA_Decimals(6);
  e->SetAA_Units(ut_SCI);
  e->SetAA_Spin(sed_log);
  e->SetAA_SpinLogMin(0.01);
  e->SetAA_SpinLinStep(1.0);
  e->SetAA_BlankAsZero(false);
  e->SetAA_ErrMsgPanel(StatusPane_Error);
  e->setMinimumWidth(130);
  e->AA_OnChangeEx = [this](TYDNEdit* Sender, bool BySpin) { NEd_OnChangeEx(Sender, BySpin); };
  e->AA_OnReturnPressed = [this](TYDCustomEdit* Sender) { NEd_OnReturnPressed(static_cast<TYDNEdit*>(Sender)); };
  // The filter is how the dialog learns that the focus has left an edit; see eventFilter.
  e->installEventFilter(this);
  return e;
}

// False for null too, which is the value of LastEdit until the user has changed a number or
// pressed Return.
bool TForm_ProcWin::isBoundEdit(const TYDNEdit* Edit) const {
  return Edit && (Edit == NEd_x11 || Edit == NEd_x10 || Edit == NEd_x21 || Edit == NEd_x20);
}

// Only watches: the focus event still goes on to the base class, so the edit handles it as usual.
bool TForm_ProcWin::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusOut) {
    for (TYDNEdit* e : {NEd_x11, NEd_x10, NEd_x21, NEd_x20})
      if (Watched == e) NEd_OnExit(e);
  }
  return TForm_HelpBase::eventFilter(Watched, Event);
}

int32_t TForm_ProcWin::WinType1() const { return Radio_WinType1_Hann->isChecked() ? 1 : 0; }
int32_t TForm_ProcWin::WinType2() const { return Radio_WinType2_Hann->isChecked() ? 1 : 0; }
// An index other than 1 selects Heaviside.
void TForm_ProcWin::SetWinType1(int32_t Index) {
  (Index == 1 ? Radio_WinType1_Hann : Radio_WinType1_Heaviside)->setChecked(true);
}
void TForm_ProcWin::SetWinType2(int32_t Index) {
  (Index == 1 ? Radio_WinType2_Hann : Radio_WinType2_Heaviside)->setChecked(true);
}

// ====================================================================== filling and reading

void TForm_ProcWin::SetFromWindow(const TGraphInfoRec& Info, bool HasSelectedCurves, const TGraphProcWin& W) {
  // Keeps the edits' change callbacks from starting the timer while the values are filled in.
  TBusyScope busy(Busy);
  StatusPane_Error->clear();
  for (TYDNEdit* e : {NEd_x11, NEd_x10, NEd_x21, NEd_x20}) e->SetAA_Units(Info.XUnitType);
  // Bounds that do not map to the plot start at the ends of the x range.
  NEd_x11->SetValue(W.LowerValid ? W.Rec.LowerB : Info.XRange.Min);
  NEd_x10->SetValue(W.LowerValid ? W.Rec.LowerA : Info.XRange.Min);
  NEd_x21->SetValue(W.UpperValid ? W.Rec.UpperB : Info.XRange.Max);
  NEd_x20->SetValue(W.UpperValid ? W.Rec.UpperA : Info.XRange.Max);

  Check_OnlyPhase->setChecked(W.GetOnlyPhase());
  // Windowing of the phase alone goes with Hann edges, so both groups show Hann in that case
  // whatever shape the record holds; ApplyToWindow applies the same rule on the way back.
  SetWinType1(W.GetOnlyPhase() || W.LowerIsHann() ? 1 : 0);
  SetWinType2(W.GetOnlyPhase() || W.UpperIsHann() ? 1 : 0);
  // An inactive window shows both boxes cleared even when its record still has bounds.
  CheckBox_x1->setChecked(W.IsActive() && W.HasLower());
  CheckBox_x2->setChecked(W.IsActive() && W.HasUpper());

  const bool contour = Info.Kind == gk_Contour;
  Radio_OnlyToSelected->setVisible(!contour);
  Label2->setVisible(!contour && !HasSelectedCurves);
  Radio_OnlyToSelected->setEnabled(HasSelectedCurves && !contour);
  Radio_OnlyToSelected->setChecked(Radio_OnlyToSelected->isEnabled() && W.GetOnlySelected());
  Radio_ToAll->setChecked(!Radio_OnlyToSelected->isChecked());

  // Has to follow the check boxes and shapes set above, because the enabled states are derived
  // from them.
  UpdateEnabling();
  PageControl->setCurrentIndex(0);
}

// Starts from a copy of the present record, so that what the dialog does not set, such as the
// numbers of a bound that is off, is carried over unchanged.
void TForm_ProcWin::ApplyToWindow(TGraphProcWin& W) {
  TProcWinRec r = W.Rec;
  W.SetActive(CheckBox_x1->isChecked() || CheckBox_x2->isChecked());
  // With both bounds off the window is merely switched off; shape, phase option and numbers in its
  // record are left as they were.
  if (!W.IsActive()) return;
  r.Active = W.Rec.Active;  // the copy was taken before switching the window on
  if (Radio_OnlyToSelected->isEnabled()) W.SetOnlySelected(Radio_OnlyToSelected->isChecked());
  r.OnlyPhase = Check_OnlyPhase->isChecked();
  const bool lowerHann = r.OnlyPhase || WinType1() == 1;
  const bool upperHann = r.OnlyPhase || WinType2() == 1;
  const bool lower = CheckBox_x1->isChecked(), upper = CheckBox_x2->isChecked();
  // 2 stands for both bounds, 0 for the lower alone and 1 for the upper alone. Neither bound
  // cannot occur here, as that case has returned above.
  r.Kind = lower && upper ? 2 : lower ? 0 : 1;
  if (lower) {
    r.LowerSoft = lowerHann;
    NEd_x11->TryGetValue(r.LowerB, true);
    // With a Heaviside edge x10 is disabled and LowerA keeps its former number, ready for a later
    // change back to Hann.
    if (NEd_x10->isEnabled()) NEd_x10->TryGetValue(r.LowerA, true);
  }
  if (upper) {
    r.UpperSoft = upperHann;
    NEd_x21->TryGetValue(r.UpperB, true);
    if (NEd_x20->isEnabled()) NEd_x20->TryGetValue(r.UpperA, true);
  }
  W.SetRecord(r);
}

// Stops at the first failure. The accepted order is x10 <= x11 < x21 <= x20, for example 1, 2, 8,
// 9; the outer values count only for Hann edges, where their edits are enabled.
bool TForm_ProcWin::ValidateBounds() {
  StatusPane_Error->clear();
  // Each invalid edit writes its own message into the status pane.
  for (TYDNEdit* e : {NEd_x11, NEd_x10, NEd_x21, NEd_x20})
    if (e->isEnabled() && !e->IsValid(true)) return false;
  auto fail = [](TYDNEdit* At, const char* Text) {
    At->SetError(1, Text, true);
    return false;
  };
  // A disabled edit counts as 0, so UpdateEnabling must have run since the last change of a check
  // box; otherwise a bound just switched on would be compared as 0.
  auto value = [](TYDNEdit* E) { return E->isEnabled() ? E->GetValueOrZero() : 0.0; };
  const bool lower = CheckBox_x1->isChecked(), upper = CheckBox_x2->isChecked();
  // Equal values fail as well: x11 = 5 with x21 = 5 would leave a window of no width.
  if (lower && upper && value(NEd_x11) >= value(NEd_x21))
    return fail(NEd_x11, "Range of lower and upper bounds overlap or wrong order");
  if (lower && NEd_x10->isEnabled() && value(NEd_x10) > value(NEd_x11))
    return fail(NEd_x10, "Lower bound: x10 should be smaller or equal x11");
  if (upper && NEd_x20->isEnabled() && value(NEd_x20) < value(NEd_x21))
    return fail(NEd_x20, "Upper bound: x20 should be larger or equal x21");
  return true;
}

// The outer edits x10 and x20 are open only for Hann edges, which need a second abscissa. The
// shape groups are locked while only the phase is windowed, since Hann is then forced.
void TForm_ProcWin::UpdateEnabling() {
  const bool lower = CheckBox_x1->isChecked(), upper = CheckBox_x2->isChecked();
  NEd_x11->setEnabled(lower);
  NEd_x10->setEnabled(lower && WinType1() == 1);
  NEd_x21->setEnabled(upper);
  NEd_x20->setEnabled(upper && WinType2() == 1);
  Radio_WinType1->setEnabled(!Check_OnlyPhase->isChecked());
  Radio_WinType2->setEnabled(!Check_OnlyPhase->isChecked());
}

// ====================================================================== live editing

void TForm_ProcWin::RestartTimer(bool BySpin) {
  Timer->stop();
  Timer->setInterval(BySpin ? 500 : 1000);
  Timer->start();
}

void TForm_ProcWin::NEd_OnChangeEx(TYDNEdit* Edit, bool BySpin) {
  // Only the user's own typing or spinning counts, not the dialog filling itself.
  if (Busy || !Edit || !Edit->hasFocus()) return;
  RestartTimer(BySpin);
  // Remembered so that NEd_OnExit can tell whose change is pending and ApplyEdits can see that a
  // bound was edited.
  LastEdit = Edit;
  LastBySpin = BySpin;
}

void TForm_ProcWin::Timer_EditTimer() {
  // Needed when NEd_OnExit calls this before the time is up; the running timer would otherwise
  // apply the same change again.
  Timer->stop();
  if (!Busy) ApplyEdits();
}

// Applies at once, even if the text has not changed. Stopping the timer avoids a second update for
// the same number.
void TForm_ProcWin::NEd_OnReturnPressed(TYDNEdit* Edit) {
  Timer->stop();
  LastEdit = Edit;
  LastBySpin = false;
  ApplyEdits();
}

// Leaving an edit without a pending change of its own applies nothing.
void TForm_ProcWin::NEd_OnExit(TYDNEdit* Edit) {
  if (Timer->isActive() && Edit == LastEdit) Timer_EditTimer();
}

void TForm_ProcWin::ApplyEdits() {
  StatusPane_Error->clear();
  if (Busy) return;
  TBusyScope busy(Busy);
  // All enabled edits are checked, not just the last one, because the owner takes over the whole
  // dialog. False means that the curves themselves are not replaced.
  if (isBoundEdit(LastEdit) && ValidateBounds()) Owner_->ApplyProcWinDialog(*this, false);
}

void TForm_ProcWin::Checkbox_Handler(QObject* Sender) {
  if (Busy) return;
  TBusyScope busy(Busy);
  // Choosing an edge shape also switches its bound on, so a click on Hann under a cleared lower
  // bound enables both x11 and x10.
  if (Sender == Radio_WinType1) CheckBox_x1->setChecked(true);
  if (Sender == Radio_WinType2) CheckBox_x2->setChecked(true);
  // Clearing the box leaves both shapes at Hann; the earlier choice is not brought back.
  if (Sender == Check_OnlyPhase && Check_OnlyPhase->isChecked()) {
    SetWinType1(1);
    SetWinType2(1);
  }
  // Must precede ValidateBounds, which checks only enabled edits and would otherwise miss those
  // just opened.
  UpdateEnabling();
  if (ValidateBounds()) Owner_->ApplyProcWinDialog(*this, false);
}

// The question comes first; a refusal changes nothing. If the bounds then prove invalid, the
// dialog stays open with the message in its status pane and no curve is replaced.
void TForm_ProcWin::Button_Replace_Click() {
  if (!Owner_->ConfirmProcWinReplace("Are you sure to replace curves by windowed part?")) return;
  if (!ValidateBounds()) return;
  Owner_->ApplyProcWinDialog(*this, true);
  done(QDialog::Accepted);
}

}  // namespace kelo
