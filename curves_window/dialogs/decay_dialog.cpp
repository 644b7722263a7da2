/*
 * Builds and runs a dialog that collects the parameters of a decay analysis and previews them on
 * the selected curve's time response. SetParams fills the controls and, given a usable source,
 * draws the impulse response plus a flat curve whose own process window shows the sliding edge.
 * The slider, the edit timer, Return and leaving an edit with a pending change all end in
 * Slider_ProcWin_Change, which reads the controls again and moves that edge. FFilling mutes the
 * handlers while code sets the controls, and FPreviewing stops a refresh from nesting. GetParams
 * reads the controls and the graph's process window back into the record.
 */
#include "curves_window/dialogs/decay_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/editor/graph_panel.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/fourier.h"
#include "curves_window/core/decay_spectrum.h"
#include "proc_core/dialogs/calc_dialog_base.h"
#include "foundation/core/utils.h"
#include "foundation/math/fft.h"
#include "foundation/text/units.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "graph/marker/proc_win.h"
#include "graph/range/axis_records.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

const char* const SDecayNeedsDomain =
    "Time-Frequency Analysis would need a Transfer-Function of Domain = Time or Frequency";

namespace {

// Returns the box and hands its layout out through Grid, so the caller can place controls in it by
// row and column.
QGroupBox* group(const char* Title, QWidget* Parent, QGridLayout*& Grid) {
  auto* box = new QGroupBox(QString::fromUtf8(Title), Parent);
  Grid = new QGridLayout(box);
  return box;
}

}  // namespace

