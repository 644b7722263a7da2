// The style manager: its tree (layout stream, inheritance by place, renames,
// moves, drops, clipboard) and the dialog (new, edit, delete, apply, the
// "Modified" question, style files).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph/base/qgraph_base.h"
#include "graph/style/graph_style_factory.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/style_manager.h"
#include "platform/main_window_sink.h"
#include "style_editors/base/style_base.h"
#include "style_editors/manager/style_dialogs.h"
#include "style_editors/manager/style_manager_dialog.h"
#include "style_editors/manager/style_tree.h"

using namespace kelo;

namespace {

TGraphStyle_Layout* layout(TGraphStyle_Base* s) { return static_cast<TGraphStyle_Layout*>(s); }

// Children of Node as "name(child,child)" text, for compact structure checks.
std::string shape(const QTreeWidgetItem* Node) {
  std::string s;
  for (int i = 0; i < Node->childCount(); ++i) {
    const QTreeWidgetItem* c = Node->child(i);
    if (!s.empty()) s += ",";
    s += c->text(0).toStdString();
    if (c->childCount() > 0) s += "(" + shape(c) + ")";
  }
  return s;
}

class TRecordingOwner : public TStyleTreeOwner {
 public:
  void EditStyle() override { ++Edits; }
  void NewStyle() override { ++News; }
  void DeleteStyle() override { ++Deletes; }
  void SetModified(bool V) override { Modified = V; }
  void ShowInTestGraph(const TGraphStyle_Base*) override {}
  int Edits = 0, News = 0, Deletes = 0;
  bool Modified = false;
};

class StyleTree : public kelo::testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    StartQtFoundation();
    InitGraphFramework();
    QGuiApplication::clipboard()->clear();
    LastUsedStyle() = {};
    for (const char* n : {"Normal", "Report", "Slide"}) add(gst_Layout, n);
    add(gst_Picture, "Normal");
    add(gst_Annot, "Note");
    Tree = std::make_unique<TTreeview_StyleManger>(nullptr, &Owner, &Working);
    Tree->Rebuild();
  }
  void TearDown() override {
    Tree.reset();
    ControlsTest::TearDown();
  }
  TGraphStyle_Base* add(int32_t Kind, const std::string& Name) {
    auto s = CreateGraphStyle(Kind, Name);
    TGraphStyle_Base* p = s.get();
    Working.AddStyle(std::move(s));
    return p;
  }
  QTreeWidgetItem* node(int32_t Kind, const char* Name) const {
    return Tree->FindNodeOfStyle(Working.FindStyle(Kind, Name));
  }
  // Normal > Report > Slide, picture and annotation at the root.
  void nest() {
    ASSERT_TRUE(Tree->DropNode(node(gst_Layout, "Report"), node(gst_Layout, "Normal"), true));
    ASSERT_TRUE(Tree->DropNode(node(gst_Layout, "Slide"), node(gst_Layout, "Report"), true));
  }

  TStyleManager Working{0};
  TRecordingOwner Owner;
  std::unique_ptr<TTreeview_StyleManger> Tree;
};

TEST_F(StyleTree, PlaceDecidesInheritanceAndTheLayoutSurvivesARebuild) {
  EXPECT_EQ(shape(Tree->Root()), "Normal,Report,Slide,Normal,Note");
  layout(Working.FindStyle(gst_Layout, "Normal"))->Curves.LineWidth = 7;
  nest();
  TGraphStyle_Base* slide = Working.FindStyle(gst_Layout, "Slide");
  EXPECT_EQ(shape(Tree->Root()), "Normal(Report(Slide)),Normal,Note");
  EXPECT_EQ(slide->AncestorName, "Report");
  EXPECT_EQ(Working.FindStyle(gst_Layout, "Report")->AncestorName, "Normal");
  EXPECT_EQ(layout(slide)->Curves.LineWidth, 7);  // a new child copies its ancestor's values
  EXPECT_EQ(slide->AncestorPath, "Project\\Normal\\Report\\Slide\\");
  EXPECT_EQ(TTreeview_StyleManger::NodePath(Tree->Root()), "Project\\");

  // The stored layout: same places after a rebuild; a style without a place goes last at the root.
  add(gst_Editor, "Letter");
  Tree->Rebuild();
  EXPECT_EQ(shape(Tree->Root()), "Normal(Report(Slide)),Normal,Note,Letter");

  // A stored style that no longer exists: its children move to the end of the root.
  Working.DeleteStyle(Working.FindStyle(gst_Layout, "Report"));
  Tree->Rebuild();
  EXPECT_EQ(shape(Tree->Root()), "Normal,Normal,Note,Letter,Slide");
  EXPECT_TRUE(slide->AncestorName.empty());  // its ancestor is gone

  // A damaged layout is dropped whole: every style at the root, nothing lost.
  Tree->Relink();
  for (size_t cut : {Working.Tree.size() - 1, size_t(9), size_t(3)}) {
    std::vector<uint8_t> Damaged(Working.Tree.begin(), Working.Tree.begin() + cut);
    Working.Tree = Damaged;
    Tree->Rebuild();
    EXPECT_EQ(Tree->Root()->childCount(), Working.Count()) << cut;
    Tree->Relink();
  }
}

