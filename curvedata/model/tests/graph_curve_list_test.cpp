// The graph curve list: the parameter (y) axis with scaling and the periodic
// mode, searches by y, values in the x-y plane, extremes over rectangles,
// removals and the spreading of parameter values.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/tests/support/curve_fixtures.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"

namespace kelo {
namespace {

using testsupport::SystemErrorCode;

// One curve per parameter value, all on the abscissa Xs, value Z(x, param).
void FillGrid(TCurveDataListGraph& L, const std::vector<double>& Xs, const std::vector<double>& Params,
              const std::function<double(double, double)>& Z, bool Shared = true) {
  // Shared mode creates the whole set of curves in one call over a common abscissa, while the
  // other mode adds curves one at a time with their own points. The removal tests need the second
  // mode, because a shared list refuses to give up single curves.
  const int32_t N = static_cast<int32_t>(Xs.size());
  if (Shared) {
    L.CreateCurves(N, static_cast<int32_t>(Params.size()), TDataKindRec{}, false, ut_Frequency, ut_Voltage);
    // The x values are written once for the whole list, so the curves below receive only their
    // ordinates through SetValue.
    for (int32_t p = 0; p < N; ++p) L.SharedAbscissa.Data[p] = Xs[p];
    for (size_t i = 0; i < Params.size(); ++i) {
      TCurveDataGraph* C = L.Curves.Items(static_cast<int32_t>(i));
      // Count comes first so that the curve already has N points when SetValue addresses them by
      // index.
      C->Count = N;
      C->SetParamValue(Params[i]);
      for (int32_t p = 0; p < N; ++p) C->SetValue(p, Z(Xs[p], Params[i]), 0.0);
    }
  } else {
    for (double P : Params) {
      TCurveDataGraph* C = L.AddCurve(nullptr, N, false, "c");
      C->SetParamValue(P);
      for (double x : Xs) C->AddPoint(x, Z(x, P), 0.0);
    }
  }
  // Puts the curves in order of their parameter and refreshes YMin, YMax and YBelowZero, so
  // callers may pass Params unsorted. Index i matches Params[i] afterwards only if they were
  // ascending.
  L.CheckCurves();
}

// Computes each value from the start instead of adding up steps, so rounding errors do not
// accumulate. The end is exclusive in effect: Steps(-180, 10, 36) stops at -180 + 35 * 10 = 170.
std::vector<double> Steps(double From, double Step, int32_t Count) {
  std::vector<double> R;
  for (int32_t i = 0; i < Count; ++i) R.push_back(From + i * Step);
  return R;
}

// Hands the current scaling back in, so that only the unit and the periodic mode change.
void MakePeriodic(TCurveDataListGraph& L) { L.SetParamInfo(ut_Degree, L.YScaling, true); }

TEST(GraphCurveList, PeriodicIndicesWrap) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {0, 120, 240}, [](double, double y) { return y; });
  MakePeriodic(L);
  EXPECT_EQ(L.GetCurve(3), L.Curves.Items(0));
  EXPECT_EQ(L.GetCurve(-1), L.Curves.Items(2));
  // Negative indices wrap downwards: -7 = -3 * 3 + 2 gives curve 2. A plain C++ remainder would
  // give -1 here.
  EXPECT_EQ(L.GetCurve(-7), L.Curves.Items(2));
  EXPECT_EQ(L.GetYValue(3, false), 360.0);
  EXPECT_EQ(L.GetYValue(-1, false), -120.0);
  // The value carries the turns that the index wrapped through: -4 is curve 2 two turns down, 240
  // - 720 = -480.
  EXPECT_EQ(L.GetYValue(-4, true), -480.0);
  // Only seven curve positions lie in 0 to 720 (0, 120, up to 720), yet the result is 9, three
  // full sets of the three curves. Do not read it as the exact number of curves inside the range.
  EXPECT_EQ(L.GetPeriodicCount(TRange{0, 720}), 9);

  TCurveDataListGraph Empty(nullptr);
  MakePeriodic(Empty);
  // With no curves there is nothing to wrap the index to, so even index 0 raises the list error in
  // periodic mode.
  EXPECT_THROW(Empty.GetCurve(0), EListError);
}

