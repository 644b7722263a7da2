/*
 * Edits the parameters of a graph's curves as a table: five numbers and a date per curve, plus two
 * direction vectors shared by all. The form works on copies: Curves_ and Recs_ run parallel, one
 * entry per grid row, and Apply writes record r to curve r. Typed text reaches the records through
 * readAll, and fillCells shows the records again, so an operation that needs the typed values
 * reads first and refills last. System_ and YParam_ hold for the whole table and are stamped into
 * the records on reading. File access goes through hooks set from outside.
 */
#include "graph_curves/dialogs/curve_params_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QActionGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "curvedata/model/graph_curve.h"
#include "foundation/math/geometry.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"
#include "foundation/core/utils.h"
#include "foundation/files/settings.h"
#include "foundation/files/inifile.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/recent.h"
#include "graph/base/qgraph_base.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/param_dialogs.h"
#include "graph_curves/dialogs/param_grid.h"

namespace kelo {

namespace {

T3Vector Coords(const TCurveExtParamRec& R) { return {R.ParamValues[0], R.ParamValues[1], R.ParamValues[2]}; }

// Rounding noise of a conversion (cos 90 degrees) would show as 6.1e-17.
T3Vector Clean(T3Vector V) {
  // The limit is relative to the largest component: with a radius of 1 it is 1e-13, so 6.1e-17
  // becomes 0, while a vector that is tiny as a whole keeps its values. For a zero vector the
  // limit is 0 and nothing changes.
  const double Scale = std::max({std::fabs(V.X), std::fabs(V.Y), std::fabs(V.Z)}) * 1e-13;
  for (double* X : {&V.X, &V.Y, &V.Z})
    if (std::fabs(*X) < Scale) *X = 0.0;
  return V;
}

// Converts the position and both directions. CoordSystem is set last, because the three
// conversions before it read it as their source system.
void ToSystem(TCurveExtParamRec& R, int32_t System) {
  if (R.CoordSystem == System) return;
  T3Vector V = Coords(R), D;
  ConvertCoordinates(R.CoordSystem, System, V, D, true);
  D = Clean(D);
  R.ParamValues[0] = D.X;
  R.ParamValues[1] = D.Y;
  R.ParamValues[2] = D.Z;
  ConvertCoordinates(R.CoordSystem, System, R.TopDirection, D, true);
  R.TopDirection = Clean(D);
  ConvertCoordinates(R.CoordSystem, System, R.FrontDirection, D, true);
  R.FrontDirection = Clean(D);
  R.CoordSystem = System;
}

const char* const FullCircleQuestion =
    "Angular range covers 360 degrees, which makes start and end-points identical. \r\nDo you want the program to "
    "correct the range?";

}  // namespace

// One shared function object, used for the sorting and the full-circle question; assigning to the
// result replaces it for later calls.
std::function<bool(const std::string& Text)>& CurveParamsConfirm() {
  static std::function<bool(const std::string&)> F = [](const std::string& T) { return ConfirmYesNo(T); };
  return F;
}

namespace {

// These two outlive the dialog, so the next one opens with the same page and the same date setting
// during this program run.
int GLastPage = 0;
bool GShowDate = false;

// Indexes 0 to 4 are the number columns. Index 5 stands for the date, as in YParam_.
double ParamOf(const TCurveExtParamRec& R, int32_t Index) {
  return Index >= 0 && Index < 5 ? R.ParamValues[Index] : R.Date;
}

// The value counts days from 30 December 1899, with the time of day as the fraction: 1.5 is 31
// December 1899, 12:00. It is rounded to whole milliseconds.
QString DateText(TDateTime D) {
  const QDateTime Base(QDate(1899, 12, 30), QTime(0, 0));
  return QLocale().toString(Base.addMSecs(static_cast<qint64>(std::llround(D * 86400000.0))), QLocale::ShortFormat);
}

}  // namespace

// The hooks are shared by all dialogs; saving and opening simply return false while the hook they
// need is not set.
TCurveParamFileHooks& CurveParamFileHooks() {
  static TCurveParamFileHooks H;
  return H;
}

TForm_Param::TForm_Param(QWidget* Owner, TQGraph_Base& Graph) : TForm_HelpBase(Owner), Graph_(Graph) {
  setWindowTitle("Curve Parameters");
  setSizeGripEnabled(true);
  SetHelpContext(1620);
  std::vector<TCurveDataBase*> All;
  Graph.GetCurveList(All);
  // Curves of another type are left out, so the grid can have fewer rows than the graph has
  // curves.
  for (TCurveDataBase* C : All)
    if (auto* G = dynamic_cast<TCurveDataGraph*>(C)) Curves_.push_back(G);
  for (TCurveDataGraph* C : Curves_) Recs_.push_back(C->ExtParams);
  // The first curve decides the coordinate system and the y parameter for the whole table, and the
  // other records are converted to that system. Clamping keeps the index within 0 to 5.
  if (!Recs_.empty()) {
    System_ = Recs_.front().CoordSystem;
    YParam_ = std::clamp(Recs_.front().YParamIndex, 0, 5);
    for (TCurveExtParamRec& R : Recs_) ToSystem(R, System_);
  }
  orderRows();

  auto* Top = new QVBoxLayout(this);
  auto* Bar = new QMenuBar(this);
  Top->setMenuBar(Bar);
  Pages = new QTabWidget(this);
  auto* ParamPage = new QWidget(Pages);
  auto* PL = new QVBoxLayout(ParamPage);
  // Column 0 is the curve, columns 1 to 5 show ParamValues[0] to [4], and column 6 is the date.
  // This is why column numbers are passed on as Col - 1.
  Grid = new QTableWidget(static_cast<int>(Curves_.size()), 7, ParamPage);
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Grid->verticalHeader()->setVisible(false);
  Grid->setWordWrap(false);
  connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int Col) {
    if (Col >= 1 && Col <= 5) EditRange(Col - 1);
  });
  connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int, int Col) {
    if (Col >= 1 && Col <= 5) EditRange(Col - 1);
  });
  // updateLegendPanel uses labels that are created further down, so no current cell may be set
  // before they exist.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this] { updateLegendPanel(); });
  Grid->installEventFilter(this);
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  PL->addWidget(Grid, 1);
  PL->addWidget(new QLabel("Click header to open Range-Dialog", ParamPage));
  Pages->addTab(ParamPage, "Parameters");

  auto* SourcePage = new QWidget(Pages);
  auto* SL = new QGridLayout(SourcePage);
  const char* const BoxNames[2] = {"Top direction", "Front direction"};
  for (int b = 0; b < 2; ++b) {
    auto* Box = new QGroupBox(BoxNames[b], SourcePage);
    auto* G = new QGridLayout(Box);
    for (int i = 0; i < 3; ++i) {
      auto* E = new TYDNEdit(Box);
      auto* Caption = new QLabel(Box);
      auto* Unit = new QLabel(Box);
      E->SetAA_CaptionLabel(Caption);
      E->SetAA_UnitLabel(Unit);
      E->SetAA_Show_Buttons(true);
      G->addWidget(Caption, i, 0);
      G->addWidget(E, i, 1);
      G->addWidget(Unit, i, 2);
      (b == 0 ? NEd_Top : NEd_Front)[i] = E;
    }
    SL->addWidget(Box, 0, b);
  }
  Label_System = new QLabel(SourcePage);
  SL->addWidget(Label_System, 1, 0, 1, 2);
  SL->setRowStretch(2, 1);
  Pages->addTab(SourcePage, "Source");
  Top->addWidget(Pages, 1);
  auto* LegendPanel = new QFrame(this);
  LegendPanel->setFrameShape(QFrame::StyledPanel);
  auto* LP = new QHBoxLayout(LegendPanel);
  LP->setContentsMargins(4, 2, 4, 2);
  Label_Sample = new QLabel(LegendPanel);
  Label_Legend = new QLabel(LegendPanel);
  LP->addWidget(Label_Sample);
  LP->addWidget(Label_Legend, 1);
  Label_Sample->setVisible(!Graph_.IsContour());  // contour rows have no line sample
  Top->addWidget(LegendPanel);

  auto* Bottom = new QHBoxLayout;
  Label_NumCurves = new QLabel(QString("Num curves: %1").arg(Curves_.size()), this);
  Bottom->addWidget(Label_NumCurves);
  Check_DrvIsRms = new QCheckBox("Driving is &rms", this);
  Check_ShowDate = new QCheckBox("Show &date", this);
  Bottom->addWidget(Check_DrvIsRms);
  Bottom->addWidget(Check_ShowDate);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  Buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
  Buttons->button(QDialogButtonBox::Help)->setText("&Help");
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  Bottom->addWidget(Buttons, 1);
  Top->addLayout(Bottom);

  // Menus; the grid's pop-up menu carries the same commands.
  auto Make = [this](const QString& Text, const QKeySequence& Key, std::function<void()> Do) {
    auto* A = new QAction(Text, this);
    if (!Key.isEmpty()) A->setShortcut(Key);
    connect(A, &QAction::triggered, this, std::move(Do));
    return A;
  };
  QMenu* File = Bar->addMenu("&File");
  File->addAction(Make("&Open...", QKeySequence("Ctrl+O"), [this] { OpenParams(); }));
  File->addAction(Make("&Save...", QKeySequence("Ctrl+S"), [this] { SaveParams(); }));
  File->addAction(Make("&Close", {}, [this] { reject(); }));
  File->addSeparator();
  QMenu* Edit = Bar->addMenu("&Edit");
  QAction* Perp = Make("&Perpetuate value", {}, [this] { Perpetuate(); });
  QAction* Range = Make("Edit &range...", {}, [this] {
    if (Grid->currentColumn() >= 1 && Grid->currentColumn() <= 5) EditRange(Grid->currentColumn() - 1);
  });
  Edit->addAction(Perp);
  Edit->addAction(Range);
  QMenu* Control = Bar->addMenu("&Control");
  QAction* Assign = Make("Assign to y-axis", {}, [this] {
    if (Grid->currentColumn() >= 1) AssignYAxis(Grid->currentColumn() - 1);
  });
  Control->addAction(Assign);
  QMenu* Sys = Control->addMenu("Change coordinate system");
  auto* SysGroup = new QActionGroup(this);
  const char* const SysNames[3] = {"&Cartesian", "&Spherical", "C&ylindrical"};
  for (int32_t i = 0; i < 3; ++i) {
    // Mode 0 means the question was cancelled, 1 converts the values, and another answer changes
    // the system without converting. The click has already moved the check mark, so the action of
    // the valid System_ is checked again at the end; after a cancel or an unreadable value that is
    // the old one.
    Action_System[i] = Make(SysNames[i], {}, [this, i] {
      if (i == System_) return;
      const int32_t Mode = AskCoordinateTransform(this, System_, i);
      if (Mode != 0) ChangeSystem(i, Mode == 1);
      Action_System[System_]->setChecked(true);
    });
    Action_System[i]->setCheckable(true);
    SysGroup->addAction(Action_System[i]);
    Sys->addAction(Action_System[i]);
  }
  QAction* SortUp = Make("Sort &ascending", {}, [this] { SortCurves(false); });
  QAction* SortDown = Make("Sort &descending", {}, [this] { SortCurves(true); });
  QAction* MoveUp = Make("Move &up (+)", {}, [this] { MoveCurves(-1); });
  QAction* MoveDown = Make("Move &down (-)", {}, [this] { MoveCurves(1); });
  for (QAction* A : {SortUp, SortDown, MoveUp, MoveDown}) Control->addAction(A);
  // The same action objects serve the menu bar and the grid's pop-up menu, so a change to one
  // shows in both.
  for (QAction* A : {Perp, Range, Assign, SortUp, SortDown, MoveUp, MoveDown}) Grid->addAction(A);
  Grid->insertAction(Assign, Sys->menuAction());

  Recent = new TQFileRecentMenu2(this, "Graphs_ParamFiles");
  Recent->NumFiles1 = 10;
  Recent->NumFiles2 = 0;
  Recent->SetFileMenu(File);
  Recent->OnFileOpen1 = [this](void*, const std::string& Org, std::string& New) {
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(Org, Ec)) {
      New.clear();  // gone: the entry leaves the list
      return true;
    }
    New = Org;
    OpenParamFile(Org);
    return true;
  };
  // The folder and the recent files are a convenience: if the settings cannot be read, the dialog
  // opens without them.
  try {
    auto Ini = OpenUserIniFile();
    Folder_ = Ini->ReadString("Graphs", "CurveParamDir", "");
    Recent->LoadFromIni(*Ini);
  } catch (const std::exception&) {
  }

  // clicked, unlike toggled, comes from the user alone, so updateRmsBox can set the box without
  // writing to the records. The first click ends the mixed state by giving all records one value.
  connect(Check_DrvIsRms, &QCheckBox::clicked, this, [this](bool On) {
    for (TCurveExtParamRec& R : Recs_) R.DrvIsRms = On;
    Check_DrvIsRms->setTristate(false);
    Check_DrvIsRms->setChecked(On);
  });
  connect(Check_ShowDate, &QCheckBox::toggled, this, [this](bool On) {
    // While the date is the y parameter its column has to stay visible, so the box is checked
    // again; that nested call does the rest with On true.
    if (YParam_ == 5 && !On) {
      Check_ShowDate->setChecked(true);
      return;
    }
    GShowDate = On;
    setupHeaders();
  });

  Check_ShowDate->setChecked(GShowDate || YParam_ == 5);
  // setChecked above signals only when the state changes, hence the explicit call. The direction
  // edits get their units and limits before their values.
  setupHeaders();
  setupSourceEdits();
  loadSourceEdits();
  updateRmsBox();
  fillCells();
  Check_DrvIsRms->setEnabled(!Curves_.empty());
  Check_ShowDate->setEnabled(YParam_ != 5);
  Pages->setCurrentIndex(std::clamp(GLastPage, 0, 1));
  if (Pages->currentIndex() == 0) Grid->setFocus();
  // Makes the first value cell current without selecting it; MoveCurves falls back on the current
  // row when nothing is selected.
  if (!Curves_.empty()) Grid->setCurrentCell(0, 1, QItemSelectionModel::NoUpdate);
  updateLegendPanel();
  resize(QSize(770, 412).expandedTo(sizeHint()));
}

