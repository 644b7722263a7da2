/*
 * Edits the formula, the sampling and the output settings of a curve that is either new or was
 * created by a formula before. LoadFromGraph picks the case from the graph's selected curve and
 * records it in FNewCurve and FStamp; these must be set before fillGrid runs, because the layout
 * of the grid depends on FNewCurve. ValidateInput checks the entries, GetParams takes them into a
 * descriptor, and GetTexts reads the grid and applies it to a curve. The editor's modified flag
 * protects typed formulas: LoadFromGraph consults it, while loading a descriptor and GetParams
 * reset it.
 */
#include "curves_window/dialogs/create_curve_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/dialogs/fourier_norm_dialogs.h"
#include "foundation/core/global.h"
#include "foundation/text/strings.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "foundation/ui/procs.h"
#include "graph_curves/colours/colour_select.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"

namespace kelo {

const char* const SSwitchToNewCurve =
    "Executing this feature with a different curve selected will dismiss current entries.\r\nSwitch to new curve?";

namespace {

// The table takes ownership once the item is passed to setItem. Read-only cells get an empty
// brush, so the table's own background sets them apart from the white editable ones.
QTableWidgetItem* cell(const std::string& Text, bool Editable) {
  auto* item = new QTableWidgetItem(QString::fromStdString(Text));
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Editable) f |= Qt::ItemIsEditable;
  item->setFlags(f);
  item->setBackground(Editable ? QBrush(Qt::white) : QBrush());
  return item;
}

std::string cellText(const QTableWidget* Grid, int Row, int Col) {
  const QTableWidgetItem* item = Grid->item(Row, Col);
  // A cell that was never filled has no item, such as row 1, column 1 while a new curve is shown;
  // it reads as empty text.
  return item ? TrimText(item->text().toStdString()) : std::string();
}

}  // namespace

// Graph may be null: the number column then gets no colour delegate and LoadFromGraph returns at
// once.
TForm_CreateCurve::TForm_CreateCurve(TForm_Wek_Base* Window, TCalcTarget* Target, TQGraph_Curves* Graph)
    : TForm_CalcBase(Window, Target), FGraph(Graph) {
  setObjectName("Form_CreateCurve");
  SetTitle("Create curve");
  setWindowTitle("Create Curve");
  SetHelpContext(1270);
  auto* lay = new QVBoxLayout(this);
  Label_Error = new QLabel(this);
  Label_Error->setObjectName("Label_Error");
  Label_Error->setStyleSheet("color: #c00000");
  auto* top = new QHBoxLayout();
  auto* xbox = new QGroupBox("x-axis", this);
  xbox->setObjectName("Group_XAxis");
  auto* xg = new QGridLayout(xbox);
  NEd_XMin = AddNumEdit(xbox, xg, 0, 0, "NEd_XMin", "Min", -1e15, 1e15, 6, false, false, Label_Error);
  NEd_XMax = AddNumEdit(xbox, xg, 1, 0, "NEd_XMax", "Max", -1e15, 1e15, 6, false, false, Label_Error);
  NEd_NumPoints = AddNumEdit(xbox, xg, 2, 0, "NEd_NumPoints", "Nx", 2, 1000000, 0, true, false, Label_Error);
  auto* axisLabel = new QLabel("Axis type", xbox);
  Combo_AxisType = new QComboBox(xbox);
  Combo_AxisType->setObjectName("Combo_AxisType");
  FillAxisTypeCombo(SmallSetOf({st_Linear, st_LogPos}), Combo_AxisType);
  axisLabel->setBuddy(Combo_AxisType);
  xg->addWidget(axisLabel, 3, 0);
  xg->addWidget(Combo_AxisType, 3, 1);
  top->addWidget(xbox);
  // AddOutputCurveGroup has to set og along with the two combos and the check box, since the
  // ordinate choice is added to that layout below, in row 3.
  QGridLayout* og = nullptr;
  QGroupBox* out = AddOutputCurveGroup(this, og, Combo_DomainType, Combo_LevelType, Check_ForceReal);
  // A group box title has one line: the two-line heading stands beside the buttons.
  FOrdiLoc = std::make_unique<TRadioGroup>(out, "Radio_OrdiLoc", "", std::vector<const char*>{"Left", "Right"}, 2);
  Radio_OrdiLoc = FOrdiLoc.get();
  auto* ordiLabel = new QLabel("Ordi\nlocation", out);
  ordiLabel->setObjectName("Label_OrdiLoc");
  ordiLabel->setBuddy(FOrdiLoc->Button(0));
  og->addWidget(ordiLabel, 3, 0);
  og->addWidget(FOrdiLoc->Box, 3, 1);
  top->addWidget(out);
  lay->addLayout(top);
  lay->addWidget(Label_Error);
  Editor = AddFormulaPanel(this, lay, 1270);
  Grid = new QTableWidget(3, 4, this);
  Grid->setObjectName("Grid");
  Grid->horizontalHeader()->hide();
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->setColumnWidth(0, 60);
  Grid->setColumnWidth(1, 60);
  Grid->setColumnWidth(2, 80);
  // Sized for three rows as high as the first one; another row would need a new factor here.
  Grid->setFixedHeight(Grid->rowHeight(0) * 3 + 4);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  lay->addWidget(Grid);
  AddDialogButtons(this, lay);
  // The number cell picks the curve's colour from a drop-down and shows the
  // legend sample the number stands for; the other cells of the column are texts.
  if (FGraph) Grid->setItemDelegateForColumn(0, new TLegendSampleLink(Grid, *FGraph, [] { return true; }));
  resize(560, 560);
}

