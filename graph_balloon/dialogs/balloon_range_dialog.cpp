/*
 * Edits the value axis of a balloon graph live, without an OK step. The constructor builds the
 * controls, loads them from the graph's range record and only then connects the signals. Handlers
 * for the range, step and types write to the graph, then refresh it, report the change, pass it to
 * the siblings if wanted and renew the texts. Typed and spun numbers first wait as one pending
 * edit behind a single-shot timer. Updating_ is true until the dialog is shown and again while
 * controls are being loaded, so that the dialog does not answer its own changes.
 */
#include "graph_balloon/dialogs/balloon_range_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/core/utils.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/range_controls.h"
#include "graph/dialogs/range_dialog_parts.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/tick_labels.h"
#include "graph_balloon/dialogs/balloon_layout_dialog.h"
#include "graph_balloon/qgraph_ballon.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Used both at opening and after a change of display type, so the axis type combo offers the same
// choice each time.
const TSmallSet kBallonScaleTypes = SmallSetOf({st_Linear, 10, 11});

// Sets a flag for the life of the scope and restores it afterwards.
struct TFlagScope {
  bool& Flag;
  // Restoring the earlier value instead of false lets scopes nest: loadEdits called from the
  // constructor leaves Updating_ true, as it must stay until the dialog is shown.
  bool Saved;
  explicit TFlagScope(bool& F) : Flag(F), Saved(F) { Flag = true; }
  ~TFlagScope() { Flag = Saved; }
};

}  // namespace

bool& TForm_BallonRange::SiblingsState() {
  static bool state = false;
  return state;
}

