/*
 * Edits range, axis type, step and grid coupling of the graph's three axes and applies each change
 * at once. Typed values take a delayed path: editChanged notes the edit in Pending_ and starts
 * Timer_Edit, and the timeout, Return or loss of focus leads through ApplyPendingEdit to applyX,
 * applyY or applyZ. Buttons, combos and boxes act directly. Handlers write to the graph, reread
 * its range record, refresh, report a code and, where the axis's box is ticked, pass the range to
 * the siblings. Updating_ keeps the dialog's own loading from being taken for user input.
 */
#include "graph_contour/dialogs/contour_range_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/range_controls.h"
#include "graph/dialogs/range_dialog_parts.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/tick_labels.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/dialogs/contour_layout_dialog.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

constexpr const char* SizingQuestion =
    "An isometric grid works best together with \"Sizing=To Window\" as can be set in the Layout-Dialog. \r\n"
    "Do you want to switch to Window-Sizing?";
constexpr const char* PeriodicRefused = "Periodic only possible for linear axis-type";

// Day 0 of the day numbers used for date axes: 2.0 is 1 January 1900 at midnight.
const QDate kDayZero(1899, 12, 30);

void setDateTime(QDateEdit* D, QTimeEdit* T, double Days) {
  // Both edits are set without signals, so loading them does not count as an edit.
  const QSignalBlocker bd(D), bt(T);
  // A value that is not finite or lies beyond ten million days leaves both edits unchanged.
  if (!std::isfinite(Days) || std::fabs(Days) > 1e7) return;
  // Rounding down keeps the time part positive for days before day 0: -0.25 splits into day -1 and
  // 0.75, which is 18:00 on 29 December 1899.
  const double whole = std::floor(Days);
  D->setDate(kDayZero.addDays(qint64(whole)));
  T->setTime(QTime(0, 0).addMSecs(int(std::lround((Days - whole) * 86400000.0)) % 86400000));
}

}  // namespace

// Returns the question by reference, so a caller can replace it. The answer is 0 for yes, 1 for no
// and 2 for anything else, cancel included.
std::function<int32_t(QWidget*, const std::string&)>& ContourRangeSizingQuestion() {
  static std::function<int32_t(QWidget*, const std::string&)> ask = [](QWidget* Parent, const std::string& Text) {
    const auto r = QMessageBox::question(Parent, "Contour range", Q(Text),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return r == QMessageBox::Yes ? 0 : r == QMessageBox::No ? 1 : 2;
  };
  return ask;
}

// The error display can be replaced in the same way, by assigning to the returned reference.
std::function<void(const std::string&)>& ContourRangeError() {
  static std::function<void(const std::string&)> show = [](const std::string& Text) { ShowErrorMessage(Text); };
  return show;
}

// Holds the sibling ticks by axis, 0 for x, 1 for y and 2 for the value axis. One set serves all
// graphs, and a new dialog starts from it.
std::array<bool, 3>& ContourRangeSiblingStates() {
  static std::array<bool, 3> states{false, false, false};
  return states;
}

void InstallContourRangeDialog() {
  ContourGraphDialogs().Range = [](TQGraph_Contour& Graph, int32_t Page) {
    TForm_ContourRange dialog(Graph, Page);
    PlaceFormNextToControl(&Graph, &dialog, 3);
    RunModal(dialog);
  };
}

// Sets Updating_ for a block and puts back the earlier value instead of clearing it, so scopes can
// nest. When applyX calls loadSomething of this kind inside its own scope, the inner end leaves
// the flag as the outer one had it.
struct TForm_ContourRange::UpdatingScope {
  TForm_ContourRange& F;
  bool Saved;
  explicit UpdatingScope(TForm_ContourRange& Form) : F(Form), Saved(Form.Updating_) { F.Updating_ = true; }
  ~UpdatingScope() { F.Updating_ = Saved; }
};

// ---------------------------------------------------------------- building

TForm_ContourRange::TForm_ContourRange(TQGraph_Contour& Graph, int32_t Page)
    : TForm_HelpBase(&Graph, Qt::Tool), G_(Graph) {
  setWindowTitle("Contour range");
  SetHelpContext(1460);
  Timer_Edit = new QTimer(this);
  // A single shot, so each start leads to at most one application of the pending value.
  Timer_Edit->setSingleShot(true);
  connect(Timer_Edit, &QTimer::timeout, this, [this] {
    if (!Updating_) ApplyPendingEdit();
  });

  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  // The pages are added in axis order, so a tab's index equals its axis number; siblingsClicked
  // relies on this.
  buildAxisPage(X, 0, "x-axis");
  buildAxisPage(Y, 1, "y-axis");
  buildAxisPage(Z, 2, "z-axis");

  const TRangeDialogBar bar = AddRangeDialogBar(*this, *main);
  StatusPane_Err = bar.Err;
  Button_Layout = bar.Layout;
  // The value page has no Lig edit, so the list holds none for Z.
  for (TYDNEdit* e : {X.Min, X.Max, X.Lig, X.Step, Y.Min, Y.Max, Y.Lig, Y.Step, NEd_Iso, Z.Min, Z.Max, Z.Step,
                      NEd_RenderLevel})
    e->SetAA_ErrMsgPanel(StatusPane_Err);

  StatusPane_Err->clear();
  // The layout form is created along with this dialog and owned by it, and stays hidden until the
  // button asks for it.
  Layout_ = new TForm_ContourLayout(this, Page, G_, true);
  connect(Button_Layout, &QPushButton::clicked, this, [this] {
    const int32_t tab = PageControl->currentIndex();
    // Tab indexes become page codes here, where the value axis is 4 and not 2.
    Layout_->ShowOnPage(tab == tab_Y ? 1 : tab == tab_Z ? 4 : 0);
  });

  // The x page.
  const std::array<bool, 3>& remembered = ContourRangeSiblingStates();
  TAxisRangeRec rx, ry, rz;
  rangeRec(0, rx);
  rangeRec(1, ry);
  rangeRec(2, rz);
  for (int32_t a = 0; a < 3; ++a) {
    TAxisPage& p = page(a);
    p.Siblings->setVisible(G_.HasRangeToSiblings());
    // The boxes start from the ticks remembered across dialogs. Their handler listens to clicked,
    // so this sends nothing to the siblings.
    p.Siblings->setChecked(remembered[size_t(a)]);
  }
  X.Shift->setChecked(rx.ShiftRange);
  FillAxisTypeCombo(SmallSetOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), X.AxisType);
  SelectAxisTypeInCombo(rx.ScaleType, X.AxisType);
  SetRoundingCombo(X.Rounding, rx.Step.RoundingMode);
  // Step controls are arranged for the scale type first, then filled by loadEdits.
  loadStepControls(0, rx);
  loadEdits(0);

  // The y page.
  Y.Shift->setChecked(ry.ShiftRange);
  Check_Periodic->setVisible(G_.CanBePeriodic());
  Check_Periodic->setChecked(G_.GetYPeriodic());
  // Periodic can be chosen on a linear axis alone, matching the refusal in periodicClicked.
  Check_Periodic->setEnabled(ry.ScaleType == st_Linear);
  FillAxisTypeCombo(SmallSetOf({0, 1, 2, 3, 4, 5, 8, 9, 10, 12}), Y.AxisType);
  SelectAxisTypeInCombo(ry.ScaleType, Y.AxisType);
  Y.AxisType->setVisible(!G_.IsYAxisTypeFixed());
  Y.AxisTypeLabel->setVisible(!G_.IsYAxisTypeFixed());
  SetRoundingCombo(Y.Rounding, ry.Step.RoundingMode);
  loadStepControls(1, ry);
  // The coupling mode decides which y controls are shown and enabled, so it is loaded along with
  // them.
  loadIsoControls();
  loadEdits(1);

  // The value page.
  Z.Shift->setChecked(rz.ShiftRange);
  FillSingleBodeTypeCombo(Combo_BodeType, true);
  SelectSingleBodeTypeInCombo(rz.BodeType, Combo_BodeType, true);
  FillAxisTypeCombo(SmallSetOf({0, 10, 11}), Z.AxisType);
  SelectAxisTypeInCombo(rz.ScaleType, Z.AxisType);
  SetRoundingCombo(Z.Rounding, rz.Step.RoundingMode);
  loadRenderLevel();
  loadStepControls(2, rz);
  loadEdits(2);
  updateTexts();

  if (Page == 0) {
    PageControl->setCurrentIndex(tab_X);
    X.Min->setFocus();
  } else if (Page == 1) {
    PageControl->setCurrentIndex(tab_Y);
    Y.Min->setFocus();
  } else {
    // Codes other than 0 and 1 open the value page, but just 4 puts the focus into its Min edit.
    PageControl->setCurrentIndex(tab_Z);
    if (Page == 4) Z.Min->setFocus();
  }
}

