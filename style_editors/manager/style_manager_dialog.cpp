/*
 * Runs the modal window that manages graph styles on a private working set. Init copies the global
 * set into FWorking, has the tree rebuilt from it and selects a style; the style commands then
 * change FWorking and the tree together, and ApplyToProject hands the set to the project.
 * FModified marks changes that are not applied yet, and AskApply consults it before a file is
 * loaded or the window closes. Loading a style file replaces the content of FWorking, after which
 * the tree has to be rebuilt because its nodes point at the styles. The order of use is construct,
 * Init, then run modally.
 */
#include "style_editors/manager/style_manager_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/files/inifile.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/recent.h"
#include "graph/base/graph_startup.h"
#include "graph/style/graph_style_factory.h"
#include "graph/style/style_manager.h"
#include "platform/qt/qt_clipboard.h"
#include "style_editors/base/style_base.h"
#include "style_editors/install/style_editors.h"
#include "style_editors/manager/style_dialogs.h"
#include "style_editors/testgraph/test_graph.h"

namespace kelo {

namespace {
constexpr int32_t StyleManagerHelpContext = 2200;
constexpr const char* FileHintText =
    "Styles are stored with the project, whereas Style-Files are only used for new projects.";
}  // namespace

// The order of creation matters: the editors take a pointer to the test graph, the tree takes one
// to the working set, and buildLayout places the tree and the actions that buildActions made. The
// tree stays empty until Init calls Rebuild.
TForm_StyleManager::TForm_StyleManager(QWidget* Owner)
    : TForm_HelpBase(Owner), FWorking(std::make_unique<TStyleManager>(GlobalStyleSlotCount)) {
  setObjectName("Form_StyleManager");
  setWindowTitle("Style manager");
  SetHelpContext(StyleManagerHelpContext);
  // The callback looks up the selection at the moment it is called. FTree is still null here,
  // which GetSelectedStyleOfKind allows for by returning null.
  FTestGraph = std::make_unique<TForm_TestGraph>(this, [this](int32_t Kind) { return GetSelectedStyleOfKind(Kind); });
  // The style kind, 0 to 3, is the index into FEditors. The editors get a raw pointer to the test
  // graph; FEditors is declared after FTestGraph and is therefore destroyed before it.
  for (int32_t Kind = 0; Kind < 4; ++Kind) FEditors[size_t(Kind)] = CreateStyleEditor(Kind, this, FTestGraph.get());
  FTree = new TTreeview_StyleManger(this, this, FWorking.get());
  buildActions();
  buildLayout();
  // With extended selection the current item and the selected items can change independently, for
  // example on a Ctrl+click, so both signals refresh the actions.
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, &TForm_StyleManager::UpdateActions);
  connect(FTree, &QTreeWidget::currentItemChanged, this, &TForm_StyleManager::UpdateActions);
  UpdateActions();
  resize(480, 560);
}

// Without the explicit delete the tree would go as a child widget in the QWidget destructor, which
// runs after the members, FWorking among them, are gone.
TForm_StyleManager::~TForm_StyleManager() {
  // The tree points into the working set: it goes first.
  delete FTree;
  // The test graph holds the selection callback until it is destroyed itself; with null here the
  // callback yields no style instead of reading a deleted tree.
  FTree = nullptr;
}

// Null for a kind outside 0 to 3; EditStyle and NewStyle check for that and stop.
TForm_Style_Base* TForm_StyleManager::Editor(int32_t Kind) const {
  return Kind >= 0 && Kind < 4 ? FEditors[size_t(Kind)].get() : nullptr;
}

// ====================================================================== building

