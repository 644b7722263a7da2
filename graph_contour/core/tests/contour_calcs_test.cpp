/*
 * Checks the contour calculations on small synthetic lists whose results can be worked out by
 * hand. The Contour fixture builds one curve per y from a function of x and y; a test then adjusts
 * distances, periodicity or the process window, runs one routine and compares the points, the
 * narrowed range or the message. Targets are often reused between calls, which also exercises
 * their re-initialisation.
 */
#include "graph_contour/core/contour_calcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/tests/support/curve_fixtures.h"
#include "foundation/math/acoustics.h"

using namespace kelo;
using namespace kelo::testsupport;

namespace {

// A contour list: one curve per y, each F(x, y) on the abscissa X.
struct Contour {
  // Declared before List, which takes its address, so it is built first and destroyed last.
  FakeGraph Owner;
  TCurveDataListGraph List{&Owner};
  // CurveOwner replaces the owner of the curves only, not of the list; the crop test uses it to
  // supply a process window.
  Contour(const std::vector<double>& Ys, const std::vector<double>& X, const std::function<double(double, double)>& F,
          ICurveOwnerGraph* CurveOwner = nullptr) {
    for (double y : Ys) {
      auto c = RealCurve(X, [&](double x) { return F(x, y); }, CurveOwner ? CurveOwner : &Owner);
      c->ExtParams.ParamValues[2] = y;  // spherical: the azimuth is the y parameter
      c->SetParamValue(y);
      List.Add(std::move(c));
    }
    // Runs once, after all the curves and their y parameters are in place.
    List.CheckCurves();
  }
};

// Angles(36, 0, 10) gives 0 to 350, a full turn without repeating its start, as the periodic tests
// need.
std::vector<double> Angles(int32_t N, double Start, double Step) { return Axis(N, Start, Step); }

double ValueAt(const TCurveDataBase& C, int32_t I) { return PointOf(C, I).Re; }

}  // namespace

TEST(ContourCuts, XCutInterpolatesExtrapolatesAndWraps) {
  // Values 10 * y + x on curves at y = 0, 10, 20.
  Contour c({0.0, 10.0, 20.0}, Axis(3, 0.0, 1.0), [](double x, double y) { return 10.0 * y + x; });
  auto t = EmptyCurve();
  // At x = 1 the rows hold 1, 101 and 201. So y = 5 gives 1 + 0.5 * 100 = 51, y = -5 gives 1 - 0.5
  // * 100 = -49, and y = 30 has no row above and takes 201 unchanged.
  const struct {
    double Y, Expected;  // at x = 1
  } cases[] = {{5.0, 51.0}, {-5.0, -49.0} /* extrapolated from the first two */, {30.0, 201.0} /* last curve */};
  for (const auto& k : cases) {
    CutAtYReal(c.List, *t, k.Y);
    ASSERT_EQ(t->GetPointCount(), 3) << k.Y;
    EXPECT_NEAR(ValueAt(*t, 1), k.Expected, 1e-9) << k.Y;
  }

  // A periodic list between its last curve and its first one turn up.
  Contour p(Angles(36, 0.0, 10.0), Axis(2, 0.0, 1.0), [](double, double y) { return y; });
  p.List.SetPeriodic(true);
  // Stops here if the list did not become periodic, since the cut at 355 would then just return
  // the last row's 350.
  ASSERT_TRUE(p.List.Periodic);
  // The upper row lies at y = 360 but holds the value 0, so the blend is 350 - 0.5 * 350 = 175.
  // Blending towards 360 would give 355.
  CutAtYReal(p.List, *t, 355.0);
  EXPECT_NEAR(ValueAt(*t, 0), 175.0, 1e-9);  // halfway between 350 and 0
}

