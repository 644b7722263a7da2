#pragma once
// TTreeview_StyleManger: the styles of the style manager's working set as a
// tree. One root node "Project" holds every style; a style placed under
// another style of its kind inherits from it, so moving a node changes the
// inheritance. After every change of the structure the tree relinks the
// styles' ancestors, updates their ancestor paths and stores its layout in
// the working set (TStyleManager::Tree), from where it travels with style
// files and projects:
//
//   block v1 { int32 count; count x { bool styleNode; string stamp (decimal)
//              or text; bool expanded; the child's own block } }
#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <vector>

class QIcon;

namespace kelo {

class TGraphStyle_Base;
class TStyleManager;

// What the tree asks of the dialog that holds it.
class TStyleTreeOwner {
 public:
  virtual ~TStyleTreeOwner() = default;
  virtual void EditStyle() = 0;
  virtual void NewStyle() = 0;
  virtual void DeleteStyle() = 0;
  virtual void SetModified(bool Value) = 0;
  virtual void ShowInTestGraph(const TGraphStyle_Base* Style) = 0;
};

// The style used last in the style manager (edited, created, renamed or
// pasted); kept for the run, selected when the dialog opens without a style.
struct TLastUsedStyle {
  std::string Name;
  int32_t Kind = 0;
};
TLastUsedStyle& LastUsedStyle();
void SetLastUsedStyle(const TGraphStyle_Base* Style);

// The tree's images by style kind: 0 layout, 1 picture, 2 annotation,
// 3 editor; -1 the project root; anything else a plain mark.
QIcon StyleKindIcon(int32_t Kind);

enum class TStyleNodeMove { Out, In, Up, Down };

class TTreeview_StyleManger : public QTreeWidget {
 public:
  TTreeview_StyleManger(QWidget* Parent, TStyleTreeOwner* Owner, TStyleManager* Working);

  QTreeWidgetItem* Root() const { return FRoot; }
  void SetWorkingSet(TStyleManager* Working) { FWorking = Working; }

  // ---- node helpers
  static bool HasNodeData(const QTreeWidgetItem* Node);
  static TGraphStyle_Base* NodeStyle(const QTreeWidgetItem* Node);
  static bool IsStyleNode(const QTreeWidgetItem* Node) { return NodeStyle(Node) != nullptr; }
  static bool IsFolderNode(const QTreeWidgetItem* Node) { return HasNodeData(Node) && !IsStyleNode(Node); }
  static bool SameKind(const QTreeWidgetItem* A, const QTreeWidgetItem* B);
  // "Project\Normal\Report\": the texts from the root down, each followed by "\".
  static std::string NodePath(const QTreeWidgetItem* Node);
  QTreeWidgetItem* FindNodeOfStyle(const TGraphStyle_Base* Style) const;
  // The style of the current node, when it is a style node.
  TGraphStyle_Base* SelectedStyle() const;
  bool Editing() const { return state() == QAbstractItemView::EditingState; }

  // ---- structure
  void Rebuild();
  void SelectStyle(bool SelectGiven, int32_t Kind, const std::string& Name);
  QTreeWidgetItem* AddStyleNode(QTreeWidgetItem* Parent, TGraphStyle_Base* Style);
  // Removes a node (its children go with it); its style stays where it is.
  void DeleteNode(QTreeWidgetItem* Node);
  // True when the node moved. Does not relink.
  bool MoveNode(QTreeWidgetItem* Node, TStyleNodeMove Direction);
  // Ancestors from the tree, ancestor paths, and the stored layout.
  void Relink();
  void LinkTreeAncestors(QTreeWidgetItem* Node);
  void UpdateAncestorPaths(QTreeWidgetItem* Node);
  void StoreTreeNode();
  // In-place rename (trimmed; empty keeps the old name; a name the kind
  // already has is refused with a message). True when the style was renamed.
  bool RenameNode(QTreeWidgetItem* Node, const std::string& Text);

  // ---- drag and drop rules (Dragged: the node selected when the drag began)
  static bool DropAccepted(const QTreeWidgetItem* Dragged, const QTreeWidgetItem* Target);
  // Drop on Target's label (OnLabel) or beside it; true when the tree changed.
  bool DropNode(QTreeWidgetItem* Dragged, QTreeWidgetItem* Target, bool OnLabel);

  // ---- clipboard
  void CopyToClipboard(bool Cut);
  void Paste();

 protected:
  void keyPressEvent(QKeyEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void contextMenuEvent(QContextMenuEvent* E) override;
  void startDrag(Qt::DropActions Actions) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dropEvent(QDropEvent* E) override;

 private:
  QTreeWidgetItem* newNode(QTreeWidgetItem* Parent, const QString& Text);
  void setNodeStyle(QTreeWidgetItem* Node, TGraphStyle_Base* Style);
  void readTreeNode(class TQStreamer& S, QTreeWidgetItem* Parent, int32_t Depth);
  void placeStyles(QTreeWidgetItem* Node);
  void addUnplacedStyles();
  void onItemChanged(QTreeWidgetItem* Item, int Column);
  std::vector<QTreeWidgetItem*> takenNodes(bool All) const;

  TStyleTreeOwner* FOwner;
  TStyleManager* FWorking;
  QTreeWidgetItem* FRoot = nullptr;
  QTreeWidgetItem* FDragged = nullptr;
  bool FFilling = false;
};

}  // namespace kelo
