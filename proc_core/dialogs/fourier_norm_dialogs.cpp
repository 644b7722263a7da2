/*
 * Builds the Fourier and the normalizing dialog and moves their settings between a parameter
 * record and the controls. SetParams fills the controls, user changes update which of them are
 * enabled, and GetParams reads the result back. The Fourier dialog keeps its state in the controls
 * alone, whereas the normalizing dialog edits a working copy, FRec, which also holds what no
 * visible control shows at the moment. There FFilling is raised while combo boxes are refilled, so
 * that their change signals do not overwrite FRec with half-filled contents.
 */
#include "proc_core/dialogs/fourier_norm_dialogs.h"

#include <QButtonGroup>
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
#include <algorithm>

#include "app/names/fourier_norm_combo.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/normalise.h"
#include "proc_core/core/proc_records.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

// ---------------------------------------------------------------- radio groups

TRadioGroup::TRadioGroup(QWidget* Parent, const char* Name, const char* Title, const std::vector<const char*>& Items,
                         int Columns) {
  // Qt's parent chain owns the widgets: Parent owns the box, and the box owns the button group and
  // the buttons. The pointers kept here are valid only as long as Parent lives.
  Box = new QGroupBox(QString::fromUtf8(Title), Parent);
  Box->setObjectName(Name);
  Group = new QButtonGroup(Box);
  Group->setExclusive(true);
  auto* g = new QGridLayout(Box);
  // Rounds up, and the loop then fills column by column. Five items in two columns give (5 + 1) /
  // 2 = 3 rows, with items 0 to 2 on the left and 3 and 4 on the right. Columns must be at least
  // 1.
  const int rows = (static_cast<int>(Items.size()) + Columns - 1) / Columns;
  for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(Items[static_cast<size_t>(i)]), Box);
    // The button id is the item index, which ItemIndex, SetItemIndex and Button rely on.
    Group->addButton(b, i);
    g->addWidget(b, i % rows, i / rows);
  }
}

// Gives -1 when no button is checked.
int TRadioGroup::ItemIndex() const { return Group->checkedId(); }

// An index without a button, such as -1 or an unknown value from a record, clears the selection.
void TRadioGroup::SetItemIndex(int Index) {
  if (QAbstractButton* b = Group->button(Index)) {
    b->setChecked(true);
    return;
  }
  // None checked: the exclusive group must let go first.
  Group->setExclusive(false);
  for (QAbstractButton* b : Group->buttons()) b->setChecked(false);
  Group->setExclusive(true);
}

// The cast holds because the constructor adds nothing but radio buttons; an unknown index gives
// null.
QRadioButton* TRadioGroup::Button(int Index) const { return static_cast<QRadioButton*>(Group->button(Index)); }

// ---------------------------------------------------------------- Fourier