TEST(ContourCuts, YCutOfPeriodicListClosesTheTurn) {
  Contour p(Angles(36, 0.0, 10.0), Axis(4, 0.0, 1.0), [](double x, double y) { return std::cos(y * std::numbers::pi / 180) + x; });
  p.List.SetPeriodic(true);
  auto t = EmptyCurve();
  // x = 1.5 lies between two points, so each row is interpolated along x as well.
  CutAtXReal(p.List, *t, 1.5);
  ASSERT_EQ(t->GetPointCount(), 37);
  EXPECT_DOUBLE_EQ(t->GetX(36), 360.0);
  // Exact equality is justified because the closing point repeats the stored first value and is
  // not computed again.
  EXPECT_DOUBLE_EQ(ValueAt(*t, 36), ValueAt(*t, 0));
  EXPECT_NEAR(ValueAt(*t, 18), -1.0 + 1.5, 1e-12);

  auto polar = EmptyCurve(true);
  CutAtXPolar(p.List, *polar, 1.5);
  ASSERT_EQ(polar->GetPointCount(), 37);
  EXPECT_TRUE(polar->IsPolarComplex());
}

TEST(ContourCuts, EnvelopeTakesTheLoudestCurve) {
  // Each row peaks where x equals its y. No row peaks at x = 3, so all three tie at 1 there.
  Contour c({0.0, 1.0, 2.0}, Axis(4, 0.0, 1.0), [](double x, double y) { return x == y ? 5.0 : 1.0; });
  auto t = EmptyCurve(true);
  MaxMagnitudeEnvelope(c.List, 0, 3, *t);
  ASSERT_EQ(t->GetPointCount(), 4);
  EXPECT_DOUBLE_EQ(PointOf(*t, 0).Re, 5.0);
  EXPECT_DOUBLE_EQ(PointOf(*t, 3).Re, 1.0);
}

// Of curves equally loud at a point the later one gives the value there.
TEST(ContourCuts, EnvelopeTiesGoToTheLaterCurve) {
  // Values at x = 0..3 of the curves at y = 0, 1, 2.
  const double values[3][4] = {{2, -1, -4, 5}, {-2, 3, 4, 1}, {1, -3, 1, -5}};
  // By magnitude, the rows give 2, 2, 1 at x = 0, then 1, 3, 3, then 4, 4, 1 and finally 5, 1, 5.
  // The last row with the largest magnitude wins, and its sign is kept.
  const double want[4] = {-2, -3, 4, -5};
  Contour c({0.0, 1.0, 2.0}, Axis(4, 0.0, 1.0), [&](double x, double y) {
    return values[static_cast<int>(y)][static_cast<int>(x)];
  });
  auto t = EmptyCurve(true);
  MaxMagnitudeEnvelope(c.List, 0, 3, *t);
  ASSERT_EQ(t->GetPointCount(), 4);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(t->GetX(k), k);
    EXPECT_DOUBLE_EQ(PointOf(*t, k).Re, want[k]) << "x = " << k;
  }
}

TEST(ContourRms, OverYBetweenAndAcrossCurves) {
  // The field equals y, so interpolating between rows is exact and the expected Rms follows from
  // the range ends alone.
  Contour c({0.0, 10.0, 20.0}, Axis(3, 0.0, 1.0), [](double, double y) { return y; });
  auto t = EmptyCurve();
  // Between two curves: the trapezoid of the two interpolated ends.
  TRange r{2.0, 4.0};
  RmsOverY(c.List, r, *t);
  ASSERT_EQ(t->GetPointCount(), 3);
  EXPECT_NEAR(ValueAt(*t, 0), std::sqrt((2.0 * 2.0 + 4.0 * 4.0) / 2.0), 1e-12);
  // Both ends lie inside the data, so the range comes back unchanged.
  EXPECT_EQ(r, (TRange{2.0, 4.0}));

  // A range beyond the data is narrowed to it; a constant field gives itself.
  Contour k({0.0, 10.0, 20.0}, Axis(3, 0.0, 1.0), [](double, double) { return 3.0; });
  r = TRange{-50.0, 50.0};
  RmsOverY(k.List, r, *t);
  EXPECT_NEAR(ValueAt(*t, 1), 3.0, 1e-12);
  EXPECT_EQ(r, (TRange{0.0, 20.0}));

  // Lies wholly above the last row at 20, so clipping leaves nothing.
  r = TRange{30.0, 40.0};
  EXPECT_EQ(MessageOf([&] { RmsOverY(k.List, r, *t); }), "There are no values to process");
}

