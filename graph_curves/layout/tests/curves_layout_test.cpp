#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/layout.h"
#include "foundation/math/numeric.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/layout/curve_legends.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// A legend list that shows every curve of its graph in legend order.
class ListOfAll : public ICurveLegendList, public ICurveLegendLookSink {
 public:
  explicit ListOfAll(TQGraph_Curves& G) : g(G) { g.SetLegendListbox(this); }
  ~ListOfAll() override { g.SetLegendListbox(nullptr); }
  TQGraph_Curves& g;
  TCurveLegendLook look;
  int32_t looks = 0;

  int32_t GetLineCount(bool VisibleOnly) const override {
    return static_cast<int32_t>(g.LegendCurves(VisibleOnly).size());
  }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return {}; }
  int32_t SelectedCount() const override { return 0; }
  TCurveDataGraph* FocusedCurve() const override { return nullptr; }
  void SetFocusedCurve(TCurveDataGraph*) override {}
  bool IsCurveSelected(const TCurveDataGraph*) const override { return false; }
  void SelectAllLines() override {}
  void UnselectAllLines() override {}
  void DetachCurve(TCurveDataGraph*) override {}
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
  void ApplyLegendLook(const TCurveLegendLook& Look) override {
    look = Look;
    ++looks;
  }
};

// A frequency response over 20 Hz .. 20 kHz (three points a decade... and a few more).
TCurveDataGraph* AddResponse(TQGraph_Curves& G, int32_t Side, double (*Mag)(double), const std::string& Name) {
  TCurveDataGraph* c = Side == 0 ? G.NewCurveZL(61, true, Name, false) : G.NewCurveZR(61, true, Name, false);
  for (int32_t i = 0; i <= 60; ++i) {
    const double f = 20.0 * std::pow(10.0, i / 20.0);
    c->AddPoint(f, Mag(f), 0.0);
  }
  c->UpdateXRange();
  return c;
}

double Flat(double) { return 0.5; }

constexpr TColor clRed = 0x0000FF, clNavy = 0x800000, clYellow = 0x00FFFF, clGreen = 0x008000;

std::vector<const TGraphLegendDrawRec*> LegendItems(const TQGraph_Curves& G, int32_t Kind) {
  std::vector<const TGraphLegendDrawRec*> out;
  for (int32_t i = 0; i < G.AxisLegendList().Count(); ++i) {
    const TGraphLegendDrawRec& r = G.AxisLegendList().Items(i).Rec;
    if (r.AxisKind == Kind) out.push_back(&r);
  }
  return out;
}

std::vector<const TGraphLegendDrawRec*> TextsOfOrder(const TQGraph_Curves& G, int32_t Order) {
  std::vector<const TGraphLegendDrawRec*> out;
  for (int32_t i = 0; i < G.AxisLegendList().Count(); ++i) {
    const TGraphLegendDrawRec& r = G.AxisLegendList().Items(i).Rec;
    if (r.AxisKind == alk_TickLabel && r.Order == Order) out.push_back(&r);
  }
  return out;
}

class CurvesLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
  // A Cartesian frequency-response graph, laid out.
  static void Prepare(TQGraph_Curves& G, int32_t Width = 480, int32_t Height = 320) {
    G.SetPpi(96);
    G.resize(Width, Height);
    G.SetXScaleType(st_LogPos);
  }
  static void Lay(TQGraph_Curves& G) {
    G.Refresh(1 | 4 | 8);
    G.RebuildBuffer();
  }
};

}  // namespace

// ====================================================================== legend block geometry

TEST(LegendBlockGeometry, ColumnsRowsAndWidth) {
  const TRect plot{50, 20, 450, 300};  // 400 wide
  const TRect output{0, 0, 499, 349};
  struct Case {
    int32_t count, height, widest;
    TLegendBlockGeometry expected;
  };
  const Case cases[] = {
      // Two entries and two line heights fit: two columns, an even line count.
      {3, 15, 150, {{50, 0, 450, 15 * 2 + 15}, 15, 2}},
      {4, 15, 150, {{50, 0, 450, 15 * 2 + 15}, 15, 2}},
      // Ten curves, limit 5: six lines in two columns of three.
      {10, 15, 150, {{50, 0, 450, 15 * 3 + 15}, 15, 2}},
      // One entry fits the plot: one column over the plot.
      {3, 15, 300, {{50, 0, 450, 15 * 3 + 15}, 15, 1}},
      {10, 15, 300, {{50, 0, 450, 15 * 6 + 15}, 15, 1}},
      // Too wide for the plot: over the output less a spacer on each side.
      {2, 15, 420, {{12, 0, 487, 15 * 2 + 15}, 15, 1}},
      // A single entry in two columns still takes one row (made even: two lines).
      {1, 15, 20, {{50, 0, 450, 15 + 15}, 15, 2}},
  };
  for (const Case& k : cases) {
    const int32_t limit = k.count == 10 ? 5 : 32;
    EXPECT_EQ(LegendBlockGeometry(k.count, k.height, k.widest, plot, output, 12, limit), k.expected)
        << k.count << " " << k.widest;
  }
  // The largest limit does not wrap when one is added.
  const TLegendBlockGeometry g = LegendBlockGeometry(7, 10, 300, plot, output, 12, INT32_MAX);
  EXPECT_EQ(g.Rect.Bottom, 10 * 7 + 10);
  // A negative limit or count draws one line of room at most, never a negative height.
  EXPECT_EQ(LegendBlockGeometry(5, 10, 300, plot, output, 12, -3).Rect.Bottom, 20);
  EXPECT_EQ(LegendBlockGeometry(-1, 10, 300, plot, output, 12, 3).Rect.Bottom, 20);
}

