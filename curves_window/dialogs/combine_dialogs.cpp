/*
 * Shows the parameter records of operations on several curves in dialogs and reads the choices
 * back. A constructor only builds widgets; SetParams fills them from a record, ValidateInput
 * decides whether the entries may be applied, and GetParams writes into the caller's record, which
 * should hold the current values beforehand. What a dialog can't read stays as it was: an unknown
 * form of make complex or make scalar, a splice point whose edit is disabled, the upper bits of
 * the trend analyses. In the splicing dialog the enabled state of the xsp edit is the switch
 * shared by UpdateControls, ValidateInput and GetParams.
 */
#include "curves_window/dialogs/combine_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/names/names.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

namespace {

// Two source ranges above the abscissa a merge gives: their common part
// (intersection) or their whole span (union).
QPixmap mergePicture(bool Union) {
  QPixmap pm(120, 54);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 40, 40), 3));
  // The sources span x = 10 .. 80 and 40 .. 110. They share 40 .. 80, the result line of the
  // intersection, and together cover 10 .. 110, that of the union; moving a source means changing
  // the result line and the guides as well.
  p.drawLine(10, 10, 80, 10);
  p.setPen(QPen(QColor(40, 80, 200), 3));
  p.drawLine(40, 22, 110, 22);
  p.setPen(QPen(Qt::black, 3));
  if (Union)
    p.drawLine(10, 40, 110, 40);
  else
    p.drawLine(40, 40, 80, 40);
  p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
  // The dotted guides stand at the ends of the result line and cross the heights of both sources,
  // so the eye can follow where the ends come from.
  const int from = Union ? 10 : 40, to = Union ? 110 : 80;
  p.drawLine(from, 4, from, 48);
  p.drawLine(to, 4, to, 48);
  return pm;
}

// Parent owns the button, Group only refers to it. The group is needed beyond the mutual
// exclusion: showForm reaches it through the button, so a button without a group can't be passed
// there.
QRadioButton* radio(const char* Name, const char* Text, QWidget* Parent, QButtonGroup* Group) {
  auto* r = new QRadioButton(QString::fromUtf8(Text), Parent);
  r->setObjectName(Name);
  Group->addButton(r);
  return r;
}

QCheckBox* check(const char* Name, const char* Text, QWidget* Parent) {
  auto* c = new QCheckBox(QString::fromUtf8(Text), Parent);
  c->setObjectName(Name);
  return c;
}

// Checks First for 0, Second for 1 and neither for any other value.
void showForm(QRadioButton* First, QRadioButton* Second, int32_t Value) {
  QButtonGroup* g = First->group();
  // An exclusive group refuses to uncheck its checked button. With the rule left on, a dialog
  // showing 0 and then given the value 2 would still show the first button; with it off both end
  // up unchecked. Turning it back on checks nothing by itself.
  g->setExclusive(false);
  First->setChecked(Value == 0);
  Second->setChecked(Value == 1);
  g->setExclusive(true);
}

// Leaves Value alone when neither button is checked, which makes showForm and readForm a round
// trip: a stored 2 shows no choice and is still 2 afterwards, until the user picks a button. The
// caller therefore has to pass an initialised Value.
void readForm(const QRadioButton* First, const QRadioButton* Second, int32_t& Value) {
  if (First->isChecked())
    Value = 0;
  else if (Second->isChecked())
    Value = 1;
}

}  // namespace

// ---------------------------------------------------------------- combining

