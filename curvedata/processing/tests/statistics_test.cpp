// Integrals, deviation, crossings, extremes and array helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/statistics.h"
#include "transform_fixtures.h"

namespace kelo {
namespace {

using test::Axis;
using test::ComplexCurve;
using test::RealCurve;

// A constant magnitude makes the trapezoids exact on every measure, so each sum must equal the
// height times the width of that measure. The values are -2, which shows that the sign is dropped
// before integrating: a signed sum would come out as -20 instead of 20.
TEST(CurveIntegrals, ConstantMagnitudeOnTheFourMeasures) {
  auto C = RealCurve(Axis(11, 0.0, 1.0), [](double) { return -2.0; });  // magnitude 2
  double Sum = 0.0, Width = 0.0;
  IntegrateCurveMagnitude(*C, TRange{0.0, 10.0}, Sum, Width);
  EXPECT_DOUBLE_EQ(Sum, 20.0);
  EXPECT_DOUBLE_EQ(Width, 10.0);
  IntegrateCurveMagnitudeLog(*C, TRange{1.0, 10.0}, Sum, Width);
  EXPECT_NEAR(Width, std::log(10.0), 1e-12);
  EXPECT_NEAR(Sum, 2.0 * std::log(10.0), 1e-12);
  IntegrateCurveMagnitudeLog(*C, TRange{-5.0, 10.0}, Sum, Width);  // clipped to the positive abscissae
  EXPECT_NEAR(Width, std::log(10.0), 1e-12);
  // Power squares the magnitude before integrating: 2 * 2 over a width of 10 gives 40.
  IntegrateCurvePower(*C, TRange{0.0, 10.0}, Sum, Width);
  EXPECT_DOUBLE_EQ(Sum, 40.0);
  // Unlike the logarithm, arsinh is finite at 0, so the range may start there and nothing is
  // clipped.
  IntegrateCurveMagnitudeArSinh(*C, TRange{0.0, 10.0}, Sum, Width);
  EXPECT_NEAR(Width, std::asinh(10.0), 1e-12);
  EXPECT_NEAR(Sum, 2.0 * std::asinh(10.0), 1e-12);

  auto N = RealCurve(Axis(10, -10.0, 1.0), [](double) { return 2.0; });  // -10 .. -1
  // The mirror image of the logarithmic case: the upper end 5 is cut back to the last negative
  // abscissa, -1, which leaves ln(10 / 1) as the width.
  IntegrateCurveMagnitudeNegLog(*N, TRange{-10.0, 5.0}, Sum, Width);
  EXPECT_NEAR(Width, std::log(10.0), 1e-12);
  EXPECT_NEAR(Sum, 2.0 * std::log(10.0), 1e-12);

  // By index: intervals First+1 .. Last.
  IntegrateCurveMagnitudeIdx(*C, 2, 5, Width, Sum);
  // The index versions return Width before Sum, the range versions Sum before Width. Both are
  // doubles, so a swapped call still compiles; the different values 3 and 6 would expose it here.
  EXPECT_DOUBLE_EQ(Width, 3.0);
  EXPECT_DOUBLE_EQ(Sum, 6.0);
  IntegrateCurveMagnitudeIdx(*C, 5, 5, Width, Sum);
  EXPECT_EQ(Width, 0.0);
  EXPECT_EQ(Sum, 0.0);
  // A logarithmic measure across zero leaves those intervals out instead of giving NaN.
  IntegrateCurveMagnitudeLogIdx(*C, 0, 10, Width, Sum);
  EXPECT_NEAR(Width, std::log(10.0), 1e-12);
}

// On the line y = x the trapezoid rule is exact, so every expected sum is (b * b - a * a) / 2 for
// the part of the range that the curve covers.
TEST(CurveIntegrals, PartialIntervalsAtTheRangeEnds) {
  auto C = RealCurve(Axis(11, 0.0, 1.0), [](double x) { return x; });
  double Sum = 0.0, Width = 0.0;
  // No point inside: one trapezoid between the interpolated ends.
  IntegrateCurveMagnitude(*C, TRange{2.2, 2.6}, Sum, Width);
  EXPECT_NEAR(Width, 0.4, 1e-12);
  EXPECT_NEAR(Sum, (2.6 * 2.6 - 2.2 * 2.2) / 2.0, 1e-12);
  // One point inside.
  IntegrateCurveMagnitude(*C, TRange{2.5, 3.5}, Sum, Width);
  EXPECT_NEAR(Sum, (3.5 * 3.5 - 2.5 * 2.5) / 2.0, 1e-12);
  // Several points and both partial ends.
  IntegrateCurveMagnitude(*C, TRange{0.5, 7.25}, Sum, Width);
  EXPECT_NEAR(Sum, (7.25 * 7.25 - 0.25) / 2.0, 1e-12);
  EXPECT_NEAR(Width, 6.75, 1e-12);
  // Starting before the curve: from its first point on.
  IntegrateCurveMagnitude(*C, TRange{-5.0, 4.0}, Sum, Width);
  EXPECT_NEAR(Width, 4.0, 1e-12);
  EXPECT_NEAR(Sum, 8.0, 1e-12);
  // Outside the curve: nothing.
  IntegrateCurveMagnitude(*C, TRange{20.0, 30.0}, Sum, Width);
  // Width still held 4 from the call before, so a zero here shows that the outputs are written
  // even without any overlap.
  EXPECT_EQ(Width, 0.0);

  auto Z = ComplexCurve(Axis(5, 0.0, 1.0), [](double x) { return TComplex{x, -1.0}; });
  TComplex S;
  IntegrateCurveComplex(*Z, TRange{0.0, 4.0}, false, S, Width);
  // The parts are integrated separately and keep their signs, unlike the magnitude integrals: x
  // over 0 to 4 gives 8, the constant -1 gives -4.
  EXPECT_NEAR(S.Re, 8.0, 1e-12);
  EXPECT_NEAR(S.Im, -4.0, 1e-12);
  IntegrateCurveComplexIdx(*Z, 1, 3, false, Width, S);
  EXPECT_NEAR(S.Re, 4.0, 1e-12);
  EXPECT_NEAR(Width, 2.0, 1e-12);
}

TEST(CurveDeviation, AroundTheReference) {
  auto C = RealCurve(Axis(5, 0.0, 1.0), [](double x) { return 1.0 + x; });  // 1 .. 5
  TComplex D;
  // The squared distances from the reference are 1, 0 and 1. The expected 1 fits a division by the
  // point count less one, sqrt(2 / 2); dividing by 3 would give about 0.82.
  CurveDeviation(*C, TRange{0.0, 2.0}, 0, D, TComplex{2.0, 0.0});  // values 1, 2, 3
  EXPECT_NEAR(D.Re, 1.0, 1e-12);
  EXPECT_EQ(D.Im, 0.0);
  // Only the point at 2 lies inside. Its value 3 is off the reference by 1, yet a single point
  // yields 0.
  CurveDeviation(*C, TRange{1.8, 2.2}, 0, D, TComplex{2.0, 0.0});  // one point
  EXPECT_EQ(D, (TComplex{0.0, 0.0}));
  // A deviation cannot be negative, so -1 tells an empty range apart from a true 0.
  CurveDeviation(*C, TRange{10.0, 20.0}, 0, D, TComplex{2.0, 0.0});  // no point
  EXPECT_EQ(D, (TComplex{-1.0, 0.0}));
}

TEST(CurveSearches, ImaginaryZeroCrossingOfAnImpedance) {
  // Imaginary part from negative to positive at 40 Hz.
  auto C = ComplexCurve(Axis(31, 10.0, 3.0), [](double f) { return TComplex{6.0 + 0.01 * f, 0.2 * (f - 40.0)}; });
  TComplex V;
  double X = 0.0;
  // Direction 1 accepts only a rise from negative to positive, -1 only a fall, and 0 takes either.
  // The crossing falls exactly on a curve point, 10 + 10 * 3 = 40.
  ASSERT_TRUE(FindImagZeroCrossing(*C, TRange{10.0, 100.0}, 1, V, X));
  EXPECT_NEAR(X, 40.0, 1e-9);
  EXPECT_NEAR(V.Re, 6.4, 1e-9);
  EXPECT_NEAR(V.Im, 0.0, 1e-9);
  EXPECT_FALSE(FindImagZeroCrossing(*C, TRange{10.0, 100.0}, -1, V, X));
  EXPECT_EQ(X, 0.0);
  EXPECT_TRUE(FindImagZeroCrossing(*C, TRange{10.0, 100.0}, 0, V, X));
  // A range that starts between points tries the pair reaching into it first.
  EXPECT_TRUE(FindImagZeroCrossing(*C, TRange{39.5, 39.9}, 1, V, X));
  // The pair is 37 and 40, so the crossing found lies above the range's upper end of 39.9. A
  // caller that needs it inside the range has to check.
  EXPECT_NEAR(X, 40.0, 1e-9);
  EXPECT_FALSE(FindImagZeroCrossing(*C, TRange{50.0, 100.0}, 1, V, X));
}

TEST(CurveSearches, MagnitudeLevelCrossingAndExtremes) {
  auto C = RealCurve(Axis(9, 0.0, 1.0), [](double x) { return x == 2.0 || x == 6.0 ? 5.0 : x == 4.0 ? -1.0 : 2.0; });
  double X = 0.0;
  TComplex V;
  // The level is crossed four times; the lowest abscissa wins. Between 1 and 2 the value climbs
  // from 2 to 5, so 3.5 is reached halfway, at 1.5.
  ASSERT_TRUE(FindMagnitudeLevelCrossing(*C, TRange{0.0, 8.0}, X, V, 3.5));
  EXPECT_NEAR(X, 1.5, 1e-12);
  EXPECT_NEAR(V.Re, 3.5, 1e-12);
  EXPECT_FALSE(FindMagnitudeLevelCrossing(*C, TRange{0.0, 8.0}, X, V, 9.0));

  ASSERT_TRUE(FindMaxMagnitude(*C, TRange{0.0, 8.0}, X, V));
  EXPECT_EQ(X, 6.0);  // two equal maxima: the higher abscissa
  EXPECT_EQ(V.Re, 5.0);
  ASSERT_TRUE(FindMinMagnitude(*C, TRange{0.0, 8.0}, X, V));
  EXPECT_EQ(X, 4.0);  // magnitude 1
  // The ranking goes by magnitude, but the value comes back with its sign.
  EXPECT_EQ(V.Re, -1.0);
  // Interpolated candidates at the range ends.
  ASSERT_TRUE(FindMaxMagnitude(*C, TRange{1.5, 1.9}, X, V));
  // No curve point lies inside, so only the two ends compete: 3.5 at 1.5 and 2 + 0.9 * 3 = 4.7 at
  // 1.9.
  EXPECT_NEAR(X, 1.9, 1e-12);
  EXPECT_NEAR(V.Re, 4.7, 1e-12);
  EXPECT_FALSE(FindMaxMagnitude(*C, TRange{20.0, 30.0}, X, V));
}

TEST(CurveSearches, WidestRangeAndSameAbscissa) {
  auto A = RealCurve(Axis(11, 0.0, 1.0), [](double) { return 1.0; });
  auto B = RealCurve(Axis(6, 0.0, 1.0), [](double) { return 1.0; });
  auto W = RealCurve(Axis(22, -1.0, 1.0), [](double) { return 1.0; });
  auto One = RealCurve({100.0}, [](double) { return 1.0; });
  // A single curve has nothing to be compared with, so the result is null and callers must expect
  // that.
  EXPECT_EQ(CurveWithWidestRange({A.get()}), nullptr);
  EXPECT_EQ(CurveWithWidestRange({A.get(), B.get()}), A.get());
  EXPECT_EQ(CurveWithWidestRange({B.get(), One.get(), W.get(), A.get()}), W.get());
  auto A2 = RealCurve(Axis(11, 0.0, 1.0), [](double) { return 5.0; });
  EXPECT_TRUE(SameAbscissa(*A, *A2));
  EXPECT_FALSE(SameAbscissa(*A, *B));
  // The tiny error in the step adds up to 1e-8 at the last point, which is already enough to count
  // as a different abscissa.
  auto A3 = RealCurve(Axis(11, 0.0, 1.0 + 1e-9), [](double) { return 5.0; });
  EXPECT_FALSE(SameAbscissa(*A, *A3));
}

TEST(ArrayHelpers, InterpolateAndClip) {
  const TZahlVector X{1.0, 2.0, 4.0};
  const std::vector<TComplex> V{{1.0, 0.0}, {3.0, 1.0}, {7.0, 3.0}};
  TComplex Out;
  struct Case {
    double At;
    bool Extrapolate;
    TComplex Want;
  } Cases[] = {
      {3.0, false, {5.0, 2.0}}, {4.0, false, {7.0, 3.0}}, {1.0, false, {1.0, 0.0}},
      {0.0, false, {0.0, 0.0}}, {0.0, true, {1.0, 0.0}},  {9.0, true, {7.0, 3.0}},
  };
  for (const Case& K : Cases) {
    // A position outside the array still returns true: without extrapolation the value is zero,
    // with it the nearest end value is held and no slope is continued. Only the empty arrays below
    // return false.
    EXPECT_TRUE(InterpolateComplexInArrays(X, V, Out, K.Extrapolate, K.At));
    EXPECT_EQ(Out, K.Want) << K.At;
  }
  EXPECT_FALSE(InterpolateComplexInArrays({}, {}, Out, true, 1.0));

  // The ends are put in order first, then R is pulled in to the outermost points it holds: 1.5 to
  // 4 becomes 2 to 4, indices 1 and 2.
  TRange R{4.0, 1.5};  // reversed
  int32_t First = 0, Last = 0;
  ASSERT_TRUE(ClipRangeToArray(X, R, First, Last));
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Last, 2);
  EXPECT_EQ(R, (TRange{2.0, 4.0}));
  R = TRange{0.0, 3.0};
  ASSERT_TRUE(ClipRangeToArray(X, R, First, Last));
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Last, 1);
  EXPECT_EQ(R, (TRange{1.0, 2.0}));
  R = TRange{2.0 + 1e-15, 3.5};  // a hair above a point still takes that point
  ASSERT_TRUE(ClipRangeToArray(X, R, First, Last));
  EXPECT_EQ(First, 1);
  EXPECT_EQ(R.Min, 2.0);
  R = TRange{5.0, 6.0};
  EXPECT_FALSE(ClipRangeToArray(X, R, First, Last));
  EXPECT_EQ(First, -1);
  EXPECT_EQ(Last, -1);
}

}  // namespace
}  // namespace kelo