TEST(LegendBlockGeometry, SlotsFillTheFirstColumnThenTheSecond) {
  // Ten entries into the block of six lines: 3 + 3 placed, the rest do not fit.
  const TRect block{50, 100, 450, 160};
  std::vector<TLegendBlockSlot> places;
  EXPECT_FALSE(LegendBlockSlots(10, block, 15, 2, places));
  ASSERT_EQ(places.size(), 10u);
  const TRect expected[] = {{50, 100, 450, 115}, {50, 115, 450, 130}, {50, 130, 450, 145},
                            {250, 100, 450, 115}, {250, 115, 450, 130}, {250, 130, 450, 145}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(places[i].Placed) << i;
    EXPECT_EQ(places[i].Rect, expected[i]) << i;
  }
  for (size_t i = 6; i < 10; ++i) EXPECT_FALSE(places[i].Placed) << i;
  // Exactly as many as fit: all placed.
  EXPECT_TRUE(LegendBlockSlots(6, block, 15, 2, places));
  EXPECT_TRUE(LegendBlockSlots(3, TRect{0, 0, 100, 60}, 15, 1, places));
  EXPECT_FALSE(LegendBlockSlots(4, TRect{0, 0, 100, 60}, 15, 1, places));
  EXPECT_TRUE(LegendBlockSlots(0, block, 15, 2, places));
}

TEST(LegendLook, FontColourContrastsWhereAskedOrNeeded) {
  struct Case {
    bool automatic;
    TColor colour, background, expected;
  };
  const Case cases[] = {
      {true, clRed, clWhite, clBlack},    // automatic: contrast
      {true, clRed, clBlack, clWhite},
      {false, clRed, clWhite, clRed},     // own colour
      {false, clWhite, clWhite, clBlack}, // would vanish: contrast
      {false, clNavy, clNavy, clWhite},
  };
  for (const Case& k : cases) {
    TStyleFontGroupRec rec;
    rec.AutoColor = k.automatic;
    rec.Color = k.colour;
    rec.Style = fsBold | fsStrikeOut;
    const TCurveLegendLook look = CurveLegendLookOf(rec, 9, "Verdana", k.background);
    EXPECT_EQ(look.Font.Color, k.expected) << k.automatic << " " << k.colour;
    EXPECT_EQ(look.Font.Style, fsBold);
    EXPECT_EQ(look.Font.Size, 9);
    EXPECT_EQ(look.Background, k.background);
  }
}

// ====================================================================== value-axis additions

TEST_F(CurvesLayout, PhaseGridOfALevelAndPhaseAxis) {
  TQGraph_Curves g;
  Prepare(g);
  g.SetZLBodeType(bt_LeveldB_Phase);
  g.SetZLAxisType(st_Linear);
  AddResponse(g, 0, Flat, "woofer");
  Lay(g);
  const TRect plot = g.Areas().Plot;
  const int32_t h = plot.Bottom - plot.Top;
  const TDrawGridList& phase = g.GridList(3);
  ASSERT_EQ(phase.Count(), 5);
  // +180, +90, 0, -90, -180 degrees from the top.
  std::vector<int32_t> ys;
  for (int32_t i = 0; i < phase.Count(); ++i) {
    const TGridLine& l = phase.Items(i);
    EXPECT_EQ(l.P1.X, plot.Left);
    EXPECT_EQ(l.P2.X, plot.Right);
    EXPECT_EQ(l.P1.Y, l.P2.Y);
    EXPECT_FALSE(l.Solid);
    ys.push_back(l.P1.Y);
  }
  std::sort(ys.begin(), ys.end());
  const double fractions[] = {1.0 / 20, 11.0 / 40, 1.0 / 2, 29.0 / 40, 19.0 / 20};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(ys[i], plot.Top + static_cast<int32_t>(std::nearbyint(fractions[i] * h))) << i;
  // Only the three middle lines are labelled, right-aligned at 9 number heights into the plot.
  std::set<std::string> labels;
  for (const TGraphLegendDrawRec* r : TextsOfOrder(g, 5)) {
    labels.insert(r->Text);
    EXPECT_EQ(r->X, plot.Left + 9 * g.GetFontHeight(0));
    EXPECT_EQ(r->Anchor, 2);
    EXPECT_TRUE(r->InPlot);
  }
  EXPECT_EQ(labels, (std::set<std::string>{" -90\u00b0 ", " 0\u00b0 ", " +90\u00b0 "}));

  // Tick grid styles draw short marks left of the labels instead of lines across.
  g.Layout().General.GridStyle[0] = 1;
  g.RebuildBuffer();
  ASSERT_EQ(g.GridList(3).Count(), 5);
  const int32_t x = plot.Left + 9 * g.GetFontHeight(0);
  EXPECT_EQ(g.GridList(3).Items(0).P1.X, x - 3 * g.GetFontHeight(0));
  EXPECT_EQ(g.GridList(3).Items(0).P2.X, x);

  // A level axis without phase has no phase grid.
  g.SetZLBodeType(bt_LeveldB);
  g.RebuildBuffer();
  EXPECT_EQ(g.GridList(3).Count(), 0);
  EXPECT_TRUE(TextsOfOrder(g, 5).empty());
}