// Stored layouts written by hand: a node is Boolean "names a style", text (the style's stamp or
// a folder's caption), Boolean expanded, then its children's block.
struct TStoredNode {
  bool IsStyle;
  std::string Text;
  std::vector<TStoredNode> Children;
};
void writeStoredNodes(TQStreamer& S, const std::vector<TStoredNode>& Nodes) {
  S.WriteBlockBegin(1);
  S.WriteInteger(int32_t(Nodes.size()));
  for (const TStoredNode& n : Nodes) {
    S.WriteBoolean(n.IsStyle);
    S.WriteString(n.Text);
    S.WriteBoolean(false);
    writeStoredNodes(S, n.Children);
  }
  S.WriteBlockEnd();
}
std::vector<uint8_t> storedBytes(TQStreamer& S) { return {S.GetMemory(), S.GetMemory() + S.GetSize()}; }

// Damaged or hostile layouts from style files and projects: refused or cleaned in well under a
// second, every style of the set in the tree once.
TEST_F(StyleTree, HugeDeepAndCountedLayoutsNeitherCrashNorStall) {
  const std::string slide = std::to_string(Working.FindStyle(gst_Layout, "Slide")->Stamp);
  const std::string report = std::to_string(Working.FindStyle(gst_Layout, "Report")->Stamp);
  // 10^5 nodes of styles no longer in the set, the middle one holding Slide > Report, and
  // 10^5 nodes naming Slide again: the stale nodes go in one walk (one walk per node took
  // minutes), the place named first wins.
  std::vector<TStoredNode> Stale(100000, TStoredNode{true, "999999", {}});
  Stale[50000].Children = {{true, slide, {{true, report, {}}}}};
  for (int i = 0; i < 100000; ++i) Stale.push_back({true, slide, {}});
  TQStreamer Wide = TQStreamer::CreateInMemory();
  writeStoredNodes(Wide, Stale);

  // 10^5 levels: the reader stops at its depth limit.
  TQStreamer Deep = TQStreamer::CreateInMemory();
  const int32_t Levels = 100000;
  for (int32_t i = 0; i < Levels; ++i) {
    Deep.WriteBlockBegin(1);
    Deep.WriteInteger(1);
    Deep.WriteBoolean(false);
    Deep.WriteString("folder");
    Deep.WriteBoolean(true);
  }
  Deep.WriteBlockBegin(1);
  Deep.WriteInteger(0);
  for (int32_t i = 0; i <= Levels; ++i) Deep.WriteBlockEnd();

  auto counted = [](uint32_t Count, int32_t Following) {
    TQStreamer S = TQStreamer::CreateInMemory();
    S.WriteBlockBegin(1);
    S.WriteCardinal(Count);
    for (int32_t i = 0; i < Following; ++i) S.WriteInteger(0);
    S.WriteBlockEnd();
    return storedBytes(S);
  };
  const std::vector<uint8_t> WideBytes = storedBytes(Wide);
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Shape;
  };
  const TCase Cases[] = {
      {"10^5 stale nodes", WideBytes, "Normal,Normal,Note,Slide(Report)"},
      {"10^5 levels", storedBytes(Deep), "Normal,Report,Slide,Normal,Note"},
      {"count 2^31-1", counted(0x7FFFFFFF, 4), "Normal,Report,Slide,Normal,Note"},
      {"count 2^32-1", counted(0xFFFFFFFF, 4), "Normal,Report,Slide,Normal,Note"},
      {"count -2^31", counted(0x80000000, 4), "Normal,Report,Slide,Normal,Note"},
      {"truncated", std::vector<uint8_t>(WideBytes.begin(), WideBytes.begin() + WideBytes.size() / 2),
       "Normal,Report,Slide,Normal,Note"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    Working.Tree = c.Bytes;
    Tree->Rebuild();
    EXPECT_EQ(shape(Tree->Root()), c.Shape);
  }
}

