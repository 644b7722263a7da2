/*
 * Runs the dialog that creates or edits a contour or a balloon from a formula, and starts the
 * thread that computes it. One form serves both kinds; FBallon, set at construction, decides which
 * groups show, which checks run and which settings object is loaded. OpenCreateContourDialog makes
 * or reuses the window's dialog and fills a new one from a record; OK calls the opener's Start,
 * for which ValidateInput and GetParams offer the checked settings. StartCreateContour and
 * StartCreateBallon store such settings as a record in the target and hand the target to the
 * thread.
 */
#include "proc_core/dialogs/create_contour_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "proc_core/core/create_contour_thread.h"
#include "app/docwin/wek_base.h"
#include "foundation/text/strings.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"

namespace kelo {

namespace {

constexpr int32_t kHelpContext = 1270;

// The range group of one variable: Min, Max, the point count and the axis type.
QGroupBox* rangeGroup(QWidget* Parent, const char* Title, const char* Name, const char* Var, QLabel* Error,
                      TYDNEdit*& Min, TYDNEdit*& Max, TYDNEdit*& Count, QComboBox*& Type) {
  auto* box = new QGroupBox(Title, Parent);
  box->setObjectName(Name);
  auto* g = new QGridLayout(box);
  const std::string v(Var);
  // Object names follow the variable: x gives NEd_XMin, NEd_Nx and Combo_xAxisType. Anything other
  // than x gets the capital Y.
  const std::string up = v == "x" ? "X" : "Y";
  // The strings behind c_str() live until the end of the statement, which is enough because
  // AddNumEdit copies name and caption into Qt strings.
  Min = AddNumEdit(box, g, 0, 0, ("NEd_" + up + "Min").c_str(), "Min", -1e15, 1e15, 6, false, false, Error);
  Max = AddNumEdit(box, g, 1, 0, ("NEd_" + up + "Max").c_str(), "Max", -1e15, 1e15, 6, false, false, Error);
  Count = AddNumEdit(box, g, 2, 0, ("NEd_N" + v).c_str(), ("N" + v).c_str(), 2, 1000000, 0, true, false, Error);
  auto* label = new QLabel("Axis type", box);
  Type = new QComboBox(box);
  Type->setObjectName(QString::fromStdString("Combo_" + v + "AxisType"));
  FillAxisTypeCombo(SmallSetOf({st_Linear, st_LogPos}), Type);
  label->setBuddy(Type);
  g->addWidget(label, 3, 0);
  g->addWidget(Type, 3, 1);
  return box;
}

}  // namespace

TForm_CreateContour::TForm_CreateContour(TForm_Wek_Base* Window, TCalcTarget* Target, bool Ballon)
    : TForm_CalcBase(Window, Target), FBallon(Ballon) {
  setObjectName("Form_CreateContour");
  SetTitle(Ballon ? "Create balloon" : "Create contour");
  setWindowTitle(Ballon ? "Create Balloon" : "Create Contour");
  SetHelpContext(kHelpContext);
  auto* lay = new QVBoxLayout(this);
  Label_Info = new QLabel(Ballon ? "Create/edit balloon by a formula system in x (or Absc), r, theta and phi"
                                 : "Create/edit contour by a formula system in x and y",
                          this);
  Label_Info->setObjectName("Label_Info");
  lay->addWidget(Label_Info);
  // Made before the range groups because their edits receive it as error pane; it enters the
  // layout further down, below the controls.
  Label_Error = new QLabel(this);
  Label_Error->setObjectName("Label_Error");
  Label_Error->setStyleSheet("color: #c00000");
  auto* top = new QHBoxLayout();
  top->addWidget(rangeGroup(this, "x-axis", "Group_XAxis", "x", Label_Error, NEd_XMin, NEd_XMax, NEd_Nx,
                            Combo_xAxisType));
  Group_YAxis = rangeGroup(this, "y-axis", "Group_YAxis", "y", Label_Error, NEd_YMin, NEd_YMax, NEd_Ny,
                           Combo_yAxisType);
  top->addWidget(Group_YAxis);
  Group_Mesh = new QGroupBox("Directions", this);
  Group_Mesh->setObjectName("Group_Mesh");
  auto* mg = new QGridLayout(Group_Mesh);
  mg->addWidget(new QLabel("Mesh", Group_Mesh), 0, 0);
  Combo_MeshKind = new QComboBox(Group_Mesh);
  Combo_MeshKind->setObjectName("Combo_MeshKind");
  // GetParams writes the index to MeshKind and LoadFromGraph selects by it, so the order of these
  // entries must stay.
  Combo_MeshKind->addItems({"Regular grid", "Cube grid", "Refined octahedron", "Refined icosahedron"});
  mg->addWidget(Combo_MeshKind, 0, 1);
  NEd_MeshAngle =
      AddNumEdit(Group_Mesh, mg, 1, 0, "NEd_MeshAngle", "Resolution (deg)", 0.1, 90.0, 3, false, false, Label_Error);
  NEd_MeshFactor =
      AddNumEdit(Group_Mesh, mg, 2, 0, "NEd_MeshFactor", "Radius r", 1e-9, 1e9, 6, false, false, Label_Error);
  top->addWidget(Group_Mesh);
  // The controls of both kinds are built and the unused ones hidden, so the member pointers are
  // valid in either mode.
  Group_YAxis->setVisible(!Ballon);
  Group_Mesh->setVisible(Ballon);
  QGridLayout* og = nullptr;
  QGroupBox* out = AddOutputCurveGroup(this, og, Combo_DomainType, Combo_LevelType, Check_ForceReal);
  Check_Angular = new QCheckBox("Angular y-axis", out);
  Check_Angular->setObjectName("Check_Angular");
  Check_Angular->setVisible(!Ballon);
  og->addWidget(Check_Angular, 3, 0, 1, 2);
  top->addWidget(out);
  lay->addLayout(top);
  lay->addWidget(Label_Error);
  Editor = AddFormulaPanel(this, lay, kHelpContext);
  AddDialogButtons(this, lay);
  resize(680, 520);
}

TForm_CreateContour::~TForm_CreateContour() = default;

std::string TForm_CreateContour::GetVariableNames() const { return FBallon ? BallonVariableNames : "x, y"; }

void TForm_CreateContour::showEvent(QShowEvent* E) {
  TForm_CalcBase::showEvent(E);
  Editor->FocusFormula();
}

void TForm_CreateContour::showBase(const TWekCreateCurveObject& D) {
  SelectAxisTypeInCombo(D.XAxisType, Combo_xAxisType);
  NEd_XMin->SetValue(D.XRange.Min);
  NEd_XMax->SetValue(D.XRange.Max);
  NEd_Nx->SetValue(D.NumPoints);
  SelectLevelTypeInCombo(D.DataKind.DBLevelType, Combo_LevelType);
  // A domain outside 0 to 2 falls back to 0, the "(other)" entry; a 7 would otherwise leave the
  // combo with nothing selected.
  Combo_DomainType->setCurrentIndex(D.DataKind.Domain >= 0 && D.DataKind.Domain <= 2 ? D.DataKind.Domain : 0);
  Check_ForceReal->setChecked(D.ForceReal);
  Editor->SetFormula(D.Formula, GetVariableNames());
}

void TForm_CreateContour::LoadFromGraph(const TCurveUserParamRec* Rec) {
  // The destructor resets FLoading even if something below throws, so the dialog cannot get stuck
  // in the loading state.
  struct TLoading {
    bool& F;
    explicit TLoading(bool& A) : F(A) { F = true; }
    ~TLoading() { F = false; }
  } loading(FLoading);
  if (FBallon) {
    const TWekCreateBallonObject d(Rec);
    showBase(d);
    Combo_MeshKind->setCurrentIndex(d.MeshKind >= 0 && d.MeshKind <= 3 ? d.MeshKind : 0);
    NEd_MeshAngle->SetValue(d.MeshAngle);
    NEd_MeshFactor->SetValue(d.MeshFactor);
  } else {
    const TWekCreateContourObject d(Rec);
    showBase(d);
    SelectAxisTypeInCombo(d.YAxisType, Combo_yAxisType);
    NEd_YMin->SetValue(d.YRange.Min);
    NEd_YMax->SetValue(d.YRange.Max);
    NEd_Ny->SetValue(d.NumPointsY);
    Check_Angular->setChecked(d.AngularY);
  }
  // Filling in the stored formula must not count as an edit by the user, so the mark is reset
  // last.
  Editor->ResetFormulaModified();
}

bool TForm_CreateContour::ValidateInput() {
  if (!ValidateSampleRange(NEd_XMin, NEd_XMax, NEd_Nx, Combo_xAxisType)) return false;
  if (FBallon) {
    // The checks follow the visible group: a balloon ignores the hidden y edits, whose content
    // could otherwise hold up the input with an error in a control the user cannot see.
    if (!NEd_MeshAngle->IsValid(false) || !NEd_MeshFactor->IsValid(false)) return false;
  } else if (!ValidateSampleRange(NEd_YMin, NEd_YMax, NEd_Ny, Combo_yAxisType)) {
    return false;
  }
  // A blank formula is refused by moving the focus to the editor. Label_Error is cleared only once
  // all checks have passed.
  if (IsBlankStr(Editor->GetFormulaText())) {
    Editor->FocusFormula();
    return false;
  }
  Label_Error->clear();
  return true;
}

// Fills what both kinds share, without validating it. Reading has a side effect: the formula
// counts as unmodified afterwards.
void TForm_CreateContour::getBase(TWekCreateCurveObject& D) {
  D.XAxisType = GetSelectedAxisType(Combo_xAxisType);
  D.XRange = OrderedRange(NEd_XMin, NEd_XMax);
  D.NumPoints = NEd_Nx->GetIntegerOrZero();
  D.DataKind.DBLevelType = GetSelectedLevelType(Combo_LevelType);
  D.DataKind.Domain = std::max(0, Combo_DomainType->currentIndex());
  D.ForceReal = Check_ForceReal->isChecked();
  D.Formula = TrimText(Editor->GetFormulaText());
  Editor->ResetFormulaModified();
}

void TForm_CreateContour::GetParams(TWekCreateContourObject& D) {
  getBase(D);
  D.YAxisType = GetSelectedAxisType(Combo_yAxisType);
  D.YRange = OrderedRange(NEd_YMin, NEd_YMax);
  D.NumPointsY = NEd_Ny->GetIntegerOrZero();
  D.AngularY = Check_Angular->isChecked();
}

// The overload has to match the dialog's kind; in a contour dialog this one would read the hidden
// mesh controls.
void TForm_CreateContour::GetParams(TWekCreateBallonObject& D) {
  getBase(D);
  D.MeshKind = std::max(0, Combo_MeshKind->currentIndex());
  D.MeshAngle = NEd_MeshAngle->GetValueOrZero();
  D.MeshFactor = NEd_MeshFactor->GetValueOrZero();
}

// ---------------------------------------------------------------- the windows' side

bool OpenCreateContourDialog(TForm_Wek_Base& W, bool Ballon, const TCurveUserParamRec* Rec,
                             std::function<void(TForm_CreateContour& Dialog)> Start) {
  if (W.IsThreadRunning()) return false;
  auto* d = dynamic_cast<TForm_CreateContour*>(W.ExtraDialog());
  if (d && d->BallonMode() != Ballon) return false;  // a window is of one kind for good
  // Rec and Start apply to a new dialog alone. One that is already open keeps its entries and the
  // handler it was first given, and is just brought to the front.
  if (!d) {
    d = new TForm_CreateContour(&W, nullptr, Ballon);
    W.SetExtraDialog(d);
    // The handlers outlive this call: Start is copied into the lambda, while W is held by
    // reference and has to outlive the dialog.
    d->SetHandlers([&W](TForm_CalcBase* D) { W.UnregisterCalcDialog(D); },
                   [&W, Start](TForm_CalcBase* D) {
                     auto* dialog = dynamic_cast<TForm_CreateContour*>(D);
                     if (!dialog || W.ExtraDialog() != D || W.IsThreadRunning()) {
                       W.TerminateThread();  // OK reads "Stop" while the thread runs
                       return;
                     }
                     if (Start) Start(*dialog);
                   });
    d->LoadFromGraph(Rec);
    PlaceFormNextToControl(&W, d, 3);
  }
  d->UpdateCaption(W.Title());
  d->show();
  d->raise();
  d->activateWindow();
  return true;
}

namespace {

void storeRecord(ICreationRecordHolder& Holder, const TWekCreateCurveObject& D) {
  TCurveUserParamRec rec;
  D.StoreToRecord(rec);
  Holder.SetCreationRecord(rec);
}

}  // namespace

void StartCreateContour(TForm_Wek_Base& W, IProcThreadHost& Host, std::unique_ptr<IContourCreateTarget> Target,
                        const TWekCreateContourObject& D, TForm_CalcBase* Dialog) {
  // With a null target or a running thread nothing is stored or started, and the target passed in
  // is destroyed on return.
  if (!Target || W.IsThreadRunning()) return;
  // Has to come before std::move empties Target. The thread's constructor gets no settings object,
  // so the record in the target is how D reaches it.
  storeRecord(*Target, D);
  if (Dialog) Dialog->ShowStopButton();
  W.StartProcThread(std::make_unique<TThreadCreateContour>(&Host, std::move(Target)));
}

void StartCreateBallon(TForm_Wek_Base& W, IProcThreadHost& Host, std::unique_ptr<IBallonCreateTarget> Target,
                       const TWekCreateBallonObject& D, TForm_CalcBase* Dialog) {
  if (!Target || W.IsThreadRunning()) return;
  // Same order as for a contour: record, Stop button, thread. Dialog may be null, and the
  // calculation then starts without a button to change.
  storeRecord(*Target, D);
  if (Dialog) Dialog->ShowStopButton();
  W.StartProcThread(std::make_unique<TThreadCreateBallon>(&Host, std::move(Target)));
}

}  // namespace kelo
