/*
 * Shows the styles of a working set as a tree in which a style nested below another inherits from
 * it, and handles renaming, moving, cutting, copying and pasting there. Nodes hold raw pointers to
 * styles that FWorking owns, so a node goes before its style does. After a change of structure
 * Relink takes the nesting as the truth: it passes inheritance down, rewrites the paths and stores
 * the layout in FWorking->Tree, from which Rebuild restores it by stamp. FFilling is on while code
 * fills nodes, so that onItemChanged does not take this for a rename. Editing, creating and
 * deleting styles is left to FOwner.
 */
#include "style_editors/manager/style_tree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <charconv>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>

#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/style/graph_style_base.h"
#include "graph/style/style_manager.h"
#include "style_editors/manager/style_dialogs.h"

namespace kelo {

namespace {
// Set on the root as well, which has no style; a node read from the stored layout lacks it until
// placeStyles finds its style.
constexpr int RoleHasData = Qt::UserRole + 1;
constexpr int RoleStyle = Qt::UserRole + 2;
constexpr int RoleMarkStyle = Qt::UserRole + 3;  // while reading the stream: a style node
constexpr int32_t TreeBlockVersion = 1;
// Deeper nesting than any tree of styles; a deeper stream is damaged.
constexpr int32_t MaxTreeDepth = 256;
constexpr int32_t MaxNodeText = 4096;

// Visits a node before its children and leaves out Node itself. LinkTreeAncestors relies on this
// order; F must not add or remove nodes, as the loop goes by index.
void forEachBelow(QTreeWidgetItem* Node, const std::function<void(QTreeWidgetItem*)>& F) {
  for (int i = 0; i < Node->childCount(); ++i) {
    QTreeWidgetItem* c = Node->child(i);
    F(c);
    forEachBelow(c, F);
  }
}

// Counts the ancestors: 0 for the root, 1 for a style directly below it.
int depthOf(const QTreeWidgetItem* Node) {
  int d = 0;
  for (const QTreeWidgetItem* p = Node->parent(); p != nullptr; p = p->parent()) ++d;
  return d;
}
}  // namespace

// One record for the whole run of the program. It keeps name and kind instead of a pointer, so it
// stays usable after the window and its working set are gone.
TLastUsedStyle& LastUsedStyle() {
  static TLastUsedStyle Last;
  return Last;
}

// Null leaves the previous record in place.
void SetLastUsedStyle(const TGraphStyle_Base* Style) {
  if (Style == nullptr) return;
  LastUsedStyle() = {Style->Name, Style->StyleKind()};
}

// Draws the image of a kind on first use and caches it; -1 is the folder of the root, and an
// unknown kind gets a grey "?". It needs the running application, because it paints on a pixmap.
QIcon StyleKindIcon(int32_t Kind) {
  static std::map<int32_t, QIcon> Cache;
  auto it = Cache.find(Kind);
  if (it != Cache.end()) return it->second;
  struct TLook {
    QColor Colour;
    const char* Letter;
  };
  TLook Look{QColor(150, 150, 150), "?"};
  switch (Kind) {
    case -1: Look = {QColor(214, 170, 60), ""}; break;
    case gst_Layout: Look = {QColor(40, 110, 200), "L"}; break;
    case gst_Picture: Look = {QColor(60, 150, 80), "P"}; break;
    case gst_Annot: Look = {QColor(200, 120, 30), "A"}; break;
    case gst_Editor: Look = {QColor(140, 70, 170), "E"}; break;
    default: break;
  }
  QPixmap Pix(16, 16);
  Pix.fill(Qt::transparent);
  QPainter P(&Pix);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(Look.Colour.darker(140));
  P.setBrush(Look.Colour);
  if (Kind == -1) {
    // A folder.
    P.drawRect(1, 5, 14, 9);
    P.drawRect(1, 3, 6, 3);
  } else {
    P.drawRoundedRect(1, 1, 14, 14, 3, 3);
    QFont F = P.font();
    F.setPixelSize(11);
    F.setBold(true);
    P.setFont(F);
    P.setPen(Qt::white);
    P.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Look.Letter);
  }
  // The painter has to let go of the pixmap before the icon is made from it.
  P.end();
  return Cache[Kind] = QIcon(Pix);
}

// ====================================================================== construction

TTreeview_StyleManger::TTreeview_StyleManger(QWidget* Parent, TStyleTreeOwner* Owner, TStyleManager* Working)
    : QTreeWidget(Parent), FOwner(Owner), FWorking(Working) {
  setObjectName("Treeview");
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Leaves the double-click free, which mouseDoubleClickEvent uses for editing or creating a
  // style.
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  connect(this, &QTreeWidget::itemChanged, this, &TTreeview_StyleManger::onItemChanged);
  // Rebuild clears and refills the tree with FFilling on; without this check the owner could be
  // asked to show styles in the middle of that.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current, QTreeWidgetItem*) {
    if (!FFilling && FOwner && IsStyleNode(Current)) FOwner->ShowInTestGraph(NodeStyle(Current));
  });
}

