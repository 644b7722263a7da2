/*
 * Drives the curve graph control as a program would and checks numbering, legend order, deletion,
 * axis ranges, streaming, cropping, marker values and drawing against worked numbers. A test makes
 * a graph, adds synthetic curves to the left or right value axis, and where layout matters calls
 * Refresh to range the axes and then RebuildBuffer before it reads grid lines, labels or pixels.
 * FakeLegend supplies the selection and holds plain pointers to the graph's curves, so it has to
 * be told before a curve is freed. Prompts swaps the shared dialog callbacks for recorders. With
 * KELO_RENDER_DIR set, the drawing tests also save pictures there, which no check reads.
 */
#include "graph_curves/control/qgraph_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <set>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "graph/marker/proc_win.h"
#include "graph_curves/mapping/point_mapping.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// A legend list in curve order (by legend order number) with a selection.
class FakeLegend : public ICurveLegendList {
 public:
  explicit FakeLegend(TQGraph_Curves& G) : g(G) {}
  TQGraph_Curves& g;
  // Not owned: the graph owns the curves. The order of this vector is the legend order the graph
  // sees.
  std::vector<TCurveDataGraph*> lines;
  std::set<const TCurveDataGraph*> selected;
  TCurveDataGraph* focused = nullptr;
  int32_t refills = 0;

  int32_t GetLineCount(bool) const override { return static_cast<int32_t>(lines.size()); }
  // Walks the lines and not the set, so the selection comes out in legend order instead of by
  // address. A selected curve that has no line is left out.
  std::vector<TCurveDataGraph*> SelectedCurves() const override {
    std::vector<TCurveDataGraph*> out;
    for (TCurveDataGraph* c : lines)
      if (selected.count(c)) out.push_back(c);
    return out;
  }
  int32_t SelectedCount() const override { return static_cast<int32_t>(selected.size()); }
  TCurveDataGraph* FocusedCurve() const override { return focused; }
  void SetFocusedCurve(TCurveDataGraph* C) override { focused = C; }
  bool IsCurveSelected(const TCurveDataGraph* C) const override { return selected.count(C) > 0; }
  void SelectAllLines() override { selected.insert(lines.begin(), lines.end()); }
  void UnselectAllLines() override { selected.clear(); }
  // Removes the curve from the lines, the selection and the focus. It compares addresses and never
  // reads the curve, so no pointer to it stays behind once the graph frees it.
  void DetachCurve(TCurveDataGraph* C) override {
    lines.erase(std::remove(lines.begin(), lines.end(), C), lines.end());
    selected.erase(C);
    if (focused == C) focused = nullptr;
  }
  // Rebuilds the lines from the graph's current curves but leaves selection and focus as they are;
  // curves that go away are taken out of those by DetachCurve.
  void Refill() override {
    ++refills;
    lines.clear();
    std::vector<TCurveDataBase*> all;
    g.GetCurveList(all);
    for (TCurveDataBase* c : all) lines.push_back(static_cast<TCurveDataGraph*>(c));
    std::stable_sort(lines.begin(), lines.end(), [](const TCurveDataGraph* a, const TCurveDataGraph* b) {
      // The key is twice the absolute order, plus one for a negative order. Orders 2, -2 and 3
      // give 4, 5 and 6, so a curve with order -2 lands directly after the one with order 2. The
      // stable sort keeps equal keys in the graph's own order.
      return std::abs(a->LegendOrder) * 2 + (a->LegendOrder < 0) < std::abs(b->LegendOrder) * 2 + (b->LegendOrder < 0);
    });
  }
  void Invalidate() override {}
  // Sorts by the present orders first and then numbers from 1, which turns the negative orders of
  // fresh copies into ordinary positive ones.
  void SortAndRenumber() override {
    Refill();
    int32_t n = 1;
    for (TCurveDataGraph* c : lines) c->LegendOrder = n++;
  }
  // Replaces the selection and focuses the first curve given. The list must not be empty, since
  // its first element is read unconditionally.
  void Select(std::initializer_list<TCurveDataGraph*> Curves) {
    selected.clear();
    for (TCurveDataGraph* c : Curves) selected.insert(c);
    focused = *Curves.begin();
  }
};

// Frequency response 20 Hz .. 20 kHz, complex values of magnitude Mag(f).
TCurveDataGraph* AddResponse(TQGraph_Curves& G, int32_t Side, double (*Mag)(double), const std::string& Name) {
  TCurveDataGraph* c = Side == 0 ? G.NewCurveZL(61, true, Name, false) : G.NewCurveZR(61, true, Name, false);
  for (int32_t i = 0; i <= 60; ++i) {
    // Twenty samples a decade: i = 0 gives 20 Hz, i = 20 gives 200 Hz and i = 60 gives 20 kHz. Mag
    // is a plain function pointer, so the lambdas passed in cannot capture anything.
    const double f = 20.0 * std::pow(10.0, i / 20.0);
    c->AddPoint(f, Mag(f), 0.0);
  }
  c->UpdateXRange();
  return c;
}

// Records the questions and messages of the graph in place of showing dialogs. The callbacks are
// shared by the whole process and capture this object, so it must stay in place while they are
// installed, and the destructor has to put the former ones back.
struct Prompts {
  std::vector<std::string> asked, told;
  bool answer = true;
  // Initialised before the constructor body runs, so it holds the callbacks as they were before
  // the replacement.
  TCurvesGraphPrompts saved = CurvesGraphPrompts();
  Prompts() {
    CurvesGraphPrompts().ConfirmDelete = [this](const std::string& T) {
      asked.push_back(T);
      return answer;
    };
    CurvesGraphPrompts().Inform = [this](const std::string& T) { told.push_back(T); };
  }
  ~Prompts() { CurvesGraphPrompts() = saved; }
};

// The Qt application has to exist before a test creates its first widget, and the x axis factory
// is installed before the first graph is made.
class CurvesGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

}  // namespace

// The next number is the smallest one from 0 upwards that no curve holds, not the highest plus
// one: 0, 1, 3 gives 2 and a lone 5 gives 0. Duplicates count once, and the order of the curves
// does not matter.
TEST_F(CurvesGraph, ColourNumbersFillTheFirstGap) {
  struct Case {
    std::vector<int32_t> numbers;
    int32_t next;
  };
  const Case cases[] = {{{}, 0}, {{0}, 1}, {{0, 1, 3}, 2}, {{1, 2}, 0}, {{3, 0, 1, 2}, 4}, {{0, 0, 1}, 2}, {{5}, 0}};
  for (const Case& k : cases) {
    TQGraph_Curves g;
    // SetNumber overrides the number the curve got on creation, so the graph holds exactly the
    // numbers of the row.
    for (int32_t n : k.numbers) g.NewCurveZL(2, false, "c", false)->SetNumber(n);
    EXPECT_EQ(g.NextColorNumber(), k.next) << k.numbers.size();
  }
}

