/*
 * Lets the user enter a marker's position: one x value in the first dialog, an x-y pair or a z
 * value in the second. The caller runs SetupEdit for an existing marker or SetupNew for a new one,
 * which set units and limits before any value, and reads the result with GetPosition or
 * GetNewMarker. OK closes a dialog only if the edits in use are valid. In the contour dialog the
 * marker type follows from which boxes setup has hidden, and both reading and checking rely on
 * that.
 */
#include "graph/dialogs/marker_dialogs.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/utils.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/range/axis_records.h"

namespace kelo {

namespace {

constexpr int32_t MarkerEditDecimals = 4;

// The static lives as long as the program, so the last chosen type is shared by all contour marker
// dialogs. It starts at 0, the cross.
int32_t& rememberedType() {
  static int32_t index = 0;
  return index;
}

QDialogButtonBox* makeButtons(QDialog* Form) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, Form);
  b->setObjectName("DialogButtons");
  // accept is virtual, so OK runs the form's own override with its validity check.
  QObject::connect(b, &QDialogButtonBox::accepted, Form, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, Form, &QDialog::reject);
  QObject::connect(b, &QDialogButtonBox::helpRequested, Form, [Form] { ShowHelpFor(4, Form); });
  return b;
}

// A caption label, the edit and its unit label in one grid row.
TYDNEdit* addEditRow(QWidget* Parent, QGridLayout* Grid, int Row, const char* Caption, const char* Name,
                     QLabel*& CaptionLabel, QLabel*& UnitLabel, QLabel* ErrorPanel) {
  CaptionLabel = new QLabel(QString::fromUtf8(Caption), Parent);
  auto* e = new TYDNEdit(Parent);
  e->setObjectName(Name);
  UnitLabel = new QLabel(Parent);
  UnitLabel->setMinimumWidth(36);
  e->SetAA_CaptionLabel(CaptionLabel);
  e->SetAA_UnitLabel(UnitLabel);
  e->SetAA_ErrMsgPanel(ErrorPanel);
  e->setMinimumWidth(140);
  Grid->addWidget(CaptionLabel, Row, 0);
  Grid->addWidget(e, Row, 1);
  Grid->addWidget(UnitLabel, Row, 2);
  return e;
}

QLabel* makeErrorPanel(QWidget* Parent) {
  auto* l = new QLabel(Parent);
  // The accept methods find the label by this name through findChild; under another name they
  // would get a null pointer.
  l->setObjectName("Label_Error");
  SetAccentText(l, QColor(0xa0, 0, 0));
  return l;
}

void setupValueEdit(TYDNEdit* Edit, int32_t Units, const TRange& Limits) {
  Edit->SetAA_Decimals(MarkerEditDecimals);
  Edit->SetAA_Units(Units);
  // A range may run downwards, so its ends are sorted: Min 10 and Max -5 give the limits -5 and
  // 10.
  Edit->SetLimits(std::min(Limits.Min, Limits.Max), std::max(Limits.Min, Limits.Max));
}

}  // namespace

// The middle as seen on the axis. On a linear scale 1 to 100 gives 50.5; on a logarithmic one it
// gives the geometric mean, sqrt(1 * 100) = 10. fabs keeps the root defined when the ends have
// opposite signs, and an end of 0 gives 0.
double MarkerRangeCentre(const TRange& Range, int32_t ScaleType) {
  if (IsNonLogScaleType(ScaleType)) return (Range.Min + Range.Max) / 2.0;
  return std::sqrt(std::fabs(Range.Min * Range.Max));
}

// ====================================================================== x value of a line marker

TForm_MarkerGraph::TForm_MarkerGraph(QWidget* Parent) : TForm_HelpBase(Parent) {
  setObjectName("Form_MarkerGraph");
  setWindowTitle("Marker");
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* error = makeErrorPanel(this);
  YDNEdit_x = addEditRow(this, grid, 0, "&x-axis value", "YDNEdit_x", Label_x, Label_x_U, error);
  top->addLayout(grid);
  top->addWidget(error);
  auto* separator = new QFrame(this);
  separator->setObjectName("Separator");
  separator->setFrameShape(QFrame::HLine);
  top->addWidget(separator);
  DialogButtons = makeButtons(this);
  top->addWidget(DialogButtons);
  // Must come after all widgets are added, since the size hint is taken once, here.
  setFixedSize(sizeHint());
}

