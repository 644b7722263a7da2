#include "graph_curves/dialogs/curve_params_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "curvedata/model/graph_curve.h"
#include "foundation/math/geometry.h"
#include "foundation/text/units.h"
#include "foundation/ui/procs.h"
#include "graph/base/qgraph_base.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/param_dialogs.h"
#include "graph_curves/dialogs/param_grid.h"

namespace kelo {

namespace {

T3Vector Coords(const TCurveExtParamRec& R) { return {R.ParamValues[0], R.ParamValues[1], R.ParamValues[2]}; }

void ToSystem(TCurveExtParamRec& R, int32_t System) {
  if (R.CoordSystem == System) return;
  T3Vector V = Coords(R), D;
  ConvertCoordinates(R.CoordSystem, System, V, D, true);
  R.ParamValues[0] = D.X;
  R.ParamValues[1] = D.Y;
  R.ParamValues[2] = D.Z;
  ConvertCoordinates(R.CoordSystem, System, R.TopDirection, D, true);
  R.TopDirection = D;
  ConvertCoordinates(R.CoordSystem, System, R.FrontDirection, D, true);
  R.FrontDirection = D;
  R.CoordSystem = System;
}

const char* const FullCircleQuestion =
    "Angular range covers 360 degrees, which makes start and end-points identical. \r\nDo you want the program to "
    "correct the range?";

}  // namespace

std::function<bool(const std::string& Text)>& CurveParamsConfirm() {
  static std::function<bool(const std::string&)> F = [](const std::string& T) { return ConfirmYesNo(T); };
  return F;
}

TForm_Param::TForm_Param(QWidget* Owner, TQGraph_Base& Graph) : TForm_HelpBase(Owner), Graph_(Graph) {
  setWindowTitle("Curve Parameters");
  SetHelpContext(1620);
  std::vector<TCurveDataBase*> All;
  Graph.GetCurveList(All);
  for (TCurveDataBase* C : All)
    if (auto* G = dynamic_cast<TCurveDataGraph*>(C)) Curves_.push_back(G);
  for (TCurveDataGraph* C : Curves_) Recs_.push_back(C->ExtParams);
  if (!Recs_.empty()) {
    System_ = Recs_.front().CoordSystem;
    YParam_ = Recs_.front().YParamIndex;
    for (TCurveExtParamRec& R : Recs_) ToSystem(R, System_);
  }
  orderRows();

  auto* Top = new QVBoxLayout(this);
  Grid = new QTableWidget(static_cast<int>(Curves_.size()), 6, this);
  QStringList Headers{"Curve"};
  for (int32_t i = 0; i < 5; ++i) Headers << QString::fromStdString(GetCurveParamName(i, System_, false));
  Grid->setHorizontalHeaderLabels(Headers);
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Grid->verticalHeader()->setVisible(false);
  connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int Col) {
    if (Col >= 1 && Col <= 5) EditRange(Col - 1);
  });
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto AddAction = [this](const QString& Text, const QKeySequence& Key, std::function<void()> Do) {
    auto* A = new QAction(Text, Grid);
    A->setShortcut(Key);
    connect(A, &QAction::triggered, this, std::move(Do));
    Grid->addAction(A);
  };
  AddAction("&Perpetuate value", {}, [this] { Perpetuate(); });
  AddAction("Edit &range...", {}, [this] {
    if (Grid->currentColumn() >= 1) EditRange(Grid->currentColumn() - 1);
  });
  AddAction("Assign to y-axis", {}, [this] {
    if (Grid->currentColumn() >= 1) AssignYAxis(Grid->currentColumn() - 1);
  });
  AddAction("Sort &ascending", {}, [this] { SortCurves(false); });
  AddAction("Sort &descending", {}, [this] { SortCurves(true); });
  Top->addWidget(Grid, 1);
  Top->addWidget(new QLabel("Click header to open Range-Dialog", this));
  auto* Bottom = new QHBoxLayout;
  Bottom->addWidget(new QLabel(QString("Num curves: %1").arg(Curves_.size()), this));
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  Bottom->addWidget(Buttons, 1);
  Top->addLayout(Bottom);
  fillCells();
  resize(770, 412);
}

// Rows in the order of the y parameter (curves and records together).
void TForm_Param::orderRows() {
  if (Recs_.size() < 2 || YParam_ < 0 || YParam_ >= 5) return;
  std::vector<size_t> Order(Recs_.size());
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(), [&](size_t a, size_t b) {
    return Recs_[a].ParamValues[YParam_] < Recs_[b].ParamValues[YParam_];
  });
  std::vector<TCurveDataGraph*> C;
  TCurveExtParamVector R;
  for (size_t i : Order) {
    C.push_back(Curves_[i]);
    R.push_back(Recs_[i]);
  }
  Curves_ = C;
  Recs_ = R;
}

void TForm_Param::AssignYAxis(int32_t Index) {
  if (Index < 0 || Index >= 5 || !readCells()) return;
  YParam_ = Index;
  orderRows();
  fillCells();
}

