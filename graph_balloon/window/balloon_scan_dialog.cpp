/*
 * Edits the scan position, curve angle and data rotation of a balloon in seven numeric edits
 * spread over four tab pages. The edits themselves hold the state: SetValues fills them, and
 * GetValues reads them back into the records. The Apply button, a spin step and ResetRotation all
 * end in Apply, which hands the dialog to the owner's callback only if Validate accepts every
 * edit. Closing changes no values and just runs the second callback.
 */
#include "graph_balloon/window/balloon_scan_dialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/text/units.h"
#include "foundation/ui/edits.h"
#include "graph_balloon/window/edit_row.h"
#include "foundation/ui/procs.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

namespace {

QLabel* note(const char* Text, QWidget* Parent) {
  auto* l = new QLabel(Text, Parent);
  l->setWordWrap(true);
  return l;
}


}  // namespace

TForm_BallonScan::TForm_BallonScan(QWidget* Owner) : TForm_HelpBase(Owner, Qt::Tool) {
  setWindowTitle("Balloon Scanning");
  // Kept apart from the window title so that SetCaption replaces the bracketed part each time
  // instead of adding another one.
  Caption_ = "Balloon Scanning";
  SetHelpContext(1310);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  const auto page = [this](const char* Title) {
    auto* w = new QWidget(PageControl);
    PageControl->addTab(w, Title);
    return w;
  };

  QWidget* pa = page("Abscissa");
  auto* ga = new QGridLayout(pa);
  // The wide range and linear spin are only a start; SetupAbscissaEdit replaces limits, unit and
  // spin once a contour is at hand.
  NEd_Absc = AddBallonEditRow(ga, 0, "&Abscissa value", 3, ut_Frequency, 1e-15, 1e15, sed_lin, pa);
  ga->addWidget(note("This parameter controls the spatial distribution at a certain abscissa value, say at a "
                     "certain frequency.",
                     pa),
                1, 0, 1, 4);
  ga->setRowStretch(2, 1);

  QWidget* pp = page("Polar Scan Line");
  auto* gp = new QGridLayout(pp);
  NEd_ProjectionArcRotAngle = AddBallonEditRow(gp, 0, "&Polar rotation angle", 3, ut_Degree, -1e15, 1e15, sed_lin, pp);
  gp->addWidget(note("The scan-line runs through the pole at the +z-axis. The Polar Rotation Angle rotates the "
                     "scan-line about the z-axis of the balloon. With a zero Polar Rotation Angle the scan-line "
                     "passes through the x-axis. Use angular scaling in order to further arrange the dataset.",
                     pp),
                1, 0, 1, 4);
  NEd_ProjectionArcNumPoints = AddBallonEditRow(gp, 2, "&Number of angular positions", 0, ut_SCI, BallonScanMinPoints,
                                       BallonScanMaxPoints, sed_lin, pp);
  NEd_ProjectionArcNumPoints->SetAA_IsInteger(true);
  gp->addWidget(note("Number of points on the scan-line. This will be the number of data-sets in the contour-plot "
                     "and the number of points in the polar-plot",
                     pp),
                3, 0, 1, 4);
  gp->setRowStretch(4, 1);

  QWidget* pc = page("Curve");
  auto* gc = new QGridLayout(pc);
  NEd_XGraphProjectionArcAngle = AddBallonEditRow(gc, 0, "&Polar angle of curve graph", 3, ut_Degree, -1e15, 1e15, sed_lin, pc);
  gc->addWidget(note("Polar angle on scan-line at which to render the curve vs abscissa.", pc), 1, 0, 1, 4);
  gc->setRowStretch(2, 1);

  QWidget* pr = page("Dataset Rotation");
  auto* gr = new QGridLayout(pr);
  NEd_RotX = AddBallonEditRow(gr, 0, "&x-axis", 2, ut_Degree, -1e15, 1e15, sed_lin, pr);
  NEd_RotY = AddBallonEditRow(gr, 1, "&y-axis", 2, ut_Degree, -1e15, 1e15, sed_lin, pr);
  NEd_RotZ = AddBallonEditRow(gr, 2, "&z-axis", 2, ut_Degree, -1e15, 1e15, sed_lin, pr);
  Button_RotReset = new QPushButton("&Reset", pr);
  gr->addWidget(Button_RotReset, 3, 1);
  gr->setRowStretch(4, 1);
  connect(Button_RotReset, &QPushButton::clicked, this, [this] { ResetRotation(); });

  // Edits() returns the member pointers as they are now, so this loop must stay below the creation
  // of all seven rows.
  for (TYDNEdit* e : Edits())
    e->AA_OnSpinValue = [this](TYDNEdit*, double) { Apply(); };

  auto* buttons = new QDialogButtonBox(this);
  Button_Apply = buttons->addButton("Apply", QDialogButtonBox::ApplyRole);
  Button_Apply->setDefault(true);
  QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
  main->addWidget(buttons);
  connect(Button_Apply, &QPushButton::clicked, this, [this] { Apply(); });
  // Goes through closeEvent, so the Closed callback runs here as well; values applied before stay
  // applied.
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  connect(help, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  // Ties the dialog to its size hint, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The order differs from the tab order: the curve angle comes second although its page is third.
// With both the curve angle and the point count invalid, Validate therefore opens the Curve page.
std::array<TYDNEdit*, 7> TForm_BallonScan::Edits() const {
  return {NEd_Absc, NEd_XGraphProjectionArcAngle, NEd_ProjectionArcRotAngle, NEd_ProjectionArcNumPoints,
          NEd_RotX, NEd_RotY, NEd_RotZ};
}

// Either callback may be empty; Apply and closeEvent test them before the call.
void TForm_BallonScan::SetCallbacks(TCallback Apply, TCallback Closed) {
  Apply_ = std::move(Apply);
  Closed_ = std::move(Closed);
}

void TForm_BallonScan::SetCaption(const std::string& Text) {
  setWindowTitle(QString::fromStdString(Caption_ + "  [" + Text + "]"));
}

void TForm_BallonScan::SetupAbscissaEdit(TQGraph_Base& Contour) {
  const TRange r = Contour.GetXRange();
  // The range may run downwards, so the limits are sorted: 200 to 50 gives 50 and 200.
  NEd_Absc->SetLimits(std::min(r.Min, r.Max), std::max(r.Min, r.Max));
  NEd_Absc->SetAA_Units(Contour.GetAxisUnitType(ai_X, 0));
  if (IsNonLogScaleType(Contour.GetXScaleType())) {
    NEd_Absc->SetAA_Spin(sed_lin);
    // One spin step is a hundredth of the range, so 0 to 200 moves by 2.
    NEd_Absc->SetAA_SpinLinStep(std::fabs(r.Max - r.Min) * 0.01);
  } else {
    NEd_Absc->SetAA_Spin(sed_log);
    // A tenth of the range start, so 100 Hz gives 10; a start of exactly zero would give zero,
    // hence the fixed 0.01.
    NEd_Absc->SetAA_SpinLogMin(r.Min == 0.0 ? 0.01 : std::fabs(r.Min) * 0.1);
  }
}

void TForm_BallonScan::SetValues(const TBallonScanRec& Scan, const TBallonRotationRec& Rotation) {
  NEd_Absc->SetValue(Scan.Abscissa);
  NEd_XGraphProjectionArcAngle->SetValue(Scan.CurveAngle);
  NEd_ProjectionArcRotAngle->SetValue(Scan.RotationAngle);
  NEd_ProjectionArcNumPoints->SetValue(Scan.NumPoints);
  NEd_RotX->SetValue(Rotation.Angles.X);
  NEd_RotY->SetValue(Rotation.Angles.Y);
  NEd_RotZ->SetValue(Rotation.Angles.Z);
  PageControl->setCurrentIndex(0);
}

bool TForm_BallonScan::GetValues(TBallonScanRec& Scan, TBallonRotationRec& Rotation) {
  Scan.Abscissa = NEd_Absc->GetValueOrZero();
  Scan.CurveAngle = NEd_XGraphProjectionArcAngle->GetValueOrZero();
  Scan.RotationAngle = NEd_ProjectionArcRotAngle->GetValueOrZero();
  Scan.NumPoints = NEd_ProjectionArcNumPoints->GetIntegerOrZero();
  Rotation.Angles = {NEd_RotX->GetValueOrZero(), NEd_RotY->GetValueOrZero(), NEd_RotZ->GetValueOrZero()};
  // Exact comparison with zero, without reducing full turns: (0, 0, 360) still counts as active.
  Rotation.Active = Rotation.Angles.X != 0.0 || Rotation.Angles.Y != 0.0 || Rotation.Angles.Z != 0.0;
  return Rotation.Active;
}

bool TForm_BallonScan::Validate() {
  for (TYDNEdit* e : Edits()) {
    if (e->IsValid(false)) continue;
    // Climbs from the edit's parent until a widget is a page of PageControl; indexOf answers -1
    // for others. The page must come to the front first, because the visibility test below fails
    // for an edit on a hidden page.
    for (QWidget* w = e->parentWidget(); w; w = w->parentWidget()) {
      const int i = PageControl->indexOf(w);
      if (i >= 0) {
        PageControl->setCurrentIndex(i);
        break;
      }
    }
    // The edits are disabled while the dialog is not the active window, and then the focus stays
    // where it is.
    if (e->isEnabled() && e->isVisible()) e->setFocus();
    return false;
  }
  return true;
}

void TForm_BallonScan::Apply() {
  if (Validate() && Apply_) Apply_(*this);
}

// Goes through Apply like a spin step, so an invalid edit on another page keeps the zeroed angles
// from reaching the owner.
void TForm_BallonScan::ResetRotation() {
  NEd_RotX->SetValue(0.0);
  NEd_RotY->SetValue(0.0);
  NEd_RotZ->SetValue(0.0);
  Apply();
}

void TForm_BallonScan::SetEditsEnabled(bool On) {
  for (TYDNEdit* e : Edits()) e->setEnabled(On);
}

void TForm_BallonScan::changeEvent(QEvent* E) {
  // Qt sends this event both on gaining and on losing activation, so one line covers both
  // directions.
  if (E->type() == QEvent::ActivationChange) SetEditsEnabled(isActiveWindow());
  TForm_HelpBase::changeEvent(E);
}

void TForm_BallonScan::closeEvent(QCloseEvent* E) {
  TForm_HelpBase::closeEvent(E);
  // Runs after the base class has handled the event; the callback receives this dialog, which must
  // still exist at that point.
  if (Closed_) Closed_(*this);
}

}  // namespace kelo
