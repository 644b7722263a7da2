/*
 * Edits the axis ranges of a curve graph live, with an x or polar page and one page per ordinate.
 * Typed values wait in Pending_ until a pause, Return or loss of focus and are then applied by
 * applyX() or applyValue(); buttons, boxes and lists act at once. A handler changes the graph,
 * calls NotifyRange() to redraw and report it, then reads the axis record again and reloads the
 * controls, because the graph may have adjusted the values. Busy_ is shared by all of this: while
 * it is set, the handlers ignore signals caused by the dialog's own loading.
 */
#include "graph_curves/dialogs/curves_range_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/utils.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/range_controls.h"
#include "graph/dialogs/range_dialog_parts.h"
#include "graph/range/range_rounding.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/curves_layout_dialog.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

constexpr const char* SizingQuestion =
    "An isometric grid works best together with \"Sizing=To Window\" as can be set in the Layout-Dialog. \r\n"
    "Do you want to switch to Window-Sizing?";

// An empty list counts as scalar, and null entries are skipped, so an axis without curves is
// offered the scalar Bode types.
bool allScalar(const TCurveDataListGraph& List) {
  for (int32_t i = 0; i < List.GetCount(); ++i)
    if (const TCurveDataGraph* c = List.GetCurve(i); c && c->IsComplex()) return false;
  return true;
}

// Scale types a value axis offers for a Bode type: never the iso bands, and the
// negative log types only where values can be negative.
TSmallSet valueAxisTypes(int32_t BodeType) {
  TSmallSet s = SmallSetOf({st_Linear, st_LogPos, st_ArSinh, st_LogConstRatioPos, st_DistortionBegin,
                            st_DistortionEnd, st_LinearBinary});
  // Bode types 1 and 7 get no negative log scales. bodeTypeChanged() tests the same two numbers to
  // move an axis off such a scale, so both places must be changed together.
  if (BodeType != 1 && BodeType != 7) s |= SmallSetOf({st_LogNeg, st_LogConstRatioNeg});
  return s;
}

}  // namespace