TEST(GraphCurveList, PeriodicFromMinus180) {
  TCurveDataListGraph L(nullptr);
  const auto Params = Steps(-180, 10, 36);
  FillGrid(L, {1, 2, 3}, Params, [](double x, double y) { return x + y; });
  MakePeriodic(L);
  // The offset moves the first curve from -180 to 0, which is the form in which the searches below
  // report y.
  EXPECT_EQ(L.PeriodicOffset(), 180.0);
  for (int32_t i = 0; i < 36; ++i) {
    EXPECT_DOUBLE_EQ(L.GetYValue(i, true), Params[i]);
    EXPECT_DOUBLE_EQ(L.GetYValue(i - 36, true), Params[i] - 360.0);
  }
  TRange R;
  L.GetYRange(R);
  EXPECT_EQ(R, (TRange{-180, 180}));  // one full turn, the angles' own

  double Y = 175;
  int32_t Index = -1;
  // Y is changed by the call even though no curve matches: 175 comes back as 175 + 180 = 355. The
  // index is that of the curve below it, number 35 at 170 + 180 = 350.
  EXPECT_FALSE(L.FindCurveIndexAtY(Y, Index));
  EXPECT_EQ(Index, 35);
  EXPECT_EQ(Y, 355.0);

  // Halfway between the last curve (170) and the first one a turn up (-180 + 360).
  TComplex V;
  L.GetValueAtY(bt_Real, 1, 175, false, V);
  // Point 1 has x = 2, so the neighbours hold 172 and -178 and their mean is -3. The first curve
  // enters with its stored value; only its position moves up a turn, not its ordinate.
  EXPECT_DOUBLE_EQ(V.Re, 2 + (170.0 + -180.0) / 2);
}

TEST(GraphCurveList, CanBePeriodic) {
  struct Case {
    double From, Step;
    int32_t Count;
    int32_t YParamIndex;
    bool Expected;
  };
  // 37 curves from 0 to 360 are refused, as the first and last share one angle. 10 to 300 passes
  // in spite of the gap of 70 degrees across the seam, but -90 to 90 and 100 to 290 do not, and
  // neither does a parameter index of 3.
  const Case Cases[] = {
      {0, 10, 36, 2, true},      {0, 10, 37, 2, false},   {10, 10, 30, 2, true},  {10, 10, 30, 3, false},
      {-180, 10, 36, 2, true},   {-90, 10, 19, 2, false}, {100, 10, 20, 2, false},
  };
  for (const Case& C : Cases) {
    TCurveDataListGraph L(nullptr);
    FillGrid(L, {1, 2}, Steps(C.From, C.Step, C.Count), [](double, double) { return 0.0; });
    L.SetYParamIndex(C.YParamIndex);
    EXPECT_EQ(L.CanBePeriodic(), C.Expected) << C.From << " " << C.Count;
    L.SetPeriodic(true);
    // SetPeriodic raises no error when the curves do not qualify; the mode just stays off, so
    // callers have to read Periodic back.
    EXPECT_EQ(L.Periodic, C.Expected);
  }
}

TEST(GraphCurveList, SpreadParamValues) {
  struct Case {
    int32_t Count, CoordSystem, YParamIndex;
    double First, Last;
  };
  // The span follows from the coordinate system, the parameter index and, for spherical index 2,
  // also the number of curves. Full circles end one step short of 360, since 360 would repeat 0:
  // 36 curves end at 350 and 24 at 345. The other spans include both ends, so 5 curves over 0 to
  // 90 are 22.5 apart.
  const Case Cases[] = {
      {36, cs_Spherical, 2, 0, 350},  {12, cs_Spherical, 2, -90, 90}, {24, cs_Cylindrical, 1, 0, 345},
      {5, cs_Spherical, 1, 0, 90},    {5, cs_Cartesian, 1, 0, 1},
  };
  for (const Case& C : Cases) {
    TCurveDataListGraph L(nullptr);
    for (int32_t i = 0; i < C.Count; ++i) {
      TCurveDataGraph* G = L.AddCurve(nullptr, 2, false, "c");
      G->ExtParams.CoordSystem = C.CoordSystem;
      G->ExtParams.YParamIndex = C.YParamIndex;
    }
    SpreadParamValues(L);
    const double Step = (C.Last - C.First) / (C.Count - 1);
    for (int32_t i = 0; i < C.Count; ++i) {
      const TCurveDataGraph* G = L.Curves.Items(i);
      EXPECT_NEAR(G->GetParamValue(), C.First + i * Step, 1e-9) << C.Count << " " << i;
      // The value is held in two places, the curve's parameter and its slot in ParamValues, and
      // both must agree.
      EXPECT_EQ(G->ExtParams.ParamValues[C.YParamIndex], G->GetParamValue());
    }
    EXPECT_TRUE(ParamValuesAreDistinct(L));
  }
  TCurveDataListGraph Same(nullptr);
  Same.AddCurve(nullptr, 2, false, "a")->SetParamValue(1.0);
  // The two values differ as doubles but still count as equal, so the comparison works with a
  // tolerance.
  Same.AddCurve(nullptr, 2, false, "b")->SetParamValue(1.0 + 1e-14);
  EXPECT_FALSE(ParamValuesAreDistinct(Same));
}

