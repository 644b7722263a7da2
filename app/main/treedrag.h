#pragma once
// Dragging nodes of the project tree: the drag object carries the dragged
// nodes' windows and answers the first window's active graph to places that
// take graphs; the tree moves the first dragged node where it is dropped.
#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "app/docwin/wek_base.h"
#include "graph/base/graph_drag.h"

namespace kelo {

struct TWekNodeData;

class TWekNodeDataDragObj : public TGraphDragObj {
 public:
  explicit TWekNodeDataDragObj(QWidget* Control);
  // The node data of every selected node, in selection order.
  void AddSelection(QTreeWidget* Tree);
  QTreeWidgetItem* First() const { return FNodes.empty() ? nullptr : FNodes.front(); }
  int Count() const { return static_cast<int>(FNodes.size()); }
  const std::vector<QTreeWidgetItem*>& Nodes() const { return FNodes; }
  // The active graph of the first node's window when that node is a linked window node.
  TQGraph_Base* GetDragGraph() const;
  TQGraph_Base* SourceGraph() const override { return GetDragGraph(); }

 private:
  std::vector<QTreeWidgetItem*> FNodes;
  QPointer<TForm_Wek_Base> FFirstWindow;
};

bool IsNodeDragObject(const QMimeData* Object);

// The tree control of the main window: drags its nodes and drops them.
class TWekProjectTree : public QTreeWidget {
 public:
  explicit TWekProjectTree(QWidget* Parent = nullptr);
  // Moves Node as a drop at viewport point P does: onto a folder's label into
  // the folder, onto another node beside it, onto empty space to the root.
  void DropNodeAt(QTreeWidgetItem* Node, const QPoint& P);
  // Called after a drop moved a node (the project changed).
  std::function<void()> OnNodeMoved;

 protected:
  void startDrag(Qt::DropActions Actions) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dropEvent(QDropEvent* E) override;
};

}  // namespace kelo
