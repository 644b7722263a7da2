/*
 * Drives the graph commands against real widgets: a window holding a curves graph, its legend list
 * and two text edits is filled with curves or markers, and commands are then run on it.
 * RouteFocusExecute and UpdateGraphActions get the focus widget as an argument, so these checks do
 * not depend on the platform granting real keyboard focus. Menu tests open the right-click menus
 * and trigger their items instead. Prompts, file chooser, modal runner, style manager and style
 * hooks are shared by the whole process, so tests that replace them put them back or clear them
 * before they end.
 */
#include "graph_curves/actions/graph_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTextEdit>
#include <cmath>
#include <map>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/errors.h"
#include "graph/axes/qaxis.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/richedit.h"
#include "graph/base/graph_files.h"
#include "graph/base/graph_startup.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/style_manager.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "graph/items/graph_item.h"
#include "platform/qt/action_router.h"
#include "platform/ui_services.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

using K = TGraphActionKind;

// Adds eleven points whose x grows by a factor of 10^(1/4) per step: i = 0 gives 20, i = 4 gives
// 200, i = 10 about 6325, with y running from 1 to 11. The x range is updated only after the last
// point, and callers run Refresh(0) on the graph once their curves are in.
TCurveDataGraph* AddCurve(TQGraph_Curves& G, const std::string& Name) {
  TCurveDataGraph* c = G.NewCurveZL(11, true, Name, false);
  for (int32_t i = 0; i <= 10; ++i) c->AddPoint(20.0 * std::pow(10.0, i / 4.0), 1.0 + i, 0.0);
  c->UpdateXRange();
  return c;
}

// A window with a curves graph, its legend list, a line edit and a rich edit.
struct Harness {
  // Parent of the widgets and actions below, which it deletes with itself. The raw pointers are
  // therefore valid as long as the harness lives and must not be deleted separately.
  QWidget top;
  TQGraph_Curves* graph;
  TQGListbox* list;
  QLineEdit* edit;
  QTextEdit* rich;
  std::vector<QAction*> acts;
  Harness() {
    graph = new TQGraph_Curves(&top);
    list = new TQGListbox(graph, &top);
    edit = new QLineEdit(&top);
    rich = new QTextEdit(&top);
    auto* l = new QHBoxLayout(&top);
    l->addWidget(graph, 3);
    l->addWidget(list, 1);
    l->addWidget(edit);
    l->addWidget(rich);
    top.resize(800, 300);
    // The actions come before the pop-ups, because the menus are built from this vector.
    acts = CreateGraphActions(&top);
    AttachGraphPopups(graph, list, acts);
  }
  void Show() {
    top.show();
    top.activateWindow();
    // Delivers the pending show and layout events, so that widgets have their real geometry before
    // a test maps points or opens menus.
    QApplication::processEvents();
  }
  // Indexing by kind relies on the actions standing in enum order; at() throws if a kind has no
  // action.
  QAction* A(K Kind) const { return acts.at(static_cast<size_t>(Kind)); }
  // Enabled states after focusing W, as a string of the checked kinds ("1" enabled, "0" disabled).
  std::map<K, bool> States(QWidget* W) {
    // W may be null, which stands for no focused control. The enabled states are written into the
    // shared actions and stay there until the next update, so the map is a snapshot that later
    // calls do not alter.
    UpdateGraphActions(acts, W);
    std::map<K, bool> s;
    for (QAction* a : acts) s[GraphActionKindOf(a)] = a->isEnabled();
    return s;
  }
};

// Common set-up for the tests. Qt needs its application object before the first widget is
// constructed, so TestApp runs here, ahead of the test body that builds a Harness.
class GraphActions : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

}  // namespace

