/*
 * Runs a modal dialog for the curve defaults and the balloon's initial rotation.
 * ShowGraphPrefsDialog drives it in a fixed order: LoadControls copies the program-wide values
 * into the controls, accept lets the dialog close with OK only after Validate passes, and
 * StoreControls then copies the controls back. Cancel leaves the values untouched. Edits to the
 * rendering controls are flagged on the way, which decides whether the curve graphs are told to
 * redraw before the settings are saved.
 */
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/prefs/prefs_dialogs.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

// Lives as long as the program, so the next dialog opens on the page the last one showed; the
// destructor writes it and the constructor reads it.
int gLastGraphPage = 0;

// Button ids count up from 0 in the order of Texts, and LoadControls and StoreControls use these
// ids directly as the stored codes. Reordering the texts would change what an already stored value
// means.
QButtonGroup* radioGroup(QGroupBox* Box, std::initializer_list<const char*> Texts) {
  auto* group = new QButtonGroup(Box);
  auto* l = new QVBoxLayout(Box);
  int id = 0;
  for (const char* t : Texts) {
    auto* b = new QRadioButton(t, Box);
    group->addButton(b, id++);
    l->addWidget(b);
  }
  return group;
}

// An id without a button leaves the group as it was. An out-of-range stored code thus selects
// nothing, and StoreControls turns it into 0 unless the user picks a button.
void check(QButtonGroup* Group, int Id) {
  if (QAbstractButton* b = Group->button(Id)) b->setChecked(true);
}

TYDNEdit* integerEdit(QWidget* Parent, int32_t Max) {
  auto* e = new TYDNEdit(Parent);
  e->SetAA_IsInteger(true);
  e->SetAA_BlankAsZero(true);
  e->SetLimits(0, Max);
  return e;
}

TYDNEdit* angleEdit(QWidget* Parent) {
  auto* e = new TYDNEdit(Parent);
  e->Setup(1, ut_Degree, 0.0, -360.0, 360.0);
  return e;
}

}  // namespace

TForm_Pref_Graph::TForm_Pref_Graph(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Preferences Graphing");
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  auto* rendering = new QWidget(PageControl);
  auto* rl = new QVBoxLayout(rendering);
  auto* selBox = new QGroupBox("Selected curve is rendered", rendering);
  RadioGroup_CurveSelDrawType = radioGroup(selBox, {"bold, others normal", "normal, other dimmed  (faster)"});
  rl->addWidget(selBox);
  auto* limits = new QGridLayout();
  NEd_CurveSelDrawLimit = integerEdit(rendering, INT32_MAX);
  NEd_DrawLegends = integerEdit(rendering, 100000);
  auto* l1 = new QLabel("Lines one pixel wide for curves with more points than\n(blank: no limit)", rendering);
  auto* l2 = new QLabel("Most legends drawn in pictures and printouts", rendering);
  NEd_CurveSelDrawLimit->SetAA_CaptionLabel(l1);
  NEd_DrawLegends->SetAA_CaptionLabel(l2);
  limits->addWidget(l1, 0, 0);
  limits->addWidget(NEd_CurveSelDrawLimit, 0, 1);
  limits->addWidget(l2, 1, 0);
  limits->addWidget(NEd_DrawLegends, 1, 1);
  limits->setColumnStretch(0, 1);
  rl->addLayout(limits);
  rl->addStretch(1);
  PageControl->addTab(rendering, "Rendering");

  auto* clipboard = new QWidget(PageControl);
  auto* cl = new QVBoxLayout(clipboard);
  auto* copyBox = new QGroupBox("Copy and paste of curves", clipboard);
  Radio_CopyCurves = radioGroup(copyBox, {"Legends as text", "Data export in text format"});
  cl->addWidget(copyBox);
  cl->addStretch(1);
  PageControl->addTab(clipboard, "Clipboard");

  auto* balloon = new QWidget(PageControl);
  auto* bl = new QVBoxLayout(balloon);
  auto* rotBox = new QGroupBox("Initial view rotation", balloon);
  auto* g = new QGridLayout(rotBox);
  NEd_RotX = angleEdit(rotBox);
  NEd_RotY = angleEdit(rotBox);
  NEd_RotZ = angleEdit(rotBox);
  const char* axes[] = {"About the x-axis", "About the y-axis", "About the z-axis"};
  TYDNEdit* edits[] = {NEd_RotX, NEd_RotY, NEd_RotZ};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(axes[i], rotBox);
    auto* unit = new QLabel(rotBox);
    edits[i]->SetAA_CaptionLabel(label);
    edits[i]->SetAA_UnitLabel(unit);
    g->addWidget(label, i, 0);
    g->addWidget(edits[i], i, 1);
    g->addWidget(unit, i, 2);
  }
  Button_Reset = new QPushButton("&Reset", rotBox);
  g->addWidget(Button_Reset, 3, 1);
  g->setColumnStretch(0, 1);
  bl->addWidget(rotBox);
  bl->addStretch(1);
  PageControl->addTab(balloon, "Balloon");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  Button_OK = buttons->button(QDialogButtonBox::Ok);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  connect(Button_Reset, &QPushButton::clicked, this, [this] {
    NEd_RotX->SetValue(-60.0);
    NEd_RotY->SetValue(0.0);
    NEd_RotZ->SetValue(0.0);
  });
  // LoadControls sets the edits too, and FLoading keeps those changes from counting as the user's.
  // FRenderingChanged is not cleared again, so typing a value and then restoring it still causes a
  // redraw.
  const auto markRendering = [this] {
    if (!FLoading) FRenderingChanged = true;
  };
  connect(RadioGroup_CurveSelDrawType, &QButtonGroup::idClicked, this, markRendering);
  NEd_CurveSelDrawLimit->OnChange = [markRendering](TYDCustomEdit*) { markRendering(); };
  NEd_DrawLegends->OnChange = [markRendering](TYDCustomEdit*) { markRendering(); };

  // Has to follow the addTab calls, because QTabWidget ignores an index it has no page for.
  PageControl->setCurrentIndex(gLastGraphPage);
}

