/*
 * Checks the style manager from naming up to the hand-over of changes to open graphs and editors.
 * Tests of naming, links, slots and files work on managers of their own on the stack, while those
 * about the program-wide manager get it from CreateStyleManager and leave its release to the
 * fixture. Styles are added through AddLayout or AddStyle, then looked up, renamed, deleted or
 * streamed, and the links between them are read back. Whole managers are compared by the bytes
 * they stream, which is how a failed load is shown to have changed nothing.
 */
#include "graph/style/style_manager.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/richedit.h"
#include "graph/base/qgraph_base.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/graph_style_factory.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"
#include "platform/main_window_sink.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Gives each test a directory of its own and afterwards drops the process-wide state that a test
// may have set: the manager, the modal runner and the UI services.
class StyleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt widgets need an application object, and some tests create a list or an editor.
    kelo::testing::TestApp();
    // The process id keeps parallel runs apart, the test name keeps tests of one run apart.
    Dir = fs::temp_directory_path() / ("kelo-styles-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override {
    FreeStyleManager();
    // SavePromptAnswers registers a lambda and an object that refer to its own locals. Those are
    // gone once the test body has ended, so both registrations must be dropped before another test
    // runs.
    SetModalRunner(nullptr);
    platform::SetUIServices(nullptr);
    // With an error code a failed removal is reported in ec instead of thrown, so a leftover file
    // does not fail the test.
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string File(const std::string& Name) const { return (Dir / Name).string(); }
  fs::path Dir;
};

// Adds a reset layout style and returns a plain pointer for later checks. The manager owns the
// style, so the pointer is good only until the style is deleted or the manager ends.
TGraphStyle_Layout* AddLayout(TStyleManager& M, const std::string& Name, int32_t LineWidth) {
  auto s = std::make_unique<TGraphStyle_Layout>(Name);
  s->Reset();
  s->Curves.LineWidth = LineWidth;
  // Taken before the move, which leaves s null.
  auto* p = s.get();
  M.AddStyle(std::move(s));
  return p;
}

