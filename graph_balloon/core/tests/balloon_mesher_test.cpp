// The auto-mesher's generators, test balloons and the direction-weighted averages.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/errors.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/geometry.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"

namespace kelo {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(BallonMesher, GridCounts) {
  struct TCase {
    double Step;
    int32_t Phi, Theta;
  };
  // The polar count includes both poles: step 5 gives 360 / 5 = 72 columns and 180 / 5 + 1 = 37
  // rings. Step 7 divides neither range, and 25.7 intervals are cut to 25, hence 26 rings. Step
  // 200, wider than half a turn, must still give 2 by 3.
  for (const TCase& c : {TCase{5, 72, 37}, TCase{200, 2, 3}, TCase{90, 4, 3}, TCase{7, 51, 26}}) {
    int32_t phi, theta;
    TBallonMesher::GridCounts(c.Step, phi, theta);
    EXPECT_EQ(phi, c.Phi) << c.Step;
    EXPECT_EQ(theta, c.Theta) << c.Step;
  }
}

TEST(BallonMesher, RegularGridRepeatsThePoles) {
  TBallonMesher m;
  m.RegularGrid(0, 30, 2.0);
  ASSERT_EQ(m.Points.size(), 12u * 7u);
  // The rings run from +z to -z, so the first 12 and the last 12 points are the poles, one for
  // each azimuth.
  for (int j = 0; j < 12; ++j) {
    EXPECT_NEAR(m.Points[static_cast<size_t>(j)].Position.Z, 2.0, 1e-15);
    EXPECT_NEAR(m.Points[m.Points.size() - 1 - static_cast<size_t>(j)].Position.Z, -2.0, 1e-15);
  }
  for (const TMeshPoint& p : m.Points) EXPECT_NEAR(Vec3Length(p.Position), 2.0, 1e-12);
}

TEST(BallonMesher, OctantsLimitTheDirections) {
  // The direction is radius, polar angle and azimuth in radians. Mask 0 means no limit at all:
  // even the azimuth 7.0, beyond 2 pi, passes, whereas mask 255 below refuses 2 pi itself.
  EXPECT_TRUE(TBallonMesher::AdmitOctant(0, {1, 2.0, 7.0}));
  EXPECT_TRUE(TBallonMesher::AdmitOctant(1, {1, 0.5, 0.1}));
  EXPECT_FALSE(TBallonMesher::AdmitOctant(1, {1, 2.0, 0.1}));   // lower hemisphere
  EXPECT_TRUE(TBallonMesher::AdmitOctant(16, {1, 2.0, 0.1}));
  EXPECT_TRUE(TBallonMesher::AdmitOctant(8, {1, 0.5, 1.5 * kPi + 0.1}));
  EXPECT_FALSE(TBallonMesher::AdmitOctant(255, {1, 0.5, 2 * kPi}));  // azimuth outside [0, 2 pi)
  TBallonMesher m;
  // Bits 1 and 16 are the same quarter turn above and below the equator, so only the azimuth is
  // limited.
  m.RegularGrid(1 | 16, 10, 1.0);
  for (const TMeshPoint& p : m.Points) EXPECT_LT(p.Spherical.Z, kPi / 2);
}

TEST(BallonMesher, CubeGridOnTheSphereWithTwoPointsPerEdgeAtLeast) {
  TBallonMesher fine;
  fine.CubeGrid(0, 10, 1.0);  // 9 per edge: 4 x 8 x 9 side points, 2 x 7 x 7 cap points
  EXPECT_EQ(fine.Points.size(), 4u * 8u * 9u + 2u * 7u * 7u);
  for (const TMeshPoint& p : fine.Points) EXPECT_NEAR(Vec3Length(p.Position), 1.0, 1e-12);
  // A step too coarse to divide an edge, and step 0, fall back to two points per edge: 4 x 1 x 2
  // side points and no cap points make 8.
  for (double step : {90.0, 200.0, 0.0}) {
    TBallonMesher coarse;
    coarse.CubeGrid(0, step, 3.0);
    EXPECT_EQ(coarse.Points.size(), 8u) << step;  // the cube's corners
    for (const TMeshPoint& p : coarse.Points) EXPECT_TRUE(std::isfinite(p.Position.X));
  }
}

TEST(BallonMesher, PolyhedraAndTheirRefinement) {
  TBallonMesher octa;
  // The step is wider than the 90 degree edges, so nothing is split. The 8 faces have 24 corners
  // but share 6 stored points.
  octa.Octahedron(0, 200, 1.0);
  EXPECT_EQ(octa.Elements.size(), 8u);
  EXPECT_EQ(octa.Points.size(), 6u);
  TBallonMesher fine;
  fine.Octahedron(0, 10, 1.0);
  EXPECT_GT(fine.Points.size(), 100u);
  for (const TMeshElement& e : fine.Elements)
    for (int k = 0; k < 3; ++k) {
      // Corners holds indices into Points and Vertices the positions themselves; both must
      // describe the same corner. The assertion comes first because a negative index would turn
      // huge in the cast.
      ASSERT_GE(e.Corners[k], 0);
      EXPECT_NEAR(Vec3Distance(fine.Points[static_cast<size_t>(e.Corners[k])].Position, e.Vertices[k]), 0, 1e-6);
    }
  TBallonMesher half;
  half.Octahedron(1 | 2 | 4 | 8, 200, 1.0);  // the upper hemisphere
  // Four of the eight faces remain, with four points on the equator and one pole.
  EXPECT_EQ(half.Elements.size(), 4u);
  EXPECT_EQ(half.Points.size(), 5u);
  TBallonMesher ico;
  ico.Generate(bmg_Icosahedron, 0, 0, 1.0);
  EXPECT_EQ(ico.Points.size(), 12u);
  TBallonMesher centres;
  centres.GenerateByType(bmt_IcosahedronCentres, 0, 5, 2.0);
  // 32 is the icosahedron's 12 vertices plus one point for each of its 20 faces. The centre of a
  // flat face lies inside the sphere, so the length check below requires it to be moved out to the
  // radius.
  EXPECT_EQ(centres.Points.size(), 32u);
  for (const TMeshPoint& p : centres.Points) EXPECT_NEAR(Vec3Length(p.Position), 2.0, 1e-12);
  TBallonMesher refined;
  refined.Generate(bmg_Icosahedron, 0, 20, 1.0);
  EXPECT_GT(refined.Points.size(), 12u);
  TBallonMesher one;
  one.GenerateByType(bmt_SinglePoint, 0, 5, 1.0);
  ASSERT_EQ(one.Points.size(), 1u);
  EXPECT_NEAR(one.Points[0].Spherical.Y, 20 * kPi / 180, 1e-12);
  TBallonMesher nothing;
  // A type that no generator handles leaves the mesher empty and does not throw.
  nothing.GenerateByType(9, 0, 5, 1.0);
  EXPECT_TRUE(nothing.Points.empty());
}

TEST(BallonMesher, TooFineARefinementOverflows) {
  TBallonMesher m;
  // Caught by hand instead of with EXPECT_THROW, because the message is compared letter for
  // letter, its spelling included. At 0.1 degrees the sphere would need millions of triangles.
  try {
    m.Octahedron(0, 0.1, 1.0);
    FAIL() << "no overflow";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Overflow in ballon Mesh-plot auto-mesher.");
  }
  EXPECT_FALSE(m.Points.empty());  // what was made so far stays
}

TEST(BallonMesher, RandomGeneratorsStayOnTheSphere) {
  TBallonMesher a, b;
  a.SeedRandom(5);
  b.SeedRandom(5);
  a.RandomAngles(0, 30, 1.0);
  b.RandomAngles(0, 30, 1.0);
  ASSERT_EQ(a.Points.size(), 12u * 7u);
  // Equal seeds must give equal sequences; a generator drawing from shared random state would
  // break this.
  EXPECT_EQ(a.Points[10].Position, b.Points[10].Position);
  TBallonMesher c;
  c.SeedRandom(9);
  c.RandomCube(0, 30, 2.0);
  EXPECT_GT(c.Points.size(), 70u);
  for (const TMeshPoint& p : c.Points) EXPECT_NEAR(Vec3Length(p.Position), 2.0, 1e-12);
}

TEST(BallonLists, TestBalloons) {
  TCurveDataListBallon piston;
  MakeTestBalloonList(bmt_RegularGrid, piston, 1);
  ASSERT_EQ(piston.GetCount(), 72 * 37);
  // The grid starts with the pole ring, so index 0 is on the axis whatever its azimuth.
  const TCurveDataGraph* c = piston.GetCurve(0);  // at the pole (+z), on the piston's axis
  EXPECT_EQ(c->Count, 200);
  EXPECT_TRUE(c->IsComplex());
  EXPECT_TRUE(c->IsContinuousPhase());  // complex frequency data become magnitude and phase
  EXPECT_NEAR(c->GetX(0), 100.0, 1e-9);
  EXPECT_NEAR(c->GetX(199), 10000.0, 1e-6);
  EXPECT_EQ(c->XUnit, ut_Frequency);
  EXPECT_EQ(c->YUnit, ut_Pressure);
  TComplex v;
  c->GetPoint(150, v);
  // With continuous phase, Re is the magnitude and Im the phase, so this expects magnitude 1 and
  // phase 0.
  EXPECT_NEAR(v.Re, 1.0, 1e-12);  // the piston radiates fully on its axis
  EXPECT_NEAR(v.Im, 0.0, 1e-12);
  TCurveDataListBallon cube;
  MakeTestBalloonList(bmt_CubeGrid, cube, 1);
  EXPECT_EQ(cube.GetCount(), 4 * 17 * 18 + 2 * 16 * 16);
  TCurveDataListBallon harmonics;
  MakeTestBalloonList(bmt_SphericalHarmonics, harmonics, 1);
  ASSERT_EQ(harmonics.GetCount(), 72 * 37);
  const TCurveDataGraph* h = harmonics.GetCurve(100);
  EXPECT_EQ(h->Count, 100);
  EXPECT_FALSE(h->IsComplex());
  TComplex y00;
  h->GetPoint(0, y00);
  // The harmonic of degree 0 is constant over the sphere, so angles 0, 0 serve for curve 100,
  // which lies elsewhere.
  EXPECT_NEAR(y00.Re, SphericalHarmonicReal(0, 0, 0, 0), 1e-12);
  // The balloon of a test list builds and shows.
  TBallonData d;
  ASSERT_TRUE(d.Build(piston, 1.0));
  d.UpdateValues(piston, true, 5000);
  TRange r;
  EXPECT_TRUE(d.GetDisplayRange(bt_LeveldB, r));
}

// A curve with the constant value Value measured at direction P.
TCurveDataGraph* Curve(TCurveDataListBallon& L, const T3Vector& P, double Value) {
  TCurveDataGraph* c = L.AddCurve(nullptr, 3, false, "c");
  // The value grows with x as Value * x, so expectations at x = 2 are twice those at x = 1.
  for (int i = 1; i <= 3; ++i) c->AddPoint(i, Value * i, 0);
  c->UpdateXRange();
  c->ExtParams.CoordSystem = cs_Cartesian;
  c->ExtParams.ParamValues = {P.X, P.Y, P.Z, 0, 0};
  return c;
}

TEST(BallonLists, AngleWeightedValues) {
  TCurveDataListBallon list;
  std::vector<TCurveDataGraph*> curves{Curve(list, {1, 0, 0}, 1), Curve(list, {0, 1, 0}, 3),
                                       Curve(list, {-1, 0, 0}, 100)};
  const std::vector<double> xs{1, 2};
  std::vector<TComplex> v;
  AngleWeightedValues({1, 0, 0}, curves, xs, v, 2);  // an exact hit takes the whole weight
  // The distance is 0 here, where a weight 1/d has no finite value. Curve 0 alone counts, giving 1
  // * 2 at x = 2.
  EXPECT_EQ(v[1].Re, 2.0);
  AngleWeightedValues({1, 1, 0}, curves, xs, v, 2);  // equal angles: the mean (the back curve does not face)
  EXPECT_NEAR(v[0].Re, 2.0, 1e-12);
  AngleWeightedValues({0, 0, -1}, {curves[0]}, xs, v, 2);  // perpendicular counts as facing
  EXPECT_NEAR(v[0].Re, 1.0, 1e-12);
  // Curve 0 is directly opposite and drops out; curve 1, at 90 degrees, still counts and gives 3.
  AngleWeightedValues({-1, 0, 0}, {curves[0], curves[1]}, xs, v, 2);
  EXPECT_NEAR(v[0].Re, 3.0, 1e-12);
  // Weights 1/d: 30 and 60 degrees from the direction give 2/3 and 1/3 with power 1.
  AngleWeightedValues({std::cos(kPi / 6), std::sin(kPi / 6), 0}, {curves[0], curves[1]}, xs, v, 1);
  EXPECT_NEAR(v[0].Re, 2.0 / 3 * 1 + 1.0 / 3 * 3, 1e-12);
  AngleWeightedValues({0, 0, 1}, {curves[2]}, xs, v, 2);
  EXPECT_NEAR(v[0].Re, 100.0, 1e-12);
}

TEST(BallonLists, AngleWeightsStayFiniteForManyCurves) {
  // 1300 curves around the direction: a product of all distances would underflow.
  TCurveDataListBallon list;
  std::vector<TCurveDataGraph*> curves;
  for (int i = 0; i < 1300; ++i) {
    const double a = 0.05 + 0.5 * i / 1300.0, ph = i * 2.4;
    curves.push_back(Curve(list, {std::sin(a) * std::cos(ph), std::sin(a) * std::sin(ph), std::cos(a)}, 7));
  }
  std::vector<TComplex> v;
  AngleWeightedValues({0, 0, 1}, curves, {1.0, 2.0}, v, 8);
  // All curves carry the same value, so any correct normalisation of the weights returns 7 * x.
  // The nearest curve, 0.05 rad away, has a weight of about 2.6e10 with power 8.
  EXPECT_NEAR(v[0].Re, 7.0, 1e-9);
  EXPECT_NEAR(v[1].Re, 14.0, 1e-9);
}

TEST(BallonLists, MeanNearDirection) {
  TCurveDataListBallon list;
  std::vector<TCurveDataGraph*> curves{Curve(list, {1, 0, 0}, 1), Curve(list, {0.99, 0.1, 0}, 3),
                                       Curve(list, {0, 1, 0}, 50)};
  std::vector<TComplex> v;
  // The limit is in degrees: the second curve is about 5.8 degrees away and counts, the third at
  // 90 does not, so the mean is (1 + 3) / 2.
  MeanNearDirection({1, 0, 0}, curves, {1.0}, v, 10);
  EXPECT_NEAR(v[0].Re, 2.0, 1e-12);
  MeanNearDirection({0, 0, 1}, curves, {1.0, 2.0}, v, 10);
  // With no curve in reach the result still has one entry per abscissa, all zero, rather than
  // being empty.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].Re, 0.0);
  EXPECT_EQ(v[1].Re, 0.0);
  double a;
  EXPECT_TRUE(AngleBetween({1, 0, 0}, {0, 1, 0}, a));
  EXPECT_NEAR(a, kPi / 2, 1e-15);
  EXPECT_FALSE(AngleBetween({1, 0, 0}, {-1, 1e-9, 0}, a));
  // The product of these unnormalised vectors is -6, for which acos would give NaN. The angle is
  // written even though the result is false.
  EXPECT_FALSE(AngleBetween({2, 0, 0}, {-3, 0, 0}, a));  // beyond -1: pi
  EXPECT_EQ(a, kPi);
}

}  // namespace
}  // namespace kelo