TEST(GraphCurveList, CheckCurvesOrdersByParameter) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {3, 1, 2}, [](double, double y) { return y; }, false);
  // The parameters went in as 3, 1, 2, so this holds only because CheckCurves has reordered the
  // curves.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(L.Curves.Items(i)->GetParamValue(), i + 1.0);
  EXPECT_EQ(L.YMin, 1.0);
  EXPECT_EQ(L.YMax, 3.0);
  EXPECT_FALSE(L.YBelowZero);
  L.Curves.Items(0)->SetParamValue(-1);
  // After a parameter is changed directly on a curve, this call brings the list's range and sign
  // flag up to date.
  L.CheckCurves();
  EXPECT_TRUE(L.YBelowZero);
}

TEST(GraphCurveList, RemovalsOnSharedListsAreRefused) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {0, 1}, [](double, double) { return 0.0; });
  TCurveDataGraph* C = L.Curves.Items(0);
  EXPECT_EQ(SystemErrorCode([&] { L.Remove(C); }), 559);
  EXPECT_EQ(SystemErrorCode([&] { L.DeleteCurve(C); }), 470);
  EXPECT_EQ(SystemErrorCode([&] { L.DeleteMarked(); }), 538);
  EXPECT_EQ(SystemErrorCode([&] { L.UpdateMarkerTexts(true, false, 1, 2, 0, 4); }), 865);
  // A refused call must leave the list whole, so both curves are still there after the four
  // errors.
  EXPECT_EQ(L.GetCount(), 2);
}

TEST(GraphCurveList, RemovalsUpdateTheParameterRange) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {0, 10, 20, 30}, [](double, double) { return 0.0; }, false);
  // Remove passes ownership to the caller, so the curve outlives its place in the list and Taken
  // can still be used below. The upper end falls from 30 to 20.
  auto Taken = L.Remove(L.Curves.Items(3));
  ASSERT_NE(Taken, nullptr);
  EXPECT_EQ(L.YMax, 20.0);
  // Remove treats a curve that is not in the list as an error, in contrast to DeleteCurve on the
  // next line.
  EXPECT_THROW(L.Remove(Taken.get()), EListError);
  L.DeleteCurve(Taken.get());  // not in the list: ignored
  L.DeleteCurve(L.Curves.Items(0));
  EXPECT_EQ(L.YMin, 10.0);
  L.Curves.Items(0)->MarkedForDelete = true;
  L.Curves.Items(1)->MarkedForDelete = true;
  L.Curves.Items(1)->BeginProcess();  // busy: stays
  L.DeleteMarked();
  // Of the marked curves 10 and 20 only the idle one is deleted, and the range then starts at the
  // busy curve's 20.
  ASSERT_EQ(L.GetCount(), 1);
  EXPECT_EQ(L.YMin, 20.0);
  // Balances BeginProcess before the list is destroyed with the curve still in it.
  L.Curves.Items(0)->EndProcess();
}