TEST_F(StyleTree, RenameIsTrimmedCaseBlindAndVetoed) {
  nest();
  add(gst_Layout, "NORMAL-X");
  Tree->Rebuild();
  QTreeWidgetItem* n = node(gst_Layout, "Normal");
  TGraphStyle_Base* s = Working.FindStyle(gst_Layout, "Normal");
  EXPECT_FALSE(Tree->RenameNode(n, "  normal-x "));  // another style of the kind has it
  EXPECT_EQ(UI.Messages, std::vector<std::string>{"Enter a unique style-name, please."});
  EXPECT_EQ(n->text(0).toStdString(), "Normal");
  EXPECT_FALSE(Tree->RenameNode(n, "   "));  // empty keeps the name, without a message
  EXPECT_EQ(UI.Messages.size(), 1u);
  EXPECT_FALSE(Owner.Modified);
  EXPECT_TRUE(Tree->RenameNode(n, " NORMAL "));  // its own name in another case
  EXPECT_TRUE(Tree->RenameNode(n, "Base"));
  EXPECT_EQ(s->Name, "Base");
  EXPECT_EQ(n->text(0).toStdString(), "Base");
  EXPECT_EQ(Working.FindStyle(gst_Layout, "Report")->AncestorName, "Base");
  EXPECT_EQ(Working.FindStyle(gst_Layout, "Slide")->AncestorPath, "Project\\Base\\Report\\Slide\\");
  EXPECT_TRUE(Owner.Modified);
  EXPECT_EQ(LastUsedStyle().Name, "Base");
  // The picture style "Normal" is another kind: unaffected.
  EXPECT_TRUE(Working.HasStyle(gst_Picture, "Normal"));
}

TEST_F(StyleTree, KeyMovesFollowTheirRules) {
  // Start: Normal, Report, Slide, Normal(picture), Note at the root.
  struct Case {
    const char* what;
    int32_t kind;
    const char* name;
    TStyleNodeMove dir;
    bool moved;
    const char* after;
  };
  const Case cases[] = {
      {"in below a layout", gst_Layout, "Report", TStyleNodeMove::In, true, "Normal(Report),Slide,Normal,Note"},
      {"in again: no previous sibling", gst_Layout, "Report", TStyleNodeMove::In, false,
       "Normal(Report),Slide,Normal,Note"},
      {"in below another kind", gst_Annot, "Note", TStyleNodeMove::In, false, "Normal(Report),Slide,Normal,Note"},
      {"out of the root's child: none", gst_Layout, "Slide", TStyleNodeMove::Out, false,
       "Normal(Report),Slide,Normal,Note"},
      {"out: right after its parent", gst_Layout, "Report", TStyleNodeMove::Out, true,
       "Normal,Report,Slide,Normal,Note"},
      {"up", gst_Layout, "Slide", TStyleNodeMove::Up, true, "Normal,Slide,Report,Normal,Note"},
      {"down", gst_Layout, "Normal", TStyleNodeMove::Down, true, "Slide,Normal,Report,Normal,Note"},
      {"down at the end: none", gst_Annot, "Note", TStyleNodeMove::Down, false, "Slide,Normal,Report,Normal,Note"},
      {"up at the start: none", gst_Layout, "Slide", TStyleNodeMove::Up, false, "Slide,Normal,Report,Normal,Note"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tree->MoveNode(node(c.kind, c.name), c.dir), c.moved) << c.what;
    EXPECT_EQ(shape(Tree->Root()), c.after) << c.what;
  }
  EXPECT_FALSE(Tree->MoveNode(Tree->Root(), TStyleNodeMove::Down));
  // Moves do not mark the set modified.
  EXPECT_FALSE(Owner.Modified);
}

