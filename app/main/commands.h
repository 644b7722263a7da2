#pragma once
// The commands the action module claims for the main window: copies and
// conversions of graph windows, clipboard and delete, legends and properties,
// the project tree and view tabs, window arrangement, abort and dialogs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelo {

class TForm_WekMain;
class TForm_Wek_Base;

// Which window a duplicate of the active graph makes: the window kind (-1: none)
// and whether it copies the whole active window or only the graph.
struct TDuplicatePlan {
  int32_t WindowKind = -1;
  bool WholeWindow = false;
};
// Graph kinds: 0 Cartesian, 1 polar, 2 contour, 3 balloon; window kinds as the main window numbers them.
TDuplicatePlan PlanDuplicate(int32_t ActiveWindowKind, int32_t GraphKind);

// What converting the active graph does.
enum class TConvertPlan { NotHandled, NoGraph, NotImplemented, TestFailed, ToContour, ToCartesian };
TConvertPlan PlanConvert(int32_t ActiveWindowKind, int32_t GraphKind, bool PassesContourTest);
extern const char* const SConvertError;  // the three-line message
extern const char* const SNotYetImplemented;

// The contour test: at least two valid curves, identical abscissa values, all complex or all real.
struct TContourTestCurve {
  std::vector<double> X;
  bool Complex = false;
};
bool PassesContourTest(const std::vector<TContourTestCurve>& Curves);

// The edit box of a tree label being edited, or null.
QLineEdit* TreeLabelEditor(QTreeWidget* Tree);

enum class TMoveDir { Higher, Lower, Up, Down };
// Whether a tree entry can move that way (the move rule).
bool CanMoveTreeNode(QTreeWidgetItem* Node, TMoveDir Dir);
// Moves a tree entry; false when it stays.
bool MoveTreeItem(QTreeWidgetItem* Node, TMoveDir Dir);

class TMainCommands {
 public:
  explicit TMainCommands(TForm_WekMain& Main) : M(Main) {}

  // Focus of the main window's own controls.
  bool TreeFocused() const;
  bool TabsFocused() const;
  bool LabelEditing() const;
  bool TreePanelShown() const;
  QTreeWidgetItem* SelectedNode() const;
  bool AllWindowsMinimized() const;

  // Copies and conversions.
  // A copy window of kind Kind taking Graph (or, when null, the whole Source window).
  TForm_Wek_Base* CopyWindowForGraph(TForm_Wek_Base* Source, int32_t Kind, QObject* Graph);
  bool DuplicateGraph();
  // Graphs held in the active editor: a copy window for each selected graph panel of the kinds
  // the action tag names (100, 200: curves and contours; 101: curves; 102: contours), in order.
  // For tags 100 to 102 each copy then runs Action; for 200 the copies are the result. False
  // without an active editor.
  bool CopyEditorGraphs(QAction* Action, int32_t Tag);
  bool ConvertGraph();
  bool CreateCurveInNewWindow();
  // Printing: an editor prints itself; the graphs of another window (or of
  // the selected tree entries) are first copied into a new editor.
  bool PrintSelection();
  // The editor "Copy to editor" inserts into: the active one, else the one active last (a click on a
  // tree entry activates that entry's window). Hidden editors are not taken; null without one.
  TForm_Wek_Base* CopyTargetEditor() const;
  // The graphs of the selected tree entries into the target editor at its caret; an editor that was
  // not active comes forward, showing the copy.
  bool CopyToEditor();
  // Without an active editor: a new editor imports the file.
  bool EditorImportFile();

  // Shared with the document windows.
  bool ImportCommand(int32_t SenderTag);
  bool PasteCommand(int32_t SenderTag);
  bool CopyOrCut(bool Cut);
  bool DeleteSelection();
  // Closes view Index with its data; the last view stays.
  bool CloseView(int Index);
  bool EditLegend();
  bool ShowItemProperties();

  // Project tree and views.
  bool AddViewCommand();
  bool AddFolderCommand();
  bool MoveItem(TMoveDir Dir);
  bool ShowFolderItems(bool Show);
  bool HideShowWindow();
  // A window entry's window: shown when hidden, activated, brought into the client area.
  void OpenTreeSelection();
  // A finished label edit: a window entry's text becomes the window's title.
  void TreeLabelEdited(QTreeWidgetItem* Node);
  // Starts editing a tree label; a folder linked to a client asks first.
  void EditTreeLabel(QTreeWidgetItem* Node);
  // Tree entries dropped on the tabs: a new view showing just them (a folder: its branch).
  void ShowInNewView(const std::vector<QTreeWidgetItem*>& Nodes);
  // The tree panel never gets wider than the client area (one fifth of it then).
  void ClientResized();

  // Arrangement.
  void MaximizeActive();
  void TileAgain();
  void Concatenate();
  void TileDialog();
  void TileQuick();
  void TileStandard();
  void Cascade();
  void MoveTopLeft();
  void ArrangeMinimized();
  void ShowAllWindows(bool Hide);
  void ToggleView(int32_t Bit);

  // Abort and dialogs.
  void AbortWork();
  void ImportPreferences();

  // Closing by the tree asks here; tests answer (default: the "Please confirm..." dialog).
  std::function<bool(const std::string& Text)> ConfirmClosing;
  // The "Edit caption" dialog; returns false on Cancel.
  std::function<bool(std::string& Caption)> EditCaption;
  // The "Tile order" dialog and the quick-tiling palette: false on Cancel; on OK the
  // columns (kept when a flag is set) and the move-top-left and concatenate choices.
  using TTileAsk = std::function<bool(int32_t& Columns, bool& MoveTopLeft, bool& Concatenate)>;
  TTileAsk AskTileColumns;
  TTileAsk AskQuickTile;
  // The import engine's threads (unset while imports run on the main thread).
  std::function<bool()> ImportsRunning;
  std::function<void()> AbortImports;
  // The question before a folder linked to a client is renamed; true for OK.
  std::function<bool()> ConfirmUnlinkFolder;

 private:
  void modified();
  std::vector<TForm_Wek_Base*> tileList();
  void tileChoice(bool Quick);
  TForm_WekMain& M;
};

}  // namespace kelo