// Defaulted in the source because deleting what FOrdiLoc holds needs the complete TRadioGroup
// type.
TForm_CreateCurve::~TForm_CreateCurve() = default;

void TForm_CreateCurve::showEvent(QShowEvent* E) {
  TForm_CalcBase::showEvent(E);
  Editor->FocusFormula();
}

void TForm_CreateCurve::fillGrid(TCurveDataGraph* Curve, const std::string& Caption) {
  // LoadFromGraph calls this with FLoading already set. Restoring the old value, not false, keeps
  // the flag up for the rest of that load.
  const bool old = FLoading;
  FLoading = true;
  // Row 1 has two layouts: one label across three columns for a new curve, separate cells for an
  // existing one. A span left from the first would hide the prefix and the identifier of the
  // second.
  Grid->clearSpans();
  Grid->clearContents();
  Grid->setSpan(0, 0, 1, 4);
  Grid->setItem(0, 0,
                cell(FNewCurve ? "Create a new curve using a formula system."
                               : "Editing formula system of selected curve:",
                     false));
  if (FNewCurve || !Curve) {
    Grid->setSpan(1, 0, 1, 3);
    Grid->setItem(1, 0, cell("Curve legend:", false));
    Grid->setItem(1, 3, cell("Created by formula", true));
  } else {
    std::string prefix, name, attributes;
    {
      // The inner block releases the lock as soon as the parts are in local strings, before the
      // cells are built. The first argument is true only if both curve lists of the graph hold a
      // curve.
      TGlobalLockGuard lock;
      Curve->GetLegendParts(FGraph && FGraph->GetCurvesZL().GetCount() > 0 && FGraph->GetCurvesZR().GetCount() > 0,
                            false, false, prefix, name, attributes);
    }
    Grid->setItem(1, 0, cell(std::to_string(Curve->Pen.Number), true));
    Grid->setItem(1, 1, cell(prefix, false));
    Grid->setItem(1, 2, cell(Curve->Identifier, true));
    Grid->setItem(1, 3, cell(Curve->Legend, true));
  }
  Grid->setSpan(2, 0, 1, 3);
  Grid->setItem(2, 0, cell("Window caption:", false));
  Grid->setItem(2, 3, cell(Caption, true));
  FLoading = old;
}

void TForm_CreateCurve::showDescriptor(const TWekCreateCurveObject& D) {
  SelectAxisTypeInCombo(D.XAxisType, Combo_AxisType);
  NEd_XMin->SetValue(D.XRange.Min);
  NEd_XMax->SetValue(D.XRange.Max);
  NEd_NumPoints->SetValue(D.NumPoints);
  SelectLevelTypeInCombo(D.DataKind.DBLevelType, Combo_LevelType);
  // A domain outside 0 .. 2 selects entry 0; passing -1 on would leave the combo without a
  // selection.
  Combo_DomainType->setCurrentIndex(D.DataKind.Domain >= 0 && D.DataKind.Domain <= 2 ? D.DataKind.Domain : 0);
  Check_ForceReal->setChecked(D.ForceReal);
  FOrdiLoc->SetItemIndex(D.OrdinateSide);
  Editor->SetFormula(D.Formula, GetVariableNames());
  // Loading isn't typing: after the reset the flag stands for changes made since this point.
  Editor->ResetFormulaModified();
}