TEST(ContourRms, OverXPerCurve) {
  Contour c({0.0, 10.0}, Axis(11, 0.0, 1.0), [](double, double y) { return y + 1.0; });
  auto t = EmptyCurve();
  // Reaches past both ends of the abscissa 0..10, so the narrowing is tested along with the
  // values.
  TRange r{-5.0, 20.0};
  RmsOverX(c.List, r, *t);
  ASSERT_EQ(t->GetPointCount(), 2);
  EXPECT_NEAR(ValueAt(*t, 0), 1.0, 1e-12);
  EXPECT_NEAR(ValueAt(*t, 1), 11.0, 1e-12);
  EXPECT_DOUBLE_EQ(t->GetX(1), 10.0);
  EXPECT_EQ(r, (TRange{0.0, 10.0}));
  // Overlaps no curve's x values, which must raise rather than give zeros.
  r = TRange{50.0, 60.0};
  EXPECT_EQ(MessageOf([&] { RmsOverX(c.List, r, *t); }), "There are no values to process");
}

TEST(ContourPower, ConstantFieldOfAPeriodicList) {
  const double p = 2.0, radius = 1.5;
  Contour c(Angles(36, 0.0, 10.0), Axis(3, 100.0, 100.0), [p](double, double) { return p; });
  // Sets the radius of the sphere on every row; unequal distances would fail the check below.
  for (int32_t i = 0; i < c.List.GetCount(); ++i) c.List.GetCurve(i)->ExtParams.ParamValues[0] = radius;
  c.List.SetPeriodic(true);
  ASSERT_TRUE(c.List.Periodic);
  ASSERT_NO_THROW(CheckAcousticPower(c.List));
  auto t = EmptyCurve();
  double distance = 0.0;
  AcousticPower(false, c.List, *t, distance);
  EXPECT_DOUBLE_EQ(distance, radius);
  ASSERT_EQ(t->GetPointCount(), 3);
  // The angular integral of a constant p over the sphere is 4 pi p²; times r² / (2 z) this leaves
  // 2 pi r² p² / z.
  const double expected = 2.0 * std::numbers::pi * radius * radius * p * p / AirImpedance();
  // Compared as a ratio, with room for the error of Simpson's rule over a finite number of angles.
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(ValueAt(*t, i) / expected, 1.0, 1e-3);
  // Per area: divided by the sphere's surface.
  AcousticPower(true, c.List, *t, distance);
  EXPECT_NEAR(ValueAt(*t, 0) * 4.0 * std::numbers::pi * radius * radius / expected, 1.0, 1e-3);
}

TEST(ContourPower, ChecksAndLimits) {
  Contour c({0.0, 10.0}, Axis(2, 0.0, 1.0), [](double, double) { return 1.0; });
  const struct {
    double A, B;
    bool Accepted;
  } distances[] = {{1.000001, 1.000002, true}, {1.0, 1.1, false}};
  for (const auto& d : distances) {
    c.List.GetCurve(0)->ExtParams.ParamValues[0] = d.A;
    c.List.GetCurve(1)->ExtParams.ParamValues[0] = d.B;
    // An empty message means that nothing was raised, so it stands for acceptance.
    EXPECT_EQ(MessageOf([&] { CheckAcousticPower(c.List); }).empty(), d.Accepted) << d.B;
  }
  // The distances are still 1.0 and 1.1 from the last case, so getting the axis message also shows
  // that the axis is tested first.
  c.List.GetCurve(0)->ExtParams.YParamIndex = 0;  // the distance on y
  EXPECT_EQ(MessageOf([&] { CheckAcousticPower(c.List); }), SPowerNeedsAngularY);

  // pi / 1 rounds to 3, which is odd already and is raised to the minimum of 7.
  EXPECT_EQ(AcousticPowerSampleCount(std::numbers::pi, 1.0), 7);  // very coarse data
  // The quotient of over three million is capped first and then limited to 541.
  EXPECT_EQ(AcousticPowerSampleCount(std::numbers::pi, 1e-6), 541);
  EXPECT_EQ(AcousticPowerSampleCount(std::numbers::pi, std::numbers::pi / 20.0), 21);
  EXPECT_EQ(AcousticPowerSampleCount(std::numbers::pi, 0.0), 0);

  // Two curves on one y: no angular step to integrate with.
  Contour same({10.0, 10.0}, Axis(2, 0.0, 1.0), [](double, double) { return 1.0; });
  auto t = EmptyCurve();
  double distance = 0.0;
  // Both rows lie at y = 10, so the angular span is zero and the routine raises before filling the
  // target.
  EXPECT_EQ(MessageOf([&] { AcousticPower(false, same.List, *t, distance); }), "There are no values to process");
}

