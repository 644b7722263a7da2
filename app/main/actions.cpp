/*
 * Builds the main window's commands from one table, places them in the menu bar, pop-up menus and
 * tool bar, and decides for each when it is enabled and what it runs. The constructor makes the
 * actions first, because the menu builders look them up by name. A triggered action passes through
 * the filer, then the own handler, then the focused widget and active document window, until one
 * takes it. Enabling follows the same path, repeated by an idle timer and before menus open. Menu
 * entries and buttons that need a tag of their own go through Fire, which publishes it while the
 * action runs.
 */
#include "app/main/actions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QUrl>
#include <QDropEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"
#include "app/main/action_router.h"
#include "graph/base/graph_server.h"
#include "transfer/engine/wek_main.h"
#include "graph/base/qgraph_base.h"
#include "app/main/chooser.h"
#include "app/main/commands.h"
#include "app/main/tile_dialogs.h"
#include "app/main/mainform.h"
#include "app/main/treeview.h"
#include "app/main/views.h"
#include "app/main/project_block.h"
#include "platform/main_window_sink.h"
#include "platform/ui_services.h"
#include "app/names/names.h"
#include "app/update/update_form.h"
#include "app/prefs/prefs_dialogs.h"
#include "foundation/core/utils.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/recent.h"
#include "transfer/ui/ctrl_editor.h"
#include "transfer/graphs/contour_targets.h"
#include "transfer/ui/export_dialog.h"
#include "transfer/ui/export_prefs_dialog.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

const char* const SNotYetHint = "(not available in this version yet)";

namespace {

// One row of the command table. Name is the key for everything else: it becomes the object name,
// the lookup key of Action() and the string compared in updateOwn and executeOwn, so a rename has
// to be made in those places too.
struct TActionDef {
  // Index into FLists. Within a list the actions keep their table order.
  TActionListId List;
  const char* Name;
  const char* Caption;
  // A '\r' marks a line break; hintText turns it into '\n' for the tool tip and the status tip.
  const char* Hint;
  const char* Keys;  // "; " separates further shortcuts
  bool Later;        // the work comes with a later part of the program
  // Stored as a property of the action and read back by ActionTag. A tag accepted by
  // isEditorGraphTag makes the command work on copies when an editor is active; 0 is the value for
  // rows without a special tag. It is a different number from the sender tag that Fire passes
  // along.
  int32_t Tag;
};

// clang-format off
const TActionDef ActionDefs[] = {
  {al_Edit, "QActionCopy", "&Copy", "Copy item \rto clipboard", "Ctrl+C", false, 0},
  {al_Edit, "QActionCut", "&Cut", "Cut item\rto clipboard", "Ctrl+X", false, 0},
  {al_Edit, "QActionDelete", "&Delete", "Delete item", "Ctrl+Del", false, 0},
  {al_Edit, "QActionPaste", "&Paste", "Paste from \rclipboard", "Ctrl+V", false, 0},
  {al_Edit, "QActionSelectAll", "&Select all", "Select all", "Ctrl+A", false, 0},
  {al_Edit, "QActionProperties", "&Properties...", "Show properties", "F3", false, 0},
  {al_Edit, "QActionDuplicate", "&Duplicate item", "Duplicate item", "Ctrl+D", false, 0},
  {al_Edit, "QActionLegends", "&Legends...", "Edit legends", "F2", false, 0},
  {al_Edit, "QActionStyle", "&Styles...", "Assign a style from style-manager", "Shift+F2", false, 0},

  {al_File, "Action_File_NewProject", "&New project", "New project", "", false, 0},
  {al_File, "Action_File_OpenProject", "&Open project...", "Open project", "Ctrl+O", false, 0},
  {al_File, "Action_File_SaveProject", "&Save project", "Save project", "Ctrl+S", false, 0},
  {al_File, "Action_File_SaveAsProject", "Save project &as...", "Save project as", "", false, 0},
  {al_File, "Action_File_NewForm", "New &graphs, editors, etc...", "Creating of a new \rgraph or \reditor", "Ctrl+G", false, 0},
  {al_File, "Action_File_SaveForm", "&Save form...", "Save single \rform to file", "", false, 0},
  {al_File, "Action_File_OpenForm", "&Open form...", "Open single \rform from file", "F5", false, 0},
  {al_File, "Action_File_SaveText", "&Save...", "", "", false, 0},
  {al_File, "Action_File_OpenText", "&Open...", "", "", false, 0},
  {al_File, "QActionImport", "&Import data...", "Importing data \rfrom files", "F6", false, 0},
  {al_File, "QActionExport", "E&xport data...", "Exporting data\r", "F7", false, 0},
  {al_File, "QActionCopyAsPicture", "Export as pict&ure...", "Picture export to clipboard, file, printer", "F8", false, 0},
  {al_File, "Action_File_Print", "&Printing...", "Printing of selected item", "Ctrl+P", false, 0},
  {al_File, "Action_File_Exit", "E&xit", "Terminates the program", "Alt+F4", false, 0},

  {al_Pref, "Action_Pref_General", "&General...", "General preferences", "", false, 0},
  {al_Pref, "Action_Pref_Proc", "&Processing...", "Preferences of processing", "", false, 0},
  {al_Pref, "Action_Pref_Graph", "&Graphs...", "Preferences of graphing", "", false, 0},
  {al_Pref, "Action_Pref_Import", "&Import...", "Preferences of import engine", "", false, 0},
  {al_Pref, "Action_Pref_Export", "E&xport...", "Data export preferences", "", false, 0},
  {al_Pref, "Action_Pref_ImportCtrl", "&Import Control Files...", "Edit Import Ctrl Files", "F12", false, 0},
  {al_Pref, "Action_Pref_StyleManager", "Style manager...", "Edit styles", "", false, 0},

  {al_Help, "Action_Help_Content", "&Content", "Help - table of content", "", false, 0},
  {al_Help, "Action_Help_Context", "&Context", "Context sensitve help", "F1", false, 0},
  {al_Help, "Action_Help_PrgUpdate", "&Updating Kelo...", "Looking for updates via Internet", "Ctrl+F11", false, 0},
  {al_Help, "Action_Help_BugForm", "&Bug reporter...", "Provide feedback", "Ctrl+F12", false, 0},
  {al_Help, "Action_Help_About", "&About...", "About", "", false, 0},

  {al_Processing, "Action_Proc_Abort", "Abort", "Abort current\r processings", "Ctrl+F9", false, 0},
  {al_Processing, "Action_Proc_Repeat", "&Process (again)", "Process (again)", "F9", false, 0},
  {al_Processing, "Action_Proc_Mirror", "Mirror data", "Expand data \rsymmetrically", "", false, 102},
  {al_Processing, "Action_Proc_Rms", "&A-Power and Rms...", "Acoustic power, \rRMS values", "", false, 0},
  {al_Processing, "Action_Proc_CombineCurves", "&Combining curves...", "Combine curves", "", false, 101},
  {al_Processing, "Action_Proc_SpliceCurves", "Spl&icing curves...", "Splice curves", "", false, 0},
  {al_Processing, "Action_Proc_MakeComplex", "Make complex c&urves...", "Combine curves to form complex-valued curve", "", false, 101},
  {al_Processing, "Action_Proc_MakeScalar", "Make scalar cur&ves...", "Split complex-valued curve to a pair of scalar curves", "", false, 101},
  {al_Processing, "Action_Proc_Fourier", "Fourier &general...", "General Fourier Transformation", "", false, 100},
  {al_Processing, "Action_Proc_FourierResponse", "&Fourier response", "Fourier Transformation for response curves", "", false, 100},
  {al_Processing, "Action_Proc_Resampling", "&Resampling general...", "Resampling", "", false, 100},
  {al_Processing, "Action_Proc_Smoothing", "&Smoothing general...", "Smoothing", "", false, 100},
  {al_Processing, "Action_Proc_LogSamSmo", "&Log sampling && smoothing...", "Logarithmic sampling and smoothing", "", false, 100},
  {al_Processing, "Action_Proc_Etc", "&ETC", "Analytic function expansion", "", false, 100},
  {al_Processing, "Action_Proc_MinPhase", "&Minimum phase", "Minimum Phase", "", false, 100},
  {al_Processing, "Action_Proc_ContPhase", "&Continuous phase", "Continuous Phase", "", false, 100},
  {al_Processing, "Action_Proc_GDelay", "&Group delay", "Group Delay", "", false, 100},
  {al_Processing, "Action_Proc_CalcXAxis", "Calculate &x-axis...", "Modify x-axis \rby formula", "", false, 100},
  {al_Processing, "Action_Proc_CalcYAxis", "Calculate &y-axis...", "Modify y-axis \rby formula", "", false, 102},
  {al_Processing, "Action_Proc_CalcCoord", "Calculate &coordinates..", "Modify balloon coordinates by formula", "", true, 0},
  {al_Processing, "Action_Proc_CalcNTo1", "Calculate &curves n->1...", "Calculate N curves \rto one curve", "", false, 101},
  {al_Processing, "Action_Proc_CalcNToN", "Calculate &curves n->n...", "Calculate \rN curves", "", false, 100},
  {al_Processing, "Action_Proc_Norm", "&Normalizing...", "Normalizing", "", false, 100},
  {al_Processing, "Action_Proc_ProcWinPart", "Windowed part", "Cut windowed part", "", false, 100},
  {al_Processing, "Action_Proc_Trend", "&Trend analysis", "Trend analysis", "", false, 101},
  {al_Processing, "Action_Proc_DecaySpectrum", "&Decay spectrum...", "Cumulative Decay Spectrum Analysis", "", false, 0},
  {al_Processing, "Action_Proc_Close", "Cl&ose", "Close selected processing page", "Ctrl+Shift+F9", false, 0},

  {al_View, "Action_View_Treeview", "&Show tree list", "Show tree control", "", false, 0},
  {al_View, "Action_View_ButtonPanel", "&Show button panel", "Show speed buttons", "", false, 0},
  {al_View, "Action_View_MoveUp", "Move up   (Ctrl+up)", "Move item up", "", false, 0},
  {al_View, "Action_View_MoveDn", "Move down   (Ctrl+down)", "Move item down", "", false, 0},
  {al_View, "Action_View_MoveLeft", "Move higher   (Ctrl+left)", "Move item left", "", false, 0},
  {al_View, "Action_View_MoveRight", "Move lower   (Ctrl+right)", "Move item right", "", false, 0},
  {al_View, "Action_View_TV_AddFolder", "&Add folder", "Add a folder", "", false, 0},
  {al_View, "Action_View_AddView", "Add &view", "Add a view", "", false, 0},
  {al_View, "Action_View_Folder_Hide", "Hide all", "Hide all items within this folder", "", false, 0},
  {al_View, "Action_View_Folder_Show", "Show all", "Show all items of this folder", "", false, 0},

  {al_Graph, "QActionRange", "&Range...", "Range dialog", "Ctrl+R", false, 0},
  {al_Graph, "QActionNewAnnot", "&New annotation...", "New annotation", "Ctrl+Shift+A", false, 0},
  {al_Graph, "QActionNewMarker", "&New marker...", "New marker", "Ctrl+M", false, 0},
  {al_Graph, "QActionEditMarker", "&Edit marker or annotation...", "Edit marker", "", false, 0},
  {al_Graph, "QActionShowHide", "&Show/hide", "Show/hide curve", "Ctrl+H", false, 0},
  {al_Graph, "QActionUndo", "&Undo", "Undo", "Ctrl+Z", false, 0},
  {al_Graph, "QActionProcWin", "&Windowing...", "Processing window", "Ctrl+W", false, 0},
  {al_Graph, "QActionSwapAxis", "&Assign to other axis", "Swap axis", "", false, 0},
  {al_Graph, "QActionColors", "&Colors...", "Select color", "", false, 0},
  {al_Graph, "QActionScale", "&Scaling...", "Scale curve data", "Shift+F3", false, 0},
  {al_Graph, "QActionLayout", "&Layout...", "Edit graph layout", "Ctrl+F2", false, 0},
  {al_Graph, "QActionParameter", "&Parameters...", "Edit parameter of curve", "Ctrl+F3", false, 0},
  {al_Graph, "Action_Graph_Projection", "&Projection...", "Projection \rparameters of combo-graph forms", "F11", false, 0},
  {al_Graph, "Action_Graph_DuplicateGraph", "&Duplicate graph", "Clone selected graph for further processing", "F4", false, 200},
  {al_Graph, "Action_Graph_CopyToEditor", "Copy to &editor", "Make copy and insert in editor at caret", "Shift+F4", false, 0},
  {al_Graph, "Action_Graph_CreateCurve", "Create c&urve or contour...", "Create curve\r by formula", "", false, 0},
  {al_Graph, "Action_Graph_Convert", "Con&vert curves <-> contour", "Convert curve <-> contour graph", "", false, 0},
  {al_Graph, "Action_Graph_BallonAssembler", "&Balloon assembler...", "", "", false, 0},

  {al_Window, "Action_Win_TileAgain", "&Tile", "Tiles all windows with number of columns previously set", "Ctrl+T", false, 0},
  {al_Window, "Action_Win_TileDialog", "Tile &setting...", "Dialog to set number of tiling columns", "", false, 0},
  {al_Window, "Action_Win_TileQuick", "Quick tiling", "Tiling", "", false, 0},
  {al_Window, "Action_Win_TileStandard", "Tile standard", "Tiling the way Windows does", "F10", false, 0},
  {al_Window, "Action_Win_Cascade", "&Cascade", "Arrangement of windows one behind the other", "", false, 0},
  {al_Window, "Action_Win_ArrangeIcons", "&Arrange minimized", "Arrange minimized windows", "", false, 0},
  {al_Window, "Action_Win_ShowAllNormal", "Show all", "Show all windows in normal size", "", false, 0},
  {al_Window, "Action_Win_HideShow", "&Hide/Show normal", "Hide/show window", "Ctrl+Shift+H", false, 0},
  {al_Window, "Action_Win_MinimizeAll", "Hide &all", "All windows are hidden or minimized", "", false, 0},
  {al_Window, "Action_Win_Maximize", "Ma&ximize", "Show current form maximized", "", false, 0},
  {al_Window, "Action_Win_Concatenate", "Concatenate", "Place one form aside another", "", false, 0},
  {al_Window, "Action_Win_MoveTopLeft", "Move top left", "Move current window to top-left corner", "", false, 0},

  {al_RichEditor, "Action_RV_ImportFile", "&Import file...", "Import text file", "", false, 0},
  {al_RichEditor, "Action_RV_ExportFile", "&Export file...", "Export text file", "", false, 0},
  {al_RichEditor, "Action_RV_Find", "&Find...", "Search word in text", "Ctrl+F", false, 0},
  {al_RichEditor, "Action_RV_FindNext", "Find &next...", "Repeat search", "F3", false, 0},
  {al_RichEditor, "Action_RV_Replace", "&Replace", "Replace word in text", "Ctrl+R; Ctrl+H", false, 0},
  {al_RichEditor, "Action_RV_Font", "F&ont...", "Set up the font", "", false, 0},
  {al_RichEditor, "Action_RV_Paragraph", "Para&graph...", "Set up paragraph layout", "", false, 0},
  {al_RichEditor, "Action_RV_Layout", "&Layout...", "Set up layout", "Ctrl+L", false, 0},
  {al_RichEditor, "Action_RV_InsertPic", "&Insert picture...", "Insert a picture", "", false, 0},
  {al_RichEditor, "Action_RV_AttachURL", "Attach &URL...", "Attaches an hyperlink to selected text", "Ctrl+K", false, 0},
  {al_RichEditor, "Action_RV_Bold", "&Bold", "Render selected text bold", "Ctrl+B", false, 0},
  {al_RichEditor, "Action_RV_Italics", "&Italics", "Render selected text italics", "Ctrl+I", false, 0},
  {al_RichEditor, "Action_RV_Underline", "&Underline", "Underline selected text ", "Ctrl+U", false, 0},
  {al_RichEditor, "Action_RV_DefaultFont", "&Apply default font", "Resets font to default font as defined in Layout", "Ctrl+N", false, 0},
  {al_RichEditor, "Action_RV_DefaultPara", "Apply default &paragraph", "Resets paragraph to default paragraph as defined in Layout", "Ctrl+Shift+N", false, 0},
};

// Maps the kind number carried by CM_WekSubProcessing to an action name. The numbers have gaps (7,
// 11 and 14 are absent), and two of them may share an action: 3 and 25 both give
// Action_Proc_CalcXAxis. An absent number ends as an empty name and then as a null action.
const std::pair<int32_t, const char*> ProcKindActions[] = {
  {1, "Action_Proc_ProcWinPart"}, {2, "Action_Proc_CalcNTo1"}, {3, "Action_Proc_CalcXAxis"},
  {4, "Action_Proc_CombineCurves"}, {5, "Action_Proc_MakeComplex"}, {6, "Action_Proc_LogSamSmo"},
  {8, "Action_Proc_Fourier"}, {9, "Action_Proc_Etc"}, {10, "Action_Proc_MinPhase"}, {12, "Action_Proc_GDelay"},
  {13, "Action_Proc_ContPhase"}, {15, "Action_Proc_CalcNToN"}, {16, "Action_Proc_Mirror"},
  {17, "Action_Proc_MakeScalar"}, {18, "Action_Proc_Norm"}, {19, "Action_Proc_FourierResponse"},
  {20, "Action_Proc_CalcYAxis"}, {21, "Action_Proc_Resampling"}, {22, "Action_Proc_Smoothing"},
  {23, "Action_Proc_Trend"}, {24, "Action_Proc_SpliceCurves"}, {25, "Action_Proc_CalcXAxis"},
  {26, "Action_Proc_CalcCoord"},
};
// clang-format on

constexpr const char* STagProperty = "keloTag";
// Marks actions whose table row has Later set. Both handlers test it before their own name checks,
// so such an action stays disabled and never reaches executeOwn.
constexpr const char* SLaterProperty = "keloLater";

// With Later set, the remark goes on a line of its own below the hint, or stands alone when the
// hint is empty, so no blank first line appears.
QString hintText(const char* Hint, bool Later) {
  QString h = QString::fromUtf8(Hint).replace('\r', '\n');
  if (Later) h = h.isEmpty() ? QString(SNotYetHint) : h + "\n" + SNotYetHint;
  return h;
}

bool isLater(const QAction* A) { return A->property(SLaterProperty).toBool(); }

}  // namespace