TForm_CalcCombine::TForm_CalcCombine(TForm_Wek_Base* Window, TCalcTarget* Target) : TForm_CalcBase(Window, Target) {
  setObjectName("Form_CalcCombine");
  SetTitle("Combining Curves");
  setWindowTitle("Combining Curves");
  SetHelpContext(1850);
  auto* lay = new QVBoxLayout(this);
  auto* absc = new QGroupBox("Forming abscissa", this);
  absc->setObjectName("GroupBox_AbscType");
  auto* g = new QGridLayout(absc);
  auto* group = new QButtonGroup(absc);
  Radio_Intersection = radio("Radio_Intersection", "Intersection", absc, group);
  Radio_Union = radio("Radio_Union", "Union", absc, group);
  // Gives the exclusive group a checked button from the start, since SetParams touches the buttons
  // only for the modes 0 and 1.
  Radio_Intersection->setChecked(true);
  auto picture = [absc](const char* Name, bool Union) {
    auto* l = new QLabel(absc);
    l->setObjectName(Name);
    l->setPixmap(mergePicture(Union));
    return l;
  };
  g->addWidget(Radio_Intersection, 0, 0);
  g->addWidget(NoteLabel("Use of smallest common abscissa.", absc), 1, 0);
  // Two rows high, so the picture stands beside both the button and its note. The union pair
  // repeats this in rows 2 and 3, and the closing note takes row 4 across both columns.
  g->addWidget(picture("Image_Intersection", false), 0, 1, 2, 1);
  g->addWidget(Radio_Union, 2, 0);
  g->addWidget(NoteLabel("Use of total abscissa.", absc), 3, 0);
  g->addWidget(picture("Image_Union", true), 2, 1, 2, 1);
  g->addWidget(NoteLabel("Note, that if all selected curves have identical abscissa then both selections would yield "
                         "identical result.",
                         absc),
               4, 0, 1, 2);
  lay->addWidget(absc);
  auto* mean = new QGroupBox(this);
  mean->setObjectName("Group_MeanValue");
  auto* mv = new QVBoxLayout(mean);
  auto* meanText = new QLabel(
      "Multiple curves are combined by forming the mean value of the overlapping parts. Continuous phase technique is "
      "used for complex valued data.",
      mean);
  meanText->setWordWrap(true);
  mv->addWidget(meanText);
  lay->addWidget(mean);
  auto* noise = new QGroupBox("Noise problems", this);
  auto* nv = new QVBoxLayout(noise);
  Check_PhaseConstrain = check("Check_PhaseConstrain", "Contraining phase difference", noise);
  nv->addWidget(Check_PhaseConstrain);
  nv->addWidget(NoteLabel("Constrains the phase difference to 360 degree at the point of max amplitude of the curve "
                          "with widest abscissa range. Use to avoid phase error due to LF noise. Similar data-sets are "
                          "assumed. ",
                          noise));
  lay->addWidget(noise);
  // The stretch takes the spare height when the dialog grows, so the groups stay together at the
  // top.
  lay->addStretch(1);
  // Relies on the returned button box holding an OK button, as button() gives null for one it
  // lacks. Only the caption changes; the button keeps its accepting role.
  AddDialogButtons(this, lay)->button(QDialogButtonBox::Ok)->setText("Apply");
  resize(440, 380);
}

void TForm_CalcCombine::SetParams(const TWekCombineParamRec& R) {
  // Another mode leaves the choice shown (intersection in a new dialog).
  if (R.CombineMode == 0) Radio_Intersection->setChecked(true);
  if (R.CombineMode == 1) Radio_Union->setChecked(true);
  Check_PhaseConstrain->setChecked(R.PhaseConstraint);
}

void TForm_CalcCombine::GetParams(TWekCombineParamRec& R) const {
  // One button of the exclusive group is checked from the constructor on, so the mode comes back
  // as 0 or 1. A record with mode 5 read into a new dialog returns with 0, unlike the make complex
  // and make scalar forms, which keep such a value.
  readForm(Radio_Intersection, Radio_Union, R.CombineMode);
  R.PhaseConstraint = Check_PhaseConstrain->isChecked();
}

// ---------------------------------------------------------------- make complex, make scalar

TForm_CalcComplexForm::TForm_CalcComplexForm(TForm_Wek_Base* Window, TCalcTarget* Target, bool Scalar)
    : TForm_CalcBase(Window, Target), FScalar(Scalar) {
  // Scalar picks just the wording here; the widgets and their object names are the same for both
  // operations. No form is checked yet, so until SetParams has run, GetParams would leave the mode
  // alone but write the conjugation as off.
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(Scalar ? "Split complex curves into paires of real-valued curves."
                                   : "Combine two sequential curves into a single complex curve.",
                            this));
  auto* forms = new QGroupBox(Scalar ? "Components of resulting curves" : "Components of source curves", this);
  auto* fv = new QVBoxLayout(forms);
  auto* group = new QButtonGroup(forms);
  Radio_RealImag = radio("Radio_RealImag",
                         Scalar ? "First curve will be real and second imaginary part."
                                : "First curve is real and second is imaginary part.",
                         forms, group);
  Radio_AmplPhase = radio("Radio_AmplPhase",
                          Scalar ? "First curve will be amplitude and second phase in degree."
                                 : "First curve is amplitude and second is phase in degree.",
                          forms, group);
  fv->addWidget(Radio_RealImag);
  fv->addWidget(Radio_AmplPhase);
  lay->addWidget(forms);
  auto* mods = new QGroupBox("Modifications", this);
  auto* mv = new QVBoxLayout(mods);
  Check_Conj = check("Check_Conj", "Conjugate complex", mods);
  mv->addWidget(Check_Conj);
  lay->addWidget(mods);
  lay->addStretch(1);
  AddDialogButtons(this, lay)->button(QDialogButtonBox::Ok)->setText("Apply");
  resize(400, 240);
}

