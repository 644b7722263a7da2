// The driver fit, in two sets of curves of 400 log-spaced points from 10 Hz
// to 20 kHz, one per seed, made from richer models than the Zeltor model
// fitted to them (the generators are the tests' own):
//
// Fit_<seed>: a Zeltor voice coil plus a second inductance with a resistance
// in parallel (0.5 % noise, resonance 30-80 Hz, Qts 0.3-0.9), beside GSL's
// nonlinear least squares (Levenberg-Marquardt with a finite-difference
// Jacobian) on the whole band's residual. GSL is a yardstick here only; the
// program does not use it. Both start from the estimate of a fresh window with
// every Zeltor entry ticked; GSL also starts from our result and from a few
// exponents of the voice coil (the inductance laid through the curve's top for
// each), and the best of its runs is the reference. Reported: the time of our
// fit to its end, its whole band's rms error and the ratio to the reference,
// whether a second run gave the very same values, and the largest relative
// error of fs, Qms, Qes and Re against the generating driver. Our fit takes
// the resonance from the resonance band's real parts, not from the whole
// band's least squares: where the model misses the voice coil, its whole
// band's rms lies that much above the reference (the ratio) while the
// resonance is right. GSL_<seed>: the time of GSL's run from the estimate.
//
// SemiInductiveWoofers: 20 woofers whose voice coil rises to 10-30 times Re at
// 20 kHz (a second inductance with 1-5 Re across it, losses from 1-5 kHz,
// 0.5 % noise). Time per fit (the mean of the 20); counters: the worst
// relative errors of fs, Qms, Qes and Re over the 20 cases (goal: at most
// 0.02 each), the slowest fit in ms (goal: under 100) and whether every fit
// gave the same values twice.
//
// A table of the seeds closes the run.
//   bench_driver_fit
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <numbers>
#include <vector>

#include "curves_window/driver/dyndrv_estimate.h"
#include "curves_window/driver/dyndrv_fit.h"
#include "curves_window/driver/tests/synthetic_curve.h"

#ifdef KELO_HAVE_GSL
#include <gsl/gsl_blas.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>
#endif

namespace {

using namespace kelo;

constexpr int32_t Seeds = 20;
constexpr int32_t Points = 400;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct TCase {
  std::unique_ptr<TCurveDataBase> Curve;
  TDynDrvParams Start;
  TDynDrvFitData Data;
  std::vector<int32_t> Entries;  // the varied entries
};

TCase& getCase(int64_t Seed) {
  static std::map<int64_t, TCase> cases;
  auto it = cases.find(Seed);
  if (it != cases.end()) return it->second;
  TCase& c = cases[Seed];
  c.Curve = test::RicherDriverCurve(static_cast<uint64_t>(Seed), Points);
  c.Start = test::FreshRecord();
  EstimateDynDrvStartValues(*c.Curve, c.Start);
  c.Data = PrepareDynDrvFitData(*c.Curve);
  for (int32_t e = 0; e < DynDrvEntryCount; ++e)
    if ((test::ZeltorVarySet >> e) & 1) c.Entries.push_back(e);
  return c;
}

struct TOurResult {
  TDynDrvParams Params;
  double Error = 0.0;
  double Seconds = 0.0;
  int32_t Iterations = 0;
};

TOurResult runOurs(const TCase& C) {
  TOurResult r;
  const double t0 = threadSeconds();
  TDynDrvFitter fit(C.Start, test::ZeltorVarySet, C.Data);
  while (!fit.Done()) fit.Step();
  r.Seconds = threadSeconds() - t0;
  r.Params = fit.Params();
  r.Error = fit.Error();
  r.Iterations = fit.Iterations();
  return r;
}

struct TGslResult {
  double Error = 0.0;       // from the estimate
  double BestError = 0.0;   // the best of all starts
  double Seconds = 0.0;     // from the estimate
  int32_t Iterations = 0;
  bool Valid = false;
};

#ifdef KELO_HAVE_GSL
struct TGslData {
  const TCase* Case;
  TDynDrvParams Base;
};

TDynDrvParams fromVector(const TGslData& D, const gsl_vector* X) {
  TDynDrvParams p = D.Base;
  for (size_t i = 0; i < D.Case->Entries.size(); ++i)
    *DynDrvParamField(p, DynDrvEntryParam(D.Case->Entries[i])) = gsl_vector_get(X, i);
  return p;
}

// The same residual as the program's fit: the complex deviation relative to
// the measurement at the fit's points, scaled to give the rms as its norm.
int residuals(const gsl_vector* X, void* Data, gsl_vector* F) {
  const TGslData& d = *static_cast<TGslData*>(Data);
  const TDynDrvFitData& b = d.Case->Data;
  const TDynDrvParams p = fromVector(d, X);
  for (size_t i = 0; i < b.Size(); ++i) {
    const double scale = std::sqrt(b.Weight[i]);
    const TComplex z = DriverImpedance(p, b.Omega[i]);
    double dr = (z.Re - b.Measured[i].Re) * b.InvMagnitude[i] * scale;
    double di = (z.Im - b.Measured[i].Im) * b.InvMagnitude[i] * scale;
    if (!std::isfinite(dr) || !std::isfinite(di)) dr = di = 1e3 * scale;
    gsl_vector_set(F, 2 * i, dr);
    gsl_vector_set(F, 2 * i + 1, di);
  }
  return GSL_SUCCESS;
}

// GSL from one start; returns the rms error it ends at.
double gslFrom(const TCase& C, const TDynDrvParams& Start, double* Seconds, int32_t* Iterations) {
  TGslData data{&C, Start};
  const size_t n = 2 * C.Data.Size();
  const size_t p = C.Entries.size();
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = residuals;
  fdf.df = nullptr;  // finite differences
  fdf.n = n;
  fdf.p = p;
  fdf.params = &data;
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  gsl_vector* x = gsl_vector_alloc(p);
  for (size_t i = 0; i < p; ++i) gsl_vector_set(x, i, DynDrvParamValue(Start, DynDrvEntryParam(C.Entries[i])));
  const double t0 = threadSeconds();
  gsl_multifit_nlinear_workspace* w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p);
  gsl_multifit_nlinear_init(x, &fdf, w);
  int info = 0;
  gsl_multifit_nlinear_driver(1000, 1e-12, 1e-12, 0.0, nullptr, nullptr, &info, w);
  if (Seconds) *Seconds = threadSeconds() - t0;
  if (Iterations) *Iterations = static_cast<int32_t>(gsl_multifit_nlinear_niter(w));
  const double e = DynDrvRmsError(fromVector(data, gsl_multifit_nlinear_position(w)), C.Data);
  gsl_multifit_nlinear_free(w);
  gsl_vector_free(x);
  return std::isfinite(e) ? e : 1e300;
}

