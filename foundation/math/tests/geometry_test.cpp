/*
 * Checks coordinate conversions, rotation matrices, vector arithmetic, triangle helpers and the
 * base solid of a sphere mesh against hand-worked values and identities such as round trips. Most
 * of the functions under test write to an output argument, so a test reuses its locals from call
 * to call and the order of statements matters. Where a call is expected to write nothing, the
 * output is first filled with a recognisable value. Tests share no mutable state; the sphere test
 * relies on the triangle helpers that earlier tests check on their own.
 */
#include "foundation/math/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelo {
namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance is absolute and applies per component. EXPECT rather than ASSERT lets all three
// components report in one run.
void ExpectVecNear(const T3Vector& a, const T3Vector& b, double tol, const std::string& what = "") {
  EXPECT_NEAR(a.X, b.X, tol) << what;
  EXPECT_NEAR(a.Y, b.Y, tol) << what;
  EXPECT_NEAR(a.Z, b.Z, tol) << what;
}

// std::to_string prints six decimals, so 1.0000001 is labelled 1.000000 in a failure message.
std::string Str(const T3Vector& v) {
  return "(" + std::to_string(v.X) + "," + std::to_string(v.Y) + "," + std::to_string(v.Z) + ")";
}

// Spherical triples are (r, theta, phi): theta runs from the +Z axis, phi from +X within 0 to 360
// degrees. For (1, -1, -sqrt 2), r = sqrt(1 + 1 + 2) = 2, theta = acos(-sqrt 2 / 2) = 135 and phi
// = 315, not -45. On the Z axis, where phi is undefined, 0 is expected.
TEST(Coordinates, CartesianToSphericalExamples) {
  struct Case {
    T3Vector cart;
    T3Vector sphDeg;
  };
  const std::vector<Case> cases = {
      {{0, 0, 5}, {5, 0, 0}},
      {{0, 0, -5}, {5, 180, 0}},  // the negative Z axis lies at theta = 180
      {{0, 0, 0}, {0, 0, 0}},
      {{0, -1, 0}, {1, 90, 270}},
      {{-2, 0, 0}, {2, 90, 180}},
      {{1, 1, std::sqrt(2.0)}, {2, 45, 45}},
      {{1, -1, -std::sqrt(2.0)}, {2, 135, 315}},
  };
  for (const auto& c : cases) {
    T3Vector s;
    CartesianToSpherical(c.cart, true, s);
    ExpectVecNear(s, c.sphDeg, 1e-12, Str(c.cart));
    CartesianToSpherical(c.cart, false, s);
    // Only Y and Z hold angles; X is the radius and must not be scaled.
    ExpectVecNear(s, {c.sphDeg.X, c.sphDeg.Y * kPi / 180, c.sphDeg.Z * kPi / 180}, 1e-14, Str(c.cart));
  }
}

TEST(Coordinates, RoundTripsThroughEverySystem) {
  const std::vector<T3Vector> points = {{1, 2, 3},     {-1, 2, -3},  {0.5, -0.1, -4}, {-3, -3, 0.2},
                                        {0, 0, -2},    {0, 0, 7},    {1e-3, 0, -1},   {0, -4, 0}};
  for (bool deg : {false, true}) {
    for (const auto& p : points) {
      for (int32_t via : {cs_Spherical, cs_Cylindrical}) {
        T3Vector a, back;
        ConvertCoordinates(cs_Cartesian, via, p, a, deg);
        // Comparing in Cartesian form avoids the ambiguity of angles on the Z axis.
        ConvertCoordinates(via, cs_Cartesian, a, back, deg);
        ExpectVecNear(back, p, 1e-12, Str(p) + " via " + std::to_string(via));
      }
      // spherical -> cylindrical -> spherical keeps theta above 90 degrees
      T3Vector s, c, s2;
      CartesianToSpherical(p, deg, s);
      SphericalToCylindrical(s, deg, c);
      CylindricalToSpherical(c, deg, s2);
      ExpectVecNear(s2, s, 1e-12, Str(p));
    }
  }
  T3Vector c, s;
  // Cylindrical triples are (rho, phi, z), so phi moves from Z to Y: rho = 2 sin 150 = 1 and z = 2
  // cos 150 = -sqrt 3.
  SphericalToCylindrical({2, 150, 30}, true, c);
  ExpectVecNear(c, {1, 30, -std::sqrt(3.0)}, 1e-12);
  CylindricalToSpherical(c, true, s);
  ExpectVecNear(s, {2, 150, 30}, 1e-12);
}