void TForm_StyleManager::buildActions() {
  // Creates one action, stores it in the member passed by reference and adds it to the dialog
  // itself. That last step makes the shortcuts of Apply and Help work: buildLayout puts these two
  // into no menu or toolbar, and a window shortcut needs a widget that carries the action.
  auto Make = [this](QAction*& A, const char* Name, const QString& Caption, const QKeySequence& Key,
                     const QString& Hint, auto Slot) {
    A = new QAction(Caption, this);
    A->setObjectName(Name);
    if (!Key.isEmpty()) A->setShortcut(Key);
    A->setShortcutContext(Qt::WindowShortcut);
    A->setToolTip(Hint);
    A->setStatusTip(Hint);
    connect(A, &QAction::triggered, this, Slot);
    addAction(A);
  };
  Make(Action_File_Open, "Action_File_Open", "&Open...", QKeySequence("Ctrl+O"), "Open Style-File",
       [this] { OpenFile(); });
  Make(Action_File_Save, "Action_File_Save", "&Save", QKeySequence("Ctrl+S"), "Save to Style-File", [this] { Save(); });
  Make(Action_File_SaveAs, "Action_File_SaveAs", "Save &as...", {}, "Save to Style-File", [this] { SaveFile(true); });
  Make(Action_Project_Apply, "Action_Project_Apply", "&Apply to project", QKeySequence("Ctrl+A"),
       "Apply styles to current project", [this] { ApplyToProject(); });
  Make(Action_Exit, "Action_Exit", "Exit", {}, "Close style manager", [this] { close(); });
  Make(Action_Styles_New, "Action_Styles_New", "New...", QKeySequence(Qt::Key_Insert), "Create new style",
       [this] { NewStyle(); });
  Make(Action_Styles_Edit, "Action_Styles_Edit", "Edit...", QKeySequence("Ctrl+Return"), "Edit selected style",
       [this] { EditStyle(); });
  Make(Action_Styles_Rename, "Action_Styles_Rename", "Rename", QKeySequence(Qt::Key_F2), "Rename selected style",
       [this] {
         // The root has no style and cannot be renamed. Text typed in the in-place editor comes
         // back through the tree's onItemChanged, which does the renaming.
         if (QTreeWidgetItem* n = FTree->currentItem(); TTreeview_StyleManger::IsStyleNode(n)) FTree->editItem(n, 0);
       });
  // Copying changes the clipboard but not the selection, so no tree signal would refresh the Paste
  // action; the lambda does it after the copy.
  Make(Action_Styles_Copy, "Action_Styles_Copy", "Copy", QKeySequence("Ctrl+C"), "Copy style to clipboard",
       [this] { FTree->CopyToClipboard(false), UpdateActions(); });
  Make(Action_Styles_Cut, "Action_Styles_Cut", "Cut", QKeySequence("Ctrl+X"), "Copy style to clipboard and delete",
       [this] { FTree->CopyToClipboard(true), UpdateActions(); });
  Make(Action_Styles_Paste, "Action_Styles_Paste", "Paste", QKeySequence("Ctrl+V"), "Paste style from clipboard",
       [this] { FTree->Paste(), UpdateActions(); });
  Make(Action_Styles_Del, "Action_Styles_Del", "Delete...", QKeySequence("Ctrl+Del"), "Delete style",
       [this] {
         // Asks unless Ctrl is held (Ctrl+Del deletes at once).
         if (TTreeview_StyleManger::IsStyleNode(FTree->currentItem()) && ConfirmDeleteItems("Style")) DeleteStyle();
       });
  Make(Action_ShowGraph, "Action_ShowGraph", "Show test graph", QKeySequence("Ctrl+G"), "Show example graphs",
       [this] {
         PlaceFormNextToControl(this, FTestGraph.get(), 3);
         FTestGraph->ShowWindow();
         FTestGraph->ApplyStyle(nullptr);
       });
  Make(Action_Help, "Action_Help", "Help...", QKeySequence("Ctrl+N"), "Show help", [this] { ShowHelpFor(0, this); });
}