TEST(GraphCurveList, IndexRangeForY) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {0, 10, 20, 30, 40}, [](double, double) { return 0.0; });
  // The odd starting value shows that F and La are really written as -1 on failure, rather than
  // left as they were.
  int32_t F = 7, La = 7, Lo = 7, Hi = 7;
  TRange R{50, 60};
  EXPECT_FALSE(L.GetIndexRangeForY(R, F, La, Lo, Hi));
  EXPECT_EQ(F, -1);
  EXPECT_EQ(La, -1);
  EXPECT_EQ(R, (TRange{50, 60}));

  // The ends may come in reverse order. Only curve 20 lies between 12 and 25, so the range shrinks
  // to 20, 20.
  R = TRange{25, 12};
  ASSERT_TRUE(L.GetIndexRangeForY(R, F, La, Lo, Hi));
  EXPECT_EQ(F, 2);
  EXPECT_EQ(La, 2);
  EXPECT_EQ(R, (TRange{20, 20}));
  // Without a period Lo and Hi are the ends of the list here, not the neighbours 1 and 3 of the
  // curve found.
  EXPECT_EQ(Lo, 0);
  EXPECT_EQ(Hi, 4);

  R = TRange{-5, 31};
  ASSERT_TRUE(L.GetIndexRangeForY(R, F, La, Lo, Hi));
  EXPECT_EQ(F, 0);
  EXPECT_EQ(La, 3);
  EXPECT_EQ(R, (TRange{0, 30}));
}

TEST(GraphCurveList, PeriodicIndexRangeForY) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, Steps(0, 30, 12), [](double, double) { return 0.0; });
  MakePeriodic(L);
  int32_t F = 0, La = 0, Lo = 0, Hi = 0;
  TRange R{-45, 45};  // 330, 0 and 30 lie inside; 300 and 60 bracket them
  ASSERT_TRUE(L.GetIndexRangeForY(R, F, La, Lo, Hi));
  EXPECT_EQ(F, -1);
  EXPECT_EQ(La, 1);
  EXPECT_EQ(Lo, -2);
  EXPECT_EQ(Hi, 2);
  EXPECT_EQ(R, (TRange{-30, 30}));
  // F is an unwrapped index, so it has to go through GetCurve, which maps -1 to curve 11; Items is
  // for indices within the list.
  EXPECT_EQ(L.GetCurve(F)->GetParamValue(), 330.0);

  R = TRange{400, 460};  // one turn up
  ASSERT_TRUE(L.GetIndexRangeForY(R, F, La, Lo, Hi));
  // Unwrapped index 14 is curve 2 one turn up, 60 + 360 = 420, and 15 is 90 + 360 = 450. The range
  // snaps inwards to these two.
  EXPECT_EQ(F, 14);
  EXPECT_EQ(La, 15);
  EXPECT_EQ(R, (TRange{420, 450}));

  EXPECT_FALSE(L.GetYRangeForScale(st_LogPos, R));  // the whole circle, not valid on a log axis
  // R is filled in although the call returned false.
  EXPECT_EQ(R, (TRange{0, 360}));
  EXPECT_TRUE(L.GetYRangeForScale(st_Linear, R));

  // Angles from -170 to 180 shown from -180 to 180: the strip below the first curve goes up
  // from the last one (180, a turn down), and the top ends on the last curve.
  TCurveDataListGraph M(nullptr);
  FillGrid(M, {1, 2}, Steps(-170, 10, 36), [](double, double) { return 0.0; });
  MakePeriodic(M);
  M.GetYRange(R);
  EXPECT_EQ(R, (TRange{-180, 180}));
  ASSERT_TRUE(M.GetIndexRangeForY(R, F, La, Lo, Hi));
  // Index -1 is the last curve a turn down, 180 - 360 = -180, exactly the lower end. Since both
  // ends fall on curves, Lo and Hi equal F and La, whereas for -45 to 45 they lay one curve
  // further out.
  EXPECT_EQ(F, -1);
  EXPECT_EQ(Lo, -1);
  EXPECT_EQ(La, 35);
  EXPECT_EQ(Hi, 35);
  EXPECT_EQ(M.GetYValue(F, true), -180.0);
  EXPECT_EQ(M.GetYValue(La, true), 180.0);
}