TEST_F(StyleTree, DropRules) {
  nest();  // Normal(Report(Slide)), Normal(picture), Note
  add(gst_Picture, "Deep");
  Tree->Rebuild();
  ASSERT_TRUE(Tree->DropNode(node(gst_Picture, "Deep"), node(gst_Picture, "Normal"), true));
  ASSERT_EQ(shape(Tree->Root()), "Normal(Report(Slide)),Normal(Deep),Note");
  QTreeWidgetItem* slide = node(gst_Layout, "Slide");
  // A picture style deeper in the tree: neither on its label nor beside it.
  EXPECT_FALSE(Tree->DropNode(slide, node(gst_Picture, "Deep"), true));
  EXPECT_FALSE(Tree->DropNode(slide, node(gst_Picture, "Deep"), false));
  EXPECT_FALSE(Tree->DropNode(node(gst_Layout, "Normal"), slide, true));  // into its own subtree
  // On the label of a picture style below the root: placed before it.
  ASSERT_TRUE(Tree->DropNode(slide, node(gst_Picture, "Normal"), true));
  EXPECT_EQ(shape(Tree->Root()), "Normal(Report),Slide,Normal(Deep),Note");
  EXPECT_TRUE(Working.FindStyle(gst_Layout, "Slide")->AncestorName.empty());
  // Beside a style below the root: before it.
  ASSERT_TRUE(Tree->DropNode(node(gst_Layout, "Report"), node(gst_Annot, "Note"), false));
  EXPECT_EQ(shape(Tree->Root()), "Normal,Slide,Normal(Deep),Report,Note");
  // On the root's label: its last child.
  ASSERT_TRUE(Tree->DropNode(node(gst_Layout, "Normal"), Tree->Root(), true));
  EXPECT_EQ(shape(Tree->Root()), "Slide,Normal(Deep),Report,Note,Normal");
  EXPECT_FALSE(TTreeview_StyleManger::DropAccepted(Tree->Root(), node(gst_Annot, "Note")));
  EXPECT_FALSE(Owner.Modified);
}

TEST_F(StyleTree, CopyAllThenPasteAsNewRenamesAndRelinks) {
  nest();
  layout(Working.FindStyle(gst_Layout, "Report"))->Curves.LineWidth = 5;
  Tree->Relink();
  Tree->setCurrentItem(Tree->Root());
  Tree->CopyToClipboard(false);
  int asked = 0;
  OnModal = [&](QDialog& d) {
    ++asked;
    auto* paste = dynamic_cast<TForm_StylePaste*>(&d);
    EXPECT_NE(paste, nullptr);
    if (paste) paste->Button_New->click();
    return int(QDialog::Accepted);
  };
  Tree->Paste();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Working.Count(), 10);
  // Renamed copies below their renamed ancestors.
  EXPECT_EQ(shape(Tree->Root()), "Normal(Report(Slide)),Normal,Note,Normal-1(Report-1(Slide-1)),Normal-1,Note-1");
  TGraphStyle_Base* slide1 = Working.FindStyle(gst_Layout, "Slide-1");
  ASSERT_NE(slide1, nullptr);
  EXPECT_EQ(slide1->AncestorName, "Report-1");
  EXPECT_EQ(layout(slide1)->Curves.LineWidth, 5);
  EXPECT_NE(slide1->Stamp, Working.FindStyle(gst_Layout, "Slide")->Stamp);
  EXPECT_EQ(slide1->AppliedName, "Slide-1");
  EXPECT_TRUE(Owner.Modified);
  EXPECT_EQ(Tree->currentItem()->text(0).toStdString(), "Slide-1");  // the last in level order

  // Over-write: the namesake takes the values and keeps its name and place.
  layout(Working.FindStyle(gst_Layout, "Report"))->Curves.LineWidth = 2;
  Tree->setCurrentItem(node(gst_Layout, "Report"));
  Tree->CopyToClipboard(false);
  layout(Working.FindStyle(gst_Layout, "Report"))->Curves.LineWidth = 3;
  OnModal = [](QDialog& d) {
    static_cast<TForm_StylePaste&>(d).Button_Override->click();
    return int(QDialog::Accepted);
  };
  Tree->Paste();
  EXPECT_EQ(Working.Count(), 10);
  EXPECT_EQ(layout(Working.FindStyle(gst_Layout, "Report"))->Curves.LineWidth, 2);
  // Cancel (also the window frame) pastes nothing.
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  Tree->Paste();
  EXPECT_EQ(Working.Count(), 10);
}