// Needs the tree and the actions to exist already. It also creates FRecent, which Init, OpenFile
// and SaveFile use without a check.
void TForm_StyleManager::buildLayout() {
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);

  FMenuBar = new QMenuBar(this);
  QMenu* Files = FMenuBar->addMenu("Style-&Files    ");
  Files->addActions({Action_File_Open, Action_File_Save, Action_File_SaveAs});
  Files->addSeparator();
  Files->addAction(Action_Exit);
  FMenuBar->addMenu("&Edit")->addActions({Action_Styles_Copy, Action_Styles_Cut, Action_Styles_Paste,
                                           Action_Styles_Del});
  FMenuBar->addMenu("&Style")->addActions({Action_Styles_New, Action_Styles_Edit, Action_Styles_Rename});
  FMenuBar->addMenu("&Graph")->addAction(Action_ShowGraph);
  L->setMenuBar(FMenuBar);

  FToolBar = new QToolBar(this);
  FToolBar->setObjectName("Panel_Toolbar");
  FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  PopupMenu_RecentFiles = new QMenu(this);
  FToolBar->addAction(Action_File_Open);
  // Makes Open a split button: its main part runs the action, its arrow drops down the recent
  // files.
  if (auto* B = qobject_cast<QToolButton*>(FToolBar->widgetForAction(Action_File_Open))) {
    B->setMenu(PopupMenu_RecentFiles);
    B->setPopupMode(QToolButton::MenuButtonPopup);
  }
  FToolBar->addAction(Action_File_Save);
  FToolBar->addSeparator();
  FToolBar->addActions({Action_Styles_Copy, Action_Styles_Paste});
  FToolBar->addSeparator();
  FToolBar->addActions({Action_Styles_New, Action_ShowGraph, Action_Styles_Edit});
  L->addWidget(FToolBar);

  auto* Body = new QWidget(this);
  auto* B = new QVBoxLayout(Body);
  B->addWidget(FTree, 1);
  PopupMenu = new QMenu(this);
  PopupMenu->addActions({Action_Styles_Copy, Action_Styles_Cut, Action_Styles_Paste, Action_Styles_Del});
  PopupMenu->addSeparator();
  PopupMenu->addActions({Action_Styles_New, Action_Styles_Edit, Action_Styles_Rename});
  PopupMenu->addSeparator();
  PopupMenu->addAction(Action_ShowGraph);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    // A right-click inside the selection keeps it, so that Copy and Cut still take all selected
    // styles; a click on an unselected node makes that node current. The position is in viewport
    // coordinates, as itemAt expects.
    if (QTreeWidgetItem* n = FTree->itemAt(P); n && !n->isSelected()) FTree->setCurrentItem(n);
    // Another program may have changed the clipboard since the last selection change, so Paste is
    // checked again before the menu shows.
    UpdateActions();
    PopupMenu->popup(FTree->viewport()->mapToGlobal(P));
  });

  // The legend of the tree's images.
  auto* Icons = new QWidget(Body);
  Icons->setObjectName("Panel_Icons");
  auto* I = new QHBoxLayout(Icons);
  I->setContentsMargins(0, 2, 0, 2);
  const std::pair<int32_t, const char*> Legend[] = {
      {gst_Annot, "Annotations"}, {gst_Layout, "Graph Layout"}, {gst_Editor, "Editor layout"},
      {gst_Picture, "Copy as Picture"}};
  for (const auto& [Kind, Text] : Legend) {
    auto* Img = new QLabel(Icons);
    Img->setPixmap(StyleKindIcon(Kind).pixmap(16, 16));
    I->addWidget(Img);
    I->addWidget(new QLabel(Text, Icons));
    I->addSpacing(6);
  }
  I->addStretch();
  B->addWidget(Icons);

  Label_FileHint = new QLabel(FileHintText, Body);
  Label_FileHint->setObjectName("Label_FileHint");
  Label_FileHint->setWordWrap(true);
  B->addWidget(Label_FileHint);

  auto* Buttons = new QHBoxLayout;
  Button_Apply = new QPushButton("&Apply", Body);
  Button_Exit = new QPushButton("Exit", Body);
  Button_Help = new QPushButton("Help...", Body);
  // Push buttons in a QDialog are auto-default, so Enter pressed in the tree could click one of
  // them; switching this off leaves Enter to the tree.
  Button_Apply->setAutoDefault(false);
  Button_Exit->setAutoDefault(false);
  Button_Help->setAutoDefault(false);
  Buttons->addStretch();
  Buttons->addWidget(Button_Apply);
  Buttons->addWidget(Button_Exit);
  Buttons->addWidget(Button_Help);
  B->addLayout(Buttons);
  connect(Button_Apply, &QPushButton::clicked, Action_Project_Apply, &QAction::trigger);
  connect(Button_Exit, &QPushButton::clicked, Action_Exit, &QAction::trigger);
  connect(Button_Help, &QPushButton::clicked, Action_Help, &QAction::trigger);
  L->addWidget(Body, 1);

  auto* Status = new QStatusBar(this);
  Status->setSizeGripEnabled(false);
  StatusPane_Filename = new QLabel(Status);
  StatusPane_Filename->setObjectName("StatusPane_Filename");
  StatusPane_Filename->setToolTip("Double-click to open a style file");
  // QLabel has no double-click signal, so eventFilter catches the event and opens the file dialog.
  StatusPane_Filename->installEventFilter(this);
  StatusPane_Mod = new QLabel(Status);
  StatusPane_Mod->setObjectName("StatusPane_Mod");
  // Room for "MOD" plus 12 pixels is kept even while the text is empty, so the file name beside it
  // does not change width when the mark appears.
  StatusPane_Mod->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("MOD") + 12);
  Status->addWidget(StatusPane_Filename, 1);
  Status->addPermanentWidget(StatusPane_Mod);
  L->addWidget(Status);

  FRecent = new TQFileRecentMenu2(this, "Styles");
  FRecent->NumFiles1 = 10;
  FRecent->NumFiles2 = 0;
  FRecent->SetPopupMenu(PopupMenu_RecentFiles);
  // The outcome travels in New, not in the return value: the name, or an empty string when the
  // file is missing or failed to load.
  FRecent->OnFileOpen1 = [this](void*, const std::string& Org, std::string& New) {
    New = OpenRecentFile(Org);
    return true;
  };
}