// Checks that the table can be indexed by kind and that no two commands share a shortcut. Legends
// and Layout both sit on F2 with Ctrl, and only the added Shift keeps them apart.
TEST_F(GraphActions, TableHasEveryCommandOnceWithTheClashResolved) {
  const auto& t = GraphActionTable();
  ASSERT_EQ(t.size(), static_cast<size_t>(K::Count));
  std::map<QString, std::string> keys;
  for (size_t i = 0; i < t.size(); ++i) {
    // The position must equal the enum value, since other code casts a kind to an index into this
    // table.
    EXPECT_EQ(static_cast<size_t>(t[i].Kind), i);
    if (!*t[i].Shortcut) continue;
    // Passing the text through QKeySequence normalises it, so two spellings of one key combination
    // would still collide in the map. Text that Qt cannot parse comes out empty and fails the next
    // check.
    const QString k = QKeySequence(t[i].Shortcut).toString();
    EXPECT_FALSE(k.isEmpty()) << t[i].Name;
    // When emplace finds the key taken it leaves the map unchanged, so keys[k] in the message
    // names the command that had the shortcut first.
    EXPECT_TRUE(keys.emplace(k, t[i].Name).second) << t[i].Name << " shares " << keys[k];
  }
  Harness h;
  EXPECT_EQ(h.A(K::Legends)->shortcut(), QKeySequence("Ctrl+F2"));
  EXPECT_EQ(h.A(K::Layout)->shortcut(), QKeySequence("Ctrl+Shift+F2"));
  EXPECT_EQ(h.A(K::Properties)->text(), "&Properties...");
}

// Runs one table of expectations over the different focus widgets, then changes the list's
// selection step by step. Only the kinds named in a case are compared; the others are left open.
TEST_F(GraphActions, EnabledStatesFollowTheFocusedControl) {
  Harness h;
  AddCurve(*h.graph, "a");
  AddCurve(*h.graph, "b");
  AddCurve(*h.graph, "c");
  h.graph->Refresh(0);
  h.Show();
  h.list->SetLineSelected(0, true);
  h.list->SetLineSelected(1, true);
  h.edit->setText("hello");
  h.rich->setPlainText("some text");
  h.rich->selectAll();
  // Read-only together with a full selection separates the commands that change text from those
  // that only read it: Cut, Paste and Delete must go while Copy and SelectAll stay.
  h.rich->setReadOnly(true);
  // With text on the clipboard, Paste is expected to be on for the line edit and still off for the
  // read-only rich edit.
  QApplication::clipboard()->setText("clip");

  struct Case {
    const char* what;
    QWidget* focus;
    std::vector<std::pair<K, bool>> expect;
  };
  // Built only after the selection above is made, because the SwapAxis expectation asks the graph
  // at this moment whether its selected curves can be swapped.
  const std::vector<Case> cases = {
      {"list with two selected curves", h.list,
       {{K::Colors, false}, {K::Properties, false}, {K::Copy, true}, {K::Cut, true}, {K::Duplicate, true},
        {K::ShowHide, true}, {K::Deselect, true}, {K::Scale, true}, {K::SwapAxis, h.graph->CanSwapSelectedCurves()},
        {K::Range, true}, {K::Legends, true}, {K::Layout, true}, {K::SelectAll, true}, {K::Undo, false},
        {K::NewMarker, false}}},
      // A child of the list (its viewport) routes up to the list.
      {"list viewport", h.list->viewport(), {{K::Copy, true}, {K::Colors, false}}},
      {"graph without markers", h.graph,
       {{K::Range, true}, {K::Layout, true}, {K::Legends, true}, {K::Properties, true}, {K::Parameter, true},
        {K::Paste, true}, {K::NewMarker, true}, {K::Colors, true}, {K::Copy, false}, {K::EditMarker, false},
        {K::SelectAll, false}, {K::ShowHide, false}, {K::SwapAxis, false}, {K::Scale, false}, {K::Undo, false}}},
      {"line edit without selection", h.edit,
       {{K::Copy, false}, {K::Delete, true}, {K::Paste, true}, {K::SelectAll, true}, {K::Range, false},
        {K::Duplicate, false}}},
      {"read-only rich edit with selection", h.rich,
       {{K::Undo, false}, {K::Delete, false}, {K::Paste, false}, {K::Cut, false}, {K::Copy, true},
        {K::SelectAll, true}, {K::Deselect, true}}},
      {"nothing focused", nullptr, {{K::Copy, false}, {K::Range, false}}},
  };
  for (const auto& c : cases) {
    const auto s = h.States(c.focus);
    for (const auto& [kind, on] : c.expect)
      EXPECT_EQ(s.at(kind), on) << c.what << ": " << GraphActionTable()[static_cast<size_t>(kind)].Name;
  }

  // One selected curve enables the single-curve commands.
  h.list->SetLineSelected(1, false);
  auto s = h.States(h.list);
  EXPECT_TRUE(s[K::Colors]);
  EXPECT_TRUE(s[K::Properties]);
  // No selection: select all stays, the selection commands go.
  h.list->SetLineSelected(0, false);
  s = h.States(h.list);
  EXPECT_TRUE(s[K::SelectAll]);
  EXPECT_FALSE(s[K::Copy]);
  EXPECT_FALSE(s[K::Scale]);
}

