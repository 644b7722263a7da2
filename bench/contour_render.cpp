// The contour image: 360 curves of 65536 points sampled into a 1600 x 1200 plot
// and filled with 10, 50 and 100 levels. Beside our band fill two references
// on the same sampled grid: the naive fill (every level painted over every
// cell as a polygon of its own, from the lowest level up) and a marching-squares
// isoband fill as contour libraries do it (each cell cut into the bands that
// cross it, each band piece a polygon of its own).
//
// Counters: cells of the grid, and for our fill peak_ratio = (grid + image +
// the rendering's peak working memory) / (grid + image); the goal is below 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/contour_fill.h"
#include "graph_contour/render/contour_bitmap.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {

constexpr int32_t kCurves = 360, kPoints = 65536, kWidth = 1600, kHeight = 1200;

struct Owner : IContourImageOwner {
  TCurveDataListGraph List{nullptr};
  TAxisRangeRec Rec;
  TContourOutlineStyle GetContourOutlineStyle(int32_t) const override { return {}; }
  int32_t GetContourType() const override { return ct_ColorsOnly; }
  TRect GetContourPlotRect() const override { return TRect{0, 0, kWidth - 1, kHeight - 1}; }
  void GetContourRangeRec(TAxisRangeRec& R) override { R = Rec; }
  const TCurveDataListGraph* GetContourData() const override { return &List; }
};

// A directivity-like field over 0..100: lobes along x, narrowing with y.
Owner& data() {
  static Owner* o = [] {
    auto* d = new Owner;
    TDataKindRec kind{dom_Frequency, dbl_Peak, 1.0};
    d->List.CreateCurves(kPoints, kCurves, kind, false, ut_Frequency, ut_SCI);
    for (int32_t i = 0; i < kCurves; ++i) {
      TCurveDataGraph& c = *d->List.GetCurve(i);
      const double a = (i - 180.0) * M_PI / 180.0;
      for (int32_t p = 0; p < kPoints; ++p) {
        const double x = 20.0 + p * (20000.0 / kPoints);
        const double lobe = std::cos(a * (1.0 + x / 4000.0));
        c.SetPoint(p, x, 50.0 + 45.0 * lobe * std::exp(-std::fabs(a) * x / 20000.0) * std::cos(x / 900.0), 0.0);
      }
      c.Count = kPoints;
      c.SetParamValue(i - 180.0);
    }
    d->List.CheckCurves();
    return d;
  }();
  return *o;
}

TAxisRangeRec recFor(int32_t Levels) {
  TAxisRangeRec r;
  r.ScaleType = st_Linear;
  r.Range = TRange{0.0, 100.0};
  r.RoundedRange = r.Range;
  r.Step.LinStep = 100.0 / Levels;
  return r;
}

// The grid sampled once; every fill starts from it.
TContourGrid& sampled() {
  static TContourGrid* g = [] {
    OffscreenApp();
    Owner& d = data();
    d.Rec = recFor(10);
    auto* b = new TContourGrid(&d);
    b->BuildGrid(kCurves + 2, kPoints + 2, bt_Real, st_Linear, st_Linear, 0.0, 0.0, TRange{-180.0, 179.0},
                 TRange{20.0, 20000.0});
    return b;
  }();
  return *g;
}

std::vector<double> levelValues(int32_t N) {
  std::vector<double> v;
  for (int32_t k = 0; k < N; ++k) v.push_back(k * 100.0 / N);
  return v;
}

int64_t procValueKB(const char* Key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(Key, 0) == 0) return std::stoll(line.substr(std::string(Key).size()));
  return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_SampleGrid(benchmark::State& state) {
  OffscreenApp();
  Owner& d = data();
  TContourGrid b(&d);
  for (auto _ : state)
    b.BuildGrid(kCurves + 2, kPoints + 2, bt_Real, st_Linear, st_Linear, 0.0, 0.0, TRange{-180.0, 179.0},
                TRange{20.0, 20000.0});
  state.counters["rows"] = b.Grid().RowsUsed;
  state.counters["columns"] = b.Grid().ColumnsUsed;
}
BENCHMARK(BM_SampleGrid)->Unit(benchmark::kMillisecond);

