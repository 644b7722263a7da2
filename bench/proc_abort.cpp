// How fast a curves window's processing stops when the user aborts: one
// curve of 2^24 points through the operations of the curve processing thread
// (the transforms, the per-curve copies and formulas, normalization to a
// value and to the maximum), three curves of 2^24 points through those that
// take several (combining and trend analysis, of real and of complex curves),
// and a contour of 361 curves of 2^16 points through those of the contour
// processing thread; the main thread terminates the thread at a random moment
// inside the operation's run time and measures until the thread has ended
// (its results discarded, its end step run). Median and maximum of the trials
// per operation; the goal is at most 100 ms.
// Then how long the main thread waits for the program-wide lock (as the main
// window's check for running work and its action updates take it) while a
// worker runs the first decay spectrum of 361 spectra of 2^16 points, or the
// first smoothing of a balloon of 1 736 directions of 8 192 points, in a fresh
// process each (forked): the main thread takes the lock every 5 ms; the longest
// wait and the number of waits over 100 ms. The goal is no wait over 100 ms.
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
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/smoothing.h"
#include "curves_window/core/decay_spectrum.h"
#include "foundation/core/abort.h"
#include "proc_core/core/proc_records.h"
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

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// The longest processor time between two checks of the last run asked for its gap.
double gCpuGap = 0.0;

// Notes the longest stretch between two abort checks, in wall time and in the
// thread's processor time, and, with KELO_GAP_TRACE set, the call stacks that
// began and ended the longest one in processor time.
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
  double LastCpu = -1.0;  // the thread's processor time at the last check
  double MaxCpuGap = 0.0;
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
    MaxGap = std::max(MaxGap, gap);
    // The processor time between two checks: what polls can shorten (on a
    // loaded machine the wall time holds the waits for a processor too).
    const double cpu = threadCpuMs();
    const double cpuGap = LastCpu < 0.0 ? 0.0 : cpu - LastCpu;
    LastCpu = cpu;
    if (cpuGap > MaxCpuGap) {
      MaxCpuGap = cpuGap;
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
    gCpuGap = t->MaxCpuGap;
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

// Curves of kPoints points each, real or complex, slightly different levels.
double runOn(int32_t Curves, bool Complex, int32_t Domain, const std::function<void(TGraphProcThread&)>& Set,
             double AtMs, std::string& Status, double* Gap) {
  TFakeHost host;
  for (int32_t c = 0; c < Curves; ++c)
    AddTestCurve(host.Main(), "Big " + std::to_string(c + 1), Domain, Complex, kPoints, Domain == dom_Time ? 0.0 : 20.0,
                 Domain == dom_Time ? 10.0 : 20000.0, Domain != dom_Time,
                 [c](double x) { return std::sin(x * 0.37 + c) + 1.5 + 0.25 * c; });
  auto t = std::make_unique<TTracedThread<TGraphProcThread>>(&host);
  Set(*t);
  return timeRun(t.get(), AtMs, Status, Gap);
}

double runOnce(const Op& O, double AtMs, std::string& Status, double* Gap = nullptr) {
  return runOn(1, O.Complex, O.Domain, O.Set, AtMs, Status, Gap);
}

// ---- operations over several curves

struct ManyOp {
  std::string Name;
  int32_t Curves;
  bool Complex;
  int32_t Domain;
  std::function<void(TGraphProcThread&)> Set;
};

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
  std::printf("%-18s run %8.1f ms  gap %6.1f ms (cpu %6.1f)   stopped: median %6.1f max %6.1f ms%s\n", Name.c_str(),
              full, gap, gCpuGap, lat[lat.size() / 2], lat.back(), status.empty() ? "" : ("  (" + status + ")").c_str());
}

// ---- the main thread's wait for the program-wide lock

// Prepares the data of a job in the child process and returns the job.
struct LockOp {
  std::string Name;
  std::function<std::function<void()>()> Make;
};

struct LockRun {
  double Run = 0.0;      // the job's run time
  double MaxWait = 0.0;  // the main thread's longest wait for the lock
  int32_t Checks = 0;
  int32_t Over100 = 0;   // waits over 100 ms
  bool Failed = false;   // the job raised an error
};

