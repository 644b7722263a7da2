/*
 * Runs the driver parameter window: graphs with a model impedance curve, and a grid where
 * parameters are typed, ticked for variation or derived. A cell edit passes through itemChanged
 * and valueEdited into FParams, then into the derived cells and the model curve. StartFitting
 * reads the cells, marks a measured curve, estimates at once and leaves the fit to FThread;
 * FittingStopped tidies up. FFilling must be set around cell changes made by code that are not
 * meant as edits. Saving stores cell texts; loading fills the cells first, and afterLoadGrid then
 * parses them into FParams.
 */
#include "curves_window/dyndrv_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/dyndrv_clipboard.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/gridedit.h"
#include "graph/range/range_change_codes.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/main_window_sink.h"

namespace kelo {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// Colours of the grid, Windows values (0x00BBGGRR).
constexpr TColor NameColour = 0x800000;
constexpr TColor GreyColour = 0x808080;
constexpr TColor VoiceCoilBack = 0xD0D0C0;
constexpr TColor ResonanceBack = 0xC0D0C0;
constexpr TColor MechanicalBack = 0xC0C0D0;
constexpr TColor AddedMassBack = 0xC0D0D0;

// The order in which the window block stores the value cells.
constexpr int32_t StoredFirst[] = {ddl_Mass, dp_Re, dp_fs, ddl_Fs2};
// The number in each name is the block version from which readBlock expects the group. writeBlock
// spells the same orders out again, so both places must change together.
constexpr int32_t StoredV2[] = {dp_Qms, dp_Qes, dp_Le, dp_ExpoLe, dp_ExpoRe, dp_fre};
constexpr int32_t StoredV3[] = {dp_Mms, dp_Cms, dp_Rms, dp_Bl};
constexpr int32_t StoredV4[] = {dp_Re2, dp_Le2};

bool isZeltorParam(int32_t I) { return I == dp_fre || I == dp_ExpoRe || I == dp_ExpoLe; }
bool isKlippelParam(int32_t I) { return I == dp_Re2 || I == dp_Le2; }

// The legend beside a graph widens to show its names whole (up to half its pane) when it is drawn or its
// pane resized, until the user moves the pane's handle; it never narrows by itself. Names change without
// the list being refilled (a style's legend format), so its drawing is what tells.
class TLegendFitter : public QObject {
 public:
  // Being a child of the pane, the fitter lives as long as the pane does. The list paints on its
  // viewport, so the filter has to sit there and not on the list itself.
  TLegendFitter(QSplitter* Pane, TQGListbox* List) : QObject(Pane), FPane(Pane), FList(List) {
    Pane->installEventFilter(this);
    List->viewport()->installEventFilter(this);
    // QSplitter emits this for a dragged handle but not for setSizes, so fit does not switch
    // itself off.
    connect(Pane, &QSplitter::splitterMoved, this, [this] { FAuto = false; });
  }
  bool eventFilter(QObject*, QEvent* E) override {
    // After the event: the splitter places its widgets on its resize, the list draws on its paint.
    if ((E->type() == QEvent::Resize || E->type() == QEvent::Paint) && FAuto && !FScheduled) {
      // A resize is usually followed by several paints; the flag folds them into one fit. The
      // timer has the fitter as its context, so a pending call is dropped if the pane goes first.
      FScheduled = true;
      QTimer::singleShot(0, this, [this] {
        FScheduled = false;
        fit();
      });
    }
    return false;
  }

 private:
  void fit() {
    const QList<int> sizes = FPane->sizes();
    if (!FAuto || !FList || !FPane->isVisible() || sizes.size() != 2) return;
    const int total = sizes[0] + sizes[1];
    const int frame = FList->width() - FList->viewport()->width();
    const int wanted = std::min(FList->LinesWidth() + frame + 2, total / 2);
    if (sizes[1] < wanted) FPane->setSizes({total - wanted, wanted});
  }

  QSplitter* FPane;
  QPointer<TQGListbox> FList;
  bool FAuto = true;
  bool FScheduled = false;
};

// The entry id (vary-set bit) of a parameter; -1 for those never varied.
int32_t entryOfParam(int32_t Param) {
  // Searches the entry table backwards, from parameter to entry. The result is a bit number in
  // FVarySet, so callers must test for -1 before shifting by it.
  for (int32_t e = 0; e < DynDrvEntryCount; ++e)
    if (DynDrvEntryParam(e) == Param) return e;
  return -1;
}

// The derivation mode a derive check box stands for; 0 for other rows.
int32_t modeOfRow(int32_t Row) {
  switch (Row) {
    case ddr_Bl: return dm_FromBl;
    case ddr_Bl + 1: return dm_FromMms;
    case ddr_Bl + 2: return dm_FromCms;
    case ddr_Mass: return dm_AddedMass;
    default: return dm_None;
  }
}

// The inverse of modeOfRow. For dm_None it gives -1, which equals no grid row, so afterLoadGrid
// then leaves every derive box unticked.
int32_t rowOfMode(int32_t Mode) {
  switch (Mode) {
    case dm_FromBl: return ddr_Bl;
    case dm_FromMms: return ddr_Bl + 1;
    case dm_FromCms: return ddr_Bl + 2;
    case dm_AddedMass: return ddr_Mass;
    default: return -1;
  }
}

bool hasVaryBox(int32_t Row) {
  return Row >= DynDrvRowOfLink(dp_Re) && Row <= DynDrvRowOfLink(dp_Qes);
}
// Covers the rows of Bl, Mms and Cms. The Rms row after them has no box because Rms is always
// derived, and the added mass row is tested separately by the callers.
bool hasDeriveBox(int32_t Row) { return Row >= ddr_Bl && Row <= ddr_Bl + 2; }

// The drop-down of the model cell: the four model names; a choice ends the edit.
class TModelDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The activated signal comes from a user's choice only, so the setCurrentIndex call in
  // setEditorData does not commit anything. The cast is needed because this method is const while
  // the delegate's signals are not.
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* c = new QComboBox(Parent);
    c->setObjectName("Combo_VCModel");
    for (int32_t m = 0; m < VoiceCoilModelCount; ++m) c->addItem(QString::fromStdString(VoiceCoilModelName(m)));
    connect(c, &QComboBox::activated, this, [this, c] {
      auto* self = const_cast<TModelDelegate*>(this);
      emit self->commitData(c);
      emit self->closeEditor(c);
    });
    return c;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    auto* c = static_cast<QComboBox*>(Editor);
    c->setCurrentIndex(VoiceCoilModelFromName(Index.data(Qt::EditRole).toString().toStdString()));
  }
  // Writes the name as cell text, which raises itemChanged and so leads to modelChanged.
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    Model->setData(Index, static_cast<QComboBox*>(Editor)->currentText(), Qt::EditRole);
  }
};

// The grid, with the view's editing state readable.
class TDynDrvGrid final : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  // The state function is protected in QAbstractItemView, which is why the grid needs a class of
  // its own.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
};

// The cast holds because buildGrid creates FGrid as a TDynDrvGrid; it would be undefined for a
// plain QTableWidget.
bool editing(const QTableWidget* Grid) { return static_cast<const TDynDrvGrid*>(Grid)->IsEditing(); }

// The message is posted and not sent, so the main window reacts after the current edit is
// finished. Without a sink nothing happens.
void postChanged() {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink()) sink->PostMessage(CM_WekWindowChanged, 0, 0);
}

// Whether a window block of ours follows: an opening version word, an end
// position inside the stream and the same word at that end. Projects saved
// while this kind of window was a placeholder hold only the base block; an
// opening word whose block does not end where it says is damaged data.
bool ownBlockFollows(TQStreamer& S) {
  // Peeks only: the position is put back on each way out, including before the error is raised, so
  // readBlock starts at the opening word.
  TStream& st = S.Stream();
  const int64_t pos = st.GetPosition();
  int32_t version = 0;
  int64_t end = 0;
  // Versions 0..99 of our block; what follows a placeholder (the next entry's kind, the tile
  // columns, a reserved byte and the next number) never reads as one.
  if (st.Read(&version, 4) != 4 || version < 100 || version > 199) {
    st.SetPosition(pos);
    return false;
  }
  bool whole = false;
  if (st.Read(&end, 8) == 8) {
    // The stored end counts from the streamer's base position and is turned into an absolute one.
    // It must lie behind the 12 bytes of version and end, and leave 4 bytes for the trailer: with
    // the block at 1000 in a stream of 5000 bytes, 1012 to 4996 is accepted.
    const int64_t at = end + S.GetBasePosition();
    int32_t trailer = 0;
    if (end >= 0 && at >= pos + 12 && at <= st.GetSize() - 4) {
      st.SetPosition(at);
      whole = st.Read(&trailer, 4) == 4 && trailer == version;
    }
  }
  st.SetPosition(pos);
  if (!whole) RaiseStreamReadError();
  return true;
}

}  // namespace