TEST(GraphCurveList, ScaledAxis) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {1, 2, 3, 4}, [](double, double) { return 0.0; });
  // Active is passed as false but reads back as true further down: the list derives it from the
  // stretch and shift.
  EXPECT_TRUE(L.SetYScaling(TStretchShiftRec{false, 2.0, 10.0}));
  TRange R;
  L.GetYRange(R);
  // Axis values are parameter * stretch + shift, so 1 gives 2 + 10 = 12 and 4 gives 8 + 10 = 18.
  // Steps take only the stretch.
  EXPECT_EQ(R, (TRange{12, 18}));
  EXPECT_EQ(L.GetYStep(), 2.0);
  EXPECT_EQ(L.GetMinYStep(), 2.0);
  double Y = 16;
  int32_t I = -1;
  // Y goes in as an axis value and comes out as a raw parameter: (16 - 10) / 2 = 3, which is curve
  // 2.
  EXPECT_TRUE(L.FindCurveIndexAtY(Y, I));
  EXPECT_EQ(Y, 3.0);
  EXPECT_EQ(I, 2);
  EXPECT_EQ(L.UnapplyYScaling(L.ApplyYScaling(3.25)), 3.25);

  TStretchShiftRec S;
  L.GetYScaling(S);
  EXPECT_TRUE(S.Active);
  int32_t Kind = 0;
  bool P = true;
  L.GetParamInfo(Kind, S, P);
  EXPECT_EQ(S.Shift, 10.0);
  EXPECT_FALSE(P);
}

TEST(GraphCurveList, LogarithmicEnds) {
  struct Case {
    std::vector<double> Params;
    double LogMin, LogMax;
  };
  // The two results need not form an ascending range. For -2, -1, 1, 2 they are 1 and -1, the
  // values nearest zero on either side. They are not simply YMin and YMax either: 1, 2, 3 gives an
  // upper end of 10.
  const Case Cases[] = {
      {{1, 2, 3}, 1, 10},          // all positive
      {{0, 2, 3}, 2, 0},           // a = 0: the second curve; b > 0, a <= 0, no curve below 0
      {{-3, -2, -1}, -0.1, -1},    // all negative
      {{-2, -1, 0}, 0, -1},        // b = 0: the last but one curve
      {{-2, -1, 1, 2}, 1, -1},     // across zero
  };
  for (const Case& C : Cases) {
    TCurveDataListGraph L(nullptr);
    FillGrid(L, {1, 2}, C.Params, [](double, double) { return 0.0; });
    EXPECT_DOUBLE_EQ(L.GetLogYMin(), C.LogMin) << C.Params.front();
    EXPECT_DOUBLE_EQ(L.GetLogYMax(), C.LogMax) << C.Params.front();
  }
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {-1, 1, 2}, [](double, double) { return 0.0; });
  TRange R;
  EXPECT_TRUE(L.GetYRangeForScale(st_LogPos, R));
  // The positive logarithmic axis drops the curve at -1 and starts at the first positive
  // parameter, while the linear one keeps all three.
  EXPECT_EQ(R, (TRange{1, 2}));
  EXPECT_TRUE(L.GetYRangeForScale(st_Linear, R));
  EXPECT_EQ(R, (TRange{-1, 2}));
}

TEST(GraphCurveList, ValueAtYOnACurveIsThatCurvesValue) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2, 3}, {0, 5, 20}, [](double x, double y) { return x * 100 + y * y; });
  for (int32_t p = 0; p < 3; ++p) {
    TComplex V;
    L.GetValueAtY(bt_Real, p, 5, false, V);
    // Compared exactly, not within a tolerance: on a curve's own parameter the interpolation must
    // add no rounding. For p = 0 this is 100 + 25 = 125.
    EXPECT_EQ(V.Re, (p + 1) * 100 + 25.0);
    L.GetValueAtY(bt_Real, p, 99, false, V);  // above the last curve: the last curve
    EXPECT_EQ(V.Re, (p + 1) * 100 + 400.0);
    EXPECT_EQ(L.GetMagnitudeAtY(p, 20), (p + 1) * 100 + 400.0);
  }
}

TEST(GraphCurveList, ValueAtXYReproducesAPlane) {
  auto Plane = [](double x, double y) { return 0.75 * x - 2.5 * y + 40.0; };
  TCurveDataListGraph L(nullptr);
  // Both axes are unevenly spaced, so the plane comes out right only if the weights use real
  // distances and not just indices.
  FillGrid(L, {1, 2, 4, 8, 9}, {-3, 0, 1.5, 6, 7}, Plane);
  const double Xs[] = {1, 1.25, 3.9, 8, 8.5, 9};
  const double Ys[] = {-3, -2.9, 0.7, 1.5, 4, 7};
  for (double x : Xs) {
    for (double y : Ys) {
      TComplex V;
      L.GetValueAtXY(bt_Real, false, x, y, V);
      EXPECT_NEAR(V.Re, Plane(x, y), 1e-12) << x << " " << y;
      // The plane is positive over the whole grid, lowest at x = 1, y = 7 with 0.75 - 17.5 + 40 =
      // 23.25. Magnitudes are therefore linear here too and can be checked against the same
      // formula.
      EXPECT_NEAR(L.GetMagnitudeAtXY(x, y), std::fabs(Plane(x, y)), 1e-12) << x << " " << y;
    }
  }
}