TEST_F(CurvesLayout, PhaseGridOfADetachedRightHalf) {
  struct Case {
    int32_t leftType, rightType, arrangement;
    int32_t lines;  // 0: none; else in the right half (true) or over the plot
    bool inHalf;
  };
  const Case cases[] = {
      {bt_LeveldB, bt_LeveldB_Phase, 2, 5, true},
      {bt_LeveldB, bt_LeveldB_Phase, 3, 5, true},
      {bt_LeveldB, bt_LeveldB_Phase, 1, 5, false},
      {bt_LeveldB_Phase, bt_LeveldB, 2, 5, false},
      {bt_LeveldB_Phase, bt_Ampl_Phase, 2, 0, false},  // both with phase in halves: none
      {bt_LeveldB_Phase, bt_Ampl_Phase, 0, 5, false},
  };
  for (const Case& k : cases) {
    TQGraph_Curves g;
    Prepare(g);
    g.Layout().General.RightOrdinateMode = k.arrangement;
    g.SetZLBodeType(k.leftType);
    g.SetZRBodeType(k.rightType);
    AddResponse(g, 0, Flat, "left");
    AddResponse(g, 1, Flat, "right");
    Lay(g);
    ASSERT_EQ(g.GridList(3).Count(), k.lines) << k.arrangement;
    if (k.lines == 0) continue;
    TRect area = g.Areas().Plot;
    if (k.inHalf) CalcAxisHalfRect(k.arrangement, g.Areas().Plot, g.Areas().Labels, area, g.GetSpacerSize());
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int32_t i = 0; i < g.GridList(3).Count(); ++i) {
      top = std::min(top, g.GridList(3).Items(i).P1.Y);
      bottom = std::max(bottom, g.GridList(3).Items(i).P1.Y);
    }
    const int32_t h = area.Bottom - area.Top;
    EXPECT_EQ(top, area.Top + static_cast<int32_t>(std::nearbyint(h / 20.0))) << k.arrangement;
    EXPECT_EQ(bottom, area.Top + static_cast<int32_t>(std::nearbyint(h * 19 / 20.0))) << k.arrangement;
    const int32_t labelX = k.inHalf ? g.Areas().Plot.Right - 7 * g.GetFontHeight(0)
                                    : g.Areas().Plot.Left + 9 * g.GetFontHeight(0);
    for (const TGraphLegendDrawRec* r : TextsOfOrder(g, 5)) EXPECT_EQ(r->X, labelX);
  }
}

TEST_F(CurvesLayout, ValueAxisLegendsFollowTheShownAxes) {
  struct Case {
    bool left, right, leftAlways;
    bool leftLegend, rightLegend;
  };
  const Case cases[] = {
      {true, false, false, true, false},
      {true, true, false, true, true},
      {false, true, false, false, true},  // right curves only: no left legend...
      {false, true, true, true, true},    // ...unless the left axis is shown always
      {false, false, false, true, false}, // an empty graph shows its left ordinate
  };
  for (const Case& k : cases) {
    TQGraph_Curves g;
    Prepare(g);
    g.SetZLBodeType(bt_LeveldB);
    g.SetZRBodeType(bt_LeveldB);
    g.SetAxisShowAlways(ai_Left, k.leftAlways);
    if (k.left) AddResponse(g, 0, Flat, "left");
    if (k.right) AddResponse(g, 1, Flat, "right");
    Lay(g);
    if (!k.left) {
      // An axis without curves keeps the range it is given.
      g.SetZLRange(TRange{-40.0, 10.0});
      g.RebuildBuffer();
    }
    const auto left = LegendItems(g, 3), right = LegendItems(g, 4);
    EXPECT_EQ(!left.empty(), k.leftLegend) << k.left << k.right << k.leftAlways;
    EXPECT_EQ(!right.empty(), k.rightLegend) << k.left << k.right << k.leftAlways;
    const TGraphAreasRec& a = g.Areas();
    const int32_t fa = g.GetFontHeight(2);
    const int32_t w = (g.GetPlotWidth() / (k.rightLegend ? 2 : 1)) - fa;
    for (const TGraphLegendDrawRec* r : left) {
      EXPECT_EQ(TPoint(r->X, r->Y), TPoint(a.Plot.Left, a.Legends.Top - fa));
      EXPECT_EQ(r->Anchor, 0);
      EXPECT_EQ(r->Width, w);
      EXPECT_NE(r->Text.find("dB"), std::string::npos) << r->Text;
    }
    for (const TGraphLegendDrawRec* r : right) {
      EXPECT_EQ(TPoint(r->X, r->Y), TPoint(a.Plot.Right, a.Legends.Top - fa));
      EXPECT_EQ(r->Anchor, 2);
      EXPECT_EQ(r->Width, w);
    }
  }
}

TEST_F(CurvesLayout, VerticalLegendsStandBesideThePlot) {
  TQGraph_Curves g;
  Prepare(g);
  g.Layout().General.LegendOrientation = 1;
  g.SetZLBodeType(bt_LeveldB);
  g.SetZRBodeType(bt_Ampl);
  AddResponse(g, 0, Flat, "left");
  AddResponse(g, 1, Flat, "right");
  Lay(g);
  const auto left = LegendItems(g, 3), right = LegendItems(g, 4);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  const TSpacingUnits u = g.GetSpacingUnits();
  EXPECT_TRUE(left[0]->Vertical);
  EXPECT_EQ(TPoint(left[0]->X, left[0]->Y), TPoint(g.Areas().Legends.Left + u.H, g.PlotCentre().Y));
  EXPECT_EQ(left[0]->Width, g.GetPlotHeight());
  EXPECT_TRUE(right[0]->Vertical);
  EXPECT_EQ(right[0]->X, g.Areas().Legends.Right - u.H);
  EXPECT_EQ(right[0]->Anchor, 2);
}