// With no curves there is nothing to select, yet commands that concern the graph as a whole, such
// as Legends, stay on for the list.
TEST_F(GraphActions, EmptyListDisablesSelectAll) {
  Harness h;
  h.Show();
  EXPECT_FALSE(h.States(h.list)[K::SelectAll]);
  EXPECT_TRUE(h.States(h.list)[K::Legends]);
}

TEST_F(GraphActions, FocusChangeRefreshesTheActions) {
  Harness h;
  AddCurve(*h.graph, "a");
  h.graph->Refresh(0);
  h.Show();
  h.list->SetLineSelected(0, true);
  // From here on the states must follow the focus by themselves; the test no longer calls
  // UpdateGraphActions.
  FollowFocus(h.acts, &h.top);
  h.list->setFocus();
  QApplication::processEvents();
  // Some platforms do not give a test window the focus, in which case no focus change can be
  // observed and the test is skipped rather than failed.
  if (QApplication::focusWidget() != h.list) GTEST_SKIP() << "no focus on this platform";
  EXPECT_TRUE(h.A(K::Copy)->isEnabled());
  h.edit->setFocus();
  QApplication::processEvents();
  // The line edit is empty, so it has no selection to copy.
  EXPECT_FALSE(h.A(K::Copy)->isEnabled());
  EXPECT_FALSE(h.A(K::SwapAxis)->isEnabled());
}

// Runs commands on the list and then on the line edit. A true result from RouteFocusExecute means
// that the control answered for the command, not that anything was changed.
TEST_F(GraphActions, CommandsActOnTheFocusedControl) {
  Harness h;
  AddCurve(*h.graph, "a");
  AddCurve(*h.graph, "b");
  h.graph->Refresh(0);
  h.Show();
  ASSERT_TRUE(RouteFocusExecute(h.A(K::SelectAll), h.list));
  EXPECT_EQ(h.graph->GetSelectedCount(), 2);
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Deselect), h.list));
  EXPECT_EQ(h.graph->GetSelectedCount(), 0);
  // Answers the delete question in code, so that no dialog waits for a user. The hook is cleared
  // right after the command because it is shared by the process.
  CurvesGraphPrompts().ConfirmDelete = [](const std::string&) { return true; };
  // The Deselect above left no curve selected, so the current line and the selection are both set
  // again before Delete.
  h.list->SetItemIndex(0);
  h.list->SetLineSelected(0, true);
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Delete), h.list));
  CurvesGraphPrompts().ConfirmDelete = nullptr;
  EXPECT_EQ(h.list->GetLineCount(false), 1);

  h.edit->setText("abc def");
  h.edit->setSelection(0, 3);
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Cut), h.edit));
  EXPECT_EQ(QApplication::clipboard()->text(), "abc");
  EXPECT_EQ(h.edit->text(), " def");
  // A disabled command does nothing but counts as answered.
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Copy), h.edit));
  // A command that does not apply to the control is left to others.
  EXPECT_FALSE(RouteFocusExecute(h.A(K::Range), h.edit));
}