namespace {
// Tags of the actions that work on copies of an editor's graphs.
bool isEditorGraphTag(int32_t Tag) { return IsEditorCopyTag(Tag) || Tag == 200; }
}  // namespace

// A null action and an action without the property both give 0, because an invalid QVariant
// converts to 0. Callers can therefore test the result without checking the pointer first.
int32_t ActionTag(const QAction* Action) { return Action ? Action->property(STagProperty).toInt() : 0; }
void SetActionTag(QAction* Action, int32_t Tag) { Action->setProperty(STagProperty, Tag); }

// Returns an empty string for an unknown kind; ActionForProcessingKind turns that into a null
// pointer, so callers have to expect one.
std::string ProcessingActionName(int32_t Kind) {
  for (const auto& [k, name] : ProcKindActions)
    if (k == Kind) return name;
  return {};
}

// ---------------------------------------------------------------- construction

TActions_WekMain::TActions_WekMain(TForm_WekMain* Owner)
    : QObject(Owner), FOwner(Owner), FCommands(std::make_unique<TMainCommands>(*Owner)) {
  setObjectName("Actions_WekMain");
  // StyleNames is read when the chooser opens, not here, so it may be assigned after construction.
  RunChooser = [this] { RunNewFormChooser(*FOwner, StyleNames); };
  // The commands object reaches dialogs and the import engine only through hooks such as this one.
  // They capture this, and FCommands is a member, so the hooks do not outlive the object they
  // point to.
  FCommands->ConfirmClosing = [this](const std::string& Text) {
    return ConfirmCloseWindow(GetTreeMenuPoint(FOwner->TreeView_Project), Text);
  };

  FCommands->ImportsRunning = [this] { return FOwner->ImportEngine().IsImporting(); };
  FCommands->AbortImports = [this] { FOwner->ImportEngine().AbortImport(); };
  // Cancel leaves Caption untouched and returns false. OK with an emptied field returns true and
  // hands back an empty caption, so the caller has to cope with that.
  FCommands->EditCaption = [this](std::string& Caption) {
    bool ok = false;
    const QString t = QInputDialog::getText(FOwner, "Edit caption", "Caption", QLineEdit::Normal,
                                            QString::fromStdString(Caption), &ok);
    if (ok) Caption = t.toStdString();
    return ok;
  };
  // The dialog starts with the current column count and the name of the current view, or an empty
  // name when no tab is current. The three references are written only after OK; on Cancel the
  // caller's values stay as they were.
  FCommands->AskTileColumns = [this](int32_t& Columns, bool& TopLeft, bool& Concatenate) {
    TForm_TileN d(FOwner);
    QTabBar* tabs = FOwner->TabControl_Views;
    d.SetTileParams(Columns, tabs->currentIndex() >= 0 ? tabs->tabText(tabs->currentIndex()).toStdString() : "");
    PlaceFormNextToControl(FOwner, &d, 0);
    if (RunModal(d) != QDialog::Accepted) return false;
    d.GetTileParams(Columns, TopLeft, Concatenate);
    return true;
  };
  // As with the tile dialog, the references are written only when the choice is accepted.
  FCommands->AskQuickTile = [this](int32_t& Columns, bool& TopLeft, bool& Concatenate) {
    TForm_TileQuick d(FOwner);
    // Below the tool bar's button when it shows, else at the cursor.
    QWidget* button = FOwner->Panel_Toolbar->widgetForAction(Action("Action_Win_TileQuick"));
    d.adjustSize();
    d.move(button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    if (RunModal(d) != QDialog::Accepted) return false;
    d.GetQuickTileChoice(Columns, TopLeft, Concatenate);
    return true;
  };
  // The order matters. buildMenus, buildPopups and buildToolbar look actions up by name, so
  // buildActions comes first. buildToolbar attaches the style pop-ups to its buttons, so
  // buildPopups has to run before it.
  buildActions();
  buildMenus();
  buildPopups();
  buildToolbar();
  // A key answers only where its action sits in a shown widget: the document's format keys
  // (Ctrl+B, Ctrl+I, Ctrl+U, Ctrl+N, Ctrl+Shift+N) live in its context menu alone.
  for (QAction* a : FLists[al_RichEditor])
    if (!a->shortcuts().isEmpty()) FOwner->addAction(a);
  // From here on the filer is asked before the own handlers, both for enabling and for running.
  BindFiler(FOwner->Filer());
  // The window's own first actions give their keys up to these (one action per key).
  QSet<QKeySequence> keys;
  // Collects the shortcuts in use, including second ones: "Ctrl+R; Ctrl+H" contributes two
  // entries.
  for (const auto& list : FLists)
    for (QAction* a : list)
      for (const QKeySequence& k : a->shortcuts()) keys.insert(k);
  // findChildren searches recursively and also returns the actions built above, since this object
  // is itself a child of the window. Only actions whose direct parent is the window are examined,
  // which leaves the menu proxies and the actions of this object alone.
  for (QAction* a : FOwner->findChildren<QAction*>())
    if (a->parent() != this && a->parent() == FOwner)
      for (const QKeySequence& k : a->shortcuts())
        if (keys.contains(k)) {
          // One clash removes the whole shortcut list of the window's action, not just the shared
          // key. If both kept the key, Qt would treat it as ambiguous and trigger neither action.
          a->setShortcuts({});
          break;
        }
  // eventFilter tells these watched objects apart by pointer. The MDI area is watched through its
  // viewport, because a scroll area receives its mouse and context menu events there.
  FOwner->TreeView_Project->installEventFilter(this);
  FOwner->TabControl_Views->installEventFilter(this);
  FOwner->MdiArea->viewport()->installEventFilter(this);
  FOwner->installEventFilter(this);
  FOwner->TabControl_Views->setAcceptDrops(true);
  FOwner->TabControl_Views->setTabsClosable(true);
  connect(FOwner->TabControl_Views, &QTabBar::tabCloseRequested, this, [this](int I) { FCommands->CloseView(I); });
  // Double-clicking a folder is left to the tree's own expanding and collapsing; only other nodes
  // are opened.
  connect(FOwner->TreeView_Project, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* N) {
    if (N && !IsFolderNode(N)) FCommands->OpenTreeSelection();
  });
  // itemChanged also fires for changes made by code. The Rebuilding flag keeps a refill of the
  // tree from being taken for a user's edit of a label, and the column test ignores changes
  // outside the label.
  connect(FOwner->TreeView_Project, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* N, int Column) {
            if (Column == 0 && !FOwner->Rebuilding) FCommands->TreeLabelEdited(N);
          });
  // Keeps buttons and shortcuts current without each command having to report its effects. A state
  // can be up to a quarter of a second old between two ticks, which is why code that fires an
  // action directly calls UpdateAll first. The timer is a child of this object and ends with it.
  FIdle = new QTimer(this);
  FIdle->setInterval(250);
  connect(FIdle, &QTimer::timeout, this, [this] {
    // Idle time: nothing modal running and the window shown.
    if (FOwner->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) UpdateAll();
  });
  FIdle->start();
}