bool TForm_StyleManager::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == StatusPane_Filename && E->type() == QEvent::MouseButtonDblClick) {
    OpenFile();
    return true;
  }
  return TForm_HelpBase::eventFilter(Watched, E);
}

// ====================================================================== state

void TForm_StyleManager::SetFileName(const std::string& Name) {
  // Changes the name and its display; nothing is loaded, and the settings are written later by
  // saveSettings.
  FFileName = Name;
  showFileName();
}

// Shortens the name in the middle to fit the pane, with a floor of 80 pixels: a pane 300 wide
// gives 292, one 60 wide gives 80 instead of 52. The tooltip carries the full name.
void TForm_StyleManager::showFileName() {
  const QString Full = QString::fromStdString(FFileName);
  const int Width = std::max(80, StatusPane_Filename->width() - 8);
  StatusPane_Filename->setText(QFontMetrics(StatusPane_Filename->font()).elidedText(Full, Qt::ElideMiddle, Width));
  StatusPane_Filename->setToolTip(Full.isEmpty() ? "Double-click to open a style file" : Full);
}

// The two marks are not symmetric: true sets the dialog's mark and that of the working set, while
// false clears the dialog's mark and leaves FWorking->Modified as it is.
void TForm_StyleManager::SetModified(bool Value) {
  FModified = Value;
  if (Value) FWorking->Modified = true;
  StatusPane_Mod->setText(Value ? "MOD" : "");
}

// The styles come from the global set, not from the remembered file; the file name is restored for
// display and for the next save. The tree is rebuilt after the copy, since its nodes point into
// FWorking.
void TForm_StyleManager::Init(bool SelectGiven, int32_t Kind, const std::string& Name) {
  std::string File;
  try {
    // Unreadable settings are no reason to stop: the window then opens without a file name or
    // recent files.
    std::unique_ptr<TIniFile> Ini = OpenUserIniFile();
    File = Ini->ReadString("Styles", "TemplateFilename", "");
    FRecent->LoadFromIni(*Ini);
  } catch (const std::exception&) {
  }
  // A remembered file that is gone is forgotten, so the next Save asks for a name.
  if (!File.empty() && !QFileInfo::exists(QString::fromStdString(File))) File.clear();
  SetFileName(File);
  if (!File.empty()) FRecent->AddRecentFile1(File, File);
  if (const TStyleManager* Global = GlobalStyleManager()) {
    FWorking->AssignFrom(*Global);
    FWorking->MarkAppliedNames();
    FWorking->RelinkSnapshots();
  }
  SetModified(false);
  // SetModified(false) does not touch the mark of the working set, so it is taken over from the
  // global set here.
  FWorking->Modified = GlobalStyleManager() ? GlobalStyleManager()->Modified : false;
  FTree->Rebuild();
  FTree->SelectStyle(SelectGiven, Kind, Name);
  // SelectStyle selects nothing when it finds no match; the root then serves as current node,
  // which NewStyle needs.
  if (FTree->currentItem() == nullptr) FTree->setCurrentItem(FTree->Root());
  FTree->setFocus();
  UpdateActions();
}