// An exception leaving a destructor would end the program, so a failure to write the settings is
// swallowed. Page, folder and recent files are kept after Cancel too.
TForm_Param::~TForm_Param() {
  GLastPage = Pages->currentIndex();
  try {
    auto Ini = OpenUserIniFile();
    Ini->WriteString("Graphs", "CurveParamDir", Folder_);
    Recent->SaveToIni(*Ini);
  } catch (const std::exception&) {
  }
}

// Plus moves up and minus moves down, as the menu texts say. During a cell edit the editor has the
// focus, so a minus sign typed there goes into the number.
bool TForm_Param::eventFilter(QObject* Obj, QEvent* E) {
  if (Obj == Grid && E->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(E)->key();
    if (Key == Qt::Key_Plus || Key == Qt::Key_Minus) {
      MoveCurves(Key == Qt::Key_Plus ? -1 : 1);
      return true;
    }
  }
  return TForm_HelpBase::eventFilter(Obj, E);
}

// Has to run after a change of System_, YParam_ or the date box, as the heads, the visibility of
// the date column, the checked system action and the system label all follow from them.
void TForm_Param::setupHeaders() {
  QStringList Headers{"Curve"};
  for (int32_t i = 0; i < 3; ++i)
    Headers << (System_ == cs_Cylindrical && i == 0 ? QString("Distance")
                                                    : QString::fromStdString(GetCurveParamName(i, System_, false)));
  Headers << "Driving" << "Parameter" << "Date";
  // The labels must be set before the colours below, since horizontalHeaderItem returns null for a
  // column that has no header item yet.
  Grid->setHorizontalHeaderLabels(Headers);
  // Driving, parameter and date heads stand out; the others keep the palette's text.
  const QColor header = Grid->horizontalHeader()->palette().color(QPalette::Button);
  const std::pair<int, QColor> Accents[3] = {{4, QColor(128, 0, 0)}, {5, QColor(0, 0, 128)}, {6, Qt::gray}};
  for (const auto& [c, colour] : Accents) Grid->horizontalHeaderItem(c)->setForeground(ReadableOn(colour, header));
  Grid->setColumnHidden(6, !(Check_ShowDate->isChecked() || YParam_ == 5));
  // At least as wide as the heads (large fonts cut "Polar angle" at 90 pixels).
  for (int c = 1; c <= 5; ++c) {
    Grid->resizeColumnToContents(c);
    Grid->setColumnWidth(c, std::max(90, Grid->columnWidth(c)));
  }
  Grid->setColumnWidth(6, 160);
  for (int32_t i = 0; i < 3; ++i) Action_System[i]->setChecked(i == System_);
  Label_System->setText(QString("Current coordinate system: ") + CoordSystemNames[std::clamp(System_, 0, 2)]);
}

