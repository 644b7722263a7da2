/*
 * Checks the dialogs that assign a named style to a graph layout, a text editor or a set of
 * annotations, and that undo or copy it. Each fixture creates the global style manager with known
 * styles, and the tests either drive a dialog object directly or go through the Show functions. A
 * modal runner then plays the user, a clipboard writer catches the copied style and a recording
 * sink counts messages to the main window. All of these are global state, so they must be set up
 * before a dialog is made and taken back afterwards.
 */
#include "graph/dialogs/style_assign_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>

#include "foundation/ui/dialogs.h"
#include "graph/annot/graph_annot.h"
#include "graph/base/graph_messages.h"
#include "graph/marker/qgraph_marker.h"
#include "foundation/ui/richedit.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_editor.h"
#include "graph/base/qgraph_base.h"
#include "graph/style/style_manager.h"
#include "platform/main_window_sink.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// A graph that counts the style-manager requests posted to it.
class CountingGraph : public TQGraph_Base {
 public:
  int ManagerRequests = 0;
  void ShowStyleManager() override { ++ManagerRequests; }
};

// Offers two layout styles and a graph that is named after "Thin" but differs from it in line
// width and legend text. That way a test can tell the graph's own values from those of the style.
class StyleAssignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    GraphPtr = std::make_unique<CountingGraph>();
    TStyleManager& m = CreateStyleManager();
    m.SetDefaults();
    auto add = [&](const char* Name, int32_t Width, const char* Legend) {
      auto s = std::make_unique<TGraphStyle_Layout>(Name);
      s->Reset();
      s->Curves.LineWidth = Width;
      s->Legends.Contour.Z.LegendText = Legend;
      m.AddStyle(std::move(s));
    };
    add("Thin", 1, "SPL thin");
    add("Thick", 5, "SPL thick");
    GraphPtr->Layout().Name = "Thin";
    GraphPtr->Layout().Curves.LineWidth = 2;
    GraphPtr->Layout().Legends.Contour.Z.LegendText = "Own";
  }
  // The runner and the writer may hold lambdas that refer to locals of the finished test, so they
  // are cleared before another test can call them.
  void TearDown() override {
    GraphPtr.reset();
    FreeStyleManager();
    SetModalRunner(nullptr);
    SetStyleClipboardWriter(nullptr);
  }
  // ASSERT_EQ leaves only this helper, not the calling test. If the name is not found exactly
  // once, the selection stays as it was and the test goes on.
  void Select(TFormStyleAssign_Layout& D, const char* Name) {
    const auto found = D.Listbox_Styles->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    D.Listbox_Styles->setCurrentItem(found.front());
  }
  std::unique_ptr<CountingGraph> GraphPtr;
};

TEST_F(StyleAssignTest, SetUpShowsTheGraphsStyle) {
  TFormStyleAssign_Layout d(*GraphPtr);
  EXPECT_EQ(d.windowTitle().toStdString(), "Assigning Styles");
  ASSERT_EQ(d.Listbox_Styles->count(), 3);  // no "--- no style ---"
  EXPECT_EQ(d.Listbox_Styles->currentItem()->text().toStdString(), "Thin");
  EXPECT_EQ(d.Label_StyleName->text().toStdString(), "Thin");
  // The test graph shows the selected style and not the graph's own layout: the width is 1 from
  // "Thin", while the graph itself has 2.
  EXPECT_EQ(d.TestGraph().Graph().Layout().Curves.LineWidth, 1);
  Select(d, "Thick");
  EXPECT_EQ(d.TestGraph().Graph().Layout().Curves.LineWidth, 5);
  EXPECT_FALSE(d.Button_Undo->isEnabled());
  EXPECT_FALSE(d.Check_Legends->isChecked());
  EXPECT_TRUE(d.Check_OpenManager->isChecked());
  // A graph without a style name: first item, and the label says so.
  GraphPtr->Layout().Name.clear();
  TFormStyleAssign_Layout e(*GraphPtr);
  EXPECT_EQ(e.Listbox_Styles->currentRow(), 0);
  EXPECT_EQ(e.Label_StyleName->text().toStdString(), "(No style-name assigned)");
  // Pictures are written only when the environment variable names a folder. A normal run skips
  // this, and no check depends on it.
  if (const char* shots = std::getenv("KELO_SCREENSHOTS")) {
    d.resize(d.sizeHint().expandedTo(d.size()));
    d.grab().save(QString(shots) + "/style_assign_layout.png");
    d.PageControl->setCurrentIndex(1);
    d.grab().save(QString(shots) + "/style_assign_layout_copy.png");
    d.TestGraph().grab().save(QString(shots) + "/style_assign_test_graph.png");
  }
}

