/*
 * Builds the program's main window and ties its parts together: the sub-window area, the project
 * tree, the view tabs, the style manager and the import engine. Files from the menu, a drop or the
 * command line are sorted by content into projects, forms and data, and data goes to the engine,
 * which calls back to create, activate or close windows. Requests arrive as numbered messages in
 * HandleMainMessage. The flags Selecting, Marking and Rebuilding stop tree, tabs and windows from
 * answering each other's changes. Teardown must run while the widgets still exist, because global
 * hooks and event filters point into this window.
 */
#include "app/main/mainform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QProcess>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QMdiArea>
#include <QPointer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/docwin/calcbase.h"
#include "app/editor/editor_form.h"
#include "app/main/actions.h"
#include "app/main/project_block.h"
#include "app/main/treedrag.h"
#include "app/main/treeview.h"
#include "app/main/tiling.h"
#include "app/main/winfactory.h"
#include "app/prefs/procparams.h"
#include "foundation/files/inifile.h"
#include "foundation/ui/richedit.h"
#include "foundation/ui/progress_job.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/recent.h"
#include "foundation/ui/editorstyle.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/style_manager.h"
#include "style_editors/picture/picture_form.h"
#include "graph/base/graph_server.h"
#include "graph/base/qgraph_base.h"
#include "platform/main_window_sink.h"
#include "platform/ui_services.h"
#include "transfer/core/prefs.h"
#include "transfer/engine/qt_import_services.h"
#include "transfer/engine/wek_main.h"
#include "transfer/ui/ctrl_dialog_host.h"
#include "transfer/ui/ctrl_editor.h"

namespace kelo {

const char* const SProjectIdent = "Tumlex KELO_Project 000 1.000";
const char* const SOlderProjectIdent = "HV Wek 000 1.000";
// Part of the file format: WriteFormStream puts this text into each form it writes, and IsFormFile
// and ReadFormStream use the older text below to accept earlier forms as well.
const char* const SFormIdent = "Tumlex KELO_Form 000 1.000";
const char* const SOlderFormIdent = "HV WekForm 000 1.000";
const char* const SWelcomeDocument = "Kelo_Welcome.rtf";
// The three lines must match the branches in ImportRequest: Yes keeps the sibling graph as target,
// No switches to the window's main graph, and Cancel returns before a file is chosen.
const char* const SImportSiblingQuestion =
    "Importing:\n"
    "YES: Importing into selected sibling graph.\n"
    "NO: Importing into main graph on \"Original\" page.\n"
    "CANCEL: Bail out.";

namespace {
using platform::UIServices;

// Gives the folder with a closing slash: "/data/a.kelf" becomes "/data/", "/a.kelf" stays "/"
// without a second slash, and a bare "a.kelf" gives an empty string rather than "/".
std::string folderOf(const std::string& Name) {
  std::string dir = std::filesystem::path(Name).parent_path().string();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string lowerCase(std::string S) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 are where char is signed.
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

void showError(const std::string& Text) {
  UIServices().MessageDlg(Text, platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
}

// Qt stacks override cursors, so scopes may nest as long as each set has its restore. Doing it in
// the destructor keeps the pair together when an exception or an early return leaves the scope.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Holds a widget's updates off for a scope. Never the main window itself: under
// X a top-level window whose updates were off while a nested event loop ran
// (the open's progress dialog) stays frozen on screen and takes no input.
struct TUpdatesOff {
  // Remembers the earlier state instead of switching updates on at the end, so an inner scope does
  // not end the hold of an outer one. The widget must outlive the scope.
  explicit TUpdatesOff(QWidget* W) : w(W), was(W->updatesEnabled()) { w->setUpdatesEnabled(false); }
  ~TUpdatesOff() { w->setUpdatesEnabled(was); }
  QWidget* w;
  bool was;
};

QString qs(const std::string& S) { return QString::fromStdString(S); }

// The tool bar's background: a diagonal gradient (bottom left to top right) or the style's own.
class TGradientToolBar : public QToolBar {
 public:
  explicit TGradientToolBar(QWidget* Parent) : QToolBar("Tools", Parent) {}
  void SetGradient(bool On, QColor From, QColor To) {
    FOn = On;
    FFrom = From;
    FTo = To;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* E) override {
    // With the gradient on, the style's background is not drawn at all. The buttons are child
    // widgets and paint themselves on top, so filling the whole rectangle does not cover them.
    if (!FOn) {
      QToolBar::paintEvent(E);
      return;
    }
    QPainter p(this);
    QLinearGradient g(QPointF(rect().bottomLeft()), QPointF(rect().topRight()));
    g.setColorAt(0.0, FFrom);
    g.setColorAt(1.0, FTo);
    p.fillRect(rect(), g);
  }

 private:
  bool FOn = false;
  QColor FFrom, FTo;
};
}  // namespace

int32_t ImportProgressPercent(int64_t Total, int64_t Done) {
  // Guards the division: an empty or unknown total shows as 0 percent. Otherwise the share is
  // rounded to the nearest whole number, with halves going to the even one in the default rounding
  // mode: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
  if (Total < 1) return 0;
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(Done) * 100.0 / static_cast<double>(Total)));
}

bool IsNoFileSwitch(const std::string& Param) {
  // Both "-Embedding" and "/embedding" match, whatever the case. The rest is compared as a whole,
  // so an absolute path such as "/home/embedding" is not mistaken for a switch, and a lone "-" is
  // too short to be one.
  if (Param.size() < 2 || (Param[0] != '-' && Param[0] != '/')) return false;
  const std::string s = lowerCase(Param.substr(1));
  return s == "automation" || s == "embedding" || s == "regserver" || s == "unregserver";
}

bool IsFormFile(const std::string& FileName) { return IsStreamFileOfKind(FileName, SFormIdent, SOlderFormIdent); }

int32_t WindowKindOfGraphKind(int32_t GraphKind) {
  // The two numberings differ: graph kind 1 opens window kind 3, and graph kind 2 opens window
  // kind 1. The -1 for other values makes CreateWindowForImport report that no window was made.
  switch (GraphKind) {
    case 0: return 0;
    case 1: return 3;
    case 2: return 1;
    case 3: return 4;
    default: return -1;
  }
}

// ---------------------------------------------------------------- project parts

// ---------------------------------------------------------------- construction

TForm_WekMain::TForm_WekMain(QWidget* Parent) : TForm_MainBase(Parent) {
  setObjectName("Form_WekMain");
  // Widgets come before actions, since buildActions fills the tool bar and connects to MdiArea.
  // The recent-files menu in turn needs Menu_Recent, which buildActions creates.
  buildWidgets();
  buildActions();
  RecentMenu = new TQFileRecentMenu2(this);
  RecentMenu->SetFileMenu(Menu_Recent);
  Filer().SetRecentMenu(RecentMenu);
  RecentMenu->OnFileOpen2 = [this](void*, const std::string& Name, std::string& NewName) {
    return OpenFormFromRecent(Name, NewName);
  };
  Actions = new TActions_WekMain(this);
  // One style manager for the program's life: created here, filled with every new project.
  if (GlobalStyleManager() == nullptr) CreateStyleManager();
  // The manager is looked up at each call rather than captured, so the list follows the manager
  // that exists at that moment and is empty when there is none.
  Actions->StyleNames = [](int32_t Kind) {
    const TStyleManager* m = GlobalStyleManager();
    return m ? m->NamesOfKind(Kind) : std::vector<std::string>{};
  };
  // This hook and the colours applier below are reachable from outside the window and capture it.
  // Teardown resets both, so a new global hook added here needs its counterpart there.
  StyleManagerHooks().PictureStyle = [this] { return PictureExport().Style.get(); };
  InstallPictureExport(this);
  buildLinkLabel();
  // The engine knows graphs by their stamp, not by pointer: creating a window returns the stamp of
  // its main graph, or 0 for none, and the other two callbacks look the windows up again by that
  // number.
  TWekMainCallbacks engine;
  engine.OnCreateGraph = [this](int32_t Kind, const std::string& Folder) { return CreateWindowForImport(Kind, Folder); };
  engine.OnCloseGraphWindows = [this](int64_t Stamp) { CloseWindowsOfGraph(static_cast<uint64_t>(Stamp)); };
  engine.OnActivateGraph = [this](int64_t Stamp) { ActivateWindowOfGraph(static_cast<uint64_t>(Stamp)); };
  FEngine = std::make_unique<TWekMain>(std::move(engine));
  FEngine->SetOnProgress([this](int32_t Percent) { ProgressBar->setValue(Percent); });
  InstallQtImportServices(*FEngine, this);
  FEngine->SetCtrlDialogFactory([this] { return CreateQtCtrlDialog(this); });
  SetDesktopColorsApplier([this](const TWekDesktopColorsRec& R) { this->ApplyDesktopColors(R); });
  setAcceptDrops(true);
  resize(1000, 700);
  setWindowTitle(qs(CaptionText()));
}

TForm_WekMain::~TForm_WekMain() { Teardown(); }

// Creates the manager when needed, because the result is a reference into it. Do not keep that
// reference beyond FreeStyleManager.
TStringVector& TForm_WekMain::NewControlStyleNames() {
  if (GlobalStyleManager() == nullptr) CreateStyleManager();
  return GlobalStyleManager()->NewControl.Names;
}

void TForm_WekMain::buildWidgets() {
  Panel_Toolbar = new TGradientToolBar(this);
  addToolBar(Panel_Toolbar);
  Panel_Toolbar->setObjectName("Panel_Toolbar");
  Panel_Toolbar->setMovable(false);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setHandleWidth(7);
  Panel_TreeView = new QWidget(Splitter);
  Panel_TreeView->setObjectName("Panel_TreeView");
  Panel_TreeView->setAutoFillBackground(true);
  auto* lay = new QVBoxLayout(Panel_TreeView);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->setSpacing(4);
  ProgressBar = new QProgressBar(Panel_TreeView);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setTextVisible(false);
  ProgressBar->setMaximumHeight(10);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  TabControl_Views = new QTabBar(Panel_TreeView);
  TabControl_Views->setObjectName("TabControl_Views");
  TabControl_Views->setMovable(true);
  TabControl_Views->setExpanding(false);
  auto* tree = new TWekProjectTree(Panel_TreeView);
  // Moving a node changes what is saved with the project, so it takes the same path to the
  // modified state as an edit in a window.
  tree->OnNodeMoved = [this] { HandleMainMessage(CM_MainModified, 0, 0); };
  TreeView_Project = tree;
  TreeView_Project->setObjectName("TreeView_Project");
  TreeView_Project->setHeaderHidden(true);
  TreeView_Project->setItemDelegate(
      new TWekTreeDelegate(TreeView_Project, [this](const TForm_Wek_Base* W) { return IsDocWindow(W); }));
  lay->addWidget(ProgressBar);
  lay->addWidget(TabControl_Views);
  lay->addWidget(TreeView_Project, 1);
  MdiArea = new QMdiArea(Splitter);
  MdiArea->setObjectName("MdiArea");
  MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The tree panel must stay at index 0 and the area at index 1: the stretch factors, the start
  // sizes and the splitter position in LoadSettings and SaveSettings rely on that order.
  Splitter->addWidget(Panel_TreeView);
  Splitter->addWidget(MdiArea);
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({200, 800});
  setCentralWidget(Splitter);

  StatusBar = new QStatusBar(this);
  StatusPane = new QLabel(StatusBar);
  StatusBar->addWidget(StatusPane, 1);
  setStatusBar(StatusBar);
  StatusBar->hide();

  Timer = new QTimer(this);
  Timer->setInterval(500);
  // Each tab change starts the single-shot timer again, so stepping quickly through several tabs
  // applies just the last view, half a second after the final change.
  Timer->setSingleShot(true);

  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Sub) {
    // Qt also emits this signal with null when no sub-window is active. Activations caused by a
    // click in the tree or by applying a view are skipped, as they would otherwise write back into
    // the tree or view they came from.
    if (Selecting || Rebuilding || !Sub) return;
    if (auto* w = dynamic_cast<TForm_Wek_Base*>(Sub->widget())) markWindow(w);
  });
  connect(TreeView_Project, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* Node) {
    TWekNodeData* d = GetNodeData(Node);
    if (!d || !d->Form || Marking) return;
    // Selecting makes the activation handler above return, so the click is not answered by
    // selecting the node again. The minimized flag is cleared first because ActivateChild does
    // nothing for a minimized frame.
    Selecting = true;
    d->Form->SetMinimizedFlag(false);
    ActivateChild(d->Form);
    Selecting = false;
  });
  connect(TabControl_Views, &QTabBar::currentChanged, this, [this](int) {
    // Tabs added or removed while a project is cleared or loaded also change the current tab;
    // those changes must not schedule a view switch.
    if (Rebuilding) return;
    TabChangePending = 1;
    Timer->start();
  });
  connect(Timer, &QTimer::timeout, this, [this] {
    if (TabChangePending != 1) return;
    TabChangePending = 0;
    // While the view is applied, windows move and activate; Rebuilding keeps those changes from
    // being recorded as the user's own. The active window is brought forward after the flag is
    // down, so that markWindow runs for it.
    Rebuilding = true;
    TForm_Wek_Base* active = nullptr;
    ApplyCurrentView(TabControl_Views, active);
    Rebuilding = false;
    if (active) ActivateChild(active);
  });
}