TEST(Coordinates, ConvertCoordinatesCopiesOrLeavesAlone) {
  const T3Vector src{1, 400, -7};  // angles far outside their range stay untouched
  T3Vector dst{9, 9, 9};
  ConvertCoordinates(cs_Spherical, cs_Spherical, src, dst, true);
  EXPECT_EQ(dst, src);
  dst = {9, 9, 9};
  // Target code 3 still yields a plain copy, while source code 5 below writes nothing. Resetting
  // dst to nines before each call tells the two outcomes apart.
  ConvertCoordinates(cs_Cartesian, 3, src, dst, false);
  EXPECT_EQ(dst, src);
  dst = {9, 9, 9};
  ConvertCoordinates(5, cs_Cartesian, src, dst, false);
  EXPECT_EQ(dst, (T3Vector{9, 9, 9}));
  SphericalRadToDeg({3, kPi / 2, kPi}, dst);
  ExpectVecNear(dst, {3, 90, 180}, 1e-12);
}

TEST(Matrices, RotationsAndProducts) {
  T3Matrix rx, ry, rz, c;
  RotationMatrixX(rx, kPi / 2);
  RotationMatrixY(ry, kPi / 2);
  RotationMatrixZ(rz, kPi / 2);
  T3Vector w;
  // Matrices act on column vectors, and a positive angle turns counterclockwise seen from the tip
  // of the axis.
  MatVecMul3(rz, {1, 0, 0}, w);
  ExpectVecNear(w, {0, 1, 0}, 1e-15, "z rotates x to y");
  MatVecMul3(rx, {0, 1, 0}, w);
  ExpectVecNear(w, {0, 0, 1}, 1e-15, "x rotates y to z");
  MatVecMul3(ry, {0, 0, 1}, w);
  ExpectVecNear(w, {1, 0, 0}, 1e-15, "y rotates z to x");

  // (Rz Ry) v == Rz (Ry v), and the triple product applies the rightmost first
  const T3Vector v{0.3, -1.2, 2.5};
  MatMul3(rz, ry, c);
  T3Vector a, b;
  MatVecMul3(ry, v, b);
  MatVecMul3(rz, b, a);
  MatVecMul3(c, v, w);
  ExpectVecNear(w, a, 1e-14);
  MatMul3Triple(rx, rz, ry, c);
  // Here a still holds Rz (Ry v), so applying rx gives the expected triple product; b loses its
  // earlier value Ry v.
  MatVecMul3(rx, a, b);
  MatVecMul3(c, v, w);
  ExpectVecNear(w, b, 1e-14);
  // output may alias an input
  c = rz;
  // Squaring the quarter turn gives a half turn, so x maps to -x. Writing results before all
  // inputs are read would spoil this.
  MatMul3(c, c, c);
  MatVecMul3(c, {1, 0, 0}, w);
  ExpectVecNear(w, {-1, 0, 0}, 1e-15, "aliased product");
}