// Maps a value's link number to its grid row: the electrical and resonance parameters in one run,
// the mechanical ones in another, the two added mass values by name. The sums need the dp_
// constants of each run to stay in the same order as the rows.
int32_t DynDrvRowOfLink(int32_t Link) {
  if (Link >= 0 && Link <= dp_Qes) return ddr_FirstParam + Link;
  if (Link >= dp_Bl && Link <= dp_Rms) return ddr_Bl + (Link - dp_Bl);
  if (Link == ddl_Mass) return ddr_Mass;
  if (Link == ddl_Fs2) return ddr_Fs2;
  return -1;
}

// Inverts DynDrvRowOfLink by trying each link, so the row layout is defined in one place. Rows
// without a value, such as the added mass header, give -1.
int32_t DynDrvLinkOfRow(int32_t Row) {
  for (int32_t l = 0; l < DynDrvLinkCount; ++l)
    if (DynDrvRowOfLink(l) == Row) return l;
  return -1;
}

// ---------------------------------------------------------------- construction

TForm_DynDrv::TForm_DynDrv(QWidget* MainWindow, int32_t CreateMode)
    : TForm_Wek_Base(MainWindow, CreateMode, wk_DynDrvParam) {
  AssignLinkIds();
  setObjectName("Form_DynDrv");
  // Must exist before fillGrid, since CanEditCell asks the thread whether it is running as soon as
  // the cell flags are set.
  FThread = std::make_unique<TDynDrvThread>(this);
  // fillGrid writes this record into the cells, so it has to be initialised first.
  InitDynDrvParams(FParams, false);
  FCopySettings = DynDrvCopySettings();
  buildControls();
  resize(772, 544);
  if (auto* main = dynamic_cast<TForm_WekMain*>(MainWindow); main && main->Actions) {
    for (TQGraph_Curves* g : {FGraph1, FGraph2})
      if (QMenu* m = main->Actions->PopMenu_Graph) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, m, [g, m](const QPoint& P) {
          // GetActiveGraph goes by the keyboard focus, so the clicked graph needs it before a menu
          // command asks which graph is meant.
          g->setFocus(Qt::PopupFocusReason);
          m->popup(g->mapToGlobal(P));
        });
      }
    FLegends1->SetPopupMenu(main->Actions->PopMenu_Curves);
    FLegends2->SetPopupMenu(main->Actions->PopMenu_Curves);
  }
  fillGrid();
  for (TQGraph_Curves* g : {FGraph1, FGraph2}) g->FillsPane = true;
  if (CreateMode == cm_Ready) {
    // A new window shows the upper graph alone, with the model of the empty
    // record, over the frequencies impedance curves are measured at.
    for (TQGraph_Curves* g : {FGraph1, FGraph2}) {
      g->SetXScaleType(st_LogPos);
      // The graphs fill their panes, which are far from the style's aspect ratio.
      g->SetSizingToWindow();
      g->ClearModified();
    }
    // In the other create modes the splitter and the model curve are left to AfterLoad, which
    // knows whether a stored block was read.
    SetSplitterPercent(100);
    CreateModelCurve();
    RefreshGraph1();
    FGraph2->Refresh(0);
  }
}

TForm_DynDrv::~TForm_DynDrv() {
  // Set before anything is taken down: from here on valueEdited and notifyMain do nothing, even if
  // a cell or editor still reports a change.
  FClosing = true;
  // The copy settings of the window closed last become the program-wide ones, which the next new
  // window starts with.
  DynDrvCopySettings() = FCopySettings;
  // Ends the worker; notices still queued find it ended and do nothing.
  FThread.reset();
  // Comes after the worker has ended, so the measured curve stays marked as long as the worker may
  // be using it.
  releaseMeasuredCurve();
  StopProcThread();
  // The graphs and list boxes are child widgets, deleted later by the base destructor; the link is
  // cut while both sides still exist.
  FGraph1->SetLegendListbox(nullptr);
  FGraph2->SetLegendListbox(nullptr);
}

void TForm_DynDrv::buildControls() {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  FSplitterMain = new QSplitter(Qt::Horizontal, this);
  FSplitterMain->setObjectName("Splitter_Main");

  FSplitterGraphs = new QSplitter(Qt::Vertical, FSplitterMain);
  FSplitterGraphs->setObjectName("Splitter_Graphs");
  FSplitterGraphs->setChildrenCollapsible(true);
  // Graph and List are references to the window's members, so each call fills in FGraph1 and
  // FLegends1 or their lower counterparts.
  auto makePane = [this](const char* GraphName, const char* ListName, TQGraph_Curves*& Graph, TQGListbox*& List) {
    auto* pane = new QSplitter(Qt::Horizontal, FSplitterGraphs);
    Graph = new TQGraph_Curves(pane);
    Graph->setObjectName(GraphName);
    Graph->SetGraphKind(0);
    Graph->SetProcessWindowActive(true);
    Graph->setMinimumSize(120, 80);
    List = new TQGListbox(Graph, pane);
    List->setObjectName(ListName);
    List->setMinimumWidth(60);
    pane->addWidget(Graph);
    pane->addWidget(List);
    pane->setStretchFactor(0, 1);
    pane->setStretchFactor(1, 0);
    pane->setSizes({380, 120});
    new TLegendFitter(pane, List);
    Graph->GetCurvesZL().SetTitleDefault(SDynDrvListTitle);
    Graph->OnSetCaption = [this](TQGraph_Base* G, const std::string& T) { HandleSetTitle(G, T); };
    Graph->OnGetCaption = [this](TQGraph_Base* G, std::string& T) { HandleGetTitle(G, T); };
    return pane;
  };
  FSplitterGraphs->addWidget(makePane("Graph1", "Legends1", FGraph1, FLegends1));
  FSplitterGraphs->addWidget(makePane("Graph2", "Legends2", FGraph2, FLegends2));
  // Only the upper graph collects its range changes. They gather in FRefreshFlags, which
  // RefreshGraph1 hands to the graph.
  FGraph1->OnRangeChanged = [this](TQGraph_Base*, int32_t Code) { ApplyRangeChangeCode(Code, FRefreshFlags); };

  auto* right = new QWidget(FSplitterMain);
  right->setObjectName("Panel_Right");
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(2, 2, 2, 2);
  rl->setSpacing(4);
  buildGrid();
  rl->addWidget(FGrid, 1);
  auto* ctrls = new QWidget(right);
  ctrls->setObjectName("Panel_Ctrls");
  auto* cl = new QHBoxLayout(ctrls);
  cl->setContentsMargins(0, 0, 0, 0);
  auto button = [ctrls, cl](const char* Name, const char* Text, const char* Hint) {
    auto* b = new QToolButton(ctrls);
    b->setObjectName(Name);
    b->setText(Text);
    if (Hint) b->setToolTip(Hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cl->addWidget(b);
    return b;
  };
  FButtonStart = button("Button_Start", "Start", "Start estimating or optimization (F9)");
  FButtonCopy = button("Button_Copy", "Copy", nullptr);
  FButtonStop = button("Button_Stop", "Stop", "Stop optimization (Ctrl+F9)");
  FButtonStart->setCheckable(true);
  FButtonStop->setCheckable(true);
  FButtonStop->setChecked(true);
  connect(FButtonStart, &QToolButton::clicked, this, [this] {
    // A checkable button toggles itself on a click. This puts the check back to the real run
    // state, so clicking Start during a run leaves it pressed.
    FButtonStart->setChecked(IsThreadRunning());
    StartFitting();
  });
  connect(FButtonStop, &QToolButton::clicked, this, [this] { StopFitting(); });
  buildCopyMenu();
  FButtonCopy->setMenu(FCopyMenu);
  FButtonCopy->setPopupMode(QToolButton::InstantPopup);
  rl->addWidget(ctrls);

  FSplitterMain->addWidget(FSplitterGraphs);
  FSplitterMain->addWidget(right);
  FSplitterMain->setStretchFactor(0, 1);
  FSplitterMain->setStretchFactor(1, 0);
  FSplitterMain->setSizes({500, 272});
  lay->addWidget(FSplitterMain, 1);

  auto* bar = new QStatusBar(this);
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(false);
  FStatusPane = new QLabel(bar);
  FStatusPane->setObjectName("StatusPane");
  bar->addWidget(FStatusPane, 1);
  lay->addWidget(bar);
  // The value editors report their errors in the status line.
  for (TYDNumEditLink* l : FLinks) l->Edit()->SetAA_ErrMsgPanel(FStatusPane);
}

void TForm_DynDrv::buildGrid() {
  FGrid = new TDynDrvGrid(ddr_RowCount, 3, this);
  FGrid->setObjectName("Grid");
  FGrid->setHorizontalHeaderLabels({"Parameter", "", "Value"});
  FGrid->verticalHeader()->hide();
  FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
  FGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  FGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  FGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  FGrid->setColumnWidth(1, 24);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  FGrid->setItemDelegateForRow(ddr_Model, new TModelDelegate(FGrid));
  // The filter lets eventFilter catch the Delete key before the table handles it.
  FGrid->installEventFilter(this);

  for (int32_t l = 0; l < DynDrvLinkCount; ++l) {
    auto* link = new TYDNumEditLink(FGrid);
    const int32_t unit = l < DynDrvParamCount ? DynDrvParamUnit(l) : (l == ddl_Mass ? ut_MechMass : ut_Frequency);
    const bool exponent = l == dp_ExpoRe || l == dp_ExpoLe;
    TYDNEdit* e = link->Edit();
    e->setObjectName(QString("NEd_%1").arg(l < DynDrvParamCount ? QString::fromStdString(DynDrvParamName(l))
                                                                 : QString(l == ddl_Mass ? "m" : "fs2")));
    e->Setup(3, unit, 0.0, 0.0, exponent ? 3.0 : 1e15);
    e->SetAA_BlankAsZero(true);
    e->SetAA_Spin(sed_log);
    // Logarithmic steps cannot start from zero, so the spin needs a smallest value. Inductances
    // and compliances are ordinarily below 0.001 in base units, an Le of 0.0004 for example, and
    // so get far lower ones.
    e->SetAA_SpinLogMin(l == dp_Le || l == dp_Le2 ? 1e-9 : l == dp_Cms ? 1e-12 : 0.001);
    e->setProperty("keloTag", l);
    // Reports each change of the text while the editor is open, hence Final = false. The committed
    // text arrives through itemChanged with Final = true.
    e->OnChange = [this, l](TYDCustomEdit*) { valueEdited(l, false); };
    FLinks[static_cast<size_t>(l)] = link;
    // The delegate serves the whole row, but only the value cell ever becomes editable, through
    // updateCellFlags.
    FGrid->setItemDelegateForRow(DynDrvRowOfLink(l), link);
  }
  // QTableWidget raises this for changes made by code too, including colours and flags. That is
  // why the filling methods hold FFilling.
  connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* I) { itemChanged(I); });
}