// Closing the handlers and stopping the delay first keeps events that arrive during destruction
// from applying a value.
TForm_ContourRange::~TForm_ContourRange() {
  Updating_ = true;
  Timer_Edit->stop();
}

// Lays out one axis page from top to bottom with a running row number and connects its controls.
// The axes share this code; the value page adds the Bode type, render level and Fixed button, and
// the y page adds dates, Periodic and the iso-grid.
void TForm_ContourRange::buildAxisPage(TAxisPage& P, int32_t Axis, const char* Title) {
  P.Tab = new QWidget(PageControl);
  auto* g = new QGridLayout(P.Tab);
  int row = 0;
  // Takes row by reference and advances it, so calls can be mixed with rows placed by hand.
  auto edit = [&](const char* Caption) {
    auto* label = new QLabel(Caption, P.Tab);
    auto* e = new TYDNEdit(P.Tab);
    e->SetAA_CaptionLabel(label);
    g->addWidget(label, row, 0);
    g->addWidget(e, row, 1);
    ++row;
    return e;
  };
  if (Axis == 2) {
    g->addWidget(new QLabel("Bode type", P.Tab), row, 0);
    Combo_BodeType = new QComboBox(P.Tab);
    g->addWidget(Combo_BodeType, row++, 1);
  }
  P.Min = edit("Min");
  P.Max = edit("Max");
  if (Axis == 1) {
    // Date axes show date and time edits in place of the number edits.
    Date_YMin = new QDateEdit(P.Tab);
    Date_YMax = new QDateEdit(P.Tab);
    Time_YMin = new QTimeEdit(P.Tab);
    Time_YMax = new QTimeEdit(P.Tab);
    for (QDateEdit* d : {Date_YMin, Date_YMax}) d->setDisplayFormat("yyyy-MM-dd");
    for (QTimeEdit* t : {Time_YMin, Time_YMax}) t->setDisplayFormat("HH:mm:ss");
    // Rows 0 and 1 are the cells of Min and Max, which come first on the y page. Both sets share
    // them, and loadStepControls shows one at a time.
    g->addWidget(Date_YMin, 0, 1);
    g->addWidget(Date_YMax, 1, 1);
    g->addWidget(Time_YMin, 0, 2);
    g->addWidget(Time_YMax, 1, 2);
  }
  P.Units = new QLabel(P.Tab);
  P.Min->SetAA_UnitLabel(P.Units);
  g->addWidget(new QLabel("Units:", P.Tab), row, 0);
  g->addWidget(P.Units, row++, 1);
  P.Shift = new QCheckBox("Shift range", P.Tab);
  g->addWidget(P.Shift, row++, 1);
  // The value page creates no Lig edit, which is why later code tests P.Lig before using it.
  if (Axis != 2) {
    P.Lig = edit("Lig center");
    P.LigLabel = P.Lig->AA_CaptionLabel();
  }
  P.AxisTypeLabel = new QLabel("Axis type", P.Tab);
  g->addWidget(P.AxisTypeLabel, row, 0);
  P.AxisType = new QComboBox(P.Tab);
  g->addWidget(P.AxisType, row++, 1);
  if (Axis == 1) {
    Check_Periodic = new QCheckBox("&Periodic", P.Tab);
    g->addWidget(Check_Periodic, row++, 1);
    g->addWidget(new QLabel("Iso-grid", P.Tab), row, 0);
    Combo_IsoGrid = new QComboBox(P.Tab);
    g->addWidget(Combo_IsoGrid, row++, 1);
    Label_IsoXRange = new QLabel("x-", P.Tab);
    g->addWidget(Label_IsoXRange, row++, 1);
    NEd_Iso = edit("Iso-parameter");
    Label_IsoCaption = NEd_Iso->AA_CaptionLabel();
    NEd_Iso->SetAA_HeaderLabel(Label_IsoXRange);
    auto* polar = new QHBoxLayout();
    Button_YFull360 = new QPushButton("&Full", P.Tab);
    Button_YFull360->setToolTip("y-axis 360 degree");
    Button_YHalf180 = new QPushButton("&Half", P.Tab);
    Button_YHalf180->setToolTip("y-axis 180 degree");
    polar->addWidget(Button_YFull360);
    polar->addWidget(Button_YHalf180);
    g->addLayout(polar, row++, 1);
  }
  if (Axis == 2) {
    g->addWidget(new QLabel("Render level", P.Tab), row, 0);
    Combo_RenderLevel = new QComboBox(P.Tab);
    Combo_RenderLevel->addItems({"Show all levels", "Below value", "Below difference to max"});
    g->addWidget(Combo_RenderLevel, row++, 1);
    NEd_RenderLevel = new TYDNEdit(P.Tab);
    g->addWidget(NEd_RenderLevel, row++, 1);
  }
  P.RangeInfo = new QLabel("Range infos", P.Tab);
  g->addWidget(P.RangeInfo, row++, 0, 1, 2);
  P.Siblings = new QCheckBox("Assign to siblings as well", P.Tab);
  g->addWidget(P.Siblings, row++, 0, 1, 2);

  auto* box = new QGroupBox("Maximizing", P.Tab);
  auto* b = new QGridLayout(box);
  P.Full = new QPushButton("&Full", box);
  P.MinButton = new QPushButton("&Min", box);
  P.MaxButton = new QPushButton("Ma&x", box);
  b->addWidget(P.Full, 0, 0);
  if (Axis == 2) {
    P.Fixed = new QPushButton("F&ixed", box);
    b->addWidget(P.Fixed, 0, 1);
  }
  b->addWidget(P.MinButton, 1, 0);
  b->addWidget(P.MaxButton, 1, 1);
  const TRangeStepControls steps = AddRangeStepControls(*box, *b);
  P.Rounding = steps.Rounding;
  P.StepLabel = steps.StepLabel;
  P.Step = steps.Step;
  P.StepLog = steps.StepLog;
  P.GridError = steps.GridError;
  // Placed beside the rows in column 4, so the row number does not advance.
  g->addWidget(box, 0, 4, 8, 1);
  P.Undo = new QPushButton("Undo", P.Tab);
  g->addWidget(P.Undo, row++, 1);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(3, 12);
  g->setRowStretch(row, 1);
  PageControl->addTab(P.Tab, Title);

  const int32_t code = Axis == 0 ? 0 : Axis == 1 ? 1 : 5;
  // Skips the Lig edit that the value page does not have.
  for (TYDNEdit* e : {P.Min, P.Max, P.Lig, P.Step})
    if (e) connectEdit(e, code);
  // Button codes for rangeButton are 0 for Full, 1 for Min and 2 for Max; Fixed passes -1 and
  // exists on the value page alone.
  connect(P.Full, &QPushButton::clicked, this, [this, Axis] { rangeButton(Axis, 0); });
  connect(P.MinButton, &QPushButton::clicked, this, [this, Axis] { rangeButton(Axis, 1); });
  connect(P.MaxButton, &QPushButton::clicked, this, [this, Axis] { rangeButton(Axis, 2); });
  if (P.Fixed) connect(P.Fixed, &QPushButton::clicked, this, [this] { rangeButton(2, -1); });
  connect(P.Undo, &QPushButton::clicked, this, [this, Axis] { undo(Axis); });
  connect(P.AxisType, &QComboBox::currentIndexChanged, this, [this, Axis] { axisTypeChanged(Axis); });
  connect(P.Rounding, &QComboBox::currentIndexChanged, this, [this, Axis] { roundingChanged(Axis); });
  connect(P.StepLog, &QComboBox::currentIndexChanged, this, [this, Axis] { stepKindChanged(Axis); });
  // Clicked and not toggled, so setting the tick in code does not reach the siblings.
  connect(P.Siblings, &QCheckBox::clicked, this, [this, Axis] { siblingsClicked(Axis); });
  const int32_t axisIndex = Axis == 0 ? ai_X : Axis == 1 ? ai_Y : ai_Value;
  connect(P.Shift, &QCheckBox::toggled, this, [this, axisIndex](bool On) {
    if (!Updating_) G_.SetShiftRange(axisIndex, On);
  });
  if (Axis == 1) {
    connectEdit(NEd_Iso, 1);
    connect(Combo_IsoGrid, &QComboBox::currentIndexChanged, this, [this] { isoModeChanged(); });
    connect(Check_Periodic, &QCheckBox::clicked, this, [this] { periodicClicked(); });
    connect(Button_YFull360, &QPushButton::clicked, this, [this] { polarRange(0); });
    connect(Button_YHalf180, &QPushButton::clicked, this, [this] { polarRange(1); });
    const auto dateChanged = [this] {
      if (Updating_) return;
      // An empty Pending_ is how applyY recognises a change that came from the date or time edits.
      Pending_ = nullptr;
      applyY();
    };
    // These edits report when editing is finished and therefore need no delay.
    for (QDateEdit* d : {Date_YMin, Date_YMax}) connect(d, &QDateEdit::editingFinished, this, dateChanged);
    for (QTimeEdit* t : {Time_YMin, Time_YMax}) connect(t, &QTimeEdit::editingFinished, this, dateChanged);
  }
  if (Axis == 2) {
    connectEdit(NEd_RenderLevel, 5);
    connect(Combo_BodeType, &QComboBox::currentIndexChanged, this, [this] { bodeTypeChanged(); });
    connect(Combo_RenderLevel, &QComboBox::currentIndexChanged, this, [this] { renderModeChanged(); });
  }
}

