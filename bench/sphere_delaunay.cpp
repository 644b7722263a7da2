// The triangulation on the sphere beside qhull (convex hull of the unit vectors,
// option "Qt"), on 10^4 random directions (fixed seeds) and a regular 5 degree
// grid. qhull is a reference here only; the program does not use it. The
// triangulation drops directions closer than its minimum distance to an earlier
// one (about a tenth of the random ones): qhull gets only the directions it
// kept, so both build the same triangles ("identical" = 1; on the grid, whose
// cocircular fours either diagonal splits, the two may differ), and ratio is our
// time (all directions in) over qhull's, alternately in one process, medians.
//   bench_sphere_delaunay
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "bench/bench_timing.h"
#include "foundation/math/geometry.h"
#include "graph_balloon/core/sphere_delaunay.h"

#ifdef KELO_HAVE_QHULL
extern "C" {
#include <libqhull_r/qhull_ra.h>
}
#endif

namespace {

using kelo::T3Vector;
using TTriple = std::array<int32_t, 3>;

std::vector<T3Vector> RandomDirections(int32_t N, uint32_t Seed) {
  std::mt19937_64 gen(Seed);
  std::normal_distribution<double> n(0, 1);
  std::vector<T3Vector> v(static_cast<size_t>(N));
  for (T3Vector& p : v) {
    p = {n(gen), n(gen), n(gen)};
    const double l = std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z);
    p = {p.X / l, p.Y / l, p.Z / l};
  }
  return v;
}

// The 5 degree grid with each pole once.
std::vector<T3Vector> Grid5() {
  std::vector<T3Vector> v{{0, 0, 1}};
  for (int th = 5; th < 180; th += 5)
    for (int ph = 0; ph < 360; ph += 5) {
      T3Vector p;
      kelo::SphericalToCartesian({1.0, double(th), double(ph)}, true, p);
      v.push_back(p);
    }
  v.push_back({0, 0, -1});
  return v;
}

TTriple Sorted(int32_t A, int32_t B, int32_t C) {
  TTriple t{A, B, C};
  std::sort(t.begin(), t.end());
  return t;
}

std::set<TTriple> OurTriangles(const std::vector<T3Vector>& P, std::vector<T3Vector>* Accepted) {
  kelo::TDelaunaySphere d;
  for (const T3Vector& p : P) d.AddPoint(p);
  d.Triangulate();
  std::set<TTriple> s;
  for (const kelo::TSphereTriangle& t : d.GetTriangles()) s.insert(Sorted(t.V0, t.V1, t.V2));
  if (Accepted) Accepted->assign(d.Points().begin(), d.Points().begin() + d.DataPointCount());
  return s;
}

void BM_KeloSphereDelaunay(benchmark::State& state, std::vector<T3Vector> (*Make)()) {
  const std::vector<T3Vector> p = Make();
  for (auto _ : state) {
    kelo::TDelaunaySphere d;
    for (const T3Vector& v : p) d.AddPoint(v);
    d.Triangulate();
    benchmark::DoNotOptimize(d.GetTriangleCount());
  }
  state.counters["points"] = static_cast<double>(p.size());
}

std::vector<T3Vector> Random1() { return RandomDirections(10000, 1); }
std::vector<T3Vector> Random2() { return RandomDirections(10000, 2); }

#ifdef KELO_HAVE_QHULL
std::set<TTriple> QhullTriangles(const std::vector<T3Vector>& P) {
  std::vector<coordT> xyz;
  for (const T3Vector& v : P) xyz.insert(xyz.end(), {v.X, v.Y, v.Z});
  qhT qh_qh;
  qhT* qh = &qh_qh;
  qh_zero(qh, stderr);
  std::set<TTriple> s;
  char flags[] = "qhull Qt";
  if (qh_new_qhull(qh, 3, static_cast<int>(P.size()), xyz.data(), False, flags, nullptr, stderr) == 0) {
    facetT* facet;
    FORALLfacets {
      std::vector<int32_t> ids;
      vertexT *vertex, **vertexp;
      FOREACHvertex_(facet->vertices) ids.push_back(qh_pointid(qh, vertex->point));
      if (ids.size() == 3) s.insert(Sorted(ids[0], ids[1], ids[2]));
    }
  }
  int curlong, totlong;
  qh_freeqhull(qh, !qh_ALL);
  qh_memfreeshort(qh, &curlong, &totlong);
  return s;
}

// qhull's convex hull of the points, as the benchmark times it.
void RunQhull(std::vector<coordT>& Xyz) {
  qhT qh_qh;
  qhT* qh = &qh_qh;
  qh_zero(qh, stderr);
  char flags[] = "qhull Qt";
  qh_new_qhull(qh, 3, static_cast<int>(Xyz.size() / 3), Xyz.data(), False, flags, nullptr, stderr);
  benchmark::DoNotOptimize(qh->num_facets);
  int curlong, totlong;
  qh_freeqhull(qh, !qh_ALL);
  qh_memfreeshort(qh, &curlong, &totlong);
}

std::vector<coordT> Coordinates(const std::vector<T3Vector>& P) {
  std::vector<coordT> xyz;
  for (const T3Vector& v : P) xyz.insert(xyz.end(), {v.X, v.Y, v.Z});
  return xyz;
}

// qhull on the directions our triangulation keeps.
void BM_Qhull(benchmark::State& state, std::vector<T3Vector> (*Make)()) {
  std::vector<T3Vector> accepted;
  OurTriangles(Make(), &accepted);
  std::vector<coordT> xyz = Coordinates(accepted);
  for (auto _ : state) RunQhull(xyz);
  state.counters["points"] = static_cast<double>(accepted.size());
}


// Ours on all directions against qhull on those we keep, alternately, medians
// of 11 runs each (goal: ratio <= 1).
void BM_SphereOverQhull(benchmark::State& state, std::vector<T3Vector> (*Make)()) {
  const std::vector<T3Vector> p = Make();
  std::vector<T3Vector> accepted;
  const std::set<TTriple> ours = OurTriangles(p, &accepted);
  std::vector<coordT> xyz = Coordinates(accepted);
  std::pair<double, double> t;
  for (auto _ : state) {
    t = kelo::bench::Alternate(
        [&] {
          kelo::TDelaunaySphere d;
          for (const T3Vector& v : p) d.AddPoint(v);
          d.Triangulate();
          benchmark::DoNotOptimize(d.GetTriangleCount());
        },
        [&] { RunQhull(xyz); }, 11);
  }
  state.counters["kelo_ms"] = t.first * 1e3;
  state.counters["qhull_ms"] = t.second * 1e3;
  state.counters["ratio"] = t.first / t.second;
  state.counters["goal"] = 1.0;
  state.counters["points"] = static_cast<double>(p.size());
  state.counters["accepted"] = static_cast<double>(accepted.size());
  state.counters["identical"] = ours == QhullTriangles(accepted) ? 1 : 0;
}

BENCHMARK_CAPTURE(BM_Qhull, Random_10000_seed1, Random1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Qhull, Random_10000_seed2, Random2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Qhull, Grid_5deg, Grid5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SphereOverQhull, Random_10000_seed1, Random1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SphereOverQhull, Random_10000_seed2, Random2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SphereOverQhull, Grid_5deg, Grid5)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(BM_KeloSphereDelaunay, Random_10000_seed1, Random1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeloSphereDelaunay, Random_10000_seed2, Random2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeloSphereDelaunay, Grid_5deg, Grid5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