// Curves made inside a batch (an import of many curves) get the colour, identifier and legend
// order numbers that one-by-one creation gives, whatever numbers the graph's curves hold.
TEST_F(CurvesGraph, NewCurvesOfABatchAreNumberedAsOneByOne) {
  // The starting numbers cover an empty graph, gaps, duplicates, negative numbers and unsorted
  // order, the cases where a batch that counts ahead could drift from a fresh search for every
  // curve.
  const std::vector<std::vector<int32_t>> starts = {{}, {0}, {5}, {1, 2}, {0, 1, 3, 7, 8}, {0, 0, 1}, {-3},
                                                    {-3, -3}, {-2, 0, 4}, {2, 2, 0}};
  for (const std::vector<int32_t>& start : starts) {
    // Indexed by the batch flag: the first list holds the one-by-one results, the second those of
    // the batch.
    std::vector<std::tuple<int32_t, std::string, int32_t>> made[2];
    for (const bool batch : {false, true}) {
      TQGraph_Curves g;
      for (size_t k = 0; k < start.size(); ++k) {
        TCurveDataGraph* c = g.NewCurveZL(2, false, "c", false);
        c->SetNumber(start[k]);
        c->Identifier = "C" + std::to_string(3 * k + 1);
        // Legend orders run 5, 3, 1, -1, -3, so the existing curves have falling and, from the
        // fourth on, negative orders. Their identifiers leave gaps as well: C1, C4, C7.
        c->LegendOrder = static_cast<int32_t>(5 - 2 * k);
      }
      // The optional lets one loop body serve both passes while the batch stays open across all
      // twelve creations. Being declared after the graph, it is destroyed first, so the batch ends
      // while its graph still exists.
      std::optional<TQGraph_Curves::TNewCurvesBatch> scope;
      if (batch) scope.emplace(g);
      // Curves 0, 3, 6 and 9 go to the right axis and the others to the left, so the numbering has
      // to run on across both lists.
      for (int i = 0; i < 12; ++i) {
        TCurveDataGraph* c = i % 3 ? g.NewCurveZL(2, false, "", false) : g.NewCurveZR(2, false, "", false);
        // Read at once, while the batch is still open: the numbers must be right when the curve is
        // made, not just after the batch closes.
        made[batch].emplace_back(c->Pen.Number, c->Identifier, c->LegendOrder);
      }
    }
    EXPECT_EQ(made[1], made[0]) << start.size();
  }
}

TEST_F(CurvesGraph, NewCurvesGetIdentifiersOrderAndSide) {
  TQGraph_Curves g;
  TCurveDataGraph* a = g.NewCurveZL(2, false, "a", false);
  TCurveDataGraph* b = g.NewCurveZR(2, false, "b", false);
  EXPECT_EQ(a->Identifier, "C1");
  EXPECT_EQ(b->Identifier, "C2");
  EXPECT_EQ(a->AxisSide, 0);
  EXPECT_EQ(b->AxisSide, 1);
  EXPECT_EQ(a->LegendOrder, 1);
  EXPECT_EQ(b->LegendOrder, 2);
  // Colour numbers are shared between the sides: the right curve gets 1 because the left one holds
  // 0.
  EXPECT_EQ(b->Pen.Number, 1);
  a->Identifier = "C17";
  // A new identifier follows the highest number in use, not the count of curves: after C17 comes
  // C18 although this is just the third curve.
  EXPECT_EQ(g.NewCurveZL(2, false, "c", false)->Identifier, "C18");
  EXPECT_TRUE(g.IsModified());
}

TEST_F(CurvesGraph, LegendOrderAtTopRenumbers) {
  TQGraph_Curves g;
  std::vector<TCurveDataGraph*> c;
  for (int i = 0; i < 3; ++i) c.push_back(g.NewCurveZL(2, false, "c", false));
  // Asked before the order at the top, because that second call changes the orders of the curves.
  EXPECT_EQ(g.NextLegendOrder(false), 4);
  // Orders 1, 2, 3 leave no positive number in front, so asking for the top moves every curve up
  // by one, to 2, 3, 4, and hands out the freed 1.
  EXPECT_EQ(g.NextLegendOrder(true), 1);
  EXPECT_EQ(c[0]->LegendOrder, 2);
  EXPECT_EQ(c[2]->LegendOrder, 4);
  c[0]->LegendOrder = 5;  // smallest now 3
  // With orders 5, 3 and 4 there is already room in front, so the answer is simply 3 - 1 = 2.
  EXPECT_EQ(g.NextLegendOrder(true), 2);
}

TEST_F(CurvesGraph, DuplicateGoesRightAfterItsSource) {
  TQGraph_Curves g;
  FakeLegend legend(g);
  g.SetLegendListbox(&legend);
  std::vector<TCurveDataGraph*> c;
  for (int i = 0; i < 3; ++i) c.push_back(AddResponse(g, 0, [](double) { return 1.0; }, "c"));
  // Fills the list's lines. SelectedCurves walks those lines, so without this step the selection
  // made below would come out empty.
  g.UpdateLegendListbox();
  legend.Select({c[1]});
  g.DuplicateSelectedCurves();
  ASSERT_EQ(g.GetCurvesZL().GetCount(), 4);
  TCurveDataGraph* copy = g.GetCurvesZL().Last();
  EXPECT_TRUE(copy->IsCopy);
  // The copy takes its source's order 2 with the sign turned, which sorts between 2 and 3 without
  // renumbering the other curves.
  EXPECT_EQ(copy->LegendOrder, -2);
  EXPECT_EQ(copy->Identifier, "C4");
  EXPECT_EQ(copy->Pen.Number, 3);
  EXPECT_EQ(copy->Count, c[1]->Count);
  EXPECT_EQ(legend.focused, c[1]);
  legend.SortAndRenumber();
  ASSERT_EQ(legend.lines.size(), 4u);
  // Sorting puts the copy in third place, and the renumbering then gives it order 3 and moves the
  // former third curve to 4.
  EXPECT_EQ(legend.lines[2], copy);
  EXPECT_EQ(copy->LegendOrder, 3);
  EXPECT_EQ(c[2]->LegendOrder, 4);
}

TEST_F(CurvesGraph, ProcessedOriginalsAreNotDeleted) {
  Prompts prompts;
  TQGraph_Curves g;
  FakeLegend legend(g);
  g.SetLegendListbox(&legend);
  TCurveDataGraph* a = AddResponse(g, 0, [](double) { return 1.0; }, "a");
  TCurveDataGraph* b = AddResponse(g, 0, [](double) { return 1.0; }, "b");
  // Two different reasons why a curve may not be deleted: one by its status, the other because
  // processing is under way on it.
  a->Status = cst_System;
  b->BeginProcess();
  g.UpdateLegendListbox();

  // A single protected curve is refused with a message, and no question is asked.
  legend.Select({a});
  g.DeleteSelectedCurves();
  EXPECT_EQ(prompts.told, std::vector<std::string>{"Processed and original curves cannot be deleted"});
  EXPECT_TRUE(prompts.asked.empty());

  legend.Select({a, b});
  // With several curves the question comes first, even though neither can go. The answer is yes,
  // yet both stay and no further message appears.
  g.DeleteSelectedCurves();
  EXPECT_EQ(prompts.asked, std::vector<std::string>{"(Multiple curves...)"});
  EXPECT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(g.GetCurvesZL().GetCount(), 2);

  // Ending the process lifts the protection, so the same curve can now be deleted after the
  // question.
  b->EndProcess();
  legend.Select({b});
  g.DeleteSelectedCurves();
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[1].rfind("Curve: ", 0), 0u);
  EXPECT_EQ(g.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(legend.lines.size(), 1u);  // the list forgot the freed curve

  prompts.answer = false;
  // An imported curve may be deleted, so in this last step it is the answer no alone that keeps
  // it.
  a->Status = cst_Imported;
  legend.Select({a});
  g.DeleteSelectedCurves();
  EXPECT_EQ(g.GetCurvesZL().GetCount(), 1);
}

