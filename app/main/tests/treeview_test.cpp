/*
 * Checks the project tree from stored block to screen: loading, linking, cleaning, moving, drawing
 * and dragging of its nodes. LoadTree leaves window nodes with an identifier as text, and LinkTree
 * then ties them to windows by that identifier. Nodes that find no window are orphans until
 * RemoveOrphanNodes deletes them, so the order is load, link, clean. Most results are compared
 * through TreeText, which writes folders as [F], tags after # and two blanks for each level.
 */
#include "app/main/treeview.h"

#include <QDir>
#include <QImage>

#include "app/main/tests/main_test_support.h"

using namespace kelo;
using namespace kelo::testing;

namespace {

// The fixture can write tree blocks without SaveTree, which lets tests choose the version, odd
// levels and unknown identifiers freely.
class TreeTest : public MainTest {
 protected:
  // A tree block written by hand, in any version.
  struct TNodeRec {
    // Stamp comes before Tag, and both may be left out, so most tests list only level, folder,
    // expanded and text.
    TNodeRec(int32_t L, bool F, bool E, std::string T, int64_t St = 0, std::string Tg = {})
        : Level(L), Folder(F), Expanded(E), Text(std::move(T)), Stamp(St), Tag(std::move(Tg)) {}
    // Depth of the node, 0 at the root. It is written unchecked, so tests can store negative
    // levels and jumps.
    int32_t Level;
    bool Folder;
    bool Expanded;
    // The name of a folder, or the window identifier in decimal digits for a window node.
    std::string Text;
    // Written with the node in versions other than 3. On loading, version 2 turns it into the
    // folder's tag.
    int64_t Stamp;
    // Version 3 writes it in the place of the stamp; from version 4 on it follows after all nodes.
    std::string Tag;
  };
  // The layout is a node count, then the nodes in tree order, parents before children. Nesting is
  // given by the levels alone.
  static TQStreamer Block(int32_t Version, const std::vector<TNodeRec>& Nodes) {
    TQStreamer s = TQStreamer::CreateInMemory();
    s.WriteBlockBegin(Version);
    s.WriteInteger(static_cast<int32_t>(Nodes.size()));
    for (const TNodeRec& n : Nodes) {
      s.WriteInteger(n.Level);
      s.WriteBoolean(n.Folder);
      s.WriteBoolean(n.Expanded);
      s.WriteString(n.Text);
      // The two fields differ in size and form, so a reader that takes the wrong branch loses its
      // place for all nodes that follow.
      if (Version == 3)
        s.WriteString(n.Tag);
      else
        s.WriteInt64(n.Stamp);
    }
    // The tags form a second run in the same order as the nodes, so the reader has to match them
    // by position.
    if (Version >= 4)
      for (const TNodeRec& n : Nodes) s.WriteString(n.Tag);
    s.WriteBlockEnd();
    // The caller gets the stream positioned at the block's start, ready for LoadTree.
    s.Rewind();
    return s;
  }
};

TEST_F(TreeTest, BlockRoundTripKeepsFoldersTagsExpansionAndWindows) {
  TTestMain main;
  TForm_Wek_Base* a = NewTestWindow("Sweep A");
  TForm_Wek_Base* b = NewTestWindow("Sweep B");
  TForm_Wek_Base* c = NewTestWindow("Notes");
  main.AddWindow(a, "Measurements $$$M1$$$");
  main.AddWindow(b, "Measurements $$$M1$$$");
  // With a folder selected the next window would be filed inside it; no selection puts it at the
  // root.
  main.Tree->setCurrentItem(nullptr);
  main.AddWindow(c);
  QTreeWidgetItem* sub = AddFolder(main.Tree, true);
  sub->setText(0, "Empty");
  ASSERT_EQ(TreeText(main.Tree), "[F]Measurements#M1\n  Sweep A\n  Sweep B\nNotes\n[F]Empty\n");

  TQStreamer s = TQStreamer::CreateInMemory();
  SaveTree(main.Tree, s);
  s.Rewind();
  QTreeWidget loaded;
  LoadTree(s, &loaded);
  EXPECT_FALSE(s.NewerData);
  // Before linking window nodes show their identifiers.
  EXPECT_EQ(loaded.topLevelItem(0)->child(0)->text(0).toStdString(), std::to_string(a->WindowId()));
  // The windows are given in reverse order, so only their identifiers can bring each one to its
  // own node.
  LinkTree(&loaded, {c, b, a});
  EXPECT_EQ(TreeText(&loaded), TreeText(main.Tree));
  // The first folder was open and the empty one closed when saved; both states come back.
  EXPECT_TRUE(loaded.topLevelItem(0)->isExpanded());
  EXPECT_FALSE(loaded.topLevelItem(2)->isExpanded());
  // The image follows the state of the node: tagged folder, plain folder or, once linked, the kind
  // of its window.
  EXPECT_EQ(loaded.topLevelItem(0)->data(0, ImageIndexRole).toInt(), TreeTaggedFolderImage);
  EXPECT_EQ(loaded.topLevelItem(2)->data(0, ImageIndexRole).toInt(), TreeFolderImage);
  EXPECT_EQ(loaded.topLevelItem(1)->data(0, ImageIndexRole).toInt(), WindowKindImage(TestWindowKind));
  EXPECT_TRUE(NodeShowsWindow(loaded.topLevelItem(0)->child(1), b));
}

// A level is compared with the place where the last node really landed, not with its stored level.
// B asks for 3 below A at 0 and lands at 1; C asks for 2, one deeper than that, and becomes B's
// child although 2 is less than B's stored 3.
TEST_F(TreeTest, LevelsPlaceNodesOneStepDeeperAtMost) {
  QTreeWidget tree;
  TQStreamer s = Block(4, {{0, true, false, "A"},
                           {3, true, false, "B"},  // a jump of three: one level deeper
                           {2, true, false, "C"},  // deeper again
                           {1, true, false, "D"},  // back to B's level
                           {-5, true, false, "E"},  // negative: root
                           {1, true, false, "F"},
                           {-1, false, false, "G"}});  // negative right after a child
  ASSERT_NO_THROW(LoadTree(s, &tree));
  EXPECT_EQ(TreeText(&tree), "[F]A\n  [F]B\n    [F]C\n  [F]D\n[F]E\n  [F]F\nG\n");
}

// Every block is built from the same node with stamp 42 and tag T3. Version 2 shows the stamp as
// tag, 3 and 4 show the text tag, and version 1 gives no tag even though its stamp is in the
// block.
TEST_F(TreeTest, OlderBlocksCarryTagsTheirWay) {
  struct {
    int32_t Version;
    std::string Expected;
  } cases[] = {{2, "[F]Old#42\n"}, {3, "[F]Old#T3\n"}, {4, "[F]Old#T3\n"}, {1, "[F]Old\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    QTreeWidget tree;
    TQStreamer s = Block(c.Version, {{0, true, false, "Old", 42, "T3"}});
    LoadTree(s, &tree);
    EXPECT_EQ(TreeText(&tree), c.Expected);
  }
}

// A window goes to one node only, so the second node with A's identifier stays an orphan. A number
// too large for 32 bits and a text that is no number are orphans as well, not errors. B is named
// by no node and is added at the end of the root.
TEST_F(TreeTest, LinkingLeavesOrphansAndAddsUnnamedWindows) {
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("A")), b(NewTestWindow("B"));
  const std::string idA = std::to_string(a->WindowId());
  QTreeWidget tree;
  TQStreamer s = Block(4, {{0, true, true, "F"},
                           {1, false, false, idA},
                           {1, false, false, idA},  // the same window twice
                           {0, false, false, "99999999999"},
                           {0, false, false, "x"}});
  LoadTree(s, &tree);
  LinkTree(&tree, {a.get(), b.get()});
  EXPECT_EQ(TreeText(&tree), "[F]F\n  A\n  " + idA + "\n99999999999\nx\nB\n");
  std::vector<TForm_Wek_Base*> windows;
  // Orphans hold no window and are passed over; the rest come in tree order.
  CollectTreeWindows(&tree, false, windows);
  EXPECT_EQ(windows, (std::vector<TForm_Wek_Base*>{a.get(), b.get()}));

  // Index 3 counts in tree order: F, A, the second node of A, then the large number. Cleaning
  // leaves F, A and B at 0 to 2, so index 3 falls back to the last node, B.
  tree.setCurrentItem(TreeNodes(&tree)[3]);
  RemoveOrphanNodes(&tree);
  EXPECT_EQ(TreeText(&tree), "[F]F\n  A\nB\n");
  // The selection stays at its old index, or the last node when the tree got shorter.
  EXPECT_EQ(tree.currentItem()->text(0), "B");

  RemoveWindowNodes(b.get(), &tree);
  EXPECT_EQ(TreeText(&tree), "[F]F\n  A\n");
  // Deleting the last node leaves nothing selected.
  QTreeWidget single;
  // This tree is never linked, so its only window node counts as an orphan.
  TQStreamer one = Block(4, {{0, false, false, "7"}});
  LoadTree(one, &single);
  single.setCurrentItem(single.topLevelItem(0));
  RemoveOrphanNodes(&single);
  EXPECT_EQ(single.topLevelItemCount(), 0);
  EXPECT_EQ(single.currentItem(), nullptr);
}

// Windows with the same identifier go to the nodes naming it in list order, one each; a node
// used to search the whole window list. One window stands in for 10^6 (as many real windows would
// take long to make): the list repeats it, and 10^5 more nodes name it. Before: 10^11 steps.
TEST_F(TreeTest, NodesNamingTakenWindowsDoNotSearchTheWholeList) {
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("A")), b(NewTestWindow("B")), c(NewTestWindow("C"));
  c->SetLinkId(a->WindowId());  // a second window of a's identifier
  const std::string idA = std::to_string(a->WindowId()), idB = std::to_string(b->WindowId());
  // The first node takes a and the second takes c. The 100000 that follow find every window of the
  // identifier placed, and the last node, at index 100002, names b.
  std::vector<TNodeRec> nodes{{0, false, false, idA}, {0, false, false, idA}};
  for (int i = 0; i < 100000; ++i) nodes.push_back({0, false, false, idA});
  nodes.push_back({0, false, false, idB});
  TQStreamer s = Block(4, nodes);
  QTreeWidget tree;
  LoadTree(s, &tree);
  // Repeats of one pointer count as one window: once a has its node, its other entries must be
  // skipped to reach c.
  std::vector<TForm_Wek_Base*> list(1000000, a.get());
  list.push_back(b.get());
  list.push_back(c.get());
  LinkTree(&tree, list);
  ASSERT_EQ(tree.topLevelItemCount(), 100003);  // every window named: none added
  EXPECT_TRUE(NodeShowsWindow(tree.topLevelItem(0), a.get()));
  EXPECT_TRUE(NodeShowsWindow(tree.topLevelItem(1), c.get()));
  EXPECT_TRUE(IsOrphanNode(tree.topLevelItem(2)));
  EXPECT_TRUE(IsOrphanNode(tree.topLevelItem(100001)));
  EXPECT_TRUE(NodeShowsWindow(tree.topLevelItem(100002), b.get()));
}