// The manager's streamed form as a value that can be compared. Only what SaveToStream writes takes
// part, so Modified and the like need checks of their own where they matter.
std::vector<uint8_t> Bytes(TStyleManager& M) {
  TQStreamer s = TQStreamer::CreateInMemory();
  M.SaveToStream(s);
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

TEST_F(StyleManagerTest, UniqueNamesFollowTheNumberingRule) {
  TStyleManager m(0);
  for (const char* n : {"Style-2", "Normal-1", "Layout-4"}) AddLayout(m, n, 1);
  struct Case {
    const char* Template;
    const char* Expected;
  };
  // Style-1 counts up to Style-2, which is taken, so a 1 is appended and gives Style-21. Layout-3
  // reaches Layout-41 by way of the taken Layout-4, and Normal reaches Normal-11 by way of
  // Normal-1. A-99 shows a number gaining a digit, and Mic2 gets a suffix where Style7 counts on.
  const Case cases[] = {
      {nullptr, "Style-1"},      {"Style", "Style-1"},   {"Style-1", "Style-21"},  // Style-2 is taken
      {"Layout-3", "Layout-41"}, {"Style7", "Style8"},   {"Normal", "Normal-11"},
      {"7", "8"},                {"Mic2", "Mic2-1"},     {"A-99", "A-100"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TGraphStyle_Layout> t;
    if (c.Template) t = std::make_unique<TGraphStyle_Layout>(c.Template);
    // The template is never added to the manager, so its own name does not count as taken.
    EXPECT_EQ(m.MakeUniqueName(gst_Layout, t.get()), c.Expected) << (c.Template ? c.Template : "(none)");
  }
  // Names are unique per kind only, and letter case does not make a name new.
  EXPECT_FALSE(m.IsNameFree(gst_Layout, nullptr, "NORMAL-1"));
  // The style passed as second argument is not held against itself, so it may keep its name.
  EXPECT_TRUE(m.IsNameFree(gst_Layout, m.FindStyle(gst_Layout, "normal-1"), "Normal-1"));
  EXPECT_TRUE(m.IsNameFree(gst_Picture, nullptr, "Normal-1"));
}

TEST_F(StyleManagerTest, FindingAndRenamingStyles) {
  TStyleManager m(0);
  TGraphStyle_Layout* a = AddLayout(m, "Base", 1);
  TGraphStyle_Layout* b = AddLayout(m, "", 2);
  TGraphStyle_Layout* child = AddLayout(m, "Child", 3);
  // This link and the editor's below are spelled in another letter case than the style's name, to
  // show that a rename finds them all the same.
  child->AncestorName = "base";
  auto editor = std::make_unique<TGraphStyle_Editor>("Doc");
  editor->GraphSetup.LayoutStyleName = "BASE";
  auto* e = editor.get();
  m.AddStyle(std::move(editor));
  m.MarkAppliedNames();
  for (const auto& s : {m.Items(0), m.Items(1), m.Items(2), m.Items(3)}) s->MarkPreviousName();

  EXPECT_EQ(m.FindStyle(gst_Layout, ""), nullptr);  // even though one style has no name
  (void)b;
  EXPECT_EQ(m.FindStyle(gst_Layout, "BASE"), a);
  // The name exists, but only as a layout: the search stays within the kind.
  EXPECT_EQ(m.FindStyle(gst_Editor, "base"), nullptr);
  EXPECT_EQ(m.FirstNameOfKind(gst_Editor), "Doc");
  EXPECT_EQ(m.CountOfKind(gst_Layout), 3);

  // A blank name is refused, and so is child, which another layout holds as Child. Both leave the
  // name as it was.
  EXPECT_FALSE(m.RenameStyle(*a, "  "));
  EXPECT_FALSE(m.RenameStyle(*a, "child"));
  EXPECT_EQ(a->Name, "Base");
  // The blanks around the name are cut off, and the links in the child and the editor change with
  // it.
  ASSERT_TRUE(m.RenameStyle(*a, " Plain "));
  EXPECT_EQ(a->Name, "Plain");
  // PreviousName has caught up, so it holds the name that FollowRename would compare links with at
  // a next rename.
  EXPECT_EQ(a->PreviousName, "Plain");
  EXPECT_EQ(child->AncestorName, "Plain");
  EXPECT_EQ(e->GraphSetup.LayoutStyleName, "Plain");
  // The slots follow through the applied names.
  TStyleManager Slotted(2);
  Slotted.AddStyle(std::make_unique<TGraphStyle_Layout>("New"));
  Slotted.Items(0)->AppliedName = "Old";
  // The first slot matches the applied name Old ignoring case and takes the present name New. The
  // second matches no style and is emptied, not removed, so the slots keep their positions.
  Slotted.NewControl.Names = {"old", "gone"};
  Slotted.UpdateNewControlNames();
  EXPECT_EQ(Slotted.NewControl.Names, (TStringVector{"New", ""}));
}

// An editor style's link changes when it equals the renamed style's previous name, ignoring case,
// and that style is a layout.
TEST(EditorStyleRename, FollowsALayoutRenameOnlyFromItsOwnName) {
  struct Case {
    const char* Own;
    const char* Previous;
    int32_t Kind;
    const char* Expected;
  };
  // With A linked and C renamed the link stays. An empty link stays empty although the previous
  // name is empty too, and a picture style of the same name has no effect.
  const Case cases[] = {
      {"A", "A", gst_Layout, "B"},  {"a", "A", gst_Layout, "B"},   {"A", "C", gst_Layout, "A"},
      {"", "", gst_Layout, ""},     {"A", "A", gst_Picture, "A"},
  };
  for (const Case& c : cases) {
    TGraphStyle_Editor e("Doc");
    e.GraphSetup.LayoutStyleName = c.Own;
    std::unique_ptr<TGraphStyle_Base> renamed = NewStyleOfKind(c.Kind, "B");
    // Name already holds B while PreviousName still holds the old name, the state in which
    // FollowRename can tell both.
    renamed->PreviousName = c.Previous;
    e.FollowRename(*renamed);
    EXPECT_EQ(e.GraphSetup.LayoutStyleName, c.Expected) << c.Own << " " << c.Previous << " " << c.Kind;
  }
}

TEST_F(StyleManagerTest, DeletingAStyleClearsTheLinksToIt) {
  TStyleManager m(0);
  TGraphStyle_Layout* base = AddLayout(m, "Base", 5);
  TGraphStyle_Layout* child = AddLayout(m, "Child", 1);
  // Inheriting copies the ancestor's values at once, so the child's line width goes from 1 to 5.
  child->InheritFrom(*base);
  EXPECT_EQ(child->Curves.LineWidth, 5);
  auto pict = std::make_unique<TGraphStyle_Picture>("Other");
  pict->AncestorName = "Base";  // another kind: not touched
  m.AddStyle(std::move(pict));
  ASSERT_TRUE(child->HasAncestor());
  EXPECT_FALSE(m.DeleteStyle(nullptr));
  // This destroys the style that base points to, so base must not be used after it.
  ASSERT_TRUE(m.DeleteStyle(base));
  EXPECT_EQ(m.Count(), 2);
  EXPECT_TRUE(child->AncestorName.empty());
  EXPECT_FALSE(child->HasAncestor());
  // The child keeps the inherited 5: losing the ancestor removes the link, not the values.
  EXPECT_EQ(child->Curves.LineWidth, 5);
  // With Base gone, Child is at position 0 and the picture style at 1.
  EXPECT_EQ(m.Items(1)->AncestorName, "Base");
  // Links to missing or own names go when the links are cleaned.
  m.CleanAncestorLinks();
  EXPECT_TRUE(m.Items(1)->AncestorName.empty());
}

// A style file of thousands of styles naming ancestors links them as one at a time does: the first
// style of the kind whose name matches ignoring case, none for a missing or its own name.
TEST_F(StyleManagerTest, ManyStylesLinkTheirAncestorsByName) {
  TStyleManager m(0);
  // These four styles take positions 0 to 3, so the ones that name ancestors start at 4. Two
  // picture styles match normal when case is ignored, and the first must be chosen.
  AddLayout(m, "Normal", 5);
  AddLayout(m, "\xC3\x96lfarbe", 7);  // "Ölfarbe"
  m.AddStyle(std::make_unique<TGraphStyle_Picture>("Normal"));
  m.AddStyle(std::make_unique<TGraphStyle_Picture>("NORMAL"));
  struct TCase {
    int32_t Kind;
    const char* Ancestor;
    const char* Linked;  // the name of the style linked, null for none
  };
  const TCase Cases[] = {
      {gst_Layout, "normal", "Normal"},
      {gst_Layout, "\xC3\xB6LFARBE", "\xC3\x96lfarbe"},  // "öLFARBE"
      {gst_Picture, "nORMAL", "Normal"},
      {gst_Picture, "\xC3\x96lfarbe", nullptr},  // a layout style only
      {gst_Picture, "gone", nullptr},
      {gst_Picture, "", nullptr},  // its own name, below
  };
  // Six cases 500 times give 3000 styles, 3004 with the four above.
  constexpr int32_t kEach = 500;
  for (int32_t i = 0; i < kEach; ++i)
    for (const TCase& c : Cases) {
      std::string Name = "S";
      // Count grows with each style added, so the names run from S4 to S3003 without a repeat.
      Name += std::to_string(m.Count());
      auto s = CreateGraphStyle(c.Kind, Name);
      // An empty entry in the table stands for the style's own name, which cannot be written there
      // because it is made here.
      s->AncestorName = *c.Ancestor ? c.Ancestor : s->Name;
      m.AddStyle(std::move(s));
    }
  m.SaveToFile(File("many.kelt"));
  // Only ancestor names were set in m, so the snapshots checked below come from the load.
  TStyleManager n(0);
  n.LoadFromFile(File("many.kelt"));
  ASSERT_EQ(n.Count(), m.Count());
  for (int32_t i = 4; i < n.Count(); ++i) {
    // Styles were added in rounds of six, so position 10 gives (10 - 4) % 6 = 0, the first case
    // again.
    const TCase& c = Cases[(i - 4) % std::size(Cases)];
    const TGraphStyle_Base* a = n.Items(i)->AncestorSnapshot();
    if (c.Linked) {
      ASSERT_NE(a, nullptr) << i;
      EXPECT_EQ(a->Name, c.Linked) << i;
    } else {
      EXPECT_EQ(a, nullptr) << i;
    }
  }
  // Cleaning empties the names that link to nothing, here at positions 7 to 9, and leaves the
  // spelling of the others as it was.
  n.CleanAncestorLinks();
  EXPECT_EQ(n.Items(4)->AncestorName, "normal");
  EXPECT_EQ(n.Items(5)->AncestorName, "\xC3\xB6LFARBE");
  for (int32_t k = 3; k < 6; ++k) EXPECT_TRUE(n.Items(4 + k)->AncestorName.empty()) << k;
}

TEST_F(StyleManagerTest, StyleFilesRoundTripAndKeepTheSlots) {
  TStyleManager m(3);
  m.SetDefaults();
  EXPECT_EQ(m.Title, "Base");
  EXPECT_EQ(m.FindStyle(gst_Layout, "Normal") != nullptr, true);
  EXPECT_EQ(m.FindStyle(gst_Editor, "Normal") != nullptr, true);
  TGraphStyle_Layout* wide = AddLayout(m, "Wide", 4);
  wide->InheritFrom(*m.FindStyle(gst_Layout, "Normal"));
  // InheritFrom has just overwritten the 4 from AddLayout, so it is set again. Wide now has an
  // ancestor and a value set after inheriting.
  wide->Curves.LineWidth = 4;
  // FindStyle returns the base type, and the downcast is valid because only editor styles are
  // searched.
  auto* ed = static_cast<TGraphStyle_Editor*>(m.FindStyle(gst_Editor, "Normal"));
  ed->GraphSetup.LayoutStyleName = "Wide";
  ed->ParaParam().LeftIndent = 12.5;
  ed->ParaParam().Font.Name = "DejaVu Serif";
  ed->PrintSetup.TopMargin = 12.5;
  ed->PrintSetup.Text2 = "Footer";
  m.Tree = {1, 2, 3};
  m.NewControl.Names = {"Wide", "", "Normal"};
  m.Modified = true;
  const std::string name = File("styles.kelt");
  m.SaveToFile(name);
  EXPECT_EQ(m.FileName, name);
  EXPECT_FALSE(m.Modified);

  TStyleManager n(3);
  // Slot names and Modified start with values that differ from the file's slots and from a freshly
  // loaded state, so that keeping the first and clearing the second both show.
  n.NewControl.Names = {"Mine", "x", "y"};
  n.Modified = true;
  n.LoadFromFile(name);
  EXPECT_EQ(n.NewControl.Names, (TStringVector{"Mine", "x", "y"}));  // a style file keeps the slots
  EXPECT_EQ(n.FileName, name);
  EXPECT_FALSE(n.Modified);
  EXPECT_EQ(n.Title, "Base");
  EXPECT_EQ(n.Tree, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(n.Count(), m.Count());
  for (int32_t i = 0; i < m.Count(); ++i) {
    EXPECT_EQ(n.Items(i)->StyleKind(), m.Items(i)->StyleKind());
    EXPECT_EQ(n.Items(i)->Name, m.Items(i)->Name);
    EXPECT_EQ(n.Items(i)->Stamp, m.Items(i)->Stamp);
    EXPECT_TRUE(n.Items(i)->IsSameAs(*m.Items(i)));
  }
  auto* wide2 = static_cast<TGraphStyle_Layout*>(n.FindStyle(gst_Layout, "Wide"));
  EXPECT_EQ(wide2->Curves.LineWidth, 4);
  EXPECT_TRUE(wide2->HasAncestor());  // snapshots are made again on loading
  auto* ed2 = static_cast<TGraphStyle_Editor*>(n.FindStyle(gst_Editor, "Normal"));
  EXPECT_EQ(ed2->GraphSetup.LayoutStyleName, "Wide");
  EXPECT_EQ(ed2->ParaParam(), ed->ParaParam());
  EXPECT_EQ(ed2->PrintSetup, ed->PrintSetup);
  // The project form takes the slot names over.
  TStyleManager p(3);
  TQStreamer s = TQStreamer::CreateInMemory();
  m.SaveToStream(s);
  // Writing leaves the position at the end, so the stream must go back before it is read.
  s.Rewind();
  p.LoadFromStream(s);
  EXPECT_EQ(p.NewControl.Names, m.NewControl.Names);
  // Loading does not take over the stored file name, so it is set by hand to make the bytes
  // comparable.
  p.FileName = m.FileName;
  EXPECT_EQ(Bytes(p), Bytes(m));
  // A project holding the same styles opens unmodified, other styles mark the manager.
  for (bool Changed : {false, true}) {
    TStyleManager project(3);
    // The project starts equal to n, so the added style is the only difference in the second
    // round.
    project.AssignFrom(n);
    if (Changed) AddLayout(project, "Project's own", 2);
    TQStreamer ps = TQStreamer::CreateInMemory();
    project.SaveToStream(ps);
    ps.Rewind();
    // Cleared before the load, so that the mark can only come from LoadFromProject.
    n.Modified = false;
    n.LoadFromProject(ps);
    EXPECT_EQ(n.Modified, Changed);
  }
}

// Whatever goes wrong while loading, the manager must keep its styles, its slots and its empty
// file name.
TEST_F(StyleManagerTest, BrokenStyleFilesChangeNothing) {
  TStyleManager good(2);
  good.SetDefaults();
  AddLayout(good, "Extra", 7);
  const std::string name = File("good.kelt");
  good.SaveToFile(name);
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});

  TStyleManager m(2);
  m.SetDefaults();
  AddLayout(m, "Mine", 3);
  m.NewControl.Names = {"Mine", ""};
  // This manager holds other styles than the good file, so even a load that stopped half way would
  // change these bytes.
  const std::vector<uint8_t> before = Bytes(m);
  auto write = [&](const std::string& Name, const std::string& Content) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(File(Name), std::ios::binary) << Content;
    return File(Name);
  };
  // A well-formed file with the common header but another identifier: it has to be refused for its
  // kind, not for damage.
  TQStreamer other = TQStreamer::CreateInMemory();
  other.WriteIdentifier(SStreamFileHeader);
  other.WriteBlockBegin(1);
  other.WriteVersionAndIdentifier("Tumlex KeloProject 000 1.000");
  other.WriteBlockEnd();
  // The size is passed along because the bytes may contain zeros, which would end a plain C
  // string.
  const std::string otherKind(reinterpret_cast<const char*>(other.GetMemory()), other.GetSize());
  struct Case {
    const char* Name;
    std::string Content;
    bool VersionError;
  };
  // A wrong header or identifier must give the version error. The empty file and the one cut to
  // two thirds must fail with another exception.
  const Case cases[] = {
      {"empty.kelt", "", false},
      {"nohead.kelt", "plain text, not a style file", true},
      {"otherkind.kelt", otherKind, true},
      {"cut.kelt", bytes.substr(0, bytes.size() * 2 / 3), false},
  };
  for (const Case& c : cases) {
    const std::string f = write(c.Name, c.Content);
    // EFileVersion is caught first, so the general handler gets only the other errors.
    try {
      m.LoadFromFile(f);
      ADD_FAILURE() << c.Name << " loaded";
    } catch (const EFileVersion& e) {
      EXPECT_TRUE(c.VersionError) << c.Name;
      EXPECT_STREQ(e.what(), SFileVersionError);
    } catch (const Exception&) {
      EXPECT_FALSE(c.VersionError) << c.Name;
    }
    EXPECT_EQ(Bytes(m), before) << c.Name;
    EXPECT_TRUE(m.FileName.empty());
  }
  EXPECT_THROW(m.LoadFromFile(File("missing.kelt")), Exception);

  // An unknown kind in the stream is system error 84.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(2);
  for (int i = 0; i < 3; ++i) s.WriteString("");
  s.WriteInteger(1);
  s.WriteInteger(9);
  s.WriteReserved(64);
  s.WriteBlockEnd();
  s.Rewind();
  try {
    m.LoadFromStream(s);
    ADD_FAILURE();
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 84);
  }
  EXPECT_EQ(Bytes(m), before);
}

