/*
 * Checks how a value axis keeps its own axis type, range and history for each display type, and
 * how automatic scaling derives a range from curves. The scaling tests fill a curve list, set up a
 * model, copy its state into a range record and hand all of it to AutoScaleValueAxis, which writes
 * its result into the model and the type variable. The record is a snapshot, so the model has to
 * be set up before the record is made. The last test covers the zero of right-hand labels on a
 * shared grid.
 */
#include "graph/axes/value_axis_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/axes/qaxis_value.h"
#include "foundation/core/utils.h"

using namespace kelo;

namespace {

// A frequency response 20 Hz .. 20 kHz with magnitude Mag(f) and phase 0.
void AddResponse(TCurveDataListGraph& L, double (*Mag)(double)) {
  TCurveDataGraph* c = L.AddCurve(nullptr, 61, true, "r");
  for (int32_t i = 0; i <= 60; ++i) {
    // Twenty points per decade: i = 0 gives 20 Hz, i = 20 gives 200 Hz and i = 60 gives 20 kHz,
    // matching the 61 passed to AddCurve.
    const double f = 20.0 * std::pow(10.0, i / 20.0);
    c->AddPoint(f, Mag(f), 0.0);
  }
  L.CheckCurves();
}

// Display type and step are copied from the model, so set those first. The x range of 10 to 100000
// is wider than the 20 Hz to 20 kHz responses and cuts nothing off them; tests with other x data
// replace it.
TAxisRangeRec RecFor(const TValueAxisModel& A, int32_t ScaleType) {
  TAxisRangeRec r;
  r.ScaleType = ScaleType;
  r.XScaleType = st_LogPos;
  r.XRange = TRange{10.0, 100000.0};
  r.BodeType = A.GetBodeType();
  r.Step = A.GetStep();
  r.AxisIndex = ai_Left;
  return r;
}

}  // namespace

TEST(ValueAxisModel, DisplayTypeSwitchRestoresTypeRangeAndHistory) {
  TValueAxisModel a;
  a.SetBodeType(bt_Ampl);
  a.SetAxisType(st_LogPos);
  a.SetRangeOf(bt_Ampl, TRange{0.01, 10.0});
  // This second range pushes 0.01 .. 10 into history entry 0, which is the entry the undo further
  // down brings back.
  a.SetRangeOf(bt_Ampl, TRange{0.1, 100.0});
  // The log type was stored for the amplitude only, so the phase still answers the linear type the
  // constructor gave it.
  EXPECT_EQ(a.SetBodeType(bt_Phase), st_Linear);
  a.SetRangeOf(bt_Phase, TRange{-180.0, 180.0});
  EXPECT_EQ(a.GetRangeOf(bt_Phase, nullptr), (TRange{-180.0, 180.0}));

  EXPECT_EQ(a.SetBodeType(bt_Ampl), st_LogPos);
  EXPECT_EQ(a.GetRangeOf(bt_Ampl, nullptr), (TRange{0.1, 100.0}));
  a.UndoRangeOf(bt_Ampl);
  EXPECT_EQ(a.GetRangeOf(bt_Ampl, nullptr), (TRange{0.01, 10.0}));
  // The phase type kept its own range through all that.
  EXPECT_EQ(a.ComposedRangeOf(bt_Phase), (TRange{-180.0, 180.0}));
}

TEST(ValueAxisModel, RangesInvalidForTheTypeAreIgnored) {
  TValueAxisModel a;
  a.SetBodeType(bt_Ampl);
  a.SetAxisType(st_LogPos);
  a.SetRangeOf(bt_Ampl, TRange{1.0, 10.0});
  // Each of the next three calls must return before the history push as well as before the write:
  // a negative end on a (+) log scale, a range without width, and a NaN end.
  a.SetRangeOf(bt_Ampl, TRange{-1.0, 10.0});  // not for a (+) log scale
  a.SetRangeOf(bt_Ampl, TRange{5.0, 5.0});
  a.SetRangeOf(bt_Ampl, TRange{NAN, 5.0});
  EXPECT_EQ(a.GetRangeOf(bt_Ampl, nullptr), (TRange{1.0, 10.0}));
  a.ClearRangeHistories();
  // Entry 0 holds the current linear part rather than an empty range, so an undo right after
  // clearing lands on the range already shown.
  EXPECT_EQ(a.Data.LinHistories[bt_Ampl][0], a.Data.LinRanges[bt_Ampl]);
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(a.Data.LinHistories[bt_Ampl][i], (TRange{0.0, 0.0}));
}