// Exact comparison works where inputs and results are exactly representable in binary; normalised
// and rescaled vectors need a tolerance.
TEST(Vectors, Arithmetic) {
  const T3Vector a{1, 2, 3}, b{-2, 0.5, 4};
  T3Vector c;
  Vec3Add(a, b, c);
  EXPECT_EQ(c, (T3Vector{-1, 2.5, 7}));
  Vec3Sub(a, b, c);
  EXPECT_EQ(c, (T3Vector{3, 1.5, -1}));
  Vec3MulScalar(a, c, 2);
  EXPECT_EQ(c, (T3Vector{2, 4, 6}));
  Vec3DivScalar(a, c, 2);
  EXPECT_EQ(c, (T3Vector{0.5, 1, 1.5}));
  EXPECT_EQ(Vec3Dot(a, b), 11.0);
  Vec3Cross(a, b, c);
  EXPECT_EQ(c, (T3Vector{6.5, -10, 4.5}));
  EXPECT_EQ(Vec3Dot(c, a), 0.0);
  EXPECT_DOUBLE_EQ(Vec3Length({2, 3, 6}), 7.0);
  EXPECT_DOUBLE_EQ(Vec3Distance({1, 1, 1}, {3, 4, 7}), 7.0);
  // The limit is a squared distance and is inclusive: the offset (2, 3, 6) gives 4 + 9 + 36 = 49.
  EXPECT_TRUE(Vec3WithinDistanceSqr({1, 1, 1}, {3, 4, 7}, 49));
  EXPECT_FALSE(Vec3WithinDistanceSqr({1, 1, 1}, {3, 4, 7}, 48.9));
  Vec3Midpoint(a, b, c);
  EXPECT_EQ(c, (T3Vector{-0.5, 1.25, 3.5}));
  Vec3Lerp(a, b, c, 0.25);
  EXPECT_EQ(c, (T3Vector{0.25, 1.625, 3.25}));
  Vec3AddScaled(a, b, c, 2);
  EXPECT_EQ(c, (T3Vector{-3, 3, 11}));
  Vec3Normalize({0, 3, 4}, c);
  ExpectVecNear(c, {0, 0.6, 0.8}, 1e-15);
  Vec3Normalize({}, c);
  EXPECT_EQ(c, (T3Vector{}));
  // A length this small is treated as too short to normalise: the input comes back unchanged
  // instead of becoming (1, 0, 0).
  Vec3Normalize({1e-31, 0, 0}, c);
  EXPECT_EQ(c, (T3Vector{1e-31, 0, 0}));
  Vec3ScaleToLength({0, 3, 4}, c, 10);
  ExpectVecNear(c, {0, 6, 8}, 1e-14);
}

TEST(Vectors, RayPlaneIntersection) {
  T3Vector x{7, 7, 7};
  // plane z = 2, ray from the origin along (1, 1, 1)
  const double d = RayPlaneIntersection({0, 0, 0}, {1, 1, 1}, {5, -3, 2}, x, {0, 0, 1});
  EXPECT_EQ(d, 1.0);
  ExpectVecNear(x, {2, 2, 2}, 1e-15);
  x = {7, 7, 7};
  EXPECT_EQ(RayPlaneIntersection({0, 0, 0}, {1, 1, 0}, {0, 0, 2}, x, {0, 0, 1}), 0.0);
  EXPECT_EQ(x, (T3Vector{7, 7, 7}));
}

