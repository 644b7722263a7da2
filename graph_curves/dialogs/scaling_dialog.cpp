/*
 * Shows the scaling of the selected curves, or of the curves behind a contour plot, and writes
 * changes back into their scaling records. Both constructors build the pages, collect Curves_ and
 * load the widgets while Busy_ silences the handlers. Spin buttons, radio buttons, the level type
 * and the check boxes act on the curves at once, whereas typed numbers wait for Apply. In a curve
 * selection, a field whose values differ is left blank and marked as disregarded, and Apply passes
 * over it until a value is spun or entered. Changes end in a refresh of the graph and, for a
 * contour, may be passed on to siblings.
 */
#include "graph_curves/dialogs/scaling_dialog.h"

#include <QButtonGroup>
#include <algorithm>
#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph_curves/dialogs/install_dialogs.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

// Asked before one setting is written over curves that currently disagree.
const char* const AlignQuestion =
    "Are you sure?\r\nCurrently there are curves with different properties.\r\nOn continuing all these properies "
    "will be aligned.\r\nThis function is irreversible.";

QLabel* Note(const QString& Text, QWidget* Parent) {
  auto* L = new QLabel(Text, Parent);
  L->setWordWrap(true);
  return L;
}

// Describes one numeric edit. EditDefs is indexed by the sf_ constants, so its rows must stay in
// their order.
struct TEditDef {
  const char* Caption;
  double Min, Max;
  int32_t Decimals;
  // DC offset and x shift take the units of the loaded curve, which are not known while the pages
  // are built; build sets ut_SCI for them until then.
  int32_t Units;  // -1: set at load time
  int32_t Spin;
  double Step;  // linear step or smallest logarithmic value
  bool BlankAsZero;
};

// By field (sf_*).
const TEditDef EditDefs[sf_Count] = {
    {"Level &reference value", 1e-15, 1e15, 8, ut_SCI, sed_log, 0.01, false},
    {"dB level", -400, 400, 6, ut_Level, sed_lin, 1, false},
    {"Factor", -1e15, 1e15, 6, ut_SCI, sed_log, 0.01, false},
    {"DC offset", -1e15, 1e15, 6, -1, sed_lin, 1, false},
    {"&t", -1e15, 1e15, 6, ut_Time, sed_log, 0.001, true},
    {"&x", -1e15, 1e15, 6, ut_Distance, sed_log, 0.001, true},
    {"&phi", -1e15, 1e15, 6, ut_Degree, sed_lin, 1, true},
    {"&Shifting", -1e15, 1e15, 6, -1, sed_lin, 1, false},
    {"S&tretch", 1e-15, 1e15, 6, ut_SCI, sed_log, 0.01, false},
};

}  // namespace

// Returns a reference, so a caller can put its own function in place of the message box.
std::function<bool(const std::string& Text)>& ScalingConfirm() {
  static std::function<bool(const std::string&)> F = [](const std::string& T) { return ConfirmOkCancel(T); };
  return F;
}

// The tab to open next time, shared by the curve and contour forms of the dialog and written by
// the destructor.
int32_t& TForm_Scaling::LastPage() {
  static int32_t Page = 0;
  return Page;
}

// Replaceable like ScalingConfirm; called when the list refuses periodic rendering.
std::function<void(const std::string&)>& TForm_Scaling::PeriodicError() {
  static std::function<void(const std::string&)> F = [](const std::string& T) { ShowErrorMessage(T); };
  return F;
}

// Keeps the sibling choice from one dialog to the next; it starts as off.
bool& TForm_Scaling::SiblingsState() {
  static bool state = false;
  return state;
}