void TForm_DynDrv::buildCopyMenu() {
  FCopyMenu = new QMenu(this);
  FCopyMenu->setObjectName("PopupMenu_Copy");
  auto item = [this](const char* Name, const char* Text, bool Checkable) {
    QAction* a = FCopyMenu->addAction(Text);
    a->setObjectName(Name);
    a->setCheckable(Checkable);
    return a;
  };
  // The positions matter: applyMenuState ticks item 1 + Format, so items 1 to 3 must stay in the
  // order of the format values 0 to 2, with the two flags at 4 and 5.
  FCopyItems[0] = item("PMenu_Copy_Copy", "Copy to clipboard", false);
  FCopyMenu->addSeparator();
  FCopyItems[1] = item("PMenu_Copy_IdentValue", "Identifier=Value", true);
  FCopyItems[2] = item("PMenu_Copy_Value", "Values only", true);
  FCopyItems[3] = item("PMenu_Copy_Zeltor", "Zeltor", true);
  FCopyMenu->addSeparator();
  FCopyItems[4] = item("PMenu_Copy_AsFundamental", "As fundamental parameters", true);
  FCopyItems[5] = item("PMenu_Copy_AsQFactors", "As Q factors", true);
  FLayoutGroup = new QActionGroup(this);
  FLayoutGroup->setExclusive(true);
  for (int32_t i = 1; i <= 3; ++i) FLayoutGroup->addAction(FCopyItems[static_cast<size_t>(i)]);
  // The triggered signal comes from a user's choice and not from setChecked, so applyMenuState
  // does not end up in copyMenuChanged.
  for (QAction* a : FCopyItems) connect(a, &QAction::triggered, this, [this, a] { copyMenuChanged(a); });
  applyMenuState();
}

QAction* TForm_DynDrv::CopyMenuItem(int32_t Index) const {
  return Index >= 0 && Index < 6 ? FCopyItems[static_cast<size_t>(Index)] : nullptr;
}

// ---------------------------------------------------------------- grid contents

void TForm_DynDrv::fillGrid() {
  FFilling = true;
  // New cells start without the editable flag; updateCellFlags grants it later where CanEditCell
  // allows it.
  auto cell = [this](int32_t Row, int32_t Col) {
    auto* it = new QTableWidgetItem();
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    FGrid->setItem(Row, Col, it);
    return it;
  };
  // Each cell gets an item first, since the lines below use FGrid->item without a null check.
  for (int32_t r = 0; r < ddr_RowCount; ++r)
    for (int32_t c = 0; c < 3; ++c) cell(r, c);
  FGrid->item(ddr_Model, ddc_Name)->setText("VC model");
  FGrid->item(ddr_Model, ddc_Name)->setToolTip("Voice coil model");
  for (int32_t i = 0; i < DynDrvParamCount; ++i) {
    QTableWidgetItem* n = FGrid->item(DynDrvRowOfLink(i), ddc_Name);
    n->setText(QString::fromStdString(DynDrvParamName(i)));
    n->setToolTip(QString::fromStdString(DynDrvParamHint(i)));
  }
  // The header row has no value of its own, so its name cell covers all three columns.
  FGrid->setSpan(ddr_AddedMassHeader, 0, 1, 3);
  FGrid->item(ddr_AddedMassHeader, ddc_Name)->setText("Added mass method");
  FGrid->item(ddr_Mass, ddc_Name)->setText("m");
  FGrid->item(ddr_Mass, ddc_Name)->setToolTip("Added mass in kg");
  FGrid->item(ddr_Fs2, ddc_Name)->setText("fs2");
  FGrid->item(ddr_Fs2, ddc_Name)->setToolTip("New resonance with m attached in Hz");
  for (int32_t r = 0; r < ddr_RowCount; ++r)
    if (hasVaryBox(r) || hasDeriveBox(r) || r == ddr_Mass) FGrid->item(r, ddc_Check)->setCheckState(Qt::Unchecked);
  FFilling = false;
  WriteParamsToGrid();
  colourRows();
  updateCellFlags();
}

void TForm_DynDrv::colourRows() {
  // The old value is restored instead of false, so a caller that is itself filling the grid stays
  // protected. Setting a colour raises itemChanged like an edit.
  const bool saved = FFilling;
  FFilling = true;
  const int32_t model = FParams.VoiceCoilModel;
  for (int32_t r = 0; r < ddr_RowCount; ++r) {
    QTableWidgetItem* n = FGrid->item(r, ddc_Name);
    if (!n) continue;
    const int32_t link = DynDrvLinkOfRow(r);
    // Grey marks names whose value the current model does not use. With a model that has no
    // Klippel part, Re2 and Le2 turn grey but keep the background of the voice coil group.
    bool grey = r == ddr_AddedMassHeader;
    if (link >= 0 && link < DynDrvParamCount) {
      if (isZeltorParam(link) && !ModelUsesZeltor(model)) grey = true;
      if (isKlippelParam(link) && !ModelUsesKlippel(model)) grey = true;
    }
    n->setForeground(ToQColor(grey ? GreyColour : NameColour));
    TColor back = 0;
    bool hasBack = true;
    if (link == dp_Re || link == dp_Le || isZeltorParam(link) || isKlippelParam(link))
      back = VoiceCoilBack;
    else if (link == dp_fs || link == dp_Qms || link == dp_Qes)
      back = ResonanceBack;
    else if (link >= dp_Bl && link <= dp_Rms)
      back = MechanicalBack;
    else if (link == ddl_Mass || link == ddl_Fs2)
      back = AddedMassBack;
    else
      hasBack = false;
    n->setBackground(hasBack ? QBrush(ToQColor(back)) : QBrush());
  }
  FFilling = saved;
}