TForm_CalcDecaySpectrum::TForm_CalcDecaySpectrum(TForm_Wek_Base* Window, TCalcTarget* Target,
                                                 TPanel_Graph* SourcePanel)
    : TForm_CalcBase(Window, Target), FSourcePanel(SourcePanel) {
  setObjectName("Form_CalcDecaySpectrum");
  SetTitle("Decay Spectrum Analysis");
  setWindowTitle("Decay Spectrum Analysis");
  SetHelpContext(1941);
  setSizeGripEnabled(true);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

  auto* lay = new QVBoxLayout(this);
  Graph_Curves = new TQGraph_Curves(this);
  Graph_Curves->setObjectName("Graph_Curves");
  Graph_Curves->SetGraphKind(0);
  Graph_Curves->SetProcessWindowActive(true);
  Graph_Curves->setMinimumSize(360, 200);
  // Mouse and key releases on the graph are watched in eventFilter, which is how a moved process
  // window gets noticed.
  Graph_Curves->installEventFilter(this);
  lay->addWidget(Graph_Curves, 1);
  Panel_Legend = new QLabel("Information", this);
  Panel_Legend->setObjectName("Panel_Legend");
  Panel_Legend->setFrameShape(QFrame::StyledPanel);
  Panel_Legend->setWordWrap(true);
  lay->addWidget(Panel_Legend);

  auto* row = new QHBoxLayout();
  QGridLayout* pg = nullptr;
  QGroupBox* procBox = group("Process Window", this, pg);
  NEd_RaiseTime = AddNumEdit(procBox, pg, 0, 0, "NEd_RaiseTime", "&Raise time", 0.0, 1e15, 3, false, false, nullptr);
  NEd_RaiseTime->SetAA_Units(ut_Time);
  auto* sliderLabel = new QLabel("&Animation", procBox);
  Slider_ProcWin = new QSlider(Qt::Horizontal, procBox);
  Slider_ProcWin->setObjectName("Slider_ProcWin");
  // The position is a percentage of the impulse's processed time span; ApplySlidingWindow
  // multiplies it by 0.01.
  Slider_ProcWin->setRange(0, 100);
  Slider_ProcWin->setPageStep(10);
  Slider_ProcWin->setValue(0);
  sliderLabel->setBuddy(Slider_ProcWin);
  pg->addWidget(sliderLabel, 1, 0);
  pg->addWidget(Slider_ProcWin, 1, 1);
  Button_ProcWinGraph = new QPushButton("&Proc Window of graph...", procBox);
  Button_ProcWinGraph->setObjectName("Button_ProcWinGraph");
  pg->addWidget(Button_ProcWinGraph, 2, 0, 1, 2);
  pg->setRowStretch(3, 1);
  row->addWidget(procBox, 1);

  QGridLayout* sg = nullptr;
  QGroupBox* specBox = group("Spectra", this, sg);
  NEd_NumCurves = AddNumEdit(specBox, sg, 0, 0, "NEd_NumCurves", "&Number of spectra", 2, 100000, 0, true, false,
                             nullptr);
  NEd_NumFrequ = AddNumEdit(specBox, sg, 1, 0, "NEd_NumFrequ", "&Num frequ points", 2, 1000000, 0, true, true,
                            nullptr);
  auto* axisLabel = new QLabel("Axis type", specBox);
  Combo_AxisType = new QComboBox(specBox);
  Combo_AxisType->setObjectName("Combo_AxisType");
  axisLabel->setBuddy(Combo_AxisType);
  sg->addWidget(axisLabel, 2, 0);
  sg->addWidget(Combo_AxisType, 2, 1);
  NEd_FrequMin = AddNumEdit(specBox, sg, 3, 0, "NEd_FrequMin", "Min frequency", -1e15, 1e15, 6, false, true, nullptr);
  NEd_FrequMax = AddNumEdit(specBox, sg, 4, 0, "NEd_FrequMax", "Max frequency", -1e15, 1e15, 6, false, true, nullptr);
  NEd_FrequMin->SetAA_Units(ut_Frequency);
  NEd_FrequMax->SetAA_Units(ut_Frequency);
  auto* orgRow = new QHBoxLayout();
  Button_OrgGraph = new QPushButton(QString::fromUtf8("\u2190"), specBox);
  Button_OrgGraph->setObjectName("Button_OrgGraph");
  Button_OrgGraph->setToolTip("Get from orginal graph");
  Label_GetFromGraph = new QLabel("Get from orginal graph", specBox);
  Label_GetFromGraph->setObjectName("Label_GetFromGraph");
  orgRow->addWidget(Button_OrgGraph);
  orgRow->addWidget(Label_GetFromGraph, 1);
  sg->addLayout(orgRow, 5, 0, 1, 2);
  Check_HasSmoothing = new QCheckBox("Smoothed", specBox);
  Check_HasSmoothing->setObjectName("Check_HasSmoothing");
  Check_InvertYAxis = new QCheckBox("Invert y-axis", specBox);
  Check_InvertYAxis->setObjectName("Check_InvertYAxis");
  sg->addWidget(Check_HasSmoothing, 6, 0);
  sg->addWidget(Check_InvertYAxis, 6, 1);
  row->addWidget(specBox, 1);
  lay->addLayout(row);
  AddDialogButtons(this, lay)->button(QDialogButtonBox::Ok)->setText("Apply");

  Timer_Edit = new QTimer(this);
  Timer_Edit->setObjectName("Timer_Edit");
  // Each change restarts the single shot, so a burst of edits leads to one refresh after the last
  // of them.
  Timer_Edit->setSingleShot(true);
  connect(Timer_Edit, &QTimer::timeout, this, [this] { Timer_EditTimer(); });
  connect(Slider_ProcWin, &QSlider::valueChanged, this, [this] { Slider_ProcWin_Change(); });
  connect(Button_ProcWinGraph, &QPushButton::clicked, this, [this] { Button_ProcWinGraph_Click(); });
  connect(Button_OrgGraph, &QPushButton::clicked, this, [this] { Button_OrgGraph_Click(); });
  // Only these two edits drive the timer. The number of spectra and the frequency limits have no
  // change handler here and are read in GetParams.
  for (TYDNEdit* e : {NEd_RaiseTime, NEd_NumFrequ})
    e->AA_OnChangeEx = [this](TYDNEdit* Sender, bool Spin) { NEd_Change(Sender, Spin); };
  NEd_RaiseTime->AA_OnReturnPressed = [this](TYDCustomEdit*) { NEd_ReturnPressed(); };
  NEd_RaiseTime->installEventFilter(this);
  NEd_NumFrequ->installEventFilter(this);
  resize(720, 640);
}