TEST(ValueAxisModel, AutoScaleOnAmplitudePlusPhaseSetsBothTypes) {
  TCurveDataListGraph curves(nullptr);
  AddResponse(curves, [](double f) { return 0.5 + f / 20000.0; });
  TValueAxisModel a;
  a.SetBodeType(bt_Ampl_Phase);
  int32_t type = a.GetAxisType();
  // Only the magnitude part of the combined type is measured, and the result is stored under both
  // the single and the combined type. The data runs from 0.501 at 20 Hz to 1.5 at 20 kHz.
  ASSERT_TRUE(AutoScaleValueAxis(curves, rm_Full, RecFor(a, type), a, type));
  const TRange ampl = a.ComposedRangeOf(bt_Ampl);
  EXPECT_EQ(a.ComposedRangeOf(bt_Ampl_Phase), ampl);
  EXPECT_LE(ampl.Min, 0.5 + 20.0 / 20000.0);
  EXPECT_GE(ampl.Max, 1.5);
  // An upper bound on the rounding: a top of 1.5 may grow to a round number but must not double.
  EXPECT_LT(ampl.Max, 3.0);
}

TEST(ValueAxisModel, AutoScaleLevelAxisOverTheShownXRange) {
  // A dB response of a driver: +20 dB above 1 kHz, 0 dB below. Only 20..500 Hz is shown.
  TCurveDataListGraph curves(nullptr);
  TCurveDataGraph* c = curves.AddCurve(nullptr, 61, false, "r");
  for (int32_t i = 0; i <= 60; ++i) {
    const double f = 20.0 * std::pow(10.0, i / 20.0);
    // The points below 1 kHz end at i = 33 (about 893 Hz), and i = 34 (about 1002 Hz) is the first
    // at +20 dB. The shown range already stops after i = 27 (about 448 Hz), well clear of the
    // step.
    c->AddPoint(f, f < 1000.0 ? 1.0 : 10.0, 0.0);
  }
  curves.CheckCurves();
  TValueAxisModel a;
  a.SetBodeType(bt_LeveldB);
  int32_t type = st_Linear;
  TAxisRangeRec rec = RecFor(a, type);
  rec.XRange = TRange{20.0, 500.0};
  // All shown points are at 0 dB, so the measured range has no width and must be widened before it
  // can become an axis range.
  ASSERT_TRUE(AutoScaleValueAxis(curves, rm_Full, rec, a, type));
  const TRange r = a.ComposedRangeOf(bt_LeveldB);
  EXPECT_LT(r.Max, 20.0);  // the step at 1 kHz is outside the x range
  EXPECT_LE(r.Min, 0.0);
  EXPECT_EQ(a.ComposedRangeOf(bt_LeveldB_Phase), r);
}

TEST(ValueAxisModel, AutoScaleLeavesTheAxisAloneWithoutData) {
  TValueAxisModel a;
  a.SetBodeType(bt_Ampl);
  a.SetRangeOf(bt_Ampl, TRange{0.0, 2.0});
  // AutoScaleValueAxis changes the model in place, so a copy is needed to compare with afterwards.
  const TValueAxisModel before = a;
  TCurveDataListGraph empty(nullptr);
  int32_t type = st_Linear;
  EXPECT_FALSE(AutoScaleValueAxis(empty, rm_Full, RecFor(a, type), a, type));
  TCurveDataListGraph onePoint(nullptr);
  // A single point has an x position but no x extent to scale over.
  onePoint.AddCurve(nullptr, 1, false, "p")->AddPoint(100.0, 1.0, 0.0);
  EXPECT_FALSE(AutoScaleValueAxis(onePoint, rm_Full, RecFor(a, type), a, type));
  EXPECT_EQ(a.ComposedRangeOf(bt_Ampl), before.ComposedRangeOf(bt_Ampl));
}