// Units, limits and spinning of the direction edits follow the system.
void TForm_Param::setupSourceEdits() {
  for (int32_t i = 0; i < 3; ++i) {
    TYDNEdit* E = NEd_Top[i];
    const bool Angle = IsCurveParamAngle(i, System_);
    const bool Radius = System_ != cs_Cartesian && i == 0;
    // A radius runs from 1e-15 to 1e15, so it cannot be zero. The second spherical coordinate runs
    // from -180 to 180 degrees, other angles from -360 to 360, and plain lengths from -1e15 to
    // 1e15.
    const double Min = Radius ? 1e-15 : Angle ? (System_ == cs_Spherical && i == 1 ? -180.0 : -360.0) : -1e15;
    const double Max = Angle ? -Min : 1e15;
    // The present value is passed back in, so that changing the unit and limits does not by itself
    // reset the edit.
    E->Setup(3, Angle ? ut_Degree : ut_Distance, E->GetValueOrZero(), Min, Max);
    if (Angle) {
      E->SetAA_Spin(sed_lin);
      E->SetAA_SpinLinStep(1.0);
    } else {
      E->SetAA_Spin(sed_log);
      E->SetAA_SpinLogMin(0.01);
    }
    // The front edit takes its format from the top edit of the same coordinate, so a rule set
    // above holds for both boxes.
    NEd_Front[i]->AssignFormatFrom(*E);
    for (TYDNEdit* X : {E, NEd_Front[i]})
      if (QLabel* L = X->AA_CaptionLabel())
        L->setText(QString::fromStdString(System_ == cs_Cartesian ? std::string(1, char('x' + i))
                                                                  : GetCurveParamName(i, System_, false)));
  }
}