TGslResult runGsl(const TCase& C, const TDynDrvParams& Ours) {
  TGslResult r;
  r.Error = gslFrom(C, C.Start, &r.Seconds, &r.Iterations);
  r.BestError = std::min(r.Error, gslFrom(C, Ours, nullptr, nullptr));
  // Other valleys of the voice-coil pair: Im Z at the top of the band kept.
  const double wTop = C.Data.Omega.back();
  const double xTop = C.Data.Measured.back().Im;
  for (double n : {0.4, 0.55, 0.7, 0.85, 1.0}) {
    if (!(xTop > 0.0)) break;
    TDynDrvParams s = C.Start;
    s.ExpoLe = n;
    s.Le = std::exp(std::log(xTop) / n) / wTop;
    r.BestError = std::min(r.BestError, gslFrom(C, s, nullptr, nullptr));
  }
  r.Valid = true;
  return r;
}
#endif

// The largest relative error of fs, Qms, Qes and Re.
double resonanceError(const TDynDrvParams& Fitted, const TDynDrvParams& Truth) {
  double worst = 0.0;
  for (int32_t p : {dp_fs, dp_Qms, dp_Qes, dp_Re})
    worst = std::max(worst, std::fabs(DynDrvParamValue(Fitted, p) / DynDrvParamValue(Truth, p) - 1.0));
  return worst;
}

struct TSummary {
  double Error = 0.0, Reference = 0.0, GslFromEstimate = 0.0, Ms = 0.0, Resonance = 0.0;
  bool Same = false;
};
std::map<int64_t, TSummary>& summary() {
  static std::map<int64_t, TSummary> s;
  return s;
}

const TGslResult& gslResult(int64_t Seed) {
  static std::map<int64_t, TGslResult> results;
  auto it = results.find(Seed);
  if (it != results.end()) return it->second;
  TGslResult r;
#ifdef KELO_HAVE_GSL
  const TCase& c = getCase(Seed);
  r = runGsl(c, runOurs(c).Params);
#endif
  return results[Seed] = r;
}

void BM_Fit(benchmark::State& state) {
  const TCase& c = getCase(state.range(0));
  const TGslResult& g = gslResult(state.range(0));
  TOurResult r;
  for (auto _ : state) {
    r = runOurs(c);
    state.SetIterationTime(r.Seconds);
  }
  const TOurResult again = runOurs(c);
  const bool same = again.Params == r.Params;
  state.counters["rms_error"] = r.Error;
  state.counters["start_error"] = DynDrvRmsError(c.Start, c.Data);
  state.counters["iterations"] = r.Iterations;
  state.counters["deterministic"] = same ? 1 : 0;
  const double resonance = resonanceError(r.Params, test::RicherDriver(static_cast<uint64_t>(state.range(0))));
  state.counters["resonance_error"] = resonance;
  if (g.Valid) {
    state.counters["gsl_best"] = g.BestError;
    state.counters["gsl_from_estimate"] = g.Error;
    state.counters["ratio"] = r.Error / g.BestError;
  }
  summary()[state.range(0)] = TSummary{r.Error, g.Valid ? g.BestError : 0.0, g.Valid ? g.Error : 0.0,
                                       1e3 * r.Seconds, resonance, same};
}

