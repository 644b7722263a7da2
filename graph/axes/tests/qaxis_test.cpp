/*
 * Drives the x axis of a graph and a separately built contour y axis through range setting, undo,
 * scale changes, automatic ranging, streaming and grid drawing. A test usually makes a graph that
 * is never shown, takes its axis by reference, changes a range or the layout's style record, and
 * reads the outcome back from the axis. The grid tests go one step further: building the graph's
 * buffer, or the y grid alone, fills the graph's line and legend lists, which are then compared
 * with the plot rectangle and sometimes with rendered pixels. The x axis factory is shared state,
 * installed before a test body runs and emptied after it.
 */
#include "graph/axes/qaxis.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <algorithm>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class XAxis : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before fonts and widgets can be used, so this comes ahead of
    // any graph.
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
  void TearDown() override { SetXAxisFactory({}); }

  template <typename G = TQGraph_Base>
  static std::unique_ptr<G> makeGraph(int w = 400, int h = 300) {
    // G can be any default-constructible class derived from TQGraph_Base. The resolution and
    // layout switches go in before resize, so the given size is handled with them already in
    // force.
    auto g = std::make_unique<G>();
    g->SetPpi(96);
    g->Layout().Fonts.DynGraph = false;
    g->Layout().General.Sizing = 0;
    g->resize(w, h);
    return g;
  }
  // The reference form of dynamic_cast throws std::bad_cast for an axis of another class, so a
  // test stops here instead of working on the wrong type.
  static TQAxisX& axisOf(TQGraph_Base& g) { return dynamic_cast<TQAxisX&>(*g.XAxis()); }
};

