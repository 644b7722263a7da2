// How fast a curves window's processing stops when the user aborts: one
// curve of 2^24 points through the operations of the curve processing thread
// (the transforms, the per-curve copies and formulas, normalization,
// combining and trend analysis), and a contour of 361 curves of 2^16 points through those
// of the contour processing thread; the main thread terminates the thread at
// a random moment inside the operation's run time and measures until the
// thread has ended (its results discarded, its end step run). Median and
// maximum of the trials per operation; the goal is at most 100 ms.
//   bench_proc_abort [trials] [operation name filter]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>

#include "app/prefs/procparams.h"
#include "foundation/core/global.h"
#include "proc_core/core/graph_proc_thread.h"
#include "foundation/formula/parser.h"
#include "proc_core/core/tests/fake_host.h"
#include "graph_contour/docwin/contour_proc_thread.h"
#include "graph_contour/docwin/tests/fake_contour_host.h"
#include "platform/dispatcher.h"

using namespace kelo;
using kelo::testing::AddTestCurve;
using kelo::testing::TFakeHost;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t kPoints = 1 << 24;

struct Op {
  std::string Name;
  int32_t Kind;
  int32_t Domain;
  std::function<void(TGraphProcThread&)> Set;
  bool Complex = false;  // a complex source curve (frequency data as measured)
};

double ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// Notes the longest stretch between two abort checks and, with KELO_GAP_TRACE
// set, the call stack that ended it.
template <class Base>
class TTracedThread : public Base {
 public:
  using Base::Base;
  ~TTracedThread() override {
    this->Terminate();
    this->WaitFor();
  }
  Clock::time_point Last = Clock::now();
  double MaxGap = 0.0;
  void* Stack[24];
  int Depth = 0;
  void* Prev[24];
  int PrevDepth = 0;
  void* StartStack[24];
  int StartDepth = 0;
  bool Trace = std::getenv("KELO_GAP_TRACE") != nullptr;

 protected:
  bool AbortRequested() override {
    const auto now = Clock::now();
    const double gap = ms(now - Last);
    if (gap > MaxGap) {
      MaxGap = gap;
      if (Trace) {
        Depth = backtrace(Stack, 24);
        std::copy(Prev, Prev + PrevDepth, StartStack);
        StartDepth = PrevDepth;
      }
    }
    if (Trace) PrevDepth = backtrace(Prev, 24);
    Last = now;
    const bool t = this->Terminated();
    if (t && Seen == Clock::time_point{}) Seen = now;
    return t;
  }
  void DiscardResults(int32_t Op) override {
    Caught = Clock::now();
    Base::DiscardResults(Op);
    Discarded = Clock::now();
  }
  void RunFinished() override {
    Base::RunFinished();
    Finished = Clock::now();
  }

 public:
  Clock::time_point Seen{}, Caught{}, Discarded{}, Finished{};
};

