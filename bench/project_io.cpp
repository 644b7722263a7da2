// Big projects on disk and on the clipboard: three curves windows of 10^7 points
// each (about 480 MB of samples). Measured per step, with the time the main
// thread is held (gui_s: the windows neither paint nor answer) beside the whole
// time (total_s), and the peak of the process's memory (peak_mb, resident).
// Goals: saving, opening, exporting and copying hold the main thread for no more
// than about a second; the rest runs aside under a progress dialog with Cancel.
// Opening (three curves windows of 10^7 points) takes well under a second in
// all, and keeps the main thread answering every 0.1 s or so (stall_s).
// KELO_BENCH_POINTS sets the points per curve (default 10^7).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/start/doc_windows.h"
#include "bench/bench_folder.h"
#include "curves_window/window/wekgraph.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "app/main/mainform.h"
#include "app/start/program.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/progress_job.h"
#include "graph_curves/clipboard/clip_copy.h"
#include "graph_curves/clipboard/clip_curves.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/offscreen_app.h"
#include "transfer/core/export_main.h"
#include "transfer/ui/export_dialog.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point T0) { return std::chrono::duration<double>(Clock::now() - T0).count(); }

double PeakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

int32_t Points() {
  const char* p = std::getenv("KELO_BENCH_POINTS");
  return p ? std::atoi(p) : 10000000;
}

fs::path Folder() { return bench::BenchFolder("kelo_bench_project"); }

// The main window with three curves windows of N points each.
TForm_WekMain& Main() {
  static TForm_WekMain* main = [] {
    Folder();
    OffscreenApp([] { StartKeloShell(); });
    auto* m = new TForm_WekMain;
    m->resize(1200, 800);
    m->show();
    QApplication::processEvents();
    const int32_t n = Points();
    for (int w = 0; w < 3; ++w) {
      auto* win = dynamic_cast<TForm_WekGraph*>(m->NewDocWindow(0, {}));
      TCurveDataGraph* c = win->Graph()->NewCurveZL(n, false, "curve " + std::to_string(w + 1), false);
      for (int32_t i = 0; i < n; ++i) c->AddPoint(1e-5 * (i + 1), std::sin(1e-4 * i * (w + 1)), 0.0);
      c->UpdateXRange();
      win->Graph()->SelectAllCurves();
    }
    QApplication::processEvents();
    return m;
  }();
  return *main;
}

void Report(benchmark::State& State, double Gui, double Total) {
  State.counters["gui_s"] = Gui;
  State.counters["total_s"] = Total;
  State.counters["peak_mb"] = PeakMB();
}

void BM_ProjectSave(benchmark::State& State) {
  TForm_WekMain& m = Main();
  const std::string name = (Folder() / "big.kelo").string();
  for (auto _ : State) {
    const auto t0 = Clock::now();
    // What the main thread does: the bytes around the samples (taken by reference).
    TQStreamer s = TQStreamer::CreateInMemory();
    s.WriteByReference = true;
    m.Filer().SaveProject(s);
    const double gui = Since(t0);
    s = TQStreamer::CreateInMemory();
    const auto t1 = Clock::now();
    if (!m.Filer().SaveProjectTo(name)) State.SkipWithError("save failed");
    const double total = Since(t1);
    State.SetIterationTime(total);
    Report(State, gui, total);
  }
  State.counters["file_mb"] = double(fs::file_size(name)) / 1e6;
}

// The longest time the main thread went without serving its events while F
// ran (a 2 ms timer measures the gaps): what the user waits for without
// progress and Cancel.
double LongestStall(const std::function<void()>& F) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
  });
  tick.start(2);
  F();
  longest = std::max(longest, clock.elapsed() - last);
  return double(longest) / 1000.0;
}

// Arg 0: the open project is the saved one (its curves come back from its
// file); 1: it was changed (its curves are kept in memory meanwhile).
// Goal: the main thread is never held for more than about 0.1 s (stall_s),
// so that the progress dialog paints and Cancel answers.
void BM_ProjectOpen(benchmark::State& State) {
  TForm_WekMain& m = Main();
  const std::string name = (Folder() / "big.kelo").string();
  if (!fs::exists(name)) m.Filer().SaveProjectTo(name);
  for (auto _ : State) {
    if (State.range(0) == 1) m.Filer().SetModified();
    const auto t0 = Clock::now();
    TQStreamer s = TQStreamer::CreateInMemory();
    ReadFileWithProgress(nullptr, "", "", name, s);
    const double read = Since(t0);
    s = TQStreamer::CreateInMemory();
    const auto t1 = Clock::now();
    bool opened = false;
    const double stall = LongestStall([&] {
      opened = m.Filer().OpenProject(name);
      QApplication::processEvents();
    });
    if (!opened) State.SkipWithError("open failed");
    const double total = Since(t1);
    State.SetIterationTime(total);
    Report(State, std::max(0.0, total - read), total);
    State.counters["read_s"] = read;
    State.counters["stall_s"] = stall;
  }
}

TQGraph_Curves* FirstGraph() {
  for (TForm_Wek_Base* w : Main().DocWindows())
    if (auto* c = dynamic_cast<TForm_WekGraph*>(w)) return c->Graph();
  return nullptr;
}

void BM_CurvesCopy(benchmark::State& State) {
  TQGraph_Curves* g = FirstGraph();
  g->SelectAllCurves();
  for (auto _ : State) {
    const auto t0 = Clock::now();
    g->CopySelectedCurves();
    const double total = Since(t0);
    State.SetIterationTime(total);
    Report(State, total, total);
  }
  State.counters["curves"] = double(g->SelectedCurves().size());
}

void BM_CurvesPaste(benchmark::State& State) {
  TQGraph_Curves* g = FirstGraph();
  // The "Paste Curves" question is the user's to answer: taken as offered (no modal
  // dialog waiting off-screen for a click that never comes).
  const TPasteQuestion saved = PasteCurvesQuestion();
  PasteCurvesQuestion() = [](TQGraph_Curves&, int32_t, int32_t&, int32_t&) { return true; };
  g->SelectAllCurves();
  g->CopySelectedCurves();
  for (auto _ : State) {
    const int32_t before = g->GetCurvesZL().GetCount();
    const auto t0 = Clock::now();
    g->PasteIntoGraph(false, {});
    const double total = Since(t0);
    State.SetIterationTime(total);
    Report(State, total, total);
    State.counters["pasted"] = double(g->GetCurvesZL().GetCount() - before);
  }
  PasteCurvesQuestion() = saved;
}

// Format: 0 Kelo text, 1 binary stream data.
void BM_Export(benchmark::State& State) {
  TQGraph_Curves* g = FirstGraph();
  const int32_t format = int32_t(State.range(0));
  const std::string name = (Folder() / (format == 1 ? "big.wuxs" : "big.txt")).string();
  for (auto _ : State) {
    std::unique_ptr<TExportTarget> target = CurvesExportTarget(*g);
    TExport_Main& e = target->Engine();
    target->SetupEngine();
    e.Settings.Format = format;
    e.Settings.SingleFile = true;
    e.ApplySettings();
    const auto t0 = Clock::now();
    e.Save(name);
    const double total = Since(t0);
    State.SetIterationTime(total);
    Report(State, total, total);
  }
}

}  // namespace

BENCHMARK(BM_ProjectSave)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpen)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesCopy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesPaste)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove_all(Folder());
  return 0;
}