// Values common to all records are shown; differing ones stay blank and are not written.
void TForm_Param::loadSourceEdits() {
  for (int32_t k = 0; k < 6; ++k) {
    TYDNEdit* E = k < 3 ? NEd_Top[k] : NEd_Front[k - 3];
    const int32_t i = k % 3;
    auto Of = [&](const TCurveExtParamRec& R) {
      const T3Vector& V = k < 3 ? R.TopDirection : R.FrontDirection;
      double X = i == 0 ? V.X : i == 1 ? V.Y : V.Z;
      // A zero radius lies below the edit's minimum, so it is shown as 1. The records keep their
      // zero until readAll stores the edits.
      if (i == 0 && System_ != cs_Cartesian && X == 0.0) X = 1.0;
      return X;
    };
    bool Same = !Recs_.empty();
    for (const TCurveExtParamRec& R : Recs_) Same = Same && Of(R) == Of(Recs_.front());
    // The flag lets readAll tell a field left blank because the records differ from a common value
    // that was erased. With no records all six fields count as undetermined.
    SourceUndetermined_[k] = !Same;
    if (Same) E->SetValue(Of(Recs_.front()));
    else E->SetEditText("");
  }
}

// Differing records show as partially checked. SaveParams refuses that state, while Apply lets it
// pass and each record keeps its own flag.
void TForm_Param::updateRmsBox() {
  bool Mixed = false;
  for (const TCurveExtParamRec& R : Recs_) Mixed = Mixed || R.DrvIsRms != Recs_.front().DrvIsRms;
  Check_DrvIsRms->setTristate(Mixed);
  Check_DrvIsRms->setCheckState(Mixed ? Qt::PartiallyChecked
                                      : (!Recs_.empty() && Recs_.front().DrvIsRms ? Qt::Checked : Qt::Unchecked));
}