TForm_CalcDecaySpectrum::~TForm_CalcDecaySpectrum() {
  // The timer must not fire into a half-destroyed dialog.
  Timer_Edit->stop();
}

// Null means there is no source panel, the target is not a curve panel, nothing is selected, or
// the curve has another domain. SetParams then shows the hint instead of a preview.
TCurveDataGraph* TForm_CalcDecaySpectrum::GetSource() const {
  if (!FSourcePanel || !TargetIsCurvePanel()) return nullptr;
  TCurveDataGraph* c = FSourcePanel->GetSelectedCurve();
  if (!c) return nullptr;
  const int32_t d = c->GetDomainType();
  return d == dom_Time || d == dom_Frequency ? c : nullptr;
}

// ---------------------------------------------------------------- filling and reading

void TForm_CalcDecaySpectrum::SetParams(const TWekDecayParamRec& Rec) {
  // Setting values from code must not start the timer or refresh a preview that is not built yet,
  // so the handlers stay muted until the last line.
  FFilling = true;
  Panel_Legend->setText("");
  Panel_Legend->setStyleSheet("");
  FillAxisTypeCombo(SmallSetOf({st_Linear, st_LogPos, st_ArSinh}), Combo_AxisType);
  TCurveDataGraph* source = GetSource();
  NEd_RaiseTime->SetValue(Rec.RaiseTime);
  NEd_NumCurves->SetValue(Rec.NumCurves);
  int32_t numFreq = Rec.NumFrequencies;
  TRange range = Rec.FreqRange;
  const bool spectrum = source && source->GetDomainType() == dom_Frequency;
  if (spectrum) {
    // Zero stands for "not set". A frequency source with 512 points then gives 512; for a time
    // source the edit is left empty further down.
    if (numFreq == 0) numFreq = source->GetPointCount();
    if (!IsRangeValidForScale(range, Rec.FreqAxisType)) source->GetXRange(range);
  }
  Button_OrgGraph->setEnabled(spectrum);
  Label_GetFromGraph->setEnabled(spectrum);
  if (numFreq == 0)
    NEd_NumFrequ->SetEditText("");
  else
    NEd_NumFrequ->SetValue(numFreq);
  NEd_FrequMin->SetValue(range.Min);
  NEd_FrequMax->SetValue(range.Max);
  SelectAxisTypeInCombo(Rec.FreqAxisType, Combo_AxisType);
  // If the stored type selected nothing in the list, the first entry is taken so that the combo is
  // not left blank.
  if (Combo_AxisType->currentIndex() < 0 && Combo_AxisType->count() > 0) Combo_AxisType->setCurrentIndex(0);
  Check_HasSmoothing->setChecked(Rec.Smoothed);
  Check_InvertYAxis->setChecked(Rec.InvertYAxis);
  if (source) {
    BuildPreview(Rec, *source);
  } else {
    Panel_Legend->setText(SDecayNeedsDomain);
    Panel_Legend->setStyleSheet("color: red;");
    // Without a usable source there is nothing to analyse, so OK is disabled along with the red
    // hint.
    if (QPushButton* ok = OkButton()) ok->setEnabled(false);
  }
  FFilling = false;
}