TEST_F(CurvesGraph, MovingToAnEmptyRightAxisTakesTheLeftLook) {
  TQGraph_Curves g;
  TCurveDataGraph* a = AddResponse(g, 0, [](double) { return 2.0; }, "a");
  TCurveDataGraph* b = AddResponse(g, 0, [](double) { return 3.0; }, "b");
  g.SetZLBodeType(bt_Ampl);
  g.SetZLAxisType(st_LogPos);
  g.SetZLRange(TRange{0.1, 10.0});
  TGraphLegendFormatRec f;
  g.GetLegendFormat(ai_Left, false, f);
  f.LegendText = "Pressure";
  g.SetLegendFormat(ai_Left, f);
  // Sets the right axis to a different display type first, so the checks below can tell that the
  // left settings were really taken over.
  g.SetZRBodeType(bt_Phase);

  // The right list is empty and the flag does not ask to keep the axes, so the right axis takes
  // display type, scale, range and legend text from the left along with the curves.
  g.MoveCurvesToOtherAxis({a, b}, false);
  EXPECT_EQ(g.GetCurvesZL().GetCount(), 0);
  ASSERT_EQ(g.GetCurvesZR().GetCount(), 2);
  EXPECT_EQ(a->AxisSide, 1);
  EXPECT_EQ(g.GetZRBodeType(), bt_Ampl);
  EXPECT_EQ(g.GetZRAxisType(), st_LogPos);
  EXPECT_EQ(g.GetZRRange(), (TRange{0.1, 10.0}));
  TGraphLegendFormatRec r;
  g.GetLegendFormat(ai_Right, false, r);
  EXPECT_EQ(r.LegendText, "Pressure");

  // Back with the axes kept: the left axis keeps its own settings.
  g.SetZLBodeType(bt_Real);
  // The left list is empty again, which is the situation where the look was taken over before.
  // Here the flag is true, so the left axis must stay at bt_Real and not become bt_Ampl.
  g.MoveCurvesToOtherAxis({a}, true);
  EXPECT_EQ(a->AxisSide, 0);
  EXPECT_EQ(g.GetZLBodeType(), bt_Real);

  // A curve that may not be deleted stays where it is.
  b->Status = cst_System;
  // The curve's status protects it from moving in the same way as from deletion, and the move
  // passes over it without an error.
  g.MoveCurvesToOtherAxis({b}, false);
  EXPECT_EQ(b->AxisSide, 1);
  EXPECT_TRUE(g.GetCurvesZR().Contains(b));
}

TEST_F(CurvesGraph, DisplayTypeSwitchRestoresTheAxis) {
  TQGraph_Curves g;
  g.SetZLBodeType(bt_Ampl);
  g.SetZLAxisType(st_LogPos);
  g.SetZLRange(TRange{0.01, 1.0});
  // A second range for the same display type leaves 0.01 to 1 behind as a step that can be undone.
  g.SetZLRange(TRange{0.1, 1.0});
  g.SetZLBodeType(bt_Phase);
  g.SetZLAxisType(st_Linear);
  g.SetZLRange(TRange{-90.0, 90.0});
  // Returning to bt_Ampl must bring back its logarithmic scale and its last range; the linear -90
  // to 90 belongs to the phase display.
  g.SetZLBodeType(bt_Ampl);
  EXPECT_EQ(g.GetZLAxisType(), st_LogPos);
  EXPECT_EQ(g.GetZLRange(), (TRange{0.1, 1.0}));
  // The undo steps are kept with the display type as well: going back gives the earlier amplitude
  // range, not the phase range that was set in between.
  g.UndoZRange(0);
  EXPECT_EQ(g.GetZLRange(), (TRange{0.01, 1.0}));
  TAxisRangeRec rec;
  g.GetLeftRangeRec(rec);
  EXPECT_EQ(rec.AxisIndex, ai_Left);
  EXPECT_EQ(rec.ScaleType, st_LogPos);
  EXPECT_EQ(rec.BodeType, bt_Ampl);
  EXPECT_EQ(rec.Range, (TRange{0.01, 1.0}));
}

TEST_F(CurvesGraph, RefreshRangesTheValueAxesFromTheCurves) {
  TQGraph_Curves g;
  g.SetZLBodeType(bt_LeveldB_Phase);
  g.SetZLAxisType(st_Linear);
  g.SetZRBodeType(bt_Ampl);
  // Magnitudes 1 and 10 are 0 dB and 20 dB, so the left axis has to span at least 0 to 20. The
  // limit of 40 below catches an axis ranged far too wide.
  AddResponse(g, 0, [](double f) { return f < 1000.0 ? 1.0 : 10.0; }, "level");
  // Runs from 1.001 at 20 Hz to 2 at 20 kHz and is shown as plain amplitude, so the right axis
  // must reach from 1 or lower to at least 2.
  AddResponse(g, 1, [](double f) { return 1.0 + f / 20000.0; }, "ampl");
  g.Refresh(1 | 4 | 8);
  const TRange l = g.GetZLRange();
  EXPECT_LE(l.Min, 0.0);
  EXPECT_GE(l.Max, 20.0);
  EXPECT_LE(l.Max, 40.0);
  const TRange r = g.GetZRRange();
  EXPECT_LE(r.Min, 1.0);
  EXPECT_GE(r.Max, 2.0);
  EXPECT_EQ(g.GetZLBodeType(), bt_LeveldB_Phase);
  TCurvesGraphInfoRec info;
  g.GetCurvesGraphInfo(info);
  EXPECT_TRUE(info.LeftHasCurves && info.RightHasCurves);
  EXPECT_EQ(info.LeftBodeType, bt_LeveldB_Phase);
  EXPECT_EQ(info.LeftRange, l);
  EXPECT_TRUE(g.HasDataFor(0));
  EXPECT_TRUE(g.HasDataFor(1));
}

TEST_F(CurvesGraph, PaintingAnUnchangedGraphMarksNothing) {
  TQGraph_Curves g;
  g.resize(200, 150);
  AddResponse(g, 0, [](double) { return 1.0; }, "l");
  g.Refresh(1 | 4);
  // Cleared after the first Refresh, which may rightly mark the graph. From here on, rebuilding
  // the buffer and finding the same x range again must not count as a change.
  g.ClearModified();
  g.RebuildBuffer();
  g.CheckXRange(1);  // the same automatic range again
  EXPECT_FALSE(g.IsModified());
}

TEST_F(CurvesGraph, HasValidCurvesWithoutAllNeedsBothSides) {
  TQGraph_Curves g;
  AddResponse(g, 0, [](double) { return 1.0; }, "l");
  EXPECT_TRUE(g.ValueAxes().HasValidCurves(true));
  // With false both sides must hold valid curves, and the right one is empty; with true a single
  // side is enough.
  EXPECT_FALSE(g.ValueAxes().HasValidCurves(false));
  EXPECT_TRUE(g.HasData());
}