// Follows one marker through cut and paste. Only the active marker at 200 is cut, which moves the
// one at 300 to index 0; the paste then appends the marker at index 1 and leaves it selected.
TEST_F(GraphActions, CopyCutAndPasteOfMarkersOnTheGraph) {
  InitGraphFramework();
  Harness h;
  AddCurve(*h.graph, "a");
  h.graph->Refresh(0);
  h.Show();
  h.graph->CreateMarker(mtc_Line, TMarkerPosRec{200.0, 0.0})->SetActive(true);
  h.graph->CreateMarker(mtc_Line, TMarkerPosRec{300.0, 0.0});
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Cut), h.graph));
  ASSERT_EQ(h.graph->Markers.Count(), 1);
  EXPECT_EQ(h.graph->Markers[0]->First, 300.0);
  // The curves stay; the clipboard holds the marker, which a paste brings back.
  EXPECT_EQ(h.list->GetLineCount(false), 1);
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Paste), h.graph));
  ASSERT_EQ(h.graph->Markers.Count(), 2);
  EXPECT_EQ(h.graph->Markers[1]->First, 200.0);
  EXPECT_TRUE(h.graph->Markers[1]->Selected());
}

// A list constructed without a graph has nothing for the command to act on. The error has to
// travel out of RouteFocusExecute to the caller, and its code is checked as well as its type.
TEST_F(GraphActions, ListWithoutGraphFailsWithSystemError) {
  kelo::testing::TestApp();
  QWidget top;
  auto* list = new TQGListbox(&top);
  auto acts = CreateGraphActions(&top);
  top.show();
  QApplication::processEvents();
  try {
    RouteFocusExecute(acts[static_cast<size_t>(K::Range)], list);
    FAIL() << "no error";
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 272);
  }
}