TActions_WekMain::~TActions_WekMain() = default;

// Turns each table row into an action owned by this object and registers it both in its list and
// by name. Menus and tool bars only refer to these actions, so clearing a menu does not destroy
// them.
void TActions_WekMain::buildActions() {
  for (const TActionDef& d : ActionDefs) {
    auto* a = new QAction(QString::fromUtf8(d.Caption), this);
    a->setObjectName(d.Name);
    const QString hint = hintText(d.Hint, d.Later);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setProperty(SLaterProperty, d.Later);
    SetActionTag(a, d.Tag);
    // Rows without keys skip this, so they do not get an empty key sequence as a shortcut.
    // "Ctrl+R; Ctrl+H" splits into two sequences, and either one triggers the action.
    if (*d.Keys) {
      QList<QKeySequence> keys;
      for (const QString& k : QString::fromUtf8(d.Keys).split("; ")) keys << QKeySequence::fromString(k);
      a->setShortcuts(keys);
    }
    if (d.Later) a->setEnabled(false);
    FLists[d.List].push_back(a);
    FByName[d.Name] = a;
    // The handler is connected once per action. Whatever triggers it later (menu, shortcut, tool
    // button or Fire) arrives at the same place.
    connectAction(a);
  }
  // The check marks follow the window's view flags through SetViewChecks; the mark Qt flips on a
  // click is overwritten from there.
  Action("Action_View_Treeview")->setCheckable(true);
  Action("Action_View_ButtonPanel")->setCheckable(true);
  QStyle* st = FOwner->style();
  auto icon = [&](const char* Name, QStyle::StandardPixmap P) { Action(Name)->setIcon(st->standardIcon(P)); };
  icon("Action_File_NewProject", QStyle::SP_FileIcon);
  icon("Action_File_OpenProject", QStyle::SP_DialogOpenButton);
  icon("Action_File_SaveProject", QStyle::SP_DialogSaveButton);
  icon("QActionImport", QStyle::SP_FileDialogContentsView);
  icon("Action_File_NewForm", QStyle::SP_FileDialogNewFolder);
  icon("Action_Win_TileAgain", QStyle::SP_FileDialogDetailedView);
  icon("Action_Win_TileQuick", QStyle::SP_FileDialogListView);
  icon("Action_Proc_Abort", QStyle::SP_BrowserStop);
  icon("Action_Win_Cascade", QStyle::SP_TitleBarNormalButton);
  // The standard drive icon is only the fallback for desktops whose theme has no printer picture.
  Action("Action_File_Print")->setIcon(QIcon::fromTheme("document-print", st->standardIcon(QStyle::SP_DriveFDIcon)));
  icon("QActionDelete", QStyle::SP_TrashIcon);
  icon("Action_Proc_Repeat", QStyle::SP_BrowserReload);
  icon("Action_Graph_DuplicateGraph", QStyle::SP_TitleBarNormalButton);
  // Themed pictures where the desktop has them, else small drawings of our own.
  const struct {
    const char* Name;
    const char* Theme;
    // Lambdas without captures convert to a plain function pointer, so the drawing code can sit in
    // the table beside its action name.
    void (*Draw)(QPainter&);
  } drawn[] = {
      {"QActionCopy", "edit-copy",
       [](QPainter& P) {
         P.drawRect(2, 2, 8, 9);
         // The front sheet is filled before it is outlined, so it hides the back sheet's lines in
         // the overlap, roughly x 6 to 10 and y 5 to 11.
         P.fillRect(6, 5, 8, 9, Qt::white);
         P.drawRect(6, 5, 8, 9);
       }},
      {"QActionPaste", "edit-paste",
       [](QPainter& P) {
         P.drawRect(2, 3, 11, 12);
         P.fillRect(5, 1, 5, 3, QColor(150, 110, 60));
         P.drawLine(5, 8, 10, 8);
         P.drawLine(5, 11, 10, 11);
       }},
      {"Action_Graph_CreateCurve", "",
       [](QPainter& P) {
         P.drawLine(1, 14, 14, 14);
         P.drawLine(1, 1, 1, 14);
         QPainterPath c(QPointF(2, 12));
         // Screen y grows downwards: from (2,12) the curve is pulled up towards y 0, then down
         // towards y 16, and ends high at (14,4), which gives the wavy shape.
         c.cubicTo(5, 0, 8, 16, 14, 4);
         P.drawPath(c);
       }},
      {"Action_View_TV_AddFolder", "folder-new",
       [](QPainter& P) {
         P.fillRect(1, 4, 13, 9, QColor(230, 190, 90));
         P.drawRect(1, 4, 13, 9);
         P.drawLine(1, 4, 3, 2);
         P.drawLine(3, 2, 6, 2);
         P.drawLine(10, 6, 10, 11);
         P.drawLine(8, 8, 12, 8);
       }},
  };
  for (const auto& d : drawn) {
    // An empty theme name, as for Action_Graph_CreateCurve, means the picture is drawn on every
    // desktop.
    if (*d.Theme && QIcon::hasThemeIcon(d.Theme)) {
      Action(d.Name)->setIcon(QIcon::fromTheme(d.Theme));
      continue;
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 60), 1.2));
    d.Draw(p);
    // Painting has to end before the pixmap is handed to the icon, since a pixmap must not be
    // copied or used while a painter is still active on it.
    p.end();
    Action(d.Name)->setIcon(QIcon(pm));
  }
}

void TActions_WekMain::connectAction(QAction* A) {
  // The chain stops at the first taker: the filer, the Later test and executeOwn inside
  // ActionList_Execute, then the focused widget and the active document window. The two messages
  // at the end are therefore sent only when all of these declined.
  connect(A, &QAction::triggered, this, [this, A] {
    bool handled = false;
    ActionList_Execute(A, handled);
    if (handled || RouteActionExecute(A, QApplication::focusWidget(), FOwner->ActiveDocWindow())) return;
    // A window that does not import or paste itself: the request goes to its active graph.
    if (A->objectName() == "QActionImport") FOwner->PostMainMessage(platform::wm_GraphImportHere, 0, -1);
    // The message is posted, not handled on the spot. Import and paste have distinct messages, and
    // the names exclude each other, so at most one is sent per trigger.
    if (A->objectName() == "QActionPaste") FOwner->PostMainMessage(platform::wm_GraphPasteHere, 0, -1);
  });
}

