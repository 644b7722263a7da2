// Curve drawing: map a curve through the per-column thinning and stroke the
// result, beside stroking every sample as one plain polyline. The goal: 10^7
// samples well under 1/20 of the plain polyline's time, and a few output
// points per pixel column whatever the sample count.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <cmath>
#include <vector>

#include "graph_curves/mapping/point_mapping.h"

using namespace kelo;

namespace {
TMapSamples makeSamples(int64_t N) {
  TMapSamples s;
  s.X.resize(size_t(N));
  s.V.resize(size_t(N));
  for (int64_t i = 0; i < N; ++i) {
    const double x = 20.0 * std::pow(1000.0, double(i) / double(N - 1));
    s.X[size_t(i)] = x;
    s.V[size_t(i)] = -10.0 + 8.0 * std::sin(std::log(x) * 3.0) + 3.0 * std::sin(double(i) * 0.7);
  }
  return s;
}

TCartesianMapping mapping(int32_t Width) {
  TCartesianMapping m;
  m.MapRect = m.ClipRect = TRect{10, 10, 10 + Width - 1, 409};
  m.XRange = {20, 20000};
  m.XScale = st_LogPos;
  m.ZRange = {-30, 10};
  return m;
}

void BM_MapAndDraw(benchmark::State& state) {
  const TMapSamples s = makeSamples(state.range(0));
  const int32_t width = int32_t(state.range(1));
  const TCartesianMapping m = mapping(width);
  QImage img(width + 20, 420, QImage::Format_RGB32);
  TPointVector pts;
  std::vector<QPoint> q;
  for (auto _ : state) {
    pts.clear();
    MapSamplesDecimated(m, s, pts);
    q.resize(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) q[i] = QPoint(pts[i].X, pts[i].Y);
    QPainter p(&img);
    p.drawPolyline(q.data(), int(q.size()));
  }
  state.counters["points_per_column"] = double(pts.size()) / width;
}
BENCHMARK(BM_MapAndDraw)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);

void BM_PlainPolyline(benchmark::State& state) {
  const TMapSamples s = makeSamples(state.range(0));
  const int32_t width = int32_t(state.range(1));
  const TCartesianMapping m = mapping(width);
  QImage img(width + 20, 420, QImage::Format_RGB32);
  std::vector<QPointF> q(s.X.size());
  for (auto _ : state) {
    const double l0 = std::log(m.XRange.Min), l1 = std::log(m.XRange.Max);
    for (size_t i = 0; i < s.X.size(); ++i)
      q[i] = QPointF(m.MapRect.Left + (std::log(s.X[i]) - l0) / (l1 - l0) * (width - 1),
                     m.MapRect.Bottom - (s.V[i] - m.ZRange.Min) / (m.ZRange.Max - m.ZRange.Min) * 399.0);
    QPainter p(&img);
    p.drawPolyline(q.data(), int(q.size()));
  }
}
BENCHMARK(BM_PlainPolyline)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);
}  // namespace
BENCHMARK_MAIN();