TEST_F(GraphActions, RightClickMenusReachTheGraphCommands) {
  Harness h;
  AddCurve(*h.graph, "a");
  h.graph->Refresh(0);
  h.Show();
  // Separators are left out, so the expected lists hold only captions, with their ampersands.
  auto captions = [](QMenu* m) {
    std::vector<std::string> c;
    for (QAction* a : m->actions())
      if (!a->isSeparator()) c.push_back(a->text().toStdString());
    return c;
  };
  // The menu is found by object name among the graph's descendants, so renaming it breaks this
  // lookup.
  QMenu* gm = h.graph->findChild<QMenu*>("PopMenu_CurvesGraph");
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(h.graph->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(captions(gm), (std::vector<std::string>{"&Import data here...", "E&xport data...", "Export as pict&ure...",
                                                    "&Paste here", "&Range...", "&Layout...", "&Styles...",
                                                    "Edit &legends...", "&Colors...", "&Parameters...",
                                                    "&Process window...", "&Marker", "&Annotations",
                                                    "&Properties..."}));
  QMenu* markers = gm->findChild<QMenu*>("PopMenu_Marker");
  QMenu* annots = gm->findChild<QMenu*>("PopMenu_Annotations");
  ASSERT_TRUE(markers && annots);
  // Every direct item is checked, separators included.
  for (QAction* a : markers->actions()) EXPECT_EQ(a->property("keloTag").toInt(), GraphActionTagMarkers);
  for (QAction* a : annots->actions()) EXPECT_EQ(a->property("keloTag").toInt(), GraphActionTagAnnotations);
  const auto mc = captions(markers);
  for (const char* want : {"&Marker...", "&Copy", "&Cut", "&Delete", "&Select all", "&Show/hide"})
    EXPECT_NE(std::find(mc.begin(), mc.end(), want), mc.end()) << want;

  QMenu* lm = h.list->findChild<QMenu*>("PopMenu_LegendList");
  ASSERT_NE(lm, nullptr);
  const auto lc = captions(lm);
  for (const char* want : {"&Copy", "&Cut", "&Paste", "&Delete", "&Scaling...", "&Parameters...", "Edit &legends...",
                           "&Range...", "&Layout...", "&Properties...", "&Assign to other axis"})
    EXPECT_NE(std::find(lc.begin(), lc.end(), want), lc.end()) << want;

  // Opening the list's menu enables its items for the list; a click runs the command there.
  h.list->SetLineSelected(0, true);
  // popup() returns at once, unlike exec(), so the test can go on and trigger items while the menu
  // is open.
  lm->popup(h.list->mapToGlobal(QPoint(5, 5)));
  QApplication::processEvents();
  auto item = [](QMenu* m, const char* text) -> QAction* {
    for (QAction* a : m->actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  EXPECT_TRUE(item(lm, "&Copy")->isEnabled());
  EXPECT_TRUE(item(lm, "&Properties...")->isEnabled());
  // Qt ignores trigger() on a disabled action, so the cleared selection also shows that the item
  // was enabled.
  item(lm, "&Deselect")->trigger();
  EXPECT_EQ(h.graph->GetSelectedCount(), 0);
  lm->hide();

  // The graph's menu, open over the graph, rendered for a look.
  gm->popup(h.graph->mapToGlobal(QPoint(40, 40)));
  QApplication::processEvents();
  EXPECT_TRUE(item(gm, "&Range...")->isEnabled());
  EXPECT_FALSE(item(gm, "&Process window...")->isEnabled());
  // Writes a picture only when the environment variable names a directory. An open menu is a
  // window of its own and missing from the grab of the top window, so it is painted in at the
  // point where it was opened.
  if (const QByteArray dir = qgetenv("KELO_RENDER_DIR"); !dir.isEmpty()) {
    QImage img = h.top.grab().toImage();
    QPainter p(&img);
    p.drawPixmap(h.graph->mapTo(&h.top, QPoint(40, 40)), gm->grab());
    p.end();
    img.save(QDir(QString::fromLocal8Bit(dir)).filePath("graph_popup.png"));
  }
  gm->hide();
}

namespace {
// Records where paste and import were asked for.
class TRecordingGraph : public TQGraph_Curves {
 public:
  using TQGraph_Curves::TQGraph_Curves;
  // Does not call the base class, so nothing is pasted and only the arguments of the latest call
  // and the number of calls are kept.
  void PasteIntoGraph(bool AtPoint, const QPoint& ScreenPoint) override {
    PasteHere = AtPoint;
    PastePoint = ScreenPoint;
    ++Pastes;
  }
  bool PasteHere = false;
  QPoint PastePoint;
  int Pastes = 0;
};

// The text must match the whole caption, ampersand included; null when no item has it.
QAction* ItemOf(QMenu* M, const QString& Text) {
  for (QAction* a : M->actions())
    if (a->text() == Text) return a;
  return nullptr;
}
}  // namespace

// The same Paste command is reached in two ways. The menu item must pass the pop-up point, while
// the direct route must pass false and a default point.
TEST_F(GraphActions, PasteHereUsesThePopupPointAndTheMainPasteDoesNot) {
  QWidget top;
  auto* g = new TRecordingGraph(&top);
  g->resize(400, 300);
  auto acts = CreateGraphActions(&top);
  AttachGraphPopups(g, nullptr, acts);
  top.show();
  QApplication::processEvents();
  QMenu* m = g->findChild<QMenu*>("PopMenu_CurvesGraph");
  ASSERT_NE(m, nullptr);
  const QPoint at = g->mapToGlobal(QPoint(30, 20));
  m->popup(at);
  QApplication::processEvents();
  ItemOf(m, "&Paste here")->trigger();
  m->hide();
  EXPECT_EQ(g->Pastes, 1);
  EXPECT_TRUE(g->PasteHere);
  // Compared with the menu's own position rather than with the requested point, because Qt may
  // move a pop-up to keep it on the screen.
  EXPECT_EQ(g->PastePoint, m->pos());

  ASSERT_TRUE(RouteFocusExecute(acts[static_cast<size_t>(K::Paste)], g));
  EXPECT_EQ(g->Pastes, 2);
  EXPECT_FALSE(g->PasteHere);
  EXPECT_EQ(g->PastePoint, QPoint());
}

// Shows that the sender tag narrows a command to one sort of item: Delete tagged for annotations
// leaves the selected marker alone, and the same action tagged for markers removes it.
TEST_F(GraphActions, MarkerAndAnnotationSubmenusActOnTheirItemsOnly) {
  Harness h;
  AddCurve(*h.graph, "a");
  h.graph->Refresh(0);
  h.Show();
  TGraphMarkerLine* m = h.graph->CreateMarker(mtc_Line, {100.0, 0.0});
  ASSERT_NE(m, nullptr);
  m->SetActive(true);
  auto s = h.States(h.graph);
  EXPECT_TRUE(s[K::Copy]);
  EXPECT_TRUE(s[K::EditMarker]);
  EXPECT_TRUE(s[K::SelectAll]);
  QAction* del = h.A(K::Delete);
  {
    // Stands in for a click in the annotations submenu. The tag holds until the end of the block,
    // which is why each sender has a block of its own.
    const TActionSenderScope annots({GraphActionTagAnnotations, true, {}});
    ASSERT_TRUE(RouteFocusExecute(del, h.graph));
  }
  EXPECT_EQ(h.graph->Markers.Count(), 1);
  {
    const TActionSenderScope markers({GraphActionTagMarkers, true, {}});
    ASSERT_TRUE(RouteFocusExecute(h.A(K::Deselect), h.graph));
    EXPECT_EQ(h.graph->CountSelectedMarkers(), 0);
    // Selects the marker again after the Deselect, since Delete acts on selected markers.
    ASSERT_TRUE(RouteFocusExecute(h.A(K::SelectAll), h.graph));
    EXPECT_EQ(h.graph->CountSelectedMarkers(), 1);
    ASSERT_TRUE(RouteFocusExecute(del, h.graph));
  }
  EXPECT_EQ(h.graph->Markers.Count(), 0);
  EXPECT_FALSE(h.States(h.graph)[K::Copy]);
}

// Saves a graph and opens the file in a second harness, so the curve found there can only have
// come from the file.
TEST_F(GraphActions, GraphSaveAndOpenGoThroughGraphFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("g.grf").toStdString();
  // Returns the same path for saving and for opening, whatever it is asked, so that no file dialog
  // appears.
  SetGraphFileChooser([&](QWidget*, bool, const std::string&) { return file; });
  Harness h;
  AddCurve(*h.graph, "saved");
  h.graph->Refresh(0);
  h.Show();
  EXPECT_TRUE(h.States(h.graph)[K::SaveFile]);
  ASSERT_TRUE(RouteFocusExecute(h.A(K::SaveFile), h.graph));
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file)));

  Harness other;
  other.Show();
  // Cleared first so that the flag seen below is known to come from opening the file.
  other.graph->ClearModified();
  ASSERT_TRUE(RouteFocusExecute(other.A(K::OpenFile), other.graph));
  EXPECT_EQ(other.list->GetLineCount(false), 1);
  EXPECT_TRUE(other.graph->IsModified());
  // The chooser holds a reference to the local path, so it must be removed before this function
  // returns.
  SetGraphFileChooser({});
}