TEST_F(CurvesLayout, InsideGridStyleMovesUnitsToTheRangeEnds) {
  TQGraph_Curves g;
  Prepare(g);
  g.Layout().General.GridStyle[0] = 2;
  g.SetZLBodeType(bt_LeveldB);
  AddResponse(g, 0, Flat, "woofer");
  g.Refresh(1 | 4);
  g.SetZLRange(TRange{-40.0, 10.0});
  g.RebuildBuffer();
  const auto legend = LegendItems(g, 3);
  ASSERT_EQ(legend.size(), 1u);
  EXPECT_EQ(legend[0]->Text.find("dB"), std::string::npos) << legend[0]->Text;
  // The range ends with their unit in the plot's left corners.
  const TRect plot = g.Areas().Plot;
  const int32_t f = g.GetFontHeight(0), t = MulDiv(2, f, 3);
  std::vector<const TGraphLegendDrawRec*> ends;
  for (const TGraphLegendDrawRec* r : TextsOfOrder(g, ai_Left))
    if (r->InPlot) ends.push_back(r);
  ASSERT_EQ(ends.size(), 2u);
  std::sort(ends.begin(), ends.end(), [](auto* A, auto* B) { return A->Y < B->Y; });
  EXPECT_EQ(TPoint(ends[0]->X, ends[0]->Y), TPoint(plot.Left + g.GetSpacerSize() / 2, plot.Top + f - t));
  EXPECT_EQ(TPoint(ends[1]->X, ends[1]->Y), TPoint(plot.Left + g.GetSpacerSize() / 2, plot.Bottom - f - t));
  EXPECT_NE(ends[0]->Text.find("10"), std::string::npos) << ends[0]->Text;
  EXPECT_NE(ends[0]->Text.find("dB"), std::string::npos) << ends[0]->Text;
  EXPECT_NE(ends[1]->Text.find("-40"), std::string::npos) << ends[1]->Text;
  // No tick labels beside the plot in the inside styles.
  for (const TGraphLegendDrawRec* r : TextsOfOrder(g, ai_Left)) EXPECT_TRUE(r->InPlot) << r->Text;
}

TEST_F(CurvesLayout, DetachedRightOrdinateKeepsToItsHalf) {
  for (int32_t arrangement : {1, 2, 3}) {
    TQGraph_Curves g;
    Prepare(g);
    g.Layout().General.RightOrdinateMode = arrangement;
    g.SetZLBodeType(bt_LeveldB);
    g.SetZRBodeType(bt_Ampl);
    AddResponse(g, 0, Flat, "left");
    AddResponse(g, 1, [](double f) { return f / 20000.0; }, "right");
    Lay(g);
    TRect half;
    CalcAxisHalfRect(arrangement, g.Areas().Plot, g.Areas().Labels, half, g.GetSpacerSize());
    // A solid axis line at the half's right edge.
    bool axisLine = false;
    int32_t ticks = 0;
    for (int32_t level = 0; level < 3; ++level)
      for (int32_t i = 0; i < g.GridList(level).Count(); ++i) {
        const TGridLine& l = g.GridList(level).Items(i);
        if (l.Solid && l.P1 == TPoint(half.Right, half.Top) && l.P2 == TPoint(half.Right, half.Bottom))
          axisLine = true;
        if (l.IsLabelledTick) {
          ++ticks;
          EXPECT_EQ(l.P1.X, half.Right);
          EXPECT_GE(l.P1.Y, half.Top);
          EXPECT_LE(l.P1.Y, half.Bottom);
        }
      }
    EXPECT_TRUE(axisLine) << arrangement;
    EXPECT_GE(ticks, 2) << arrangement;
    const auto labels = TextsOfOrder(g, ai_Right);
    EXPECT_GE(labels.size(), 2u);
    for (const TGraphLegendDrawRec* r : labels) EXPECT_EQ(r->X, g.Areas().Labels.Right) << arrangement;
  }
}