// ====================================================================== node helpers

bool TTreeview_StyleManger::HasNodeData(const QTreeWidgetItem* Node) {
  return Node != nullptr && Node->data(0, RoleHasData).toBool();
}

// Null for the root too, since it has no RoleStyle value. Callers use this to recognize the top
// level, where a style has no ancestor.
TGraphStyle_Base* TTreeview_StyleManger::NodeStyle(const QTreeWidgetItem* Node) {
  if (!HasNodeData(Node)) return nullptr;
  return static_cast<TGraphStyle_Base*>(Node->data(0, RoleStyle).value<void*>());
}

bool TTreeview_StyleManger::SameKind(const QTreeWidgetItem* A, const QTreeWidgetItem* B) {
  const TGraphStyle_Base* a = NodeStyle(A);
  const TGraphStyle_Base* b = NodeStyle(B);
  return a != nullptr && b != nullptr && a->StyleKind() == b->StyleKind();
}

// Built from the node upwards, with a backslash after each name: for B below A below the root it
// grows from "B\" to "A\B\" to "Project\A\B\". A null node gives an empty path.
std::string TTreeview_StyleManger::NodePath(const QTreeWidgetItem* Node) {
  std::string Path;
  for (const QTreeWidgetItem* n = Node; n != nullptr; n = n->parent()) Path = n->text(0).toStdString() + "\\" + Path;
  return Path;
}

// Compares pointers, not names, so the style must be the object in the working set. The walk goes
// on after a hit, but the first one is kept.
QTreeWidgetItem* TTreeview_StyleManger::FindNodeOfStyle(const TGraphStyle_Base* Style) const {
  if (Style == nullptr || FRoot == nullptr) return nullptr;
  QTreeWidgetItem* Found = nullptr;
  forEachBelow(FRoot, [&](QTreeWidgetItem* n) {
    if (Found == nullptr && NodeStyle(n) == Style) Found = n;
  });
  return Found;
}

TGraphStyle_Base* TTreeview_StyleManger::SelectedStyle() const { return NodeStyle(currentItem()); }

// Made without the editable flag; setNodeStyle adds it once the node stands for a style.
QTreeWidgetItem* TTreeview_StyleManger::newNode(QTreeWidgetItem* Parent, const QString& Text) {
  auto* n = new QTreeWidgetItem(Parent, QStringList{Text});
  n->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  return n;
}

// The setters fire itemChanged, hence the flag. Its old value is put back instead of false,
// because Rebuild calls this while it keeps the flag on for longer.
void TTreeview_StyleManger::setNodeStyle(QTreeWidgetItem* Node, TGraphStyle_Base* Style) {
  const bool Was = FFilling;
  FFilling = true;
  Node->setData(0, RoleHasData, true);
  Node->setData(0, RoleStyle, QVariant::fromValue(static_cast<void*>(Style)));
  Node->setText(0, QString::fromStdString(Style->Name));
  Node->setIcon(0, StyleKindIcon(Style->StyleKind()));
  Node->setFlags(Node->flags() | Qt::ItemIsEditable);
  FFilling = Was;
}

// A null Parent means the root. The node refers to the style; the working set goes on owning it.
QTreeWidgetItem* TTreeview_StyleManger::AddStyleNode(QTreeWidgetItem* Parent, TGraphStyle_Base* Style) {
  QTreeWidgetItem* n = newNode(Parent ? Parent : FRoot, QString());
  setNodeStyle(n, Style);
  return n;
}

// Deletes the node with everything below it, but not the styles, so callers make sure that it has
// no children left. The root is refused.
void TTreeview_StyleManger::DeleteNode(QTreeWidgetItem* Node) {
  if (Node == nullptr || Node == FRoot) return;
  if (FDragged == Node || (FDragged && Node->treeWidget() && FDragged->parent() == Node)) FDragged = nullptr;
  delete Node;
}

// ====================================================================== relinking

void TTreeview_StyleManger::LinkTreeAncestors(QTreeWidgetItem* Node) {
  // Parents come before children, so one pass is enough: for Base, Mid and Leaf nested in that
  // order, Mid takes over from Base before Leaf takes over from Mid. Node itself is not relinked.
  // A style directly below the root loses its ancestor.
  forEachBelow(Node, [](QTreeWidgetItem* n) {
    TGraphStyle_Base* s = NodeStyle(n);
    if (s == nullptr) return;
    if (const TGraphStyle_Base* p = NodeStyle(n->parent()))
      s->InheritFrom(*p);
    else
      s->ClearAncestor();
  });
}

