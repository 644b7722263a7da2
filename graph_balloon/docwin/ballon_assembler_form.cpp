/*
 * Lets the user collect contour plots and choose how they are assembled into a balloon. The dialog
 * works on its own copy, FData: SetParams fills it and the controls, GetParams reads the controls
 * back and hands the result out, and ValidateInput is the check for the numbers in between. Plots
 * arrive by button or by drag and drop, and both ways end in AddPage. Whatever changes the list
 * calls FillGrid afterwards, because a table row is used as an index into FData.
 */
#include "graph_balloon/docwin/ballon_assembler_form.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/docwin/wek_base.h"
#include "app/main/mainform.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/dialogs/calc_dialog_base.h"
#include "foundation/text/units.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/base/graph_drag.h"
#include "graph/base/graph_drag_stamp.h"
#include "graph/base/qgraph_base.h"
#include "graph_balloon/docwin/ballon_assembler_thread.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/wekcontour.h"
#include "graph_contour/window/contour_form.h"

namespace kelo {

// Returns the function object itself by reference, so a caller can put another source of windows
// in its place. The default asks the main form and gives an empty list when that is of another
// type.
std::function<std::vector<TForm_Wek_Base*>()>& AssemblerWindowList() {
  static std::function<std::vector<TForm_Wek_Base*>()> list = [] {
    auto* main = dynamic_cast<TForm_WekMain*>(MainForm());
    return main ? main->DocWindows() : std::vector<TForm_Wek_Base*>{};
  };
  return list;
}

TForm_BallonAssembler::TForm_BallonAssembler(TForm_Wek_Base* Window, TCalcTarget* Target)
    : TForm_CalcBase(Window, Target) {
  setObjectName("Form_BallonAssembler");
  SetTitle("Balloon Assembler");
  setWindowTitle("Balloon Assembler");
  SetHelpContext(1270);
  setAcceptDrops(true);
  auto* lay = new QVBoxLayout(this);

  auto* plots = new QGroupBox("Contour-plot data", this);
  auto* pg = new QGridLayout(plots);
  auto button = [plots, pg](int Row, const char* Name, const char* Text, const char* Label) {
    auto* b = new QPushButton(Text, plots);
    b->setObjectName(Name);
    // In a dialog, Qt lets Return press an auto-default button. Without this, Return in a number
    // edit could add or remove a plot.
    b->setAutoDefault(false);
    pg->addWidget(b, Row, 0);
    pg->addWidget(new QLabel(Label, plots), Row, 1);
    return b;
  };
  Button_Add = button(0, "Button_Add", "Add", "Add selected contour ");
  Button_Update = button(1, "Button_Update", "Update", "Update assembly list");
  Button_Remove = button(2, "Button_Remove", "Remove", "Remove from list");

  auto* assembling = new QGroupBox("Assembling", this);
  auto* ag = new QGridLayout(assembling);
  ag->addWidget(new QLabel("Assembling type", assembling), 0, 0);
  Combo_AssemblingType = new QComboBox(assembling);
  Combo_AssemblingType->setObjectName("Combo_AssemblingType");
  // The order has to follow the bat_ values 0, 1, 2, since the index is stored as the assembling
  // type without translation.
  Combo_AssemblingType->addItems({"Straight", "Distance", "Potential synthesis"});
  ag->addWidget(Combo_AssemblingType, 0, 1, 1, 2);
  // One edit serves both arc length and sharpness. The limits given here are a start;
  // UpdateParamControls sets those of the chosen type.
  NEd_Param = AddNumEdit(assembling, ag, 1, 0, "NEd_Param", "", 0.0, 90.0, 2, false, true, nullptr);
  Label_Param = NEd_Param->AA_CaptionLabel();
  Label_Param->setObjectName("Label_Param");
  Label_Param_U = new QLabel(assembling);
  Label_Param_U->setObjectName("Label_Param_U");
  NEd_Param->SetAA_UnitLabel(Label_Param_U);
  ag->addWidget(Label_Param_U, 1, 2);

  auto* meshing = new QGroupBox("Meshing", this);
  auto* mg = new QGridLayout(meshing);
  NEd_AnglularRes = AddNumEdit(meshing, mg, 0, 0, "NEd_AnglularRes", "&Angular resolution", 1.0, 15.0, 3, false,
                               false, nullptr);
  NEd_AnglularRes->SetAA_SpinLinStep(1.0);
  mg->addWidget(new QLabel("deg", meshing), 0, 2);
  mg->addWidget(new QLabel("Mesh type", meshing), 1, 0);
  Combo_MeshType = new QComboBox(meshing);
  Combo_MeshType->setObjectName("Combo_MeshType");
  // The index is stored as the mesh type, so this order has to follow the bmt_ values 0 and 1.
  Combo_MeshType->addItems({"Polar scan lines", "Cube"});
  mg->addWidget(Combo_MeshType, 1, 1, 1, 2);

  auto* top = new QHBoxLayout;
  top->addWidget(plots);
  top->addWidget(assembling);
  top->addWidget(meshing);
  lay->addLayout(top);

  Grid = new QTableWidget(1, 7, this);
  Grid->setObjectName("Grid");
  Grid->setHorizontalHeaderLabels({"", "Status", "Contour Graph", "Distance", "Theta", "Phi", "Abscissa"});
  Grid->verticalHeader()->hide();
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setAcceptDrops(true);
  Grid->viewport()->setAcceptDrops(true);
  // Drags over the table go to its viewport and not to the dialog, so the dialog has to watch that
  // widget too.
  Grid->viewport()->installEventFilter(this);
  // The marker and status columns keep their width; the five others share the rest.
  QHeaderView* header = Grid->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Stretch);
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->setSectionResizeMode(1, QHeaderView::Fixed);
  Grid->setColumnWidth(0, 30);
  Grid->setColumnWidth(1, 90);
  lay->addWidget(Grid, 1);
  AddDialogButtons(this, lay);

