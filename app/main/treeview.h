#pragma once
// The project tree: folders the user names and one node per document window.
// Every node is a TWekTreeItem carrying TWekNodeData; windows are found from
// nodes directly, and after a project load through their window identifiers.
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/docwin/wek_base.h"

namespace kelo {

class TQStreamer;

enum : int32_t { nk_Folder = 0, nk_Window = 1 };

struct TWekNodeData {
  QTreeWidgetItem* Node = nullptr;
  int32_t Kind = nk_Folder;
  QPointer<TForm_Wek_Base> Form;
  bool ExpandAfterLoad = false;
  std::string Tag;
  void SetFolder(bool Flag) { Kind = Flag ? nk_Folder : nk_Window; }
};

// A tree node that owns its data; the tree deletes both together.
class TWekTreeItem : public QTreeWidgetItem {
 public:
  TWekTreeItem();
  TWekNodeData Data;
};

// Image index of a node (the main window maps it to its image list).
constexpr int ImageIndexRole = Qt::UserRole + 1;
constexpr int TreeFolderImage = 4;
constexpr int TreeTaggedFolderImage = 7;
// Image of a window kind, -1 for a kind without one.
int32_t WindowKindImage(int32_t WindowKind);

// ---- node tests (false / null for a node without data)
bool HasNodeData(QTreeWidgetItem* Node);
TWekNodeData* GetNodeData(QTreeWidgetItem* Node);
bool IsFolderNode(QTreeWidgetItem* Node);
bool IsTaggedFolderNode(QTreeWidgetItem* Node);
bool IsWindowNode(QTreeWidgetItem* Node);      // linked window node
bool IsWindowKindNode(QTreeWidgetItem* Node);  // window node, linked or not
bool IsOrphanNode(QTreeWidgetItem* Node);
bool NodeShowsWindow(QTreeWidgetItem* Node, TForm_Wek_Base* Window);

// ---- node data
void UpdateNodeImage(TWekNodeData& D, QTreeWidgetItem* Node = nullptr);
// Splits a "$$$tag$$$" off the text: the node shows the trimmed visible part.
void SetNodeText(TWekNodeData& D, const std::string& Text);
uint64_t GetNodeWindowId(const TWekNodeData& D);
bool IsNodeWindowMinimized(const TWekNodeData& D);
bool IsNodeWindowShown(const TWekNodeData& D);
bool IsFolderNodeData(const TWekNodeData& D);
bool IsWindowNodeData(const TWekNodeData& D);
bool IsOrphanNodeData(const TWekNodeData& D);
bool IsEditorNodeData(const TWekNodeData& D);
bool IsGraphWindowNodeData(const TWekNodeData& D);
bool IsNodeWindowInList(const TWekNodeData& D, const std::vector<TForm_Wek_Base*>& List);
bool IsNodeWindowAt(const TWekNodeData& D, const TRect& R);
void SetWindowNodeImage(int32_t WindowKind, QTreeWidgetItem* Node);
void SetFolderNodeImage(QTreeWidgetItem* Node);

// ---- tree operations
// Every node in absolute index order (depth first).
std::vector<QTreeWidgetItem*> TreeNodes(QTreeWidget* Tree);
QTreeWidgetItem* AddFolder(QTreeWidget* Tree, bool AtRoot);
QTreeWidgetItem* AddWindowNode(TForm_Wek_Base* Window, const std::string& FolderText, QTreeWidget* Tree);
QTreeWidgetItem* FindTaggedFolder(const std::vector<QTreeWidgetItem*>& Nodes, const std::string& Text);
QTreeWidgetItem* FindFolderForText(const std::string& Text, QTreeWidget* Tree);
QTreeWidgetItem* FindWindowNode(const std::vector<QTreeWidgetItem*>& Nodes, TForm_Wek_Base* Window);
void SelectWindowNode(QTreeWidget* Tree, TForm_Wek_Base* Window);
void SetWindowNodeText(const std::string& Text, TForm_Wek_Base* Window, QTreeWidget* Tree);
void RemoveWindowNodes(TForm_Wek_Base* Window, QTreeWidget* Tree);
void RemoveOrphanNodes(QTreeWidget* Tree);
void ClearFolderTag(QTreeWidgetItem* Node);
void CollectBranchWindows(QTreeWidgetItem* Node, bool SkipMinimized, std::vector<TForm_Wek_Base*>& List);
void CollectTreeWindows(QTreeWidget* Tree, bool SkipMinimized, std::vector<TForm_Wek_Base*>& List);
void ShowBranchWindows(QTreeWidgetItem* Node, bool Show);
void CollectBranchGraphs(QTreeWidgetItem* Node, std::vector<TQGraph_Base*>& List);
// Moves a node to a drop target: a folder takes it as its last child (when
// IntoFolder), another node as its next sibling, no node (empty space) at the root.
void MoveTreeNode(QTreeWidget* Tree, QTreeWidgetItem* Node, QTreeWidgetItem* Target, bool IntoFolder = true);
// The screen point at the right end of the selected node, or the screen centre.
QPoint GetTreeMenuPoint(QTreeWidget* Tree);

// ---- the tree block
constexpr int32_t TreeBlockVersion = 4;
// Deepest level a stored node may lie at.
constexpr int32_t MaxTreeDepth = 1023;
void SaveTree(QTreeWidget* Tree, TQStreamer& S);
// Fills the tree; a node nested deeper than MaxTreeDepth raises the file-reading error.
void LoadTree(TQStreamer& S, QTreeWidget* Tree);
// Links window nodes to the windows by identifier; windows no node names get root nodes.
void LinkTree(QTreeWidget* Tree, const std::vector<TForm_Wek_Base*>& Windows);

// Draws folders bold, shown windows underlined, windows flagged minimized grey; a node of a window
// that is no longer one of the document windows (IsDocWindow says) is drawn plain.
class TWekTreeDelegate : public QStyledItemDelegate {
 public:
  // Asked once per node drawn: it must not go through every window (10^5 of them).
  using TWindowCheck = std::function<bool(const TForm_Wek_Base* Window)>;
  TWekTreeDelegate(QObject* Parent, TWindowCheck IsDocWindow);
  // The font and colours a node is drawn with.
  void InitNodeStyle(QStyleOptionViewItem* Option, const QModelIndex& Index) const { initStyleOption(Option, Index); }

 protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;

 private:
  TWindowCheck FIsDocWindow;
};

}  // namespace kelo