TForm_Pref_Graph::~TForm_Pref_Graph() { gLastGraphPage = PageControl->currentIndex(); }

void TForm_Pref_Graph::LoadControls() {
  FLoading = true;
  const TCurveDefaultsRec& d = CurveDefaults();
  check(RadioGroup_CurveSelDrawType, d.CurveDrawType);
  // A stored 0 is shown as blank, and GetIntegerOrZero gives 0 back for a blank edit, so the value
  // survives a round trip through the dialog.
  if (d.CurveSelDrawLimit > 0) NEd_CurveSelDrawLimit->SetValue(d.CurveSelDrawLimit);
  else NEd_CurveSelDrawLimit->SetEditText("");  // blank: no limit
  NEd_DrawLegends->SetValue(d.LegendsDrawLimit);
  check(Radio_CopyCurves, d.CopyCurveTextModus);
  const T3Vector& rot = BalloonInitViewRot();
  NEd_RotX->SetValue(rot.X);
  NEd_RotY->SetValue(rot.Y);
  NEd_RotZ->SetValue(rot.Z);
  FLoading = false;
}

bool TForm_Pref_Graph::Validate() {
  // Page is the tab index in addTab order (Rendering 0, Clipboard 1, Balloon 2); inserting a page
  // before these means changing the numbers here.
  const struct {
    TYDNEdit* Edit;
    int Page;
    bool Quiet;
  } order[] = {{NEd_CurveSelDrawLimit, 0, true}, {NEd_DrawLegends, 0, true},
               {NEd_RotX, 2, false}, {NEd_RotY, 2, false}, {NEd_RotZ, 2, false}};
  for (const auto& o : order) {
    if (o.Edit->IsValid(o.Quiet)) continue;
    PageControl->setCurrentIndex(o.Page);
    o.Edit->setFocus();
    return false;
  }
  return true;
}

void TForm_Pref_Graph::StoreControls() {
  TCurveDefaultsRec& d = CurveDefaults();
  // checkedId is -1 when no button is checked; max turns that into code 0.
  d.CurveDrawType = std::max(0, RadioGroup_CurveSelDrawType->checkedId());
  d.CurveSelDrawLimit = NEd_CurveSelDrawLimit->GetIntegerOrZero();
  d.LegendsDrawLimit = NEd_DrawLegends->GetIntegerOrZero();
  d.CopyCurveTextModus = std::max(0, Radio_CopyCurves->checkedId());
  BalloonInitViewRot() = T3Vector{NEd_RotX->GetValueOrZero(), NEd_RotY->GetValueOrZero(), NEd_RotZ->GetValueOrZero()};
}

// The OK button is connected to QDialog::accept, which is virtual, so the click arrives here and
// an invalid edit keeps the dialog open.
void TForm_Pref_Graph::accept() {
  if (Validate()) TForm_HelpBase::accept();
}

bool ShowGraphPrefsDialog() {
  TForm_Pref_Graph dialog(MainForm());
  PlaceFormNextToControl(MainForm(), &dialog, 0);
  dialog.LoadControls();
  if (RunModal(dialog) != QDialog::Accepted) return false;
  // The values must be stored before the notifier runs, so that redrawn graphs find the new ones,
  // and before SaveGraphPrefs writes them out.
  dialog.StoreControls();
  if (dialog.RenderingChanged()) NotifyCurveGraphsChanged();
  SaveGraphPrefs();
  SendToMainForm(0);
  return true;
}

}  // namespace kelo