// Distances count as equal when they agree in six significant digits of the first curve's
// decade; every curve is held against the first.
TEST(ContourPower, DistancesEqualToSixSignificantDigits) {
  // The expected results fit digits being cut off, not rounded: 1.000011 and 1.000019 both cut to
  // 1.00001 and agree, while 3.9999999 cuts to 3.99999 and differs from 4.0. The cases at 250 and
  // 0.03 show that the step follows the decade.
  const struct {
    std::vector<double> Distances;
    bool Accepted;
  } cases[] = {
      {{1.000011, 1.000019}, true},        {{1.000015, 1.000025}, false},
      {{250.0011, 250.0019}, true},        {{250.0015, 250.0025}, false},
      {{0.03000011, 0.03000019}, true},    {{0.03000015, 0.03000025}, false},
      {{4.0, 4.0000001, 4.0000099}, true}, {{4.0, 4.0000001, 4.000015}, false},
      {{4.0, 3.9999999}, false},
  };
  for (const auto& c : cases) {
    std::vector<double> ys;
    // Rows get distinct angles, so only the distances decide the outcome.
    for (size_t i = 0; i < c.Distances.size(); ++i) ys.push_back(10.0 * static_cast<double>(i));
    Contour k(ys, Axis(2, 0.0, 1.0), [](double, double) { return 1.0; });
    for (size_t i = 0; i < c.Distances.size(); ++i)
      k.List.GetCurve(static_cast<int32_t>(i))->ExtParams.ParamValues[0] = c.Distances[i];
    const std::string m = MessageOf([&] { CheckAcousticPower(k.List); });
    EXPECT_EQ(m.empty(), c.Accepted) << c.Distances.front() << " .. " << c.Distances.back();
    if (!c.Accepted) {
      EXPECT_EQ(m, SPowerNeedsEqualDistances);
    }
  }
}

TEST(ContourGrid, RegularGridTest) {
  Contour c({0.0, 10.0}, Axis(5, 0.0, 1.0), [](double, double) { return 1.0; });
  EXPECT_TRUE(IsRegularGrid(&c.List));
  EXPECT_FALSE(IsRegularGrid(nullptr));
  Contour one({0.0}, Axis(5, 0.0, 1.0), [](double, double) { return 1.0; });
  EXPECT_FALSE(IsRegularGrid(&one.List));
  // Has the same number of points and the same start but a step of 1.1, so only the later x values
  // differ.
  c.List.Add(RealCurve(Axis(5, 0.0, 1.1), [](double) { return 1.0; }, &c.Owner));
  EXPECT_FALSE(IsRegularGrid(&c.List));
}

TEST(ContourCrop, ListToProcessWindowAddsInterpolatedEnds) {
  // The window starts between two points and ends on one, so one interpolated end is expected and
  // no duplicate at 3.
  EdgeGraph window(1.5, 3.0);
  Contour c({0.0, 10.0}, Axis(6, 0.0, 1.0), [](double x, double y) { return x + y; }, &window);
  CropListToProcessWindow(true, c.List);
  for (int32_t i = 0; i < 2; ++i) {
    const TCurveDataGraph& k = *c.List.GetCurve(i);
    ASSERT_EQ(k.GetPointCount(), 3);  // 1.5 (interpolated), 2, 3
    EXPECT_DOUBLE_EQ(k.GetX(0), 1.5);
    EXPECT_DOUBLE_EQ(k.GetX(2), 3.0);
    TComplex v;
    // Reads the stored value through the base class, just as the crop does.
    k.TCurveDataBase::GetPoint(0, v);
    // The field is linear in x, so interpolation at 1.5 gives exactly 1.5 plus the row's y.
    EXPECT_DOUBLE_EQ(v.Re, 1.5 + 10.0 * i);
  }
  // The entry belongs to the list's history, not to that of the single curves.
  EXPECT_NE(c.List.History.find("Windowed part"), std::string::npos);
}
