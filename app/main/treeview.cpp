/*
 * Builds and edits the project tree and draws its nodes. Callers pass plain widget items;
 * GetNodeData turns an item into its data, and the tests on items go through it. Searches and
 * deletions work on the flat depth-first list from TreeNodes, which is also the order SaveTree
 * writes. Loading takes two steps: LoadTree rebuilds the nodes with a window identifier as their
 * text and no window, then LinkTree swaps that text for the title of a matching window and applies
 * the saved folder expansion. A node refers to its window through a QPointer, so it turns into an
 * orphan by itself when the window is destroyed.
 */
#include "app/main/treeview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "app/docwin/calcbase.h"

namespace kelo {

namespace {
QString qs(const std::string& S) { return QString::fromStdString(S); }
std::string ss(const QString& S) { return S.toStdString(); }

// Compared as QString so that case is ignored for letters outside ASCII too, which a bytewise
// comparison of UTF-8 would miss.
bool sameNoCase(const std::string& A, const std::string& B) {
  return QString::compare(qs(A), qs(B), Qt::CaseInsensitive) == 0;
}

// Keeps the selection's absolute index after nodes were deleted.
void selectAtIndex(QTreeWidget* Tree, int Index) {
  const std::vector<QTreeWidgetItem*> nodes = TreeNodes(Tree);
  // A negative index means that nothing was selected before, so nothing gets selected now.
  if (nodes.empty() || Index < 0) {
    Tree->setCurrentItem(nullptr);
    Tree->clearSelection();
    return;
  }
  // Past the end the last node is taken: index 5 with 4 nodes left selects node 3.
  Tree->setCurrentItem(nodes[std::min<size_t>(static_cast<size_t>(Index), nodes.size() - 1)]);
}

// Match runs several times on the same node, so it must give the same answer each time and change
// nothing.
void removeNodesWhere(QTreeWidget* Tree, const std::function<bool(QTreeWidgetItem*)>& Match) {
  std::vector<QTreeWidgetItem*> nodes = TreeNodes(Tree);
  // With nothing to delete, the selection and the expansion are left untouched.
  if (std::none_of(nodes.begin(), nodes.end(), Match)) return;
  const auto cur = std::find(nodes.begin(), nodes.end(), Tree->currentItem());
  // The position is noted before the deletion because the current item may be deleted itself, and
  // its pointer would then be useless.
  const int curIndex = cur == nodes.end() ? -1 : static_cast<int>(cur - nodes.begin());
  // Deleting nodes one by one costs a search of their siblings each: a project may hold 10^5
  // of them. A parent with nodes to go has its children taken and the others put back as one
  // list. Their expansion lives in the view and goes with them: it is noted before and set
  // again after, through model indexes by row (asking an item for its own index also searches).
  QAbstractItemModel* model = Tree->model();
  using TStep = std::pair<QTreeWidgetItem*, QModelIndex>;
  std::set<QTreeWidgetItem*> expanded;
  std::vector<TStep> todo{{Tree->invisibleRootItem(), QModelIndex()}};
  while (!todo.empty()) {
    // Copied, not referenced: pop_back destroys the entry and emplace_back may move the storage.
    const auto [node, index] = todo.back();
    todo.pop_back();
    for (int i = 0; i < node->childCount(); ++i) {
      const QModelIndex c = model->index(i, 0, index);
      if (Tree->isExpanded(c)) expanded.insert(node->child(i));
      todo.emplace_back(node->child(i), c);
    }
  }
  Tree->setUpdatesEnabled(false);
  // The second pass goes from parents to children. A node is pushed after its siblings are
  // settled, so the rows behind the indexes on the stack no longer change.
  todo = {{Tree->invisibleRootItem(), QModelIndex()}};
  while (!todo.empty()) {
    const auto [node, index] = todo.back();
    todo.pop_back();
    bool any = false;
    // Children are taken out only where one of them matches; other nodes keep their child list as
    // it is.
    for (int i = 0; i < node->childCount() && !any; ++i) any = Match(node->child(i));
    if (any) {
      QList<QTreeWidgetItem*> kept;
      // Children of a deleted node go with it.
      for (QTreeWidgetItem* c : node->takeChildren())
        if (Match(c))
          delete c;
        else
          kept.append(c);
      node->addChildren(kept);
    }
    // Runs for nodes that lost no child as well, because taking out an ancestor's children dropped
    // the expansion of everything below it.
    for (int i = 0; i < node->childCount(); ++i) {
      const QModelIndex c = model->index(i, 0, index);
      if (expanded.count(node->child(i))) Tree->setExpanded(c, true);
      todo.emplace_back(node->child(i), c);
    }
  }
  // If node 2 was current and is deleted, index 2 now holds the node that followed its branch.
  selectAtIndex(Tree, curIndex);
  Tree->setUpdatesEnabled(true);
}

// The item belongs to no tree yet, so the caller has to insert or delete it. The image is left to
// the caller too, since it depends on a tag or window set later.
TWekTreeItem* newNode(const std::string& Text, int32_t Kind) {
  auto* item = new TWekTreeItem();
  item->Data.Kind = Kind;
  item->setText(0, qs(Text));
  return item;
}

// Without a sibling the item goes to the end of the root. A top-level item has a null parent(),
// which is why the tree itself does the insertion in the last case.
void addAfter(QTreeWidget* Tree, QTreeWidgetItem* Sibling, QTreeWidgetItem* Item) {
  if (!Sibling) {
    Tree->addTopLevelItem(Item);
  } else if (QTreeWidgetItem* p = Sibling->parent()) {
    p->insertChild(p->indexOfChild(Sibling) + 1, Item);
  } else {
    Tree->insertTopLevelItem(Tree->indexOfTopLevelItem(Sibling) + 1, Item);
  }
}

// A null sibling and a top-level sibling both mean the root level; LoadTree relies on the null
// case for its nodes of level 0.
void addLastSibling(QTreeWidget* Tree, QTreeWidgetItem* Sibling, QTreeWidgetItem* Item) {
  if (Sibling && Sibling->parent())
    Sibling->parent()->addChild(Item);
  else
    Tree->addTopLevelItem(Item);
}

// A top-level node has depth 0, a node in a folder inside another folder has depth 2.
int32_t depthOf(QTreeWidgetItem* Node) {
  int32_t d = 0;
  for (QTreeWidgetItem* p = Node->parent(); p; p = p->parent()) ++d;
  return d;
}
}  // namespace

// The back pointer lets functions that receive just the data reach the item. A copy of Data would
// still point to this item.
TWekTreeItem::TWekTreeItem() { Data.Node = this; }

int32_t WindowKindImage(int32_t WindowKind) {
  // Indexed by window kind: kind 3 gives image 1, kind 5 gives image 8. Images 4 and 7 are absent
  // because the folders use them.
  static constexpr int32_t images[] = {0, 2, 3, 1, 6, 8};
  return WindowKind >= 0 && WindowKind < 6 ? images[WindowKind] : -1;
}

bool HasNodeData(QTreeWidgetItem* Node) { return GetNodeData(Node) != nullptr; }
TWekNodeData* GetNodeData(QTreeWidgetItem* Node) {
  // The cast gives null for a null item and for an item of another class, so the tests built on it
  // accept both. The returned pointer lives as long as the item.
  auto* item = dynamic_cast<TWekTreeItem*>(Node);
  return item ? &item->Data : nullptr;
}
bool IsFolderNode(QTreeWidgetItem* Node) {
  TWekNodeData* d = GetNodeData(Node);
  return d && IsFolderNodeData(*d);
}
bool IsTaggedFolderNode(QTreeWidgetItem* Node) {
  TWekNodeData* d = GetNodeData(Node);
  return d && IsFolderNodeData(*d) && !d->Tag.empty();
}
bool IsWindowNode(QTreeWidgetItem* Node) {
  TWekNodeData* d = GetNodeData(Node);
  return d && IsWindowNodeData(*d);
}
bool IsWindowKindNode(QTreeWidgetItem* Node) {
  TWekNodeData* d = GetNodeData(Node);
  return d && d->Kind == nk_Window;
}
bool IsOrphanNode(QTreeWidgetItem* Node) {
  TWekNodeData* d = GetNodeData(Node);
  return d && IsOrphanNodeData(*d);
}
bool NodeShowsWindow(QTreeWidgetItem* Node, TForm_Wek_Base* Window) {
  TWekNodeData* d = GetNodeData(Node);
  // Without the check of Window, a null argument would match the unlinked nodes, whose Form is
  // null as well.
  return d && Window && d->Kind == nk_Window && d->Form == Window;
}

void UpdateNodeImage(TWekNodeData& D, QTreeWidgetItem* Node) {
  if (!Node) Node = D.Node;
  if (!Node) return;
  if (D.Kind == nk_Folder) {
    Node->setData(0, ImageIndexRole, D.Tag.empty() ? TreeFolderImage : TreeTaggedFolderImage);
  } else if (D.Form) {
    SetWindowNodeImage(D.Form->WindowKind(), Node);
  }
}

void SetNodeText(TWekNodeData& D, const std::string& Text) {
  std::string caption, tag;
  // The tag is replaced only when the split reports one, so a plain new name keeps the tag the
  // node already had.
  if (SplitTaggedCaption(Text, caption, tag)) D.Tag = tag;
  if (D.Node) D.Node->setText(0, qs(caption));
  UpdateNodeImage(D);
}

// 0 stands for no window. SaveTree writes it for an unlinked node and LinkTree refuses it, so such
// a node stays unlinked after a reload.
uint64_t GetNodeWindowId(const TWekNodeData& D) { return D.Form ? D.Form->WindowId() : 0; }
bool IsNodeWindowMinimized(const TWekNodeData& D) { return D.Form && D.Form->MinimizedFlag(); }
bool IsNodeWindowShown(const TWekNodeData& D) {
  if (!D.Form) return false;
  const QWidget* frame = D.Form->Frame();
  // In tree mode the minimized flag is enough to count a window as not shown, even with a visible
  // frame. Outside it, the frame's visibility decides alone.
  return frame && frame->isVisible() && !(D.Form->MinimizedFlag() && D.Form->TreeMode());
}
bool IsFolderNodeData(const TWekNodeData& D) { return D.Kind == nk_Folder; }
bool IsWindowNodeData(const TWekNodeData& D) { return D.Kind == nk_Window && D.Form; }
// True for a node whose window was destroyed, but also for a freshly loaded one that LinkTree has
// not reached yet.
bool IsOrphanNodeData(const TWekNodeData& D) { return D.Kind == nk_Window && !D.Form; }
bool IsEditorNodeData(const TWekNodeData& D) { return IsWindowNodeData(D) && D.Form->WindowKind() == 5; }
bool IsGraphWindowNodeData(const TWekNodeData& D) { return IsWindowNodeData(D) && IsGraphWindow(D.Form); }
bool IsNodeWindowInList(const TWekNodeData& D, const std::vector<TForm_Wek_Base*>& List) {
  return D.Form && std::find(List.begin(), List.end(), D.Form.data()) != List.end();
}
bool IsNodeWindowAt(const TWekNodeData& D, const TRect& R) {
  if (!D.Form) return false;
  const QPoint p = D.Form->Frame()->pos();
  // Tests the frame's top-left corner, with the right and bottom edges excluded: for a range of 0
  // to 100, 99 is inside and 100 is not.
  return p.x() >= R.Left && p.x() < R.Right && p.y() >= R.Top && p.y() < R.Bottom;
}

void SetWindowNodeImage(int32_t WindowKind, QTreeWidgetItem* Node) {
  const int32_t image = WindowKindImage(WindowKind);
  if (Node && image >= 0) Node->setData(0, ImageIndexRole, image);
}
void SetFolderNodeImage(QTreeWidgetItem* Node) {
  if (TWekNodeData* d = GetNodeData(Node)) UpdateNodeImage(*d, Node);
}

// The list is a snapshot that includes nodes in collapsed folders. Adding nodes while walking it
// is possible; pointers to nodes deleted meanwhile dangle.
std::vector<QTreeWidgetItem*> TreeNodes(QTreeWidget* Tree) {
  std::vector<QTreeWidgetItem*> out;
  for (QTreeWidgetItemIterator it(Tree); *it; ++it) out.push_back(*it);
  return out;
}

QTreeWidgetItem* AddFolder(QTreeWidget* Tree, bool AtRoot) {
  TWekTreeItem* item = newNode("New folder", nk_Folder);
  if (AtRoot) {
    Tree->addTopLevelItem(item);
  } else {
    QTreeWidgetItem* at = Tree->currentItem();
    if (!at) at = Tree->topLevelItem(0);
    // From a window node inside a folder the step goes up to that folder, so the new folder lands
    // after it rather than among its windows. A selected folder also gets the new one as its next
    // sibling.
    if (at && !IsFolderNode(at) && at->parent()) at = at->parent();
    addAfter(Tree, at, item);
  }
  UpdateNodeImage(item->Data);
  return item;
}

// With a folder text the window goes into the folder that has the same tag, or into a new root
// folder. Without one, the current node decides the place.
QTreeWidgetItem* AddWindowNode(TForm_Wek_Base* Window, const std::string& FolderText, QTreeWidget* Tree) {
  QTreeWidgetItem* parent = nullptr;
  if (!FolderText.empty()) {
    parent = FindFolderForText(FolderText, Tree);
    if (!parent) {
      parent = AddFolder(Tree, true);
      // Stores the tag in the new folder, so that a later call with the same tag finds it instead
      // of adding another.
      SetNodeText(*GetNodeData(parent), FolderText);
    }
  } else {
    parent = Tree->currentItem();
  }
  TWekTreeItem* item = newNode(Window->Title(), nk_Window);
  item->Data.Form = Window;
  // A current folder takes the window as its last child; next to a window node it becomes the last
  // sibling; with no current node it goes to the root.
  if (parent && IsFolderNode(parent)) {
    parent->addChild(item);
    parent->setExpanded(true);
  } else {
    addLastSibling(Tree, parent, item);
  }
  SetWindowNodeImage(Window->WindowKind(), item);
  // As the new node is now current, a following call without folder text puts its window on the
  // same level.
  Tree->setCurrentItem(item);
  return item;
}

// Folders match by tag alone, ignoring case, and the first in list order wins. The search also
// writes: the folder found takes over the caption from Text.
QTreeWidgetItem* FindTaggedFolder(const std::vector<QTreeWidgetItem*>& Nodes, const std::string& Text) {
  std::string caption, tag;
  if (!SplitTaggedCaption(Text, caption, tag)) return nullptr;
  for (QTreeWidgetItem* n : Nodes) {
    TWekNodeData* d = GetNodeData(n);
    if (d && d->Kind == nk_Folder && sameNoCase(d->Tag, tag)) {
      n->setText(0, qs(caption));
      return n;
    }
  }
  return nullptr;
}

QTreeWidgetItem* FindFolderForText(const std::string& Text, QTreeWidget* Tree) {
  return Text.empty() ? nullptr : FindTaggedFolder(TreeNodes(Tree), Text);
}

QTreeWidgetItem* FindWindowNode(const std::vector<QTreeWidgetItem*>& Nodes, TForm_Wek_Base* Window) {
  for (QTreeWidgetItem* n : Nodes)
    if (NodeShowsWindow(n, Window)) return n;
  return nullptr;
}

void SelectWindowNode(QTreeWidget* Tree, TForm_Wek_Base* Window) {
  if (QTreeWidgetItem* n = FindWindowNode(TreeNodes(Tree), Window)) {
    Tree->setCurrentItem(n);
    Tree->viewport()->update();
  }
}

// Sets the text as given, without the tag split that SetNodeText does.
void SetWindowNodeText(const std::string& Text, TForm_Wek_Base* Window, QTreeWidget* Tree) {
  if (QTreeWidgetItem* n = FindWindowNode(TreeNodes(Tree), Window)) n->setText(0, qs(Text));
}

// Must run while the window still exists: once it is destroyed the node's pointer is null, and
// RemoveOrphanNodes is what finds the node.
void RemoveWindowNodes(TForm_Wek_Base* Window, QTreeWidget* Tree) {
  removeNodesWhere(Tree, [Window](QTreeWidgetItem* n) { return NodeShowsWindow(n, Window); });
}

// Between LoadTree and LinkTree this would delete the loaded window nodes, since none of them is
// linked yet.
void RemoveOrphanNodes(QTreeWidget* Tree) { removeNodesWhere(Tree, IsOrphanNode); }

void ClearFolderTag(QTreeWidgetItem* Node) {
  if (TWekNodeData* d = GetNodeData(Node)) {
    d->Tag.clear();
    UpdateNodeImage(*d, Node);
  }
}

// Collects below Node, without Node itself, and appends to List without clearing it. The children
// of a skipped minimized window are still visited.
void CollectBranchWindows(QTreeWidgetItem* Node, bool SkipMinimized, std::vector<TForm_Wek_Base*>& List) {
  if (!Node) return;
  for (int i = 0; i < Node->childCount(); ++i) {
    QTreeWidgetItem* c = Node->child(i);
    TWekNodeData* d = GetNodeData(c);
    if (d && IsWindowNodeData(*d) && !(SkipMinimized && d->Form->MinimizedFlag())) List.push_back(d->Form);
    CollectBranchWindows(c, SkipMinimized, List);
  }
}

void CollectTreeWindows(QTreeWidget* Tree, bool SkipMinimized, std::vector<TForm_Wek_Base*>& List) {
  for (QTreeWidgetItem* n : TreeNodes(Tree)) {
    TWekNodeData* d = GetNodeData(n);
    if (d && IsWindowNodeData(*d) && !(SkipMinimized && d->Form->MinimizedFlag())) List.push_back(d->Form);
  }
}

void ShowBranchWindows(QTreeWidgetItem* Node, bool Show) {
  std::vector<TForm_Wek_Base*> list;
  // Minimized windows are included because they are the ones to bring back. The list is complete
  // before the first flag is set, so the walk does not depend on what the setter does to the tree.
  CollectBranchWindows(Node, false, list);
  for (TForm_Wek_Base* w : list) w->SetMinimizedFlag(!Show);
}

// Covers Node and the siblings after it, with their branches: for A, B, C a call with B visits B
// and C. To search a whole folder, pass its first child, as the recursion does. The children of a
// graph window's node are not searched.
void CollectBranchGraphs(QTreeWidgetItem* Node, std::vector<TQGraph_Base*>& List) {
  if (!Node) return;
  QTreeWidgetItem* parent = Node->parent();
  QTreeWidget* tree = Node->treeWidget();
  // An item outside a tree has neither parent nor tree; the range 0 to 1 then covers just the item
  // itself.
  const int first = parent ? parent->indexOfChild(Node) : (tree ? tree->indexOfTopLevelItem(Node) : 0);
  const int count = parent ? parent->childCount() : (tree ? tree->topLevelItemCount() : 1);
  for (int i = first; i < count; ++i) {
    QTreeWidgetItem* n = parent ? parent->child(i) : (tree ? tree->topLevelItem(i) : Node);
    TWekNodeData* d = GetNodeData(n);
    if (d && IsGraphWindowNodeData(*d)) {
      d->Form->CollectGraphControls(List);
    } else if (n->childCount() > 0) {
      CollectBranchGraphs(n->child(0), List);
    }
  }
}

void MoveTreeNode(QTreeWidget* Tree, QTreeWidgetItem* Node, QTreeWidgetItem* Target, bool IntoFolder) {
  if (!Node || Node == Target) return;
  // Checked before the node is detached: otherwise the target would leave the tree together with
  // the branch, and the node would be inserted below itself.
  for (QTreeWidgetItem* p = Target; p; p = p->parent())
    if (p == Node) return;  // not into its own branch
  QTreeWidgetItem* parent = Node->parent();
  // Taken out first, so the target's position is looked up in the shortened list: moving A after C
  // in A, B, C finds C at 1 in B, C and inserts at 2. Until it is inserted again, nothing owns the
  // branch.
  QTreeWidgetItem* taken =
      parent ? parent->takeChild(parent->indexOfChild(Node)) : Tree->takeTopLevelItem(Tree->indexOfTopLevelItem(Node));
  if (!Target)
    Tree->addTopLevelItem(taken);
  else if (IntoFolder && IsFolderNode(Target))
    Target->addChild(taken);
  else
    addAfter(Tree, Target, taken);
  Tree->setCurrentItem(taken);
}

QPoint GetTreeMenuPoint(QTreeWidget* Tree) {
  if (QTreeWidgetItem* n = Tree->currentItem()) {
    const QRect r = Tree->visualItemRect(n);
    const int textRight = r.left() + Tree->fontMetrics().horizontalAdvance(n->text(0)) + 4;
    // Just past the text, but not beyond the row: a row starting at 20 with text 60 wide gives 84,
    // or the row's right edge if that is smaller.
    return Tree->viewport()->mapToGlobal(QPoint(std::min(textRight, r.right()), r.center().y()));
  }
  QScreen* s = Tree->screen() ? Tree->screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry().center() : QPoint();
}

// ---- the tree block

void SaveTree(QTreeWidget* Tree, TQStreamer& S) {
  // Depth-first order is part of the format, as LoadTree derives the parents from the levels of
  // consecutive nodes.
  const std::vector<QTreeWidgetItem*> nodes = TreeNodes(Tree);
  S.WriteBlockBegin(TreeBlockVersion);
  S.WriteInteger(static_cast<int32_t>(nodes.size()));
  for (QTreeWidgetItem* n : nodes) {
    TWekNodeData* d = GetNodeData(n);
    if (!d) throw Exception("Project tree node without data");
    S.WriteInteger(depthOf(n));
    S.WriteBoolean(d->Kind == nk_Folder);
    S.WriteBoolean(n->isExpanded());
    // A window node stores its window's identifier instead of its title; LinkTree puts the title
    // back.
    if (d->Kind == nk_Folder)
      S.WriteString(ss(n->text(0)));
    else
      S.WriteString(std::to_string(GetNodeWindowId(*d)));
    // Fills the 8 bytes that LoadTree reads as a number after the text; just version 2 makes a tag
    // of them.
    S.WriteReserved(8);
  }
  // The tags follow after all the nodes, in the same order, which is how LoadTree reads them from
  // version 4 on.
  for (QTreeWidgetItem* n : nodes) S.WriteString(GetNodeData(n)->Tag);
  S.WriteBlockEnd();
}

void LoadTree(TQStreamer& S, QTreeWidget* Tree) {
  Tree->setUpdatesEnabled(false);
  Tree->clear();
  // A destructor does this so that painting comes back on even when a read error leaves the
  // function early.
  struct Reenable {
    QTreeWidget* T;
    ~Reenable() { T->setUpdatesEnabled(true); }
  } reenable{Tree};
  const int32_t version = S.ReadBlockBegin(TreeBlockVersion);
  int32_t count = 0;
  S.ReadInteger(count);
  // A node takes at least level, two flags and two lengths or a length and 8 bytes.
  if (count < 0) RaiseStreamReadError();
  // Done before reserve, so that a damaged count is tested before memory is taken for it. 1000
  // nodes ask for 14000 bytes; the product is 64-bit because a large count would overflow 32 bits.
  S.CheckReadable(static_cast<int64_t>(count) * 14);
  std::vector<TWekTreeItem*> added;
  added.reserve(static_cast<size_t>(count));
  // Slot d holds the latest node at depth d. Slot 0 stays null, which makes addLastSibling put
  // nodes of level 0 at the root.
  std::vector<QTreeWidgetItem*> levels(MaxTreeDepth + 1, nullptr);
  int32_t depth = 0;
  QTreeWidgetItem* previous = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    int32_t level = 0;
    bool folder = false, expanded = false;
    std::string text;
    S.ReadInteger(level);
    S.ReadBoolean(folder);
    S.ReadBoolean(expanded);
    S.ReadString(text, 0, 0, 4096);
    std::string tag;
    // Version 3 keeps the tag here as text and version 2 as a number, which becomes decimal text.
    // In the other versions the number is read just to move past it.
    if (version == 3) {
      S.ReadString(tag, 0, 0, 4096);
    } else {
      int64_t stamp = 0;
      S.ReadInt64(stamp);
      if (version == 2) tag = std::to_string(static_cast<uint64_t>(stamp));
    }
    if (level < 0) level = 0;
    auto* item = newNode(text, folder ? nk_Folder : nk_Window);
    item->Data.Tag = tag;
    // Only noted here; LinkTree expands the folder.
    item->Data.ExpandAfterLoad = folder && expanded;
    // Going deeper is one step at a time, whatever the level says: a stored 5 after depth 1 gives
    // a child at depth 2. Levels 0, 1, 1, 0 give a root node with two children and a second root
    // node.
    if (level > depth && previous) {
      if (depth + 1 > MaxTreeDepth) {
        // The item is in no tree yet, so it has to be deleted here. The nodes added before it stay
        // in the tree.
        delete item;
        RaiseStreamReadError();
      }
      previous->addChild(item);
      ++depth;
      levels.at(static_cast<size_t>(depth)) = item;
    } else {
      if (level < depth) depth = level;
      // Checked access: a depth gone wrong must never read outside the list.
      addLastSibling(Tree, levels.at(static_cast<size_t>(depth)), item);
      if (depth > 0) levels.at(static_cast<size_t>(depth)) = item;
    }
    added.push_back(item);
    previous = item;
  }
  if (version >= 4)
    for (TWekTreeItem* item : added) S.ReadString(item->Data.Tag, 0, 0, 4096);
  // Waits for the tags because a folder's image depends on them. Window nodes have no window yet
  // and get their image in LinkTree.
  for (TWekTreeItem* item : added) UpdateNodeImage(item->Data);
  S.ReadBlockEnd();
}