  connect(Button_Add, &QPushButton::clicked, this, [this] { Button_Add_Click(); });
  connect(Button_Update, &QPushButton::clicked, this, [this] { Button_Update_Click(); });
  connect(Button_Remove, &QPushButton::clicked, this, [this] { Button_Remove_Click(); });
  connect(Combo_AssemblingType, &QComboBox::currentIndexChanged, this, [this] {
    // While SetParams fills the controls, it calls UpdateParamControls itself once the index is
    // right.
    if (!FFilling) UpdateParamControls();
  });
  resize(820, 380);
}

void TForm_BallonAssembler::UpdateParamControls() {
  const int type = Combo_AssemblingType->currentIndex();
  if (type == bat_Distance) {
    // The value comes from FData, so after a change of type the edit shows what is stored for the
    // new type. An arc length of 0 is allowed because it stands for the angular resolution.
    NEd_Param->Setup(2, ut_Degree, FData.ArcLength, 0.0, 90.0);
    Label_Param->setText("Arc length");
  } else if (type == bat_Potential) {
    NEd_Param->Setup(3, ut_SCI, FData.Sharpness, 1.0, 5.0);
    Label_Param->setText("Sharpness");
  } else {
    // Straight assembly needs no parameter and no mesh. The edit keeps its old number but is
    // disabled below, and ValidateInput then passes over it.
    Label_Param->setText("");
  }
  const bool on = type == bat_Distance || type == bat_Potential;
  NEd_Param->setEnabled(on);
  Combo_MeshType->setEnabled(on);
  NEd_AnglularRes->setEnabled(on);
}

