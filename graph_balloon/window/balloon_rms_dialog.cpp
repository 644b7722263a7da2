/*
 * Builds a three-page settings dialog and moves a view-settings record into its controls and back.
 * A caller fills the controls with SetParams, lets the user edit, and after OK collects the result
 * with GetParams. The radio button ids double as the stored range types, so captions, ids and the
 * comparisons with 0, 1 and 4 belong together. EnableCtrls decides which edits are active, and
 * TryAccept checks just those before the dialog may close. The page index is kept in a static and
 * so outlives the single dialog.
 */
#include "graph_balloon/window/balloon_rms_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/text/units.h"
#include "foundation/ui/edits.h"
#include "graph_balloon/window/edit_row.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {


// Gives the buttons the ids 0, 1, 2 and so on in the order of Items. The group belongs to Parent,
// while the new box comes back through Box and the caller still has to put it into a layout.
QButtonGroup* radioGroup(const char* Title, std::initializer_list<const char*> Items, int Columns, QWidget* Parent,
                         QGroupBox*& Box) {
  Box = new QGroupBox(Title, Parent);
  auto* g = new QGridLayout(Box);
  auto* group = new QButtonGroup(Parent);
  int i = 0;
  for (const char* t : Items) {
    auto* r = new QRadioButton(t, Box);
    group->addButton(r, i);
    // Fills the grid row by row: with 2 columns, item 3 lands in row 1, column 1.
    g->addWidget(r, i / Columns, i % Columns);
    ++i;
  }
  return group;
}

}  // namespace

int32_t& TForm_Ballon_Rms::LastPage() {
  static int32_t page = 0;
  return page;
}