TEST_F(StyleManagerTest, DefaultStyleFileFallsBackToTheDefaults) {
  TStyleManager& g = CreateStyleManager();
  const std::string bad = File("bad.kelt");
  std::ofstream(bad) << "no styles here";
  SetStyleTemplateFileName(bad);
  // Stale has to disappear, which shows that the defaults replace the styles and are not added to
  // them.
  AddLayout(g, "Stale", 1);
  LoadDefaultStyleFile();
  EXPECT_EQ(g.NamesOfKind(gst_Layout), (std::vector<std::string>{"Normal"}));
  EXPECT_EQ(g.Title, "Base");
  // A good template is loaded.
  TStyleManager t(7);
  AddLayout(t, "FromFile", 2);
  const std::string good = File("good.kelt");
  t.SaveToFile(good);
  SetStyleTemplateFileName(good);
  LoadDefaultStyleFile();
  EXPECT_EQ(g.NamesOfKind(gst_Layout), (std::vector<std::string>{"FromFile"}));
  EXPECT_EQ(g.FileName, good);
  // The name points into the test's directory, which TearDown removes, so it is changed before the
  // test ends.
  SetStyleTemplateFileName("");
}

TEST_F(StyleManagerTest, OlderManagerBlockKeepsTheSlotNames) {
  TStyleManager m(2);
  m.NewControl.Names = {"A", "B"};
  TQStreamer s = TQStreamer::CreateInMemory();
  // Written by hand: three strings, the second of them the title, and two integers. It holds no
  // slot names, so the load has nothing to replace them with.
  s.WriteBlockBegin(1);
  s.WriteString("f");
  s.WriteString("Old title");
  s.WriteString("c");
  s.WriteInteger(0);
  s.WriteInteger(0);
  s.WriteBlockEnd();
  s.Rewind();
  m.LoadFromStream(s);
  EXPECT_EQ(m.Title, "Old title");
  EXPECT_EQ(m.NewControl.Names, (TStringVector{"A", "B"}));
  EXPECT_TRUE(m.FileName.empty());  // the stored file name is passed over
}