bool TForm_DynDrv::paramEditable(int32_t Index) const {
  const int32_t model = FParams.VoiceCoilModel;
  // The model tests must come before the range test below: the Zeltor and Klippel parameters also
  // lie at or under dp_Qes and would otherwise always be editable.
  if (isZeltorParam(Index)) return ModelUsesZeltor(model);
  if (isKlippelParam(Index)) return ModelUsesKlippel(model);
  if (Index <= dp_Qes) return true;
  // Of Bl, Mms and Cms only the one the derivation starts from can be typed; the others are
  // results. In added mass mode all three are locked, and m and fs2 open instead.
  if (Index == dp_Bl) return FDerivation.Mode == dm_FromBl;
  if (Index == dp_Mms) return FDerivation.Mode == dm_FromMms;
  if (Index == dp_Cms) return FDerivation.Mode == dm_FromCms;
  if (Index == ddl_Mass || Index == ddl_Fs2) return FDerivation.Mode == dm_AddedMass;
  return false;  // Rms is always derived
}

// The one gate for changes to the grid. During a run it refuses everything, so a typed value
// cannot get between the worker and the results it will write into the cells.
bool TForm_DynDrv::CanEditCell(int32_t Row, int32_t Col) const {
  if (FThread->IsRunning()) return false;
  if (Col == ddc_Value) {
    if (Row == ddr_Model) return true;
    const int32_t link = DynDrvLinkOfRow(Row);
    return link >= 0 && paramEditable(link);
  }
  if (Col == ddc_Check) return hasVaryBox(Row) || hasDeriveBox(Row) || Row == ddr_Mass;
  return false;
}

void TForm_DynDrv::updateCellFlags() {
  const bool saved = FFilling;
  FFilling = true;
  for (int32_t r = 0; r < ddr_RowCount; ++r) {
    if (QTableWidgetItem* v = FGrid->item(r, ddc_Value)) {
      Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (CanEditCell(r, ddc_Value)) f |= Qt::ItemIsEditable;
      v->setFlags(f);
      // Grey is left out during a run, when all cells are locked for a while. It keeps its meaning
      // of a value that is derived or not used by the model.
      const bool shown = r == ddr_Model || DynDrvLinkOfRow(r) >= 0;
      v->setForeground(shown && !CanEditCell(r, ddc_Value) && !FThread->IsRunning()
                           ? QBrush(ToQColor(GreyColour))
                           : QBrush());
    }
    if (QTableWidgetItem* c = FGrid->item(r, ddc_Check); c && (hasVaryBox(r) || hasDeriveBox(r) || r == ddr_Mass)) {
      // Without the enabled flag a check box still shows its state but cannot be clicked, which is
      // how a run locks it.
      Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
      if (CanEditCell(r, ddc_Check)) f |= Qt::ItemIsEnabled;
      c->setFlags(f);
    }
  }
  FFilling = saved;
}

// Does not set FFilling. Called outside a filling, it counts as a finished edit and goes through
// itemChanged to valueEdited; ClearCurrentValueCell depends on this.
void TForm_DynDrv::SetCellText(int32_t Row, const std::string& Text) {
  if (QTableWidgetItem* it = FGrid->item(Row, ddc_Value)) it->setText(QString::fromStdString(Text));
}

std::string TForm_DynDrv::CellText(int32_t Row) const {
  const QTableWidgetItem* it = FGrid->item(Row, ddc_Value);
  return it ? it->text().toStdString() : std::string();
}