TEST(GraphCurveList, ValueAtXYAcrossThePeriodicSeam) {
  // Values linear in x and y within each turn; the seam joins 340 to 370 (10 one turn up).
  auto Z = [](double x, double y) { return 3 * x + 0.5 * y + 1; };
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {0, 10, 20}, {10, 100, 200, 340}, Z);
  MakePeriodic(L);
  // At x = 5, y = 355 the weight t is 15 / 30 = 0.5, so the result is the mean of Z(5, 340) = 186
  // and Z(5, 10) = 21, which is 103.5. Extending Z past 340 would give a different value.
  auto SeamValue = [&](double x, double y) {  // y in raw degrees within [340, 370]
    const double t = (y - 340) / 30;
    return (1 - t) * Z(x, 340) + t * Z(x, 10);
  };
  struct Case {
    double X, Y, Expected;
  };
  // Positions a whole number of turns apart must agree: -5 + 360 and 715 - 360 are both 355, and 5
  // stands for 365 in the seam. The points at 150 and 10 lie outside it and follow Z directly.
  const Case Cases[] = {
      {5, 150, Z(5, 150)},  {5, 355, SeamValue(5, 355)},           {15, 365, SeamValue(15, 370 - 5)},
      {15, 5, SeamValue(15, 365)},  // below the first curve: the last one a turn down
      {7, -5, SeamValue(7, 355)},   {7, 715, SeamValue(7, 355)},  {20, 10, Z(20, 10)},
  };
  for (const Case& C : Cases) {
    TComplex V;
    L.GetValueAtXY(bt_Real, false, C.X, C.Y, V);
    EXPECT_NEAR(V.Re, C.Expected, 1e-12) << C.X << " " << C.Y;
  }
}

TEST(GraphCurveList, FindCurveIndexRangeWrapsThePeriodicUpperEnd) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, Steps(0, 30, 12), [](double, double) { return 0.0; });
  MakePeriodic(L);
  int32_t F = -1, La = -1;
  TRange R{300, 400};  // across the seam: 300 .. 40
  EXPECT_TRUE(L.FindCurveIndexRange(F, La, R));
  // The upper end is reduced to 400 - 360 = 40, so Min > Max marks a range that crosses the seam.
  // The indices wrap in the same way: from curve 10 at 300 through 0 to curve 1 at 30.
  EXPECT_EQ(R, (TRange{300, 40}));
  EXPECT_EQ(F, 10);
  EXPECT_EQ(La, 1);
  R = TRange{-60, 30};  // lower end reduced into the turn
  EXPECT_TRUE(L.FindCurveIndexRange(F, La, R));
  EXPECT_EQ(R, (TRange{300, 30}));
  R = TRange{0, 1080};  // whole turns: both ends meet
  // Both 0 and 1080 reduce to 0, so the range has no width left. False therefore does not mean
  // that there are no curves in the range given.
  EXPECT_FALSE(L.FindCurveIndexRange(F, La, R));

  TCurveDataListGraph Empty(nullptr);
  // An empty list is an error here, not a false result.
  EXPECT_EQ(SystemErrorCode([&] { Empty.FindCurveIndexRange(F, La, R); }), 1255);
  double Y = 0;
  int32_t I = 0;
  EXPECT_EQ(SystemErrorCode([&] { Empty.FindCurveIndexAtY(Y, I); }), 1255);
}