// ---------------------------------------------------------------- edits and the delay

void TForm_ContourRange::connectEdit(TYDNEdit* Edit, int32_t PageCode) {
  // Gives an edit its three ways to be applied: after the delay, on Return, and, through the event
  // filter, on loss of focus.
  Edit->AA_OnChangeEx = [this, PageCode](TYDNEdit* Sender, bool Spin) { editChanged(Sender, PageCode, Spin); };
  Edit->AA_OnReturnPressed = [this](TYDCustomEdit* Sender) {
    if (Updating_) return;
    Timer_Edit->stop();
    Pending_ = static_cast<TYDNEdit*>(Sender);
    // Return is not a spin step, so the spin increments are worked out again for the new range.
    PendingSpin_ = false;
    ApplyPendingEdit();
  };
  Edit->installEventFilter(this);
}

void TForm_ContourRange::editChanged(TYDNEdit* Edit, int32_t PageCode, bool Spin) {
  // Only the edit the user works in counts; the dialog's own loading does not.
  if (Updating_ || !Edit->hasFocus()) return;
  Pending_ = Edit;
  PendingPage_ = PageCode;
  PendingSpin_ = Spin;
  // Starting a running timer restarts it, so several quick keystrokes lead to one application
  // after the last of them.
  Timer_Edit->start(PendingInterval());
}

