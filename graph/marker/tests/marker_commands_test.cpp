/*
 * Runs the commands of a marker graph (select, delete, duplicate, hide, create, edit, assign
 * styles) and checks the selection, the questions asked and the modified flag afterwards. Most
 * tests walk a table: a fresh graph is filled from flag strings such as "010", one command runs,
 * and flags() turns the selection back into a string to compare. No test waits for a user, because
 * the fixture answers the delete question itself and a modal runner stands in for each dialog. The
 * prompts, the runner and the style manager are global state, so whatever a test replaces or frees
 * must be put back before the next one.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "graph/dialogs/marker_dialogs.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/marker/tests/marker_fixture.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/style_manager.h"

using namespace kelo;
using kelo::marker_tests::MarkerGraphTest;

namespace {

// A read-out naming the selected markers, so that stale hint texts show.
class TTextGraph : public TQGraph_Marker {
 public:
  // Only the presence of the two pointers counts, so the text tells how many markers were passed:
  // none gives "", one "M1", two "M2".
  void BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) override {
    HintBox.MarkerText = First ? (Second ? "M2" : "M1") : "";
  }
};

// Selection flags of a list as a string ("010": the second item selected).
template <class T>
std::string flags(const TObjList<T>& List) {
  // The characters follow the list order, index 0 leftmost. An empty list gives "", which the
  // tables use to say that no item is left.
  std::string s;
  for (int32_t i = 0; i < List.Count(); ++i) s += List[i]->Selected() ? '1' : '0';
  return s;
}

class MarkerCommands : public MarkerGraphTest {
 protected:
  void SetUp() override {
    MarkerGraphTest::SetUp();
    saved_ = MarkerPrompts();
    // The callback captures this and sits in a global, so it must not outlive the fixture;
    // TearDown puts the saved prompts back for that reason.
    MarkerPrompts().ConfirmDelete = [this](const std::string& Text) {
      Asked.push_back(Text);
      return Answer;
    };
  }
  void TearDown() override {
    MarkerPrompts() = saved_;
    // The runners capture locals of the test body by reference, and those are gone by now, so the
    // runner is emptied before anything else can open a dialog.
    SetModalRunner({});
    MarkerGraphTest::TearDown();
  }
  // Markers at 10, 20, ... and annotations with the texts 1, 2, ..., selected by the flag strings.
  static void fill(TQGraph_Marker& G, const std::string& Markers, const std::string& Annots) {
    // CreateMarker puts a new marker at the front of the list, so the markers are made from the
    // last to the first. With "110" the loop makes 30 (not selected), 20 and 10 (both selected),
    // and the list then reads 10, 20, 30 with the flags "110".
    for (size_t i = 0; i < Markers.size(); ++i) {
      TGraphMarkerLine* m = G.CreateMarker(mtc_Line, {10.0 * double(Markers.size() - i), 0.0});
      m->SetActive(Markers[Markers.size() - 1 - i] == '1');
    }
    for (size_t i = 0; i < Annots.size(); ++i) {
      // Annotations are appended, so this loop runs forwards. The text is the one-based place in
      // the original list and identifies a box after copies have shifted the indices.
      G.Annotations.Add(std::make_unique<TGraphAnnot>(&G));
      G.Annotations.Last()->Param().Text = std::to_string(i + 1);
      G.Annotations.Last()->SetActive(Annots[i] == '1');
    }
  }
  std::vector<std::string> Asked;
  bool Answer = true;

 private:
  TMarkerPrompts saved_;
};

}  // namespace

TEST_F(MarkerCommands, CommandCases) {
  using M = TQGraph_Marker;
  // The first group of fields is the state before the command and the reply to a delete question,
  // the Want fields are the state after it. WantAsked is the complete list of questions, so an
  // empty one also proves that nothing was asked.
  struct Case {
    const char* Name;
    const char* Markers;
    const char* Annots;
    bool HideMarkers, HideAnnots, Answer;
    std::function<void(M&)> Run;
    const char* WantMarkers;
    const char* WantAnnots;
    bool WantHideMarkers, WantHideAnnots;
    std::vector<std::string> WantAsked;
    bool WantModified;
  };
  const std::string both = "Delete all selected annotations and markers ?";
  const std::string annots = "Delete all selected annotations ?";
  // Copies land at different ends: markers "01" become "001" as the copy is appended, annotations
  // "10" become "100" as the copy goes in front. SelectAllItems takes one kind at a time: with
  // nothing selected the annotations come first, but with two of three markers active and no
  // annotation the markers are completed. Hiding a kind also drops its selection, and hidden items
  // are neither deleted nor asked about. Deleting markers alone asks nothing, even where Answer is
  // false.
  const std::vector<Case> cases = {
      {"deselect all", "110", "1", false, false, true, [](M& g) { g.DeselectAll(false); }, "000", "0", false, false,
       {}, false},
      {"deselect markers only", "11", "1", false, false, true, [](M& g) { g.DeselectMarkers(false); }, "00", "1", false,
       false, {}, false},
      {"delete markers asks nothing", "101", "0", false, false, false, [](M& g) { g.DeleteSelectedItems(); }, "0", "0",
       false, false, {}, true},
      {"delete both refused", "1", "1", false, false, false, [](M& g) { g.DeleteSelectedItems(); }, "1", "1", false,
       false, {both}, false},
      {"delete both", "10", "10", false, false, true, [](M& g) { g.DeleteSelectedItems(); }, "0", "0", false, false,
       {both}, true},
      {"delete annotations only asks", "1", "1", false, false, true, [](M& g) { g.DeleteSelectedAnnotations(); }, "1",
       "", false, false, {annots}, true},
      {"delete markers only", "1", "1", false, false, true, [](M& g) { g.DeleteSelectedMarkers(); }, "", "1", false,
       false, {}, true},
      {"delete with both kinds hidden", "1", "1", true, true, true, [](M& g) { g.DeleteSelectedItems(); }, "1", "1",
       true, true, {}, false},
      {"duplicate selects the copies only", "01", "10", false, false, true,
       [](M& g) { g.DuplicateSelectedItems(); }, "001", "100", false, false, {}, true},
      {"duplicate without selection", "00", "", false, false, true, [](M& g) { g.DuplicateSelectedMarkers(); }, "00",
       "", false, false, {}, false},
      {"select all: annotations first", "000", "00", false, false, true, [](M& g) { g.SelectAllItems(); }, "000", "11",
       false, false, {}, false},
      {"select all twice: both kinds", "000", "00", false, false, true,
       [](M& g) { g.SelectAllItems(), g.SelectAllItems(); }, "111", "11", false, false, {}, false},
      {"select all: more markers active go first", "110", "000", false, false, true,
       [](M& g) { g.SelectAllItems(); }, "111", "000", false, false, {}, false},
      {"add annotation copies the selected one", "1", "01", false, true, true, [](M& g) { g.AddAnnotation(); }, "0",
       "100", false, false, {}, true},
      {"add annotation to none", "", "", false, false, true, [](M& g) { g.AddAnnotation(); }, "", "1", false, false,
       {}, true},
      {"show both when markers are hidden", "1", "1", true, false, true, [](M& g) { g.ToggleItemsVisible(); }, "0", "0",
       false, false, {}, true},
      {"hide both", "1", "0", false, false, true, [](M& g) { g.ToggleItemsVisible(); }, "0", "0", true, true, {}, true},
      {"hide markers", "1", "1", false, false, true, [](M& g) { g.ToggleMarkersVisible(); }, "0", "1", true, false, {},
       true},
      {"hide annotations", "1", "1", false, false, true, [](M& g) { g.ToggleAnnotsVisible(); }, "1", "0", false, true,
       {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto g = makeGraph<TTextGraph>();
    fill(*g, c.Markers, c.Annots);
    g->HideMarkers = c.HideMarkers;
    g->HideAnnots = c.HideAnnots;
    // fill selects items directly, so the read-out is brought up to date here. A wrong text after
    // the command is then the command's doing.
    g->UpdateMarkerReadout();
    // Filling the graph may already count as a change, so the flag is cleared last, just before
    // the command.
    g->ClearModified();
    // All cases share one fixture object, so questions from the case before would otherwise be
    // counted again.
    Asked.clear();
    Answer = c.Answer;
    c.Run(*g);
    EXPECT_EQ(flags(g->Markers), c.WantMarkers);
    EXPECT_EQ(flags(g->Annotations), c.WantAnnots);
    EXPECT_EQ(g->HideMarkers, c.WantHideMarkers);
    EXPECT_EQ(g->HideAnnots, c.WantHideAnnots);
    EXPECT_EQ(Asked, c.WantAsked);
    EXPECT_EQ(g->IsModified(), c.WantModified);
    // The read-out always matches the selection.
    const int32_t n = g->CountSelectedMarkers();
    // Three or more selected markers expect an empty text, as in the case that selects all twice
    // and ends with "111".
    EXPECT_EQ(g->HintBox.MarkerText, n == 1 ? "M1" : n == 2 ? "M2" : "");
  }
}

TEST_F(MarkerCommands, DuplicatesLieBesideTheirOriginalsAndAnnotationCopiesComeFirst) {
  auto g = makeGraph();
  fill(*g, "1", "010");
  g->DuplicateSelectedItems();
  ASSERT_EQ(g->Markers.Count(), 2);
  EXPECT_DOUBLE_EQ(g->Markers[0]->First, 10.0);
  EXPECT_NEAR(g->Markers[1]->First, 11.0, 1e-9);  // one per cent of the range further
  // Three boxes plus one copy. The copy takes index 0 and pushes the originals back by one place.
  ASSERT_EQ(g->Annotations.Count(), 4);
  std::string first;
  g->Annotations[0]->GetText(first);
  EXPECT_EQ(first, "2");  // the copy of the selected second one
  // The copied original loses its selection: "010" becomes "1000", not "1010".
  EXPECT_EQ(flags(g->Annotations), "1000");
}

TEST_F(MarkerCommands, CreateAndAddMarker) {
  auto g = makeGraph<TTextGraph>();
  fill(*g, "1", "1");
  g->HideMarkers = true;
  // This form of the call selects the new marker alone: the old marker and the annotation are both
  // deselected, and the hidden markers are shown again so that the new one can be seen.
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {30.0, 0.0}, false, {});
  EXPECT_FALSE(g->HideMarkers);
  EXPECT_EQ(g->Markers[0], m);
  EXPECT_DOUBLE_EQ(m->First, 30.0);
  EXPECT_EQ(flags(g->Markers), "10");
  EXPECT_EQ(flags(g->Annotations), "0");
  EXPECT_EQ(g->HintBox.MarkerText, "M1");

  // Without markers a new one stands at the plot centre.
  auto empty = makeGraph();
  empty->AddMarker();
  ASSERT_EQ(empty->Markers.Count(), 1);
  // The graph is 400 pixels wide for a range of 100, so a pixel is worth at least 0.25 on the
  // axis. The tolerance of 0.5 thus allows an error of two pixels at most.
  EXPECT_NEAR(empty->Markers[0]->First, 50.0, 0.5);
  EXPECT_TRUE(empty->Markers[0]->Selected());
  // With markers the last one is copied and the selection grows.
  empty->AddMarker();
  EXPECT_EQ(flags(empty->Markers), "11");

  // On a contour graph the last marker is copied whatever its type.
  auto contour = makeGraph<marker_tests::TLevelGraph>({0.0, 100.0}, gk_Contour);
  contour->CreateMarker(mtc_Cross, {40.0, 0.5});
  // Added straight to the list, the legend marker comes last, behind the cross. The type check
  // below therefore tells a copy of the last marker from a copy of the first.
  contour->Markers.Add(CreateMarkerOfType(mtc_LevelLegend, contour.get()));
  contour->Markers.Last()->SetPosition({-20.0, 0.0});
  contour->AddMarker();
  ASSERT_EQ(contour->Markers.Count(), 3);
  EXPECT_EQ(contour->Markers.Last()->TypeCode, mtc_LevelLegend);
  EXPECT_TRUE(contour->IsModified());
}

TEST_F(MarkerCommands, MarkerDialogsCreateAndMoveMarkers) {
  auto g = makeGraph();
  bool openDuring = false;
  // A start value that no edit would show: if the runner never met the expected dialog, the
  // comparison with "" below fails instead of passing by chance.
  std::string shownText = "unset";
  std::string typed;
  int result = QDialog::Accepted;
  int runs = 0;
  // Stands in for the modal loop and acts as the user. It notes whether the graph reports an open
  // dialog, reads the edit before typing into it, and returns the button in result. The captured
  // variables are changed between the calls below to play different users.
  SetModalRunner([&](QDialog& D) {
    ++runs;
    openDuring = g->IsDialogOpen();
    auto* f = dynamic_cast<TForm_MarkerGraph*>(&D);
    // Any other dialog is cancelled and leaves shownText as it was.
    if (!f) return int(QDialog::Rejected);
    shownText = f->YDNEdit_x->text().toStdString();
    if (!typed.empty()) f->YDNEdit_x->setText(QString::fromStdString(typed));
    return result;
  });

  // A first new marker starts from an empty edit; Cancel adds nothing.
  result = QDialog::Rejected;
  g->NewMarker();
  EXPECT_EQ(shownText, "");
  EXPECT_TRUE(openDuring);
  EXPECT_FALSE(g->IsDialogOpen());
  EXPECT_EQ(g->Markers.Count(), 0);

  // The same command again, now with a typed value and OK, must add exactly one marker at that
  // value and select it.
  result = QDialog::Accepted;
  typed = "25";
  g->NewMarker();
  ASSERT_EQ(g->Markers.Count(), 1);
  EXPECT_DOUBLE_EQ(g->Markers[0]->First, 25.0);
  EXPECT_TRUE(g->Markers[0]->Selected());
  EXPECT_FALSE(g->IsDialogOpen());

  // Editing shows the marker's value and moves it.
  typed = "70";
  g->ClearModified();
  // With nullptr the command works on the one active marker, here the marker at 25 that the
  // accepted dialog has just created and selected.
  g->EditMarker(nullptr);
  // The text was read before 70 was typed, so it belongs to the old position. Only its presence is
  // checked, not its number format.
  EXPECT_NE(shownText, "");
  EXPECT_DOUBLE_EQ(g->Markers[0]->First, 70.0);
  EXPECT_TRUE(g->IsModified());

  // Without exactly one active marker editing does nothing.
  g->CreateMarker(mtc_Line, {10.0, 0.0})->SetActive(true);
  // Two markers are active now. Counting the runs shows that no dialog opened at all, which the
  // marker positions alone could not tell.
  const int before = runs;
  g->EditMarker(nullptr);
  EXPECT_EQ(runs, before);
}

TEST_F(MarkerCommands, ContourNewMarkerGivesTypeAndPosition) {
  auto g = makeGraph<marker_tests::TLevelGraph>({0.0, 100.0}, gk_Contour);
  // The remembered type is static and outlives both dialog and test, so it is set to 0 before and
  // after to keep tests independent of their order.
  TForm_MarkerContour::SetRememberedType(0);
  SetModalRunner([&](QDialog& D) {
    auto* f = dynamic_cast<TForm_MarkerContour*>(&D);
    if (!f) return int(QDialog::Rejected);
    // Index 1 is the level legend type, as the TypeCode check below confirms. The value -10 lies
    // within the legend's range of -40 to 0.
    f->SetTypeIndex(1);
    f->NEd_z->setText("-10");
    return int(QDialog::Accepted);
  });
  g->NewMarker();
  ASSERT_EQ(g->Markers.Count(), 1);
  EXPECT_EQ(g->Markers[0]->TypeCode, mtc_LevelLegend);
  EXPECT_DOUBLE_EQ(g->Markers[0]->First, -10.0);
  EXPECT_EQ(TForm_MarkerContour::RememberedType(), 1);
  TForm_MarkerContour::SetRememberedType(0);
}

namespace {

// A manager with the default styles and an annotation style "Note" drawn as an ellipse.
class MarkerStyleCommands : public MarkerCommands {
 protected:
  void SetUp() override {
    MarkerCommands::SetUp();
    TStyleManager& m = CreateStyleManager();
    m.SetDefaults();
    auto note = std::make_unique<TGraphStyle_Annot>("Note");
    note->Reset();
    // The default style "Normal" gives a rectangle, so the ellipse shows which of the two styles
    // an annotation received.
    note->Params().Shape = ash_Ellipse;
    m.AddStyle(std::move(note));
  }
  void TearDown() override {
    // The manager is global; freeing it here makes the next test start without the styles of this
    // one.
    FreeStyleManager();
    MarkerCommands::TearDown();
  }
  // Needs a living manager and a known style name, because the result of the search is
  // dereferenced unchecked. The manager owns the style, so the reference must not be kept across
  // FreeStyleManager.
  static const TGraphStyle_Annot& style(const char* Name) {
    return dynamic_cast<const TGraphStyle_Annot&>(*GlobalStyleManager()->FindStyle(gst_Annot, Name));
  }
};

}  // namespace

TEST_F(MarkerStyleCommands, NewAnnotationsTakeTheCurrentStyle) {
  struct Case {
    const char* Name;
    bool Manager;
    const char* GraphStyle;  // AnnotStyleName before
    const char* Given;       // style passed in, or none
    const char* Annots;      // existing annotations and their selection
    const char* WantStyle;   // the new annotation's style name, then AnnotStyleName
    const char* WantText;
    int32_t WantShape;
  };
  // The name "note" finds the style "Note", so the search ignores case. A style passed in beats
  // the graph's own and becomes the graph's current style. A box made from a style gets the
  // style's name as its text; without a manager it is a copy and keeps the text "2" and the style
  // name "B" of its source. With "01" that source is the selected box, with "00" the last one,
  // which here is the same box.
  const std::vector<Case> cases = {
      {"the graph's style", true, "note", nullptr, "1", "Note", "Note", ash_Ellipse},
      {"an unknown name falls back to the first", true, "Gone", nullptr, "", "Normal", "Normal", ash_Rectangle},
      {"a given style wins", true, "Normal", "Note", "01", "Note", "Note", ash_Ellipse},
      {"no manager: copy of the selected", false, "Note", nullptr, "01", "B", "2", ash_Rectangle},
      {"no manager: copy of the last", false, "Note", nullptr, "00", "B", "2", ash_Rectangle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The manager made again at the end of such a case holds only the defaults and no "Note".
    // Cases that need "Note" must therefore stand before those without a manager.
    if (!c.Manager) FreeStyleManager();
    auto g = makeGraph<TTextGraph>();
    fill(*g, "1", c.Annots);
    // Distinct style names reveal which box a copy was taken from.
    for (int32_t i = 0; i < g->Annotations.Count(); ++i) g->Annotations[i]->Param().StyleName = i ? "B" : "A";
    g->AnnotStyleName = c.GraphStyle;
    g->HideAnnots = true;
    g->ClearModified();
    g->AddAnnotation(c.Given ? &style(c.Given) : nullptr);
    // Must hold before going on, since the first annotation is read below.
    ASSERT_EQ(g->Annotations.Count(), int32_t(std::string(c.Annots).size()) + 1);
    // The new box comes first, alone selected, the markers deselected.
    EXPECT_EQ(flags(g->Annotations), "1" + std::string(std::string(c.Annots).size(), '0'));
    EXPECT_EQ(flags(g->Markers), "0");
    const TAnnotParamClass& p = g->Annotations.First()->Param();
    EXPECT_EQ(p.StyleName, c.WantStyle);
    EXPECT_EQ(p.Text, c.WantText);
    EXPECT_EQ(p.Shape, c.WantShape);
    EXPECT_EQ(g->AnnotStyleName, c.WantStyle);
    EXPECT_FALSE(g->HideAnnots);
    EXPECT_TRUE(g->IsModified());
    if (!c.Manager) CreateStyleManager().SetDefaults();
  }
}

// A box made from a style starts with the style's size inside the plot, not as a dot.
TEST_F(MarkerStyleCommands, NewAnnotationsHaveTheStyleSize) {
  // Tried with none, one and several boxes already there, so that the place of the new box is
  // checked on a plot with others on it too.
  for (int32_t before : {0, 1, 3}) {
    SCOPED_TRACE(before);
    auto g = makeGraph<TTextGraph>();
    for (int32_t i = 0; i < before; ++i) {
      g->AddAnnotation(&style("Normal"));
      // Leaves no box selected before the next one is added.
      g->Annotations.First()->SetActive(false);
    }
    g->AddAnnotation(&style("Normal"));
    const TGraphAnnot& a = *g->Annotations.First();
    const TAnnotParamClass& want = style("Normal").Params();
    double w = 0.0, h = 0.0;
    a.GetRelativeSize(w, h);
    // The box is held in whole pixels, so the relative size computed from it can miss the style's
    // value slightly.
    EXPECT_NEAR(w, want.RelWidth, 0.01);
    EXPECT_NEAR(h, want.RelHeight, 0.01);
    const TRect& plot = g->Areas().Plot;
    // Checks the pixel rectangle itself: it must already be laid out and cover more than a tenth
    // of the plot each way.
    EXPECT_GT(a.Rect.Right - a.Rect.Left, (plot.Right - plot.Left) / 10);
    EXPECT_GT(a.Rect.Bottom - a.Rect.Top, (plot.Bottom - plot.Top) / 10);
    EXPECT_TRUE(PointInRect(plot, TPoint{a.Rect.Left, a.Rect.Top}));
  }
}

TEST_F(MarkerStyleCommands, NewGraphsStartFromTheFirstAnnotationStyle) {
  // The constructor asks the global manager for its first annotation style, hence a fresh
  // temporary graph for each check. Without a manager the name stays empty.
  EXPECT_EQ(TQGraph_Marker().AnnotStyleName, "Normal");
  FreeStyleManager();
  EXPECT_EQ(TQGraph_Marker().AnnotStyleName, "");
  CreateStyleManager().SetDefaults();
}

TEST_F(MarkerStyleCommands, ApplyingAStyleKeepsTextsAndSizes) {
  // Both values of quiet must leave the same annotations, style name and modified flag.
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    auto g = makeGraph<TTextGraph>();
    // Only the second box is selected, yet both are expected to change: this command ignores the
    // selection.
    fill(*g, "", "01");
    // A width set by hand on one box shows that the style's size does not overwrite it.
    g->Annotations[1]->Param().RelWidth = 0.5;
    g->HideAnnots = true;
    g->ClearModified();
    g->ApplyAnnotationStyle(style("Note"), quiet);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(g->Annotations[i]->Param().Shape, ash_Ellipse);
      EXPECT_EQ(g->Annotations[i]->Param().StyleName, "Note");
      EXPECT_EQ(g->Annotations[i]->Param().Text, std::to_string(i + 1));
    }
    EXPECT_DOUBLE_EQ(g->Annotations[1]->Param().RelWidth, 0.5);
    EXPECT_EQ(g->AnnotStyleName, "Note");
    EXPECT_FALSE(g->HideAnnots);
    EXPECT_TRUE(g->IsModified());
  }
}

TEST_F(MarkerStyleCommands, AssignStyleOpensTheDialogOfTheSelection) {
  struct Case {
    const char* Name;
    bool Manager;
    const char* Annots;
    bool HideAnnots;
    const char* WantDialog;  // "annot", "layout" or nothing
    const char* WantStyle;   // AnnotStyleName after
    const char* WantSecond;  // style name of the second (selected) annotation after
    bool WantModified;
  };
  // The annotation dialog opens only for selected boxes that are visible: "01" with the
  // annotations hidden leads to the layout dialog, just like "00". The layout dialog leaves the
  // annotation style names alone but still marks the graph as modified. Without a manager no
  // dialog opens. That case stays last, because the manager made after it has no "Note".
  const std::vector<Case> cases = {
      {"selected annotations", true, "01", false, "annot", "Note", "Note", true},
      {"nothing selected", true, "00", false, "layout", "Old", "B", true},
      {"selected but hidden", true, "01", true, "layout", "Old", "B", true},
      {"no manager", false, "01", false, "", "Old", "B", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Manager) FreeStyleManager();
    std::string dialog;
    // Set anew for each case, since it writes to the local variable dialog. That variable stays
    // empty when no dialog is opened.
    SetModalRunner([&](QDialog& D) {
      if (auto* a = dynamic_cast<TFormStyleAssign_Annot*>(&D)) {
        dialog = "annot";
        // The row is found by its text, so the test does not depend on the order of the styles in
        // the list.
        for (int i = 0; i < a->Listbox_Styles->count(); ++i)
          if (a->Listbox_Styles->item(i)->text() == "Note") a->Listbox_Styles->setCurrentRow(i);
        a->AssignSelected();
      } else if (auto* l = dynamic_cast<TFormStyleAssign_Layout*>(&D)) {
        dialog = "layout";
        l->Listbox_Styles->setCurrentRow(0);
        l->AssignSelected();
      }
      return int(QDialog::Accepted);
    });
    auto g = makeGraph<TTextGraph>();
    fill(*g, "", c.Annots);
    for (int32_t i = 0; i < g->Annotations.Count(); ++i) g->Annotations[i]->Param().StyleName = i ? "B" : "A";
    g->AnnotStyleName = "Old";
    g->HideAnnots = c.HideAnnots;
    g->ClearModified();
    g->AssignStyle();
    EXPECT_EQ(dialog, c.WantDialog);
    EXPECT_EQ(g->AnnotStyleName, c.WantStyle);
    // The first box is not selected in any case and must keep its name, unlike with
    // ApplyAnnotationStyle, which changes both.
    EXPECT_EQ(g->Annotations[0]->Param().StyleName, "A");
    EXPECT_EQ(g->Annotations[1]->Param().StyleName, c.WantSecond);
    EXPECT_EQ(g->IsModified(), c.WantModified);
    if (!c.Manager) CreateStyleManager().SetDefaults();
  }
}