void TForm_MarkerGraph::SetupEdit(const TMarkerPosRec& Pos, const TGraphInfoRec& Info) {
  // The lower-half polar mode takes -180 to 180 as limits whatever XRange holds.
  const bool lowerHalf = Info.Kind == gk_Polar && Info.PolarMode == asm_LowerHalf;
  setupValueEdit(YDNEdit_x, Info.XUnitType, lowerHalf ? TRange{-180.0, 180.0} : Info.XRange);
  YDNEdit_x->SetValue(Pos.First);
}

void TForm_MarkerGraph::SetupNew(const TGraphInfoRec& Info, int32_t MarkerCount) {
  SetupEdit(TMarkerPosRec{MarkerRangeCentre(Info.XRange, Info.XScaleType), 0.0}, Info);
  if (MarkerCount == 0) YDNEdit_x->clear();
}

void TForm_MarkerGraph::GetPosition(TMarkerPosRec& Pos) {
  double x = 0.0;
  YDNEdit_x->TryGetValue(x, true);
  // A line marker has only an x value, so Second is set to 0.
  Pos = TMarkerPosRec{x, 0.0};
}

void TForm_MarkerGraph::accept() {
  // Removes the message of an earlier attempt before the edit is checked again.
  findChild<QLabel*>("Label_Error")->clear();
  if (YDNEdit_x->IsValid(false)) TForm_HelpBase::accept();
}

// ====================================================================== cross or level marker

TForm_MarkerContour::TForm_MarkerContour(QWidget* Parent) : TForm_HelpBase(Parent) {
  setObjectName("Form_MarkerContour");
  setWindowTitle("Marker");
  auto* top = new QVBoxLayout(this);
  auto* error = makeErrorPanel(this);

  Radio_Type = new QGroupBox("Marker type", this);
  Radio_Type->setObjectName("Radio_Type");
  auto* rl = new QVBoxLayout(Radio_Type);
  Radio_Cross = new QRadioButton("Cross (x-y-plane)   ", Radio_Type);
  Radio_Level = new QRadioButton("Contour level marker (z-plane)", Radio_Type);
  rl->addWidget(Radio_Cross);
  rl->addWidget(Radio_Level);
  Radio_Cross->setChecked(true);
  top->addWidget(Radio_Type);

  Group_Cross = new QGroupBox("x-y-plane (Cross)", this);
  Group_Cross->setObjectName("Group_Cross");
  auto* cg = new QGridLayout(Group_Cross);
  NEd_x = addEditRow(Group_Cross, cg, 0, "&x value", "NEd_x", Label_x, Label_x_U, error);
  NEd_y = addEditRow(Group_Cross, cg, 1, "&y value", "NEd_y", Label_y, Label_y_U, error);
  top->addWidget(Group_Cross);

  Group_LevelLegend = new QGroupBox("z-axis (Level legend)", this);
  Group_LevelLegend->setObjectName("Group_LevelLegend");
  auto* lg = new QGridLayout(Group_LevelLegend);
  NEd_z = addEditRow(Group_LevelLegend, lg, 0, "&z value", "NEd_z", Label_z, Label_z_U, error);
  Label_ContourLevelMarker = new QLabel("Contour level marker", Group_LevelLegend);
  lg->addWidget(Label_ContourLevelMarker, 1, 0, 1, 3);
  top->addWidget(Group_LevelLegend);

  top->addWidget(error);
  DialogButtons = makeButtons(this);
  top->addWidget(DialogButtons);
  // The dialog follows its size hint from now on, so it shrinks or grows when setup hides or shows
  // a group.
  top->setSizeConstraint(QLayout::SetFixedSize);

  // One connection is enough: the two radio buttons exclude each other, so choosing either one
  // toggles Radio_Cross.
  connect(Radio_Cross, &QRadioButton::toggled, this, [this] { Radio_Type_Click(); });
  // The cross was checked before the connection existed, so the groups are brought in line by
  // hand.
  Radio_Type_Click();
}

int32_t TForm_MarkerContour::RememberedType() { return rememberedType(); }
void TForm_MarkerContour::SetRememberedType(int32_t Index) { rememberedType() = Index == 1 ? 1 : 0; }

int32_t TForm_MarkerContour::TypeIndex() const { return Radio_Level->isChecked() ? 1 : 0; }

void TForm_MarkerContour::SetTypeIndex(int32_t Index) {
  (Index == 1 ? Radio_Level : Radio_Cross)->setChecked(true);
  // A radio button that is already checked sends no toggled signal, so the groups are updated here
  // in any case.
  Radio_Type_Click();
}