TEST_F(StyleManagerTest, NewControlsTakeTheSlotsStyle) {
  TStyleManager m(3);
  AddLayout(m, "A", 2);
  AddLayout(m, "B", 3);
  m.NewControl.Names = {"B", "Gone", ""};
  m.NewControl.Current = 0;
  auto s = m.CreateLayoutForNewControl();
  EXPECT_EQ(s->Name, "B");
  EXPECT_EQ(s->Curves.LineWidth, 3);
  // The slot names a style that does not exist, so the first layout, A, is used.
  m.NewControl.Current = 1;
  s = m.CreateLayoutForNewControl();
  EXPECT_EQ(s->Name, "A");
  // Without a current slot the empty layout slots learn the name.
  m.NewControl.Current = -1;
  m.NewControl.Kinds = {gst_Layout, gst_Layout, gst_Editor};
  // The first slot is an empty layout slot and takes A. The second already has a name, and the
  // third is empty but belongs to editors, so both stay as they are.
  m.NewControl.Names = {"", "B", ""};
  s = m.CreateLayoutForNewControl();
  EXPECT_EQ(s->Name, "A");
  EXPECT_EQ(m.NewControl.Names, (TStringVector{"A", "B", ""}));
  // No style of the kind: a reset, unnamed style and no current slot.
  m.NewControl.Current = 2;
  auto e = m.CreateEditorForNewControl();
  EXPECT_TRUE(e->Name.empty());
  EXPECT_EQ(m.NewControl.Current, -1);
}

