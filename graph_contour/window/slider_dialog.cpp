/*
 * Builds a small tool window with one numeric edit for each cut position and turns what is typed
 * or spun into a callback. SetUp takes the limits, units and spin steps from the contour, and
 * SetValues fills in the positions and decides which edit is enabled. The Apply button and the
 * spin arrows both end in Apply, which passes the values on only when each enabled edit is valid.
 * Filling_ is raised while SetUp and SetValues write to the edits, so that these writes do not
 * come back as user input.
 */
#include "graph_contour/window/slider_dialog.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "foundation/core/utils.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/window/contour_form.h"

namespace kelo {

namespace {

constexpr int32_t SliderHelpContext = 1310;

// Linear spinning by a hundredth of the range, or logarithmic from a smallest value.
void setupSpin(TYDNEdit& Edit, int32_t ScaleType, const TRange& R, double LinearStep) {
  if (!IsLogScaleType(ScaleType)) {
    Edit.SetAA_Spin(sed_lin);
    Edit.SetAA_SpinLinStep(LinearStep);
  } else {
    Edit.SetAA_Spin(sed_log);
    // The smallest log value is a tenth of the range's lower end: a Min of 20 gives 2. A Min of 0
    // would give 0, which a log scale cannot use, so 0.01 takes its place.
    Edit.SetAA_SpinLogMin(R.Min == 0.0 ? 0.01 : std::fabs(R.Min) * 0.1);
  }
}

}  // namespace

TForm_ContourGraphSlider::TForm_ContourGraphSlider(QWidget* Owner) : TForm_HelpBase(Owner, Qt::Tool) {
  setObjectName("Form_ContourGraphSlider");
  setWindowTitle("Slider parameter");
  SetHelpContext(SliderHelpContext);
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Edit, Label and UnitLabel are references to the member pointers, so each call creates the
  // widgets and sets the members. Both rows must exist before the spin callbacks are attached
  // below.
  auto row = [&](int R, const char* Caption, const char* Name, const char* Unit, TYDNEdit*& Edit, QLabel*& Label,
                 QLabel*& UnitLabel) {
    Label = new QLabel(Caption, this);
    Edit = new TYDNEdit(this);
    Edit->setObjectName(Name);
    Edit->SetAA_Decimals(3);
    Edit->SetAA_CaptionLabel(Label);
    Label->setBuddy(Edit);
    UnitLabel = new QLabel(Unit, this);
    UnitLabel->setMinimumWidth(30);
    Edit->SetAA_UnitLabel(UnitLabel);
    grid->addWidget(Label, R, 0);
    grid->addWidget(Edit, R, 1);
    grid->addWidget(UnitLabel, R, 2);
  };
  row(0, "&y-axis", "NEd_y", "deg", NEd_y, Label_y, Unit_y);
  row(1, "&x-axis", "NEd_x", "Hz", NEd_x, Label_x, Unit_x);
  top->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  Button_Apply = new QPushButton("Apply", this);
  Button_Apply->setObjectName("Button_Apply");
  Button_Apply->setDefault(true);
  Button_Close = new QPushButton("Close", this);
  Button_Close->setObjectName("Button_Close");
  Button_Help = new QPushButton("&Help", this);
  Button_Help->setObjectName("Button_Help");
  buttons->addStretch(1);
  buttons->addWidget(Button_Apply);
  buttons->addWidget(Button_Close);
  buttons->addWidget(Button_Help);
  top->addLayout(buttons);
  connect(Button_Apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(Button_Close, &QPushButton::clicked, this, [this] { close(); });
  connect(Button_Help, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  for (TYDNEdit* e : {NEd_x, NEd_y})
    e->AA_OnSpinValue = [this](TYDNEdit*, double) {
      if (!Filling_) Apply();
    };
}

void TForm_ContourGraphSlider::SetUp(TQGraph_Contour& Contour) {
  Filling_ = true;
  const TRange y = Contour.GetYRange();
  const int32_t yUnit = Contour.GetAxisUnitType(ai_Y, 0);
  NEd_y->SetLimitsFromRange(y);
  NEd_y->SetAA_Units(yUnit);
  // A degree axis spins by 5 whatever its range; other units use a hundredth of it, so 0 to 200
  // steps by 2. On a log axis setupSpin ignores this step.
  setupSpin(*NEd_y, Contour.GetYAxisType(), y, yUnit == ut_Degree ? 5.0 : std::fabs(y.Max - y.Min) * 0.01);
  const TRange x = Contour.GetXRange();
  NEd_x->SetLimitsFromRange(x);
  NEd_x->SetAA_Units(Contour.GetAxisUnitType(ai_X, 0));
  setupSpin(*NEd_x, Contour.GetXScaleType(), x, std::fabs(x.Max - x.Min) * 0.01);
  Filling_ = false;
}

void TForm_ContourGraphSlider::SetValues(double X, double Y, int32_t ViewType, bool CanFocus) {
  Filling_ = true;
  // Kept for changeEvent, which works out the enabled state again when the window is activated or
  // deactivated.
  ViewType_ = ViewType;
  CanFocus_ = CanFocus;
  NEd_x->SetValue(X);
  NEd_y->SetValue(Y);
  NEd_x->setEnabled(CanFocus && (ViewType == vt_YGraph || ViewType == vt_ContourY));
  NEd_y->setEnabled(CanFocus && (ViewType == vt_XGraph || ViewType == vt_ContourX));
  Filling_ = false;
}

bool TForm_ContourGraphSlider::ReadValues(double& X, double& Y) {
  X = Y = std::numeric_limits<double>::quiet_NaN();
  // Both edits are checked before either is read, so a false result leaves X and Y as NaN.
  for (TYDNEdit* e : {NEd_x, NEd_y})
    if (e->isEnabled() && !e->IsValid(false)) return false;
  if (NEd_x->isEnabled()) NEd_x->TryGetValue(X, true);
  if (NEd_y->isEnabled()) NEd_y->TryGetValue(Y, true);
  return true;
}

void TForm_ContourGraphSlider::Apply() {
  double x = 0.0, y = 0.0;
  if (!ReadValues(x, y)) return;
  if (OnApply) OnApply(x, y);
}

void TForm_ContourGraphSlider::changeEvent(QEvent* E) {
  // A deactivated dialog keeps its edits disabled (the form may change meanwhile);
  // coming back, or new values from the form, enable them again.
  if (E->type() == QEvent::ActivationChange) {
    // Uses the same view conditions as SetValues, with the active window as a further one; the two
    // places must stay in step.
    const bool active = isActiveWindow();
    NEd_x->setEnabled(active && CanFocus_ && (ViewType_ == vt_YGraph || ViewType_ == vt_ContourY));
    NEd_y->setEnabled(active && CanFocus_ && (ViewType_ == vt_XGraph || ViewType_ == vt_ContourX));
  }
  TForm_HelpBase::changeEvent(E);
}

void TForm_ContourGraphSlider::closeEvent(QCloseEvent* E) {
  TForm_HelpBase::closeEvent(E);
  if (OnClosed) OnClosed();
}

}  // namespace kelo