TForm_BallonRange::TForm_BallonRange(TQGraph_Ballon& Graph) : TForm_HelpBase(&Graph, Qt::Tool), G_(Graph) {
  setWindowTitle("Balloon Range");
  SetHelpContext(1460);
  Timer_Edit = new QTimer(this);
  Timer_Edit->setSingleShot(true);
  connect(Timer_Edit, &QTimer::timeout, this, [this] {
    if (!Updating_) ApplyPendingEdit();
  });

  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  auto* tab = new QWidget(PageControl);
  auto* g = new QGridLayout(tab);
  int row = 0;
  const auto label = [&](const char* Text) { g->addWidget(new QLabel(Text, tab), row, 0); };
  label("Bode type");
  Combo_zBodeType = new QComboBox(tab);
  InstallComboItemDrawer(Combo_zBodeType, DrawBodeTypeComboItem);
  g->addWidget(Combo_zBodeType, row++, 1);
  label("Axis type");
  Combo_zAxisType = new QComboBox(tab);
  InstallComboItemDrawer(Combo_zAxisType, DrawAxisTypeComboItem);
  g->addWidget(Combo_zAxisType, row++, 1);
  const auto edit = [&](const char* Caption) {
    auto* l = new QLabel(Caption, tab);
    auto* e = new TYDNEdit(tab);
    e->SetAA_CaptionLabel(l);
    e->SetAA_Show_Buttons(true);
    g->addWidget(l, row, 0);
    g->addWidget(e, row, 1);
    if (QWidget* s = e->SpinControl()) g->addWidget(s, row, 2);
    ++row;
    return e;
  };
  NEd_zMin = edit("Min");
  NEd_zMax = edit("Max");
  label("Units:");
  Label_ZUnits = new QLabel(tab);
  NEd_zMin->SetAA_UnitLabel(Label_ZUnits);
  g->addWidget(Label_ZUnits, row++, 1);
  Check_zShift = new QCheckBox("Shift range", tab);
  g->addWidget(Check_zShift, row++, 1);
  Label_zRange = new QLabel(tab);
  g->addWidget(Label_zRange, row++, 0, 1, 3);
  Check_LockSibling_ZAxis = new QCheckBox("Assign to siblings as well", tab);
  g->addWidget(Check_LockSibling_ZAxis, row++, 0, 1, 3);
  Button_zUndo = new QPushButton("Undo", tab);
  g->addWidget(Button_zUndo, row++, 1);

  auto* box = new QGroupBox("Maximizing", tab);
  auto* b = new QGridLayout(box);
  Button_zFull0 = new QPushButton("&Full", box);
  Button_zFull1 = new QPushButton("&Fixed", box);
  Button_zMin = new QPushButton("&Min", box);
  Button_zMax = new QPushButton("Ma&x", box);
  b->addWidget(Button_zFull0, 0, 0);
  b->addWidget(Button_zFull1, 0, 1);
  b->addWidget(Button_zMin, 1, 0);
  b->addWidget(Button_zMax, 1, 1);
  const TRangeStepControls steps = AddRangeStepControls(*box, *b);
  Combo_zRoundingMode = steps.Rounding;
  Label_zStep = steps.StepLabel;
  NEd_ZStep = steps.Step;
  NEd_ZStep->SetAA_BlankAsZero(true);
  NEd_ZStep->SetAA_Spin(sed_log);
  Combo_zStepLog = steps.StepLog;
  Label_GridError_zAxis = steps.GridError;
  // By now row is 9, the number of rows filled on the left, so the box spans them all. It has to
  // be added after the last of them. Column 3 stays empty as a gap of 12 pixels.
  g->addWidget(box, 0, 4, row, 1);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(3, 12);
  g->setRowStretch(row, 1);
  PageControl->addTab(tab, "Values");

  const TRangeDialogBar bar = AddRangeDialogBar(*this, *main);
  StatusPane_Err = bar.Err;
  Button_Layout = bar.Layout;
  for (TYDNEdit* e : {NEd_zMin, NEd_zMax, NEd_ZStep}) e->SetAA_ErrMsgPanel(StatusPane_Err);

  // 1. The own layout dialog.
  StatusPane_Err->clear();
  Layout_ = new TForm_BallonLayout(this, G_);
  connect(Button_Layout, &QPushButton::clicked, this, [this] { Layout_->ShowNonModal(); });

  // 2.-7. The controls from the value axis' record.
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  Check_LockSibling_ZAxis->setVisible(G_.HasRangeToSiblings());
  Check_LockSibling_ZAxis->setChecked(SiblingsState());
  Check_zShift->setChecked(rec.ShiftRange);
  FillSingleBodeTypeCombo(Combo_zBodeType, true);
  SelectSingleBodeTypeInCombo(rec.BodeType, Combo_zBodeType, true);
  FillAxisTypeCombo(kBallonScaleTypes, Combo_zAxisType);
  SelectAxisTypeInCombo(rec.ScaleType, Combo_zAxisType);
  // A rounding mode outside the combo's entries shows as the nearest one: with four entries, 7
  // would select index 3. The graph's record is not changed by this.
  Combo_zRoundingMode->setCurrentIndex(std::clamp(rec.Step.RoundingMode, 0, Combo_zRoundingMode->count() - 1));
  // The step combo is set up for the scale type here, before loadEdits hands it on to have the
  // present step shown.
  loadStepControls();
  loadEdits();
  updateTexts();

  for (TYDNEdit* e : {NEd_zMin, NEd_zMax, NEd_ZStep}) connectEdit(e);
  connect(Button_zFull0, &QPushButton::clicked, this, [this] { rangeButton(0); });
  connect(Button_zMin, &QPushButton::clicked, this, [this] { rangeButton(1); });
  connect(Button_zMax, &QPushButton::clicked, this, [this] { rangeButton(2); });
  connect(Button_zFull1, &QPushButton::clicked, this, [this] { rangeButton(-1); });
  // Undo changes the range behind the edits, so they are refilled from the graph.
  connect(Button_zUndo, &QPushButton::clicked, this, [this] {
    if (Updating_) return;
    G_.UndoValueRange();
    afterChange(7, true);
  });
  // toggled also fires when bodeTypeChanged sets the box from the record; the Updating_ test keeps
  // that from being written back.
  connect(Check_zShift, &QCheckBox::toggled, this, [this](bool On) {
    if (!Updating_) G_.SetShiftRange(ai_Value, On);
  });
  connect(Combo_zRoundingMode, &QComboBox::currentIndexChanged, this, [this] { roundingChanged(); });
  connect(Combo_zStepLog, &QComboBox::currentIndexChanged, this, [this] { stepKindChanged(); });
  connect(Combo_zBodeType, &QComboBox::currentIndexChanged, this, [this] { bodeTypeChanged(); });
  connect(Combo_zAxisType, &QComboBox::currentIndexChanged, this, [this] { axisTypeChanged(); });
  // Switching on sends the present range to the siblings at once; switching off only stops later
  // changes from being passed on.
  connect(Check_LockSibling_ZAxis, &QCheckBox::clicked, this, [this](bool On) {
    if (Updating_) return;
    SiblingsState() = On;
    if (On) G_.DoRangeToSiblings(7);
  });
  NEd_zMin->setFocus();
}

// An edit still waiting at this point is dropped, not applied to the graph while the dialog is
// being taken down.
TForm_BallonRange::~TForm_BallonRange() {
  Updating_ = true;
  Timer_Edit->stop();
}