TEST_F(CurvesLayout, PolarRingLabelsAlternateAboveAndBelowTheAxis) {
  for (int32_t span : {asm_Full, asm_UpperHalf, asm_LowerHalf}) {
    TQGraph_Curves g;
    g.SetGraphKind(gk_Polar);
    g.UpdateAxes();
    g.SetAngleSpanMode(span);
    g.SetPpi(96);
    g.resize(400, 400);
    g.SetZLBodeType(bt_LeveldB_Phase);
    g.SetZLRange(TRange{-40.0, 0.0});
    g.SetAxisLegendText(ai_Left, "On axis");
    AddResponse(g, 0, Flat, "left");
    g.RebuildBuffer();
    const TPolarCircleRec c = g.GetPolarCircle();
    const int32_t fa = g.GetFontHeight(2), q = g.GetSpacingUnits().Q;
    const int32_t above = c.CenterY - fa - q, below = c.CenterY + q;
    std::set<int32_t> ys;
    for (const TGraphLegendDrawRec* r : TextsOfOrder(g, ai_Left)) {
      ys.insert(r->Y);
      EXPECT_LT(r->X, c.CenterX);
      const bool inPlot = span == asm_Full || (span == asm_UpperHalf ? r->Y < c.CenterY : r->Y > c.CenterY);
      EXPECT_EQ(r->InPlot, inPlot);
    }
    EXPECT_EQ(ys, (std::set<int32_t>{above, below})) << span;
    // Five phase rings, each labelled.
    int32_t rings = 0;
    for (int32_t i = 0; i < g.GridList(3).Count(); ++i) rings += g.GridList(3).Items(i).IsCircle ? 1 : 0;
    EXPECT_EQ(rings, 5) << span;
    EXPECT_EQ(TextsOfOrder(g, 5).size(), 5u) << span;
    // Title and unit of the value axis above (below for the lower half) the circle.
    const auto legends = LegendItems(g, 3);
    ASSERT_EQ(legends.size(), 2u) << span;
    EXPECT_TRUE(LegendItems(g, 4).empty()) << "no legend for a right axis without curves";
    if (const char* dir = std::getenv("KELO_RENDER_DIR"))
      g.Bitmap().save(QString(dir) + "/curves_polar_phase_" + QString::number(span) + ".png");
    const TGraphAreasRec& a = g.Areas();
    std::set<int32_t> legendYs{legends[0]->Y, legends[1]->Y};
    if (span == asm_LowerHalf)
      EXPECT_EQ(legendYs, (std::set<int32_t>{a.Legends.Bottom - fa, a.Legends.Bottom - 2 * fa}));
    else
      EXPECT_EQ(legendYs, (std::set<int32_t>{a.Legends.Top - fa, a.Legends.Top}));
  }
}

// ====================================================================== legend entries

namespace {

struct EntryCase {
  bool hidden, selected, picture;
  TColor brush;
};

}  // namespace

TEST_F(CurvesLayout, LegendEntryDrawsSampleAndText) {
  TQGraph_Curves g;
  Prepare(g);
  TCurveDataGraph* c = AddResponse(g, 0, Flat, "Tweeter on axis");
  const TColor colour = g.GetCurveColor(c->Pen.Number).Colour;
  const EntryCase cases[] = {
      {false, false, false, clWhite}, {true, false, false, clWhite}, {false, true, false, clNavy},
      {false, true, false, clYellow}, {false, false, true, clWhite},
  };
  for (const EntryCase& k : cases) {
    c->SetHidden(k.hidden);
    RecordingCanvas canvas;
    canvas.SetPpi(96);
    canvas.Font.Size = 8;  // 11 pixels high
    canvas.Font.Color = clGreen;
    canvas.Brush.Color = k.brush;
    c->LegendWidth = -1;
    g.DrawLegendItem(canvas, c, TRect{10, 0, 400, 16}, true, k.selected, k.picture);
    int32_t samples = 0;
    for (const TCanvasCall& call : canvas.CallsOf(TCanvasOp::FillRect)) samples += call.Brush.Color == colour ? 1 : 0;
    EXPECT_EQ(samples > 0, !k.hidden);
    const auto texts = canvas.CallsOf(TCanvasOp::TextRect);
    ASSERT_EQ(texts.size(), 1u);
    const TCanvasCall& t = texts[0];
    EXPECT_NE(t.Text.find("Tweeter on axis"), std::string::npos);
    // The text starts one font height after the sample (two font heights long).
    const int32_t sampleRight = k.hidden ? 10 : 10 + 1 + 2 + 2 * 11;
    EXPECT_EQ(t.Points[0].X, sampleRight + 11) << k.hidden;
    if (k.selected) {
      EXPECT_EQ(t.Font.Color, IsDarkColor(k.brush) ? clWhite : clBlack);
      EXPECT_EQ(t.Font.Style & fsBold, fsBold);
    } else {
      EXPECT_EQ(t.Font.Color, clGreen);
      EXPECT_EQ(t.Font.Style & fsBold, 0);
    }
    // A list line keeps the text's right edge in the curve; a picture leaves it.
    if (k.picture) {
      EXPECT_EQ(c->LegendWidth, -1);
      EXPECT_EQ(t.Points[0].Y, 0);
    } else {
      canvas.Font = t.Font;
      EXPECT_EQ(c->LegendWidth, t.Points[0].X + canvas.TextWidth(t.Text));  // the text fits
      canvas.Font.Color = clGreen;
      canvas.Font.Style = 0;
    }
    // The canvas font is as it was.
    EXPECT_EQ(canvas.Font.Color, clGreen);
    EXPECT_EQ(canvas.Font.Style, 0);
  }
  c->SetHidden(false);
  // A narrow list line cuts the text with an ellipsis; without text only the sample counts.
  RecordingCanvas canvas;
  canvas.SetPpi(96);
  g.DrawLegendItem(canvas, c, TRect{0, 0, 90, 16}, true, false, false);
  const auto texts = canvas.CallsOf(TCanvasOp::TextRect);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].Text, "Tweeter on axis");
  EXPECT_EQ(texts[0].Text.substr(texts[0].Text.size() - 3), "\u2026");
  // The curve keeps the whole text's edge, beyond the line: the list can tell it was cut.
  EXPECT_GT(c->LegendWidth, 90);
  canvas.ClearCalls();
  g.DrawLegendItem(canvas, c, TRect{0, 0, 90, 16}, false, false, false);
  EXPECT_TRUE(canvas.CallsOf(TCanvasOp::TextRect).empty());
  EXPECT_EQ(c->LegendWidth, 90 - 1 - 2);
}