void TForm_WekMain::buildLinkLabel() {
  // The expanding spacer takes the free width and so pushes the link to the far end of the tool
  // bar.
  auto* spacer = new QWidget(Panel_Toolbar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
  Panel_Toolbar->addWidget(spacer);
  URLLabel_Tumlex = new QLabel("<a href=\"https://www.tumlex.example/\">www.tumlex.example</a>", Panel_Toolbar);
  URLLabel_Tumlex->setObjectName("URLLabel_Tumlex");
  URLLabel_Tumlex->setTextFormat(Qt::RichText);
  URLLabel_Tumlex->setContentsMargins(6, 0, 6, 0);
  connect(URLLabel_Tumlex, &QLabel::linkActivated, this, [](const QString& Link) { OpenDocument(Link.toStdString()); });
  // A widget in a tool bar is shown and hidden through the action addWidget returns, not through
  // the widget itself. It stays hidden until CM_MainLinkLabel arrives during startup.
  URLLabel_TumlexItem = Panel_Toolbar->addWidget(URLLabel_Tumlex);
  URLLabel_TumlexItem->setVisible(false);
}

void TForm_WekMain::buildActions() {
  auto make = [this](const char* Name, const char* Text, QKeySequence Keys = {}) {
    auto* a = new QAction(QString::fromUtf8(Text), this);
    a->setObjectName(Name);
    if (!Keys.isEmpty()) a->setShortcut(Keys);
    return a;
  };
  Action_File_NewProject = make("Action_File_NewProject", "&New project", QKeySequence::New);
  Action_File_OpenProject = make("Action_File_OpenProject", "&Open project...", QKeySequence::Open);
  Action_File_SaveProject = make("Action_File_SaveProject", "&Save project", QKeySequence::Save);
  Action_File_SaveAsProject = make("Action_File_SaveAsProject", "Save project &as...", QKeySequence::SaveAs);
  Action_File_Import = make("Action_File_Import", "&Import data files...", QKeySequence(Qt::CTRL | Qt::Key_I));
  Action_File_OpenForm = make("Action_File_OpenForm", "Open &form...");
  Action_File_SaveForm = make("Action_File_SaveForm", "Save fo&rm as...");
  Action_File_NewCartesian = make("Action_File_NewCartesian", "New &Cartesian graph");
  Action_File_ImportCtrlEditor = make("Action_File_ImportCtrlEditor", "Import &control file editor...");
  Action_File_Exit = make("Action_File_Exit", "E&xit", QKeySequence::Quit);
  Action_Abort = make("Action_Abort", "&Abort");
  Action_Window_Tile = make("Action_Window_Tile", "&Tile");
  Action_Window_Cascade = make("Action_Window_Cascade", "&Cascade");

  // The filer gets the same action pointers that are later passed to its ActionExecute and
  // ActionUpdate, so an action handed over there must also be stored here.
  TMainFiler& f = Filer();
  f.Action_File_NewProject = Action_File_NewProject;
  f.Action_File_OpenProject = Action_File_OpenProject;
  f.Action_File_SaveProject = Action_File_SaveProject;
  f.Action_File_SaveAsProject = Action_File_SaveAsProject;
  f.Action_File_Exit = Action_File_Exit;
  for (QAction* a : {Action_File_NewProject, Action_File_OpenProject, Action_File_SaveProject,
                     Action_File_SaveAsProject, Action_File_Exit})
    connect(a, &QAction::triggered, this, [this, a] {
      bool handled = false;
      Filer().ActionExecute(a, handled);
    });
  connect(Action_File_Import, &QAction::triggered, this, [this] { ImportWithDialog(); });
  connect(Action_File_OpenForm, &QAction::triggered, this, [this] { OpenFormFileDialog({}); });
  connect(Action_File_SaveForm, &QAction::triggered, this, [this] { SaveFormFileDialog(); });
  connect(Action_File_NewCartesian, &QAction::triggered, this, [this] { NewDocWindow(0, {}); });
  connect(Action_Abort, &QAction::triggered, this, [this] { AbortWork(); });
  connect(Action_File_ImportCtrlEditor, &QAction::triggered, this, [this] { ShowImportCtrlEditor(this); });
  connect(Action_Window_Tile, &QAction::triggered, this, [this] { tileWindows(); });
  connect(Action_Window_Cascade, &QAction::triggered, MdiArea, &QMdiArea::cascadeSubWindows);

  Menu_File = menuBar()->addMenu("&File");
  Menu_File->addAction(Action_File_NewProject);
  Menu_File->addAction(Action_File_OpenProject);
  Menu_File->addAction(Action_File_SaveProject);
  Menu_File->addAction(Action_File_SaveAsProject);
  Menu_File->addSeparator();
  Menu_File->addAction(Action_File_Import);
  Menu_File->addAction(Action_File_NewCartesian);
  Menu_File->addAction(Action_File_ImportCtrlEditor);
  Menu_File->addSeparator();
  Menu_File->addAction(Action_File_OpenForm);
  Menu_File->addAction(Action_File_SaveForm);
  Menu_File->addSeparator();
  Menu_Recent = Menu_File->addMenu("&Recent files");
  Menu_File->addSeparator();
  Menu_File->addAction(Action_File_Exit);

  Menu_Window = menuBar()->addMenu("&Window");
  connect(Menu_Window, &QMenu::aboutToShow, this, [this] {
    // The menu is built anew at each opening, so its list matches the open windows. Clearing
    // deletes the window entries the menu owns, while Tile and Cascade belong to the main window
    // and survive. The first window appears as "&1" with its title, which makes the digit its
    // access key.
    Menu_Window->clear();
    Menu_Window->addAction(Action_Window_Tile);
    Menu_Window->addAction(Action_Window_Cascade);
    const auto subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
    if (!subs.isEmpty()) Menu_Window->addSeparator();
    int n = 0;
    for (QMdiSubWindow* s : subs) {
      QAction* a = Menu_Window->addAction(QString("&%1 %2").arg(++n).arg(s->windowTitle()));
      a->setCheckable(true);
      a->setChecked(s == MdiArea->activeSubWindow());
      connect(a, &QAction::triggered, this, [this, s] { MdiArea->setActiveSubWindow(s); });
    }
  });
  // Gives the menu an entry before its first opening; the handler above then replaces the content.
  Menu_Window->addAction(Action_Window_Tile);

  Panel_Toolbar->addAction(Action_File_NewProject);
  Panel_Toolbar->addAction(Action_File_OpenProject);
  Panel_Toolbar->addAction(Action_File_SaveProject);
  Panel_Toolbar->addSeparator();
  Panel_Toolbar->addAction(Action_File_Import);
  Panel_Toolbar->addAction(Action_File_NewCartesian);
  Panel_Toolbar->addAction(Action_Window_Tile);
  Panel_Toolbar->addAction(Action_Abort);
  Panel_Toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Panel_Toolbar->setIconSize(QSize(16, 16));
  QStyle* st = style();
  Action_File_NewProject->setIcon(st->standardIcon(QStyle::SP_FileIcon));
  Action_File_OpenProject->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  Action_File_SaveProject->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
  Action_File_Import->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
  Action_File_NewCartesian->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
  Action_Window_Tile->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
  Action_Abort->setIcon(st->standardIcon(QStyle::SP_BrowserStop));
  Action_Abort->setEnabled(false);
  // The abort button follows the work that runs.
  auto* poll = new QTimer(this);
  // The state is polled four times a second, so the button can lag behind the start or end of the
  // work by about a quarter of a second.
  poll->setInterval(250);
  connect(poll, &QTimer::timeout, this, [this] { Action_Abort->setEnabled(AnyWorkRunning()); });
  poll->start();

  connect(Menu_File, &QMenu::aboutToShow, this, [this] { updateActions(); });
}

void TForm_WekMain::updateActions() {
  for (QAction* a : {Action_File_NewProject, Action_File_OpenProject, Action_File_SaveProject,
                     Action_File_SaveAsProject, Action_File_Exit}) {
    bool handled = false;
    Filer().ActionUpdate(a, handled);
  }
  // Saving a form is not one of the filer's actions; it depends just on whether a document window
  // is there to be saved.
  Action_File_SaveForm->setEnabled(ActiveDocWindow() != nullptr);
}

// ---------------------------------------------------------------- windows

std::vector<TForm_Wek_Base*> TForm_WekMain::DocWindows() const {
  // The result is a snapshot in creation order, so callers may close windows while going through
  // it. Windows already on their way out are left out, which keeps them from being saved, numbered
  // or chosen as an import target.
  std::vector<TForm_Wek_Base*> out;
  for (QMdiSubWindow* s : MdiArea->subWindowList(QMdiArea::CreationOrder))
    if (auto* w = dynamic_cast<TForm_Wek_Base*>(s->widget()))
      if (!w->ClosePending() && w->CreateMode() != cm_ClosingByProgram) out.push_back(w);
  return out;
}

bool TForm_WekMain::IsDocWindow(const TForm_Wek_Base* Window) const {
  // What DocWindows() holds, without going through the list.
  const QMdiSubWindow* s = Window ? Window->SubWindow() : nullptr;
  // The tree's delegate asks this for its nodes, so the cost must not grow with the number of
  // windows. A condition changed here has to change in DocWindows too, or the tree and the rest of
  // the program disagree.
  return s && s->mdiArea() == MdiArea && s->widget() == Window && !Window->ClosePending() &&
         Window->CreateMode() != cm_ClosingByProgram;
}

TForm_Wek_Base* TForm_WekMain::ActiveDocWindow() const {
  QMdiSubWindow* s = MdiArea->activeSubWindow();
  // QMdiArea reports no active sub-window while the application itself is inactive; the current
  // one is still known then, so requests made at that time find their window.
  if (!s) s = MdiArea->currentSubWindow();
  return s ? dynamic_cast<TForm_Wek_Base*>(s->widget()) : nullptr;
}

void KeepCtrlF4ForSubWindowClose(QMdiSubWindow& Sub) {
  // Qt gives the sub-window's Close both Ctrl+F4 and Ctrl+W on Linux; Ctrl+W belongs to the
  // program's "Windowing..." command.
  if (QMenu* m = Sub.systemMenu())
    for (QAction* a : m->actions())
      if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W))) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
}

