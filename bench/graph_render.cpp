// A graph renders once per change; a repaint only copies the off-screen image
// and draws the overlays. Both on a 1000 x 700 control, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "graph/base/qgraph_base.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp(); }

void BM_Rebuild(benchmark::State& state) {
  app();
  TQGraph_Base g;
  g.resize(1000, 700);
  for (auto _ : state) g.RebuildBuffer();
}
BENCHMARK(BM_Rebuild);

void BM_Repaint(benchmark::State& state) {
  app();
  TQGraph_Base g;
  g.resize(1000, 700);
  g.RebuildBuffer();
  QImage screen(1000, 700, QImage::Format_RGB32);
  for (auto _ : state) {
    g.render(&screen);
    benchmark::DoNotOptimize(screen.bits());
  }
}
BENCHMARK(BM_Repaint);
}  // namespace

BENCHMARK_MAIN();