// A tag between $$$ marks decides which folder is used, without regard to case: a1 finds the
// folder made for A1. The later text renames that folder from Left to Right, while the tag keeps
// its first spelling.
TEST_F(TreeTest, TaggedFolderTextsFileWindowsTogether) {
  QTreeWidget tree;
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("A")), b(NewTestWindow("B")), c(NewTestWindow("C")),
      d(NewTestWindow("D"));
  AddWindowNode(a.get(), "Left $$$A1$$$", &tree);
  AddWindowNode(b.get(), "Right $$$a1$$$", &tree);
  // Without a tag the text is only a name: every window gets a new folder.
  AddWindowNode(c.get(), "Plain", &tree);
  AddWindowNode(d.get(), "Plain", &tree);
  EXPECT_EQ(TreeText(&tree), "[F]Right#A1\n  A\n  B\n[F]Plain\n  C\n[F]Plain\n  D\n");
  EXPECT_TRUE(IsTaggedFolderNode(tree.topLevelItem(0)));
  // Clearing the tag keeps the folder and its windows but has to change the image too.
  ClearFolderTag(tree.topLevelItem(0));
  EXPECT_FALSE(IsTaggedFolderNode(tree.topLevelItem(0)));
  EXPECT_EQ(tree.topLevelItem(0)->data(0, ImageIndexRole).toInt(), TreeFolderImage);
}

