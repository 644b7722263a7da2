/*
 * Checks the numeric helpers for smoothing, cubic splines, interpolation, sorting, searching,
 * quadratic roots and binomials. The tests share no state: each builds its inputs locally and
 * compares with values worked out by hand, with a closed form or with a second implementation such
 * as std::sort. Tolerances appear where rounding is expected and exact comparison where the result
 * should be reproduced precisely. Lengths or indices that do not match the vectors are expected to
 * raise ERangeError.
 */
#include "foundation/math/interpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

// A five-point quadratic fit returns any line or parabola unchanged, at the ends too. Length 5
// leaves a single interior point, so the four end formulas carry the rest.
TEST(Smooth5, KeepsQuadraticsAndUsesOnlyUnsmoothedInputs) {
  for (int64_t n : {5, 6, 7, 12}) {
    TZahlVector line(n), parabola(n);
    for (int64_t i = 0; i < n; ++i) {
      line[i] = 3 - 0.5 * i;
      parabola[i] = 2 + 0.3 * i - 0.7 * i * i;
    }
    auto a = line, b = parabola;
    Smooth5(n, a);
    Smooth5(n, b);
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_NEAR(a[i], line[i], 1e-12) << n << " " << i;
      EXPECT_NEAR(b[i], parabola[i], 1e-11) << n << " " << i;
    }
  }
  // a single spike: the response is the kernel itself, so outputs did not feed
  // later outputs (a running smoother would smear the spike further)
  TZahlVector y(9, 0.0);
  // The height 35 cancels the kernel's divisor: the weights -3, 12, 17, 12, -3 over 35 become
  // whole numbers. The outer outputs come from end formulas over 70, so -1/70 and 4/70 of 35 give
  // -0.5 and 2.
  y[4] = 35;
  Smooth5(9, y);
  const std::vector<double> want = {-0.5, 2, -3, 12, 17, 12, -3, 2, -0.5};
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], want[i], 1e-12) << i;
  // the end formulas, from a spike at each end
  y.assign(6, 0.0);
  // With 70 the weights 69/70 and 4/70 show up as 69 and 4; index 2 is already interior and gets
  // -3/35 of 70, which is -6.
  y[0] = 70;
  Smooth5(6, y);
  EXPECT_NEAR(y[0], 69, 1e-12);
  EXPECT_NEAR(y[1], 4, 1e-12);
  EXPECT_NEAR(y[2], -6, 1e-12);
  y.assign(6, 0.0);
  y[5] = 70;
  Smooth5(6, y);
  EXPECT_NEAR(y[5], 69, 1e-12);
  EXPECT_NEAR(y[4], 4, 1e-12);
  EXPECT_NEAR(y[3], -6, 1e-12);

  TZahlVector four = {1, 5, -2, 8};
  Smooth5(4, four);
  EXPECT_EQ(four, (TZahlVector{1, 5, -2, 8}));
  TZahlVector shortY(5, 1.0);
  EXPECT_THROW(Smooth5(6, shortY), ERangeError);
}

// Spline second derivatives evaluated through the usual cubic-spline formula.
double SplineAt(const TZahlVector& x, const TZahlVector& y, const TZahlVector& y2, double t) {
  // Finds the interval holding t; the loop bound keeps k on the last one, so t beyond either end
  // extrapolates. x must ascend and hold at least two points.
  size_t k = 1;
  while (k < x.size() - 1 && x[k] < t) ++k;
  const double h = x[k] - x[k - 1], a = (x[k] - t) / h, b = (t - x[k - 1]) / h;
  return a * y[k - 1] + b * y[k] + ((a * a * a - a) * y2[k - 1] + (b * b * b - b) * y2[k]) * h * h / 6;
}