TEST_F(StyleManagerTest, GraphsAndEditorsStartFromAndFollowTheManager) {
  TStyleManager& g = CreateStyleManager();
  g.SetDefaults();
  AddLayout(g, "Thick", 6);
  g.NewControl.Names[0] = "Thick";
  g.NewControl.Current = 0;
  g.MarkAppliedNames();
  // The slot has to be set before this line, because the graph takes its layout when it is
  // constructed.
  TQGraph_Base graph;
  EXPECT_EQ(graph.Layout().Name, "Thick");
  EXPECT_EQ(graph.Layout().Curves.LineWidth, 6);
  TQRichViewEdit editor;
  ASSERT_NE(dynamic_cast<TGraphStyle_Editor*>(&editor.EditorStyle()), nullptr);
  EXPECT_EQ(editor.EditorStyle().StyleName(), "Normal");

  // The manager dialog's working copy: "Thick" renamed and changed.
  TStyleManager w(0);
  w.AssignFrom(g);
  // Must come before the rename: the slots are led from Thick to Heavy through the applied name.
  w.MarkAppliedNames();
  auto* t = static_cast<TGraphStyle_Layout*>(w.FindStyle(gst_Layout, "Thick"));
  ASSERT_TRUE(w.RenameStyle(*t, "Heavy"));
  t->Curves.LineWidth = 9;
  auto* we = static_cast<TGraphStyle_Editor*>(w.FindStyle(gst_Editor, "Normal"));
  we->ParaParam().SpaceAfter = 7;
  w.Modified = true;
  platform::TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  // Carries the copy into the shared manager and on to the graph and the editor that already
  // exist. Each of the two messages must be sent exactly once.
  ApplyStyleManagerChanges(w);
  EXPECT_EQ(sink.Count(platform::wm_MainModified), 1);
  EXPECT_EQ(sink.Count(CM_StyleMenusChanged), 1);
  EXPECT_EQ(graph.Layout().Name, "Heavy");
  EXPECT_EQ(graph.Layout().Curves.LineWidth, 9);
  EXPECT_EQ(editor.EditorStyle().ParaParam().SpaceAfter, 7);
  EXPECT_EQ(g.NewControl.Names[0], "Heavy");
  EXPECT_TRUE(g.Modified);
  EXPECT_TRUE(g.HasStyle(gst_Layout, "Heavy"));
  EXPECT_FALSE(g.HasStyle(gst_Layout, "Thick"));
}