// The answer is 0 for Yes, 1 for No and 2 for Cancel or closing the box. isoModeChanged() relies
// on these numbers, so a replacement function has to return the same ones.
std::function<int32_t(QWidget*, const std::string&)>& CurvesRangeSizingQuestion() {
  static std::function<int32_t(QWidget*, const std::string&)> ask = [](QWidget* Parent, const std::string& Text) {
    const auto r = QMessageBox::question(Parent, "Graph range", Q(Text),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return r == QMessageBox::Yes ? 0 : r == QMessageBox::No ? 1 : 2;
  };
  return ask;
}

void InstallCurvesRangeDialog() {
  CurvesGraphDialogs().Range = [](TQGraph_Curves& Graph, int32_t Page) {
    TForm_CurvesRange dialog(Graph, Page);
    // Placed at the graph's right edge, kept on the screen.
    PlaceFormAtControlPoint(&Graph, &dialog, Graph.width(), 0);
    RunModal(dialog);
  };
}

// Sets Busy_ for a block and then restores the earlier value instead of clearing it. That makes
// nesting work: loadValue() holds one scope and calls loadValueEdits(), which opens another; when
// the inner one ends Busy_ is still true, and the rest of the loading stays guarded.
struct TForm_CurvesRange::BusyScope {
  TForm_CurvesRange& F;
  bool Saved;
  explicit BusyScope(TForm_CurvesRange& Form) : F(Form), Saved(Form.Busy_) { F.Busy_ = true; }
  ~BusyScope() { F.Busy_ = Saved; }
};

// ---------------------------------------------------------------- building

TForm_CurvesRange::TForm_CurvesRange(TQGraph_Curves& Graph, int32_t PageCode)
    : TForm_HelpBase(&Graph, Qt::Tool), G_(Graph) {
  setWindowTitle("Graph range");
  SetHelpContext(1470);
  // These facts about the curves are taken once at opening. Later steps use the copies, for
  // example to choose the Bode type list and to decide whether the lock boxes may appear.
  HasLeftData_ = G_.HasLeftData(false);
  HasRightData_ = G_.HasRightData(false);
  LeftAllScalar_ = allScalar(G_.GetCurvesZL());
  RightAllScalar_ = allScalar(G_.GetCurvesZR());

  // A single-shot timer that editChanged() restarts, so a run of keystrokes leads to one
  // application after the last of them.
  Timer_Edit = new QTimer(this);
  Timer_Edit->setSingleShot(true);
  connect(Timer_Edit, &QTimer::timeout, this, [this] { ApplyPendingEdit(); });

  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  // The build order has to match the tab_ constants, which are used as page indexes below.
  buildXPage();
  buildPolarPage();
  buildValuePage(0);
  buildValuePage(1);

  const TRangeDialogBar bar = AddRangeDialogBar(*this, *main);
  StatusPane_Err = bar.Err;
  Button_Layout = bar.Layout;
  Button_Close = bar.Buttons->button(QDialogButtonBox::Close);
  // Listed by hand: the edits carry no meta-object, so findChildren would also
  // return the line edits inside other controls.
  for (TYDNEdit* e : {NEd_XMin, NEd_XMax, NEd_xLigShift, NEd_XStep, zL.Min, zL.Max, zL.Step, zL.Iso, zR.Min, zR.Max,
                      zR.Step, zR.Iso})
    e->SetAA_ErrMsgPanel(StatusPane_Err);
  // The layout dialog is created at the first click and reused while Layout_ is set. It is a child
  // of this dialog and is told so by the last argument. The ordinate tabs pass codes 2 and 3; the
  // x and polar tabs both pass 0.
  connect(Button_Layout, &QPushButton::clicked, this, [this] {
    const int32_t tab = PageControl->currentIndex();
    if (!Layout_) {
      Layout_ = new TForm_CurvesLayout(this, tab == tab_zL ? 2 : tab == tab_zR ? 3 : 0, G_, true);
      // The layout dialog goes below this one.
      Layout_->move(mapToGlobal(QPoint(0, height())));
    }
    Layout_->ShowOnPage(tab == tab_zL ? 2 : tab == tab_zR ? 3 : 0);
  });

  // Set-up from the graph.
  TAxisRangeRec x;
  G_.GetXRangeRec(x);
  // Both the x and the polar page have been built, so code may touch their controls for either
  // graph kind; just one of them is shown. On a polar graph the x controls are not loaded.
  if (!G_.IsPolar()) {
    PageControl->setTabVisible(tab_Polar, false);
    PageControl->setTabEnabled(tab_Polar, false);
    Check_XShift->setChecked(x.ShiftRange);
    FillAxisTypeCombo(0, Combo_XAxisType);
    SelectAxisTypeInCombo(x.ScaleType, Combo_XAxisType);
    SetRoundingCombo(Combo_xRoundingMode, x.Step.RoundingMode);
    loadX();
  } else {
    PageControl->setTabVisible(tab_X, false);
    PageControl->setTabEnabled(tab_X, false);
    // Iso-grids are not offered on polar graphs. Hiding the list matters beyond its looks:
    // isoModeChanged() returns when it is hidden.
    for (int32_t s = 0; s < 2; ++s) {
      for (QWidget* w : std::initializer_list<QWidget*>{Page(s).IsoMode, Page(s).Iso, Page(s).IsoCaption,
                                                        Page(s).XRange})
        w->setVisible(false);
    }
    // Modes 1 and 2 are the half circles, and other values show the full circle. The numbers agree
    // with those buildPolarPage() ties to the buttons.
    const int32_t mode = G_.GetAngleSpanMode();
    (mode == 1 ? RadioButton_PolarSemiHi : mode == 2 ? RadioButton_PolarSemiLo : RadioButton_PolarFull)
        ->setChecked(true);
  }
  // The value pages must be loaded before updateInfo(), which reads the "Show range" boxes to
  // decide whether an axis without curves gets a range text.
  for (int32_t s = 0; s < 2; ++s) loadValue(s);
  updateLockBoxes();
  updateInfo();

  // Code 4 is accepted as another name for the left ordinate. Codes that name no ordinate open the
  // polar page on a polar graph and the x page otherwise.
  if (PageCode == 4) PageCode = 2;
  if (PageCode == 2) {
    PageControl->setCurrentIndex(tab_zL);
    zL.Min->setFocus();
  } else if (PageCode == 3) {
    PageControl->setCurrentIndex(tab_zR);
    zR.Min->setFocus();
  } else if (G_.IsPolar()) {
    PageControl->setCurrentIndex(tab_Polar);
    RadioButton_PolarFull->setFocus();
  } else {
    PageControl->setCurrentIndex(tab_X);
    NEd_XMin->setFocus();
  }
}

TForm_CurvesRange::~TForm_CurvesRange() {
  // Children send toggles while they are deleted; those change nothing any more.
  Busy_ = true;
  Timer_Edit->stop();
}

// Creates the x page and connects it without loading values. The helper puts the caption in column
// Col and the field in the next one, and ties the two together through SetAA_CaptionLabel().
void TForm_CurvesRange::buildXPage() {
  auto* tab = new QWidget(PageControl);
  auto* g = new QGridLayout(tab);
  auto edit = [&](const char* Caption, int Row, int Col) {
    auto* label = new QLabel(Caption, tab);
    auto* e = new TYDNEdit(tab);
    e->SetAA_CaptionLabel(label);
    g->addWidget(label, Row, Col);
    g->addWidget(e, Row, Col + 1);
    return e;
  };
  NEd_XMin = edit("Min", 0, 0);
  NEd_XMax = edit("Max", 1, 0);
  auto* unitsCaption = new QLabel("Units:", tab);
  Label_XUnits = new QLabel(tab);
  NEd_XMin->SetAA_UnitLabel(Label_XUnits);
  g->addWidget(unitsCaption, 2, 0);
  g->addWidget(Label_XUnits, 2, 1);
  Check_XShift = new QCheckBox("Shift range", tab);
  g->addWidget(Check_XShift, 3, 1);
  NEd_xLigShift = edit("Lig center", 4, 0);
  // The caption is fetched back from the field so that loadXEdits() can hide and show both
  // together.
  Label_xLigShift = NEd_xLigShift->AA_CaptionLabel();
  g->addWidget(new QLabel("Axis type", tab), 5, 0);
  Combo_XAxisType = new QComboBox(tab);
  g->addWidget(Combo_XAxisType, 5, 1);
  Label_xRange = new QLabel("Range infos", tab);
  g->addWidget(Label_xRange, 6, 0, 1, 2);

  auto* box = new QGroupBox("Maximizing", tab);
  auto* b = new QGridLayout(box);
  Button_xFull = new QPushButton("&Full", box);
  Button_xMin = new QPushButton("&Min", box);
  Button_xMax = new QPushButton("Ma&x", box);
  b->addWidget(Button_xFull, 0, 0, 1, 2);
  b->addWidget(Button_xMin, 1, 0);
  b->addWidget(Button_xMax, 1, 1);
  const TRangeStepControls steps = AddRangeStepControls(*box, *b);
  Combo_xRoundingMode = steps.Rounding;
  Label_XStep = steps.StepLabel;
  NEd_XStep = steps.Step;
  Combo_XStepLog = steps.StepLog;
  Label_GridError_xAxis = steps.GridError;
  g->addWidget(box, 0, 3, 7, 1);
  Button_xUndo = new QPushButton("Undo", tab);
  g->addWidget(Button_xUndo, 7, 1);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(2, 12);
  g->setRowStretch(8, 1);
  PageControl->addTab(tab, "x-axis");

  connectEdit(NEd_XMin, 0);
  connectEdit(NEd_XMax, 0);
  connectEdit(NEd_xLigShift, 0);
  connectEdit(NEd_XStep, 0);
  connect(Button_xFull, &QPushButton::clicked, this, [this] { xButton(0); });
  connect(Button_xMin, &QPushButton::clicked, this, [this] { xButton(1); });
  connect(Button_xMax, &QPushButton::clicked, this, [this] { xButton(2); });
  connect(Button_xUndo, &QPushButton::clicked, this, [this] { xUndo(); });
  // In roundingChanged() and stepPatternChanged() the axis is -1 for x, 0 for left and 1 for
  // right, as in rangeRec().
  connect(Combo_xRoundingMode, &QComboBox::currentIndexChanged, this, [this] { roundingChanged(-1); });
  connect(Combo_XStepLog, &QComboBox::currentIndexChanged, this, [this] { stepPatternChanged(-1); });
  connect(Combo_XAxisType, &QComboBox::currentIndexChanged, this, [this] { xAxisTypeChanged(); });
  connect(Check_XShift, &QCheckBox::toggled, this, [this](bool On) {
    if (!Busy_) G_.SetShiftRange(ai_X, On);
  });
}

void TForm_CurvesRange::buildPolarPage() {
  auto* tab = new QWidget(PageControl);
  auto* l = new QVBoxLayout(tab);
  RadioButton_PolarFull = new QRadioButton("&Full   (-180 ... 180 deg)", tab);
  RadioButton_PolarSemiHi = new QRadioButton("&1. Semi  (-90 ... +90 deg)", tab);
  RadioButton_PolarSemiLo = new QRadioButton("&2. Semi  (+90 ... -90 deg)", tab);
  int32_t mode = 0;
  for (QRadioButton* r : {RadioButton_PolarFull, RadioButton_PolarSemiHi, RadioButton_PolarSemiLo}) {
    l->addWidget(r);
    // mode is captured by value, so the buttons keep 0, 1 and 2 in the order of the list. A switch
    // toggles two buttons, and only the one going on reports its mode.
    connect(r, &QRadioButton::toggled, this, [this, mode](bool On) {
      if (On) polarChanged(mode);
    });
    ++mode;
  }
  l->addStretch(1);
  PageControl->addTab(tab, "Polar");
}

// Builds the page of either ordinate, 0 for left and 1 for right, with its controls kept in the
// matching TValuePage. The handlers get Side by value and find the page again through Page(Side),
// so one set of methods serves both axes.
void TForm_CurvesRange::buildValuePage(int32_t Side) {
  TValuePage& p = Page(Side);
  p.Tab = new QWidget(PageControl);
  auto* g = new QGridLayout(p.Tab);
  auto edit = [&](const char* Caption, int Row) {
    auto* label = new QLabel(Caption, p.Tab);
    auto* e = new TYDNEdit(p.Tab);
    e->SetAA_CaptionLabel(label);
    g->addWidget(label, Row, 0);
    g->addWidget(e, Row, 1);
    return e;
  };
  g->addWidget(new QLabel("Bode type", p.Tab), 0, 0);
  p.BodeType = new QComboBox(p.Tab);
  g->addWidget(p.BodeType, 0, 1);
  p.Min = edit("Min", 1);
  p.Max = edit("Max", 2);
  p.Units = new QLabel(p.Tab);
  p.Min->SetAA_UnitLabel(p.Units);
  g->addWidget(new QLabel("Units:", p.Tab), 3, 0);
  g->addWidget(p.Units, 3, 1);
  p.Lock = new QCheckBox("&Lock both z-axis", p.Tab);
  g->addWidget(p.Lock, 4, 1);
  g->addWidget(new QLabel("Axis type", p.Tab), 5, 0);
  p.AxisType = new QComboBox(p.Tab);
  g->addWidget(p.AxisType, 5, 1);
  g->addWidget(new QLabel("Iso-grid", p.Tab), 6, 0);
  p.IsoMode = new QComboBox(p.Tab);
  g->addWidget(p.IsoMode, 6, 1);
  p.XRange = new QLabel("xRange", p.Tab);
  g->addWidget(p.XRange, 7, 1);
  p.IsoCaption = new QLabel("Iso-parameter", p.Tab);
  p.Iso = new TYDNEdit(p.Tab);
  p.Iso->SetAA_CaptionLabel(p.IsoCaption);
  p.Iso->SetAA_HeaderLabel(p.XRange);
  g->addWidget(p.IsoCaption, 8, 0);
  g->addWidget(p.Iso, 8, 1);
  p.Shift = new QCheckBox("Shift range", p.Tab);
  g->addWidget(p.Shift, 9, 1);
  p.DefaultActive = new QCheckBox("&Show range", p.Tab);
  g->addWidget(p.DefaultActive, 10, 1);
  p.Range = new QLabel("Range infos", p.Tab);
  g->addWidget(p.Range, 11, 0, 1, 2);

  auto* box = new QGroupBox("Maximizing", p.Tab);
  auto* b = new QGridLayout(box);
  p.Full0 = new QPushButton("&Full", box);
  p.MinButton = new QPushButton("&Min", box);
  p.MaxButton = new QPushButton("Ma&x", box);
  // This caption is a placeholder; loadFullButtons() replaces it with one that fits the scale and
  // Bode type.
  p.Full1 = new QPushButton(Side == 0 ? "Fixed" : "&Fixed", box);
  b->addWidget(p.Full0, 0, 0);
  b->addWidget(p.Full1, 0, 1);
  b->addWidget(p.MinButton, 1, 0);
  b->addWidget(p.MaxButton, 1, 1);
  const TRangeStepControls steps = AddRangeStepControls(*box, *b);
  p.RoundingMode = steps.Rounding;
  p.StepLabel = steps.StepLabel;
  p.Step = steps.Step;
  p.StepLog = steps.StepLog;
  p.GridError = steps.GridError;
  g->addWidget(box, 0, 3, 8, 1);
  p.Undo = new QPushButton("Undo", p.Tab);
  g->addWidget(p.Undo, 12, 1);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(2, 12);
  g->setRowStretch(13, 1);
  PageControl->addTab(p.Tab, Side == 0 ? "zL-axis" : "zR-axis");

  // The page codes of the edits are 3 and 4, not the side numbers 0 and 1 that the other
  // connections pass.
  const int32_t code = Side == 0 ? 3 : 4;
  for (TYDNEdit* e : {p.Min, p.Max, p.Step, p.Iso}) connectEdit(e, code);
  // The second argument is the button kind handed to ValueRangeButtonMode(): 0 and -1 for the two
  // full-range buttons, 1 for minimum and 2 for maximum.
  connect(p.Full0, &QPushButton::clicked, this, [this, Side] { valueButton(Side, 0); });
  connect(p.Full1, &QPushButton::clicked, this, [this, Side] { valueButton(Side, -1); });
  connect(p.MinButton, &QPushButton::clicked, this, [this, Side] { valueButton(Side, 1); });
  connect(p.MaxButton, &QPushButton::clicked, this, [this, Side] { valueButton(Side, 2); });
  connect(p.Undo, &QPushButton::clicked, this, [this, Side] { valueUndo(Side); });
  connect(p.RoundingMode, &QComboBox::currentIndexChanged, this, [this, Side] { roundingChanged(Side); });
  connect(p.StepLog, &QComboBox::currentIndexChanged, this, [this, Side] { stepPatternChanged(Side); });
  connect(p.AxisType, &QComboBox::currentIndexChanged, this, [this, Side] { valueAxisTypeChanged(Side); });
  connect(p.BodeType, &QComboBox::currentIndexChanged, this, [this, Side] { bodeTypeChanged(Side); });
  connect(p.IsoMode, &QComboBox::currentIndexChanged, this, [this, Side] { isoModeChanged(Side); });
  connect(p.Lock, &QCheckBox::toggled, this, [this, Side] { lockChanged(Side); });
  connect(p.Shift, &QCheckBox::toggled, this, [this, Side](bool On) {
    if (!Busy_) G_.SetShiftRange(Side == 0 ? ai_Left : ai_Right, On);
  });
  // Lets an ordinate without curves be shown anyway. updateInfo() has to follow, since the range
  // text of such an axis appears and disappears with this box.
  connect(p.DefaultActive, &QCheckBox::toggled, this, [this, Side](bool On) {
    if (Busy_) return;
    G_.SetAxisShowAlways(Side == 0 ? ai_Left : ai_Right, On);
    NotifyRange(Side == 0 ? 10 : 12);
    updateInfo();
  });
}

// ---------------------------------------------------------------- edits and the pause timer

void TForm_CurvesRange::connectEdit(TYDNEdit* Edit, int32_t PageCode) {
  // Wires an edit in three ways: a change waits for the timer, Return applies at once, and the
  // event filter catches the loss of focus. An edit that misses this call would never reach the
  // graph.
  Edit->AA_OnChangeEx = [this, PageCode](TYDNEdit* Sender, bool Spin) { editChanged(Sender, PageCode, Spin); };
  Edit->AA_OnReturnPressed = [this](TYDCustomEdit* Sender) {
    if (Busy_) return;
    // Return applies even if nothing was pending. It counts as typed input, so the spin steps are
    // worked out again afterwards. The cast holds because the handler is installed on TYDNEdit
    // objects.
    Pending_ = static_cast<TYDNEdit*>(Sender);
    PendingSpin_ = false;
    ApplyPendingEdit();
  };
  Edit->installEventFilter(this);
}

// Remembers the latest edit and restarts the pause. There is room for one pending edit, which
// suffices because moving the focus to another field applies the first one through eventFilter().
void TForm_CurvesRange::editChanged(TYDNEdit* Edit, int32_t PageCode, bool Spin) {
  if (Busy_) return;  // the dialog's own loading
  Pending_ = Edit;
  PendingPage_ = PageCode;
  PendingSpin_ = Spin;
  Timer_Edit->start(PendingInterval());
}

// In milliseconds: half a second after a spin step, a full second after typing, so that a number
// can be finished before it is applied.
int32_t TForm_CurvesRange::PendingInterval() const { return PendingSpin_ ? 500 : 1000; }

bool TForm_CurvesRange::eventFilter(QObject* Watched, QEvent* E) {
  // Leaving the pending edit applies it at once.
  if (E->type() == QEvent::FocusOut && Watched == Pending_.data() && Timer_Edit->isActive()) ApplyPendingEdit();
  return TForm_HelpBase::eventFilter(Watched, E);
}

// Drops a timer started while the controls were being loaded and clears Busy_, so user input takes
// effect from here on.
void TForm_CurvesRange::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  Timer_Edit->stop();
  Busy_ = false;
}