TEST_F(TreeTest, AddFolderAndMoveNodes) {
  QTreeWidget tree;
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("A")), b(NewTestWindow("B"));
  QTreeWidgetItem* f = AddFolder(&tree, true);
  QTreeWidgetItem* na = AddWindowNode(a.get(), {}, &tree);  // no selection: root
  tree.setCurrentItem(f);
  QTreeWidgetItem* nb = AddWindowNode(b.get(), {}, &tree);  // selected folder: child
  EXPECT_EQ(TreeText(&tree), "[F]New folder\n  B\nA\n");
  // Not at root: after the selected node's folder when that node is a window.
  tree.setCurrentItem(nb);
  AddFolder(&tree, false);
  EXPECT_EQ(TreeText(&tree), "[F]New folder\n  B\n[F]New folder\nA\n");
  // The moved node becomes the last child of its new folder.
  MoveTreeNode(&tree, na, f);
  EXPECT_EQ(TreeText(&tree), "[F]New folder\n  B\n  A\n[F]New folder\n");
  // A null parent means the root, where the node goes to the end, behind the second folder.
  MoveTreeNode(&tree, na, nullptr);
  MoveTreeNode(&tree, f, nb);  // not into its own branch
  EXPECT_EQ(TreeText(&tree), "[F]New folder\n  B\n[F]New folder\nA\n");
}

