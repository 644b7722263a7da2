/*
 * Builds three modal dialogs entirely in code and turns what the user enters into plain results.
 * The range dialog needs Setup before it is shown, because the preset buttons, the edit limits and
 * the angle check in accept work from what Setup stored; the caller reads GetResult once the
 * dialog is accepted. The two question dialogs are run by the Ask functions at the end, which map
 * cancel and the two answers to 0, 1 and 2. The coordinate dialog passes its answer through a
 * static flag, which also preselects the radio button the next time.
 */
#include "graph_curves/dialogs/param_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <utility>

#include "curvedata/model/vocabulary.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

// Ok is connected to QDialog::accept, which is virtual, so it reaches the overrides below and they
// can refuse to close. D is parent of the box and context of the help lambda, so the connections
// end with the dialog.
QDialogButtonBox* HelpButtons(QDialog* D, QDialogButtonBox::StandardButtons B) {
  auto* Box = new QDialogButtonBox(B | QDialogButtonBox::Help, D);
  QObject::connect(Box, &QDialogButtonBox::accepted, D, &QDialog::accept);
  QObject::connect(Box, &QDialogButtonBox::rejected, D, &QDialog::reject);
  QObject::connect(Box, &QDialogButtonBox::helpRequested, D, [D] { ShowHelpFor(4, D); });
  return Box;
}

// Limits and spinning follow the kind of parameter: distances and plain values spin
// logarithmically from 0.01, angles in steps of one degree between the limits given by the setup.
void SetupEdit(TYDNEdit* E, const TParamRangeSetup& S) {
  switch (S.Kind) {
    case pek_Distance:
    case pek_PositiveDistance:
      // A positive distance starts at 1e-15 instead of 0, which keeps zero and negative radii out.
      E->Setup(6, ut_Distance, 0.0, S.Kind == pek_Distance ? -1e15 : 1e-15, 1e15);
      E->SetAA_Spin(sed_log);
      E->SetAA_SpinLogMin(0.01);
      break;
    case pek_Angle:
      E->Setup(6, ut_Degree, 0.0, S.AngleMin, S.AngleMax);
      E->SetAA_Spin(sed_lin);
      E->SetAA_SpinLinStep(1);
      break;
    default:
      E->Setup(6, ut_SCI, 0.0, -1e15, 1e15);
      E->SetAA_Spin(sed_log);
      E->SetAA_SpinLogMin(0.01);
      break;
  }
}

}  // namespace