// Edge codes are two one-based vertex numbers: 12 joins V[0] and V[1], 23 joins V[1] and V[2].
TEST(Triangles, LongestEdgeAndSplit) {
  double len = 0;
  const double h = std::sqrt(3.0) / 2;
  EXPECT_EQ(TriangleLongestEdge({{{0, 0, 0}, {1, 0, 0}, {0.5, h, 0}}}, len), 12);
  EXPECT_NEAR(len, 1.0, 1e-15);
  EXPECT_EQ(TriangleLongestEdge({{{0, 0, 0}, {1, 0, 0}, {0, 3, 0}}}, len), 23);
  EXPECT_EQ(TriangleLongestEdge({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, len), 23);
  EXPECT_EQ(TriangleLongestEdge({{{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}}, len), 13);
  EXPECT_DOUBLE_EQ(len, 3.0);

  const T3Triangle t{{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}};
  struct Split {
    int32_t code;
    T3Triangle a, b;
  };
  // The first half puts the midpoint in place of the edge's higher-numbered vertex, the second in
  // place of the lower. Replacing in position keeps the winding. For 23 the midpoint (1, 2, 0)
  // replaces V[2], then V[1].
  const std::vector<Split> splits = {
      {12, {{{0, 0, 0}, {1, 0, 0}, {0, 4, 0}}}, {{{1, 0, 0}, {2, 0, 0}, {0, 4, 0}}}},
      {13, {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}}, {{{0, 2, 0}, {2, 0, 0}, {0, 4, 0}}}},
      {23, {{{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}}, {{{0, 0, 0}, {1, 2, 0}, {0, 4, 0}}}},
  };
  for (const auto& s : splits) {
    T3Triangle a, b;
    SplitTriangle(s.code, t, a, b);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(a.V[i], s.a.V[i]) << s.code << " first " << i;
      EXPECT_EQ(b.V[i], s.b.V[i]) << s.code << " second " << i;
    }
    EXPECT_DOUBLE_EQ(TriangleArea(a) + TriangleArea(b), TriangleArea(t));
  }
  T3Triangle a{}, b{};
  SplitTriangle(99, t, a, b);
  // A copy of t would have put (2, 0, 0) here, so zero shows that an unknown code writes nothing
  // to this vertex.
  EXPECT_EQ(a.V[1], (T3Vector{}));
}

TEST(Triangles, MeasuresAndEdges) {
  const T3Triangle t{{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}};
  T3Vector v;
  TriangleCentroid(t, v);
  ExpectVecNear(v, {2.0 / 3, 4.0 / 3, 0}, 1e-15);
  TriangleNormal(t, v);
  // The normal is the raw cross product (2, 0, 0) x (0, 4, 0); its length 8 is twice the area.
  EXPECT_EQ(v, (T3Vector{0, 0, 8}));
  TriangleUnitNormal(t, v);
  EXPECT_EQ(v, (T3Vector{0, 0, 1}));
  TriangleUnitNormal({{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}}, v);
  EXPECT_EQ(v, (T3Vector{}));
  EXPECT_DOUBLE_EQ(TriangleArea(t), 4.0);
  EXPECT_DOUBLE_EQ(TripleProduct({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), 1.0);
  // Swapping two vertices reverses the orientation and so the sign.
  EXPECT_DOUBLE_EQ(TripleProduct({{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}), -1.0);

  T3Triangle s;
  // Vertices move along their ray from the origin, inwards or outwards, until their length is the
  // radius 2.
  ProjectTriangleToSphere({{{0, 0, 3}, {0, -0.5, 0}, {1, 1, 1}}}, s, 2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Vec3Length(s.V[i]), 2.0, 1e-15);
  ExpectVecNear(s.V[2], {2 / std::sqrt(3.0), 2 / std::sqrt(3.0), 2 / std::sqrt(3.0)}, 1e-15);

  T3Vector a, b;
  const std::vector<std::pair<int, int>> edges = {{0, 1}, {1, 2}, {2, 0}};
  // Edge k runs from V[k] to V[(k + 1) % 3], so edge 2 closes the loop.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(TriangleEdge(k, t, a, b));
    EXPECT_EQ(a, t.V[edges[k].first]);
    EXPECT_EQ(b, t.V[edges[k].second]);
  }
  a = b = {5, 5, 5};
  EXPECT_FALSE(TriangleEdge(3, t, a, b));
  EXPECT_FALSE(TriangleEdge(-1, t, a, b));
  EXPECT_EQ(a, (T3Vector{5, 5, 5}));
}

TEST(Triangles, WeightsAndContainment) {
  const T3Triangle t{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}};
  T3Vector w;
  TriangleWeights({0, 0, 0}, t, w);
  ExpectVecNear(w, {1, 0, 0}, 1e-15, "at V0");
  TriangleWeights({2.0 / 3, 2.0 / 3, 0}, t, w);
  ExpectVecNear(w, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 1e-15, "centroid");
  // Weights X, Y, Z belong to V[0], V[1], V[2]: 0.5 * (2, 0, 0) + 0.25 * (0, 2, 0) = (1, 0.5, 0).
  TriangleWeights({1, 0.5, 0}, t, w);
  ExpectVecNear(w, {0.25, 0.5, 0.25}, 1e-15, "inner point");
  TriangleWeights({3, 3, 0}, t, w);
  // Signed barycentric weights would sum to 1 even out here (-2 + 1.5 + 1.5); a larger sum means
  // magnitudes are used, so the sum can reveal an outside point.
  EXPECT_GT(w.X + w.Y + w.Z, 1.0) << "outside the weights do not sum to 1";
  TriangleWeights({1, 1, 0}, {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, w);
  // Collinear vertices enclose no area to divide by; zero weights are expected instead of NaN.
  EXPECT_EQ(w, (T3Vector{}));

  struct Case {
    T3Vector p;
    bool inside;
  };
  const std::vector<Case> cases = {
      {{0.5, 0.5, 0}, true},   {{1, 1, 0}, true} /* on the hypotenuse */, {{1, 0, 0}, true},
      {{0, 0, 0}, true},       {{2, 0, 0}, true},
      {{1, 1.0000001, 0}, true} /* just outside, within the tolerance */,
      {{1.1, 1.1, 0}, false},  {{-0.1, 0.5, 0}, false}, {{0.5, -0.01, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(PointInTriangle(c.p, t), c.inside) << Str(c.p);
  // The edge is given by the last two points and the second is the reference: (0.1, 0.1) lies on
  // the origin's side of the hypotenuse, (2, 2) beyond it.
  EXPECT_TRUE(SameSideOfEdge({0.1, 0.1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}));
  EXPECT_FALSE(SameSideOfEdge({2, 2, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}));
}

TEST(SphereBase, IcosahedronIsOrientedAndClosed) {
  TSphereBaseFaces faces;
  TSphereBaseVertices verts;
  InitSphereBaseVertices(faces, verts);
  const double g = (1 + std::sqrt(5.0)) / 2;
  // The vertices do not lie on the unit sphere: their common radius is about 1.1756.
  for (const auto& v : verts) EXPECT_NEAR(Vec3Length(v), std::sqrt(1 + 1 / (g * g)), 1e-15);
  EXPECT_EQ(verts[0], (T3Vector{1, 1 / g, 0}));
  EXPECT_EQ(faces[0], (std::array<int32_t, 3>{1, 0, 8}));
  EXPECT_EQ(faces[12], (std::array<int32_t, 3>{8, 0, 4}));

  std::set<std::pair<int, int>> directed;
  for (const auto& f : faces) {
    const T3Triangle t{{verts[f[0]], verts[f[1]], verts[f[2]]}};
    EXPECT_GE(TripleProduct(t), 0.0);
    // outward: the normal points away from the centre
    T3Vector n, c;
    TriangleNormal(t, n);
    TriangleCentroid(t, c);
    // The solid is centred on the origin, so a face's centroid doubles as its outward direction.
    EXPECT_GT(Vec3Dot(n, c), 0.0);
    // all faces are equilateral with edge 2/g
    double len;
    TriangleLongestEdge(t, len);
    EXPECT_NEAR(len, 2 / g, 1e-14);
    // The insert fails if two faces run along an edge in the same direction, which exposes a face
    // with flipped winding.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(directed.insert({f[k], f[(k + 1) % 3]}).second);
  }
  // consistently oriented closed surface: each directed edge once, its reverse present
  EXPECT_EQ(directed.size(), 60u);
  for (const auto& e : directed) EXPECT_TRUE(directed.count({e.second, e.first})) << e.first << "-" << e.second;
}

}  // namespace
}  // namespace kelo