TForm_CalcFourier::TForm_CalcFourier(TForm_Wek_Base* Window, TCalcTarget* Target) : TForm_CalcBase(Window, Target) {
  setObjectName("Form_CalcFourier");
  SetTitle("Fourier Transformation");
  setWindowTitle("General Fourier Transformation");
  SetHelpContext(1880);
  auto* lay = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  {
    auto* p = new QWidget(PageControl);
    auto* v = new QVBoxLayout(p);
    FForward = std::make_unique<TRadioGroup>(p, "Radio_SpectrumForward", "Output-format of spectrum",
                                             std::vector<const char*>{"Show half spectrum only",
                                                                      "Show full in \"negative - 0 - positive\" format",
                                                                      "Show full in \"positive cyclic\" format"});
    // A plain pointer for access from outside; FForward stays the owner of the group object.
    Radio_SpectrumForward = FForward.get();
    v->addWidget(FForward->Box);
    Check_ForwardDelay = new QCheckBox("Include offset of original data as delay in the resulting spectrum", p);
    Check_ForwardDelay->setObjectName("Check_ForwardDelay");
    v->addWidget(Check_ForwardDelay);
    auto* sym = new QGroupBox("Symmetric signal window", p);
    auto* sv = new QVBoxLayout(sym);
    CheckBox_SymWin = new QCheckBox("Apply to original data", sym);
    CheckBox_SymWin->setObjectName("CheckBox_SymWin");
    sv->addWidget(CheckBox_SymWin);
    v->addWidget(sym);
    Check_GndForward = new QCheckBox("Grounding, ie original data are always extended to start at zero.", p);
    Check_GndForward->setObjectName("Check_GndForward");
    v->addWidget(Check_GndForward);
    v->addStretch(1);
    PageControl->addTab(p, "Forward");
  }
  {
    auto* p = new QWidget(PageControl);
    auto* v = new QVBoxLayout(p);
    FInverse = std::make_unique<TRadioGroup>(p, "Radio_SpectrumInverse", "Format of original data (spectrum)",
                                             std::vector<const char*>{"Is half and needs to be mirrored",
                                                                      "Is full in \"negative - 0 - positive\" format",
                                                                      "Is full in \"positive cyclic\" format"});
    Radio_SpectrumInverse = FInverse.get();
    v->addWidget(FInverse->Box);
    Check_InverseModulation = new QCheckBox("Include offset of spectrum in inverse (modulation).", p);
    Check_InverseModulation->setObjectName("Check_InverseModulation");
    v->addWidget(Check_InverseModulation);
    Check_GndInverse = new QCheckBox("Grounding, ie original data are always extended to start at zero.", p);
    Check_GndInverse->setObjectName("Check_GndInverse");
    v->addWidget(Check_GndInverse);
    v->addStretch(1);
    PageControl->addTab(p, "Inverse");
  }
  lay->addWidget(PageControl);
  auto* row = new QHBoxLayout();
  auto* normLabel = new QLabel("Normalization", this);
  Combo_Norm = new QComboBox(this);
  Combo_Norm->setObjectName("Combo_Norm");
  QFont mono("DejaVu Sans Mono");
  // Lets Qt pick another fixed-width font where the named family is not installed.
  mono.setStyleHint(QFont::Monospace);
  Combo_Norm->setFont(mono);
  FillFourierNormCombo(Combo_Norm);
  normLabel->setBuddy(Combo_Norm);
  row->addWidget(normLabel);
  row->addWidget(Combo_Norm, 1);
  lay->addLayout(row);
  Check_DFT = new QCheckBox("DFT", this);
  Check_DFT->setObjectName("Check_DFT");
  // Hidden from the start, which also makes GetParams report no DFT, since that asks for a visible
  // box.
  Check_DFT->hide();
  QDialogButtonBox* buttons = AddDialogButtons(this, lay);
  Button_SaveAsDefault = new QPushButton("Save &as default", this);
  Button_SaveAsDefault->setObjectName("Button_SaveAsDefault");
  // Keeps the Enter key from triggering a save, as push buttons in a dialog are auto-default
  // otherwise.
  Button_SaveAsDefault->setAutoDefault(false);
  buttons->addButton(Button_SaveAsDefault, QDialogButtonBox::ResetRole);
  connect(Button_SaveAsDefault, &QPushButton::clicked, this, [this] {
    // Balloon windows have a row of their own, 3, in the table of defaults; other windows use
    // their graph kind as the row.
    const int32_t row = TargetIsBalloonForm() ? 3 : GetTargetGraphKind();
    // Has to come before the save, which is given only the row number and not the values.
    GetParams(ProcParamDefaults()[static_cast<size_t>(row)].Fourier);
    // A failed save is reported here, because an exception must not leave a slot and run through
    // Qt's event loop.
    try {
      SaveFourierDefault(row);
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    }
  });
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(Check_GndForward), static_cast<QAbstractButton*>(Check_GndInverse)})
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
  // The group signals both the button going off and the one going on, so UpdateControls runs twice
  // per change. That does no harm, as it derives everything from the current state of the
  // controls.
  connect(FInverse->Group, &QButtonGroup::idToggled, this, [this] { UpdateControls(); });
  connect(FForward->Group, &QButtonGroup::idToggled, this, [this] { UpdateControls(); });
}

