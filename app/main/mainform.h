#pragma once
// TForm_WekMain: the program's main window. A tool bar, the side panel with
// the progress bar, the view tabs and the project tree, the document windows
// in an MDI area, and the menus the main window needs of its own: the File
// menu with projects, forms, data files and the recent files, and the Window
// menu. It writes and reads the project block and form files, makes the
// document windows by kind and keeps its settings.
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <set>
#include <vector>

#include "app/docwin/calcbase.h"
#include "app/main/filer.h"
#include "app/main/project_block.h"
#include "app/main/views.h"
#include "app/prefs/genprefs.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabBar;
class QToolBar;
class QTreeWidget;
class QStatusBar;
class QLabel;
class QTimer;

namespace kelo {

class TWekMain;
class TQGraph_Base;
class TQFileRecentMenu2;
class TActions_WekMain;
class TMainCommands;

extern const char* const SProjectIdent;       // "Tumlex KELO_Project 000 1.000"
extern const char* const SOlderProjectIdent;  // "HV Wek 000 1.000"
extern const char* const SFormIdent;          // "Tumlex KELO_Form 000 1.000"
extern const char* const SOlderFormIdent;     // "HV WekForm 000 1.000"
extern const char* const SWelcomeDocument;    // "Kelo_Welcome.rtf"
constexpr int32_t FormBlockVersion = 3;

// The main window's view flags (bit 0 tool bar, bit 1 tree panel).
enum : int32_t { vf_Toolbar = 0, vf_TreePanel = 1 };

// Percent of the import progress bar: rounded Done * 100 / Total, 0 when Total < 1.
int32_t ImportProgressPercent(int64_t Total, int64_t Done);
// Whether a command-line parameter switches off taking parameters as files.
bool IsNoFileSwitch(const std::string& Param);
// Whether a file carries the form identifier (current or older).
bool IsFormFile(const std::string& FileName);
// The import placement of a graph's drop zone: 0, 1, 2, 4, 5 -> 1; 3 -> 2; else 0.
int32_t PlacementOfDropZone(int32_t Zone);
// Leaves a document sub-window's Close on Ctrl+F4 alone (not Ctrl+W too).
void KeepCtrlF4ForSubWindowClose(QMdiSubWindow& Sub);
// Window kind of a graph kind (0, 1, 2, 3 -> 0, 3, 1, 4); -1 for others.
int32_t WindowKindOfGraphKind(int32_t GraphKind);

// Messages of the main window beyond the frame's and the document windows'.
enum : uint32_t {
  CM_MainLinkLabel = 0x980C,        // the maker's link on the tool bar becomes visible
  CM_MainTreeFocus = 0xA714,        // as 0x9808: the project tree takes the focus
  CM_MainAssemblerWindow = 0xA716,  // wParam 1: the window of the selected tree entry, 0: the active one
};
// The question when an import is aimed at a graph that is not its window's main graph.
extern const char* const SImportSiblingQuestion;

class TForm_WekMain : public TForm_MainBase {
 public:
  explicit TForm_WekMain(QWidget* Parent = nullptr);
  ~TForm_WekMain() override;

  // ---- widgets
  QToolBar* Panel_Toolbar;
  QWidget* Panel_TreeView;
  QProgressBar* ProgressBar;
  QTabBar* TabControl_Views;
  QTreeWidget* TreeView_Project;
  QMdiArea* MdiArea;
  QSplitter* Splitter;
  QStatusBar* StatusBar;
  QLabel* StatusPane;
  // The maker's web link at the tool bar's end; shown once the start has run.
  QLabel* URLLabel_Tumlex;
  QAction* URLLabel_TumlexItem;
  QTimer* Timer;
  QMenu* Menu_File;
  QMenu* Menu_Window;
  QMenu* Menu_Recent;
  TQFileRecentMenu2* RecentMenu;
  // Every command as an action, the menus and pop-ups (owned by this window).
  TActions_WekMain* Actions = nullptr;