TEST_F(TreeTest, DamagedBlocksGiveTheReadingError) {
  QTreeWidget tree;
  // 1024 nested levels.
  std::vector<TNodeRec> deep;
  // The loop runs to MaxTreeDepth + 1 inclusive, so the last node lies one level too deep. The
  // copy without it ends at level MaxTreeDepth and has to load.
  for (int32_t i = 0; i <= MaxTreeDepth + 1; ++i) deep.push_back({i, true, false, "d"});
  TQStreamer s = Block(4, deep);
  EXPECT_THROW(LoadTree(s, &tree), EStreamReadError);
  std::vector<TNodeRec> fine(deep.begin(), deep.end() - 1);
  TQStreamer ok = Block(4, fine);
  // The same tree is loaded again after the failure, so an aborted load must leave it usable.
  EXPECT_NO_THROW(LoadTree(ok, &tree));

  TQStreamer huge = TQStreamer::CreateInMemory();
  huge.WriteBlockBegin(4);
  // The largest 32-bit count with no node behind it. It has to end in the reading error, not in an
  // attempt to make room for that many nodes.
  huge.WriteInteger(0x7FFFFFFF);
  huge.WriteBlockEnd();
  huge.Rewind();
  EXPECT_THROW(LoadTree(huge, &tree), EStreamReadError);
}