TEST_F(CurvesGraph, StreamRoundTripWithCurvesOnBothSides) {
  TQGraph_Curves g;
  g.SetZLBodeType(bt_LeveldB);
  g.SetZLRange(TRange{-30.0, 10.0});
  g.SetZRBodeType(bt_Phase);
  g.SetZRRange(TRange{-180.0, 180.0});
  g.SetShiftRange(ai_Right, true);
  AddResponse(g, 0, [](double) { return 1.0; }, "left one");
  AddResponse(g, 0, [](double) { return 2.0; }, "left two");
  TCurveDataGraph* r = AddResponse(g, 1, [](double) { return 3.0; }, "right");
  TQStreamer s = TQStreamer::CreateInMemory();
  g.SaveToStream(s);
  // Writing leaves the position at the end, so the stream has to be rewound before it can be read.
  s.Rewind();
  TQGraph_Curves h;
  h.LoadFromStream(s, true);
  ASSERT_EQ(h.GetCurvesZL().GetCount(), 2);
  ASSERT_EQ(h.GetCurvesZR().GetCount(), 1);
  // Identity survives the round trip: the loaded right curve carries the Id of the saved one,
  // which is what lets FindCurve locate it in the new graph below.
  EXPECT_EQ(h.GetCurvesZR().First()->Id, r->Id);
  EXPECT_EQ(h.GetCurvesZR().First()->AxisSide, 1);
  EXPECT_EQ(h.GetCurvesZL().Last()->Legend, "left two");
  EXPECT_EQ(h.GetZLBodeType(), bt_LeveldB);
  EXPECT_EQ(h.GetZLRange(), (TRange{-30.0, 10.0}));
  EXPECT_EQ(h.GetZRBodeType(), bt_Phase);
  EXPECT_EQ(h.GetZRRange(), (TRange{-180.0, 180.0}));
  EXPECT_TRUE(h.GetShiftRange(ai_Right));
  EXPECT_EQ(h.FindCurve(r->Id), h.GetCurvesZR().First());
  // Result curves are found by their source's stamp, left list first, counting anew on the right.
  h.GetCurvesZL().Last()->SourceId = 77;
  h.GetCurvesZR().First()->SourceId = 77;
  h.GetCurvesZR().First()->ProcSlot = 5;
  EXPECT_EQ(h.FindCurveByStamp(0, -1, 77, 0), h.GetCurvesZL().Last());
  EXPECT_EQ(h.FindCurveByStamp(1, 0, 77, 5), h.GetCurvesZR().First());
  EXPECT_EQ(h.FindCurveByStamp(2, -1, 77, 0), nullptr);
  // The loaded curves belong to the new graph.
  EXPECT_EQ(h.GetCurvesZL().First()->Owner, static_cast<ICurveOwnerGraph*>(&h));
}

// Each value axis writes its own angle span mode into its block, as the x axis does: a half-circle
// polar graph's x mode stays out of the value axes' blocks.
TEST_F(CurvesGraph, ValueAxesStoreTheirOwnAngleSpanMode) {
  TQGraph_Curves g;
  g.SetGraphKind(gk_Polar);
  g.SetAngleSpanMode(asm_UpperHalf);
  // Makes sure the x axis really is in half-circle mode. Otherwise the checks below would hold
  // without having shown that the two modes are separate.
  ASSERT_EQ(g.GetAngleSpanMode(), asm_UpperHalf);
  TValueAxisSideRec left, right;
  g.ValueAxes().ToStored(left);
  g.ValueAxes().Right().ToStored(right);
  EXPECT_EQ(left.Base.AngleSpanMode, g.ValueAxes().AngleSpanMode);
  EXPECT_EQ(right.Base.AngleSpanMode, g.ValueAxes().Right().AngleSpanMode);
  // Names the expected mode outright, since the comparisons above would also hold if the x axis'
  // mode had reached both the axis and its block.
  EXPECT_EQ(left.Base.AngleSpanMode, asm_Full);
}

TEST_F(CurvesGraph, OlderBlocksCarryShowSymbolsAndOutline) {
  for (int32_t version : {2, 3}) {
    TQGraph_Curves g;
    // Symbols off and outline 0 go into the layout of the writing graph, so symbols on or outline
    // 2 after loading can only come from the curves block written by hand.
    g.Layout().Curves.ShowSymbols = false;
    g.Layout().Curves.Outline = 0;
    // The graph's own blocks, then a curves block of the version with symbols on and bars.
    TQStreamer s = TQStreamer::CreateInMemory();
    // The qualified call writes just the base class' blocks and passes over the curve graph's own
    // SaveToStream, whose block is put together by hand next. Its fields must be written in the
    // order in which the loader reads them.
    g.TQGraph_Marker::SaveToStream(s);
    s.WriteBlockBegin(version);
    s.WriteInteger(1);
    TValueAxisSideRec left, right;
    g.ValueAxes().ToStored(left);
    g.ValueAxes().Right().ToStored(right);
    WriteValueAxisPair(left, right, s);
    WriteCurveListPair(g.GetCurvesZL(), g.GetCurvesZR(), s);
    s.WriteEnum(2);
    s.WriteBlockEnd();
    s.Rewind();
    TQGraph_Curves h;
    h.Layout().Curves.ShowSymbols = false;
    h.LoadFromStream(s, false);
    // Version 2 takes both settings from the curves block, giving true and 2. Version 3 ignores
    // them there and keeps the layout's false and 0.
    EXPECT_EQ(h.Layout().Curves.ShowSymbols, version < 3) << version;
    EXPECT_EQ(h.Layout().Curves.Outline, version < 3 ? 2 : 0) << version;
  }
}

