// How long long jobs take to stop after the user aborts: each job runs on a
// worker thread on 2^24 points (smoothing also at 2^22); the main thread sets
// the abort flag at a random moment inside the job's run time and measures
// until the job has thrown ("stopped") and until it first asked for the flag
// ("seen"). Median and maximum of 20 trials per job; the goal is at most 100 ms.
// "gap" is the longest time between two abort checks in a full run (from the
// start, to the end), "cpu" the same in the thread's CPU time: a long stopped
// time with a short cpu gap is a stall of the machine, a long cpu gap is a
// stretch without checks. With KELO_GAP_TRACE set, the call stacks that
// began and ended the longest gap are printed (for addr2line).
//   bench_abort_latency [trials] [job name filter]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <time.h>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/smoothing.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"

using namespace kelo;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> gAbort{false};
std::atomic<int64_t> gSeen{0};  // when the job first saw the flag (steady clock ticks)

// Gaps between checks, kept by the worker thread that runs the job.
int64_t gLastPoll = 0, gLastCpu = 0;
int64_t gMaxGap = 0, gMaxCpuGap = 0;
bool gTrace = false;
void* gGapStack[24];
int gGapDepth = 0;
void* gLastStack[24];  // the poll before the present one (with KELO_GAP_TRACE)
int gLastDepth = 0;
void* gGapStartStack[24];
int gGapStartDepth = 0;

int64_t Ticks() { return Clock::now().time_since_epoch().count(); }

// CPU time of this thread in ns: unlike the clock it does not run on while
// the thread waits for a core.
int64_t CpuNanos() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return int64_t{T.tv_sec} * 1000000000 + T.tv_nsec;
}

void NotePoll(bool AtEnd) {
  const int64_t Now = Ticks();
  if (Now - gLastPoll > gMaxGap) {
    gMaxGap = Now - gLastPoll;
    if (gTrace) {
      gGapDepth = AtEnd ? 0 : backtrace(gGapStack, 24);
      gGapStartDepth = gLastDepth;
      std::copy(gLastStack, gLastStack + gLastDepth, gGapStartStack);
    }
  }
  if (gTrace) gLastDepth = AtEnd ? 0 : backtrace(gLastStack, 24);
  gLastPoll = Now;
  const int64_t Cpu = CpuNanos();
  gMaxCpuGap = std::max(gMaxCpuGap, Cpu - gLastCpu);
  gLastCpu = Cpu;
}

// Progress callback that only carries the abort flag.
const TProcessProgressEvent kCallback = [](int32_t, bool& Abort) {
  NotePoll(false);
  if (!gAbort.load(std::memory_order_relaxed)) return;
  Abort = true;
  int64_t None = 0;
  gSeen.compare_exchange_strong(None, Clock::now().time_since_epoch().count());
};

void FillTime(TCurveDataBase& C, int32_t N) {
  C.Init(N, 0);
  for (int32_t i = 0; i < N; ++i)
    C.AddPoint(i * 1e-5, std::exp(-i * 1e-6) * std::cos(0.01 * i), 0.0);
  C.UpdateXRange();
}

void FillSpectrum(TCurveDataBase& C, int32_t N) {
  C.Init(N, 1);
  for (int32_t i = 0; i < N; ++i) {
    const double f = 1.0 + i * 0.5;
    C.AddPoint(f, 1.0 / (1.0 + f * 1e-4), -f * 1e-5);
  }
  C.UpdateXRange();
}

struct Job {
  std::string Name;
  std::function<void()> Run;
  std::function<void()> Prepare = [] {};  // before each run, not timed
};