// PromptSaveStyleFile returns true when there was nothing to save, the file was saved or the
// answer was No. It returns false after Cancel and when the save dialog was left without a file.
TEST_F(StyleManagerTest, SavePromptAnswers) {
  struct Answers : platform::IUIServices {
    int Answer = platform::mbYes;
    std::string Text;
    int MessageDlg(const std::string& t, platform::TMsgDlgType, int, int) override {
      // Stays empty until a question is asked, so an empty text proves that there was no prompt.
      Text = t;
      return Answer;
    }
    bool IsKeyDown(platform::TKey) override { return false; }
    bool IsEscapePressed() override { return false; }
    void ClearEscape() override {}
  } ui;
  platform::SetUIServices(&ui);
  EXPECT_TRUE(PromptSaveStyleFile(nullptr));  // no manager
  TStyleManager& g = CreateStyleManager();
  g.SetDefaults();
  EXPECT_TRUE(PromptSaveStyleFile(nullptr));  // not modified
  EXPECT_TRUE(ui.Text.empty());
  g.Modified = true;
  int dialogs = 0;
  // Counts the dialogs and answers each as cancelled, without waiting for a user.
  SetModalRunner([&](QDialog&) { return ++dialogs, int(QDialog::Rejected); });
  EXPECT_FALSE(PromptSaveStyleFile(nullptr));  // Yes, no file, save dialog cancelled
  EXPECT_EQ(dialogs, 1);
  EXPECT_NE(ui.Text.find("\"(new file)\""), std::string::npos);
  EXPECT_TRUE(g.Modified);
  ui.Answer = platform::mbCancel;
  EXPECT_FALSE(PromptSaveStyleFile(nullptr));
  ui.Answer = platform::mbNo;
  EXPECT_TRUE(PromptSaveStyleFile(nullptr));
  // Yes with an existing file saves into it.
  const std::string name = File("kept.kelt");
  g.SaveToFile(name);
  // SaveToFile has cleared the mark, and without it there would be no question.
  g.Modified = true;
  ui.Answer = platform::mbYes;
  EXPECT_TRUE(PromptSaveStyleFile(nullptr));
  // The question shows the file name without its directory.
  EXPECT_NE(ui.Text.find("  \"kept.kelt\""), std::string::npos);
  EXPECT_FALSE(g.Modified);
  // Still the one dialog from before: a known file is saved without asking for a name.
  EXPECT_EQ(dialogs, 1);
}

