// Curve drawing: a curves graph maps its curves once per rebuild (thinned to a
// few points per pixel column) and strokes the prepared traces at every
// repaint. Beside it, every sample stroked as one plain QPainter polyline.
// Goals: 10^7 samples rebuilt and drawn in under 1/20 of the plain polyline's
// time, a few output points per pixel column whatever the sample count, and a
// whole graph redrawn no slower than a public plotting library (QCustomPlot,
// when installed) with the same data, also as the window repaints it. 50
// selected curves of 64k samples repainted in the window in under 100 ms; no
// repaint of that window over 20 ms while it is resized or right after, nor the
// rebuild that follows a resize.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <memory>
#include <vector>

#include "bench/bench_timing.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/marker_items.h"
#include "graph_curves/control/draw_curve.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/mapping/point_mapping.h"
#include "graph_curves/control/tests/selection_stub.h"
#include "platform/qt/offscreen_app.h"

#ifdef KELO_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

using namespace kelo;

namespace {

constexpr int32_t Height = 420;

double sampleX(int64_t I, int64_t N) { return 20.0 * std::pow(1000.0, double(I) / double(N - 1)); }
double sampleV(int64_t I, double X) {
  return -10.0 + 8.0 * std::sin(std::log(X) * 3.0) + 3.0 * std::sin(double(I) * 0.7);
}

// A frequency response of N samples in a graph whose plot is about Width pixels wide.
struct TFixture {
  std::unique_ptr<TQGraph_Curves> Graph;
  TCurveDataGraph* Curve = nullptr;
  TFixture(int64_t N, int32_t Width, bool Complex = false) {
    OffscreenApp();
    InitMemoryLimit();  // the heap's policy, as the program sets it at start
    InstallXAxisFactory();
    Graph = std::make_unique<TQGraph_Curves>();
    Graph->resize(Width + 80, Height + 60);
    Graph->SetXScaleType(st_LogPos);
    Graph->SetZLBodeType(Complex ? bt_LeveldB : bt_Real);
    Graph->SetZLAxisType(st_Linear);
    Curve = Graph->NewCurveZL(int32_t(N), Complex, "response", false);
    for (int64_t i = 0; i < N; ++i) {
      const double x = sampleX(i, N);
      const double v = sampleV(i, x);
      // Complex: the same curve as a level in dB.
      const double m = std::pow(10.0, v / 20.0);
      if (Complex)
        Curve->AddPoint(x, m * std::cos(double(i)), m * std::sin(double(i)));
      else
        Curve->AddPoint(x, v, 0.0);
    }
    Curve->UpdateXRange();
    Graph->SetXRange({20, 20000});
    Graph->SetZLRange({-30, 10});
    Graph->RebuildBuffer();
  }
};

// Fixtures are costly at 10^7 samples: one per size, kept for the run, and
// released by main (releaseFixtures) while the application object still
// exists: graphs left to the static destructors would outlive it.
std::map<std::tuple<int64_t, int32_t, bool>, std::unique_ptr<TFixture>> gPlain;

TFixture& fixture(int64_t N, int32_t Width, bool Complex = false) {
  auto& f = gPlain[{N, Width, Complex}];
  if (!f) f = std::make_unique<TFixture>(N, Width, Complex);
  return *f;
}

int32_t plotWidth(const TQGraph_Curves& G) { return G.Areas().Plot.Right - G.Areas().Plot.Left + 1; }

// A data change: every curve mapped again, then the traces stroked.
void BM_RebuildAndDraw(benchmark::State& state) {
  TFixture& f = fixture(state.range(0), int32_t(state.range(1)));
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  size_t points = 0;
  for (auto _ : state) {
    f.Graph->PrepareData();
    GraphCanvas canvas(img);
    f.Graph->DrawList().Draw(canvas, false, false, false);
    points = f.Graph->DrawList().Item(0).Points.size();
  }
  state.counters["points_per_column"] = double(points) / plotWidth(*f.Graph);
}
BENCHMARK(BM_RebuildAndDraw)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);