TEST(Spline, SecondDerivatives) {
  TZahlVector y2;
  // The points lie on y = x + 1. True asks for a natural end, and the slope 0 passed beside it has
  // no effect, since the line's own slope is 1 and the curvatures still come out as zero.
  SplineSecondDerivatives(3, {0, 1, 3}, {1, 2, 4}, true, 0, true, 0, y2);
  ASSERT_EQ(y2.size(), 3u);
  for (double v : y2) EXPECT_NEAR(v, 0, 1e-15);

  // with the true end slopes a cubic is reproduced exactly
  auto f = [](double t) { return 1 + 2 * t - t * t + 0.5 * t * t * t; };
  auto df = [](double t) { return 2 - 2 * t + 1.5 * t * t; };
  const TZahlVector x = {-1, -0.2, 0.5, 1.1, 2, 3.5};
  TZahlVector y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = f(x[i]);
  // False makes the given end slopes count. y2 still has three entries from the call above, so the
  // function has to resize it to six.
  SplineSecondDerivatives(static_cast<int64_t>(x.size()), x, y, false, df(x.front()), false, df(x.back()), y2);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y2[i], -2 + 3 * x[i], 1e-12) << i;
  for (double t : {-0.7, 0.1, 0.9, 2.7}) EXPECT_NEAR(SplineAt(x, y, y2, t), f(t), 1e-12) << t;

  // natural ends: zero curvature at both ends, interpolates the points
  SplineSecondDerivatives(static_cast<int64_t>(x.size()), x, y, true, 0, true, 0, y2);
  EXPECT_EQ(y2.front(), 0.0);
  EXPECT_NEAR(y2.back(), 0.0, 1e-15);
  for (size_t i = 1; i + 1 < x.size(); ++i) EXPECT_NEAR(SplineAt(x, y, y2, x[i]), y[i], 1e-12);

  // two points with end slopes of the line: a straight line
  SplineSecondDerivatives(2, {0, 2}, {1, 5}, false, 2, false, 2, y2);
  EXPECT_NEAR(y2[0], 0, 1e-15);
  EXPECT_NEAR(y2[1], 0, 1e-15);
  EXPECT_THROW(SplineSecondDerivatives(4, {0, 1, 2}, {0, 1, 2}, true, 0, true, 0, y2), ERangeError);
}

// Between two values whose phase turns fast a phasor keeps its magnitude; a
// slow turn, a zero value and a sign change stay linear as before.
TEST(Interpolate, ComplexPhasor) {
  auto polar = [](double M, double Deg) {
    return TComplex{M * std::cos(Deg * M_PI / 180.0), M * std::sin(Deg * M_PI / 180.0)};
  };
  struct Case {
    TComplex A, B;
    bool Linear;
    double Magnitude, PhaseDeg;  // at the middle, when not linear
  } cases[] = {
      {polar(1, 0), polar(1, 8), true, 0, 0},            // within 10 degrees
      {polar(1, 0), polar(3, 90), false, 2, 45},        // magnitude and phase halfway
      {polar(2, 170), polar(2, -130), false, 2, -160},  // the shorter way across 180 degrees
      {polar(1, 10), polar(1, -80), false, 1, -35},
      {{0, 0}, polar(1, 120), true, 0, 0},              // a zero has no phase
      {{2, 0}, {-1, 0}, true, 0, 0},                    // a sign change passes zero
      {{2, 1e-13}, {-1, 0}, true, 0, 0},                // so within rounding
  };
  for (const Case& c : cases) {
    const TComplex V = InterpolateComplexPhasor(c.A, c.B, 3.0, 2.0, 4.0);
    if (c.Linear) {
      const TComplex L = InterpolateComplexLinear(c.A, c.B, 3.0, 2.0, 4.0);
      EXPECT_EQ(V.Re, L.Re);
      EXPECT_EQ(V.Im, L.Im);
      continue;
    }
    EXPECT_NEAR(std::hypot(V.Re, V.Im), c.Magnitude, 1e-12) << c.A.Re << "," << c.A.Im;
    // The turn from 170 to -130 degrees is 60 degrees through 180; half of it gives 200, which is
    // listed as -160 because atan2 returns at most 180.
    EXPECT_NEAR(std::atan2(V.Im, V.Re) * 180.0 / M_PI, c.PhaseDeg, 1e-9) << c.A.Re << "," << c.A.Im;
  }
  // The ends are the values themselves; equal abscissae give the first.
  const TComplex A = polar(1, 0), B = polar(2, 100);
  const TComplex E = InterpolateComplexPhasor(A, B, 4.0, 2.0, 4.0);
  EXPECT_NEAR(E.Re, B.Re, 1e-12);
  EXPECT_NEAR(E.Im, B.Im, 1e-12);
  // Equal abscissae would divide by zero, so the first value is returned whatever the position.
  EXPECT_EQ(InterpolateComplexPhasor(A, B, 7.0, 2.0, 2.0), A);
}

