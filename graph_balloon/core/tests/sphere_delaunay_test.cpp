// The triangulation on the sphere: the exact orientation test, and the mesh
// properties (closed, outward, Euler, empty caps, full sphere) on a table of
// point sets, with the auxiliary vertices and the near-duplicate rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/math/geometry.h"
#include "graph_balloon/core/sphere_delaunay.h"
#include "graph_balloon/core/sphere_predicates.h"

namespace kelo {
namespace {

constexpr double kPi = 3.14159265358979323846;

T3Vector Dir(double ThetaDeg, double PhiDeg) {
  T3Vector v;
  SphericalToCartesian({1.0, ThetaDeg, PhiDeg}, true, v);
  return v;
}

double SphericalArea(const T3Vector& A, const T3Vector& B, const T3Vector& C) {
  T3Vector bc;
  Vec3Cross(B, C, bc);
  const double num = std::fabs(Vec3Dot(A, bc));
  const double den = 1.0 + Vec3Dot(A, B) + Vec3Dot(B, C) + Vec3Dot(C, A);
  return 2.0 * std::atan2(num, den);
}

// Checks every property a triangulation of the whole sphere must have; Used
// counts the points that appear in some triangle.
void ExpectSphereMesh(const TDelaunaySphere& D, const std::string& Name) {
  SCOPED_TRACE(Name);
  const auto& pts = D.Points();
  const auto& tris = D.GetTriangles();
  ASSERT_FALSE(tris.empty()) << D.FailureMessage();
  std::map<std::pair<int32_t, int32_t>, int32_t> edges;
  std::set<int32_t> used;
  double area = 0.0;
  for (const TSphereTriangle& t : tris) {
    const int32_t v[3] = {t.V0, t.V1, t.V2};
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(v[k], 0);
      ASSERT_LT(v[k], static_cast<int32_t>(pts.size()));
      ++edges[{v[k], v[(k + 1) % 3]}];
      used.insert(v[k]);
    }
    const T3Vector &a = pts[static_cast<size_t>(t.V0)], &b = pts[static_cast<size_t>(t.V1)],
                   &c = pts[static_cast<size_t>(t.V2)];
    EXPECT_GT(OrientSignOrigin(a, b, c), 0) << "outward";
    area += SphericalArea(a, b, c);
  }
  for (const auto& [e, n] : edges) {
    EXPECT_EQ(n, 1) << "edge used twice in one direction";
    auto twin = edges.find({e.second, e.first});
    EXPECT_TRUE(twin != edges.end() && twin->second == 1) << "open edge " << e.first << "-" << e.second;
  }
  const int64_t V = static_cast<int64_t>(used.size()), F = static_cast<int64_t>(tris.size());
  const int64_t E = static_cast<int64_t>(edges.size()) / 2;
  EXPECT_EQ(V - E + F, 2);
  EXPECT_EQ(V, static_cast<int64_t>(pts.size())) << "every point is a vertex";
  EXPECT_NEAR(area, 4 * kPi, 1e-9);
  // Empty caps: no point strictly inside a triangle's circumscribed cap.
  int bad = 0;
  for (const TSphereTriangle& t : tris)
    for (size_t i = 0; i < pts.size(); ++i) {
      if (static_cast<int32_t>(i) == t.V0 || static_cast<int32_t>(i) == t.V1 || static_cast<int32_t>(i) == t.V2)
        continue;
      if (OrientSign(pts[static_cast<size_t>(t.V0)], pts[static_cast<size_t>(t.V1)],
                     pts[static_cast<size_t>(t.V2)], pts[i]) > 0)
        ++bad;
    }
  EXPECT_EQ(bad, 0) << "points inside caps";
}

TEST(SpherePredicates, AgreeWithPlainArithmeticAwayFromDegeneracy) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < 2000; ++i) {
    T3Vector a{u(gen), u(gen), u(gen)}, b{u(gen), u(gen), u(gen)}, c{u(gen), u(gen), u(gen)},
        p{u(gen), u(gen), u(gen)};
    T3Vector ba, ca, pa, n;
    Vec3Sub(b, a, ba);
    Vec3Sub(c, a, ca);
    Vec3Sub(p, a, pa);
    Vec3Cross(ba, ca, n);
    const double s = Vec3Dot(n, pa);
    if (std::fabs(s) < 1e-6) continue;
    EXPECT_EQ(OrientSign(a, b, c, p), s > 0 ? 1 : -1);
  }
}