void TTreeview_StyleManger::UpdateAncestorPaths(QTreeWidgetItem* Node) {
  forEachBelow(Node, [](QTreeWidgetItem* n) {
    if (TGraphStyle_Base* s = NodeStyle(n)) s->AncestorPath = NodePath(n);
  });
}

namespace {
// Writes the child count, then for each child a style flag, a text, the expanded flag and the
// child's own nested block; readTreeNode must read in the same order. A style is written as its
// stamp in decimal, for example "42", so the stored place does not depend on its name.
void writeTreeBlock(TQStreamer& S, const QTreeWidgetItem* Node) {
  S.WriteBlockBegin(TreeBlockVersion);
  S.WriteInteger(Node->childCount());
  for (int i = 0; i < Node->childCount(); ++i) {
    const QTreeWidgetItem* c = Node->child(i);
    const TGraphStyle_Base* s = TTreeview_StyleManger::NodeStyle(c);
    S.WriteBoolean(s != nullptr);
    S.WriteString(s != nullptr ? std::to_string(s->Stamp) : c->text(0).toStdString());
    S.WriteBoolean(c->isExpanded());
    writeTreeBlock(S, c);
  }
  S.WriteBlockEnd();
}
}  // namespace

// Keeps the layout as bytes in the working set, so it travels with the set and not with the tree
// widget.
void TTreeview_StyleManger::StoreTreeNode() {
  if (FWorking == nullptr || FRoot == nullptr) return;
  TQStreamer S = TQStreamer::CreateInMemory();
  writeTreeBlock(S, FRoot);
  FWorking->Tree.assign(S.GetMemory(), S.GetMemory() + S.GetSize());
}

// Must follow an insertion, a removal or a move; otherwise ancestors, paths and the stored layout
// still describe the old nesting.
void TTreeview_StyleManger::Relink() {
  if (FRoot == nullptr) return;
  LinkTreeAncestors(FRoot);
  UpdateAncestorPaths(FRoot);
  StoreTreeNode();
}

// ====================================================================== rebuilding

void TTreeview_StyleManger::readTreeNode(TQStreamer& S, QTreeWidgetItem* Parent, int32_t Depth) {
  // Checked before anything is read, so that a damaged stream cannot drive the recursion until the
  // stack runs out.
  if (Depth > MaxTreeDepth) RaiseStreamReadError();
  S.ReadBlockBegin(TreeBlockVersion);
  int32_t n = 0;
  S.ReadInteger(n);
  // Every child takes at least two Booleans, a string length and a block header.
  if (n < 0 || int64_t(n) * 14 > S.Remaining()) RaiseStreamReadError();
  for (int32_t i = 0; i < n; ++i) {
    bool IsStyle = false, Expanded = false;
    std::string Text;
    S.ReadBoolean(IsStyle);
    S.ReadString(Text, 0, 0, MaxNodeText);
    S.ReadBoolean(Expanded);
    QTreeWidgetItem* c = newNode(Parent, QString::fromStdString(Text));
    // For a marked node the text is still a stamp; placeStyles swaps it for the name of the style.
    c->setData(0, RoleMarkStyle, IsStyle);
    readTreeNode(S, c, Depth + 1);
  }
  S.ReadBlockEnd();
}

void TTreeview_StyleManger::placeStyles(QTreeWidgetItem* Node) {
  // The styles by stamp, in list order: a damaged stream may name many styles, and searching
  // the list for each would take the product of both counts.
  std::unordered_map<uint64_t, std::vector<TGraphStyle_Base*>> ByStamp;
  // Styles may share a stamp, so each stamp keeps a list, from which the nodes take the first
  // style not yet placed.
  for (int32_t i = 0; i < FWorking->Count(); ++i) ByStamp[FWorking->Items(i)->Stamp].push_back(FWorking->Items(i));
  forEachBelow(Node, [this, &ByStamp](QTreeWidgetItem* n) {
    const bool Marked = n->data(0, RoleMarkStyle).toBool();
    n->setData(0, RoleMarkStyle, QVariant());
    // A node left without a style gets no data, by which addUnplacedStyles recognizes and removes
    // it.
    if (!Marked) return;
    uint64_t Stamp = 0;
    const std::string Text = n->text(0).toStdString();
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Stamp);
    // The whole text must be a number that fits: "42x" ends too early and an overflow sets ec, and
    // both leave the node without a style.
    if (ec != std::errc() || end != Text.data() + Text.size()) return;
    const auto it = ByStamp.find(Stamp);
    if (it == ByStamp.end()) return;
    for (TGraphStyle_Base* s : it->second) {
      // A damaged stream may name a style twice: it keeps its first place.
      if (s->TreePlaced == 0) {
        setNodeStyle(n, s);
        s->TreePlaced = 1;
        return;
      }
    }
  });
}