// The same for a complex response shown as a level in dB.
void BM_RebuildAndDrawLevel(benchmark::State& state) {
  TFixture& f = fixture(state.range(0), int32_t(state.range(1)), true);
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.Graph->PrepareData();
    GraphCanvas canvas(img);
    f.Graph->DrawList().Draw(canvas, false, false, false);
  }
}
BENCHMARK(BM_RebuildAndDrawLevel)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);

// A repaint: the prepared traces stroked.
void BM_Repaint(benchmark::State& state) {
  TFixture& f = fixture(state.range(0), int32_t(state.range(1)));
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    GraphCanvas canvas(img);
    f.Graph->DrawList().Draw(canvas, false, false, false);
  }
}
BENCHMARK(BM_Repaint)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);

// Every sample mapped and stroked as one polyline.
void BM_PlainPolyline(benchmark::State& state) {
  TFixture& f = fixture(state.range(0), int32_t(state.range(1)));
  const TRect plot = f.Graph->Areas().Plot;
  const TCurveDataGraph& c = *f.Curve;
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  std::vector<QPointF> q(size_t(c.Count));
  const double l0 = std::log(20.0), l1 = std::log(20000.0);
  const double w = plot.Right - plot.Left, h = plot.Bottom - plot.Top;
  for (auto _ : state) {
    for (int32_t i = 0; i < c.Count; ++i) {
      TComplex v;
      c.GetDisplayValue(bt_Real, i, false, v);
      q[size_t(i)] = QPointF(plot.Left + (std::log(c.GetX(i)) - l0) / (l1 - l0) * w,
                             plot.Bottom - (v.Re + 30.0) / 40.0 * h);
    }
    QPainter p(&img);
    p.drawPolyline(q.data(), int(q.size()));
  }
}
BENCHMARK(BM_PlainPolyline)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);

// A whole graph after a data change: background, grids, labels and the curve.
void BM_GraphRedraw(benchmark::State& state) {
  TFixture& f = fixture(state.range(0), int32_t(state.range(1)));
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.Graph->RebuildBuffer();
    GraphCanvas canvas(img);
    canvas.Draw(0, 0, f.Graph->Bitmap());
    f.Graph->DrawList().Draw(canvas, false, false, false);
  }
}
BENCHMARK(BM_GraphRedraw)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);