TEST(SpherePredicates, ExactOnCoplanarAndNearlyCoplanarPoints) {
  // Four points of one plane, with coordinates that do not round to it exactly.
  const T3Vector a{0.1, 0.2, 0.3}, b{0.7, 0.2, 0.3}, c{0.1, 0.9, 0.3};
  EXPECT_EQ(OrientSign(a, b, c, T3Vector{0.3, 0.3, 0.3}), 0);
  EXPECT_EQ(OrientSign(a, b, c, T3Vector{0.3, 0.3, std::nextafter(0.3, 1.0)}), 1);
  EXPECT_EQ(OrientSign(a, b, c, T3Vector{0.3, 0.3, std::nextafter(0.3, 0.0)}), -1);
  // Swapping two points turns the sign; the origin form.
  EXPECT_EQ(OrientSign(b, a, c, T3Vector{0.3, 0.3, 0.31}), -1);
  EXPECT_EQ(OrientSignOrigin(T3Vector{1, 0, 0}, T3Vector{0, 1, 0}, T3Vector{0, 0, 1}), 1);
  EXPECT_EQ(OrientSignOrigin(T3Vector{1, 0, 0}, T3Vector{0, 1, 0}, T3Vector{1e-300, 0, 0}), 0);
  // A product far below the filter's reach.
  EXPECT_EQ(OrientSignOrigin(T3Vector{1, 0, 0}, T3Vector{0, 1, 0}, T3Vector{0.5, 0.5, 1e-200}), 1);
}

TEST(SpherePredicates, ConsistentOverPermutationsOfGridQuadruples) {
  // Grid directions are cocircular in fours (a trapezoid between two latitudes, any four
  // of one latitude) and round off the circle by an ulp or not at all: each order of the
  // four points takes other differences and roundings, and every order must agree with
  // the parity of its permutation.
  std::vector<std::array<T3Vector, 4>> quads;
  for (double th1 : {5.0, 30.0, 85.0, 90.0, 135.0})
    for (double th2 : {10.0, 45.0, 95.0, 175.0})
      for (double ph : {0.0, 5.0, 40.0, 95.0, 270.0})
        for (double d : {2.5, 5.0, 15.0}) {
          quads.push_back({Dir(th1, ph), Dir(th1, ph + d), Dir(th2, ph + d), Dir(th2, ph)});
          quads.push_back({Dir(th1, ph), Dir(th1, ph + d), Dir(th1, ph + 3 * d), Dir(th2, ph + d)});
          quads.push_back({Dir(th1, ph), Dir(th1, ph + d), Dir(th1, ph + 2 * d), Dir(th1, ph + 5 * d)});
          T3Vector nudged = Dir(th2, ph);
          nudged.Z = std::nextafter(nudged.Z, 2.0);
          quads.push_back({Dir(th1, ph), Dir(th1, ph + d), Dir(th2, ph + d), nudged});
        }
  int signs[3] = {};
  for (const auto& q : quads) {
    const int s = OrientSign(q[0], q[1], q[2], q[3]);
    ++signs[s + 1];
    std::array<int, 4> idx{0, 1, 2, 3};
    do {
      int inversions = 0;
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) inversions += idx[i] > idx[j];
      const int expected = inversions % 2 ? -s : s;
      ASSERT_EQ(OrientSign(q[idx[0]], q[idx[1]], q[idx[2]], q[idx[3]]), expected)
          << "order " << idx[0] << idx[1] << idx[2] << idx[3];
    } while (std::next_permutation(idx.begin(), idx.end()));
  }
  // The table reaches both signs and exact zeros.
  EXPECT_GT(signs[0], 0);
  EXPECT_GT(signs[1], 0);
  EXPECT_GT(signs[2], 0);
}

struct TPointSet {
  std::string Name;
  std::vector<T3Vector> Points;
};

std::vector<TPointSet> PointSets() {
  std::vector<TPointSet> sets;
  std::mt19937 gen(42);
  std::normal_distribution<double> n(0, 1);
  TPointSet random{"random 800", {}};
  for (int i = 0; i < 800; ++i) random.Points.push_back({n(gen), n(gen), n(gen)});
  sets.push_back(random);
  for (double step : {5.0, 15.0}) {
    TPointSet grid{"grid " + std::to_string(int(step)), {}};
    for (double th = 0; th <= 180 + 1e-9; th += step)
      for (double ph = 0; ph < 360 - 1e-9; ph += step) grid.Points.push_back(Dir(th, ph));
    sets.push_back(grid);
  }
  TPointSet hemi{"upper hemisphere", {}};
  for (double th = 0; th <= 60; th += 10)
    for (double ph = 0; ph < 360; ph += 10) hemi.Points.push_back(Dir(th, ph));
  sets.push_back(hemi);
  TSphereBaseFaces faces;
  TSphereBaseVertices base;
  InitSphereBaseVertices(faces, base);
  TPointSet ico{"icosahedron", {base.begin(), base.end()}};
  sets.push_back(ico);
  TPointSet nearAux{"near auxiliary vertices", {}};
  for (const T3Vector& b : base) {
    T3Vector s;
    CartesianToSpherical(b, true, s);
    nearAux.Points.push_back(Dir(s.Y + 0.5, s.Z));
    nearAux.Points.push_back(Dir(s.Y - 0.7, s.Z + 0.3));  // both within a degree
  }
  sets.push_back(nearAux);
  sets.push_back({"octahedron", {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}});
  sets.push_back({"one point", {{0.3, -0.2, 0.9}}});
  sets.push_back({"two antipodes", {{0, 0, 1}, {0, 0, -1}}});
  TPointSet ring{"equator", {}};
  for (int ph = 0; ph < 360; ph += 3) ring.Points.push_back(Dir(90, ph));
  sets.push_back(ring);
  return sets;
}