// Returns null for an unknown name. The building code uses the result mostly unchecked, so a name
// written there has to match a table row exactly.
QAction* TActions_WekMain::Action(const std::string& Name) const {
  const auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : it->second;
}

QAction* TActions_WekMain::addProxy(QMenu* Menu, QAction* Target, const QString& Caption, int32_t Tag) {
  auto* p = new QAction(Caption.isEmpty() ? Target->text() : Caption, Menu);
  p->setObjectName(Target->objectName() + "_Item");
  // Tips, icon and text are copied once. Later changes on the target do not follow; only the
  // enabled state is kept in step, by the connection below.
  p->setToolTip(Target->toolTip());
  p->setStatusTip(Target->statusTip());
  p->setIcon(Target->icon());
  p->setEnabled(Target->isEnabled());
  SetActionTag(p, Tag);
  Menu->addAction(p);
  FProxies.emplace_back(p, Target);
  connect(Target, &QAction::enabledChanged, p, &QAction::setEnabled);
  connect(p, &QAction::triggered, this, [this, Menu, Target, Tag] {
    // Climbs from a submenu to the outermost menu. For an entry in "Marker" the loop goes to the
    // graph pop-up and stops there, because that menu's parent is the main window and not a menu.
    // The reported position is then where the whole pop-up opened, not where the submenu unfolded.
    QMenu* top = Menu;
    while (auto* up = qobject_cast<QMenu*>(top->parentWidget())) top = up;
    const bool popup = top->parentWidget() == nullptr || top->isWindow();
    // The scope object has to live until Fire returns: Fire reads the current sender from it and
    // replaces only the tag.
    const TActionSenderScope scope({Tag, popup, popup ? top->pos() : QPoint()});
    Fire(Target, Tag);
  });
  return p;
}

void TActions_WekMain::buildMenus() {
  QMenuBar* bar = FOwner->menuBar();
  // Starts from an empty bar, so the menus below are the only ones and appear in the order of
  // their creation.
  bar->clear();
  auto menu = [&](const char* Title, const char* Name) {
    QMenu* m = bar->addMenu(Title);
    m->setObjectName(Name);
    // Refreshes the states at the moment of opening, so the user does not see the result of an
    // earlier timer tick.
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateAll(); });
    return m;
  };
  auto add = [this](QMenu* M, std::initializer_list<const char*> Names) { addToMenu(M, Names); };
  QMenu* file = menu("&File", "Menu_File");
  add(file, {"Action_File_NewProject", "Action_File_OpenProject", "Action_File_SaveProject",
             "Action_File_SaveAsProject", "", "Action_File_NewForm", "Action_File_OpenForm", "Action_File_SaveForm", "",
             "QActionImport", "QActionExport", "QActionCopyAsPicture", "", "Action_File_Print", ""});
  // The recent menu belongs to the window and may be absent. It goes between Print and Exit, which
  // is why the File menu is filled in two steps.
  if (FOwner->Menu_Recent) {
    FOwner->Menu_Recent->setTitle("&Recent files");
    file->addMenu(FOwner->Menu_Recent);
    file->addSeparator();
  }
  add(file, {"Action_File_Exit"});
  FOwner->Menu_File = file;

  QMenu* edit = menu("&Edit", "Menu_Edit");
  add(edit, {"QActionCut", "QActionCopy", "QActionPaste", "QActionDuplicate", "QActionDelete", "QActionSelectAll", "",
             "QActionLegends", "QActionProperties", ""});
  addProxy(edit, Action("QActionCopy"), "Copy (Ctrl+Ins)", 0)->setShortcut(QKeySequence("Ctrl+Ins"));
  addProxy(edit, Action("QActionCut"), "Cut (Shift+Del)", 0)->setShortcut(QKeySequence("Shift+Del"));
  addProxy(edit, Action("QActionPaste"), "&Paste (Shift+Ins)", 0)->setShortcut(QKeySequence("Shift+Ins"));

  QMenu* view = menu("&View", "Menu_View");
  add(view, {"Action_View_ButtonPanel", "Action_View_Treeview", "", "Action_View_TV_AddFolder", "Action_View_AddView",
             "", "Action_View_MoveUp", "Action_View_MoveDn", "Action_View_MoveLeft", "Action_View_MoveRight"});

  QMenu* graph = menu("&Graph", "Menu_Graph");
  add(graph, {"QActionRange", "QActionLayout", "QActionStyle", "Action_Graph_Projection", "QActionProcWin", "",
              "QActionNewAnnot", "QActionNewMarker", "QActionEditMarker", "", "QActionColors", "QActionShowHide",
              "QActionScale", "QActionParameter", "QActionSwapAxis", "", "Action_Graph_DuplicateGraph",
              "Action_Graph_CopyToEditor", "Action_Graph_Convert", "Action_Graph_CreateCurve",
              "Action_Graph_BallonAssembler"});

  QMenu* editor = menu("Edi&tor", "Menu_Editor");
  editor->addAction(Action("Action_RV_Font"));
  editor->addAction(Action("Action_RV_Paragraph"));
  editor->addAction(Action("Action_RV_Layout"));
  addProxy(editor, Action("QActionStyle"), {}, 0);
  add(editor, {"", "Action_RV_Find", "Action_RV_FindNext", "Action_RV_Replace", "", "Action_RV_ImportFile",
               "Action_RV_ExportFile", "", "Action_RV_InsertPic", "Action_RV_AttachURL"});

  QMenu* proc = menu("&Processing", "Menu_Processing");
  add(proc, {"Action_Proc_Abort", "Action_Proc_Repeat", "Action_Proc_Close", ""});
  // The same command appears here under a shorter task name; the action's own caption stays as it
  // is for other places.
  addProxy(proc, Action("Action_Proc_LogSamSmo"), "&Smoothing response...", 0);
  add(proc, {"Action_Proc_FourierResponse", "Action_Proc_MinPhase", "Action_Proc_Etc", "Action_Proc_GDelay",
             "Action_Proc_DecaySpectrum", "", "Action_Proc_Resampling", "Action_Proc_Smoothing", "Action_Proc_Fourier",
             "Action_Proc_ContPhase", "", "Action_Proc_CalcXAxis", "Action_Proc_CalcYAxis", "Action_Proc_CalcNTo1",
             "Action_Proc_CalcNToN", "Action_Proc_Norm", "", "Action_Proc_CombineCurves", "Action_Proc_SpliceCurves",
             "Action_Proc_MakeComplex", "Action_Proc_MakeScalar", "", "Action_Proc_Mirror", "Action_Proc_ProcWinPart",
             "Action_Proc_Trend", "Action_Proc_Rms"});

  QMenu* pref = menu("Pre&ferences", "Menu_Preferences");
  add(pref, {"Action_Pref_General", "Action_Pref_Proc", "Action_Pref_Import", "Action_Pref_Export",
             "Action_Pref_Graph", "", "Action_Pref_ImportCtrl", "Action_Pref_StyleManager"});

  QMenu* win = menu("&Window", "Menu_Window");
  // menu() has already connected UpdateAll to this signal, and Qt calls slots in connection order,
  // so the states are fresh before the list is rebuilt.
  connect(win, &QMenu::aboutToShow, this, [this, win] { refreshWindowMenu(win); });
  // Filled once at start as well: an action's key answers only while the action sits in a widget,
  // so Ctrl+T or F10 would otherwise be dead until the menu had been opened.
  refreshWindowMenu(win);
  FOwner->Menu_Window = win;

  QMenu* help = menu("&Help", "Menu_Help");
  add(help, {"Action_Help_Context", "Action_Help_Content", "", "Action_Help_PrgUpdate", "Action_Help_BugForm", "",
             "Action_Help_About"});
}

void TActions_WekMain::refreshWindowMenu(QMenu* Menu) {
  // clear() deletes the actions the menu owns, which are the separators and the window entries of
  // the last opening. The command actions belong to this object and survive to be added again.
  Menu->clear();
  for (const char* n : {"Action_Win_Maximize", "Action_Win_HideShow", "Action_Win_MinimizeAll",
                        "Action_Win_ShowAllNormal", "Action_Win_ArrangeIcons", "Action_Win_MoveTopLeft", "",
                        "Action_Win_Cascade", "Action_Win_Concatenate", "Action_Win_TileStandard",
                        "Action_Win_TileAgain", "Action_Win_TileDialog", "Action_Win_TileQuick"}) {
    if (!*n) Menu->addSeparator();
    else Menu->addAction(Action(n));
  }
  // The window list.
  const auto subs = FOwner->MdiArea->subWindowList(QMdiArea::CreationOrder);
  // Without document windows there is no list, and so no separator before it.
  if (!subs.isEmpty()) Menu->addSeparator();
  int n = 0;
  for (QMdiSubWindow* s : subs) {
    // The number is filled in first and the title last, so a percent sign in a title is not
    // mistaken for a placeholder. The third window gets "&3" followed by its title, with 3 as
    // access key.
    QAction* a = Menu->addAction(QString("&%1 %2").arg(++n).arg(s->windowTitle()));
    a->setCheckable(true);
    a->setChecked(s == FOwner->MdiArea->activeSubWindow());
    QMdiArea* area = FOwner->MdiArea;
    connect(a, &QAction::triggered, area, [area, s] { area->setActiveSubWindow(s); });
  }
}

// An empty name stands for a separator, which lets the callers write a whole menu as one flat
// list.
void TActions_WekMain::addToMenu(QMenu* M, std::initializer_list<const char*> Names) {
  for (const char* n : Names) {
    if (!*n) M->addSeparator();
    else M->addAction(Action(n));
  }
}