// Judges by the current node, not by the whole selection. Copy also works on the root, where it
// takes all styles; Cut and Delete need a style without children.
void TForm_StyleManager::UpdateActions() {
  QTreeWidgetItem* Node = FTree->currentItem();
  const bool Style = TTreeview_StyleManger::IsStyleNode(Node);
  const bool Leaf = Node != nullptr && Node->childCount() == 0;
  Action_Styles_Edit->setEnabled(Style);
  Action_Styles_Rename->setEnabled(Style);
  Action_Styles_Copy->setEnabled(Node != nullptr);
  Action_Styles_Cut->setEnabled(Style && Leaf);
  Action_Styles_Del->setEnabled(Style && Leaf);
  Action_Styles_Paste->setEnabled(CF_YDLibGraphItems != 0 && platform::IsClipboardFormatAvailable(CF_YDLibGraphItems));
}

// Null both when no style is current and when the current one is of another kind, so a caller may
// cast the result to the class of Kind.
const TGraphStyle_Base* TForm_StyleManager::GetSelectedStyleOfKind(int32_t Kind) const {
  const TGraphStyle_Base* s = FTree ? FTree->SelectedStyle() : nullptr;
  return s != nullptr && s->StyleKind() == Kind ? s : nullptr;
}

// Styles of the other two kinds leave the test graph as it was.
void TForm_StyleManager::ShowInTestGraph(const TGraphStyle_Base* Style) {
  if (FTestGraph && Style && (Style->StyleKind() == gst_Layout || Style->StyleKind() == gst_Annot))
    FTestGraph->ApplyStyle(Style);
}

// ====================================================================== styles

void TForm_StyleManager::EditStyle() {
  // The editor page works from the style and its ancestor, and the style is written back by
  // StoreStyle after OK alone; Cancel skips that step.
  QTreeWidgetItem* Node = FTree->currentItem();
  TGraphStyle_Base* Style = TTreeview_StyleManger::NodeStyle(Node);
  if (Style == nullptr) return;
  TForm_Style_Base* Page = Editor(Style->StyleKind());
  if (Page == nullptr) return;
  if (FTestGraph->isVisible()) FTestGraph->hide();
  Page->LoadStyle(*Style, FWorking->FindAncestorOf(*Style), false);
  FTree->viewport()->update();
  PlaceFormNextToControl(this, Page, 3);
  if (RunModal(*Page) == QDialog::Accepted) {
    Page->StoreStyle(*Style);
    // The styles below inherit from this one, so its new values are passed down the branch at
    // once.
    FTree->LinkTreeAncestors(Node);
    Node->setExpanded(true);
    // OK by itself does not count as a change; the page must also report that it stored something.
    if (Page->Stored()) SetModified(true);
  }
  SetLastUsedStyle(Style);
  ShowInTestGraph(Style);
  FTree->setFocus();
}