TEST(DelaunaySphere, MeshPropertiesOnPointSets) {
  for (const TPointSet& set : PointSets()) {
    TDelaunaySphere d;
    for (const T3Vector& p : set.Points) d.AddPoint(p);
    ASSERT_TRUE(d.Triangulate()) << set.Name << ": " << d.FailureMessage();
    ExpectSphereMesh(d, set.Name);
  }
}

TEST(DelaunaySphere, IcosahedronDirectionsReplaceTheAuxiliaryVertices) {
  TSphereBaseFaces faces;
  TSphereBaseVertices base;
  InitSphereBaseVertices(faces, base);
  TDelaunaySphere d;
  for (const T3Vector& b : base) d.AddPoint(b);
  ASSERT_TRUE(d.Triangulate());
  EXPECT_EQ(d.GetTriangleCount(), 20);
  EXPECT_EQ(d.KeptAuxCount(), 0);
  for (const TSphereTriangle& t : d.GetTriangles()) EXPECT_EQ(t.Kind, 1);  // no insertion happened
}

TEST(DelaunaySphere, AuxiliaryVerticesFarFromDataStay) {
  TDelaunaySphere d;
  for (double th = 0; th <= 40; th += 10)
    for (double ph = 0; ph < 360; ph += 30) d.AddPoint(Dir(th, ph));
  ASSERT_TRUE(d.Triangulate());
  EXPECT_GT(d.KeptAuxCount(), 0);
  EXPECT_LT(d.KeptAuxCount(), 12);
  // Kept vertices follow the data points and are at least 20 degrees from each.
  for (int32_t k = 0; k < d.KeptAuxCount(); ++k) {
    const T3Vector& a = d.Points()[static_cast<size_t>(d.DataPointCount() + k)];
    for (int32_t j = 0; j < d.DataPointCount(); ++j)
      EXPECT_GE(std::acos(std::min(1.0, Vec3Dot(a, d.Points()[static_cast<size_t>(j)]))), 20 * kPi / 180 - 1e-12);
  }
  ExpectSphereMesh(d, "cap of 40 degrees");
}