TEST_F(CurvesGraph, DamagedBlockLeavesTheCurvesAlone) {
  TQGraph_Curves g;
  AddResponse(g, 0, [](double) { return 1.0; }, "keep");
  TQStreamer s = TQStreamer::CreateInMemory();
  g.SaveToStream(s);
  std::vector<uint8_t> bytes(s.GetMemory(), s.GetMemory() + s.GetSize());
  // Cuts the last 40 bytes off, so the stream begins properly and runs out before its end.
  bytes.resize(bytes.size() - 40);
  TQStreamer cut = TQStreamer::CreateInMemory(bytes);
  // Loads into a graph that already holds a curve. The failed load has to leave that one curve in
  // place, neither removed nor doubled.
  EXPECT_ANY_THROW(g.LoadFromStream(cut, false));
  ASSERT_EQ(g.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(g.GetCurvesZL().First()->Legend, "keep");
}

TEST_F(CurvesGraph, AssignAndCopyCurveLists) {
  TQGraph_Curves g;
  g.SetZLBodeType(bt_Real);
  g.SetZLAxisType(st_LogPos);
  g.SetZLRange(TRange{0.5, 50.0});
  g.ShowIdentifiers = true;
  AddResponse(g, 0, [](double) { return 1.0; }, "a");
  AddResponse(g, 1, [](double) { return 2.0; }, "b");
  TQGraph_Curves h;
  h.AssignGraph(g);
  EXPECT_EQ(h.GetZLBodeType(), bt_Real);
  EXPECT_EQ(h.GetZLAxisType(), st_LogPos);
  EXPECT_EQ(h.GetZLRange(), (TRange{0.5, 50.0}));
  EXPECT_TRUE(h.ShowIdentifiers);
  EXPECT_EQ(h.GetCurvesZL().GetCount(), 0);  // settings only

  // Free-standing lists without an owner graph; they receive copies, and the source graph keeps
  // its curves.
  TCurveDataListGraph l(nullptr), r(nullptr);
  g.CopyCurveListsTo(&l, &r);
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_EQ(r.GetCount(), 1);
  EXPECT_EQ(r.First()->Legend, "b");

  // Curves from a right list arrive on the left axis and become new curves of this graph: the side
  // changes to 0, the identifier starts again at C1 although the source was C2, and the Id is a
  // new one.
  h.CopyCurvesFrom(g.GetCurvesZR());
  ASSERT_EQ(h.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(h.GetCurvesZL().First()->AxisSide, 0);
  EXPECT_EQ(h.GetCurvesZL().First()->Identifier, "C1");
  EXPECT_NE(h.GetCurvesZL().First()->Id, g.GetCurvesZR().First()->Id);
}

TEST_F(CurvesGraph, ClearEmptiesBothListsAndTheLegend) {
  TQGraph_Curves g;
  FakeLegend legend(g);
  g.SetLegendListbox(&legend);
  AddResponse(g, 0, [](double) { return 1.0; }, "a");
  AddResponse(g, 1, [](double) { return 1.0; }, "b");
  g.UpdateLegendListbox();
  ASSERT_EQ(legend.lines.size(), 2u);
  // The legend list has to be emptied along with the curves, because its lines are plain pointers
  // to them.
  g.Clear();
  EXPECT_EQ(g.GetCurvesZL().GetCount() + g.GetCurvesZR().GetCount(), 0);
  EXPECT_TRUE(legend.lines.empty());
  EXPECT_TRUE(g.isEnabled());
  EXPECT_FALSE(g.HasData());
}

TEST_F(CurvesGraph, FrequencyResponseGetsLogXAndLevelAxisGrids) {
  TQGraph_Curves g;
  g.resize(480, 320);
  g.SetXScaleType(st_LogPos);
  g.SetZLBodeType(bt_LeveldB);
  g.SetZLAxisType(st_Linear);
  // A two-way speaker's response: a high-pass at 60 Hz, flat to 10 kHz, falling above.
  AddResponse(g, 0, [](double f) { return (f * f / (f * f + 3600.0)) / std::sqrt(1.0 + std::pow(f / 10000.0, 4)); },
              "response");
  g.Refresh(1 | 4);
  g.RebuildBuffer();
  const TRange x = g.GetXRange();
  EXPECT_LE(x.Min, 20.0);
  EXPECT_GE(x.Max, 20000.0);
  // The response peaks close to 0 dB, so the top must reach 0 but not pass 10. At 20 kHz the
  // magnitude is 1 / sqrt(17), about -12 dB; the low end falls further and decides the bottom.
  const TRange z = g.GetZLRange();
  EXPECT_LE(z.Min, -30.0);  // the 20 Hz end lies about 19 dB down
  EXPECT_GE(z.Max, 0.0);
  EXPECT_LE(z.Max, 10.0);

  // Value lines across the plot and labels left of it.
  const TRect plot = g.Areas().Plot;
  EXPECT_GT(g.GridList(0).Count(), 2);
  int32_t leftLabels = 0;
  for (int32_t i = 0; i < g.AxisLegendList().Count(); ++i) {
    const TGraphLegendDrawRec& r = g.AxisLegendList().Items(i).Rec;
    // Counts the left axis' labels whose anchor is at or beyond the plot's left edge.
    if (r.Order == ai_Left && r.X <= plot.Left) ++leftLabels;
  }
  EXPECT_GE(leftLabels, 3);
  // The plot area is painted in its own colour.
  const QImage& img = g.Bitmap();
  const TAreaPaint paint = g.GetAreaPaint(1);
  const QRgb inside = img.pixel((plot.Left + plot.Right) / 2 + 3, (plot.Top + plot.Bottom) / 2 + 3);
  // The lowest byte of a TColor is red, so it is compared with the pixel's red channel.
  EXPECT_EQ(qRed(inside), static_cast<int>(paint.Colour & 0xFF));
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) img.save(QString(dir) + "/curves_graph.png");
}

TEST_F(CurvesGraph, PolarGraphGetsValueRingsAndSharedLabels) {
  TQGraph_Curves g;
  g.SetGraphKind(gk_Polar);
  g.UpdateAxes();
  g.resize(360, 360);
  g.SetZLBodeType(bt_LeveldB);
  g.SetZLAxisType(st_Linear);
  g.SetZLRange(TRange{-40.0, 0.0});
  g.SetZRBodeType(bt_Ampl);
  g.SetZRAxisType(st_Linear);
  g.SetZRRange(TRange{0.0, 1.0});
  AddResponse(g, 0, [](double) { return 1.0; }, "left");
  AddResponse(g, 1, [](double) { return 1.0; }, "right");
  g.RebuildBuffer();
  int32_t circles = 0, bothValues = 0;
  for (int32_t level = 0; level < 3; ++level)
    for (int32_t i = 0; i < g.GridList(level).Count(); ++i) {
      // Rings can sit on each of the three grid levels, so the circles are counted across all of
      // them.
      const TGridLine& l = g.GridList(level).Items(i);
      circles += l.IsCircle ? 1 : 0;
    }
  std::set<std::string> right;
  for (int32_t i = 0; i < g.AxisLegendList().Count(); ++i) {
    const TGraphLegendDrawRec& r = g.AxisLegendList().Items(i).Rec;
    if (r.Order != ai_Right) continue;
    // Trailing blanks in a label's text are taken off so that it can be compared with a plain
    // number.
    std::string t = r.Text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    right.insert(t);
  }
  (void)bothValues;
  EXPECT_GE(circles, 3);
  // The right axis labels the left axis' rings: -40..0 dB every 10 dB is 0..1 every 0.25.
  EXPECT_TRUE(right.count("0.25") && right.count("0.5") && right.count("0.75")) << right.size();
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) g.Bitmap().save(QString(dir) + "/curves_polar.png");
}

namespace {
// Looks for the exact colour in column X on row Y and on the rows directly above and below, which
// allows for one pixel of rounding in the height. The caller must keep Y at least one row inside
// the image, because all three rows may be read.
bool HasColourNear(const QImage& Img, int32_t X, int32_t Y, TColor Colour) {
  for (int32_t dy = -1; dy <= 1; ++dy) {
    const QRgb p = Img.pixel(X, Y + dy);
    // A TColor holds red in the low byte, then green, then blue, so each channel is shifted out on
    // its own before it is compared.
    if (qRed(p) == int(Colour & 0xFF) && qGreen(p) == int((Colour >> 8) & 0xFF) &&
        qBlue(p) == int((Colour >> 16) & 0xFF))
      return true;
  }
  return false;
}
}  // namespace

