// How fast a decay spectrum stops when the user aborts: a time response of
// 2^16 points cut into 361 spectra, computed as a curves window's worker does;
// the abort flag is raised at a random moment inside the run and the time
// until the computation has returned is measured. Median and maximum of the
// trials, and the longest stretch between two abort checks; the goal is at
// most 100 ms.
//   bench_decay_abort [trials]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/core/decay_spectrum.h"
#include "foundation/core/abort.h"
#include "foundation/core/global.h"

using namespace kelo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t kPoints = 1 << 16;
constexpr int32_t kSlices = 361;

double ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

struct TRun {
  double Total = 0.0;    // run time, or time from the abort to the return
  double MaxGap = 0.0;   // longest stretch between two abort checks
  double FirstCheck = 0.0, AfterLast = 0.0;  // from the start to the first check, from the last check to the end
};

TRun runOnce(const TCurveDataGraph& Source, double AtMs) {
  TCurveDataListGraph list(nullptr);
  list.CreateCurves(0, kSlices, TDataKindRec{}, true, ut_Frequency, ut_SCI);
  TWekDecayParamRec rec;
  rec.NumCurves = kSlices;
  rec.RaiseTime = 0.0005;
  rec.NumFrequencies = 0;
  std::atomic<bool> stop{false};
  Clock::time_point last = Clock::now();
  Clock::time_point first{};
  double gap = 0.0;
  const auto start = Clock::now();
  std::thread worker([&] {
    // As the processing thread does: long loops without a callback of their own poll this.
    const TAbortScope scope([&](int32_t, bool& Abort) { Abort = stop.load(); });
    TRange out;
    try {
      DecaySpectrumOfCurve(rec, Source, list, out, [&](int32_t, bool& Abort) {
        const auto now = Clock::now();
        if (first == Clock::time_point{}) first = now;
        gap = std::max(gap, ms(now - last));
        last = now;
        Abort = stop.load();
      });
    } catch (...) {
    }
  });
  Clock::time_point abortAt = start;
  if (AtMs >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(AtMs * 1000)));
    abortAt = Clock::now();
    stop = true;
  }
  worker.join();
  const auto end = Clock::now();
  return TRun{ms(end - abortAt), gap, ms(first - start), ms(end - last)};
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  InitProcPreferences();
  InitMemoryLimit();
  TCurveDataGraph source(nullptr, kPoints, false, "Response");
  for (int32_t i = 0; i < kPoints; ++i) {
    const double t = i / 48000.0;
    source.AddPoint(t, std::exp(-t * 40.0) * std::sin(2.0 * M_PI * 1000.0 * t), 0.0);
  }
  source.UpdateXRange();
  source.SetDomainType(dom_Time);
  const TRun full = runOnce(source, -1);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(0.05 * full.Total, 0.9 * full.Total);
  std::vector<double> lat;
  for (int i = 0; i < trials; ++i) lat.push_back(runOnce(source, at(rng)).Total);
  std::sort(lat.begin(), lat.end());
  std::printf("decay %d x %d  run %8.1f ms  gap %6.1f ms (first check %.1f, after the last %.1f)   stopped: median %6.1f max %6.1f ms\n",
              kSlices, kPoints, full.Total, full.MaxGap, full.FirstCheck, full.AfterLast, lat[lat.size() / 2], lat.back());
  return 0;
}