TEST_F(StyleAssignTest, AssignKeepsPartsAndUndoRestoresTheOpeningStyle) {
  TFormStyleAssign_Layout d(*GraphPtr);
  Select(d, "Thick");
  // Name and line width come from the style, but the legend text stays "Own" because Check_Legends
  // is off by default.
  d.AssignSelected();
  EXPECT_EQ(GraphPtr->Layout().Name, "Thick");
  EXPECT_EQ(GraphPtr->Layout().Curves.LineWidth, 5);
  EXPECT_EQ(GraphPtr->Layout().Legends.Contour.Z.LegendText, "Own");  // legends not included
  EXPECT_EQ(d.Label_StyleName->text().toStdString(), "Thick");
  EXPECT_TRUE(d.Button_Undo->isEnabled());
  d.Check_Legends->setChecked(true);
  d.Check_Ranges->setChecked(true);
  // This second assignment makes the undo below meaningful: it has to go back to the layout the
  // dialog opened with, not to the state after the first assignment.
  d.AssignSelected();  // the same style again, now whole
  EXPECT_EQ(GraphPtr->Layout().Legends.Contour.Z.LegendText, "SPL thick");
  // The sink is installed only now, so the one message counted below comes from Undo and not from
  // the two assignments.
  platform::TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  d.Undo();
  EXPECT_EQ(GraphPtr->Layout().Name, "Thin");
  EXPECT_EQ(GraphPtr->Layout().Curves.LineWidth, 2);
  EXPECT_EQ(GraphPtr->Layout().Legends.Contour.Z.LegendText, "Own");
  EXPECT_FALSE(d.Button_Undo->isEnabled());
  // After Undo the dialog counts as if nothing had been assigned, and the list selection returns
  // to the opening style as well.
  EXPECT_FALSE(d.Assigned);
  EXPECT_EQ(d.Listbox_Styles->currentItem()->text().toStdString(), "Thin");
  EXPECT_EQ(sink.Count(CM_GraphStyleAssigned), 1);
}