TEST(GraphCurveList, ExtremesAndRangesOverRectangles) {
  // Peak at x = 3 on the curve with parameter 20; a higher one outside the rectangle.
  auto Z = [](double x, double y) { return (y == 40 && x == 5) ? 100.0 : 10 - std::fabs(x - 3) - std::fabs(y - 20) / 10; };
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2, 3, 4, 5}, {0, 10, 20, 30, 40}, Z);
  int32_t P = -1, C = -1;
  // The second argument selects the maximum with 1 and the minimum with 0. The rectangle leaves
  // out x = 5 and curve 40, and with them the value 100.
  ASSERT_TRUE(L.FindExtremumInRanges(bt_Real, 1, TRange{1, 4}, TRange{0, 30}, P, C));
  EXPECT_EQ(P, 2);
  EXPECT_EQ(C, 2);
  ASSERT_TRUE(L.FindExtremumInRanges(bt_Real, 1, TRange{0, 0}, TRange{0, 0}, P, C));  // everything
  EXPECT_EQ(P, 4);
  EXPECT_EQ(C, 4);
  ASSERT_TRUE(L.FindExtremumInRanges(bt_Real, 0, TRange{2, 4}, TRange{10, 30}, P, C));
  // The minimum 10 - 1 - 1 = 8 occurs at x = 2 and 4 on both curves 10 and 30, so either curve is
  // a valid answer.
  EXPECT_EQ(L.Curves.Items(C)->GetParamValue() == 10 || L.Curves.Items(C)->GetParamValue() == 30, true);

  TRange R;
  ASSERT_TRUE(L.GetValueRange(bt_Real, TRange{2, 4}, TRange{10, 30}, false, R));
  EXPECT_DOUBLE_EQ(R.Max, 10.0);
  EXPECT_DOUBLE_EQ(R.Min, 10 - 1 - 1);

  for (int32_t i = 0; i < L.GetCount(); ++i) L.Curves.Items(i)->SetHidden(true);
  // Hidden curves take no part in the search, and both indices are reset to -1 when nothing is
  // left.
  EXPECT_FALSE(L.FindExtremumInRanges(bt_Real, 1, TRange{1, 4}, TRange{0, 30}, P, C));
  EXPECT_EQ(P, -1);
  EXPECT_EQ(C, -1);
}

TEST(GraphCurveList, PeriodicExtremumAcrossTheSeam) {
  auto Z = [](double, double y) { return y == 90 ? 50.0 : y; };
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, Steps(0, 30, 12), Z);
  MakePeriodic(L);
  int32_t P = -1, C = -1;
  // 300 .. 60 holds 300, 330, 0, 30, 60: the largest value is 330.
  ASSERT_TRUE(L.FindExtremumInRanges(bt_Real, 1, TRange{0, 0}, TRange{300, 420}, P, C));
  // C is an index within the list, not an unwrapped one: the minimum below is reported as curve 0,
  // although it lies at 360 in the requested range.
  EXPECT_EQ(C, 11);
  ASSERT_TRUE(L.FindExtremumInRanges(bt_Real, 0, TRange{0, 0}, TRange{300, 420}, P, C));
  EXPECT_EQ(C, 0);
}

TEST(GraphCurveList, StoredBlockKeepsTheAxis) {
  TCurveDataListGraph Src(nullptr);
  FillGrid(Src, {1, 2, 3}, Steps(-180, 30, 12), [](double x, double y) { return x * y; });
  Src.SetParamInfo(ut_Degree, TStretchShiftRec{false, 1.0, 15.0}, true);
  TQStreamer S = TQStreamer::CreateInMemory();
  Src.SaveToStream(S);
  S.Rewind();
  TCurveDataListGraph Dst(nullptr);
  Dst.LoadFromStream(S, false);
  Dst.ApplySharedSettings();
  EXPECT_EQ(Dst.YUnit, ut_Degree);
  EXPECT_TRUE(Dst.Periodic);
  EXPECT_TRUE(Dst.YScaling.Active);  // recomputed, not stored
  EXPECT_EQ(Dst.YScaling.Shift, 15.0);
  EXPECT_EQ(Dst.YMin, -180.0);
  EXPECT_EQ(Dst.YMax, 150.0);
  EXPECT_TRUE(Dst.YBelowZero);
  TComplex V;
  // y is given on the axis, so the shift of 15 is added to reach the stored curve at -150. The
  // value there is 2 * -150 = -300.
  Dst.GetValueAtXY(bt_Real, false, 2, -150 + 15, V);
  EXPECT_DOUBLE_EQ(V.Re, 2 * -150.0);

  // A failed load still leaves a consistent parameter range.
  const uint8_t* P = S.GetMemory();
  // Half the bytes are enough to start loading but not to finish, so the exception comes from the
  // middle of the data.
  std::vector<uint8_t> Cut(P, P + S.GetSize() / 2);
  TCurveDataListGraph Half(nullptr);
  TQStreamer H = TQStreamer::CreateInMemory(Cut);
  EXPECT_THROW(Half.LoadFromStream(H, false), Exception);
  Half.UpdateParamRange();
  const double Min = Half.YMin, Max = Half.YMax;
  EXPECT_LE(Min, Max);
}