void TForm_CreateCurve::LoadFromGraph(const std::string& Caption) {
  if (!FGraph) return;
  TCurveDataGraph* curve = nullptr;
  if (auto* list = dynamic_cast<TQGListbox*>(FGraph->LegendListbox())) curve = list->GetSelectedCurve();
  // With no curve selected, the dialog keeps its state if a formula was typed or if it is bound to
  // an existing formula curve, that is, FStamp > 0 without FNewCurve.
  if (!curve) {
    // An empty graph: a new curve from the defaults, unless entries were typed.
    if (Editor->IsFormulaModified() || (!FNewCurve && FStamp > 0)) return;
    FLoading = true;
    FNewCurve = true;
    FStamp = 0;
    fillGrid(nullptr, Caption);
    showDescriptor(TWekCreateCurveObject());
    FLoading = false;
    return;
  }
  // Asks only if a typed formula would be lost to a curve other than the bound one. FStamp 0
  // compares as null, so after typing a new formula any selected curve counts as different.
  // Answering no leaves the binding and the entries as they are.
  if (Editor->IsFormulaModified() && curve != (FStamp > 0 ? FGraph->FindCurve(FStamp) : nullptr) &&
      !ConfirmYesNo(SSwitchToNewCurve))
    return;
  FLoading = true;
  // A selected curve that no formula created serves as the start of a new one: it gets no stamp,
  // and the descriptor is built from null.
  FNewCurve = !IsCurveCreatedByFormula(curve);
  FStamp = FNewCurve ? 0 : curve->Id;
  fillGrid(curve, Caption);
  try {
    showDescriptor(TWekCreateCurveObject(FNewCurve ? nullptr : curve));
  } catch (...) {
    // Without the reset a failing load would leave the dialog in its loading state for good.
    FLoading = false;
    throw;
  }
  FLoading = false;
}

// Rebinds the dialog and refreshes the grid but, unlike LoadFromGraph, leaves formula, range and
// output settings alone. Curve may be null, which IsCurveCreatedByFormula has to accept.
void TForm_CreateCurve::SetTarget(TCurveDataGraph* Curve, const std::string& Caption) {
  FStamp = Curve ? Curve->Id : 0;
  FNewCurve = !IsCurveCreatedByFormula(Curve);
  fillGrid(Curve, Caption);
}

bool TForm_CreateCurve::GetTarget(int64_t& Stamp) const {
  // Stamp is written even when the result is false; 0 then means that no curve is bound.
  Stamp = FStamp;
  return FStamp > 0;
}

bool TForm_CreateCurve::ValidateInput() {
  if (!ValidateSampleRange(NEd_XMin, NEd_XMax, NEd_NumPoints, Combo_AxisType)) return false;
  // A blank formula is refused without a message; the focus moves to the place to fill in.
  if (IsBlankStr(Editor->GetFormulaText())) {
    Editor->FocusFormula();
    return false;
  }
  Label_Error->clear();
  return true;
}

void TForm_CreateCurve::GetParams(TWekCreateCurveObject& D) {
  D.XAxisType = GetSelectedAxisType(Combo_AxisType);
  D.XRange = OrderedRange(NEd_XMin, NEd_XMax);
  D.NumPoints = NEd_NumPoints->GetIntegerOrZero();
  D.DataKind.DBLevelType = GetSelectedLevelType(Combo_LevelType);
  // currentIndex is -1 without a selection, which becomes 0 here, as does a missing ordinate side
  // below.
  D.DataKind.Domain = std::max(0, Combo_DomainType->currentIndex());
  D.ForceReal = Check_ForceReal->isChecked();
  D.OrdinateSide = std::max(0, FOrdiLoc->ItemIndex());
  D.Formula = TrimText(Editor->GetFormulaText());
  // The formula now counts as taken over, so a later LoadFromGraph switches curves without asking.
  Editor->ResetFormulaModified();
}

void TForm_CreateCurve::GetTexts(TCurveDataGraph* Target, std::string& Caption, std::string& Legend) const {
  Caption = cellText(Grid, 2, 3);
  Legend = cellText(Grid, 1, 3);
  // The texts are delivered even without a curve to apply them to.
  if (!Target) return;
  // Only the layout for an existing curve has a number and an identifier; for a new one column 0
  // holds a label. A number such as "3a" fails to convert and an empty identifier is skipped, so
  // the curve keeps its own.
  if (!FNewCurve) {
    bool ok = false;
    const int n = QString::fromStdString(cellText(Grid, 1, 0)).toInt(&ok);
    if (ok) Target->SetNumber(n);
    const std::string id = cellText(Grid, 1, 2);
    if (!id.empty()) Target->SetIdentifier(id);
  }
  // Unlike the identifier, an empty legend is applied, so the user can clear it.
  Target->Legend = Legend;
}

}  // namespace kelo