void BM_OurBands(benchmark::State& state) {
  TContourGrid& g = sampled();
  const int32_t n = int32_t(state.range(0));
  const TAxisRangeRec rec = recFor(n);
  TContourBitmap image(&data());
  image.SetSize(kWidth, kHeight);
  TContourLevelsRec levels;
  double ratio = 0.0;
  for (auto _ : state) {
    resetPeak();
    const int64_t before = procValueKB("VmRSS:");
    image.RenderLevelsToImage(rec, g.Grid(), {}, levels);
    const int64_t peak = procValueKB("VmHWM:") - before;
    const double base = double(g.Grid().Values.size()) * 8.0 + double(kWidth) * kHeight * 4.0;
    ratio = (base + std::max<int64_t>(peak, 0) * 1024.0) / base;
  }
  state.counters["levels"] = double(levels.Levels.size());
  state.counters["peak_ratio"] = ratio;
}
BENCHMARK(BM_OurBands)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Every level over every cell, the lowest first, each cell part its own polygon.
void BM_NaiveBands(benchmark::State& state) {
  TContourGrid& g = sampled();
  const TContourValueGrid& G = g.Grid();
  const std::vector<double> levels = levelValues(int32_t(state.range(0)));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  TContourColor& map = g.ColorMap();
  map.SetNumColors(int32_t(levels.size()));
  for (auto _ : state) {
    image.fill(Qt::white);
    GraphCanvas canvas(image);
    TBitmap32 bitmap(canvas);
    canvas.Pen.Style = psClear;
    TContourCellSegment seg;
    for (size_t k = 0; k < levels.size(); ++k) {
      canvas.Brush = TCanvasBrush{map.Colors[k], bsSolid};
      for (int32_t i = 0; i + 1 < G.RowsUsed; ++i)
        for (int32_t j = 0; j + 1 < G.ColumnsUsed; ++j)
          FillContourCell(bitmap, G.ColumnX[size_t(j)], G.RowY[size_t(i)], G.ColumnX[size_t(j + 1)],
                          G.RowY[size_t(i + 1)], G.Value(i, j), G.Value(i, j + 1), G.Value(i + 1, j + 1),
                          G.Value(i + 1, j), levels[k], true, seg);
    }
  }
}
BENCHMARK(BM_NaiveBands)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// Marching-squares isobands: per cell, the part of every band that meets it.
void BM_IsobandBands(benchmark::State& state) {
  TContourGrid& g = sampled();
  const TContourValueGrid& G = g.Grid();
  const std::vector<double> levels = levelValues(int32_t(state.range(0)));
  const size_t n = levels.size();
  TContourColor& map = g.ColorMap();
  map.SetNumColors(int32_t(n));
  std::vector<QColor> colours;
  for (size_t k = 0; k < n; ++k) colours.push_back(QColor(map.Colors[k] & 0xFF, (map.Colors[k] >> 8) & 0xFF, (map.Colors[k] >> 16) & 0xFF));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const auto bandOf = [&](double v) { return int32_t(std::upper_bound(levels.begin(), levels.end(), v) - levels.begin()) - 1; };
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    QPolygonF poly;
    for (int32_t i = 0; i + 1 < G.RowsUsed; ++i)
      for (int32_t j = 0; j + 1 < G.ColumnsUsed; ++j) {
        const double px[4] = {double(G.ColumnX[size_t(j)]), double(G.ColumnX[size_t(j + 1)]),
                              double(G.ColumnX[size_t(j + 1)]), double(G.ColumnX[size_t(j)])};
        const double py[4] = {double(G.RowY[size_t(i)]), double(G.RowY[size_t(i)]), double(G.RowY[size_t(i + 1)]),
                              double(G.RowY[size_t(i + 1)])};
        const double v[4] = {G.Value(i, j), G.Value(i, j + 1), G.Value(i + 1, j + 1), G.Value(i + 1, j)};
        const int32_t b0 = std::min({bandOf(v[0]), bandOf(v[1]), bandOf(v[2]), bandOf(v[3])});
        const int32_t b1 = std::max({bandOf(v[0]), bandOf(v[1]), bandOf(v[2]), bandOf(v[3])});
        for (int32_t b = std::max(b0, 0); b <= b1; ++b) {
          const double lo = levels[size_t(b)], hi = size_t(b + 1) < n ? levels[size_t(b + 1)] : HUGE_VAL;
          poly.clear();
          for (int32_t e = 0; e < 4; ++e) {
            const int32_t f = (e + 1) % 4;
            if (v[e] >= lo && v[e] < hi) poly << QPointF(px[e], py[e]);
            // Crossings of both band limits along the edge, in walking order.
            double t[2];
            int32_t c = 0;
            for (double L : {lo, hi})
              if (std::isfinite(L) && (v[e] - L) * (v[f] - L) < 0.0) t[c++] = (L - v[e]) / (v[f] - v[e]);
            if (c == 2 && t[0] > t[1]) std::swap(t[0], t[1]);
            for (int32_t q = 0; q < c; ++q) poly << QPointF(px[e] + (px[f] - px[e]) * t[q], py[e] + (py[f] - py[e]) * t[q]);
          }
          if (poly.size() < 3) continue;
          p.setBrush(colours[size_t(b)]);
          p.drawPolygon(poly);
        }
      }
  }
}
BENCHMARK(BM_IsobandBands)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