void TTreeview_StyleManger::addUnplacedStyles() {
  // Catches the styles that the stored layout does not name, and all of them when there is no
  // layout or it was dropped.
  for (int32_t i = 0; i < FWorking->Count(); ++i)
    if (FWorking->Items(i)->TreePlaced == 0) AddStyleNode(FRoot, FWorking->Items(i));
  // Nodes of stored styles that no longer exist go; their children move up to the end of the
  // root, where the walk meets them again. One walk with the children taken and put back in
  // whole lists: a damaged stream may hold 10^5 such nodes.
  std::deque<QTreeWidgetItem*> AtRoot;
  // From here until they are added back, the nodes belong to these containers and not to the tree.
  for (QTreeWidgetItem* c : FRoot->takeChildren()) AtRoot.push_back(c);
  // Declared ahead of Place because the two lambdas call each other.
  std::function<void(QTreeWidgetItem*)> Clean;
  // A node of a style stays (into Kept) with its branch cleaned; any other goes, its children to the root.
  const auto Place = [&](QTreeWidgetItem* c, QList<QTreeWidgetItem*>& Kept) {
    if (HasNodeData(c)) {
      Kept.append(c);
      Clean(c);
    } else {
      // With X (no style, child A) and B below the root, X goes and A joins the end of the queue,
      // so the root ends up with B, then A.
      for (QTreeWidgetItem* g : c->takeChildren()) AtRoot.push_back(g);
      delete c;
    }
  };
  Clean = [&](QTreeWidgetItem* Node) {
    QList<QTreeWidgetItem*> Kept;
    for (QTreeWidgetItem* c : Node->takeChildren()) Place(c, Kept);
    Node->addChildren(Kept);
  };
  QList<QTreeWidgetItem*> Root;
  while (!AtRoot.empty()) {
    QTreeWidgetItem* c = AtRoot.front();
    AtRoot.pop_front();
    Place(c, Root);
  }
  FRoot->addChildren(Root);
}

// Throws away all nodes and builds new ones, so node pointers from before, the root included, are
// invalid afterwards. The stored layout is read first, then its nodes are matched with styles,
// then leftovers on both sides are settled. With no working set just the root remains.
void TTreeview_StyleManger::Rebuild() {
  FFilling = true;
  FDragged = nullptr;
  clear();
  FRoot = new QTreeWidgetItem(this, QStringList{"Project"});
  // Neither draggable nor editable, but styles can be dropped on it.
  FRoot->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
  FRoot->setData(0, RoleHasData, true);
  FRoot->setIcon(0, StyleKindIcon(-1));
  QFont Bold = FRoot->font(0);
  Bold.setBold(true);
  FRoot->setFont(0, Bold);
  if (FWorking != nullptr) {
    FWorking->CleanAncestorLinks();
    // TreePlaced serves as a mark during the rebuild; it starts at 0 so that placeStyles and
    // addUnplacedStyles can tell which styles have a node, and it is reset at the end.
    for (int32_t i = 0; i < FWorking->Count(); ++i) FWorking->Items(i)->TreePlaced = 0;
    if (!FWorking->Tree.empty()) {
      try {
        TQStreamer S = TQStreamer::CreateInMemory(FWorking->Tree);
        readTreeNode(S, FRoot, 0);
        placeStyles(FRoot);
      } catch (const std::exception&) {
        // A damaged layout is dropped: every style goes to the root.
        while (FRoot->childCount() > 0) delete FRoot->takeChild(0);
        // Marks set before the failure would make addUnplacedStyles skip styles whose nodes were
        // just deleted.
        for (int32_t i = 0; i < FWorking->Count(); ++i) FWorking->Items(i)->TreePlaced = 0;
      }
    }
    addUnplacedStyles();
    for (int32_t i = 0; i < FWorking->Count(); ++i) FWorking->Items(i)->TreePlaced = 0;
  }
  // Just the paths are brought up to date; inherited values and the stored layout are left as they
  // are, unlike in Relink.
  UpdateAncestorPaths(FRoot);
  expandAll();
  FFilling = false;
}

// Falls back on the last used style when none is given or the given name is empty. Without a match
// the current item stays as it is, and the caller has to deal with that.
void TTreeview_StyleManger::SelectStyle(bool SelectGiven, int32_t Kind, const std::string& Name) {
  std::string Sought = Name;
  int32_t SoughtKind = Kind;
  if (!SelectGiven || Name.empty()) {
    Sought = LastUsedStyle().Name;
    SoughtKind = LastUsedStyle().Kind;
  }
  if (Sought.empty() || FRoot == nullptr) return;
  QTreeWidgetItem* Found = nullptr;
  forEachBelow(FRoot, [&](QTreeWidgetItem* n) {
    const TGraphStyle_Base* s = NodeStyle(n);
    if (Found == nullptr && s != nullptr && s->StyleKind() == SoughtKind && SameStyleName(s->Name, Sought)) Found = n;
  });
  if (Found == nullptr) return;
  setCurrentItem(Found);
  scrollToItem(Found);
}