// The editing outline: the trace and one handle per sample.
void BM_RepaintEditing(benchmark::State& state) {
  TFixture& f = fixture(state.range(0), 1900);
  f.Graph->Layout().Curves.Outline = co_Editing;
  f.Graph->PrepareData();
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    GraphCanvas canvas(img);
    f.Graph->DrawList().Draw(canvas, false, false, false);
  }
  state.counters["handles"] = double(f.Graph->DrawList().Item(0).Handles.size());
  f.Graph->Layout().Curves.Outline = co_Curve;
  f.Graph->PrepareData();
}
BENCHMARK(BM_RepaintEditing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A smooth directivity curve of N samples (angle -180..180 degrees) in a polar
// graph: rebuilt (mapped) and repainted.
struct TPolarFixture {
  std::unique_ptr<TQGraph_Curves> Graph;
  explicit TPolarFixture(int64_t N) {
    OffscreenApp();
    InitMemoryLimit();  // the heap's policy, as the program sets it at start
    InstallXAxisFactory();
    Graph = std::make_unique<TQGraph_Curves>();
    Graph->resize(900, 800);
    Graph->SetGraphKind(gk_Polar);
    Graph->UpdateAxes();
    Graph->SetZLBodeType(bt_Real);
    TCurveDataGraph* c = Graph->NewCurveZL(int32_t(N), false, "polar", false);
    for (int64_t i = 0; i < N; ++i) {
      const double a = -180.0 + 360.0 * double(i) / double(N - 1);
      c->AddPoint(a, 20.0 + 5.0 * std::cos(a * 0.05) + 0.5 * std::sin(a * 0.3), 0.0);
    }
    c->UpdateXRange();
    Graph->SetZLRange({0, 30});
    Graph->RebuildBuffer();
  }
};

std::map<int64_t, std::unique_ptr<TPolarFixture>> gPolar;

void BM_PolarRebuildAndRepaint(benchmark::State& state) {
  auto& f = gPolar[state.range(0)];
  if (!f) f = std::make_unique<TPolarFixture>(state.range(0));
  QImage img(f->Graph->width(), f->Graph->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    if (state.range(1) != 0) f->Graph->PrepareData();
    GraphCanvas canvas(img);
    f->Graph->DrawList().Draw(canvas, false, false, false);
  }
  state.counters["points"] = double(f->Graph->DrawList().Count() ? f->Graph->DrawList().Item(0).Points.size() : 0);
}
BENCHMARK(BM_PolarRebuildAndRepaint)->ArgsProduct({{100000, 10000000}, {0, 1}})->Unit(benchmark::kMillisecond);

// 50 noisy responses of 64k samples in one graph, stroked as selected curves
// (pen 2 px wider) or unselected: a repaint with the whole window selected.
struct TManyFixture {
  std::unique_ptr<TQGraph_Curves> Graph;
  TManyFixture() {
    OffscreenApp();
    InitMemoryLimit();  // the heap's policy, as the program sets it at start
    InstallXAxisFactory();
    Graph = std::make_unique<TQGraph_Curves>();
    Graph->resize(1500 + 80, Height + 60);
    Graph->SetXScaleType(st_LogPos);
    Graph->SetZLBodeType(bt_Real);
    Graph->SetZLAxisType(st_Linear);
    constexpr int32_t N = 65536;
    for (int32_t k = 0; k < 50; ++k) {
      TCurveDataGraph* c = Graph->NewCurveZL(N, false, "c" + std::to_string(k), false);
      for (int32_t i = 0; i < N; ++i) {
        const double x = sampleX(i, N);
        c->AddPoint(x, sampleV(i + k, x) + 0.2 * k, 0.0);
      }
      c->UpdateXRange();
    }
    Graph->SetXRange({20, 20000});
    Graph->SetZLRange({-30, 20});
    Graph->RebuildBuffer();
    Graph->PrepareData();
  }
};

std::unique_ptr<TManyFixture> gMany;

TManyFixture& manyFixture() {
  if (!gMany) gMany = std::make_unique<TManyFixture>();
  return *gMany;
}

void BM_RepaintManyCurves(benchmark::State& state) {
  TManyFixture& f = manyFixture();
  const bool selected = state.range(0) != 0;
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  size_t points = 0;
  for (int32_t i = 0; i < f.Graph->DrawList().Count(); ++i) points += f.Graph->DrawList().Item(i).Points.size();
  for (auto _ : state) {
    GraphCanvas canvas(img);
    for (int32_t i = 0; i < f.Graph->DrawList().Count(); ++i)
      f.Graph->DrawList().Item(i).Draw(canvas, selected ? hm_Emphasised : hm_Normal, false);
  }
  state.counters["points"] = double(points);
}
BENCHMARK(BM_RepaintManyCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the window shows at a repaint, either through its own paint event (the
// frame composed off-screen and blitted) or everything drawn through one painter
// on a device without pixel access (the window's paint before it was composed).
// At a ratio other than 1 (a scaled screen) the target has that many device
// pixels per pixel, and the window's repaint is called as its paint event calls it.
std::unique_ptr<QPixmap> gPixmap;  // made once the application exists

void windowRepaint(TQGraph_Base& G, QImage& Target, bool ThroughPainter, qreal Ratio = 1.0) {
  if (!ThroughPainter) {
    if (Ratio == 1.0) {
      G.render(&Target);
      return;
    }
    QPainter p(&Target);
    G.PaintWindow(p, G.rect(), Ratio);
    return;
  }
  if (!gPixmap) gPixmap = std::make_unique<QPixmap>();
  QPixmap& pm = *gPixmap;
  if (pm.size() != G.size() * Ratio || pm.devicePixelRatio() != Ratio) {
    pm = QPixmap(G.size() * Ratio);
    pm.setDevicePixelRatio(Ratio);
  }
  QPainter p(&pm);
  GraphCanvas canvas(p);
  canvas.SetPpi(G.Ppi());
  canvas.SetPixelSource(&G.Bitmap());
  G.PaintAll(canvas, false, false);
}

// The window of the 50 curves repainted: all selected (the first one toggled
// between repaints, so that every repaint draws the traces again) or none (the
// first one toggled likewise), or all selected with only a cursor moved; on a
// screen of one device pixel per pixel, or of two (ratio 2).
void BM_WindowRepaintManyCurves(benchmark::State& state) {
  TManyFixture& f = manyFixture();
  static kelo::testing::SelectionStub selection;
  TQGraph_Curves& g = *f.Graph;
  g.SetLegendListbox(&selection);
  const bool selected = state.range(0) != 0, traces = state.range(1) != 0, painter = state.range(2) != 0;
  const qreal ratio = qreal(state.range(3));
  std::vector<TCurveDataGraph*> all;
  for (int32_t i = 0; i < g.GetCurvesZL().GetCount(); ++i) all.push_back(g.GetCurvesZL().GetCurve(i));
  selection.selected.clear();
  if (selected) selection.selected.insert(all.begin(), all.end());
  g.SelectionChanged();
  TGraphMarkerLine* cursor = g.CreateMarker(mtc_Line, TMarkerPosRec{200.0, 0.0});
  cursor->UpdatePixels();
  QImage img(g.size() * ratio, QImage::Format_RGB32);
  img.setDevicePixelRatio(ratio);
  windowRepaint(g, img, painter, ratio);  // the kept strokes of both pen widths exist from here on
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    if (traces) {
      if (odd != selected)
        selection.selected.insert(all[0]);
      else
        selection.selected.erase(all[0]);
      g.SelectionChanged();
    } else {
      cursor->SetPosition(TMarkerPosRec{odd ? 2000.0 : 200.0, 0.0});
    }
    windowRepaint(g, img, painter, ratio);
  }
  g.Markers.Clear();
  g.SetLegendListbox(nullptr);
}
BENCHMARK(BM_WindowRepaintManyCurves)
    ->ArgNames({"selected", "traces_changed", "through_painter", "ratio"})
    ->ArgsProduct({{0, 1}, {1}, {0, 1}, {1, 2}})
    ->Args({1, 0, 0, 1})
    ->Args({1, 0, 1, 1})
    ->Args({1, 0, 0, 2})
    ->Args({1, 0, 1, 2})
    ->Unit(benchmark::kMillisecond);

// Every curve of the graph selected, or none.
void selectAll(TQGraph_Curves& G, kelo::testing::SelectionStub& Selection, bool Selected) {
  Selection.selected.clear();
  if (Selected)
    for (int32_t i = 0; i < G.GetCurvesZL().GetCount(); ++i) Selection.selected.insert(G.GetCurvesZL().GetCurve(i));
  G.SelectionChanged();
}

// The first repaint after the traces are rebuilt (a zoom, a resize, new data):
// the kept strokes are made anew, at ratio 2 through bands of columns.
void BM_WindowRepaintAfterRebuild(benchmark::State& state) {
  TManyFixture& f = manyFixture();
  static kelo::testing::SelectionStub selection;
  TQGraph_Curves& g = *f.Graph;
  g.SetLegendListbox(&selection);
  const bool selected = state.range(0) != 0;
  const qreal ratio = qreal(state.range(1));
  const bool painter = state.range(2) != 0;
  selectAll(g, selection, selected);
  QImage img(g.size() * ratio, QImage::Format_RGB32);
  img.setDevicePixelRatio(ratio);
  for (auto _ : state) {
    g.RebuildBuffer();
    windowRepaint(g, img, painter, ratio);
  }
  g.SetLegendListbox(nullptr);
}
BENCHMARK(BM_WindowRepaintAfterRebuild)
    ->ArgNames({"selected", "ratio", "through_painter"})
    ->ArgsProduct({{0, 1}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The window of the 50 curves dragged larger by its corner, ten steps of 24 x 10
// pixels: each step resizes and repaints it while its rebuild waits (the last
// of a burst of resizes rebuilds); then the rebuild runs (rebuild_ms: the 50
// curves mapped and their traces drawn anew) and the window repaints at its new
// size. Goal (goal_ms): neither a repaint, during the drag (during_ms, the
// slowest step) or after it (after_ms), nor the rebuild over 20 ms, at ratios
// 1 and 2, all curves selected or none.
void BM_WindowResize(benchmark::State& state) {
  TManyFixture& f = manyFixture();
  static kelo::testing::SelectionStub selection;
  TQGraph_Curves& g = *f.Graph;
  g.SetLegendListbox(&selection);
  const bool selected = state.range(0) != 0;
  const qreal ratio = qreal(state.range(1));
  selectAll(g, selection, selected);
  const QSize base = g.size();
  const auto resizeTo = [&](QSize S) {
    const QSize old = g.size();
    g.resize(S);
    QResizeEvent e(S, old);
    QCoreApplication::sendEvent(&g, &e);
  };
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::time_point T0) { return std::chrono::duration<double, std::milli>(Clock::now() - T0).count(); };
  QImage img((base + QSize(240, 100)) * ratio, QImage::Format_RGB32);
  img.setDevicePixelRatio(ratio);
  windowRepaint(g, img, false, ratio);
  double during = 0.0, after = 0.0, rebuild = 0.0;
  // A drag before the timed ones: the program's heap has had windows of these
  // sizes (the first growth of a process takes fresh pages from the system).
  for (const bool warm : {true, false}) {
    if (!warm) break;
    for (int step = 1; step <= 10; ++step) resizeTo(base + QSize(24 * step, 10 * step));
    QCoreApplication::sendPostedEvents(&g);
    windowRepaint(g, img, false, ratio);
    resizeTo(base);
    QCoreApplication::sendPostedEvents(&g);
    windowRepaint(g, img, false, ratio);
  }
  for (auto _ : state) {
    for (int step = 1; step <= 10; ++step) {
      resizeTo(base + QSize(24 * step, 10 * step));
      const auto t0 = Clock::now();
      windowRepaint(g, img, false, ratio);
      during = std::max(during, ms(t0));
    }
    auto t0 = Clock::now();
    QCoreApplication::sendPostedEvents(&g);
    rebuild = std::max(rebuild, ms(t0));
    t0 = Clock::now();
    windowRepaint(g, img, false, ratio);
    after = std::max(after, ms(t0));
    state.PauseTiming();
    resizeTo(base);
    QCoreApplication::sendPostedEvents(&g);
    windowRepaint(g, img, false, ratio);
    state.ResumeTiming();
  }
  state.counters["during_ms"] = during;
  state.counters["after_ms"] = after;
  state.counters["rebuild_ms"] = rebuild;
  state.counters["goal_ms"] = 20;
  g.SetLegendListbox(nullptr);
}
BENCHMARK(BM_WindowResize)
    ->ArgNames({"selected", "ratio"})
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The whole window after a data change: the bitmap rebuilt, then repainted.
void BM_WindowGraphRedraw(benchmark::State& state) {
  TFixture& f = fixture(state.range(0), int32_t(state.range(1)));
  const bool painter = state.range(2) != 0;
  QImage img(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.Graph->RebuildBuffer();
    windowRepaint(*f.Graph, img, painter);
  }
}
BENCHMARK(BM_WindowGraphRedraw)
    ->ArgNames({"points", "width", "through_painter"})
    ->ArgsProduct({{1000}, {600, 1900}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

#ifdef KELO_HAVE_QCUSTOMPLOT
// The fixture's curve in a QCustomPlot of the same size and ranges.
std::unique_ptr<QCustomPlot> customPlot(TFixture& F) {
  const TCurveDataGraph& c = *F.Curve;
  auto plot = std::make_unique<QCustomPlot>();
  plot->resize(F.Graph->width(), F.Graph->height());
  QVector<double> keys(c.Count), values(c.Count);
  for (int32_t i = 0; i < c.Count; ++i) {
    keys[i] = c.GetX(i);
    values[i] = c.Values.Data[i];
  }
  plot->addGraph()->setData(keys, values, true);
  plot->xAxis->setScaleType(QCPAxis::stLogarithmic);
  plot->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
  plot->xAxis->setRange(20, 20000);
  plot->yAxis->setRange(-30, 10);
  return plot;
}

// The same curve in a QCustomPlot of the same size: one full render per iteration.
void BM_QCustomPlotRedraw(benchmark::State& state) {
  auto plot = customPlot(fixture(state.range(0), int32_t(state.range(1))));
  plot->replot(QCustomPlot::rpImmediateRefresh);
  QImage img(plot->width(), plot->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    QCPPainter painter(&img);
    plot->toPainter(&painter, plot->width(), plot->height());
  }
}
BENCHMARK(BM_QCustomPlotRedraw)->ArgsProduct({{1000, 100000, 10000000}, {600, 1900}})->Unit(benchmark::kMillisecond);

// QCustomPlot as its window redraws after a data change: the layers drawn into
// its paint buffers, then its paint event (beside BM_WindowGraphRedraw).
void BM_QCustomPlotWindowRedraw(benchmark::State& state) {
  auto plot = customPlot(fixture(state.range(0), int32_t(state.range(1))));
  QImage img(plot->width(), plot->height(), QImage::Format_RGB32);
  for (auto _ : state) {
    plot->replot(QCustomPlot::rpQueuedRefresh);
    plot->render(&img);
  }
}
BENCHMARK(BM_QCustomPlotWindowRedraw)->ArgsProduct({{1000}, {600, 1900}})->Unit(benchmark::kMillisecond);


// The whole graph of 1000 points redrawn as the window shows it (rebuilt, then
// repainted) against QCustomPlot drawing the same graph into an image only,
// alternately, medians of 31 (goal: ratio <= 1).
void BM_WindowRedrawOverQCustomPlot(benchmark::State& state) {
  TFixture& f = fixture(1000, int32_t(state.range(0)));
  auto plot = customPlot(f);
  plot->replot(QCustomPlot::rpImmediateRefresh);
  QImage ours(f.Graph->width(), f.Graph->height(), QImage::Format_RGB32);
  QImage theirs(plot->width(), plot->height(), QImage::Format_RGB32);
  std::pair<double, double> t;
  for (auto _ : state) {
    t = kelo::bench::Alternate(
        [&] {
          f.Graph->RebuildBuffer();
          windowRepaint(*f.Graph, ours, false);
        },
        [&] {
          QCPPainter painter(&theirs);
          plot->toPainter(&painter, plot->width(), plot->height());
        },
        31);
  }
  state.counters["window_ms"] = t.first * 1e3;
  state.counters["qcustomplot_ms"] = t.second * 1e3;
  state.counters["ratio"] = t.first / t.second;
  state.counters["goal"] = 1.0;
}
BENCHMARK(BM_WindowRedrawOverQCustomPlot)->ArgName("width")->Arg(600)->Arg(1900)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // What holds Qt objects goes while the application object still exists.
  gPlain.clear();
  gPolar.clear();
  gMany.reset();
  gPixmap.reset();
  return 0;
}