// One run: Abort after AtMs (negative: to the end); returns the time from the
// abort to the thread's end, or the whole run time.
template <class T>
double timeRun(T* t, double AtMs, std::string& Status, double* Gap) {
  const auto start = Clock::now();
  t->Start();
  Clock::time_point abortAt{};
  if (AtMs >= 0) {
    const auto until = start + std::chrono::microseconds(static_cast<int64_t>(AtMs * 1000));
    while (Clock::now() < until && !t->Ended()) {
      platform::ProcessPendingCalls();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    abortAt = Clock::now();
    t->Terminate();
  }
  t->WaitFor();
  const auto end = Clock::now();
  if (Gap) {
    *Gap = t->MaxGap;
    if (t->Trace && t->Depth > 0) {
      char** names = backtrace_symbols(t->Stack, t->Depth);
      for (int i = 0; i < t->Depth && i < 12; ++i) std::printf("    end %s\n", names[i]);
      std::free(names);
      names = backtrace_symbols(t->StartStack, t->StartDepth);
      for (int i = 0; i < t->StartDepth && i < 12; ++i) std::printf("    start %s\n", names[i]);
      std::free(names);
    }
  }
  platform::ProcessPendingCalls();
  Status = t->StatusText();
  if (AtMs >= 0 && std::getenv("KELO_GAP_TRACE"))
    std::printf("    seen %.1f  caught %.1f  discarded %.1f  finished %.1f  ended %.1f ms\n", ms(t->Seen - abortAt),
                ms(t->Caught - abortAt), ms(t->Discarded - abortAt), ms(t->Finished - abortAt), ms(end - abortAt));
  return AtMs >= 0 ? ms(end - abortAt) : ms(end - start);
}

double runOnce(const Op& O, double AtMs, std::string& Status, double* Gap = nullptr) {
  TFakeHost host;
  AddTestCurve(host.Main(), "Big", O.Domain, O.Complex, kPoints, O.Domain == dom_Time ? 0.0 : 20.0,
               O.Domain == dom_Time ? 10.0 : 20000.0, O.Domain != dom_Time,
               [](double x) { return std::sin(x * 0.37) + 1.5; });
  auto t = std::make_unique<TTracedThread<TGraphProcThread>>(&host);
  O.Set(*t);
  return timeRun(t.get(), AtMs, Status, Gap);
}

// ---- contours

constexpr int32_t kContourCurves = 361;
constexpr int32_t kContourPoints = 1 << 16;

struct ContourOp {
  std::string Name;
  int32_t Domain;
  std::function<void(TContourProcThread&)> Set;
};

double runContourOnce(const ContourOp& O, double AtMs, std::string& Status, double* Gap = nullptr) {
  kelo::testing::TFakeContourHost host;
  std::vector<double> params;
  for (int32_t i = 0; i < kContourCurves; ++i) params.push_back(i * 0.5);  // one side of 0: mirroring runs
  const bool time = O.Domain == dom_Time;
  kelo::testing::FillContour(host.Source(), O.Domain, !time, kContourPoints, time ? 0.0 : 20.0,
                             time ? 1.0 : 20000.0, !time, params,
                             [](double x, int32_t c) { return std::sin(x * 0.37 + c) + 1.5; });
  auto t = std::make_unique<TTracedThread<TContourProcThread>>(&host);
  O.Set(*t);
  return timeRun(t.get(), AtMs, Status, Gap);
}

// Median and maximum of the stop times at random moments of the run.
void measure(const std::string& Name, int Trials, std::mt19937& Rng,
             const std::function<double(double AtMs, std::string& Status, double* Gap)>& Run) {
  std::string status;
  double gap = 0.0;
  const double full = Run(-1, status, &gap);
  std::vector<double> lat;
  for (int i = 0; i < Trials; ++i) {
    std::uniform_real_distribution<double> at(0.05 * full, 0.9 * full);
    std::string s;
    lat.push_back(Run(at(Rng), s, nullptr));
  }
  std::sort(lat.begin(), lat.end());
  std::printf("%-18s run %8.1f ms  gap %6.1f ms   stopped: median %6.1f max %6.1f ms%s\n", Name.c_str(), full, gap,
              lat[lat.size() / 2], lat.back(), status.empty() ? "" : ("  (" + status + ")").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string filter = argc > 2 ? argv[2] : "";
  InitProcPreferences();
  // The program's limit: half of the physical memory.
  InitMemoryLimit();
  TWekResamplingParamRec lin;
  InitResamplingParams(lin);
  lin.ResamplingNumPoints_Lin = kPoints / 2;
  TWekResamplingParamRec log;
  InitResamplingParams(log);
  log.ResamplingAbscType = 1;
  log.ResamplingNumPoints_Log = kPoints / 2;
  TWekSmoothingParamRec smo;
  InitSmoothingParams(smo);
  smo.SmoothingType = 1;
  smo.SmoothingLog_Oct = 3;
  TWekSamSmoParamRec samsmo;
  InitSamSmoParams(samsmo);
  samsmo.LogSamSmo_Sam_N = kPoints / 4;
  TWekFourierParamRec fourier;
  InitFourierParams(fourier);
  TWekNormParamRec norm;
  norm.Component = 1;  // the magnitude at an abscissa
  norm.Target = 0;
  norm.RefValue1 = 1000.0;
  TWekFormulaParamOrdiRec nToN;
  nToN.Kind = 0;
  const std::vector<Op> ops = {
      {"resampling lin", pk_Resampling, dom_Frequency, [&](TGraphProcThread& T) { T.SetResamplingParams(lin); }},
      {"resampling log", pk_Resampling, dom_Frequency, [&](TGraphProcThread& T) { T.SetResamplingParams(log); }},
      {"smoothing log", pk_Smoothing, dom_Frequency, [&](TGraphProcThread& T) { T.SetSmoothingParams(smo); }},
      {"smoothing resp", pk_SmoothingResponse, dom_Time, [&](TGraphProcThread& T) { T.SetSamSmoParams(samsmo); }},
      {"fourier general", pk_FourierGeneral, dom_Time, [&](TGraphProcThread& T) { T.SetFourierParams(fourier); }},
      {"etc", pk_EnergyTimeCurve, dom_Time, [](TGraphProcThread& T) { T.AddOperation(pk_EnergyTimeCurve); }},
      {"min phase", pk_MinimumPhase, dom_Time, [](TGraphProcThread& T) { T.AddOperation(pk_MinimumPhase); }},
      {"group delay", pk_GroupDelay, dom_Time, [](TGraphProcThread& T) { T.AddOperation(pk_GroupDelay); }},
      {"group delay f", pk_GroupDelay, dom_Frequency, [](TGraphProcThread& T) { T.AddOperation(pk_GroupDelay); },
       true},
      {"continuous phase", pk_ContinuousPhase, dom_Time,
       [](TGraphProcThread& T) { T.AddOperation(pk_ContinuousPhase); }},
      {"cont. phase f", pk_ContinuousPhase, dom_Frequency,
       [](TGraphProcThread& T) { T.AddOperation(pk_ContinuousPhase); }, true},
      {"windowed part", pk_WindowedPart, dom_Frequency, [](TGraphProcThread& T) { T.AddOperation(pk_WindowedPart); }},
      {"normalization", pk_Normalization, dom_Frequency, [&](TGraphProcThread& T) { T.SetNormParams(norm); }},
      {"n->n formula", pk_CalcCurvesNToN, dom_Frequency,
       [&](TGraphProcThread& T) {
         auto parser = std::make_unique<TNumParser>();
         parser->DeclareConstants("x z");
         parser->AddFormulaText("2*z+x");
         T.SetOrdinateFormula(std::move(parser), nToN);
       }},
      {"combining", pk_CombiningCurves, dom_Frequency,
       [](TGraphProcThread& T) { T.SetCombineParams(pk_CombiningCurves, TWekCombineParamRec{}); }},
      {"trend analysis", pk_TrendAnalysis, dom_Frequency,
       [](TGraphProcThread& T) { T.SetTrendParams(TWekTrendParamRec{}); }},
  };
  const std::vector<ContourOp> contourOps = {
      {"contour fourier", dom_Time, [](TContourProcThread& T) { T.AddOperation(pk_FourierResponse); }},
      {"contour gdelay", dom_Time, [](TContourProcThread& T) { T.AddOperation(pk_GroupDelay); }},
      {"contour smoothing", dom_Frequency, [&](TContourProcThread& T) { T.SetSmoothingParams(smo); }},
      {"contour resampling", dom_Frequency,
       [&](TContourProcThread& T) {
         TWekResamplingParamRec r = log;
         r.ResamplingNumPoints_Log = kContourPoints / 2;
         T.SetResamplingParams(r);
       }},
      {"contour mirror", dom_Frequency, [](TContourProcThread& T) { T.AddOperation(pk_MirrorData); }},
  };
  std::mt19937 rng(7);
  for (const ContourOp& o : contourOps)
    if (filter.empty() || o.Name.find(filter) != std::string::npos)
      measure(o.Name, trials, rng, [&o](double At, std::string& S, double* G) { return runContourOnce(o, At, S, G); });
  for (const Op& o : ops)
    if (filter.empty() || o.Name.find(filter) != std::string::npos)
      measure(o.Name, trials, rng, [&o](double At, std::string& S, double* G) { return runOnce(o, At, S, G); });
  return 0;
}