// A format number that has no button leaves its group without a selection, and GetParams then
// keeps the number already in the record it is given.
void TForm_CalcFourier::SetParams(const TWekFourierParamRec& R) {
  FFilling = true;
  PageControl->setCurrentIndex(R.DoInverse ? 1 : 0);
  FForward->SetItemIndex(R.FourierSpectrumForward);
  FInverse->SetItemIndex(R.FourierSpectrumInverse);
  CheckBox_SymWin->setChecked(R.FourierUseSymWin);
  Check_ForwardDelay->setChecked(R.FourierForwardDelay);
  Check_InverseModulation->setChecked(R.FourierInverseModulation);
  Check_GndForward->setChecked(R.FourierGndForward);
  Check_GndInverse->setChecked(R.FourierGndInverse);
  Check_DFT->setChecked(R.FourierUseDFT);
  SelectFourierNorm(Combo_Norm, R.FourierNorming);
  FFilling = false;
  // Needed even though the controls are connected: Qt sends no toggled signal when a box already
  // has the value it is given.
  UpdateControls();
}

void TForm_CalcFourier::UpdateControls() {
  // Grounded data start at zero, so no offset is left that could become a delay.
  Check_ForwardDelay->setEnabled(!Check_GndForward->isChecked());
  const int inv = FInverse->ItemIndex();
  // Grounding and modulation are offered for the half (0) and the positive cyclic (2) format. The
  // format that runs through negative frequencies (1) and an empty selection (-1) disable both.
  const bool groundable = inv == 0 || inv == 2;
  Check_GndInverse->setEnabled(groundable);
  Check_InverseModulation->setEnabled(groundable && !Check_GndInverse->isChecked());
}

// The open tab chooses the direction, so merely switching tabs changes the operation. Boxes are
// read by their check mark even when disabled: a delay that was ticked before grounding is still
// handed over as true.
void TForm_CalcFourier::GetParams(TWekFourierParamRec& R) {
  R.DoInverse = PageControl->currentIndex() == 1;
  // With nothing selected the index is -1, which must not get into the record; R keeps its former
  // value.
  if (FForward->ItemIndex() >= 0) R.FourierSpectrumForward = FForward->ItemIndex();
  if (FInverse->ItemIndex() >= 0) R.FourierSpectrumInverse = FInverse->ItemIndex();
  R.FourierUseSymWin = CheckBox_SymWin->isChecked();
  R.FourierForwardDelay = Check_ForwardDelay->isChecked();
  R.FourierInverseModulation = Check_InverseModulation->isChecked();
  R.FourierGndForward = Check_GndForward->isChecked();
  R.FourierGndInverse = Check_GndInverse->isChecked();
  // isVisible also depends on the dialog itself being on screen, so the result is false for a
  // closed dialog too.
  R.FourierUseDFT = Check_DFT->isChecked() && Check_DFT->isVisible();
  R.FourierNorming = static_cast<uint8_t>(GetFourierNorm(Combo_Norm));
  // Reset on every call, so a threshold stored in the record does not survive a pass through the
  // dialog.
  R.FourierThreashold = 0;
}

// ---------------------------------------------------------------- normalizing: tables and texts

std::vector<int32_t> NormRefModesFor(bool Contour) {
  // The order is that of the combo box, whose first entry, mode 0, is the fallback in fillModes.
  // Mode 5, which refers to one of the curves, exists only outside contours.
  if (Contour) return {0, 1, 2, 3, 4, 6, 7, 8};
  return {0, 2, 5, 7};
}