// Works on the selected curves, or on the focused one if nothing is selected. With neither, the
// dialog still opens but Apply is disabled.
TForm_Scaling::TForm_Scaling(QWidget* Owner, TQGraph_Curves& Graph)
    : TForm_HelpBase(Owner), Graph_(Graph), CurvesGraph_(&Graph) {
  build();
  Curves_ = Graph.SelectedCurves();
  if (Curves_.empty())
    if (TCurveDataGraph* C = Graph.GetFocusedCurve()) Curves_.push_back(C);
  // Filling the edits can call their OnChange handlers, which must not react to half-loaded
  // fields.
  Busy_ = true;
  loadCurves();
  Busy_ = false;
  // The clamp is needed because the contour form has one more tab: leaving it on "y-axis", index
  // 6, opens the curve form on "x-axis", index 5.
  PageControl->setCurrentIndex(std::clamp(LastPage(), 0, PageControl->count() - 1));
  resize(580, 540);
}

TForm_Scaling::TForm_Scaling(QWidget* Owner, TQGraph_Base& Graph, IContourScalingHost& Contour)
    : TForm_HelpBase(Owner), Graph_(Graph), Contour_(&Contour) {
  build();
  // Must precede loadContour, which fills the widgets of this page, and the choice of the tab,
  // which counts it.
  buildContourPage();
  Contour.ScalingList().AddToList(Curves_);
  Busy_ = true;
  loadContour();
  Busy_ = false;
  PageControl->setCurrentIndex(std::clamp(LastPage(), 0, PageControl->count() - 1));
  resize(580, 540);
}