// Creates the pop-ups once and keeps them in members. They are shown from eventFilter, from the
// tool bar or by code that picks one of the members, so here only their contents are decided.
void TActions_WekMain::buildPopups() {
  auto popup = [this](const char* Name) {
    auto* m = new QMenu(FOwner);
    m->setObjectName(Name);
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateAll(); });
    return m;
  };
  auto add = [this](QMenu* M, std::initializer_list<const char*> Names) { addToMenu(M, Names); };
  PopMenu_Doc = popup("PopMenu_Doc");
  add(PopMenu_Doc, {"QActionUndo", "", "QActionCut", "QActionCopy", "QActionPaste", "QActionDelete"});

  // Shared layout for the graph pop-ups; the flags add the entries that only some of them carry.
  // Contour has all the optional entries, the plain graph only Repeat, and Ballon only Projection.
  auto graphMenu = [&](const char* Name, bool Repeat, bool Projection, bool ScaleParams) {
    QMenu* m = popup(Name);
    addProxy(m, Action("QActionImport"), "&Import data here...", 1);
    add(m, {"QActionExport", "QActionCopyAsPicture", "Action_File_Print"});
    if (Repeat) add(m, {"Action_Proc_Repeat"});
    m->addSeparator();
    addProxy(m, Action("QActionPaste"), "&Paste here", 1);
    add(m, {"", "QActionRange", "QActionLayout", "QActionStyle"});
    if (Projection) add(m, {"Action_Graph_Projection"});
    add(m, {"QActionLegends"});
    if (ScaleParams) add(m, {"QActionScale", "QActionParameter"});
    add(m, {"QActionProcWin", ""});
    for (auto [title, edit, tag] : {std::tuple{"Marker", "&Edit marker...", 100},
                                   std::tuple{"Annotations", "&Edit annotation...", 101}}) {
      QMenu* sub = m->addMenu(title);
      // Marker and annotation submenus fire the same actions, and the tag tells them apart: 100
      // comes from the marker menu, 101 from the annotation menu. Without it a receiver could not
      // know whether Delete was meant for markers or for annotations.
      addProxy(sub, Action(tag == 100 ? "QActionNewMarker" : "QActionNewAnnot"), {}, tag);
      addProxy(sub, Action("QActionEditMarker"), edit, tag);
      sub->addSeparator();
      addProxy(sub, Action("QActionCopy"), {}, tag);
      addProxy(sub, Action("QActionCut"), {}, tag);
      addProxy(sub, Action("QActionDuplicate"), "&Duplicate", tag);
      addProxy(sub, Action("QActionDelete"), {}, tag);
      addProxy(sub, Action("QActionSelectAll"), {}, tag);
      addProxy(sub, Action("QActionShowHide"), {}, tag);
    }
    add(m, {"", "QActionProperties"});
    return m;
  };
  PopMenu_Graph = graphMenu("PopMenu_Graph", true, false, false);
  PopMenu_Contour = graphMenu("PopMenu_Contour", true, true, true);
  PopMenu_Ballon = graphMenu("PopMenu_Ballon", false, true, false);

  PopMenu_Curves = popup("PopMenu_Curves");
  addProxy(PopMenu_Curves, Action("QActionImport"), "&Import data here...", 1);
  add(PopMenu_Curves, {"QActionExport", "QActionCopyAsPicture", "Action_Proc_Repeat", ""});
  addProxy(PopMenu_Curves, Action("QActionPaste"), "&Paste here", 1);
  add(PopMenu_Curves, {"QActionCut", "QActionCopy"});
  addProxy(PopMenu_Curves, Action("QActionDuplicate"), {}, 0)->setToolTip("Duplicate curve");
  add(PopMenu_Curves, {"QActionDelete", "QActionSelectAll", "", "QActionScale", "QActionParameter", "QActionLegends",
                       "QActionColors", "QActionShowHide", "QActionSwapAxis", "", "QActionProperties"});

  PopMenu_Slider = popup("PopMenu_Slider");
  add(PopMenu_Slider, {"Action_Graph_Projection"});

  PopupMenu_Editor = popup("PopupMenu_Editor");
  add(PopupMenu_Editor, {"QActionUndo", "", "QActionCut", "QActionCopy", "QActionPaste", "QActionDelete", "",
                         "Action_RV_Bold", "Action_RV_Italics", "Action_RV_Underline", "Action_RV_AttachURL",
                         "Action_RV_DefaultFont", "Action_RV_DefaultPara", "", "Action_RV_Font",
                         "Action_RV_Paragraph", "Action_RV_Layout", "QActionStyle", "", "Action_File_Print"});

  PopMenu_New = popup("PopMenu_New");
  QAction* newForm = Action("Action_File_NewForm");
  // The tag is the window kind plus one, so that 0 can mean "no kind chosen". "New polar graph"
  // carries 4, and executeOwn opens kind 3; "New editor" carries 6 and opens kind 5.
  for (auto [caption, tag] : {std::pair{"New cartesian graph", 1}, std::pair{"New polar graph", 4},
                              std::pair{"New contour graph", 2}, std::pair{"New &balloon graph", 5},
                              std::pair{"New dyn drv param", 3}, std::pair{"New editor", 6}})
    addProxy(PopMenu_New, newForm, caption, tag);
  addProxy(PopMenu_New, newForm, {}, 0);
  PopMenu_New->addSeparator();
  // Tag 2 marks import and paste started from this menu; the graph menus use 1 for "here".
  // executeOwn hands the number on to ImportCommand and PasteCommand.
  addProxy(PopMenu_New, Action("QActionImport"), {}, 2);
  addProxy(PopMenu_New, Action("QActionPaste"), {}, 2);
  add(PopMenu_New, {"Action_Graph_CreateCurve"});

  // The two menus differ only in the import and copy-to-editor entries, so one loop builds both
  // and stores each in its member.
  for (auto [name, nodes] : {std::pair{"PopMenu_TVP_Nodes", true}, std::pair{"PopMenu_TVP_Editor", false}}) {
    QMenu* m = popup(name);
    add(m, {"Action_Win_Maximize", "Action_Win_HideShow", "Action_Win_MoveTopLeft", "", "Action_View_AddView",
            "Action_View_TV_AddFolder", "QActionLegends", ""});
    if (nodes) {
      addProxy(m, Action("QActionImport"), {}, 0)->setToolTip("Import data from file");
      add(m, {"Action_Graph_CopyToEditor"});
    }
    add(m, {"Action_File_Print", "", "QActionCopy", "QActionCut", "QActionPaste", "QActionDelete", "",
            "QActionProperties"});
    (nodes ? PopMenu_TVP_Nodes : PopMenu_TVP_Editor) = m;
  }
  PopMenu_TVP_Folder = popup("PopMenu_TVP_Folder");
  add(PopMenu_TVP_Folder, {"Action_View_Folder_Hide", "Action_View_Folder_Show", "", "Action_View_TV_AddFolder",
                           "Action_View_AddView", "QActionLegends", "", "QActionImport", "Action_Graph_CopyToEditor",
                           "Action_File_Print", "", "QActionCopy", "QActionCut", "QActionPaste", "QActionDelete"});
  PopMenu_Views = popup("PopMenu_Views");
  add(PopMenu_Views, {"Action_Win_MinimizeAll", "Action_Win_ShowAllNormal", "", "Action_Win_Cascade",
                      "Action_Win_Concatenate", "Action_Win_TileAgain", "Action_Win_TileDialog", "",
                      "Action_View_AddView", "QActionDelete", "QActionLegends", "", "Action_View_MoveUp",
                      "Action_View_MoveDn"});
  PopMenu_ButtonPanel = popup("PopMenu_ButtonPanel");
  add(PopMenu_ButtonPanel, {"Action_Pref_General", "", "Action_View_ButtonPanel", "Action_View_Treeview"});

  // Both menus start empty; RebuildStyleMenus fills them with the style names. They have to exist
  // before buildToolbar, which attaches them to the new-window buttons.
  PopMenu_Styles_GraphLayout = popup("PopMenu_Styles_GraphLayout");
  PopMenu_Styles_Editor = popup("PopMenu_Styles_Editor");
}

// Expects the actions and the pop-ups to be complete. Most entries are the shared actions
// themselves; the new-window buttons are separate widgets, because each needs its own kind and a
// style menu.
void TActions_WekMain::buildToolbar() {
  QToolBar* tb = FOwner->Panel_Toolbar;
  tb->clear();
  tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
  tb->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tb, &QWidget::customContextMenuRequested, this,
          [this, tb](const QPoint& P) { PopMenu_ButtonPanel->popup(tb->mapToGlobal(P)); });
  tb->addAction(Action("Action_File_NewProject"));
  tb->addAction(Action("Action_File_OpenProject"));
  // For an ordinary action the tool bar creates a QToolButton, which is fetched here to hang the
  // recent files on its arrow. The cast gives null if the action is shown by another kind of
  // widget.
  auto* open = qobject_cast<QToolButton*>(tb->widgetForAction(Action("Action_File_OpenProject")));
  if (QToolButton* b = open; b && FOwner->Menu_Recent) {
    b->setMenu(FOwner->Menu_Recent);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  tb->addAction(Action("Action_File_SaveProject"));
  tb->addSeparator();
  for (const char* name : {"QActionCopy", "QActionPaste", "QActionDelete"}) tb->addAction(Action(name));
  tb->addSeparator();
  tb->addAction(Action("Action_Proc_Repeat"));
  tb->addAction(Action("Action_Proc_Abort"));
  tb->addSeparator();
  for (const char* name : {"QActionImport", "Action_Graph_DuplicateGraph", "Action_Graph_CreateCurve"})
    tb->addAction(Action(name));
  tb->addSeparator();
  // Quick tiling: the button shows the palette below itself, its arrow the other arrangements.
  tb->addAction(Action("Action_Win_TileQuick"));
  if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(Action("Action_Win_TileQuick")))) {
    // Owned by the button, unlike the style menus below, which are shared pop-ups of the window.
    auto* m = new QMenu(b);
    m->setObjectName("PopMenu_TileQuick");
    for (const char* name : {"Action_Win_TileAgain", "Action_Win_TileDialog", "Action_Win_TileStandard",
                             "Action_Win_Concatenate", "Action_Win_Cascade"})
      m->addAction(Action(name));
    b->setMenu(m);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  tb->addAction(Action("Action_View_TV_AddFolder"));
  tb->addSeparator();
  tb->addAction(Action("Action_File_Print"));
  tb->addSeparator();
  QStyle* st = FOwner->style();
  struct TNewButton {
    const char* Name;
    int32_t Kind;
    const char* Text;
    QStyle::StandardPixmap Icon;
  };
  for (const TNewButton& d : {TNewButton{"Btn_NewCartesian", 0, "Cartesian", QStyle::SP_FileDialogNewFolder},
                              TNewButton{"Btn_NewPolar", 3, "Polar", QStyle::SP_DialogResetButton},
                              TNewButton{"Btn_NewContour", 1, "Contour", QStyle::SP_FileDialogListView},
                              TNewButton{"Btn_NewBallon", 4, "Balloon", QStyle::SP_DriveNetIcon},
                              TNewButton{"Btn_NewEditor", 5, "Editor", QStyle::SP_FileDialogInfoView}}) {
    auto* b = new QToolButton(tb);
    b->setObjectName(d.Name);
    b->setText(d.Text);
    b->setIcon(st->standardIcon(d.Icon));
    // Holds the kind plus one, as in the New pop-up: the cartesian button of kind 0 stores 1, the
    // editor button of kind 5 stores 6. The value 0 is left free for "no button known".
    b->setProperty(STagProperty, d.Kind + 1);
    b->setToolTip(QString("Create new %1 form.").arg(d.Text));
    // Several graph buttons share one style menu, so the menu cannot know the kind by itself. Just
    // before it opens it receives the tag of the button that dropped it.
    b->setMenu(d.Kind == 5 ? PopMenu_Styles_Editor : PopMenu_Styles_GraphLayout);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(b, &QToolButton::clicked, this, [this, Kind = d.Kind] { Fire(Action("Action_File_NewForm"), Kind + 1); });
    // The style menu learns which button dropped it.
    connect(b->menu(), &QMenu::aboutToShow, b,
            [b] { b->menu()->setProperty("keloButtonTag", b->property(STagProperty)); });
    tb->addWidget(b);
    // Kept by kind so that UpdateAll can add the current style name to the tool tip.
    NewButtons[d.Kind] = b;
  }
  tb->addAction(Action("Action_File_NewForm"));
  // The tool bar's free area tells which version runs.
  if (TFileVersionNumbers v; GetFileVersionNumbers(v))
    tb->setToolTip(QString::fromStdString("Version: " + FileVersionText(v, true)));
  for (QMenu* m : {PopMenu_Styles_GraphLayout, PopMenu_Styles_Editor})
    connect(m, &QMenu::triggered, this, [this, m](QAction* Item) {
      // Passes the caption without its access-key mark together with the remembered button tag.
      // StyleItemClicked works out the real style name from it.
      StyleItemClicked(m, Item->text().remove('&').toStdString(), m->property("keloButtonTag").toInt());
    });
}