bool TForm_ContourRange::eventFilter(QObject* Watched, QEvent* E) {
  // An active timer means that the last change has not been applied yet. The event itself is
  // passed on to the base class.
  if (E->type() == QEvent::FocusOut && Watched == Pending_.data() && Timer_Edit->isActive()) ApplyPendingEdit();
  return TForm_HelpBase::eventFilter(Watched, E);
}

void TForm_ContourRange::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  // Puts the hidden layout form at the right edge of this dialog; once it is visible, its position
  // is left alone.
  if (Layout_ && !Layout_->isVisible()) Layout_->move(mapToGlobal(QPoint(width(), 0)));
  Timer_Edit->stop();
  // From here on the handlers respond to the user. The timer is stopped first, so nothing left
  // from loading is applied.
  Updating_ = false;
}

// Chooses the apply method by comparing widgets. Pending_ keeps its value afterwards, because the
// apply methods read it to choose their branch.
void TForm_ContourRange::ApplyPendingEdit() {
  Timer_Edit->stop();
  if (!Pending_ || Updating_) return;
  TYDNEdit* e = Pending_;
  if (e == X.Min || e == X.Max || e == X.Lig || e == X.Step) applyX();
  else if (e == Y.Min || e == Y.Max || e == Y.Lig || e == Y.Step || e == NEd_Iso) applyY();
  else if (e == Z.Min || e == Z.Max || e == Z.Step || e == NEd_RenderLevel) applyZ();
}

// ---------------------------------------------------------------- loading

void TForm_ContourRange::rangeRec(int32_t Axis, TAxisRangeRec& Rec) const {
  // Axis numbers are 0 for x and 1 for y; another number reads the value axis.
  if (Axis == 0) G_.GetXRangeRec(Rec);
  else if (Axis == 1) G_.GetYRangeRec(Rec);
  else G_.GetValueRangeRec(Rec);
}

// Shows the controls that suit the scale type in Rec: the Lig center for st_ArSinh, and on the y
// page either number edits or date and time edits. Call it with a newly read record after a change
// of type or rounding mode.
void TForm_ContourRange::loadStepControls(int32_t Axis, const TAxisRangeRec& Rec) {
  TAxisPage& p = page(Axis);
  SetupRangeStepControls(Rec.ScaleType, p.StepLabel, p.StepLog);
  ShowStepPair(p.Step, p.StepLog, Rec.ScaleType, Rec.Step.RoundingMode);
  if (p.Lig) {
    const bool lig = Rec.ScaleType == st_ArSinh;
    p.Lig->setVisible(lig);
    p.LigLabel->setVisible(lig);
  }
  if (Axis == 1) {
    const bool date = Rec.ScaleType == st_Date;
    p.Min->setVisible(!date);
    p.Max->setVisible(!date);
    for (QWidget* w : std::initializer_list<QWidget*>{Date_YMin, Date_YMax, Time_YMin, Time_YMax}) w->setVisible(date);
  }
  if (Axis == 2) p.Fixed->setText(Q(FullRangeButtonCaption(Rec.ScaleType, Rec.BodeType)));
}