void TForm_BallonAssembler::SetParams(const TBallonAssemblerData& Settings) {
  FFilling = true;
  FData.Assign(Settings);
  // States are not copied: the entries of the window keep theirs.
  for (int32_t i = 0; i < FData.Count() && i < Settings.Count(); ++i) FData.Items(i).State = Settings.Items(i).State;
  // Brings a stored number without a combo entry into range: with three entries, a type of 7
  // selects index 2.
  Combo_AssemblingType->setCurrentIndex(std::clamp(FData.AssemblingType, 0, Combo_AssemblingType->count() - 1));
  // Needed even without the guard, since setting the index that is already current sends no
  // signal.
  UpdateParamControls();
  NEd_AnglularRes->Setup(3, ut_Degree, FData.AngularResolution, 1.0, 15.0);
  Combo_MeshType->setCurrentIndex(std::clamp(FData.MeshType, 0, Combo_MeshType->count() - 1));
  FFilling = false;
  FillGrid();
}

void TForm_BallonAssembler::GetParams(TBallonAssemblerData& Settings) {
  FData.AssemblingType = Combo_AssemblingType->currentIndex();
  // The shared edit is read into the field that it currently stands for. The other one keeps its
  // stored value, so switching types loses neither setting; the straight type writes none of them.
  if (FData.AssemblingType == bat_Distance) FData.ArcLength = NEd_Param->GetValueOrZero();
  if (FData.AssemblingType == bat_Potential) FData.Sharpness = NEd_Param->GetValueOrZero();
  FData.AngularResolution = NEd_AnglularRes->GetValueOrZero();
  FData.MeshType = Combo_MeshType->currentIndex();
  Settings.Clear();
  Settings.Assign(FData);
  // Assign drops the connection states, so they are carried over here as in SetParams.
  for (int32_t i = 0; i < FData.Count() && i < Settings.Count(); ++i) Settings.Items(i).State = FData.Items(i).State;
}

bool TForm_BallonAssembler::ValidateInput() {
  // The parameter counts when it is enabled, the resolution for each type. A bad parameter ends
  // the check, so one field at a time is reported.
  return (!NEd_Param->isEnabled() || NEd_Param->IsValid(true)) && NEd_AnglularRes->IsValid(true);
}

void TForm_BallonAssembler::FillGrid() {
  Grid->clearContents();
  // One empty row is kept below the entries, so the table has a row even for an empty list. Rows 0
  // to Count() - 1 correspond to the entries.
  Grid->setRowCount(FData.Count() + 1);
  auto cell = [this](int Row, int Col, const std::string& Text) {
    // The table takes ownership of the item and deletes it with clearContents, so nothing has to
    // be freed here.
    Grid->setItem(Row, Col, new QTableWidgetItem(QString::fromStdString(Text)));
  };
  for (int32_t i = 0; i < FData.Count(); ++i) {
    const TBallonAssemblerDatum& d = FData.Items(i);
    cell(i, 1, d.State == 1 ? "Connected" : "Disconnected");
    cell(i, 2, d.Caption);
    cell(i, 3, FormatRangeWithUnit(d.DistanceRange, 2, ut_Distance, false, false));
    cell(i, 4, FormatRangeWithUnit(d.ThetaRange, 2, ut_Degree, false, false));
    cell(i, 5, FormatRangeWithUnit(d.PhiRange, 2, ut_Degree, false, false));
    // The abscissa unit belongs to the entry, as plots with different units may stand in the list;
    // the other columns have fixed units.
    cell(i, 6, FormatRangeWithUnit(d.XRange, 2, d.XUnit, false, false));
  }
}


void TForm_BallonAssembler::AddPage(TForm_ContourGraph& Page) {
  std::string caption;
  Page.Contour->GetGraphCaption(caption);
  // The stamp identifies the plot. Adding or dropping the same graph again refreshes its row and
  // does not make a second one.
  FData.AddOrUpdate(Page.Contour->Stamp, caption, &Page.Contour->GetData());
  FillGrid();
}