TEST_F(CurvesLayout, LegendTextShowsSidesAndIdentifiersAsAsked) {
  TQGraph_Curves g;
  Prepare(g);
  TCurveDataGraph* a = AddResponse(g, 0, Flat, "woofer");
  const auto textOf = [&](TCurveDataGraph* C) {
    RecordingCanvas canvas;
    g.DrawLegendItem(canvas, C, TRect{0, 0, 600, 16}, true, false, true);
    return canvas.CallsOf(TCanvasOp::TextRect).at(0).Text;
  };
  EXPECT_EQ(textOf(a).find("\"C1\""), std::string::npos);
  EXPECT_EQ(textOf(a).find('L'), std::string::npos) << textOf(a);
  g.ShowIdentifiers = true;
  EXPECT_NE(textOf(a).find("\"C1\": "), std::string::npos) << textOf(a);
  // With curves on both sides each entry tells its side.
  TCurveDataGraph* b = AddResponse(g, 1, Flat, "impedance");
  EXPECT_NE(textOf(a).find("L"), std::string::npos) << textOf(a);
  EXPECT_NE(textOf(b).find("R"), std::string::npos) << textOf(b);
}

// ====================================================================== pictures

TEST_F(CurvesLayout, PictureCarriesTheLegendBlockBelowTheGraph) {
  TQGraph_Curves g;
  Prepare(g, 600, 360);
  ListOfAll list(g);
  g.SetZLBodeType(bt_LeveldB);
  const char* names[] = {"woofer", "midrange", "tweeter", "system"};
  std::vector<TCurveDataGraph*> curves;
  for (const char* n : names) curves.push_back(AddResponse(g, 0, Flat, n));
  Lay(g);
  EXPECT_GT(list.looks, 0);
  EXPECT_EQ(list.look, g.GetLegendListLook());

  TRect block;
  int32_t lineHeight = 0, columns = 0;
  ASSERT_TRUE(g.GetLegendBlockRect(block, lineHeight, columns));
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(block.Bottom, 3 * lineHeight);  // two rows and a line of room
  const TRect outer = g.Areas().Outer;
  QImage plain, withLegend;
  g.PaintToBitmap32(plain, 0, 0);
  g.PaintToBitmap32(withLegend, 8, 0);
  EXPECT_EQ(plain.height(), outer.Bottom - outer.Top + 1);
  EXPECT_EQ(withLegend.height(), plain.height() + block.Bottom);

  // Each curve's sample in its colour, in the block below the graph.
  for (TCurveDataGraph* c : curves) {
    const TColor colour = g.GetCurveColor(c->Pen.Number).Colour;
    bool found = false;
    for (int32_t y = plain.height(); y < withLegend.height() && !found; ++y)
      for (int32_t x = 0; x < withLegend.width() && !found; ++x) {
        const QRgb p = withLegend.pixel(x, y);
        found = qRed(p) == int(colour & 0xFF) && qGreen(p) == int((colour >> 8) & 0xFF) &&
                qBlue(p) == int((colour >> 16) & 0xFF);
      }
    EXPECT_TRUE(found) << c->GetLegend();
  }
  // A hidden curve leaves the block.
  curves[3]->SetHidden(true);
  ASSERT_TRUE(g.GetLegendBlockRect(block, lineHeight, columns));
  EXPECT_EQ(block.Bottom, 3 * lineHeight);
  curves[3]->SetHidden(false);
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) withLegend.save(QString(dir) + "/curves_legend_block.png");

  // Without a bound legend list there is no block.
  g.SetLegendListbox(nullptr);
  EXPECT_FALSE(g.GetLegendBlockRect(block, lineHeight, columns));
  g.SetLegendListbox(&list);
}

TEST_F(CurvesLayout, LegendBlockOverflowEndsWithDots) {
  TQGraph_Curves g;
  Prepare(g, 640, 360);
  ListOfAll list(g);
  for (int32_t i = 0; i < 10; ++i) AddResponse(g, 0, Flat, "curve " + std::to_string(i + 1));
  Lay(g);
  const int32_t saved = CurveDefaults().LegendsDrawLimit;
  CurveDefaults().LegendsDrawLimit = 5;
  RecordingCanvas canvas;
  canvas.SetPpi(96);
  g.DrawLegendBelow(canvas, 8 | 0x10);
  CurveDefaults().LegendsDrawLimit = saved;
  std::vector<TCanvasCall> entries;
  const TCanvasCall* dots = nullptr;
  const auto texts = canvas.CallsOf(TCanvasOp::TextRect);
  for (const TCanvasCall& t : texts) {
    if (t.Text == "...")
      dots = &t;
    else
      entries.push_back(t);
  }
  // Six entries, three to a column, the identifiers shown for this picture only.
  ASSERT_EQ(entries.size(), 6u);
  std::set<int32_t> columnsX;
  for (const TCanvasCall& t : entries) {
    EXPECT_NE(t.Text.find("\"C"), std::string::npos) << t.Text;
    columnsX.insert(t.Points[0].X);
  }
  EXPECT_EQ(columnsX.size(), 2u);
  EXPECT_FALSE(g.ShowIdentifiers);
  ASSERT_NE(dots, nullptr);
  // "..." in the last line of the block, at its left edge.
  EXPECT_EQ(dots->Points[0].X, g.Areas().Plot.Left);
  int32_t lastEntry = 0;
  for (const TCanvasCall& t : entries) lastEntry = std::max(lastEntry, t.Points[0].Y);
  EXPECT_GT(dots->Points[0].Y, lastEntry);
  // Without flag 8 nothing is drawn below.
  canvas.ClearCalls();
  g.DrawLegendBelow(canvas, 0x10);
  EXPECT_TRUE(canvas.Calls().empty());
}