// A project holding 10^5 nodes of windows that are not in it: they go at once when the tree is
// cleaned (on saving, on closing a window), the other nodes keep their places and expansion.
TEST_F(TreeTest, ManyOrphanNodesGoAndTheRestKeepsItsState) {
  std::unique_ptr<TForm_Wek_Base> w(NewTestWindow("Kept"));
  const std::string id = std::to_string(w->WindowId());
  // The orphans are mixed in at each depth: 111 and 222 sit beside nodes that stay, and Kept lies
  // two levels down.
  std::vector<TNodeRec> nodes = {{0, true, true, "A"}, {1, false, false, "111"}, {1, true, true, "B"},
                                 {2, false, false, id},  {2, false, false, "222"}};
  // Levels alternate between 0 and 1, so each orphan at the root has another orphan as its child
  // and both must go.
  for (int32_t i = 0; i < 100000; ++i) nodes.push_back({i % 2, false, false, std::to_string(1000 + i)});
  nodes.push_back({0, true, false, "C"});
  nodes.push_back({1, true, true, "D"});
  TQStreamer s = Block(4, nodes);
  QTreeWidget tree;
  LoadTree(s, &tree);
  LinkTree(&tree, {w.get()});
  RemoveOrphanNodes(&tree);
  EXPECT_EQ(TreeText(&tree), "[F]A\n  [F]B\n    Kept\n[F]C\n  [F]D\n");
  // Stops the test on a wrong count, since the lines below follow pointers into the tree.
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  QTreeWidgetItem* a = tree.topLevelItem(0);
  EXPECT_TRUE(a->isExpanded());
  EXPECT_TRUE(a->child(0)->isExpanded());
  // C is closed but D inside it is open. D's state must survive even though it cannot be seen
  // while C is closed.
  EXPECT_FALSE(tree.topLevelItem(1)->isExpanded());
  EXPECT_TRUE(tree.topLevelItem(1)->child(0)->isExpanded());
  EXPECT_TRUE(NodeShowsWindow(a->child(0)->child(0), w.get()));
}

TEST_F(TreeTest, DrawsFoldersBoldAndHiddenWindowsGrey) {
  QTreeWidget tree;
  tree.resize(260, 160);
  std::vector<TForm_Wek_Base*> list;
  int asked = 0;  // the delegate asks about one window per node, never for the whole list
  // The list is captured by reference, so assigning to it later changes the answers without a new
  // delegate.
  tree.setItemDelegate(new TWekTreeDelegate(&tree, [&list, &asked](const TForm_Wek_Base* W) {
    ++asked;
    return std::find(list.begin(), list.end(), W) != list.end();
  }));
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("Frequency response")), b(NewTestWindow("Impedance")),
      c(NewTestWindow("Hidden window"));
  tree.setHeaderHidden(true);
  AddWindowNode(a.get(), "Woofer $$$W$$$", &tree);
  AddWindowNode(b.get(), "Woofer $$$W$$$", &tree);
  tree.setCurrentItem(nullptr);
  AddWindowNode(c.get(), {}, &tree);
  tree.clearSelection();
  tree.setCurrentItem(nullptr);
  AddFolder(&tree, true)->setText(0, "Tweeter");
  // Of the two windows in the folder only this one is shown, which is why its node is underlined
  // and the other is not.
  a->show();
  c->SetMinimizedFlag(true);
  list = {a.get(), b.get(), c.get()};

  // Asks the delegate for a node's style without painting. The option first takes font and palette
  // from the tree, so what differs afterwards was set by the delegate.
  auto style = [&](QTreeWidgetItem* n) {
    QStyleOptionViewItem o;
    o.widget = &tree;
    o.initFrom(&tree);
    static_cast<TWekTreeDelegate*>(tree.itemDelegate())->InitNodeStyle(&o, tree.indexFromItem(n));
    return o;
  };
  EXPECT_TRUE(style(tree.topLevelItem(0)).font.bold());
  EXPECT_TRUE(style(tree.topLevelItem(0)->child(0)).font.underline());
  EXPECT_FALSE(style(tree.topLevelItem(0)->child(1)).font.underline());
  const QStyleOptionViewItem hidden = style(tree.topLevelItem(1));
  EXPECT_EQ(hidden.palette.color(QPalette::Text), tree.palette().color(QPalette::Disabled, QPalette::Text));
  // Four styles were asked for, but the folder has no window to look up. This must come before the
  // grab below, which paints and asks again.
  EXPECT_EQ(asked, 3);  // the three window nodes, once each
  // A shown window that is no longer a document window is drawn plain.
  list = {b.get(), c.get()};
  // The window is still visible, so only its absence from the list can remove the underline.
  EXPECT_FALSE(style(tree.topLevelItem(0)->child(0)).font.underline());

  const QImage img = tree.grab().toImage();
  EXPECT_FALSE(img.isNull());
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) img.save(QDir(dir).filePath("project_tree.png"));
  a->hide();
}

}  // namespace