// Fills the edits of one axis from a record read here, so the graph's present state wins over what
// was typed. The caller need not set Updating_.
void TForm_ContourRange::loadEdits(int32_t Axis) {
  UpdatingScope updating(*this);
  TAxisPage& p = page(Axis);
  TAxisRangeRec rec;
  rangeRec(Axis, rec);
  // On the value page the render level edit takes the place that Lig has on the other two, here
  // and in the spin setup below.
  if (Axis == 2) {
    SetEditsUnits(rec.UnitType, {p.Min, p.Max, NEd_RenderLevel, p.Step});
  } else {
    SetEditsUnits(rec.UnitType, {p.Min, p.Max, p.Lig, p.Step});
  }
  SetupRangeEdits(rec, p.Min, p.Max);
  if (p.Lig) {
    p.Lig->SetLimits(-1e15, 1e15);
    p.Lig->SetValue(rec.LigCenter);
  }
  SetupRangeEditSpins(rec, p.Min, p.Max, Axis == 2 ? NEd_RenderLevel : p.Lig);
  SetupRangeStepEdit(rec, p.Step, p.StepLog);
  if (Axis == 1) {
    // The date edits are filled for a date scale alone, the case in which loadStepControls shows
    // them.
    if (rec.ScaleType == st_Date) {
      setDateTime(Date_YMin, Time_YMin, rec.Range.Min);
      setDateTime(Date_YMax, Time_YMax, rec.Range.Max);
    }
    SetupIsoRatioSpin(rec, NEd_Iso);
    SetupIsoRatioEdit(rec, NEd_Iso);
    SetIsoRatioCaption(ai_Y, rec.XScaleType, rec.ScaleType, Label_IsoCaption);
  }
  if (Axis == 2) {
    const TContourRenderLevelRec r = G_.GetRenderLevel();
    // Carries the same kind and value pair over into the record type that the shared edit code
    // expects.
    SetupLevelEdit(rec, TRenderLevelRec{r.Kind, r.Value}, NEd_RenderLevel);
  }
}

void TForm_ContourRange::loadIsoControls() {
  UpdatingScope updating(*this);
  TAxisRangeRec rec;
  rangeRec(1, rec);
  const int32_t mode = G_.GetYIsoSettings().AnchorMode;
  {
    // Refilling the combo changes its index, so its signal is held back until the stored mode is
    // set.
    const QSignalBlocker block(Combo_IsoGrid);
    FillRangeAnchorCombo(rec.ScaleType, Combo_IsoGrid);
    // A mode outside 0 to 3 is shown as the first entry.
    Combo_IsoGrid->setCurrentIndex(mode >= 0 && mode <= 3 ? mode : 0);
  }
  // Remembered so that isoModeChanged can return to it when the user cancels.
  IsoModeShown_ = Combo_IsoGrid->currentIndex();
  const bool off = IsoModeShown_ == iam_Off;
  // Shift and Full are available just while the y axis is not coupled to x.
  Y.Shift->setEnabled(off);
  NEd_Iso->setVisible(!off);
  NEd_Iso->setEnabled(!off);
  Label_IsoCaption->setVisible(!off);
  Label_IsoXRange->setVisible(!off);
  // The angle buttons need an angular y axis that is neither coupled nor a date axis.
  const bool polar = off && rec.ScaleType != st_Date && G_.IsYAngular();
  Button_YFull360->setVisible(polar);
  Button_YHalf180->setVisible(polar);
  Y.Full->setEnabled(off);
}

void TForm_ContourRange::loadRenderLevel() {
  UpdatingScope updating(*this);
  const TContourRenderLevelRec r = G_.GetRenderLevel();
  {
    const QSignalBlocker block(Combo_RenderLevel);
    // A kind outside 0 to 2 is shown as the first entry.
    Combo_RenderLevel->setCurrentIndex(r.Kind >= 0 && r.Kind <= 2 ? r.Kind : 0);
  }
  NEd_RenderLevel->setVisible(Combo_RenderLevel->currentIndex() != rl_ShowAll);
}

// Rereads all three axes, because a change on x can also move a coupled y axis.
void TForm_ContourRange::updateTexts() {
  TAxisRangeRec x, y, z;
  rangeRec(0, x);
  rangeRec(1, y);
  rangeRec(2, z);
  X.RangeInfo->setText(Q(FormatRangeSpanTextOpt(x, true)));
  Label_IsoXRange->setText(Q("x-" + FormatRangeSpanTextOpt(x, false)));
  Y.RangeInfo->setText(Q(FormatRangeSpanText(y)));
  Z.RangeInfo->setText(Q(FormatRangeSpanText(z)));
  X.GridError->setText(Q(GetGridErrorText(x.GridError)));
  Y.GridError->setText(Q(GetGridErrorText(y.GridError)));
  Z.GridError->setText(Q(GetGridErrorText(z.GridError)));
}

// ---------------------------------------------------------------- applying

void TForm_ContourRange::refreshAndReport(int32_t Code) {
  // The graph is redrawn before the change is reported. This dialog uses code 1 for x, 3 for y,
  // and 7 or 8 for the value axis.
  G_.Refresh(0);
  if (Code != 0) G_.DoRangeChanged(Code);
}

void TForm_ContourRange::siblings(int32_t Axis, int32_t Code) {
  // The tick is read at the time of the change, so clearing it stops further passing on.
  if (page(Axis).Siblings->isChecked()) G_.DoRangeToSiblings(Code);
}