namespace {

// A three-way loudspeaker: second-order sections around 500 Hz and 4 kHz, a 45 Hz box high-pass.
double HighPass(double F, double Fc) { return (F * F) / std::sqrt(std::pow(Fc * Fc - F * F, 2) + 2 * std::pow(Fc * F, 2)); }
double LowPass(double F, double Fc) { return (Fc * Fc) / std::sqrt(std::pow(Fc * Fc - F * F, 2) + 2 * std::pow(Fc * F, 2)); }
double Woofer(double F) { return HighPass(F, 45.0) * LowPass(F, 500.0); }
double Midrange(double F) { return 0.9 * HighPass(F, 500.0) * LowPass(F, 4000.0); }
double Tweeter(double F) { return 0.8 * HighPass(F, 4000.0) * LowPass(F, 30000.0); }
double System(double F) { return HighPass(F, 45.0) * (0.95 + 0.1 * std::exp(-std::pow(std::log(F / 2500.0), 2))); }
// Impedance: 6.4 ohm with the box resonance at 52 Hz and the voice coil's rise.
double Impedance(double F) {
  const double q = 3.0, f0 = 52.0;
  const double x = q * (F / f0 - f0 / F);
  return 6.4 + 24.0 / std::sqrt(1.0 + x * x) + 6.4 * F / 8000.0;
}

}  // namespace

TEST_F(CurvesLayout, FrequencyResponsePictureWithLegend) {
  TQGraph_Curves g;
  Prepare(g, 640, 400);
  ListOfAll list(g);
  g.SetZLBodeType(bt_LeveldB);
  g.SetZRBodeType(bt_Ampl);
  g.SetAxisLegendText(ai_Left, "Sound pressure");
  g.SetAxisLegendText(ai_Right, "Impedance");
  g.SetAxisUnitType(ai_Right, ut_Resistance);
  g.SetAxisLegendText(ai_X, "Frequency");
  g.SetAxisUnitType(ai_X, ut_Frequency);
  AddResponse(g, 0, Woofer, "Woofer");
  AddResponse(g, 0, Midrange, "Midrange");
  AddResponse(g, 0, Tweeter, "Tweeter");
  AddResponse(g, 0, System, "System, on axis");
  AddResponse(g, 1, Impedance, "Impedance");
  g.Refresh(1 | 4 | 8);
  g.SetZLRange(TRange{-40.0, 10.0});
  g.RebuildBuffer();
  const auto left = LegendItems(g, 3), right = LegendItems(g, 4);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_NE(left[0]->Text.find("Sound pressure"), std::string::npos) << left[0]->Text;
  EXPECT_NE(right[0]->Text.find("Impedance"), std::string::npos) << right[0]->Text;
  QImage picture;
  g.PaintToBitmap32(picture, 8, 0);
  EXPECT_GT(picture.height(), g.Areas().Outer.Bottom + 1);
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) picture.save(QString(dir) + "/curves_response_legend.png");

  // The impedance on a detached upper half with its phase, the plot with inside labels.
  g.Layout().General.RightOrdinateMode = 3;
  g.Layout().General.GridStyle[0] = 3;
  g.SetZRBodeType(bt_Ampl_Phase);
  g.Refresh(8);
  g.RebuildBuffer();
  EXPECT_EQ(g.GridList(3).Count(), 5);
  g.PaintToBitmap32(picture, 8 | 0x10, 0);
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) picture.save(QString(dir) + "/curves_detached_phase.png");
}