// A number is stored only if its edit yields one; otherwise Rec keeps the value it came with.
// Callers should therefore pass a record that already holds sensible values. The slider position
// is not stored, as it only serves the preview.
void TForm_CalcDecaySpectrum::GetParams(TWekDecayParamRec& Rec) {
  int32_t n = 0;
  double v = 0.0;
  if (NEd_NumCurves->TryGetInteger(n, true)) Rec.NumCurves = n;
  if (NEd_RaiseTime->TryGetValue(v, true)) Rec.RaiseTime = v;
  Rec.Window = ToDecayProcessWindow(Graph_Curves->ProcWin().Rec);
  if (NEd_NumFrequ->TryGetInteger(n, true)) Rec.NumFrequencies = n;
  if (NEd_FrequMin->TryGetValue(v, true)) Rec.FreqRange.Min = v;
  if (NEd_FrequMax->TryGetValue(v, true)) Rec.FreqRange.Max = v;
  Rec.FreqAxisType = std::max(GetSelectedAxisType(Combo_AxisType), 0);
  // A logarithmic type takes the variant that suits the sign of the range.
  TRange r = Rec.FreqRange;
  // The check works on the copy r, so whatever it does to the range, Rec.FreqRange keeps the
  // limits as entered.
  NEd_FrequMax->ValidateAxisRange(r, Rec.FreqAxisType, true);
  Rec.Smoothed = Check_HasSmoothing->isChecked();
  Rec.InvertYAxis = Check_InvertYAxis->isChecked();
}

// Stops at the first edit that is not valid. The preview calls it quietly, so the focus stays
// where the user is typing; ValidateInput calls it aloud and the focus moves to the edit in
// question.
bool TForm_CalcDecaySpectrum::validate(bool Quiet) {
  for (TYDNEdit* e : {NEd_NumCurves, NEd_RaiseTime, NEd_NumFrequ, NEd_FrequMin, NEd_FrequMax})
    if (!e->IsValid(Quiet)) {
      if (!Quiet) e->setFocus();
      return false;
    }
  return true;
}

// ---------------------------------------------------------------- preview

void TForm_CalcDecaySpectrum::BuildPreview(const TWekDecayParamRec& Rec, TCurveDataGraph& Source) {
  FImpulse = Graph_Curves->NewCurveZL(0, false, Source.GetLegend(), false);
  if (!FImpulse) return;
  TRange time{0.0, 0.0};
  try {
    // A time curve is copied as it is. A frequency curve is transformed with the stored Fourier
    // response preferences, which also yields the time range. Either way, time holds the span that
    // the limits and the display below are derived from.
    if (Source.GetDomainType() == dom_Time) {
      FImpulse->Assign(Source, true, false);
      FImpulse->UpdateXRange();
      FImpulse->GetXRange(time);
    } else {
      const TFourierParamRec params = ToFourierParamRec(FourierResponsePrefs());
      FourierCurveFreqToTime(params, Source, *FImpulse, time, [](int32_t, bool&) {});
    }
  } catch (const std::exception& e) {
    // A failed copy or transform shows its message in the information label, and this call builds
    // neither the window curve nor the axes.
    Panel_Legend->setText(QString::fromStdString(e.what()));
    return;
  }
  // The raise time may not go beyond the end of the time response, and its spin step follows the
  // resolution of that range.
  NEd_RaiseTime->SetAA_MaxLimit(time.Max);
  NEd_RaiseTime->SetAA_SpinLinStep(GetRangeResolution(time));
  Graph_Curves->ProcWin().SetRecord(ToProcWinRec(Rec.Window));
  Graph_Curves->ProcWin().UpdatePositions();
  // The record is read back after UpdatePositions, so adjustments made by the graph itself do not
  // look like a user's change to ProcWinChanged.
  FLastWindow = Graph_Curves->ProcWin().Rec;
  // A tenth of the span is added on the left, which leaves room for the rising edge ahead of the
  // first sample. A response from 0 to 2 s is shown from -0.2 to 2 s.
  const TRange display{time.Min - 0.1 * (time.Max - time.Min), time.Max};
  BuildProcWinCurve(display);
  ApplySlidingWindow(Rec.RaiseTime, Slider_ProcWin->value());
  SetupPreviewAxes(display);
  Graph_Curves->Refresh(4);  // the left value axis fits the impulse response
}