// Finds the axis by comparing the pending edit with the known fields. The timer is stopped even if
// the method then returns, so a change that arrives while Busy_ is set is not retried. A new field
// must be added to these lists as well as connected.
void TForm_CurvesRange::ApplyPendingEdit() {
  Timer_Edit->stop();
  if (!Pending_ || Busy_) return;
  TYDNEdit* e = Pending_;
  if (e == NEd_XMin || e == NEd_XMax || e == NEd_xLigShift || e == NEd_XStep) applyX();
  else if (e == zL.Min || e == zL.Max || e == zL.Step || e == zL.Iso) applyValue(0);
  else if (e == zR.Min || e == zR.Max || e == zR.Step || e == zR.Iso) applyValue(1);
}

// ---------------------------------------------------------------- loading controls

void TForm_CurvesRange::rangeRec(int32_t Side, TAxisRangeRec& Rec) const {
  // Gives one call for three axes: a negative Side reads x, 0 the left and another value the right
  // ordinate. Callers use it again after a change, as Rec is a copy and does not follow the graph.
  if (Side < 0) G_.GetXRangeRec(Rec);
  else if (Side == 0) G_.GetLeftRangeRec(Rec);
  else G_.GetRightRangeRec(Rec);
}

void TForm_CurvesRange::loadXStepControls(const TAxisRangeRec& Rec) {
  SetupRangeStepControls(Rec.ScaleType, Label_XStep, Combo_XStepLog);
  ShowStepPair(NEd_XStep, Combo_XStepLog, Rec.ScaleType, Rec.Step.RoundingMode);
}

