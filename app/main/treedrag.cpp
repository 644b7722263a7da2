/*
 * Lets the user rearrange the project tree by dragging its nodes within the tree. startDrag packs
 * the selected nodes into a TWekNodeDataDragObj, the enter and move handlers admit only such an
 * object coming from this same tree, and dropEvent hands its first node to DropNodeAt, then
 * reports the move through OnNodeMoved. The drag object also offers the graph of the first node's
 * window to other drop targets.
 */
#include "app/main/treedrag.h"

#include <QDrag>
#include <QDropEvent>

#include "app/docwin/calcbase.h"
#include "app/main/treeview.h"

namespace kelo {

namespace {
constexpr const char* NodeDragMimeType = "application/x-kelo-tree-nodes";
}

TWekNodeDataDragObj::TWekNodeDataDragObj(QWidget* Control) : TGraphDragObj(Control) {
  // The data is empty: the nodes travel as pointers in the object itself, and IsNodeDragObject
  // recognizes it by its C++ type, not by this format.
  setData(NodeDragMimeType, QByteArray());
}

void TWekNodeDataDragObj::AddSelection(QTreeWidget* Tree) {
  for (QTreeWidgetItem* n : Tree->selectedItems()) {
    if (!HasNodeData(n)) continue;
    // Only the first node kept sets the window; nodes without data are skipped and do not count as
    // first.
    if (FNodes.empty()) FFirstWindow = GetNodeData(n)->Form;
    FNodes.push_back(n);
  }
}

TQGraph_Base* TWekNodeDataDragObj::GetDragGraph() const {
  // The QPointer turns null if the window is destroyed during the drag, which then yields no
  // graph.
  return FFirstWindow ? FFirstWindow->GetActiveGraph() : nullptr;
}

bool IsNodeDragObject(const QMimeData* Object) { return dynamic_cast<const TWekNodeDataDragObj*>(Object) != nullptr; }

TWekProjectTree::TWekProjectTree(QWidget* Parent) : QTreeWidget(Parent) {
  setHeaderHidden(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void TWekProjectTree::DropNodeAt(QTreeWidgetItem* Node, const QPoint& P) {
  QTreeWidgetItem* target = itemAt(P);
  bool onLabel = false;
  if (target) {
    const QRect r = visualItemRect(target);
    // The label ends 4 pixels after its text: with r.left() at 40 and a text 100 wide, x up to 144
    // counts as on the label.
    onLabel = P.x() <= r.left() + fontMetrics().horizontalAdvance(target->text(0)) + 4;
  }
  MoveTreeNode(this, Node, target, onLabel);
}

void TWekProjectTree::startDrag(Qt::DropActions) {
  auto* obj = new TWekNodeDataDragObj(this);
  obj->AddSelection(this);
  if (obj->Count() == 0) {
    // The object has not been given to a QDrag yet, so it must be deleted here; setMimeData below
    // passes ownership on.
    delete obj;
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(obj);
  drag->exec(Qt::MoveAction);
}

void TWekProjectTree::dragEnterEvent(QDragEnterEvent* E) {
  if (IsNodeDragObject(E->mimeData()) && E->source() == this)
    E->acceptProposedAction();
  else
    E->ignore();
}

void TWekProjectTree::dragMoveEvent(QDragMoveEvent* E) {
  if (!IsNodeDragObject(E->mimeData()) || E->source() != this) {
    E->ignore();
    return;
  }
  const QPoint p = E->position().toPoint();
  if (QTreeWidgetItem* n = itemAt(p)) {
    // A collapsed node opens when the cursor is over its expand button.
    const QRect r = visualItemRect(n);
    if (n->childCount() > 0 && !n->isExpanded() && p.x() < r.left() && p.x() >= r.left() - indentation())
      n->setExpanded(true);
  }
  E->acceptProposedAction();
}

void TWekProjectTree::dropEvent(QDropEvent* E) {
  auto* obj = dynamic_cast<const TWekNodeDataDragObj*>(E->mimeData());
  if (!obj || E->source() != this || !obj->First()) {
    E->ignore();
    return;
  }
  // The node may have gone while dragging.
  QTreeWidgetItem* first = obj->First();
  const std::vector<QTreeWidgetItem*> nodes = TreeNodes(this);
  // The stored pointer is only compared with the nodes now in the tree, never followed, since it
  // may point to a deleted item.
  if (std::find(nodes.begin(), nodes.end(), first) == nodes.end()) {
    E->ignore();
    return;
  }
  DropNodeAt(first, E->position().toPoint());
  E->setDropAction(Qt::IgnoreAction);  // moved here; the view must not remove anything
  E->accept();
  if (OnNodeMoved) OnNodeMoved();
}

}  // namespace kelo