// Sets up two of the ways an edit takes effect: a change starts the timer, and Return applies at
// once. The event filter installed at the end adds the third, leaving the edit.
void TForm_BallonRange::connectEdit(TYDNEdit* Edit) {
  Edit->AA_OnChangeEx = [this](TYDNEdit* Sender, bool Spin) {
    // Only the edit the user works in counts; the dialog's own loading does not.
    if (Updating_ || !Sender->hasFocus()) return;
    Pending_ = Sender;
    // Must be set before PendingInterval() is read, which gives 500 ms for a spin step and 1000 ms
    // for typing. Starting a running timer begins the wait again, so 1, 2, 3 typed in quick
    // succession is applied once, a second after the 3.
    PendingSpin_ = Spin;
    Timer_Edit->start(PendingInterval());
  };
  Edit->AA_OnReturnPressed = [this](TYDCustomEdit* Sender) {
    if (Updating_) return;
    // The cast holds because this callback is only installed on a TYDNEdit.
    Pending_ = static_cast<TYDNEdit*>(Sender);
    PendingSpin_ = false;
    ApplyPendingEdit();
  };
  Edit->installEventFilter(this);
}

bool TForm_BallonRange::eventFilter(QObject* Watched, QEvent* E) {
  // Applies only while the timer still runs. ApplyPendingEdit stops it, so a value already taken
  // by the timer or by Return is not applied a second time when the focus leaves. The event itself
  // is passed on, since the edit needs it too.
  if (E->type() == QEvent::FocusOut && Watched == Pending_.data() && Timer_Edit->isActive()) ApplyPendingEdit();
  return TForm_HelpBase::eventFilter(Watched, E);
}

// Places the layout dialog at the right edge of this one, unless it is already open and may have
// been moved by the user. Clearing Updating_ is what first brings the handlers to life after
// construction.
void TForm_BallonRange::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  if (Layout_ && !Layout_->isVisible()) Layout_->move(mapToGlobal(QPoint(width(), 0)));
  Timer_Edit->stop();
  Updating_ = false;
}

// Shows either the step combo or the numeric step edit, depending on the scale type, and enables
// them only for the two rounding modes tested below. Updating_ must be true during the call,
// because a change of the combo's index would otherwise run stepKindChanged and write a step to
// the graph.
void TForm_BallonRange::loadStepControls() {
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  SetupRangeStepControls(rec.ScaleType, Label_zStep, Combo_zStepLog);
  const bool combo = IsPlainLogScaleType(rec.ScaleType) || IsIsoBandScaleType(rec.ScaleType);
  const bool enabled = rec.Step.RoundingMode == arm_Headroom || rec.Step.RoundingMode == arm_OnValue;
  Combo_zStepLog->setVisible(combo);
  NEd_ZStep->setVisible(!combo);
  Combo_zStepLog->setEnabled(enabled);
  NEd_ZStep->setEnabled(enabled);
  Button_zFull1->setText(Q(FullRangeButtonCaption(rec.ScaleType, rec.BodeType)));
}

void TForm_BallonRange::loadEdits() {
  TFlagScope updating(Updating_);
  StatusPane_Err->clear();
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  SetEditsUnits(rec.UnitType, {NEd_zMin, NEd_zMax, NEd_ZStep});
  SetupRangeEdits(rec, NEd_zMin, NEd_zMax);
  SetupRangeEditSpins(rec, NEd_zMin, NEd_zMax, nullptr);
  SetupRangeStepEdit(rec, NEd_ZStep, Combo_zStepLog);
}

void TForm_BallonRange::updateTexts() {
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  Label_zRange->setText(Q(FormatRangeSpanText(rec)));
  Label_GridError_zAxis->setText(Q(GetGridErrorText(rec.GridError)));
}

// Common end of a change already written to the graph. RefillEdits is false when a pending edit
// was applied, so that the text the user is working on is not rewritten. The texts come last
// because they show the range and grid error as the graph then reports them.
void TForm_BallonRange::afterChange(int32_t Code, bool RefillEdits) {
  G_.Refresh(0);
  G_.DoRangeChanged(Code);
  if (RefillEdits) loadEdits();
  if (Check_LockSibling_ZAxis->isChecked()) G_.DoRangeToSiblings(7);
  updateTexts();
}