// Loads the x fields from a record and clears the error text. The units are set before the values,
// and the scope keeps the fields from starting the timer.
void TForm_CurvesRange::loadXEdits(const TAxisRangeRec& Rec) {
  BusyScope busy(*this);
  StatusPane_Err->clear();
  SetEditsUnits(Rec.UnitType, {NEd_XMin, NEd_XMax, NEd_XStep, NEd_xLigShift});
  SetupRangeEdits(Rec, NEd_XMin, NEd_XMax);
  NEd_xLigShift->SetLimits(-1e15, 1e15);
  NEd_xLigShift->SetValue(Rec.LigCenter);
  // The center field has a meaning for the ArSinh scale alone and is hidden with its caption for
  // the others.
  const bool lig = Rec.ScaleType == st_ArSinh;
  NEd_xLigShift->setVisible(lig);
  Label_xLigShift->setVisible(lig);
  SetupRangeEditSpins(Rec, NEd_XMin, NEd_XMax, NEd_xLigShift);
  SetupRangeStepEdit(Rec, NEd_XStep, Combo_XStepLog);
}

void TForm_CurvesRange::loadX() {
  TAxisRangeRec x;
  G_.GetXRangeRec(x);
  loadXStepControls(x);
  loadXEdits(x);
}

// Refills the scale list for a Bode type and selects the graph's current scale. Blocking the
// signals keeps the refill from being taken for a choice by the user.
void TForm_CurvesRange::fillValueAxisTypeCombo(int32_t Side, int32_t BodeType) {
  TValuePage& p = Page(Side);
  const QSignalBlocker block(p.AxisType);
  FillAxisTypeCombo(valueAxisTypes(BodeType), p.AxisType);
  SelectAxisTypeInCombo(G_.GetZAxisType(Side), p.AxisType);
}