// Returning true swallows the event; returning false lets the watched widget handle it as usual.
// Commands are started through Fire, so a disabled one does nothing even when its key is pressed.
bool TActions_WekMain::eventFilter(QObject* Watched, QEvent* E) {
  QTreeWidget* tree = FOwner->TreeView_Project;
  QTabBar* tabs = FOwner->TabControl_Views;
  if (E->type() == QEvent::KeyPress && (Watched == tree || Watched == tabs)) {
    auto* k = static_cast<QKeyEvent*>(E);
    // While a tree label is being edited, arrows, Delete and Enter belong to the text field and
    // not to the commands.
    if (Watched == tree && TreeLabelEditor(tree)) return false;
    // The comparison is exact: Ctrl together with Shift does not count as a move.
    if (k->modifiers() == Qt::ControlModifier) {
      const char* name = nullptr;
      switch (k->key()) {
        case Qt::Key_Left: name = "Action_View_MoveLeft"; break;
        case Qt::Key_Right: name = "Action_View_MoveRight"; break;
        case Qt::Key_Up: name = "Action_View_MoveUp"; break;
        case Qt::Key_Down: name = "Action_View_MoveDn"; break;
        default: break;
      }
      if (name) {
        // Tabs can only move up and down. Ctrl+Left and Ctrl+Right on the tab bar start nothing
        // but are still swallowed, so the tab bar does not use them to change the current tab.
        if (Watched == tree || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
          // Fire ignores disabled actions, and the last timer tick may predate the current
          // selection, so the states are brought up to date first.
          UpdateAll();
          Fire(Action(name));
        }
        return true;
      }
    }
    // Delete alone is handled here, because the action's own shortcut is Ctrl+Del. The focus
    // decides later whether a tree item or a view is meant.
    if (k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Delete) {
      UpdateAll();
      Fire(Action("QActionDelete"));
      return true;
    }
    // Enter opens or closes a folder and opens any other node. It is swallowed even without a
    // current item.
    if (Watched == tree && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      if (QTreeWidgetItem* n = tree->currentItem()) {
        if (IsFolderNode(n)) n->setExpanded(!n->isExpanded());
        else FCommands->OpenTreeSelection();
      }
      return true;
    }
  }
  // Drag enter and drag move events both derive from QDropEvent, so one cast serves both. Only
  // drags that start in the tree or in the tab bar itself are accepted.
  if (Watched == tabs && (E->type() == QEvent::DragEnter || E->type() == QEvent::DragMove)) {
    auto* d = static_cast<QDropEvent*>(E);
    if (d->source() == tree || d->source() == tabs) {
      d->acceptProposedAction();
      return true;
    }
  }
  if (Watched == tabs && E->type() == QEvent::Drop) {
    auto* d = static_cast<QDropEvent*>(E);
    if (d->source() == tree) {
      // Dropping tree items on the tabs shows the whole selection in a new view. Drops from the
      // tab bar itself are not taken here and go on to the widget.
      const QList<QTreeWidgetItem*> sel = tree->selectedItems();
      FCommands->ShowInNewView(std::vector<QTreeWidgetItem*>(sel.begin(), sel.end()));
      d->acceptProposedAction();
      return true;
    }
  }
  if (E->type() == QEvent::Resize && Watched == FOwner) {
    // The filter sees the event before the window has handled it, so the child areas still have
    // their old sizes. The zero timer runs the adjustment after control returns to the event loop.
    QTimer::singleShot(0, this, [this] { FCommands->ClientResized(); });
    return false;
  }
  if (E->type() == QEvent::ContextMenu) {
    auto* c = static_cast<QContextMenuEvent*>(E);
    UpdateAll();
    if (Watched == tree) {
      // The event position is relative to the tree, while itemAt expects viewport coordinates,
      // which differ by frame and header.
      QTreeWidgetItem* n = tree->itemAt(tree->viewport()->mapFrom(tree, c->pos()));
      // The clicked node becomes current and the tree takes the focus before the states are
      // computed again, because updateOwn decides by the selected node and the focus. Otherwise
      // the menu would show what applied to the previous selection.
      if (n) tree->setCurrentItem(n);
      tree->setFocus();
      // An empty tree offers the creation of windows, a folder its own menu. A click on free space
      // below existing nodes leaves n null and gets the node menu.
      QMenu* m = tree->topLevelItemCount() == 0 ? PopMenu_New
                 : n && IsFolderNode(n)         ? PopMenu_TVP_Folder
                                                : PopMenu_TVP_Nodes;
      UpdateAll();
      m->popup(c->globalPos());
      return true;
    }
    if (Watched == tabs) {
      tabs->setFocus();
      UpdateAll();
      PopMenu_Views->popup(c->globalPos());
      return true;
    }
    if (Watched == FOwner->MdiArea->viewport()) {
      PopMenu_New->popup(c->globalPos());
      return true;
    }
  }
  if (E->type() == QEvent::MouseButtonDblClick && Watched == tabs) {
    auto* m = static_cast<QMouseEvent*>(E);
    if (m->button() == Qt::LeftButton) {
      // Focus first, then update: the Legends command is enabled for a view only while the tab bar
      // has the focus.
      tabs->setFocus();
      UpdateAll();
      // tabAt returns -1 beside the tabs, so a double click on free space adds a view, while one
      // on a tab edits its name.
      Fire(Action(tabs->tabAt(m->position().toPoint()) < 0 ? "Action_View_AddView" : "QActionLegends"));
      return true;
    }
  }
  return QObject::eventFilter(Watched, E);
}

// ---------------------------------------------------------------- interfaces

void TActions_WekMain::BindFiler(TMainFiler& Filer) {
  // Only the pointer is kept; the filer is not owned here. It receives the file actions it works
  // with, and from now on ActionList_Update and ActionList_Execute ask it first.
  FFiler = &Filer;
  Filer.Action_File_NewProject = Action("Action_File_NewProject");
  Filer.Action_File_OpenProject = Action("Action_File_OpenProject");
  Filer.Action_File_SaveProject = Action("Action_File_SaveProject");
  Filer.Action_File_SaveAsProject = Action("Action_File_SaveAsProject");
  Filer.Action_File_Exit = Action("Action_File_Exit");
}

void TActions_WekMain::AddRecentForm(const std::string& FileName) {
  if (FOwner->RecentMenu) FOwner->RecentMenu->AddRecentFile2(FileName, FileName);
}

void TActions_WekMain::SetViewChecks(int32_t ViewFlags) {
  // The vf_ constants are bit positions, not masks: with a position of 2, a ViewFlags value of 4
  // gives a check mark. setChecked does not emit triggered, so syncing the marks cannot start the
  // toggle command again.
  Action("Action_View_Treeview")->setChecked((ViewFlags >> vf_TreePanel) & 1);
  Action("Action_View_ButtonPanel")->setChecked((ViewFlags >> vf_Toolbar) & 1);
}

QAction* TActions_WekMain::ActionForProcessingKind(int32_t Kind) const {
  const std::string n = ProcessingActionName(Kind);
  return n.empty() ? nullptr : Action(n);
}

void TActions_WekMain::RebuildStyleMenus() {
  // Without a source of style names the menus keep their present contents.
  if (!StyleNames) return;
  for (auto [menu, styleKind] : {std::pair{PopMenu_Styles_GraphLayout, 0}, std::pair{PopMenu_Styles_Editor, 3}}) {
    menu->clear();
    int n = 0;
    // The first nine entries get 1 to 9. Entry index 9 gets A, index 34 gets Z, and index 35
    // starts again at A, so access keys repeat in long lists.
    for (const std::string& name : StyleNames(styleKind)) {
      // Access keys by hand: 1..9, then A..Z.
      const QString key = n < 9 ? QString::number(n + 1) : QString(QChar('A' + (n - 9) % 26));
      ++n;
      // An ampersand in a style name is doubled, so that it is displayed instead of marking
      // another access key.
      QAction* a = menu->addAction(QString("&%1 %2").arg(key, QString::fromStdString(name).replace("&", "&&")));
      // Keeps the unchanged name, since the visible text carries the key prefix and altered
      // ampersands.
      a->setData(QString::fromStdString(name));
    }
  }
}