void LinkTree(QTreeWidget* Tree, const std::vector<TForm_Wek_Base*>& Windows) {
  // A node takes the first window of its identifier, in list order, that no node has yet: the
  // windows are grouped by identifier once (a search of the whole list per node would not end
  // for a project of 10^5 windows). Marked windows only ever pass the cursor of their group.
  struct TGroup {
    std::vector<TForm_Wek_Base*> Windows;
    size_t Next = 0;
  };
  std::unordered_map<uint64_t, TGroup> byId;
  // With two windows of identifier 7, the first node with text "7" takes the first, the next node
  // the second, and a third one stays an orphan.
  for (TForm_Wek_Base* w : Windows) byId[w->WindowId()].Windows.push_back(w);
  std::unordered_set<TForm_Wek_Base*> marked;
  for (QTreeWidgetItem* n : TreeNodes(Tree)) {
    TWekNodeData* d = GetNodeData(n);
    if (!d) continue;
    if (d->Kind == nk_Window && !d->Form) {
      uint64_t id = 0;
      const std::string text = ss(n->text(0));
      const auto r = std::from_chars(text.data(), text.data() + text.size(), id);
      // The whole text must be a number: "42" is looked up, while "42a", an empty text and "0"
      // leave the node unlinked.
      const auto g = r.ec == std::errc() && r.ptr == text.data() + text.size() && id != 0 ? byId.find(id) : byId.end();
      if (g != byId.end()) {
        TGroup& group = g->second;
        while (group.Next < group.Windows.size() && marked.count(group.Windows[group.Next])) ++group.Next;
        if (group.Next < group.Windows.size()) {
          TForm_Wek_Base* w = group.Windows[group.Next];
          n->setText(0, qs(w->Title()));
          d->Form = w;
          marked.insert(w);
        }
      }
    } else if (d->Form) {
      // A node linked before this call keeps its window; marking it stops the last loop from
      // adding a second node for it.
      marked.insert(d->Form);
    }
    UpdateNodeImage(*d, n);
    if (d->Kind == nk_Folder && d->ExpandAfterLoad) {
      n->setExpanded(true);
      // Cleared so that a later call does not open a folder again that the user has closed since.
      d->ExpandAfterLoad = false;
    }
  }
  for (TForm_Wek_Base* w : Windows) {
    if (marked.count(w)) continue;
    TWekTreeItem* item = newNode(w->Title(), nk_Window);
    item->Data.Form = w;
    Tree->addTopLevelItem(item);
    SetWindowNodeImage(w->WindowKind(), item);
  }
}