// Moves the selection without refilling the list, for cases where the graph itself may have
// changed the scale but the Bode type is the same.
void TForm_CurvesRange::showValueAxisType(int32_t Side) {
  BusyScope busy(*this);
  TValuePage& p = Page(Side);
  const QSignalBlocker block(p.AxisType);
  SelectAxisTypeInCombo(G_.GetZAxisType(Side), p.AxisType);
}

void TForm_CurvesRange::loadValueStepControls(int32_t Side, const TAxisRangeRec& Rec) {
  TValuePage& p = Page(Side);
  SetupRangeStepControls(Rec.ScaleType, p.StepLabel, p.StepLog);
  ShowStepPair(p.Step, p.StepLog, Rec.ScaleType, Rec.Step.RoundingMode);
}

// Loads the fields of one value page and clears the error text. It is called again after a range
// change, so it must not depend on what the fields showed before.
void TForm_CurvesRange::loadValueEdits(int32_t Side, const TAxisRangeRec& Rec) {
  BusyScope busy(*this);
  TValuePage& p = Page(Side);
  StatusPane_Err->clear();
  SetEditsUnits(Rec.UnitType, {p.Min, p.Max, p.Step});
  SetupRangeEdits(Rec, p.Min, p.Max);
  SetupRangeEditSpins(Rec, p.Min, p.Max, nullptr);
  SetupRangeStepEdit(Rec, p.Step, p.StepLog);
  SetupIsoRatioSpin(Rec, p.Iso);
  SetupIsoRatioEdit(Rec, p.Iso);
  SetIsoRatioCaption(Rec.AxisIndex, Rec.XScaleType, Rec.ScaleType, p.IsoCaption);
}

void TForm_CurvesRange::loadAnchorControls(int32_t Side, const TAxisRangeRec& Rec) {
  TValuePage& p = Page(Side);
  {
    const QSignalBlocker block(p.IsoMode);
    FillRangeAnchorCombo(Rec.ScaleType, p.IsoMode);
    // Modes 0 to 3 are the list rows; a mode outside that range is shown as row 0. The graph's
    // record is not changed by this.
    p.IsoMode->setCurrentIndex(Rec.Iso.AnchorMode >= 0 && Rec.Iso.AnchorMode <= 3 ? Rec.Iso.AnchorMode : 0);
  }
  // Remembers the row on display, so isoModeChanged() can go back to it when the user cancels the
  // sizing question.
  IsoModeShown_[Side] = p.IsoMode->currentIndex();
  // An anchored axis takes its shift from the anchoring, so the box is disabled; applyValue()
  // likewise treats it as shifted. The ratio field additionally needs a Cartesian graph: with an
  // anchor set, it is shown there and stays hidden on a polar graph.
  const bool anchored = Rec.Iso.AnchorMode != iam_Off;
  p.Shift->setEnabled(!anchored);
  const bool iso = anchored && !G_.IsPolar();
  p.Iso->setEnabled(iso);
  p.Iso->setVisible(iso);
  p.IsoCaption->setVisible(iso);
  p.XRange->setVisible(iso);
}

// Captions the second button for the scale and Bode type, and disables both full-range buttons
// while the axis is anchored.
void TForm_CurvesRange::loadFullButtons(int32_t Side, const TAxisRangeRec& Rec) {
  TValuePage& p = Page(Side);
  p.Full1->setText(Q(FullRangeButtonCaption(Rec.ScaleType, Rec.BodeType)));
  const bool on = Rec.Iso.AnchorMode == iam_Off;
  p.Full0->setEnabled(on);
  p.Full1->setEnabled(on);
}

// Loads a complete value page. The record is read once and passed down, and the scope covers the
// whole sequence, so none of the lists and boxes being filled changes the graph.
void TForm_CurvesRange::loadValue(int32_t Side) {
  BusyScope busy(*this);
  TValuePage& p = Page(Side);
  TAxisRangeRec rec;
  rangeRec(Side, rec);
  const int32_t axis = Side == 0 ? ai_Left : ai_Right;
  // Offered only for an axis without curves.
  p.DefaultActive->setVisible(!hasData(Side));
  p.DefaultActive->setChecked(G_.GetAxisShowAlways(axis));
  p.Shift->setChecked(rec.ShiftRange);
  const bool scalar = Side == 0 ? LeftAllScalar_ : RightAllScalar_;
  FillBodeTypeCombo(scalar, p.BodeType, true);
  SelectBodeTypeInCombo(scalar, rec.BodeType, p.BodeType, true);
  fillValueAxisTypeCombo(Side, rec.BodeType);
  SetRoundingCombo(p.RoundingMode, rec.Step.RoundingMode);
  loadValueStepControls(Side, rec);
  loadAnchorControls(Side, rec);
  loadValueEdits(Side, rec);
  loadFullButtons(Side, rec);
}

// Locking makes sense while both sides have curves and agree in Bode type, scale and anchor mode.
// Otherwise the boxes are hidden but may stay checked, which is why NotifyRange() tests for hidden
// boxes too.
void TForm_CurvesRange::updateLockBoxes() {
  BusyScope busy(*this);
  const bool same = HasLeftData_ && HasRightData_ && G_.GetZBodeType(0) == G_.GetZBodeType(1) &&
                    G_.GetZAxisType(0) == G_.GetZAxisType(1) &&
                    G_.GetZIsoSettings(0).AnchorMode == G_.GetZIsoSettings(1).AnchorMode;
  for (TValuePage* p : {&zL, &zR}) {
    p->Lock->setEnabled(same);
    p->Lock->setVisible(same);
  }
}