// Creates the pages and buttons common to both forms. No curve is touched here, as Curves_ is
// still empty.
void TForm_Scaling::build() {
  setWindowTitle("Scaling Data");
  SetHelpContext(1480);
  auto* Top = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  Top->addWidget(PageControl, 1);

  // Builds a page with one row for each given field and returns the page with its layout, so that
  // the caller can append notes and further widgets.
  auto EditsPage = [&](const QString& Name, const QString& Header, std::initializer_list<int32_t> Fields) {
    auto* Page = new QWidget(PageControl);
    auto* V = new QVBoxLayout(Page);
    auto* Box = new QGroupBox(Header, Page);
    auto* G = new QGridLayout(Box);
    int Row = 0;
    for (int32_t F : Fields) {
      const TEditDef& D = EditDefs[F];
      auto* E = new TYDNEdit(Box);
      E->Setup(D.Decimals, D.Units < 0 ? ut_SCI : D.Units, 0.0, D.Min, D.Max);
      E->SetAA_Spin(D.Spin);
      // Step has two meanings: the smallest value for logarithmic spinning, or the increment for
      // linear spinning.
      if (D.Spin == sed_log) E->SetAA_SpinLogMin(D.Step);
      else E->SetAA_SpinLinStep(D.Step);
      E->SetAA_BlankAsZero(D.BlankAsZero);
      E->SetAA_Show_Buttons(true);
      auto* Caption = new QLabel(D.Caption, Box);
      auto* Unit = new QLabel(Box);
      E->SetAA_CaptionLabel(Caption);
      E->SetAA_UnitLabel(Unit);
      // F is captured by value, so each edit reports its own field. Spinning writes to the curves
      // immediately through spun.
      E->AA_OnSpinValue = [this, F](TYDNEdit*, double X) { spun(F, X); };
      G->addWidget(Caption, Row, 0);
      G->addWidget(E, Row, 1);
      // The spin control is created by the edit and may be absent, hence the test.
      if (QWidget* S = E->SpinControl()) G->addWidget(S, Row, 2);
      G->addWidget(Unit, Row, 3);
      ++Row;
      // From here on the field number is enough to reach its edit, whichever page holds it.
      Edits[F] = E;
    }
    G->setColumnStretch(1, 1);
    V->addWidget(Box);
    PageControl->addTab(Page, Name);
    return std::make_pair(Page, V);
  };

  auto* Info = Note(
      "Please, note\n\nDomain and Levels are properies of the curves.\n\nScaling values modify only the mapping to "
      "the screen and are reversible by leaving the entry-fields blank.\n\nCheck-boxes and buttons will take "
      "immediate effect, the result of which may be only observable at a later stage, such as at mathematical "
      "transformations.",
      PageControl);
  Info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  Info->setMargin(12);
  PageControl->addTab(Info, "Info");

  auto* DomPage = new QWidget(PageControl);
  auto* DV = new QVBoxLayout(DomPage);
  auto* DomBox = new QGroupBox("Domain", DomPage);
  auto* DB = new QVBoxLayout(DomBox);
  Radio_Domain = new QButtonGroup(this);
  const char* DomItems[] = {"Unknown ", "Time", "Frequency       ", "Ambiguous"};
  // The button ids of the first three items are stored directly as Domain, so their order must not
  // change. "Ambiguous" stands for curves that disagree and is never stored.
  for (int i = 0; i < 4; ++i) {
    auto* R = new QRadioButton(DomItems[i], DomBox);
    Radio_Domain->addButton(R, i);
    DB->addWidget(R);
  }
  DV->addWidget(DomBox);
  DV->addWidget(Note("Domain is important for correct processing of, for example, the Fourier transformation etc.", DomPage));
  DV->addStretch(1);
  PageControl->addTab(DomPage, "Domain");

  auto [LevPage, LV] = EditsPage("Levels", "", {sf_LevelRef});
  LV->addWidget(Note("The custom reference value, Ref, multiplies the already existing reference value according to "
                     "\"Level Type\". Note, the reference value is used only for dB-Level mapping and is ignored "
                     "during processings.",
                     LevPage));
  auto* TypeRow = new QHBoxLayout;
  auto* TypeLabel = new QLabel("Level &type", LevPage);
  Combo_LevelType = new QComboBox(LevPage);
  // levelTypeChosen stores the item index as LevelType, so the items must follow the dbl_
  // constants without gaps.
  for (int32_t T = dbl_Peak; T <= dbl_Intensity1m; ++T)
    Combo_LevelType->addItem(QString::fromStdString(DBLevelTypeCaption(T, "   ")));
  TypeLabel->setBuddy(Combo_LevelType);
  TypeRow->addWidget(TypeLabel);
  TypeRow->addWidget(Combo_LevelType, 1);
  LV->addLayout(TypeRow);
  LV->addWidget(Note("The Level Type controls the mapping of data given in physical units to the logarithmic "
                     "dB-scale. Basically, peak-values are assumed for the physical data.",
                     LevPage));
  LV->addStretch(1);

  auto [AmpPage, AV] = EditsPage("Amplitude", "", {sf_DBLevel, sf_Factor, sf_DCOffset});
  Label_AmplTot = new QLabel(AmpPage);
  Label_HintAmpl = new QLabel(AmpPage);
  AV->addWidget(Label_AmplTot);
  AV->addWidget(Label_HintAmpl);
  AV->addWidget(Note("DC offset can only applied to scalar, ie non-complex, curves", AmpPage));
  AV->addStretch(1);

  auto [PhPage, PV] = EditsPage("Phase", "Phase shift = exp(j.w.t - j.k.x + j.phi)", {sf_PhaseT, sf_PhaseX, sf_PhasePhi});
  Check_Phase_Conj = new QCheckBox("Conjugate complex of original data", PhPage);
  PV->addWidget(Check_Phase_Conj);
  PV->addWidget(Note("\"Conjugate complex\" is only applied to the orginal data but not to t, x and phi.", PhPage));
  PV->addStretch(1);

  auto [XPage, XV] = EditsPage("x-axis", "", {sf_XShift, sf_XStretch});
  XV->addStretch(1);
  (void)XPage;

  auto* Buttons = new QDialogButtonBox(this);
  Button_Range = Buttons->addButton("&Range...", QDialogButtonBox::ActionRole);
  Button_Apply = Buttons->addButton(QDialogButtonBox::Apply);
  Buttons->addButton(QDialogButtonBox::Close);
  Buttons->addButton(QDialogButtonBox::Help);
  Top->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  connect(Button_Apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(Button_Range, &QPushButton::clicked, this, [this] {
    // The caption of the current tab selects the axis, so renaming the "x-axis" or "y-axis" tab
    // requires a change here too. The remaining pages pass 4.
    const QString Page = PageControl->tabText(PageControl->currentIndex());
    if (Contour_) {
      Contour_->ShowContourRange(Page == "x-axis" ? 0 : Page == "y-axis" ? 1 : 4);
      return;
    }
    // The range dialog is an installable hook and may be empty; the button then does nothing.
    if (CurvesGraphDialogs().Range && CurvesGraph_) CurvesGraphDialogs().Range(*CurvesGraph_, Page == "x-axis" ? 0 : 4);
  });
  // These three signals come from user action, not from setting the widgets in code, so loading
  // does not trigger them.
  connect(Radio_Domain, &QButtonGroup::idClicked, this, [this](int Id) { domainClicked(Id); });
  connect(Combo_LevelType, &QComboBox::activated, this, [this](int I) { levelTypeChosen(I); });
  connect(Check_Phase_Conj, &QCheckBox::clicked, this, [this] { conjugateClicked(); });
  // The total follows the typed text at once, although the typed values reach the curves only with
  // Apply.
  for (int32_t F : {sf_DBLevel, sf_Factor})
    Edits[F]->OnChange = [this](TYDCustomEdit*) {
      if (!Busy_) updateAmplTexts();
    };
}

// Adds the page that exists only for a contour. Its values belong to the curve list as a whole and
// not to a single curve, which is why these edits stand outside Edits.
void TForm_Scaling::buildContourPage() {
  auto* Page = new QWidget(PageControl);
  auto* V = new QVBoxLayout(Page);
  auto* Box = new QGroupBox("", Page);
  auto* G = new QGridLayout(Box);
  const auto Edit = [&](const char* Caption, int Row, double Min, double Max, int32_t Spin, double Step) {
    auto* E = new TYDNEdit(Box);
    E->Setup(6, ut_SCI, 0.0, Min, Max);
    E->SetAA_Spin(Spin);
    if (Spin == sed_log) E->SetAA_SpinLogMin(Step);
    else E->SetAA_SpinLinStep(Step);
    E->SetAA_Show_Buttons(true);
    auto* Label = new QLabel(Caption, Box);
    auto* Unit = new QLabel(Box);
    E->SetAA_CaptionLabel(Label);
    E->SetAA_UnitLabel(Unit);
    // Both edits share one handler, since ySpun reads them again and ignores the spun value passed
    // in.
    E->AA_OnSpinValue = [this](TYDNEdit*, double) { ySpun(); };
    G->addWidget(Label, Row, 0);
    G->addWidget(E, Row, 1);
    if (QWidget* S = E->SpinControl()) G->addWidget(S, Row, 2);
    G->addWidget(Unit, Row, 3);
    return E;
  };
  NEd_YShift = Edit("S&hifting", 0, -1e15, 1e15, sed_lin, 1.0);
  NEd_YStretch = Edit("Str&etch", 1, 1e-15, 1e15, sed_log, 0.01);
  G->setColumnStretch(1, 1);
  V->addWidget(Box);
  Check_IsPeriodic = new QCheckBox("&Periodic mod 360", Page);
  V->addWidget(Check_IsPeriodic);
  Label_PeriodicHint = Note("Periodic rendering maps the y values modulo 360 degree onto the y-axis.", Page);
  V->addWidget(Label_PeriodicHint);
  V->addStretch(1);
  PageControl->addTab(Page, "y-axis");
  connect(Check_IsPeriodic, &QCheckBox::clicked, this, [this] { periodicClicked(); });

  // Placed below the tabs, so it applies whichever page is open. In the curve form the pointer
  // remains null.
  Check_Siblings = new QCheckBox("Assign to siblings as well", this);
  layout()->addWidget(Check_Siblings);
  // The new state is remembered at once, and ticking the box also sends the current settings
  // without waiting for Apply.
  connect(Check_Siblings, &QCheckBox::clicked, this, [this](bool On) {
    SiblingsState() = On;
    if (On) notifySiblings();
  });
}

// Loads from the first curve as representative of the list; unlike loadCurves it does not look for
// differences, so "Ambiguous" is hidden from the start.
void TForm_Scaling::loadContour() {
  QAbstractButton* Ambiguous = Radio_Domain->button(AmbiguousIndex);
  Ambiguous->setHidden(true);
  TCurveDataListGraph& L = Contour_->ScalingList();
  // One spin step is a hundredth of the largest y value shown: 2 for 200. A maximum of zero would
  // give a step without effect, so 0.01 is used instead.
  NEd_YShift->SetAA_SpinLinStep(0.01 * std::fabs(Contour_->ShownYMax()) > 0.0 ? 0.01 * std::fabs(Contour_->ShownYMax())
                                                                                : 0.01);
  // Offered only if the graph can pass scaling on and there is a curve to take it from.
  Check_Siblings->setVisible(Graph_.HasScalingToSiblings() && !Curves_.empty());
  Check_Siblings->setChecked(SiblingsState());
  if (Curves_.empty()) {
    Button_Apply->setEnabled(false);
    updateAmplTexts();
    return;
  }
  const TCurveDataGraph& C = *Curves_.front();
  const TCurveScalingRec& S = C.Scaling;
  // A Domain outside 0 to 2 is shown as the nearest of the three items.
  if (QAbstractButton* B = Radio_Domain->button(std::clamp(S.Domain, 0, 2))) B->setChecked(true);
  Combo_LevelType->setCurrentIndex(S.LevelType);
  Check_Phase_Conj->setChecked(S.PhaseCorrection.InvertPhase);
  Edits[sf_DCOffset]->SetAA_Units(C.YUnit);
  Edits[sf_XShift]->SetAA_Units(C.XUnit);
  for (int32_t F = 0; F < sf_Count; ++F) Edits[F]->SetValue(GetScalingField(S, F));
  TStretchShiftRec Y;
  L.GetYScaling(Y);
  NEd_YShift->SetAA_Units(L.GetYUnit());
  NEd_YShift->SetValue(Y.Shift);
  NEd_YStretch->SetValue(Y.Stretch);
  Check_IsPeriodic->setChecked(L.Periodic);
  // Stretch is locked during periodic rendering; ySpun and Apply test the enabled state and then
  // leave the stored stretch alone.
  NEd_YStretch->setEnabled(!L.Periodic);
  Label_PeriodicHint->setVisible(Contour_->IsYAngular());
  updateAmplTexts();
}

void TForm_Scaling::ySpun() {
  if (Busy_ || !Contour_) return;
  TCurveDataListGraph& L = Contour_->ScalingList();
  TStretchShiftRec Y;
  // Starting from the current scaling lets an edit without a valid value keep what the list
  // already has.
  L.GetYScaling(Y);
  double V = 0;
  if (NEd_YShift->TryGetValue(V, true)) Y.Shift = V;
  if (NEd_YStretch->isEnabled() && NEd_YStretch->TryGetValue(V, true)) Y.Stretch = V;
  L.SetYScaling(Y);
  if (!Curves_.empty()) refreshGraph();
}

void TForm_Scaling::periodicClicked() {
  if (Busy_ || !Contour_) return;
  TCurveDataListGraph& L = Contour_->ScalingList();
  const bool On = Check_IsPeriodic->isChecked();
  // The list may refuse, so L.Periodic is read back afterwards instead of relying on the check
  // box.
  L.SetPeriodic(On);
  if (On && !L.Periodic) {
    PeriodicError()("Periodic rendering not possible. y-range needs to be smaller than 360 degree");
    Check_IsPeriodic->setChecked(false);
  }
  // Uses the state the list accepted: after a refusal the stretch edit stays available.
  NEd_YStretch->setEnabled(!L.Periodic);
  if (!Curves_.empty()) refreshGraph();
}

void TForm_Scaling::notifySiblings() {
  // Check_Siblings is null in the curve form. isVisible is also false until the dialog is on
  // screen, so nothing is sent while it is being set up.
  if (!Check_Siblings || !Check_Siblings->isVisible() || !Check_Siblings->isChecked() || Curves_.empty()) return;
  const TCurveScalingRec& S = Curves_.front()->Scaling;
  // Siblings receive just the domain, level type and level reference of the first curve; factors,
  // phases and shifts stay private to this graph.
  Graph_.DoScalingToSiblings(TScalingToSiblingsRec{S.Domain, S.LevelType, S.LevelRef});
}

// Runs however the dialog was closed. The tab widget still exists here, as child widgets are
// deleted later by the base class destructor.
TForm_Scaling::~TForm_Scaling() { LastPage() = PageControl->currentIndex(); }

// Compares the selected curves with the first one and shows a setting only where they agree.
void TForm_Scaling::loadCurves() {
  QAbstractButton* Ambiguous = Radio_Domain->button(AmbiguousIndex);
  if (Curves_.empty()) {
    Button_Apply->setEnabled(false);
    Ambiguous->setHidden(true);
    updateAmplTexts();
    return;
  }
  const TCurveScalingRec& S = Curves_.front()->Scaling;
  std::vector<const TCurveScalingRec*> Recs;
  bool DomainsDiffer = false, ConjDiffer = false, XUnitsDiffer = false;
  LevelTypesDiffer_ = false;
  for (TCurveDataGraph* C : Curves_) {
    Recs.push_back(&C->Scaling);
    DomainsDiffer |= C->Scaling.Domain != S.Domain;
    LevelTypesDiffer_ |= C->Scaling.LevelType != S.LevelType;
    ConjDiffer |= C->Scaling.PhaseCorrection.InvertPhase != S.PhaseCorrection.InvertPhase;
    XUnitsDiffer |= C->XUnit != Curves_.front()->XUnit;
  }
  // Compares the numeric fields over all records, giving one flag for each sf_ field.
  const TScalingFieldFlags Differ = DifferingScalingFields(Recs);

  Edits[sf_DCOffset]->SetAA_Units(Curves_.front()->YUnit);
  // A shift cannot carry one curve's x unit if the others use different ones, so ut_SCI is shown.
  Edits[sf_XShift]->SetAA_Units(XUnitsDiffer ? ut_SCI : Curves_.front()->XUnit);
  for (int32_t F = 0; F < sf_Count; ++F) {
    const bool LevelDependent = F == sf_DBLevel || F == sf_Factor;
    // dB level and factor are tied to the level type, so with mixed types no single value can be
    // shown. Disabling the edits makes Apply skip them; levelTypeChosen opens them again.
    if (LevelDependent && LevelTypesDiffer_) {
      Edits[F]->setText("");
      Edits[F]->setEnabled(false);
      continue;
    }
    Edits[F]->SetValue(GetScalingField(S, F));
    // With stretches 1 and 2 the edit is blank and disregarded, so Apply leaves both curves as
    // they are.
    if (Differ[F]) {
      Edits[F]->setText("");
      Edits[F]->SetDisregarded(true);
    }
  }
  // "Ambiguous" stays visible only in this case, and domainClicked takes that visibility as the
  // sign that it has to ask.
  if (DomainsDiffer) {
    Radio_Domain->button(AmbiguousIndex)->setChecked(true);
  } else {
    Ambiguous->setHidden(true);
    if (QAbstractButton* B = Radio_Domain->button(std::clamp(S.Domain, 0, 2))) B->setChecked(true);
  }
  // Index -1 leaves the box without a selection, so no type is shown as common to all.
  Combo_LevelType->setCurrentIndex(LevelTypesDiffer_ ? -1 : S.LevelType);
  if (ConjDiffer) {
    // The third state shows that some curves are conjugated and others are not; it must be allowed
    // before it can be set.
    Check_Phase_Conj->setTristate(true);
    Check_Phase_Conj->setCheckState(Qt::PartiallyChecked);
  } else {
    Check_Phase_Conj->setChecked(S.PhaseCorrection.InvertPhase);
  }
  updateAmplTexts();
}

void TForm_Scaling::updateAmplTexts() {
  // Cleared first, so each early return below leaves no outdated total on the page.
  Label_AmplTot->clear();
  Label_HintAmpl->clear();
  TYDNEdit* DB = Edits[sf_DBLevel];
  TYDNEdit* Fa = Edits[sf_Factor];
  double D = 0, F = 0;
  // A blank or locked field means the curves have no common value, and so no common total.
  if (DB->Disregarded() || Fa->Disregarded() || !DB->isEnabled() || !Fa->isEnabled()) return;
  if (!DB->TryGetValue(D, true) || !Fa->TryGetValue(F, true)) return;
  // Without curves the level type falls back to dbl_Peak.
  const int32_t Type = Curves_.empty() ? dbl_Peak : Curves_.front()->Scaling.LevelType;
  Label_AmplTot->setText(QString::fromStdString(TotalAmplificationText(Type, F, D)));
  Label_HintAmpl->setText(QString::fromStdString(AmplificationHint(Type)));
}

void TForm_Scaling::refreshGraph() { Graph_.Refresh(0); }

void TForm_Scaling::domainClicked(int32_t Item) {
  if (Busy_ || Item == AmbiguousIndex || Curves_.empty()) return;
  QAbstractButton* Ambiguous = Radio_Domain->button(AmbiguousIndex);
  // isHidden reports whether the button was hidden on purpose; isVisible would also be false
  // whenever another tab is in front.
  if (!Ambiguous->isHidden() && !ScalingConfirm()(AlignQuestion)) {
    // Declining puts the radio group back to the state before the click, with the curves
    // unchanged.
    Ambiguous->setChecked(true);
    return;
  }
  for (TCurveDataGraph* C : Curves_) {
    C->Scaling.Domain = Item;
    if (Item == dom_Time || Item == dom_Frequency) {
      // Time and frequency also fix the x unit. The unit name serves as legend only where there is
      // none, so a user's own legend survives.
      C->XUnit = Item == dom_Time ? ut_Time : ut_Frequency;
      if (C->GetLegend().empty()) C->SetLegend(UnitTypeName(C->XUnit));
    }
  }
  // All curves now agree, and hiding the item keeps the next click from asking again.
  Ambiguous->setHidden(true);
  refreshGraph();
}

void TForm_Scaling::levelTypeChosen(int32_t Index) {
  // A negative index means no selection and must not be stored as a level type.
  if (Busy_ || Index < 0 || Curves_.empty()) return;
  if (LevelTypesDiffer_ && !ScalingConfirm()(AlignQuestion)) {
    Combo_LevelType->setCurrentIndex(-1);
    return;
  }
  for (TCurveDataGraph* C : Curves_) C->Scaling.LevelType = Index;
  refreshGraph();
  // With one common type, the dB level and factor edits locked by loadCurves can be used again.
  if (LevelTypesDiffer_) {
    LevelTypesDiffer_ = false;
    // Refilling the edits would otherwise call updateAmplTexts for each change; it is called once
    // at the end instead.
    Busy_ = true;
    for (int32_t F : {sf_DBLevel, sf_Factor}) {
      Edits[F]->setEnabled(true);
      Edits[F]->SetValue(GetScalingField(Curves_.front()->Scaling, F));
      std::vector<const TCurveScalingRec*> Recs;
      for (TCurveDataGraph* C : Curves_) Recs.push_back(&C->Scaling);
      // Equal types do not imply equal values, so a field that still differs is blanked and
      // skipped as in loadCurves.
      if (DifferingScalingFields(Recs)[F]) {
        Edits[F]->setText("");
        Edits[F]->SetDisregarded(true);
      }
    }
    Busy_ = false;
  }
  updateAmplTexts();
}

void TForm_Scaling::conjugateClicked() {
  if (Busy_ || Curves_.empty()) return;
  if (Check_Phase_Conj->checkState() == Qt::PartiallyChecked) {
    ScalingConfirm()(AlignQuestion);
    return;
  }
  const bool On = Check_Phase_Conj->isChecked();
  for (TCurveDataGraph* C : Curves_) C->Scaling.PhaseCorrection.InvertPhase = On;
  // With every curve alike the third state has no meaning, and further clicks only switch between
  // on and off.
  Check_Phase_Conj->setTristate(false);
  refreshGraph();
}

// Writes a spun value to all curves at once, including those that held a different value before.
void TForm_Scaling::spun(int32_t Field, double Value) {
  if (Busy_ || Curves_.empty()) return;
  for (TCurveDataGraph* C : Curves_) {
    SetScalingField(C->Scaling, Field, Value);
    // Has to follow SetScalingField, so that it works on the record with the new value.
    UpdateCurveLevelActive(C->Scaling);
  }
  // The curves now agree on this field, so Apply may include it again.
  Edits[Field]->SetDisregarded(false);
  refreshGraph();
  if (Field == sf_DBLevel || Field == sf_Factor) updateAmplTexts();
  // Among the numeric fields only the level reference is part of what siblings receive.
  if (Field == sf_LevelRef) notifySiblings();
}

// Reads every edit before it writes anything, so an invalid entry leaves curves and list
// unchanged. Returns false for an invalid entry or when there are no curves.
bool TForm_Scaling::Apply() {
  TScalingFieldFlags Skip{};
  std::array<double, sf_Count> Values{};
  for (int32_t F = 0; F < sf_Count; ++F) {
    TYDNEdit* E = Edits[F];
    // Blank fields of differing curves and locked edits are skipped, and their text is not checked
    // either.
    Skip[F] = E->Disregarded() || !E->isEnabled();
    if (Skip[F]) continue;
    if (!E->TryGetValue(Values[F], false)) {
      // The edit's parent is the group box and that one's parent is the tab page. The page must
      // come to the front before the edit can take the focus.
      PageControl->setCurrentWidget(E->parentWidget()->parentWidget());
      E->setFocus();
      return false;
    }
  }
  if (Curves_.empty()) return false;
  if (Contour_) {
    double Shift = 0, Stretch = 1;
    if (!NEd_YShift->TryGetValue(Shift, false)) {
      NEd_YShift->setFocus();
      return false;
    }
    TCurveDataListGraph& L = Contour_->ScalingList();
    TStretchShiftRec Y;
    L.GetYScaling(Y);
    Y.Shift = Shift;
    // In periodic mode the edit is locked and Y keeps the stretch read from the list.
    if (NEd_YStretch->isEnabled()) {
      if (!NEd_YStretch->TryGetValue(Stretch, false)) {
        NEd_YStretch->setFocus();
        return false;
      }
      Y.Stretch = Stretch;
    }
    L.SetYScaling(Y);
  }
  // A copy of the first record collects the entered values. Skipped fields still hold the first
  // curve's values in it, which is why Skip is handed on together with the copy.
  TCurveScalingRec Working = Curves_.front()->Scaling;
  for (int32_t F = 0; F < sf_Count; ++F)
    if (!Skip[F]) SetScalingField(Working, F, Values[F]);
  ApplyScalingFields(Curves_, Working, Skip);
  refreshGraph();
  notifySiblings();
  return true;
}

// Registers the dialog as the graph's scaling hook and must run before the hook is used. The graph
// is both owner and target, and the dialog lives on the stack until exec returns.
void InstallScalingDialog() {
  CurvesGraphDialogs().Scaling = [](TQGraph_Curves& G) {
    TForm_Scaling F(&G, G);
    PlaceAtLegendLine(G, F);
    F.exec();
  };
}

}  // namespace kelo