// ---- drawing

TWekTreeDelegate::TWekTreeDelegate(QObject* Parent, TWindowCheck IsDocWindow)
    : QStyledItemDelegate(Parent), FIsDocWindow(std::move(IsDocWindow)) {}

void TWekTreeDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const {
  // The base call comes first because it fills in the font and palette that are changed below.
  QStyledItemDelegate::initStyleOption(Option, Index);
  auto* tree = qobject_cast<const QTreeWidget*>(Option->widget);
  if (!tree) return;
  TWekNodeData* d = GetNodeData(tree->itemFromIndex(Index));
  if (!d) return;
  if (d->Kind == nk_Folder) {
    Option->font.setBold(true);
    return;
  }
  if (!d->Form) return;
  // Asked before any method of the window is called. An empty check lets all windows through.
  if (FIsDocWindow && !FIsDocWindow(d->Form)) return;
  if (IsNodeWindowShown(*d)) Option->font.setUnderline(true);
  if (d->Form->MinimizedFlag()) {
    const bool focused = (Option->state & QStyle::State_HasFocus) != 0;
    const QColor c = focused ? QColor(0xC0, 0xC0, 0xC0) : Option->palette.color(QPalette::Disabled, QPalette::Text);
    // Both colours are set so that the grey holds for selected rows as well as for the others.
    Option->palette.setColor(QPalette::Text, c);
    Option->palette.setColor(QPalette::HighlightedText, c);
  }
}

}  // namespace kelo