// ====================================================================== renaming

bool TTreeview_StyleManger::RenameNode(QTreeWidgetItem* Node, const std::string& Text) {
  // Returns true when the name really changed. An empty, unchanged or taken name leaves the style
  // alone, and the label goes back to the stored name.
  TGraphStyle_Base* s = NodeStyle(Node);
  if (s == nullptr || FWorking == nullptr) return false;
  const std::string Name = TrimText(Text);
  bool Renamed = false;
  if (!Name.empty()) {
    if (FWorking->IsNameFree(s->StyleKind(), s, Name)) {
      if (Name != s->Name) {
        // The old name has to be saved before it is overwritten; the references of other styles
        // are updated after the new name is in place.
        s->PreviousName = s->Name;
        s->Name = Name;
        FWorking->RenameAncestorRefs(*s);
        FWorking->NotifyRename(*s);
        s->MarkPreviousName();
        Renamed = true;
      }
    } else {
      ShowErrorMessage("Enter a unique style-name, please.");
    }
  }
  // Setting the label would fire itemChanged and come back here; the blocker holds until the
  // function ends. The label is set in any case, as the typed text may have been refused or had
  // spaces trimmed.
  const QSignalBlocker Block(this);
  Node->setText(0, QString::fromStdString(s->Name));
  if (Renamed) {
    // The name is part of the path of the styles below as well, so the paths of the tree are
    // written anew.
    UpdateAncestorPaths(FRoot);
    StoreTreeNode();
    if (FOwner) FOwner->SetModified(true);
    SetLastUsedStyle(s);
  }
  return Renamed;
}

void TTreeview_StyleManger::onItemChanged(QTreeWidgetItem* Item, int Column) {
  // itemChanged fires for icons, flags and other data too; the comparison with the style's name
  // lets a change of the text alone through.
  if (FFilling || Column != 0 || !IsStyleNode(Item)) return;
  if (Item->text(0).toStdString() == NodeStyle(Item)->Name) return;
  RenameNode(Item, Item->text(0).toStdString());
}

// ====================================================================== moving

bool TTreeview_StyleManger::MoveNode(QTreeWidgetItem* Node, TStyleNodeMove Direction) {
  // Moves the node in the tree and nothing more; keyPressEvent calls Relink when this returns
  // true.
  if (Node == nullptr || Node == FRoot || Node->parent() == nullptr) return false;
  QTreeWidgetItem* Parent = Node->parent();
  const int Index = Parent->indexOfChild(Node);
  const bool Expanded = Node->isExpanded();
  bool Moved = false;
  switch (Direction) {
    case TStyleNodeMove::Out: {
      QTreeWidgetItem* Grand = Parent->parent();
      // A child of the root is at the outermost level already.
      if (Parent == FRoot || Grand == nullptr) break;
      Parent->takeChild(Index);
      // Out places the node right after its former parent, as that parent's sibling.
      Grand->insertChild(Grand->indexOfChild(Parent) + 1, Node);
      Moved = true;
      break;
    }
    case TStyleNodeMove::In: {
      QTreeWidgetItem* Prev = Index > 0 ? Parent->child(Index - 1) : nullptr;
      // In makes the node a child of the sibling above it. Since nesting means inheritance, both
      // must be of the same kind.
      if (Prev == nullptr || !SameKind(Prev, Node)) break;
      Parent->takeChild(Index);
      Prev->addChild(Node);
      Prev->setExpanded(true);
      Moved = true;
      break;
    }
    case TStyleNodeMove::Up:
      if (Index == 0) break;
      Parent->takeChild(Index);
      Parent->insertChild(Index - 1, Node);
      Moved = true;
      break;
    case TStyleNodeMove::Down:
      if (Index + 1 >= Parent->childCount()) break;
      Parent->takeChild(Index);
      // The index counts after the take: moving A down in A, B, C leaves B, C, and inserting at 1
      // gives B, A, C.
      Parent->insertChild(Index + 1, Node);
      Moved = true;
      break;
  }
  if (Moved) {
    // Qt forgets the expanded state of a node taken out of the tree, so the state read earlier is
    // put back.
    Node->setExpanded(Expanded);
    setCurrentItem(Node);
  }
  return Moved;
}

// ====================================================================== drag and drop