namespace {
// Answers the delete question and records it.
struct TAnswering {
  // Copies the current prompts before replacing one; the destructor puts them back even when an
  // ASSERT leaves the test early. The installed function captures this, so the object has to stay
  // where it is while the prompt is in use.
  TAnswering() : saved(MarkerPrompts()) {
    MarkerPrompts().ConfirmDelete = [this](const std::string& Text) {
      Asked.push_back(Text);
      return Answer;
    };
  }
  ~TAnswering() { MarkerPrompts() = saved; }
  TMarkerPrompts saved;
  bool Answer = false;
  std::vector<std::string> Asked;
};
}  // namespace

// Deletes twice under the same tag, first answering no and then yes. The refusal must keep the
// annotation, and the selected marker must survive both rounds.
TEST_F(GraphActions, DeletingAnnotationsFromTheirSubmenuAsksFirst) {
  Harness h;
  h.Show();
  h.graph->Annotations.Add(std::make_unique<TGraphAnnot>(h.graph));
  h.graph->Annotations[0]->SetActive(true);
  TGraphMarkerLine* m = h.graph->CreateMarker(mtc_Line, {100.0, 0.0});
  m->SetActive(true);
  TAnswering ui;
  // Stays in force to the end of the test, so it covers both deletes.
  const TActionSenderScope annots({GraphActionTagAnnotations, true, {}});
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Delete), h.graph));
  ASSERT_EQ(ui.Asked, (std::vector<std::string>{"Delete all selected annotations ?"}));
  EXPECT_EQ(h.graph->Annotations.Count(), 1);
  ui.Answer = true;
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Delete), h.graph));
  EXPECT_EQ(h.graph->Annotations.Count(), 0);
  EXPECT_EQ(h.graph->Markers.Count(), 1);  // markers are left alone
}