TEST_F(CurvesGraph, CurvesAreDrawnAtTheirValuesAndCutAtThePlotEdges) {
  TQGraph_Curves g;
  g.resize(480, 320);
  g.SetXScaleType(st_LogPos);
  g.SetZLBodeType(bt_LeveldB);
  g.SetZLAxisType(st_Linear);
  TCurveDataGraph* flat = AddResponse(g, 0, [](double) { return 0.5; }, "flat");  // -6.02 dB
  // Rises 20 dB a decade from -40 dB at 20 Hz: enters at the bottom, leaves at the top at 2 kHz.
  TCurveDataGraph* steep = AddResponse(g, 0, [](double f) { return 1e-3 * f / 2.0; }, "steep");
  g.Refresh(1 | 4);
  // Set after Refresh, which ranges the value axes from the curves and would replace this range.
  g.SetZLRange({-20, 0});
  g.RebuildBuffer();
  ASSERT_EQ(g.GetZLRange(), (TRange{-20, 0}));
  // Curves are stroked over the buffered background when the widget paints.
  const QImage img = g.grab().toImage();
  const TRect plot = g.Areas().Plot;
  const TColor flatColour = g.GetCurveColor(flat->Pen.Number).Colour;
  const TColor steepColour = g.GetCurveColor(steep->Pen.Number).Colour;
  // The pixel checks tell the curves apart by colour alone, so equal colours would make them
  // meaningless.
  ASSERT_NE(flatColour, steepColour);
  // 0.5 is -6.02 dB, which on an axis from -20 to 0 lies about 30 percent of the plot height below
  // the top. The position comes from the same mapping function the production code offers, not
  // from a pixel number fixed here.
  const int32_t y = MapValueToY(st_Linear, {-20, 0}, plot, 20.0 * std::log10(0.5), 0);
  for (int32_t x : {plot.Left + 5, (plot.Left + plot.Right) / 2, plot.Right - 5})
    EXPECT_TRUE(HasColourNear(img, x, y, flatColour)) << x;
  // Nothing of the steep curve above the plot; it reaches the top edge.
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) img.save(QString(dir) + "/curves_drawn.png");
  // A picture of the graph holds the curves too.
  QImage picture;
  g.PaintToBitmap32(picture, 0, 0);
  const TRect outer = g.Areas().Outer;
  // The picture starts at the corner of the outer area, not of the widget, so positions taken from
  // the widget are shifted by that corner.
  EXPECT_TRUE(HasColourNear(picture, (plot.Left + plot.Right) / 2 - outer.Left, y - outer.Top, flatColour));
  // Scans every column above the plot. The rows start at 1 because HasColourNear also reads the
  // row above, and they stop short of the plot's edge, where the curve may rightly appear.
  for (int32_t x = plot.Left + 1; x < plot.Right; ++x)
    for (int32_t yy = 1; yy < plot.Top - 2; ++yy) ASSERT_FALSE(HasColourNear(img, x, yy, steepColour)) << x << "," << yy;
  // At 2 kHz the steep curve stands at 0 dB, the top edge; below 200 Hz it is under the plot.
  const int32_t x0 = MapValueToX(st_LogPos, g.GetXRange(), plot, 2000.0, 0);
  EXPECT_TRUE(HasColourNear(img, x0, plot.Top + 1, steepColour));
  // At 150 Hz the steep curve has magnitude 0.075, about -22.5 dB, and so lies below the axis'
  // bottom of -20. It crosses that bottom at 200 Hz, and stopping at 150 keeps the scan clear of
  // the crossing.
  for (int32_t x = plot.Left + 1; x < MapValueToX(st_LogPos, g.GetXRange(), plot, 150.0, 0); ++x)
    for (int32_t yy = plot.Top + 1; yy < img.height() - 1; ++yy) ASSERT_FALSE(HasColourNear(img, x, yy, steepColour));
}

TEST_F(CurvesGraph, PolarCurvesAreDrawnAroundTheCentre) {
  TQGraph_Curves g;
  g.SetGraphKind(gk_Polar);
  g.UpdateAxes();
  g.resize(360, 360);
  g.SetZLBodeType(bt_LeveldB);
  TCurveDataGraph* c = g.NewCurveZL(73, true, "circle", false);
  // Steps of 5 degrees from -180 to 180 with both ends included make 73 points, and the last meets
  // the first, so the circle is closed.
  for (int32_t i = 0; i <= 72; ++i) c->AddPoint(-180.0 + 5.0 * i, 1.0, 0.0);  // 0 dB all round
  c->UpdateXRange();
  g.Refresh(1 | 4);
  g.SetZLRange({-40, 0});
  g.RebuildBuffer();
  const TPolarCircleRec circle = g.GetPolarCircle();
  const TColor colour = g.GetCurveColor(c->Pen.Number).Colour;
  const QImage img = g.grab().toImage();
  // 0 dB is the full radius: the curve passes straight above the centre.
  EXPECT_TRUE(HasColourNear(img, circle.CenterX, circle.CenterY - circle.Radius + 1, colour));
  // Half the radius stands for -20 dB on an axis from -40 to 0, and the curve has no value there.
  EXPECT_FALSE(HasColourNear(img, circle.CenterX, circle.CenterY - circle.Radius / 2, colour));
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) img.save(QString(dir) + "/curves_polar.png");
}

TEST_F(CurvesGraph, LevelAndPhaseDrawsTheSecondTraceOverTheFixedPhaseSpan) {
  TQGraph_Curves g;
  g.resize(480, 320);
  g.SetXScaleType(st_LogPos);
  g.SetZLBodeType(bt_LeveldB_Phase);
  g.SetZLAxisType(st_Linear);
  TCurveDataGraph* c = g.NewCurveZL(61, true, "inverted", false);
  // The real part alone gives the level, 0.5 or -6.02 dB. The tiny positive imaginary part puts
  // the angle at just under +180 degrees instead of -180, so the phase trace lies near the top of
  // its span.
  for (int32_t i = 0; i <= 60; ++i) c->AddPoint(20.0 * std::pow(10.0, i / 20.0), -0.5, 1e-9);  // -6 dB, ~180 deg
  c->UpdateXRange();
  g.Refresh(1 | 4);
  g.SetZLRange({-20, 0});
  g.RebuildBuffer();
  const QImage img = g.grab().toImage();
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) img.save(QString(dir) + "/curves_phase.png");
  const TRect plot = g.Areas().Plot;
  const TColor colour = g.GetCurveColor(c->Pen.Number).Colour;
  const int32_t yLevel = MapValueToY(st_Linear, {-20, 0}, plot, 20.0 * std::log10(0.5), 0);
  // The phase is placed on its own span of -200 to 200, whatever the level axis shows: 180 lies 20
  // of 400 units, or 5 percent, below the top.
  const int32_t yPhase = MapValueToY(st_Linear, {-200, 200}, plot, 180.0, 0);
  const int32_t xm = (plot.Left + plot.Right) / 2;
  EXPECT_TRUE(HasColourNear(img, xm, yLevel, colour));
  bool phaseSeen = false;
  // One hit in seven neighbouring columns is enough, so a gap in the trace at a single column does
  // not fail the test.
  for (int32_t x = xm - 3; x <= xm + 3; ++x) phaseSeen = phaseSeen || HasColourNear(img, x, yPhase, colour);
  EXPECT_TRUE(phaseSeen);
}

TEST_F(CurvesGraph, TickLabelsFitTheControlAndShowWhereTheyHaveRoom) {
  for (const int32_t height : {200, 220, 240, 260, 280, 300, 320, 360, 400, 480}) {
    SCOPED_TRACE(height);
    TQGraph_Curves g;
    g.resize(500, height);
    g.SetXScaleType(st_LogPos);
    g.SetZLBodeType(bt_LeveldB);
    g.SetZLAxisType(st_Linear);
    AddResponse(g, 0, [](double) { return 0.1; }, "flat");
    g.Refresh(1 | 4);
    g.SetXRange(TRange{20.0, 20000.0});
    // Fixed ranges after Refresh keep the axes the same at every height, so it is the room for the
    // labels that changes.
    g.SetZLRange(TRange{-50.0, 0.0});
    g.RebuildBuffer();
    if (const char* dir = std::getenv("KELO_RENDER_DIR"))
      g.Bitmap().save(QString(dir) + "/curves_labels_" + QString::number(height) + ".png");

    QImage img(g.width(), g.height(), QImage::Format_ARGB32);
    // Draws the labels on a canvas that records its calls, which shows the labels the list really
    // put out as opposed to those it merely holds.
    RecordingCanvas canvas(img);
    TDrawAxisLegendList& list = g.AxisLegendList();
    list.Draw(canvas);
    std::multiset<std::string> drawn;
    for (const TCanvasCall& c : canvas.CallsOf(TCanvasOp::TextOut)) drawn.insert(c.Text);

    // Boxes of the tick labels that were drawn. They are matched by text, since the recorded calls
    // carry no link back to the list's items.
    std::vector<TRect> shown;
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list.Items(i).Rec.FontGroup == 0 && drawn.count(list.Items(i).Rec.Text)) shown.push_back(list.Items(i).Box());
    bool sawLastX = false;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TGraphLegendDrawRec& r = list.Items(i).Rec;
      if (r.FontGroup != 0 || r.Text.empty()) continue;
      const TRect box = list.Items(i).Box();
      SCOPED_TRACE(r.Text);
      // Every tick label lies inside the control, the last x label included.
      EXPECT_GE(box.Left + 2, 0);
      EXPECT_LE(box.Right - 2, g.width());
      if (r.Order == ai_X && r.Text == "20e3") sawLastX = true;
      // A label that is not drawn must reach with its text into a drawn one's box
      // (boxes carry a 2-pixel margin on every side).
      if (!drawn.count(r.Text)) {
        // Shrinks the box of the undrawn label by its margin to get the text itself, then tests it
        // against the full boxes of the drawn ones. A box from 100 to 130 has text from 102 to
        // 128; touching edges do not count as overlap.
        const bool blocked = std::any_of(shown.begin(), shown.end(), [&](const TRect& s) {
          return box.Left + 2 < s.Right && s.Left < box.Right - 2 && box.Top + 2 < s.Bottom && s.Top < box.Bottom - 2;
        });
        EXPECT_TRUE(blocked);
      }
    }
    // The checks in the loop see just the labels that exist, so the label at the 20 kHz end has to
    // be asked for separately.
    EXPECT_TRUE(sawLastX);
  }
}