// Called after the x range has changed. An anchored ordinate is tied to x, so its fields are
// loaded again; other ordinates keep their fields and get their full-range buttons refreshed.
// Sides without curves are skipped.
void TForm_CurvesRange::updateAnchoredPages() {
  for (int32_t s = 0; s < 2; ++s) {
    if (!hasData(s)) continue;
    TAxisRangeRec rec;
    rangeRec(s, rec);
    if (rec.Iso.AnchorMode != iam_Off) loadValueEdits(s, rec);
    loadFullButtons(s, rec);
  }
}

// Rewrites the range texts and grid error marks of all axes from fresh records, so it belongs at
// the end of a handler, after the graph has been refreshed.
void TForm_CurvesRange::updateInfo() {
  TAxisRangeRec x;
  G_.GetXRangeRec(x);
  Label_xRange->setText(Q(FormatRangeSpanTextOpt(x, true)));
  const QString xText = Q("x-" + FormatRangeSpanTextOpt(x, false));
  Label_GridError_xAxis->setText(x.GridError ? "! Grid error !" : "");
  for (int32_t s = 0; s < 2; ++s) {
    TValuePage& p = Page(s);
    p.XRange->setText(xText);
    TAxisRangeRec rec;
    rangeRec(s, rec);
    // An ordinate with neither curves nor "Show range" gets empty labels, so no text is left over
    // from before the box was switched off.
    if (hasData(s) || p.DefaultActive->isChecked()) {
      p.Range->setText(Q(FormatRangeSpanText(rec)));
      p.GridError->setText(rec.GridError ? "! Grid error !" : "");
    } else {
      p.Range->clear();
      p.GridError->clear();
    }
  }
}

// ---------------------------------------------------------------- applying

void TForm_CurvesRange::NotifyRange(int32_t Code) {
  // The refresh comes first, so that a locked partner copies the range as the graph finally set
  // it.
  G_.Refresh(0);
  // Codes 9 (left) and 11 (right) are manual changes and are carried over to a locked partner. If
  // zL.Max is typed with the lock on, 9 comes in, the copy succeeds and 8 is reported; if the copy
  // is refused, 9 stays. isHidden() is used because it reports the box's own state, even when its
  // tab is not in front.
  if (Code == 9 && !zL.Lock->isHidden() && zL.Lock->isChecked() && CopyZLToZR()) Code = 8;
  else if (Code == 11 && !zR.Lock->isHidden() && zR.Lock->isChecked() && CopyZRToZL()) Code = 8;
  // Code 0 refreshes the graph without reporting a change.
  if (Code != 0) G_.DoRangeChanged(Code);
}

// Applies the pending x field. The scope stays up for the whole method, so values written back
// into the fields are not taken for new input.
void TForm_CurvesRange::applyX() {
  if (Busy_) return;
  BusyScope busy(*this);
  StatusPane_Err->clear();
  TAxisRangeRec x;
  G_.GetXRangeRec(x);
  TYDNEdit* e = Pending_;
  if (e == NEd_XMin || e == NEd_XMax) {
    TRange r = x.Range;
    // Unusable input ends the method before the graph is touched, so the old range remains in
    // force and the entry can be corrected.
    if (!ReadRangeEdits(x.ScaleType, x.ShiftRange, false, e, NEd_XMin, NEd_XMax, r)) return;
    G_.SetXRange(r);
    // The setter may have adjusted the range, so the step field is filled from a fresh record, not
    // from r.
    G_.GetXRangeRec(x);
    SetupRangeStepEdit(x, NEd_XStep, Combo_XStepLog);
    // While the user is spinning, the increments are left as they are, so the step size does not
    // change under the cursor. It is worked out again after typed input.
    if (!PendingSpin_) SetupRangeEditSpins(x, NEd_XMin, NEd_XMax, NEd_xLigShift);
    NotifyRange(1);
    updateAnchoredPages();
  } else if (e == NEd_xLigShift) {
    double v = 0;
    if (NEd_xLigShift->TryGetValue(v, false)) {
      G_.SetXLigCenter(v);
      NotifyRange(1);
    }
  } else if (e == NEd_XStep) {
    double v = 0;
    if (NEd_XStep->TryGetValue(v, false)) {
      // The typed number goes into the step record in the form the scale needs, and the record is
      // then stored as a whole, keeping its other settings.
      SetAxisStepValue(x.ScaleType, x.Step, v);
      G_.SetXStep(x.Step);
      SetupRangeEditSpins(x, NEd_XMin, NEd_XMax, NEd_xLigShift);
      NotifyRange(1);
    }
  }
  updateInfo();
}

// Applies the pending field of one ordinate: limits, iso ratio or step. Input that cannot be read
// returns early without changing the graph; the successful branches meet again below to reload the
// step, notify and update the texts.
void TForm_CurvesRange::applyValue(int32_t Side) {
  if (Busy_) return;
  BusyScope busy(*this);
  StatusPane_Err->clear();
  TValuePage& p = Page(Side);
  TAxisRangeRec rec;
  rangeRec(Side, rec);
  TYDNEdit* e = Pending_;
  bool changed = false;
  if (e == p.Min || e == p.Max) {
    TRange r = rec.Range;
    // An anchored axis is read as if it were shifted, whatever the box says, since the box is
    // disabled while an anchor is set.
    const bool shift = rec.ShiftRange || rec.Iso.AnchorMode != iam_Off;
    if (!ReadRangeEdits(rec.ScaleType, shift, false, e, p.Min, p.Max, r)) return;
    G_.SetZRange(Side, r);
    changed = true;
  } else if (e == p.Iso) {
    if (rec.Iso.AnchorMode == iam_Off) return;
    // The field is read into a copy of the iso settings, so a failed read leaves the graph's
    // settings whole.
    TAxisIsoRec iso = rec.Iso;
    if (!ReadIsoRatioEdit(rec, p.Iso, false, iso)) return;
    G_.SetZIsoSettings(Side, iso);
    changed = true;
  } else if (e == p.Step) {
    double v = 0;
    if (!p.Step->TryGetValue(v, false)) return;
    TAxisStepRec step = rec.Step;
    SetAxisStepValue(rec.ScaleType, step, v);
    G_.SetZRangeSettings(Side, step);
    changed = true;
  }
  if (!changed) return;
  rangeRec(Side, rec);
  SetupRangeStepEdit(rec, p.Step, p.StepLog);
  if (!PendingSpin_) SetupRangeEditSpins(rec, p.Min, p.Max, nullptr);
  NotifyRange(Side == 0 ? 9 : 11);
  updateInfo();
}