// Applies the x edit held in Pending_. Input that cannot be read ends the method before the graph
// is touched, leaving the status pane to the edit.
void TForm_ContourRange::applyX() {
  if (Updating_) return;
  UpdatingScope updating(*this);
  StatusPane_Err->clear();
  TAxisRangeRec x;
  rangeRec(0, x);
  TYDNEdit* e = Pending_;
  if (e == X.Min || e == X.Max) {
    TRange r = x.Range;
    if (!ReadRangeEdits(x.ScaleType, x.ShiftRange, false, e, X.Min, X.Max, r)) return;
    G_.SetXRange(r);
    // Read again, because the step shown next belongs to the range the graph now has and not to
    // the typed one.
    rangeRec(0, x);
    SetupRangeStepEdit(x, X.Step, X.StepLog);
    // While the user spins, the increments stay as they are, so repeated steps keep the same size.
    if (!PendingSpin_) SetupRangeEditSpins(x, X.Min, X.Max, X.Lig);
    refreshAndReport(1);
    siblings(0, 1);
    // A coupled y range depends on x, so its edits are loaded anew after an x change.
    if (G_.GetYIsoSettings().AnchorMode != iam_Off) {
      Updating_ = false;
      loadEdits(1);
      Updating_ = true;
    }
    Y.Full->setEnabled(G_.GetYIsoSettings().AnchorMode == iam_Off);
  } else if (e == X.Lig) {
    double v = 0.0;
    if (!X.Lig->TryGetValue(v, false)) return;
    G_.SetXLigCenter(v);
    refreshAndReport(1);
    siblings(0, 1);
  } else if (e == X.Step) {
    double v = 0.0;
    if (!X.Step->TryGetValue(v, false)) return;
    // The number goes into the step record in the way the scale type needs, and the whole record
    // goes back, which keeps its rounding mode.
    SetAxisStepValue(x.ScaleType, x.Step, v);
    G_.SetXStep(x.Step);
    SetupRangeEditSpins(x, X.Min, X.Max, X.Lig);
    refreshAndReport(1);
    siblings(0, 1);
  }
  updateTexts();
}

// Works like applyX, with two more cases: a date change, marked by an empty Pending_, and the
// iso-parameter of a coupled axis.
void TForm_ContourRange::applyY() {
  if (Updating_) return;
  UpdatingScope updating(*this);
  StatusPane_Err->clear();
  TAxisRangeRec y;
  rangeRec(1, y);
  const bool anchored = G_.GetYIsoSettings().AnchorMode != iam_Off;
  TYDNEdit* e = Pending_;
  if (e == nullptr && y.ScaleType == st_Date) {
    TRange r = y.Range;
    // A coupled axis is read in shift mode even when its Shift box is not ticked.
    const bool shift = y.ShiftRange || anchored;
    QWidget* focus = focusWidget();
    bool ok = true;
    // The focused widget tells which pair was edited. With the focus on neither time edit the
    // dates are read, and the cast gives null if it is on no date edit.
    if (focus == Time_YMin || focus == Time_YMax)
      ok = ReadTimeRangeEdits(shift, qobject_cast<QTimeEdit*>(focus), Time_YMin, Time_YMax, StatusPane_Err, r);
    else
      ok = ReadDateRangeEdits(shift, qobject_cast<QDateEdit*>(focus), Date_YMin, Date_YMax, StatusPane_Err, r);
    if (!ok) return;
    G_.SetYRange(r);
    refreshAndReport(3);
    siblings(1, 3);
  } else if (e == Y.Min || e == Y.Max) {
    TRange r = y.Range;
    if (!ReadRangeEdits(y.ScaleType, y.ShiftRange || anchored, false, e, Y.Min, Y.Max, r)) return;
    G_.SetYRange(r);
    rangeRec(1, y);
    SetupRangeStepEdit(y, Y.Step, Y.StepLog);
    if (!PendingSpin_) SetupRangeEditSpins(y, Y.Min, Y.Max, Y.Lig);
    refreshAndReport(3);
    siblings(1, 3);
  } else if (e == NEd_Iso) {
    // Without coupling the iso-parameter has no effect, so nothing is written.
    if (!anchored) return;
    // Works on a copy of the current settings, so the anchor mode is kept when the new ratio is
    // written.
    TAxisIsoRec iso = G_.GetYIsoSettings();
    if (!ReadIsoRatioEdit(y, NEd_Iso, false, iso)) return;
    G_.SetYIsoSettings(iso);
    rangeRec(1, y);
    SetupRangeStepEdit(y, Y.Step, Y.StepLog);
    SetupRangeEditSpins(y, Y.Min, Y.Max, Y.Lig);
    refreshAndReport(3);
    siblings(1, 3);
  } else if (e == Y.Lig) {
    double v = 0.0;
    if (!Y.Lig->TryGetValue(v, false)) return;
    G_.SetYLigCenter(v);
    refreshAndReport(3);
    siblings(1, 3);
  } else if (e == Y.Step) {
    double v = 0.0;
    if (!Y.Step->TryGetValue(v, false)) return;
    SetAxisStepValue(y.ScaleType, y.Step, v);
    G_.SetYStep(y.Step);
    SetupRangeEditSpins(y, Y.Min, Y.Max, Y.Lig);
    refreshAndReport(3);
    siblings(1, 3);
  }
  updateTexts();
}

void TForm_ContourRange::applyZ() {
  if (Updating_) return;
  UpdatingScope updating(*this);
  StatusPane_Err->clear();
  TAxisRangeRec z;
  rangeRec(2, z);
  // Kept from before the change, to measure how far the top of the range moves.
  const double maxBefore = z.Range.Max;
  TYDNEdit* e = Pending_;
  if (e == Z.Min || e == Z.Max) {
    TRange r = z.Range;
    if (!ReadRangeEdits(z.ScaleType, z.ShiftRange, false, e, Z.Min, Z.Max, r)) return;
    G_.SetZRange(r);
    rangeRec(2, z);
    SetupRangeStepEdit(z, Z.Step, Z.StepLog);
    if (!PendingSpin_) SetupRangeEditSpins(z, Z.Min, Z.Max, NEd_RenderLevel);
    // "Below value" follows the top of the range.
    const TContourRenderLevelRec level = G_.GetRenderLevel();
    TRenderLevelRec shifted{level.Kind, level.Value};
    // The difference uses the maximum read back from the graph: if the top goes from 90 to 100,
    // the level is offered a shift of 10.
    if (ShiftLevelWithRange(shifted, NEd_RenderLevel, z.Range.Max - maxBefore))
      G_.SetRenderLevel(TContourRenderLevelRec{shifted.Mode, shifted.Level});
    refreshAndReport(7);
    siblings(2, 7);
  } else if (e == Z.Step) {
    double v = 0.0;
    if (!Z.Step->TryGetValue(v, false)) return;
    SetAxisStepValue(z.ScaleType, z.Step, v);
    G_.SetZRangeSettings(z.Step);
    SetupRangeEditSpins(z, Z.Min, Z.Max, NEd_RenderLevel);
    refreshAndReport(7);
    siblings(2, 7);
  } else if (e == NEd_RenderLevel) {
    double v = 0.0;
    if (!NEd_RenderLevel->TryGetValue(v, false)) return;
    TContourRenderLevelRec level = G_.GetRenderLevel();
    if (level.Kind == rl_BelowValue) level.Value = v;
    else if (level.Kind == rl_BelowDifference) level.Value = std::fabs(v);
    G_.SetRenderLevel(level);
    refreshAndReport(7);
    siblings(2, 7);
  }
  updateTexts();
}

