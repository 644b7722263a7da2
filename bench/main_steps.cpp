// How long the processing threads of the document windows hold the main thread:
// the steps they run there (taking the sources, handing the results over, and
// what a stop leaves to clear away) are timed one by one while the window's
// thread runs. A decay spectrum of 361 spectra of 2^16 points in a curves window,
// and a balloon of 1736 directions x 8192 points through a balloon window's
// processing; every run twice (the second finds its page made and full), and
// once stopped half-way through the second's run time. The goal: no step over 100 ms, so that Stop can be
// clicked at any time.
//   bench_main_steps [runs] [case name filter]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/names/names.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curves_window/window/decay_thread.h"
#include "curves_window/window/wekgraph.h"
#include "foundation/core/global.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/docwin/ballon_proc_thread.h"
#include "graph_balloon/docwin/wekballon.h"
#include "graph_balloon/window/balloon_graph_form.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/dispatcher.h"
#include "platform/qt/offscreen_app.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

struct TSteps {
  double Longest = 0.0;  // ms, the longest single visit of the main thread
  double Total = 0.0;    // ms, the whole run
  int Visits = 0;        // visits that did something for the thread
};

// Serves the thread's main-thread calls until Running() says it has ended,
// timing each pass; with StopAfterMs >= 0 the window stops its thread then.
TSteps serve(const std::function<bool()>& Running, const std::function<void()>& Stop, double StopAfterMs) {
  TSteps s;
  const auto start = Clock::now();
  bool stopped = false;
  auto pass = [&] {
    const auto t0 = Clock::now();
    const bool did = platform::ProcessPendingCalls() > 0;
    const double d = ms(Clock::now() - t0);
    if (did) {
      ++s.Visits;
      s.Longest = std::max(s.Longest, d);
    }
  };
  while (Running()) {
    pass();
    if (!stopped && StopAfterMs >= 0 && ms(Clock::now() - start) >= StopAfterMs) {
      const auto t0 = Clock::now();
      Stop();  // the Stop button's handler is a main-thread step too
      s.Longest = std::max(s.Longest, ms(Clock::now() - t0));
      stopped = true;
    }
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  pass();
  s.Total = ms(Clock::now() - start);
  return s;
}

void report(const char* Name, const TSteps& S) {
  std::printf("%-34s run %8.1f ms  main-thread visits %5d  longest %7.1f ms\n", Name, S.Total, S.Visits, S.Longest);
  std::fflush(stdout);
}

// ---- decay spectrum

void decayCase(int Runs) {
  auto w = std::make_unique<TForm_WekGraph>(nullptr, cm_Ready, false);
  w->AfterCreate();
  constexpr int32_t N = 1 << 16;
  TQGraph_Curves* g = w->Graph();
  TCurveDataGraph* c = g->NewCurveZL(N, false, "Impulse", false);
  c->Init(N, 0);
  c->Count = 0;
  for (int32_t i = 0; i < N; ++i) c->AddPoint(i / 48000.0, std::exp(-i / 2000.0) * std::cos(0.05 * i), 0.0);
  c->UpdateXRange();
  c->SetDomainType(dom_Time);
  c->XUnit = ut_Time;
  g->UpdateLegendListbox();
  TWekDecayParamRec& rec = w->Settings().DecayParams;
  rec.NumCurves = 361;
  rec.NumFrequencies = 0;
  rec.Window = TDecayProcessWindow{};
  auto once = [&](const char* Name, double StopAfterMs) {
    auto t = std::make_unique<TGraphContourProcThread>(w.get());
    t->SetDecaySpectrumParams(rec);
    w->StartThread(std::move(t));
    const TSteps s = serve([&] { return w->IsThreadRunning(); }, [&] { w->TerminateThread(); }, StopAfterMs);
    report(Name, s);
    return s.Total;
  };
  for (int r = 0; r < Runs; ++r) {
    once("decay spectrum, new page", -1);
    const double full = once("decay spectrum, full page", -1);
    once("decay spectrum, stopped half-way", 0.5 * full);
  }
  w.reset();
}

// ---- balloon

void balloonCase(int Runs) {
  auto w = std::make_unique<TForm_WekBallon>(nullptr, cm_Ready);
  w->AfterCreate();
  TForm_BallonGraph* original = w->OriginalForm();
  {
    // The directions of the cube-grid test balloon, each with 8192 frequencies.
    TCurveDataListBallon directions;
    MakeTestBalloonList(bmt_CubeGrid, directions);
    TGlobalLockGuard lock;
    TCurveDataListBallon& l = original->BallonList();
    constexpr int32_t N = 8192;
    l.Clear();
    l.CreateCurves(N, directions.GetCount(), TDataKindRec{dom_Frequency, 3, 2e-5}, true, ut_Frequency, ut_Pressure);
    for (int32_t k = 0; k < l.GetCount(); ++k) {
      TCurveDataGraph& cv = *l.GetCurve(k);
      cv.Count = 0;
      for (int32_t i = 0; i < N; ++i) {
        const double f = 20.0 * std::pow(1000.0, double(i) / (N - 1));
        cv.AddPoint(f, 1.0 / (1.0 + 1e-4 * f * (1 + k % 7)), -1e-3 * f);
      }
    }
    TCurveDataListBallon::CopyParamRecords(l, directions);
    l.CheckCurves();
    std::printf("balloon: %d directions x %d points\n", l.GetCount(), N);
  }
  original->DataChanged();
  original->NotifyGraphsChanged();
  auto once = [&](const char* Name, double StopAfterMs) {
    auto t = std::make_unique<TBallonProcThread>(w.get());
    t->AddOperation(pk_ContinuousPhase);
    w->StartProcThread(std::move(t));
    const TSteps s = serve([&] { return w->IsThreadRunning(); }, [&] { w->TerminateThread(); }, StopAfterMs);
    report(Name, s);
    return s.Total;
  };
  for (int r = 0; r < Runs; ++r) {
    once("balloon continuous phase, new page", -1);
    const double full = once("balloon continuous phase, full page", -1);
    once("balloon continuous phase, stopped", 0.5 * full);
  }
  w.reset();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const std::string filter = argc > 2 ? argv[2] : "";
  testing::UsePrivateConfigFolder();
  OffscreenApp([] {
    InitGraphFramework();
    InstallXAxisFactory();
  });
  InitMemoryLimit();
  InitProcPreferences();
  InitGeneralPrefs();
  RegisterCurvesWindowKinds();
  InstallBallonProcessing();
  if (filter.empty() || std::string("decay").find(filter) != std::string::npos) decayCase(runs);
  if (filter.empty() || std::string("balloon").find(filter) != std::string::npos) balloonCase(runs);
  return 0;
}
