// Projects of many small document windows, and an editor document of many graphs, in the main
// window as the program runs it. Per step: the time, and the peak of the process's resident
// memory over that step (peak_mb; mb_per_item: what each window or graph adds while it is open).
// BM_ProjectWindows/N: N curves windows of one short curve each are made one by one (new_s), saved
// (save_s), cleared away (close_s), opened from the file (open_s; the project tree is built
// in it, tree_s is that build alone over the opened windows) and cleared away again.
// BM_EditorGraphs/N: an editor window that holds N graphs, saved as a project and opened.
// Goals: every step grows linearly with N; 10^4 windows open in a few seconds (not met: see
// Counts).
// KELO_BENCH_WINDOWS replaces the window counts (comma-separated), e.g. "100000"; with KELO_BENCH_KEEP
// set to a folder, the saved project files are left there (to open them in the program).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/editor_form.h"
#include "app/main/mainform.h"
#include "app/main/treeview.h"
#include "app/start/program.h"
#include "bench/bench_folder.h"
#include "bench/peak_memory.h"
#include "curvedata/model/graph_curve.h"
#include "curves_window/window/wekgraph.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point T0) { return std::chrono::duration<double>(Clock::now() - T0).count(); }

fs::path Folder() { return bench::BenchFolder("kelo_bench_big"); }

TForm_WekMain& Main() {
  static TForm_WekMain* main = [] {
    Folder();
    OffscreenApp([] { StartKeloShell(); });
    auto* m = new TForm_WekMain;
    m->SkipWelcome = true;
    m->resize(1200, 800);
    m->show();
    QApplication::processEvents();
    return m;
  }();
  return *main;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs F as one step: its time and the memory peak over it.
template <class F>
void Step(benchmark::State& State, const char* Name, F&& Body) {
  bench::ResetPeakMemory();
  const double before = bench::PeakMemoryMB();
  const auto t0 = Clock::now();
  Body();
  Settle();
  State.counters[std::string(Name) + "_s"] = Since(t0);
  State.counters[std::string(Name) + "_mb"] = bench::PeakMemoryMB() - before;
}

void Keep(const std::string& Name) {
  if (const char* dir = std::getenv("KELO_BENCH_KEEP"))
    fs::rename(Name, fs::path(dir) / fs::path(Name).filename());
  else
    fs::remove(Name);
}

void Clear(TForm_WekMain& M) {
  M.Filer().ClearModified();
  M.Filer().NewProject();
}

void MakeCurvesWindow(TForm_WekMain& M, int I) {
  auto* win = dynamic_cast<TForm_WekGraph*>(M.NewDocWindow(0, {}));
  TCurveDataGraph* c = win->Graph()->NewCurveZL(8, false, "curve " + std::to_string(I), false);
  for (int k = 0; k < 8; ++k) c->AddPoint(20.0 * std::pow(2.0, k), std::sin(0.1 * (k + I)), 0.0);
  c->UpdateXRange();
}

void BM_ProjectWindows(benchmark::State& State) {
  TForm_WekMain& m = Main();
  const int n = int(State.range(0));
  const std::string name = (Folder() / ("windows_" + std::to_string(n) + ".kelo")).string();
  Clear(m);
  Settle();
  const double base = bench::PeakMemoryMB();
  for (auto _ : State) {
    const auto t0 = Clock::now();
    Step(State, "new", [&] {
      for (int i = 0; i < n; ++i) MakeCurvesWindow(m, i);
    });
    Step(State, "save", [&] {
      if (!m.Filer().SaveProjectTo(name)) State.SkipWithError("save failed");
    });
    Step(State, "close", [&] { Clear(m); });
    Step(State, "open", [&] {
      if (!m.Filer().OpenProject(name)) State.SkipWithError("open failed");
    });
    State.counters["mb_per_item"] = (bench::PeakMemoryMB() - base) / n;
    Step(State, "tree", [&] {
      auto* tree = m.findChild<QTreeWidget*>();
      tree->clear();
      LinkTree(tree, m.DocWindows());
    });
    Step(State, "close2", [&] { Clear(m); });
    State.SetIterationTime(Since(t0));
  }
  State.counters["file_mb"] = double(fs::file_size(name)) / 1e6;
  Keep(name);
}

void BM_EditorGraphs(benchmark::State& State) {
  TForm_WekMain& m = Main();
  const int n = int(State.range(0));
  const std::string name = (Folder() / ("graphs_" + std::to_string(n) + ".kelo")).string();
  Clear(m);
  Settle();
  for (auto _ : State) {
    const auto t0 = Clock::now();
    Step(State, "new", [&] {
      MakeCurvesWindow(m, 0);
      TForm_Wek_Base* source = m.DocWindows().front();
      auto* editor = dynamic_cast<TForm_Editor*>(m.NewDocWindow(5, {}));
      std::vector<TQGraph_Base*> graphs(size_t(n), source->GetMainGraph());
      editor->InsertGraphList(graphs);
    });
    Step(State, "save", [&] {
      if (!m.Filer().SaveProjectTo(name)) State.SkipWithError("save failed");
    });
    Step(State, "close", [&] { Clear(m); });
    Step(State, "open", [&] {
      if (!m.Filer().OpenProject(name)) State.SkipWithError("open failed");
    });
    Step(State, "close2", [&] { Clear(m); });
    State.SetIterationTime(Since(t0));
  }
  State.counters["file_mb"] = double(fs::file_size(name)) / 1e6;
  Keep(name);
}

void Counts(benchmark::internal::Benchmark* B) {
  if (const char* e = std::getenv("KELO_BENCH_WINDOWS")) {
    for (const char* p = e; *p;) {
      B->Arg(std::atol(p));
      while (*p && *p != ',') ++p;
      if (*p) ++p;
    }
    return;
  }
  // 10^4 windows take minutes and some 11 GB (a graph's images and widgets, about 1.1 MB each):
  // only when asked for.
  for (int n : {250, 1000}) B->Arg(n);
}

}  // namespace

BENCHMARK(BM_ProjectWindows)->Apply(Counts)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorGraphs)->Apply(Counts)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove_all(Folder());
  return 0;
}