// As with SetCellText, a caller that does not want checkBoxClicked to follow must hold FFilling.
void TForm_DynDrv::SetChecked(int32_t Row, bool Checked) {
  if (QTableWidgetItem* it = FGrid->item(Row, ddc_Check)) it->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

bool TForm_DynDrv::IsChecked(int32_t Row) const {
  const QTableWidgetItem* it = FGrid->item(Row, ddc_Check);
  return it && it->checkState() == Qt::Checked;
}

void TForm_DynDrv::SetModelName(const std::string& Name) {
  if (QTableWidgetItem* it = FGrid->item(ddr_Model, ddc_Value)) it->setText(QString::fromStdString(Name));
}

namespace {
// Ends an open cell editor, keeping what was typed.
void closeCellEditor(QTableWidget* Grid) {
  if (!editing(Grid)) return;
  const QModelIndex idx = Grid->currentIndex();
  QWidget* editor = Grid->indexWidget(idx);
  QAbstractItemDelegate* d = Grid->itemDelegateForIndex(idx);
  if (!editor || !d) return;
  // The commit has to come before the close, or the typed text is lost. It raises itemChanged, so
  // the value reaches FParams unless FFilling is set or the cell is locked.
  emit d->commitData(editor);
  emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
}
}  // namespace

void TForm_DynDrv::rewriteCell(int32_t Link) {
  const bool saved = FFilling;
  FFilling = true;
  // Links below DynDrvParamCount are fields of FParams; the two above them live in FDerivation.
  const double v = Link < DynDrvParamCount ? DynDrvParamValue(FParams, Link)
                   : Link == ddl_Mass      ? FDerivation.AddedMass
                                           : FDerivation.Fs2;
  FLinks[static_cast<size_t>(Link)]->SetCellValue(ddc_Value, DynDrvRowOfLink(Link), v);
  // Unit-less editors show a blank for zero; every cell says "0".
  if (CellText(DynDrvRowOfLink(Link)).empty()) SetCellText(DynDrvRowOfLink(Link), "0");
  FFilling = saved;
}

void TForm_DynDrv::WriteParamsToGrid() {
  // Runs before FFilling is raised, so text still being typed is taken as an edit first and the
  // cells are rewritten afterwards.
  closeCellEditor(FGrid);
  const bool saved = FFilling;
  FFilling = true;
  SetModelName(VoiceCoilModelName(FParams.VoiceCoilModel));
  for (int32_t l = 0; l < DynDrvLinkCount; ++l) rewriteCell(l);
  FFilling = saved;
}

// Parses the text of the link's editor and not that of the cell. Whoever changes a cell directly
// must copy its text to the editor first, as valueEdited and afterLoadGrid do.
bool TForm_DynDrv::readLink(int32_t Link, bool Silent, double& Value) {
  TYDNEdit* e = FLinks[static_cast<size_t>(Link)]->Edit();
  if (!Silent) {
    if (e->TryGetValue(Value, false)) return true;
    // Takes the user to the first cell that could not be read; the editor's message is in the
    // status line by then.
    FGrid->setCurrentCell(DynDrvRowOfLink(Link), ddc_Value);
    return false;
  }
  // Quiet and without the status line: a silent read leaves no message.
  e->SetAA_ErrMsgPanel(nullptr);
  const bool ok = e->TryGetValue(Value, true);
  // The panel must be put back on success and failure alike, or later typing errors would no
  // longer be reported.
  e->SetAA_ErrMsgPanel(FStatusPane);
  return ok;
}

bool TForm_DynDrv::ReadParam(int32_t Index, bool Silent) {
  if (Index < 0 || Index >= DynDrvParamCount) return false;
  // A parameter the model does not use counts as read, and its field keeps the old value.
  // Unreadable text in a grey cell therefore does not prevent a start.
  if (isZeltorParam(Index) && !ModelUsesZeltor(FParams.VoiceCoilModel)) return true;
  if (isKlippelParam(Index) && !ModelUsesKlippel(FParams.VoiceCoilModel)) return true;
  return readLink(Index, Silent, *DynDrvParamField(FParams, Index));
}

bool TForm_DynDrv::ReadAddedMass(int32_t Which, bool Silent) {
  return readLink(Which == 0 ? ddl_Mass : ddl_Fs2, Silent, Which == 0 ? FDerivation.AddedMass : FDerivation.Fs2);
}

bool TForm_DynDrv::ReadAllParams(bool Silent) {
  closeCellEditor(FGrid);
  // The model comes first because ReadParam decides by it which parameters to skip.
  FParams.VoiceCoilModel = VoiceCoilModelFromName(CellText(ddr_Model));
  for (int32_t i = 0; i < DynDrvParamCount; ++i)
    if (!ReadParam(i, Silent)) return false;
  // Reading stops at the first failure, but values read before it are already in FParams. False
  // therefore means partly updated and not unchanged.
  return ReadAddedMass(0, Silent) && ReadAddedMass(1, Silent);
}

// ---------------------------------------------------------------- grid events

void TForm_DynDrv::itemChanged(QTableWidgetItem* Item) {
  // The central guard: changes the window makes itself while filling end here and are not taken
  // for edits.
  if (FFilling || !Item) return;
  const int32_t row = Item->row(), col = Item->column();
  if (col == ddc_Check) {
    checkBoxClicked(row, Item->checkState() == Qt::Checked);
  } else if (col == ddc_Value) {
    if (row == ddr_Model) {
      modelChanged(Item->text().toStdString());
    } else if (const int32_t link = DynDrvLinkOfRow(row); link >= 0) {
      valueEdited(link, true);
    }
  }
}

void TForm_DynDrv::valueEdited(int32_t Link, bool Final) {
  if (FFilling || FClosing) return;
  const int32_t row = DynDrvRowOfLink(Link);
  // Refuses locked cells again here, because text can also be set by code, without the table's own
  // check of the flags.
  if (!CanEditCell(row, ddc_Value)) return;
  // While typing only the edit knows the text: nothing to do unless it is open here.
  if (!Final && !(editing(FGrid) && FGrid->currentRow() == row)) return;
  ClearStatus();
  TYDNumEditLink* link = FLinks[static_cast<size_t>(Link)];
  if (Final) {
    // The cell's text is what the editor left; the link parses it.
    FFilling = true;
    link->Edit()->SetEditText(CellText(row));
    FFilling = false;
  }
  // While typing the read is silent, since a half-typed number is no error yet. Only the finished
  // text may put a message in the status line.
  const bool ok = Link < DynDrvParamCount ? ReadParam(Link, !Final) : ReadAddedMass(Link == ddl_Mass ? 0 : 1, !Final);
  if (!ok) return;
  if (Final) {
    FFilling = true;
    // Writes the parsed value back, so the finished cell shows it in the editor's own format
    // instead of as it was typed.
    link->WriteEditorToCell(ddc_Value, row);
    if (CellText(row).empty()) SetCellText(row, "0");
    FFilling = false;
  }
  // The edited parameter is left out, so its cell is not rewritten under the user's hands. Typing
  // Mms renews Cms, Bl and Rms; typing m or fs2 renews all four, as neither is among them.
  deriveAndRewrite(Link < DynDrvParamCount ? Link : -1);
  UpdateModelCurve();
  notifyMain();
}

// Any change may move the derived values: a new fs or Qes counts as much as a new mass. Without a
// derivation mode the cells are still rewritten, from whatever ApplyMechanicalDerivation leaves in
// FParams.
void TForm_DynDrv::deriveAndRewrite(int32_t Except) {
  ApplyMechanicalDerivation(FDerivation, FParams);
  for (int32_t l : {dp_Mms, dp_Cms, dp_Bl, dp_Rms})
    if (l != Except) rewriteCell(l);
}

void TForm_DynDrv::modelChanged(const std::string& Name) {
  const int32_t model = VoiceCoilModelFromName(Name);
  {
    // Replaces the cell's text with the name of the recognised model. Without FFilling this would
    // come straight back into modelChanged.
    const bool saved = FFilling;
    FFilling = true;
    SetModelName(VoiceCoilModelName(model));
    FFilling = saved;
  }
  if (model != FParams.VoiceCoilModel) {
    // Must be set before the reads below, because ReadParam skips parameters that the model in
    // FParams does not use.
    FParams.VoiceCoilModel = model;
    // The values the new model uses come from their cells; errors leave them.
    if (ModelUsesZeltor(model))
      for (int32_t i : {dp_fre, dp_ExpoRe, dp_ExpoLe}) ReadParam(i, true);
    if (ModelUsesKlippel(model))
      for (int32_t i : {dp_Re2, dp_Le2}) ReadParam(i, true);
    UpdateModelCurve();
  }
  // Done even if the model is the same, so the colours and flags always agree with the name shown.
  colourRows();
  updateCellFlags();
  notifyMain();
}

void TForm_DynDrv::checkBoxClicked(int32_t Row, bool Checked) {
  if (FThread->IsRunning()) return;
  if (hasVaryBox(Row)) {
    const int32_t e = entryOfParam(DynDrvLinkOfRow(Row));
    if (e >= 0) {
      // Entry 3 stands for bit 8: ticking it turns a set of 0x11 into 0x19, and unticking it gives
      // 0x11 again. The set only matters at the next start, so no curve is redrawn.
      const uint16_t bit = static_cast<uint16_t>(1u << e);
      FVarySet = Checked ? (FVarySet | bit) : (FVarySet & ~bit);
    }
    notifyMain();
    return;
  }
  const int32_t mode = modeOfRow(Row);
  if (mode == dm_None) return;
  if (Checked) {
    FDerivation.Mode = mode;
    // The four derive boxes work like radio buttons, except that all may be off. FFilling keeps
    // the unticking of the others from arriving as clicks of their own.
    FFilling = true;
    for (int32_t r : {static_cast<int32_t>(ddr_Bl), ddr_Bl + 1, ddr_Bl + 2, static_cast<int32_t>(ddr_Mass)})
      if (r != Row) SetChecked(r, false);
    FFilling = false;
    if (mode == dm_AddedMass) {
      // The mass and fs2 may have been locked until now, so they are read from their editors
      // before the derivation uses them.
      ReadAddedMass(0, true);
      ReadAddedMass(1, true);
      deriveAndRewrite(-1);
    } else {
      // The chosen value stays as entered; the others follow from it.
      ReadParam(DynDrvLinkOfRow(Row), true);
      deriveAndRewrite(DynDrvLinkOfRow(Row));
    }
  } else if (FDerivation.Mode == mode) {
    // Reached only when the box of the active mode is unticked. The cells of Bl, Mms and Cms then
    // become locked through updateCellFlags.
    FDerivation.Mode = dm_None;
    deriveAndRewrite(-1);
  }
  UpdateModelCurve();
  updateCellFlags();
  notifyMain();
}

bool TForm_DynDrv::ClearCurrentValueCell() {
  // With an editor open, Delete belongs to the text in it.
  if (editing(FGrid)) return false;
  const int32_t row = FGrid->currentRow();
  const int32_t link = DynDrvLinkOfRow(row);
  if (link < 0 || !CanEditCell(row, ddc_Value)) return false;
  // The empty text runs through itemChanged as a finished edit. The editors take a blank as zero,
  // so the cell ends up showing 0 and the model curve follows.
  SetCellText(row, "");
  notifyMain();
  return true;
}

bool TForm_DynDrv::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == FGrid && E->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(E);
    // Returning true swallows the key only if a cell was really cleared; otherwise the table gets
    // it as usual.
    if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier && ClearCurrentValueCell()) return true;
  }
  return TForm_Wek_Base::eventFilter(Watched, E);
}

void TForm_DynDrv::notifyMain() {
  if (!FClosing) postChanged();
}

// ---------------------------------------------------------------- model curve

void TForm_DynDrv::CreateModelCurve() {
  TCurveDataGraph* c = FGraph1->NewCurveZL(ModelCurvePoints, true, SModelCurveName, false);
  if (!c) return;
  // The tag stays with the curve, so readBlock can find the model curve by it when the stored
  // stamp does not lead to one.
  c->ProcSlot = ModelCurveTag;
  c->Status = cst_System;
  c->Info = FGraph1->GetCurvesZL().GetTitle();
  c->History = SModelCurveName;
  c->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_Impedance10, 1.0}, ut_Frequency, ut_Resistance);
  // Set before the update, which works on FModelCurve and returns at once while it is null.
  FModelCurve = c;
  UpdateModelCurve();
  FLegends1->Refill();
}