TEST_F(StyleTree, CutKeepsTreeAndSetInStep) {
  nest();
  // Report is selected, its child Slide is not: Slide moves up in Report's place.
  Tree->setCurrentItem(node(gst_Layout, "Report"));
  Tree->CopyToClipboard(true);
  EXPECT_EQ(shape(Tree->Root()), "Normal(Slide),Normal,Note");
  EXPECT_FALSE(Working.HasStyle(gst_Layout, "Report"));
  EXPECT_EQ(Working.FindStyle(gst_Layout, "Slide")->AncestorName, "Normal");
  EXPECT_TRUE(Owner.Modified);
  // Pasted back without a clash: no question, under its ancestor's node.
  Tree->Paste();
  EXPECT_TRUE(ModalTitles.empty());
  EXPECT_EQ(shape(Tree->Root()), "Normal(Slide,Report),Normal,Note");
}

TEST_F(StyleTree, KeysAndDoubleClickReachTheDialog) {
  Tree->setCurrentItem(node(gst_Layout, "Report"));
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(Tree.get(), &space);
  EXPECT_EQ(Owner.Edits, 1);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  QCoreApplication::sendEvent(Tree.get(), &del);
  EXPECT_EQ(Owner.Deletes, 0);  // asked first, and declined
  OnModal = [](QDialog&) { return int(QDialog::Accepted); };
  QCoreApplication::sendEvent(Tree.get(), &del);
  EXPECT_EQ(Owner.Deletes, 1);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
  QCoreApplication::sendEvent(Tree.get(), &right);
  EXPECT_EQ(shape(Tree->Root()), "Normal(Report),Slide,Normal,Note");
  EXPECT_EQ(Working.FindStyle(gst_Layout, "Report")->AncestorName, "Normal");  // relinked
}

// ====================================================================== the dialog

class StyleManagerDialog : public kelo::testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_TRUE(Config.isValid());
    setenv("XDG_CONFIG_HOME", Config.path().toUtf8().constData(), 1);
    StartQtFoundation();
    InstallXAxisFactory();
    InitGraphFramework();
    LastUsedStyle() = {};
    TStyleManager& g = CreateStyleManager();
    g.SetDefaults();
    auto thick = CreateGraphStyle(gst_Layout, "Thick");
    layout(thick.get())->Curves.LineWidth = 6;
    g.AddStyle(std::move(thick));
    g.MarkAppliedNames();
    Form = std::make_unique<TForm_StyleManager>();
  }
  void TearDown() override {
    Form.reset();
    FreeStyleManager();
    unsetenv("XDG_CONFIG_HOME");
    ControlsTest::TearDown();
  }
  QTreeWidgetItem* node(int32_t Kind, const char* Name) const {
    return Form->Tree()->FindNodeOfStyle(Form->WorkingSet().FindStyle(Kind, Name));
  }
  std::string file(const char* Name) const { return Config.filePath(Name).toStdString(); }

  QTemporaryDir Config;
  std::unique_ptr<TForm_StyleManager> Form;
};

TEST_F(StyleManagerDialog, OpensOnTheGivenOrLastUsedStyle) {
  Form->Init(true, gst_Layout, "thick");
  EXPECT_EQ(Form->Tree()->SelectedStyle(), Form->WorkingSet().FindStyle(gst_Layout, "Thick"));
  EXPECT_EQ(Form->StatusPane_Mod->text(), "");
  EXPECT_TRUE(Form->Action_Styles_Edit->isEnabled());
  Form = std::make_unique<TForm_StyleManager>();
  Form->Init(false, 0, "");
  EXPECT_EQ(Form->Tree()->currentItem(), Form->Tree()->Root());  // nothing used yet
  EXPECT_FALSE(Form->Action_Styles_Edit->isEnabled());
  EXPECT_FALSE(Form->Action_Styles_Del->isEnabled());
  LastUsedStyle() = {"Normal", gst_Picture};
  Form = std::make_unique<TForm_StyleManager>();
  Form->Init(false, 0, "");
  EXPECT_EQ(Form->Tree()->SelectedStyle(), Form->WorkingSet().FindStyle(gst_Picture, "Normal"));
}