bool TTreeview_StyleManger::DropAccepted(const QTreeWidgetItem* Dragged, const QTreeWidgetItem* Target) {
  // A first test that knows nothing of the position within the row. DropNode can still refuse, for
  // example a drop beside a style of the same kind that lies deeper and has another parent.
  if (!IsStyleNode(Dragged) || !HasNodeData(Target) || Dragged == Target) return false;
  // Never into its own subtree.
  for (const QTreeWidgetItem* p = Target; p != nullptr; p = p->parent())
    if (p == Dragged) return false;
  const bool IsRoot = Target->parent() == nullptr;
  const bool BelowRoot = Target->parent() != nullptr && Target->parent()->parent() == nullptr;
  const bool Sibling = Target->parent() == Dragged->parent();
  return IsRoot || (IsStyleNode(Target) && BelowRoot) || Sibling || SameKind(Target, Dragged);
}

// On the label of the root or of a style of the same kind, the node becomes the last child. On the
// label of a top-level style of another kind, or beside a permitted target, it goes in front of
// the target as a sibling, so a style does not end up below one of another kind.
bool TTreeview_StyleManger::DropNode(QTreeWidgetItem* Dragged, QTreeWidgetItem* Target, bool OnLabel) {
  if (!DropAccepted(Dragged, Target)) return false;
  const bool IsRoot = Target->parent() == nullptr;
  const bool BelowRoot = !IsRoot && Target->parent()->parent() == nullptr;
  const bool Expanded = Dragged->isExpanded();
  QTreeWidgetItem* NewParent = nullptr;
  int Position = -1;  // -1: last child
  if (OnLabel) {
    if (IsRoot) {
      NewParent = Target;
    } else if (SameKind(Target, Dragged)) {
      NewParent = Target;
    } else if (BelowRoot) {
      NewParent = Target->parent();
      Position = 0;  // before Target, worked out after the take
    } else {
      return false;
    }
  } else {
    if (IsRoot || !(BelowRoot || Target->parent() == Dragged->parent())) return false;
    NewParent = Target->parent();
    Position = 0;
  }
  QTreeWidgetItem* OldParent = Dragged->parent();
  // Taken out first, because this can shift the target's index. Dragging A before C in A, B, C
  // leaves B, C with C at 1, which gives B, A, C; the earlier index 2 would put A behind C.
  OldParent->takeChild(OldParent->indexOfChild(Dragged));
  if (Position < 0)
    NewParent->addChild(Dragged);
  else
    NewParent->insertChild(NewParent->indexOfChild(Target), Dragged);
  Dragged->setExpanded(Expanded);
  NewParent->setExpanded(true);
  setCurrentItem(Dragged);
  Relink();
  return true;
}

// The base call runs the whole drag and returns after the drop, so FDragged is valid for
// dragMoveEvent and dropEvent just during that time. The current node alone is dragged, even if
// more are selected.
void TTreeview_StyleManger::startDrag(Qt::DropActions Actions) {
  FDragged = currentItem();
  if (!IsStyleNode(FDragged)) {
    FDragged = nullptr;
    return;
  }
  QTreeWidget::startDrag(Actions);
  FDragged = nullptr;
}

void TTreeview_StyleManger::dragMoveEvent(QDragMoveEvent* E) {
  QTreeWidget::dragMoveEvent(E);  // auto-scroll, auto-expand and the drop indicator
  QTreeWidgetItem* Target = itemAt(E->position().toPoint());
  // Decides after the base class and so overrides its verdict. Drags from other widgets and
  // positions without a node are refused.
  if (E->source() == this && DropAccepted(FDragged, Target))
    E->acceptProposedAction();
  else
    E->ignore();
}

void TTreeview_StyleManger::dropEvent(QDropEvent* E) {
  QTreeWidgetItem* Target = itemAt(E->position().toPoint());
  if (E->source() == this && FDragged != nullptr && Target != nullptr) {
    const QRect Label = visualItemRect(Target);
    const int Margin = std::max(2, Label.height() / 4);
    const int y = E->position().toPoint().y();
    // The middle of the row counts as the label, the edges as beside it. For a row 20 high
    // starting at 100 the margin is 5, so y from 106 to 113 is on the label.
    const bool OnLabel = y > Label.top() + Margin && y < Label.bottom() - Margin;
    DropNode(FDragged, Target, OnLabel);
  }
  // The tree moved the node itself: the view must not remove anything.
  E->setDropAction(Qt::IgnoreAction);
  E->accept();
  // The base dropEvent is not called, so the end of the drag has to be tidied up here.
  stopAutoScroll();
  setState(NoState);
  viewport()->update();
}

// ====================================================================== keys and mouse