void TForm_BallonRange::ApplyPendingEdit() {
  Timer_Edit->stop();
  // Applying_ stops a second run that is started from within the first, for instance by an event
  // raised during the refresh.
  if (!Pending_ || Updating_ || Applying_) return;
  TFlagScope applying(Applying_);
  StatusPane_Err->clear();
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  TYDNEdit* e = Pending_;
  if (e == NEd_zMin || e == NEd_zMax) {
    TRange r = rec.Range;
    // Starts from the present range and replaces it only with what the edits yield. If they cannot
    // be read, the graph keeps its range.
    if (!ReadRangeEdits(rec.ScaleType, rec.ShiftRange, false, e, NEd_zMin, NEd_zMax, r)) return;
    G_.SetValueRange(r);
    // Read again, so that the step controls show the record as the graph holds it after the new
    // range, not the copy taken before.
    G_.GetValueRangeRec(rec);
    TFlagScope updating(Updating_);
    loadStepControls();
    SetupRangeStepEdit(rec, NEd_ZStep, Combo_zStepLog);
    // Left out after a spin step, so the spin buttons are not set up anew while the user is
    // stepping with them.
    if (!PendingSpin_) SetupRangeEditSpins(rec, NEd_zMin, NEd_zMax, nullptr);
  } else if (e == NEd_ZStep) {
    double v = 0.0;
    if (!NEd_ZStep->TryGetValue(v, true)) return;
    SetAxisStepValue(rec.ScaleType, rec.Step, v);
    G_.SetStepRec(rec.Step);
    G_.GetValueRangeRec(rec);
    TFlagScope updating(Updating_);
    // A new step changes the record the spin buttons of Min and Max are set up from, so they
    // follow it.
    SetupRangeEditSpins(rec, NEd_zMin, NEd_zMax, nullptr);
  } else {
    return;
  }
  afterChange(7, false);
}

// Kind is 0 for Full, 1 for Min, 2 for Max and -1 for Fixed, as connected in the constructor. The
// steps are those of afterChange with refilled edits, except that the change is reported with code
// 8 instead of 7.
void TForm_BallonRange::rangeButton(int32_t Kind) {
  if (Updating_) return;
  StatusPane_Err->clear();
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  G_.ApplyAutoRange(ValueRangeButtonMode(rec.ScaleType, rec.BodeType, 0, rec.ShiftRange, Kind));
  G_.Refresh(0);
  G_.DoRangeChanged(8);
  loadEdits();
  if (Check_LockSibling_ZAxis->isChecked()) G_.DoRangeToSiblings(7);
  updateTexts();
}

void TForm_BallonRange::roundingChanged() {
  if (Updating_) return;
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  // The combo index is stored as the mode itself, so the order of the entries has to match the
  // arm_ values.
  rec.Step.RoundingMode = Combo_zRoundingMode->currentIndex();
  G_.SetStepRec(rec.Step);
  {
    // The new mode decides whether the step can be edited. The scope ends before afterChange,
    // which guards its own loading.
    TFlagScope updating(Updating_);
    loadStepControls();
  }
  afterChange(7, true);
}

void TForm_BallonRange::stepKindChanged() {
  // An index below 0 means nothing is selected; currentData would then convert to 0 and be stored
  // as a real choice.
  if (Updating_ || Combo_zStepLog->currentIndex() < 0) return;
  TAxisRangeRec rec;
  G_.GetValueRangeRec(rec);
  SetAxisStepKind(rec.ScaleType, Combo_zStepLog->currentData().toInt(), rec.Step);
  G_.SetStepRec(rec.Step);
  afterChange(7, false);
}

void TForm_BallonRange::bodeTypeChanged() {
  if (Updating_) return;
  {
    // Refilling the axis type combo and setting the shift box and rounding mode all emit signals.
    // With the flag up they only show the graph's new state and do not write to it.
    TFlagScope updating(Updating_);
    G_.SetDisplayType(GetSelectedBodeType(Combo_zBodeType));
    // The balloon's scale types are all linear: the positive twin of a linear type is itself.
    if (IsAmplBodeType(G_.GetDisplayType())) G_.SetScaleType(PositiveLogScaleType(G_.GetScaleType()));
    FillAxisTypeCombo(kBallonScaleTypes, Combo_zAxisType);
    SelectAxisTypeInCombo(G_.GetScaleType(), Combo_zAxisType);
    TAxisRangeRec rec;
    G_.GetValueRangeRec(rec);
    Check_zShift->setChecked(rec.ShiftRange);
    Combo_zRoundingMode->setCurrentIndex(std::clamp(rec.Step.RoundingMode, 0, Combo_zRoundingMode->count() - 1));
    loadStepControls();
  }
  afterChange(7, true);
}

void TForm_BallonRange::axisTypeChanged() {
  if (Updating_) return;
  // Written first, because loadStepControls picks the step control by the scale type it reads back
  // from the graph.
  G_.SetScaleType(GetSelectedAxisType(Combo_zAxisType));
  {
    TFlagScope updating(Updating_);
    loadStepControls();
  }
  afterChange(7, true);
}

}  // namespace kelo