TEST_F(StyleManagerDialog, NewEditAndDeleteThroughTheEditors) {
  Form->Init(false, 0, "");
  // New on the root: the kind is asked first, then the editor of that kind.
  OnModal = [](QDialog& d) {
    if (auto* n = dynamic_cast<TForm_NewStyle*>(&d)) n->SetKind(gst_Picture);
    return int(QDialog::Accepted);
  };
  Form->NewStyle();
  ASSERT_EQ(ModalTitles.size(), 2u);
  EXPECT_EQ(ModalTitles[0], "New style");
  EXPECT_EQ(ModalTitles[1], "Picture style [Style-1] (new)");
  EXPECT_TRUE(Form->WorkingSet().HasStyle(gst_Picture, "Style-1"));
  EXPECT_EQ(Form->StatusPane_Mod->text(), "MOD");
  EXPECT_EQ(LastUsedStyle().Name, "Style-1");

  // New on a style: derived from it, named after it; Cancel adds nothing.
  Form->Tree()->setCurrentItem(node(gst_Layout, "Thick"));
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  Form->NewStyle();
  EXPECT_FALSE(Form->WorkingSet().HasStyle(gst_Layout, "Thick-1"));
  OnModal = [](QDialog&) { return int(QDialog::Accepted); };
  Form->NewStyle();
  TGraphStyle_Base* derived = Form->WorkingSet().FindStyle(gst_Layout, "Thick-1");
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->AncestorName, "Thick");
  EXPECT_EQ(layout(derived)->Curves.LineWidth, 6);
  EXPECT_EQ(Form->Tree()->currentItem()->parent(), node(gst_Layout, "Thick"));

  // Editing the ancestor passes the change on to the derived style.
  Form->Tree()->setCurrentItem(node(gst_Layout, "Thick"));
  OnModal = [&](QDialog& d) {
    auto& page = static_cast<TForm_Style_Base&>(d);
    TGraphStyle_Layout changed("Thick");
    changed.Curves.LineWidth = 8;
    page.LoadStyle(changed, nullptr, false);
    return int(QDialog::Accepted);
  };
  Form->EditStyle();
  EXPECT_EQ(layout(Form->WorkingSet().FindStyle(gst_Layout, "Thick"))->Curves.LineWidth, 8);
  EXPECT_EQ(layout(derived)->Curves.LineWidth, 8);

  // Delete: only a style without children; the next sibling or the parent is selected.
  Form->Tree()->setCurrentItem(node(gst_Layout, "Thick"));
  Form->UpdateActions();
  EXPECT_FALSE(Form->Action_Styles_Del->isEnabled());
  Form->DeleteStyle();
  EXPECT_TRUE(Form->WorkingSet().HasStyle(gst_Layout, "Thick"));
  Form->Tree()->setCurrentItem(node(gst_Layout, "Thick-1"));
  Form->DeleteStyle();
  EXPECT_FALSE(Form->WorkingSet().HasStyle(gst_Layout, "Thick-1"));
  EXPECT_EQ(Form->Tree()->currentItem(), node(gst_Layout, "Thick"));
  // Nothing reached the project.
  EXPECT_FALSE(GlobalStyleManager()->HasStyle(gst_Picture, "Style-1"));
}

TEST_F(StyleManagerDialog, ApplyAfterARenameReachesGraphsUsingTheOldName) {
  InstallXAxisFactory();
  GlobalStyleManager()->NewControl.Names[0] = "Thick";
  GlobalStyleManager()->NewControl.Current = 0;
  TQGraph_Base graph;
  ASSERT_EQ(graph.Layout().Name, "Thick");
  Form->Init(true, gst_Layout, "Thick");
  ASSERT_TRUE(Form->Tree()->RenameNode(node(gst_Layout, "Thick"), "Heavy"));
  layout(Form->WorkingSet().FindStyle(gst_Layout, "Heavy"))->Curves.LineWidth = 9;
  EXPECT_EQ(Form->StatusPane_Mod->text(), "MOD");
  platform::TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  Form->ApplyToProject();
  EXPECT_EQ(graph.Layout().Name, "Heavy");
  EXPECT_EQ(graph.Layout().Curves.LineWidth, 9);
  EXPECT_TRUE(GlobalStyleManager()->HasStyle(gst_Layout, "Heavy"));
  EXPECT_EQ(sink.Count(CM_StyleMenusChanged), 1);
  EXPECT_EQ(Form->StatusPane_Mod->text(), "");
  EXPECT_FALSE(Form->Modified());
}