LockRun lockWaitOnce(const LockOp& O) {
  LockRun r;
  std::function<void()> job = O.Make();
  std::atomic<bool> done{false};
  const auto start = Clock::now();
  std::thread worker([&] {
    // As a processing thread runs its job: long loops poll (and are not aborted).
    const TAbortScope scope([](int32_t, bool& Abort) { Abort = false; });
    try {
      job();
    } catch (...) {
      r.Failed = true;
    }
    done.store(true);
  });
  while (!done.load()) {
    const auto t0 = Clock::now();
    { const TGlobalLockGuard lock; }
    const double wait = ms(Clock::now() - t0);
    r.MaxWait = std::max(r.MaxWait, wait);
    r.Over100 += wait > 100.0 ? 1 : 0;
    ++r.Checks;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  worker.join();
  r.Run = ms(Clock::now() - start);
  return r;
}

// The run in a forked child: the job's memory is new to the process, as in
// the program's first run of it.
LockRun lockWaitInChild(const LockOp& O) {
  int fds[2];
  LockRun r;
  r.Failed = true;
  if (pipe(fds) != 0) return r;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const LockRun c = lockWaitOnce(O);
    const ssize_t n = write(fds[1], &c, sizeof c);
    _exit(n == static_cast<ssize_t>(sizeof c) ? 0 : 1);
  }
  close(fds[1]);
  if (pid > 0) {
    LockRun c;
    if (read(fds[0], &c, sizeof c) == static_cast<ssize_t>(sizeof c)) r = c;
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return r;
}

void measureLockWait(const LockOp& O, int Trials) {
  std::vector<double> waits;
  double run = 0.0;
  int32_t over = 0, checks = 0;
  bool failed = false;
  for (int i = 0; i < Trials; ++i) {
    const LockRun r = lockWaitInChild(O);
    waits.push_back(r.MaxWait);
    run += r.Run;
    over += r.Over100;
    checks += r.Checks;
    failed = failed || r.Failed;
  }
  std::sort(waits.begin(), waits.end());
  std::printf("%-18s run %8.1f ms  longest lock wait: median %6.1f max %6.1f ms  (%d of %d waits over 100 ms)%s\n",
              O.Name.c_str(), run / Trials, waits[waits.size() / 2], waits.back(), over, checks,
              failed ? "  (the job failed)" : "");
}

constexpr int32_t kDecaySlices = 361;
constexpr int32_t kDecayPoints = 1 << 16;
constexpr int32_t kBalloonDirections = 1736;
constexpr int32_t kBalloonPoints = 8192;

// The decay spectrum as the contour window's worker makes it: into a private
// list of empty curves on one abscissa, from a time response.
std::function<void()> makeDecayJob() {
  auto source = std::make_shared<TCurveDataGraph>(nullptr, kDecayPoints, false, "Response");
  for (int32_t i = 0; i < kDecayPoints; ++i) {
    const double t = i / 48000.0;
    source->AddPoint(t, std::exp(-t * 40.0) * std::sin(2.0 * M_PI * 1000.0 * t), 0.0);
  }
  source->UpdateXRange();
  source->SetDomainType(dom_Time);
  return [source] {
    TCurveDataListGraph list(nullptr);
    {
      const TGlobalLockGuard lock;
      list.CreateCurves(0, kDecaySlices, TDataKindRec{}, true, ut_Frequency, ut_SCI);
    }
    TWekDecayParamRec rec;
    rec.NumCurves = kDecaySlices;
    rec.RaiseTime = 0.0005;
    rec.NumFrequencies = 0;
    TRange out;
    DecaySpectrumOfCurve(rec, *source, list, out, [](int32_t, bool& Abort) { Abort = false; });
  };
}

// Balloon smoothing as the balloon window's worker runs it: a copy of the
// balloon taken a direction at a time, its magnitudes and continuous phases
// into the result's empty curves, those smoothed.
std::function<void()> makeBalloonJob(const TWekSmoothingParamRec& Smoothing) {
  auto source = std::make_shared<TCurveDataListGraph>(nullptr);
  source->CreateCurves(kBalloonPoints, kBalloonDirections, TDataKindRec{dom_Frequency, 3, 1.0}, true, ut_Frequency,
                       ut_SCI);
  for (int32_t c = 0; c < kBalloonDirections; ++c) {
    TCurveDataGraph& k = *source->GetCurve(c);
    k.Count = 0;
    for (int32_t i = 0; i < kBalloonPoints; ++i) {
      const double x = 20.0 * std::pow(1000.0, static_cast<double>(i) / (kBalloonPoints - 1));
      const double y = std::sin(x * 0.001 + c) + 1.5;
      k.AddPoint(x, y * std::cos(x * 0.002), y * std::sin(x * 0.002));
    }
    k.SetDomainType(dom_Frequency);
  }
  source->CheckCurves();
  const TSmoothingRec smoothing = ToSmoothingRec(Smoothing);
  return [source, smoothing] {
    const auto progress = [](int32_t, bool& Abort) { Abort = false; };
    auto copy = std::make_unique<TCurveDataListGraph>(nullptr);
    while (!copy->AssignInSlices(*source)) {
    }
    TCurveDataListGraph work(nullptr);
    {
      const TGlobalLockGuard lock;
      work.CreateCurves(0, copy->GetCount(), TDataKindRec{dom_Frequency, 3, 1.0}, true, ut_Frequency, ut_SCI);
    }
    ContinuousPhaseList(*copy, work, true, progress);
    SmoothList(smoothing, work, progress);
  };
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
  TWekSmoothingParamRec smoReIm = smo;  // complex curves smoothed on real and imaginary parts
  smoReIm.SmoothingNoPhaseUnwrap = true;
  TWekSamSmoParamRec samsmo;
  InitSamSmoParams(samsmo);
  samsmo.LogSamSmo_Sam_N = kPoints / 4;
  TWekFourierParamRec fourier;
  InitFourierParams(fourier);
  TWekNormParamRec norm;
  norm.Component = 1;  // the magnitude at an abscissa
  norm.Target = 0;
  norm.RefValue1 = 1000.0;
  TWekNormParamRec normMax;
  normMax.Component = 1;  // the magnitude, to its maximum
  normMax.Target = 7;
  TWekFormulaParamOrdiRec nToN;
  nToN.Kind = 0;
  const std::vector<Op> ops = {
      {"resampling lin", pk_Resampling, dom_Frequency, [&](TGraphProcThread& T) { T.SetResamplingParams(lin); }},
      {"resampling log", pk_Resampling, dom_Frequency, [&](TGraphProcThread& T) { T.SetResamplingParams(log); }},
      {"smoothing log", pk_Smoothing, dom_Frequency, [&](TGraphProcThread& T) { T.SetSmoothingParams(smo); }},
      {"smoothing log cx", pk_Smoothing, dom_Frequency, [&](TGraphProcThread& T) { T.SetSmoothingParams(smo); },
       true},
      {"smoothing log re/im", pk_Smoothing, dom_Frequency, [&](TGraphProcThread& T) { T.SetSmoothingParams(smoReIm); },
       true},
      {"resampling lin cx", pk_Resampling, dom_Frequency, [&](TGraphProcThread& T) { T.SetResamplingParams(lin); },
       true},
      {"resampling log cx", pk_Resampling, dom_Frequency, [&](TGraphProcThread& T) { T.SetResamplingParams(log); },
       true},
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
      {"normalization max", pk_Normalization, dom_Frequency, [&](TGraphProcThread& T) { T.SetNormParams(normMax); }},
      {"combining", pk_CombiningCurves, dom_Frequency,
       [](TGraphProcThread& T) { T.SetCombineParams(pk_CombiningCurves, TWekCombineParamRec{}); }},
  };
  TWekCombineParamRec aligned;
  aligned.PhaseConstraint = true;  // phases aligned at the reference's peak
  TWekTrendParamRec allTrends;
  allTrends.Flags = tf_MeanValue | tf_StdDeviation | tf_MinimumCurve | tf_MaximumCurve | tf_CloseToMean;
  const std::vector<ManyOp> manyOps = {
      {"combining 3", 3, false, dom_Frequency,
       [](TGraphProcThread& T) { T.SetCombineParams(pk_CombiningCurves, TWekCombineParamRec{}); }},
      {"combining 3 cplx", 3, true, dom_Frequency,
       [&](TGraphProcThread& T) { T.SetCombineParams(pk_CombiningCurves, aligned); }},
      {"trend 3", 3, false, dom_Frequency, [&](TGraphProcThread& T) { T.SetTrendParams(allTrends); }},
      {"trend 3 cplx", 3, true, dom_Frequency, [&](TGraphProcThread& T) { T.SetTrendParams(allTrends); }},
  };
  const std::vector<LockOp> lockOps = {
      {"lock wait decay", [] { return makeDecayJob(); }},
      {"lock wait balloon",
       [] {
         TWekSmoothingParamRec s;  // the program's default smoothing
         InitSmoothingParams(s);
         return makeBalloonJob(s);
       }},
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
  // First, while this process has allocated little: each run in a child of its own.
  for (const LockOp& o : lockOps)
    if (filter.empty() || o.Name.find(filter) != std::string::npos) measureLockWait(o, trials);
  std::mt19937 rng(7);
  for (const ContourOp& o : contourOps)
    if (filter.empty() || o.Name.find(filter) != std::string::npos)
      measure(o.Name, trials, rng, [&o](double At, std::string& S, double* G) { return runContourOnce(o, At, S, G); });
  for (const Op& o : ops)
    if (filter.empty() || o.Name.find(filter) != std::string::npos)
      measure(o.Name, trials, rng, [&o](double At, std::string& S, double* G) { return runOnce(o, At, S, G); });
  for (const ManyOp& o : manyOps)
    if (filter.empty() || o.Name.find(filter) != std::string::npos)
      measure(o.Name, trials, rng, [&o](double At, std::string& S, double* G) {
        return runOn(o.Curves, o.Complex, o.Domain, o.Set, At, S, G);
      });
  return 0;
}