// Lets the graph find a range by the mode belonging to the button, then loads the edits from the
// result. The Shift tick is part of the choice of mode.
void TForm_ContourRange::rangeButton(int32_t Axis, int32_t Button) {
  if (Updating_) return;
  StatusPane_Err->clear();
  TAxisRangeRec rec;
  rangeRec(Axis, rec);
  if (Axis == 0) {
    G_.ApplyAutoXRange(XRangeButtonMode(rec.ShiftRange, Button));
    loadEdits(0);
    refreshAndReport(1);
    siblings(0, 1);
    // A coupled y axis has followed x, so its edits are reloaded too.
    if (G_.GetYIsoSettings().AnchorMode != iam_Off) loadEdits(1);
  } else if (Axis == 1) {
    const int32_t anchor = G_.GetYIsoSettings().AnchorMode;
    // Full skips the mode lookup; Min and Max depend on scale type, coupling and Shift.
    G_.ApplyAutoYRange(Button == 0 ? rm_Full : ValueRangeButtonMode(rec.ScaleType, 0, anchor, rec.ShiftRange, Button));
    refreshAndReport(3);
    loadEdits(1);
    siblings(1, 3);
  } else {
    int32_t mode = rm_Full;
    // With Shift ticked, Min and Max use the shifting modes in place of the plain ones.
    if (Button == 1) mode = rec.ShiftRange ? rm_MinShift : rm_Min;
    else if (Button == 2) mode = rec.ShiftRange ? rm_MaxShift : rm_Max;
    else if (Button == -1) mode = DefaultFullRangeMode(rec.ScaleType, rec.BodeType);
    G_.AutoZRangeMode(mode);
    // The automatic modes are reported as 8, while the siblings receive the usual 7.
    refreshAndReport(8);
    loadEdits(2);
    siblings(2, 7);
  }
  updateTexts();
}

// The graph keeps the earlier ranges and the dialog none, so the edits have to be loaded from the
// graph after the call.
void TForm_ContourRange::undo(int32_t Axis) {
  if (Updating_) return;
  if (Axis == 0) {
    G_.UndoXRange();
    loadEdits(0);
    refreshAndReport(1);
    siblings(0, 1);
  } else if (Axis == 1) {
    G_.UndoYRange();
    loadEdits(1);
    refreshAndReport(3);
    siblings(1, 3);
  } else {
    G_.UndoZRange();
    refreshAndReport(7);
    loadEdits(2);
    siblings(2, 7);
  }
  updateTexts();
}

// Sets the new scale type, then rearranges the step controls before loading values, because
// visibility and captions depend on the type.
void TForm_ContourRange::axisTypeChanged(int32_t Axis) {
  if (Updating_) return;
  TAxisPage& p = page(Axis);
  const int32_t type = GetSelectedAxisType(p.AxisType);
  TAxisRangeRec rec;
  if (Axis == 0) {
    G_.SetXScaleType(type);
    rangeRec(0, rec);
    loadStepControls(0, rec);
    refreshAndReport(1);
    loadEdits(0);
    if (G_.GetYIsoSettings().AnchorMode != iam_Off) loadEdits(1);
    siblings(0, 1);
  } else if (Axis == 1) {
    G_.SetYAxisType(type);
    rangeRec(1, rec);
    loadStepControls(1, rec);
    // The iso-grid choices are filled by scale type, so they change with it.
    loadIsoControls();
    // isHidden tells whether the box itself was hidden; isVisible would also be false whenever its
    // page is not showing.
    if (!Check_Periodic->isHidden()) {
      UpdatingScope updating(*this);
      // Periodic is read back from the graph, since the new type may not allow it.
      Check_Periodic->setChecked(G_.GetYPeriodic());
      Check_Periodic->setEnabled(type == st_Linear);
    }
    G_.Refresh(0);
    loadEdits(1);
    siblings(1, 3);
  } else {
    G_.SetZAxisType(type);
    rangeRec(2, rec);
    loadStepControls(2, rec);
    refreshAndReport(7);
    loadEdits(2);
    siblings(2, 7);
  }
  updateTexts();
}

void TForm_ContourRange::roundingChanged(int32_t Axis) {
  if (Updating_) return;
  TAxisRangeRec rec;
  rangeRec(Axis, rec);
  // The position in the combo is the rounding mode itself.
  rec.Step.RoundingMode = page(Axis).Rounding->currentIndex();
  if (Axis == 0) G_.SetXStep(rec.Step);
  else if (Axis == 1) G_.SetYStep(rec.Step);
  else G_.SetZRangeSettings(rec.Step);
  refreshAndReport(codeOf(Axis));
  // The rounding mode decides which step control is shown, so the controls are set up again from
  // the stored record.
  rangeRec(Axis, rec);
  loadStepControls(Axis, rec);
  {
    UpdatingScope updating(*this);
    SetupRangeStepEdit(rec, page(Axis).Step, page(Axis).StepLog);
  }
  siblings(Axis, codeOf(Axis));
  updateTexts();
}