// Lays points of constant value 1 evenly over the display range; the visible edge comes only from
// the process window that ApplySlidingWindow sets. With five points over -0.2 to 2 they fall at
// -0.2, 0.35, 0.9, 1.45 and 2.
void TForm_CalcDecaySpectrum::BuildProcWinCurve(const TRange& Display) {
  // At least two points are needed, because the spacing below divides by n - 1.
  const int32_t n = std::max(FImpulse ? FImpulse->GetPointCount() : 0, 2);
  FProcWin = Graph_Curves->NewCurveZR(n, false, "Proc Win", false);
  if (!FProcWin) return;
  FProcWin->IgnoreProcessWindow = true;
  FProcWin->Init(n, 0);
  // AddPoint appends, so the count goes back to zero after Init has sized the curve.
  FProcWin->Count = 0;
  for (int32_t i = 0; i < n; ++i)
    FProcWin->AddPoint(Display.Min + (Display.Max - Display.Min) * i / (n - 1), 1.0, 0.0);
  FProcWin->UpdateXRange();
}

// Moves the lower edge of the window while the upper edge stays at the end of the range. For a
// range of 0 to 2 s and position 25 the shift is 0.5 s: the edge reaches its top at 0.5 s and
// begins one taper length earlier. At position 100 the top of the edge meets the end of the range.
void TForm_CalcDecaySpectrum::ApplySlidingWindow(double RaiseTime, int32_t Position) {
  if (!FImpulse || !FProcWin) return;
  TRange range;
  int32_t first = 0, last = -1, lo = 0, hi = 0;
  FImpulse->GetProcessIndexRange(range, first, last, lo, hi);
  // An empty index range leaves the window and the label as they were. The starting values 0 and
  // -1 already count as empty.
  if (first < 0 || last < first) return;
  const double taper = ApplyTaperFactor(std::max(RaiseTime, 0.0));
  const double shift = (range.Max - range.Min) * Position * 0.01;
  TProcWinRec w;
  w.Active = true;
  w.Kind = 2;
  w.LowerA = range.Min - taper + shift;
  w.LowerB = range.Min + shift;
  w.UpperA = w.UpperB = range.Max;
  // A raise time of zero gives a hard edge instead of a soft one.
  w.LowerSoft = RaiseTime > 0.0;
  w.UpperSoft = false;
  // Only the curve's own window changes: its points, and so its cached x range, stay.
  FProcWin->SetProcessWindow(w);
  Panel_Legend->setStyleSheet("");
  // Both figures describe the processed part of the impulse, not the slider position. The index
  // range includes both ends, so 10 to 19 counts as 10 samples.
  Panel_Legend->setText(QString::fromStdString("Time range = " + FormatRangeWithUnit(range, 3, ut_Time, false, false) +
                                               ", Num samples = " + std::to_string(last - first + 1)));
}

void TForm_CalcDecaySpectrum::SetupPreviewAxes(const TRange& Display) {
  // The fixed window axis must not be tied to the x axis by the style's iso anchoring.
  for (int32_t side : {0, 1}) {
    TAxisIsoRec iso = Graph_Curves->GetZIsoSettings(side);
    iso.AnchorMode = iam_Off;
    Graph_Curves->SetZIsoSettings(side, iso);
  }
  // The window's 0..1 has nothing in common with the response's values: its axis gets ticks of its own.
  Graph_Curves->Layout().General.RightOrdinateMode = 1;
  Graph_Curves->SetAxisLegendTextAndUnit(ai_X, "Time", ut_Time);
  Graph_Curves->SetXRange(Display);
  Graph_Curves->SetAxisLegendTextAndUnit(ai_Left, "Impulse response", ut_SCI);
  Graph_Curves->SetAxisLegendTextAndUnit(ai_Right, "Processing window", ut_SCI);
  // The window's values run from 0 to 1, so on this range they start a fifth of the way up and end
  // at three fifths, clear of the top and bottom of the graph.
  Graph_Curves->SetZRRange(TRange{-0.5, 2.0});
}

// Reads the controls into a scratch record, so previewing never alters stored settings. While an
// edit is not valid, the last preview stays on screen.
void TForm_CalcDecaySpectrum::Slider_ProcWin_Change() {
  if (FFilling || FPreviewing) return;
  FPreviewing = true;
  if (validate(true)) {
    TWekDecayParamRec scratch{};
    GetParams(scratch);
    ApplySlidingWindow(scratch.RaiseTime, Slider_ProcWin->value());
    Graph_Curves->RedrawCurves();
  }
  FPreviewing = false;
}