TForm_Ballon_Rms::TForm_Ballon_Rms(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Rms and Power");
  SetHelpContext(1800);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  auto* pa = new QWidget(PageControl);
  PageControl->addTab(pa, "Angular-Integration");
  auto* va = new QVBoxLayout(pa);
  Check_Do_Angular_Integration = new QCheckBox("&Show Rms", pa);
  va->addWidget(Check_Do_Angular_Integration);
  QGroupBox* boxA = nullptr;
  // The order of these captions fixes the meaning of YRangeType, from 0 for the full range to 4
  // for the specified one. Inserting or moving a caption would change what stored settings select
  // and break the tests for 4.
  Radio_AngularRangeType = radioGroup("&Integration range",
                                      {"Full range", "Front (-90 ... 90 deg)    ", "Rear (90 ... -90 deg)     ",
                                       "Range as displayed in contour", "Range as specified"},
                                      2, pa, boxA);
  va->addWidget(boxA);
  auto* ga = new QGridLayout();
  // The upper limit of 360 holds until SetParams replaces it with the span of the actual polar
  // range.
  NEd_AngularRange = AddBallonEditRow(ga, 0, "Angular-&range", 3, ut_Degree, 1e-15, 360, sed_lin, pa);
  Label_AngularRange_Hint = new QLabel(pa);
  ga->addWidget(Label_AngularRange_Hint, 0, 4);
  va->addLayout(ga);
  va->addStretch(1);

  auto* pb = new QWidget(PageControl);
  PageControl->addTab(pb, "Abscissa-Integration");
  auto* vb = new QVBoxLayout(pb);
  Check_Do_Absc_Integration = new QCheckBox("&Show Rms", pb);
  vb->addWidget(Check_Do_Absc_Integration);
  QGroupBox* boxB = nullptr;
  Radio_AbscIntType = radioGroup("Type of integration range", {"Constant", "Dynamic"}, 2, pb, boxB);
  vb->addWidget(boxB);
  auto* gb = new QGridLayout();
  NEd_AbscRange = AddBallonEditRow(gb, 0, "&Constant integration range", 3, ut_Frequency, 1e-15, 1e15, sed_log, pb);
  NEd_AbscOct = AddBallonEditRow(gb, 1, "&Dynamic range specified as part of an octave", 3, ut_SCI, 0.01, 1000, sed_lin, pb);
  gb->addWidget(new QLabel("1/", pb), 1, 4);
  vb->addLayout(gb);
  vb->addStretch(1);

  auto* pc = new QWidget(PageControl);
  PageControl->addTab(pc, "Power spectrum");
  auto* vc = new QVBoxLayout(pc);
  Checkbox_Power = new QCheckBox("&Show power", pc);
  Check_PowAdustLevel = new QCheckBox("Adjust to SPL of point source (-11dB)", pc);
  vc->addWidget(Checkbox_Power);
  vc->addWidget(Check_PowAdustLevel);
  auto* noteP = new QLabel("Integration of intensities over the sphere assuming far-field pressures.\n"
                           "Calculation may be time-consuming. Abort by pressing the ESC-key.",
                           pc);
  noteP->setWordWrap(true);
  vc->addWidget(noteP);
  vc->addStretch(1);

  // The clicked signals come from user actions and not from setChecked, so SetParams has to call
  // EnableCtrls itself once it has set the buttons.
  for (QCheckBox* c : {Check_Do_Angular_Integration, Check_Do_Absc_Integration, Checkbox_Power})
    connect(c, &QCheckBox::clicked, this, [this] { EnableCtrls(); });
  for (QButtonGroup* g : {Radio_AngularRangeType, Radio_AbscIntType})
    connect(g, &QButtonGroup::idClicked, this, [this] { EnableCtrls(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (TryAccept()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
}

// The tab widget is a child that QWidget's destructor deletes later, so its current index can
// still be read here.
TForm_Ballon_Rms::~TForm_Ballon_Rms() { LastPage() = PageControl->currentIndex(); }

void TForm_Ballon_Rms::SetParams(const TRange& YRange, const TViewSettingsRec& S, int32_t AbscissaUnit) {
  Check_Do_Angular_Integration->setChecked(S.YIntegration);
  // An id without a button gives null, and the selection then stays as it was.
  if (QAbstractButton* b = Radio_AngularRangeType->button(S.YRangeType)) b->setChecked(true);
  // The span limits the angular width: -90 to 90 allows up to 180. A range of zero width would
  // leave no valid interval, so 360 is used instead.
  const double span = std::fabs(YRange.Max - YRange.Min);
  NEd_AngularRange->SetLimits(1e-15, span > 1e-15 ? span : 360.0);
  NEd_AngularRange->SetValue(S.YRangeWidth);
  double v = 0.0;
  // The hint shows half the width to either side, so a width of 60 reads as +/-30 degrees.
  if (NEd_AngularRange->TryGetValue(v, true))
    Label_AngularRange_Hint->setText(QString::fromStdString("(+/-" + FormatValueWithUnit(3, ut_Degree, v / 2.0) + ")"));
  else
    Label_AngularRange_Hint->clear();
  Check_Do_Absc_Integration->setChecked(S.XIntegration);
  NEd_AbscRange->SetAA_Units(AbscissaUnit);
  NEd_AbscOct->SetValue(S.XOctaveFraction);
  NEd_AbscRange->SetValue(S.XRangeWidth);
  if (QAbstractButton* b = Radio_AbscIntType->button(S.XRangeType)) b->setChecked(true);
  Checkbox_Power->setChecked(S.PowerOn);
  Check_PowAdustLevel->setChecked(S.PowerAdjust);
  EnableCtrls();
  // Clamping keeps the remembered index valid; the -1 of a tab widget without a current page
  // becomes 0.
  PageControl->setCurrentIndex(std::clamp(LastPage(), 0, PageControl->count() - 1));
}

// An edit is active only when its group is switched on and its own range type is selected. This
// has to match the conditions under which GetParams reads the edits, because TryAccept skips
// disabled ones.
void TForm_Ballon_Rms::EnableCtrls() {
  const bool a = Check_Do_Angular_Integration->isChecked();
  for (QAbstractButton* b : Radio_AngularRangeType->buttons()) b->setEnabled(a);
  NEd_AngularRange->setEnabled(a && Radio_AngularRangeType->checkedId() == 4);
  const bool x = Check_Do_Absc_Integration->isChecked();
  for (QAbstractButton* b : Radio_AbscIntType->buttons()) b->setEnabled(x);
  NEd_AbscOct->setEnabled(x && Radio_AbscIntType->checkedId() == 1);
  NEd_AbscRange->setEnabled(x && Radio_AbscIntType->checkedId() == 0);
  Check_PowAdustLevel->setEnabled(Checkbox_Power->isChecked());
}

bool TForm_Ballon_Rms::TryAccept() {
  // Being enabled does not depend on which tab is in front, so edits on the other pages are
  // checked too.
  for (TYDNEdit* e : {NEd_AngularRange, NEd_AbscOct, NEd_AbscRange})
    if (e->isEnabled() && !e->IsValid(true)) return false;
  return true;
}

void TForm_Ballon_Rms::GetParams(TViewSettingsRec& S) const {
  S.YIntegration = Check_Do_Angular_Integration->isChecked();
  if (S.YIntegration) {
    // checkedId is -1 when no button is selected, which is stored as type 0.
    S.YRangeType = std::max(0, Radio_AngularRangeType->checkedId());
    if (S.YRangeType == 4) S.YRangeWidth = NEd_AngularRange->GetValueOrZero();
  }
  S.XIntegration = Check_Do_Absc_Integration->isChecked();
  if (S.XIntegration) {
    S.XRangeType = std::max(0, Radio_AbscIntType->checkedId());
    // Just the number of the chosen type is written; with the dynamic type, XRangeWidth keeps its
    // previous value, and with the constant type XOctaveFraction does.
    if (S.XRangeType == 0) S.XRangeWidth = NEd_AbscRange->GetValueOrZero();
    if (S.XRangeType == 1) S.XOctaveFraction = NEd_AbscOct->GetValueOrZero();
  }
  S.PowerOn = Checkbox_Power->isChecked();
  if (S.PowerOn) S.PowerAdjust = Check_PowAdustLevel->isChecked();
}

}  // namespace kelo