void TForm_StyleManager::NewStyle() {
  // The current node decides the place: on a style the new one becomes its child and has the same
  // kind, on the root the user is asked for the kind. Until OK the style belongs to the local
  // unique_ptr, so Cancel discards it without a trace in the set or the tree.
  QTreeWidgetItem* Node = FTree->currentItem();
  if (!TTreeview_StyleManger::HasNodeData(Node)) return;
  TGraphStyle_Base* Ancestor = TTreeview_StyleManger::NodeStyle(Node);
  int32_t Kind = 0;
  if (Ancestor == nullptr) {
    if (!ShowNewStyleDialog(FTree, Kind)) return;
  } else {
    Kind = Ancestor->StyleKind();
  }
  TForm_Style_Base* Page = Editor(Kind);
  if (Page == nullptr) return;
  const std::string Name = FWorking->MakeUniqueName(Kind, Ancestor);
  std::unique_ptr<TGraphStyle_Base> Style = CreateGraphStyle(Kind, Name);
  if (Ancestor != nullptr) {
    CopyFrom(*Style, *Ancestor, true);
    Style->AncestorName = Ancestor->Name;
  }
  // Set after the copy, so that the ancestor's name cannot remain.
  Style->Name = Name;
  Style->AppliedName = Name;
  // NodePath ends in a backslash: a new "B" below "Project\A\" gets "Project\A\B\".
  Style->AncestorPath = TTreeview_StyleManger::NodePath(Node) + Name + "\\";
  Page->LoadStyle(*Style, Ancestor, true);
  PlaceFormNextToControl(this, Page, 3);
  if (RunModal(*Page) != QDialog::Accepted) return;
  Page->StoreStyle(*Style);
  // AddStyle takes over the ownership and leaves Style empty, so the raw pointer is kept first.
  TGraphStyle_Base* Added = Style.get();
  FWorking->AddStyle(std::move(Style));
  QTreeWidgetItem* Child = FTree->AddStyleNode(Node, Added);
  if (Ancestor)
    Added->SetAncestorSnapshot(Ancestor);
  else
    Added->ClearAncestor();
  // Needs the style in the set and its node in the tree, because it stores the layout with the new
  // node in it.
  FTree->Relink();
  Node->setExpanded(true);
  FTree->setCurrentItem(Child);
  SetModified(true);
  SetLastUsedStyle(Added);
  FTree->setFocus();
}

void TForm_StyleManager::DeleteStyle() {
  QTreeWidgetItem* Node = FTree->currentItem();
  TGraphStyle_Base* Style = TTreeview_StyleManger::NodeStyle(Node);
  if (Style == nullptr || Node->childCount() > 0) return;
  QTreeWidgetItem* Parent = Node->parent();
  // The index and the parent are read while the node still exists.
  const int Index = Parent->indexOfChild(Node);
  // The node goes before its style, because it holds a raw pointer to it.
  FTree->DeleteNode(Node);
  FWorking->DeleteStyle(Style);
  FTree->Relink();
  // The next sibling has moved into the freed index: after deleting child 1 of three, child 1 is
  // the former child 2. After deleting the last child, the parent is selected.
  QTreeWidgetItem* Next = Index < Parent->childCount() ? Parent->child(Index) : Parent;
  Next->setExpanded(true);
  FTree->setCurrentItem(Next);
  SetModified(true);
}

// ====================================================================== project

void TForm_StyleManager::saveSettings() {
  // A failure here is swallowed, since the styles were already applied or saved by the caller.
  try {
    std::unique_ptr<TIniFile> Ini = OpenUserIniFile();
    Ini->WriteString("Styles", "TemplateFilename", FFileName);
    FRecent->SaveToIni(*Ini);
  } catch (const std::exception&) {
  }
}

void TForm_StyleManager::ApplyToProject() {
  ApplyStyleManagerChanges(*FWorking);
  SetModified(false);
  saveSettings();
}

// Yes carries out the ticked choices, No lets the caller go on without them, and Cancel returns
// false so that the caller stops. Without changes there is no question.
bool TForm_StyleManager::AskApply() {
  if (!FModified) return true;
  TForm_Modified Form(this);
  Form.SetFileName(FFileName);
  const int Result = RunModal(Form);
  if (Result == ModifiedNo) return true;
  if (Result != QDialog::Accepted) return false;
  bool Apply = false, Save = false;
  Form.GetChoices(Apply, Save);
  bool Ok = true;
  if (Apply) ApplyToProject();
  // A failed or cancelled save also stops the caller, even if the styles were applied just before.
  if (Save) Ok = SaveFile(false) && Ok;
  return Ok;
}

// Loads the file named by FFileName, so callers set the name first; they also rebuild the tree
// afterwards.
bool TForm_StyleManager::LoadFile() {
  const QString Name = QString::fromStdString(FFileName);
  std::string Reason;
  if (FFileName.empty() || !QFileInfo(Name).isFile()) {
    Reason = "File not found";
  } else {
    try {
      FWorking->LoadFromFile(FFileName);
    } catch (const std::exception& e) {
      Reason = e.what();
    }
  }
  if (!Reason.empty()) {
    // The working set stays as it was: applying it afterwards must not wipe the project's styles.
    ShowOpenFileError(FFileName, Reason);
    // Without a name the next Save asks for one instead of writing over the file that could not be
    // read.
    SetFileName({});
    return false;
  }
  // Styles of the file reach the graphs that use their names.
  FWorking->MarkAppliedNames();
  SetFileName(FFileName);
  SetModified(false);
  return true;
}