// An impedance beside a level on the left's grid: the right ordinate labels round values of
// its own scale (not 6.233, 20.455 where the left's lines happen to cross it), in order,
// while the lines stay the left's.
TEST_F(CurvesLayout, SharedRightOrdinateLabelsRoundValuesOfItsOwn) {
  const struct {
    TRange Left, Right;
  } cases[] = {{{-40.0, 10.0}, {0.0, 36.8}}, {{-45.0, 5.0}, {3.0, 47.0}}, {{60.0, 110.0}, {0.0, 100.0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Right.Max);
    TQGraph_Curves g;
    Prepare(g, 640, 400);
    g.SetZLBodeType(bt_LeveldB);
    g.SetZRBodeType(bt_Ampl);
    g.SetAxisUnitType(ai_Right, ut_Resistance);
    AddResponse(g, 0, Woofer, "Woofer");
    AddResponse(g, 1, Impedance, "Impedance");
    Lay(g);
    g.SetZLRange(c.Left);
    g.SetZRRange(c.Right);
    g.RebuildBuffer();
    ASSERT_EQ(g.Layout().General.RightOrdinateMode, 0);
    const auto labels = TextsOfOrder(g, ai_Right);
    ASSERT_GE(labels.size(), 3u);
    std::vector<double> values;
    for (const TGraphLegendDrawRec* r : labels) {
      const std::string text = r->Text.substr(0, r->Text.find_first_not_of("0123456789.-"));
      ASSERT_FALSE(text.empty()) << r->Text;
      const double v = std::stod(text);
      // a round value: at most one decimal
      const size_t dot = text.find('.');
      EXPECT_LE(dot == std::string::npos ? 0 : text.size() - dot - 1, 1u) << r->Text;
      values.push_back(v);
    }
    std::sort(values.begin(), values.end());
    EXPECT_TRUE(std::adjacent_find(values.begin(), values.end()) == values.end());
    // The lines are the left ordinate's, each with the right value at its height.
    int32_t pairs = 0;
    for (int32_t i = 0; i < g.GridList(0).Count(); ++i) pairs += g.GridList(0).Items(i).ValueCount() == 2;
    EXPECT_GE(pairs, 3);
  }
}

TEST_F(CurvesLayout, PictureSizeCountsTheLegendAsThePictureShowsIt) {
  // Identifiers widen the entries: for some name length they need one column where
  // plain entries take two, and the picture must grow with them.
  bool differed = false;
  for (int32_t length = 20; length <= 90 && !differed; length += 2) {
    TQGraph_Curves g;
    Prepare(g, 640, 360);
    ListOfAll list(g);
    for (int32_t i = 0; i < 4; ++i) AddResponse(g, 0, Flat, std::string(size_t(length), char('a' + i)));
    Lay(g);
    TRect plain{}, identified{};
    ASSERT_TRUE(g.GetLegendBelowRect(8, plain));
    ASSERT_TRUE(g.GetLegendBelowRect(8 | 0x10, identified));
    EXPECT_FALSE(g.ShowIdentifiers);
    TRect none{};
    EXPECT_FALSE(g.GetLegendBelowRect(0x10, none));
    if (identified.Bottom == plain.Bottom) continue;
    differed = true;
    const int32_t outer = g.Areas().Outer.Bottom - g.Areas().Outer.Top + 1;
    EXPECT_EQ(g.PictureSize(8 | 0x10).Height, outer + identified.Bottom);
    EXPECT_EQ(g.PictureSize(8).Height, outer + plain.Bottom);
    // Every entry is drawn inside the picture.
    QImage picture;
    g.PaintToBitmap32(picture, 8 | 0x10, 0);
    RecordingCanvas canvas;
    g.DrawLegendBelow(canvas, 8 | 0x10);
    const auto texts = canvas.CallsOf(TCanvasOp::TextRect);
    ASSERT_EQ(texts.size(), 4u);
    for (const TCanvasCall& t : texts) EXPECT_LE(t.Rect.Bottom, picture.height() + g.Areas().Outer.Top);
  }
  EXPECT_TRUE(differed);
}

TEST_F(CurvesLayout, RightOrdinateAloneSpansThePlot) {
  for (int32_t grid : {0, 2}) {
    TQGraph_Curves g;
    Prepare(g);
    g.Layout().General.GridStyle[0] = grid;
    g.SetZRBodeType(bt_Ampl);
    AddResponse(g, 1, [](double f) { return 4.0 + f / 2000.0; }, "impedance");
    Lay(g);
    const TRect plot = g.Areas().Plot;
    int32_t across = 0;
    for (int32_t i = 0; i < g.GridList(0).Count(); ++i) {
      const TGridLine& l = g.GridList(0).Items(i);
      if (l.P1.Y != l.P2.Y || l.ValueCount() != 1) continue;
      EXPECT_EQ(l.P1.X, plot.Left);
      EXPECT_EQ(l.P2.X, plot.Right);
      ++across;
    }
    EXPECT_GE(across, 2) << grid;
    EXPECT_TRUE(TextsOfOrder(g, ai_Left).empty()) << grid;
    const auto labels = TextsOfOrder(g, ai_Right);
    if (grid == 0) {
      EXPECT_GE(labels.size(), 2u);
      for (const TGraphLegendDrawRec* r : labels) {
        EXPECT_EQ(r->X, g.Areas().Labels.Right);
        EXPECT_EQ(r->Anchor, 0);
      }
    } else {
      // Inside labels: only the range ends, right-aligned in the plot's right corners.
      ASSERT_EQ(labels.size(), 2u);
      for (const TGraphLegendDrawRec* r : labels) {
        EXPECT_EQ(r->X, plot.Right - g.GetSpacerSize() / 2);
        EXPECT_EQ(r->Anchor, 2);
        EXPECT_TRUE(r->InPlot);
      }
    }
  }
}

TEST_F(CurvesLayout, LegendListLinesAreTheGraphsLegendEntries) {
  TQGraph_Curves g;
  Prepare(g);
  TQGListbox list(&g);
  list.resize(220, 90);
  std::vector<TCurveDataGraph*> curves{AddResponse(g, 0, Woofer, "Woofer"), AddResponse(g, 0, Tweeter, "Tweeter"),
                                       AddResponse(g, 1, Impedance, "Impedance, a rather long legend text")};
  curves[1]->SetHidden(true);
  g.UpdateLegendListbox();
  Lay(g);
  for (TCurveDataGraph* c : curves) c->LegendWidth = 0;
  const QImage shot = list.grab().toImage();
  ASSERT_EQ(list.GetLineCount(false), 3);
  // Each painted line records its text's right edge; the long one runs past the list.
  for (TCurveDataGraph* c : curves) EXPECT_GT(c->LegendWidth, 0) << c->GetLegend();
  EXPECT_GT(curves[2]->LegendWidth, list.viewport()->width());
  EXPECT_LT(curves[0]->LegendWidth, list.viewport()->width());
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) shot.save(QString(dir) + "/curves_legend_list.png");
}