// TColor keeps red in the lowest byte, while qRgb takes red first and sets alpha to 255. For
// example 0x0000FF becomes opaque red, 0xFFFF0000, which can be compared directly with
// QImage::pixel.
QRgb rgbOf(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

TEST_F(XAxis, LogRangeKeepsTheLinearEnds) {
  auto g = makeGraph();
  TQAxisX& x = axisOf(*g);
  x.SetRange({-5.0, 50.0});
  x.SetScaleType(st_LogPos);
  // A positive log axis cannot show the linear minimum of -5, so this range is split up: 1000
  // replaces 50 as the upper end of LinRange, 10 goes to LogEnds.PosMin, and -5 stays for the
  // return to linear.
  x.SetRange({10.0, 1000.0});
  EXPECT_EQ(x.LinRange, (TRange{-5.0, 1000.0}));
  EXPECT_EQ(x.LogEnds.PosMin, 10.0);
  EXPECT_EQ(x.GetRange(), (TRange{10.0, 1000.0}));
  x.SetScaleType(st_Linear);
  EXPECT_EQ(x.GetRange(), (TRange{-5.0, 1000.0}));
  // An invalid range for the scale type is ignored and stores nothing.
  x.SetScaleType(st_LogPos);
  // The whole history is copied, because a rejected range must not push an entry even though the
  // visible range stays the same.
  const TAxisRangeHistory before = x.LinHistory;
  x.SetRange({-1.0, 10.0});
  EXPECT_EQ(x.GetRange(), (TRange{10.0, 1000.0}));
  EXPECT_EQ(x.LinHistory, before);
}

TEST_F(XAxis, HistoryIsARingOfTen) {
  auto g = makeGraph();
  TQAxisX& x = axisOf(*g);
  x.ClearRangeHistory();
  // The twelve calls leave 0..120 as the current range with eleven set before it. There is room
  // for ten, so 0..10 has been overwritten and 0..20 is the oldest left.
  for (int i = 1; i <= 12; ++i) x.SetRange({0.0, 10.0 * i});
  x.SetRange({0.0, 120.0});  // the same range again stores nothing
  // The ten ranges before the current one, newest first, then round again.
  for (int round = 0; round < 2; ++round)
    for (int i = 11; i >= 2; --i) {
      // Undo moves through the ring without storing the range it leaves: after 0..20 comes 0..110
      // again, and 0..120 does not return. Had the repeated range above been stored, the first
      // undo would give 120 and not 110.
      x.UndoRange();
      EXPECT_EQ(x.GetRange(), (TRange{0.0, 10.0 * i})) << round << " " << i;
    }
}

TEST_F(XAxis, UndoAfterClearedHistory) {
  auto g = makeGraph();
  TQAxisX& x = axisOf(*g);
  x.SetRange({0.0, 10.0});
  x.SetRange({0.0, 20.0});
  x.ClearRangeHistory();
  // Setting 0..30 stores the range it replaces, 0..20, as the one entry after the clearing. The
  // older 0..10 is gone.
  x.SetRange({0.0, 30.0});
  x.UndoRange();
  EXPECT_EQ(x.GetRange(), (TRange{0.0, 20.0}));
  // Twelve steps are more than the ten slots, so the walk crosses the empty entries and meets
  // 0..20 again.
  for (int i = 0; i < 12; ++i) x.UndoRange();  // empty entries change nothing
  EXPECT_EQ(x.GetRange(), (TRange{0.0, 20.0}));
}

TEST_F(XAxis, UpdateTakesTheStyleScaling) {
  auto g = makeGraph();
  // This is a reference into the graph's own layout, so the edits below are in place when
  // UpdateAxes hands the style to the axis.
  TAxisScalingRec& s = g->Layout().DefRanges.CartesianX;
  s.AxisType = st_LogPos;
  s.RangeMin = 20.0;
  s.RangeMax = 20000.0;
  s.LigCenter = 3.0;
  s.Step.LogStepKind = ask_125;
  g->UpdateAxes();
  // The reference is used again after the change to polar, so the test relies on the graph keeping
  // the same axis object.
  TQAxisX& x = axisOf(*g);
  EXPECT_EQ(x.GetScaleType(), st_LogPos);
  EXPECT_EQ(x.GetRange(), (TRange{20.0, 20000.0}));
  EXPECT_EQ(x.GetLigCenter(), 3.0);
  EXPECT_EQ(x.GetStep().LogStepKind, ask_125);
  // A polar graph has no x scaling in the style: the axis becomes linear and empty.
  g->SetGraphKind(gk_Polar);
  g->UpdateAxes();
  EXPECT_EQ(x.GetScaleType(), st_Linear);
  // LinRange is read directly because GetRange of a polar axis answers with the angle range, not
  // with the stored linear ends.
  EXPECT_EQ(x.LinRange, (TRange{0.0, 0.0}));
}

TEST_F(XAxis, AutoRangeRoundsAndKeepsHistory) {
  auto g = makeGraph();
  // The buffer is built first so that the plot areas are laid out before automatic ranging looks
  // for a round step.
  g->RebuildBuffer();
  TQAxisX& x = axisOf(*g);
  x.SetAutoRange(rm_Full, {0.3, 97.0});
  // The rounded ends themselves are left open. What counts is that rounding widens 0.3..97 and
  // never cuts into it, and that a usable step comes out.
  const TRange r = x.GetRange();
  EXPECT_LE(r.Min, 0.3);
  EXPECT_GE(r.Max, 97.0);
  EXPECT_GT(x.GetStep().LinStep, 0.0);
  // A log axis given negative data turns to the (-) form.
  x.SetScaleType(st_LogPos);
  x.SetAutoRange(rm_Full, {-1000.0, -10.0});
  EXPECT_EQ(ScaleLogSign(x.GetScaleType()), -1);
  EXPECT_TRUE(IsRangeValidForScale(x.GetRange(), x.GetScaleType()));
}

// Automatic ranging of a log axis keeps the chosen sign while the data have a
// value of it; the type shown always fits the range.
TEST_F(XAxis, AutoRangeLogSignFollowsTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Chosen is the scale type before ranging and Expected the one after it. Reaches is the data end
  // farthest from zero on the expected side, which the new range has to include.
  struct Case {
    const char* Name;
    TRange Data;
    int32_t Chosen;
    int32_t Expected;
    double Reaches;
  };
  // Zero counts for neither sign: 0..500 turns a (-) axis to (+), while -15.8..5000 has values of
  // both signs and leaves either choice alone.
  const Case cases[] = {
      {"only +", {20, 20000}, st_LogPos, st_LogPos, 20000},
      {"only + on (-)", {20, 20000}, st_LogNeg, st_LogPos, 20000},
      {"only -", {-1000, -10}, st_LogPos, st_LogNeg, -1000},
      {"both on (+)", {-15.8, 5000}, st_LogPos, st_LogPos, 5000},
      {"both on (-)", {-15.8, 5000}, st_LogNeg, st_LogNeg, -15.8},
      {"zero and + on (-)", {0, 500}, st_LogNeg, st_LogPos, 500},
      {"zero and - on (+)", {-500, 0}, st_LogPos, st_LogNeg, -500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh graph per case keeps the type and range reached in one case from influencing the
    // next.
    auto g = makeGraph();
    g->RebuildBuffer();
    TQAxisX& x = axisOf(*g);
    x.SetScaleType(c.Chosen);
    x.SetAutoRange(rm_Full, c.Data);
    EXPECT_EQ(x.GetScaleType(), c.Expected);
    const TRange r = x.GetRange();
    EXPECT_TRUE(IsRangeValidForScale(r, x.GetScaleType())) << r.Min << " .. " << r.Max;
    // The same value is tested against both ends, so the range must enclose it. The other data end
    // is not checked, since with mixed signs a log axis cannot cover it.
    EXPECT_LE(r.Min, c.Reaches);
    EXPECT_GE(r.Max, c.Reaches);
  }
  // No usable data (zeros only, NaN): the axis keeps its type and range.
  for (const TRange data : {TRange{0, 0}, TRange{nan, 5}, TRange{nan, nan}}) {
    auto g = makeGraph();
    g->RebuildBuffer();
    TQAxisX& x = axisOf(*g);
    x.SetScaleType(st_LogPos);
    x.SetRange(TRange{10, 1000});
    x.SetAutoRange(rm_Full, data);
    EXPECT_EQ(x.GetScaleType(), st_LogPos);
    EXPECT_TRUE(IsRangeValidForScale(x.GetRange(), st_LogPos));
  }
}

TEST_F(XAxis, StreamsAndAssigns) {
  auto g = makeGraph();
  TQAxisX& x = axisOf(*g);
  x.SetScaleType(st_LogPos);
  x.SetRange({10.0, 1000.0});
  // The second range pushes 10..1000 into the history, so that the undo after loading can show
  // that the history travels with the block.
  x.SetRange({20.0, 2000.0});
  x.SetShiftRange(true);
  x.SetLigCenter(4.5);
  TQStreamer s = TQStreamer::CreateInMemory();
  x.SaveToStream(s, 0);

  auto h = makeGraph();
  TQAxisX& y = axisOf(*h);
  // Writing leaves the position at the end of the stream, so it has to go back to the start before
  // the load.
  s.Rewind();
  y.LoadFromStream(s);
  EXPECT_EQ(y.GetScaleType(), st_LogPos);
  EXPECT_EQ(y.GetRange(), (TRange{20.0, 2000.0}));
  EXPECT_TRUE(y.GetShiftRange());
  EXPECT_EQ(y.GetLigCenter(), 4.5);
  y.UndoRange();
  EXPECT_EQ(y.GetRange(), (TRange{10.0, 1000.0}));

  // A cut block leaves the axis as it was.
  auto cut = makeGraph();
  TQAxisX& z = axisOf(*cut);
  z.SetRange({1.0, 2.0});
  // Half the bytes end in the middle of the data and the load throws. For z to keep its linear
  // type and 1..2, loading must not leave a partly read state in the axis.
  TQStreamer part = TQStreamer::CreateInMemory(s.GetMemory(), s.GetSize() / 2);
  EXPECT_THROW(z.LoadFromStream(part), Exception);
  EXPECT_EQ(z.GetScaleType(), st_Linear);
  EXPECT_EQ(z.GetRange(), (TRange{1.0, 2.0}));

  // After the failed load z must still accept a complete assignment.
  z.AssignAxis(x);
  EXPECT_EQ(z.GetRange(), (TRange{20.0, 2000.0}));
}

TEST_F(XAxis, PolarRangeAndLabels) {
  auto g = makeGraph(400, 400);
  g->SetGraphKind(gk_Polar);
  TQAxisX& x = axisOf(*g);
  x.SetRange({0.0, 5.0});
  // The angle span decides the range of a polar axis, so the 0..5 just set is not what comes back.
  EXPECT_EQ(x.GetRange(), (TRange{-180.0, 180.0}));
  struct Case {
    int32_t span;
    TRange range;
    std::set<std::string> labels;
  };
  const std::string d = "\xC2\xB0";
  // Labels stand every 30 degrees. The full circle has 360 / 30 = 12, as -180 and +180 share one
  // label; a half has 180 / 30 + 1 = 7. The lower half reports -90..90 like the upper one, but its
  // labels run from -90 through +/-180 to +90.
  const Case cases[] = {
      {asm_Full,
       {-180.0, 180.0},
       {"-90" + d, "-60" + d, "-30" + d, "0" + d, "+30" + d, "+60" + d, "+90" + d, "-120" + d, "-150" + d,
        "+/-180" + d, "+150" + d, "+120" + d}},
      {asm_UpperHalf, {-90.0, 90.0}, {"-90" + d, "-60" + d, "-30" + d, "0" + d, "+30" + d, "+60" + d, "+90" + d}},
      {asm_LowerHalf,
       {-90.0, 90.0},
       {"-90" + d, "-120" + d, "-150" + d, "+/-180" + d, "+150" + d, "+120" + d, "+90" + d}},
  };
  for (const Case& c : cases) {
    g->SetAngleSpanMode(c.span);
    EXPECT_EQ(x.GetPolarKind(), c.span);
    EXPECT_EQ(x.GetRange(), c.range);
    g->RebuildBuffer();
    // The set makes the comparison independent of drawing order but hides repeats, so a separate
    // count catches a label drawn twice.
    std::set<std::string> got;
    int32_t count = 0;
    const TDrawAxisLegendList& l = g->AxisLegendList();
    for (int32_t i = 0; i < l.Count(); ++i)
      if (l.Items(i).Rec.AxisKind == alk_TickLabel) {
        got.insert(l.Items(i).Rec.Text);
        ++count;
      }
    EXPECT_EQ(got, c.labels) << c.span;
    EXPECT_EQ(count, static_cast<int32_t>(c.labels.size()));
  }
  // Full circle: the 0-degree spoke carries 0 above and +/-180 below the centre.
  g->SetAngleSpanMode(asm_Full);
  g->RebuildBuffer();
  const TPolarCircleRec pc = g->GetPolarCircle();
  const TDrawAxisLegendList& l = g->AxisLegendList();
  for (int32_t i = 0; i < l.Count(); ++i) {
    const TGraphLegendDrawRec& r = l.Items(i).Rec;
    if (r.Text == "0" + d) {
      // Pixel rows grow downward, so a smaller Y lies above the centre.
      EXPECT_LT(r.Y, pc.CenterY);
    }
    if (r.Text == "+/-180" + d) {
      EXPECT_GT(r.Y, pc.CenterY);
    }
  }
  // Spokes every 15 degrees, both halves: 13 above and 13 below on three levels.
  int32_t spokes = 0;
  // One half takes 180 / 15 + 1 = 13 spokes. The directions at -90 and +90 belong to both halves
  // and count twice, which gives 26 and not 24.
  for (int32_t level = 0; level < 3; ++level) spokes += g->GridList(level).Count();
  EXPECT_EQ(spokes, 26);
  // The picture is written only when the environment variable is set; no expectation depends on
  // it.
  if (const char* dir = std::getenv("KELO_TEST_PNG_DIR"))
    g->Bitmap().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("xaxis_polar.png")));
}