void TForm_BallonAssembler::Button_Add_Click() {
  // The main form's answer carries a widget pointer as an integer. The cast below turns null or a
  // window of another kind into null, and the click then does nothing.
  auto* w = reinterpret_cast<QWidget*>(SendMessageToMainForm(CM_MainAssemblerWindow, 1, 0));
  auto* contour = dynamic_cast<TForm_WekContour*>(w);
  if (!contour || !contour->SourceForm()) return;
  AddPage(*contour->SourceForm());
}

void TForm_BallonAssembler::Button_Update_Click() {
  // Fetched once, so all entries are looked up in the same set of windows.
  const std::vector<TForm_Wek_Base*> windows = AssemblerWindowList()();
  for (int32_t i = 0; i < FData.Count(); ++i) {
    TBallonAssemblerDatum& d = FData.Items(i);
    if (TForm_ContourGraph* page = FindContourSourcePage(windows, d.Stamp)) {
      std::string caption;
      page->Contour->GetGraphCaption(caption);
      d.ReadFrom(caption, &page->Contour->GetData());
    } else {
      // The plot was not found among the windows. Its caption, texts and ranges stay as last read,
      // and just the state changes.
      d.State = 0;
    }
  }
  FillGrid();
}

void TForm_BallonAssembler::Button_Remove_Click() {
  // Old marks go first, so that DeleteMarked removes exactly the rows selected now.
  FData.ClearRemoveMarks();
  bool any = false;
  // The upper bound leaves out the empty last row: with three entries the table has rows 0 to 3,
  // and a selected row 3 marks nothing.
  for (const QTableWidgetSelectionRange& r : Grid->selectedRanges())
    for (int row = r.topRow(); row <= r.bottomRow(); ++row)
      if (row >= 0 && row < FData.Count()) {
        FData.Items(row).RemoveMark = 1;
        any = true;
      }
  if (!any) return;
  FData.DeleteMarked();
  FillGrid();
}

// ---------------------------------------------------------------- drag and drop

TForm_ContourGraph* TForm_BallonAssembler::pageOfDrop(const QMimeData* Data) const {
  // The kind of the data is tested before a stamp is read from it. A graph whose stamp belongs to
  // no contour page in the window list also gives null.
  if (!IsGraphDragObject(Data)) return nullptr;
  return FindContourSourcePage(AssemblerWindowList()(), DraggedGraphStamp(Data));
}

// Uses the same lookup as DropData, so the cursor shows during the drag whether the drop would
// find a page.
bool TForm_BallonAssembler::AcceptsDrop(const QMimeData* Data) const { return pageOfDrop(Data) != nullptr; }

bool TForm_BallonAssembler::DropData(const QMimeData* Data) {
  // Looked up again at the drop and not remembered from the drag, so no page pointer is kept
  // between events.
  TForm_ContourGraph* page = pageOfDrop(Data);
  if (!page) return false;
  AddPage(*page);
  return true;
}

void TForm_BallonAssembler::dragEnterEvent(QDragEnterEvent* E) {
  if (AcceptsDrop(E->mimeData())) E->acceptProposedAction();
}

// Qt asks again while the mouse moves, so acceptance on entering alone does not settle it.
void TForm_BallonAssembler::dragMoveEvent(QDragMoveEvent* E) {
  if (AcceptsDrop(E->mimeData())) E->acceptProposedAction();
}

void TForm_BallonAssembler::dropEvent(QDropEvent* E) {
  if (DropData(E->mimeData())) E->acceptProposedAction();
}

bool TForm_BallonAssembler::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == Grid->viewport()) {
    switch (E->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* d = static_cast<QDragMoveEvent*>(E);
        if (AcceptsDrop(d->mimeData())) d->acceptProposedAction();
        // Returning true keeps the event from the table's own drag handling, also when the data
        // was not accepted.
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(E);
        if (DropData(d->mimeData())) d->acceptProposedAction();
        return true;
      }
      default: break;
    }
  }
  // Events of other types, and those of other watched objects, still reach the base class.
  return TForm_CalcBase::eventFilter(Watched, E);
}

}  // namespace kelo