// With "x-axis number legends centered" set.
TEST_F(CurvesGraph, TickLabelsAreCentredOnTheirGridLines) {
  for (const int32_t width : {360, 500, 800}) {
    SCOPED_TRACE(width);
    TQGraph_Curves g;
    g.Layout().General.XLegendsCentered = true;
    g.resize(width, 320);
    g.SetXScaleType(st_LogPos);
    g.SetZLBodeType(bt_LeveldB);
    g.SetZLAxisType(st_Linear);
    AddResponse(g, 0, [](double) { return 0.1; }, "flat");
    g.Refresh(1 | 4);
    g.SetXRange(TRange{20.0, 20000.0});
    g.SetZLRange(TRange{-50.0, 0.0});
    g.RebuildBuffer();
    if (const char* dir = std::getenv("KELO_RENDER_DIR"))
      g.Bitmap().save(QString(dir) + "/curves_centred_" + QString::number(width) + ".png");

    std::set<int32_t> verticals, horizontals;
    for (int32_t level = 0; level < 3; ++level)
      for (int32_t i = 0; i < g.GridList(level).Count(); ++i) {
        const TGridLine& l = g.GridList(level).Items(i);
        int32_t o = 0;
        // Circles have no single position. For straight lines IsStraight also reports the
        // direction: 0 is vertical and is filed by its x, otherwise the line is filed by its y.
        if (l.IsCircle || !l.IsStraight(o)) continue;
        (o == 0 ? verticals : horizontals).insert(o == 0 ? l.P1.X : l.P1.Y);
      }
    // Returns the distance to the closest line, not its position. With no lines it stays at
    // INT32_MAX, so a missing grid fails the checks.
    const auto nearest = [](const std::set<int32_t>& s, int32_t v) {
      int32_t best = INT32_MAX;
      for (const int32_t p : s) best = std::min(best, std::abs(p - v));
      return best;
    };

    QImage img(g.width(), g.height(), QImage::Format_ARGB32);
    RecordingCanvas canvas(img);
    g.AxisLegendList().Draw(canvas);
    const TRect plot = g.Areas().Plot;
    int32_t xLabels = 0, yLabels = 0;
    for (const TCanvasCall& c : canvas.CallsOf(TCanvasOp::TextOut)) {
      SCOPED_TRACE(c.Text);
      // The text has to be measured in the font it was drawn with; the canvas would otherwise use
      // whichever font was set last.
      canvas.Font = c.Font;
      const TTextSize e = canvas.TextExtent(c.Text);
      const int32_t align = c.TextAlign & ta_Center;
      // The recorded point is the anchor of the text, so the left edge depends on the alignment.
      // For a text 30 wide at 100 it is 85 when centred, 70 when right-aligned and 100 otherwise.
      const int32_t left = align == ta_Center ? c.Points[0].X - e.Width / 2
                           : align == ta_Right ? c.Points[0].X - e.Width
                                               : c.Points[0].X;
      const TPoint p = c.Points[0];
      if (p.Y >= plot.Bottom) {
        // Below the plot: an x label, centred on its line unless pushed inside at the control's ends.
        if (left <= 2 || left + e.Width >= g.width() - 2) continue;
        ++xLabels;
        // Halving a width in whole pixels can be off by one, hence the tolerance of 1.
        EXPECT_LE(nearest(verticals, left + e.Width / 2), 1);
      } else if (p.X <= plot.Left) {
        // Left of the plot: right-aligned against it and vertically centred on its line.
        ++yLabels;
        EXPECT_LT(left + e.Width, plot.Left);
        // The vertical tolerance grows with the font: a text 16 pixels high may have its middle up
        // to 4 pixels away from the line.
        EXPECT_LE(nearest(horizontals, p.Y + e.Height / 2), e.Height / 4);
      }
    }
    // Labels at the control's ends are skipped above, so this makes sure enough were really
    // checked.
    EXPECT_GE(xLabels, 3);
    EXPECT_GE(yLabels, 3);
  }
}

TEST_F(CurvesGraph, PolarPointsGiveTheAngleAndTheValueOfTheirRing) {
  TQGraph_Curves g;
  g.SetGraphKind(gk_Polar);
  g.UpdateAxes();
  g.resize(360, 360);
  g.SetZLBodeType(bt_LeveldB);
  g.SetZLAxisType(st_Linear);
  g.SetZLRange(TRange{-40.0, 0.0});
  TCurveDataGraph* c = AddResponse(g, 0, [](double) { return 1.0; }, "left");
  g.RebuildBuffer();
  const TPolarCircleRec circle = g.GetPolarCircle();
  // The accuracy depends on the size of the circle: its 40 dB are spread over the radius, so above
  // 50 pixels one pixel is worth less than 0.8 dB.
  ASSERT_GT(circle.Radius, 50);
  struct Case {
    double angle, level;
  };
  // Forward through the drawing's own mapping, back through PointToValues.
  for (const Case k : {Case{0.0, 0.0}, Case{90.0, -10.0}, Case{-90.0, -20.0}, Case{45.0, -30.0}, Case{180.0, -5.0},
                       Case{-135.0, -35.0}}) {
    SCOPED_TRACE(k.angle);
    TMapSamples s;
    s.X = {k.angle};
    s.V = {k.level};
    TPointVector pts;
    MapSamplesPolar(g.Areas().Plot, TPolarGeometry{circle.CenterX, circle.CenterY, circle.Radius, 0},
                    g.GetZLRange(), 0.0, st_Linear, s, pts);
    ASSERT_EQ(pts.size(), 1u);
    int32_t type = -1;
    double x = 0.0, v = 0.0;
    ASSERT_TRUE(g.PointToValues(pts[0], c, type, x, v));
    EXPECT_EQ(type, bt_LeveldB);
    // The remainder folds the difference into -180 to 180, so an answer of -180 for an expected
    // 180 counts as no difference.
    EXPECT_NEAR(std::abs(std::remainder(x - k.angle, 360.0)), 0.0, 1.0);
    EXPECT_NEAR(v, k.level, 0.5);
  }
  int32_t type = 0;
  double x = 0.0, v = 0.0;
  // The centre has no direction from which an angle could be taken, and with no curve given
  // either, the call must report failure.
  EXPECT_FALSE(g.PointToValues(TPoint{circle.CenterX, circle.CenterY}, nullptr, type, x, v));
}