// The first visible, valid curve other than the model wins, with the left axis searched before the
// right. The order in the legend thus decides which curve is fitted.
TCurveDataGraph* TForm_DynDrv::shownMeasuredCurve() const {
  for (TCurveDataListGraph* list : {&FGraph1->GetCurvesZL(), &FGraph1->GetCurvesZR()})
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TCurveDataGraph* c = list->GetCurve(i);
      if (c && c != FModelCurve && !c->IsHidden() && c->IsValid()) return c;
    }
  return nullptr;
}

bool TForm_DynDrv::FindMeasuredCurve() {
  FMeasuredCurve = shownMeasuredCurve();
  if (!FMeasuredCurve) return false;
  // Brings the model to the same kind of level as the measured curve, so both are shown on an
  // equal footing.
  if (FModelCurve && FMeasuredCurve->IsPowerLevel() != FModelCurve->IsPowerLevel())
    FModelCurve->SetLevelType(FMeasuredCurve->IsPowerLevel() ? dbl_Impedance10 : dbl_Impedance20);
  return true;
}

// Refills the existing curve instead of making a new one, so its id and the pointer in FModelCurve
// stay valid.
void TForm_DynDrv::UpdateModelCurve() {
  if (!FModelCurve) return;
  TCurveDataGraph* c = FModelCurve;
  c->Init(-1, -1);
  // The points follow the visible axis, so the curve always fills the graph. An axis from 0 to
  // 20000 Hz gets points from 20 Hz to 20 kHz.
  TRange r = FGraph1->GetXRange();
  // The points are spread logarithmically: a linear axis from 0 gets three decades.
  if (r.Min <= 0.0) r.Min = 1e-3 * r.Max;
  for (int32_t i = 0; i < ModelCurvePoints; ++i) {
    const double f = ScaleSampleValueInRange(st_LogPos, i, ModelCurvePoints, 1.0, 0.0, r);
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // frequencies.
    if (!(f > 0.0) || !std::isfinite(f)) continue;
    const TComplex z = DriverImpedance(FParams, TwoPi * f);
    // A value the model cannot give (Re = 0 with an inductance) is left out.
    if (!std::isfinite(z.Re) || !std::isfinite(z.Im)) continue;
    c->AddPoint(f, z.Re, z.Im);
  }
  c->UpdateXRange();
  RefreshGraph1();
}

void TForm_DynDrv::RefreshGraph1() {
  // The measured curves set the ranges: the model of an estimate, or of a value
  // being typed, may run decades above them and would flatten them to a line.
  if (!shownMeasuredCurve() || !FModelCurve || FModelCurve->IsHidden()) {
    FGraph1->Refresh(FRefreshFlags);
    return;
  }
  FModelCurve->Pen.Hidden = true;
  FGraph1->CheckXRange(FRefreshFlags);
  // The model was visible on entry, as the test above made sure, so false is the right state to go
  // back to. It has to be back before the refresh, or the model would not be drawn.
  FModelCurve->Pen.Hidden = false;
  FGraph1->Refresh(0);
}

// ---------------------------------------------------------------- start and stop

void TForm_DynDrv::showRunState(bool Running) {
  FButtonStart->setChecked(Running);
  FButtonStop->setChecked(!Running);
  // The cell flags follow FThread->IsRunning and not the Running argument, so this must be called
  // again once the thread has really started or ended.
  updateCellFlags();
  FGrid->viewport()->update();
}

void TForm_DynDrv::releaseMeasuredCurve() {
  if (FMeasuredMarked && FMeasuredCurve) {
    // Found again by its stamp: the pointer is only trusted while the graph holds it.
    if (TCurveDataGraph* c = FGraph1->FindCurve(FMeasuredCurve->Id); c == FMeasuredCurve) c->EndProcess();
  }
  // Makes a second call harmless: each BeginProcess is matched by at most one EndProcess.
  FMeasuredMarked = false;
}

void TForm_DynDrv::StartFitting() {
  if (FThread->IsRunning()) return;
  ClearStatus();
  releaseMeasuredCurve();
  FMeasuredCurve = nullptr;
  // The values are read loudly, so the first bad cell is selected and reported. On failure the
  // buttons go back to stopped and nothing has been marked yet.
  if (!ReadAllParams(false) || !FindMeasuredCurve()) {
    showRunState(false);
    return;
  }
  // From here on each way out has to reach releaseMeasuredCurve, which is why the error path below
  // calls FittingStopped too.
  FMeasuredCurve->BeginProcess();
  FMeasuredMarked = true;
  showRunState(true);
  notifyMain();
  try {
    FThread->SetJob(FMeasuredCurve, FParams, FVarySet);
    // Runs here and not in the worker, so the start values appear in the grid and the graph before
    // the fit begins.
    FThread->EstimateStartValues();
    ApplyThreadResult();
    // With nothing ticked the estimate is the whole result. No worker will report an end, so
    // FittingStopped is called directly.
    if (FVarySet != 0) {
      FThread->Start();
      // Repeated because the first call came before the thread was running and could not lock the
      // cells yet.
      showRunState(true);
    } else {
      FittingStopped();
    }
  } catch (const std::exception& E) {
    FThread->Stop();
    FittingStopped();
    // Written last, since FittingStopped may set a status text of its own.
    SetStatusText(std::string("Error: ") + E.what(), false);
  }
}

void TForm_DynDrv::StopFitting() {
  // Only ends the thread's work and sets the buttons. Unlocking the cells and releasing the
  // measured curve is left to FittingStopped.
  FThread->Stop();
  FButtonStop->setChecked(true);
  FButtonStart->setChecked(false);
}

void TForm_DynDrv::ApplyThreadResult() {
  if (!FThread->HasNoError()) {
    SetStatusText("Error: " + FThread->ErrorText(), false);
    return;
  }
  if (!FMeasuredCurve) return;
  FParams = FThread->Params();
  // The result brings new values for fs and the Q factors, so Bl, Mms, Cms and Rms have to be
  // derived again before the cells are written.
  ApplyMechanicalDerivation(FDerivation, FParams);
  WriteParamsToGrid();
  UpdateModelCurve();
}

void TForm_DynDrv::FittingStopped() {
  // A run that was stopped without an error and without converging leaves the status line as it
  // is. The fit error is a fraction, shown times 100: 0.02 appears as 2 %.
  if (!FThread->HasNoError())
    SetStatusText("Error: " + FThread->ErrorText(), false);
  else if (FThread->Converged())
    SetStatusText(SDynDrvFitDone + FormatPlainValue(100.0 * FThread->FitError(), 3) + " %" +
                      (FThread->ResonanceAtLowerBandEnd() ? SDynDrvResonanceAtLowestFrequency : ""),
                  false);
  releaseMeasuredCurve();
  FLegends1->viewport()->update();
  FLegends2->viewport()->update();
  showRunState(false);
  notifyMain();
  // A close that waited for the run goes on now.
  if (ClosePending()) TForm_Wek_Base::ThreadTerminated(*FThread);
}

// The null test matters once the destructor has reset FThread and base class code may still ask.
bool TForm_DynDrv::IsThreadRunning() { return FThread && FThread->IsRunning(); }

void TForm_DynDrv::TerminateThread() {
  if (IsThreadRunning()) StopFitting();
}

// ---------------------------------------------------------------- copy

void TForm_DynDrv::applyMenuState() {
  // A format outside 0 to 2 is treated as 0, which also keeps the index within the menu's items.
  const int32_t f = FCopySettings.Format >= 0 && FCopySettings.Format <= 2 ? FCopySettings.Format : 0;
  FCopyItems[static_cast<size_t>(1 + f)]->setChecked(true);
  FCopyItems[4]->setChecked(FCopySettings.Flags & dcf_AsFundamental);
  FCopyItems[5]->setChecked(FCopySettings.Flags & dcf_AsQFactors);
}

