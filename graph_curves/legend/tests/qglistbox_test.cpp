/*
 * Drives the legend list together with a live curves graph and checks that the two agree on lines,
 * order, selection and focus. Curves go into the graph through a helper, and the list picks them
 * up on the next refresh or refill, so the tests refresh before they look at lines. Tests of
 * mouse, keys, hints and drawing put both widgets in a shown window, because line positions and
 * cut texts depend on a real layout. Dialogs and prompts are program-wide hooks: a test that
 * replaces them saves the old set first and puts it back at its end.
 */
#include "graph_curves/legend/qglistbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QTest>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/ui/canvas.h"
#include "graph/axes/qaxis.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Fills a curve with 21 points spaced evenly on a log scale, seven to a decade: i = 0 gives 20, i
// = 7 gives 200 and i = 20 about 14400. Side 0 means the left axis, other values the right. The
// list isn't refreshed here; that is left to the caller.
TCurveDataGraph* AddCurve(TQGraph_Curves& G, int32_t Side, const std::string& Name) {
  TCurveDataGraph* c = Side == 0 ? G.NewCurveZL(21, true, Name, false) : G.NewCurveZR(21, true, Name, false);
  for (int32_t i = 0; i <= 20; ++i) {
    const double f = 20.0 * std::pow(10.0, i / 7.0);
    c->AddPoint(f, (1.0 + G.GetCurvesZL().GetCount()) / (1.0 + f / 1000.0), 0.0);
  }
  // Comes after the loop because the range has to cover the points just added.
  c->UpdateXRange();
  return c;
}

// Reads hidden lines too, and gives a detached line as "-", so that the result has one entry per
// line and positions can be compared.
std::vector<std::string> LineNames(const TQGListbox& List) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < List.GetLineCount(false); ++i) {
    const TCurveDataGraph* c = List.GetCurve(i);
    names.push_back(c ? c->GetLegend() : "-");
  }
  return names;
}

// A graph with its list side by side in a shown window.
struct Window {
  // Parent of the graph and the list, which are made with plain new and freed by Qt along with
  // this widget.
  QWidget top;
  TQGraph_Curves* graph;
  TQGListbox* list;
  Window() {
    graph = new TQGraph_Curves(&top);
    list = new TQGListbox(graph, &top);
    auto* layout = new QHBoxLayout(&top);
    // Stretch 3 to 1 leaves the list about a quarter of the 640 pixels, roughly 160 before
    // margins, narrow enough for a long legend to be cut.
    layout->addWidget(graph, 3);
    layout->addWidget(list, 1);
    top.resize(640, 300);
  }
  void Show() {
    top.show();
    top.activateWindow();
    // Lets the show, layout and activation events run, so that line rectangles and the viewport
    // size are real when a test computes click positions.
    QApplication::processEvents();
  }
};

class LegendList : public ::testing::Test {
 protected:
  // Qt needs its application object before a widget is constructed, so this has to run ahead of
  // the graphs the tests create.
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

}  // namespace

TEST_F(LegendList, LinesFollowTheGraphsCurves) {
  TQGraph_Curves graph;
  TQGListbox list(&graph);
  EXPECT_EQ(graph.LegendListbox(), &list);
  EXPECT_EQ(graph.GetLegend(), &list);
  TCurveDataGraph* r = AddCurve(graph, 1, "right");
  AddCurve(graph, 0, "left 1");
  TCurveDataGraph* l2 = AddCurve(graph, 0, "left 2");
  graph.Refresh(0);
  // The right-axis curve leads because it was added first: lines follow the legend order number,
  // not the axis.
  EXPECT_EQ(LineNames(list), (std::vector<std::string>{"right", "left 1", "left 2"}));
  graph.DeleteCurve(l2, false);
  EXPECT_EQ(LineNames(list), (std::vector<std::string>{"right", "left 1"}));
  // A curve freed behind the list's back leaves its line empty until the next refill.
  list.DetachCurve(r);
  EXPECT_EQ(list.GetCurve(0), nullptr);
  EXPECT_EQ(list.GetCurve(-1), nullptr);
  EXPECT_EQ(list.GetCurve(2), nullptr);
  // The graph still holds the detached curve, so rebuilding the lines brings it back.
  graph.Refresh(0);
  EXPECT_EQ(LineNames(list), (std::vector<std::string>{"right", "left 1"}));
  r->SetHidden(true);
  // There is no refresh after hiding: the visible count has to follow the curve's flag as it
  // stands, leaving one of two lines.
  EXPECT_EQ(list.GetLineCount(true), 1);
  std::vector<TCurveDataGraph*> visible;
  list.GetVisibleCurves(visible);
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0]->GetLegend(), "left 1");
}