void TForm_CalcComplexForm::SetParams(const TWekCombineParamRec& R) {
  FFilling = true;
  // The record holds separate fields for the two operations. With MakeComplexMode 0 and
  // MakeScalarMode 1, the make-scalar dialog checks amplitude and phase while the make-complex
  // dialog checks real and imaginary part.
  showForm(Radio_RealImag, Radio_AmplPhase, FScalar ? R.MakeScalarMode : R.MakeComplexMode);
  Check_Conj->setChecked(FScalar ? R.MakeScalarConjugate : R.MakeComplexConjugate);
  FFilling = false;
}

void TForm_CalcComplexForm::GetParams(TWekCombineParamRec& R) const {
  // Both fields are int32_t, so the conditional yields the field itself and readForm writes
  // straight into the record. Were their types to differ, it would yield a temporary, which can't
  // bind to the reference. The fields of the other operation stay untouched.
  readForm(Radio_RealImag, Radio_AmplPhase, FScalar ? R.MakeScalarMode : R.MakeComplexMode);
  (FScalar ? R.MakeScalarConjugate : R.MakeComplexConjugate) = Check_Conj->isChecked();
}

// The base builds the whole form; what is added here is the flag that selects the fields and the
// names, titles and help context of this operation.
TForm_CalcMakeComplex::TForm_CalcMakeComplex(TForm_Wek_Base* Window, TCalcTarget* Target)
    : TForm_CalcComplexForm(Window, Target, false) {
  setObjectName("Form_CalcMakeComplex");
  SetTitle("Make complex or scalar");
  setWindowTitle("Make complex");
  SetHelpContext(1910);
}

TForm_CalcMakeScalar::TForm_CalcMakeScalar(TForm_Wek_Base* Window, TCalcTarget* Target)
    : TForm_CalcComplexForm(Window, Target, true) {
  setObjectName("Form_CalcMakeScalar");
  SetTitle("Make scalar");
  setWindowTitle("Make scalar");
  SetHelpContext(1920);
}

// ---------------------------------------------------------------- splicing