// The first entry is the one fillComponents falls back to: the amplitude for complex data, the
// real part for scalar data.
std::vector<int32_t> NormComponentsFor(bool Complex) {
  if (Complex) return {bt_Ampl, bt_Phase, bt_Complex};
  return {bt_Real, bt_Phase};
}

// Joins a head, a phrase and a second line. CalcType 1 with Mode 2 on complex data and bt_Complex
// reads "Weighting with entered values." followed by "Complex calculation."
std::string NormInfoText(int32_t CalcType, int32_t Mode, int32_t Component, bool Complex) {
  static const char* const phrases[] = {"values at x-axis position.",
                                        "values at y-axis position.",
                                        "entered values.",
                                        "to values of curve in x-graph.",
                                        "to values of curve in y-graph.",
                                        "values of one of the original curves.",
                                        "to global maximum.",
                                        "to maximum of each curve."};
  const std::string head = CalcType == 1 ? "Weighting with" : "Normalization to";
  const std::string phrase = Mode >= 0 && Mode < 8 ? phrases[Mode] : "";
  std::string tail;
  if (Complex && Component == bt_Complex)
    tail = "Complex calculation.";
  else if (Complex)
    tail = "Calculation on the " + BodeTypeText(Component) + " part of the original curve only. Result is complex.";
  else
    tail = "Calculation with " + BodeTypeText(Component) + ". Result is scalar.";
  return head + " " + phrase + "\n" + tail;
}

// ---------------------------------------------------------------- normalizing dialog

TForm_CalcNorm::TForm_CalcNorm(TForm_Wek_Base* Window, TCalcTarget* Target) : TForm_CalcBase(Window, Target) {
  setObjectName("Form_CalcNorm");
  SetTitle("Normalization, weighting");
  setWindowTitle("Normalization");
  SetHelpContext(1940);
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout();
  auto combo = [this, g](int Row, const char* Name, const char* Caption, QLabel** LabelOut = nullptr) {
    auto* l = new QLabel(QString::fromUtf8(Caption), this);
    auto* c = new QComboBox(this);
    c->setObjectName(Name);
    l->setBuddy(c);
    g->addWidget(l, Row, 0);
    g->addWidget(c, Row, 1, 1, 2);
    // Handed out only where a caller must later enable or disable the caption together with its
    // box.
    if (LabelOut) *LabelOut = l;
    return c;
  };
  Combo_CalcType = combo(0, "Combo_CalcType", "Calculation type");
  Combo_CalcType->addItems({"Normalizing", "Weighting"});
  Combo_RefMode = combo(1, "Combo_RefMode", "&Reference mode");
  Combo_Component = combo(2, "Combo_Component", "&Bode component to be normalized");
  Combo_CurveName = combo(3, "Combo_CurveName", "&Curve", &Label_CurveName);
  // Created before the number edits because both are given this label.
  Label_Info = new QLabel(this);
  Label_Info->setObjectName("Label_Info");
  Label_Info->setWordWrap(true);
  // Both edits start without a caption, since what they mean depends on the reference mode;
  // updateState sets caption and unit.
  NEd_Ref1 = AddNumEdit(this, g, 4, 0, "NEd_Ref1", "", -1e15, 1e15, 6, false, false, Label_Info);
  NEd_Ref2 = AddNumEdit(this, g, 5, 0, "NEd_Ref2", "", -1e15, 1e15, 6, false, false, Label_Info);
  Label_Ref1 = NEd_Ref1->AA_CaptionLabel();
  Label_Ref2 = NEd_Ref2->AA_CaptionLabel();
  Label_Ref1->setObjectName("Label_Ref1");
  Label_Ref2->setObjectName("Label_Ref2");
  auto* unit1 = new QLabel(this);
  auto* unit2 = new QLabel(this);
  NEd_Ref1->SetAA_UnitLabel(unit1);
  NEd_Ref2->SetAA_UnitLabel(unit2);
  g->addWidget(unit1, 4, 2);
  g->addWidget(unit2, 5, 2);
  Button_GetFromMarker = new QPushButton("Get from &marker", this);
  Button_GetFromMarker->setObjectName("Button_GetFromMarker");
  Button_GetFromMarker->setAutoDefault(false);
  g->addWidget(Button_GetFromMarker, 6, 1);
  lay->addLayout(g);
  lay->addWidget(Label_Info);
  QDialogButtonBox* buttons = AddDialogButtons(this, lay);
  buttons->button(QDialogButtonBox::Ok)->setText("Apply");
  connect(Button_GetFromMarker, &QPushButton::clicked, this, [this] { getFromMarker(); });
  for (QComboBox* c : {Combo_CalcType, Combo_RefMode, Combo_Component})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { comboChanged(); });
  // Stores the stamp of the curve and not its position, so the choice still fits after the list is
  // rebuilt in another order. An index of -1 leaves the stamp alone.
  connect(Combo_CurveName, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (FFilling) return;
    if (I >= 0 && I < static_cast<int>(FCurveStamps.size())) FRec.RefCurveStamp = FCurveStamps[static_cast<size_t>(I)];
  });
  resize(480, 320);
}