TEST_F(LegendList, BindingTakesOnlyANewCurvesGraph) {
  TQGraph_Curves a, b;
  TQGraph_Base plain;
  TQGListbox list(&a);
  // Both calls must leave the binding to the first graph untouched: null is not a graph, and the
  // plain base graph is not a curves graph.
  list.SetGraph(nullptr);
  list.SetGraph(&plain);
  EXPECT_EQ(list.Graph(), &a);
  list.SetGraph(&b);
  EXPECT_EQ(list.Graph(), &b);
  EXPECT_EQ(b.LegendListbox(), &list);
  // Rebinding has to clear the old graph's link as well, or that graph would go on driving a list
  // that shows another one.
  EXPECT_EQ(a.LegendListbox(), nullptr);
  {
    // Destroyed at the end of this block while still bound; the list must then drop its graph and
    // its lines instead of keeping dangling curve pointers.
    TQGraph_Curves gone;
    list.SetGraph(&gone);
    AddCurve(gone, 0, "x");
    gone.Refresh(0);
    EXPECT_EQ(list.GetLineCount(false), 1);
  }
  EXPECT_EQ(list.Graph(), nullptr);
  EXPECT_EQ(list.GetLineCount(false), 0);
}

TEST_F(LegendList, SortingPlacesFreshDuplicatesAfterTheirSource) {
  struct Case {
    std::vector<int32_t> orders;  // curve i is named "c<i>"
    std::vector<std::string> lines;
  };
  // In the first case c5 carries -2 and lands right after c1, whose number is 2, and c6 with -4
  // lands after c3. With 2, -2, -2 both copies belong to c0, and the later one, c2, ends up
  // nearest to it.
  const Case cases[] = {
      {{1, 2, 3, 4, 5, -2, -4}, {"c0", "c1", "c5", "c2", "c3", "c6", "c4"}},
      {{3, 1, 2}, {"c1", "c2", "c0"}},
      {{1, -7, 2}, {"c1", "c0", "c2"}},  // a duplicate without its source stays in front
      {{2, -2, -2}, {"c0", "c2", "c1"}},
      {{}, {}},
  };
  for (const Case& k : cases) {
    TQGraph_Curves graph;
    TQGListbox list(&graph);
    for (size_t i = 0; i < k.orders.size(); ++i)
      AddCurve(graph, 0, "c" + std::to_string(i))->LegendOrder = k.orders[i];
    // No sort is called explicitly: refilling alone has to order and renumber the lines.
    list.Refill();
    EXPECT_EQ(LineNames(list), k.lines) << k.orders.size();
    // The negative marks last for one sort only. Afterwards the numbers run from 1 without gaps,
    // so a duplicate counts as an ordinary line next time.
    for (int32_t i = 0; i < list.GetLineCount(false); ++i) EXPECT_EQ(list.GetCurve(i)->LegendOrder, i + 1);
  }
}

TEST_F(LegendList, SelectionRoundTripsThroughTheGraph) {
  TQGraph_Curves graph;
  TQGListbox list(&graph);
  EXPECT_EQ(list.GetSelectedCurve(), nullptr);
  EXPECT_EQ(list.ItemIndex(), -1) << "an empty list focuses nothing";
  QWidget form;
  form.resize(50, 40);
  list.PlaceFormAtSelection(&form);  // beside the list; no line to point at
  std::vector<TCurveDataGraph*> c;
  for (int i = 0; i < 4; ++i) c.push_back(AddCurve(graph, i == 3 ? 1 : 0, "c" + std::to_string(i)));
  graph.Refresh(0);
  EXPECT_EQ(list.GetSelectedCurve(), c[0]) << "line 0 is focused first";
  list.SetLineSelected(1, true);
  list.SetLineSelected(3, true);
  list.SetItemIndex(3);
  EXPECT_EQ(graph.SelectedCurves(), (std::vector<TCurveDataGraph*>{c[1], c[3]}));
  EXPECT_EQ(graph.GetSelectedCount(), 2);
  EXPECT_TRUE(graph.IsCurveSelected(c[3]));
  EXPECT_FALSE(graph.IsCurveSelected(c[0]));

  // A refill (any change of the graph) keeps selection and focus.
  AddCurve(graph, 0, "new");
  graph.Refresh(0);
  EXPECT_EQ(graph.SelectedCurves(), (std::vector<TCurveDataGraph*>{c[1], c[3]}));
  EXPECT_EQ(graph.GetFocusedCurve(), c[3]);

  // Showing and hiding through the graph acts on the selection.
  graph.ToggleSelectedCurvesVisible();
  EXPECT_TRUE(c[1]->IsHidden());
  EXPECT_TRUE(c[3]->IsHidden());
  EXPECT_FALSE(c[0]->IsHidden());
  // Five curves less the two just hidden.
  EXPECT_EQ(list.GetLineCount(true), 3);
  graph.ToggleSelectedCurvesVisible();
  EXPECT_FALSE(c[1]->IsHidden());

  std::vector<TCurveDataGraph*> some;
  list.GetSelectedOrAllCurves(some);
  EXPECT_EQ(some.size(), 2u);
  graph.DeselectCurves();
  EXPECT_EQ(graph.GetSelectedCount(), 0);
  // With nothing selected, the same call falls back to the whole list, here five curves instead of
  // two.
  std::vector<TCurveDataGraph*> all;
  list.GetSelectedOrAllCurves(all);
  EXPECT_EQ(all.size(), 5u);
  graph.SelectAllCurves();
  EXPECT_EQ(graph.GetSelectedCount(), 5);
}