void TTreeview_StyleManger::keyPressEvent(QKeyEvent* E) {
  if (Editing()) return QTreeWidget::keyPressEvent(E);
  QTreeWidgetItem* Node = currentItem();
  // Other flags are masked out, since arrow keys may arrive with the keypad flag and would then
  // fail the exact comparisons below.
  const Qt::KeyboardModifiers Mods = E->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (IsStyleNode(Node) && FOwner != nullptr) {
    if (Mods == Qt::NoModifier && E->key() == Qt::Key_Space) return FOwner->EditStyle();
    if (Mods == Qt::NoModifier && E->key() == Qt::Key_Delete) {
      if (ConfirmDeleteItems("Style")) FOwner->DeleteStyle();
      return;
    }
    if (Mods == Qt::ControlModifier) {
      TStyleNodeMove Dir;
      bool Arrow = true;
      switch (E->key()) {
        case Qt::Key_Left: Dir = TStyleNodeMove::Out; break;
        case Qt::Key_Right: Dir = TStyleNodeMove::In; break;
        case Qt::Key_Up: Dir = TStyleNodeMove::Up; break;
        case Qt::Key_Down: Dir = TStyleNodeMove::Down; break;
        default: Arrow = false; Dir = TStyleNodeMove::Up; break;
      }
      if (Arrow) {
        if (MoveNode(Node, Dir)) Relink();
        // The arrow is used up even when the move was impossible; otherwise the view would act on
        // it as well.
        return;
      }
    }
  }
  QTreeWidget::keyPressEvent(E);
}

void TTreeview_StyleManger::mouseDoubleClickEvent(QMouseEvent* E) {
  QTreeWidgetItem* Node = itemAt(E->position().toPoint());
  if (Node == nullptr || FOwner == nullptr) return QTreeWidget::mouseDoubleClickEvent(E);
  // The owner's commands work on the current item, so the clicked node is made current first. On
  // the root or with Ctrl a style is created, otherwise the clicked one is edited.
  setCurrentItem(Node);
  if ((E->modifiers() & Qt::ControlModifier) || Node == FRoot)
    FOwner->NewStyle();
  else if (IsStyleNode(Node))
    FOwner->EditStyle();
}

void TTreeview_StyleManger::contextMenuEvent(QContextMenuEvent* E) {
  if (QTreeWidgetItem* Node = itemAt(E->pos())) {
    if (!Node->isSelected()) setCurrentItem(Node);
  }
  if (contextMenuPolicy() == Qt::DefaultContextMenu) E->ignore();
}

// ====================================================================== clipboard

std::vector<QTreeWidgetItem*> TTreeview_StyleManger::takenNodes(bool All) const {
  // Takes the selected styles, or all of them; a child of a selected style is not taken along
  // unless it is selected too. The root is left out, as it has no style.
  std::vector<QTreeWidgetItem*> Nodes;
  if (FRoot == nullptr) return Nodes;
  forEachBelow(FRoot, [&](QTreeWidgetItem* n) {
    if (IsStyleNode(n) && (All || n->isSelected())) Nodes.push_back(n);
  });
  // Level by level, so that every ancestor precedes its descendants.
  std::stable_sort(Nodes.begin(), Nodes.end(),
                   [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return depthOf(a) < depthOf(b); });
  return Nodes;
}

void TTreeview_StyleManger::CopyToClipboard(bool Cut) {
  if (Editing() || FWorking == nullptr) return;
  // Copying from the root means the whole set; cutting from there takes the selected styles alone.
  const bool All = !Cut && currentItem() == FRoot;
  std::vector<QTreeWidgetItem*> Nodes = takenNodes(All);
  if (Nodes.empty()) return;
  TGraphItemsClipboardList List;
  for (QTreeWidgetItem* n : Nodes) List.Add(NodeStyle(n));
  try {
    List.CopyToClipboard();
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    // Leaves before anything is deleted, so a failed copy cannot lose the styles to be cut.
    return;
  }
  if (!Cut) return;
  // Deepest first; children that were not taken move up in their parent's place.
  for (auto it = Nodes.rbegin(); it != Nodes.rend(); ++it) {
    QTreeWidgetItem* n = *it;
    QTreeWidgetItem* Parent = n->parent();
    // With P (children x, y) and Q below Parent, the children go in at 1 and 2, giving P, x, y, Q;
    // deleting P then leaves x, y, Q.
    int At = Parent->indexOfChild(n);
    while (n->childCount() > 0) Parent->insertChild(++At, n->takeChild(0));
    // Read before the node is deleted, as the pointer is stored in the node. The style itself goes
    // last.
    TGraphStyle_Base* s = NodeStyle(n);
    DeleteNode(n);
    FWorking->DeleteStyle(s);
  }
  Relink();
  if (FOwner) FOwner->SetModified(true);
}

