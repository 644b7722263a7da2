// The balloon view's work per change: band splitting of 20000 triangles at 100
// levels, and one frame of a rotation at 800 x 800. The frame needs an OpenGL
// context; without a display it is skipped:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/bench_balloon_bands
// Goal: both together within 50 ms under Mesa's software renderer (llvmpipe).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QOpenGLFunctions_1_1>
#include <cmath>
#include <random>

#include "graph/range/axis_records.h"
#include "graph_balloon/balloon_scene.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/gl_window.h"
#include "platform/gl/gl_context.h"
#include "platform/qt/offscreen_app.h"

namespace {

using namespace kelo;

// About 20000 triangles: 11400 random directions (some join as too close) with a
// smooth directivity in dB.
struct TScene {
  TBallonData Data;
  TGLWindow Window;
  TBallonLevelsRec Levels;
  TScene() {
    std::mt19937 gen(7);
    std::normal_distribution<double> n(0, 1);
    for (int i = 0; i < 11400; ++i)
      Data.Points.Add(TBallonDataPoint::FromPosition({n(gen), n(gen), n(gen)}));
    Data.Triangulate();
    for (TBallonDataPoint* p : Data.Points) {
      const double c = p->Direction.Z, s = p->Direction.X;
      p->Value = {std::pow(10.0, (20.0 * c + 8.0 * s * s) / 20.0), 0.0};  // 20 log10 gives 20 c + 8 s^2 dB
    }
    Window.BuildFromData(Data);
    Window.SetValues(Data, bt_LeveldB);
    TAxisRangeRec r;
    r.ScaleType = st_Linear;
    r.Range = {-30, 30};
    r.RoundedRange = {-30, 30};
    r.Step.LinStep = 0.6;  // 100 levels
    Window.Contours.ComputeLevels(r, Levels);
    Window.Settings.AxisMode = 1;  // grid, ring and labels
  }
};

TScene& Scene() {
  static TScene s;
  return s;
}

void BM_BandSplit(benchmark::State& state) {
  TScene& s = Scene();
  for (auto _ : state) {
    s.Window.Contours.BuildBands(s.Levels);
    benchmark::DoNotOptimize(s.Window.Contours.Triangles.data());
  }
  state.counters["triangles"] = static_cast<double>(s.Window.Contours.Triangles.size());
  state.counters["levels"] = s.Levels.Count;
  state.counters["pieces"] = static_cast<double>(s.Window.Contours.BandArrays().Vertices.size() / 9);
}

void BM_RotationFrame(benchmark::State& state) {
  OffscreenApp();
  if (!gl::IsAvailable()) {
    state.SkipWithError("no OpenGL context (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    return;
  }
  TScene& s = Scene();
  s.Window.Contours.BuildBands(s.Levels);
  gl::TOffscreenTarget target;
  if (!target.Begin(800, 800)) {
    state.SkipWithError("no framebuffer");
    return;
  }
  std::vector<TBallonLabel> labels;
  int step = 0;
  for (auto _ : state) {
    s.Window.ArcBall.Reset({-60.0 + step++, 10, 0});
    RenderBallonScene(*target.Functions(), s.Window.Contours, s.Window.Axis, s.Window.ArcBall.GetMatrix(),
                      s.Window.Settings, 800, 800, labels);
    target.Functions()->glFinish();
  }
  target.End();
}

void BM_BandsAndFrame(benchmark::State& state) {
  OffscreenApp();
  if (!gl::IsAvailable()) {
    state.SkipWithError("no OpenGL context (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    return;
  }
  TScene& s = Scene();
  gl::TOffscreenTarget target;
  if (!target.Begin(800, 800)) {
    state.SkipWithError("no framebuffer");
    return;
  }
  std::vector<TBallonLabel> labels;
  for (auto _ : state) {
    s.Window.Contours.BuildBands(s.Levels);
    RenderBallonScene(*target.Functions(), s.Window.Contours, s.Window.Axis, s.Window.ArcBall.GetMatrix(),
                      s.Window.Settings, 800, 800, labels);
    target.Functions()->glFinish();
  }
  target.End();
}

BENCHMARK(BM_BandSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandsAndFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