bool TForm_CalcNorm::complex() const { return HasComplexData(); }

// Call this with FFilling set: clearing and refilling the box sends change signals, and
// comboChanged would take them for user input and overwrite FRec. The mode number travels as item
// data because it differs from the position: outside contours the third entry is mode 5.
void TForm_CalcNorm::fillModes() {
  Combo_RefMode->clear();
  for (int32_t m : NormRefModesFor(TargetIsContourForm()))
    Combo_RefMode->addItem(QString::fromStdString(GetNormRefModeName(m)), m);
  const int i = Combo_RefMode->findData(FRec.Target);
  Combo_RefMode->setCurrentIndex(i >= 0 ? i : 0);
}

// The same conditions hold as for fillModes: FFilling must be set, and the component is found
// again by its item data.
void TForm_CalcNorm::fillComponents() {
  Combo_Component->clear();
  for (int32_t c : NormComponentsFor(complex())) {
    const std::string text = c == bt_Complex ? "Real + Imaginary (complex)" : BodeTypeText(c);
    Combo_Component->addItem(QString::fromStdString(text), c);
  }
  const int i = Combo_Component->findData(FRec.Component);
  Combo_Component->setCurrentIndex(i >= 0 ? i : 0);
}

void TForm_CalcNorm::fillCurves() {
  // The old flag is restored at the end instead of being cleared, because SetParams calls this in
  // the middle of its own filling while comboChanged calls it with the flag down.
  const bool was = FFilling;
  FFilling = true;
  Combo_CurveName->clear();
  FCurveStamps.clear();
  // In the other modes the list stays empty.
  if (FRec.Target == 5) {
    if (auto* g = dynamic_cast<TQGraph_Curves*>(TargetGraph(*this))) {
      // Both lists go into one combo box, one after the other. FCurveStamps grows in step with it,
      // so entry i of the box belongs to stamp i.
      for (TCurveDataListGraph* l : {&g->GetCurvesZL(), &g->GetCurvesZR()})
        for (int32_t i = 0; i < l->GetCount(); ++i) {
          const TCurveDataGraph* c = l->GetCurve(i);
          // A curve without an identifier is shown by its legend. The tooltip carries the legend
          // in either case.
          Combo_CurveName->addItem(QString::fromStdString(c->Identifier.empty() ? c->GetLegend() : c->Identifier));
          Combo_CurveName->setItemData(Combo_CurveName->count() - 1, QString::fromStdString(c->GetLegend()),
                                       Qt::ToolTipRole);
          FCurveStamps.push_back(c->Id);
        }
    }
  }
  const auto it = std::find(FCurveStamps.begin(), FCurveStamps.end(), FRec.RefCurveStamp);
  if (it == FCurveStamps.end()) {
    // The curve named by the record is gone.
    Combo_CurveName->setCurrentIndex(-1);
    // Cleared only in mode 5, where the list is really filled. In other modes the search fails
    // simply because the list is empty, and keeping the stamp brings the user's curve back when
    // mode 5 is chosen again.
    if (FRec.Target == 5) FRec.RefCurveStamp = 0;
  } else {
    Combo_CurveName->setCurrentIndex(static_cast<int>(it - FCurveStamps.begin()));
  }
  FFilling = was;
}