void BM_GSL(benchmark::State& state) {
  const TCase& c = getCase(state.range(0));
  TGslResult r;
  for (auto _ : state) {
#ifdef KELO_HAVE_GSL
    r.Error = gslFrom(c, c.Start, &r.Seconds, &r.Iterations);
    state.SetIterationTime(r.Seconds);
#else
    state.SkipWithError("built without GSL");
    break;
#endif
  }
  state.counters["rms_error"] = r.Error;
  state.counters["iterations"] = r.Iterations;
}

struct TWoofer {
  TDynDrvParams Truth;
  TDynDrvParams Start;
  TDynDrvFitData Data;
};

const std::vector<TWoofer>& woofers() {
  static const std::vector<TWoofer> all = [] {
    std::vector<TWoofer> w;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(Seeds); ++seed) {
      TWoofer c{test::SemiInductiveDriver(seed), test::FreshRecord(), {}};
      auto curve = test::SemiInductiveDriverCurve(seed, Points);
      EstimateDynDrvStartValues(*curve, c.Start);
      c.Data = PrepareDynDrvFitData(*curve);
      w.push_back(std::move(c));
    }
    return w;
  }();
  return all;
}

TDynDrvParams fitToEnd(const TWoofer& W) {
  TDynDrvFitter fit(W.Start, test::ZeltorVarySet, W.Data);
  while (!fit.Done()) fit.Step();
  return fit.Params();
}

void BM_SemiInductiveWoofers(benchmark::State& state) {
  const std::vector<TWoofer>& all = woofers();
  std::vector<TDynDrvParams> results(all.size());
  double slowest = 0.0;
  for (auto _ : state) {
    double total = 0.0;
    for (size_t i = 0; i < all.size(); ++i) {
      const double t0 = threadSeconds();
      results[i] = fitToEnd(all[i]);
      const double t = threadSeconds() - t0;
      total += t;
      slowest = std::max(slowest, t);
    }
    state.SetIterationTime(total / static_cast<double>(all.size()));
  }
  double worst[4] = {0.0, 0.0, 0.0, 0.0};
  bool same = true;
  for (size_t i = 0; i < all.size(); ++i) {
    const int32_t params[4] = {dp_fs, dp_Qms, dp_Qes, dp_Re};
    for (int k = 0; k < 4; ++k)
      worst[k] = std::max(worst[k], std::fabs(DynDrvParamValue(results[i], params[k]) /
                                                  DynDrvParamValue(all[i].Truth, params[k]) -
                                              1.0));
    same = same && fitToEnd(all[i]) == results[i];
  }
  state.counters["worst_fs"] = worst[0];
  state.counters["worst_Qms"] = worst[1];
  state.counters["worst_Qes"] = worst[2];
  state.counters["worst_Re"] = worst[3];
  state.counters["slowest_ms"] = 1e3 * slowest;
  state.counters["deterministic"] = same ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_SemiInductiveWoofers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fit)->DenseRange(0, Seeds - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GSL)->DenseRange(0, Seeds - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (summary().empty()) return 0;
  std::printf("\nseed  rms error  GSL best   ratio   ms     same  GSL from the estimate  fs/Qms/Qes/Re error\n");
  double worst = 0.0, slowest = 0.0, resonance = 0.0;
  bool allSame = true;
  for (const auto& [seed, s] : summary()) {
    const double ratio = s.Reference > 0.0 ? s.Error / s.Reference : 0.0;
    std::printf("%4lld  %.6f   %.6f   %.4f  %5.1f  %-4s  %.6f               %.4f\n", static_cast<long long>(seed),
                s.Error, s.Reference, ratio, s.Ms, s.Same ? "yes" : "NO", s.GslFromEstimate, s.Resonance);
    worst = std::max(worst, ratio);
    slowest = std::max(slowest, s.Ms);
    resonance = std::max(resonance, s.Resonance);
    allSame = allSame && s.Same;
  }
  std::printf("worst whole-band ratio to GSL %.4f, worst fs/Qms/Qes/Re error %.4f, slowest fit %.1f ms (target < 100), "
              "deterministic: %s\n",
              worst, resonance, slowest, allSame ? "yes" : "NO");
  return 0;
}