void TActions_WekMain::StyleItemClicked(QMenu* Menu, const std::string& Caption, int32_t ButtonTag) {
  // The visible text is the fallback. For an entry shown as "1 Default" the loop finds the action
  // with the same stripped text and takes "Default" from its data.
  std::string name = Caption;
  // The item's style name (without the access-key prefix).
  for (QAction* a : Menu->actions())
    if (a->text().remove('&').toStdString() == Caption && a->data().isValid())
      name = a->data().toString().toStdString();
  int32_t kind = -1, styleKind = 0;
  // The editor menu belongs to one button only, so its kind is fixed at 5. For graph layouts the
  // kind comes from the button tag: 4 means kind 3.
  if (Menu == PopMenu_Styles_Editor) {
    kind = 5;
    styleKind = 3;
  } else {
    // No button has dropped the menu yet, so the kind of window is unknown and nothing is opened.
    if (ButtonTag <= 0) return;
    kind = ButtonTag - 1;
  }
  if (StyleNames) {
    const std::vector<std::string> names = StyleNames(styleKind);
    // A reference into the window's own list: the chosen style is remembered per kind and also
    // applies to later windows. It is stored before NewDocWindow is called, so it is in place for
    // this one too.
    TStringVector& styleSlots = FOwner->NewControlStyleNames();
    if (std::find(names.begin(), names.end(), name) != names.end() && kind < static_cast<int32_t>(styleSlots.size()))
      styleSlots[static_cast<size_t>(kind)] = name;
  }
  FOwner->NewDocWindow(kind, {});
}

// The result tells the caller whether the message belongs here, not whether it had an effect.
// Requests naming a graph that has since gone are answered with true and dropped.
bool TActions_WekMain::HandleMainMessage(uint32_t Msg, int64_t WParam, int64_t LParam) {
  if (Msg == CM_StyleMenus) {
    RebuildStyleMenus();
    return true;
  }
  if (Msg == platform::wm_GraphExport) {
    // The message carries an id instead of a pointer, because the graph may disappear between
    // posting and handling. A null result fails both casts, and no dialog opens.
    TQGraph_Base* g = GraphServer().FindById(static_cast<int32_t>(LParam));
    if (auto* curves = dynamic_cast<TQGraph_Curves*>(g))
      ShowExportDialog(FOwner, *curves);
    else if (auto* contour = dynamic_cast<IContourImportGraph*>(g); contour && g->IsContour())
      ShowContourExportDialog(FOwner, *contour);
    return true;
  }
  if (Msg != CM_WekSubProcessing) return false;
  QAction* action = ActionForProcessingKind(static_cast<int32_t>(WParam));
  TQGraph_Base* g = GraphServer().FindById(static_cast<int32_t>(LParam));
  // An unknown kind or a vanished graph ends the request quietly.
  if (!action || !g) return true;
  // Looks for the window that shows the graph; the copy is made from that window, and without one
  // there is nothing to process.
  TForm_Wek_Base* source = nullptr;
  for (TForm_Wek_Base* w : FOwner->DocWindows())
    if (w->ShowsGraphId(g->Stamp)) {
      source = w;
      break;
    }
  if (!source) return true;
  const int32_t kind = WindowKindOfGraphKind(g->GetGraphKind());
  // Sub-processing runs on a copy in a window of its own. The guarded pointer is needed because
  // the event loop runs in between and may delete that window.
  QPointer<TForm_Wek_Base> copy = FCommands->CopyWindowForGraph(source, kind, g);
  if (!copy) return true;
  // Lets pending events reach the new window before the action is sent to it, hence the second
  // test of copy afterwards.
  QApplication::processEvents();
  // No focus widget is passed, as the focus may still be in the source window. The routing then
  // uses the active graph of the copy.
  if (copy) RouteActionExecute(action, nullptr, copy);
  return true;
}

// ---------------------------------------------------------------- the two handlers

void TActions_WekMain::UpdateAll() {
  for (auto [kind, button] : NewButtons) {
    const TStringVector& styleSlots = FOwner->NewControlStyleNames();
    // A kind outside the stored list yields an empty style name instead of an access past the end.
    const std::string style = kind >= 0 && kind < static_cast<int32_t>(styleSlots.size()) ? styleSlots[static_cast<size_t>(kind)] : std::string();
    button->setToolTip(QString("Create new %1 form.\nStyle = %2")
                           .arg(QString::fromStdString(WindowKindName(kind)), QString::fromStdString(style)));
  }
  for (const auto& list : FLists)
    for (QAction* a : list) {
      bool handled = false;
      ActionList_Update(a, handled);
      if (handled) continue;
      // The default is off: an action that neither the own handler nor the routing answers for is
      // disabled, so a new table row stays grey until something enables it.
      if (!RouteActionUpdate(a, QApplication::focusWidget(), FOwner->ActiveDocWindow())) a->setEnabled(false);
    }
}

void TActions_WekMain::ActionList_Update(QAction* A, bool& Handled) {
  Handled = false;
  if (FFiler) {
    // The filer has the first word on its file actions; when it sets Handled, the checks below are
    // not reached.
    FFiler->ActionUpdate(A, Handled);
    if (Handled) return;
  }
  if (isLater(A)) {
    Handled = true;
    A->setEnabled(false);
    return;
  }
  // The return value is not used here; only Handled decides whether UpdateAll goes on to the
  // focused widget and the active window.
  updateOwn(A, A->objectName().toStdString(), Handled);
}

void TActions_WekMain::ActionList_Execute(QAction* A, bool& Handled) {
  Handled = false;
  if (FFiler) {
    // Same order as in ActionList_Update, so the party that enables an action is also the first
    // asked to run it.
    FFiler->ActionExecute(A, Handled);
    if (Handled) return;
  }
  if (isLater(A)) {
    Handled = true;  // disabled; never a silent success elsewhere
    return;
  }
  Handled = executeOwn(A, A->objectName().toStdString());
}

void TActions_WekMain::Fire(QAction* A, int32_t SenderTag) {
  // Also covers a name that was not found. Since disabled actions are skipped, callers reacting to
  // keys or clicks refresh the states beforehand.
  if (!A || !A->isEnabled()) return;
  // The tag is published twice: FSenderTag is read by executeOwn, and the sender scope serves
  // targets reached through the routing.
  FSenderTag = SenderTag;
  // A pop-up item keeps the point its menu opened at (set by addProxy).
  TActionSender sender = CurrentActionSender();
  sender.Tag = SenderTag;
  const TActionSenderScope scope(sender);
  // trigger() runs the connected handler before it returns, so the tag is still valid there.
  // Afterwards it goes back to 0, so that a plain click or shortcut is not taken for a tagged
  // call.
  A->trigger();
  FSenderTag = 0;
}

// Two results have to be kept apart. Handled means the state has been set; the return value only
// ends the name checks. Copy without an active window returns true but leaves Handled false, so
// the action goes on to the routing and is disabled there if nobody answers.
bool TActions_WekMain::updateOwn(QAction* A, const std::string& N, bool& Handled) {
  TMainCommands& c = *FCommands;
  TForm_Wek_Base* active = FOwner->ActiveDocWindow();
  QMdiSubWindow* child = FOwner->MdiArea->activeSubWindow();
  const bool anyWindows = !FOwner->DocWindows().empty();
  // Sets the state and claims the action in one step. It returns nothing, hence the form
  // "set(...), true" in the returns below.
  auto set = [&](bool On) {
    A->setEnabled(On);
    Handled = true;
  };
  QTreeWidgetItem* sel = c.SelectedNode();
  QTabBar* tabs = FOwner->TabControl_Views;

  // Processing and duplicating the graphs held in an editor: the editor's selected graphs are
  // copied into windows of their own first.
  if (isEditorGraphTag(ActionTag(A)) && !(c.TreeFocused() && sel && IsWindowNode(sel))) {
    // For an editor these commands are enabled at once, ahead of the name checks. With the focus
    // on a window node in the tree this is skipped, because the command then means that node.
    if (IsEditorWindow(active)) return set(true), true;
  }
  if (N == "QActionCopy" || N == "QActionCut") {
    // In the tree, copy and cut apply to the text of a label being edited, so they are off unless
    // an edit is in progress.
    if (c.TreeFocused() || c.LabelEditing()) return set(c.LabelEditing()), true;
    if (active) Handled = active->UpdateCopyAction(N == "QActionCut", A);
    return true;
  }
  // The first view, index 0, cannot be deleted, while the Legends command below accepts index 0 as
  // well: the first tab can be renamed but not removed.
  if (N == "QActionDelete") {
    if (c.TreeFocused() || c.TabsFocused())
      return set((c.TreeFocused() && sel) || (c.TabsFocused() && tabs->currentIndex() > 0)), true;
    if (active) Handled = active->UpdateDeleteAction(A);
    return true;
  }
  if (N == "QActionLegends") {
    if (c.TreeFocused() || c.TabsFocused())
      return set((c.TreeFocused() && sel) || (c.TabsFocused() && tabs->currentIndex() >= 0)), true;
    if (active) Handled = active->UpdateLegendsAction(A);
    return true;
  }
  if (N == "QActionPaste" || N == "Action_File_NewForm" || N == "Action_File_OpenForm" || N == "QActionImport")
    return set(true), true;
  if (N == "QActionProperties") {
    // Outside the tree the question is passed on, so the focused graph or curve list can answer
    // for its own properties.
    if (!c.TreeFocused()) return false;
    return set(sel && IsWindowNode(sel)), true;
  }
  if (N == "Action_File_SaveForm") return set(active != nullptr), true;
  // In the tree the selected node counts, in an editor the editor itself; for other windows it is
  // enough that one is active.
  if (N == "Action_File_Print") {
    if (c.TreeFocused()) return set(sel && HasNodeData(sel)), true;
    if (IsEditorWindow(active)) return false;  // the editor decides
    return set(active != nullptr), true;
  }
  // Without an active editor, importing a text file opens one for it.
  if (N == "Action_RV_ImportFile" && !IsEditorWindow(active)) return set(true), true;
  // Needs both ends of the copy: an editor to receive it and at least one selected tree node.
  if (N == "Action_Graph_CopyToEditor")
    return set(c.CopyTargetEditor() && !FOwner->TreeView_Project->selectedItems().isEmpty()), true;
  if (N == "Action_Pref_StyleManager") {
    // Without its dialog the command would do nothing: greyed, and the hint says why.
    const bool dialog = StyleManagerDialogExists();
    const QString hint = hintText("Edit styles", !dialog);
    // Rewritten on each update, so the remark disappears again as soon as the dialog exists.
    A->setToolTip(hint);
    A->setStatusTip(hint);
    return set(dialog && !FOwner->AnyWorkRunning()), true;
  }
  // rfind with start 0 tests for a prefix. The style manager shares this prefix and has stricter
  // conditions, so its check has to stay above this line.
  if (N.rfind("Action_Pref_", 0) == 0) return set(!FOwner->AnyWorkRunning()), true;
  if (N.rfind("Action_Help_", 0) == 0) return set(true), true;
  // The reverse of the preferences: Abort is available only while work is running, the preferences
  // only while none is.
  if (N == "Action_Proc_Abort") return set(FOwner->AnyWorkRunning()), true;
  if (N == "Action_View_Treeview" || N == "Action_View_ButtonPanel") {
    SetViewChecks(FOwner->ViewFlags);
    return set(true), true;
  }
  const bool isMove = N == "Action_View_MoveUp" || N == "Action_View_MoveDn" || N == "Action_View_MoveLeft" ||
                      N == "Action_View_MoveRight";
  if (isMove) {
    // With the panel hidden neither tree nor tabs can be meant, so the answer is left to the
    // routing.
    if (!c.TreePanelShown()) return false;
    const TMoveDir d = N == "Action_View_MoveUp"   ? TMoveDir::Up
                       : N == "Action_View_MoveDn" ? TMoveDir::Down
                       : N == "Action_View_MoveLeft" ? TMoveDir::Higher
                                                     : TMoveDir::Lower;
    if (c.TreeFocused()) return set(sel && CanMoveTreeNode(sel, d)), true;
    // The ends of the tab row block the move: with three tabs, index 0 cannot go up and index 2
    // cannot go down, since 2 + 1 is not below 3. Left and right fall through to the disabled
    // case.
    if (c.TabsFocused() && (d == TMoveDir::Up || d == TMoveDir::Down)) {
      const int i = tabs->currentIndex();
      return set(i >= 0 && (d == TMoveDir::Up ? i > 0 : i + 1 < tabs->count())), true;
    }
    return set(false), true;
  }
  if (N == "Action_View_TV_AddFolder")
    return set(c.TreePanelShown() && FOwner->TreeView_Project->isEnabled() &&
               FOwner->TreeView_Project->isVisible()),
           true;
  if (N == "Action_View_AddView") return set(c.TreePanelShown()), true;
  if (N == "Action_View_Folder_Hide" || N == "Action_View_Folder_Show") return set(anyWindows), true;
  if (N == "QActionExport") {
    // A focused graph or curve list answers for itself; otherwise the active window's graph.
    if (RouteFocusUpdate(A, QApplication::focusWidget(), active)) return Handled = true, true;
    TQGraph_Base* g = active ? active->GetActiveGraph() : nullptr;
    return set(g && g->HasData()), true;
  }
  if (N == "QActionCopyAsPicture") {
    // A focused graph or curve list answers for itself; otherwise the active window's graph.
    if (RouteFocusUpdate(A, QApplication::focusWidget(), active)) return Handled = true, true;
    return set(CanCopyAsPicture() && active && active->GetActiveGraph()), true;
  }
  if (N == "Action_Graph_DuplicateGraph") {
    if (active && active->WindowKind() == 5) return false;
    return set(IsIdleGraphWindow(active)), true;
  }
  if (N == "Action_Graph_CreateCurve") {
    // Without any child window, or with a window of kind 5 active, the curve goes into a new
    // window and the command is on. Otherwise the active graph window decides.
    if (!child || (active && active->WindowKind() == 5)) return set(true), true;
    return false;
  }
  if (N == "Action_Graph_Convert")
    return set(active && (active->WindowKind() == 0 || active->WindowKind() == 1)), true;
  if (N == "Action_Win_TileAgain") {
    // The current view's own column count wins while the tree panel is shown and the count is
    // above 0; otherwise the window-wide setting applies. The caption shows the number, for
    // example "Tile to 3 column(s)".
    const int32_t cols = c.TreePanelShown() && GetCurrentViewColumns(tabs) > 0 ? GetCurrentViewColumns(tabs)
                                                                               : FOwner->TileColumns;
    A->setText(QString::asprintf("&Tile to %d column(s)", cols));
    return set(anyWindows), true;
  }
  if (N == "Action_Win_TileDialog" || N == "Action_Win_TileQuick" || N == "Action_Win_TileStandard" ||
      N == "Action_Win_Cascade" ||
      N == "Action_Win_ShowAllNormal" || N == "Action_Win_HideShow" || N == "Action_Win_Maximize")
    return set(anyWindows), true;
  if (N == "Action_Win_ArrangeIcons") return set(!c.TreePanelShown()), true;
  // When each window is already minimized there is nothing left to hide or to place side by side.
  if (N == "Action_Win_MinimizeAll" || N == "Action_Win_Concatenate")
    return set(anyWindows && !c.AllWindowsMinimized()), true;
  if (N == "Action_Win_MoveTopLeft") return set(child != nullptr), true;
  return false;
}