TEST(GraphCurveList, ClearKeepsTheAxisSettings) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {0, 1}, [](double, double) { return 0.0; });
  L.SetParamInfo(ut_Degree, TStretchShiftRec{true, 2.0, 1.0}, true);
  L.Clear();
  // Clear resets what is derived from the curves, the range, and keeps what was set for the axis:
  // unit, mode and scaling.
  EXPECT_EQ(L.YMin, 0.0);
  EXPECT_EQ(L.YMax, 0.0);
  EXPECT_EQ(L.YUnit, ut_Degree);
  EXPECT_TRUE(L.Periodic);
  EXPECT_EQ(L.YScaling.Stretch, 2.0);
  L.CreateCurves(3, 4, TDataKindRec{}, false, 0, 0);
  // The four new curves have parameters up to 3 without any being set, and CreateCurves updates
  // the range itself, with no CheckCurves call.
  EXPECT_EQ(L.YMax, 3.0);
}

TEST(GraphCurveList, InfoTextHasTheYAxis) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2}, {0, 10, 20}, [](double, double) { return 1.0; });
  TStringVector Lines;
  L.GetInfoText(Lines);
  // Looks for whole lines, so the leading blanks in the texts below matter.
  auto Has = [&](const std::string& S) { return std::find(Lines.begin(), Lines.end(), S) != Lines.end(); };
  EXPECT_TRUE(Has("y-axis"));
  EXPECT_TRUE(Has("  Number of data sets = 3"));
  EXPECT_TRUE(Has("  Linear"));
  EXPECT_FALSE(Has("  Periodic modulo 360 deg"));
  TCurveExtParamRec Params;
  L.GetParams(Params);
  EXPECT_EQ(Params, L.Curves.Items(0)->ExtParams);
}

TEST(GraphCurveList, WorkerChangesWhileTheMainThreadReads) {
  TCurveDataListGraph L(nullptr);
  FillGrid(L, {1, 2, 3}, {0, 1}, [](double x, double y) { return x + y; }, false);
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    for (int32_t i = 0; i < 150; ++i) {
      TCurveDataGraph* C = nullptr;
      {
        TGlobalLockGuard Lock;  // creating and filling is one step for the readers
        C = L.AddCurve(nullptr, 3, false, "w");
        // Parameters fall from 1000 to 851, so they stay distinct from each other and from 0 and
        // 1. Each new curve sorts before the earlier ones of the worker, which is why it is
        // addressed by pointer and not by index.
        C->SetParamValue(1000.0 - i);
        for (double x : {1.0, 2.0, 3.0}) C->AddPoint(x, x * i, 0.0);
      }
      // This and DeleteCurve run after the guard has been released, so they compete with the
      // readers through the list's own locking. C stays valid in between, as no other thread
      // deletes curves.
      L.CheckCurves();
      if (i % 3 == 0) L.DeleteCurve(C);
    }
    Done = true;
  });
  // Results are not checked inside the loop, because they depend on how far the worker has got.
  while (!Done) {
    int32_t P = -1, C = -1;
    L.FindExtremumInRanges(bt_Real, 1, TRange{1, 3}, TRange{0, 50}, P, C);
    TRange R;
    L.GetValueRange(bt_Real, TRange{1, 2}, TRange{-10, 200}, false, R);
    L.GetYRange(R);
    // Held only to the end of this pass, so the worker can get the lock between passes. The
    // queries above it run without the guard on purpose, to exercise their own locking.
    TGlobalLockGuard Lock;  // the interpolations take no lock of their own
    TComplex V;
    L.GetValueAtXY(bt_Real, false, 2.5, 0.5, V);
  }
  // Joining first makes the final count exact: of 150 added curves every third, 50 in all, is
  // deleted, which leaves 100 besides the first two.
  Worker.join();
  EXPECT_EQ(L.GetCount(), 2 + 100);
  EXPECT_TRUE(ParamValuesAreDistinct(L));
}

}  // namespace
}  // namespace kelo