#include "app/main/treedrag.h"
#include "graph/base/qgraph_base.h"

namespace {

// A test window whose active graph can be set from outside, standing in for a window with a
// diagram.
class TGraphWindow : public TTestWindow {
 public:
  TGraphWindow() : TTestWindow(TestWindowKind) {}
  TQGraph_Base* GetActiveGraph() override { return ActiveGraph; }
  // Not owned; null means that the window has no graph to offer.
  TQGraph_Base* ActiveGraph = nullptr;
};

TEST_F(TreeTest, DraggedNodesAnswerTheirGraphAndDropWhereAimed) {
  TWekProjectTree tree;
  tree.resize(300, 200);
  // The positions used for dropping come from the laid-out view, so the tree is shown first.
  tree.show();
  TGraphWindow w;
  w.Settings().Title = "Response";
  struct TPlainGraph : TQGraph_Base {};
  TPlainGraph plain;
  TQGraph_Base* graph = &plain;
  w.ActiveGraph = graph;
  QTreeWidgetItem* folder = AddFolder(&tree, true);
  // Keeps the window node at the root, beside the folder, so that the first drop has something to
  // change.
  tree.setCurrentItem(nullptr);
  QTreeWidgetItem* node = AddWindowNode(&w, {}, &tree);

  node->setSelected(true);
  TWekNodeDataDragObj drag(&tree);
  // Takes the nodes selected at this moment; changing the selection later needs a new drag object,
  // as below.
  drag.AddSelection(&tree);
  EXPECT_EQ(drag.Count(), 1);
  EXPECT_EQ(drag.First(), node);
  EXPECT_EQ(drag.SourceGraph(), graph);
  EXPECT_TRUE(IsNodeDragObject(&drag));
  TWekNodeDataDragObj folderDrag(&tree);
  // Without this the window node would still be selected and would be dragged along with the
  // folder.
  tree.clearSelection();
  folder->setSelected(true);
  folderDrag.AddSelection(&tree);
  // A folder has no window and therefore no source graph.
  EXPECT_EQ(folderDrag.SourceGraph(), nullptr);

  // Read once for all drops; the folder stays the first node at the root, so its row does not
  // move.
  const QRect label = tree.visualItemRect(folder);
  // A point 3 pixels inside the label is on the folder and files the node in it.
  tree.DropNodeAt(node, QPoint(label.left() + 3, label.center().y()));
  EXPECT_EQ(TreeText(&tree), "[F]New folder\n  Response\n");
  tree.DropNodeAt(node, QPoint(label.left() + 3, 190));  // empty space
  EXPECT_EQ(TreeText(&tree), "[F]New folder\nResponse\n");
  // The row is the folder's, but the point is not on its name, so the node stays at the root.
  tree.DropNodeAt(node, QPoint(290, label.center().y()));  // beside the folder's label
  EXPECT_EQ(TreeText(&tree), "[F]New folder\nResponse\n");
}

}  // namespace