void TForm_CalcNorm::SetParams(const TWekNormParamRec& Rec) {
  FFilling = true;
  FRec = Rec;
  // Comes before the fills, which look up the mode and the component from FRec in lists that
  // depend on the same two conditions.
  ValidateNormParams(TargetIsContourForm(), complex(), FRec.Component, FRec.Target);
  // A type outside 0 to 1 shows the nearest entry instead of an empty box.
  Combo_CalcType->setCurrentIndex(std::clamp(FRec.CalcType, 0, 1));
  fillModes();
  fillCurves();
  fillComponents();
  NEd_Ref1->SetValue(FRec.RefValue1);
  NEd_Ref2->SetValue(FRec.RefValue2);
  FFilling = false;
  // The change signals were ignored during filling, so captions and enabled states have to be
  // brought up to date here.
  updateState();
}

void TForm_CalcNorm::comboChanged() {
  if (FFilling) return;
  // Taken before FRec is overwritten, to tell a change of mode from a change in the other two
  // boxes.
  const int32_t oldMode = FRec.Target;
  FRec.Component = Combo_Component->currentData().toInt();
  FRec.Target = Combo_RefMode->currentData().toInt();
  FRec.CalcType = Combo_CalcType->currentIndex();
  // The curve list depends on the mode alone, so a new component or calculation type need not
  // rebuild it.
  if (FRec.Target != oldMode) fillCurves();
  updateState();
}

// Derives captions, units and enabled states from FRec, not from the combo boxes, so FRec has to
// be current before the call. It does not look at FFilling.
void TForm_CalcNorm::updateState() {
  const bool cplx = complex();
  const int32_t mode = FRec.Target;
  Label_Info->setText(QString::fromStdString(NormInfoText(FRec.CalcType, mode, FRec.Component, cplx)));
  // The first value is the x position in mode 0 and the entered reference in mode 2.
  NEd_Ref1->setEnabled(mode == 0 || mode == 2);
  // The second value is needed in two cases: as the imaginary part of an entered complex
  // reference, and as the y position on a contour.
  NEd_Ref2->setEnabled((mode == 2 && cplx && FRec.Component == bt_Complex) || (TargetIsContourForm() && mode == 1));
  // Stays in force when there is no target graph to ask for its axis unit.
  int32_t xUnit = ut_SCI;
  if (auto* g = TargetGraph(*this)) xUnit = g->GetAxisUnitType(0, 0);
  if (mode == 0) {
    Label_Ref1->setText("x-axis value");
    NEd_Ref1->SetAA_Units(xUnit);
  } else if (mode == 1) {
    Label_Ref2->setText("y-axis value");
  } else if (mode == 2) {
    // bt_Complex stands for a pair of numbers, so the first edit takes the real part and the
    // second the imaginary part. Another component is entered as a single number.
    const int32_t first = FRec.Component == bt_Complex ? bt_Real : FRec.Component;
    Label_Ref1->setText(QString::fromStdString(BodeTypeText(first)));
    Label_Ref2->setText(QString::fromStdString(BodeTypeText(FRec.Component == bt_Complex ? bt_Imag : bt_Phase)));
    NEd_Ref1->SetAA_Units(ut_SCI);
  }
  const bool curves = mode >= 3 && mode <= 5;
  Combo_CurveName->setEnabled(curves);
  Label_CurveName->setEnabled(curves);
  Button_GetFromMarker->setEnabled(!curves && mode != 6);
}