// Turns the button (0 full, 1 min, 2 max) and the shift setting into an automatic range mode. The
// code is 2 here, against 1 for typed changes. Anchored ordinates are reloaded after the refresh
// in NotifyRange(), when they have followed the new x range.
void TForm_CurvesRange::xButton(int32_t Button) {
  if (Busy_) return;
  StatusPane_Err->clear();
  G_.ApplyAutoXRange(XRangeButtonMode(G_.GetShiftRange(ai_X), Button));
  loadX();
  NotifyRange(2);
  updateAnchoredPages();
  updateInfo();
}

// Picks the range mode from the scale, Bode type, anchor, shift and button kind. It reports 10 or
// 12 instead of the manual 9 or 11, so the result is not copied to a locked partner by
// NotifyRange().
void TForm_CurvesRange::valueButton(int32_t Side, int32_t Kind) {
  if (Busy_) return;
  StatusPane_Err->clear();
  TAxisRangeRec rec;
  rangeRec(Side, rec);
  G_.ApplyZRangeMode(Side, ValueRangeButtonMode(rec.ScaleType, rec.BodeType, rec.Iso.AnchorMode, rec.ShiftRange, Kind));
  NotifyRange(Side == 0 ? 10 : 12);
  // Read again because the earlier copy still holds the range and scale from before the button was
  // pressed.
  rangeRec(Side, rec);
  showValueAxisType(Side);  // ranging may have turned a log scale's sign
  loadValueEdits(Side, rec);
  updateInfo();
}

void TForm_CurvesRange::xUndo() {
  if (Busy_) return;
  G_.UndoXRange();
  loadX();
  NotifyRange(1);
  updateAnchoredPages();
  updateInfo();
}

// Restores the range and reports it with the manual code, so a locked partner is taken along. The
// fields are loaded after the refresh and show the range now in force.
void TForm_CurvesRange::valueUndo(int32_t Side) {
  if (Busy_) return;
  G_.UndoZRange(Side);
  NotifyRange(Side == 0 ? 9 : 11);
  TAxisRangeRec rec;
  rangeRec(Side, rec);
  loadValueEdits(Side, rec);
  updateInfo();
}

// Stores the new rounding mode, then sets up the step controls again, since the mode decides which
// of the step field and the pattern list is shown. The step value is read after the refresh, when
// it reflects the new rounding.
void TForm_CurvesRange::roundingChanged(int32_t Axis) {
  if (Busy_) return;
  TAxisRangeRec rec;
  rangeRec(Axis, rec);
  if (Axis < 0) {
    rec.Step.RoundingMode = Combo_xRoundingMode->currentIndex();
    G_.SetXStep(rec.Step);
    NotifyRange(1);
    G_.GetXRangeRec(rec);
    loadXStepControls(rec);
    BusyScope busy(*this);
    SetupRangeStepEdit(rec, NEd_XStep, Combo_XStepLog);
  } else {
    rec.Step.RoundingMode = Page(Axis).RoundingMode->currentIndex();
    G_.SetZRangeSettings(Axis, rec.Step);
    // Both value pages report the manual code: a manually set axis stays manual.
    NotifyRange(Axis == 0 ? 9 : 11);
    rangeRec(Axis, rec);
    loadValueStepControls(Axis, rec);
    BusyScope busy(*this);
    SetupRangeStepEdit(rec, Page(Axis).Step, Page(Axis).StepLog);
  }
  updateInfo();
}

void TForm_CurvesRange::stepPatternChanged(int32_t Axis) {
  if (Busy_) return;
  QComboBox* combo = Axis < 0 ? Combo_XStepLog : Page(Axis).StepLog;
  TAxisRangeRec rec;
  rangeRec(Axis, rec);
  // With nothing selected, as in an empty list, pattern 1 is used. The item data holds the pattern
  // number, so the row is not used directly.
  const int32_t kind = combo->currentIndex() >= 0 ? combo->currentData().toInt() : 1;
  // Iso band scales and the others keep their patterns in separate fields, so a choice made for
  // one kind does not disturb the other.
  if (IsIsoBandScaleType(rec.ScaleType)) rec.Step.IsoBandKind = kind;
  else rec.Step.LogStepKind = kind;
  if (Axis < 0) {
    G_.SetXStep(rec.Step);
    NotifyRange(1);
  } else {
    G_.SetZRangeSettings(Axis, rec.Step);
    NotifyRange(Axis == 0 ? 9 : 11);
  }
  updateInfo();
}

// A new x scale reaches beyond its own page: step controls and fields are loaded again, and so are
// both value pages, with or without curves. The fields are loaded after NotifyRange(), when the
// range suits the new scale.
void TForm_CurvesRange::xAxisTypeChanged() {
  if (Busy_) return;
  G_.SetXScaleType(GetSelectedAxisType(Combo_XAxisType));
  TAxisRangeRec x;
  G_.GetXRangeRec(x);
  loadXStepControls(x);
  NotifyRange(1);
  loadX();
  updateLockBoxes();
  updateAnchoredPages();
  for (int32_t s = 0; s < 2; ++s) {  // the ratio caption names the x scale
    TAxisRangeRec rec;
    rangeRec(s, rec);
    loadValueEdits(s, rec);
  }
  updateInfo();
}