// Takes the styles out of the clipboard list, settles name clashes, then adds them one by one or
// copies them over existing ones. The set and the tree stay untouched until the question about
// clashes is answered.
void TTreeview_StyleManger::Paste() {
  if (Editing() || FWorking == nullptr) return;
  TGraphItemsClipboardList List;
  try {
    if (!List.PasteFromClipboard()) return;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return;
  }
  List.AnnotationsToStyles();
  // placeStyles finds styles by stamp, so a pasted copy should not share the stamp of a style
  // still in the set.
  List.RenewStyleStamps();
  std::vector<std::unique_ptr<TGraphStyle_Base>> Pasted;
  for (int32_t i = 0; i < List.Count(); ++i) {
    if (List.Item(i) == nullptr || List.Item(i)->Kind() != gik_Style) continue;
    std::unique_ptr<TGraphItemBase> Item = List.Take(i);
    // The kind was checked just above, which makes the static cast valid; release passes the
    // ownership on.
    Pasted.emplace_back(static_cast<TGraphStyle_Base*>(Item.release()));
  }
  List.FreeItems();
  if (Pasted.empty()) return;

  bool Clash = false;
  for (const auto& s : Pasted)
    if (FWorking->HasStyle(s->StyleKind(), s->Name)) Clash = true;
  // Without a clash the styles are added as new ones and no question is asked; pasted styles with
  // an empty name are still given one below.
  int32_t Choice = 1;
  if (Clash) {
    Choice = ShowPasteStylesDialog();
    if (Choice != 0 && Choice != 1) return;
  }
  const TGraphStyle_Base* LastRenamed = nullptr;
  if (Choice == 1) {
    for (size_t i = 0; i < Pasted.size(); ++i) {
      TGraphStyle_Base& s = *Pasted[i];
      if (!s.Name.empty() && !FWorking->HasStyle(s.StyleKind(), s.Name)) continue;
      // Unique among the working set and the styles pasted before this one.
      std::string Name = s.Name.empty() ? FWorking->MakeUniqueName(s.StyleKind(), nullptr)
                                        : FWorking->MakeUniqueName(s.StyleKind(), &s);
      auto Taken = [&](const std::string& N) {
        if (FWorking->HasStyle(s.StyleKind(), N)) return true;
        for (size_t j = 0; j < Pasted.size(); ++j)
          if (j != i && Pasted[j]->StyleKind() == s.StyleKind() && SameStyleName(Pasted[j]->Name, N)) return true;
        return false;
      };
      while (Taken(Name)) Name += "1";
      const std::string Old = s.Name;
      s.Name = Name;
      s.AppliedName = Name;
      // Pasted styles that name the renamed one as ancestor must follow it; otherwise they would
      // be attached to the style of the old name in the working set.
      for (auto& o : Pasted)
        if (o.get() != &s && o->StyleKind() == s.StyleKind() && !Old.empty() && SameStyleName(o->AncestorName, Old))
          o->AncestorName = Name;
      LastRenamed = &s;
    }
  }
  std::string LastRenamedName;
  int32_t LastRenamedKind = 0;
  if (LastRenamed) LastRenamedName = LastRenamed->Name, LastRenamedKind = LastRenamed->StyleKind();

  TGraphStyle_Base* LastPasted = nullptr;
  QTreeWidgetItem* LastNode = nullptr;
  for (auto& p : Pasted) {
    if (Choice == 0) {
      // Over-writing keeps the existing object, its node and its place in the tree and replaces
      // its content; the Relink at the end passes the new values down.
      if (TGraphStyle_Base* Existing = FWorking->FindStyle(p->StyleKind(), p->Name)) {
        CopyFrom(*Existing, *p, true);
        LastPasted = Existing;
        LastNode = FindNodeOfStyle(Existing);
        continue;
      }
    }
    // CopyToClipboard puts ancestors before descendants, so an ancestor pasted along is already in
    // the set when its children look for it.
    TGraphStyle_Base* Ancestor = FWorking->FindStyle(p->StyleKind(), p->AncestorName);
    QTreeWidgetItem* Parent = Ancestor ? FindNodeOfStyle(Ancestor) : nullptr;
    // Without an ancestor of that name, or without a node for it, the style goes below the root
    // and inherits nothing.
    if (Parent == nullptr) {
      Parent = FRoot;
      Ancestor = nullptr;
    }
    // The move below empties p, so the pointer is kept for the node and the ancestor link.
    TGraphStyle_Base* s = p.get();
    FWorking->AddStyle(std::move(p));
    QTreeWidgetItem* n = AddStyleNode(Parent, s);
    if (Ancestor)
      s->SetAncestorSnapshot(Ancestor);
    else
      s->ClearAncestor();
    Relink();
    LastPasted = s;
    LastNode = n;
  }
  if (LastPasted == nullptr) return;
  if (LastNode) {
    expandItem(LastNode->parent());
    setCurrentItem(LastNode);
  }
  Relink();
  if (FOwner) {
    FOwner->SetModified(true);
    FOwner->ShowInTestGraph(LastPasted);
  }
  // The last style that got a new name is remembered as last used. If none did, the record is
  // emptied, and SelectStyle then has nothing to fall back on.
  if (!LastRenamedName.empty())
    LastUsedStyle() = {LastRenamedName, LastRenamedKind};
  else
    LastUsedStyle() = {};
  viewport()->update();
}

}  // namespace kelo