TForm_CalcSplicing::TForm_CalcSplicing(TForm_Wek_Base* Window, TCalcTarget* Target) : TForm_CalcBase(Window, Target) {
  setObjectName("Form_CalcSplicing");
  SetTitle("Splicing of Curves");
  setWindowTitle("Splicing of Curves");
  SetHelpContext(1851);
  auto* lay = new QVBoxLayout(this);
  // The order of the texts is the stored value: GetParams writes the item index as SplicingType,
  // and UpdateControls takes index 2 for the automatic type. A new text put before the last one
  // shifts both.
  FType = std::make_unique<TRadioGroup>(
      this, "Radio_SplicingType", "Splicing Type",
      std::vector<const char*>{"1st curve forms lower part", "1st curve forms upper part",
                               "Automatic, xsp derived from curves"});
  // A second, non-owning pointer for users of the dialog; FType keeps the ownership.
  Radio_SplicingType = FType.get();
  lay->addWidget(FType->Box);
  auto* g = new QGridLayout();
  // Created before the edit because AddNumEdit takes it as an argument, though it is laid out
  // below the edit, in row 2.
  Label_Error = new QLabel(this);
  Label_Error->setObjectName("Label_Error");
  Label_Error->setStyleSheet("color: #c00000");
  NEd_xsp1 = AddNumEdit(this, g, 0, 0, "NEd_xsp1", "Splicing at &xsp", -1e15, 1e15, 6, false, false, Label_Error);
  NEd_xsp1->SetAA_Spin(sed_log);
  NEd_xsp1->SetAA_SpinLogMin(0.001);
  auto* unit = new QLabel(this);
  NEd_xsp1->SetAA_UnitLabel(unit);
  g->addWidget(unit, 0, 2);
  Button_GetFromMarker = new QPushButton("Get from &marker", this);
  Button_GetFromMarker->setObjectName("Button_GetFromMarker");
  // Push buttons in a QDialog are candidates for the default button that Enter presses. Without
  // this, Enter could fetch the marker position and overwrite a typed xsp.
  Button_GetFromMarker->setAutoDefault(false);
  g->addWidget(Button_GetFromMarker, 0, 3);
  g->addWidget(NoteLabel("(of original graph)", this), 1, 1);
  g->addWidget(Label_Error, 2, 0, 1, 4);
  // Column 4 is empty and takes the spare width, which keeps the edit, its unit and the button
  // next to each other.
  g->setColumnStretch(4, 1);
  lay->addLayout(g);
  // Here too the item index is the stored value, written to Equalizing, so the order of the texts
  // must not change.
  FScaling = std::make_unique<TRadioGroup>(this, "Radio_Scaling", "Equalizing of Amplitude and Phase",
                                           std::vector<const char*>{"No equalizing", "Level upper curve",
                                                                    "Level lower curve", "Level both curves"},
                                           2);
  Radio_Scaling = FScaling.get();
  lay->addWidget(FScaling->Box);
  lay->addWidget(NoteLabel("This functions will splice pairs of curves. \rFixed mode: Points are taken from the first "
                           "curve for abscissa values < xsp, otherwise from the second curve.\rDynamic mode: xsp is "
                           "taken from the curve with smallest abscissa-maximum. This curve then will form the lower "
                           "part of the resulting trace.\rNote, complex-valued curves are transformed to continuous "
                           "phase.",
                           this));
  lay->addStretch(1);
  AddDialogButtons(this, lay)->button(QDialogButtonBox::Ok)->setText("Apply");
  // idClicked reports clicks by the user, not changes made with setChecked. That is why SetParams
  // calls UpdateControls on its own.
  connect(FType->Group, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
  connect(FScaling->Group, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
  connect(Button_GetFromMarker, &QPushButton::clicked, this, [this] { GetFromMarker(); });
  resize(460, 400);
}

int32_t TForm_CalcSplicing::GetXUnitType() const {
  // ut_SCI is the fallback both for targets other than a curve panel and for a curve panel without
  // a graph.
  if (!TargetIsCurvePanel()) return ut_SCI;
  TQGraph_Base* g = TargetGraph(*this);
  return g ? g->GetAxisUnitType(0, 0) : ut_SCI;
}

void TForm_CalcSplicing::SetParams(const TWekSplicingParamRec& R) {
  FFilling = true;
  FType->SetItemIndex(R.SplicingType);
  FScaling->SetItemIndex(R.Equalizing);
  // The unit is looked up on each fill and not once in the constructor, so the edit follows an
  // axis whose unit has changed since the last call.
  NEd_xsp1->SetAA_Units(GetXUnitType());
  NEd_xsp1->SetValue(R.SplicePoint);
  // Has to come after the splicing type is set, as it derives the enabled state from the selected
  // item.
  UpdateControls();
  FFilling = false;
}

void TForm_CalcSplicing::UpdateControls() {
  // Item 2 derives xsp from the curves, so the edit has no meaning there. isEnabled() is also
  // false while a parent widget is disabled, so the methods that ask for it expect an enabled
  // dialog.
  NEd_xsp1->setEnabled(FType->ItemIndex() != 2);
  Button_GetFromMarker->setEnabled(NEd_xsp1->isEnabled());
  // A message about the edit's text would otherwise remain although that text no longer counts.
  if (!NEd_xsp1->isEnabled()) Label_Error->clear();
}

bool TForm_CalcSplicing::ValidateInput() {
  // Bad text left in the edit doesn't block the automatic type, which makes no use of it.
  if (!NEd_xsp1->isEnabled()) return true;
  if (NEd_xsp1->IsValid(false)) return true;
  NEd_xsp1->setFocus();
  return false;
}

void TForm_CalcSplicing::GetParams(TWekSplicingParamRec& R) const {
  R.SplicingType = FType->ItemIndex();
  R.Equalizing = FScaling->ItemIndex();
  double v = 0.0;
  // Without a readable number the record keeps its splice point. If it was 100 and the user
  // switches to the automatic type, 100 is still there when a fixed type is chosen again later.
  if (NEd_xsp1->isEnabled() && NEd_xsp1->TryGetValue(v, true)) R.SplicePoint = v;
}

void TForm_CalcSplicing::GetFromMarker() {
  if (TargetIsBalloonForm()) return;
  double x = 0.0;
  // Without a marker position the edit keeps its text. A position found goes into the edit only
  // and reaches the record through GetParams.
  if (TargetMarkerX(*this, x)) NEd_xsp1->SetValue(x);
}

// ---------------------------------------------------------------- trend

const char* const SNoTrendAnalysis = "Please, specify at least one analysis";
// The extern declarations in the header give both texts external linkage; a const pointer at
// namespace scope would otherwise be local to its source.
const char* const SCloseToMeanNeedsMean =
    "The analysis \"Close to mean value\" needs available the mean-value curve for integration.\r\nPlease select "
    "also \"Mean-value\"";

TForm_CalcTrend::TForm_CalcTrend(TForm_Wek_Base* Window, TCalcTarget* Target) : TForm_CalcBase(Window, Target) {
  setObjectName("Form_CalcTrend");
  SetTitle("Trend Analysis");
  setWindowTitle("Trend Analysis");
  SetHelpContext(1940);
  auto* lay = new QVBoxLayout(this);
  auto* box = new QGroupBox("&Analysis", this);
  auto* v = new QVBoxLayout(box);
  Check_Mean = check("Check_Mean", "Mean value", box);
  Check_Std = check("Check_Std", "Standard deviation", box);
  Check_Min = check("Check_Min", "Minimum curve", box);
  Check_Max = check("Check_Max", "Maximum curve", box);
  Check_CloseMean = check("Check_CloseMean", "Close to mean curve", box);
  // Fixes the order on screen only. Which bit a box stands for is decided by the array in box().
  for (QCheckBox* c : {Check_Mean, Check_Std, Check_Min, Check_Max, Check_CloseMean}) v->addWidget(c);
  v->addWidget(NoteLabel("For complex-valued data Mean-Value and Std-Deviation are calculated for the Amplitude and "
                         "the Continuous Phase.",
                         box));
  v->addWidget(NoteLabel("Min, Max is based on the integrals of the amplitude of the curves. \rClose To Mean is based "
                         "on the difference of the integrals of the amplitude of each curves and the mean-value curve.",
                         box));
  lay->addWidget(box);
  lay->addStretch(1);
  AddDialogButtons(this, lay)->button(QDialogButtonBox::Ok)->setText("Apply");
  resize(430, 390);
}

QCheckBox* TForm_CalcTrend::box(int32_t Bit) const {
  // The index is the bit number: mean 0, standard deviation 1, minimum 2, maximum 3, close to mean
  // 4. ValidateInput tests the same bits through the tf_ masks, so the order has to agree with
  // them. Bit isn't checked and must lie in 0 .. 4.
  QCheckBox* const boxes[] = {Check_Mean, Check_Std, Check_Min, Check_Max, Check_CloseMean};
  return boxes[Bit];
}

void TForm_CalcTrend::SetParams(uint8_t Analyses) {
  FFilling = true;
  // Analyses = 0x13 has bits 0, 1 and 4 set and so checks mean value, standard deviation and close
  // to mean.
  for (int32_t i = 0; i < 5; ++i) box(i)->setChecked((Analyses >> i) & 1);
  FFilling = false;
}

void TForm_CalcTrend::GetParams(uint8_t& Analyses) const {
  for (int32_t i = 0; i < 5; ++i) {
    const uint8_t bit = static_cast<uint8_t>(1u << i);
    // With 0xE1 coming in and only the standard deviation checked, bit 0 is cleared and bit 1 set,
    // giving 0xE2; the upper 0xE0 passes through. The cast is there because the operators work on
    // int.
    Analyses = static_cast<uint8_t>(box(i)->isChecked() ? (Analyses | bit) : (Analyses & ~bit));
  }
}

bool TForm_CalcTrend::ValidateInput() {
  // Must start at 0: GetParams keeps the bits above 4, and a stray one would make an empty
  // selection look like a choice.
  uint8_t chosen = 0;
  GetParams(chosen);
  if (chosen == 0) {
    ShowErrorMessage(SNoTrendAnalysis);
    return false;
  }
  // The mean box isn't checked on the user's behalf; the dialog only explains the dependency and
  // refuses.
  if ((chosen & tf_CloseToMean) && !(chosen & tf_MeanValue)) {
    ShowErrorMessage(SCloseToMeanNeedsMean);
    return false;
  }
  return true;
}

}  // namespace kelo