// An auxiliary vertex stays exactly when it is at least 20 degrees from every data point:
// those nearer are all removed, those farther all kept. Data points sit just inside and just
// outside the 20 degrees of chosen vertices.
TEST(DelaunaySphere, AuxiliaryVerticesKeptExactlyWhenTwentyDegreesFromAllData) {
  TSphereBaseFaces faces;
  TSphereBaseVertices base;
  InitSphereBaseVertices(faces, base);
  std::vector<T3Vector> aux;
  for (const T3Vector& b : base) {
    T3Vector u;
    Vec3Normalize(b, u);
    aux.push_back(u);
  }
  // The direction Deg degrees from aux vertex A, towards aux vertex Towards.
  const auto away = [&](int A, int Towards, double Deg) {
    const T3Vector& a = aux[static_cast<size_t>(A)];
    const T3Vector& t = aux[static_cast<size_t>(Towards)];
    const double d = Vec3Dot(a, t);
    T3Vector w{t.X - d * a.X, t.Y - d * a.Y, t.Z - d * a.Z};
    Vec3Normalize(w, w);
    const double r = Deg * kPi / 180;
    return T3Vector{std::cos(r) * a.X + std::sin(r) * w.X, std::cos(r) * a.Y + std::sin(r) * w.Y,
                    std::cos(r) * a.Z + std::sin(r) * w.Z};
  };
  // The auxiliary vertex farthest from vertex 0 (its antipode), and a neighbour of each.
  int anti = 0;
  for (int i = 1; i < 12; ++i)
    if (Vec3Dot(aux[0], aux[static_cast<size_t>(i)]) < Vec3Dot(aux[0], aux[static_cast<size_t>(anti)])) anti = i;
  const auto neighbour = [&](int A) {
    int n = A == 0 ? 1 : 0;
    for (int i = 0; i < 12; ++i)
      if (i != A && Vec3Dot(aux[static_cast<size_t>(A)], aux[static_cast<size_t>(i)]) >
                        Vec3Dot(aux[static_cast<size_t>(A)], aux[static_cast<size_t>(n)]))
        n = i;
    return n;
  };
  struct TCase {
    const char* Name;
    std::vector<T3Vector> Points;
  };
  const TCase cases[] = {
      {"19.5 degrees from one", {away(0, neighbour(0), 19.5)}},
      {"20.5 degrees from one", {away(0, neighbour(0), 20.5)}},
      {"both sides", {away(0, neighbour(0), 19.8), away(anti, neighbour(anti), 20.2)}},
      {"cap of 40 degrees", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDelaunaySphere d;
    std::vector<T3Vector> data = c.Points;
    if (data.empty())
      for (double th = 0; th <= 40; th += 10)
        for (double ph = 0; ph < 360; ph += 30) data.push_back(Dir(th, ph));
    std::vector<T3Vector> taken;  // a repeated pole is refused
    for (const T3Vector& p : data)
      if (d.AddPoint(p) >= 0) taken.push_back(p);
    ASSERT_FALSE(taken.empty());
    ASSERT_TRUE(d.Triangulate()) << d.FailureMessage();
    std::vector<bool> want(12);
    int32_t wanted = 0;
    for (size_t a = 0; a < 12; ++a) {
      double nearest = kPi;
      for (const T3Vector& p : taken) nearest = std::min(nearest, std::acos(std::clamp(Vec3Dot(aux[a], p), -1.0, 1.0)));
      want[a] = nearest >= 20 * kPi / 180;
      wanted += want[a];
    }
    ASSERT_GT(wanted, 0);
    std::vector<bool> got(12);
    for (int32_t k = 0; k < d.KeptAuxCount(); ++k) {
      const T3Vector& v = d.Points()[static_cast<size_t>(d.DataPointCount() + k)];
      for (size_t a = 0; a < 12; ++a)
        if (Vec3Dot(v, aux[a]) > 1 - 1e-12) got[a] = true;
    }
    ASSERT_EQ(d.KeptAuxCount(), wanted);
    EXPECT_EQ(got, want);
    ExpectSphereMesh(d, c.Name);
  }
}

TEST(DelaunaySphere, NearDuplicatesAndUnusablePositionsAreRejected) {
  TDelaunaySphere d;
  EXPECT_EQ(d.AddPoint({0, 0, 2}), 0);  // scaled to length 1
  EXPECT_EQ(d.Points()[0], (T3Vector{0, 0, 1}));
  EXPECT_EQ(d.AddPoint({1, 0, 0}), 1);
  int32_t near = 99;
  EXPECT_EQ(d.AddPoint({0.004, 0.004, 1}, &near), -1);
  EXPECT_EQ(near, 0);
  EXPECT_EQ(d.AddPoint({1, 0.02, 0}, &near), 2);  // 0.02 apart: kept
  EXPECT_EQ(d.AddPoint({0, 0, 0}, &near), -1);
  EXPECT_EQ(near, -1);
  EXPECT_EQ(d.AddPoint({NAN, 0, 1}, &near), -1);
  EXPECT_EQ(d.AddPoint({1e-200, 0, 0}, &near), -1);
  EXPECT_EQ(d.DataPointCount(), 3);
}

TEST(DelaunaySphere, PointOnACapRimRemovesTheTriangle) {
  // Four cocircular directions (a circle of latitude) and the pole: whatever
  // diagonal the quadrilateral gets, the mesh stays a valid Delaunay mesh.
  TDelaunaySphere d;
  for (double ph : {0.0, 90.0, 180.0, 270.0}) d.AddPoint(Dir(60, ph));
  d.AddPoint(Dir(0, 0));
  d.AddPoint(Dir(180, 0));
  ASSERT_TRUE(d.Triangulate());
  ExpectSphereMesh(d, "cocircular");
}

TEST(DelaunaySphere, LargeRandomSetAboveTheOldTriangleLimit) {
  // 12000 directions need more than 20000 triangles while the auxiliary vertices are in.
  std::mt19937 gen(3);
  std::normal_distribution<double> n(0, 1);
  TDelaunaySphere d;
  for (int i = 0; i < 12000; ++i) d.AddPoint({n(gen), n(gen), n(gen)});
  ASSERT_TRUE(d.Triangulate()) << d.FailureMessage();
  EXPECT_EQ(d.GetTriangleCount(), 2 * (d.DataPointCount() + d.KeptAuxCount()) - 4);
}

TEST(DelaunaySphere, CircumcircleOfATriangle) {
  T3Vector c;
  double r;
  SphereCircumcircle({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, c, r);
  EXPECT_NEAR(c.X, 1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(r, std::acos(1 / std::sqrt(3.0)), 1e-12);
  SphereCircumcircle({1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, c, r);  // through the origin: degenerate
  EXPECT_EQ(r, 0.0);
}

}  // namespace
}  // namespace kelo