  // ---- actions (the File and Window menus)
  QAction* Action_File_NewProject;
  QAction* Action_File_OpenProject;
  QAction* Action_File_SaveProject;
  QAction* Action_File_SaveAsProject;
  QAction* Action_File_Import;
  QAction* Action_File_OpenForm;
  QAction* Action_File_SaveForm;
  QAction* Action_File_NewCartesian;
  QAction* Action_File_ImportCtrlEditor;
  QAction* Action_Abort;
  QAction* Action_File_Exit;
  QAction* Action_Window_Tile;
  QAction* Action_Window_Cascade;

  // ---- state
  int32_t TabChangePending = 0;
  int32_t TileColumns = 2;
  std::string FormsFolder;
  int32_t ViewFlags = (1 << vf_Toolbar) | (1 << vf_TreePanel);
  bool Marking = false;
  bool Selecting = false;
  bool Rebuilding = false;
  bool DeletingBranch = false;
  bool SkipWelcome = false;
  std::string ImportCtrlDir;
  // The folder of the global import control files, for the import engine and the editor.
  void SetImportCtrlDir(const std::string& Dir);
  TWekDesktopColorsRec DesktopColors;
  // The picture export window's settings (the window is made on first use).
  TPictureExportSettings& PictureExport();
  // The names of the styles new windows get, per window kind (the style manager's slots).
  TStringVector& NewControlStyleNames();

  // ---- TForm_MainBase
  void SaveProject(TQStreamer& S) override;
  void LoadProject(TQStreamer& S, const TFileIdInfo& Info) override;
  void SaveSettings(TIniFile& Ini) override;
  void LoadSettings(const TIniFile& Ini) override;
  void AfterProjectLoaded() override;
  void ClearForOpen() override;
  bool TryOpenFormFile(const std::string& FileName) override;
  void SaveActiveForm(const std::string& FileName) override;
  void ClearAllModified() override;
  void ClearForNew() override;
  bool ConfirmDiscard() override;
  std::string GetProjectIdent() override { return SProjectIdent; }
  std::string GetOlderProjectIdent() override { return SOlderProjectIdent; }
  std::string GetProjectFileExt() override { return "kelo"; }
  std::string GetFileFilter(int32_t Kind) override;
  // The record stays as the caller passed it.
  bool GetFileInfo(TFileIdInfo& Info) override { (void)Info; return true; }
  bool HandleMainMessage(uint32_t Msg, int64_t WParam, int64_t LParam) override;

  // ---- own operations
  TForm_Wek_Base* NewDocWindow(int32_t Kind, const std::string& FolderText);
  // False when the file cannot be read or the reading is cancelled (Cancelled tells which).
  bool OpenFormFile(const std::string& FileName, bool* Cancelled = nullptr);
  bool WriteFormFile(TForm_Wek_Base* Window, const std::string& FileName);
  void WriteFormStream(TQStreamer& S, TForm_Wek_Base* Window);
  TForm_Wek_Base* ReadFormStream(TQStreamer& S);
  std::string OpenFormFileDialog(const std::string& FileName);
  void SaveFormFileDialog();
  bool OpenFormFromRecent(const std::string& FileName, std::string& Opened);
  void OpenStartDocument(const std::string& FileName);
  void ApplyViewFlags();
  void ApplyDesktopColors(const TWekDesktopColorsRec& Colors);
  bool AnyWorkRunning();
  // Stops the import jobs and the active window's processing.
  void AbortWork();
  void ActivateChild(TForm_Wek_Base* Window);
  // Project and form files among Files open as such; the others become one import job.
  void OpenFiles(const std::vector<std::string>& Files);
  // Dropped files: a form file first opens every dropped form file, a project file
  // first opens that project; otherwise the existing files become one import job
  // aimed at the graph under the cursor.
  void DropFiles(const std::vector<std::string>& Files);
  // One import job of the files, in the order given.
  void ImportFiles(const std::vector<std::string>& Files);
  // The Import action: the engine's Open dialog; a project or form file chosen first opens as such.
  void ImportWithDialog();