// The row stays the same when curves are reordered but its curve does not, so methods that reorder
// call this afterwards. With no current row the sample stays transparent and no name is shown.
void TForm_Param::updateLegendPanel() {
  const int Row = Grid->currentRow();
  QPixmap Sample(48, 16);
  Sample.fill(Qt::transparent);
  if (Row >= 0 && Row < static_cast<int>(Curves_.size())) {
    const TCurveColour C = Graph_.GetCurveColor(Curves_[Row]->Pen.Number);
    QPainter P(&Sample);
    GraphCanvas Canvas(P);
    DrawCurveLegendSample(Canvas, TRect{0, 0, 48, 16}, {C.Symbol, C.Colour}, false, false, 0, true);
  }
  Label_Sample->setPixmap(Sample);
  Label_Legend->setText(Row >= 0 && Row < static_cast<int>(Curves_.size())
                            ? QString::fromStdString("Selected curve: " + Curves_[Row]->GetLegend())
                            : QString("Selected curve: "));
}

// Rows in the order of the y parameter (curves and records together).
void TForm_Param::orderRows() {
  if (Recs_.size() < 2 || YParam_ < 0 || YParam_ > 5) return;
  std::vector<size_t> Order(Recs_.size());
  std::iota(Order.begin(), Order.end(), 0);
  // Sorts positions rather than values, so that one order can rearrange both vectors: y values 30,
  // 10, 20 give the order 1, 2, 0. Rows with equal values keep their sequence.
  std::stable_sort(Order.begin(), Order.end(), [&](size_t a, size_t b) {
    return ParamOf(Recs_[a], YParam_) < ParamOf(Recs_[b], YParam_);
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
  // The typed values must be in the records before the rows are sorted and the cells refilled. An
  // unreadable value stops the change with the old y parameter in place.
  if (Index < 0 || Index > 5 || !readAll()) return;
  YParam_ = Index;
  orderRows();
  // YParam_ is already 5 here, and the box is checked before the next line disables it, so the
  // date column cannot be hidden.
  if (Index == 5) Check_ShowDate->setChecked(true);
  Check_ShowDate->setEnabled(YParam_ != 5);
  Check_DrvIsRms->setEnabled(!Curves_.empty());
  setupHeaders();
  fillCells();
  updateLegendPanel();
}

void TForm_Param::Perpetuate() {
  const QList<QTableWidgetSelectionRange> Sel = Grid->selectedRanges();
  if (Sel.isEmpty()) return;
  const QTableWidgetSelectionRange& B = Sel.front();
  // The name and date columns are excluded. readAll stands last, so an unsuitable selection is
  // dropped without reading the cells.
  if (B.leftColumn() < 1 || B.rightColumn() > 5 || !readAll()) return;
  for (int Col = B.leftColumn(); Col <= B.rightColumn(); ++Col) {
    std::vector<double> V;
    for (const TCurveExtParamRec& R : Recs_) V.push_back(R.ParamValues[Col - 1]);
    // The whole column is handed over with the first and last selected row, and then copied back
    // into the records.
    PerpetuateColumn(V, B.topRow(), B.bottomRow());
    for (size_t r = 0; r < Recs_.size(); ++r) Recs_[r].ParamValues[Col - 1] = V[r];
  }
  fullCircleCheck();
  fillCells();
  updateLegendPanel();
}

// Reorders Curves_ alone. Recs_ stays as it is, so the values remain in their rows and end up with
// other curves when Apply pairs the two by row.
void TForm_Param::SortCurves(bool Descending) {
  if (Curves_.size() < 2 ||
      !CurveParamsConfirm()("Sorting will sort only the data-sets but not the list of parameters, \r\nwhich "
                            "eventually will yield a new assignment. \r\nContinue?"))
    return;
  int First = 0, Last = static_cast<int>(Curves_.size()) - 1;
  const QList<QTableWidgetSelectionRange> Sel = Grid->selectedRanges();
  // A selection of several rows limits the sort to them: rows 2 to 4 sort the range from 2 up to,
  // but not including, 5. With a single row or none selected the whole list is sorted.
  if (!Sel.isEmpty() && Sel.front().rowCount() > 1) {
    First = Sel.front().topRow();
    Last = Sel.front().bottomRow();
  }
  std::stable_sort(Curves_.begin() + First, Curves_.begin() + Last + 1,
                   [Descending](const TCurveDataGraph* A, const TCurveDataGraph* B) {
                     // Names made from dates sort by date ("2 Feb 2024" before "1 Mar 2024").
                     const int32_t C = A->IsNamedByDate() && B->IsNamedByDate()
                                           ? CompareDoubles(A->GetParamValue(), B->GetParamValue())
                                           : CompareLegendsNatural(A->GetLegend(), B->GetLegend());
                     // Descending turns the comparison round instead of reversing the result, so
                     // curves that compare equal keep their order either way.
                     return Descending ? C > 0 : C < 0;
                   });
  fillCells();
  updateLegendPanel();
}

// Replaces all items, and the table deletes the old ones. Typed text survives only if it was read
// into Recs_ beforehand, and item pointers from before the call are no longer valid.
void TForm_Param::fillCells() {
  // The y parameter's column is marked, in a dark tint under a dark palette.
  const QColor mark = ShadeOn(QColor(255, 255, 160), Grid->palette().color(QPalette::Base));
  for (int r = 0; r < static_cast<int>(Curves_.size()); ++r) {
    auto* L = new QTableWidgetItem(QString::fromStdString(Curves_[r]->GetLegend()));
    L->setFlags(L->flags() & ~Qt::ItemIsEditable);
    L->setBackground(palette().color(QPalette::Button));
    Grid->setItem(r, 0, L);
    for (int32_t i = 0; i < 5; ++i) {
      auto* V = new QTableWidgetItem(QString::fromStdString(FloatToStrGeneral(true, Recs_[r].ParamValues[i])));
      if (i == YParam_) V->setBackground(mark);
      Grid->setItem(r, i + 1, V);
    }
    auto* D = new QTableWidgetItem(DateText(Recs_[r].Date));
    D->setFlags(D->flags() & ~Qt::ItemIsEditable);
    D->setBackground(YParam_ == 5 ? mark : palette().color(QPalette::Button));
    Grid->setItem(r, 6, D);
  }
}

// Takes the typed values into the records, or returns false with the page of the unreadable field
// in front. The directions are first parsed into V and stored after the cells have been read, so a
// bad direction leaves the records untouched.
bool TForm_Param::readAll() {
  double V[6] = {};
  for (int32_t k = 0; k < 6; ++k) {
    TYDNEdit* E = k < 3 ? NEd_Top[k] : NEd_Front[k - 3];
    // Blank because the records differ: it is skipped here and in the writing loop below, and each
    // record keeps its own component.
    if (SourceUndetermined_[k] && E->text().trimmed().isEmpty()) continue;
    if (!E->TryGetValue(V[k], false)) {
      Pages->setCurrentIndex(1);
      E->setFocus();
      return false;
    }
  }
  if (!readCells()) {
    Pages->setCurrentIndex(0);
    return false;
  }
  for (int32_t k = 0; k < 6; ++k) {
    TYDNEdit* E = k < 3 ? NEd_Top[k] : NEd_Front[k - 3];
    if (SourceUndetermined_[k] && E->text().trimmed().isEmpty()) continue;
    for (TCurveExtParamRec& R : Recs_) {
      T3Vector& T = k < 3 ? R.TopDirection : R.FrontDirection;
      (k % 3 == 0 ? T.X : k % 3 == 1 ? T.Y : T.Z) = V[k];
    }
  }
  // Stamps the table's system and y parameter into the records, which ToSystem and the file hooks
  // then receive with them.
  for (TCurveExtParamRec& R : Recs_) {
    R.CoordSystem = System_;
    R.YParamIndex = YParam_;
  }
  return true;
}

// Moves curves past the values, which stay in their rows, so moving a curve gives it the
// parameters of its new row.
void TForm_Param::MoveCurves(int32_t Direction) {
  const QList<QTableWidgetSelectionRange> Sel = Grid->selectedRanges();
  int First = Grid->currentRow(), Last = First, Left = std::max(Grid->currentColumn(), 0), Right = Left;
  if (!Sel.isEmpty()) {
    First = Sel.front().topRow();
    Last = Sel.front().bottomRow();
    Left = Sel.front().leftColumn();
    Right = Sel.front().rightColumn();
  }
  const int N = static_cast<int>(Curves_.size());
  // This also keeps the iterators below in range: going up reaches one row before the block, going
  // down one row after it.
  if (First < 0 || Last >= N || (Direction < 0 && First == 0) || (Direction > 0 && Last == N - 1)) return;
  // Rotating carries the neighbour across the block. For A B C D E with rows 2 to 3 selected (C,
  // D), moving up gives A C D B E; with rows 1 to 2 (B, C), moving down gives A D B C E.
  if (Direction < 0) std::rotate(Curves_.begin() + First - 1, Curves_.begin() + First, Curves_.begin() + Last + 1);
  else std::rotate(Curves_.begin() + First, Curves_.begin() + Last + 1, Curves_.begin() + Last + 2);
  fillCells();
  Grid->clearSelection();
  Grid->setCurrentCell(First + Direction, Left, QItemSelectionModel::NoUpdate);
  Grid->setRangeSelected(QTableWidgetSelectionRange(First + Direction, Left, Last + Direction, Right), true);
  updateLegendPanel();
}

// With Convert the numbers are recalculated so that they mean the same points; without it the
// numbers stay and are merely taken as coordinates of the new system.
void TForm_Param::ChangeSystem(int32_t System, bool Convert) {
  if (System == System_ || System < 0 || System > 2) return;
  if (Convert) {
    // Reads while System_ is still the old system, because readAll stamps it into the records and
    // ToSystem converts from that.
    if (!readAll()) return;
    for (TCurveExtParamRec& R : Recs_) ToSystem(R, System);
  }
  // Set before the calls below, which choose heads, units and limits by System_.
  System_ = System;
  for (TCurveExtParamRec& R : Recs_) R.CoordSystem = System;
  setupHeaders();
  setupSourceEdits();
  loadSourceEdits();
  fillCells();
  updateLegendPanel();
}

bool TForm_Param::SaveParams() {
  if (!readAll()) return false;
  fullCircleCheck();
  // Read after fullCircleCheck, so the user may already have accepted a corrected range when
  // saving is refused here.
  if (Check_DrvIsRms->checkState() == Qt::PartiallyChecked) {
    ShowErrorMessage("\"Driving is rms\" is ambiguous, please specify for saving");
    return false;
  }
  const TCurveParamFileHooks& H = CurveParamFileHooks();
  if (!H.Save || !H.Save(this, Recs_, Folder_, FileName_)) return false;
  // The name enters the recent list only after the hook has reported success.
  Recent->AddRecentFile1(FileName_, FileName_);
  return true;
}

bool TForm_Param::OpenParams() {
  const TCurveParamFileHooks& H = CurveParamFileHooks();
  // The hook works on a copy of the name, so a cancelled choice leaves FileName_ as it was.
  std::string Name = FileName_;
  if (!H.PickOpen || !H.PickOpen(this, Folder_, Name)) return false;
  return OpenParamFile(Name);
}

bool TForm_Param::OpenParamFile(const std::string& FileName) {
  const TCurveParamFileHooks& H = CurveParamFileHooks();
  if (Curves_.empty() || !H.Load) return false;
  const int32_t Mode = AskOpenMode ? AskOpenMode() : AskApplyAllParameters(this);
  if (Mode == 0) return false;
  // Loading goes into a copy: if the hook throws partway, the records and the table still hold the
  // old values.
  TCurveExtParamVector Copy = Recs_;
  int32_t System = System_;
  try {
    // -1 asks for all parameters, otherwise the index names the single column to load. Mode 1
    // gives -1, and so does a date as y parameter, since index 5 is not one of the five number
    // columns.
    H.Load(FileName, Copy, System, Mode == 1 || YParam_ > 4 ? -1 : YParam_);
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
    return false;
  }
  FileName_ = FileName;
  Recent->AddRecentFile1(FileName, FileName);
  // A system outside 0 to 2 is ignored and the current one stays. The records are then brought to
  // System_, each from the system it carries.
  if (System >= 0 && System <= 2) System_ = System;
  for (TCurveExtParamRec& R : Copy) ToSystem(R, System_);
  Recs_ = Copy;
  updateRmsBox();
  setupHeaders();
  setupSourceEdits();
  loadSourceEdits();
  fillCells();
  updateLegendPanel();
  return true;
}

// Stores values as it goes, so cells ahead of an unreadable one are already in the records when it
// returns false. It needs an item in every value cell, which fillCells provides.
bool TForm_Param::readCells() {
  for (int r = 0; r < static_cast<int>(Recs_.size()); ++r)
    for (int32_t i = 0; i < 5; ++i) {
      // Read as the number edits read ("1,5" is 1.5), never by the locale.
      double V = 0.0;
      if (ParseValueWithUnit(Grid->item(r, i + 1)->text().toStdString(), ut_SCI, false, V) != 0) {
        Grid->setCurrentCell(r, i + 1);
        ShowErrorMessage("'" + Grid->item(r, i + 1)->text().toStdString() + "' is not a valid floating point value");
        return false;
      }
      Recs_[r].ParamValues[i] = V;
    }
  return true;
}

// Proposes the values of the first and last row as the range and fills the column from the result.
// RangeDialog, if set, takes the place of the form; Auto then keeps its initial true, so the
// column is filled.
void TForm_Param::EditRange(int32_t Index) {
  if (Recs_.empty() || !readAll()) return;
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
  // The column can become the y parameter even if Auto is off and its values stay unchanged.
  if (Map) YParam_ = Index;
  if (Auto) {
    const std::vector<double> V = FillParamRange(R.Min, R.Max, static_cast<int32_t>(Recs_.size()));
    for (size_t r = 0; r < Recs_.size(); ++r) Recs_[r].ParamValues[Index] = V[r];
  }
  fillCells();
}

const char* const SParamZeroRange = "The parameter assigned to the y-axis has zero range.\r\nPlease specify.";

// Compares the smallest step between neighbouring rows with the mean magnitude. Values 0, 10, 20
// have step 10 and mean 10 and pass; 5, 5, 7 have a step of 0 and fail. Fewer than two records
// pass at once.
bool ContourParamRangeUsable(const TCurveExtParamVector& Records, int32_t YParam) {
  if (Records.size() < 2) return true;
  double mean = 0.0, step = -1.0;
  for (size_t i = 0; i < Records.size(); ++i) {
    const double v = ParamOf(Records[i], YParam);
    mean += std::fabs(v);
    if (i > 0) {
      const double d = std::fabs(v - ParamOf(Records[i - 1], YParam));
      step = step < 0.0 ? d : std::min(step, d);
    }
  }
  mean /= double(Records.size());
  if (IsCurveParamDate(YParam)) {
    // Dates count in days, so this is one millisecond; both the mean and the smallest step must
    // reach it.
    constexpr double ms = 1.0 / 86400000.0;
    return mean >= ms && step >= ms;
  }
  // The mean is tested first, which also prevents a division by zero when all values are 0.
  return !(mean < 1e-100) && !(step / mean < 1e-100);
}

// All refusals come before the first write, so on false the graph's curves are unchanged. This is
// where the row pairing takes effect: curve r receives record r, whatever moving or sorting was
// done.
bool TForm_Param::Apply() {
  if (!readAll()) return false;
  if (Graph_.IsContour() && !ContourParamRangeUsable(Recs_, YParam_)) {
    ShowErrorMessage(SParamZeroRange);
    return false;
  }
  fullCircleCheck();
  for (size_t r = 0; r < Curves_.size(); ++r) {
    Curves_[r]->ExtParams = Recs_[r];
    // Has to follow the assignment, so that the curve updates its parameter value from the new
    // record.
    Curves_[r]->UpdateParamValue();
  }
  // A contour graph that offers the interface is told the new y parameter and system; other graphs
  // are just refreshed.
  if (auto* contour = dynamic_cast<IContourParamHost*>(&Graph_); contour && Graph_.IsContour()) {
    contour->ApplyYParameter(YParam_, System_);
  } else {
    Graph_.Refresh(0);
  }
  Graph_.SetModified();
  return true;
}

// Looks at the span between the first and last row of each angle column, such as 0 to 360 degrees.
// The third cylindrical coordinate is no angle and is passed over. If the user declines, the
// values stay as they are.
void TForm_Param::fullCircleCheck() {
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
}

// If Apply fails the dialog stays open, so the user can correct the value or the range.
void TForm_Param::accept() {
  if (Apply()) TForm_HelpBase::accept();
}

// Long curve names (a date with its time of day) are shown whole: the dialog widens by what the
// stretched name column lacks, up to the screen's width.
void TForm_Param::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  // The cast is needed because QTableView declares sizeHintForColumn protected, while it is public
  // in QAbstractItemView. The name column stretches, so the added width goes to it: lacking 60
  // pixels, a 770 wide dialog grows to 830 if the screen allows.
  const int Lack = static_cast<QAbstractItemView*>(Grid)->sizeHintForColumn(0) - Grid->columnWidth(0);
  if (Lack <= 0) return;
  int Width = width() + Lack;
  if (const QScreen* S = screen()) Width = std::min(Width, S->availableGeometry().width());
  if (Width > width()) resize(Width, height());
}

// The result of exec is not needed, because accept() has already applied the changes by the time
// the dialog closes with OK.
void InstallCurveParamsDialog() {
  CurvesGraphDialogs().Params = [](TQGraph_Curves& G) {
    TForm_Param F(&G, G);
    PlaceFormNextToControl(&G, &F, 0);
    F.exec();
  };
}

}  // namespace kelo