TEST(Interpolate, LinearBilinearBarycentric) {
  EXPECT_DOUBLE_EQ(InterpolateLinear(1.5, 1, 2, 10, 20), 15);
  EXPECT_DOUBLE_EQ(InterpolateLinear(3, 1, 2, 10, 20), 30);  // extrapolates
  EXPECT_EQ(InterpolateLinear(7, 2, 2, 10, 20), 10);
  EXPECT_EQ(InterpolateComplexLinear({1, 2}, {3, -2}, 0.25, 0, 1), (TComplex{1.5, 1}));
  EXPECT_EQ(InterpolateComplexLinear({1, 2}, {3, -2}, 5, 1, 1), (TComplex{1, 2}));

  // Corner values run round the rectangle, v11, v21, v22, v12, not row by row. The centre is their
  // mean, 15 / 4 = 3.75, and a quarter of the way along the lower edge gives 1 + 0.25 * (2 - 1) =
  // 1.25.
  const double v11 = 1, v21 = 2, v22 = 4, v12 = 8;
  struct Case {
    double x, y, want;
  };
  for (const auto& c : std::vector<Case>{{0, 10, v11}, {2, 10, v21}, {2, 20, v22}, {0, 20, v12}, {1, 15, 3.75},
                                         {0.5, 10, 1.25}})
    EXPECT_DOUBLE_EQ(InterpolateBilinear(c.x, c.y, 0, 2, 10, 20, v11, v21, v22, v12), c.want) << c.x << "," << c.y;
  const TComplex c = InterpolateComplexBilinear(1, 15, 0, 2, 10, 20, {1, -1}, {2, -2}, {4, -4}, {8, -8});
  EXPECT_DOUBLE_EQ(c.Re, 3.75);
  EXPECT_DOUBLE_EQ(c.Im, -3.75);

  EXPECT_EQ(InterpolateBarycentric({1, 0, 0}, {0, 2, 0}, {0, 0, 4}, {0.5, 0.25, 0.25}), (T3Vector{0.5, 0.5, 1}));
  EXPECT_EQ(InterpolateComplexBarycentric({1, 1}, {2, 0}, {0, 4}, {0.5, 0.25, 0.25}), (TComplex{1, 1.5}));
}

TEST(Sorting, DoublesCompanionsAndLists) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(-50, 50);
  for (int n : {0, 1, 2, 3, 10, 1000}) {
    TZahlVector a(n);
    for (auto& v : a) v = d(rng);  // many repeats
    auto want = a;
    std::sort(want.begin(), want.end());
    auto s = a;
    // A first index of -1 selects the whole vector, which also works when it is empty.
    QuickSortDoubles(s, -1, 0);
    EXPECT_EQ(s, want) << n;
    // companions follow their keys
    TZahlVector keys = a, comp(n);
    // Each companion is computed from its key, so the pairing can be checked after sorting even
    // though the order of equal keys is open.
    for (int i = 0; i < n; ++i) comp[i] = a[i] * 10 + 0.5;
    QuickSortDoublesWith(keys, comp, -1, 0);
    EXPECT_EQ(keys, want);
    for (int i = 0; i < n; ++i) EXPECT_EQ(comp[i], keys[i] * 10 + 0.5);
  }
  // sorted, reversed and constant inputs of a size that would overflow a
  // linear-depth recursion are fine too
  TZahlVector big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<double>(big.size() - i);
  QuickSortDoubles(big, -1, 0);
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));

  TZahlVector part = {9, 8, 7, 6, 5, 4};
  // Both bounds are inclusive: indices 1 to 4 are sorted, while the 9 and the last 4 stay put. A
  // single element or reversed bounds change nothing.
  QuickSortDoubles(part, 1, 4);
  EXPECT_EQ(part, (TZahlVector{9, 5, 6, 7, 8, 4}));
  QuickSortDoubles(part, 3, 3);
  QuickSortDoubles(part, 4, 2);
  EXPECT_EQ(part, (TZahlVector{9, 5, 6, 7, 8, 4}));
  EXPECT_THROW(QuickSortDoubles(part, 0, 6), ERangeError);
  TZahlVector shortComp(3);
  EXPECT_THROW(QuickSortDoublesWith(part, shortComp, 0, 5), ERangeError);

  std::vector<int> values = {5, 3, 9, 1, 3, 7};
  TPointerVector items;
  for (auto& v : values) items.push_back(&v);
  QuickSortList(items, -1, 0, [](void* a, void* b) { return *static_cast<int*>(b) - *static_cast<int*>(a); });
  std::vector<int> got;
  for (void* p : items) got.push_back(*static_cast<int*>(p));
  EXPECT_EQ(got, (std::vector<int>{9, 7, 5, 3, 3, 1}));  // the comparison decides: descending
}