void TForm_ContourRange::stepKindChanged(int32_t Axis) {
  if (Updating_) return;
  QComboBox* combo = page(Axis).StepLog;
  TAxisRangeRec rec;
  rangeRec(Axis, rec);
  // The step kind is held as item data; with nothing selected, kind 1 is used.
  const int32_t kind = combo->currentIndex() >= 0 ? combo->currentData().toInt() : 1;
  SetAxisStepKind(rec.ScaleType, kind, rec.Step);
  if (Axis == 0) G_.SetXStep(rec.Step);
  else if (Axis == 1) G_.SetYStep(rec.Step);
  else G_.SetZRangeSettings(rec.Step);
  refreshAndReport(codeOf(Axis));
  siblings(Axis, codeOf(Axis));
  updateTexts();
}

void TForm_ContourRange::isoModeChanged() {
  if (Updating_) return;
  const int32_t mode = Combo_IsoGrid->currentIndex();
  const int32_t stored = G_.GetYIsoSettings().AnchorMode;
  // The question comes up just when coupling is switched on from off and the graph has a fixed
  // aspect. Moving between two coupled modes does not ask.
  if (mode != iam_Off && stored == iam_Off && G_.HasFixedAspect()) {
    const int32_t answer = ContourRangeSizingQuestion()(this, SizingQuestion);
    if (answer == 2) {
      // Cancel puts the former mode back with signals blocked, as this handler would otherwise run
      // again. Nothing has been written to the graph yet.
      const QSignalBlocker block(Combo_IsoGrid);
      Combo_IsoGrid->setCurrentIndex(IsoModeShown_);
      return;
    }
    // No leaves the sizing as it is and still switches the coupling on.
    if (answer == 0) G_.SetSizingToWindow();
  }
  // The mode is changed in a copy of the settings, so the stored ratio is kept.
  TAxisIsoRec iso = G_.GetYIsoSettings();
  iso.AnchorMode = mode;
  G_.SetYIsoSettings(iso);
  refreshAndReport(3);
  loadIsoControls();
  loadEdits(1);
  updateTexts();
}

void TForm_ContourRange::periodicClicked() {
  if (Updating_) return;
  const bool on = Check_Periodic->isChecked();
  G_.SetYPeriodic(on);
  // The graph can refuse the setting, which shows when the value is read back. The tick is then
  // removed and nothing is reported.
  if (on && !G_.GetYPeriodic()) {
    ContourRangeError()(PeriodicRefused);
    UpdatingScope updating(*this);
    Check_Periodic->setChecked(false);
    return;
  }
  {
    UpdatingScope updating(*this);
    // The axis type is taken from the graph again, in case the periodic setting changed it.
    SelectAxisTypeInCombo(G_.GetYAxisType(), Y.AxisType);
  }
  loadEdits(1);
  refreshAndReport(3);
  siblings(1, 3);
  updateTexts();
}

void TForm_ContourRange::polarRange(int32_t Kind) {
  if (Updating_) return;
  // Kind is 0 from the 360 degree button and 1 from the 180 degree one.
  G_.SetYAngleRange(Kind);
  loadEdits(1);
  refreshAndReport(3);
  siblings(1, 3);
  updateTexts();
}

void TForm_ContourRange::bodeTypeChanged() {
  if (Updating_) return;
  {
    // Covers the writes and the reloading of the dependent controls, so their handlers stay quiet.
    // It ends before the refresh, which runs with the flag restored.
    UpdatingScope updating(*this);
    const int32_t bode = GetSelectedBodeType(Combo_BodeType);
    G_.SetZBodeType(bode);
    // For the two amplitude types the axis type is replaced by what PositiveLogScaleType gives for
    // the present one, before the combo is filled from it.
    if (bode == bt_Ampl || bode == bt_Ampl_Phase) G_.SetZAxisType(PositiveLogScaleType(G_.GetZAxisType()));
    {
      const QSignalBlocker block(Z.AxisType);
      FillAxisTypeCombo(SmallSetOf({0, 10, 11}), Z.AxisType);
      SelectAxisTypeInCombo(G_.GetZAxisType(), Z.AxisType);
    }
    TAxisRangeRec rec;
    rangeRec(2, rec);
    SetRoundingCombo(Z.Rounding, rec.Step.RoundingMode);
    loadStepControls(2, rec);
    loadRenderLevel();
  }
  refreshAndReport(7);
  loadEdits(2);
  siblings(2, 7);
  updateTexts();
}

void TForm_ContourRange::renderModeChanged() {
  if (Updating_) return;
  TContourRenderLevelRec level = G_.GetRenderLevel();
  // The position in the combo is the level's kind; the value is kept, so switching to another kind
  // starts from the same number.
  level.Kind = Combo_RenderLevel->currentIndex();
  G_.SetRenderLevel(level);
  refreshAndReport(7);
  NEd_RenderLevel->setVisible(level.Kind != rl_ShowAll);
}

void TForm_ContourRange::siblingsClicked(int32_t Axis) {
  // Axis number and tab index agree, so a box acts just while its own page is in front.
  if (Updating_ || PageControl->currentIndex() != Axis) return;
  const bool on = page(Axis).Siblings->isChecked();
  ContourRangeSiblingStates()[size_t(Axis)] = on;
  // Ticking sends the present range to the siblings at once; clearing the tick is remembered and
  // sends nothing.
  if (on) G_.DoRangeToSiblings(codeOf(Axis));
}

}  // namespace kelo