void TForm_WekMain::addToArea(TForm_Wek_Base* Window) {
  QMdiSubWindow* sub = MdiArea->addSubWindow(Window);
  // Closing the frame deletes it together with the document window inside. Pointers to windows
  // kept across a close must therefore be guarded or looked up again.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  KeepCtrlF4ForSubWindowClose(*sub);
  // Raises each side separately to the minimum: a window of 200 by 500 gets a frame of 320 by 500.
  sub->resize(Window->size().expandedTo(QSize(320, 240)));
}

void TForm_WekMain::cascadeNewWindow(TForm_Wek_Base* Window) {
  QMdiSubWindow* sub = Window->SubWindow();
  if (!sub) return;
  TTileBounds prev;
  bool hasPrev = false;
  // The last window that qualifies: searched from the end (a project may hold 10^5 windows).
  const QList<QMdiSubWindow*> subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
  for (auto it = subs.crbegin(); it != subs.crend() && !hasPrev; ++it) {
    const QMdiSubWindow* s = *it;
    // Hidden, minimized and maximized frames do not have a normal position the next window could
    // be offset from. When none qualifies, CascadeBounds receives null instead of a previous
    // rectangle.
    if (s == sub || !s->isVisible() || s->isMinimized() || s->isMaximized()) continue;
    prev = TTileBounds{s->x(), s->y(), s->width(), s->height()};
    hasPrev = true;
  }
  const QSize area = MdiArea->viewport()->size();
  const TTileBounds b = CascadeBounds(hasPrev ? &prev : nullptr, sub->width(), sub->height(), area.width(),
                                      area.height(), 24);
  sub->setGeometry(b.X, b.Y, b.Width, b.Height);
}

TForm_Wek_Base* TForm_WekMain::makeWindow(int32_t Kind, int32_t Mode, const std::string& FolderText) {
  // Null for a kind that cannot be created. With cm_Loading the title number, the tree node and
  // the view entries are left out, since the loaders supply them: ReadFormStream adds node and
  // views itself, and a project links its stored ones in AfterProjectLoaded.
  TForm_Wek_Base* w = CreateWekWindow(Kind, this, Mode);
  if (!w) return nullptr;
  addToArea(w);
  w->OnTitleChanged = [this](TForm_Wek_Base* Sender, const std::string& Title) {
    SetWindowNodeText(Title, Sender, TreeView_Project);
    HandleMainMessage(CM_MainModified, 0, 0);
  };
  w->OnBoundsChanged = [this](TForm_Wek_Base* Sender, const TRect&) {
    // While a view is being applied the moves come from the stored bounds, so writing them back
    // would overwrite the view with half-finished positions.
    if (!Rebuilding) SetCurrentViewBounds(TabControl_Views, Filer().ChildsMaximized, Sender);
  };
  if (Mode != cm_Loading) {  // new windows and copies get the next number of their kind
    // Takes the highest number in use plus one and does not fill gaps: with windows 1 and 3 of a
    // kind open, the next is 4. The new window is already in the area and has to be left out of
    // the search.
    int32_t highest = 0;
    for (TForm_Wek_Base* o : DocWindows())
      if (o != w && o->WindowKind() == Kind) highest = std::max(highest, o->GetTitleNumber());
    w->SetNumberedTitle(highest + 1);
  }
  w->SetTreeMode((ViewFlags >> vf_TreePanel) & 1);
  if (Mode != cm_Loading) {
    AddWindowNode(w, FolderText, TreeView_Project);
    AddWindowToAllViews(w, TabControl_Views);
  }
  return w;
}