// isHidden tells whether the box itself was hidden. isVisible would also be false while the whole
// dialog is closed, and so give a wrong answer when the result is read after OK.
bool TForm_MarkerContour::typeRadioShown() const { return !Radio_Type->isHidden(); }

void TForm_MarkerContour::Radio_Type_Click() {
  Group_Cross->setEnabled(TypeIndex() == 0);
  Group_LevelLegend->setEnabled(TypeIndex() == 1);
}

void TForm_MarkerContour::SetLimits(const TGraphInfoRec& Info) {
  setupValueEdit(NEd_x, Info.XUnitType, Info.XRange);
  setupValueEdit(NEd_y, Info.YUnitType, Info.YRange);
  // The z unit is worked out from the Bode type together with the unit type, while x and y use
  // theirs directly.
  setupValueEdit(NEd_z, GetBodeTypeUnitType(Info.ZBodeType, Info.ZUnitType), Info.ZRange);
}

void TForm_MarkerContour::SetupEdit(int32_t TypeCode, const TMarkerPosRec& Pos, const TGraphInfoRec& Info) {
  SetLimits(Info);
  if (TypeCode == mtc_LevelLegend) {
    NEd_z->SetValue(Pos.First);
    Group_Cross->hide();
    Group_LevelLegend->show();
    // The constructor leaves this group disabled because the cross is checked at first, so showing
    // it is not enough.
    Group_LevelLegend->setEnabled(true);
  } else {
    NEd_x->SetValue(Pos.First);
    NEd_y->SetValue(Pos.Second);
    Group_LevelLegend->hide();
    Group_Cross->show();
    Group_Cross->setEnabled(true);
  }
  // The type of an existing marker is fixed. With the radio box hidden, GetMarkerType goes by the
  // visible group instead of the radio buttons, which may still say cross.
  Radio_Type->hide();
}

void TForm_MarkerContour::SetupNew(const TGraphInfoRec& Info, int32_t CrossCount, int32_t LevelCount) {
  SetLimits(Info);
  // Without a legend list only a cross can be made: the radio box and the level group are hidden
  // and the remembered type is passed over.
  const bool levels = Info.HasLegendList;
  Group_LevelLegend->setVisible(levels);
  Radio_Type->setVisible(levels);
  SetTypeIndex(levels ? RememberedType() : 0);
  // The centre is offered only while there is no marker of that kind yet; otherwise no value is
  // set here.
  if (CrossCount == 0) {
    NEd_x->SetValue(MarkerRangeCentre(Info.XRange, Info.XScaleType));
    NEd_y->SetValue(MarkerRangeCentre(Info.YRange, Info.YScaleType));
  }
  if (LevelCount == 0) NEd_z->SetValue(MarkerRangeCentre(Info.ZRange, Info.ZScaleType));
}

int32_t TForm_MarkerContour::GetMarkerType() const {
  if (typeRadioShown()) return TypeIndex() == 1 ? mtc_LevelLegend : mtc_Cross;
  return Group_LevelLegend->isHidden() ? mtc_Cross : mtc_LevelLegend;
}

void TForm_MarkerContour::GetPosition(TMarkerPosRec& Pos) {
  double a = 0.0, b = 0.0;
  if (GetMarkerType() == mtc_LevelLegend) {
    NEd_z->TryGetValue(a, true);
  } else {
    NEd_x->TryGetValue(a, true);
    NEd_y->TryGetValue(b, true);
  }
  // For a level marker b stays 0, so a z value of 2.5 gives {2.5, 0}. SetupEdit reads it back from
  // First.
  Pos = TMarkerPosRec{a, b};
}

void TForm_MarkerContour::GetNewMarker(int32_t& TypeCode, TMarkerPosRec& Pos) {
  TypeCode = GetMarkerType();
  GetPosition(Pos);
  // Only a type the user could choose is remembered; a cross forced by a graph without a legend
  // list leaves the last choice alone.
  if (typeRadioShown()) SetRememberedType(TypeIndex());
}

void TForm_MarkerContour::accept() {
  findChild<QLabel*>("Label_Error")->clear();
  // Only the edits of the current type count, so a bad value in the unused group does not keep the
  // dialog open. With a bad x, y is not checked until x is right.
  const bool ok = GetMarkerType() == mtc_LevelLegend ? NEd_z->IsValid(false)
                                                      : NEd_x->IsValid(false) && NEd_y->IsValid(false);
  if (ok) TForm_HelpBase::accept();
}

}  // namespace kelo