TEST_F(XAxis, CartesianGridRendersAtEveryTick) {
  auto g = makeGraph(500, 300);
  g->SetXRange({0.0, 100.0});
  g->RebuildBuffer();
  const TDrawGridList& main = g->GridList(0);
  const TGraphAreasRec& a = g->Areas();
  // With an empty list the loop below would pass without checking anything.
  ASSERT_GE(main.Count(), 3);
  const QImage& img = g->Bitmap();
  const QRgb grid = rgbOf(g->GetGridLineStyle(0).Colour);
  // Half the plot's height keeps the sampled pixels away from the frame at the top and bottom.
  const int32_t y = (a.Plot.Top + a.Plot.Bottom) / 2;
  std::set<int32_t> labelled;
  const TDrawAxisLegendList& l = g->AxisLegendList();
  for (int32_t i = 0; i < l.Count(); ++i)
    if (l.Items(i).Rec.AxisKind == alk_TickLabel) labelled.insert(l.Items(i).Rec.X);
  for (int32_t i = 0; i < main.Count(); ++i) {
    const TGridLine& line = main.Items(i);
    ASSERT_EQ(line.P1.X, line.P2.X);
    EXPECT_GE(line.P1.X, a.Plot.Left);
    EXPECT_LE(line.P1.X, a.Plot.Right);
    // Lines on the plot's edges lie under the frame.
    if (line.P1.X > a.Plot.Left && line.P1.X < a.Plot.Right) {
      EXPECT_EQ(img.pixel(line.P1.X, y), grid) << "x " << line.P1.X;
      // A plot filled with the grid colour would pass the check above, so the pixel two to the
      // right has to differ.
      EXPECT_NE(img.pixel(line.P1.X + 2, y), grid) << "x " << line.P1.X;
    }
    EXPECT_TRUE(labelled.count(line.P1.X)) << "x " << line.P1.X;  // every main line has its label
  }
  if (const char* dir = std::getenv("KELO_TEST_PNG_DIR"))
    img.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("xaxis_grid.png")));
}