TEST_F(LegendList, MouseOnTheLines) {
  Window w;
  TQGraph_Curves& graph = *w.graph;
  TQGListbox& list = *w.list;
  TCurveDataGraph* a = AddCurve(graph, 0, "a");
  TCurveDataGraph* b = AddCurve(graph, 0, "b");
  graph.Refresh(0);
  w.Show();
  int32_t colourAsked = -1;
  // The hooks are shared by the whole program, and the lambda below refers to a local variable, so
  // the saved set must be back in place before this function returns.
  const TCurvesGraphDialogs saved = CurvesGraphDialogs();
  // Replaces the colour dialog: it notes the number it was offered, answers 5 and reports
  // acceptance. The 5 must then arrive in the curve's pen.
  CurvesGraphDialogs().CurveColours = [&](TQGraph_Curves&, int32_t& Number, bool&) {
    colourAsked = Number;
    Number = 5;
    return true;
  };
  QWidget* vp = list.viewport();
  // Asks for the line's rectangle on each call, because lines move when a duplicate is inserted.
  const auto lineCentre = [&](int32_t Line, int32_t X) { return QPoint(X, list.LineRect(Line).center().y()); };

  // Double click on the sample part: the colours of the focused curve (posted).
  b->SetNumber(2);
  QTest::mouseDClick(vp, Qt::LeftButton, {}, lineCentre(1, 3));
  // The click only posts its command to the graph, so nothing has happened until the events are
  // processed.
  QApplication::processEvents();
  EXPECT_EQ(colourAsked, 2);
  EXPECT_EQ(b->Pen.Number, 5);

  // On the text part: the selected curves are duplicated, right after their source.
  QTest::mouseDClick(vp, Qt::LeftButton, {}, lineCentre(0, vp->width() - 4));
  QApplication::processEvents();
  ASSERT_EQ(list.GetLineCount(false), 3);
  EXPECT_EQ(LineNames(list), (std::vector<std::string>{"a", "a", "b"}));
  EXPECT_NE(list.GetCurve(1), a);

  // On a hidden curve: shown again wherever the click is.
  a->SetHidden(true);
  graph.Refresh(0);
  QTest::mouseClick(vp, Qt::LeftButton, {}, lineCentre(0, 40));
  QTest::mouseDClick(vp, Qt::LeftButton, {}, lineCentre(0, vp->width() - 4));
  QApplication::processEvents();
  EXPECT_FALSE(a->IsHidden());

  // A release below the last line deselects all curves.
  list.SelectAllLines();
  // Three lines of 20 pixels fill about 60 pixels, so a point just above the viewport's bottom
  // edge is clear of them.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(20, vp->height() - 2));
  QApplication::processEvents();
  EXPECT_EQ(graph.GetSelectedCount(), 0);

  // With a pop-up menu, a right click on an unselected line selects just that line;
  // on a selected line the selection stays.
  QMenu menu;
  // The list doesn't own the menu, which is destroyed before the window and its list.
  list.SetPopupMenu(&menu);
  list.SetLineSelected(0, true);
  list.SetLineSelected(1, true);
  QTest::mousePress(vp, Qt::RightButton, {}, lineCentre(2, 40));
  QTest::mouseRelease(vp, Qt::RightButton, {}, lineCentre(2, 40));
  // An open pop-up takes the mouse, which would keep the next press from reaching the list.
  menu.hide();
  EXPECT_EQ(graph.SelectedCurves(), (std::vector<TCurveDataGraph*>{b}));
  list.SetLineSelected(0, true);
  QTest::mousePress(vp, Qt::RightButton, {}, lineCentre(2, 40));
  QTest::mouseRelease(vp, Qt::RightButton, {}, lineCentre(2, 40));
  menu.hide();
  EXPECT_EQ(graph.GetSelectedCount(), 2);
  CurvesGraphDialogs() = saved;
}