// A spin step already gives a complete number and waits 200 ms; typing gets 500 ms so that a
// half-typed number is less likely to be used.
void TForm_CalcDecaySpectrum::RestartTimer(bool Spin) {
  Timer_Edit->stop();
  Timer_Edit->setInterval(Spin ? 200 : 500);
  Timer_Edit->start();
}

void TForm_CalcDecaySpectrum::Timer_EditTimer() {
  // This is also called directly when the frequency count loses focus. The timer is then still
  // running and would cause a second refresh.
  Timer_Edit->stop();
  if (!FFilling) Slider_ProcWin_Change();
}

void TForm_CalcDecaySpectrum::NEd_Change(TYDNEdit* Sender, bool Spin) {
  // Only the edit the user is working in counts; a value or limit changed from code elsewhere
  // starts no refresh.
  if (FFilling || !Sender->hasFocus()) return;
  FChangedEdit = Sender;
  RestartTimer(Spin);
}

void TForm_CalcDecaySpectrum::NEd_ReturnPressed() {
  Timer_Edit->stop();
  Slider_ProcWin_Change();
}

void TForm_CalcDecaySpectrum::NEd_Exit() {
  // Leaving the field applies a pending change at once instead of waiting for the timer, but only
  // if the raise time was the edit last changed.
  if (Timer_Edit->isActive() && FChangedEdit == NEd_RaiseTime) {
    Timer_Edit->stop();
    Slider_ProcWin_Change();
  }
}

// Runs after each gesture on the graph and after the process window dialog. An unchanged record
// ends here; a changed one is remembered and refreshes the preview through the short timer delay.
void TForm_CalcDecaySpectrum::ProcWinChanged() {
  const TProcWinRec now = Graph_Curves->ProcWin().Rec;
  if (now == FLastWindow) return;
  FLastWindow = now;
  RestartTimer(true);
}

// The filter sees a release before the graph handles it, so the comparison is queued with a zero
// timer and runs once the graph has dealt with the event. Events are passed on to the base class,
// not consumed here.
bool TForm_CalcDecaySpectrum::eventFilter(QObject* Watched, QEvent* E) {
  if (E->type() == QEvent::FocusOut) {
    if (Watched == NEd_RaiseTime) NEd_Exit();
    if (Watched == NEd_NumFrequ && Timer_Edit->isActive() && FChangedEdit == NEd_NumFrequ) Timer_EditTimer();
  } else if (Watched == Graph_Curves && (E->type() == QEvent::MouseButtonRelease || E->type() == QEvent::KeyRelease)) {
    // The graph tells nothing of a moved process window: compare after each gesture.
    QTimer::singleShot(0, this, [this] { ProcWinChanged(); });
  }
  return TForm_CalcBase::eventFilter(Watched, E);
}

void TForm_CalcDecaySpectrum::Button_ProcWinGraph_Click() {
  Graph_Curves->ShowProcessWindowDialog();
  ProcWinChanged();
}

// Copies point count, x range and axis type from a frequency source into the edits. The preview
// depends on none of these, so the handlers stay muted and nothing is redrawn.
void TForm_CalcDecaySpectrum::Button_OrgGraph_Click() {
  TCurveDataGraph* source = GetSource();
  if (!source || source->GetDomainType() != dom_Frequency) return;
  FFilling = true;
  NEd_NumFrequ->SetValue(source->GetPointCount());
  TRange range;
  source->GetXRange(range);
  NEd_FrequMin->SetValue(range.Min);
  NEd_FrequMax->SetValue(range.Max);
  if (FSourcePanel) SelectAxisTypeInCombo(FSourcePanel->GetCurvesGraph()->GetXScaleType(), Combo_AxisType);
  FFilling = false;
}

}  // namespace kelo