void TForm_CalcNorm::getFromMarker() {
  TQGraph_Base* g = TargetGraph(*this);
  if (!g) return;
  double position = 0.0, value = 0.0;
  const int32_t mode = FRec.Target;
  // Mode 0 needs the position of the marker, while the code further down reads the value at the
  // marker.
  if (mode == 0) {
    double x = 0.0;
    if (TargetMarkerX(*this, x) && NEd_Ref1->isEnabled()) NEd_Ref1->SetValue(x);
    return;
  }
  const int32_t part1 = FRec.Component == bt_Complex ? bt_Real : FRec.Component;
  // Without a marker value the entries stay as they are.
  if (!g->GetMarkerValue(part1, false, position, value)) return;
  if (mode == 1) {
    if (NEd_Ref2->isEnabled()) NEd_Ref2->SetValue(value);
  } else if (mode == 2) {
    if (NEd_Ref1->isEnabled()) NEd_Ref1->SetValue(value);
    double second = 0.0;
    // In mode 2 updateState enables the second edit only for a complex reference, so its enabled
    // state is enough to know that the imaginary part is wanted.
    if (NEd_Ref2->isEnabled() && g->GetMarkerValue(bt_Imag, false, position, second)) NEd_Ref2->SetValue(second);
  }
}

bool TForm_CalcNorm::ValidateInput() {
  double v = 0.0;
  // Only enabled entries are checked, so a bad number in a field that the mode does not use cannot
  // block the dialog.
  if (NEd_Ref1->isEnabled() && !NEd_Ref1->TryGetValue(v, false)) return false;
  if (NEd_Ref2->isEnabled() && !NEd_Ref2->TryGetValue(v, false)) return false;
  // Reached when the curve named by the record no longer exists or none was picked yet.
  if (FRec.Target == 5 && Combo_CurveName->currentIndex() < 0) {
    ShowErrorMessage("Please select a normalization curve");
    Combo_CurveName->setFocus();
    return false;
  }
  // A reference abscissa beside a curve gives no reference value to normalize to.
  if (Combo_RefMode->currentData().toInt() == 0 && NEd_Ref1->isEnabled() && NEd_Ref1->TryGetValue(v, false))
    for (const TCurveDataGraph* c : TargetCurves(*this))
      if (c->IsValid() && !c->IsInProcessWindowAt(v)) {
        // One curve is enough to refuse the input, and invalid curves are passed over. With a
        // reference of 50, a curve whose process window runs from 20 to 200 passes, while one that
        // starts at 100 stops here.
        ShowErrorMessage(NormRefOutsideText(*c, v));
        NEd_Ref1->setFocus();
        return false;
      }
  return true;
}

// A disabled entry leaves the former value in FRec, so a reference typed for one mode survives the
// use of another. The curve stamp is not read here, as the combo box's handler and fillCurves keep
// it up to date.
void TForm_CalcNorm::GetParams(TWekNormParamRec& Rec) {
  double v = 0.0;
  if (NEd_Ref1->isEnabled() && NEd_Ref1->TryGetValue(v, true)) FRec.RefValue1 = v;
  if (NEd_Ref2->isEnabled() && NEd_Ref2->TryGetValue(v, true)) FRec.RefValue2 = v;
  FRec.Component = Combo_Component->currentData().toInt();
  FRec.Target = Combo_RefMode->currentData().toInt();
  FRec.CalcType = Combo_CalcType->currentIndex();
  // Copies the whole working record, including fields that have no control here and came in
  // through SetParams.
  Rec = FRec;
}

// Curves may have come or gone, so the list is rebuilt. If the chosen curve has vanished in mode
// 5, its stamp is cleared, and ValidateInput asks for a new choice before the dialog can be
// applied.
void TForm_CalcNorm::DataChanged() {
  FFilling = true;
  fillCurves();
  FFilling = false;
  updateState();
}

}  // namespace kelo