void TForm_DynDrv::storeMenuState() {
  // The three layouts exclude each other, so if neither the second nor the third is ticked it must
  // be the first.
  FCopySettings.Format = FCopyItems[2]->isChecked() ? dcf_ValuesOnly : FCopyItems[3]->isChecked() ? dcf_Zeltor
                                                                                                : dcf_IdentValue;
  FCopySettings.Flags = static_cast<uint8_t>((FCopyItems[4]->isChecked() ? dcf_AsFundamental : 0) |
                                             (FCopyItems[5]->isChecked() ? dcf_AsQFactors : 0));
}

void TForm_DynDrv::copyMenuChanged(QAction* Item) {
  if (Item == FCopyItems[0]) CopyParams();
  storeMenuState();
  notifyMain();
}

void TForm_DynDrv::CopyParams() {
  storeMenuState();
  CopyDynDrvParamsAndText(FParams, FCopySettings);
}

// ---------------------------------------------------------------- framework

TQGraph_Base* TForm_DynDrv::GetActiveGraph() {
  QWidget* f = QApplication::focusWidget();
  if (f && (f == FGraph2 || FGraph2->isAncestorOf(f))) return FGraph2;
  return FGraph1;
}

TQGraph_Base* TForm_DynDrv::GetGraphControl() { return FGraph1; }
TQGraph_Base* TForm_DynDrv::GetMainGraph() { return FGraph1; }
bool TForm_DynDrv::IsMainGraph(TQGraph_Base* Graph) { return Graph && (Graph == FGraph1 || Graph == FGraph2); }
bool TForm_DynDrv::IsShownGraphControl(QWidget* Control) { return Control && (Control == FGraph1 || Control == FGraph2); }
// Zero is refused first, so it cannot match a graph whose stamp is still zero.
bool TForm_DynDrv::ShowsGraphId(uint64_t Id) { return Id != 0 && (FGraph1->Stamp == Id || FGraph2->Stamp == Id); }
void TForm_DynDrv::CollectGraphControls(std::vector<TQGraph_Base*>& List) { List.push_back(FGraph1); }

TQGraph_Base* TForm_DynDrv::GraphAtPoint(TPoint ScreenPoint) {
  const QPoint p(ScreenPoint.X, ScreenPoint.Y);
  if (!rect().contains(mapFromGlobal(p))) return nullptr;
  // A hidden graph still has a rectangle, so visibility is tested along with the position.
  for (TQGraph_Curves* g : {FGraph1, FGraph2})
    if (g->isVisible() && g->rect().contains(g->mapFromGlobal(p))) return g;
  return nullptr;
}

void TForm_DynDrv::ShowProperties(TPoint ScreenPoint) { FGraph1->ShowPropertiesDialog(ScreenPoint.X, ScreenPoint.Y); }

void TForm_DynDrv::ClearStatus() { SetStatusText("", false); }

void TForm_DynDrv::SetStatusText(const std::string& Text, bool RefreshNow) {
  FStatusPane->setText(QString::fromStdString(Text));
  if (RefreshNow) FStatusPane->repaint();
}

std::string TForm_DynDrv::StatusText() const { return FStatusPane->text().toStdString(); }

// With a cell editor open this returns false and leaves the action alone, so copying can act on
// the text being edited. On the grid itself only Copy is enabled, as the parameters cannot be cut.
bool TForm_DynDrv::UpdateCopyAction(bool Cut, QAction* Action) {
  if (!FGrid->hasFocus() || editing(FGrid)) return false;
  Action->setEnabled(!Cut);
  return true;
}

bool TForm_DynDrv::ExecuteCopyAction(bool Cut) {
  if (!FGrid->hasFocus() || editing(FGrid)) return false;
  // Copy opens the layout menu under the button instead of copying at once. Cut does nothing here,
  // but is still reported as handled.
  if (!Cut) FCopyMenu->popup(FButtonCopy->mapToGlobal(QPoint(0, FButtonCopy->height())));
  return true;
}

bool TForm_DynDrv::UpdateDeleteAction(QAction* Action) {
  if (!FGrid->hasFocus() || editing(FGrid)) return false;
  Action->setEnabled(true);
  return true;
}

bool TForm_DynDrv::ExecuteDeleteAction() {
  if (!FGrid->hasFocus() || editing(FGrid)) return false;
  ClearCurrentValueCell();
  // True even if the current cell was locked and nothing was cleared, so the command goes no
  // further than the grid.
  return true;
}

bool TForm_DynDrv::UpdateAction(QAction* Action) {
  if (Action->objectName() != "Action_Proc_Repeat") return false;
  Action->setEnabled(!IsThreadRunning());
  return true;
}

bool TForm_DynDrv::ExecuteAction(QAction* Action) {
  if (Action->objectName() != "Action_Proc_Repeat") return false;
  // Needs no test for a running fit, since StartFitting returns at once in that case.
  StartFitting();
  return true;
}

int32_t TForm_DynDrv::SplitterPercent() const {
  const QList<int> s = FSplitterGraphs->sizes();
  const int total = s.size() == 2 ? s[0] + s[1] : 0;
  // Before the first layout the splitter has no sizes. The stored share is then reported, so
  // saving a window that was never shown does not lose it.
  if (total <= 0) return FStoredSplitter >= 0 ? FStoredSplitter : 100;
  return static_cast<int32_t>(std::lround(100.0 * s[0] / total));
}

void TForm_DynDrv::SetSplitterPercent(int32_t Percent) {
  Percent = std::clamp(Percent, 0, 100);
  FStoredSplitter = Percent;
  const int total = 1000;
  // QSplitter scales the sizes to the room it has, so only their ratio counts: 75 percent gives
  // 750 and 250. The second is the remainder, so the sum is always 1000.
  FSplitterGraphs->setSizes({total * Percent / 100, total - total * Percent / 100});
}

void TForm_DynDrv::showEvent(QShowEvent* E) {
  TForm_Wek_Base::showEvent(E);
  // Only the first show applies the stored share; later ones would undo a handle the user has
  // moved.
  if (FShown) return;
  FShown = true;
  // Sizes set before the first layout are taken as proportions.
  if (FStoredSplitter >= 0) SetSplitterPercent(FStoredSplitter);
  FGraph1->setFocus(Qt::OtherFocusReason);
}

void TForm_DynDrv::AfterCreate() {
  TForm_Wek_Base::AfterCreate();
  ClearStatus();
}

void TForm_DynDrv::ClearModified() {
  TForm_Wek_Base::ClearModified();
  FGraph1->ClearModified();
  FGraph2->ClearModified();
  // The value editors keep modified flags of their own, which the base class does not reach.
  for (TYDNumEditLink* l : FLinks) l->Edit()->SetModified(false);
}

// ---------------------------------------------------------------- stored block

void TForm_DynDrv::SaveToStream(TQStreamer& S) {
  TForm_Wek_Base::SaveToStream(S);
  writeBlock(S);
}

void TForm_DynDrv::writeBlock(TQStreamer& S) {
  // What is being typed has to be in its cell first, because the block is written from the cells.
  closeCellEditor(FGrid);
  S.WriteBlockBegin(DynDrvWindowBlockVersion);
  auto cells = [&](std::initializer_list<int32_t> Links) {
    // The texts are stored as shown and not as numbers from FParams, so loading has to parse them
    // again.
    for (int32_t l : Links) S.WriteString(CellText(DynDrvRowOfLink(l)));
  };
  cells({ddl_Mass, dp_Re, dp_fs, ddl_Fs2});
  cells({dp_Qms, dp_Qes, dp_Le, dp_ExpoLe, dp_ExpoRe, dp_fre});
  cells({dp_Mms, dp_Cms, dp_Rms, dp_Bl});
  cells({dp_Re2, dp_Le2});
  S.WriteString(CellText(ddr_Model));
  S.WriteStamp(static_cast<uint64_t>(FModelCurve ? FModelCurve->Id : 0));
  FGraph1->SaveToStream(S);
  FGraph2->SaveToStream(S);
  S.WriteInteger(SplitterPercent());
  // An inner block with its own count: a reader that knows another number of entries can pass over
  // it and still find what follows.
  S.WriteBlockBegin(1);
  S.WriteInteger(DynDrvEntryCount);
  for (int32_t i = 0; i < DynDrvEntryCount; ++i) S.WriteBoolean((FVarySet >> i) & 1);
  S.WriteBlockEnd();
  S.WriteInteger(FDerivation.Mode);
  // Stands apart from the other values because it came with version 9. New fields belong at the
  // end, each with a version test in readBlock.
  S.WriteString(CellText(DynDrvRowOfLink(dp_Rg)));
  S.WriteBlockEnd();
}