TEST_F(StyleManagerDialog, AskApplyAnswers) {
  Form->Init(false, 0, "");
  EXPECT_TRUE(Form->AskApply());  // nothing changed: no question
  EXPECT_TRUE(ModalTitles.empty());
  auto modify = [&] {
    Form->Tree()->RenameNode(node(gst_Layout, "Thick"), Form->WorkingSet().FindStyle(gst_Layout, "Thick")
                                                            ? "Heavy"
                                                            : "Thick");
  };
  modify();
  std::string checkText;
  OnModal = [&](QDialog& d) {
    checkText = static_cast<TForm_Modified&>(d).Check_SaveTemplate->text().toStdString();
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(Form->AskApply());  // Cancel keeps the dialog open
  EXPECT_EQ(checkText, "Save to ");  // no style file
  OnModal = [](QDialog&) { return kelo::ModifiedNo; };
  EXPECT_TRUE(Form->AskApply());  // No: nothing applied
  EXPECT_FALSE(GlobalStyleManager()->HasStyle(gst_Layout, "Heavy"));
  OnModal = [](QDialog&) { return int(QDialog::Accepted); };  // Yes with "Apply to project?"
  EXPECT_TRUE(Form->AskApply());
  EXPECT_TRUE(GlobalStyleManager()->HasStyle(gst_Layout, "Heavy"));
  EXPECT_FALSE(Form->Modified());
}

TEST_F(StyleManagerDialog, StyleFilesSaveAskAndFailedLoadKeepsTheSet) {
  Form->Init(false, 0, "");
  const std::string name = file("mine.kelt");
  // Without a file name Save asks for one at once.
  OnModal = [&](QDialog& d) {
    auto& f = static_cast<QFileDialog&>(d);
    f.selectFile(QString::fromStdString(name));
    return int(QDialog::Accepted);
  };
  Form->Save();
  ASSERT_EQ(ModalTitles, std::vector<std::string>{"Save style file"});
  EXPECT_EQ(Form->FileName(), name);
  QFile saved(QString::fromStdString(name));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray head = saved.read(256);
  EXPECT_TRUE(head.startsWith(QByteArray("\x15\0\0\0Tumlex File 000 1.000", 25)));
  EXPECT_TRUE(head.contains("Tumlex KeloTemplate 000 1.000"));
  saved.close();
  // With a file name it asks before over-writing; declined, nothing is written.
  ModalTitles.clear();
  UI.Answer = platform::mbCancel;
  Form->Tree()->RenameNode(node(gst_Layout, "Thick"), "Heavy");
  Form->Save();
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find("over-write the style-file:\r\n  \"mine.kelt\""), std::string::npos);
  EXPECT_TRUE(ModalTitles.empty());
  EXPECT_TRUE(Form->Modified());  // saving never clears the mark, applying does

  // A damaged file: the set stays, the error is shown, and Apply keeps the project's styles.
  QFile bad(QString::fromStdString(file("bad.kelt")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(head.left(30));
  bad.close();
  const int before = Form->WorkingSet().Count();
  Form->SetFileName(file("bad.kelt"));
  EXPECT_FALSE(Form->LoadFile());
  EXPECT_EQ(Form->WorkingSet().Count(), before);
  EXPECT_TRUE(Form->FileName().empty());
  EXPECT_NE(UI.Messages.back().find("Unfortunately unable to open file "), std::string::npos);
  Form->ApplyToProject();
  EXPECT_EQ(GlobalStyleManager()->Count(), before);

  // The saved file loads into the set; the mark clears.
  Form->SetFileName(name);
  Form->Tree()->RenameNode(node(gst_Layout, "Heavy"), "Other");
  EXPECT_TRUE(Form->LoadFile());
  Form->Tree()->Rebuild();
  EXPECT_TRUE(Form->WorkingSet().HasStyle(gst_Layout, "Thick"));
  EXPECT_FALSE(Form->Modified());
}

}  // namespace