namespace {

// Brings a window made while a modal dialog held the activation forward once the main window is
// active again: the dialog's close gives the focus back to the window that had it, which would
// otherwise come forward over the new one.
class TFrontWhenActive : public QObject {
 public:
  // Parented to the main window, so the filter goes with it when the activation it waits for does
  // not come.
  TFrontWhenActive(QWidget* Main, QMdiArea* Area, QMdiSubWindow* Sub) : QObject(Main), FArea(Area), FSub(Sub) {
    Main->installEventFilter(this);
  }
  bool eventFilter(QObject* Watched, QEvent* E) override {
    // Qt sends ActivationChange both when a window gains and when it loses activation, hence the
    // second test.
    if (E->type() == QEvent::ActivationChange && static_cast<QWidget*>(Watched)->isActiveWindow()) {
      // After the activation has restored the old focus.
      QTimer::singleShot(0, FArea, [area = FArea, sub = FSub] {
        // Both pointers are guarded because the new window may have been closed between the
        // activation and this deferred call.
        if (!area || !sub) return;
        area->setActiveSubWindow(sub);
        QWidget* w = sub->widget();
        if (QWidget* f = w ? w->focusWidget() : nullptr) f->setFocus(Qt::ActiveWindowFocusReason);
        else if (w) w->setFocus(Qt::ActiveWindowFocusReason);
      });
      // Works once. The object is still inside its own event filter, so it must not be deleted
      // directly.
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QMdiArea> FArea;
  QPointer<QMdiSubWindow> FSub;
};

}  // namespace

TForm_Wek_Base* TForm_WekMain::NewDocWindow(int32_t Kind, const std::string& FolderText) {
  TForm_Wek_Base* w = makeWindow(Kind, cm_Ready, FolderText);
  if (!w) return nullptr;
  QWidget* frame = w->Frame();
  // A new window follows the state of the others: maximized if they are, otherwise offset from the
  // last normal one. It is shown before AfterCreate, and the bounds are read last, when the frame
  // has its final geometry.
  if (Filer().ChildsMaximized) {
    frame->showMaximized();
  } else {
    cascadeNewWindow(w);
    frame->show();
  }
  w->AfterCreate();
  // Right and Bottom are the last pixels inside the frame: x 10 with width 300 is stored as 10 to
  // 309. The main window's rectangle in SaveSettings uses the first pixel outside instead.
  w->SetStoredBounds(TRect{frame->x(), frame->y(), frame->x() + frame->width() - 1, frame->y() + frame->height() - 1});
  SetCurrentViewBounds(TabControl_Views, Filer().ChildsMaximized, w);
  MdiArea->setActiveSubWindow(w->SubWindow());
  // The area ignores that while a modal dialog (the new-window chooser) is active.
  if (QApplication::activeModalWidget()) new TFrontWhenActive(this, MdiArea, w->SubWindow());
  HandleMainMessage(CM_MainModified, 0, 0);
  return w;
}

void TForm_WekMain::ActivateChild(TForm_Wek_Base* Window) {
  // A minimized window is left alone rather than restored, so callers that want it open must
  // change that state first.
  if (!Window || Window->Frame()->isMinimized()) return;
  if (QMdiSubWindow* s = Window->SubWindow()) MdiArea->setActiveSubWindow(s);
}

void TForm_WekMain::markWindow(TForm_Wek_Base* Window) {
  // Selecting a node can call back into the tree's handler, which ignores clicks while Marking is
  // set. Tree and view are guarded separately: a click in the tree skips the first step, a rebuild
  // the second.
  Marking = true;
  if (!Selecting) SelectWindowNode(TreeView_Project, Window);
  if (!Rebuilding) SetCurrentViewActiveWindow(TabControl_Views, Window);
  Marking = false;
}

void TForm_WekMain::windowClosed() {
  // Closed windows leave empty references in tree and views.
  RemoveOrphanNodes(TreeView_Project);
  for (int i = 0; i < TabControl_Views->count(); ++i)
    if (TWekTabData* d = GetTabData(TabControl_Views, i))
      std::erase_if(d->FormViews, [](const std::unique_ptr<TWekFormView>& v) { return !v->Window; });
}

void TForm_WekMain::CloseAllWindows() {
  for (QMdiSubWindow* s : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
    auto* w = dynamic_cast<TForm_Wek_Base*>(s->widget());
    if (!w) {
      delete s;
      continue;
    }
    // The processing thread is stopped before the window it works for is destroyed.
    w->StopProcThread();
    // The address must be noted before the close: CM_WekWindowClosed brings it back as LParam, and
    // finding it there tells a programmatic clearing from a window the user closed, which would
    // mark the project modified.
    FClearedWindows.insert(reinterpret_cast<int64_t>(w));
    w->CloseByProgram();
    delete s;
  }
}

void TForm_WekMain::tileWindows() {
  std::vector<QMdiSubWindow*> subs;
  for (QMdiSubWindow* s : MdiArea->subWindowList(QMdiArea::CreationOrder))
    if (!s->isMinimized()) subs.push_back(s);
  if (subs.empty()) return;
  // At least one column and no more columns than windows; the row count is rounded up. Five
  // windows with TileColumns 2 give 2 columns and 3 rows, and the window at index 3 lands in the
  // second column of the second row.
  const int cols = std::max(1, std::min<int>(TileColumns, static_cast<int>(subs.size())));
  const int rows = (static_cast<int>(subs.size()) + cols - 1) / cols;
  const QSize area = MdiArea->viewport()->size();
  const int w = area.width() / cols, h = area.height() / rows;
  for (size_t i = 0; i < subs.size(); ++i) {
    // A maximized window has to return to normal first, or it would not take the tile's geometry.
    subs[i]->showNormal();
    subs[i]->setGeometry(static_cast<int>(i % cols) * w, static_cast<int>(i / cols) * h, w, h);
  }
}

bool TForm_WekMain::AnyWorkRunning() {
  for (TForm_Wek_Base* w : DocWindows())
    if (w->IsThreadRunning()) return true;
  return FEngine && FEngine->IsImporting();
}

void TForm_WekMain::AbortWork() {
  // An import is stopped wherever its data goes, but of the processing threads just the active
  // window's is ended; those of other windows keep running, and the button stays enabled for them.
  if (FEngine && FEngine->IsImporting()) FEngine->AbortImport();
  if (TForm_Wek_Base* w = ActiveDocWindow())
    if (w->IsThreadRunning()) w->TerminateThread();
}

// ---------------------------------------------------------------- import engine callbacks

int64_t TForm_WekMain::CreateWindowForImport(int32_t GraphKind, const std::string& FolderText) {
  const int32_t kind = WindowKindOfGraphKind(GraphKind);
  if (kind < 0) return 0;
  TForm_Wek_Base* w = NewDocWindow(kind, FolderText);
  if (!w) return 0;
  TQGraph_Base* g = w->GetMainGraph();
  if (!g) {
    // A window without a graph (a kind the program cannot show yet) would stay empty: the
    // import puts its data elsewhere.
    w->CloseByProgram();
    return 0;
  }
  return static_cast<int64_t>(g->Stamp);
}

void TForm_WekMain::CloseWindowsOfGraph(uint64_t GraphId) {
  const std::vector<TForm_Wek_Base*> list = DocWindows();
  // Goes backwards through a snapshot, so windows created later close before the ones created
  // earlier.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->ShowsGraphId(GraphId)) (*it)->CloseByProgram();
}

void TForm_WekMain::ActivateWindowOfGraph(uint64_t GraphId) {
  for (TForm_Wek_Base* w : DocWindows())
    if (w->ShowsGraphId(GraphId)) {
      ActivateChild(w);
      return;
    }
}

void TForm_WekMain::ShowImportProgress(int64_t Total, int64_t Done) {
  ProgressBar->setValue(ImportProgressPercent(Total, Done));
}

// ---------------------------------------------------------------- files

void TForm_WekMain::OpenFiles(const std::vector<std::string>& Files) {
  // Projects and forms are recognized by content and opened as they are met; the remaining files
  // are collected, so that they reach the engine as one job instead of one import per file.
  std::vector<std::string> data;
  for (const std::string& f : Files) {
    if (Filer().IsProjectFile(f)) {
      // Opening a project replaces the current one, so the question about unsaved changes comes
      // first and a refusal skips that file.
      if (Filer().CanClose()) Filer().OpenProject(f);
    } else if (IsFormFile(f)) {
      OpenFormFile(f);
    } else {
      data.push_back(f);
    }
  }
  if (data.empty()) return;
  std::string icf;
  if (GetDesktopICFText(icf)) FEngine->ImportDroppedFiles(data, 0, icf, 0);
}

void TForm_WekMain::DropFiles(const std::vector<std::string>& Files) {
  std::vector<std::string> files;
  for (const std::string& f : Files) {
    std::error_code ec;
    // The overload with an error code returns false for a path that cannot be examined, where the
    // other would throw out of the event handler.
    if (std::filesystem::is_regular_file(f, ec)) files.push_back(f);
  }
  if (files.empty()) return;
  // The first file decides how the whole drop is treated. If it is a form, the other forms are
  // opened and the rest is ignored; if it is a project, just that one is opened.
  if (IsFormFile(files.front())) {
    // Forgets an earlier key press, so that an Escape seen in the loop was pressed during this
    // drop. It is tested after each form, which leaves the forms opened so far in place.
    UIServices().ClearEscape();
    for (const std::string& f : files) {
      if (!IsFormFile(f)) continue;
      OpenFormFile(f);
      if (UIServices().IsKeyDown(platform::TKey::Escape)) break;
    }
    return;
  }
  if (Filer().IsProjectFile(files.front())) {
    if (Filer().CanClose()) Filer().OpenProject(files.front());
    return;
  }
  // A damaged project or form is no data: it says why it does not open, and the
  // data files dropped with it are still imported.
  std::erase_if(files, [this](const std::string& F) {
    const std::string ext = lowerCase(std::filesystem::path(F).extension().string());
    if (ext != ".kelo" && ext != ".kelf") return false;
    Filer().ShowUnreadable(F);
    return true;
  });
  if (files.empty()) return;
  std::string icf;
  if (!GetDesktopICFText(icf)) return;
  // The graph under the cursor takes the files, placed by the zone they fell in.
  const QPoint cursor = QCursor::pos();
  for (TForm_Wek_Base* w : DocWindows()) {
    if (!w->isVisible()) continue;
    if (TQGraph_Base* g = w->GraphAtPoint(TPoint{cursor.x(), cursor.y()})) {
      FEngine->ImportFileList(files, PlacementOfDropZone(g->GetDropArea(cursor)), icf, int64_t(g->Stamp));
      return;
    }
  }
  FEngine->ImportFileList(files, 0, icf, 0);
}

int32_t PlacementOfDropZone(int32_t Zone) {
  // Translates a drop zone of a graph into the engine's placement. Unknown zones fall back to 0,
  // the value also passed when files are imported without a target graph.
  switch (Zone) {
    case 0: case 1: case 2: case 4: case 5: return 1;
    case 3: return 2;
    default: return 0;
  }
}

void TForm_WekMain::StartSecondInstance(const std::string& ProjectFile) {
  // An argument list, no shell: the file name is passed as it is.
  const QString program = SecondInstanceProgram.empty() ? QCoreApplication::applicationFilePath()
                                                         : QString::fromStdString(SecondInstanceProgram);
  QProcess::startDetached(program, {QString::fromStdString(ProjectFile)});
}

void TForm_WekMain::ImportFiles(const std::vector<std::string>& Files) {
  std::string icf;
  if (!Files.empty() && GetDesktopICFText(icf)) FEngine->ImportFileList(Files, 0, icf, 0);
}

// The negative key makes RequestTarget take the active window's graph; the zone is ignored in that
// case.
void TForm_WekMain::ImportWithDialog() { ImportRequest(6, -1); }

// ---------------------------------------------------------------- requests of graphs and windows

TQGraph_Base* TForm_WekMain::RequestTarget(int64_t Zone, int64_t Key, int32_t& Placement) {
  // A key of 0 or more names a graph, a negative one means "whatever is active". Both numbers
  // arrive as 64 bits and are checked before narrowing, so a zone out of range becomes placement 0
  // and a key out of range finds no graph, instead of wrapping to some other value.
  if (Key >= 0) {
    Placement = Zone >= INT32_MIN && Zone <= INT32_MAX ? PlacementOfDropZone(static_cast<int32_t>(Zone)) : 0;
    return Key <= INT32_MAX ? GraphServer().FindById(static_cast<int32_t>(Key)) : nullptr;
  }
  Placement = 0;
  TForm_Wek_Base* active = ActiveDocWindow();
  return active ? active->GetActiveGraph() : nullptr;
}

void TForm_WekMain::ImportRequest(int64_t Zone, int64_t Key) {
  int32_t placement = 0;
  TQGraph_Base* target = RequestTarget(Zone, Key, placement);
  TForm_Wek_Base* active = ActiveDocWindow();
  bool balloonFiles = false;
  if (target && active) {
    // The question is asked just when the target is a secondary graph of the active window. In the
    // remaining cases with a target and an active window, the import goes to that window's main
    // graph.
    if (active->ShowsGraphId(target->Stamp) && !active->IsMainGraph(target)) {
      const int answer = UIServices().MessageDlg(SImportSiblingQuestion, platform::TMsgDlgType::Confirmation,
                                                 platform::mbYes | platform::mbNo | platform::mbCancel, platform::mbYes);
      if (answer == platform::mbCancel) return;
      if (answer == platform::mbNo) {
        target = active->GetMainGraph();
        balloonFiles = target && target->CanImportContour();
      }
    } else {
      target = active->GetMainGraph();
      balloonFiles = target && target->CanImportContour();
    }
  }
  const int64_t graphId = target ? static_cast<int64_t>(target->Stamp) : 0;
  std::string icf;
  if (balloonFiles) {
    // The projection contour of a balloon window takes a balloon's files.
    const int32_t result = FEngine->ImportBalloonFiles(placement, graphId);
    // Result 0 ends the request without a change, 2 ends it with the project marked modified, and
    // another value continues to the ordinary open dialog below.
    if (result == 0) return;
    if (result == 2) {
      HandleMainMessage(CM_MainModified, 0, 0);
      return;
    }
  } else if (!GetDesktopICFText(icf)) {
    return;
  }
  if (FEngine->ExecuteOpenDialog()) {
    // The first chosen name decides: a project goes to a second copy of the program and leaves
    // this one untouched, a form opens here, and otherwise the whole selection is imported as
    // data.
    const std::string first = FEngine->GetOpenFileName();
    if (Filer().IsProjectFile(first))
      StartSecondInstance(first);
    else if (IsFormFile(first))
      OpenFormFile(first);
    else
      FEngine->ImportFiles(placement, icf, graphId);
    FEngine->AfterOpenDialog();
  }
  HandleMainMessage(CM_MainModified, 0, 0);
}

void TForm_WekMain::PasteRequest(int64_t Zone, int64_t Key) {
  int32_t placement = 0;
  TQGraph_Base* target = RequestTarget(Zone, Key, placement);
  const int64_t graphId = target ? static_cast<int64_t>(target->Stamp) : 0;
  std::string icf;
  if (!GetDesktopICFText(icf)) return;
  // Files on the clipboard take precedence; the clipboard's data itself is tried when PasteFiles
  // reports that it took none.
  if (!FEngine->PasteFiles(placement, icf, graphId)) FEngine->PasteData(placement, icf, graphId);
}

void TForm_WekMain::LayoutStyleAssigned(const std::string& StyleName, TQGraph_Base* Graph) {
  if (!Graph) return;
  for (TForm_Wek_Base* w : DocWindows()) {
    const int32_t kind = w->WindowKind();
    // The window kind doubles as the index into the list of style names for new controls, so the
    // assigned style becomes the default for later windows of that kind. The size is checked
    // because the list may be shorter than the kind number.
    if ((kind == 0 || kind == 1 || kind == 3) && w->ShowsGraphId(Graph->Stamp)) {
      if (TStringVector& names = NewControlStyleNames(); static_cast<size_t>(kind) < names.size())
        names[static_cast<size_t>(kind)] = StyleName;
      return;
    }
  }
}

void TForm_WekMain::EditorStyleAssigned(const std::string& StyleName, QWidget* Editor) {
  if (!Editor) return;
  for (TForm_Wek_Base* w : DocWindows())
    if (w->WindowKind() == 5 && w->IsEditor(Editor)) {
      // Slot 5 belongs to editor windows, which have window kind 5, so the list needs at least six
      // entries.
      if (TStringVector& names = NewControlStyleNames(); names.size() > 5) names[5] = StyleName;
      return;
    }
}

TForm_Wek_Base* TForm_WekMain::AssemblerWindow(bool FromTree) {
  if (!FromTree) return ActiveDocWindow();
  // The tree's current node can stand for something other than a window, or for one that has since
  // closed; the result is null then and callers must test it.
  TWekNodeData* d = GetNodeData(TreeView_Project->currentItem());
  return d ? d->Form.data() : nullptr;
}

void TForm_WekMain::FocusProjectTree() {
  if (Panel_TreeView->isVisible() && TreeView_Project->isVisible() && TreeView_Project->isEnabled() &&
      TreeView_Project->focusPolicy() != Qt::NoFocus)
    TreeView_Project->setFocus();
}

TForm_Wek_Base* TForm_WekMain::FindDocWindow(int64_t Pointer) const {
  for (TForm_Wek_Base* w : DocWindows())
    if (reinterpret_cast<int64_t>(w) == Pointer) return w;
  return nullptr;
}

bool TForm_WekMain::ImportTextNow(const std::string& Text, std::string& Error) {
  // Exceptions of the engine end here and become a text for the caller. On success Error is
  // emptied, so an old message does not remain in it.
  try {
    FEngine->ImportTextDirect(Text);
  } catch (const std::exception& E) {
    Error = E.what();
    return false;
  }
  Error.clear();
  return true;
}

bool TForm_WekMain::ImportStreamNow(std::vector<uint8_t> Stream, std::string& Error) {
  try {
    FEngine->ImportStreamDirect(std::move(Stream));
  } catch (const std::exception& E) {
    Error = E.what();
    return false;
  }
  Error.clear();
  return true;
}

void TForm_WekMain::RunCommandLine(bool FirstTaken) {
  std::vector<std::string> params = Filer().Params;
  // The first parameter was already dealt with during startup; taking it again would open the same
  // file twice.
  if (FirstTaken && !params.empty()) params.erase(params.begin());
  // A name that is no file is said as such: it would stop the whole import as "unknown format".
  std::string notFiles;
  std::erase_if(params, [&notFiles](const std::string& P) {
    // Switches and empty entries pass this check and are skipped when the files are sorted below.
    // A leading "/" is not treated as a switch here, because absolute paths begin with it.
    if (P.empty() || P[0] == '-') return false;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(P, ec);
    if (std::filesystem::is_regular_file(st)) return false;
    const char* why = std::filesystem::is_directory(st) ? "This is a folder, not a file."
                      : std::filesystem::exists(st)     ? "This is not a regular file."
                                                        : "There is no such file.";
    // The messages are gathered with a blank line between them, so several wrong names produce one
    // dialog rather than one each.
    notFiles += std::string(notFiles.empty() ? "" : "\n\n") + std::string(SUnableToOpen) + "\n" + P + "\n" + why;
    return true;
  });
  if (!notFiles.empty())
    UIServices().MessageDlg(notFiles, platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
  if (std::none_of(params.begin(), params.end(), [](const std::string& P) { return !P.empty() && P[0] != '-'; }))
    return;
  // Every file as it would open alone, whatever the order: a project first, as
  // opening it replaces the windows; the data files last, as one job.
  std::vector<std::string> projects, forms, data;
  for (const std::string& p : params) {
    if (p.empty() || p[0] == '-') continue;
    if (Filer().IsProjectFile(p)) projects.push_back(p);
    else if (IsFormFile(p)) forms.push_back(p);
    else data.push_back(p);
  }
  for (const std::string& p : projects) {
    // Compares addresses, not texts, so just the first list entry qualifies even if the same path
    // is given twice. With FirstTaken this window is already in use, and all projects go to
    // further instances.
    if (&p == &projects.front() && !FirstTaken) {
      // The start folder of the file dialogs is put back, so a project named on the command line
      // does not change where they open.
      const std::string dir = Filer().InitialDir;
      Filer().OpenProject(p);
      Filer().InitialDir = dir;
    } else {
      // One project per copy of the program, as when a project is chosen in the Open dialog.
      StartSecondInstance(p);
    }
  }
  UIServices().ClearEscape();
  for (const std::string& p : forms) {
    OpenFormFile(p);
    // Escape gives up the rest of the command line: the remaining forms and the data import after
    // the loop.
    if (UIServices().IsKeyDown(platform::TKey::Escape)) return;
  }
  if (!data.empty()) FEngine->ImportCommandLine(data, 0);
}

// ---------------------------------------------------------------- form files

void TForm_WekMain::WriteFormStream(TQStreamer& S, TForm_Wek_Base* Window) {
  // The order of these writes is the file format, and ReadFormStream reads it back in the same
  // sequence. A new field needs a higher FormBlockVersion and a matching version test in the
  // reader.
  S.WriteFileHeader();
  S.WriteBlockBegin(FormBlockVersion);
  S.WriteVersionAndIdentifier(SFormIdent);
  S.WriteInteger(Window->WindowKind());
  Window->SaveToStream(S);
  S.WriteBlockEnd();
}

TForm_Wek_Base* TForm_WekMain::ReadFormStream(TQStreamer& S) {
  // Two kinds of start are accepted: the current file header, or the older identifier in its
  // place. Anything else is rejected before a window is made. Older files have no identifier
  // inside the block, hence the test of "current" further down.
  bool current = S.CheckFileHeader(true);
  if (!current && !S.CheckIdentifier(SOlderFormIdent, true)) throw EFileVersion();
  const int32_t v = S.ReadBlockBegin(FormBlockVersion);
  if (v >= 2) S.ReadString(S.WriterVersion, 0, 0, 1000);
  if (current) S.SkipString(0, 0, 1000);  // the identifier; a different one still opens
  int32_t kind = -1;
  S.ReadInteger(kind);
  // Tested ahead of makeWindow, so that a damaged or newer file ends with a readable message
  // instead of a null window.
  if (!IsWindowKindRegistered(kind))
    throw Exception("The form file holds a window of unknown kind " + std::to_string(kind) + ".");
  TForm_Wek_Base* w = makeWindow(kind, cm_Loading, {});
  try {
    w->LoadFromStream(S, false);
    S.ReadBlockEnd();
  } catch (...) {
    // The half-loaded window is already in the area and must go before the error travels on;
    // otherwise an empty frame would stay behind. OpenFormFile shows the message.
    w->CloseByProgram();
    delete w->Frame();
    throw;
  }
  w->SetFormFileName(S.FileName);
  // A form opened by itself is placed among the windows present now, not where it stood when
  // saved; a maximized one keeps its state and needs no place.
  w->ResetStoredPosition();
  if (!w->Frame()->isMaximized()) cascadeNewWindow(w);
  w->Frame()->show();
  w->AfterLoad(false);
  // makeWindow left these two steps out because of cm_Loading. They follow the load so that the
  // node is made from the loaded window and a failed load leaves nothing in the tree or the views.
  AddWindowNode(w, {}, TreeView_Project);
  AddWindowToAllViews(w, TabControl_Views);
  ActivateChild(w);
  w->update();
  return w;
}

bool TForm_WekMain::OpenFormFile(const std::string& FileName, bool* Cancelled) {
  // Both a failure and a cancel return false; this flag tells them apart, which OpenFormFromRecent
  // needs in order to keep the entry of a cancelled open.
  if (Cancelled) *Cancelled = false;
  TWaitCursor wait;
  try {
    // The file is read whole first, under a progress job: a Cancel there comes
    // before any window is made.
    TQStreamer S = TQStreamer::CreateInMemory();
    if (!ReadFileWithProgress(this, "Opening form", "Reading the form file", FileName, S)) {
      if (Cancelled) *Cancelled = true;
      return false;
    }
    // Must be set before reading, since ReadFormStream takes the window's form file name from the
    // stream.
    S.FileName = FileName;
    ReadFormStream(S);
  } catch (const std::exception& E) {
    showError(SUnableToOpen + FileName + "\n" + E.what());
    return false;
  }
  FormsFolder = folderOf(FileName);
  RecentMenu->AddRecentFile2(FileName, FileName);
  HandleMainMessage(CM_MainModified, 0, 0);
  return true;
}

bool TForm_WekMain::WriteFormFile(TForm_Wek_Base* Window, const std::string& FileName) {
  // The form's block holds its file name and the title made from it: both are
  // set for the writing and put back when the file is not written.
  const std::string oldName = Window->FormFileName(), oldTitle = Window->Title();
  Window->SetFormFileName(FileName);
  Window->TitleFromFormFile();
  // Used on both ways out without a file, the cancelled dialog and the exception, so the window
  // does not claim a name under which nothing was saved.
  auto putBack = [&] {
    Window->SetFormFileName(oldName);
    if (Window->Title() != oldTitle) Window->SetDocTitle(oldTitle);
  };
  TWaitCursor wait;
  try {
    // Curve samples are taken by reference: the modal progress dialog keeps them
    // unchanged until the file is written.
    TQStreamer S = TQStreamer::CreateInMemory();
    S.WriteByReference = true;
    WriteFormStream(S, Window);
    if (!SaveStreamWithProgress(this, "Saving form", "Saving the form", FileName, S)) {
      putBack();
      return false;
    }
  } catch (const std::exception& E) {
    putBack();
    showError(SUnableToSave + FileName + "\n" + E.what());
    return false;
  }
  RecentMenu->AddRecentFile2(FileName, FileName);
  FormsFolder = folderOf(FileName);
  return true;
}

bool TForm_WekMain::TryOpenFormFile(const std::string& FileName) {
  if (!IsFormFile(FileName)) return false;
  OpenFormFile(FileName);
  return true;
}

void TForm_WekMain::SaveActiveForm(const std::string& FileName) {
  TForm_Wek_Base* w = ActiveDocWindow();
  // The extension is compared without regard to case, so "A.KELF" is accepted; another extension
  // or a missing window is reported as a failed save.
  if (!w || lowerCase(std::filesystem::path(FileName).extension().string()) != ".kelf") {
    showError(SUnableToSave);
    return;
  }
  WriteFormFile(w, FileName);
}

std::string TForm_WekMain::PromptFormOpenName(const std::string& Dir, const std::string& Preset) {
  QFileDialog d(this, "Open form", qs(Dir));
  d.setFileMode(QFileDialog::ExistingFile);
  d.setNameFilter("KELO forms (*.kelf)");
  d.setDefaultSuffix("kelf");
  if (!Preset.empty()) d.selectFile(qs(Preset));
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  return d.selectedFiles().front().toStdString();
}

std::string TForm_WekMain::PromptFormSaveName(const std::string& Dir, const std::string& Preset) {
  QFileDialog d(this, "Save form", qs(Dir));
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setNameFilter("KELO forms (*.kelf)");
  d.setDefaultSuffix("kelf");
  if (!Preset.empty()) d.selectFile(qs(Preset));
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  return d.selectedFiles().front().toStdString();
}

std::string TForm_WekMain::OpenFormFileDialog(const std::string& FileName) {
  const std::string name = PromptFormOpenName(FormsFolder, FileName);
  if (name.empty() || !OpenFormFile(name)) return {};
  return name;
}

void TForm_WekMain::SaveFormFileDialog() {
  TForm_Wek_Base* w = ActiveDocWindow();
  if (!w) return;
  const std::string& current = w->FormFileName();
  // A form that already has a file starts in its own folder with its name without extension:
  // "/d/a.kelf" offers "a" in "/d/". A new one starts in the folder used last.
  const std::string dir = current.empty() ? FormsFolder : folderOf(current);
  const std::string preset = current.empty() ? std::string() : std::filesystem::path(current).stem().string();
  std::string name = PromptFormSaveName(dir, preset);
  if (name.empty()) return;
  // Adds the extension just where the name has none; one typed by the user is kept.
  if (std::filesystem::path(name).extension().empty()) name += ".kelf";
  WriteFormFile(w, name);
}

bool TForm_WekMain::OpenFormFromRecent(const std::string& FileName, std::string& Opened) {
  if (FileName.empty()) return false;
  // The result and Opened together tell the recent menu what to do: true with a name means it was
  // opened, true with an empty name that the entry was not usable, and false with the name that
  // the entry is to stay.
  if (std::filesystem::exists(FileName)) {
    bool cancelled = false;
    Opened = OpenFormFile(FileName, &cancelled) ? FileName : std::string();
    // A cancelled open declines with the name: the entry stays.
    if (cancelled) Opened = FileName;
    return !cancelled;
  }
  const TMissingRecentChoice choice = AskMissingRecentFile(FileName);
  if (choice == TMissingRecentChoice::Remove) {
    Opened.clear();
    return true;
  }
  if (choice == TMissingRecentChoice::Locate)
    Opened = OpenFormFileDialog(std::filesystem::path(FileName).filename().string());
  if (!Opened.empty()) return true;
  // Kept: the menu leaves an entry alone when its handler declines with the name.
  Opened = FileName;
  return false;
}

void TForm_WekMain::OpenStartDocument(const std::string& FileName) {
  const std::string path = SettingsProgramFolder() + FileName;
  // The document is optional: without it startup continues and no empty editor appears.
  if (!std::filesystem::exists(path)) return;
  if (auto* editor = dynamic_cast<TForm_Editor*>(NewDocWindow(5, {}))) editor->OpenReadOnly(path);
  QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- project block

TPictureExportSettings& TForm_WekMain::PictureExport() { return CreatePictureForm(this).Settings(); }

TProjectParts TForm_WekMain::projectParts() {
  // Filled anew for each save or load, because it holds a snapshot of the windows together with
  // pointers to members of this object. It must not be kept beyond that operation.
  TProjectParts p;
  p.Windows = DocWindows();
  p.Tree = TreeView_Project;
  p.Tabs = TabControl_Views;
  p.TileColumns = &TileColumns;
  p.Picture = &PictureExport();
  p.Styles = GlobalStyleManager();
  p.MakeWindow = [this](int32_t Kind) { return makeWindow(Kind, cm_Loading, {}); };
  // Used for a window that cannot be kept during the read: closed as by the program and deleted at
  // once, like a form that failed to load.
  p.DropWindow = [](TForm_Wek_Base* W) {
    W->CloseByProgram();
    delete W->Frame();
  };
  return p;
}

void TForm_WekMain::SaveProject(TQStreamer& S) {
  TProjectParts p = projectParts();
  WriteProjectBlock(S, p);
}

void TForm_WekMain::LoadProject(TQStreamer& S, const TFileIdInfo&) {
  TUpdatesOff off(centralWidget());
  TProjectParts p = projectParts();
  // The memory check applies to a file the user opens. When the previous project is restored after
  // a failed open the flag is off, so its windows are not refused.
  p.LimitMemory = Filer().OpeningFile;
  ReadProjectBlock(S, p);
}

void TForm_WekMain::AfterProjectLoaded() {
  TWaitCursor wait;
  Actions->RebuildStyleMenus();  // the project brought its own styles
  TForm_Wek_Base* selected = nullptr;
  {
    TUpdatesOff off(centralWidget());
    // Showing and linking the windows moves and activates them; with the flag set, none of this is
    // written into the stored views.
    Rebuilding = true;
    try {
      const std::vector<TForm_Wek_Base*> list = DocWindows();
      for (TForm_Wek_Base* w : list) {
        w->Frame()->show();
        w->AfterLoad(true);
      }
      LinkTree(TreeView_Project, list);
      LinkViews(TabControl_Views, list);
      TForm_Wek_Base::MakeWindowIdsUnique(list);
      // A project without stored views still gets one holding all its windows, so ApplyCurrentView
      // has something to work on.
      if (TabControl_Views->count() == 0)
        AddView(TabControl_Views, TileColumns, 0, &list, Filer().ChildsMaximized);
      ApplyCurrentView(TabControl_Views, selected);
    } catch (const std::exception& E) {
      // The error is shown and the sequence continues, so Rebuilding is cleared and the window
      // stays usable with the parts loaded so far.
      showError(E.what());
    }
    Rebuilding = false;
  }
  if (selected) {
    ActivateChild(selected);
    // Called directly as well, because Qt does not report an activation when the window was active
    // before, and tree and view would then miss their mark.
    markWindow(selected);
    if (IsCurrentViewMaximized(TabControl_Views)) selected->Frame()->showMaximized();
  }
  if (TForm_Picture* picture = PictureForm()) picture->UpdateControls();
  // Lets events queued by the loading run first; changes they report are then covered by the
  // clearing of the modified state after them.
  QCoreApplication::processEvents();
  ClearAllModified();
}

void TForm_WekMain::ClearForOpen() {
  TWaitCursor wait;
  Rebuilding = true;
  // The order matters: windows close before the styles are replaced, the style file is read before
  // the picture form is reset from it, and the style menus are built last from the new styles.
  CloseAllWindows();
  LoadDefaultStyleFile();
  ResetPictureForm();  // takes the manager's first picture style
  Actions->RebuildStyleMenus();
  TreeView_Project->clear();
  ClearViews(TabControl_Views);
  Marking = Selecting = Rebuilding = DeletingBranch = false;
  TForm_MainBase::ClearForOpen();
}

void TForm_WekMain::ClearForNew() {
  // Unlike ClearForOpen, the flags stay up until the frame's part is done, as the new empty view
  // added below changes the current tab.
  Rebuilding = Selecting = true;
  CloseAllWindows();
  LoadDefaultStyleFile();
  ResetPictureForm();  // takes the manager's first picture style
  Actions->RebuildStyleMenus();
  TreeView_Project->clear();
  ClearViews(TabControl_Views);
  AddView(TabControl_Views, TileColumns, 0, nullptr, false);
  ProgressBar->setValue(0);
  TForm_MainBase::ClearForNew();
  Marking = Selecting = Rebuilding = DeletingBranch = false;
}

void TForm_WekMain::ClearAllModified() {
  StatusBar->hide();
  StatusPane->clear();
  // Windows first, then the project as a whole: each keeps a modified state of its own.
  for (TForm_Wek_Base* w : DocWindows()) w->ClearModified();
  TForm_MainBase::ClearAllModified();
}

bool TForm_WekMain::ConfirmDiscard() {
  const int answer = UIServices().MessageDlg(
      "The project \"" + Filer().GetProjectName() + "\" has been modified.\n\nDiscard the changes?",
      platform::TMsgDlgType::Confirmation, platform::mbYes | platform::mbNo, platform::mbNo);
  return answer == platform::mbYes;
}

std::string TForm_WekMain::GetFileFilter(int32_t Kind) {
  // Pairs of label and pattern separated by bars. Kind 3 puts a combined entry in front, kind 4
  // offers the two types separately, and other kinds have no filter.
  if (Kind == 3) return "KELO all (*.kelo;*.kelf)|*.kelo;*.kelf|KELO projects (*.kelo)|*.kelo|KELO forms (*.kelf)|*.kelf";
  if (Kind == 4) return "KELO projects (*.kelo)|*.kelo|KELO forms (*.kelf)|*.kelf";
  return {};
}

// ---------------------------------------------------------------- settings

void TForm_WekMain::SetImportCtrlDir(const std::string& Dir) {
  ImportCtrlDir = Dir;
  // The engine is tested because Teardown releases it before the rest of the window.
  if (FEngine) FEngine->SetImportCtrlDir(Dir);
  UpdateImportCtrlEditorFolder();
}

void TForm_WekMain::LoadSettings(const TIniFile& Ini) {
  LoadAllPreferences(Ini, DesktopColors);
  // A failure in these groups is swallowed, so that the remaining settings, such as folders, view
  // flags and window placement, are still loaded.
  try {
    ReadFourierResponsePrefs(Ini);
    ReadExportPrefs(Ini);
    ReadImportPrefs(Ini, ImportCtrlDir);
  } catch (...) {
  }
  if (TStyleManager* m = GlobalStyleManager()) LoadNewControlStyleNames(Ini, *m);
  SetImportCtrlDir(ImportCtrlDir);
  FormsFolder = Ini.ReadString("Program", "FormsInitialDir", SettingsDocumentsFolder());
  SkipWelcome = Ini.ReadBool("Hint Forms", "Skip_WelcomeScript", false);
  // The flags travel as a set of bit numbers: ViewFlags 5 becomes the set of 0 and 2 and is
  // rebuilt by shifting. The present flags serve as the default when nothing is stored.
  TViewSet current;
  for (int32_t b = 0; b < 8; ++b)
    if ((ViewFlags >> b) & 1) current.insert(b);
  const TViewSet set = TextToViewSet(Ini.ReadString("Program", "ViewSet", ViewSetToText(current)), current);
  ViewFlags = 0;
  for (int32_t b : set) ViewFlags |= 1 << b;

  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  // Fallback placement of 850 by 550, used when the window has no real size yet. QRect's right and
  // bottom are the last pixels inside, so 1 is added for the exclusive edges used here.
  TRect r{60, 60, 910, 610};
  if (g.width() > 1) r = TRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  int32_t splitter = Splitter->sizes().value(0, 200);
  bool maximized = isMaximized();
  QRect desk(0, 0, 1920, 1080);
  if (QScreen* s = QGuiApplication::primaryScreen()) desk = s->virtualGeometry();
  ReadMainPlacement(Ini, TRect{desk.left(), desk.top(), desk.right() + 1, desk.bottom() + 1}, r, splitter, maximized);
  // The stored rectangle is the inner one: the title bar lies above it and must stay within reach.
  std::vector<TRect> screens;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect a = s->availableGeometry();
    screens.push_back(TRect{a.left(), a.top(), a.right() + 1, a.bottom() + 1});
  }
  // The title bar height is the distance between the frame's top and the inner area's top; it is 0
  // while the window has no frame yet.
  KeepTitleBarOnScreen(r, std::max(0, geometry().top() - frameGeometry().top()), screens);
  setGeometry(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
  const int total = std::max(Splitter->width(), 400);
  // The window area keeps at least 100 pixels: of 1000 in total, a stored position of 200 gives
  // 200 and 800, while one of 950 gives 950 and 100, which the splitter then scales to fit.
  Splitter->setSizes({splitter, std::max(100, total - splitter)});
  // Maximized after the normal geometry is set, so that restoring the window returns to the stored
  // rectangle.
  if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
  ApplyDesktopColors(DesktopColors);
}

void TForm_WekMain::SaveSettings(TIniFile& Ini) {
  Ini.WriteString("Program", "FormsInitialDir", FormsFolder);
  TViewSet set;
  for (int32_t b = 0; b < 8; ++b)
    if ((ViewFlags >> b) & 1) set.insert(b);
  Ini.WriteString("Program", "ViewSet", ViewSetToText(set));
  if (const TStyleManager* m = GlobalStyleManager()) SaveNewControlStyleNames(Ini, *m);
  // For a maximized or minimized window the normal rectangle is stored, and the maximized state
  // goes beside it; otherwise the next start would restore to full-screen size.
  const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  WriteMainPlacement(Ini, TRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, Splitter->sizes().value(0, 200),
                     isMaximized());
}

void TForm_WekMain::ApplyViewFlags() {
  TUpdatesOff off(MdiArea);
  Panel_TreeView->setVisible((ViewFlags >> vf_TreePanel) & 1);
  Panel_Toolbar->setVisible((ViewFlags >> vf_Toolbar) & 1);
  for (TForm_Wek_Base* w : DocWindows()) {
    w->SetTreeMode((ViewFlags >> vf_TreePanel) & 1);
    w->ApplyWindowState();
  }
}

void TForm_WekMain::ApplyDesktopColors(const TWekDesktopColorsRec& Colors) {
  // The tool bar's diagonal gradient: the stored colours, or the program's own.
  QColor from(216, 216, 216), to(140, 136, 198);
  if (DesktopGradientVisible(Colors)) {
    // When one of the two colours is unset the other takes its place, so both ends are equal and
    // the bar shows a single colour.
    from = ToQColor(Colors.Colors[0] == clNone ? Colors.Colors[1] : Colors.Colors[0]);
    to = ToQColor(Colors.Colors[1] == clNone ? Colors.Colors[0] : Colors.Colors[1]);
  }
  static_cast<TGradientToolBar*>(Panel_Toolbar)->SetGradient(true, from, to);
  QPalette p = Panel_TreeView->palette();
  const QColor tree = Colors.Colors[2] == clNone ? palette().color(QPalette::Window) : ToQColor(Colors.Colors[2]);
  p.setColor(QPalette::Window, tree);
  Panel_TreeView->setPalette(p);
  QPalette tp = TreeView_Project->palette();
  // The tree paints its background with the Base role and the panel with Window. A set colour goes
  // to both, while an unset one returns each to the main window's own colour for that role.
  tp.setColor(QPalette::Base, Colors.Colors[2] == clNone ? palette().color(QPalette::Base) : tree);
  TreeView_Project->setPalette(tp);
}

// ---------------------------------------------------------------- messages

bool TForm_WekMain::HandleMainMessage(uint32_t Msg, int64_t WParam, int64_t LParam) {
  switch (Msg) {
    case CM_MainStartup: {
      // Whatever the frame opens or creates during startup must not be taken for the user's
      // selection. Tool bar and tree are shown after it, by the loaded flags.
      Rebuilding = Selecting = true;
      TForm_MainBase::HandleMainMessage(Msg, WParam, LParam);
      Rebuilding = Selecting = false;
      HandleMainMessage(CM_MainLinkLabel, 0, 0);
      ApplyViewFlags();
      if (Filer().Params.empty() && !SkipWelcome) OpenStartDocument(SWelcomeDocument);
      // The welcome window marks the project modified through NewDocWindow; clearing here lets the
      // program start unmodified.
      ClearAllModified();
      return true;
    }
    case CM_MainCommandLine:
      RunCommandLine(WParam == 1);
      return true;
    case CM_GraphStyleAssigned:
      // Sent synchronously: both pointers are alive for the call.
      if (WParam != 0)
        LayoutStyleAssigned(reinterpret_cast<const TGraphStyle_Base*>(WParam)->Name,
                            reinterpret_cast<TQGraph_Base*>(LParam));
      return true;
    case CM_EditorStyleAssigned:
      // Sent synchronously by the assign dialog: the style and the editor are alive.
      if (WParam != 0)
        EditorStyleAssigned(reinterpret_cast<const TEditorStyleValue*>(WParam)->StyleName(),
                            reinterpret_cast<QWidget*>(LParam));
      return true;
    case CM_WekWindowClosed:
      Filer().ChildsMaximized = WParam != 0;
      // Deferred because the window is still closing when the message arrives, and its references
      // in tree and views are not yet null.
      QTimer::singleShot(0, this, [this] { windowClosed(); });
      // The erase must stay first in the condition: it removes the note left by CloseAllWindows in
      // any case. Without it, a later window at the same address would close without marking the
      // project modified.
      if (FClearedWindows.erase(LParam) == 0 && !Filer().Loading && !Rebuilding) Filer().SetModified();
      return true;
    case CM_WekWindowState:
      if (Rebuilding) return true;
      Filer().ChildsMaximized = WParam == 2;
      // The window may have gone since it posted: only a live one is recorded.
      if (TForm_Wek_Base* w = FindDocWindow(LParam)) {
        SetCurrentViewMinimized(TabControl_Views, w);
        SetCurrentViewMaximized(TabControl_Views, WParam == 2);
      }
      return true;
    case CM_WekNextWindow:
    case CM_MainTreeFocus:
      FocusProjectTree();
      return true;
    case CM_MainLinkLabel:
      URLLabel_TumlexItem->setVisible(true);
      return true;
    case platform::wm_GraphImportHere:
      ImportRequest(WParam, LParam);
      return true;
    case platform::wm_GraphPasteHere:
      PasteRequest(WParam, LParam);
      return true;
    default:
      // The action module has the first chance and the frame takes the rest. The pointer is tested
      // because messages can arrive before the constructor has created the module.
      if (Actions && Actions->HandleMainMessage(Msg, WParam, LParam)) return true;
      return TForm_MainBase::HandleMainMessage(Msg, WParam, LParam);
  }
}

// ---------------------------------------------------------------- shut-down

void TForm_WekMain::closeEvent(QCloseEvent* E) {
  // The open control-file editor first: it may hold an unsaved text.
  try {
    if (!QueryCloseImportCtrlEditor()) {
      // The user chose to keep the editor open, so the main window stays as well and the frame's
      // own closing steps are not reached.
      E->ignore();
      return;
    }
    if (DocWindows().empty()) ClearAllModified();
  } catch (...) {
  }
  TForm_MainBase::closeEvent(E);
}

void TForm_WekMain::Teardown() {
  // Called by the destructor and possibly earlier; the second call does nothing.
  if (FTornDown) return;
  FTornDown = true;
  SetDesktopColorsApplier(nullptr);
  // Threads first (imports, then processing), then the windows: their graphs
  // leave the registry while it exists. The libraries go after the main window.
  FEngine.reset();
  for (TForm_Wek_Base* w : DocWindows()) w->StopProcThread();
  CloseAllWindows();
  // The picture window's copies leave the graph registry with it.
  SetCopyAsPictureHandler(nullptr);
  FreePictureForm();
  // Drops the lambda that captures this window, before the manager it serves is freed.
  StyleManagerHooks() = {};
  FreeStyleManager();
  setAcceptDrops(false);
  FreeAllViewData(TabControl_Views);
  // The widgets' own destruction must not reach the action module's filter:
  // by then this window is no longer a main window.
  if (Actions) {
    TreeView_Project->removeEventFilter(Actions);
    TabControl_Views->removeEventFilter(Actions);
    MdiArea->viewport()->removeEventFilter(Actions);
    removeEventFilter(Actions);
  }
}

void TForm_WekMain::dragEnterEvent(QDragEnterEvent* E) {
  if (E->mimeData()->hasUrls()) E->acceptProposedAction();
}

void TForm_WekMain::dropEvent(QDropEvent* E) {
  std::vector<std::string> files;
  for (const QUrl& u : E->mimeData()->urls())
    if (u.isLocalFile()) files.push_back(u.toLocalFile().toStdString());
  E->acceptProposedAction();
  // Handled after the drop has returned: the import can open modal dialogs, and the program the
  // files were dragged from would otherwise wait for them.
  if (!files.empty()) QTimer::singleShot(0, this, [this, files] { DropFiles(files); });
}

}  // namespace kelo
