// The scan of a balloon along one great circle through the pole: for every
// angular position the triangle of the mesh in that direction. A balloon of
// 10002 evenly spread directions (20000 triangles) is scanned at 3600
// and at 100000 positions with the direction index (its construction included)
// and with the plain scan over all triangles. The Index entries report
// "identical" = 1 when every position gave the same triangle and hit point as
// the plain scan.
//   bench_balloon_scan
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/geometry.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/core/balloon_direction_index.h"

namespace {

using kelo::T3Vector;

kelo::TBallonData& Balloon() {
  static std::unique_ptr<kelo::TBallonData> d = [] {
    auto b = std::make_unique<kelo::TBallonData>();
    // A Fibonacci spiral: no two directions close enough to be merged.
    const int n = 10002;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
      const double z = 1.0 - 2.0 * (i + 0.5) / n;
      const double r = std::sqrt(1.0 - z * z);
      b->Points.Add(kelo::TBallonDataPoint::FromDirection({r * std::cos(golden * i), r * std::sin(golden * i), z}));
    }
    b->Triangulate();
    return b;
  }();
  return *d;
}

std::vector<T3Vector> ScanLine(int32_t N) {
  std::vector<T3Vector> v(static_cast<size_t>(N));
  const double step = 360.0 / N;
  for (int32_t k = 0; k < N; ++k) kelo::SphericalToCartesian({1.0, k * step - 180.0, 30.0}, true, v[size_t(k)]);
  return v;
}

struct THit {
  int32_t Triangle;
  T3Vector Point;
};

std::vector<THit> LinearScan(const std::vector<T3Vector>& Dirs) {
  std::vector<THit> r(Dirs.size());
  for (size_t i = 0; i < Dirs.size(); ++i) {
    T3Vector tri[3];
    r[i].Triangle = kelo::FindBallonTriangleLinear(Balloon(), Dirs[i], r[i].Point, tri);
  }
  return r;
}

std::vector<THit> IndexScan(const std::vector<T3Vector>& Dirs) {
  const kelo::TBallonDirectionIndex index(Balloon());
  std::vector<THit> r(Dirs.size());
  for (size_t i = 0; i < Dirs.size(); ++i) {
    T3Vector tri[3];
    r[i].Triangle = index.Find(Balloon(), Dirs[i], r[i].Point, tri);
  }
  return r;
}

void BM_Linear(benchmark::State& State) {
  const auto dirs = ScanLine(static_cast<int32_t>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(LinearScan(dirs));
  State.counters["triangles"] = static_cast<double>(Balloon().Triangles.size());
}

void BM_Index(benchmark::State& State) {
  const auto dirs = ScanLine(static_cast<int32_t>(State.range(0)));
  std::vector<THit> got;
  for (auto _ : State) {
    got = IndexScan(dirs);
    benchmark::DoNotOptimize(got);
  }
  const auto want = LinearScan(dirs);
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i)
    same = got[i].Triangle == want[i].Triangle && got[i].Point.X == want[i].Point.X &&
           got[i].Point.Y == want[i].Point.Y && got[i].Point.Z == want[i].Point.Z;
  State.counters["identical"] = same ? 1 : 0;
  State.counters["triangles"] = static_cast<double>(Balloon().Triangles.size());
}

BENCHMARK(BM_Linear)->Arg(3600)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Index)->Arg(3600)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