TEST_F(StyleAssignTest, DialogResults) {
  platform::TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  std::vector<std::string> copied;
  // Takes the place of the real clipboard and notes only the style's name.
  SetStyleClipboardWriter([&](const TGraphStyle_Base& s) { copied.push_back(s.Name); });
  struct Case {
    bool Assign, Copy, OpenManager;
    int32_t Result;
    int Requests;
  };
  // The result depends first on whether a style was assigned: without that it is 0, even after a
  // copy. With an assignment it is 1, or -1 when a copy closed the dialog. Requests counts how
  // often the graph is asked to show the style manager, which takes both a copy and the checked
  // box.
  const Case cases[] = {
      {true, false, false, 1, 0},   // assigned, closed with OK
      {true, true, true, -1, 1},    // assigned, then copied with the manager to open
      {false, true, true, 0, 1},    // copied only: the caller stays open, the manager still opens
      {false, true, false, 0, 0},   // copied only
      {false, false, false, 0, 0},  // nothing
  };
  for (const Case& c : cases) {
    GraphPtr->ManagerRequests = 0;
    sink.Messages.clear();
    copied.clear();
    // Called in place of the modal loop: it gets the finished dialog, acts on it and returns the
    // code the loop would have given. The cast to a reference throws if a dialog of another type
    // arrives.
    SetModalRunner([&](QDialog& Dlg) {
      auto& d = dynamic_cast<TFormStyleAssign_Layout&>(Dlg);
      if (c.Assign) {
        Select(d, "Thick");
        d.AssignSelected();
      }
      d.Check_OpenManager->setChecked(c.OpenManager);
      if (c.Copy) {
        d.CopyAndClose();
        return d.result();
      }
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(ShowAssignLayoutStyleDialog(*GraphPtr), c.Result);
    // The request for the style manager is posted, not called directly, so it reaches the graph
    // only when the event queue is emptied. Counting before this line would give 0.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(GraphPtr->ManagerRequests, c.Requests);
    EXPECT_EQ(copied.size(), c.Copy ? 1u : 0u);
    EXPECT_EQ(sink.Count(CM_GraphStyleAssigned), c.Assign ? 1 : 0);
    // Only the name is put back for the next case; other values taken from "Thick" stay, and
    // nothing in this loop checks them.
    GraphPtr->Layout().Name = "Thin";
  }
  // Without a style manager the dialog does not open.
  FreeStyleManager();
  int opened = 0;
  // The comma expression counts the call and returns 0. Because the dialog function also returns 0
  // without a manager, only the counter proves that no dialog was run.
  SetModalRunner([&](QDialog&) { return ++opened, 0; });
  EXPECT_EQ(ShowAssignLayoutStyleDialog(*GraphPtr), 0);
  EXPECT_EQ(opened, 0);
}

TEST_F(StyleAssignTest, EditorStylesAssignUndoAndTellTheMainWindow) {
  TStyleManager& m = *GlobalStyleManager();
  auto report = std::make_unique<TGraphStyle_Editor>("Report");
  report->Reset();
  report->ParaParam().SpaceAfter = 9;
  m.AddStyle(std::move(report));
  TQRichViewEdit editor;
  // No name and a spacing of 2 differ from "Report" with its 9, so both the assignment and the
  // undo can be seen.
  editor.EditorStyle().SetStyleName("");
  editor.EditorStyle().ParaParam().SpaceAfter = 2;
  {
    TFormStyleAssign_Editor d(editor);
    EXPECT_EQ(d.windowTitle().toStdString(), "Assigning Editor Styles");
    EXPECT_EQ(d.Label_StyleName->text().toStdString(), "(No style-name assigned)");
    // One style comes from the defaults and one is "Report", which was added last and so stands in
    // row 1. The loop below relies on that row too.
    ASSERT_EQ(d.Listbox_Styles->count(), 2);
    EXPECT_EQ(d.Listbox_Styles->currentRow(), 0);
    d.Listbox_Styles->setCurrentRow(1);
    d.AssignSelected();
    EXPECT_EQ(editor.EditorStyle().StyleName(), "Report");
    EXPECT_EQ(editor.EditorStyle().ParaParam().SpaceAfter, 9);
    EXPECT_EQ(d.Label_StyleName->text().toStdString(), "Report");
    EXPECT_TRUE(d.Button_Undo->isEnabled());
    d.Undo();  // the former style comes back
    EXPECT_EQ(editor.EditorStyle().StyleName(), "");
    EXPECT_EQ(editor.EditorStyle().ParaParam().SpaceAfter, 2);
    EXPECT_FALSE(d.Assigned);
  }
  platform::TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  std::vector<std::string> copied;
  SetStyleClipboardWriter([&](const TGraphStyle_Base& s) { copied.push_back(s.Name); });
  struct Case {
    bool Assign, Undo, Copy;
    int8_t Result;
  };
  // An undone assignment counts as none: the result is 0 and the main window gets no message. An
  // assignment followed by a copy gives -1, a copy alone 0.
  const Case cases[] = {{true, false, false, 1}, {true, true, false, 0}, {true, false, true, -1}, {false, false, true, 0}};
  for (const Case& c : cases) {
    sink.Messages.clear();
    copied.clear();
    SetModalRunner([&](QDialog& Dlg) {
      auto& d = dynamic_cast<TFormStyleAssign_Editor&>(Dlg);
      d.Listbox_Styles->setCurrentRow(1);
      if (c.Assign) d.AssignSelected();
      if (c.Undo) d.Undo();
      if (c.Copy) d.CopyAndClose();
      // Rejected is returned in every case, yet the expected results differ. They must therefore
      // come from what was done in the dialog and not from the code of the modal loop.
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(ShowAssignEditorStyleDialog(&editor), c.Result);
    EXPECT_EQ(sink.Count(CM_EditorStyleAssigned), c.Assign && !c.Undo ? 1 : 0);
    EXPECT_EQ(copied.size(), c.Copy ? 1u : 0u);
  }
}

}  // namespace

namespace {

constexpr TColor clRed = 0x0000FF;  // colours are 0x00BBGGRR
constexpr TColor clBlue = 0xFF0000;

// Puts two annotations with the style "Normal" on one graph and adds a style "Note" with a clearly
// different frame. The graph owns the annotations; Annots holds plain pointers to them for the
// dialogs and checks.
class AnnotStyleAssignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    TStyleManager& m = CreateStyleManager();
    m.SetDefaults();
    auto note = std::make_unique<TGraphStyle_Annot>("Note");
    note->Reset();
    note->Params().FrameColor = clRed;
    note->Params().FrameMode = afm_Own;
    note->Params().FrameWidth = 3;
    note->Params().Shape = ash_Ellipse;
    m.AddStyle(std::move(note));
    Graph = std::make_unique<TQGraph_Marker>();
    Graph->resize(400, 300);
    for (const char* text : {"first", "second"}) {
      auto a = std::make_unique<TGraphAnnot>(Graph.get(), text);
      a->Param().StyleName = "Normal";
      // The pointer must be taken before the move, which leaves a empty. The annotation itself
      // keeps its address when its ownership passes to the graph.
      Annots.push_back(a.get());
      Graph->Annotations.Add(std::move(a));
    }
  }
  void TearDown() override {
    // The pointers go first, since they would dangle once the graph has destroyed its annotations.
    Annots.clear();
    Graph.reset();
    FreeStyleManager();
    SetModalRunner(nullptr);
    SetStyleClipboardWriter(nullptr);
  }
  std::unique_ptr<TQGraph_Marker> Graph;
  std::vector<TGraphAnnot*> Annots;
};

TEST_F(AnnotStyleAssignTest, AssignTakesTheLookAndKeepsTheTextUndoBringsItBack) {
  TFormStyleAssign_Annot d(*Graph, Annots);
  ASSERT_EQ(d.Listbox_Styles->count(), 2);
  EXPECT_EQ(d.Listbox_Styles->currentItem()->text().toStdString(), "Normal");
  EXPECT_EQ(d.Label_StyleName->text().toStdString(), "Normal");
  d.Listbox_Styles->setCurrentRow(1);
  // The preview shows the ellipse's red frame on white.
  bool red = false;
  // Stops at the first pixel that is exactly red. Blended pixels at the edge of the line do not
  // match, so the frame must contain at least one pixel of the pure colour.
  for (int y = 0; y < d.Preview().height() && !red; ++y)
    for (int x = 0; x < d.Preview().width() && !red; ++x) red = d.Preview().pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(red);
  d.AssignSelected();
  // One assignment reaches every annotation passed to the dialog. Their texts are content and not
  // look, so they must survive it.
  for (TGraphAnnot* a : Annots) {
    EXPECT_EQ(a->Param().StyleName, "Note");
    EXPECT_EQ(a->Param().FrameColor, clRed);
    EXPECT_EQ(a->Param().Shape, ash_Ellipse);
  }
  EXPECT_EQ(Annots[0]->Param().Text, "first");
  EXPECT_EQ(Annots[1]->Param().Text, "second");
  EXPECT_EQ(d.Label_StyleName->text().toStdString(), "Note");
  d.Undo();
  EXPECT_EQ(Annots[1]->Param().StyleName, "Normal");
  // Black is the colour from before the assignment; checking the second annotation shows that Undo
  // does not stop at the first.
  EXPECT_EQ(Annots[1]->Param().FrameColor, clBlack);
  EXPECT_FALSE(d.Button_Undo->isEnabled());
  if (const char* shots = std::getenv("KELO_SCREENSHOTS")) {
    d.Listbox_Styles->setCurrentRow(1);
    d.grab().save(QString(shots) + "/style_assign_annot.png");
  }
}

TEST_F(AnnotStyleAssignTest, CopyNeedsAnAnnotationAndTheDialogNeedsAManager) {
  std::vector<std::string> copied;
  SetStyleClipboardWriter([&](const TGraphStyle_Base& s) { copied.push_back(s.Name); });
  {
    // With an empty list there is no annotation to take a style from, so nothing is copied and the
    // dialog does not close.
    TFormStyleAssign_Annot none(*Graph, {});
    none.CopyAndClose();
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(none.result(), 0);  // stays open
  }
  TFormStyleAssign_Annot d(*Graph, Annots);
  d.Check_OpenManager->setChecked(false);
  d.CopyAndClose();
  EXPECT_EQ(copied, (std::vector<std::string>{"Normal"}));
  EXPECT_EQ(d.result(), int(QDialog::Accepted));

  SetModalRunner([](QDialog& D) {
    auto& a = dynamic_cast<TFormStyleAssign_Annot&>(D);
    a.Listbox_Styles->setCurrentRow(1);
    a.AssignSelected();
    return int(QDialog::Accepted);
  });
  // The first call is true because the runner assigned a style. The second uses the same runner,
  // but without a manager the answer must be false.
  EXPECT_TRUE(ShowAssignAnnotStyleDialog(*Graph, Annots));
  FreeStyleManager();
  EXPECT_FALSE(ShowAssignAnnotStyleDialog(*Graph, Annots));
}

TEST_F(AnnotStyleAssignTest, ManagerChangesReachTheAnnotationsOfOpenGraphs) {
  TStyleManager& g = *GlobalStyleManager();
  g.MarkAppliedNames();
  // A separate working copy, as a manager dialog would edit it. Changes made to it reach the
  // annotations only through ApplyStyleManagerChanges.
  TStyleManager w(0);
  w.AssignFrom(g);
  // Names are marked before the rename, while the style is still called "Normal". The annotations
  // carry that old name and must be matched to "Plain" later.
  w.MarkAppliedNames();
  auto* normal = static_cast<TGraphStyle_Annot*>(w.FindStyle(gst_Annot, "Normal"));
  ASSERT_TRUE(w.RenameStyle(*normal, "Plain"));
  normal->Params().FrameWidth = 4;
  // The style changes only its frame width, so applying it must carry over the 4 and the new name
  // but not reset this colour to the style's own.
  Annots[0]->Param().FrameColor = clBlue;  // its own change stays
  // No graph is passed in: the call has to find the open graphs and their annotations by itself.
  ApplyStyleManagerChanges(w);
  EXPECT_EQ(Annots[0]->Param().StyleName, "Plain");
  EXPECT_EQ(Annots[0]->Param().FrameWidth, 4);
  EXPECT_EQ(Annots[0]->Param().FrameColor, clBlue);
  EXPECT_EQ(Annots[1]->Param().FrameWidth, 4);
  EXPECT_EQ(Annots[1]->Param().Text, "second");
}

}  // namespace