// Style is off until a style manager exists. The test then creates one, runs the command and
// checks that the chosen layout reached the graph.
TEST_F(GraphActions, StylesCommandAssignsAStyleWhenThereIsAStyleManager) {
  Harness h;
  h.Show();
  EXPECT_FALSE(h.States(h.graph)[K::Style]);
  TStyleManager& m = CreateStyleManager();
  m.SetDefaults();
  EXPECT_TRUE(h.States(h.graph)[K::Style]);
  int opened = 0;
  // Takes the place of showing the dialog: it assigns the selected style and reports acceptance.
  // The cast to a reference throws if the command opens any other kind of dialog.
  SetModalRunner([&](QDialog& D) {
    ++opened;
    auto& d = dynamic_cast<TFormStyleAssign_Layout&>(D);
    d.AssignSelected();
    return int(QDialog::Accepted);
  });
  h.graph->ClearModified();
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Style), h.graph));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(h.graph->Layout().Name, "Normal");
  EXPECT_TRUE(h.graph->IsModified());
  SetModalRunner(nullptr);
  // The manager is shared by the process, and the tests that expect Style to be off need it gone.
  FreeStyleManager();
}

TEST_F(GraphActions, StylesCommandOnADocumentOpensItsAssignDialogOnlyWhenThere) {
  Harness h;
  auto* document = new TQRichViewEdit(&h.top);
  h.top.layout()->addWidget(document);
  h.Show();
  // With the manager in place, the unset hook is the only thing left that keeps the command off
  // for the document.
  CreateStyleManager().SetDefaults();
  TEditorStyleHooks& hooks = EditorStyleHooks();
  const auto saved = hooks.ShowAssignEditorStyles;
  hooks.ShowAssignEditorStyles = nullptr;
  // Without the document's assign dialog the command stays greyed rather than doing nothing.
  EXPECT_FALSE(h.States(document)[K::Style]);
  EXPECT_FALSE(h.States(h.rich)[K::Style]);  // a plain rich edit has no style at all
  int opened = 0;
  hooks.ShowAssignEditorStyles = [&](TQRichViewEdit* E) -> int8_t {
    EXPECT_EQ(E, document);
    ++opened;
    return 0;
  };
  EXPECT_TRUE(h.States(document)[K::Style]);
  ASSERT_TRUE(RouteFocusExecute(h.A(K::Style), document));
  EXPECT_EQ(opened, 1);
  // The hook captures locals of this test by reference, so the saved one has to be back before
  // they go out of scope.
  hooks.ShowAssignEditorStyles = saved;
  FreeStyleManager();
}