// Sets the scale, then updates the controls that depend on its type before notifying. The record
// is read twice: the first copy serves those controls, the second picks up the range after the
// refresh. The lock boxes follow because the two sides may no longer match.
void TForm_CurvesRange::valueAxisTypeChanged(int32_t Side) {
  if (Busy_) return;
  TValuePage& p = Page(Side);
  G_.SetZAxisType(Side, GetSelectedAxisType(p.AxisType));
  TAxisRangeRec rec;
  rangeRec(Side, rec);
  {
    BusyScope busy(*this);
    loadAnchorControls(Side, rec);
    loadValueStepControls(Side, rec);
    loadFullButtons(Side, rec);
  }
  NotifyRange(Side == 0 ? 9 : 11);
  updateLockBoxes();
  rangeRec(Side, rec);
  showValueAxisType(Side);  // ranging may have turned a log scale's sign
  loadValueEdits(Side, rec);
  updateInfo();
}

void TForm_CurvesRange::bodeTypeChanged(int32_t Side) {
  if (Busy_) return;
  TValuePage& p = Page(Side);
  // Saved before the change, because the iso settings are kept per Bode type and the new record
  // may carry another mode. Putting it back below keeps the axis anchored as the user had it.
  const int32_t anchor = G_.GetZIsoSettings(Side).AnchorMode;
  const int32_t bode = GetSelectedBodeType(p.BodeType);
  G_.SetZBodeType(Side, bode);
  // Bode types 1 and 7 do not offer negative log scales, so an axis on st_LogNeg, for instance, is
  // moved to the matching positive scale. Otherwise its scale would be missing from the list
  // filled below.
  if ((bode == 1 || bode == 7) && IsNegativeLogScale(G_.GetZAxisType(Side)))
    G_.SetZAxisType(Side, PositiveLogScaleType(G_.GetZAxisType(Side)));
  TAxisIsoRec iso = G_.GetZIsoSettings(Side);  // the record of the new Bode type
  iso.AnchorMode = anchor;
  G_.SetZIsoSettings(Side, iso);
  NotifyRange(Side == 0 ? 9 : 11);
  // Read after the Bode type, scale and iso changes and the refresh, so the loaders below see the
  // final state.
  TAxisRangeRec rec;
  rangeRec(Side, rec);
  {
    BusyScope busy(*this);
    fillValueAxisTypeCombo(Side, bode);
    loadAnchorControls(Side, rec);
    loadValueStepControls(Side, rec);
    loadFullButtons(Side, rec);
  }
  updateLockBoxes();
  loadValueEdits(Side, rec);
  updateInfo();
}

void TForm_CurvesRange::isoModeChanged(int32_t Side) {
  TValuePage& p = Page(Side);
  if (Busy_ || p.IsoMode->isHidden()) return;  // hidden on polar graphs
  const int32_t mode = p.IsoMode->currentIndex();
  const int32_t before = G_.GetZIsoSettings(Side).AnchorMode;
  // The question comes up when an iso-grid is switched on while the graph has a fixed aspect;
  // moving from one anchor mode to another does not ask. Yes (0) changes to window sizing, No (1)
  // goes on without that, and Cancel (2) leaves the graph untouched.
  if (before == iam_Off && mode != iam_Off && G_.HasFixedAspect()) {
    const int32_t answer = CurvesRangeSizingQuestion()(this, SizingQuestion);
    if (answer == 2) {
      // The row is put back with signals blocked, as it would otherwise start this handler again.
      const QSignalBlocker block(p.IsoMode);
      p.IsoMode->setCurrentIndex(IsoModeShown_[Side]);
      return;
    }
    if (answer == 0) G_.SetSizingToWindow();
  }
  // The stored settings are read and only the mode replaced, so the ratio is kept.
  TAxisIsoRec iso = G_.GetZIsoSettings(Side);
  iso.AnchorMode = mode;
  G_.SetZIsoSettings(Side, iso);
  NotifyRange(Side == 0 ? 9 : 11);
  TAxisRangeRec rec;
  rangeRec(Side, rec);
  {
    BusyScope busy(*this);
    loadAnchorControls(Side, rec);
    loadFullButtons(Side, rec);
  }
  loadValueEdits(Side, rec);
  updateLockBoxes();
  updateInfo();
}

// Acts for the page in front alone, so a box changed on the page behind does not start a second
// copy. Locking copies this side's settings to the other and reports 7; unlocking just clears both
// boxes and leaves the ranges as they are.
void TForm_CurvesRange::lockChanged(int32_t Side) {
  if (Busy_ || PageControl->currentIndex() != (Side == 0 ? tab_zL : tab_zR)) return;
  TValuePage& p = Page(Side);
  TValuePage& other = Page(1 - Side);
  if (p.Lock->isChecked()) {
    copyAxis(Side);
    {
      BusyScope busy(*this);
      other.Lock->setChecked(true);
    }
    NotifyRange(7);
  } else {
    BusyScope busy(*this);
    other.Lock->setChecked(false);
  }
}

// Copies range, step and iso settings from one side to the other and reloads the target page. It
// returns false with nothing changed if the right side has no curves or the sides differ in Bode
// type or scale, because the numbers would then mean different things. NotifyRange() is left to
// the caller.
bool TForm_CurvesRange::copyAxis(int32_t FromSide) {
  const int32_t to = 1 - FromSide;
  if (!HasRightData_ || G_.GetZBodeType(0) != G_.GetZBodeType(1) || G_.GetZAxisType(0) != G_.GetZAxisType(1))
    return false;
  G_.SetZRange(to, G_.GetZRange(FromSide));
  G_.SetZRangeSettings(to, G_.GetZRangeSettings(FromSide));
  G_.SetZIsoSettings(to, G_.GetZIsoSettings(FromSide));
  TAxisRangeRec rec;
  rangeRec(to, rec);
  // The rounding list is set here because neither loadAnchorControls() nor loadValueEdits()
  // touches it.
  SetRoundingCombo(Page(to).RoundingMode, Page(FromSide).RoundingMode->currentIndex());
  {
    BusyScope busy(*this);
    loadAnchorControls(to, rec);
  }
  loadValueEdits(to, rec);
  updateInfo();
  return true;
}

// Mode is 0 for the full circle and 1 or 2 for the half circles. The change is reported with code
// 1, the same as a manual x range.
void TForm_CurvesRange::polarChanged(int32_t Mode) {
  if (Busy_) return;
  G_.SetAngleSpanMode(Mode);
  NotifyRange(1);
}

}  // namespace kelo