double Millis(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// Runs the job once to completion (its run time), then Trials times with an
// abort at a random moment; latencies in ms. A trial whose job ran to its end
// does not count; after three of them the job is reported as never aborted.
void Measure(const Job& J, int Trials, std::mt19937& Rng) {
  // The run time: the shorter of two runs (the first one also faults its pages in).
  // The longest gap between checks: the smaller of the two runs' maxima.
  double Full = 0.0, Gap = 0.0, CpuGap = 0.0;
  for (int Run = 0; Run < 2; ++Run) {
    gAbort = false;
    J.Prepare();
    const auto T0 = Clock::now();
    gLastPoll = Ticks();
    gMaxGap = 0;
    gLastCpu = CpuNanos();
    gMaxCpuGap = 0;
    gGapDepth = 0;
    gLastDepth = 0;
    J.Run();
    NotePoll(true);
    const double T = Millis(Clock::now() - T0);
    const double G = Millis(Clock::duration(gMaxGap));
    Full = Run == 0 ? T : std::min(Full, T);
    Gap = Run == 0 ? G : std::min(Gap, G);
    CpuGap = Run == 0 ? gMaxCpuGap / 1e6 : std::min(CpuGap, gMaxCpuGap / 1e6);
  }
  if (gTrace) {
    std::printf("%s: longest gap began at%s\n", J.Name.c_str(), gGapStartDepth ? "" : " the start");
    std::fflush(stdout);
    backtrace_symbols_fd(gGapStartStack, gGapStartDepth, 1);
    std::printf("%s: longest gap ended at%s\n", J.Name.c_str(), gGapDepth ? "" : " the end");
    std::fflush(stdout);
    backtrace_symbols_fd(gGapStack, gGapDepth, 1);
  }
  std::vector<double> Lat, Seen;  // until the job has stopped / first saw the abort
  int Finished = 0;
  while (static_cast<int>(Lat.size()) < Trials && Finished < 3) {
    gAbort = false;
    gSeen = 0;
    J.Prepare();
    bool Aborted = false;
    Clock::time_point End;
    std::thread W([&] {
      try {
        J.Run();
      } catch (const Exception& E) {
        Aborted = true;
        if (E.Message.find("aborted") == std::string::npos) std::printf("  %s\n", E.Message.c_str());
      }
      End = Clock::now();
    });
    const double At = std::uniform_real_distribution<double>(0.05, 0.9)(Rng) * Full;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(At));
    const auto Set = Clock::now();
    gAbort = true;
    W.join();
    if (Aborted && End >= Set && gSeen != 0) {
      Lat.push_back(Millis(End - Set));
      Seen.push_back(Millis(Clock::time_point(Clock::duration(gSeen.load())) - Set));
    } else {
      ++Finished;
    }
  }
  if (Lat.empty()) {
    std::printf("%-20s run %8.1f ms  gap %6.1f cpu %6.1f ms   never aborted\n", J.Name.c_str(), Full, Gap,
                CpuGap);
    return;
  }
  auto median = [](std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
  };
  std::printf("%-20s run %7.1f ms  gap %6.1f cpu %5.1f ms  stopped: median %7.1f max %7.1f ms   seen: median %7.1f max %7.1f ms  (%zu)\n",
              J.Name.c_str(), Full, Gap, CpuGap, median(Lat), *std::max_element(Lat.begin(), Lat.end()), median(Seen),
              *std::max_element(Seen.begin(), Seen.end()), Lat.size());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  InitMemoryLimit();
  gTrace = std::getenv("KELO_GAP_TRACE") != nullptr;
  const int Trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string Filter = argc > 2 ? argv[2] : "";
  constexpr int32_t N = 1 << 24;
  std::mt19937 Rng(24);

  TCurveDataGraph Time(nullptr), Spectrum(nullptr), Dest(nullptr);
  FillTime(Time, N);
  FillSpectrum(Spectrum, N);
  TCurveDataListBase TimeList(nullptr), SpectrumList(nullptr), DestList(nullptr);
  TimeList.Add(Time.Clone(true, nullptr));
  SpectrumList.Add(Spectrum.Clone(true, nullptr));
  DestList.AddCurve(nullptr, 0, false, "d");
  TFourierParamRec P;
  TRange Out;

  TSmoothingRec S;
  InitSmoothingRec(S);
  S.SmoothingType = smt_Log;
  S.Log_Oct = 6;
  TCurveDataGraph Smooth(nullptr), Small(nullptr);
  TCurveDataListBase SmoothL(nullptr);
  FillSpectrum(Small, 1 << 22);

  const std::vector<Job> Jobs = {
      {"Fourier t->f curve", [&] { FourierCurveTimeToFreq(P, Time, Dest, Out, kCallback); }},
      {"Fourier t->f list", [&] { FourierListTimeToFreq(P, TimeList, DestList, Out, kCallback); }},
      {"Complex FFT curve", [&] { FourierCurveForwardComplex(P, Spectrum, Dest, Out, kCallback); }},
      {"Complex FFT list", [&] { FourierListForwardComplex(P, SpectrumList, DestList, Out, kCallback); }},
      {"Hilbert curve", [&] { HilbertCurveFromTime(P, Time, Dest, Out, kCallback); }},
      {"Hilbert list", [&] { HilbertListFromTime(P, TimeList, DestList, Out, kCallback); }},
      {"ETC curve", [&] { EtcCurveFromTime(P, Time, Dest, Out, kCallback); }},
      {"ETC list", [&] { EtcListFromTime(P, TimeList, DestList, Out, kCallback); }},
      {"SmoothCurve 2^22", [&] { SmoothCurve(S, Smooth, kCallback); }, [&] { Smooth.Assign(Small, true, false); }},
      {"SmoothCurve 2^24", [&] { SmoothCurve(S, Smooth, kCallback); },
       [&] { Smooth.Assign(Spectrum, true, false); }},
      {"SmoothList 2^24", [&] { SmoothList(S, SmoothL, kCallback); },
       [&] {
         SmoothL.Clear();
         SmoothL.Add(Spectrum.Clone(true, nullptr));
       }},
  };
  for (const Job& J : Jobs)
    if (Filter.empty() || J.Name.find(Filter) != std::string::npos) Measure(J, Trials, Rng);
  return 0;
}