TEST_F(StyleManagerTest, FactoryAndLists) {
  EXPECT_THROW(CreateGraphStyle(gst_Settings, "x"), EYDSystem);
  TGraphStyle_Layout base("Base");
  base.Reset();
  base.Curves.LineWidth = 8;
  // With an ancestor given, the new style takes over its values and links to it by name, but gets
  // a stamp of its own.
  auto copy = CreateGraphStyle(gst_Layout, "Copy", &base);
  EXPECT_EQ(copy->Name, "Copy");
  EXPECT_EQ(copy->AncestorName, "Base");
  EXPECT_EQ(static_cast<TGraphStyle_Layout*>(copy.get())->Curves.LineWidth, 8);
  EXPECT_NE(copy->Stamp, base.Stamp);

  TStyleManager m(0);
  AddLayout(m, "One", 1);
  AddLayout(m, "Two", 1);
  QListWidget list;
  // The flag puts an entry for no style in front, so two styles give three rows and row 2 belongs
  // to style 1. Rows keep a pointer to the manager's style, not a copy.
  m.FillStyleList(gst_Layout, true, list);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.item(0)->text().toStdString(), SNoStyleItem);
  EXPECT_EQ(list.item(2)->text().toStdString(), "Two");
  EXPECT_EQ(list.item(2)->data(Qt::UserRole).value<void*>(), m.Items(1));
}

}  // namespace