TEST(Search, BinarySearchDoubles) {
  const TZahlVector a = {1, 2, 4, 8, 16};
  struct Case {
    double x;
    int64_t want;
  };
  // The result is the last index whose entry does not exceed x: 5 lies between 4 and 8 and gives
  // 2. Below the first entry it is -1.
  for (const auto& c : std::vector<Case>{
           {5, 2}, {8, 3}, {0.5, -1}, {1, 0}, {16, 4}, {100, 4}, {1.5, 0}, {15.9, 3}})
    EXPECT_EQ(BinarySearchDoubles(a, 4, c.x), c.want) << c.x;
  // The second argument is the last index searched, so 100 stops at 2, -1 means an empty range,
  // and 5 is past the five entries.
  EXPECT_EQ(BinarySearchDoubles(a, 2, 100), 2);
  EXPECT_EQ(BinarySearchDoubles(a, -1, 3), -1);
  EXPECT_THROW(BinarySearchDoubles(a, 5, 3), ERangeError);
}

TEST(Quadratic, RootsAndBinomials) {
  struct Case {
    double a, b, c;
    TComplex r1, r2;
  };
  // The first root takes the plus sign before the square root and need not be the larger: for -x^2
  // + 4 it is (0 + 4) / -2 = -2.
  const std::vector<Case> cases = {
      {1, 0, 1, {0, 1}, {0, -1}},
      {1, -2, 1, {1, 0}, {1, 0}},
      {1, -3, 2, {2, 0}, {1, 0}},
      {2, 2, 5, {-0.5, 1.5}, {-0.5, -1.5}},
      {-1, 0, 4, {-2, 0}, {2, 0}},
  };
  for (const auto& c : cases) {
    TComplex r1, r2;
    QuadraticRoots(c.a, c.b, c.c, r1, r2);
    EXPECT_NEAR(r1.Re, c.r1.Re, 1e-15) << c.a << c.b << c.c;
    EXPECT_NEAR(r1.Im, c.r1.Im, 1e-15);
    EXPECT_NEAR(r2.Re, c.r2.Re, 1e-15);
    EXPECT_NEAR(r2.Im, c.r2.Im, 1e-15);
  }
  TComplex r1, r2;
  // Coefficients are stored by rising power, constant first.
  QuadraticRootsOfArray({2, -3, 1}, r1, r2);  // x^2 - 3x + 2
  EXPECT_EQ(r1, (TComplex{2, 0}));
  EXPECT_EQ(r2, (TComplex{1, 0}));
  EXPECT_THROW(QuadraticRootsOfArray({1, 2}, r1, r2), ERangeError);

  struct B {
    int32_t n, k;
    double want;
  };
  for (const auto& b : std::vector<B>{{5, 2, 10}, {2, 3, 0}, {0, 0, 1}, {5, 0, 1}, {5, 5, 1}, {5, 1, 5},
                                      {5, 4, 5}, {10, 3, 120}, {10, 7, 120}, {30, 15, 155117520}, {4, -1, 0}})
    EXPECT_DOUBLE_EQ(Binomial(b.n, b.k), b.want) << b.n << " " << b.k;
}

}  // namespace
}  // namespace kelo