TEST_F(LegendList, KeysActOnTheGraph) {
  Window w;
  TQGraph_Curves& graph = *w.graph;
  TQGListbox& list = *w.list;
  AddCurve(graph, 0, "a");
  AddCurve(graph, 0, "b");
  graph.Refresh(0);
  w.Show();
  int32_t legendsPage = -1;
  const TCurvesGraphDialogs savedDialogs = CurvesGraphDialogs();
  CurvesGraphDialogs().Legends = [&](TQGraph_Curves&, int32_t Page) {
    legendsPage = Page;
    return false;
  };
  const TCurvesGraphPrompts savedPrompts = CurvesGraphPrompts();
  // Answers yes at once, since a real prompt would wait for input and stall the test.
  CurvesGraphPrompts().ConfirmDelete = [](const std::string&) { return true; };

  list.SetLineSelected(0, true);
  list.SetItemIndex(0);
  QTest::keyClick(&list, Qt::Key_Return);
  EXPECT_EQ(legendsPage, 7);
  QTest::keyClick(&list, Qt::Key_Escape);
  EXPECT_EQ(graph.GetSelectedCount(), 0);
  list.SetLineSelected(1, true);
  list.SetItemIndex(1);
  QTest::keyClick(&list, Qt::Key_Delete);
  // The outcome of a key is checked directly after it, with no event processing in between.
  EXPECT_EQ(LineNames(list), (std::vector<std::string>{"a"}));

  CurvesGraphDialogs() = savedDialogs;
  CurvesGraphPrompts() = savedPrompts;
}

TEST_F(LegendList, HintOnlyForCutLegendsOrOnRequest) {
  Window w;
  TQGraph_Curves& graph = *w.graph;
  TQGListbox& list = *w.list;
  AddCurve(graph, 0, "short");
  AddCurve(graph, 0, std::string(80, 'W'));
  graph.Refresh(0);
  w.Show();
  list.setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(list.hasFocus());
  // Must come before the hint checks: whether a text is cut is judged from the edge recorded while
  // drawing.
  list.grab();  // draws the lines: each records its text's right edge
  list.UpdateCurveHint(10, list.LineRect(0).center().y());
  EXPECT_FALSE(list.IsHintShowing());
  list.UpdateCurveHint(10, list.LineRect(1).center().y());
  EXPECT_TRUE(list.IsHintShowing());
  EXPECT_EQ(list.HintText(), std::string(80, 'W'));
  // Clearing the selection also takes down a hint that is showing.
  list.UnselectAllLines();
  EXPECT_FALSE(list.IsHintShowing());
  list.HintsEnabled = false;
  // The same position brought up the hint a moment ago, so only the switch can be holding it back
  // now.
  list.UpdateCurveHint(10, list.LineRect(1).center().y());
  EXPECT_FALSE(list.IsHintShowing());
}

TEST_F(LegendList, LinesDrawTheCurvesSampleAndText) {
  Window w;
  TQGraph_Curves& graph = *w.graph;
  TQGListbox& list = *w.list;
  TCurveDataGraph* a = AddCurve(graph, 0, "Woofer 0 deg");
  AddCurve(graph, 1, "Impedance");
  TCurveDataGraph* hidden = AddCurve(graph, 0, "Hidden one");
  hidden->SetHidden(true);
  graph.Refresh(0);
  w.Show();
  list.SetLineSelected(1, true);
  const QImage whole = w.top.grab().toImage();
  // Kept for looking at by eye; no check reads it.
  whole.save(QDir::temp().filePath("kelo_legend_list.png"));
  // Grabs the viewport rather than the window, so that image positions match the line rectangles.
  // The image is in device pixels, hence the factor below: at a ratio of 2, x = 29 reads pixel 58.
  const QImage img = list.viewport()->grab().toImage();
  // The sample of line 0 is a bar in the curve's colour left of the text.
  const QRect line0 = list.LineRect(0);
  const QColor expected = ToQColor(graph.GetCurveColor(a->Pen.Number).Colour);
  int32_t samplePixels = 0;
  for (int32_t x = 0; x < 30; ++x)
    samplePixels += img.pixelColor(x * img.devicePixelRatio(), line0.center().y() * img.devicePixelRatio()) == expected;
  // One row through the line's middle is sampled at 30 positions, and more than ten must match the
  // pen colour exactly.
  EXPECT_GT(samplePixels, 10);
  EXPECT_GT(a->LegendWidth, 30) << "the text's right edge is recorded";
  // The hidden curve's line has no sample: its text starts further left.
  const QRect line2 = list.LineRect(2);
  int32_t colouredInHidden = 0;
  for (int32_t x = 0; x < 30; ++x)
    colouredInHidden +=
        img.pixelColor(x * img.devicePixelRatio(), line2.center().y() * img.devicePixelRatio()) ==
        ToQColor(graph.GetCurveColor(hidden->Pen.Number).Colour);
  EXPECT_EQ(colouredInHidden, 0);
}