// Two samples of the responses, 20 samples apart.
const double kF14 = 20.0 * std::pow(10.0, 14 / 20.0), kF34 = 20.0 * std::pow(10.0, 34 / 20.0);

// The process window Lower .. Upper (outer bounds, soft edges).
void SetProcessWindow(TQGraph_Curves& G, double Lower, double Upper) {
  G.SetProcessWindowActive(true);
  TProcWinRec r;
  r.Active = true;
  r.Kind = 2;
  r.LowerA = Lower, r.LowerB = Lower * 1.5, r.UpperB = Upper / 1.5, r.UpperA = Upper;
  // With both edges soft, the crop reaches out to the outer bounds and takes in the tapers.
  r.LowerSoft = r.UpperSoft = true;
  G.ProcWin().SetRecord(r);
}

TEST_F(CurvesGraph, CropToProcessWindowCutsTheCurvesToItsRange) {
  struct Case {
    bool onlySelected;
    bool selectOne;
    std::vector<bool> cut;  // left curve, selected left curve, right curve
  } cases[] = {
      {true, true, {false, true, false}},   // only the selected one
      {true, false, {true, true, true}},    // nothing selected: every curve
      {false, true, {true, true, true}},    // the window's option off: every curve
  };
  for (const Case& k : cases) {
    TQGraph_Curves g;
    FakeLegend legend(g);
    g.SetLegendListbox(&legend);
    TCurveDataGraph* a = AddResponse(g, 0, [](double) { return 1.0; }, "a");
    TCurveDataGraph* b = AddResponse(g, 0, [](double) { return 2.0; }, "b");
    TCurveDataGraph* c = AddResponse(g, 1, [](double) { return 3.0; }, "c");
    g.UpdateLegendListbox();
    // Only the middle curve is selected; in the second row the selection stays empty, which must
    // mean every curve and not none.
    if (k.selectOne) legend.Select({b});
    // The bounds fall on samples 14 and 34, about 100.2 Hz and 1002.4 Hz. Both are kept, which
    // makes 34 - 14 + 1 = 21 points.
    SetProcessWindow(g, kF14, kF34);
    g.ProcWin().SetOnlySelected(k.onlySelected);
    // Adding curves and setting up the window may mark the graph, so the mark is cleared here and
    // the check at the end speaks for the crop alone.
    g.ClearModified();
    g.CropToProcessWindow();
    const TCurveDataGraph* curves[] = {a, b, c};
    for (size_t i = 0; i < 3; ++i) {
      const TCurveDataGraph* cv = curves[i];
      if (!k.cut[i]) {
        EXPECT_EQ(cv->GetPointCount(), 61);
        EXPECT_TRUE(cv->History.empty());
        continue;
      }
      // The samples inside the window.
      ASSERT_EQ(cv->GetPointCount(), 21) << i;
      EXPECT_NEAR(cv->GetX(0), kF14, 1e-9);
      EXPECT_NEAR(cv->GetX(20), kF34, 1e-9);
      EXPECT_NE(cv->History.find("Cropped to process window"), std::string::npos) << cv->History;
    }
    EXPECT_TRUE(g.IsModified());
    g.SetLegendListbox(nullptr);
  }
}

TEST_F(CurvesGraph, CropLeavesCurvesInsideOrOutsideTheWindowAndAnInactiveWindowAlone) {
  TQGraph_Curves g;
  TCurveDataGraph* a = AddResponse(g, 0, [](double) { return 1.0; }, "a");
  // An inactive window crops nothing.
  g.ClearModified();
  g.CropToProcessWindow();
  EXPECT_EQ(a->GetPointCount(), 61);
  EXPECT_FALSE(g.IsModified());
  // A window beyond the curve, and one wider than it, leave it whole.
  for (const TRange w : {TRange{30000.0, 40000.0}, TRange{10.0, 30000.0}}) {
    SetProcessWindow(g, w.Min, w.Max);
    g.CropToProcessWindow();
    EXPECT_EQ(a->GetPointCount(), 61) << w.Min;
    EXPECT_TRUE(a->History.empty());
  }
  // A curve in use by processing stays as it is.
  SetProcessWindow(g, kF14 - 1.0, kF34 + 1.0);
  // The window now holds samples 14 to 34, since the nearest ones outside lie near 89 and 1125 Hz.
  // Cropping once during processing and once after it, with nothing else changed, shows that it is
  // the processing that holds the crop back.
  a->BeginProcess();
  g.CropToProcessWindow();
  EXPECT_EQ(a->GetPointCount(), 61);
  a->EndProcess();
  g.CropToProcessWindow();
  EXPECT_EQ(a->GetPointCount(), 21);
}

TEST_F(CurvesGraph, LegendLinesShowEachCurvesValuesAtTheMarkers) {
  TQGraph_Curves g;
  g.SetPpi(96);
  g.resize(480, 320);
  FakeLegend legend(g);
  g.SetLegendListbox(&legend);
  g.SetZLBodeType(bt_Real);
  g.SetZRBodeType(bt_Real);
  TCurveDataGraph* a = AddResponse(g, 0, [](double) { return 2.0; }, "a");
  TCurveDataGraph* b = AddResponse(g, 1, [](double f) { return f / 100.0; }, "b");
  g.UpdateLegendListbox();
  g.SetXRange(TRange{20.0, 20000.0});
  g.RebuildBuffer();
  // Builds the line as the legend would show it, to check that the marker values reach it and are
  // not just stored on the curve.
  auto legendLine = [&](const TCurveDataGraph* C) {
    std::string t;
    C->GetLegendLine(false, false, false, t);
    return t;
  };
  TGraphMarkerLine* m1 = g.CreateMarker(mtc_Line, TMarkerPosRec{100.0, 0.0});
  m1->SetActive(true);
  g.UpdateMarkerReadout();
  EXPECT_EQ(a->MarkerText.rfind("M = 2", 0), 0u) << a->MarkerText;
  // The right curve has the value f / 100, so about 1 at the 100 Hz marker. Comparing just the
  // start of the text leaves room for further digits and whatever follows the value.
  EXPECT_EQ(b->MarkerText.rfind("M = 1", 0), 0u) << b->MarkerText;
  EXPECT_NE(legendLine(b).find(b->MarkerText), std::string::npos) << legendLine(b);
  // Two markers: the difference and the ratio of the values.
  g.CreateMarker(mtc_Line, TMarkerPosRec{1000.0, 0.0})->SetActive(true);
  g.UpdateMarkerReadout();
  EXPECT_EQ(a->MarkerText.rfind("M: d= 0", 0), 0u) << a->MarkerText;
  // The markers at 100 and 1000 Hz read about 1 and 10 on this curve: a difference of 9 and a
  // ratio of 10. The constant curve above has a difference of 0.
  EXPECT_NE(b->MarkerText.find("d= 9"), std::string::npos) << b->MarkerText;
  EXPECT_NE(b->MarkerText.find("r= 10"), std::string::npos) << b->MarkerText;
  // No selected marker: the values go away.
  g.DeselectAll(true);
  g.UpdateMarkerReadout();
  EXPECT_TRUE(a->MarkerText.empty());
  EXPECT_TRUE(b->MarkerText.empty());
  g.SetLegendListbox(nullptr);
}