void TForm_StyleManager::OpenFile() {
  if (!AskApply()) return;
  std::string Name = FFileName;
  if (!OpenStyleFileDialog(this, Name)) return;
  SetFileName(Name);
  const bool Loaded = LoadFile();
  FTree->Rebuild();
  FTree->setCurrentItem(FTree->Root());
  // The local Name is used because LoadFile clears FFileName on failure; a file that did not load
  // is not added.
  if (Loaded) FRecent->AddRecentFile1(Name, Name);
  SetModified(false);
  UpdateActions();
}

// Cancelling the question returns the name, so the entry stays in the list; a missing or
// unreadable file returns an empty one.
std::string TForm_StyleManager::OpenRecentFile(const std::string& Name) {
  if (!QFileInfo::exists(QString::fromStdString(Name))) {
    ShowOpenFileError(Name, "File not found");
    return {};
  }
  if (!AskApply()) return Name;
  SetFileName(Name);
  const bool Loaded = LoadFile();
  FTree->Rebuild();
  FTree->setCurrentItem(FTree->Root());
  SetModified(false);
  UpdateActions();
  return Loaded ? Name : std::string();
}

// False means that the file dialog was cancelled or the write failed. The new name is taken over
// after a successful write, so a failed "Save as" keeps the old one.
bool TForm_StyleManager::SaveFile(bool AskName) {
  std::string Name = FFileName;
  if (AskName || Name.empty()) {
    if (!SaveStyleFileDialog(this, Name)) return false;
  }
  // Saving does not touch the modified mark: it tells apart the working set and the project.
  const bool WasModified = FWorking->Modified;
  try {
    FWorking->SaveToFile(Name);
  } catch (const std::exception&) {
    FWorking->Modified = WasModified;
    ShowSaveFileError(Name);
    return false;
  }
  FWorking->Modified = WasModified;
  SetFileName(Name);
  FRecent->AddRecentFile1(Name, Name);
  saveSettings();
  return true;
}

void TForm_StyleManager::Save() {
  // With a known name the file is overwritten without a file dialog, hence the question; without a
  // name SaveFile asks for one.
  if (!FFileName.empty()) {
    const std::string Short = QFileInfo(QString::fromStdString(FFileName)).fileName().toStdString();
    if (!ConfirmOkCancelFmt("Are you sure to save styles and to over-write the style-file:\r\n  \"%s\"",
                            Short.c_str()))
      return;
  }
  SaveFile(false);
}

// ====================================================================== window

void TForm_StyleManager::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  // Before the first layout the pane has no useful width, so the name is shortened again now.
  showFileName();
}

void TForm_StyleManager::closeEvent(QCloseEvent* E) {
  // An unfinished in-place rename keeps the window open.
  if (FTree->Editing()) {
    E->ignore();
    return;
  }
  if (!AskApply()) {
    E->ignore();
    return;
  }
  FTestGraph->hide();
  // QDialog closes through reject(), which here calls close(); the flag breaks that circle by
  // sending reject() on to the base class.
  FClosing = true;
  TForm_HelpBase::closeEvent(E);
  if (!isHidden()) done(QDialog::Rejected);
}

void TForm_StyleManager::reject() {
  // Escape ends an in-place rename only; the dialog closes through the same question as Exit.
  if (FClosing) return TForm_HelpBase::reject();
  close();
}

// ====================================================================== entry

bool ShowStyleManagerDialog(bool SelectGiven, int32_t Kind, const std::string& Name) {
  // The form lives on the stack, so the working set and any changes not applied go when it
  // returns.
  if (GlobalStyleManager() == nullptr) return false;
  TForm_StyleManager Form(MainForm());
  Form.Init(SelectGiven, Kind, Name);
  return RunModal(Form) == QDialog::Accepted;
}

}  // namespace kelo
