// The direction index finds, for every direction, the triangle the plain scan
// over all triangles finds (first in mesh order where the edge tolerance lets
// neighbours overlap), on random meshes, a rotated one and the icosahedron.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/math/geometry.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/core/balloon_direction_index.h"

namespace kelo {
namespace {

T3Vector randomDirection(std::mt19937_64& Gen) {
  std::normal_distribution<double> n(0, 1);
  T3Vector p{n(Gen), n(Gen), n(Gen)};
  const double l = std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z);
  return {p.X / l, p.Y / l, p.Z / l};
}

void randomBalloon(TBallonData& D, int32_t Points, uint32_t Seed) {
  std::mt19937_64 gen(Seed);
  for (int32_t i = 0; i < Points; ++i) D.Points.Add(TBallonDataPoint::FromDirection(randomDirection(gen)));
  D.Triangulate();
}

// Directions that probe ties: vertices, edge middles, random ones and a scan line through the poles.
std::vector<T3Vector> probes(const TBallonData& D, uint32_t Seed) {
  std::vector<T3Vector> v;
  std::mt19937_64 gen(Seed);
  for (int i = 0; i < 3000; ++i) v.push_back(randomDirection(gen));
  for (int32_t k = 0; k < static_cast<int32_t>(D.Triangles.size()); k += 7) {
    T3Vector t[3];
    D.GetTriangleVertices(k, t);
    v.push_back(t[0]);
    v.push_back({(t[0].X + t[1].X) / 2, (t[0].Y + t[1].Y) / 2, (t[0].Z + t[1].Z) / 2});
  }
  for (int k = 0; k < 720; ++k) {
    T3Vector p;
    SphericalToCartesian({1.0, k * 0.5 - 180.0, 30.0}, true, p);
    v.push_back(p);
  }
  v.push_back({0, 0, 1});
  v.push_back({0, 0, -1});
  v.push_back({0, 0, 0});
  v.push_back({5, -3, 2});  // not a unit vector
  return v;
}

void expectSameAsLinear(const TBallonData& D, uint32_t Seed) {
  const TBallonDirectionIndex index(D);
  int32_t hits = 0;
  for (const T3Vector& d : probes(D, Seed)) {
    T3Vector h1{}, h2{}, t1[3], t2[3];
    const int32_t a = FindBallonTriangleLinear(D, d, h1, t1);
    const int32_t b = index.Find(D, d, h2, t2);
    ASSERT_EQ(a, b) << d.X << " " << d.Y << " " << d.Z;
    if (a >= 0) {
      ++hits;
      EXPECT_EQ(h1.X, h2.X);
      EXPECT_EQ(h1.Y, h2.Y);
      EXPECT_EQ(h1.Z, h2.Z);
    }
  }
  EXPECT_GT(hits, 3000);
}

TEST(BallonDirectionIndex, FindsWhatTheLinearScanFinds) {
  for (int32_t n : {40, 500, 4000}) {
    TBallonData d;
    randomBalloon(d, n, static_cast<uint32_t>(n));
    ASSERT_GT(d.Triangles.size(), size_t(n));
    expectSameAsLinear(d, 7u + static_cast<uint32_t>(n));
    // The index files most triangles (otherwise it would not be faster); only
    // slivers, whose edge tolerance spans a wide cone, are tested everywhere.
    EXPECT_LE(TBallonDirectionIndex(d).UnfiledCount(), static_cast<int32_t>(d.Triangles.size()) / 5) << n;
  }
}

TEST(BallonDirectionIndex, RotatedAndIcosahedronMeshes) {
  TBallonData d;
  randomBalloon(d, 800, 11);
  d.SetRotation(TBallonRotationRec{{20.0, -35.0, 110.0}, true});
  expectSameAsLinear(d, 12);

  TBallonData ico;
  ico.MakeIcosahedron();
  expectSameAsLinear(ico, 13);
}

TEST(BallonDirectionIndex, EmptyMeshFindsNothing) {
  TBallonData d;
  const TBallonDirectionIndex index(d);
  T3Vector h, t[3];
  EXPECT_EQ(index.Find(d, {1, 0, 0}, h, t), -1);
}

}  // namespace
}  // namespace kelo