// Returns true when the command is done with, even if it found nothing to act on. False sends the
// action on to the focused widget and the active window. Commands returning bool decide this
// themselves, while the others use the comma form to report true.
bool TActions_WekMain::executeOwn(QAction* A, const std::string& N) {
  TMainCommands& c = *FCommands;
  // Copied before anything runs, because a command that fires another action resets FSenderTag to
  // 0.
  const int32_t tag = FSenderTag;
  // Comes before the name checks, so processing commands and Duplicate on an editor's graphs are
  // caught here. When CopyEditorGraphs declines, the action takes its normal way.
  if (isEditorGraphTag(ActionTag(A)) && !c.TreeFocused() && c.CopyEditorGraphs(A, ActionTag(A))) return true;
  if (N == "QActionCopy") return c.CopyOrCut(false);
  if (N == "QActionCut") return c.CopyOrCut(true);
  if (N == "QActionDelete") return c.DeleteSelection();
  if (N == "QActionPaste") return c.PasteCommand(tag);
  if (N == "QActionProperties") return c.ShowItemProperties();
  if (N == "QActionLegends") return c.EditLegend();
  if (N == "QActionImport") return c.ImportCommand(tag);
  if (N == "QActionExport") {
    TForm_Wek_Base* active = FOwner->ActiveDocWindow();
    // A focused graph or curve list exports by itself, matching the order used when the action was
    // enabled.
    if (RouteFocusExecute(A, QApplication::focusWidget(), active)) return true;
    if (TQGraph_Base* g = active ? active->GetActiveGraph() : nullptr)
      FOwner->PostMainMessage(platform::wm_GraphExport, 0, g->Id);
    // Reports true without an active graph as well, so the request ends here and is not routed a
    // second time.
    return true;
  }
  if (N == "QActionCopyAsPicture") {
    TForm_Wek_Base* active = FOwner->ActiveDocWindow();
    if (RouteFocusExecute(A, QApplication::focusWidget(), active)) return true;
    if (TQGraph_Base* g = active ? active->GetActiveGraph() : nullptr) g->CopyAsPicture();
    return true;
  }
  if (N == "Action_File_NewForm") {
    // A tag above 0 names the kind directly: tag 1 opens kind 0. Tag 0, as from the menu entry or
    // Ctrl+G, asks with the chooser instead.
    if (tag > 0) FOwner->NewDocWindow(tag - 1, {});
    else if (RunChooser) RunChooser();
    return true;
  }
  if (N == "Action_File_SaveForm") return FOwner->SaveFormFileDialog(), true;
  if (N == "Action_File_Print") return c.PrintSelection();
  if (N == "Action_Graph_CopyToEditor") return c.CopyToEditor();
  if (N == "Action_RV_ImportFile") return c.EditorImportFile();
  if (N == "Action_File_OpenForm") return FOwner->OpenFormFileDialog({}), true;
  if (N == "Action_Pref_General") return ShowGenPrefsDialog(), true;
  if (N == "Action_Pref_Proc") return ShowProcPrefsDialog(), true;
  if (N == "Action_Pref_Graph") return ShowGraphPrefsDialog(), true;
  if (N == "Action_Pref_Import") return c.ImportPreferences(), true;
  if (N == "Action_Pref_Export") return ShowExportPreferences(), true;
  if (N == "Action_Pref_ImportCtrl") return ShowImportCtrlEditor(FOwner), true;
  if (N == "Action_Pref_StyleManager") return ShowStyleManager(false, 0, {}), true;
  if (N == "Action_Help_Content") return ShowHelp(1), true;
  if (N == "Action_Help_Context") return ShowHelp(4), true;
  if (N == "Action_Help_BugForm") return ShowBugForm(), true;
  if (N == "Action_Help_PrgUpdate") return CheckForUpdate(FOwner), true;
  if (N == "Action_Help_About") return ShowAboutBox(FOwner), true;
  if (N == "Action_Proc_Abort") return c.AbortWork(), true;
  // The click has already flipped the check mark. Setting it again from the flags keeps mark and
  // view in agreement whatever ToggleView decided.
  if (N == "Action_View_Treeview") return c.ToggleView(vf_TreePanel), SetViewChecks(FOwner->ViewFlags), true;
  if (N == "Action_View_ButtonPanel") return c.ToggleView(vf_Toolbar), SetViewChecks(FOwner->ViewFlags), true;
  if (N == "Action_View_MoveUp") return c.MoveItem(TMoveDir::Up);
  if (N == "Action_View_MoveDn") return c.MoveItem(TMoveDir::Down);
  if (N == "Action_View_MoveLeft") return c.MoveItem(TMoveDir::Higher);
  if (N == "Action_View_MoveRight") return c.MoveItem(TMoveDir::Lower);
  if (N == "Action_View_TV_AddFolder") return c.AddFolderCommand();
  if (N == "Action_View_AddView") return c.AddViewCommand();
  if (N == "Action_View_Folder_Hide") return c.ShowFolderItems(false);
  if (N == "Action_View_Folder_Show") return c.ShowFolderItems(true);
  if (N == "Action_Graph_DuplicateGraph") return c.DuplicateGraph();
  if (N == "Action_Graph_Convert") return c.ConvertGraph();
  if (N == "Action_Graph_CreateCurve") return c.CreateCurveInNewWindow();
  if (N == "Action_Win_TileAgain") return c.TileAgain(), true;
  if (N == "Action_Win_TileDialog") return c.TileDialog(), true;
  if (N == "Action_Win_TileQuick") return c.TileQuick(), true;
  if (N == "Action_Win_TileStandard") return c.TileStandard(), true;
  if (N == "Action_Win_Cascade") return c.Cascade(), true;
  if (N == "Action_Win_ArrangeIcons") return c.ArrangeMinimized(), true;
  if (N == "Action_Win_ShowAllNormal") return c.ShowAllWindows(false), true;
  if (N == "Action_Win_MinimizeAll") return c.ShowAllWindows(true), true;
  if (N == "Action_Win_HideShow") return c.HideShowWindow();
  if (N == "Action_Win_Maximize") return c.MaximizeActive(), true;
  if (N == "Action_Win_Concatenate") return c.Concatenate(), true;
  if (N == "Action_Win_MoveTopLeft") return c.MoveTopLeft(), true;
  (void)A;
  // Names without a branch above, such as the text commands and most of the processing commands,
  // are carried out by the focused widget or the active document window.
  return false;
}

}  // namespace kelo