bool TForm_DynDrv::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  // A window saved as a placeholder of this kind has no block of its own: it
  // opens as a new window.
  if (ownBlockFollows(S)) readBlock(S, ApplyIds);
  return minimized;
}

void TForm_DynDrv::readBlock(TQStreamer& S, bool ApplyIds) {
  // v decides which fields follow. All of them must be read or skipped in the order of writeBlock,
  // since one wrong step would shift everything after it.
  const int32_t v = S.ReadBlockBegin(DynDrvWindowBlockVersion);
  std::array<std::string, DynDrvLinkCount> texts;
  std::array<bool, DynDrvLinkCount> have{};
  std::string model;
  auto read = [&](const int32_t* Links, size_t N, int32_t From) {
    for (size_t i = 0; i < N; ++i) {
      std::string t;
      S.ReadString(t, From, 0, 1000);
      // Only texts the stored version really has are marked. Cells without one keep what they show
      // now.
      if (v >= From) {
        texts[static_cast<size_t>(Links[i])] = t;
        have[static_cast<size_t>(Links[i])] = true;
      }
    }
  };
  read(StoredFirst, 4, 0);
  TDynDrvParams oldParams{};
  const bool oldLayout = v <= 1;
  if (oldLayout) {
    S.ReadBlockBegin(1);
    ReadDynDrvParams(S, oldParams);
    // The old layout holds a second record that is not used. It is read only to move the stream
    // past it.
    TDynDrvParams scratch{};
    ReadDynDrvParams(S, scratch);
    S.ReadBlockEnd();
  } else {
    read(StoredV2, 6, 2);
    read(StoredV3, 4, 3);
    read(StoredV4, 2, 4);
    S.ReadString(model, 4, 0, 1000);
  }
  uint64_t stamp = 0;
  S.ReadStamp(stamp);
  if (v <= 4) S.SkipReserved(8);
  // Loading replaces the graph's curves, so the old pointer must not be used any more; it is
  // looked up again at the end.
  FModelCurve = nullptr;
  FGraph1->LoadFromStream(S, ApplyIds);
  FGraph2->LoadFromStream(S, ApplyIds);
  int32_t splitter = 100;
  S.ReadInteger(splitter, 6);
  uint16_t vary = 0;
  if (v >= 7) {
    S.ReadBlockBegin(1);
    int32_t count = 0;
    S.ReadInteger(count);
    // Another count is skipped with the rest of the block.
    if (count == DynDrvEntryCount)
      for (int32_t i = 0; i < count; ++i) {
        bool b = false;
        S.ReadBoolean(b);
        if (b) vary |= static_cast<uint16_t>(1u << i);
      }
    S.ReadBlockEnd();
  }
  int32_t mode = dm_None;
  S.ReadInteger(mode, 8);
  std::string rg;
  S.ReadString(rg, 9, 0, 1000);
  if (v >= 9) {
    texts[dp_Rg] = rg;
    have[dp_Rg] = true;
  }
  S.ReadBlockEnd();

  // Only now, with the whole block read, the window takes it over.
  FVarySet = vary;
  // An unknown mode becomes dm_None. The mass and fs2 start at zero and get their values when
  // afterLoadGrid reads the cells.
  FDerivation = TDynDrvDerivation{mode >= dm_None && mode <= dm_AddedMass ? mode : dm_None, 0.0, 0.0};
  if (v >= 6) FStoredSplitter = std::clamp(splitter, 0, 100);
  FFilling = true;
  if (oldLayout) {
    // The old record fills all the cells first; the four texts stored beside it then replace those
    // of m, Re, fs and fs2.
    FParams = oldParams;
    WriteParamsToGrid();
    for (int32_t l : StoredFirst)
      if (have[static_cast<size_t>(l)]) SetCellText(DynDrvRowOfLink(l), texts[static_cast<size_t>(l)]);
  } else {
    for (int32_t l = 0; l < DynDrvLinkCount; ++l)
      if (have[static_cast<size_t>(l)]) SetCellText(DynDrvRowOfLink(l), texts[static_cast<size_t>(l)]);
    if (v >= 4) SetModelName(model);
  }
  FFilling = false;
  // The stamp is of use only if the stored ids were applied. For a copied window, or if no curve
  // has the stamp, the tag finds the model curve.
  if (ApplyIds && stamp != 0) FModelCurve = FGraph1->FindCurve(static_cast<int64_t>(stamp));
  if (!FModelCurve) FModelCurve = FGraph1->FindCurveByTag(0, ModelCurveTag);
  if (FModelCurve && v <= 9)
    FModelCurve->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_Impedance10, 1.0}, ut_Frequency, ut_Resistance);
  // Tells AfterLoad that a block of this window was read and the view should be restored instead
  // of set up anew.
  FLoaded = true;
}

void TForm_DynDrv::afterLoadGrid() {
  FGraph1->SetProcessWindowActive(true);
  FGraph2->SetProcessWindowActive(true);
  // ReadAllParams parses the editors and not the cells, so the loaded texts are handed to them
  // first.
  FFilling = true;
  for (int32_t l = 0; l < DynDrvLinkCount; ++l)
    FLinks[static_cast<size_t>(l)]->Edit()->SetEditText(CellText(DynDrvRowOfLink(l)));
  FFilling = false;
  // Silent, so a stored text that cannot be read neither moves the selection nor shows an error
  // while the window opens.
  ReadAllParams(true);
  FFilling = true;
  for (int32_t r = 0; r < ddr_RowCount; ++r) {
    if (hasVaryBox(r)) {
      const int32_t e = entryOfParam(DynDrvLinkOfRow(r));
      SetChecked(r, e >= 0 && ((FVarySet >> e) & 1));
    } else if (hasDeriveBox(r) || r == ddr_Mass) {
      SetChecked(r, rowOfMode(FDerivation.Mode) == r);
    }
  }
  FFilling = false;
  // Covers a loaded graph in which neither the stamp nor the tag led to a model curve.
  if (!FModelCurve) CreateModelCurve();
  colourRows();
  updateCellFlags();
  applyMenuState();
  FLegends1->Refill();
  FLegends2->Refill();
}

void TForm_DynDrv::AfterLoad(bool Flag) {
  TForm_Wek_Base::AfterLoad(Flag);
  if (FLoaded) {
    FGraph1->ResetView();
    FGraph2->ResetView();
    afterLoadGrid();
    if (FStoredSplitter >= 0) SetSplitterPercent(FStoredSplitter);
  } else {
    // Stored as a placeholder: the window starts as a new one.
    SetSplitterPercent(100);
    if (!FModelCurve) CreateModelCurve();
    afterLoadGrid();
  }
  // Comes last, when the model curve and the splitter are in place, so the ranges are taken from
  // the final contents.
  RefreshGraph1();
  FGraph2->Refresh(0);
}

void TForm_DynDrv::AssignFrom(QWidget* Source, const std::string& Notes) {
  (void)Notes;
  auto* other = dynamic_cast<TForm_DynDrv*>(Source);
  if (!other || other == this) return;
  // The other window's own block, without its place, title and identity.
  TQStreamer s = TQStreamer::CreateInMemory();
  // Copies through the same block that files use, so a field added to writeBlock and readBlock is
  // copied as well. Writing also commits an edit still open in the other window.
  other->writeBlock(s);
  s.Rewind();
  readBlock(s, false);
  // The copy settings are not part of the block and have to be taken over separately, before
  // afterLoadGrid shows them in the menu.
  FCopySettings = other->FCopySettings;
  FGraph1->ResetView();
  FGraph2->ResetView();
  afterLoadGrid();
  if (FStoredSplitter >= 0) SetSplitterPercent(FStoredSplitter);
  RefreshGraph1();
  FGraph2->Refresh(0);
}

TForm_Wek_Base* CreateDynDrvWindow(QWidget* MainWindow, int32_t CreateMode) {
  return new TForm_DynDrv(MainWindow, CreateMode);
}

}  // namespace kelo