  // ---- requests of graphs and windows
  // The target of an import or paste request: with Key not negative the graph registered
  // under Key (null when none) and the placement of the drop zone Zone; otherwise the
  // active window's active graph and placement 0.
  TQGraph_Base* RequestTarget(int64_t Zone, int64_t Key, int32_t& Placement);
  // Import request (0x880A): the files chosen in the Open dialog go to the target graph.
  void ImportRequest(int64_t Zone, int64_t Key);
  // Paste request (0x880B): a file list on the clipboard, else its data, to the target graph.
  void PasteRequest(int64_t Zone, int64_t Key);
  // A layout style was assigned to Graph (0x880D): the first curves, contour or polar
  // window showing the graph makes the style its kind's style for new windows.
  void LayoutStyleAssigned(const std::string& StyleName, TQGraph_Base* Graph);
  // An editor style was assigned to Editor (0x9003): the same for the editor kind.
  void EditorStyleAssigned(const std::string& StyleName, QWidget* Editor);
  // The window the balloon assembler adds (0xA716): FromTree, the window of the
  // selected tree entry (none when the entry is a folder); else the active window.
  TForm_Wek_Base* AssemblerWindow(bool FromTree);
  // 0x9808 and 0xA714: the project tree takes the focus when its panel is shown.
  void FocusProjectTree();
  // The document window among ours at the address Pointer; null when it is gone.
  TForm_Wek_Base* FindDocWindow(int64_t Pointer) const;
  // Opens every file of the command line as it would open alone: the first
  // project as the project (FirstTaken: the filer opened it already), any other
  // project in a second copy of the program, then the forms, then the data files
  // as one import job. Names that are no files are said.
  void RunCommandLine(bool FirstTaken = false);
  TWekMain& ImportEngine() { return *FEngine; }

  // ---- entry points of the automation server
  // The text or stream goes straight into new graphs; false (with the message) on failure.
  bool ImportTextNow(const std::string& Text, std::string& Error);
  bool ImportStreamNow(std::vector<uint8_t> Stream, std::string& Error);
  bool ProjectNeedsSaving() { return Filer().IsModified(); }
  void SaveProjectTo(TQStreamer& S) { Filer().SaveProject(S); }
  void ClearProjectModified() { ClearAllModified(); }
  void OpenProjectFrom(TQStreamer& S) { Filer().OpenFromStreamer(S); }

  // ---- callbacks of the import engine
  int64_t CreateWindowForImport(int32_t GraphKind, const std::string& FolderText);
  void CloseWindowsOfGraph(uint64_t GraphId);
  void ActivateWindowOfGraph(uint64_t GraphId);
  void ShowImportProgress(int64_t Total, int64_t Done);

  // ---- windows
  // Document windows in creation order.
  std::vector<TForm_Wek_Base*> DocWindows() const;
  // Whether Window is one of DocWindows(), at the cost of one.
  bool IsDocWindow(const TForm_Wek_Base* Window) const;
  TForm_Wek_Base* ActiveDocWindow() const;
  // Closes every document window by program and frees it at once.
  void CloseAllWindows();
  // Stops the work of every window and the imports; frees the windows. Runs once.
  void Teardown();

  // ---- dialogs (tests answer them)
  virtual std::string PromptFormOpenName(const std::string& Dir, const std::string& Preset);
  virtual std::string PromptFormSaveName(const std::string& Dir, const std::string& Preset);
  // A project chosen in the import dialog opens in a second instance of the program.
  virtual void StartSecondInstance(const std::string& ProjectFile);
  // The program StartSecondInstance starts; empty: this program's own file.
  std::string SecondInstanceProgram;

 protected:
  void closeEvent(QCloseEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dropEvent(QDropEvent* E) override;

 private:
  friend class TMainCommands;
  void buildWidgets();
  void buildActions();
  void buildLinkLabel();
  TForm_Wek_Base* makeWindow(int32_t Kind, int32_t Mode, const std::string& FolderText);
  void addToArea(TForm_Wek_Base* Window);
  // Moves a new window a step from the last one, inside the document area.
  void cascadeNewWindow(TForm_Wek_Base* Window);
  void markWindow(TForm_Wek_Base* Window);
  void windowClosed();
  TProjectParts projectParts();
  void updateActions();
  void tileWindows();
  bool FTornDown = false;
  // Windows closed while a project is cleared away: their close messages come
  // later and must not mark the new project.
  std::set<int64_t> FClearedWindows;
  std::unique_ptr<TWekMain> FEngine;
};

}  // namespace kelo