TEST(ValueAxisModel, FixedDecadesWithoutDecadesIsFullRange) {
  TCurveDataListGraph curves(nullptr);
  AddResponse(curves, [](double f) { return f / 20.0; });
  TValueAxisModel full, fixed;
  for (TValueAxisModel* m : {&full, &fixed}) {
    m->SetBodeType(bt_Ampl);
    m->SetAxisType(st_LogPos);
  }
  // Each call gets its own type variable, because the scale type is passed by reference and a sign
  // switch in the first call would otherwise leak into the second.
  int32_t t1 = st_LogPos, t2 = st_LogPos;
  TAxisRangeRec rec = RecFor(full, st_LogPos);
  ASSERT_TRUE(AutoScaleValueAxis(curves, rm_Full, rec, full, t1));
  // Zero decades leaves nothing to fix, so the mode falls back to rm_Full and both models must end
  // on the same range for data from 1 to 1000.
  rec.FixedDecades = 0.0;
  ASSERT_TRUE(AutoScaleValueAxis(curves, rm_FullFixedDecades, rec, fixed, t2));
  EXPECT_EQ(full.ComposedRangeOf(bt_Ampl), fixed.ComposedRangeOf(bt_Ampl));
}

TEST(ValueAxisModel, AutoScaleSwitchesLogSignToSuitNegativeData) {
  TCurveDataListGraph curves(nullptr);
  TCurveDataGraph* c = curves.AddCurve(nullptr, 3, false, "n");
  c->AddPoint(1.0, -5.0, 0.0);
  c->AddPoint(2.0, -50.0, 0.0);
  c->AddPoint(3.0, -500.0, 0.0);
  curves.CheckCurves();
  TValueAxisModel a;
  a.SetBodeType(bt_Real);
  a.SetAxisType(st_LogPos);
  int32_t type = st_LogPos;
  TAxisRangeRec rec = RecFor(a, type);
  // The points lie at x = 1, 2 and 3, so a linear x range of 0 .. 4 takes them all in; its zero
  // end would not suit the log x scale RecFor sets.
  rec.XScaleType = st_Linear;
  rec.XRange = TRange{0.0, 4.0};
  ASSERT_TRUE(AutoScaleValueAxis(curves, rm_Full, rec, a, type));
  // The switch has to show in both places, the caller's variable and the model, or the caller
  // would draw a (+) scale over a negative range.
  EXPECT_EQ(type, st_LogNeg);
  EXPECT_EQ(a.GetAxisType(), st_LogNeg);
  const TRange r = a.ComposedRangeOf(bt_Real);
  EXPECT_LE(r.Min, -500.0);
  EXPECT_GE(r.Max, -5.0);
  EXPECT_LT(r.Max, 0.0);
}