void TForm_Param::Perpetuate() {
  const QList<QTableWidgetSelectionRange> Sel = Grid->selectedRanges();
  if (Sel.isEmpty() || !readCells()) return;
  const QTableWidgetSelectionRange& B = Sel.front();
  if (B.leftColumn() < 1 || B.rightColumn() > 5) return;
  for (int Col = B.leftColumn(); Col <= B.rightColumn(); ++Col) {
    std::vector<double> V;
    for (const TCurveExtParamRec& R : Recs_) V.push_back(R.ParamValues[Col - 1]);
    PerpetuateColumn(V, B.topRow(), B.bottomRow());
    for (size_t r = 0; r < Recs_.size(); ++r) Recs_[r].ParamValues[Col - 1] = V[r];
  }
  fillCells();
}

void TForm_Param::SortCurves(bool Descending) {
  if (Curves_.size() < 2 ||
      !CurveParamsConfirm()("Sorting will sort only the data-sets but not the list of parameters, \r\nwhich "
                            "eventually will yield a new assignment. \r\nContinue?"))
    return;
  int First = 0, Last = static_cast<int>(Curves_.size()) - 1;
  const QList<QTableWidgetSelectionRange> Sel = Grid->selectedRanges();
  if (!Sel.isEmpty() && Sel.front().rowCount() > 1) {
    First = Sel.front().topRow();
    Last = Sel.front().bottomRow();
  }
  std::stable_sort(Curves_.begin() + First, Curves_.begin() + Last + 1,
                   [Descending](const TCurveDataGraph* A, const TCurveDataGraph* B) {
                     const int32_t C = CompareLegendsNatural(A->GetLegend(), B->GetLegend());
                     return Descending ? C > 0 : C < 0;
                   });
  fillCells();
}

void TForm_Param::fillCells() {
  for (int r = 0; r < static_cast<int>(Curves_.size()); ++r) {
    auto* L = new QTableWidgetItem(QString::fromStdString(Curves_[r]->GetLegend()));
    L->setFlags(L->flags() & ~Qt::ItemIsEditable);
    L->setBackground(palette().color(QPalette::Button));
    Grid->setItem(r, 0, L);
    for (int32_t i = 0; i < 5; ++i) {
      auto* V = new QTableWidgetItem(QString::fromStdString(FloatToStrGeneral(true, Recs_[r].ParamValues[i])));
      if (i == YParam_) V->setBackground(QColor(255, 255, 160));
      Grid->setItem(r, i + 1, V);
    }
  }
}

bool TForm_Param::readCells() {
  for (int r = 0; r < static_cast<int>(Recs_.size()); ++r)
    for (int32_t i = 0; i < 5; ++i) {
      bool Ok = false;
      const double V = Grid->item(r, i + 1)->text().trimmed().toDouble(&Ok);
      if (!Ok) {
        Grid->setCurrentCell(r, i + 1);
        ShowErrorMessage("'" + Grid->item(r, i + 1)->text().toStdString() + "' is not a valid floating point value");
        return false;
      }
      Recs_[r].ParamValues[i] = V;
    }
  return true;
}

void TForm_Param::EditRange(int32_t Index) {
  if (Recs_.empty() || !readCells()) return;
  TRange R{Recs_.front().ParamValues[Index], Recs_.back().ParamValues[Index]};
  bool Map = false, Auto = true;
  if (RangeDialog) {
    if (!RangeDialog(Index, R, Map)) return;
  } else {
    TForm_ParamRange F(this);
    F.Setup(R, static_cast<int32_t>(Recs_.size()), Index, System_, Index == YParam_, true);
    if (F.exec() != QDialog::Accepted) return;
    F.GetResult(R, Auto, Map);
    if (!Auto) R = TRange{Recs_.front().ParamValues[Index], Recs_.back().ParamValues[Index]};
  }
  if (Map) YParam_ = Index;
  if (Auto) {
    const std::vector<double> V = FillParamRange(R.Min, R.Max, static_cast<int32_t>(Recs_.size()));
    for (size_t r = 0; r < Recs_.size(); ++r) Recs_[r].ParamValues[Index] = V[r];
  }
  fillCells();
}

bool TForm_Param::Apply() {
  if (!readCells()) return false;
  if (System_ != cs_Cartesian && Recs_.size() >= 2)
    for (int32_t i : {1, 2}) {
      if (!IsCurveParamAngle(i, System_)) continue;
      if (!IsFullCircleSpan(Recs_.front().ParamValues[i] - Recs_.back().ParamValues[i])) continue;
      if (!CurveParamsConfirm()(FullCircleQuestion)) continue;
      std::vector<double> V;
      for (const TCurveExtParamRec& R : Recs_) V.push_back(R.ParamValues[i]);
      CorrectFullCircle(V);
      for (size_t r = 0; r < Recs_.size(); ++r) Recs_[r].ParamValues[i] = V[r];
      fillCells();
    }
  for (size_t r = 0; r < Curves_.size(); ++r) {
    Recs_[r].CoordSystem = System_;
    Recs_[r].YParamIndex = YParam_;
    Curves_[r]->ExtParams = Recs_[r];
    Curves_[r]->UpdateParamValue();
  }
  Graph_.Refresh(0);
  Graph_.SetModified();
  return true;
}

void TForm_Param::accept() {
  if (Apply()) TForm_HelpBase::accept();
}

void InstallCurveParamsDialog() {
  CurvesGraphDialogs().Params = [](TQGraph_Curves& G) {
    TForm_Param F(&G, G);
    F.exec();
  };
}

}  // namespace kelo