TForm_ParamRange::TForm_ParamRange(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Parameter range");
  SetHelpContext(1630);
  auto* Top = new QVBoxLayout(this);
  auto* InfoBox = new QGroupBox(this);
  auto* IL = new QVBoxLayout(InfoBox);
  Label_Info = new QLabel(InfoBox);
  Label_Info->setWordWrap(true);
  IL->addWidget(Label_Info);
  Top->addWidget(InfoBox);

  auto* AutoBox = new QGroupBox("Auto range", this);
  auto* G = new QGridLayout(AutoBox);
  Check_AutoRange = new QCheckBox("&Enable", AutoBox);
  G->addWidget(Check_AutoRange, 0, 0, 1, 4);
  const char* Captions[] = {"Mi&n", "Ma&x"};
  // The first pass builds the Min row and the second the Max row; the conditional assignment at
  // the end stores the edit in the matching member.
  for (int i = 0; i < 2; ++i) {
    auto* E = new TYDNEdit(AutoBox);
    auto* C = new QLabel(Captions[i], AutoBox);
    auto* U = new QLabel("deg", AutoBox);
    E->SetAA_CaptionLabel(C);
    E->SetAA_UnitLabel(U);
    G->addWidget(C, 1 + i, 0);
    G->addWidget(E, 1 + i, 1);
    G->addWidget(U, 1 + i, 2);
    (i == 0 ? NEd_Min : NEd_Max) = E;
  }
  Check_Invert = new QCheckBox("&Invert", AutoBox);
  G->addWidget(Check_Invert, 3, 1);
  for (int i = 0; i < 3; ++i) {
    Button_Range[i] = new QPushButton(QString("&%1").arg(i + 1), AutoBox);
    Button_Range[i]->setMaximumWidth(40);
    Label_Range[i] = new QLabel(AutoBox);
    G->addWidget(Button_Range[i], 4 + i, 0);
    G->addWidget(Label_Range[i], 4 + i, 1, 1, 3);
    // The presets are looked up at click time, as Setup fills them after this connection is made.
    // The index check makes a button without a preset do nothing.
    connect(Button_Range[i], &QPushButton::clicked, this, [this, i] {
      if (i >= static_cast<int>(Setup_.Presets.size())) return;
      NEd_Min->SetValue(Setup_.Presets[i].Min);
      NEd_Max->SetValue(Setup_.Presets[i].Max);
    });
  }
  G->setColumnStretch(1, 1);
  Top->addWidget(AutoBox);
  Label_NumParams = new QLabel("Number of data sets: ", this);
  Top->addWidget(Label_NumParams);
  auto* MapBox = new QGroupBox("Mapping", this);
  auto* ML = new QVBoxLayout(MapBox);
  Check_YAxis = new QCheckBox("&Map this paramter to y-axis of a contour plot", MapBox);
  ML->addWidget(Check_YAxis);
  Top->addWidget(MapBox);
  Top->addWidget(HelpButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  // clicked is emitted for user clicks and not for setChecked, so Setup has to call enableRules
  // itself.
  connect(Check_AutoRange, &QCheckBox::clicked, this, [this] { enableRules(); });
}

// Loads one parameter column into the dialog. The range may come in descending order, which is
// shown as an ascending pair plus the Invert box.
void TForm_ParamRange::Setup(const TRange& Range, int32_t N, int32_t Index, int32_t CoordSystem, bool Mapped,
                             bool AutoEnabled) {
  Range_ = Range;
  Index_ = Index;
  System_ = CoordSystem;
  // The direction must be read before the swap destroys it: 90 to -90 ticks Invert and shows -90
  // and 90.
  Check_Invert->setChecked(Range_.Min > Range_.Max);
  if (Range_.Min > Range_.Max) std::swap(Range_.Min, Range_.Max);
  Check_YAxis->setChecked(Mapped);
  // A column that is already mapped shows a ticked, locked box. It cannot be unmapped here, and
  // GetResult does not report it as a new request.
  Check_YAxis->setEnabled(!Mapped);
  Label_NumParams->setText(QString("Number of data sets: %1").arg(N));
  // Has to come before the edits and preset rows are filled, since their limits, captions and
  // number are taken from Setup_.
  Setup_ = ParamRangeSetup(CoordSystem, Index, N);
  SetupEdit(NEd_Min, Setup_);
  SetupEdit(NEd_Max, Setup_);
  NEd_Min->SetValue(Range_.Min);
  NEd_Max->SetValue(Range_.Max);
  Label_Info->setText(QString::fromStdString(Setup_.Info));
  // Rows without a preset are hidden: the driving value has none, the omni-purpose parameter uses
  // one row and angles use three.
  for (size_t i = 0; i < 3; ++i) {
    const bool Shown = i < Setup_.Presets.size();
    Button_Range[i]->setVisible(Shown);
    Label_Range[i]->setVisible(Shown);
    if (Shown) Label_Range[i]->setText(QString::fromStdString(Setup_.Presets[i].Caption));
  }
  Check_AutoRange->setChecked(AutoEnabled);
  enableRules();
}

// Locks the edits, Invert and the preset buttons while the automatic range is off. The mapping box
// is left alone, as it does not depend on the range.
void TForm_ParamRange::enableRules() {
  const bool On = Check_AutoRange->isChecked();
  // The casts give the braced list one common element type, which it needs because the members are
  // pointers to different classes.
  for (QWidget* W : {static_cast<QWidget*>(NEd_Min), static_cast<QWidget*>(NEd_Max),
                     static_cast<QWidget*>(Check_Invert)})
    W->setEnabled(On);
  for (QPushButton* B : Button_Range) B->setEnabled(On);
}

void TForm_ParamRange::accept() {
  Hint_.clear();
  // Without an automatic range the edits are not used, so their content must not keep the dialog
  // open.
  if (!Check_AutoRange->isChecked()) {
    TForm_HelpBase::accept();
    return;
  }
  double Min = 0, Max = 0;
  // The dialog stays open if either edit has no valid value; Max is not read when Min already
  // fails.
  if (!NEd_Min->TryGetValue(Min, true) || !NEd_Max->TryGetValue(Max, true)) return;
  // The span is checked, not the single limits: -180 to 180 gives 360 and passes, while -200 to
  // 200 gives 400 and is refused.
  if (IsCurveParamAngle(Index_, System_) && !ParamAngleRangeOk(Min, Max)) {
    // Hint_ keeps the text for LastHint until the next accept clears it; the tooltip shows the
    // same text just below the Min edit.
    Hint_ = "Angular range should be smaller than 360 deg.";
    NEd_Min->setFocus();
    QToolTip::showText(NEd_Min->mapToGlobal(QPoint(0, NEd_Min->height())), QString::fromStdString(Hint_), NEd_Min);
    return;
  }
  TForm_HelpBase::accept();
}

// Range is written only when the automatic range is on; otherwise the caller's value stays as it
// was.
void TForm_ParamRange::GetResult(TRange& Range, bool& AutoEnabled, bool& MapToYAxis) {
  AutoEnabled = Check_AutoRange->isChecked();
  if (AutoEnabled) {
    Range_ = TRange{NEd_Min->GetValueOrZero(), NEd_Max->GetValueOrZero()};
    // Reverses the swap made in Setup, so -90 and 90 with Invert ticked go back as 90 to -90.
    if (Check_Invert->isChecked()) std::swap(Range_.Min, Range_.Max);
    Range = Range_;
  }
  // True only for a mapping newly requested in this dialog, as the box is disabled for a column
  // that was mapped before.
  MapToYAxis = Check_YAxis->isChecked() && Check_YAxis->isEnabled();
}

// One flag for the whole program run, false at first. It is returned by reference so that accept
// can store the choice.
bool& TForm_ParamCoord::LastTransform() {
  static bool Last = false;
  return Last;
}

TForm_ParamCoord::TForm_ParamCoord(QWidget* Owner, int32_t FromSystem, int32_t ToSystem) : TForm_HelpBase(Owner) {
  setWindowTitle("Changing coordinate system");
  SetHelpContext(1631);
  auto* Top = new QVBoxLayout(this);
  Label_Info = new QLabel(QString::fromStdString("On changing coordinate system from " + CoordSystemText(FromSystem) +
                                                 " to " + CoordSystemText(ToSystem) +
                                                 " do you want to transform existing values to the new system as well?"),
                          this);
  Label_Info->setWordWrap(true);
  Top->addWidget(Label_Info);
  auto* Box = new QGroupBox(this);
  auto* BL = new QVBoxLayout(Box);
  Radio_Only = new QRadioButton("Only change underlaying coodinate system", Box);
  Radio_Transform = new QRadioButton("Change coodinate system and transform all existing values", Box);
  BL->addWidget(Radio_Only);
  BL->addWidget(Radio_Transform);
  (LastTransform() ? Radio_Transform : Radio_Only)->setChecked(true);
  Top->addWidget(Box);
  Top->addWidget(HelpButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
}

// The choice is stored on Ok alone, so cancelling leaves the earlier one in place for the next
// dialog.
void TForm_ParamCoord::accept() {
  LastTransform() = Radio_Transform->isChecked();
  TForm_HelpBase::accept();
}

TForm_OpenParameter::TForm_OpenParameter(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Open parameter file");
  SetHelpContext(1610);
  auto* Top = new QVBoxLayout(this);
  auto* L = new QLabel(
      "On reading parameters from a file, do you want to apply all parameters, or apply only those which are "
      "currently marked in the table? The marked column eventually will be assigned to the y-axis of a contour plot "
      "(see menu \"Assign to y-axis\"). ",
      this);
  L->setWordWrap(true);
  Top->addWidget(L);
  auto* Box = new QDialogButtonBox(this);
  Button_All = Box->addButton("&All...", QDialogButtonBox::AcceptRole);
  Button_Single = Box->addButton("&Single...", QDialogButtonBox::AcceptRole);
  Box->addButton(QDialogButtonBox::Cancel);
  Box->addButton(QDialogButtonBox::Help);
  // Both buttons have the accept role, so the role cannot tell them apart. Each sets All before it
  // closes the dialog, and the box's accepted signal is left unconnected.
  connect(Button_All, &QPushButton::clicked, this, [this] {
    All = true;
    accept();
  });
  connect(Button_Single, &QPushButton::clicked, this, [this] {
    All = false;
    accept();
  });
  connect(Box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Box, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  Top->addWidget(Box);
}

// Runs the dialog and reads the static flag afterwards, which is valid because accept has just
// written it. A cancelled dialog returns 0 before the flag is looked at.
int32_t AskCoordinateTransform(QWidget* Owner, int32_t FromSystem, int32_t ToSystem) {
  TForm_ParamCoord F(Owner, FromSystem, ToSystem);
  if (Owner) PlaceFormNextToControl(Owner, &F, 0);
  if (F.exec() != QDialog::Accepted) return 0;
  return TForm_ParamCoord::LastTransform() ? 1 : 2;
}

int32_t AskApplyAllParameters(QWidget* Owner) {
  TForm_OpenParameter F(Owner);
  if (Owner) PlaceFormNextToControl(Owner, &F, 0);
  if (F.exec() != QDialog::Accepted) return 0;
  // All is read from the dialog object itself, which lives until this function returns.
  return F.All ? 1 : 2;
}

}  // namespace kelo