// A log axis over real values keeps the sign the user chose while any value has
// it; only data without such a value turn it to the other sign, and the type it
// reports always matches the range it shows.
TEST(ValueAxisModel, AutoScaleLogSignFollowsTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* Name;
    std::vector<double> Values;
    // Serves as the model's stored axis type and as the type passed in, which have to agree at the
    // start.
    int32_t Chosen;
    int32_t Expected;
    double Reaches;  // a value the range must hold
  };
  // Rows with both signs show that the choice wins: -15.8 .. 80 stays on (+) and reaches 80, or
  // stays on (-) and reaches -15.8. Rows of zeros have no sign to follow, so the choice stays and
  // the widened range must reach 1 or -1.
  const Case cases[] = {
      {"only +", {5, 50, 500}, st_LogPos, st_LogPos, 500},
      {"only + on (-)", {5, 50, 500}, st_LogNeg, st_LogPos, 500},
      {"only -", {-5, -50, -500}, st_LogPos, st_LogNeg, -500},
      {"only - on (-)", {-5, -50, -500}, st_LogNeg, st_LogNeg, -500},
      {"both on (+)", {-15.8, -5, 8, 80}, st_LogPos, st_LogPos, 80},
      {"both on (-)", {-15.8, -5, 8, 80}, st_LogNeg, st_LogNeg, -15.8},
      {"both, iso bands (+)", {-15.8, -5, 8, 80}, st_LogIsoBandsPos, st_LogIsoBandsPos, 80},
      {"both, const ratio (-)", {-15.8, -5, 8, 80}, st_LogConstRatioNeg, st_LogConstRatioNeg, -15.8},
      {"zeros on (+)", {0, 0, 0}, st_LogPos, st_LogPos, 1},
      {"zeros on (-)", {0, 0, 0}, st_LogNeg, st_LogNeg, -1},
      {"zero and + on (-)", {0, 2, 20}, st_LogNeg, st_LogPos, 20},
      {"zero and - on (+)", {0, -2, -20}, st_LogPos, st_LogNeg, -20},
      {"NaN and - on (+)", {-5, nan, -50}, st_LogPos, st_LogNeg, -50},
      {"NaN and both on (+)", {-5, nan, 50}, st_LogPos, st_LogPos, 50},
      {"linear stays", {-15.8, 8}, st_Linear, st_Linear, -15.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCurveDataListGraph curves(nullptr);
    TCurveDataGraph* curve = curves.AddCurve(nullptr, int32_t(c.Values.size()), false, "v");
    for (size_t i = 0; i < c.Values.size(); ++i) curve->AddPoint(double(i + 1), c.Values[i], 0.0);
    curves.CheckCurves();
    // A fresh model per row, so that a sign switched in one row cannot carry over to the next.
    TValueAxisModel a;
    a.SetBodeType(bt_Real);
    a.SetAxisType(c.Chosen);
    int32_t type = c.Chosen;
    TAxisRangeRec rec = RecFor(a, type);
    rec.XScaleType = st_Linear;
    // Points sit at x = 1 .. n, and the range 0 .. n + 1 keeps the first and last off its ends.
    rec.XRange = TRange{0.0, double(c.Values.size() + 1)};
    ASSERT_TRUE(AutoScaleValueAxis(curves, rm_Full, rec, a, type));
    EXPECT_EQ(type, c.Expected);
    EXPECT_EQ(a.GetAxisType(), c.Expected);
    const TRange r = a.ComposedRangeOf(bt_Real);
    // Checks the range against the reported type, since a correct type with a range crossing zero
    // would still be unusable on a log scale.
    EXPECT_TRUE(IsRangeValidForScale(r, c.Expected)) << r.Min << " .. " << r.Max;
    EXPECT_LE(r.Min, c.Reaches);
    EXPECT_GE(r.Max, c.Reaches);
  }
}

// The right labels of a shared grid: a right range a hair apart from the left one puts its zero
// a few millionths off the grid line, which a label shows as 0; real values, log scales and
// small linear ranges keep theirs.
TEST(ValueAxisModel, SharedGridRightZeroIsZero) {
  // Sets just the scale type and the range; the other fields keep their defaults.
  const auto right = [](int32_t Scale, double Min, double Max) {
    TAxisRangeRec r;
    r.ScaleType = Scale;
    r.Range = TRange{Min, Max};
    return r;
  };
  // What counts is the size against the span: 7.676e-6 is about four millionths of the 1.8 span
  // and becomes 0, while on -2e-5 .. 2e-5 it is nearly a fifth of the span and stays. 0.2000076
  // must come back unrounded, as the comparison is exact.
  struct Case {
    double Value;
    TAxisRangeRec Right;
    double Want;
  } cases[] = {
      {7.676e-6, right(st_Linear, -0.85, 0.95), 0.0},
      {-3e-5, right(st_LinearZero, -0.85, 0.95), 0.0},
      {0.2000076, right(st_Linear, -0.85, 0.95), 0.2000076},
      {7.676e-6, right(st_Linear, -2e-5, 2e-5), 7.676e-6},
      {1e-5, right(st_LogPos, 1e-6, 1.0), 1e-5},
  };
  for (const Case& c : cases) EXPECT_EQ(SharedGridRightValue(c.Value, c.Right), c.Want) << c.Value;
}