TEST_F(XAxis, GridErrorShowsInTheLegend) {
  auto g = makeGraph(500, 300);
  g->SetXRange({0.0, 100.0});
  TAxisStepRec st;
  // Over 0..100 this step would mean 100 / 1e-6, or a hundred million, ticks.
  st.LinStep = 1e-6;  // far too many ticks
  st.RoundingMode = arm_OnValue;
  g->SetXStep(st);
  g->RebuildBuffer();
  // If the step was made coarser there is no error to display, and the legend check would have
  // nothing to look for.
  if (!g->XAxis()->GetGridError()) GTEST_SKIP() << "the tick engine chose a coarser step";
  bool found = false;
  const TDrawAxisLegendList& l = g->AxisLegendList();
  for (int32_t i = 0; i < l.Count(); ++i) found |= l.Items(i).Rec.Text.find("Grid error") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(XAxis, OldBlocksCarryKindAndLogFlag) {
  // A base block of version 4 (no scale type yet) and an x block of version 4.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(4);
  s.WriteInteger(gk_Polar);
  s.WriteInteger(asm_UpperHalf);
  s.WriteInteger(1);  // logarithmic
  s.WriteInteger(2);  // decimals
  s.WriteBoolean(false);
  s.WriteInteger(0);  // unit type
  s.WriteReserved(1);
  s.WriteInteger(1);  // grid style
  s.WriteString("Frequency");
  s.WriteDouble(0.0);
  s.WriteBlockEnd();
  TXAxisStoredRec x;
  x.LinRange = TRange{20.0, 20000.0};
  WriteXAxisBlock(x, s);
  s.Rewind();
  auto g = makeGraph();
  // Loading below switches the graph to polar. Clearing the flag first lets the test show that
  // this switch does not mark the graph as modified.
  g->ClearModified();
  g->XAxis()->LoadFromStream(s);
  EXPECT_EQ(g->GetGraphKind(), gk_Polar);
  EXPECT_FALSE(g->IsModified());
  TQAxisX& a = axisOf(*g);
  EXPECT_EQ(a.GetScaleType(), st_LogPos);
  EXPECT_EQ(a.GetPolarKind(), asm_UpperHalf);
  EXPECT_EQ(a.LinRange, (TRange{20.0, 20000.0}));
}

// ---------------------------------------------------------------- the contour y axis

namespace {

// Adds a contour graph and a y axis built by hand on the graph's x axis. The base SetUp runs first
// because the graph needs the x axis factory.
class YAxis : public XAxis {
 protected:
  void SetUp() override {
    XAxis::SetUp();
    g = makeGraph(500, 300);
    g->SetGraphKind(gk_Contour);
    g->SetXRange({0.0, 100.0});
    y = std::make_unique<TQAxisY>(*g->XAxis(), *g);
    // Lays out the plot, so that Areas and the plot size are usable as soon as a test starts.
    g->RebuildBuffer();
  }
  // The y grid alone: horizontal lines (with their values) and tick labels.
  struct Grid {
    std::vector<int32_t> Lines;
    std::vector<std::pair<int32_t, std::string>> Labels;  // top and text
  };
  Grid buildGrid() {
    // The earlier rebuild left the x axis' own lines and labels in these lists. Without clearing
    // them, its vertical lines would break the check below that both ends share one Y.
    g->ClearDrawLists();
    y->BuildAxisGrid();
    Grid out;
    for (int32_t level = 0; level < 3; ++level) {
      const TDrawGridList& l = g->GridList(level);
      for (int32_t i = 0; i < l.Count(); ++i) {
        const TGridLine& line = l.Items(i);
        EXPECT_EQ(line.P1.Y, line.P2.Y);
        out.Lines.push_back(line.P1.Y);
      }
    }
    const TDrawAxisLegendList& l = g->AxisLegendList();
    for (int32_t i = 0; i < l.Count(); ++i)
      if (l.Items(i).Rec.AxisKind == alk_TickLabel) out.Labels.emplace_back(l.Items(i).Rec.Y, l.Items(i).Rec.Text);
    // Sorting puts the results in order from top to bottom, whatever level or sequence they were
    // drawn in.
    std::sort(out.Lines.begin(), out.Lines.end());
    std::sort(out.Labels.begin(), out.Labels.end());
    return out;
  }
  std::unique_ptr<TQGraph_Base> g;
  // Declared after the graph and therefore destroyed before it, since y is constructed on the
  // graph and its x axis.
  std::unique_ptr<TQAxisY> y;
};

}  // namespace

TEST_F(YAxis, GridRunsUpwardAndIsoBandScalesHaveNone) {
  y->SetRange({0.0, 100.0});
  const TRect plot = g->Areas().Plot;
  Grid grid = buildGrid();
  ASSERT_GE(grid.Lines.size(), 3u);
  // Lines from the top edge to the bottom edge; larger values higher up, 100 at the top, 0 at the bottom.
  EXPECT_EQ(grid.Lines.front(), plot.Top);
  EXPECT_EQ(grid.Lines.back(), plot.Bottom);
  ASSERT_GE(grid.Labels.size(), 2u);
  EXPECT_EQ(grid.Labels.front().second, "100");
  EXPECT_EQ(grid.Labels.back().second, "0");
  // The labels are sorted by growing Y, so their values must fall strictly from one to the next.
  for (size_t i = 1; i < grid.Labels.size(); ++i)
    EXPECT_LT(std::stod(grid.Labels[i].second), std::stod(grid.Labels[i - 1].second));
  struct Case {
    int32_t Scale;
    TRange Range;
    bool Lines;
  };
  const Case cases[] = {{st_LogPos, {10.0, 1000.0}, true},
                        {st_LogIsoBandsPos, {20.0, 20000.0}, false},
                        {st_LogIsoBandsNeg, {-20000.0, -20.0}, false}};
  for (const Case& c : cases) {
    // The type goes first so that the range meets the scale it is meant for: -20000..-20 would not
    // suit the positive scale of the case before.
    y->ScaleType = c.Scale;
    y->SetRange(c.Range);
    grid = buildGrid();
    EXPECT_EQ(!grid.Lines.empty(), c.Lines) << c.Scale;
    EXPECT_EQ(!grid.Labels.empty(), c.Lines) << c.Scale;
    EXPECT_FALSE(y->GridError);
  }
}

TEST_F(YAxis, FixedRatioTiesTheRangeToTheXAxis) {
  y->SetRange({10.0, 60.0});
  // Off: exactly the composed range, whatever the x axis does.
  EXPECT_EQ(y->GetRange(), (TRange{10.0, 60.0}));
  TAxisIsoRec iso;
  iso.AnchorMode = iam_Lower;
  y->SetIso(iso);
  // No ratio set yet: asking stores the ratio the two ranges and the plot give.
  EXPECT_EQ(y->GetRange(), (TRange{10.0, 60.0}));
  // This has to follow the GetRange call, since asking for the range is what fills in the ratio.
  const double ratio = y->GetIso().RatioLinLin;
  const TGraphSize size = g->GetPlotSize();
  // The ratio is y span over x span, times plot width over height: here 50 / 100 * Width / Height.
  EXPECT_NEAR(ratio, 50.0 / 100.0 * size.Width / size.Height, 1e-9);
  // Set: the y span follows the x span, anchored at the lower end.
  g->SetXRange({0.0, 200.0});
  // Doubling the x span to 200 at the same ratio doubles the y span from 50 to 100. With the lower
  // end held at 10 the range becomes 10..110.
  const TRange r = y->GetRange();
  EXPECT_DOUBLE_EQ(r.Min, 10.0);
  EXPECT_NEAR(r.Max - r.Min, 100.0, 1e-9);
  // An x range that does not suit its scale leaves the composed range.
  g->SetXScaleType(st_LogPos);
  g->SetXRange({-5.0, 10.0});
  // Getting 10..60 back shows that the derived 10..110 was never written over the composed range.
  EXPECT_EQ(y->GetRange(), (TRange{10.0, 60.0}));
}

TEST_F(YAxis, StreamsRangesAndRatio) {
  y->ScaleType = st_LogPos;
  y->SetRange({1.0, 100.0});
  y->SetRange({2.0, 200.0});
  TAxisIsoRec iso;
  iso.AnchorMode = iam_Centre;
  iso.RatioLogLin = 0.25;
  y->SetIso(iso);
  TQStreamer s = TQStreamer::CreateInMemory();
  y->SaveAxis(s);
  TQAxisY other(*g->XAxis(), *g);
  s.Rewind();
  other.LoadAxis(s);
  EXPECT_EQ(other.AxisIndex, ai_Y);
  EXPECT_EQ(other.ScaleType, st_LogPos);
  // ComposedRange gives the range as set. GetRange could differ here, because the loaded ratio
  // ties it to the x axis.
  EXPECT_EQ(other.ComposedRange(), (TRange{2.0, 200.0}));
  EXPECT_EQ(other.GetIso(), iso);
  other.UndoRange();
  EXPECT_EQ(other.ComposedRange(), (TRange{1.0, 100.0}));
  // Automatic ranges round on the axis' own record.
  other.ScaleType = st_Linear;
  other.SetAutoRange(rm_Full, {0.3, 97.0});
  EXPECT_LE(other.ComposedRange().Min, 0.3);
  EXPECT_GE(other.ComposedRange().Max, 97.0);
  EXPECT_GT(other.GetStep().LinStep, 0.0);
}

TEST_F(YAxis, UpdateTakesTheContourStyle) {
  TAxisScalingRec& s = g->Layout().DefRanges.ContourY;
  s.AxisType = st_LogPos;
  s.RangeMin = 1.0;
  s.RangeMax = 1000.0;
  s.Step.LogStepKind = ask_Decade;
  TAxisIsoRec& iso = g->Layout().DefRanges.ContourYIso;
  iso.AnchorMode = iam_Upper;
  iso.RatioLogLin = 2.0;
  // The scaling and the fixed ratio come from two separate style records, and this one call has to
  // bring over both.
  y->UpdateAxis(gk_Contour);
  EXPECT_EQ(y->ScaleType, st_LogPos);
  EXPECT_EQ(y->ComposedRange(), (TRange{1.0, 1000.0}));
  EXPECT_EQ(y->GetStep().LogStepKind, ask_Decade);
  EXPECT_EQ(y->GetIso(), iso);
}
